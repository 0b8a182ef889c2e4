// Portable colour-matrix kernels: YUV 4:4:4 to RGB and RGB to YUV 4:4:4
// through the 3 x 3 matrix of the stage's parameter record, fixed point and
// floating point.  One pixel per loop iteration; each kernel converts n
// pixels of one row (nothing for n <= 0) and touches nothing else.
//
// Arguments: destination rows (internal plane order), source rows, count,
// record.  The YUV to RGB kernels read a qlx_yuv_to_rgb_params_t, the RGB to
// YUV kernels a qlx_rgb_to_yuv_params_t.  Planar YUV rows are (Y, V, U[, A]),
// planar RGB rows (R, G, B[, A]).
#pragma once

#include <cstdint>

#include "kernels/matrix/matrix_params.h"
#include "core/kernel_table/kernel_shapes.h"

namespace qlx {

// ---- YUV to RGB (qlx_yuv_to_rgb_params_t) ----

qlx_kernel_1_1_t qlx_rgb_vuya_to_bgra_fix_c, qlx_rgb_vuya_to_bgra_flt_c;
qlx_kernel_1_1_t qlx_rgb_vuya_to_argb_fix_c, qlx_rgb_vuya_to_argb_flt_c;
qlx_kernel_1_1_t qlx_rgb_ayuv_to_bgra_fix_c, qlx_rgb_ayuv_to_bgra_flt_c;
qlx_kernel_1_1_t qlx_rgb_ayuv_to_argb_fix_c, qlx_rgb_ayuv_to_argb_flt_c;

qlx_kernel_3_1_t qlx_rgb_yv24_to_bgra_fix_c, qlx_rgb_yv24_to_bgra_flt_c;
qlx_kernel_3_1_t qlx_rgb_yv24_to_argb_fix_c, qlx_rgb_yv24_to_argb_flt_c;
qlx_kernel_3_1_t qlx_rgb_yv24_to_rgba_fix_c, qlx_rgb_yv24_to_rgba_flt_c;
qlx_kernel_3_1_t qlx_rgb_yv24_to_bgr4_fix_c, qlx_rgb_yv24_to_bgr4_flt_c;
qlx_kernel_3_1_t qlx_rgb_yv24_to_bgr3_fix_c, qlx_rgb_yv24_to_bgr3_flt_c;
qlx_kernel_3_1_t qlx_rgb_yv24_to_rgb3_fix_c, qlx_rgb_yv24_to_rgb3_flt_c;
qlx_kernel_3_1_t qlx_rgb_yv24_to_r555_fix_c, qlx_rgb_yv24_to_r555_flt_c;
qlx_kernel_3_1_t qlx_rgb_yv24_to_r565_fix_c, qlx_rgb_yv24_to_r565_flt_c;
qlx_kernel_3_1_t qlx_rgb_yv24_to_bgra32f_flt_c;
qlx_kernel_3_1_t qlx_rgb_w410_to_dpx10_fix_c, qlx_rgb_w410_to_dpx10_flt_c;

qlx_kernel_3_3_t qlx_rgb_yv24_to_r24p_fix_c, qlx_rgb_yv24_to_r24p_flt_c;
// W409..W416 to R27P..R48P; also called directly by the HDR stage on its
// 16-bit rows (see the typed overload below).
qlx_kernel_3_3_t qlx_rgb_w4nn_to_rnnp_fix_c, qlx_rgb_w4nn_to_rnnp_flt_c;

qlx_kernel_4_1_t qlx_rgb_plyuva8_to_bgra_fix_c, qlx_rgb_plyuva8_to_bgra_flt_c;
qlx_kernel_4_1_t qlx_rgb_plyuva8_to_argb_fix_c, qlx_rgb_plyuva8_to_argb_flt_c;
qlx_kernel_4_1_t qlx_rgb_plyuva8_to_rgba_fix_c, qlx_rgb_plyuva8_to_rgba_flt_c;
qlx_kernel_4_1_t qlx_rgb_plyuva8_to_bgra32f_flt_c;

qlx_kernel_4_4_t qlx_rgb_plyuva8_to_plrgba8_fix_c, qlx_rgb_plyuva8_to_plrgba8_flt_c;
qlx_kernel_4_4_t qlx_rgb_plyuvann_to_plrgbann_fix_c, qlx_rgb_plyuvann_to_plrgbann_flt_c;

// ---- RGB to YUV (qlx_rgb_to_yuv_params_t) ----

qlx_kernel_1_1_t qlx_yuv444_argb_to_ayuv_fix_c, qlx_yuv444_argb_to_ayuv_flt_c;
qlx_kernel_1_1_t qlx_yuv444_argb_to_vuya_fix_c, qlx_yuv444_argb_to_vuya_flt_c;
qlx_kernel_1_1_t qlx_yuv444_bgra_to_ayuv_fix_c, qlx_yuv444_bgra_to_ayuv_flt_c;
qlx_kernel_1_1_t qlx_yuv444_bgra_to_vuya_fix_c, qlx_yuv444_bgra_to_vuya_flt_c;

// BGRA to YV24 also serves BGR4 (the fourth byte is not read).
qlx_kernel_1_3_t qlx_yuv444_argb_to_yv24_fix_c, qlx_yuv444_argb_to_yv24_flt_c;
qlx_kernel_1_3_t qlx_yuv444_bgra_to_yv24_fix_c, qlx_yuv444_bgra_to_yv24_flt_c;
qlx_kernel_1_3_t qlx_yuv444_rgba_to_yv24_fix_c, qlx_yuv444_rgba_to_yv24_flt_c;
qlx_kernel_1_3_t qlx_yuv444_rgb3_to_yv24_fix_c, qlx_yuv444_rgb3_to_yv24_flt_c;
qlx_kernel_1_3_t qlx_yuv444_bgr3_to_yv24_fix_c, qlx_yuv444_bgr3_to_yv24_flt_c;
qlx_kernel_1_3_t qlx_yuv444_r555_to_yv24_fix_c, qlx_yuv444_r555_to_yv24_flt_c;
qlx_kernel_1_3_t qlx_yuv444_r565_to_yv24_fix_c, qlx_yuv444_r565_to_yv24_flt_c;
qlx_kernel_1_3_t qlx_yuv444_dpx10_to_w410_fix_c, qlx_yuv444_dpx10_to_w410_flt_c;
qlx_kernel_1_3_t qlx_yuv444_bgra32f_to_yv24_flt_c;

qlx_kernel_1_4_t qlx_yuv444_argb_to_plyuva8_fix_c, qlx_yuv444_argb_to_plyuva8_flt_c;
qlx_kernel_1_4_t qlx_yuv444_bgra_to_plyuva8_fix_c, qlx_yuv444_bgra_to_plyuva8_flt_c;
qlx_kernel_1_4_t qlx_yuv444_rgba_to_plyuva8_fix_c, qlx_yuv444_rgba_to_plyuva8_flt_c;
qlx_kernel_1_4_t qlx_yuv444_bgra32f_to_plyuva8_flt_c;

qlx_kernel_3_3_t qlx_yuv444_r24p_to_yv24_fix_c, qlx_yuv444_r24p_to_yv24_flt_c;
// R27P..R48P to W409..W416; also called directly by the HDR stage, in place
// (see the typed overload below).
qlx_kernel_3_3_t qlx_yuv444_rnnp_to_w4nn_fix_c, qlx_yuv444_rnnp_to_w4nn_flt_c;

qlx_kernel_4_4_t qlx_yuv444_plrgba8_to_plyuva8_fix_c, qlx_yuv444_plrgba8_to_plyuva8_flt_c;
qlx_kernel_4_4_t qlx_yuv444_plrgbann_to_plyuvann_fix_c, qlx_yuv444_plrgbann_to_plyuvann_flt_c;

// ---- The two kernels the HDR stage calls on its own 16-bit rows ----

// YUV to RGB: destination rows R, G, B, source rows Y, V, U.  Each output
// pixel depends only on the source samples at its index; exactly n pixels
// are written to each destination row; the source rows are not changed;
// every output is clamped to [clamp_min, clamp_max].  n <= 0 does nothing.
inline void qlx_rgb_w4nn_to_rnnp_fix_c(uint16_t* r, uint16_t* g, uint16_t* b, const uint16_t* y,
                                       const uint16_t* v, const uint16_t* u, int32_t n,
                                       const qlx_yuv_to_rgb_params_t* p) {
    qlx_rgb_w4nn_to_rnnp_fix_c(reinterpret_cast<uint8_t*>(r), reinterpret_cast<uint8_t*>(g),
                               reinterpret_cast<uint8_t*>(b), reinterpret_cast<const uint8_t*>(y),
                               reinterpret_cast<const uint8_t*>(v), reinterpret_cast<const uint8_t*>(u), n, p);
}

// RGB to YUV: destination rows Y, V, U, source rows R, G, B.  Pixel i reads
// its three source samples before writing any result and touches only index
// i of each row, so the destination rows may be the source rows (the HDR
// stage passes Y = R, V = G, U = B).  Reads only the record's fixed-point
// fields.  n <= 0 does nothing.
inline void qlx_yuv444_rnnp_to_w4nn_fix_c(uint16_t* y, uint16_t* v, uint16_t* u, const uint16_t* r,
                                          const uint16_t* g, const uint16_t* b, int32_t n,
                                          const qlx_rgb_to_yuv_params_t* p) {
    qlx_yuv444_rnnp_to_w4nn_fix_c(reinterpret_cast<uint8_t*>(y), reinterpret_cast<uint8_t*>(v),
                                  reinterpret_cast<uint8_t*>(u), reinterpret_cast<const uint8_t*>(r),
                                  reinterpret_cast<const uint8_t*>(g), reinterpret_cast<const uint8_t*>(b), n, p);
}

}  // namespace qlx
