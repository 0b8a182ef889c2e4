// AVX2 kernels of the horizontal scaler above 8 bits: 16 outputs per step
// (8 for the last group of a row), positions m and m + 4 of each group of 8
// in one register (the interleaved coefficient table); full 16-bit samples
// split as x >> 8 and x & 255 and combined exactly as
// (A + ((B + rounding) >> 8)) >> (shift - 8).  The row ends run 4 outputs
// per step from the context, with the same sums.
#include <cstring>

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

// The same on 128-bit registers: lane j = the sum of r[j].
inline __m128i sum4(const __m128i* r) {
    const __m128i t0 = _mm_add_epi32(_mm_unpacklo_epi32(r[0], r[1]), _mm_unpackhi_epi32(r[0], r[1]));
    const __m128i t1 = _mm_add_epi32(_mm_unpacklo_epi32(r[2], r[3]), _mm_unpackhi_epi32(r[2], r[3]));
    return _mm_add_epi32(_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1));
}

// The split of full 16-bit samples never exceeds the shift (a shift of at
// least 1 always exists at precision 16).
template <int Split>
inline int32_t split_of(int32_t shift) {
    return Split < shift ? Split : (shift > 0 ? shift : 1);
}

// The shift, split and rounding of one filter, in full (Wide) or half
// registers.
template <bool Wide>
struct Reg {
    using V = __m256i;
};
template <>
struct Reg<false> {
    using V = __m128i;
};
template <int Split, bool Wide>
struct Sums {
    using V = typename Reg<Wide>::V;
    V rnd, mask;  // mask: the low k bits of each sample
    __m128i sh, shk;
    Sums(V rounding, int32_t shift) : rnd(rounding) {
        const int32_t k = split_of<Split>(shift);
        sh = _mm_cvtsi32_si128(Split ? shift - k : shift);
        shk = _mm_cvtsi32_si128(k);
        if constexpr (Wide) mask = _mm256_set1_epi16(int16_t((1 << k) - 1));
        else mask = _mm_set1_epi16(int16_t((1 << k) - 1));
    }
};

// The operations of both register widths under one name.
inline __m256i madd(__m256i a, __m256i b) { return _mm256_madd_epi16(a, b); }
inline __m128i madd(__m128i a, __m128i b) { return _mm_madd_epi16(a, b); }
inline __m256i low_bits(__m256i x, __m256i mask) { return _mm256_and_si256(x, mask); }
inline __m128i low_bits(__m128i x, __m128i mask) { return _mm_and_si128(x, mask); }
inline __m256i srl16(__m256i x, __m128i n) { return _mm256_srl_epi16(x, n); }
inline __m128i srl16(__m128i x, __m128i n) { return _mm_srl_epi16(x, n); }
inline __m256i add32(__m256i a, __m256i b) { return _mm256_add_epi32(a, b); }
inline __m128i add32(__m128i a, __m128i b) { return _mm_add_epi32(a, b); }
inline __m256i sra32(__m256i a, __m128i n) { return _mm256_sra_epi32(a, n); }
inline __m128i sra32(__m128i a, __m128i n) { return _mm_sra_epi32(a, n); }

// The products of samples x with taps c: a of the high parts, l of the
// low parts (all of x, l unused, without a split).
template <int Split, bool Wide, typename V>
inline void products(V x, V c, const Sums<Split, Wide>& k, V& a, [[maybe_unused]] V& l) {
    if constexpr (Split) {
        const V h = srl16(x, k.shk);
        a = madd(h, c);
        l = madd(low_bits(x, k.mask), c);
    } else {
        a = madd(x, c);
    }
}

// The shifted 32-bit sums of the products of 4 registers.
template <int Split, bool Wide, typename V>
inline V finish(const V* a, [[maybe_unused]] const V* l, const Sums<Split, Wide>& k) {
    if constexpr (Split)
        return sra32(add32(sum4(a), sra32(add32(sum4(l), k.rnd), k.shk)), k.sh);
    else
        return sra32(add32(sum4(a), k.rnd), k.sh);
}

// The shifted 32-bit sums of 8 positions with taps c (the interleaved
// table's rows of the group): lane 0 holds positions 0..3, lane 1
// positions 4..7.
template <int Split>
inline __m256i group8(const uint16_t* src, const int64_t* at, const __m256i* c, const Sums<Split, true>& k) {
    __m256i a[4], l[4];
    for (int m = 0; m < 4; ++m) {
        const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at[m]));
        const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at[m + 4]));
        products(_mm256_inserti128_si256(_mm256_castsi128_si256(x0), x1, 1), c[m], k, a[m], l[m]);
    }
    return finish(a, l, k);
}

inline void load_taps(__m256i* c, const int16_t* cp) {
    for (int m = 0; m < 4; ++m) c[m] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cp + 16 * m));
}

// A cycle of 8 positions held in registers.
template <int Split>
struct Group8 {
    int64_t at[8];
    __m256i c[4];
    Group8(const int64_t* index, const int16_t* cp) {
        for (int m = 0; m < 8; ++m) at[m] = index[m];
        load_taps(c, cp);
    }
    __m256i sums(const uint16_t* src, const Sums<Split, true>& k) const { return group8(src, at, c, k); }
};

// 16 outputs from the sums of two groups of 8, clamped and stored.
inline void store16(uint8_t* d, __m256i v0, __m256i v1, __m256i mn, __m256i mx) {
    // Quarters 0-3, 8-11, 4-7, 12-15 put in order.
    __m256i r = _mm256_permute4x64_epi64(_mm256_packus_epi32(v0, v1), 0xD8);
    r = _mm256_min_epu16(_mm256_max_epu16(r, mn), mx);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), r);
}

inline void store8(uint8_t* d, __m256i v, __m256i mn, __m256i mx) {
    __m128i r = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    r = _mm_min_epu16(_mm_max_epu16(r, _mm256_castsi256_si128(mn)), _mm256_castsi256_si128(mx));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), r);
}

template <int Split>
void filter_16bit(uint8_t* dst, const uint8_t* origin, int32_t count, const void* record) {
    const auto* b = static_cast<const qlx_hscale_block_t*>(record);
    const int64_t L = b->positions;
    const auto* src = reinterpret_cast<const uint16_t*>(origin);
    const Sums<Split, true> k(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b->rounding)), b->shift);
    const __m256i mn = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b->min16));
    const __m256i mx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b->max_lanes));
    // Locals: the stores may alias the block.
    const int64_t* const index = b->index_by_position;
    const int16_t* const coefficients = b->coef_interleaved;
    const int64_t advance = b->cycle_advance_samples;
    if (L == 8) {
        // One cycle per group of 8: its taps and sample indices stay in
        // registers.
        Group8<Split> g(index, coefficients);
        int32_t n = 0;
        for (; n + 16 <= count; n += 16) {
            const __m256i v0 = g.sums(src, k);
            const __m256i v1 = g.sums(src + advance, k);
            src += 2 * advance;
            store16(dst + 2 * ptrdiff_t(n), v0, v1, mn, mx);
        }
        for (; n < count; n += 8, src += advance) store8(dst + 2 * ptrdiff_t(n), g.sums(src, k), mn, mx);
        return;
    }
    int64_t pos = 0;
    auto next = [&] {
        __m256i c[4];
        load_taps(c, coefficients + 8 * pos);
        const __m256i v = group8<Split>(src, index + pos, c, k);
        pos += 8;
        if (pos == L) {
            pos = 0;
            src += advance;
        }
        return v;
    };
    int32_t n = 0;
    for (; n + 16 <= count; n += 16) {
        const __m256i v0 = next();
        store16(dst + 2 * ptrdiff_t(n), v0, next(), mn, mx);
    }
    for (; n < count; n += 8) store8(dst + 2 * ptrdiff_t(n), next(), mn, mx);
}

// The row ends: the portable filter's walk over the context's phases, 4
// outputs per step, reading only each output's 8 taps.
template <int Split>
void edge_16bit(uint8_t* dst, const uint8_t* origin, int32_t count, const void* record) {
    const auto* ctx = static_cast<const qlx_scaler_ctx_t*>(record);
    const int32_t shift = ctx->shift;
    if (Split && shift < 1) {
        qlx_hscale_filter_16bit_c(dst, origin, count, record);
        return;
    }
    const int32_t P = ctx->out_cycle;
    const int64_t advance = ctx->in_cycle;
    const int16_t* const coefficients = ctx->coefficients;
    const int32_t* const starts = ctx->starts;
    const Sums<Split, false> k(_mm_set1_epi32(ctx->rounding), shift);
    const __m128i mn = _mm_set1_epi16(int16_t(ctx->min)), mx = _mm_set1_epi16(int16_t(ctx->max));
    const auto* src = reinterpret_cast<const uint16_t*>(origin);
    int32_t p = ctx->phase;
    for (int32_t n = 0; n < count; n += 4) {
        __m128i a[4], l[4];
        for (int j = 0; j < 4; ++j) {
            a[j] = l[j] = _mm_setzero_si128();
            if (n + j >= count) continue;
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + starts[p]));
            products(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + 8 * p)), k, a[j], l[j]);
            if (++p == P) {
                p = 0;
                src += advance;
            }
        }
        __m128i v = finish(a, l, k);
        v = _mm_packus_epi32(v, v);
        v = _mm_min_epu16(_mm_max_epu16(v, mn), mx);
        uint8_t* const d = dst + 2 * ptrdiff_t(n);
        if (n + 4 <= count) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d), v);
        } else {
            alignas(16) uint16_t lanes[8];
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
            std::memcpy(d, lanes, size_t(count - n) * 2);
        }
    }
}

template <int Split>
void row_16(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* record) {
    qlx_scaler_ctx_t* ctx = static_cast<const qlx_hscale_block_t*>(record)->ctx;
    qlx_hscale_row_16(d, s, n, record, 8, ctx->out_cycle, ctx->in_cycle,
                      Split ? qlx_hscale_filter_16bit_avx2 : qlx_hscale_filter_15bit_avx2, edge_16bit<Split>, ctx,
                      8);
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
