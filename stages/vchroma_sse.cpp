// SSE kernels of the vertical chroma filter: 16 pixels per step at 8 bits
// (SSE2, sums in 16-bit lanes), 8 pixels per step above (SSE4.1, biased
// samples, tap pairs multiplied and added into 32-bit lanes).
#include <immintrin.h>

#include "stages/vchroma.h"
#include "kernels/simd/simd_sse.h"

namespace qlx::sse {
namespace {

template <int Taps, bool NT>
void vchroma_8bit(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto* b = static_cast<const qlx_vchroma_simd_t*>(ctx);
    __m128i c[Taps];
    for (int k = 0; k < Taps; ++k) c[k] = load(b->taps[k]);
    const __m128i rnd = load(b->rounding);
    const __m128i sh = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&b->shift));
    const __m128i mn = load(b->min), mx = load(b->max);
    const __m128i zero = _mm_setzero_si128();
    uint8_t* d = dst[0];
    for (int32_t x = 0; x < n; x += 16) {
        __m128i lo = rnd, hi = rnd;
        for (int k = 0; k < Taps; ++k) {
            const __m128i v = load(src[k] + x);
            lo = _mm_add_epi16(lo, _mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), c[k]));
            hi = _mm_add_epi16(hi, _mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), c[k]));
        }
        __m128i r = _mm_packus_epi16(_mm_sra_epi16(lo, sh), _mm_sra_epi16(hi, sh));
        r = _mm_min_epu8(_mm_max_epu8(r, mn), mx);
        store<NT>::put(d + x, r);
    }
}

template <int Taps, bool NT>
void vchroma_16bit(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto* b = static_cast<const qlx_vchroma_simd_t*>(ctx);
    const __m128i rnd16 = load(b->rounding);
    const __m128i p01 = _mm_unpacklo_epi16(load(b->taps[0]), load(b->taps[1]));
    // Three taps: the third pair is the third tap beside the rounding under
    // a coefficient of 1.
    const __m128i p23 = Taps == 4 ? _mm_unpacklo_epi16(load(b->taps[2]), load(b->taps[3]))
                                  : _mm_unpacklo_epi16(load(b->taps[2]), _mm_set1_epi16(1));
    const __m128i rnd32 = _mm_unpacklo_epi16(rnd16, _mm_setzero_si128());
    const __m128i sh = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&b->shift));
    const __m128i mn = load(b->min), mx = load(b->max);
    const __m128i bias16 = _mm_set1_epi16(int16_t(0x8000));
    const __m128i bias32 = _mm_set1_epi32(32768);
    uint8_t* d = dst[0];
    for (int32_t x = 0; x < n; x += 8) {
        const ptrdiff_t o = ptrdiff_t(x) * 2;
        const __m128i r0 = _mm_xor_si128(load(src[0] + o), bias16);
        const __m128i r1 = _mm_xor_si128(load(src[1] + o), bias16);
        const __m128i r2 = _mm_xor_si128(load(src[2] + o), bias16);
        const __m128i r3 = Taps == 4 ? _mm_xor_si128(load(src[3] + o), bias16) : rnd16;
        __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(r0, r1), p01),
                                   _mm_madd_epi16(_mm_unpacklo_epi16(r2, r3), p23));
        __m128i hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(r0, r1), p01),
                                   _mm_madd_epi16(_mm_unpackhi_epi16(r2, r3), p23));
        if constexpr (Taps == 4) {
            lo = _mm_add_epi32(lo, rnd32);
            hi = _mm_add_epi32(hi, rnd32);
        }
        lo = _mm_add_epi32(_mm_sra_epi32(lo, sh), bias32);
        hi = _mm_add_epi32(_mm_sra_epi32(hi, sh), bias32);
        __m128i r = _mm_packus_epi32(lo, hi);
        r = _mm_min_epu16(_mm_max_epu16(r, mn), mx);
        store<NT>::put(d + o, r);
    }
}

}  // namespace

#define QLX_VCHROMA_SSE(name, body)                                                       \
    void name(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) { \
        body(d, s, n, c);                                                                 \
    }
QLX_VCHROMA_SSE(qlx_vchroma_4tap_8bit_sse, (vchroma_8bit<4, false>))
QLX_VCHROMA_SSE(qlx_vchroma_4tap_8bit_sse_nt, (vchroma_8bit<4, true>))
QLX_VCHROMA_SSE(qlx_vchroma_3tap_8bit_sse, (vchroma_8bit<3, false>))
QLX_VCHROMA_SSE(qlx_vchroma_3tap_8bit_sse_nt, (vchroma_8bit<3, true>))
QLX_VCHROMA_SSE(qlx_vchroma_4tap_16bit_sse, (vchroma_16bit<4, false>))
QLX_VCHROMA_SSE(qlx_vchroma_4tap_16bit_sse_nt, (vchroma_16bit<4, true>))
QLX_VCHROMA_SSE(qlx_vchroma_3tap_16bit_sse, (vchroma_16bit<3, false>))
QLX_VCHROMA_SSE(qlx_vchroma_3tap_16bit_sse_nt, (vchroma_16bit<3, true>))
#undef QLX_VCHROMA_SSE

}  // namespace qlx::sse
