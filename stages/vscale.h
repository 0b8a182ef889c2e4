// Vertical scaling kernels: one output row from a window of 8 input rows,
// with the coefficient phase of that row.
#pragma once

#include <cstdint>

#include "core/kernel_table/kernel_shapes.h"
#include "stages/scale_params.h"

namespace qlx {

// (destination row, the 8 window rows in tap order, sample count, record
// of the row's phase): out = clamp((sum c_t * row_t[x] + rounding) >> shift,
// min, max), the sums exact (64-bit above 8 bits).  The 16-bit kernel
// serves every depth above 8 bits.
qlx_kernel_arrays_t qlx_vscale_8bit_c, qlx_vscale_16bit_c;

// The same value in every tier, from the SIMD blocks: 16 columns per step
// at 8 bits (SSE2); 8 (SSE4.1) or 16 (AVX2) above.
namespace sse {
qlx_kernel_arrays_t qlx_vscale_8bit_sse, qlx_vscale_8bit_sse_nt;
qlx_kernel_arrays_t qlx_vscale_15bit_sse, qlx_vscale_15bit_sse_nt;
qlx_kernel_arrays_t qlx_vscale_16bit_sse, qlx_vscale_16bit_sse_nt;
}  // namespace sse
namespace avx2 {
qlx_kernel_arrays_t qlx_vscale_15bit_avx2, qlx_vscale_15bit_avx2_nt;
qlx_kernel_arrays_t qlx_vscale_16bit_avx2, qlx_vscale_16bit_avx2_nt;
}  // namespace avx2

}  // namespace qlx
