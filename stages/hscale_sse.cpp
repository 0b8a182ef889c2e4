// SSE kernels of the horizontal scaler: the middle of each row from the
// SIMD block's position tables, the ends through the portable filter.
// 8 outputs per step at 8 bits, 4 above (full 16-bit samples split as
// x >> 1 and x & 1, combined exactly).
#include <cstring>

#include "kernels/simd/simd_sse.h"
#include "stages/hscale.h"

namespace qlx::sse {
namespace {

// The 4 lanes of each of four registers summed: lane j = sum of r[j].
inline __m128i sum4(__m128i a, __m128i b, __m128i c, __m128i d) {
    return _mm_hadd_epi32(_mm_hadd_epi32(a, b), _mm_hadd_epi32(c, d));
}

// The 8-bit filter loop: `sums(origin, offsets, pos)` gives the shifted
// sums of the 8 positions from pos on as signed 16-bit lanes, which the
// byte pack saturates before the clamp.
template <typename Sums>
void filter_8bit_loop(uint8_t* dst, const uint8_t* origin, int32_t count, const qlx_hscale_block_t* b, Sums sums) {
    const int64_t L = b->positions;
    const __m128i mn = load(b->min8), top = load(b->top8);
    // Locals: the byte stores may alias the block.
    const int64_t* const offsets = b->offset_by_position;
    const int64_t advance = b->cycle_advance;
    int64_t pos = 0;
    for (int32_t n = 0; n < count; n += 8) {
        __m128i v = _mm_packus_epi16(sums(origin, offsets + pos, pos), _mm_setzero_si128());
        v = _mm_subs_epu8(_mm_adds_epu8(_mm_max_epu8(v, mn), top), top);
        store8(dst + n, v);
        pos += 8;
        if (pos == L) {
            pos = 0;
            origin += advance;
        }
    }
}

void filter_8bit_wide(uint8_t* dst, const uint8_t* origin, int32_t count, const void* record) {
    const auto* b = static_cast<const qlx_hscale_block_t*>(record);
    // Sums in 32-bit lanes: a phase's positive taps can sum past 128, so a
    // sum plus rounding may leave the signed 16-bit range.
    const __m128i rnd = _mm_unpacklo_epi16(load(b->rounding), _mm_setzero_si128());
    const __m128i sh = load8(&b->shift);
    const int16_t* const coefficients = b->coef_by_position;
    filter_8bit_loop(dst, origin, count, b, [&](const uint8_t* at, const int64_t* o, int64_t pos) {
        const int16_t* const c = coefficients + 8 * pos;
        __m128i s[8];
        for (int j = 0; j < 8; ++j) {
            const __m128i x = _mm_cvtepu8_epi16(load8(at + o[j]));
            s[j] = _mm_madd_epi16(x, load(c + 8 * j));
        }
        const __m128i lo = _mm_sra_epi32(_mm_add_epi32(sum4(s[0], s[1], s[2], s[3]), rnd), sh);
        const __m128i hi = _mm_sra_epi32(_mm_add_epi32(sum4(s[4], s[5], s[6], s[7]), rnd), sh);
        return _mm_packs_epi32(lo, hi);
    });
}

// Narrow sums for short position cycles: when every tap fits a signed
// byte and 255 times each position's positive (negative) taps plus the
// rounding stays inside int16, every exact sum fits a 16-bit lane.  Two
// positions' samples share a register, multiplied-and-added with their
// signed-byte taps (no pair can saturate) and summed in 16 bits; the value
// is the wide path's.
constexpr int64_t kNarrowPositions = 64;

bool narrow_taps(const qlx_hscale_block_t* b, int8_t* taps) {
    const int64_t L = b->positions;
    int16_t rounding;
    std::memcpy(&rounding, b->rounding, sizeof rounding);
    if (L < 1 || L > kNarrowPositions || b->shift < 0 || b->shift > 15 || rounding < 0) return false;
    for (int64_t i = 0; i < 8 * L; i += 8) {
        int32_t pos = 0, neg = 0;
        for (int t = 0; t < 8; ++t) {
            const int32_t v = b->coef_by_position[i + t];
            if (v < -128 || v > 127) return false;
            if (v > 0) pos += v;
            else neg -= v;
            taps[i + t] = int8_t(v);
        }
        if (255 * pos + int32_t(rounding) > 32767 || 255 * neg > 32768) return false;
    }
    return true;
}

// The narrow sums of a cycle of 8 positions, whose taps and offsets stay in
// registers; 16 outputs per step.
void narrow_cycle8(uint8_t* dst, const uint8_t* origin, int32_t count, const qlx_hscale_block_t* b,
                   const int8_t* taps) {
    const __m128i rnd = load(b->rounding);
    const __m128i sh = load8(&b->shift);
    // The clamp constants of 8 lanes, in all 16.
    const __m128i mn = _mm_unpacklo_epi64(load(b->min8), load(b->min8));
    const __m128i top = _mm_unpacklo_epi64(load(b->top8), load(b->top8));
    int64_t o[8];
    for (int m = 0; m < 8; ++m) o[m] = b->offset_by_position[m];
    __m128i k[4];
    for (int j = 0; j < 4; ++j) k[j] = load(taps + 16 * j);
    const int64_t advance = b->cycle_advance;
    const auto sums = [&](const uint8_t* at) {
        __m128i m[4];
        for (int j = 0; j < 4; ++j)
            m[j] = _mm_maddubs_epi16(_mm_unpacklo_epi64(load8(at + o[2 * j]), load8(at + o[2 * j + 1])), k[j]);
        const __m128i h = _mm_hadd_epi16(_mm_hadd_epi16(m[0], m[1]), _mm_hadd_epi16(m[2], m[3]));
        return _mm_sra_epi16(_mm_add_epi16(h, rnd), sh);
    };
    const auto clamp = [&](__m128i v) { return _mm_subs_epu8(_mm_adds_epu8(_mm_max_epu8(v, mn), top), top); };
    int32_t n = 0;
    for (; n + 16 <= count; n += 16, origin += 2 * advance) {
        const __m128i lo = sums(origin);
        const __m128i v = _mm_packus_epi16(lo, sums(origin + advance));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n), clamp(v));
    }
    for (; n < count; n += 8, origin += advance) store8(dst + n, clamp(_mm_packus_epi16(sums(origin), sums(origin))));
}

void filter_8bit_narrow(uint8_t* dst, const uint8_t* origin, int32_t count, const qlx_hscale_block_t* b,
                        const int8_t* taps) {
    if (b->positions == 8) {
        narrow_cycle8(dst, origin, count, b, taps);
        return;
    }
    const __m128i rnd = load(b->rounding);
    const __m128i sh = load8(&b->shift);
    filter_8bit_loop(dst, origin, count, b, [&](const uint8_t* at, const int64_t* o, int64_t pos) {
        const int8_t* const k = taps + 8 * pos;
        __m128i m[4];
        for (int j = 0; j < 4; ++j) {
            const __m128i x = _mm_unpacklo_epi64(load8(at + o[2 * j]), load8(at + o[2 * j + 1]));
            m[j] = _mm_maddubs_epi16(x, load(k + 16 * j));
        }
        const __m128i h = _mm_hadd_epi16(_mm_hadd_epi16(m[0], m[1]), _mm_hadd_epi16(m[2], m[3]));
        return _mm_sra_epi16(_mm_add_epi16(h, rnd), sh);
    });
}

void filter_8bit(uint8_t* dst, const uint8_t* origin, int32_t count, const void* record) {
    const auto* b = static_cast<const qlx_hscale_block_t*>(record);
    alignas(16) int8_t taps[8 * kNarrowPositions];
    if (narrow_taps(b, taps)) filter_8bit_narrow(dst, origin, count, b, taps);
    else filter_8bit_wide(dst, origin, count, record);
}

// Split 0: samples of at most 15 bits; 1: full 16-bit samples as
// 2 * sum c * (x >> 1) + sum c * (x & 1), formed as
// (A + ((B + rounding) >> 1)) >> (shift - 1) inside 32 bits.
template <int Split>
struct Sums16 {
    __m128i rnd, sh, one, ones;
    explicit Sums16(const qlx_hscale_block_t* b)
        : rnd(load(b->rounding)),
          sh(_mm_cvtsi32_si128(Split ? b->shift - 1 : b->shift)),
          one(_mm_cvtsi32_si128(1)),
          ones(_mm_set1_epi16(1)) {}
    // The shifted sums of 4 positions: samples from at + o[j], taps c[j].
    template <typename Taps>
    __m128i operator()(const uint8_t* at, const int64_t* o, Taps c) const {
        __m128i a[4], l[4];
        for (int j = 0; j < 4; ++j) {
            const __m128i x = load(at + o[j]);
            if constexpr (Split) {
                a[j] = _mm_madd_epi16(_mm_srli_epi16(x, 1), c(j));
                l[j] = _mm_madd_epi16(_mm_and_si128(x, ones), c(j));
            } else {
                a[j] = _mm_madd_epi16(x, c(j));
            }
        }
        if constexpr (Split) {
            const __m128i low = _mm_sra_epi32(_mm_add_epi32(sum4(l[0], l[1], l[2], l[3]), rnd), one);
            return _mm_sra_epi32(_mm_add_epi32(sum4(a[0], a[1], a[2], a[3]), low), sh);
        } else {
            return _mm_sra_epi32(_mm_add_epi32(sum4(a[0], a[1], a[2], a[3]), rnd), sh);
        }
    }
};

template <int Split>
void filter_16bit(uint8_t* dst, const uint8_t* origin, int32_t count, const void* record) {
    const auto* b = static_cast<const qlx_hscale_block_t*>(record);
    const int64_t L = b->positions;
    const Sums16<Split> sums(b);
    const __m128i mn = load(b->min16), top = load(b->top16);
    const auto clamp = [&](__m128i v) { return _mm_subs_epu16(_mm_adds_epu16(_mm_max_epu16(v, mn), top), top); };
    if (L == 8) {
        // One cycle per 8 outputs: its taps and offsets stay in registers.
        int64_t o[8];
        __m128i c[8];
        for (int m = 0; m < 8; ++m) {
            o[m] = b->offset_by_position[m];
            c[m] = load(b->coef_by_position + 8 * m);
        }
        const int64_t advance = b->cycle_advance;
        const auto lo = [&](int j) { return c[j]; };
        const auto hi = [&](int j) { return c[j + 4]; };
        int32_t n = 0;
        for (; n + 4 < count; n += 8, origin += advance) {
            const __m128i v0 = sums(origin, o, lo);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * ptrdiff_t(n)),
                             clamp(_mm_packus_epi32(v0, sums(origin, o + 4, hi))));
        }
        if (n < count) {
            const __m128i v = sums(origin, o, lo);
            store8(dst + 2 * ptrdiff_t(n), clamp(_mm_packus_epi32(v, v)));
        }
        return;
    }
    int64_t pos = 0;
    for (int32_t n = 0; n < count; n += 4) {
        const int16_t* const cp = b->coef_by_position + 8 * pos;
        const __m128i v = sums(origin, b->offset_by_position + pos, [&](int j) { return load(cp + 8 * j); });
        store8(dst + 2 * ptrdiff_t(n), clamp(_mm_packus_epi32(v, v)));
        pos += 4;
        if (pos == L) {
            pos = 0;
            origin += b->cycle_advance;
        }
    }
}

inline qlx_scaler_ctx_t* ctx_of(const void* record) { return static_cast<const qlx_hscale_block_t*>(record)->ctx; }

void row_8(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* record) {
    qlx_scaler_ctx_t* ctx = ctx_of(record);
    qlx_hscale_row_8(d, s, n, record, 8, ctx->out_cycle, ctx->in_cycle, qlx_hscale_filter_8bit_sse,
                     qlx_hscale_filter_8bit_c, ctx);
}

template <int Split>
void row_16(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* record) {
    qlx_scaler_ctx_t* ctx = ctx_of(record);
    qlx_hscale_row_16(d, s, n, record, 8, ctx->out_cycle, ctx->in_cycle,
                      Split ? qlx_hscale_filter_16bit_sse : qlx_hscale_filter_15bit_sse,
                      Split ? qlx_hscale_filter_16bit_c : qlx_hscale_filter_15bit_c, ctx, 4);
}

}  // namespace

// The members of each pair are one code (8-byte plain stores).
void qlx_hscale_filter_8bit_sse(uint8_t* d, const uint8_t* o, int32_t n, const void* r) { filter_8bit(d, o, n, r); }
void qlx_hscale_filter_8bit_sse_nt(uint8_t* d, const uint8_t* o, int32_t n, const void* r) { filter_8bit(d, o, n, r); }
void qlx_hscale_filter_15bit_sse(uint8_t* d, const uint8_t* o, int32_t n, const void* r) {
    filter_16bit<0>(d, o, n, r);
}
void qlx_hscale_filter_15bit_sse_nt(uint8_t* d, const uint8_t* o, int32_t n, const void* r) {
    filter_16bit<0>(d, o, n, r);
}
void qlx_hscale_filter_16bit_sse(uint8_t* d, const uint8_t* o, int32_t n, const void* r) {
    filter_16bit<1>(d, o, n, r);
}
void qlx_hscale_filter_16bit_sse_nt(uint8_t* d, const uint8_t* o, int32_t n, const void* r) {
    filter_16bit<1>(d, o, n, r);
}

void qlx_hscale_8bit_sse(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* r) { row_8(d, s, n, r); }
void qlx_hscale_8bit_sse_nt(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* r) {
    row_8(d, s, n, r);
}
void qlx_hscale_15bit_sse(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* r) {
    row_16<0>(d, s, n, r);
}
void qlx_hscale_15bit_sse_nt(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* r) {
    row_16<0>(d, s, n, r);
}
void qlx_hscale_16bit_sse(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* r) {
    row_16<1>(d, s, n, r);
}
void qlx_hscale_16bit_sse_nt(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* r) {
    row_16<1>(d, s, n, r);
}

}  // namespace qlx::sse
