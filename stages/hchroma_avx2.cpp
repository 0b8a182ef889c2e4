// AVX2 filters of the horizontal chroma stage for 9- to 16-bit upsampling,
// and their wrappers: 32 output bytes per block, each 128-bit lane taking
// the sample pairs its outputs need by a word shuffle, a partial last block
// finished by the portable filter.
#include <immintrin.h>

#include "stages/hchroma.h"
#include "kernels/simd/simd_avx2.h"

namespace qlx::avx2 {
namespace {

// Per-call constants in the order filter_block consumes them. Taps 0 and 1, and taps 2 and 3, are
// interleaved so that one multiply-add handles two taps. Unpacking works inside each 128-bit lane,
// so index 0 holds the taps of outputs 0-3 and 8-11, and index 1 those of 4-7 and 12-15.
struct Consts {
    __m256i p01[2], p23[2];
    __m256i rnd32, mn, mx;
    __m128i sh;
    explicit Consts(const qlx_hchroma_simd_t* b) {
        const __m256i t0 = load(b->taps[0]), t1 = load(b->taps[1]);
        const __m256i t2 = load(b->taps[2]), t3 = load(b->taps[3]);
        p01[0] = _mm256_unpacklo_epi16(t0, t1);
        p01[1] = _mm256_unpackhi_epi16(t0, t1);
        p23[0] = _mm256_unpacklo_epi16(t2, t3);
        p23[1] = _mm256_unpackhi_epi16(t2, t3);
        // Zero extension makes the rounding words unsigned. Only words 0-3 and 8-11 are kept and
        // both halves add them, so the rounding has to be uniform across the vector.
        rnd32 = _mm256_unpacklo_epi16(load(b->rounding), _mm256_setzero_si256());
        // The shift instruction takes its count from the low 64 bits of this register, so all
        // eight bytes loaded here matter, not just the lowest.
        sh = load8(&b->shift);
        mn = load(b->min);
        mx = load(b->max);
    }
};

// Per 128-bit lane L and half h (the four 32-bit lanes of unpack lo / hi),
// the first word of each tap pair.
using PairIndex = int (*)(int lane, int half, int l);

// Builds the byte shuffle that puts words w and w + 1 into a 32-bit lane; w = 3 gives bytes 6, 7,
// 8, 9. The shuffle cannot cross 128-bit lanes, so w must stay within 0..6.
__m256i pair_mask(PairIndex f, int half, int plus) {
    alignas(32) int8_t m[32];
    for (int lane = 0; lane < 2; ++lane)
        for (int l = 0; l < 4; ++l) {
            const int w = f(lane, half, l) + plus;
            for (int h = 0; h < 2; ++h) {
                m[16 * lane + 4 * l + 2 * h] = int8_t(2 * (w + h));
                m[16 * lane + 4 * l + 2 * h + 1] = int8_t(2 * (w + h) + 1);
            }
        }
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(m));
}

// Expects biased samples. Adding 32768 after the shift undoes the bias exactly when an output's
// four taps sum to 1 << shift. With shift 6, rounding 32 and a flat input of 1000, the sum is
// -31768 * 64 + 32, which shifts to -31768 and returns to 1000.
inline __m256i filter_block(const Consts& k, __m256i v, const __m256i (&a)[2], const __m256i (&c)[2]) {
    const __m256i bias = _mm256_set1_epi32(32768);
    __m256i s[2];
    for (int h = 0; h < 2; ++h) {
        s[h] = _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(v, a[h]), k.p01[h]),
                                                 _mm256_madd_epi16(_mm256_shuffle_epi8(v, c[h]), k.p23[h])),
                                k.rnd32);
        s[h] = _mm256_add_epi32(_mm256_sra_epi32(s[h], k.sh), bias);
    }
    // Packing saturates negatives to 0 and large sums to 65535 before the unsigned clamp. It also
    // works per lane, which reverses the unpack order of the taps, so no permute is needed.
    const __m256i r = _mm256_packus_epi32(s[0], s[1]);
    return _mm256_min_epu16(_mm256_max_epu16(r, k.mn), k.mx);
}

// The portable filter takes plane arrays and its own context, hence the one-entry pointer lists
// and b->portable instead of b.
inline void finish_rest(qlx_hchroma_filter_fn f, const qlx_hchroma_simd_t* b, uint8_t* d, const uint8_t* s,
                        int32_t n) {
    if (n <= 0) return;
    uint8_t* dp[8] = {d};
    const uint8_t* sp[8] = {s};
    f(dp, sp, n, b->portable);
}

// Flipping the top bit subtracts 32768, mapping 0..65535 to -32768..32767, because the
// multiply-add reads its words as signed.
inline __m256i biased(__m256i v) { return _mm256_xor_si256(v, _mm256_set1_epi16(int16_t(0x8000))); }

// 1:L up: 16 / L samples per block, 16 outputs.  1:2: lane 0 holds
// x[-2 .. 5] for j = 0..3 and lane 1 x[2 .. 9] for j = 4..7; 1:4: both lanes
// hold x[-2 .. 5], lane 0 serving j = 0, 1 and lane 1 j = 2, 3.  32-bit lane
// k = L j + p of a half takes the pairs from x[j - 2 + (p >= L / 2)].
template <int L, bool NT>
void up_16(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    // Every block advances the destination by 32 bytes, so one alignment test on the first address
    // settles the choice for the whole row.
    if (NT && !aligned(dst[0])) return up_16<L, false>(dst, src, n, ctx);
    constexpr int32_t g = 16 / L;
    const auto* b = static_cast<const qlx_hchroma_simd_t*>(ctx);
    const Consts k(b);
    // For L = 4, lane 1, half 1, l = 2: k8 is 6, giving 2 + 1 + 1 = word 4, which is x[2], the
    // first tap of j = 3, p = 2. For L = 2 the lane adds nothing, since lane 1 is already loaded
    // four samples further on.
    const PairIndex f = [](int lane, int half, int l) {
        const int k8 = 4 * half + l;  // output of the 128-bit lane
        return (L == 4 ? 2 * lane : 0) + k8 / L + (k8 % L >= L / 2 ? 1 : 0);
    };
    const __m256i a[2] = {pair_mask(f, 0, 0), pair_mask(f, 1, 0)};
    // The second pair starts two words later. The largest first index is 4, so this pair ends at
    // word 7, the last one in the lane.
    const __m256i c[2] = {pair_mask(f, 0, 2), pair_mask(f, 1, 2)};
    const uint8_t* x = src[0];
    uint8_t* d = dst[0];
    int32_t i = 0;
    // A block reads two samples before and two after its g inputs, x[i - 2 .. i + g + 1], without
    // checking the row's bounds; the caller must make those samples readable.
    for (; i + g <= n; i += g) {
        const uint8_t* p = x + 2 * (i - 2);
        const __m128i lo = load16(p);
        const __m256i v = biased(L == 2 ? _mm256_inserti128_si256(_mm256_castsi128_si256(lo), load16(p + 8), 1)
                                        : _mm256_broadcastsi128_si256(lo));
        store<NT>::put(d + 2 * L * i, filter_block(k, v, a, c));
    }
    finish_rest(L == 2 ? qlx_hchroma_filter_up2_16bit_c : qlx_hchroma_filter_up4_16bit_c, b, d + 2 * L * i,
                x + 2 * i, n - i);
}
// Fixes L so that the macro below can instantiate the body with NT alone.
template <bool NT>
void up2_16(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    up_16<2, NT>(dst, src, n, ctx);
}
template <bool NT>
void up4_16(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    up_16<4, NT>(dst, src, n, ctx);
}

}  // namespace

// Defines a plain and a non-temporal filter, and a row wrapper for each. The wrappers pass two
// contexts because the SIMD filter casts its context to the SIMD block, while the portable one is
// given that block's portable member.
#define QLX_HCHROMA_AVX2(name, body, s1, g)                                                                \
    void qlx_hchroma_filter_##name##_avx2(uint8_t* const* d, const uint8_t* const* s, int32_t n,           \
                                          const void* c) {                                                 \
        body<false>(d, s, n, c);                                                                           \
    }                                                                                                      \
    void qlx_hchroma_filter_##name##_avx2_nt(uint8_t* const* d, const uint8_t* const* s, int32_t n,        \
                                             const void* c) {                                              \
        body<true>(d, s, n, c);                                                                            \
    }                                                                                                      \
    void qlx_hchroma_##name##_avx2(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) { \
        qlx_run_padded_row_16(d, s, n, c, 2, s1, 0, qlx_hchroma_filter_##name##_avx2,                     \
                              qlx_hchroma_filter_##name##_c, static_cast<const qlx_hchroma_simd_t*>(c)->portable, \
                              g, 1);                                                                       \
    }                                                                                                      \
    void qlx_hchroma_##name##_avx2_nt(uint8_t* const* d, const uint8_t* const* s, int32_t n,               \
                                      const void* c) {                                                     \
        qlx_run_padded_row_16(d, s, n, c, 2, s1, 0, qlx_hchroma_filter_##name##_avx2_nt,                  \
                              qlx_hchroma_filter_##name##_c, static_cast<const qlx_hchroma_simd_t*>(c)->portable, \
                              g, 1);                                                                       \
    }
// The last argument must equal the body's g = 16 / L, so 8 and 4. The one before it is the base-2
// logarithm of the 2 * L output bytes per input sample: 4 bytes give 2, 8 bytes give 3.
QLX_HCHROMA_AVX2(up2_16bit, up2_16, 2, 8)
QLX_HCHROMA_AVX2(up4_16bit, up4_16, 3, 4)
#undef QLX_HCHROMA_AVX2

}  // namespace qlx::avx2
