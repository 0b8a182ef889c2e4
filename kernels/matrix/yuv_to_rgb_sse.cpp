// SSE YUV to RGB kernels: 8-bit sources 16 pixels per step (the planar
// kernels of the shared body, and the packed gathers and scatters of VUYA,
// AYUV, BGRA, ARGB, RGBA, BGR4, BGR3, RGB3, R555, R565 and BGRA32F, byte
// places from the pixel layouts; floating point into BGR4, BGR3, RGB3, R555
// and R565 four pixels per step); 9- to 16-bit sources 8 pixels per step
// (the planar kernels of the shared body and W410 to DPX10).
#include "kernels/simd/simd_sse.h"
#include "kernels/format_layouts.h"
#include "kernels/matrix/matrix_simd.h"
#include "kernels/matrix/matrix_sse.h"
#include "kernels/matrix/yuv_to_rgb8_body.h"
#include "kernels/matrix/yuv_to_rgb_wide_body.h"

namespace qlx::sse {
namespace y2r8_body {
namespace {

using matrix_sse::transpose_in;
using matrix_sse::transpose_out;

// A packed source has no kAlpha member, so the planar floating-point branch of y2r is not taken
// for it; both arithmetics go through gather, bytes and scatter. L.c holds the byte place of Y, U
// and V within a pixel, in that order.
template <qlx_pixel_layout_t L>
struct packed_src {
    static void gather(uint8_t* const* s, int32_t x, vec& y, vec& u, vec& v, vec& a) {
        vec b[4];
        // Sixteen 4-byte pixels are 64 bytes, turned into four registers that each hold one byte
        // place of the sixteen pixels.
        transpose_in(s[0] + 4 * x, b);
        y = b[L.c[0]];
        u = b[L.c[1]];
        v = b[L.c[2]];
        // L.a indexes the array unconditionally, so a source layout must have an alpha place;
        // unlike packed_dst, there is no branch for a negative one.
        a = b[L.a];
    }
};

// There are two ways in: scatter takes sixteen pixels as byte registers, put4 four pixels as
// 32-bit lanes. The mere presence of put4 makes y2r choose the lane path for floating point from
// planar rows without alpha, so both must write the same bytes for the same codes.
template <qlx_pixel_layout_t L>
struct packed_dst {
    template <bool NT>
    static void scatter(uint8_t* const* d, int32_t x, vec r, vec g, vec b, vec a) {
        vec out[4];
        out[L.c[0]] = r;
        out[L.c[1]] = g;
        out[L.c[2]] = b;
        // The place no colour uses gets alpha, or zero when the layout has none. It has to be
        // filled in either case, since transpose_out reads four registers. put4 leaves the same
        // zero there through its shifts.
        out[L.extra()] = L.a >= 0 ? a : zero();
        transpose_out<NT>(d[0] + 4 * x, out);
    }
    // Four pixels of codes in 32-bit lanes, alpha 255.
    template <bool NT>
    static void put4(uint8_t* const* d, int32_t x, vec r, vec g, vec b) {
        // Byte place 2 gives a count of -16, which has to move code 0x12 to 0x00120000. Nothing
        // masks the codes, so they must already be clamped to 0..255 or they would spill into the
        // neighbouring component.
        vec p = _mm_or_si128(_mm_or_si128(shift32<-8 * L.c[0]>(r), shift32<-8 * L.c[1]>(g)), shift32<-8 * L.c[2]>(b));
        if constexpr (L.a >= 0) p = _mm_or_si128(p, set32(int32_t(0xFFu << (8 * L.a))));
        store<NT>::put(d[0] + 4 * x, p);
    }
};

// 3-byte pixels: sixteen pixels in three 16-byte stores, byte i of store t
// gathered from the register of its component (one shuffle per component
// and store).
template <qlx_pixel_layout_t L>
struct packed3_dst {
    // Builds the shuffle for one component in store t. For a component at byte place 0 and t = 1,
    // i = 2 is output byte j = 18; 18 % 3 is 0, so it takes pixel 18 / 3 = 6. The largest j is 47,
    // which gives pixel 15, the last in the register.
    static constexpr std::array<int8_t, 16> control(int t, int component) {
        std::array<int8_t, 16> c{};
        for (int i = 0; i < 16; ++i) {
            const int j = 16 * t + i;
            // A control byte with its top bit set makes the shuffle write zero, so the three
            // shuffled registers can be joined with a plain OR in part.
            c[size_t(i)] = j % 3 == L.c[component] ? int8_t(j / 3) : int8_t(-128);
        }
        return c;
    }
    template <int T>
    static vec part(vec r, vec g, vec b) {
        static constexpr std::array<int8_t, 16> cr = control(T, 0), cg = control(T, 1), cb = control(T, 2);
        return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r, load_control(cr)), _mm_shuffle_epi8(g, load_control(cg))),
                            _mm_shuffle_epi8(b, load_control(cb)));
    }
    template <bool NT>
    static void scatter(uint8_t* const* d, int32_t x, vec r, vec g, vec b, vec) {
        // x advances by 16, so 3 * x is a multiple of 16 too and the three stores keep the
        // alignment of the row start.
        uint8_t* p = d[0] + 3 * x;
        store<NT>::put(p, part<0>(r, g, b));
        store<NT>::put(p + 16, part<1>(r, g, b));
        store<NT>::put(p + 32, part<2>(r, g, b));
    }
};

// R555 and R565 words from 8-bit codes (the top bits of each), in 16- or
// 32-bit lanes.
template <bool Is565>
inline vec rgb_word(vec r, vec g, vec b, bool lanes32) {
    // The 16-bit masks serve 32-bit lanes as well, because the upper half of each lane is zero for
    // a code of at most 255.
    const vec top5 = set16(0xF8), top6 = set16(int16_t(Is565 ? 0xFC : 0xF8));
    const vec rr = _mm_and_si128(r, top5), gg = _mm_and_si128(g, top6), bb = _mm_and_si128(b, top5);
    // With R, G, B = 255, 128, 64, R565 gives 0xF800 | 0x0400 | 0x0008 = 0xFC08 and R555 gives
    // 0x7C00 | 0x0200 | 0x0008 = 0x7E08. In R555 the top bit stays zero.
    if (lanes32)
        return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(rr, Is565 ? 8 : 7), _mm_slli_epi32(gg, Is565 ? 3 : 2)),
                            _mm_srli_epi32(bb, 3));
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(rr, Is565 ? 8 : 7), _mm_slli_epi16(gg, Is565 ? 3 : 2)),
                        _mm_srli_epi16(bb, 3));
}
template <bool Is565>
struct word16_dst {
    template <bool NT>
    static void scatter(uint8_t* const* d, int32_t x, vec r, vec g, vec b, vec) {
        // Interleaving with zero widens the bytes to 16-bit lanes in pixel order: the low half is
        // pixels 0 to 7, the high half 8 to 15, each filling one 16-byte store.
        const vec z = zero();
        store<NT>::put(d[0] + 2 * x, rgb_word<Is565>(unpacklo8(r, z), unpacklo8(g, z), unpacklo8(b, z), false));
        store<NT>::put(d[0] + 2 * x + 16, rgb_word<Is565>(unpackhi8(r, z), unpackhi8(g, z), unpackhi8(b, z), false));
    }
};

// Floating point into the packed targets, four pixels per step; the 3- and
// 2-byte targets store less than a register, so both members store alike.
template <qlx_pixel_layout_t L>
struct packed4_put {
    // Places each colour at its byte within the 32-bit lane and leaves the remaining byte zero.
    // packed3_put reuses it and then drops that byte.
    static vec scatter_lanes(vec r, vec g, vec b) {
        return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(r, 8 * L.c[0]), _mm_slli_epi32(g, 8 * L.c[1])),
                            _mm_slli_epi32(b, 8 * L.c[2]));
    }
    template <bool NT>
    static void put(uint8_t* d, int32_t x, vec r, vec g, vec b) {
        store<NT>::put(d + 4 * x, scatter_lanes(r, g, b));
    }
};
template <qlx_pixel_layout_t L>
struct packed3_put {
    template <bool>
    static void put(uint8_t* d, int32_t x, vec r, vec g, vec b) {
        // Four pixels take 12 bytes, so successive targets are not all 16-byte aligned, and the
        // non-temporal flag is ignored.
        store12(d + 3 * x, compact12(packed4_put<L>::scatter_lanes(r, g, b)));
    }
};
template <bool Is565>
struct word16_put {
    template <bool>
    static void put(uint8_t* d, int32_t x, vec r, vec g, vec b) {
        const vec w = rgb_word<Is565>(r, g, b, true);
        // The pack must be the unsigned one: R565 words reach 0xFFFF, and a signed pack would
        // limit those from 0x8000 up to 0x7FFF. Only the low 8 bytes, the four pixels, are stored.
        store8(d + 2 * x, packus32(w, w));
    }
};

// n has to be a multiple of 4, since every step reads four bytes per plane and writes four whole
// pixels; n <= 0 does nothing. Rows come in the order Y, V, U.
template <class Put, bool NT>
void y2r_flt4(uint8_t* const* d, uint8_t* const* s, int32_t n, const void* block) {
    const Flt m(static_cast<const Flt::block_t*>(block));
    for (int32_t x = 0; x < n; x += 4) {
        const vec y = _mm_cvtepu8_epi32(load4(s[0] + x));
        const vec v = _mm_cvtepu8_epi32(load4(s[1] + x)), u = _mm_cvtepu8_epi32(load4(s[2] + x));
        vecf r, g, b;
        m.sums(y, u, v, r, g, b);
        // code clamps before rounding to integers. The Put types have no saturating step of their
        // own for the colours, so an unclamped value would corrupt its neighbours in the pixel.
        Put::template put<NT>(d[0], x, m.code(r), m.code(g), m.code(b));
    }
}

// To BGRA32F: colour divided by 255 and limited to 0..1, alpha a / 255
// (1.0 without a source alpha).
template <class Src, bool Alpha, bool NT>
void y2r_bgra32f(uint8_t* const* d, uint8_t* const* s, int32_t n, const void* block) {
    const Flt m(static_cast<const Flt::block_t*>(block));
    const vecf full = setf(255.0f), one = setf(1.0f), nil = _mm_setzero_ps();
    const vec z = zero();
    for (int32_t x = 0; x < n; x += 16) {
        vec y, u, v, a;
        Src::gather(s, x, y, u, v, a);
        // A target pixel is four floats, 16 bytes, so one step of 16 pixels writes 256 bytes.
        uint8_t* p = d[0] + 16 * x;
        for (int h = 0; h < 2; ++h) {
            const vec y16 = h ? unpackhi8(y, z) : unpacklo8(y, z), u16 = h ? unpackhi8(u, z) : unpacklo8(u, z);
            const vec v16 = h ? unpackhi8(v, z) : unpacklo8(v, z), a16 = h ? unpackhi8(a, z) : unpacklo8(a, z);
            for (int q = 0; q < 2; ++q) {
                const auto widen = [&](vec w) { return q ? unpackhi16(w, z) : unpacklo16(w, z); };
                vecf r, g, b;
                // The unrounded sums are used, so fractions of a code survive and the block's own
                // clamp limits play no part here.
                m.sums(widen(y16), widen(u16), widen(v16), r, g, b);
                // Minimum, then maximum: NaN stays NaN as in the portable kernel.
                r = _mm_max_ps(nil, _mm_min_ps(one, divf(r, full)));
                // The minimum and maximum instructions return their second operand when either is
                // NaN, so the value must stay second; swapped operands would turn NaN into a
                // limit.
                g = _mm_max_ps(nil, _mm_min_ps(one, divf(g, full)));
                b = _mm_max_ps(nil, _mm_min_ps(one, divf(b, full)));
                const vecf al = Alpha ? divf(to_float(widen(a16)), full) : one;
                // Transposes four pixels: bg_lo is b0 g0 b1 g1 and ra_lo is r0 a0 r1 a1. Joining
                // the low halves gives pixel 0, the high halves pixel 1; movehl takes its low half
                // from the second operand, hence the reversed order.
                const vecf bg_lo = _mm_unpacklo_ps(b, g), ra_lo = _mm_unpacklo_ps(r, al);
                const vecf bg_hi = _mm_unpackhi_ps(b, g), ra_hi = _mm_unpackhi_ps(r, al);
                // Each quarter is four pixels, 64 bytes; h = 1, q = 0 holds pixels 8 to 11 and
                // starts at byte 128.
                uint8_t* o = p + 64 * (2 * h + q);
                store<NT>::put(o, _mm_movelh_ps(bg_lo, ra_lo));
                store<NT>::put(o + 16, _mm_movehl_ps(ra_lo, bg_lo));
                store<NT>::put(o + 32, _mm_movelh_ps(bg_hi, ra_hi));
                store<NT>::put(o + 48, _mm_movehl_ps(ra_hi, bg_hi));
            }
        }
    }
}

}  // namespace
}  // namespace y2r8_body

namespace y2r_wide_body {
namespace {

// W410 to DPX10: each pixel's fields placed in a 32-bit word by the layout,
// stored most significant byte first.
template <class Arith, bool NT>
void to_dpx10(uint8_t* const* d, uint8_t* const* s, int32_t n, const void* block) {
    // In this layout L.c is used directly as a bit shift, not as a byte place to be multiplied by
    // 8.
    constexpr qlx_pixel_layout_t L = QLX_LAYOUT_DPX10;
    const Arith m(static_cast<const typename Arith::block_t*>(block));
    const vec swap = _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    const vec z = zero();
    for (int32_t x = 0; x < n; x += 8) {
        const vec y = load(s[0] + 2 * x), v = load(s[1] + 2 * x), u = load(s[2] + 2 * x);
        for (int h = 0; h < 2; ++h) {
            const auto widen = [&](vec w) { return h ? unpackhi16(w, z) : unpacklo16(w, z); };
            vec r, g, b;
            // The codes stay in 32-bit lanes, with no packing. The block's clamp limits alone keep
            // each code inside its field, as the shifts below do not mask.
            m.codes(widen(y), widen(u), widen(v), r, g, b);
            const vec word = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(r, L.c[0]), _mm_slli_epi32(g, L.c[1])),
                                          _mm_slli_epi32(b, L.c[2]));
            store<NT>::put(d[0] + 4 * x + 16 * h, _mm_shuffle_epi8(word, swap));
        }
    }
}

}  // namespace
}  // namespace y2r_wide_body

QLX_MATRIX_KERNEL_3_1(qlx_rgb_w410_to_dpx10_fix_sse, y2r_wide_body::to_dpx10<y2r_wide_body::Fix, false>)
QLX_MATRIX_KERNEL_3_1(qlx_rgb_w410_to_dpx10_fix_sse_nt, y2r_wide_body::to_dpx10<y2r_wide_body::Fix, true>)
QLX_MATRIX_KERNEL_3_1(qlx_rgb_w410_to_dpx10_flt_sse, y2r_wide_body::to_dpx10<y2r_wide_body::Flt, false>)
QLX_MATRIX_KERNEL_3_1(qlx_rgb_w410_to_dpx10_flt_sse_nt, y2r_wide_body::to_dpx10<y2r_wide_body::Flt, true>)

namespace y2r8_body {
namespace {

using vuya = packed_src<QLX_LAYOUT_VUYA>;
using ayuv = packed_src<QLX_LAYOUT_AYUV>;
using yv24 = planar_src<false>;
using plyuva8 = planar_src<true>;
using bgra = packed_dst<QLX_LAYOUT_BGRA>;
using argb = packed_dst<QLX_LAYOUT_ARGB>;
using rgba = packed_dst<QLX_LAYOUT_RGBA>;
using bgr4 = packed_dst<QLX_LAYOUT_BGR4>;
using bgr3 = packed3_dst<QLX_LAYOUT_BGR3>;
using rgb3 = packed3_dst<QLX_LAYOUT_RGB3>;
using r555 = word16_dst<false>;
using r565 = word16_dst<true>;

}  // namespace
}  // namespace y2r8_body

// The two digits are the source and target plane counts. For floating point the source decides the
// path: VUYA and AYUV use the general loop, YV24 writes through put4, and PLYUVA8 goes through
// scatter so that its own alpha is kept.
QLX_Y2R8_QUAD(1_1, qlx_rgb_vuya_to_bgra, y2r8_body::vuya, y2r8_body::bgra)
QLX_Y2R8_QUAD(1_1, qlx_rgb_vuya_to_argb, y2r8_body::vuya, y2r8_body::argb)
QLX_Y2R8_QUAD(1_1, qlx_rgb_ayuv_to_bgra, y2r8_body::ayuv, y2r8_body::bgra)
QLX_Y2R8_QUAD(1_1, qlx_rgb_ayuv_to_argb, y2r8_body::ayuv, y2r8_body::argb)
QLX_Y2R8_QUAD(3_1, qlx_rgb_yv24_to_bgra, y2r8_body::yv24, y2r8_body::bgra)
QLX_Y2R8_QUAD(3_1, qlx_rgb_yv24_to_argb, y2r8_body::yv24, y2r8_body::argb)
QLX_Y2R8_QUAD(3_1, qlx_rgb_yv24_to_rgba, y2r8_body::yv24, y2r8_body::rgba)
QLX_Y2R8_QUAD(4_1, qlx_rgb_plyuva8_to_bgra, y2r8_body::plyuva8, y2r8_body::bgra)
QLX_Y2R8_QUAD(4_1, qlx_rgb_plyuva8_to_argb, y2r8_body::plyuva8, y2r8_body::argb)
QLX_Y2R8_QUAD(4_1, qlx_rgb_plyuva8_to_rgba, y2r8_body::plyuva8, y2r8_body::rgba)

// Fixed point 16 pixels per step, floating point 4.
#define QLX_Y2R_PACKED(name, Dst, Put)                                                          \
    QLX_MATRIX_KERNEL_3_1(name##_fix_sse, y2r8_body::y2r<y2r8_body::yv24, Dst, y2r8_body::Fix, false>) \
    QLX_MATRIX_KERNEL_3_1(name##_fix_sse_nt, y2r8_body::y2r<y2r8_body::yv24, Dst, y2r8_body::Fix, true>) \
    QLX_MATRIX_KERNEL_3_1(name##_flt_sse, y2r8_body::y2r_flt4<Put, false>)                     \
    QLX_MATRIX_KERNEL_3_1(name##_flt_sse_nt, y2r8_body::y2r_flt4<Put, true>)
QLX_Y2R_PACKED(qlx_rgb_yv24_to_bgr4, y2r8_body::bgr4, y2r8_body::packed4_put<QLX_LAYOUT_BGR4>)
QLX_Y2R_PACKED(qlx_rgb_yv24_to_bgr3, y2r8_body::bgr3, y2r8_body::packed3_put<QLX_LAYOUT_BGR3>)
QLX_Y2R_PACKED(qlx_rgb_yv24_to_rgb3, y2r8_body::rgb3, y2r8_body::packed3_put<QLX_LAYOUT_RGB3>)
QLX_Y2R_PACKED(qlx_rgb_yv24_to_r555, y2r8_body::r555, y2r8_body::word16_put<false>)
QLX_Y2R_PACKED(qlx_rgb_yv24_to_r565, y2r8_body::r565, y2r8_body::word16_put<true>)

QLX_MATRIX_KERNEL_3_1(qlx_rgb_yv24_to_bgra32f_flt_sse, y2r8_body::y2r_bgra32f<y2r8_body::yv24, false, false>)
QLX_MATRIX_KERNEL_3_1(qlx_rgb_yv24_to_bgra32f_flt_sse_nt, y2r8_body::y2r_bgra32f<y2r8_body::yv24, false, true>)
QLX_MATRIX_KERNEL_4_1(qlx_rgb_plyuva8_to_bgra32f_flt_sse,
                      y2r8_body::y2r_bgra32f<y2r8_body::plyuva8, true, false>)
QLX_MATRIX_KERNEL_4_1(qlx_rgb_plyuva8_to_bgra32f_flt_sse_nt,
                      y2r8_body::y2r_bgra32f<y2r8_body::plyuva8, true, true>)

}  // namespace qlx::sse
