#include <immintrin.h>

#include "kernels/repack/yuv422_10_16.h"
#include "kernels/simd/simd_avx2.h"

namespace qlx::avx2 {
namespace {

// One register of two groups (one per 128-bit lane) -> its lumas, six words
// in dwords 0..2 of each lane, and its chroma, U of both groups in dwords
// 0..2 and V in dwords 3..5.
struct two_groups {
    __m256i y, uv;
};

inline two_groups unpack_two(__m256i w) {
    const __m256i m = _mm256_set1_epi32(0x3FF);
    // Per lane: Y0 Y1 Y3 Y4 / V0 Y2 U2 Y5 / U0 U1 U2 - / V0 - V1 V2.
    const __m256i ya = _mm256_and_si256(_mm256_srlv_epi32(w, _mm256_setr_epi32(10, 0, 10, 0, 10, 0, 10, 0)), m);
    const __m256i yb = _mm256_and_si256(_mm256_srli_epi32(w, 20), m);
    const __m256i ua = _mm256_and_si256(_mm256_srlv_epi32(w, _mm256_setr_epi32(0, 10, 20, 0, 0, 10, 20, 0)), m);
    const __m256i va = _mm256_and_si256(_mm256_srlv_epi32(w, _mm256_setr_epi32(20, 0, 0, 10, 20, 0, 0, 10)), m);
    // Words per lane: Y0 Y1 Y3 Y4 V0 Y2 U2 Y5 -> Y0..Y5.
    const __m256i y_ctl = _mm256_setr_epi8(0, 1, 2, 3, 10, 11, 4, 5, 6, 7, 14, 15, -1, -1, -1, -1,  //
                                           0, 1, 2, 3, 10, 11, 4, 5, 6, 7, 14, 15, -1, -1, -1, -1);
    // Words per lane: U0 U1 U2 - V0 - V1 V2 -> U0 U1 U2 - V0 V1 V2 - in the
    // first lane and - U0 U1 U2 - V0 V1 V2 in the second, so that the second
    // group's chroma continues the first's at word granularity.
    const __m256i c_ctl = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, -1, -1, 8, 9, 12, 13, 14, 15, -1, -1,  //
                                           -1, -1, 0, 1, 2, 3, 4, 5, -1, -1, 8, 9, 12, 13, 14, 15);
    const __m256i yw = _mm256_shuffle_epi8(_mm256_packus_epi32(ya, yb), y_ctl);
    const __m256i cw = _mm256_shuffle_epi8(_mm256_packus_epi32(ua, va), c_ctl);
    // Dwords e0 e1 e2 e3 | o0 o1 o2 o3 -> e0 (e1|o0) o1 e2 (e3|o2) o3.
    const __m256i p1 = _mm256_permutevar8x32_epi32(cw, _mm256_setr_epi32(0, 1, 5, 2, 3, 7, 0, 0));
    const __m256i p2 = _mm256_permutevar8x32_epi32(cw, _mm256_setr_epi32(0, 4, 0, 0, 6, 7, 0, 0));
    return {yw, _mm256_blend_epi16(p1, p2, 0x0A)};
}

}  // namespace

// v210 -> W210, four groups (24 pixels) per iteration.
void qlx_repack_v210_to_w210_avx2(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n,
                                  const void*) {
    const __m256i y_first = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 0, 0);
    const __m256i y_second = _mm256_setr_epi32(2, 4, 5, 6, 0, 0, 0, 1);
    const __m256i to_upper = _mm256_setr_epi32(0, 0, 0, 0, 1, 2, 0, 0);
    const __m256i v_down = _mm256_setr_epi32(3, 4, 5, 0, 0, 0, 0, 0);
    for (; n > 0; n -= 24, s += 64, y += 48, u += 24, v += 24) {
        const two_groups a = unpack_two(load(s)), b = unpack_two(load(s + 32));
        const __m256i ya = _mm256_permutevar8x32_epi32(a.y, y_first);
        const __m256i yb = _mm256_permutevar8x32_epi32(b.y, y_second);
        store<false>::put(y, _mm256_blend_epi32(ya, yb, 0xC0));
        store16(y + 32, _mm256_castsi256_si128(yb));
        const __m256i uu = _mm256_blend_epi32(a.uv, _mm256_permutevar8x32_epi32(b.uv, to_upper), 0x38);
        const __m256i vv = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(a.uv, v_down), b.uv, 0x38);
        store16(u, _mm256_castsi256_si128(uu));
        store8(u + 16, _mm256_extracti128_si256(uu, 1));
        store16(v, _mm256_castsi256_si128(vv));
        store8(v + 16, _mm256_extracti128_si256(vv, 1));
    }
}

}  // namespace qlx::avx2
