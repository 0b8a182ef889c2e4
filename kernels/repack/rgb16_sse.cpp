/*
 * Converts eight pixels per pass between packed 16-bit RGB with alpha and planes, using one byte
 * shuffle per register plus a small transpose. The shuffle tables are computed at compile time
 * from the layout and take care of component order and byte order together, so the transposes in
 * unpack and pack are the same for both layouts. Unpack shuffles first and then transposes; pack
 * does the reverse. The S argument selects the kind of store.
 */
#include "kernels/repack/rgb16.h"
#include "kernels/repack/rgb_kernel_defs.h"
#include "kernels/simd/simd_sse.h"

namespace qlx::sse {
namespace {

struct ctrl16 {
    int8_t i[16];
};

// Gathers the two pixels of a 16-byte load into little-endian words in the
// order R0 R1 G0 G1 B0 B1 A0 A1.
template <qlx_pixel_layout_t L>
constexpr ctrl16 gather_ctrl() {
    const int place[4] = {L.c[0], L.c[1], L.c[2], L.a};
    ctrl16 c{};
    for (int k = 0; k < 8; ++k) {
        // Output word k holds component k / 2 of pixel k % 2, and a pixel spans four words. With R
        // at place 1, k = 1 gives source word 5, so a big-endian layout picks bytes 11 and 10.
        const int w = place[k / 2] + 4 * (k % 2);
        c.i[2 * k] = int8_t(L.big_endian ? 2 * w + 1 : 2 * w);
        c.i[2 * k + 1] = int8_t(L.big_endian ? 2 * w : 2 * w + 1);
    }
    return c;
}

// The inverse: R0 R1 G0 G1 B0 B1 A0 A1 to the two pixels of the layout.
template <qlx_pixel_layout_t L>
constexpr ctrl16 scatter_ctrl() {
    const int place[4] = {L.c[0], L.c[1], L.c[2], L.a};
    ctrl16 c{};
    for (int comp = 0; comp < 4; ++comp) {
        for (int p = 0; p < 2; ++p) {
            // The table is indexed by destination here. G of the second pixel at place 2 gives w =
            // 6 and k = 3, so bytes 12 and 13 take bytes 7 and 6 when big-endian.
            const int w = place[comp] + 4 * p;  // destination word
            const int k = 2 * comp + p;         // source word
            c.i[2 * w] = int8_t(L.big_endian ? 2 * k + 1 : 2 * k);
            c.i[2 * w + 1] = int8_t(L.big_endian ? 2 * k : 2 * k + 1);
        }
    }
    return c;
}

// A pass always covers 8 pixels, so n = 9 would read and write 16; the buffers must have room for
// n rounded up to a multiple of 8.
template <class S, qlx_pixel_layout_t L, bool kAlpha>
inline void unpack(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a, const uint8_t* s, int32_t n, const void*) {
    static constexpr ctrl16 kc = gather_ctrl<L>();
    const __m128i c = shuffle_ctrl(kc.i);
    for (; n > 0; n -= 8, s += 64, r += 16, g += 16, b += 16) {
        const __m128i q0 = _mm_shuffle_epi8(load16(s), c);
        const __m128i q1 = _mm_shuffle_epi8(load16(s + 16), c);
        const __m128i q2 = _mm_shuffle_epi8(load16(s + 32), c);
        const __m128i q3 = _mm_shuffle_epi8(load16(s + 48), c);
        // Each 32-bit lane holds one component of two neighbouring pixels, so a 4 by 4 transpose
        // of lanes yields whole planes: rg01 is R01 R23 G01 G23, and its low half joined to that
        // of rg23 gives R0 to R7.
        const __m128i rg01 = _mm_unpacklo_epi32(q0, q1), rg23 = _mm_unpacklo_epi32(q2, q3);
        const __m128i ba01 = _mm_unpackhi_epi32(q0, q1), ba23 = _mm_unpackhi_epi32(q2, q3);
        S::put(r, _mm_unpacklo_epi64(rg01, rg23));
        S::put(g, _mm_unpackhi_epi64(rg01, rg23));
        S::put(b, _mm_unpacklo_epi64(ba01, ba23));
        if constexpr (kAlpha) {
            S::put(a, _mm_unpackhi_epi64(ba01, ba23));
            a += 16;
        }
    }
}

template <class S, qlx_pixel_layout_t L, bool kAlpha>
inline void pack(uint8_t* d, const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* a, int32_t n,
                 const void*) {
    static constexpr ctrl16 kc = scatter_ctrl<L>();
    const __m128i c = shuffle_ctrl(kc.i);
    for (; n > 0; n -= 8, d += 64, r += 16, g += 16, b += 16) {
        const __m128i vr = load16(r), vg = load16(g), vb = load16(b);
        __m128i va;
        if constexpr (kAlpha) {
            va = load16(a);
            a += 16;
        } else {
            // All bits set makes each alpha word 0xFFFF, as in the portable kernel.
            va = _mm_set1_epi32(-1);
        }
        // The transpose runs backwards: the low halves of rg01 and ba01 join to R01 G01 B01 A01,
        // the order that scatter_ctrl expects as its source.
        const __m128i rg01 = _mm_unpacklo_epi32(vr, vg), ba01 = _mm_unpacklo_epi32(vb, va);
        const __m128i rg23 = _mm_unpackhi_epi32(vr, vg), ba23 = _mm_unpackhi_epi32(vb, va);
        S::put(d, _mm_shuffle_epi8(_mm_unpacklo_epi64(rg01, ba01), c));
        S::put(d + 16, _mm_shuffle_epi8(_mm_unpackhi_epi64(rg01, ba01), c));
        S::put(d + 32, _mm_shuffle_epi8(_mm_unpacklo_epi64(rg23, ba23), c));
        S::put(d + 48, _mm_shuffle_epi8(_mm_unpackhi_epi64(rg23, ba23), c));
    }
}

}  // namespace

QLX_RGB_SSE_1_3(qlx_repack_b64a_to_r48p, unpack, QLX_LAYOUT_B64A, false)
QLX_RGB_SSE_1_3(qlx_repack_a64l_to_r48p, unpack, QLX_LAYOUT_A64L, false)
QLX_RGB_SSE_1_4(qlx_repack_b64a_to_plrgba16, unpack, QLX_LAYOUT_B64A, true)
QLX_RGB_SSE_1_4(qlx_repack_a64l_to_plrgba16, unpack, QLX_LAYOUT_A64L, true)
QLX_RGB_SSE_3_1(qlx_repack_r48p_to_b64a, pack, QLX_LAYOUT_B64A, false)
QLX_RGB_SSE_3_1(qlx_repack_r48p_to_a64l, pack, QLX_LAYOUT_A64L, false)
QLX_RGB_SSE_4_1(qlx_repack_plrgba16_to_b64a, pack, QLX_LAYOUT_B64A, true)
QLX_RGB_SSE_4_1(qlx_repack_plrgba16_to_a64l, pack, QLX_LAYOUT_A64L, true)

}  // namespace qlx::sse
