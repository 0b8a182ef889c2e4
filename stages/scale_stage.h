// The two scaling stages (STAGE_HSCALE, STAGE_VSCALE): their builders, the
// vertical row drivers, and the registration of the scaling kernels.
//
// Sharing between slices: slice 0's horizontal stage owns the coefficient
// and start tables and the four position tables of its SIMD block; a later
// slice's stage points at them and owns only its context, edge buffer and
// SIMD block (and its own position tables when slice 0's binding dropped
// its block).  Slice 0's vertical stage owns the records, blocks and cycle
// that every later slice's stage points at.
#pragma once

#include <cstdint>

#include "core/kernel_table/kernel_table.h"
#include "core/planning/stage.h"
#include "core/planning/stage_builder.h"
#include "stages/scale_params.h"

namespace qlx {

// The builders.  `first` is the same stage of slice 0 when a later slice is
// built, else null.  0, QLX_STATUS_OUT_OF_MEMORY, or QLX_STATUS_NOT_SUPPORTED
// for a request of no samples.
int32_t qlx_build_hscale_stage(qlx_stage_t* stage, qlx_allocate_fn allocate, qlx_deallocate_fn deallocate,
                               void* user_data, const qlx_scale_req_t* req, const qlx_stage_t* first);
int32_t qlx_build_vscale_stage(qlx_stage_t* stage, qlx_allocate_fn allocate, qlx_deallocate_fn deallocate,
                               void* user_data, const qlx_scale_req_t* req, const qlx_stage_t* first);

// The request of a scaling stage for its plane, from the build context.
void qlx_fill_scale_request(qlx_scale_req_t* req, const qlx_stage_t* stage, const qlx_stage_build_ctx_t* ctx);

// The builder-list entries: request, build.
int32_t qlx_plan_hscale_stage(qlx_stage_t* stage, const qlx_stage_build_ctx_t* ctx);
int32_t qlx_plan_vscale_stage(qlx_stage_t* stage, const qlx_stage_build_ctx_t* ctx);

// Vertical row drivers: one output row per call.  The field driver scales
// the two fields of an interlaced plane apart, output rows alternating.
void qlx_run_rows_vscale(qlx_stage_t* stage);
void qlx_run_rows_vscale_fields(qlx_stage_t* stage);

// Fills stage entries 36 to 41.
void qlx_register_scale_kernels(qlx_kernel_entry_t* table);

}  // namespace qlx
