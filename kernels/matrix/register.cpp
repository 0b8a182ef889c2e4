// Registration of the colour-matrix kernels (portable, SSE and AVX2) in the
// fixed-point and floating-point slots of the YUV <-> RGB grid entries.
#include "core/kernel_table/kernel_families.h"
#include "core/kernel_table/kernel_register.h"
#include "kernels/matrix/matrix_kernels.h"
#include "kernels/matrix/matrix_simd.h"
#include "qlx.h"

namespace qlx {
namespace {

// An entry with its SIMD pairs (a portable kernel with a typed overload
// names its shape in its slot).
void put_tiers(qlx_kernel_entry_t* table, int src, int dst, const qlx_tier_kernels& fix,
               const qlx_tier_kernels& flt) {
    // The cell is picked by the ordered pair (src, dst), so YUV to RGB and RGB to YUV of the same
    // two formats are separate entries and each needs its own call. Both arithmetic variants go in
    // together, which keeps a format pair from ending up with one slot set and the other
    // forgotten.
    qlx_put_fix_flt(qlx_grid_entry(table, src, dst), fix, flt);
}

// Names the two sides by colour model rather than by source and target, so that one list can drive
// the loops of both directions, which pass the members in opposite order.
struct depth_pair {
    int yuv, rgb;
};
// W409..W416 with R27P..R48P of the same depth.
constexpr depth_pair kDepthSeries[] = {
    {QLX_FORMAT_W409, QLX_FORMAT_R27P}, {QLX_FORMAT_W410, QLX_FORMAT_R30P}, {QLX_FORMAT_W411, QLX_FORMAT_R33P},
    {QLX_FORMAT_W412, QLX_FORMAT_R36P}, {QLX_FORMAT_W413, QLX_FORMAT_R39P}, {QLX_FORMAT_W414, QLX_FORMAT_R42P},
    {QLX_FORMAT_W415, QLX_FORMAT_R45P}, {QLX_FORMAT_W416, QLX_FORMAT_R48P},
};

}  // namespace

// The number beside a kernel name is its pixel step and has to agree with the kernel's
// implementation, because a SIMD kernel relies on receiving a positive multiple of that step. With
// step 16, a row of 35 pixels can hand it at most 32. Where two numbers are given, the first
// belongs to SSE and the second to AVX2.
void qlx_register_matrix_kernels(qlx_kernel_entry_t* t) {
    using K33 = qlx_kernel_3_3_t;

    // YUV to RGB.
    put_tiers(t, QLX_FORMAT_VUYA, QLX_FORMAT_BGRA, QLX_SSE_KERNELS(qlx_rgb_vuya_to_bgra_fix, 16),
              QLX_SSE_KERNELS(qlx_rgb_vuya_to_bgra_flt, 16));
    put_tiers(t, QLX_FORMAT_VUYA, QLX_FORMAT_ARGB, QLX_SSE_KERNELS(qlx_rgb_vuya_to_argb_fix, 16),
              QLX_SSE_KERNELS(qlx_rgb_vuya_to_argb_flt, 16));
    put_tiers(t, QLX_FORMAT_AYUV, QLX_FORMAT_BGRA, QLX_SSE_KERNELS(qlx_rgb_ayuv_to_bgra_fix, 16),
              QLX_SSE_KERNELS(qlx_rgb_ayuv_to_bgra_flt, 16));
    put_tiers(t, QLX_FORMAT_AYUV, QLX_FORMAT_ARGB, QLX_SSE_KERNELS(qlx_rgb_ayuv_to_argb_fix, 16),
              QLX_SSE_KERNELS(qlx_rgb_ayuv_to_argb_flt, 16));
    // YV24 has no alpha plane, so these kernels take three source pointers (shape 3_1). The packed
    // targets differ in byte order, and each order has its own kernel pair.
    put_tiers(t, QLX_FORMAT_YV24, QLX_FORMAT_BGRA, QLX_SSE_KERNELS(qlx_rgb_yv24_to_bgra_fix, 16),
              QLX_SSE_KERNELS(qlx_rgb_yv24_to_bgra_flt, 16));
    put_tiers(t, QLX_FORMAT_YV24, QLX_FORMAT_ARGB, QLX_SSE_KERNELS(qlx_rgb_yv24_to_argb_fix, 16),
              QLX_SSE_KERNELS(qlx_rgb_yv24_to_argb_flt, 16));
    put_tiers(t, QLX_FORMAT_YV24, QLX_FORMAT_RGBA, QLX_SSE_KERNELS(qlx_rgb_yv24_to_rgba_fix, 16),
              QLX_SSE_KERNELS(qlx_rgb_yv24_to_rgba_flt, 16));
    // From here the two variants have different steps: 20 pixels are a valid count for the
    // floating-point kernel (5 steps of 4) but not for the fixed-point one, which could take 16 of
    // them. Copying one step to the other slot would therefore change what the kernel is handed.
    put_tiers(t, QLX_FORMAT_YV24, QLX_FORMAT_BGR4, QLX_SSE_KERNELS(qlx_rgb_yv24_to_bgr4_fix, 16),
              QLX_SSE_KERNELS(qlx_rgb_yv24_to_bgr4_flt, 4));
    put_tiers(t, QLX_FORMAT_YV24, QLX_FORMAT_BGR3, QLX_SSE_KERNELS(qlx_rgb_yv24_to_bgr3_fix, 16),
              QLX_SSE_KERNELS(qlx_rgb_yv24_to_bgr3_flt, 4));
    put_tiers(t, QLX_FORMAT_YV24, QLX_FORMAT_RGB3, QLX_SSE_KERNELS(qlx_rgb_yv24_to_rgb3_fix, 16),
              QLX_SSE_KERNELS(qlx_rgb_yv24_to_rgb3_flt, 4));
    put_tiers(t, QLX_FORMAT_YV24, QLX_FORMAT_R555, QLX_SSE_KERNELS(qlx_rgb_yv24_to_r555_fix, 16),
              QLX_SSE_KERNELS(qlx_rgb_yv24_to_r555_flt, 4));
    put_tiers(t, QLX_FORMAT_YV24, QLX_FORMAT_R565, QLX_SSE_KERNELS(qlx_rgb_yv24_to_r565_fix, 16),
              QLX_SSE_KERNELS(qlx_rgb_yv24_to_r565_flt, 4));
    // Planar output has AVX2 kernels as well, at twice the SSE step: 70 pixels allow 64 for either
    // tier, while 50 allow 48 for SSE and 32 for AVX2.
    put_tiers(t, QLX_FORMAT_YV24, QLX_FORMAT_R24P, QLX_TIERED_KERNELS(qlx_rgb_yv24_to_r24p_fix, 16, 32),
              QLX_TIERED_KERNELS(qlx_rgb_yv24_to_r24p_flt, 16, 32));
    // The empty braces stand for the fixed-point slot: a float target has a floating-point kernel
    // pair and no fixed-point one.
    put_tiers(t, QLX_FORMAT_YV24, QLX_FORMAT_BGRA32F, {}, QLX_SSE_KERNELS(qlx_rgb_yv24_to_bgra32f_flt, 16));
    // One set of kernels serves all eight depths, so nothing registered here tells a kernel which
    // depth it is running at. The fixed-point portable kernel is wrapped in qlx_slot<K33> because
    // the address of an overloaded function is ambiguous until a target type selects the overload;
    // its step of 1 accepts any pixel count.
    for (const depth_pair& p : kDepthSeries)
        put_tiers(t, p.yuv, p.rgb,
                  {qlx_slot<K33>(&qlx_rgb_w4nn_to_rnnp_fix_c, 1), QLX_TIER_PAIR(sse, qlx_rgb_w4nn_to_rnnp_fix, 8),
                   QLX_TIER_PAIR(avx2, qlx_rgb_w4nn_to_rnnp_fix, 16)},
                  QLX_TIERED_KERNELS(qlx_rgb_w4nn_to_rnnp_flt, 8, 16));
    put_tiers(t, QLX_FORMAT_W410, QLX_FORMAT_DPX10, QLX_SSE_KERNELS(qlx_rgb_w410_to_dpx10_fix, 8),
              QLX_SSE_KERNELS(qlx_rgb_w410_to_dpx10_flt, 8));
    // PLYUVA8 adds the alpha plane as a fourth source pointer, hence separate kernels of shape 4_1
    // instead of reuse of the YV24 ones.
    put_tiers(t, QLX_FORMAT_PLYUVA8, QLX_FORMAT_BGRA, QLX_SSE_KERNELS(qlx_rgb_plyuva8_to_bgra_fix, 16),
              QLX_SSE_KERNELS(qlx_rgb_plyuva8_to_bgra_flt, 16));
    put_tiers(t, QLX_FORMAT_PLYUVA8, QLX_FORMAT_ARGB, QLX_SSE_KERNELS(qlx_rgb_plyuva8_to_argb_fix, 16),
              QLX_SSE_KERNELS(qlx_rgb_plyuva8_to_argb_flt, 16));
    put_tiers(t, QLX_FORMAT_PLYUVA8, QLX_FORMAT_RGBA, QLX_SSE_KERNELS(qlx_rgb_plyuva8_to_rgba_fix, 16),
              QLX_SSE_KERNELS(qlx_rgb_plyuva8_to_rgba_flt, 16));
    put_tiers(t, QLX_FORMAT_PLYUVA8, QLX_FORMAT_BGRA32F, {}, QLX_SSE_KERNELS(qlx_rgb_plyuva8_to_bgra32f_flt, 16));
    put_tiers(t, QLX_FORMAT_PLYUVA8, QLX_FORMAT_PLRGBA8, QLX_TIERED_KERNELS(qlx_rgb_plyuva8_to_plrgba8_fix, 16, 32),
              QLX_TIERED_KERNELS(qlx_rgb_plyuva8_to_plrgba8_flt, 16, 32));
    // The 10-bit and 16-bit entries share the same kernels, so a change made for one depth also
    // affects the other.
    put_tiers(t, QLX_FORMAT_PLYUVA10, QLX_FORMAT_PLRGBA10, QLX_TIERED_KERNELS(qlx_rgb_plyuvann_to_plrgbann_fix, 8, 16),
              QLX_TIERED_KERNELS(qlx_rgb_plyuvann_to_plrgbann_flt, 8, 16));
    put_tiers(t, QLX_FORMAT_PLYUVA16, QLX_FORMAT_PLRGBA16, QLX_TIERED_KERNELS(qlx_rgb_plyuvann_to_plrgbann_fix, 8, 16),
              QLX_TIERED_KERNELS(qlx_rgb_plyuvann_to_plrgbann_flt, 8, 16));

    // RGB to YUV.
    put_tiers(t, QLX_FORMAT_ARGB, QLX_FORMAT_AYUV, QLX_SSE_KERNELS(qlx_yuv444_argb_to_ayuv_fix, 16),
              QLX_SSE_KERNELS(qlx_yuv444_argb_to_ayuv_flt, 4));
    // The floating-point kernels into packed AYUV and VUYA step by 4, whereas those from the same
    // sources into planar YV24 below step by 16.
    put_tiers(t, QLX_FORMAT_ARGB, QLX_FORMAT_VUYA, QLX_SSE_KERNELS(qlx_yuv444_argb_to_vuya_fix, 16),
              QLX_SSE_KERNELS(qlx_yuv444_argb_to_vuya_flt, 4));
    put_tiers(t, QLX_FORMAT_BGRA, QLX_FORMAT_AYUV, QLX_SSE_KERNELS(qlx_yuv444_bgra_to_ayuv_fix, 16),
              QLX_SSE_KERNELS(qlx_yuv444_bgra_to_ayuv_flt, 4));
    put_tiers(t, QLX_FORMAT_BGRA, QLX_FORMAT_VUYA, QLX_SSE_KERNELS(qlx_yuv444_bgra_to_vuya_fix, 16),
              QLX_SSE_KERNELS(qlx_yuv444_bgra_to_vuya_flt, 4));
    put_tiers(t, QLX_FORMAT_ARGB, QLX_FORMAT_YV24, QLX_SSE_KERNELS(qlx_yuv444_argb_to_yv24_fix, 16),
              QLX_SSE_KERNELS(qlx_yuv444_argb_to_yv24_flt, 16));
    put_tiers(t, QLX_FORMAT_BGRA, QLX_FORMAT_YV24, QLX_SSE_KERNELS(qlx_yuv444_bgra_to_yv24_fix, 16),
              QLX_SSE_KERNELS(qlx_yuv444_bgra_to_yv24_flt, 16));
    // BGR4 has its colour bytes where BGRA has them, so the BGRA kernels are reused. The filler
    // byte is loaded as alpha and then dropped, since YV24 has nowhere to store it. The same reuse
    // with an alpha-carrying target would write the filler, normally 0, as the alpha value.
    put_tiers(t, QLX_FORMAT_BGR4, QLX_FORMAT_YV24, QLX_SSE_KERNELS(qlx_yuv444_bgra_to_yv24_fix, 16),
              QLX_SSE_KERNELS(qlx_yuv444_bgra_to_yv24_flt, 16));
    put_tiers(t, QLX_FORMAT_RGBA, QLX_FORMAT_YV24, QLX_SSE_KERNELS(qlx_yuv444_rgba_to_yv24_fix, 16),
              QLX_SSE_KERNELS(qlx_yuv444_rgba_to_yv24_flt, 16));
    // Sixteen 3-byte pixels fill 48 bytes, exactly three SSE registers, so a fixed-point step ends
    // on a register boundary.
    put_tiers(t, QLX_FORMAT_RGB3, QLX_FORMAT_YV24, QLX_SSE_KERNELS(qlx_yuv444_rgb3_to_yv24_fix, 16),
              QLX_SSE_KERNELS(qlx_yuv444_rgb3_to_yv24_flt, 4));
    put_tiers(t, QLX_FORMAT_BGR3, QLX_FORMAT_YV24, QLX_SSE_KERNELS(qlx_yuv444_bgr3_to_yv24_fix, 16),
              QLX_SSE_KERNELS(qlx_yuv444_bgr3_to_yv24_flt, 4));
    put_tiers(t, QLX_FORMAT_R555, QLX_FORMAT_YV24, QLX_SSE_KERNELS(qlx_yuv444_r555_to_yv24_fix, 16),
              QLX_SSE_KERNELS(qlx_yuv444_r555_to_yv24_flt, 4));
    put_tiers(t, QLX_FORMAT_R565, QLX_FORMAT_YV24, QLX_SSE_KERNELS(qlx_yuv444_r565_to_yv24_fix, 16),
              QLX_SSE_KERNELS(qlx_yuv444_r565_to_yv24_flt, 4));
    // Both variants step by 4 here, although the opposite direction, W410 to DPX10, steps by 8.
    put_tiers(t, QLX_FORMAT_DPX10, QLX_FORMAT_W410, QLX_SSE_KERNELS(qlx_yuv444_dpx10_to_w410_fix, 4),
              QLX_SSE_KERNELS(qlx_yuv444_dpx10_to_w410_flt, 4));
    put_tiers(t, QLX_FORMAT_BGRA32F, QLX_FORMAT_YV24, {}, QLX_SSE_KERNELS(qlx_yuv444_bgra32f_to_yv24_flt, 16));
    // Targets with an alpha plane need kernels of shape 1_4, because the source alpha has to be
    // written out as a fourth plane.
    put_tiers(t, QLX_FORMAT_ARGB, QLX_FORMAT_PLYUVA8, QLX_SSE_KERNELS(qlx_yuv444_argb_to_plyuva8_fix, 16),
              QLX_SSE_KERNELS(qlx_yuv444_argb_to_plyuva8_flt, 16));
    put_tiers(t, QLX_FORMAT_BGRA, QLX_FORMAT_PLYUVA8, QLX_SSE_KERNELS(qlx_yuv444_bgra_to_plyuva8_fix, 16),
              QLX_SSE_KERNELS(qlx_yuv444_bgra_to_plyuva8_flt, 16));
    put_tiers(t, QLX_FORMAT_RGBA, QLX_FORMAT_PLYUVA8, QLX_SSE_KERNELS(qlx_yuv444_rgba_to_plyuva8_fix, 16),
              QLX_SSE_KERNELS(qlx_yuv444_rgba_to_plyuva8_flt, 16));
    put_tiers(t, QLX_FORMAT_BGRA32F, QLX_FORMAT_PLYUVA8, {}, QLX_SSE_KERNELS(qlx_yuv444_bgra32f_to_plyuva8_flt, 16));
    put_tiers(t, QLX_FORMAT_R24P, QLX_FORMAT_YV24, QLX_SSE_KERNELS(qlx_yuv444_r24p_to_yv24_fix, 16),
              QLX_SSE_KERNELS(qlx_yuv444_r24p_to_yv24_flt, 16));
    // Same depth list with source and target swapped. The fixed-point list ends after the SSE pair
    // because the avx2 kernels cover YUV to RGB alone; the portable kernel again needs its shape
    // spelled out.
    for (const depth_pair& p : kDepthSeries)
        put_tiers(t, p.rgb, p.yuv,
                  {qlx_slot<K33>(&qlx_yuv444_rnnp_to_w4nn_fix_c, 1), QLX_TIER_PAIR(sse, qlx_yuv444_rnnp_to_w4nn_fix, 8)},
                  QLX_SSE_KERNELS(qlx_yuv444_rnnp_to_w4nn_flt, 8));
    put_tiers(t, QLX_FORMAT_PLRGBA8, QLX_FORMAT_PLYUVA8, QLX_SSE_KERNELS(qlx_yuv444_plrgba8_to_plyuva8_fix, 16),
              QLX_SSE_KERNELS(qlx_yuv444_plrgba8_to_plyuva8_flt, 16));
    // As in the other direction, both depths share one kernel set; the chroma offset and clamp
    // limits that differ between them come from the parameter record at run time.
    put_tiers(t, QLX_FORMAT_PLRGBA10, QLX_FORMAT_PLYUVA10, QLX_SSE_KERNELS(qlx_yuv444_plrgbann_to_plyuvann_fix, 8),
              QLX_SSE_KERNELS(qlx_yuv444_plrgbann_to_plyuvann_flt, 8));
    put_tiers(t, QLX_FORMAT_PLRGBA16, QLX_FORMAT_PLYUVA16, QLX_SSE_KERNELS(qlx_yuv444_plrgbann_to_plyuvann_fix, 8),
              QLX_SSE_KERNELS(qlx_yuv444_plrgbann_to_plyuvann_flt, 8));
}

}  // namespace qlx
