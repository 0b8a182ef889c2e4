// SSE kernels of the brightness stage.  8 bits (SSE2): widen to 16-bit
// lanes, add the offset, pack with unsigned saturation.  16 bits (SSE4.1):
// widen to 32-bit lanes, add, pack with unsigned saturation, then clamp at
// 2^depth - 1 by a saturating add and subtract of the bias.  Both write 8
// bytes per step with ordinary stores, so one function serves both members.
#include <immintrin.h>

#include "stages/brightness.h"

namespace qlx::sse {

void qlx_brightness_8bit_sse(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto* p = static_cast<const qlx_brightness_params_t*>(ctx);
    const __m128i off = _mm_set1_epi16(int16_t(int8_t(p->offset & 0xff)));
    const __m128i zero = _mm_setzero_si128();
    const uint8_t* s = src[0];
    uint8_t* d = dst[0];
    for (int32_t x = 0; x + 8 <= n; x += 8) {
        const __m128i c = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + x)), zero);
        const __m128i v = _mm_add_epi16(c, off);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(v, v));
    }
}

void qlx_brightness_16bit_sse(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto* p = static_cast<const qlx_brightness_params_t*>(ctx);
    const __m128i off = _mm_set1_epi32(p->offset);
    const __m128i bias = _mm_set1_epi16(int16_t(p->limit));
    const uint8_t* s = src[0];
    uint8_t* d = dst[0];
    for (int32_t x = 0; x + 4 <= n; x += 4) {
        const __m128i c = _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 2 * x)));
        const __m128i v = _mm_add_epi32(c, off);
        __m128i r = _mm_packus_epi32(v, v);
        r = _mm_subs_epu16(_mm_adds_epu16(r, bias), bias);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 2 * x), r);
    }
}

}  // namespace qlx::sse
