// The portable CIE XYZ kernels: the row templates of xyz_rows.h with the
// half-up rounding, in the argument shapes of their kernel-table entries.
#include "kernels/xyz/xyz_kernels.h"

#include "kernels/matrix/matrix_common.h"
#include "kernels/xyz/xyz_rows.h"

namespace qlx {
namespace {
using xyz::half_up;
using xyz::plxyz8;
using xyz::plxyznn;
using xyz::xyz8;
}  // namespace

// Fixed-point and floating-point pair of one entry.
#define QLX_XYZ_FIX_FLT(shape, name, row, Src, Dst)                                    \
    QLX_MATRIX_KERNEL_##shape(name##_fix_c, xyz::row##_fix<Src, Dst, half_up>)         \
    QLX_MATRIX_KERNEL_##shape(name##_flt_c, xyz::row##_flt<Src, Dst, half_up>)
#define QLX_XYZ_FLT(shape, name, row, Src, Dst) \
    QLX_MATRIX_KERNEL_##shape(name##_flt_c, xyz::row##_flt<Src, Dst, half_up>)

// The shape gives source rows, then destination rows, and has to agree with the planes that Src
// and Dst use. This first line defines qlx_xyz_bgr3_to_xyz8_fix_c on xyz::rgb_to_xyz_fix and
// qlx_xyz_bgr3_to_xyz8_flt_c on xyz::rgb_to_xyz_flt. With half_up a value of 126.5 becomes 127,
// while the SSE kernels give 126, so float results can differ by one at exact ties. The
// fixed-point RGB rows do not round integer samples at all; there the policy matters for BGRA32F
// only.
QLX_XYZ_FIX_FLT(1_1, qlx_xyz_bgr3_to_xyz8, rgb_to_xyz, px::rgb_bgr3, xyz8)
QLX_XYZ_FIX_FLT(3_1, qlx_xyz_r24p_to_xyz8, rgb_to_xyz, px::rgb_r24p, xyz8)
QLX_XYZ_FIX_FLT(1_3, qlx_xyz_r555_to_plxyz8, rgb_to_xyz, px::rgb_r555, plxyz8)
QLX_XYZ_FIX_FLT(1_3, qlx_xyz_r565_to_plxyz8, rgb_to_xyz, px::rgb_r565, plxyz8)
QLX_XYZ_FIX_FLT(1_3, qlx_xyz_rgb3_to_plxyz8, rgb_to_xyz, px::rgb_rgb3, plxyz8)
QLX_XYZ_FIX_FLT(1_3, qlx_xyz_bgr3_to_plxyz8, rgb_to_xyz, px::rgb_bgr3, plxyz8)
QLX_XYZ_FIX_FLT(1_3, qlx_xyz_bgra_to_plxyz8, rgb_to_xyz, px::rgb_bgra, plxyz8)
QLX_XYZ_FIX_FLT(1_3, qlx_xyz_argb_to_plxyz8, rgb_to_xyz, px::rgb_argb, plxyz8)
QLX_XYZ_FIX_FLT(1_3, qlx_xyz_bgra32f_to_plxyz8, rgb_to_xyz, px::rgb_bgra32f, plxyz8)
QLX_XYZ_FIX_FLT(3_3, qlx_xyz_r24p_to_plxyz8, rgb_to_xyz, px::rgb_r24p, plxyz8)
QLX_XYZ_FIX_FLT(3_3, qlx_xyz_rnnp_to_plxyznn, rgb_to_xyz, px::rgb_rnnp, plxyznn)

QLX_XYZ_FLT(1_1, qlx_rgb_xyz8_to_bgr3, xyz_to_rgb, xyz8, px::rgb_bgr3)
QLX_XYZ_FLT(1_1, qlx_rgb_xyz8_to_bgra, xyz_to_rgb, xyz8, px::rgb_bgra)
QLX_XYZ_FLT(1_1, qlx_rgb_xyz8_to_bgr4, xyz_to_rgb, xyz8, px::rgb_bgr4)
QLX_XYZ_FLT(1_3, qlx_rgb_xyz8_to_r24p, xyz_to_rgb, xyz8, px::rgb_r24p)
QLX_XYZ_FLT(3_1, qlx_rgb_plxyz8_to_r555, xyz_to_rgb, plxyz8, px::rgb_r555)
QLX_XYZ_FLT(3_1, qlx_rgb_plxyz8_to_r565, xyz_to_rgb, plxyz8, px::rgb_r565)
QLX_XYZ_FLT(3_1, qlx_rgb_plxyz8_to_bgr3, xyz_to_rgb, plxyz8, px::rgb_bgr3)
QLX_XYZ_FLT(3_1, qlx_rgb_plxyz8_to_argb, xyz_to_rgb, plxyz8, px::rgb_argb)
QLX_XYZ_FLT(3_1, qlx_rgb_plxyz8_to_bgra, xyz_to_rgb, plxyz8, px::rgb_bgra)
QLX_XYZ_FLT(3_1, qlx_rgb_plxyz8_to_bgr4, xyz_to_rgb, plxyz8, px::rgb_bgr4)
QLX_XYZ_FLT(3_1, qlx_rgb_plxyz8_to_bgra32f, xyz_to_rgb, plxyz8, px::rgb_bgra32f)
QLX_XYZ_FLT(3_1, qlx_rgb_plxyz10_to_dpx10, xyz_to_rgb, plxyznn, px::rgb_dpx10)
QLX_XYZ_FLT(3_3, qlx_rgb_plxyz8_to_r24p, xyz_to_rgb, plxyz8, px::rgb_r24p)
QLX_XYZ_FLT(3_3, qlx_rgb_plxyznn_to_rnnp, xyz_to_rgb, plxyznn, px::rgb_rnnp)

QLX_MATRIX_KERNEL_1_3(qlx_repack_xyz8_to_plxyz8_c, xyz::unpack_xyz<1>)
QLX_MATRIX_KERNEL_1_3(qlx_repack_xyz12_to_plxyz12_c, xyz::unpack_xyz<2>)
QLX_MATRIX_KERNEL_3_1(qlx_repack_plxyz8_to_xyz8_c, xyz::pack_xyz<1>)
QLX_MATRIX_KERNEL_3_1(qlx_repack_plxyz12_to_xyz12_c, xyz::pack_xyz<2>)

QLX_XYZ_FIX_FLT(1_3, qlx_yuv444_xyz8_to_yv24, xyz_to_yuv, xyz8, px::yuv_yv24)
QLX_XYZ_FIX_FLT(3_3, qlx_yuv444_plxyz8_to_yv24, xyz_to_yuv, plxyz8, px::yuv_yv24)
QLX_XYZ_FIX_FLT(3_1, qlx_yuv444_plxyz8_to_vuya, xyz_to_yuv, plxyz8, px::yuv_vuya)
QLX_XYZ_FIX_FLT(3_1, qlx_yuv444_plxyz8_to_ayuv, xyz_to_yuv, plxyz8, px::yuv_ayuv)
QLX_XYZ_FIX_FLT(3_1, qlx_yuv444_plxyz8_to_vuya32f, xyz_to_yuv, plxyz8, xyz::yuv_vuya32f)
QLX_XYZ_FLT(3_3, qlx_yuv444_plxyznn_to_w4nn, xyz_to_yuv, plxyznn, px::yuv_w4nn)

QLX_XYZ_FIX_FLT(1_1, qlx_xyz_vuya_to_xyz8, yuv_to_xyz, px::yuv_vuya, xyz8)
QLX_XYZ_FIX_FLT(3_1, qlx_xyz_yv24_to_xyz8, yuv_to_xyz, px::yuv_yv24, xyz8)
QLX_XYZ_FIX_FLT(1_3, qlx_xyz_vuya_to_plxyz8, yuv_to_xyz, px::yuv_vuya, plxyz8)
QLX_XYZ_FIX_FLT(1_3, qlx_xyz_ayuv_to_plxyz8, yuv_to_xyz, px::yuv_ayuv, plxyz8)
QLX_XYZ_FIX_FLT(1_3, qlx_xyz_vuya32f_to_plxyz8, yuv_to_xyz, xyz::yuv_vuya32f, plxyz8)
QLX_XYZ_FIX_FLT(3_3, qlx_xyz_yv24_to_plxyz8, yuv_to_xyz, px::yuv_yv24, plxyz8)
QLX_XYZ_FLT(3_3, qlx_xyz_w4nn_to_plxyznn, yuv_to_xyz, px::yuv_w4nn, plxyznn)

}  // namespace qlx
