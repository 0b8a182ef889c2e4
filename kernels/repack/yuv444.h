// Kernels that move 4:4:4 YUV samples between packed pixels (AYUV, VUYA,
// Y410, Y416), planar layouts with and without alpha (YV24, PLYUVA8, W410,
// W416, PLYUVA10, PLYUVA16) and luma-only planes (GRAY, Y09..Y16 with their
// 4:4:4 counterparts W409..W416).  Samples are copied unchanged; Y410's
// 2-bit alpha maps to 0, 341, 682, 1023 and back to the nearest code; a
// missing alpha is opaque and a missing chroma is neutral.
// (AYUV <-> VUYA is the four-byte reversal of the 8-bit RGB family.)
#pragma once

#include <cstdint>

#include "kernels/repack/yuv_kernel_shapes.h"

namespace qlx {

// Portable kernels (step 1).
qlx_yuv_kernel_1_3 qlx_repack_ayuv_to_yv24_c, qlx_repack_vuya_to_yv24_c;
qlx_yuv_kernel_1_4 qlx_repack_ayuv_to_plyuva8_c, qlx_repack_vuya_to_plyuva8_c;
qlx_yuv_kernel_3_1 qlx_repack_yv24_to_ayuv_c, qlx_repack_yv24_to_vuya_c;
qlx_yuv_kernel_4_1 qlx_repack_plyuva8_to_ayuv_c, qlx_repack_plyuva8_to_vuya_c;
qlx_yuv_kernel_1_3 qlx_repack_gray_to_yv24_c;
qlx_yuv_kernel_3_1 qlx_repack_yv24_to_gray_c;

qlx_yuv_kernel_1_3 qlx_repack_y410_to_w410_c, qlx_repack_y416_to_w416_c;
qlx_yuv_kernel_1_4 qlx_repack_y410_to_plyuva10_c, qlx_repack_y416_to_plyuva16_c;
qlx_yuv_kernel_3_1 qlx_repack_w410_to_y410_c, qlx_repack_w416_to_y416_c;
qlx_yuv_kernel_4_1 qlx_repack_plyuva10_to_y410_c, qlx_repack_plyuva16_to_y416_c;
// Luma-only: the chroma rows get the neutral value 1 << (depth - 1).
qlx_yuv_kernel_1_3 qlx_repack_y09_to_w409_c, qlx_repack_y10_to_w410_c, qlx_repack_y11_to_w411_c,
    qlx_repack_y12_to_w412_c, qlx_repack_y13_to_w413_c, qlx_repack_y14_to_w414_c,
    qlx_repack_y15_to_w415_c, qlx_repack_y16_to_w416_c;
qlx_yuv_kernel_3_1 qlx_repack_w4nn_to_ynn_c;

namespace sse {
// SSE pairs: 16 pixels per step for the 8-bit kernels, 8 for the others.
qlx_yuv_kernel_1_3 qlx_repack_ayuv_to_yv24_sse, qlx_repack_ayuv_to_yv24_sse_nt;
qlx_yuv_kernel_1_3 qlx_repack_vuya_to_yv24_sse, qlx_repack_vuya_to_yv24_sse_nt;
qlx_yuv_kernel_1_4 qlx_repack_ayuv_to_plyuva8_sse, qlx_repack_ayuv_to_plyuva8_sse_nt;
qlx_yuv_kernel_1_4 qlx_repack_vuya_to_plyuva8_sse, qlx_repack_vuya_to_plyuva8_sse_nt;
qlx_yuv_kernel_3_1 qlx_repack_yv24_to_ayuv_sse, qlx_repack_yv24_to_ayuv_sse_nt;
qlx_yuv_kernel_3_1 qlx_repack_yv24_to_vuya_sse, qlx_repack_yv24_to_vuya_sse_nt;
qlx_yuv_kernel_4_1 qlx_repack_plyuva8_to_ayuv_sse, qlx_repack_plyuva8_to_ayuv_sse_nt;
qlx_yuv_kernel_4_1 qlx_repack_plyuva8_to_vuya_sse, qlx_repack_plyuva8_to_vuya_sse_nt;

qlx_yuv_kernel_1_3 qlx_repack_y410_to_w410_sse, qlx_repack_y410_to_w410_sse_nt;
qlx_yuv_kernel_1_4 qlx_repack_y410_to_plyuva10_sse, qlx_repack_y410_to_plyuva10_sse_nt;
qlx_yuv_kernel_1_3 qlx_repack_y416_to_w416_sse, qlx_repack_y416_to_w416_sse_nt;
qlx_yuv_kernel_1_4 qlx_repack_y416_to_plyuva16_sse, qlx_repack_y416_to_plyuva16_sse_nt;
qlx_yuv_kernel_3_1 qlx_repack_w410_to_y410_sse, qlx_repack_w410_to_y410_sse_nt;
qlx_yuv_kernel_4_1 qlx_repack_plyuva10_to_y410_sse, qlx_repack_plyuva10_to_y410_sse_nt;
qlx_yuv_kernel_3_1 qlx_repack_w416_to_y416_sse, qlx_repack_w416_to_y416_sse_nt;
qlx_yuv_kernel_4_1 qlx_repack_plyuva16_to_y416_sse, qlx_repack_plyuva16_to_y416_sse_nt;
}  // namespace sse

}  // namespace qlx
