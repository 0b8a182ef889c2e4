/*
 * Holds what the effect stages share: the lookup of the luma plane, zeroed parameter records
 * attached to a row job, and the table entries of the brightness, sharpness and overlay kernels.
 */
#include "stages/effects.h"

#include <cstring>

#include "core/kernel_table/kernel_families.h"
#include "core/kernel_table/kernel_register.h"
#include "core/memory.h"
#include "stages/brightness.h"
#include "stages/overlay.h"
#include "stages/sharpness.h"

namespace qlx {

int32_t qlx_first_luma_plane(const qlx_format_desc_t* desc) {
    for (int32_t p = 0; p < 4; ++p)
        if (desc->comp[p] == COMP_Y) return p;
    return 0;
}

void* qlx_effect_record(qlx_row_job_t* job, qlx_allocate_fn allocate, void* user_data, size_t bytes) {
    void* r = qlx_aligned_alloc(allocate, user_data, bytes, 32);
    // On failure the job keeps its old context; pointer and size are set together only after the
    // record is zeroed. The size is stored in 32 bits, so a record must stay below 2 GiB.
    if (!r) return nullptr;
    std::memset(r, 0, bytes);
    job->ctx = r;
    job->ctx_size = int32_t(bytes);
    return r;
}

// Brightness, sharpness and overlay; row-pair reordering runs on the plain
// copy entry.  The members of each SSE pair are one code; none has AVX2.
void qlx_register_effects_kernels(qlx_kernel_entry_t* table) {
    qlx_put_direct(qlx_stage_entry(table, QLX_STAGE_ENTRY_BRIGHTNESS_8BIT), QLX_SSE_KERNELS(qlx_brightness_8bit, 8));
    qlx_put_direct(qlx_stage_entry(table, QLX_STAGE_ENTRY_BRIGHTNESS_16BIT), QLX_SSE_KERNELS(qlx_brightness_16bit, 4));
    qlx_put_direct(qlx_stage_entry(table, QLX_STAGE_ENTRY_SHARPNESS_8BIT), QLX_SSE_KERNELS(qlx_sharpen_8bit, 1));
    qlx_put_direct(qlx_stage_entry(table, QLX_STAGE_ENTRY_SHARPNESS_16BIT), QLX_SSE_KERNELS(qlx_sharpen_16bit, 1));
    // Overlay registers just its portable kernels; the other two members of the set stay empty.
    qlx_put_direct(qlx_stage_entry(table, QLX_STAGE_ENTRY_OVERLAY_8BIT), {qlx_slot(&qlx_overlay_8bit_c, 1), {}, {}});
    qlx_put_direct(qlx_stage_entry(table, QLX_STAGE_ENTRY_OVERLAY_16BIT), {qlx_slot(&qlx_overlay_16bit_c, 1), {}, {}});
}

}  // namespace qlx
