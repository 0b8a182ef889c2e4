// The SSE and AVX2 colour-matrix kernels (plain and non-temporal members).
// A kernel of step W is only ever given a positive multiple of W pixels;
// it reads the lane-broadcast block of its direction and variant
// (qlx_yuv_to_rgb_simd_fix_t / _flt_t, qlx_rgb_to_yuv_simd_fix_t / _flt_t).
#pragma once

#include "core/kernel_table/kernel_shapes.h"

// The four members of a fixed- and floating-point kernel pair of one tier.
#define QLX_MATRIX_SIMD_QUAD(shape, name, tier) \
    shape name##_fix_##tier, name##_fix_##tier##_nt, name##_flt_##tier, name##_flt_##tier##_nt;
#define QLX_MATRIX_SIMD_FLT_PAIR(shape, name, tier) shape name##_flt_##tier, name##_flt_##tier##_nt;

namespace qlx {

namespace sse {
// YUV to RGB, 8-bit sources, 16 pixels per step.
QLX_MATRIX_SIMD_QUAD(qlx_kernel_1_1_t, qlx_rgb_vuya_to_bgra, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_1_1_t, qlx_rgb_vuya_to_argb, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_1_1_t, qlx_rgb_ayuv_to_bgra, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_1_1_t, qlx_rgb_ayuv_to_argb, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_3_1_t, qlx_rgb_yv24_to_bgra, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_3_1_t, qlx_rgb_yv24_to_argb, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_3_1_t, qlx_rgb_yv24_to_rgba, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_3_3_t, qlx_rgb_yv24_to_r24p, sse)
// YV24 to packed RGB: fixed point 16 pixels per step, floating point 4.
QLX_MATRIX_SIMD_QUAD(qlx_kernel_3_1_t, qlx_rgb_yv24_to_bgr4, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_3_1_t, qlx_rgb_yv24_to_bgr3, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_3_1_t, qlx_rgb_yv24_to_rgb3, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_3_1_t, qlx_rgb_yv24_to_r555, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_3_1_t, qlx_rgb_yv24_to_r565, sse)
QLX_MATRIX_SIMD_FLT_PAIR(qlx_kernel_3_1_t, qlx_rgb_yv24_to_bgra32f, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_4_1_t, qlx_rgb_plyuva8_to_bgra, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_4_1_t, qlx_rgb_plyuva8_to_argb, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_4_1_t, qlx_rgb_plyuva8_to_rgba, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_4_4_t, qlx_rgb_plyuva8_to_plrgba8, sse)
QLX_MATRIX_SIMD_FLT_PAIR(qlx_kernel_4_1_t, qlx_rgb_plyuva8_to_bgra32f, sse)
// YUV to RGB, 9- to 16-bit sources, 8 pixels per step.
QLX_MATRIX_SIMD_QUAD(qlx_kernel_3_3_t, qlx_rgb_w4nn_to_rnnp, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_4_4_t, qlx_rgb_plyuvann_to_plrgbann, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_3_1_t, qlx_rgb_w410_to_dpx10, sse)

// RGB to YUV, 8-bit targets: fixed point 16 pixels per step, floating
// point 16 (4 into AYUV and VUYA).
QLX_MATRIX_SIMD_QUAD(qlx_kernel_1_1_t, qlx_yuv444_argb_to_ayuv, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_1_1_t, qlx_yuv444_argb_to_vuya, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_1_1_t, qlx_yuv444_bgra_to_ayuv, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_1_1_t, qlx_yuv444_bgra_to_vuya, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_1_3_t, qlx_yuv444_argb_to_yv24, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_1_3_t, qlx_yuv444_bgra_to_yv24, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_1_3_t, qlx_yuv444_rgba_to_yv24, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_1_4_t, qlx_yuv444_argb_to_plyuva8, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_1_4_t, qlx_yuv444_bgra_to_plyuva8, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_1_4_t, qlx_yuv444_rgba_to_plyuva8, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_3_3_t, qlx_yuv444_r24p_to_yv24, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_4_4_t, qlx_yuv444_plrgba8_to_plyuva8, sse)
QLX_MATRIX_SIMD_FLT_PAIR(qlx_kernel_1_3_t, qlx_yuv444_bgra32f_to_yv24, sse)
// RGB to YUV from 3-byte and 16-bit pixels (fixed point 16 pixels per
// step, floating point 4) and from DPX10 (4 pixels).
QLX_MATRIX_SIMD_QUAD(qlx_kernel_1_3_t, qlx_yuv444_rgb3_to_yv24, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_1_3_t, qlx_yuv444_bgr3_to_yv24, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_1_3_t, qlx_yuv444_r555_to_yv24, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_1_3_t, qlx_yuv444_r565_to_yv24, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_1_3_t, qlx_yuv444_dpx10_to_w410, sse)
// RGB to YUV, 9- to 16-bit planar sources, 8 pixels per step.
QLX_MATRIX_SIMD_QUAD(qlx_kernel_3_3_t, qlx_yuv444_rnnp_to_w4nn, sse)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_4_4_t, qlx_yuv444_plrgbann_to_plyuvann, sse)
QLX_MATRIX_SIMD_FLT_PAIR(qlx_kernel_1_4_t, qlx_yuv444_bgra32f_to_plyuva8, sse)
}  // namespace sse

namespace avx2 {
// YUV to RGB, 8-bit planar sources, 32 pixels per step.
QLX_MATRIX_SIMD_QUAD(qlx_kernel_3_3_t, qlx_rgb_yv24_to_r24p, avx2)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_4_4_t, qlx_rgb_plyuva8_to_plrgba8, avx2)
// YUV to RGB, 9- to 16-bit planar sources, 16 pixels per step.
QLX_MATRIX_SIMD_QUAD(qlx_kernel_3_3_t, qlx_rgb_w4nn_to_rnnp, avx2)
QLX_MATRIX_SIMD_QUAD(qlx_kernel_4_4_t, qlx_rgb_plyuvann_to_plrgbann, avx2)
}  // namespace avx2

}  // namespace qlx

#undef QLX_MATRIX_SIMD_QUAD
#undef QLX_MATRIX_SIMD_FLT_PAIR
