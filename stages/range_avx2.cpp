// AVX2 kernels of the range and depth stage (the arithmetic of the SSE
// kernels on 256-bit vectors; 16-bit results packed to bytes are put back in
// order with a lane permute).  Fixed point with a 16-bit
// side: the 32-bit product c x K from the low and high halves of the 16 x 16
// multiply, plus O, shifted arithmetically and packed with unsigned
// saturation.  Fixed point 8 to 8 bits, in 16-bit lanes (SSE2): d = c -
// black saturating, multiply-high of d x 256 by K, R >> 8, shift by s - 8.
// Floating point: 32-bit floats, rounding to nearest even.
#include <immintrin.h>

#include "stages/range.h"
#include "kernels/simd/simd_avx2.h"

namespace qlx::avx2 {
namespace {

struct Fix {
    __m256i k, o, lo, hi;
    __m128i sh;
    explicit Fix(const qlx_range_simd_fix_t* b)
        : k(load(b->scale)), o(load(b->offset)), lo(load(b->clip_min)), hi(load(b->clip_max)), sh(load16(b->shift)) {}
    // Sixteen 16-bit samples to sixteen clamped 16-bit codes.
    __m256i map(__m256i c) const {
        const __m256i pl = _mm256_mullo_epi16(c, k), ph = _mm256_mulhi_epu16(c, k);
        const __m256i a = _mm256_sra_epi32(_mm256_add_epi32(_mm256_unpacklo_epi16(pl, ph), o), sh);
        const __m256i b = _mm256_sra_epi32(_mm256_add_epi32(_mm256_unpackhi_epi16(pl, ph), o), sh);
        return _mm256_min_epu16(_mm256_max_epu16(_mm256_packus_epi32(a, b), lo), hi);
    }
};

struct Flt {
    __m256i lo, hi;
    __m256 g, f;
    explicit Flt(const qlx_range_simd_flt_t* b)
        : lo(load(b->clip_min)), hi(load(b->clip_max)), g(_mm256_loadu_ps(b->gain)), f(_mm256_loadu_ps(b->bias)) {}
    __m256i four(__m256i c32) const {
        return _mm256_cvtps_epi32(_mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(c32), g), f));
    }
    // Sixteen 16-bit samples to sixteen clamped 16-bit codes.
    __m256i map(__m256i c) const {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i r =
            _mm256_packus_epi32(four(_mm256_unpacklo_epi16(c, zero)), four(_mm256_unpackhi_epi16(c, zero)));
        return _mm256_min_epu16(_mm256_max_epu16(r, lo), hi);
    }
};

template <typename M, int In, int Out, bool NT>
void range_simd(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const M& m) {
    const uint8_t* s = src[0];
    uint8_t* d = dst[0];
    if constexpr (In == 8 && Out == 16) {
        for (int32_t x = 0; x < n; x += 16) store<NT>::put(d + 2 * x, m.map(_mm256_cvtepu8_epi16(load16(s + x))));
    } else if constexpr (In == 16 && Out == 16) {
        for (int32_t x = 0; x < n; x += 16) store<NT>::put(d + 2 * x, m.map(load(s + 2 * x)));
    } else if constexpr (In == 16 && Out == 8) {
        for (int32_t x = 0; x < n; x += 32) {
            const __m256i r = _mm256_packus_epi16(m.map(load(s + 2 * x)), m.map(load(s + 2 * x + 32)));
            store<NT>::put(d + x, _mm256_permute4x64_epi64(r, 0xD8));
        }
    } else {
        const __m256i zero = _mm256_setzero_si256();
        for (int32_t x = 0; x < n; x += 32) {
            const __m256i v = load(s + x);
            const __m256i lo = m.map(_mm256_unpacklo_epi8(v, zero)), hi = m.map(_mm256_unpackhi_epi8(v, zero));
            store<NT>::put(d + x, _mm256_packus_epi16(lo, hi));
        }
    }
}

// 8 to 8 bits in fixed point, 32 samples per step.
template <bool NT>
void range_8to8_fix(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto* b = static_cast<const qlx_range_simd_fix_t*>(ctx);
    const __m256i black = load(b->in_black), out = load(b->out_black), k = load(b->scale);
    const __m256i r8 = _mm256_srli_epi16(load(b->rounding), 8);
    const __m128i sh = _mm_sub_epi64(load16(b->shift), _mm_set_epi64x(0, 8));
    const __m256i lo = load(b->clip_min), hi = load(b->clip_max);
    const __m256i zero = _mm256_setzero_si256();
    auto map = [&](__m256i c) {
        const __m256i dd = _mm256_slli_epi16(_mm256_subs_epu16(c, black), 8);
        __m256i y = _mm256_srl_epi16(_mm256_adds_epu16(_mm256_mulhi_epu16(dd, k), r8), sh);
        y = _mm256_adds_epi16(y, out);
        return _mm256_max_epi16(_mm256_min_epi16(y, hi), lo);
    };
    const uint8_t* s = src[0];
    uint8_t* d = dst[0];
    for (int32_t x = 0; x < n; x += 32) {
        const __m256i v = load(s + x);
        const __m256i lo = map(_mm256_unpacklo_epi8(v, zero)), hi = map(_mm256_unpackhi_epi8(v, zero));
        store<NT>::put(d + x, _mm256_packus_epi16(lo, hi));
    }
}

template <int In, int Out, bool NT>
void fix(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    range_simd<Fix, In, Out, NT>(dst, src, n, Fix(static_cast<const qlx_range_simd_fix_t*>(ctx)));
}
template <int In, int Out, bool NT>
void flt(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    range_simd<Flt, In, Out, NT>(dst, src, n, Flt(static_cast<const qlx_range_simd_flt_t*>(ctx)));
}

}  // namespace

#define QLX_RANGE_AVX2(name, body)                                                      \
    void name(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) { \
        body(d, s, n, c);                                                              \
    }
QLX_RANGE_AVX2(qlx_range_8to8_fix_avx2, range_8to8_fix<false>)
QLX_RANGE_AVX2(qlx_range_8to8_fix_avx2_nt, range_8to8_fix<true>)
QLX_RANGE_AVX2(qlx_range_8to8_flt_avx2, (flt<8, 8, false>))
QLX_RANGE_AVX2(qlx_range_8to8_flt_avx2_nt, (flt<8, 8, true>))
QLX_RANGE_AVX2(qlx_range_8to16_fix_avx2, (fix<8, 16, false>))
QLX_RANGE_AVX2(qlx_range_8to16_fix_avx2_nt, (fix<8, 16, true>))
QLX_RANGE_AVX2(qlx_range_8to16_flt_avx2, (flt<8, 16, false>))
QLX_RANGE_AVX2(qlx_range_8to16_flt_avx2_nt, (flt<8, 16, true>))
QLX_RANGE_AVX2(qlx_range_16to8_fix_avx2, (fix<16, 8, false>))
QLX_RANGE_AVX2(qlx_range_16to8_fix_avx2_nt, (fix<16, 8, true>))
QLX_RANGE_AVX2(qlx_range_16to8_flt_avx2, (flt<16, 8, false>))
QLX_RANGE_AVX2(qlx_range_16to8_flt_avx2_nt, (flt<16, 8, true>))
QLX_RANGE_AVX2(qlx_range_16to16_fix_avx2, (fix<16, 16, false>))
QLX_RANGE_AVX2(qlx_range_16to16_fix_avx2_nt, (fix<16, 16, true>))
QLX_RANGE_AVX2(qlx_range_16to16_flt_avx2, (flt<16, 16, false>))
QLX_RANGE_AVX2(qlx_range_16to16_flt_avx2_nt, (flt<16, 16, true>))
#undef QLX_RANGE_AVX2

}  // namespace qlx::avx2
