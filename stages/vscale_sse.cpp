// SSE kernels of the vertical scaler: 16 columns per step at 8 bits (SSE2),
// 8 above (SSE4.1; full 16-bit samples split as x >> 1 and x & 1).
#include "kernels/simd/simd_sse.h"

#define QLX_VSCALE_SPLIT 1
#include "stages/vscale_body.h"

namespace qlx::sse {
namespace {

// 16 columns per step, one tap pair at a time: the two rows' bytes
// widened to 16 bits, interleaved and multiplied-and-added with the pair
// into four 32-bit sums of 4 columns each.  A phase's positive taps can sum
// past 128, so the sum plus rounding may leave the signed 16-bit range.
template <bool NT>
void vscale_8bit(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* record) {
    const auto* b = static_cast<const qlx_vscale_simd_t*>(record);
    __m128i pairs[4];
    for (int i = 0; i < 4; ++i) pairs[i] = _mm_unpacklo_epi16(load(b->taps[2 * i]), load(b->taps[2 * i + 1]));
    const __m128i rnd = _mm_unpacklo_epi16(load(b->rounding), _mm_setzero_si128());
    const __m128i sh = load8(&b->shift);
    const __m128i mn = load(b->min8), top = load(b->top8);
    const __m128i z = _mm_setzero_si128();
    uint8_t* d = dst[0];
    for (int32_t x = 0; x < n; x += 16) {
        __m128i s0 = rnd, s1 = rnd, s2 = rnd, s3 = rnd;
        for (int i = 0; i < 4; ++i) {
            const __m128i a = load(src[2 * i] + x), c = load(src[2 * i + 1] + x);
            const __m128i lo = _mm_unpacklo_epi8(a, c), hi = _mm_unpackhi_epi8(a, c);  // a0 c0 a1 c1 ...
            s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, z), pairs[i]));
            s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, z), pairs[i]));
            s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, z), pairs[i]));
            s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, z), pairs[i]));
        }
        const __m128i w0 = _mm_packs_epi32(_mm_sra_epi32(s0, sh), _mm_sra_epi32(s1, sh));
        const __m128i w1 = _mm_packs_epi32(_mm_sra_epi32(s2, sh), _mm_sra_epi32(s3, sh));
        __m128i r = _mm_packus_epi16(w0, w1);
        r = _mm_subs_epu8(_mm_adds_epu8(_mm_max_epu8(r, mn), top), top);
        store<NT>::put(d + x, r);
    }
}

}  // namespace

void qlx_vscale_8bit_sse(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {
    vscale_8bit<false>(d, s, n, c);
}
void qlx_vscale_8bit_sse_nt(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {
    vscale_8bit<true>(d, s, n, c);
}

}  // namespace qlx::sse
