// The 3 x 3 plane matrix stage's builder: three planes of one colour model
// in, three out, one row per step; its record and SIMD block come from the
// host's callbacks and live with the stage.
#pragma once

#include <cstdint>

#include "colorimetry/matrix3_params.h"
#include "core/planning/stage.h"
#include "core/planning/stage_builder.h"

namespace qlx {

// Initialises the stage and allocates its record (portable job) and SIMD
// block (SIMD job), 1612 bytes each, 32-byte aligned and zero-filled, then
// fills both from the request.  0, or QLX_STATUS_OUT_OF_MEMORY (whatever
// was allocated is released with the stage).
int32_t qlx_build_matrix_stage(qlx_stage_t* stage, qlx_allocate_fn allocate, void* user_data,
                               const qlx_matrix3_req_t* req);

// The request of the stage between descriptions k and k + 1: the source
// model, the working frames, the depth and components of planes 0..2 of
// description k, the variant and the output limits of each plane.
void qlx_fill_matrix_request(qlx_matrix3_req_t* req, const qlx_stage_build_ctx_t* ctx);

// The builder the slice plan runs for STAGE_MATRIX.
int32_t qlx_plan_matrix_stage(qlx_stage_t* stage, const qlx_stage_build_ctx_t* ctx);

}  // namespace qlx
