// SSE kernels of the sharpness stage: four outputs per step.  The three
// column sums of each step are formed once, in 32-bit lanes, from the
// samples at k - 1, k and k + 1 of the three rows; d = 9c - S and d x g are
// exact in 32 bits for every depth up to 16.  Results are packed with
// unsigned saturation and clamped at 2^depth - 1 by a saturating add and
// subtract of the bias lanes.  Both members write 4 or 8 bytes per step
// with ordinary stores, so one function serves both.
#include <immintrin.h>

#include <cstddef>
#include <cstring>

#include "stages/sharpness.h"

namespace qlx::sse {
namespace {

inline __m128i load4_u8(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(v));
}
inline __m128i load4_u16(const uint8_t* p) {
    return _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

template <int Bytes>
void sharpen3x3(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto* b = static_cast<const qlx_sharpen_simd_t*>(ctx);
    const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b->gain));
    const __m128i bias = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b->bias));
    const __m128i nine = _mm_set1_epi32(9);
    auto load = [](const uint8_t* row, int32_t k) {
        return Bytes == 1 ? load4_u8(row + k) : load4_u16(row + 2 * ptrdiff_t(k));
    };
    for (int32_t k = 0; k + 4 <= n; k += 4) {
        __m128i s = _mm_setzero_si128();
        for (int r = 0; r < 3; ++r) {
            const __m128i col = _mm_add_epi32(_mm_add_epi32(load(src[r], k - 1), load(src[r], k)),
                                              load(src[r], k + 1));
            s = _mm_add_epi32(s, col);
        }
        const __m128i c = load(src[1], k);
        const __m128i d = _mm_sub_epi32(_mm_mullo_epi32(c, nine), s);
        const __m128i y = _mm_add_epi32(c, _mm_srai_epi32(_mm_mullo_epi32(d, g), 8));
        const __m128i w = _mm_subs_epu16(_mm_adds_epu16(_mm_packus_epi32(y, y), bias), bias);
        if constexpr (Bytes == 1) {
            const int32_t v = _mm_cvtsi128_si32(_mm_packus_epi16(w, w));
            std::memcpy(dst[0] + k, &v, 4);
        } else {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst[0] + 2 * ptrdiff_t(k)), w);
        }
    }
}

}  // namespace

void qlx_sharpen3x3_8bit_sse(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    sharpen3x3<1>(dst, src, n, ctx);
}
void qlx_sharpen3x3_16bit_sse(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    sharpen3x3<2>(dst, src, n, ctx);
}

void qlx_sharpen_8bit_sse(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto* b = static_cast<const qlx_sharpen_simd_t*>(ctx);
    qlx_run_sharpen_row_8(dst, src, n, ctx, b->params, qlx_sharpen3x3_8bit_sse, qlx_sharpen3x3_8bit_c);
}
void qlx_sharpen_16bit_sse(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto* b = static_cast<const qlx_sharpen_simd_t*>(ctx);
    qlx_run_sharpen_row_16(dst, src, n, ctx, b->params, qlx_sharpen3x3_16bit_sse, qlx_sharpen3x3_16bit_c);
}

}  // namespace qlx::sse
