// The SIMD kernels of the vertical chroma filter, written once over the
// tier vocabulary and included by vchroma_sse.cpp and vchroma_avx2.cpp,
// which compile them into their own tier namespace.  8-bit samples: one
// register of pixels per step, sums in 16-bit lanes.  Deeper samples: half
// as many pixels per step, biased samples, tap pairs multiplied and added
// into 32-bit lanes.  Unpacking and packing work within 128-bit lanes in
// matching pairs, so pixel order is kept.
#pragma once

#ifndef QLX_TIER
#error "include a tier vocabulary (kernels/simd/simd_*.h) first"
#endif

#include "stages/vchroma.h"

namespace qlx::QLX_TIER {
namespace vchroma_body {

template <int Taps, bool NT>
void vchroma_8bit(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto* b = static_cast<const qlx_vchroma_simd_t*>(ctx);
    vec c[Taps];
    for (int k = 0; k < Taps; ++k) c[k] = load(b->taps[k]);
    const vec rnd = load(b->rounding);
    const __m128i sh = load8(&b->shift);
    const vec mn = load(b->min), mx = load(b->max);
    const vec z = zero();
    uint8_t* d = dst[0];
    for (int32_t x = 0; x < n; x += kRegisterBytes) {
        vec lo = rnd, hi = rnd;
        for (int k = 0; k < Taps; ++k) {
            const vec v = load(src[k] + x);
            lo = add16(lo, mullo16(unpacklo8(v, z), c[k]));
            hi = add16(hi, mullo16(unpackhi8(v, z), c[k]));
        }
        vec r = packus16(sra16(lo, sh), sra16(hi, sh));
        r = min_u8(max_u8(r, mn), mx);
        store<NT>::put(d + x, r);
    }
}

template <int Taps, bool NT>
void vchroma_16bit(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto* b = static_cast<const qlx_vchroma_simd_t*>(ctx);
    const vec rnd16 = load(b->rounding);
    const vec p01 = unpacklo16(load(b->taps[0]), load(b->taps[1]));
    // Three taps: the third pair is the third tap beside the rounding under
    // a coefficient of 1.
    const vec p23 = Taps == 4 ? unpacklo16(load(b->taps[2]), load(b->taps[3])) : unpacklo16(load(b->taps[2]), set16(1));
    const vec rnd32 = unpacklo16(rnd16, zero());
    const __m128i sh = load8(&b->shift);
    const vec mn = load(b->min), mx = load(b->max);
    const vec bias16 = set16(int16_t(0x8000));
    const vec bias32 = set32(32768);
    uint8_t* d = dst[0];
    for (int32_t x = 0; x < n; x += kRegisterBytes / 2) {
        const ptrdiff_t o = ptrdiff_t(x) * 2;
        const vec r0 = bxor(load(src[0] + o), bias16);
        const vec r1 = bxor(load(src[1] + o), bias16);
        const vec r2 = bxor(load(src[2] + o), bias16);
        const vec r3 = Taps == 4 ? bxor(load(src[3] + o), bias16) : rnd16;
        vec lo = add32(madd16(unpacklo16(r0, r1), p01), madd16(unpacklo16(r2, r3), p23));
        vec hi = add32(madd16(unpackhi16(r0, r1), p01), madd16(unpackhi16(r2, r3), p23));
        if constexpr (Taps == 4) {
            lo = add32(lo, rnd32);
            hi = add32(hi, rnd32);
        }
        lo = add32(sra32(lo, sh), bias32);
        hi = add32(sra32(hi, sh), bias32);
        vec r = packus32(lo, hi);
        r = min_u16(max_u16(r, mn), mx);
        store<NT>::put(d + o, r);
    }
}

}  // namespace vchroma_body

QLX_TIER_ARRAYS_PAIR(qlx_vchroma_4tap_8bit, vchroma_body::vchroma_8bit, 4)
QLX_TIER_ARRAYS_PAIR(qlx_vchroma_3tap_8bit, vchroma_body::vchroma_8bit, 3)
QLX_TIER_ARRAYS_PAIR(qlx_vchroma_4tap_16bit, vchroma_body::vchroma_16bit, 4)
QLX_TIER_ARRAYS_PAIR(qlx_vchroma_3tap_16bit, vchroma_body::vchroma_16bit, 3)

}  // namespace qlx::QLX_TIER
