/*
 * Unpacks 32-bit words with three 10-bit colour fields into 16-bit plane samples and packs them
 * again, one pixel at a time. Two templates cover both directions: the layout supplies the field
 * positions and byte order, and a flag says whether an alpha plane takes part. The macro lines
 * bind them to exported names, and registration pairs each portable kernel with its SSE versions
 * for the same formats.
 */
#include "kernels/repack/rgb10.h"

#include "kernels/repack/rgb_kernel_defs.h"
#include "core/kernel_table/kernel_register.h"
#include "kernels/sample_io.h"
#include "qlx.h"

namespace qlx {
namespace {

// Byte order is settled here, so the shifts in L.c always count from bit 0 of the numeric word.
template <qlx_pixel_layout_t L>
inline uint32_t get_word(const uint8_t* s) {
    return L.big_endian ? load_be32(s) : load_le32(s);
}

// Packed to planes; `a` is null when the destination has no alpha plane.
template <qlx_pixel_layout_t L, bool kAlpha>
void unpack(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a, const uint8_t* s, int32_t n, const void*) {
    for (int32_t i = 0; i < n; ++i, s += 4) {
        const uint32_t w = get_word<L>(s);
        // Each plane sample takes two bytes, hence the 2 * i offsets. The mask removes the
        // neighbouring fields that the shift leaves above bit 9.
        store_le16(r + 2 * i, (w >> L.c[0]) & 1023);
        store_le16(g + 2 * i, (w >> L.c[1]) & 1023);
        store_le16(b + 2 * i, (w >> L.c[2]) & 1023);
        // Alpha sits in bits 0 and 1. Since 341 * 3 = 1023, the codes 0, 1, 2, 3 spread over the
        // full range as 0, 341, 682, 1023.
        if constexpr (kAlpha) store_le16(a + 2 * i, (w & 3) * 341);
    }
}

// Planes to packed.  Colour samples are not masked: bits above bit 9 run
// into the next field up.  Without an alpha plane the alpha bits are 3 (fill
// bits of DPX10 are 0).
template <qlx_pixel_layout_t L, bool kAlpha>
void pack(uint8_t* d, const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* a, int32_t n,
          const void*) {
    for (int32_t i = 0; i < n; ++i, d += 4) {
        // Fields are joined with OR, so an oversized sample sets extra bits without carrying.
        uint32_t w = (load_le16(r + 2 * i) << L.c[0]) | (load_le16(g + 2 * i) << L.c[1]) |
                     (load_le16(b + 2 * i) << L.c[2]);
        // The helper limits its result to 0..3, so alpha cannot reach the colour fields: 170 gives
        // 340 / 341 = 0, 171 gives 1 and 1023 gives 3.
        if constexpr (kAlpha) w |= qlx_alpha10_to_alpha2(load_le16(a + 2 * i));
        else if constexpr (L.a >= 0) w |= 3;
        // The byte order is applied last, once all fields stand at their numeric positions.
        if constexpr (L.big_endian) store_be32(d, w);
        else store_le32(d, w);
    }
}

}  // namespace

// The flag follows the planar format: false for R30P, true for PLRGBA10. Going through R30P
// therefore loses the source alpha, and packing back writes 3.
QLX_RGB_C_1_3(qlx_repack_ar10_to_r30p_c, unpack<QLX_LAYOUT_AR10, false>)
QLX_RGB_C_1_3(qlx_repack_ab10_to_r30p_c, unpack<QLX_LAYOUT_AB10, false>)
QLX_RGB_C_1_3(qlx_repack_dpx10_to_r30p_c, unpack<QLX_LAYOUT_DPX10, false>)
QLX_RGB_C_1_4(qlx_repack_ar10_to_plrgba10_c, unpack<QLX_LAYOUT_AR10, true>)
QLX_RGB_C_1_4(qlx_repack_ab10_to_plrgba10_c, unpack<QLX_LAYOUT_AB10, true>)
QLX_RGB_C_3_1(qlx_repack_r30p_to_ar10_c, pack<QLX_LAYOUT_AR10, false>)
QLX_RGB_C_3_1(qlx_repack_r30p_to_ab10_c, pack<QLX_LAYOUT_AB10, false>)
QLX_RGB_C_3_1(qlx_repack_r30p_to_dpx10_c, pack<QLX_LAYOUT_DPX10, false>)
QLX_RGB_C_4_1(qlx_repack_plrgba10_to_ar10_c, pack<QLX_LAYOUT_AR10, true>)
QLX_RGB_C_4_1(qlx_repack_plrgba10_to_ab10_c, pack<QLX_LAYOUT_AB10, true>)

void qlx_register_rgb10_kernels(qlx_kernel_entry_t* t) {
    using namespace sse;
    // Step 1 fits the pixel-by-pixel loop, step 8 the SSE loops, which always handle eight pixels
    // per pass.
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_AR10, QLX_FORMAT_R30P),
                   {qlx_slot(qlx_repack_ar10_to_r30p_c, 1),
                    qlx_slot(qlx_repack_ar10_to_r30p_sse, qlx_repack_ar10_to_r30p_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_AR10, QLX_FORMAT_PLRGBA10),
                   {qlx_slot(qlx_repack_ar10_to_plrgba10_c, 1),
                    qlx_slot(qlx_repack_ar10_to_plrgba10_sse, qlx_repack_ar10_to_plrgba10_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_AB10, QLX_FORMAT_R30P),
                   {qlx_slot(qlx_repack_ab10_to_r30p_c, 1),
                    qlx_slot(qlx_repack_ab10_to_r30p_sse, qlx_repack_ab10_to_r30p_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_AB10, QLX_FORMAT_PLRGBA10),
                   {qlx_slot(qlx_repack_ab10_to_plrgba10_c, 1),
                    qlx_slot(qlx_repack_ab10_to_plrgba10_sse, qlx_repack_ab10_to_plrgba10_sse_nt, 8)});
    // DPX10 pairs only with R30P here, as its two low bits are fill and not alpha.
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_DPX10, QLX_FORMAT_R30P),
                   {qlx_slot(qlx_repack_dpx10_to_r30p_c, 1),
                    qlx_slot(qlx_repack_dpx10_to_r30p_sse, qlx_repack_dpx10_to_r30p_sse_nt, 8)});
    // From here on the packing direction, with planes as the source.
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_R30P, QLX_FORMAT_AR10),
                   {qlx_slot(qlx_repack_r30p_to_ar10_c, 1),
                    qlx_slot(qlx_repack_r30p_to_ar10_sse, qlx_repack_r30p_to_ar10_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_R30P, QLX_FORMAT_AB10),
                   {qlx_slot(qlx_repack_r30p_to_ab10_c, 1),
                    qlx_slot(qlx_repack_r30p_to_ab10_sse, qlx_repack_r30p_to_ab10_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_R30P, QLX_FORMAT_DPX10),
                   {qlx_slot(qlx_repack_r30p_to_dpx10_c, 1),
                    qlx_slot(qlx_repack_r30p_to_dpx10_sse, qlx_repack_r30p_to_dpx10_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_PLRGBA10, QLX_FORMAT_AR10),
                   {qlx_slot(qlx_repack_plrgba10_to_ar10_c, 1),
                    qlx_slot(qlx_repack_plrgba10_to_ar10_sse, qlx_repack_plrgba10_to_ar10_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_PLRGBA10, QLX_FORMAT_AB10),
                   {qlx_slot(qlx_repack_plrgba10_to_ab10_c, 1),
                    qlx_slot(qlx_repack_plrgba10_to_ab10_sse, qlx_repack_plrgba10_to_ab10_sse_nt, 8)});
}

}  // namespace qlx
