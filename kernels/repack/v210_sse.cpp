#include "kernels/repack/yuv422_10_16.h"
#include "kernels/simd/simd_sse.h"

namespace qlx::sse {
namespace {


// Byte-shuffle control that fills 32-bit lane i with the zero-extended word
// w[i] of the source (-1: zero lane).
struct dword_ctrl {
    int8_t b[16];
};
constexpr dword_ctrl dwords_from_words(int w0, int w1, int w2, int w3) {
    dword_ctrl c{};
    const int w[4] = {w0, w1, w2, w3};
    for (int i = 0; i < 4; ++i) {
        c.b[4 * i] = int8_t(w[i] < 0 ? -1 : 2 * w[i]);
        c.b[4 * i + 1] = int8_t(w[i] < 0 ? -1 : 2 * w[i] + 1);
        c.b[4 * i + 2] = -1;
        c.b[4 * i + 3] = -1;
    }
    return c;
}

// The six controls that gather one group's three field lanes from a
// register of luma words (luma j at word j + oy) and one of chroma words
// (U i at word i + oc, V i at word 4 + i + oc).
//   low fields  U0 Y1 V1 Y4, middle Y0 U1 Y3 V2, high V0 Y2 U2 Y5
struct group_ctrls {
    __m128i ly, lc, my, mc, hy, hc;
};
template <int oy, int oc>
group_ctrls make_ctrls() {
    constexpr dword_ctrl ly = dwords_from_words(-1, 1 + oy, -1, 4 + oy);
    constexpr dword_ctrl lc = dwords_from_words(0 + oc, -1, 5 + oc, -1);
    constexpr dword_ctrl my = dwords_from_words(0 + oy, -1, 3 + oy, -1);
    constexpr dword_ctrl mc = dwords_from_words(-1, 1 + oc, -1, 6 + oc);
    constexpr dword_ctrl hy = dwords_from_words(-1, 2 + oy, -1, 5 + oy);
    constexpr dword_ctrl hc = dwords_from_words(4 + oc, -1, 2 + oc, -1);
    return {shuffle_ctrl(ly.b), shuffle_ctrl(lc.b), shuffle_ctrl(my.b),
            shuffle_ctrl(mc.b), shuffle_ctrl(hy.b), shuffle_ctrl(hc.b)};
}

inline __m128i pack_group(__m128i yw, __m128i cw, const group_ctrls& k) {
    const __m128i lo = _mm_or_si128(_mm_shuffle_epi8(yw, k.ly), _mm_shuffle_epi8(cw, k.lc));
    const __m128i mid = _mm_or_si128(_mm_shuffle_epi8(yw, k.my), _mm_shuffle_epi8(cw, k.mc));
    const __m128i hi = _mm_or_si128(_mm_shuffle_epi8(yw, k.hy), _mm_shuffle_epi8(cw, k.hc));
    return _mm_or_si128(lo, _mm_or_si128(_mm_slli_epi32(mid, 10), _mm_slli_epi32(hi, 20)));
}

// W210 -> v210, 48 pixels (eight groups, 128 bytes) per iteration.  The
// last group of an iteration loads its words ending at the last sample of
// the step, so that nothing past the call's samples is read.
template <class St>
void pack(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u, int32_t n) {
    const group_ctrls inner = make_ctrls<0, 0>();
    const group_ctrls last = make_ctrls<2, 1>();
    for (; n > 0; n -= 48, y += 96, u += 48, v += 48) {
        for (int g = 0; g < 7; ++g, d += 16) {
            const __m128i cw = _mm_unpacklo_epi64(load8(u + 6 * g), load8(v + 6 * g));
            St::put(d, pack_group(load16(y + 12 * g), cw, inner));
        }
        const __m128i cw = _mm_unpacklo_epi64(load8(u + 40), load8(v + 40));
        St::put(d, pack_group(load16(y + 80), cw, last));
        d += 16;
    }
}

}  // namespace

// v210 -> W210, one group (6 pixels) per iteration.
void qlx_repack_v210_to_w210_sse(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n,
                                 const void*) {
    const __m128i m = _mm_set1_epi32(0x3FF);
    // Words of a = (f0 of words 0..3, f1 of words 0..3), of b = f2 of words 0..3.
    const __m128i y_a = shuffle_ctrl({8, 9, 2, 3, -1, -1, 12, 13, 6, 7, -1, -1, -1, -1, -1, -1});
    const __m128i y_b = shuffle_ctrl({-1, -1, -1, -1, 2, 3, -1, -1, -1, -1, 6, 7, -1, -1, -1, -1});
    const __m128i c_a = shuffle_ctrl({0, 1, 10, 11, -1, -1, -1, -1, -1, -1, 4, 5, 14, 15, -1, -1});
    const __m128i c_b = shuffle_ctrl({-1, -1, -1, -1, 4, 5, -1, -1, 0, 1, -1, -1, -1, -1, -1, -1});
    for (; n > 0; n -= 6, s += 16, y += 12, u += 6, v += 6) {
        const __m128i w = load16(s);
        const __m128i f0 = _mm_and_si128(w, m);
        const __m128i f1 = _mm_and_si128(_mm_srli_epi32(w, 10), m);
        const __m128i f2 = _mm_and_si128(_mm_srli_epi32(w, 20), m);
        const __m128i a = _mm_packs_epi32(f0, f1), b = _mm_packs_epi32(f2, f2);
        const __m128i yy = _mm_or_si128(_mm_shuffle_epi8(a, y_a), _mm_shuffle_epi8(b, y_b));
        const __m128i uv = _mm_or_si128(_mm_shuffle_epi8(a, c_a), _mm_shuffle_epi8(b, c_b));
        store8(y, yy);
        store4(y + 8, _mm_srli_si128(yy, 8));
        store4(u, uv);
        store2(u + 4, _mm_srli_si128(uv, 4));
        store4(v, _mm_srli_si128(uv, 8));
        store2(v + 4, _mm_srli_si128(uv, 12));
    }
}

void qlx_repack_w210_to_v210_sse(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,
                                 int32_t n, const void*) {
    pack<store<false>>(d, y, v, u, n);
}
void qlx_repack_w210_to_v210_sse_nt(uint8_t* d, const uint8_t* y, const uint8_t* v,
                                    const uint8_t* u, int32_t n, const void*) {
    pack<store<true>>(d, y, v, u, n);
}

}  // namespace qlx::sse
