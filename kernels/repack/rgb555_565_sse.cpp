/*
 * Does the R555 and R565 conversions with SSE, eight or four pixels per pass. Widening splits
 * eight words into one register per component and hands them to a writer, put_packed or
 * put_planar, which lays out the bytes. Narrowing goes the other way: a reader delivers four
 * pixels in 32-bit lanes, pack_lanes moves the fields into place and narrow joins the lanes to
 * words. Readers and writers carry their own pointers and advance them on each call, so calls must
 * follow pixel order. Macros at the end create a plain and a non-temporal member of each kernel.
 */
#include "kernels/repack/rgb555_565.h"
#include "kernels/repack/rgb_kernel_defs.h"
#include "kernels/simd/simd_sse.h"

namespace qlx::sse {
namespace {

// ---- widening: eight 16-bit pixels to 8-bit components in 16-bit lanes ----

template <bool k565>
inline void unpack_words(__m128i w, __m128i& r, __m128i& g, __m128i& b) {
    // The 0xF8 mask keeps a 5-bit field at the top of its byte and clears whatever the shift
    // brought along from the neighbours. For R565, 0x07E0 >> 3 = 0xFC gives green 252; for R555,
    // 0x7C00 >> 7 = 0xF8 gives red 248, and bit 15 falls to the mask.
    const __m128i f8 = _mm_set1_epi16(0xF8);
    if constexpr (k565) {
        r = _mm_and_si128(_mm_srli_epi16(w, 8), f8);
        g = _mm_and_si128(_mm_srli_epi16(w, 3), _mm_set1_epi16(0xFC));
    } else {
        r = _mm_and_si128(_mm_srli_epi16(w, 7), f8);
        g = _mm_and_si128(_mm_srli_epi16(w, 2), f8);
    }
    b = _mm_and_si128(_mm_slli_epi16(w, 3), f8);
}

// Writes eight pixels of a packed 8-bit layout from component lanes.
template <qlx_pixel_layout_t L>
struct put_packed {
    // Points to the next pixel to write; put moves it on by 32 or 24 bytes.
    uint8_t* d;

    // Chooses at compile time which component lane belongs at byte P of a pixel. For a 3-byte
    // layout, byte 3 matches nothing and becomes zero, and put drops it later.
    template <int P>
    static __m128i byte_at(__m128i r, __m128i g, __m128i b) {
        if constexpr (P == L.c[0]) return r;
        else if constexpr (P == L.c[1]) return g;
        else if constexpr (P == L.c[2]) return b;
        else if constexpr (P == L.extra()) return _mm_set1_epi16(int16_t(L.extra_value()));
        else return _mm_setzero_si128();
    }

    template <class S>
    void put(__m128i r, __m128i g, __m128i b) {
        // Each lane holds at most 0xFF, so a shift by 8 and an OR pair two bytes without overlap.
        // Interleaving lo and hi then gives whole 4-byte pixels, 0 to 3 in p0 and 4 to 7 in p1.
        const __m128i lo = _mm_or_si128(byte_at<0>(r, g, b), _mm_slli_epi16(byte_at<1>(r, g, b), 8));
        const __m128i hi = _mm_or_si128(byte_at<2>(r, g, b), _mm_slli_epi16(byte_at<3>(r, g, b), 8));
        const __m128i p0 = _mm_unpacklo_epi16(lo, hi);
        const __m128i p1 = _mm_unpackhi_epi16(lo, hi);
        if constexpr (L.count == 4) {
            S::put(d, p0);
            S::put(d + 16, p1);
            d += 32;
        } else {
            // 24 bytes per step: the 16-byte store is not at a multiple of 16
            // from the row start on every step, so both members store plainly.
            const __m128i c = shuffle_ctrl({0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1});
            const __m128i a = _mm_shuffle_epi8(p0, c);
            const __m128i z = _mm_shuffle_epi8(p1, c);
            // a and z hold 12 pixel bytes each, followed by zeros. The first store takes all of a
            // and the first 4 bytes of z, and the second takes the remaining 8, which makes 24
            // bytes with nothing written past them.
            store<false>::put(d, _mm_or_si128(a, _mm_slli_si128(z, 12)));
            store8(d + 16, _mm_srli_si128(z, 4));
            d += 24;
        }
    }
};

struct put_planar {
    uint8_t *r, *g, *b;
    template <class S>
    void put(__m128i vr, __m128i vg, __m128i vb) {
        // Lanes are at most 0xFF, so the unsigned pack does not clamp. Only the low 8 bytes are
        // stored; the second operand is a filler. S is not used here.
        store8(r, _mm_packus_epi16(vr, vr));
        store8(g, _mm_packus_epi16(vg, vg));
        store8(b, _mm_packus_epi16(vb, vb));
        r += 8;
        g += 8;
        b += 8;
    }
};

// The writer is taken by value, so its pointers advance in a local copy. Each pass reads 16 bytes
// and produces 8 pixels even if fewer remain.
template <class S, bool k565, class W>
inline void widen(W w, const uint8_t* s, int32_t n) {
    for (; n > 0; n -= 8, s += 16) {
        __m128i r, g, b;
        unpack_words<k565>(load16(s), r, g, b);
        w.template put<S>(r, g, b);
    }
}

// ---- narrowing: 8-bit components in 32-bit lanes to 16-bit words ----

// Readers give four pixels per 32-bit lane with R, G and B at the bit
// offsets RS, GS and BS; the other bits of a lane are ignored.
template <qlx_pixel_layout_t L>
struct get_packed4 {
    // A lane is loaded little-endian, so the byte index times 8 is the bit offset of that
    // component.
    static constexpr int RS = L.c[0] * 8, GS = L.c[1] * 8, BS = L.c[2] * 8;
    const uint8_t* s;
    __m128i next4() {
        const __m128i v = load16(s);
        s += 16;
        return v;
    }
};

template <qlx_pixel_layout_t L>
struct get_packed3 {
    static constexpr int RS = L.c[0] * 8, GS = L.c[1] * 8, BS = L.c[2] * 8;
    const uint8_t* s;
    __m128i next4() {
        const __m128i v = load12(s);
        s += 12;
        // Four 3-byte pixels are spread to one per lane with a zero top byte. Byte order inside a
        // pixel is kept, which is why the offsets are computed as in get_packed4.
        return _mm_shuffle_epi8(v, shuffle_ctrl({0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1}));
    }
};

struct get_planar {
    static constexpr int RS = 16, GS = 8, BS = 0;
    const uint8_t *r, *g, *b;
    // Interleaving gives lanes with bytes B, G, R, 0, matching the offsets above. It yields eight
    // pixels at once because each plane load already brings eight components.
    void next8(__m128i& lo, __m128i& hi) {
        const __m128i bg = _mm_unpacklo_epi8(load8(b), load8(g));
        const __m128i r0 = _mm_unpacklo_epi8(load8(r), _mm_setzero_si128());
        lo = _mm_unpacklo_epi16(bg, r0);
        hi = _mm_unpackhi_epi16(bg, r0);
        r += 8;
        g += 8;
        b += 8;
    }
};

template <bool k565, class R>
inline __m128i pack_lanes(__m128i v) {
    constexpr int rpos = k565 ? 11 : 10;
    constexpr int gbits = k565 ? 6 : 5;
    // The shift takes the top bits of a component straight to their final position. With R at bit
    // 16 and R565 it is 16 + 3 - 11 = 8 to the right; with R at bit 0 it is -8, where shift32 has
    // to move left. The mask then removes the dropped low bits and the other components.
    const __m128i r = _mm_and_si128(shift32<R::RS + 3 - rpos>(v), _mm_set1_epi32(31 << rpos));
    const __m128i g = _mm_and_si128(shift32<R::GS + (8 - gbits) - 5>(v), _mm_set1_epi32(((1 << gbits) - 1) << 5));
    const __m128i b = _mm_and_si128(shift32<R::BS + 3>(v), _mm_set1_epi32(31));
    return _mm_or_si128(_mm_or_si128(r, g), b);
}

template <class S, bool k565, int STEP, class R>
inline void narrow(uint8_t* d, R rd, int32_t n) {
    for (; n > 0; n -= STEP) {
        if constexpr (STEP == 8) {
            __m128i lo, hi;
            // A reader that offers next8 is used directly; otherwise next4 is called twice, and
            // the first call must fill lo because it returns the earlier pixels.
            if constexpr (requires { rd.next8(lo, hi); }) {
                rd.next8(lo, hi);
            } else {
                lo = rd.next4();
                hi = rd.next4();
            }
            // The pack must be the unsigned one: an R565 word with red of 16 or more exceeds
            // 0x7FFF, and a signed pack would clamp it.
            S::put(d, _mm_packus_epi32(pack_lanes<k565, R>(lo), pack_lanes<k565, R>(hi)));
            d += 16;
        } else {
            const __m128i v = pack_lanes<k565, R>(rd.next4());
            // Four pixels make only 8 bytes, so this branch uses store8 and ignores S; the two
            // members of such a pair behave alike.
            store8(d, _mm_packus_epi32(v, v));
            d += 8;
        }
    }
}

// The R24P sides in the common planar signature.
template <class S, bool k565>
inline void narrow_from_planes(uint8_t* d, const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t*,
                               int32_t n, const void*) {
    // The braces fill get_planar in member order, so the planes must be given as r, g, b.
    narrow<S, k565, 8>(d, get_planar{r, g, b}, n);
}
// Eight bytes per plane and step: narrower than 16 bytes, so both members
// store plainly.
template <class, bool k565>
inline void widen_to_planes(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t*, const uint8_t* s, int32_t n, const void*) {
    widen<store<false>, k565>(put_planar{r, g, b}, s, n);
}

// ---- R555 <-> R565 ----

template <class S, bool to565>
inline void convert_16(uint8_t* d, const uint8_t* s, int32_t n) {
    const __m128i blue = _mm_set1_epi16(0x1F);
    const __m128i rg = _mm_set1_epi16(0x7FE0);
    for (; n > 0; n -= 8, s += 16, d += 16) {
        const __m128i w = load16(s);
        // The mask comes before the left shift and after the right shift, so that in both cases it
        // applies to the R555 positions. It drops bit 15 of an R555 source, and the lowest green
        // bit of an R565 one.
        const __m128i hi = to565 ? _mm_slli_epi16(_mm_and_si128(w, rg), 1) : _mm_and_si128(_mm_srli_epi16(w, 1), rg);
        S::put(d, _mm_or_si128(hi, _mm_and_si128(w, blue)));
    }
}

}  // namespace

// The body is expanded in both functions and relies on the names S, d, s and n. It is passed in
// parentheses because the commas of its template arguments would otherwise split it into several
// macro arguments.
#define QLX_PAIR_1_1(name, body)                                                       \
    void name##_sse(uint8_t* d, const uint8_t* s, int32_t n, const void*) {           \
        using S = store<false>;                                                          \
        body;                                                                           \
    }                                                                                   \
    void name##_sse_nt(uint8_t* d, const uint8_t* s, int32_t n, const void*) {        \
        using S = store<true>;                                                             \
        body;                                                                           \
    }

#define QLX_NARROW(src, dst, k565, L, STEP, READER) \
    QLX_PAIR_1_1(qlx_repack_##src##_to_##dst, (narrow<S, k565, STEP>(d, READER<L>{s}, n)))
// STEP must agree with the slot step used at registration: 4 for BGR4 and BGR3, 8 for the others.
QLX_NARROW(bgra, r555, false, QLX_LAYOUT_BGRA, 8, get_packed4)
QLX_NARROW(bgra, r565, true, QLX_LAYOUT_BGRA, 8, get_packed4)
QLX_NARROW(bgr4, r555, false, QLX_LAYOUT_BGR4, 4, get_packed4)
QLX_NARROW(bgr4, r565, true, QLX_LAYOUT_BGR4, 4, get_packed4)
QLX_NARROW(argb, r555, false, QLX_LAYOUT_ARGB, 8, get_packed4)
QLX_NARROW(argb, r565, true, QLX_LAYOUT_ARGB, 8, get_packed4)
QLX_NARROW(rgb3, r555, false, QLX_LAYOUT_RGB3, 8, get_packed3)
QLX_NARROW(rgb3, r565, true, QLX_LAYOUT_RGB3, 8, get_packed3)
QLX_NARROW(bgr3, r555, false, QLX_LAYOUT_BGR3, 4, get_packed3)
QLX_NARROW(bgr3, r565, true, QLX_LAYOUT_BGR3, 4, get_packed3)
#undef QLX_NARROW

#define QLX_WIDEN(src, dst, k565, L) \
    QLX_PAIR_1_1(qlx_repack_##src##_to_##dst, (widen<S, k565>(put_packed<L>{d}, s, n)))
QLX_WIDEN(r555, bgra, false, QLX_LAYOUT_BGRA)
QLX_WIDEN(r555, argb, false, QLX_LAYOUT_ARGB)
QLX_WIDEN(r555, bgr4, false, QLX_LAYOUT_BGR4)
QLX_WIDEN(r555, bgr3, false, QLX_LAYOUT_BGR3)
QLX_WIDEN(r555, rgb3, false, QLX_LAYOUT_RGB3)
QLX_WIDEN(r565, bgra, true, QLX_LAYOUT_BGRA)
QLX_WIDEN(r565, argb, true, QLX_LAYOUT_ARGB)
QLX_WIDEN(r565, bgr4, true, QLX_LAYOUT_BGR4)
QLX_WIDEN(r565, bgr3, true, QLX_LAYOUT_BGR3)
QLX_WIDEN(r565, rgb3, true, QLX_LAYOUT_RGB3)
#undef QLX_WIDEN

QLX_PAIR_1_1(qlx_repack_r555_to_r565, (convert_16<S, true>(d, s, n)))
QLX_PAIR_1_1(qlx_repack_r565_to_r555, (convert_16<S, false>(d, s, n)))
#undef QLX_PAIR_1_1

QLX_RGB_SSE_3_1(qlx_repack_r24p_to_r555, narrow_from_planes, false)
QLX_RGB_SSE_3_1(qlx_repack_r24p_to_r565, narrow_from_planes, true)
QLX_RGB_SSE_1_3(qlx_repack_r555_to_r24p, widen_to_planes, false)
QLX_RGB_SSE_1_3(qlx_repack_r565_to_r24p, widen_to_planes, true)

}  // namespace qlx::sse
