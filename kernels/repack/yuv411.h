// Kernels among the 4:1:1 formats Y41P (packed 8-bit), CLJR (packed, 5-bit
// luma and 6-bit chroma in one 32-bit word per 4 pixels) and 411P (planar
// 8-bit).  Moving bytes is lossless; packing into CLJR keeps the top 5 bits
// of luma and the top 6 bits of chroma, unpacking puts them back at the top
// of an 8-bit sample with zero below.  (Y211 <-> 211P reuse the 4:2:2
// kernels, see yuv422_8.h.)
#pragma once

#include <cstdint>

#include "kernels/repack/yuv_kernel_shapes.h"

namespace qlx {

// Portable kernels.  Conversions with Y41P on a side work on whole 8-pixel
// groups, CLJR <-> 411P on whole 4-pixel words.
qlx_yuv_kernel_1_3 qlx_repack_y41p_to_411p_c, qlx_repack_cljr_to_411p_c;
qlx_yuv_kernel_1_1 qlx_repack_y41p_to_cljr_c, qlx_repack_cljr_to_y41p_c;
qlx_yuv_kernel_3_1 qlx_repack_411p_to_y41p_c, qlx_repack_411p_to_cljr_c;

namespace sse {
// SSE pairs, 16 pixels per step.  The kernels writing Y41P store no 16-byte
// block, so one code serves both members.
qlx_yuv_kernel_1_3 qlx_repack_y41p_to_411p_sse, qlx_repack_y41p_to_411p_sse_nt;
qlx_yuv_kernel_1_3 qlx_repack_cljr_to_411p_sse, qlx_repack_cljr_to_411p_sse_nt;
qlx_yuv_kernel_1_1 qlx_repack_y41p_to_cljr_sse, qlx_repack_y41p_to_cljr_sse_nt;
qlx_yuv_kernel_1_1 qlx_repack_cljr_to_y41p_sse;
qlx_yuv_kernel_3_1 qlx_repack_411p_to_y41p_sse;
qlx_yuv_kernel_3_1 qlx_repack_411p_to_cljr_sse, qlx_repack_411p_to_cljr_sse_nt;
}  // namespace sse

}  // namespace qlx
