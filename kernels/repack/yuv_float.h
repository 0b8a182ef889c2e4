// Kernels between VUYA32F (four floats per pixel, V U Y A; chroma -0.5..0.5,
// luma and alpha 0..1) and the integer 4:4:4 YUV formats YV24, PLYUVA8,
// W409..W416, PLYUVA10 and PLYUVA16.  The stage record holds the integer
// side's maximum code M = 2^d - 1 (qlx_max_code_params_t: the portable
// kernels read it as a float, the SSE kernels read the int32 in the first
// lane of the SIMD block).  One kernel serves each depth series.
//
// Float -> integer: the scaled sample (chroma offset by 0.5 first) is clamped
// in float to 0..M, NaN going to 0, and then rounded to the nearest code with
// ties to even; +inf and any huge value give M.  Integer -> float: divide by
// M, chroma minus 0.5, clamp; a missing alpha is 1.0.
#pragma once

#include <cstdint>

#include "kernels/repack/yuv_kernel_shapes.h"

namespace qlx {

qlx_yuv_kernel_1_3 qlx_repack_vuya32f_to_yv24_c, qlx_repack_vuya32f_to_w4nn_c;
qlx_yuv_kernel_1_4 qlx_repack_vuya32f_to_plyuva8_c, qlx_repack_vuya32f_to_plyuvann_c;
qlx_yuv_kernel_3_1 qlx_repack_yv24_to_vuya32f_c, qlx_repack_w4nn_to_vuya32f_c;
qlx_yuv_kernel_4_1 qlx_repack_plyuva8_to_vuya32f_c, qlx_repack_plyuvann_to_vuya32f_c;

// The integer -> float bodies behind the four portable kernels, arguments
// (record, n, destination, Y, V, U, A); A is null for sources without alpha.
using qlx_yuv_to_vuya32f_body = void(const void* rec, int32_t n, uint8_t* dst, const uint8_t* y,
                                     const uint8_t* v, const uint8_t* u, const uint8_t* a);
qlx_yuv_to_vuya32f_body qlx_repack_yv24_to_vuya32f_c_impl, qlx_repack_plyuva8_to_vuya32f_c_impl,
    qlx_repack_w4nn_to_vuya32f_c_impl, qlx_repack_plyuvann_to_vuya32f_c_impl;

namespace sse {
// SSE pairs: 16 pixels per step for the 8-bit side, 8 for the 16-bit side.
qlx_yuv_kernel_1_3 qlx_repack_vuya32f_to_yv24_sse, qlx_repack_vuya32f_to_yv24_sse_nt;
qlx_yuv_kernel_1_4 qlx_repack_vuya32f_to_plyuva8_sse, qlx_repack_vuya32f_to_plyuva8_sse_nt;
qlx_yuv_kernel_1_3 qlx_repack_vuya32f_to_w4nn_sse, qlx_repack_vuya32f_to_w4nn_sse_nt;
qlx_yuv_kernel_1_4 qlx_repack_vuya32f_to_plyuvann_sse, qlx_repack_vuya32f_to_plyuvann_sse_nt;
qlx_yuv_kernel_3_1 qlx_repack_yv24_to_vuya32f_sse, qlx_repack_yv24_to_vuya32f_sse_nt;
qlx_yuv_kernel_4_1 qlx_repack_plyuva8_to_vuya32f_sse, qlx_repack_plyuva8_to_vuya32f_sse_nt;
qlx_yuv_kernel_3_1 qlx_repack_w4nn_to_vuya32f_sse, qlx_repack_w4nn_to_vuya32f_sse_nt;
qlx_yuv_kernel_4_1 qlx_repack_plyuvann_to_vuya32f_sse, qlx_repack_plyuvann_to_vuya32f_sse_nt;
}  // namespace sse

}  // namespace qlx
