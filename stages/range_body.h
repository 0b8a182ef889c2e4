// The SIMD kernels of the range and depth stage, written once over the tier
// vocabulary and included by range_sse.cpp and range_avx2.cpp, which compile
// them into their own tier namespace.
//
// Fixed point with a 16-bit side: the 32-bit product c x K from the low and
// high halves of the 16 x 16 multiply, plus O, shifted arithmetically and
// packed with unsigned saturation.  Fixed point 8 to 8 bits, in 16-bit
// lanes: d = c - black saturating, multiply-high of d x 256 by K, R >> 8,
// shift by s - 8.  Floating point: 32-bit floats, rounding to nearest even.
#pragma once

#ifndef QLX_TIER
#error "include a tier vocabulary (kernels/simd/simd_*.h) first"
#endif

#include "stages/range.h"

namespace qlx::QLX_TIER {
namespace range_body {

struct Fix {
    vec k, o, lo, hi;
    __m128i sh;
    explicit Fix(const qlx_range_simd_fix_t* b)
        : k(load(b->scale)), o(load(b->offset)), lo(load(b->clip_min)), hi(load(b->clip_max)), sh(load16(b->shift)) {}
    // A register of 16-bit samples to clamped 16-bit codes.
    vec map(vec c) const {
        const vec pl = mullo16(c, k), ph = mulhi_u16(c, k);
        const vec a = sra32(add32(unpacklo16(pl, ph), o), sh);
        const vec b = sra32(add32(unpackhi16(pl, ph), o), sh);
        return min_u16(max_u16(packus32(a, b), lo), hi);
    }
};

// The 8-bit to 8-bit fixed-point form, in 16-bit lanes throughout.
struct Fix8 {
    vec black, out, k, r8, lo, hi;
    __m128i sh;
    explicit Fix8(const qlx_range_simd_fix_t* b)
        : black(load(b->in_black)), out(load(b->out_black)), k(load(b->scale)), r8(srli16<8>(load(b->rounding))),
          lo(load(b->clip_min)), hi(load(b->clip_max)), sh(_mm_sub_epi64(load16(b->shift), _mm_set_epi64x(0, 8))) {}
    vec map(vec c) const {
        const vec dd = slli16<8>(subs_u16(c, black));
        const vec y = adds_i16(srl16(adds_u16(mulhi_u16(dd, k), r8), sh), out);
        return max_i16(min_i16(y, hi), lo);
    }
};

struct Flt {
    vec lo, hi;
    vecf g, f;
    explicit Flt(const qlx_range_simd_flt_t* b)
        : lo(load(b->clip_min)), hi(load(b->clip_max)), g(loadf(b->gain)), f(loadf(b->bias)) {}
    vec quarter(vec c32) const { return to_int_nearest(addf(mulf(to_float(c32), g), f)); }
    // A register of 16-bit samples to clamped 16-bit codes.
    vec map(vec c) const {
        const vec z = zero();
        const vec r = packus32(quarter(unpacklo16(c, z)), quarter(unpackhi16(c, z)));
        return min_u16(max_u16(r, lo), hi);
    }
};

template <typename M, int In, int Out, bool NT>
void run(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const M& m) {
    constexpr int32_t lanes = kRegisterBytes / 2;  // 16-bit lanes of a register
    const uint8_t* s = src[0];
    uint8_t* d = dst[0];
    if constexpr (In == 8 && Out == 16) {
        for (int32_t x = 0; x < n; x += lanes) store<NT>::put(d + 2 * x, m.map(widen_u8(load_half(s + x))));
    } else if constexpr (In == 16 && Out == 16) {
        for (int32_t x = 0; x < n; x += lanes) store<NT>::put(d + 2 * x, m.map(load(s + 2 * x)));
    } else if constexpr (In == 16 && Out == 8) {
        for (int32_t x = 0; x < n; x += 2 * lanes)
            store<NT>::put(d + x, packus16_ordered(m.map(load(s + 2 * x)), m.map(load(s + 2 * x + kRegisterBytes))));
    } else {
        const vec z = zero();
        for (int32_t x = 0; x < n; x += 2 * lanes) {
            const vec v = load(s + x);
            store<NT>::put(d + x, packus16(m.map(unpacklo8(v, z)), m.map(unpackhi8(v, z))));
        }
    }
}

template <int In, int Out, bool NT>
void fix(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto* b = static_cast<const qlx_range_simd_fix_t*>(ctx);
    if constexpr (In == 8 && Out == 8)
        run<Fix8, In, Out, NT>(dst, src, n, Fix8(b));
    else
        run<Fix, In, Out, NT>(dst, src, n, Fix(b));
}
template <int In, int Out, bool NT>
void flt(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    run<Flt, In, Out, NT>(dst, src, n, Flt(static_cast<const qlx_range_simd_flt_t*>(ctx)));
}

}  // namespace range_body

QLX_TIER_ARRAYS_PAIR(qlx_range_8to8_fix, range_body::fix, 8, 8)
QLX_TIER_ARRAYS_PAIR(qlx_range_8to8_flt, range_body::flt, 8, 8)
QLX_TIER_ARRAYS_PAIR(qlx_range_8to16_fix, range_body::fix, 8, 16)
QLX_TIER_ARRAYS_PAIR(qlx_range_8to16_flt, range_body::flt, 8, 16)
QLX_TIER_ARRAYS_PAIR(qlx_range_16to8_fix, range_body::fix, 16, 8)
QLX_TIER_ARRAYS_PAIR(qlx_range_16to8_flt, range_body::flt, 16, 8)
QLX_TIER_ARRAYS_PAIR(qlx_range_16to16_fix, range_body::fix, 16, 16)
QLX_TIER_ARRAYS_PAIR(qlx_range_16to16_flt, range_body::flt, 16, 16)

}  // namespace qlx::QLX_TIER
