// The SIMD kernels of the vertical scaler above 8 bits, written once over
// the tier vocabulary and included by vscale_sse.cpp and vscale_avx2.cpp.
// Window rows 2i and 2i + 1 are interleaved and multiplied-and-added with
// tap pair i into 32-bit sums.  Full 16-bit samples do not fit a signed
// 16-bit lane, so each sample is split into its high part x >> k and its
// low k bits, A = sum c * (x >> k) and B = sum c * (x & (2^k - 1)); the
// exact result (2^k A + B + rounding) >> shift is formed as
// (A + ((B + rounding) >> k)) >> (shift - k), which never leaves 32 bits.
// Unpacking and packing work within 128-bit lanes in matching pairs, so the
// column order is kept.
#pragma once

#ifndef QLX_TIER
#error "include a tier vocabulary (kernels/simd/simd_*.h) first"
#endif

#include "stages/vscale.h"

namespace qlx::QLX_TIER {
namespace vscale_body {

// The four pair sums of one half (lo or hi unpack) of a register of columns.
template <bool Hi>
inline vec pair_sum(const vec* r, const vec* pairs) {
    vec s = zero();
    for (int i = 0; i < 4; ++i) {
        const vec v = Hi ? unpackhi16(r[2 * i], r[2 * i + 1]) : unpacklo16(r[2 * i], r[2 * i + 1]);
        s = add32(s, madd16(v, pairs[i]));
    }
    return s;
}

// Split = 0: samples of at most 15 bits, one product sum; else the split
// above with k = Split.
template <int Split, bool NT>
void vscale_16bit(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* record) {
    const auto* b = static_cast<const qlx_vscale_simd_t*>(record);
    vec pairs[4];
    for (int i = 0; i < 4; ++i) pairs[i] = load(b->taps[i]);
    const vec rnd = load(b->rounding);
    const int32_t shift = b->shift;
    // The split never exceeds the shift (a shift of at least 1 always
    // exists at precision 16).
    const int32_t k = Split < shift ? Split : (shift > 0 ? shift : 1);
    const __m128i sh = _mm_cvtsi32_si128(Split == 0 ? shift : shift - k);
    [[maybe_unused]] const __m128i sh_low = _mm_cvtsi32_si128(k);
    [[maybe_unused]] const vec unit = set16(int16_t(1 << k));
    const vec mn = load(b->min16), mx = load(b->max16);
    uint8_t* const d = dst[0];
    // Locals: the stores may alias the row list.
    const uint8_t* row[8];
    for (int t = 0; t < 8; ++t) row[t] = src[t];
    for (int32_t x = 0; x < n; x += kRegisterBytes / 2) {
        const ptrdiff_t o = ptrdiff_t(x) * 2;
        vec r[8];
        for (int t = 0; t < 8; ++t) r[t] = load(row[t] + o);
        vec lo, hi;
        if constexpr (Split == 0) {
            lo = sra32(add32(pair_sum<false>(r, pairs), rnd), sh);
            hi = sra32(add32(pair_sum<true>(r, pairs), rnd), sh);
        } else {
            vec h[8], l[8];
            for (int t = 0; t < 8; ++t) {
                h[t] = srl16(r[t], sh_low);
                l[t] = subs_u16(r[t], mullo16(h[t], unit));
            }
            const vec a_lo = pair_sum<false>(h, pairs), a_hi = pair_sum<true>(h, pairs);
            const vec b_lo = add32(pair_sum<false>(l, pairs), rnd), b_hi = add32(pair_sum<true>(l, pairs), rnd);
            lo = sra32(add32(a_lo, sra32(b_lo, sh_low)), sh);
            hi = sra32(add32(a_hi, sra32(b_hi, sh_low)), sh);
        }
        vec v = packus32(lo, hi);
        v = min_u16(max_u16(v, mn), mx);
        store<NT>::put(d + o, v);
    }
}

}  // namespace vscale_body

QLX_TIER_ARRAYS_PAIR(qlx_vscale_15bit, vscale_body::vscale_16bit, 0)
// The tier file sets the split of full 16-bit samples (QLX_VSCALE_SPLIT).
QLX_TIER_ARRAYS_PAIR(qlx_vscale_16bit, vscale_body::vscale_16bit, QLX_VSCALE_SPLIT)

}  // namespace qlx::QLX_TIER
