// What the effect stages (brightness, sharpness, overlay, row-pair
// reordering) share: the luma plane of a description, the parameter
// records they hand to their jobs, and the registration of their kernels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/planning/format_desc.h"
#include "core/planning/stage.h"
#include "qlx.h"

namespace qlx {

// The first of planes 0 .. 3 of `desc` that holds luma; 0 when none does.
int32_t qlx_first_luma_plane(const qlx_format_desc_t* desc);

// A zeroed 32-byte aligned record of `bytes` from the host's allocator,
// handed to `job` with its size (the stage releases it); null when the
// allocation fails.
void* qlx_effect_record(qlx_row_job_t* job, qlx_allocate_fn allocate, void* user_data, size_t bytes);

}  // namespace qlx

namespace qlx {

// The kernel a row driver calls for `job`: for the SIMD job the bound
// kernel when every destination row is 32-byte aligned, else its
// plain-store member; the portable kernel for the portable job.
inline qlx_kernel_fn qlx_job_kernel(const qlx_stage_t* st, const qlx_row_job_t* job) {
    if (job != &st->simd_job) return st->kernel_scalar;
    for (uint8_t* row : job->dst_rows)
        if (reinterpret_cast<uintptr_t>(row) & 31u) return st->kernel_unaligned;
    return st->kernel;
}

}  // namespace qlx
