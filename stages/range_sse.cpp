// SSE kernels of the range and depth stage.  Fixed point with a 16-bit
// side: the 32-bit product c x K from the low and high halves of the 16 x 16
// multiply, plus O, shifted arithmetically and packed with unsigned
// saturation.  Fixed point 8 to 8 bits, in 16-bit lanes (SSE2): d = c -
// black saturating, multiply-high of d x 256 by K, R >> 8, shift by s - 8.
// Floating point: 32-bit floats, rounding to nearest even.
#include <immintrin.h>

#include "stages/range.h"
#include "kernels/simd/simd_sse.h"

namespace qlx::sse {
namespace {

struct Fix {
    __m128i k, o, lo, hi;
    __m128i sh;
    explicit Fix(const qlx_range_simd_fix_t* b)
        : k(load(b->scale)), o(load(b->offset)), lo(load(b->clip_min)), hi(load(b->clip_max)), sh(load(b->shift)) {}
    // Eight 16-bit samples to eight clamped 16-bit codes.
    __m128i map(__m128i c) const {
        const __m128i pl = _mm_mullo_epi16(c, k), ph = _mm_mulhi_epu16(c, k);
        const __m128i a = _mm_sra_epi32(_mm_add_epi32(_mm_unpacklo_epi16(pl, ph), o), sh);
        const __m128i b = _mm_sra_epi32(_mm_add_epi32(_mm_unpackhi_epi16(pl, ph), o), sh);
        return _mm_min_epu16(_mm_max_epu16(_mm_packus_epi32(a, b), lo), hi);
    }
};

struct Flt {
    __m128i lo, hi;
    __m128 g, f;
    explicit Flt(const qlx_range_simd_flt_t* b)
        : lo(load(b->clip_min)), hi(load(b->clip_max)), g(_mm_loadu_ps(b->gain)), f(_mm_loadu_ps(b->bias)) {}
    __m128i four(__m128i c32) const {
        return _mm_cvtps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(c32), g), f));
    }
    // Eight 16-bit samples to eight clamped 16-bit codes.
    __m128i map(__m128i c) const {
        const __m128i zero = _mm_setzero_si128();
        const __m128i r = _mm_packus_epi32(four(_mm_unpacklo_epi16(c, zero)), four(_mm_unpackhi_epi16(c, zero)));
        return _mm_min_epu16(_mm_max_epu16(r, lo), hi);
    }
};

template <typename M, int In, int Out, bool NT>
void range_sse(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const M& m) {
    const uint8_t* s = src[0];
    uint8_t* d = dst[0];
    if constexpr (In == 8 && Out == 16) {
        for (int32_t x = 0; x < n; x += 8) store<NT>::put(d + 2 * x, m.map(_mm_cvtepu8_epi16(load8(s + x))));
    } else if constexpr (In == 16 && Out == 16) {
        for (int32_t x = 0; x < n; x += 8) store<NT>::put(d + 2 * x, m.map(load(s + 2 * x)));
    } else if constexpr (In == 16 && Out == 8) {
        for (int32_t x = 0; x < n; x += 16)
            store<NT>::put(d + x, _mm_packus_epi16(m.map(load(s + 2 * x)), m.map(load(s + 2 * x + 16))));
    } else {
        const __m128i zero = _mm_setzero_si128();
        for (int32_t x = 0; x < n; x += 16) {
            const __m128i v = load(s + x);
            store<NT>::put(d + x, _mm_packus_epi16(m.map(_mm_unpacklo_epi8(v, zero)), m.map(_mm_unpackhi_epi8(v, zero))));
        }
    }
}

// 8 to 8 bits in fixed point, 16 samples per step, SSE2 only.
template <bool NT>
void range_8to8_fix(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto* b = static_cast<const qlx_range_simd_fix_t*>(ctx);
    const __m128i black = load(b->in_black), out = load(b->out_black), k = load(b->scale);
    const __m128i r8 = _mm_srli_epi16(load(b->rounding), 8);
    const __m128i sh = _mm_sub_epi64(load(b->shift), _mm_set_epi64x(0, 8));
    const __m128i lo = load(b->clip_min), hi = load(b->clip_max);
    const __m128i zero = _mm_setzero_si128();
    auto map = [&](__m128i c) {
        const __m128i dd = _mm_slli_epi16(_mm_subs_epu16(c, black), 8);
        __m128i y = _mm_srl_epi16(_mm_adds_epu16(_mm_mulhi_epu16(dd, k), r8), sh);
        y = _mm_adds_epi16(y, out);
        return _mm_max_epi16(_mm_min_epi16(y, hi), lo);
    };
    const uint8_t* s = src[0];
    uint8_t* d = dst[0];
    for (int32_t x = 0; x < n; x += 16) {
        const __m128i v = load(s + x);
        store<NT>::put(d + x, _mm_packus_epi16(map(_mm_unpacklo_epi8(v, zero)), map(_mm_unpackhi_epi8(v, zero))));
    }
}

template <int In, int Out, bool NT>
void fix(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    range_sse<Fix, In, Out, NT>(dst, src, n, Fix(static_cast<const qlx_range_simd_fix_t*>(ctx)));
}
template <int In, int Out, bool NT>
void flt(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    range_sse<Flt, In, Out, NT>(dst, src, n, Flt(static_cast<const qlx_range_simd_flt_t*>(ctx)));
}

}  // namespace

#define QLX_RANGE_SSE(name, body)                                                      \
    void name(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) { \
        body(d, s, n, c);                                                              \
    }
QLX_RANGE_SSE(qlx_range_8to8_fix_sse, range_8to8_fix<false>)
QLX_RANGE_SSE(qlx_range_8to8_fix_sse_nt, range_8to8_fix<true>)
QLX_RANGE_SSE(qlx_range_8to8_flt_sse, (flt<8, 8, false>))
QLX_RANGE_SSE(qlx_range_8to8_flt_sse_nt, (flt<8, 8, true>))
QLX_RANGE_SSE(qlx_range_8to16_fix_sse, (fix<8, 16, false>))
QLX_RANGE_SSE(qlx_range_8to16_fix_sse_nt, (fix<8, 16, true>))
QLX_RANGE_SSE(qlx_range_8to16_flt_sse, (flt<8, 16, false>))
QLX_RANGE_SSE(qlx_range_8to16_flt_sse_nt, (flt<8, 16, true>))
QLX_RANGE_SSE(qlx_range_16to8_fix_sse, (fix<16, 8, false>))
QLX_RANGE_SSE(qlx_range_16to8_fix_sse_nt, (fix<16, 8, true>))
QLX_RANGE_SSE(qlx_range_16to8_flt_sse, (flt<16, 8, false>))
QLX_RANGE_SSE(qlx_range_16to8_flt_sse_nt, (flt<16, 8, true>))
QLX_RANGE_SSE(qlx_range_16to16_fix_sse, (fix<16, 16, false>))
QLX_RANGE_SSE(qlx_range_16to16_fix_sse_nt, (fix<16, 16, true>))
QLX_RANGE_SSE(qlx_range_16to16_flt_sse, (flt<16, 16, false>))
QLX_RANGE_SSE(qlx_range_16to16_flt_sse_nt, (flt<16, 16, true>))
#undef QLX_RANGE_SSE

}  // namespace qlx::sse
