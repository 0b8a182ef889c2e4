// 8-bit RGB byte-order and planar kernels (BGRA, ARGB, RGBA, BGR4, BGR3, RGB3,
// R24P, PLRGBA8) and the four-byte reversal that also serves VUYA <-> AYUV.
// Every kernel is a byte permutation plus, where needed, a constant alpha of
// 255 or a fill byte of 0; none reads its record.
#pragma once

#include "core/kernel_table/kernel_shapes.h"
#include "kernels/format_layouts.h"
#include "kernels/repack/repack_common.h"

namespace qlx {

// Portable kernels; each permutation serves every entry that shares it.
// packed -> packed (dst, src, n, record)
qlx_kernel_1_1_t qlx_repack_vuya_to_ayuv_c, qlx_repack_bgra_to_rgb3_c, qlx_repack_bgra_to_bgr3_c,
    qlx_repack_bgra_to_bgr4_c, qlx_repack_bgra_to_rgba_c, qlx_repack_argb_to_rgb3_c, qlx_repack_argb_to_bgr3_c,
    qlx_repack_argb_to_bgr4_c, qlx_repack_argb_to_rgba_c, qlx_repack_rgba_to_argb_c, qlx_repack_rgba_to_bgr4_c,
    qlx_repack_bgr4_to_bgra_c, qlx_repack_bgr4_to_argb_c, qlx_repack_bgr4_to_rgba_c, qlx_repack_rgb3_to_rgba_c,
    qlx_repack_bgr3_to_argb_c, qlx_repack_rgb3_to_bgra_c, qlx_repack_bgr3_to_bgr4_c, qlx_repack_rgb3_to_bgr3_c,
    qlx_repack_rgb3_to_argb_c, qlx_repack_rgb3_to_bgr4_c;
// packed -> R24P (dst R, dst G, dst B, src, n, record)
qlx_kernel_1_3_t qlx_repack_bgra_to_r24p_c, qlx_repack_argb_to_r24p_c, qlx_repack_rgba_to_r24p_c,
    qlx_repack_bgr4_to_r24p_c, qlx_repack_bgr3_to_r24p_c, qlx_repack_rgb3_to_r24p_c;
// packed -> PLRGBA8 (dst R, dst G, dst B, dst A, src, n, record)
qlx_kernel_1_4_t qlx_repack_bgra_to_plrgba8_c, qlx_repack_argb_to_plrgba8_c, qlx_repack_rgba_to_plrgba8_c;
// R24P -> packed (dst, src R, src G, src B, n, record)
qlx_kernel_3_1_t qlx_repack_r24p_to_bgra_c, qlx_repack_r24p_to_argb_c, qlx_repack_r24p_to_rgba_c,
    qlx_repack_r24p_to_bgr4_c, qlx_repack_r24p_to_bgr3_c, qlx_repack_r24p_to_rgb3_c;
// PLRGBA8 -> packed (dst, src R, src G, src B, src A, n, record)
qlx_kernel_4_1_t qlx_repack_plrgba8_to_bgra_c, qlx_repack_plrgba8_to_argb_c, qlx_repack_plrgba8_to_rgba_c;

namespace sse {
// SSE pairs, one per entry (ARGB -> BGRA runs BGRA -> ARGB's, RGBA -> BGRA
// runs BGRA -> RGBA's).  Pairs whose stores are all narrower than 16 bytes
// have no separate non-temporal member.
qlx_kernel_1_1_t qlx_repack_bgra_to_argb_sse, qlx_repack_bgra_to_argb_sse_nt, qlx_repack_bgra_to_rgb3_sse,
    qlx_repack_bgra_to_bgr3_sse, qlx_repack_bgra_to_bgr4_sse, qlx_repack_bgra_to_bgr4_sse_nt,
    qlx_repack_bgra_to_rgba_sse, qlx_repack_bgra_to_rgba_sse_nt, qlx_repack_argb_to_rgb3_sse,
    qlx_repack_argb_to_bgr3_sse, qlx_repack_argb_to_bgr4_sse, qlx_repack_argb_to_bgr4_sse_nt,
    qlx_repack_argb_to_rgba_sse, qlx_repack_argb_to_rgba_sse_nt, qlx_repack_rgba_to_argb_sse,
    qlx_repack_rgba_to_argb_sse_nt, qlx_repack_rgba_to_bgr4_sse, qlx_repack_rgba_to_bgr4_sse_nt,
    qlx_repack_bgr4_to_bgra_sse, qlx_repack_bgr4_to_bgra_sse_nt, qlx_repack_bgr4_to_argb_sse,
    qlx_repack_bgr4_to_argb_sse_nt, qlx_repack_bgr4_to_rgba_sse, qlx_repack_bgr4_to_rgba_sse_nt,
    qlx_repack_bgr4_to_rgb3_sse, qlx_repack_bgr4_to_bgr3_sse, qlx_repack_bgr3_to_bgra_sse,
    qlx_repack_bgr3_to_bgra_sse_nt, qlx_repack_bgr3_to_argb_sse, qlx_repack_bgr3_to_argb_sse_nt,
    qlx_repack_bgr3_to_bgr4_sse, qlx_repack_bgr3_to_bgr4_sse_nt, qlx_repack_bgr3_to_rgb3_sse,
    qlx_repack_rgb3_to_bgra_sse, qlx_repack_rgb3_to_bgra_sse_nt, qlx_repack_rgb3_to_argb_sse,
    qlx_repack_rgb3_to_argb_sse_nt, qlx_repack_rgb3_to_bgr4_sse, qlx_repack_rgb3_to_bgr4_sse_nt,
    qlx_repack_rgb3_to_bgr3_sse, qlx_repack_vuya_to_ayuv_sse, qlx_repack_vuya_to_ayuv_sse_nt,
    qlx_repack_ayuv_to_vuya_sse, qlx_repack_ayuv_to_vuya_sse_nt;
qlx_kernel_1_3_t qlx_repack_bgra_to_r24p_sse, qlx_repack_bgra_to_r24p_sse_nt, qlx_repack_argb_to_r24p_sse,
    qlx_repack_argb_to_r24p_sse_nt, qlx_repack_rgba_to_r24p_sse, qlx_repack_rgba_to_r24p_sse_nt,
    qlx_repack_bgr4_to_r24p_sse, qlx_repack_bgr3_to_r24p_sse, qlx_repack_rgb3_to_r24p_sse;
qlx_kernel_1_4_t qlx_repack_bgra_to_plrgba8_sse, qlx_repack_bgra_to_plrgba8_sse_nt,
    qlx_repack_argb_to_plrgba8_sse, qlx_repack_argb_to_plrgba8_sse_nt, qlx_repack_rgba_to_plrgba8_sse,
    qlx_repack_rgba_to_plrgba8_sse_nt;
qlx_kernel_3_1_t qlx_repack_r24p_to_bgra_sse, qlx_repack_r24p_to_bgra_sse_nt, qlx_repack_r24p_to_argb_sse,
    qlx_repack_r24p_to_argb_sse_nt, qlx_repack_r24p_to_rgba_sse, qlx_repack_r24p_to_rgba_sse_nt,
    qlx_repack_r24p_to_bgr4_sse, qlx_repack_r24p_to_bgr4_sse_nt, qlx_repack_r24p_to_bgr3_sse,
    qlx_repack_r24p_to_bgr3_sse_nt, qlx_repack_r24p_to_rgb3_sse, qlx_repack_r24p_to_rgb3_sse_nt;
qlx_kernel_4_1_t qlx_repack_plrgba8_to_bgra_sse, qlx_repack_plrgba8_to_bgra_sse_nt,
    qlx_repack_plrgba8_to_argb_sse, qlx_repack_plrgba8_to_argb_sse_nt, qlx_repack_plrgba8_to_rgba_sse,
    qlx_repack_plrgba8_to_rgba_sse_nt;
}  // namespace sse

}  // namespace qlx
