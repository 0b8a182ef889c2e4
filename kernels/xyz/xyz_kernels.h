// Portable CIE XYZ kernels: RGB <-> XYZ, YUV 4:4:4 <-> XYZ and the XYZ
// repacking between packed and planar layouts.  Each converts n pixels of
// one row (nothing for n <= 0).  Arguments: destination rows, source rows
// (internal plane order: X, Y, Z; R, G, B; Y, V, U), count, record
// (qlx_rgb_to_xyz_params_t, qlx_xyz_to_rgb_params_t, qlx_xyz_to_yuv_params_t,
// qlx_yuv_to_xyz_params_t; none for the repacking kernels).
#pragma once

#include "core/kernel_table/kernel_shapes.h"

namespace qlx {

// ---- RGB -> XYZ (fixed point and floating point) ----
qlx_kernel_1_1_t qlx_xyz_bgr3_to_xyz8_fix_c, qlx_xyz_bgr3_to_xyz8_flt_c;
qlx_kernel_3_1_t qlx_xyz_r24p_to_xyz8_fix_c, qlx_xyz_r24p_to_xyz8_flt_c;
qlx_kernel_1_3_t qlx_xyz_r555_to_plxyz8_fix_c, qlx_xyz_r555_to_plxyz8_flt_c;
qlx_kernel_1_3_t qlx_xyz_r565_to_plxyz8_fix_c, qlx_xyz_r565_to_plxyz8_flt_c;
qlx_kernel_1_3_t qlx_xyz_rgb3_to_plxyz8_fix_c, qlx_xyz_rgb3_to_plxyz8_flt_c;
qlx_kernel_1_3_t qlx_xyz_bgr3_to_plxyz8_fix_c, qlx_xyz_bgr3_to_plxyz8_flt_c;
qlx_kernel_1_3_t qlx_xyz_bgra_to_plxyz8_fix_c, qlx_xyz_bgra_to_plxyz8_flt_c;  // also BGR4
qlx_kernel_1_3_t qlx_xyz_argb_to_plxyz8_fix_c, qlx_xyz_argb_to_plxyz8_flt_c;
qlx_kernel_1_3_t qlx_xyz_bgra32f_to_plxyz8_fix_c, qlx_xyz_bgra32f_to_plxyz8_flt_c;
qlx_kernel_3_3_t qlx_xyz_r24p_to_plxyz8_fix_c, qlx_xyz_r24p_to_plxyz8_flt_c;
qlx_kernel_3_3_t qlx_xyz_rnnp_to_plxyznn_fix_c, qlx_xyz_rnnp_to_plxyznn_flt_c;

// ---- XYZ -> RGB (floating point only) ----
qlx_kernel_1_1_t qlx_rgb_xyz8_to_bgr3_flt_c, qlx_rgb_xyz8_to_bgra_flt_c, qlx_rgb_xyz8_to_bgr4_flt_c;
qlx_kernel_1_3_t qlx_rgb_xyz8_to_r24p_flt_c;
qlx_kernel_3_1_t qlx_rgb_plxyz8_to_r555_flt_c, qlx_rgb_plxyz8_to_r565_flt_c, qlx_rgb_plxyz8_to_bgr3_flt_c;
qlx_kernel_3_1_t qlx_rgb_plxyz8_to_argb_flt_c, qlx_rgb_plxyz8_to_bgra_flt_c, qlx_rgb_plxyz8_to_bgr4_flt_c;
qlx_kernel_3_1_t qlx_rgb_plxyz8_to_bgra32f_flt_c, qlx_rgb_plxyz10_to_dpx10_flt_c;
qlx_kernel_3_3_t qlx_rgb_plxyz8_to_r24p_flt_c, qlx_rgb_plxyznn_to_rnnp_flt_c;

// ---- XYZ repacking ----
qlx_kernel_1_3_t qlx_repack_xyz8_to_plxyz8_c, qlx_repack_xyz12_to_plxyz12_c;
qlx_kernel_3_1_t qlx_repack_plxyz8_to_xyz8_c, qlx_repack_plxyz12_to_xyz12_c;

namespace sse {
// SSE pairs: 8 and 16 pixels per step for XYZ8, 4 for XYZ12.
qlx_kernel_1_3_t qlx_repack_xyz8_to_plxyz8_sse, qlx_repack_xyz8_to_plxyz8_sse_nt;
qlx_kernel_3_1_t qlx_repack_plxyz8_to_xyz8_sse, qlx_repack_plxyz8_to_xyz8_sse_nt;
qlx_kernel_1_3_t qlx_repack_xyz12_to_plxyz12_sse, qlx_repack_xyz12_to_plxyz12_sse_nt;
qlx_kernel_3_1_t qlx_repack_plxyz12_to_xyz12_sse, qlx_repack_plxyz12_to_xyz12_sse_nt;
// RGB -> XYZ from integer sources: 8 pixels per step (fixed point), 4 (float).
qlx_kernel_3_3_t qlx_xyz_r24p_to_plxyz8_fix_sse, qlx_xyz_r24p_to_plxyz8_fix_sse_nt;
qlx_kernel_3_3_t qlx_xyz_r24p_to_plxyz8_flt_sse, qlx_xyz_r24p_to_plxyz8_flt_sse_nt;
qlx_kernel_3_3_t qlx_xyz_rnnp_to_plxyznn_fix_sse, qlx_xyz_rnnp_to_plxyznn_fix_sse_nt;
qlx_kernel_3_3_t qlx_xyz_rnnp_to_plxyznn_flt_sse, qlx_xyz_rnnp_to_plxyznn_flt_sse_nt;
qlx_kernel_3_1_t qlx_xyz_r24p_to_xyz8_fix_sse, qlx_xyz_r24p_to_xyz8_fix_sse_nt;
qlx_kernel_3_1_t qlx_xyz_r24p_to_xyz8_flt_sse, qlx_xyz_r24p_to_xyz8_flt_sse_nt;
qlx_kernel_1_1_t qlx_xyz_bgr3_to_xyz8_fix_sse, qlx_xyz_bgr3_to_xyz8_fix_sse_nt;
qlx_kernel_1_1_t qlx_xyz_bgr3_to_xyz8_flt_sse, qlx_xyz_bgr3_to_xyz8_flt_sse_nt;
#define QLX_XYZ_SSE_13(name)                                                              \
    qlx_kernel_1_3_t name##_fix_sse, name##_fix_sse_nt, name##_flt_sse, name##_flt_sse_nt;
QLX_XYZ_SSE_13(qlx_xyz_bgr3_to_plxyz8)
QLX_XYZ_SSE_13(qlx_xyz_rgb3_to_plxyz8)
QLX_XYZ_SSE_13(qlx_xyz_bgra_to_plxyz8)
QLX_XYZ_SSE_13(qlx_xyz_bgr4_to_plxyz8)
QLX_XYZ_SSE_13(qlx_xyz_argb_to_plxyz8)
QLX_XYZ_SSE_13(qlx_xyz_r555_to_plxyz8)
QLX_XYZ_SSE_13(qlx_xyz_r565_to_plxyz8)
#undef QLX_XYZ_SSE_13
// RGB -> XYZ from BGRA32F: 8 pixels per step (fixed point), 4 (float).
qlx_kernel_1_3_t qlx_xyz_bgra32f_to_plxyz8_fix_sse, qlx_xyz_bgra32f_to_plxyz8_fix_sse_nt;
qlx_kernel_1_3_t qlx_xyz_bgra32f_to_plxyz8_flt_sse, qlx_xyz_bgra32f_to_plxyz8_flt_sse_nt;
// XYZ -> RGB (float only): 4 pixels per step.
qlx_kernel_1_1_t qlx_rgb_xyz8_to_bgr3_flt_sse, qlx_rgb_xyz8_to_bgr3_flt_sse_nt;
qlx_kernel_1_1_t qlx_rgb_xyz8_to_bgra_flt_sse, qlx_rgb_xyz8_to_bgra_flt_sse_nt;
qlx_kernel_1_1_t qlx_rgb_xyz8_to_bgr4_flt_sse, qlx_rgb_xyz8_to_bgr4_flt_sse_nt;
qlx_kernel_1_3_t qlx_rgb_xyz8_to_r24p_flt_sse, qlx_rgb_xyz8_to_r24p_flt_sse_nt;
qlx_kernel_3_1_t qlx_rgb_plxyz8_to_r555_flt_sse, qlx_rgb_plxyz8_to_r555_flt_sse_nt;
qlx_kernel_3_1_t qlx_rgb_plxyz8_to_r565_flt_sse, qlx_rgb_plxyz8_to_r565_flt_sse_nt;
qlx_kernel_3_1_t qlx_rgb_plxyz8_to_bgr3_flt_sse, qlx_rgb_plxyz8_to_bgr3_flt_sse_nt;
qlx_kernel_3_1_t qlx_rgb_plxyz8_to_argb_flt_sse, qlx_rgb_plxyz8_to_argb_flt_sse_nt;
qlx_kernel_3_1_t qlx_rgb_plxyz8_to_bgra_flt_sse, qlx_rgb_plxyz8_to_bgra_flt_sse_nt;
qlx_kernel_3_1_t qlx_rgb_plxyz8_to_bgr4_flt_sse, qlx_rgb_plxyz8_to_bgr4_flt_sse_nt;
qlx_kernel_3_1_t qlx_rgb_plxyz8_to_bgra32f_flt_sse, qlx_rgb_plxyz8_to_bgra32f_flt_sse_nt;
qlx_kernel_3_1_t qlx_rgb_plxyz10_to_dpx10_flt_sse, qlx_rgb_plxyz10_to_dpx10_flt_sse_nt;
qlx_kernel_3_3_t qlx_rgb_plxyz8_to_r24p_flt_sse, qlx_rgb_plxyz8_to_r24p_flt_sse_nt;
qlx_kernel_3_3_t qlx_rgb_plxyznn_to_rnnp_flt_sse, qlx_rgb_plxyznn_to_rnnp_flt_sse_nt;
}  // namespace sse

// ---- XYZ -> YUV ----
qlx_kernel_1_3_t qlx_yuv444_xyz8_to_yv24_fix_c, qlx_yuv444_xyz8_to_yv24_flt_c;
qlx_kernel_3_3_t qlx_yuv444_plxyz8_to_yv24_fix_c, qlx_yuv444_plxyz8_to_yv24_flt_c;
qlx_kernel_3_1_t qlx_yuv444_plxyz8_to_vuya_fix_c, qlx_yuv444_plxyz8_to_vuya_flt_c;
qlx_kernel_3_1_t qlx_yuv444_plxyz8_to_ayuv_fix_c, qlx_yuv444_plxyz8_to_ayuv_flt_c;
qlx_kernel_3_1_t qlx_yuv444_plxyz8_to_vuya32f_fix_c, qlx_yuv444_plxyz8_to_vuya32f_flt_c;
qlx_kernel_3_3_t qlx_yuv444_plxyznn_to_w4nn_flt_c;

// ---- YUV -> XYZ ----
qlx_kernel_1_1_t qlx_xyz_vuya_to_xyz8_fix_c, qlx_xyz_vuya_to_xyz8_flt_c;
qlx_kernel_3_1_t qlx_xyz_yv24_to_xyz8_fix_c, qlx_xyz_yv24_to_xyz8_flt_c;
qlx_kernel_1_3_t qlx_xyz_vuya_to_plxyz8_fix_c, qlx_xyz_vuya_to_plxyz8_flt_c;
qlx_kernel_1_3_t qlx_xyz_ayuv_to_plxyz8_fix_c, qlx_xyz_ayuv_to_plxyz8_flt_c;
qlx_kernel_1_3_t qlx_xyz_vuya32f_to_plxyz8_fix_c, qlx_xyz_vuya32f_to_plxyz8_flt_c;
qlx_kernel_3_3_t qlx_xyz_yv24_to_plxyz8_fix_c, qlx_xyz_yv24_to_plxyz8_flt_c;
qlx_kernel_3_3_t qlx_xyz_w4nn_to_plxyznn_flt_c;

namespace sse {
// SSE pairs between YUV and XYZ: 16 pixels per step (fixed point), 4 (float).
#define QLX_XYZ_YUV_SSE(shape, name) shape name##_fix_sse, name##_fix_sse_nt, name##_flt_sse, name##_flt_sse_nt;
QLX_XYZ_YUV_SSE(qlx_kernel_1_3_t, qlx_yuv444_xyz8_to_yv24)
QLX_XYZ_YUV_SSE(qlx_kernel_3_3_t, qlx_yuv444_plxyz8_to_yv24)
QLX_XYZ_YUV_SSE(qlx_kernel_3_1_t, qlx_yuv444_plxyz8_to_vuya)
QLX_XYZ_YUV_SSE(qlx_kernel_3_1_t, qlx_yuv444_plxyz8_to_ayuv)
QLX_XYZ_YUV_SSE(qlx_kernel_3_1_t, qlx_yuv444_plxyz8_to_vuya32f)
qlx_kernel_3_3_t qlx_yuv444_plxyznn_to_w4nn_flt_sse, qlx_yuv444_plxyznn_to_w4nn_flt_sse_nt;
QLX_XYZ_YUV_SSE(qlx_kernel_1_1_t, qlx_xyz_vuya_to_xyz8)
QLX_XYZ_YUV_SSE(qlx_kernel_3_1_t, qlx_xyz_yv24_to_xyz8)
QLX_XYZ_YUV_SSE(qlx_kernel_1_3_t, qlx_xyz_vuya_to_plxyz8)
QLX_XYZ_YUV_SSE(qlx_kernel_1_3_t, qlx_xyz_ayuv_to_plxyz8)
QLX_XYZ_YUV_SSE(qlx_kernel_1_3_t, qlx_xyz_vuya32f_to_plxyz8)
QLX_XYZ_YUV_SSE(qlx_kernel_3_3_t, qlx_xyz_yv24_to_plxyz8)
qlx_kernel_3_3_t qlx_xyz_w4nn_to_plxyznn_flt_sse, qlx_xyz_w4nn_to_plxyznn_flt_sse_nt;
#undef QLX_XYZ_YUV_SSE
}  // namespace sse

}  // namespace qlx
