// SSE kernels of the 3 x 3 plane matrix stage, one output plane at a time
// over the whole row with that plane's constants in registers.  Fixed point
// with 8-bit samples in 16-bit lanes (SSE2): the 16-bit multiply-high of the
// pre-shifted centred sample by the element, 16 pixels per step.  Fixed
// point above 8 bits in 32-bit lanes (SSE4.1): the high halves of the
// signed 32 x 32 products, two lanes at a time, 8 pixels per step.  Floating
// point: four f32 lanes, the terms added in the portable order, 8 pixels per
// step.  Clamps: saturating packs to the sample range, then the limits.
#include <immintrin.h>

#include "colorimetry/matrix3_params.h"
#include "stages/matrix3.h"

namespace qlx::sse {
namespace {

__m128i load_slot(const qlx_lanes16_t& l) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(l.u8)); }
__m128 load_slot_ps(const qlx_lanes16_t& l) { return _mm_loadu_ps(l.f32); }

template <bool NT>
void store16(uint8_t* p, __m128i v) {
    if constexpr (NT)
        _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// The shift counts of output plane p: Q (the smallest post-shift), each
// term's remaining shift post - Q, and the rounding slot 2^(Q - 1).
struct FixRow {
    __m128i coef[3], pre[3], down[3], off[3], q, round, off_p, min, not_max;
    FixRow(const qlx_matrix3_simd_fix_t& b, int p) {
        int kq = 0;
        for (int k = 1; k < 3; ++k)
            if (b.post_shift[3 * p + k].i32[0] < b.post_shift[3 * p + kq].i32[0]) kq = k;
        const int32_t qs = b.post_shift[3 * p + kq].i32[0];
        for (int k = 0; k < 3; ++k) {
            coef[k] = load_slot(b.coef[3 * p + k]);
            pre[k] = load_slot(b.pre_shift[3 * p + k]);
            down[k] = _mm_cvtsi32_si128(b.post_shift[3 * p + k].i32[0] - qs);
            off[k] = load_slot(b.offset[k]);
        }
        q = _mm_cvtsi32_si128(qs);
        round = load_slot(b.rounding[3 * p + kq]);
        off_p = load_slot(b.offset[p]);
        min = load_slot(b.min[3 * p]);
        not_max = load_slot(b.not_max[3 * p]);
    }
};

// max(v, min) then min(v, max) on unsigned bytes (B) or words.
template <bool Bytes>
inline __m128i clamp_limits(__m128i v, __m128i min, __m128i not_max) {
    if constexpr (Bytes) {
        v = _mm_adds_epu8(_mm_subs_epu8(v, min), min);
        return _mm_subs_epu8(_mm_adds_epu8(v, not_max), not_max);
    } else {
        v = _mm_adds_epu16(_mm_subs_epu16(v, min), min);
        return _mm_subs_epu16(_mm_adds_epu16(v, not_max), not_max);
    }
}

// High 32 bits of the signed 64-bit products of four lanes by a broadcast
// element.
inline __m128i mulhi_epi32(__m128i a, __m128i c) {
    const __m128i even = _mm_srli_epi64(_mm_mul_epi32(a, c), 32);
    const __m128i odd = _mm_mul_epi32(_mm_srli_epi64(a, 32), c);
    return _mm_blend_epi16(even, odd, 0xCC);
}

// Fixed point, samples of type T: the three widened input vectors (16-bit
// lanes for bytes, 32-bit for words) to one vector of codes in those lanes.
template <typename T>
struct Fix : FixRow {
    using FixRow::FixRow;
    __m128i group(const __m128i s[3]) const {
        __m128i sum = round;
        for (int k = 0; k < 3; ++k) {
            if constexpr (sizeof(T) == 1) {
                const __m128i a = _mm_sll_epi16(_mm_sub_epi16(s[k], off[k]), pre[k]);
                sum = _mm_add_epi16(sum, _mm_sra_epi16(_mm_mulhi_epi16(a, coef[k]), down[k]));
            } else {
                const __m128i a = _mm_sll_epi32(_mm_sub_epi32(s[k], off[k]), pre[k]);
                sum = _mm_add_epi32(sum, _mm_sra_epi32(mulhi_epi32(a, coef[k]), down[k]));
            }
        }
        if constexpr (sizeof(T) == 1)
            return _mm_add_epi16(_mm_sra_epi16(sum, q), off_p);
        else
            return _mm_add_epi32(_mm_sra_epi32(sum, q), off_p);
    }
    // The low and high halves of 16 input bytes per plane to 16 output bytes.
    __m128i operator()(const __m128i lo[3], const __m128i hi[3]) const {
        if constexpr (sizeof(T) == 1)
            return clamp_limits<true>(_mm_packus_epi16(group(lo), group(hi)), min, not_max);
        else
            return clamp_limits<false>(_mm_packus_epi32(group(lo), group(hi)), min, not_max);
    }
};

// The halves of 16 bytes of samples, widened to the lanes of the arithmetic.
template <typename T>
inline __m128i widen_lo(__m128i v) {
    const __m128i zero = _mm_setzero_si128();
    return sizeof(T) == 1 ? _mm_unpacklo_epi8(v, zero) : _mm_unpacklo_epi16(v, zero);
}
template <typename T>
inline __m128i widen_hi(__m128i v) {
    const __m128i zero = _mm_setzero_si128();
    return sizeof(T) == 1 ? _mm_unpackhi_epi8(v, zero) : _mm_unpackhi_epi16(v, zero);
}

// Every output plane in turn over whole 16-byte steps: Row holds plane p's
// constants and maps the widened halves of the three input vectors to 16
// output bytes.
template <typename T, bool NT, typename Row, typename Block>
void each_plane(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const Block& b) {
    constexpr int32_t step = 16 / int32_t(sizeof(T));
    const uint8_t* const s[3] = {src[0], src[1], src[2]};
    for (int p = 0; p < 3; ++p) {
        const Row r(b, p);
        uint8_t* const d = dst[p];
        for (int32_t x = 0; x + step <= n; x += step) {
            __m128i lo[3], hi[3];
            for (int k = 0; k < 3; ++k) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s[k] + x * sizeof(T)));
                lo[k] = widen_lo<T>(v);
                hi[k] = widen_hi<T>(v);
            }
            store16<NT>(d + x * sizeof(T), r(lo, hi));
        }
    }
}

template <typename T, bool NT>
void fix(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    each_plane<T, NT, Fix<T>>(dst, src, n, static_cast<const qlx_matrix3_simd_t*>(ctx)->fix);
}

// Output plane p in floating point; the limits come from the first limit
// slots, as floats.
struct FltRow {
    __m128 coef[3], off[3], off_p, half, lo, hi;
    FltRow(const qlx_matrix3_simd_flt_t& b, int p, bool narrow) {
        for (int k = 0; k < 3; ++k) {
            coef[k] = load_slot_ps(b.coef[3 * p + k]);
            off[k] = load_slot_ps(b.offset[k]);
        }
        off_p = load_slot_ps(b.offset[p]);
        half = _mm_set1_ps(0.5f);
        const int32_t mn = narrow ? b.min[3 * p].u8[0] : b.min[3 * p].u16[0];
        const int32_t mx = narrow ? uint8_t(~b.not_max[3 * p].u8[0]) : uint16_t(~b.not_max[3 * p].u16[0]);
        lo = _mm_set1_ps(float(mn));
        hi = _mm_set1_ps(float(mx));
    }
    // Four samples of each plane (32-bit lanes) to four codes.
    __m128i four(__m128i s0, __m128i s1, __m128i s2) const {
        const __m128 x0 = _mm_sub_ps(_mm_cvtepi32_ps(s0), off[0]);
        const __m128 x1 = _mm_sub_ps(_mm_cvtepi32_ps(s1), off[1]);
        const __m128 x2 = _mm_sub_ps(_mm_cvtepi32_ps(s2), off[2]);
        __m128 v = _mm_add_ps(_mm_mul_ps(coef[1], x1), _mm_mul_ps(coef[0], x0));
        v = _mm_add_ps(_mm_add_ps(_mm_add_ps(v, _mm_mul_ps(coef[2], x2)), half), off_p);
        // max_ps returns its second operand for a NaN first one.
        return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, lo), hi));
    }
};

// Eight 8-bit samples per step, stored 8 bytes at a time: the plain and the
// non-temporal member are this one code.
void flt8(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto& b = static_cast<const qlx_matrix3_simd_t*>(ctx)->flt;
    const __m128i zero = _mm_setzero_si128();
    const uint8_t* const s[3] = {src[0], src[1], src[2]};
    for (int p = 0; p < 3; ++p) {
        const FltRow r(b, p, true);
        uint8_t* d = dst[p];
        for (int32_t x = 0; x + 8 <= n; x += 8) {
            __m128i w[3];
            for (int k = 0; k < 3; ++k)
                w[k] = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s[k] + x)), zero);
            const __m128i lo = r.four(_mm_unpacklo_epi16(w[0], zero), _mm_unpacklo_epi16(w[1], zero),
                                      _mm_unpacklo_epi16(w[2], zero));
            const __m128i hi = r.four(_mm_unpackhi_epi16(w[0], zero), _mm_unpackhi_epi16(w[1], zero),
                                      _mm_unpackhi_epi16(w[2], zero));
            const __m128i words = _mm_packs_epi32(lo, hi);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(words, words));
        }
    }
}

// Eight 16-bit samples per step; saturating to words, then the limits
// already applied in float.
struct Flt16 : FltRow {
    Flt16(const qlx_matrix3_simd_flt_t& b, int p) : FltRow(b, p, false) {}
    __m128i operator()(const __m128i lo[3], const __m128i hi[3]) const {
        return _mm_packus_epi32(four(lo[0], lo[1], lo[2]), four(hi[0], hi[1], hi[2]));
    }
};

template <bool NT>
void flt16(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    each_plane<uint16_t, NT, Flt16>(dst, src, n, static_cast<const qlx_matrix3_simd_t*>(ctx)->flt);
}

}  // namespace

void qlx_matrix3_8bit_fix_sse(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {
    fix<uint8_t, false>(d, s, n, c);
}
void qlx_matrix3_8bit_fix_sse_nt(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {
    fix<uint8_t, true>(d, s, n, c);
}
void qlx_matrix3_8bit_flt_sse(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {
    flt8(d, s, n, c);
}
void qlx_matrix3_8bit_flt_sse_nt(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {
    flt8(d, s, n, c);
}
void qlx_matrix3_16bit_fix_sse(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {
    fix<uint16_t, false>(d, s, n, c);
}
void qlx_matrix3_16bit_fix_sse_nt(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {
    fix<uint16_t, true>(d, s, n, c);
}
void qlx_matrix3_16bit_flt_sse(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {
    flt16<false>(d, s, n, c);
}
void qlx_matrix3_16bit_flt_sse_nt(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {
    flt16<true>(d, s, n, c);
}

}  // namespace qlx::sse
