// Range and depth conversion stage (STAGE_DEPTH_UP, STAGE_DEPTH_DOWN): maps
// the samples of one plane linearly from the black and white levels of the
// stage's input description onto those of its output description and clamps
// them to the output's clip limits, changing the sample depth (8 to 16 bits)
// and the signal range at once.  Chroma planes pivot on their neutral code,
// so that neutral chroma stays neutral.
#pragma once

#include <cstdint>

#include "core/kernel_table/kernel_shapes.h"
#include "core/planning/stage.h"
#include "core/planning/stage_builder.h"

namespace qlx {

struct qlx_range_req_t {
    int32_t in_black;
    int32_t in_white;
    int32_t in_depth;
    int32_t out_black;
    int32_t out_white;
    int32_t clip_min;
    int32_t clip_max;
    int32_t out_depth;
    uint8_t use_float;  // CONFIG_FLAG_FLOATING_POINT
    uint8_t chroma;     // the plane holds chroma (U, V or an interleaved pair)
};

// The portable kernels' record.
struct alignas(32) qlx_range_params_t {
    uint16_t in_black;
    uint16_t out_black;
    uint16_t clip_min;
    uint16_t clip_max;
    uint16_t scale;     // K = x * 2^s rounded
    int32_t rounding;   // R
    uint16_t shift;     // s
    int32_t offset;     // O = out_black * 2^s - in_black * K + R
    float gain;         // x in single precision
};

// The fixed-point SSE and AVX2 block: every field a 32-byte group of lanes
// but the 16-byte shift count.
struct alignas(32) qlx_range_simd_fix_t {
    uint16_t in_black[16];
    uint16_t out_black[16];
    uint16_t clip_min[16];
    uint16_t clip_max[16];
    uint16_t scale[16];
    uint16_t rounding[16];  // low 16 bits of R (read by the 8-bit to 8-bit kernels)
    uint64_t shift[2];      // s in the low 16 bits
    int32_t offset[8];
};

// The floating-point SSE and AVX2 block.
struct alignas(32) qlx_range_simd_flt_t {
    uint16_t clip_min[16];
    uint16_t clip_max[16];
    float gain[8];
    float bias[8];  // F = out_black - in_black * gain
};

// Builds the stage from its request.  0, the stage initialisation's status,
// or QLX_STATUS_OUT_OF_MEMORY.
int32_t qlx_build_range_stage(qlx_stage_t* stage, qlx_allocate_fn allocate, void* user_data,
                              const qlx_range_req_t* req);

// The request of a depth stage from its plane's two descriptions.
void qlx_fill_range_request(qlx_range_req_t* req, const qlx_stage_t* stage, const qlx_stage_build_ctx_t* ctx);

// The builder of STAGE_DEPTH_UP and STAGE_DEPTH_DOWN.
int32_t qlx_plan_range_stage(qlx_stage_t* stage, const qlx_stage_build_ctx_t* ctx);

// Kernels: (destination rows, source rows, sample count, record); entry 0
// of each array is the plane's row.
#define QLX_RANGE_KERNELS(tier)                                                                     \
    qlx_kernel_arrays_t qlx_range_8to8_fix_##tier, qlx_range_8to8_flt_##tier;                      \
    qlx_kernel_arrays_t qlx_range_8to16_fix_##tier, qlx_range_8to16_flt_##tier;                    \
    qlx_kernel_arrays_t qlx_range_16to8_fix_##tier, qlx_range_16to8_flt_##tier;                    \
    qlx_kernel_arrays_t qlx_range_16to16_fix_##tier, qlx_range_16to16_flt_##tier
QLX_RANGE_KERNELS(c);
namespace sse {
QLX_RANGE_KERNELS(sse);
QLX_RANGE_KERNELS(sse_nt);
}  // namespace sse
namespace avx2 {
QLX_RANGE_KERNELS(avx2);
QLX_RANGE_KERNELS(avx2_nt);
}  // namespace avx2
#undef QLX_RANGE_KERNELS

}  // namespace qlx
