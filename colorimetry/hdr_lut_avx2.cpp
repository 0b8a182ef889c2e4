// AVX2 table applier of the HDR kinds 1 and 2: eight pixels per group, the
// lookups as scalar loads (on the processor measured, faster than AVX2
// gathers of the same elements), the luminance formed with fused
// multiply-adds.  This file is compiled without FMA contraction: the FMAs
// are the intrinsics of the function marked for FMA, which runs only where
// the processor has FMA.  Its scalar twin is qlx_hdr_apply_tables_fma_c.
#include <immintrin.h>

#include "colorimetry/hdr_lut.h"

namespace qlx::avx2 {

__attribute__((target("avx2,fma"))) void qlx_hdr_apply_tables_avx2(const qlx_hdr_lut_t* t, uint16_t* const* rows,
                                                                    int32_t n) {
    const __m256 kr = _mm256_set1_ps(float(t->kr)), kg = _mm256_set1_ps(float(t->kg)),
                 kb = _mm256_set1_ps(float(t->kb));
    const __m256 zero = _mm256_setzero_ps(), top = _mm256_set1_ps(float(kHdrIndexMax));
    const qlx_hdr_table_view_t view = qlx_hdr_table_view(t);
    const float* linear = view.linear;
    const float* gain = view.gain;
    const uint16_t* encode16 = view.encode;
    for (int32_t i = 0; i < n; i += 8) {
        __m256 l[3];
        for (int c = 0; c < 3; ++c) {
            const uint16_t* s = rows[c] + i;
            l[c] = _mm256_setr_ps(linear[s[0]], linear[s[1]], linear[s[2]], linear[s[3]], linear[s[4]], linear[s[5]],
                                  linear[s[6]], linear[s[7]]);
        }
        const __m256 y = _mm256_fmadd_ps(l[2], kb, _mm256_fmadd_ps(l[1], kg, _mm256_mul_ps(l[0], kr)));
        // Limited to [0, 0xFFFFF] in float, NaN to 0 (MAXPS returns its
        // second operand), then rounded to nearest even.
        alignas(32) int32_t k[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(k),
                           _mm256_cvtps_epi32(_mm256_min_ps(_mm256_max_ps(y, zero), top)));
        const __m256 g = _mm256_setr_ps(gain[k[0]], gain[k[1]], gain[k[2]], gain[k[3]], gain[k[4]], gain[k[5]],
                                        gain[k[6]], gain[k[7]]);
        for (int c = 0; c < 3; ++c) {
            alignas(32) int32_t v[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(v),
                               _mm256_cvtps_epi32(_mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(g, l[c]), zero), top)));
            uint16_t* d = rows[c] + i;
            for (int j = 0; j < 8; ++j) d[j] = encode16[v[j]];
        }
    }
}

}  // namespace qlx::avx2
