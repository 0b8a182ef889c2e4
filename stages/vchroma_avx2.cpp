// AVX2 kernels of the vertical chroma filter: 32 pixels per step at 8 bits
// (sums in 16-bit lanes), 16 pixels per step above (biased samples, tap
// pairs multiplied and added into 32-bit lanes).  Unpacking and packing work
// within 128-bit lanes in matching pairs, so pixel order is kept.
#include <immintrin.h>

#include "stages/vchroma.h"
#include "kernels/simd/simd_avx2.h"

namespace qlx::avx2 {
namespace {

template <int Taps, bool NT>
void vchroma_8bit(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto* b = static_cast<const qlx_vchroma_simd_t*>(ctx);
    __m256i c[Taps];
    for (int k = 0; k < Taps; ++k) c[k] = load(b->taps[k]);
    const __m256i rnd = load(b->rounding);
    const __m128i sh = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&b->shift));
    const __m256i mn = load(b->min), mx = load(b->max);
    const __m256i zero = _mm256_setzero_si256();
    uint8_t* d = dst[0];
    for (int32_t x = 0; x < n; x += 32) {
        __m256i lo = rnd, hi = rnd;
        for (int k = 0; k < Taps; ++k) {
            const __m256i v = load(src[k] + x);
            lo = _mm256_add_epi16(lo, _mm256_mullo_epi16(_mm256_unpacklo_epi8(v, zero), c[k]));
            hi = _mm256_add_epi16(hi, _mm256_mullo_epi16(_mm256_unpackhi_epi8(v, zero), c[k]));
        }
        __m256i r = _mm256_packus_epi16(_mm256_sra_epi16(lo, sh), _mm256_sra_epi16(hi, sh));
        r = _mm256_min_epu8(_mm256_max_epu8(r, mn), mx);
        store<NT>::put(d + x, r);
    }
}

template <int Taps, bool NT>
void vchroma_16bit(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto* b = static_cast<const qlx_vchroma_simd_t*>(ctx);
    const __m256i rnd16 = load(b->rounding);
    const __m256i p01 = _mm256_unpacklo_epi16(load(b->taps[0]), load(b->taps[1]));
    // Three taps: the third pair is the third tap beside the rounding under
    // a coefficient of 1.
    const __m256i p23 = Taps == 4 ? _mm256_unpacklo_epi16(load(b->taps[2]), load(b->taps[3]))
                                  : _mm256_unpacklo_epi16(load(b->taps[2]), _mm256_set1_epi16(1));
    const __m256i rnd32 = _mm256_unpacklo_epi16(rnd16, _mm256_setzero_si256());
    const __m128i sh = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&b->shift));
    const __m256i mn = load(b->min), mx = load(b->max);
    const __m256i bias16 = _mm256_set1_epi16(int16_t(0x8000));
    const __m256i bias32 = _mm256_set1_epi32(32768);
    uint8_t* d = dst[0];
    for (int32_t x = 0; x < n; x += 16) {
        const ptrdiff_t o = ptrdiff_t(x) * 2;
        const __m256i r0 = _mm256_xor_si256(load(src[0] + o), bias16);
        const __m256i r1 = _mm256_xor_si256(load(src[1] + o), bias16);
        const __m256i r2 = _mm256_xor_si256(load(src[2] + o), bias16);
        const __m256i r3 = Taps == 4 ? _mm256_xor_si256(load(src[3] + o), bias16) : rnd16;
        __m256i lo = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(r0, r1), p01),
                                   _mm256_madd_epi16(_mm256_unpacklo_epi16(r2, r3), p23));
        __m256i hi = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(r0, r1), p01),
                                   _mm256_madd_epi16(_mm256_unpackhi_epi16(r2, r3), p23));
        if constexpr (Taps == 4) {
            lo = _mm256_add_epi32(lo, rnd32);
            hi = _mm256_add_epi32(hi, rnd32);
        }
        lo = _mm256_add_epi32(_mm256_sra_epi32(lo, sh), bias32);
        hi = _mm256_add_epi32(_mm256_sra_epi32(hi, sh), bias32);
        __m256i r = _mm256_packus_epi32(lo, hi);
        r = _mm256_min_epu16(_mm256_max_epu16(r, mn), mx);
        store<NT>::put(d + o, r);
    }
}

}  // namespace

#define QLX_VCHROMA_AVX2(name, body)                                                       \
    void name(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) { \
        body(d, s, n, c);                                                                 \
    }
QLX_VCHROMA_AVX2(qlx_vchroma_4tap_8bit_avx2, (vchroma_8bit<4, false>))
QLX_VCHROMA_AVX2(qlx_vchroma_4tap_8bit_avx2_nt, (vchroma_8bit<4, true>))
QLX_VCHROMA_AVX2(qlx_vchroma_3tap_8bit_avx2, (vchroma_8bit<3, false>))
QLX_VCHROMA_AVX2(qlx_vchroma_3tap_8bit_avx2_nt, (vchroma_8bit<3, true>))
QLX_VCHROMA_AVX2(qlx_vchroma_4tap_16bit_avx2, (vchroma_16bit<4, false>))
QLX_VCHROMA_AVX2(qlx_vchroma_4tap_16bit_avx2_nt, (vchroma_16bit<4, true>))
QLX_VCHROMA_AVX2(qlx_vchroma_3tap_16bit_avx2, (vchroma_16bit<3, false>))
QLX_VCHROMA_AVX2(qlx_vchroma_3tap_16bit_avx2_nt, (vchroma_16bit<3, true>))
#undef QLX_VCHROMA_AVX2

}  // namespace qlx::avx2
