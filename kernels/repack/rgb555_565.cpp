/*
 * Converts pixels one at a time between the 16-bit formats R555 and R565 and 8-bit RGB, packed or
 * planar, and between the two 16-bit formats, then enters the kernels in the table. Two small
 * helpers hold the bit arithmetic: put_word builds a 16-bit word from three 8-bit components and
 * get_word takes one apart, both driven by a field description passed as a template argument. The
 * loops around them only decide where component bytes are found or written. R555 to R565 and back
 * skips the 8-bit stage and shifts fields inside the word. Registration joins these loops, which
 * handle any count, with SSE kernels that work in fixed steps.
 */
#include "kernels/repack/rgb555_565.h"

#include "kernels/repack/rgb_kernel_defs.h"
#include "core/kernel_table/kernel_register.h"
#include "kernels/sample_io.h"
#include "qlx.h"

namespace qlx {
namespace {

// Field layout of the two 16-bit formats: red shift and green width.
struct rgb16_fields {
    // Blue takes bits 0 to 4 and green starts at bit 5 in both formats, so only these two values
    // differ. Red is 5 bits wide in both and starts right above green, which means r_shift must
    // equal 5 + g_bits.
    int r_shift;
    int g_bits;
};
// With 5 bits of green, red ends at bit 14 and bit 15 is left over; with 6 bits the word is full.
constexpr rgb16_fields k555{10, 5};
constexpr rgb16_fields k565{11, 6};

// Components must be in 0 to 255, since nothing is masked and a larger value would spill into the
// next field. For r = 255, g = 128, b = 8, k565 gives 0xF800 + 0x0400 + 1 = 0xFC01, and k555 gives
// 0x7C00 + 0x0200 + 1 = 0x7E01.
template <rgb16_fields F>
inline void put_word(uint8_t* d, unsigned r, unsigned g, unsigned b) {
    // The low bits are cut off without rounding or dither, so 7 becomes 0 in a 5-bit field.
    store_le16(d, ((r >> 3) << F.r_shift) | ((g >> (8 - F.g_bits)) << 5) | (b >> 3));
}

// Undoes the placing done by put_word, but not its loss of low bits. A full 5-bit field comes back
// as 31 << 3 = 248 and a full 6-bit green as 63 << 2 = 252, so white does not return to 255.
// Narrowing the result again gives the same fields.
template <rgb16_fields F>
inline void get_word(const uint8_t* s, unsigned& r, unsigned& g, unsigned& b) {
    const unsigned w = load_le16(s);
    r = ((w >> F.r_shift) & 31) << 3;
    // The mask follows the green width: 31 for k555 and 63 for k565. With the wider mask, R555
    // would pull the lowest red bit into green.
    g = ((w >> 5) & ((1u << F.g_bits) - 1)) << (8 - F.g_bits);
    b = (w & 31) << 3;
}

template <rgb16_fields F, qlx_pixel_layout_t L>
void narrow_packed(uint8_t* d, const uint8_t* s, int32_t n) {
    // L.count is the source pixel size in bytes, and L.c gives the byte of R, G and B within it. A
    // fourth byte is stepped over and not read, so alpha has no effect on the result.
    for (int32_t i = 0; i < n; ++i, s += L.count, d += 2) put_word<F>(d, s[L.c[0]], s[L.c[1]], s[L.c[2]]);
}

// The unnamed fifth pointer and the last argument are there only to fit the signature shared by
// the planar kernels; neither is used.
template <rgb16_fields F>
void narrow_planar(uint8_t* d, const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t*, int32_t n,
                   const void*) {
    for (int32_t i = 0; i < n; ++i, d += 2) put_word<F>(d, r[i], g[i], b[i]);
}

template <rgb16_fields F, qlx_pixel_layout_t L>
void widen_packed(uint8_t* d, const uint8_t* s, int32_t n) {
    // The source moves 2 bytes per pixel and the destination L.count, so the destination is larger
    // and the two must not share a buffer: early writes would cover words that are still to be
    // read.
    for (int32_t i = 0; i < n; ++i, s += 2, d += L.count) {
        unsigned r, g, b;
        get_word<F>(s, r, g, b);
        d[L.c[0]] = uint8_t(r);
        d[L.c[1]] = uint8_t(g);
        d[L.c[2]] = uint8_t(b);
        // A layout with a fourth byte gets its fixed value here, since the 16-bit word supplies
        // none. A negative extra() means there is no such byte, and the store is compiled out so
        // that it cannot land outside the pixel.
        if constexpr (L.extra() >= 0) d[L.extra()] = uint8_t(L.extra_value());
    }
}

template <rgb16_fields F>
void widen_planar(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t*, const uint8_t* s, int32_t n, const void*) {
    // Planes advance by one byte per pixel while the source advances by two; the alpha plane
    // pointer is ignored.
    for (int32_t i = 0; i < n; ++i, s += 2) {
        unsigned vr, vg, vb;
        get_word<F>(s, vr, vg, vb);
        r[i] = uint8_t(vr);
        g[i] = uint8_t(vg);
        b[i] = uint8_t(vb);
    }
}

// R555 <-> R565 as word operations; bit 15 of R555 is dropped on reading and
// written as zero.
template <bool to565>
void convert_16(uint8_t* d, const uint8_t* s, int32_t n) {
    // Each word is read before its own slot is written and both sides step by 2 bytes, so the
    // result is also right when d equals s.
    for (int32_t i = 0; i < n; ++i, s += 2, d += 2) {
        const unsigned w = load_le16(s);
        // Red and green sit side by side, so one mask and one shift move both. Going to R565,
        // 0x7FFF becomes 0xFFC0 | 0x1F = 0xFFDF: the new low green bit is 0, the same result as
        // going through 8 bits. Going to R555, the mask after the shift removes that bit, so
        // 0xFFDF returns to 0x7FFF, but 0xFFFF also ends there.
        store_le16(d, to565 ? (((w & 0x7FE0u) << 1) | (w & 0x1Fu)) : (((w >> 1) & 0x7FE0u) | (w & 0x1Fu)));
    }
}

}  // namespace

// These macros give each template instance the external name and the signature declared in the
// header. The names are pasted from src and dst, while F and L decide what the code does, so both
// must be kept in step by hand.
#define QLX_NARROW_C(src, dst, F, L) \
    void qlx_repack_##src##_to_##dst##_c(uint8_t* d, const uint8_t* s, int32_t n, const void*) { narrow_packed<F, L>(d, s, n); }
#define QLX_WIDEN_C(src, dst, F, L) \
    void qlx_repack_##src##_to_##dst##_c(uint8_t* d, const uint8_t* s, int32_t n, const void*) { widen_packed<F, L>(d, s, n); }

// No BGR4 narrower is made, because its colour bytes are read just like those of BGRA. The
// widening list does need one of its own, as there the fourth byte is written.
QLX_NARROW_C(bgra, r555, k555, QLX_LAYOUT_BGRA)
QLX_NARROW_C(bgra, r565, k565, QLX_LAYOUT_BGRA)
QLX_NARROW_C(argb, r555, k555, QLX_LAYOUT_ARGB)
QLX_NARROW_C(argb, r565, k565, QLX_LAYOUT_ARGB)
QLX_NARROW_C(rgba, r555, k555, QLX_LAYOUT_RGBA)
QLX_NARROW_C(rgba, r565, k565, QLX_LAYOUT_RGBA)
QLX_NARROW_C(rgb3, r555, k555, QLX_LAYOUT_RGB3)
QLX_NARROW_C(rgb3, r565, k565, QLX_LAYOUT_RGB3)
QLX_NARROW_C(bgr3, r555, k555, QLX_LAYOUT_BGR3)
QLX_NARROW_C(bgr3, r565, k565, QLX_LAYOUT_BGR3)
QLX_WIDEN_C(r555, bgra, k555, QLX_LAYOUT_BGRA)
QLX_WIDEN_C(r555, argb, k555, QLX_LAYOUT_ARGB)
QLX_WIDEN_C(r555, rgba, k555, QLX_LAYOUT_RGBA)
QLX_WIDEN_C(r555, bgr4, k555, QLX_LAYOUT_BGR4)
QLX_WIDEN_C(r555, bgr3, k555, QLX_LAYOUT_BGR3)
QLX_WIDEN_C(r555, rgb3, k555, QLX_LAYOUT_RGB3)
QLX_WIDEN_C(r565, bgra, k565, QLX_LAYOUT_BGRA)
QLX_WIDEN_C(r565, argb, k565, QLX_LAYOUT_ARGB)
QLX_WIDEN_C(r565, rgba, k565, QLX_LAYOUT_RGBA)
QLX_WIDEN_C(r565, bgr4, k565, QLX_LAYOUT_BGR4)
QLX_WIDEN_C(r565, bgr3, k565, QLX_LAYOUT_BGR3)
QLX_WIDEN_C(r565, rgb3, k565, QLX_LAYOUT_RGB3)
#undef QLX_NARROW_C
#undef QLX_WIDEN_C

QLX_RGB_C_3_1(qlx_repack_r24p_to_r555_c, narrow_planar<k555>)
QLX_RGB_C_3_1(qlx_repack_r24p_to_r565_c, narrow_planar<k565>)
QLX_RGB_C_1_3(qlx_repack_r555_to_r24p_c, widen_planar<k555>)
QLX_RGB_C_1_3(qlx_repack_r565_to_r24p_c, widen_planar<k565>)
void qlx_repack_r555_to_r565_c(uint8_t* d, const uint8_t* s, int32_t n, const void*) { convert_16<true>(d, s, n); }
// The template flag gives the direction, true towards R565, and must agree with the function name.
void qlx_repack_r565_to_r555_c(uint8_t* d, const uint8_t* s, int32_t n, const void*) { convert_16<false>(d, s, n); }


// Entries are addressed by source format and then destination format, first the narrowing ones,
// then those from R555, then those from R565.
void qlx_register_rgb555_565_kernels(qlx_kernel_entry_t* t) {
    using namespace sse;
    // The number in each slot is the step of its kernel. Portable loops have step 1 and can take
    // any count, whereas the SSE loops finish a whole step once started.
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_BGRA, QLX_FORMAT_R555),
                   {qlx_slot(qlx_repack_bgra_to_r555_c, 1),
                    qlx_slot(qlx_repack_bgra_to_r555_sse, qlx_repack_bgra_to_r555_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_BGRA, QLX_FORMAT_R565),
                   {qlx_slot(qlx_repack_bgra_to_r565_c, 1),
                    qlx_slot(qlx_repack_bgra_to_r565_sse, qlx_repack_bgra_to_r565_sse_nt, 8)});
    // BGR4 borrows the portable BGRA kernel but has SSE kernels of its own, which handle 4 pixels
    // per pass. The step here must be 4 to match.
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_BGR4, QLX_FORMAT_R555),
                   {qlx_slot(qlx_repack_bgra_to_r555_c, 1),
                    qlx_slot(qlx_repack_bgr4_to_r555_sse, qlx_repack_bgr4_to_r555_sse_nt, 4)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_BGR4, QLX_FORMAT_R565),
                   {qlx_slot(qlx_repack_bgra_to_r565_c, 1),
                    qlx_slot(qlx_repack_bgr4_to_r565_sse, qlx_repack_bgr4_to_r565_sse_nt, 4)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_ARGB, QLX_FORMAT_R555),
                   {qlx_slot(qlx_repack_argb_to_r555_c, 1),
                    qlx_slot(qlx_repack_argb_to_r555_sse, qlx_repack_argb_to_r555_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_ARGB, QLX_FORMAT_R565),
                   {qlx_slot(qlx_repack_argb_to_r565_c, 1),
                    qlx_slot(qlx_repack_argb_to_r565_sse, qlx_repack_argb_to_r565_sse_nt, 8)});
    // RGBA has portable kernels only, in both directions, so its entries carry a single slot.
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_RGBA, QLX_FORMAT_R555), {qlx_slot(qlx_repack_rgba_to_r555_c, 1)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_RGBA, QLX_FORMAT_R565), {qlx_slot(qlx_repack_rgba_to_r565_c, 1)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_RGB3, QLX_FORMAT_R555),
                   {qlx_slot(qlx_repack_rgb3_to_r555_c, 1),
                    qlx_slot(qlx_repack_rgb3_to_r555_sse, qlx_repack_rgb3_to_r555_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_RGB3, QLX_FORMAT_R565),
                   {qlx_slot(qlx_repack_rgb3_to_r565_c, 1),
                    qlx_slot(qlx_repack_rgb3_to_r565_sse, qlx_repack_rgb3_to_r565_sse_nt, 8)});
    // The BGR3 narrowers also work in steps of 4, unlike the RGB3 ones above with 8.
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_BGR3, QLX_FORMAT_R555),
                   {qlx_slot(qlx_repack_bgr3_to_r555_c, 1),
                    qlx_slot(qlx_repack_bgr3_to_r555_sse, qlx_repack_bgr3_to_r555_sse_nt, 4)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_BGR3, QLX_FORMAT_R565),
                   {qlx_slot(qlx_repack_bgr3_to_r565_c, 1),
                    qlx_slot(qlx_repack_bgr3_to_r565_sse, qlx_repack_bgr3_to_r565_sse_nt, 4)});
    // The planar kernels have another signature than the packed ones, yet go through the same
    // qlx_slot and qlx_put_direct calls.
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_R24P, QLX_FORMAT_R555),
                   {qlx_slot(qlx_repack_r24p_to_r555_c, 1),
                    qlx_slot(qlx_repack_r24p_to_r555_sse, qlx_repack_r24p_to_r555_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_R24P, QLX_FORMAT_R565),
                   {qlx_slot(qlx_repack_r24p_to_r565_c, 1),
                    qlx_slot(qlx_repack_r24p_to_r565_sse, qlx_repack_r24p_to_r565_sse_nt, 8)});

    // All SSE kernels that read R555 have step 8, since one 16-byte load holds eight source words.
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_R555, QLX_FORMAT_BGRA),
                   {qlx_slot(qlx_repack_r555_to_bgra_c, 1),
                    qlx_slot(qlx_repack_r555_to_bgra_sse, qlx_repack_r555_to_bgra_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_R555, QLX_FORMAT_ARGB),
                   {qlx_slot(qlx_repack_r555_to_argb_c, 1),
                    qlx_slot(qlx_repack_r555_to_argb_sse, qlx_repack_r555_to_argb_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_R555, QLX_FORMAT_RGBA), {qlx_slot(qlx_repack_r555_to_rgba_c, 1)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_R555, QLX_FORMAT_BGR4),
                   {qlx_slot(qlx_repack_r555_to_bgr4_c, 1),
                    qlx_slot(qlx_repack_r555_to_bgr4_sse, qlx_repack_r555_to_bgr4_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_R555, QLX_FORMAT_BGR3),
                   {qlx_slot(qlx_repack_r555_to_bgr3_c, 1),
                    qlx_slot(qlx_repack_r555_to_bgr3_sse, qlx_repack_r555_to_bgr3_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_R555, QLX_FORMAT_RGB3),
                   {qlx_slot(qlx_repack_r555_to_rgb3_c, 1),
                    qlx_slot(qlx_repack_r555_to_rgb3_sse, qlx_repack_r555_to_rgb3_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_R555, QLX_FORMAT_R24P),
                   {qlx_slot(qlx_repack_r555_to_r24p_c, 1),
                    qlx_slot(qlx_repack_r555_to_r24p_sse, qlx_repack_r555_to_r24p_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_R555, QLX_FORMAT_R565),
                   {qlx_slot(qlx_repack_r555_to_r565_c, 1),
                    qlx_slot(qlx_repack_r555_to_r565_sse, qlx_repack_r555_to_r565_sse_nt, 8)});

    // This group mirrors the R555 one with the 6-bit green kernels; a new target format needs an
    // entry in both.
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_R565, QLX_FORMAT_BGRA),
                   {qlx_slot(qlx_repack_r565_to_bgra_c, 1),
                    qlx_slot(qlx_repack_r565_to_bgra_sse, qlx_repack_r565_to_bgra_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_R565, QLX_FORMAT_ARGB),
                   {qlx_slot(qlx_repack_r565_to_argb_c, 1),
                    qlx_slot(qlx_repack_r565_to_argb_sse, qlx_repack_r565_to_argb_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_R565, QLX_FORMAT_RGBA), {qlx_slot(qlx_repack_r565_to_rgba_c, 1)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_R565, QLX_FORMAT_BGR4),
                   {qlx_slot(qlx_repack_r565_to_bgr4_c, 1),
                    qlx_slot(qlx_repack_r565_to_bgr4_sse, qlx_repack_r565_to_bgr4_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_R565, QLX_FORMAT_BGR3),
                   {qlx_slot(qlx_repack_r565_to_bgr3_c, 1),
                    qlx_slot(qlx_repack_r565_to_bgr3_sse, qlx_repack_r565_to_bgr3_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_R565, QLX_FORMAT_RGB3),
                   {qlx_slot(qlx_repack_r565_to_rgb3_c, 1),
                    qlx_slot(qlx_repack_r565_to_rgb3_sse, qlx_repack_r565_to_rgb3_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_R565, QLX_FORMAT_R24P),
                   {qlx_slot(qlx_repack_r565_to_r24p_c, 1),
                    qlx_slot(qlx_repack_r565_to_r24p_sse, qlx_repack_r565_to_r24p_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_R565, QLX_FORMAT_R555),
                   {qlx_slot(qlx_repack_r565_to_r555_c, 1),
                    qlx_slot(qlx_repack_r565_to_r555_sse, qlx_repack_r565_to_r555_sse_nt, 8)});
}

}  // namespace qlx
