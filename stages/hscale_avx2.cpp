// AVX2 kernels of the horizontal scaler above 8 bits: 8 outputs per step,
// positions m and m + 4 of each group in one register (the interleaved
// coefficient table); full 16-bit samples split as x >> 8 and x & 255 and
// combined exactly as (A + ((B + rounding) >> 8)) >> (shift - 8).
#include "kernels/simd/simd_avx2.h"
#include "stages/hscale.h"

namespace qlx::avx2 {
namespace {

// Lane j of each 128-bit half: the sum of that half of r[j] (a transpose
// and add, cheaper than horizontal adds).
inline __m256i sum4(const __m256i* r) {
    const __m256i t0 = _mm256_add_epi32(_mm256_unpacklo_epi32(r[0], r[1]), _mm256_unpackhi_epi32(r[0], r[1]));
    const __m256i t1 = _mm256_add_epi32(_mm256_unpacklo_epi32(r[2], r[3]), _mm256_unpackhi_epi32(r[2], r[3]));
    return _mm256_add_epi32(_mm256_unpacklo_epi64(t0, t1), _mm256_unpackhi_epi64(t0, t1));
}

template <int Split>
void filter_16bit(uint8_t* dst, const uint8_t* origin, int32_t count, const void* record) {
    const auto* b = static_cast<const qlx_hscale_block_t*>(record);
    const int64_t L = b->positions;
    const auto* src = reinterpret_cast<const uint16_t*>(origin);
    const __m256i rnd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b->rounding));
    const int32_t shift = b->shift;
    // The split never exceeds the shift.
    const int32_t k = Split < shift ? Split : (shift > 0 ? shift : 1);
    const __m128i sh = _mm_cvtsi32_si128(Split ? shift - k : shift);
    const __m128i shk = _mm_cvtsi32_si128(k);
    const __m256i unit = _mm256_set1_epi16(int16_t(1 << k));
    const __m128i mn = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b->min16));
    const __m128i mx = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b->max_lanes));
    // Locals: the stores may alias the block.
    const int64_t* const index = b->index_by_position;
    const int16_t* const coefficients = b->coef_interleaved;
    const int64_t advance = b->cycle_advance_samples;
    int64_t pos = 0;
    for (int32_t n = 0; n < count; n += 8) {
        __m256i a[4], l[4];
        const int64_t* const at = index + pos;
        const int16_t* const cp = coefficients + 8 * pos;
        for (int m = 0; m < 4; ++m) {
            const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at[m]));
            const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at[m + 4]));
            const __m256i x = _mm256_inserti128_si256(_mm256_castsi128_si256(x0), x1, 1);
            const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cp + 16 * m));
            if constexpr (Split) {
                const __m256i h = _mm256_srl_epi16(x, shk);
                a[m] = _mm256_madd_epi16(h, c);
                l[m] = _mm256_madd_epi16(_mm256_sub_epi16(x, _mm256_mullo_epi16(h, unit)), c);
            } else {
                a[m] = _mm256_madd_epi16(x, c);
            }
        }
        // Lane 0: positions 0..3, lane 1: positions 4..7.
        const __m256i sa = sum4(a);
        __m256i v;
        if constexpr (Split) {
            const __m256i sl = sum4(l);
            v = _mm256_sra_epi32(_mm256_add_epi32(sa, _mm256_sra_epi32(_mm256_add_epi32(sl, rnd), shk)), sh);
        } else {
            v = _mm256_sra_epi32(_mm256_add_epi32(sa, rnd), sh);
        }
        __m128i r = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        r = _mm_min_epu16(_mm_max_epu16(r, mn), mx);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * ptrdiff_t(n)), r);
        pos += 8;
        if (pos == L) {
            pos = 0;
            src += advance;
        }
    }
}

template <int Split>
void row_16(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* record) {
    qlx_scaler_ctx_t* ctx = static_cast<const qlx_hscale_block_t*>(record)->ctx;
    qlx_hscale_row_16(d, s, n, record, 8, ctx->out_cycle, ctx->in_cycle,
                      Split ? qlx_hscale_filter_16bit_avx2 : qlx_hscale_filter_15bit_avx2, qlx_hscale_filter_16bit_c,
                      ctx, 8);
}

}  // namespace

void qlx_hscale_filter_15bit_avx2(uint8_t* d, const uint8_t* o, int32_t n, const void* r) {
    filter_16bit<0>(d, o, n, r);
}
void qlx_hscale_filter_16bit_avx2(uint8_t* d, const uint8_t* o, int32_t n, const void* r) {
    filter_16bit<8>(d, o, n, r);
}
void qlx_hscale_15bit_avx2(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* r) {
    row_16<0>(d, s, n, r);
}
void qlx_hscale_16bit_avx2(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* r) {
    row_16<8>(d, s, n, r);
}

}  // namespace qlx::avx2
