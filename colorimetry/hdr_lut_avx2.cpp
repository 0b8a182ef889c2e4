// AVX2 table applier of the HDR kinds 1 and 2: eight pixels per group with
// gathers; the luminance is formed with fused multiply-adds (this file is
// compiled without FMA contraction, so the FMAs are the intrinsics of the
// function marked for FMA, and it runs only where the processor has FMA).
// Its scalar twin is qlx_hdr_apply_tables_fma_c.
#include <immintrin.h>

#include "colorimetry/hdr_lut.h"

namespace qlx::avx2 {

__attribute__((target("avx2,fma"))) void qlx_hdr_apply_tables_avx2(const qlx_hdr_lut_t* t, uint16_t* const* rows,
                                                                    int32_t n) {
    const __m256 kr = _mm256_set1_ps(float(t->kr)), kg = _mm256_set1_ps(float(t->kg)),
                 kb = _mm256_set1_ps(float(t->kb));
    const __m256 zero = _mm256_setzero_ps(), top = _mm256_set1_ps(float(kHdrIndexMax));
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    const qlx_hdr_table_view_t view = qlx_hdr_table_view(t);
    const float* linear = view.linear;
    const float* gain = view.gain;
    // The encode table holds one element past index 0xFFFFF, so a 32-bit
    // gather at any index stays inside it.
    const int* encode = reinterpret_cast<const int*>(view.encode);
    for (int32_t i = 0; i < n; i += 8) {
        __m256 l[3];
        for (int c = 0; c < 3; ++c) {
            const __m256i code =
                _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[c] + i)));
            l[c] = _mm256_i32gather_ps(linear, code, 4);
        }
        const __m256 y = _mm256_fmadd_ps(l[2], kb, _mm256_fmadd_ps(l[1], kg, _mm256_mul_ps(l[0], kr)));
        // Limited to [0, 0xFFFFF] in float, NaN to 0 (MAXPS returns its
        // second operand), then rounded to nearest even.
        const __m256i k = _mm256_cvtps_epi32(_mm256_min_ps(_mm256_max_ps(y, zero), top));
        const __m256 g = _mm256_i32gather_ps(gain, k, 4);
        for (int c = 0; c < 3; ++c) {
            const __m256i v = _mm256_cvtps_epi32(_mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(g, l[c]), zero), top));
            const __m256i e = _mm256_and_si256(_mm256_i32gather_epi32(encode, v, 2), low16);
            const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(e, e), 0x08);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[c] + i), _mm256_castsi256_si128(packed));
        }
    }
}

}  // namespace qlx::avx2
