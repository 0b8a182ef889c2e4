// SSE4.1 table applier of the HDR kinds 1 and 2: four pixels per group, the
// scalar applier's single-precision sequence (qlx_hdr_apply_tables_c).
#include <smmintrin.h>

#include "colorimetry/hdr_lut.h"

namespace qlx::sse {

void qlx_hdr_apply_tables_sse(const qlx_hdr_lut_t* t, uint16_t* const* rows, int32_t n) {
    const __m128 kr = _mm_set1_ps(float(t->kr)), kg = _mm_set1_ps(float(t->kg)), kb = _mm_set1_ps(float(t->kb));
    const __m128 zero = _mm_setzero_ps(), top = _mm_set1_ps(float(kHdrIndexMax));
    const qlx_hdr_table_view_t view = qlx_hdr_table_view(t);
    const float* linear = view.linear;
    const float* gain = view.gain;
    const uint16_t* encode = view.encode;
    // Rounded to nearest even after limiting to [0, 0xFFFFF] in float (a
    // NaN takes the low end: MAXPS returns its second operand).
    auto index = [&](__m128 v) { return _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(v, zero), top)); };
    for (int32_t i = 0; i < n; i += 4) {
        __m128 l[3];
        for (int c = 0; c < 3; ++c) {
            const uint16_t* s = rows[c] + i;
            l[c] = _mm_setr_ps(linear[s[0]], linear[s[1]], linear[s[2]], linear[s[3]]);
        }
        const __m128 y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(kr, l[0]), _mm_mul_ps(kg, l[1])), _mm_mul_ps(kb, l[2]));
        alignas(16) int32_t k[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(k), index(y));
        const __m128 g = _mm_setr_ps(gain[k[0]], gain[k[1]], gain[k[2]], gain[k[3]]);
        for (int c = 0; c < 3; ++c) {
            alignas(16) int32_t v[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(v), index(_mm_mul_ps(g, l[c])));
            uint16_t* d = rows[c] + i;
            for (int j = 0; j < 4; ++j) d[j] = encode[v[j]];
        }
    }
}

}  // namespace qlx::sse
