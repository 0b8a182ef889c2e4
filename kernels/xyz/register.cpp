// Registration of the portable CIE XYZ kernels: fixed-point and
// floating-point slots of the RGB and YUV <-> XYZ entries (XYZ -> RGB and
// the W4nn entries float only), direct slots of the four repacking entries.
#include "core/kernel_table/kernel_families.h"
#include "core/kernel_table/kernel_register.h"
#include "kernels/xyz/xyz_kernels.h"
#include "qlx.h"

namespace qlx {
namespace {

// No fixed-point kernel makes an entry float-only.
template <class F>
void put(qlx_kernel_entry_t* table, int src, int dst, F* fix, F* flt) {
    // A null fix turns into a value-initialized slot set, so the fixed-point argument is still
    // passed but carries no kernel. Present kernels get step 1, the portable step of one pixel per
    // iteration. Both pointers share the type F, so a fixed and a float kernel of different
    // signatures cannot be registered together.
    qlx_put_fix_flt(qlx_grid_entry(table, src, dst), {fix ? qlx_slot(fix, 1) : qlx_slot_kernels{}},
                    {qlx_slot(flt, 1)});
}
// Float-only form of put for portable kernels; it relies on the null branch there instead of
// building an empty slot set itself.
template <class F>
void put_flt(qlx_kernel_entry_t* table, int src, int dst, F* flt) {
    // F has to be named because nullptr gives the compiler nothing to deduce F* from.
    put<F>(table, src, dst, nullptr, flt);
}

// Takes kernel sets that are already assembled, unlike put, which wraps bare function pointers.
// Each set carries the portable slot as well as the SSE pair, as the spelled-out BGR4 sets below
// show.
void sse_pairs(qlx_kernel_entry_t* table, int src, int dst, const qlx_tier_kernels& fix,
               const qlx_tier_kernels& flt) {
    // The order of src and dst is the direction of the conversion. Both are plain ints, so swapped
    // arguments still compile and address the entry of the reverse conversion.
    qlx_put_fix_flt(qlx_grid_entry(table, src, dst), fix, flt);
}

// A float-only entry with its SSE pair.
void flt_pair(qlx_kernel_entry_t* table, int src, int dst, const qlx_tier_kernels& flt) {
    // The empty braces build a set without fixed-point kernels, the counterpart of the null fix in
    // put.
    qlx_put_fix_flt(qlx_grid_entry(table, src, dst), {}, flt);
}

// Formats of one sample depth in the three colour families, so that a single table drives the
// loops of both directions.
struct depth_pair {
    // The rows below are initialized by position, and all three members are int: a reordering here
    // would compile and pair the wrong formats.
    int xyz, rgb, yuv;
};
// One row per depth from 9 to 16 bits. The row for 12 bits, for example, holds PLXYZ12, R36P (3 x
// 12 bits) and W412. Depth 8 is not in the series; its entries are written out one by one because
// they use kernels of their own.
constexpr depth_pair kDepthSeries[] = {
    {QLX_FORMAT_PLXYZ9, QLX_FORMAT_R27P, QLX_FORMAT_W409},  {QLX_FORMAT_PLXYZ10, QLX_FORMAT_R30P, QLX_FORMAT_W410},
    {QLX_FORMAT_PLXYZ11, QLX_FORMAT_R33P, QLX_FORMAT_W411}, {QLX_FORMAT_PLXYZ12, QLX_FORMAT_R36P, QLX_FORMAT_W412},
    {QLX_FORMAT_PLXYZ13, QLX_FORMAT_R39P, QLX_FORMAT_W413}, {QLX_FORMAT_PLXYZ14, QLX_FORMAT_R42P, QLX_FORMAT_W414},
    {QLX_FORMAT_PLXYZ15, QLX_FORMAT_R45P, QLX_FORMAT_W415}, {QLX_FORMAT_PLXYZ16, QLX_FORMAT_R48P, QLX_FORMAT_W416},
};

}  // namespace

// Fills the caller's table in place, one grid entry per source and destination format. Entries
// between XYZ and YUV are visited twice, first with the portable kernels and further down with the
// SSE sets, so a format pair added or removed in one block needs the same change in the other.
void qlx_register_xyz_kernels(qlx_kernel_entry_t* t) {
    using K11 = qlx_kernel_1_1_t;
    using K31 = qlx_kernel_3_1_t;
    using K13 = qlx_kernel_1_3_t;
    using K33 = qlx_kernel_3_3_t;
    // The kernel signatures below follow these two layouts: X8 counts as one source or
    // destination, P8 as three. X8 to YV24 therefore takes K13, while P8 to YV24 takes K33.
    constexpr int P8 = QLX_FORMAT_PLXYZ8, X8 = QLX_FORMAT_XYZ8;

    // RGB to XYZ.
    sse_pairs(t, QLX_FORMAT_BGR3, X8, QLX_SSE_KERNELS(qlx_xyz_bgr3_to_xyz8_fix, 8),
              QLX_SSE_KERNELS(qlx_xyz_bgr3_to_xyz8_flt, 4));
    // The number given with each kernel name is its SSE step in pixels: 8 for fixed point here,
    // and 4 for float, as many as a 128-bit register has float lanes.
    sse_pairs(t, QLX_FORMAT_R24P, X8, QLX_SSE_KERNELS(qlx_xyz_r24p_to_xyz8_fix, 8),
              QLX_SSE_KERNELS(qlx_xyz_r24p_to_xyz8_flt, 4));
    sse_pairs(t, QLX_FORMAT_R555, P8, QLX_SSE_KERNELS(qlx_xyz_r555_to_plxyz8_fix, 8),
              QLX_SSE_KERNELS(qlx_xyz_r555_to_plxyz8_flt, 4));
    sse_pairs(t, QLX_FORMAT_R565, P8, QLX_SSE_KERNELS(qlx_xyz_r565_to_plxyz8_fix, 8),
              QLX_SSE_KERNELS(qlx_xyz_r565_to_plxyz8_flt, 4));
    // RGB3 is registered only as a source; no XYZ to RGB line below has it as a destination.
    sse_pairs(t, QLX_FORMAT_RGB3, P8, QLX_SSE_KERNELS(qlx_xyz_rgb3_to_plxyz8_fix, 8),
              QLX_SSE_KERNELS(qlx_xyz_rgb3_to_plxyz8_flt, 4));
    sse_pairs(t, QLX_FORMAT_BGR3, P8, QLX_SSE_KERNELS(qlx_xyz_bgr3_to_plxyz8_fix, 8),
              QLX_SSE_KERNELS(qlx_xyz_bgr3_to_plxyz8_flt, 4));
    // The portable functions of this entry also serve BGR4 below, so a change to them affects both
    // formats.
    sse_pairs(t, QLX_FORMAT_BGRA, P8, QLX_SSE_KERNELS(qlx_xyz_bgra_to_plxyz8_fix, 8),
              QLX_SSE_KERNELS(qlx_xyz_bgra_to_plxyz8_flt, 4));
    // BGR4: the BGRA portable kernels with their own SSE pairs.
    sse_pairs(t, QLX_FORMAT_BGR4, P8,
              {qlx_slot(qlx_xyz_bgra_to_plxyz8_fix_c, 1), QLX_TIER_PAIR(sse, qlx_xyz_bgr4_to_plxyz8_fix, 8), {}},
              {qlx_slot(qlx_xyz_bgra_to_plxyz8_flt_c, 1), QLX_TIER_PAIR(sse, qlx_xyz_bgr4_to_plxyz8_flt, 4), {}});
    sse_pairs(t, QLX_FORMAT_ARGB, P8, QLX_SSE_KERNELS(qlx_xyz_argb_to_plxyz8_fix, 8),
              QLX_SSE_KERNELS(qlx_xyz_argb_to_plxyz8_flt, 4));
    sse_pairs(t, QLX_FORMAT_BGRA32F, P8, QLX_SSE_KERNELS(qlx_xyz_bgra32f_to_plxyz8_fix, 8),
              QLX_SSE_KERNELS(qlx_xyz_bgra32f_to_plxyz8_flt, 4));
    sse_pairs(t, QLX_FORMAT_R24P, P8, QLX_SSE_KERNELS(qlx_xyz_r24p_to_plxyz8_fix, 8),
              QLX_SSE_KERNELS(qlx_xyz_r24p_to_plxyz8_flt, 4));
    // All eight depths share the same function pointers, so the choice of kernel does not tell it
    // the depth.
    for (const depth_pair& p : kDepthSeries)
        sse_pairs(t, p.rgb, p.xyz, QLX_SSE_KERNELS(qlx_xyz_rnnp_to_plxyznn_fix, 8),
                  QLX_SSE_KERNELS(qlx_xyz_rnnp_to_plxyznn_flt, 4));

    // XYZ to RGB: float only, SSE step 4.
    flt_pair(t, X8, QLX_FORMAT_BGR3, QLX_SSE_KERNELS(qlx_rgb_xyz8_to_bgr3_flt, 4));
    flt_pair(t, X8, QLX_FORMAT_BGRA, QLX_SSE_KERNELS(qlx_rgb_xyz8_to_bgra_flt, 4));
    // Here BGR4 goes by a kernel name of its own, without the borrowed BGRA functions of the
    // opposite direction.
    flt_pair(t, X8, QLX_FORMAT_BGR4, QLX_SSE_KERNELS(qlx_rgb_xyz8_to_bgr4_flt, 4));
    flt_pair(t, X8, QLX_FORMAT_R24P, QLX_SSE_KERNELS(qlx_rgb_xyz8_to_r24p_flt, 4));
    flt_pair(t, P8, QLX_FORMAT_R555, QLX_SSE_KERNELS(qlx_rgb_plxyz8_to_r555_flt, 4));
    flt_pair(t, P8, QLX_FORMAT_R565, QLX_SSE_KERNELS(qlx_rgb_plxyz8_to_r565_flt, 4));
    flt_pair(t, P8, QLX_FORMAT_BGR3, QLX_SSE_KERNELS(qlx_rgb_plxyz8_to_bgr3_flt, 4));
    flt_pair(t, P8, QLX_FORMAT_ARGB, QLX_SSE_KERNELS(qlx_rgb_plxyz8_to_argb_flt, 4));
    flt_pair(t, P8, QLX_FORMAT_BGRA, QLX_SSE_KERNELS(qlx_rgb_plxyz8_to_bgra_flt, 4));
    flt_pair(t, P8, QLX_FORMAT_BGR4, QLX_SSE_KERNELS(qlx_rgb_plxyz8_to_bgr4_flt, 4));
    flt_pair(t, P8, QLX_FORMAT_BGRA32F, QLX_SSE_KERNELS(qlx_rgb_plxyz8_to_bgra32f_flt, 4));
    flt_pair(t, P8, QLX_FORMAT_R24P, QLX_SSE_KERNELS(qlx_rgb_plxyz8_to_r24p_flt, 4));
    for (const depth_pair& p : kDepthSeries) flt_pair(t, p.xyz, p.rgb, QLX_SSE_KERNELS(qlx_rgb_plxyznn_to_rnnp_flt, 4));
    // Gives PLXYZ10 a second RGB destination besides R30P from the loop; it stands outside the
    // series because only this depth has it.
    flt_pair(t, QLX_FORMAT_PLXYZ10, QLX_FORMAT_DPX10, QLX_SSE_KERNELS(qlx_rgb_plxyz10_to_dpx10_flt, 4));

    // Repacking.
    qlx_put_direct(qlx_grid_entry(t, X8, P8), QLX_SSE_KERNELS(qlx_repack_xyz8_to_plxyz8, 8));
    // The steps of the two directions differ, 16 pixels here against 8 for the reverse.
    qlx_put_direct(qlx_grid_entry(t, P8, X8), QLX_SSE_KERNELS(qlx_repack_plxyz8_to_xyz8, 16));
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_XYZ12, QLX_FORMAT_PLXYZ12),
                   QLX_SSE_KERNELS(qlx_repack_xyz12_to_plxyz12, 4));
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_PLXYZ12, QLX_FORMAT_XYZ12),
                   QLX_SSE_KERNELS(qlx_repack_plxyz12_to_xyz12, 4));

    // XYZ to YUV.
    put<K13>(t, X8, QLX_FORMAT_YV24, qlx_yuv444_xyz8_to_yv24_fix_c, qlx_yuv444_xyz8_to_yv24_flt_c);
    // Naming the signature makes a kernel with another parameter list a compile error.
    put<K33>(t, P8, QLX_FORMAT_YV24, qlx_yuv444_plxyz8_to_yv24_fix_c, qlx_yuv444_plxyz8_to_yv24_flt_c);
    put<K31>(t, P8, QLX_FORMAT_VUYA, qlx_yuv444_plxyz8_to_vuya_fix_c, qlx_yuv444_plxyz8_to_vuya_flt_c);
    put<K31>(t, P8, QLX_FORMAT_AYUV, qlx_yuv444_plxyz8_to_ayuv_fix_c, qlx_yuv444_plxyz8_to_ayuv_flt_c);
    put<K31>(t, P8, QLX_FORMAT_VUYA32F, qlx_yuv444_plxyz8_to_vuya32f_fix_c, qlx_yuv444_plxyz8_to_vuya32f_flt_c);
    for (const depth_pair& p : kDepthSeries) put_flt<K33>(t, p.xyz, p.yuv, qlx_yuv444_plxyznn_to_w4nn_flt_c);

    // YUV to XYZ.
    put<K11>(t, QLX_FORMAT_VUYA, X8, qlx_xyz_vuya_to_xyz8_fix_c, qlx_xyz_vuya_to_xyz8_flt_c);
    put<K31>(t, QLX_FORMAT_YV24, X8, qlx_xyz_yv24_to_xyz8_fix_c, qlx_xyz_yv24_to_xyz8_flt_c);
    put<K13>(t, QLX_FORMAT_VUYA, P8, qlx_xyz_vuya_to_plxyz8_fix_c, qlx_xyz_vuya_to_plxyz8_flt_c);
    put<K13>(t, QLX_FORMAT_AYUV, P8, qlx_xyz_ayuv_to_plxyz8_fix_c, qlx_xyz_ayuv_to_plxyz8_flt_c);
    put<K13>(t, QLX_FORMAT_VUYA32F, P8, qlx_xyz_vuya32f_to_plxyz8_fix_c, qlx_xyz_vuya32f_to_plxyz8_flt_c);
    put<K33>(t, QLX_FORMAT_YV24, P8, qlx_xyz_yv24_to_plxyz8_fix_c, qlx_xyz_yv24_to_plxyz8_flt_c);
    // The same table read with the roles swapped: yuv is now the source and xyz the destination.
    for (const depth_pair& p : kDepthSeries) put_flt<K33>(t, p.yuv, p.xyz, qlx_xyz_w4nn_to_plxyznn_flt_c);

    // SSE pairs between YUV and XYZ: fixed point 16 pixels per step, float 4.
    sse_pairs(t, X8, QLX_FORMAT_YV24, QLX_SSE_KERNELS(qlx_yuv444_xyz8_to_yv24_fix, 16),
              QLX_SSE_KERNELS(qlx_yuv444_xyz8_to_yv24_flt, 4));
    sse_pairs(t, P8, QLX_FORMAT_YV24, QLX_SSE_KERNELS(qlx_yuv444_plxyz8_to_yv24_fix, 16),
              QLX_SSE_KERNELS(qlx_yuv444_plxyz8_to_yv24_flt, 4));
    sse_pairs(t, P8, QLX_FORMAT_VUYA, QLX_SSE_KERNELS(qlx_yuv444_plxyz8_to_vuya_fix, 16),
              QLX_SSE_KERNELS(qlx_yuv444_plxyz8_to_vuya_flt, 4));
    sse_pairs(t, P8, QLX_FORMAT_AYUV, QLX_SSE_KERNELS(qlx_yuv444_plxyz8_to_ayuv_fix, 16),
              QLX_SSE_KERNELS(qlx_yuv444_plxyz8_to_ayuv_flt, 4));
    sse_pairs(t, P8, QLX_FORMAT_VUYA32F, QLX_SSE_KERNELS(qlx_yuv444_plxyz8_to_vuya32f_fix, 16),
              QLX_SSE_KERNELS(qlx_yuv444_plxyz8_to_vuya32f_flt, 4));
    // The empty fixed-point set keeps these entries float-only, in agreement with put_flt above.
    for (const depth_pair& p : kDepthSeries)
        sse_pairs(t, p.xyz, p.yuv, {}, QLX_SSE_KERNELS(qlx_yuv444_plxyznn_to_w4nn_flt, 4));
    sse_pairs(t, QLX_FORMAT_VUYA, X8, QLX_SSE_KERNELS(qlx_xyz_vuya_to_xyz8_fix, 16),
              QLX_SSE_KERNELS(qlx_xyz_vuya_to_xyz8_flt, 4));
    sse_pairs(t, QLX_FORMAT_YV24, X8, QLX_SSE_KERNELS(qlx_xyz_yv24_to_xyz8_fix, 16),
              QLX_SSE_KERNELS(qlx_xyz_yv24_to_xyz8_flt, 4));
    sse_pairs(t, QLX_FORMAT_VUYA, P8, QLX_SSE_KERNELS(qlx_xyz_vuya_to_plxyz8_fix, 16),
              QLX_SSE_KERNELS(qlx_xyz_vuya_to_plxyz8_flt, 4));
    sse_pairs(t, QLX_FORMAT_AYUV, P8, QLX_SSE_KERNELS(qlx_xyz_ayuv_to_plxyz8_fix, 16),
              QLX_SSE_KERNELS(qlx_xyz_ayuv_to_plxyz8_flt, 4));
    sse_pairs(t, QLX_FORMAT_VUYA32F, P8, QLX_SSE_KERNELS(qlx_xyz_vuya32f_to_plxyz8_fix, 16),
              QLX_SSE_KERNELS(qlx_xyz_vuya32f_to_plxyz8_flt, 4));
    sse_pairs(t, QLX_FORMAT_YV24, P8, QLX_SSE_KERNELS(qlx_xyz_yv24_to_plxyz8_fix, 16),
              QLX_SSE_KERNELS(qlx_xyz_yv24_to_plxyz8_flt, 4));
    for (const depth_pair& p : kDepthSeries)
        sse_pairs(t, p.yuv, p.xyz, {}, QLX_SSE_KERNELS(qlx_xyz_w4nn_to_plxyznn_flt, 4));
}

}  // namespace qlx
