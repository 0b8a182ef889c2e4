// SSE kernels of the 3 x 3 plane matrix stage, one output plane at a time
// over the whole row with that plane's constants in registers.  Fixed point
// with 8-bit samples in 16-bit lanes (SSE2): the 16-bit multiply-high of the
// pre-shifted centred sample by the element, 16 pixels per step.  Fixed
// point above 8 bits in 32-bit lanes (SSE4.1): the high halves of the
// signed 32 x 32 products, two lanes at a time, 8 pixels per step.  Floating
// point: four f32 lanes, the terms added in the portable order, 8 pixels per
// step.  Clamps: saturating packs to the sample range, then the limits.
#include "colorimetry/matrix3_params.h"
#include "kernels/simd/simd_sse.h"
#include "stages/matrix3.h"

namespace qlx::sse {
namespace {

vec slot(const qlx_lanes16_t& l) { return load(l.u8); }
vecf slotf(const qlx_lanes16_t& l) { return loadf(l.f32); }

// The shift counts of output plane p: Q (the smallest post-shift), each
// term's remaining shift post - Q, and the rounding slot 2^(Q - 1).
struct FixRow {
    vec coef[3], pre[3], down[3], off[3], q, round, off_p, min, not_max;
    FixRow(const qlx_matrix3_simd_fix_t& b, int p) {
        int kq = 0;
        for (int k = 1; k < 3; ++k)
            if (b.post_shift[3 * p + k].i32[0] < b.post_shift[3 * p + kq].i32[0]) kq = k;
        const int32_t qs = b.post_shift[3 * p + kq].i32[0];
        for (int k = 0; k < 3; ++k) {
            coef[k] = slot(b.coef[3 * p + k]);
            pre[k] = slot(b.pre_shift[3 * p + k]);
            down[k] = _mm_cvtsi32_si128(b.post_shift[3 * p + k].i32[0] - qs);
            off[k] = slot(b.offset[k]);
        }
        q = _mm_cvtsi32_si128(qs);
        round = slot(b.rounding[3 * p + kq]);
        off_p = slot(b.offset[p]);
        min = slot(b.min[3 * p]);
        not_max = slot(b.not_max[3 * p]);
    }
};

// max(v, min) then min(v, max) on unsigned bytes (Bytes) or words.
template <bool Bytes>
inline vec clamp_limits(vec v, vec min, vec not_max) {
    if constexpr (Bytes) {
        v = adds_u8(subs_u8(v, min), min);
        return subs_u8(adds_u8(v, not_max), not_max);
    } else {
        v = adds_u16(subs_u16(v, min), min);
        return subs_u16(adds_u16(v, not_max), not_max);
    }
}

// High 32 bits of the signed 64-bit products of four lanes by a broadcast
// element.
inline vec mulhi_i32(vec a, vec c) {
    const vec even = _mm_srli_epi64(_mm_mul_epi32(a, c), 32);
    const vec odd = _mm_mul_epi32(_mm_srli_epi64(a, 32), c);
    return _mm_blend_epi16(even, odd, 0xCC);
}

// Fixed point, samples of type T: the three widened input vectors (16-bit
// lanes for bytes, 32-bit for words) to one vector of codes in those lanes.
template <typename T>
struct Fix : FixRow {
    using FixRow::FixRow;
    vec group(const vec s[3]) const {
        vec sum = round;
        for (int k = 0; k < 3; ++k) {
            if constexpr (sizeof(T) == 1)
                sum = add16(sum, sra16(mulhi_i16(sll16(sub16(s[k], off[k]), pre[k]), coef[k]), down[k]));
            else
                sum = add32(sum, sra32(mulhi_i32(sll32(sub32(s[k], off[k]), pre[k]), coef[k]), down[k]));
        }
        if constexpr (sizeof(T) == 1)
            return add16(sra16(sum, q), off_p);
        else
            return add32(sra32(sum, q), off_p);
    }
    // The low and high halves of 16 input bytes per plane to 16 output bytes.
    vec operator()(const vec lo[3], const vec hi[3]) const {
        if constexpr (sizeof(T) == 1)
            return clamp_limits<true>(packus16(group(lo), group(hi)), min, not_max);
        else
            return clamp_limits<false>(packus32(group(lo), group(hi)), min, not_max);
    }
};

// The halves of 16 bytes of samples, widened to the lanes of the arithmetic.
template <typename T>
inline vec widen_lo(vec v) {
    return sizeof(T) == 1 ? unpacklo8(v, zero()) : unpacklo16(v, zero());
}
template <typename T>
inline vec widen_hi(vec v) {
    return sizeof(T) == 1 ? unpackhi8(v, zero()) : unpackhi16(v, zero());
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
            vec lo[3], hi[3];
            for (int k = 0; k < 3; ++k) {
                const vec v = load(s[k] + x * sizeof(T));
                lo[k] = widen_lo<T>(v);
                hi[k] = widen_hi<T>(v);
            }
            store<NT>::put(d + x * sizeof(T), r(lo, hi));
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
    vecf coef[3], off[3], off_p, half, lo, hi;
    FltRow(const qlx_matrix3_simd_flt_t& b, int p, bool narrow) {
        for (int k = 0; k < 3; ++k) {
            coef[k] = slotf(b.coef[3 * p + k]);
            off[k] = slotf(b.offset[k]);
        }
        off_p = slotf(b.offset[p]);
        half = setf(0.5f);
        const int32_t mn = narrow ? b.min[3 * p].u8[0] : b.min[3 * p].u16[0];
        const int32_t mx = narrow ? uint8_t(~b.not_max[3 * p].u8[0]) : uint16_t(~b.not_max[3 * p].u16[0]);
        lo = setf(float(mn));
        hi = setf(float(mx));
    }
    // Four samples of each plane (32-bit lanes) to four codes.
    vec four(vec s0, vec s1, vec s2) const {
        const vecf x0 = subf(to_float(s0), off[0]);
        const vecf x1 = subf(to_float(s1), off[1]);
        const vecf x2 = subf(to_float(s2), off[2]);
        vecf v = addf(mulf(coef[1], x1), mulf(coef[0], x0));
        v = addf(addf(addf(v, mulf(coef[2], x2)), half), off_p);
        // maxf gives its second operand for a NaN first one.
        return to_int_trunc(minf(maxf(v, lo), hi));
    }
};

// Eight 8-bit samples per step, stored 8 bytes at a time: the plain and the
// non-temporal member are this one code.
void flt8(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto& b = static_cast<const qlx_matrix3_simd_t*>(ctx)->flt;
    const uint8_t* const s[3] = {src[0], src[1], src[2]};
    for (int p = 0; p < 3; ++p) {
        const FltRow r(b, p, true);
        uint8_t* d = dst[p];
        for (int32_t x = 0; x + 8 <= n; x += 8) {
            vec w[3];
            for (int k = 0; k < 3; ++k) w[k] = unpacklo8(load8(s[k] + x), zero());
            const vec lo = r.four(unpacklo16(w[0], zero()), unpacklo16(w[1], zero()), unpacklo16(w[2], zero()));
            const vec hi = r.four(unpackhi16(w[0], zero()), unpackhi16(w[1], zero()), unpackhi16(w[2], zero()));
            const vec words = packs32(lo, hi);
            store8(d + x, packus16(words, words));
        }
    }
}

// Eight 16-bit samples per step; saturating to words, then the limits
// already applied in float.
struct Flt16 : FltRow {
    Flt16(const qlx_matrix3_simd_flt_t& b, int p) : FltRow(b, p, false) {}
    vec operator()(const vec lo[3], const vec hi[3]) const {
        return packus32(four(lo[0], lo[1], lo[2]), four(hi[0], hi[1], hi[2]));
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
