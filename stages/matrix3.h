// Row kernels of the 3 x 3 plane matrix stage.  Per pixel and output plane
// p: x_k = s_k - offset[k] for the three input planes k, y = the row p of
// the matrix applied to x, plus offset[p], clamped to [min[p], max[p]].
//
// Floating point: ((c1 x1 + c0 x0) + c2 x2) + 0.5 + offset[p] in single
// precision in this order in every tier, clamped in float to [min, max]
// (NaN to min), then truncated.
//
// Fixed point rounds once per output sample: each term's product high half
// m_k = mulhi(x_k << pre_shift[p][k], coef_fix[p][k]) is shifted right
// arithmetically, unrounded, by post_shift[p][k] - Q, with Q the smallest
// post-shift of row p; the three and 2^(Q - 1) are added and shifted right by
// Q, offset[p] added and the result clamped to the sample range, then to
// [min, max].  Sums keep the lane width (16 bits for 8-bit samples, 32 bits
// above), so every tier wraps alike should a sum leave it.
//
// Kernel call: (destination rows, source rows, pixel count, record); entries
// 0..2 of each array are the three planes.  The portable kernels read
// qlx_matrix3_params_t, the SSE kernels qlx_matrix3_simd_t and convert whole
// steps only (16 pixels for 8-bit fixed point, 8 otherwise).
#pragma once

#include <cstdint>

#include "core/kernel_table/kernel_shapes.h"

namespace qlx {

#define QLX_MATRIX3_KERNELS(tier)                                            \
    qlx_kernel_arrays_t qlx_matrix3_8bit_fix_##tier, qlx_matrix3_8bit_flt_##tier; \
    qlx_kernel_arrays_t qlx_matrix3_16bit_fix_##tier, qlx_matrix3_16bit_flt_##tier
QLX_MATRIX3_KERNELS(c);
namespace sse {
QLX_MATRIX3_KERNELS(sse);
QLX_MATRIX3_KERNELS(sse_nt);
}  // namespace sse
#undef QLX_MATRIX3_KERNELS

// Pixels per call of the SSE kernels.
constexpr int32_t kMatrix3Step8Fix = 16;
constexpr int32_t kMatrix3Step = 8;

}  // namespace qlx
