// SSE filters of the horizontal chroma stage and the SSE wrappers.  Each
// filter takes whole blocks of its granule (16 output bytes per block) and
// finishes a partial last block with the portable filter; it reads at most
// the family's reach around the samples it is given.  8-bit samples are
// widened to 16-bit lanes (down filters by masks and shifts, up filters by
// byte shuffles that give each output lane the sample its phase needs);
// deeper samples are biased by -32768 and their taps applied in pairs into
// 32-bit lanes.
#include <immintrin.h>

#include "stages/hchroma.h"
#include "kernels/simd/simd_sse.h"

namespace qlx::sse {
namespace {

// Constants of a block.
struct Consts {
    __m128i t[4];
    __m128i rnd16, rnd32, sh, mn, mx;
    explicit Consts(const qlx_hchroma_simd_t* b) {
        for (int i = 0; i < 4; ++i) t[i] = load(b->taps[i]);
        rnd16 = load(b->rounding);
        rnd32 = _mm_unpacklo_epi16(rnd16, _mm_setzero_si128());
        sh = load8(&b->shift);
        mn = load(b->min);
        mx = load(b->max);
    }
};

// 16-bit sums of two halves of 8 lanes into 16 clamped bytes.
inline __m128i finish8(const Consts& k, __m128i lo, __m128i hi) {
    const __m128i r = _mm_packus_epi16(_mm_sra_epi16(lo, k.sh), _mm_sra_epi16(hi, k.sh));
    return _mm_min_epu8(_mm_max_epu8(r, k.mn), k.mx);
}

// Biased 32-bit sums (rounding included) of two halves into 8 clamped words.
inline __m128i finish16(const Consts& k, __m128i lo, __m128i hi) {
    const __m128i bias = _mm_set1_epi32(32768);
    lo = _mm_add_epi32(_mm_sra_epi32(lo, k.sh), bias);
    hi = _mm_add_epi32(_mm_sra_epi32(hi, k.sh), bias);
    const __m128i r = _mm_packus_epi32(lo, hi);
    return _mm_min_epu16(_mm_max_epu16(r, k.mn), k.mx);
}

inline __m128i biased(__m128i v) { return _mm_xor_si128(v, _mm_set1_epi16(int16_t(0x8000))); }

// A shuffle mask that gives 16-bit lane k the byte idx[k] (zero high byte).
inline __m128i byte_lanes(const int8_t (&idx)[8]) {
    alignas(16) int8_t m[16];
    for (int k = 0; k < 8; ++k) {
        m[2 * k] = idx[k];
        m[2 * k + 1] = int8_t(0x80);
    }
    return _mm_load_si128(reinterpret_cast<const __m128i*>(m));
}

// A shuffle mask that gives 32-bit lane k the words w[idx[k]], w[idx[k] + 1].
inline __m128i word_pairs(const int8_t (&idx)[4]) {
    alignas(16) int8_t m[16];
    for (int k = 0; k < 4; ++k)
        for (int h = 0; h < 2; ++h) {
            m[4 * k + 2 * h] = int8_t(2 * (idx[k] + h));
            m[4 * k + 2 * h + 1] = int8_t(2 * (idx[k] + h) + 1);
        }
    return _mm_load_si128(reinterpret_cast<const __m128i*>(m));
}

// The portable filter on what is left after the whole blocks.
inline void finish_rest(qlx_hchroma_filter_fn f, const qlx_hchroma_simd_t* b, uint8_t* d, const uint8_t* s,
                        int32_t n) {
    if (n <= 0) return;
    uint8_t* dp[8] = {d};
    const uint8_t* sp[8] = {s};
    f(dp, sp, n, b->portable);
}

// 2:1, 8 bits: 32 samples per block.
template <bool NT>
void down2_8(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    if (NT && !aligned(dst[0])) return down2_8<false>(dst, src, n, ctx);
    const auto* b = static_cast<const qlx_hchroma_simd_t*>(ctx);
    const Consts k(b);
    const __m128i low = _mm_set1_epi16(0x00FF);
    const uint8_t* x = src[0];
    uint8_t* d = dst[0];
    int32_t i = 0;
    auto half = [&](const uint8_t* p) {
        const __m128i a = load(p - 1), c = load(p + 1);  // x[2j-1], x[2j] ; x[2j+1], x[2j+2]
        __m128i s = _mm_add_epi16(k.rnd16, _mm_mullo_epi16(_mm_and_si128(a, low), k.t[0]));
        s = _mm_add_epi16(s, _mm_mullo_epi16(_mm_srli_epi16(a, 8), k.t[1]));
        s = _mm_add_epi16(s, _mm_mullo_epi16(_mm_and_si128(c, low), k.t[2]));
        return _mm_add_epi16(s, _mm_mullo_epi16(_mm_srli_epi16(c, 8), k.t[3]));
    };
    for (; i + 32 <= n; i += 32) store<NT>::put(d + i / 2, finish8(k, half(x + i), half(x + i + 16)));
    finish_rest(qlx_hchroma_filter_down2_8bit_c, b, d + i / 2, x + i, n - i);
}

// 2:1, deeper: 16 samples per block; adjacent sample pairs meet tap pairs.
template <bool NT>
void down2_16(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    if (NT && !aligned(dst[0])) return down2_16<false>(dst, src, n, ctx);
    const auto* b = static_cast<const qlx_hchroma_simd_t*>(ctx);
    const Consts k(b);
    const __m128i p01 = _mm_unpacklo_epi16(k.t[0], k.t[1]), p23 = _mm_unpacklo_epi16(k.t[2], k.t[3]);
    const uint8_t* x = src[0];
    uint8_t* d = dst[0];
    int32_t i = 0;
    auto quarter = [&](const uint8_t* p) {
        const __m128i a = biased(load(p - 2)), c = biased(load(p + 2));
        return _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(a, p01), _mm_madd_epi16(c, p23)), k.rnd32);
    };
    for (; i + 16 <= n; i += 16) {
        const uint8_t* p = x + 2 * i;
        store<NT>::put(d + i, finish16(k, quarter(p), quarter(p + 16)));
    }
    finish_rest(qlx_hchroma_filter_down2_16bit_c, b, d + i, x + 2 * i, n - i);
}

// 4:1, 8 bits: 64 samples per block; groups of four summed by pairs.
template <bool NT>
void down4_8(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    if (NT && !aligned(dst[0])) return down4_8<false>(dst, src, n, ctx);
    const auto* b = static_cast<const qlx_hchroma_simd_t*>(ctx);
    const Consts k(b);
    const __m128i t4 = _mm_unpacklo_epi32(_mm_unpacklo_epi16(k.t[0], k.t[1]), _mm_unpacklo_epi16(k.t[2], k.t[3]));
    const __m128i zero = _mm_setzero_si128();
    const uint8_t* x = src[0];
    uint8_t* d = dst[0];
    int32_t i = 0;
    auto four = [&](const uint8_t* p) {
        const __m128i v = load(p);
        const __m128i s = _mm_hadd_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(v, zero), t4),
                                         _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), t4));
        return _mm_sra_epi32(_mm_add_epi32(s, k.rnd32), k.sh);
    };
    for (; i + 64 <= n; i += 64) {
        const uint8_t* p = x + i;
        const __m128i lo = _mm_packs_epi32(four(p), four(p + 16));
        const __m128i hi = _mm_packs_epi32(four(p + 32), four(p + 48));
        store<NT>::put(d + i / 4, _mm_min_epu8(_mm_max_epu8(_mm_packus_epi16(lo, hi), k.mn), k.mx));
    }
    finish_rest(qlx_hchroma_filter_down4_8bit_c, b, d + i / 4, x + i, n - i);
}

// 4:1, deeper: 32 samples per block.
template <bool NT>
void down4_16(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    if (NT && !aligned(dst[0])) return down4_16<false>(dst, src, n, ctx);
    const auto* b = static_cast<const qlx_hchroma_simd_t*>(ctx);
    const Consts k(b);
    const __m128i t4 = _mm_unpacklo_epi32(_mm_unpacklo_epi16(k.t[0], k.t[1]), _mm_unpacklo_epi16(k.t[2], k.t[3]));
    const uint8_t* x = src[0];
    uint8_t* d = dst[0];
    int32_t i = 0;
    auto two = [&](const uint8_t* p) { return _mm_madd_epi16(biased(load(p)), t4); };
    for (; i + 32 <= n; i += 32) {
        const uint8_t* p = x + 2 * i;
        const __m128i lo = _mm_add_epi32(_mm_hadd_epi32(two(p), two(p + 16)), k.rnd32);
        const __m128i hi = _mm_add_epi32(_mm_hadd_epi32(two(p + 32), two(p + 48)), k.rnd32);
        store<NT>::put(d + i / 2, finish16(k, lo, hi));
    }
    finish_rest(qlx_hchroma_filter_down4_16bit_c, b, d + i / 2, x + 2 * i, n - i);
}

// 1:2, 8 bits: 8 samples per block, 16 outputs.  Lane k = 2j + p, tap t
// reads x[j - 2 + p + t] = byte j + p + t of x[-2 ..].
template <bool NT>
void up2_8(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    if (NT && !aligned(dst[0])) return up2_8<false>(dst, src, n, ctx);
    const auto* b = static_cast<const qlx_hchroma_simd_t*>(ctx);
    const Consts k(b);
    __m128i m[4];
    for (int t = 0; t < 4; ++t) {
        int8_t idx[8];
        for (int l = 0; l < 8; ++l) idx[l] = int8_t((l >> 1) + (l & 1) + t);
        m[t] = byte_lanes(idx);
    }
    const uint8_t* x = src[0];
    uint8_t* d = dst[0];
    int32_t i = 0;
    auto half = [&](const uint8_t* p) {
        const __m128i v = load8(p - 2);
        __m128i s = k.rnd16;
        for (int t = 0; t < 4; ++t) s = _mm_add_epi16(s, _mm_mullo_epi16(_mm_shuffle_epi8(v, m[t]), k.t[t]));
        return s;
    };
    for (; i + 8 <= n; i += 8) store<NT>::put(d + 2 * i, finish8(k, half(x + i), half(x + i + 4)));
    finish_rest(qlx_hchroma_filter_up2_8bit_c, b, d + 2 * i, x + i, n - i);
}

// 1:4, 8 bits: 4 samples per block, 16 outputs.  Lane k = 4j + p, tap t
// reads x[j - 2 + (p >= 2) + t].
template <bool NT>
void up4_8(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    if (NT && !aligned(dst[0])) return up4_8<false>(dst, src, n, ctx);
    const auto* b = static_cast<const qlx_hchroma_simd_t*>(ctx);
    const Consts k(b);
    __m128i m[2][4];
    for (int h = 0; h < 2; ++h)
        for (int t = 0; t < 4; ++t) {
            int8_t idx[8];
            for (int l = 0; l < 8; ++l) idx[l] = int8_t(2 * h + (l >> 2) + ((l & 3) >= 2 ? 1 : 0) + t);
            m[h][t] = byte_lanes(idx);
        }
    const uint8_t* x = src[0];
    uint8_t* d = dst[0];
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i v = load8(x + i - 2);
        __m128i s[2] = {k.rnd16, k.rnd16};
        for (int h = 0; h < 2; ++h)
            for (int t = 0; t < 4; ++t)
                s[h] = _mm_add_epi16(s[h], _mm_mullo_epi16(_mm_shuffle_epi8(v, m[h][t]), k.t[t]));
        store<NT>::put(d + 4 * i, finish8(k, s[0], s[1]));
    }
    finish_rest(qlx_hchroma_filter_up4_8bit_c, b, d + 4 * i, x + i, n - i);
}

// 1:L up, deeper: 8 / L samples per block, 8 outputs.  32-bit lane k = L j + p
// takes the sample pairs (x[j - 2 + (p >= L / 2)], +1) and (+2, +3).
template <int L, bool NT>
void up_16(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    if (NT && !aligned(dst[0])) return up_16<L, false>(dst, src, n, ctx);
    constexpr int32_t g = 8 / L;
    const auto* b = static_cast<const qlx_hchroma_simd_t*>(ctx);
    const Consts k(b);
    __m128i a[2], c[2];
    for (int h = 0; h < 2; ++h) {
        int8_t ia[4], ic[4];
        for (int l = 0; l < 4; ++l) {
            const int lane = 4 * h + l;
            ia[l] = int8_t(lane / L + (lane % L >= L / 2 ? 1 : 0));
            ic[l] = int8_t(ia[l] + 2);
        }
        a[h] = word_pairs(ia);
        c[h] = word_pairs(ic);
    }
    const __m128i p01[2] = {_mm_unpacklo_epi16(k.t[0], k.t[1]), _mm_unpackhi_epi16(k.t[0], k.t[1])};
    const __m128i p23[2] = {_mm_unpacklo_epi16(k.t[2], k.t[3]), _mm_unpackhi_epi16(k.t[2], k.t[3])};
    const uint8_t* x = src[0];
    uint8_t* d = dst[0];
    int32_t i = 0;
    for (; i + g <= n; i += g) {
        const uint8_t* p = x + 2 * (i - 2);
        // x[i - 2 .. i + g + 1] and no further: 8 words for 1:2, 6 for 1:4.
        const __m128i v = biased(L == 2 ? load(p) : _mm_unpacklo_epi64(load8(p), _mm_loadu_si32(p + 8)));
        __m128i s[2];
        for (int h = 0; h < 2; ++h)
            s[h] = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi8(v, a[h]), p01[h]),
                                               _mm_madd_epi16(_mm_shuffle_epi8(v, c[h]), p23[h])),
                                 k.rnd32);
        store<NT>::put(d + 2 * L * i, finish16(k, s[0], s[1]));
    }
    finish_rest(L == 2 ? qlx_hchroma_filter_up2_16bit_c : qlx_hchroma_filter_up4_16bit_c, b, d + 2 * L * i,
                x + 2 * i, n - i);
}
template <bool NT>
void up2_16(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    up_16<2, NT>(dst, src, n, ctx);
}
template <bool NT>
void up4_16(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    up_16<4, NT>(dst, src, n, ctx);
}

}  // namespace

// Each family's filter pair and wrapper pair: the wrappers give the SIMD
// block to the main filter and its portable block to the short-row filter.
#define QLX_HCHROMA_SSE(name, body, driver, reach, s1, s2, g, group)                                       \
    void qlx_hchroma_filter_##name##_sse(uint8_t* const* d, const uint8_t* const* s, int32_t n,            \
                                         const void* c) {                                                  \
        body<false>(d, s, n, c);                                                                           \
    }                                                                                                      \
    void qlx_hchroma_filter_##name##_sse_nt(uint8_t* const* d, const uint8_t* const* s, int32_t n,         \
                                            const void* c) {                                               \
        body<true>(d, s, n, c);                                                                            \
    }                                                                                                      \
    void qlx_hchroma_##name##_sse(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {  \
        driver(d, s, n, c, reach, s1, s2, qlx_hchroma_filter_##name##_sse, qlx_hchroma_filter_##name##_c, \
               static_cast<const qlx_hchroma_simd_t*>(c)->portable, g, group);                            \
    }                                                                                                      \
    void qlx_hchroma_##name##_sse_nt(uint8_t* const* d, const uint8_t* const* s, int32_t n,                \
                                     const void* c) {                                                      \
        driver(d, s, n, c, reach, s1, s2, qlx_hchroma_filter_##name##_sse_nt,                             \
               qlx_hchroma_filter_##name##_c, static_cast<const qlx_hchroma_simd_t*>(c)->portable, g,     \
               group);                                                                                     \
    }
QLX_HCHROMA_SSE(down2_8bit, down2_8, qlx_run_padded_row_8, 2, 0, 1, 32, 2)
QLX_HCHROMA_SSE(down2_16bit, down2_16, qlx_run_padded_row_16, 1, 0, 0, 16, 2)
QLX_HCHROMA_SSE(down4_8bit, down4_8, qlx_run_padded_row_8, 4, 0, 2, 64, 4)
QLX_HCHROMA_SSE(down4_16bit, down4_16, qlx_run_padded_row_16, 4, 0, 1, 32, 4)
QLX_HCHROMA_SSE(up2_8bit, up2_8, qlx_run_padded_row_8, 2, 1, 0, 8, 1)
QLX_HCHROMA_SSE(up2_16bit, up2_16, qlx_run_padded_row_16, 2, 2, 0, 4, 1)
QLX_HCHROMA_SSE(up4_8bit, up4_8, qlx_run_padded_row_8, 3, 2, 0, 4, 1)
QLX_HCHROMA_SSE(up4_16bit, up4_16, qlx_run_padded_row_16, 2, 3, 0, 2, 1)
#undef QLX_HCHROMA_SSE

}  // namespace qlx::sse
