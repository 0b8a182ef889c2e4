// Sharpness stage (STAGE_SHARPNESS): a 3 x 3 filter on the luma plane that
// moves each sample away from (positive gain) or towards (negative gain) the
// mean of its neighbourhood, clamped to 0 .. 2^depth - 1.  The stage's
// window gives the rows above and below; the row wrapper pads the first and
// last columns with themselves.
#pragma once

#include <cstdint>

#include "core/kernel_table/kernel_shapes.h"
#include "core/planning/stage.h"
#include "core/planning/stage_builder.h"

namespace qlx {

struct qlx_sharpen_req_t {
    int16_t sharpness;  // clamped to -100 .. 100, then x3 when positive
    uint8_t depth;
    uint8_t plane;
};

struct qlx_sharpen_params_t {
    int16_t gain;
    int32_t shift;  // always 8
    uint8_t plane;
    uint16_t max;   // 2^depth - 1
};

struct alignas(32) qlx_sharpen_simd_t {
    int32_t gain[4];
    int16_t bias[8];  // -2^depth: clamps at 2^depth - 1 by saturating add and subtract
    const qlx_sharpen_params_t* params;  // for the portable kernel at the row's edges
};

// The request of a sharpness stage from the configured value.
qlx_sharpen_req_t qlx_sharpen_request(int32_t sharpness, int32_t depth, int32_t plane);

// Fills the portable record and the SIMD block (whose back pointer is set
// to `params`).
void qlx_fill_sharpen_params(const qlx_sharpen_req_t* req, qlx_sharpen_params_t* params,
                             qlx_sharpen_simd_t* simd);

// Builds the stage from its request: a window of rows -1 .. +2 around each
// output row (edge rows replicated), the portable record and the SIMD
// block.  0, the stage initialisation's status, or QLX_STATUS_OUT_OF_MEMORY.
int32_t qlx_build_sharpness_stage(qlx_stage_t* stage, qlx_allocate_fn allocate, void* user_data,
                                  const qlx_sharpen_req_t* req);

// The builder of STAGE_SHARPNESS: the request from the configuration and
// the stage's input description.
int32_t qlx_plan_sharpness_stage(qlx_stage_t* stage, const qlx_stage_build_ctx_t* ctx);

// The stage's row driver: the bound row wrapper on the whole row (every
// kernel of the stage has step 1), then the output and the window advance.
void qlx_run_rows_sharpen(qlx_stage_t* stage);

// Inner 3 x 3 kernels: rows at source entries 0, 1, 2 (above, own, below),
// `n` outputs to destination entry 0; positions -1 and n are read.
qlx_kernel_arrays_t qlx_sharpen3x3_8bit_c, qlx_sharpen3x3_16bit_c;

// Padded row drivers: the whole row through the middle kernel, its first
// and last outputs through the edge kernel on padded copies.
void qlx_run_sharpen_row_8(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* mid_ctx,
                           const void* edge_ctx, qlx_kernel_arrays_t* mid, qlx_kernel_arrays_t* edge);
void qlx_run_sharpen_row_16(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* mid_ctx,
                            const void* edge_ctx, qlx_kernel_arrays_t* mid, qlx_kernel_arrays_t* edge);

// Registered row kernels (step 1): the window at source entries 0 .. 3,
// the output row at destination entry 0.
qlx_kernel_arrays_t qlx_sharpen_8bit_c, qlx_sharpen_16bit_c;
namespace sse {
qlx_kernel_arrays_t qlx_sharpen3x3_8bit_sse, qlx_sharpen3x3_8bit_sse_nt;
qlx_kernel_arrays_t qlx_sharpen3x3_16bit_sse, qlx_sharpen3x3_16bit_sse_nt;
qlx_kernel_arrays_t qlx_sharpen_8bit_sse, qlx_sharpen_8bit_sse_nt;
qlx_kernel_arrays_t qlx_sharpen_16bit_sse, qlx_sharpen_16bit_sse_nt;
}  // namespace sse

}  // namespace qlx
