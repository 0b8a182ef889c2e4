// Row-pair reordering stage (STAGE_REORDER): swaps the two rows of every
// row pair of one plane (output 2k <- input 2k + 1, output 2k + 1 <- input
// 2k) with the plain copy kernels, whole rows of bytes at a time.  A last
// row without a partner is not written.
#pragma once

#include <cstdint>

#include "core/planning/stage.h"
#include "core/planning/stage_builder.h"

namespace qlx {

// Builds the stage: no parameter record, a window of two rows, the cycle
// {0 rows, then 2 rows}, no padding past the input's end.  0, or
// QLX_STATUS_OUT_OF_MEMORY.
int32_t qlx_build_line_pair_stage(qlx_stage_t* stage, qlx_allocate_fn allocate, void* user_data);

// The builder of STAGE_REORDER.
int32_t qlx_plan_line_pair_stage(qlx_stage_t* stage, const qlx_stage_build_ctx_t* ctx);

// The row driver: one output row per call, the second row of the pair on
// phase 0, the first on phase 1 (after which the input moves two rows).
void qlx_run_rows_line_pair(qlx_stage_t* stage);

}  // namespace qlx
