// The SSE tier's vocabulary (SSE2 to SSE4.1), under the same names as the
// AVX2 tier's (simd_avx2.h): full-register and partial loads and stores,
// the store policy of a kernel pair, byte-shuffle controls and the
// compile-time shuffles built from byte maps.  Include only from SSE
// translation units (files ending in _sse.cpp): everything here is SSE code
// and lives in qlx::sse, so it is never merged with another tier's.
#pragma once

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "kernels/repack/repack_common.h"

// The tier namespace a family body (a header included by a tier file)
// writes its kernels into.
#define QLX_TIER sse
#include "kernels/simd/tier_names.h"

namespace qlx::sse {
// Registers of integer lanes and of floats, and the bytes of one.
using vec = __m128i;
using vecf = __m128;
constexpr int kRegisterBytes = 16;
}  // namespace qlx::sse

#define QLX_MM(op) _mm_##op
#include "kernels/simd/simd_common.h"

namespace qlx::sse {

// Unaligned loads of a full register, of half a register and of exactly
// twelve bytes (the rest zero); the 16-, 8- and 4-byte loads are in
// simd_common.h.
inline __m128i load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline __m128i load_half(const void* p) { return load8(p); }
inline __m128i load12(const void* p) {
    return _mm_unpacklo_epi64(load8(p), load4(static_cast<const uint8_t*>(p) + 8));
}

// The store policy of a kernel pair: full-register stores, ordinary in the
// plain member, non-temporal in the NT member.  Used for stores at a
// multiple of the register size from a row pointer; the row driver picks the
// NT member only for 32-byte aligned destination rows.
template <bool NT>
struct store {
    static void put(void* p, __m128i v) {
        if constexpr (NT)
            _mm_stream_si128(static_cast<__m128i*>(p), v);
        else
            _mm_storeu_si128(static_cast<__m128i*>(p), v);
    }
    static void put(void* p, __m128 v) {
        if constexpr (NT)
            _mm_stream_ps(static_cast<float*>(p), v);
        else
            _mm_storeu_ps(static_cast<float*>(p), v);
    }
};

// The low 12 bytes of a register (the 16-, 8-, 4- and 2-byte stores are in
// simd_common.h).
inline void store12(void* p, __m128i v) {
    store8(p, v);
    store4(static_cast<uint8_t*>(p) + 8, _mm_srli_si128(v, 8));
}

// A full-register store to an address aligned to the register size.
inline void store_aligned(void* p, __m128i v) { _mm_store_si128(static_cast<__m128i*>(p), v); }

inline bool aligned(const void* p) { return (reinterpret_cast<uintptr_t>(p) & (kRegisterBytes - 1)) == 0; }

// Byte-shuffle control from sixteen indices (-1 writes zero).
inline __m128i shuffle_ctrl(const int8_t (&i)[16]) {
    return _mm_setr_epi8(i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7], i[8], i[9], i[10], i[11], i[12], i[13],
                         i[14], i[15]);
}
template <size_t N>
inline __m128i load_control(const std::array<int8_t, N>& c) {
    static_assert(N == 16);
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.data()));
}

// Shifts every 32-bit lane right by S bits, or left by -S bits.
template <int S>
inline __m128i shift32(__m128i v) {
    if constexpr (S > 0)
        return _mm_srli_epi32(v, S);
    else if constexpr (S < 0)
        return _mm_slli_epi32(v, -S);
    else
        return v;
}

// Four 3-byte pixels (bytes 0..11) spread into four 32-bit lanes, byte 3 of
// every lane zero.
inline __m128i expand12(__m128i v) {
    const __m128i w = _mm_unpacklo_epi64(v, _mm_srli_si128(v, 6));  // pixels 0,1 | 2,3
    const __m128i even = _mm_and_si128(w, _mm_set1_epi64x(0x0000000000FFFFFFll));
    const __m128i odd = _mm_and_si128(_mm_slli_epi64(w, 8), _mm_set1_epi64x(0x00FFFFFF00000000ll));
    return _mm_or_si128(even, odd);
}

// The reverse: four lanes whose byte 3 is zero packed into bytes 0..11,
// bytes 12..15 zero.
inline __m128i compact12(__m128i x) {
    const __m128i lo = _mm_and_si128(x, _mm_set1_epi64x(0x00000000FFFFFFFFll));
    const __m128i hi = _mm_srli_epi64(_mm_and_si128(x, _mm_set1_epi64x(int64_t(0xFFFFFFFF00000000ull))), 8);
    const __m128i q = _mm_or_si128(lo, hi);  // 6 bytes in each 64-bit half
    return _mm_or_si128(_mm_move_epi64(q), _mm_slli_si128(_mm_srli_si128(q, 8), 6));
}

// ---- Shuffles built at compile time from a byte map (and simd_common.h) ----

template <repack::byte_map M, int D>
inline __m128i shifted_part(__m128i x) {
    constexpr uint32_t m = shift_mask<M, D>();
    if constexpr (m == 0) {
        return _mm_setzero_si128();
    } else {
        __m128i t = x;
        if constexpr (D > 0) t = _mm_slli_epi32(x, 8 * D);
        if constexpr (D < 0) t = _mm_srli_epi32(x, -8 * D);
        return _mm_and_si128(t, _mm_set1_epi32(int32_t(m)));
    }
}

// The permutation M applied inside every 32-bit lane with SSE2 shifts and
// masks; bytes of 255 ORed in.  Source lanes hold one pixel each.
template <repack::byte_map M, int... D>
inline __m128i permute_lanes_impl(__m128i x, std::integer_sequence<int, D...>) {
    __m128i r = _mm_setzero_si128();
    ((r = _mm_or_si128(r, shifted_part<M, D - 3>(x))), ...);
    constexpr uint32_t alpha = repack::constant_mask(M, repack::kFill255);
    if constexpr (alpha != 0) r = _mm_or_si128(r, _mm_set1_epi32(int32_t(alpha)));
    return r;
}
template <repack::byte_map M>
inline __m128i permute_lanes_sse2(__m128i x) {
    return permute_lanes_impl<M>(x, std::make_integer_sequence<int, 7>{});
}

// ---- Lane arithmetic whose intrinsics differ between the tiers ----
// (the rest is in simd_common.h).  packus16_ordered packs two registers of
// 16-bit lanes into bytes in pixel order.
inline vec zero() { return _mm_setzero_si128(); }
inline vecf loadf(const void* p) { return _mm_loadu_ps(static_cast<const float*>(p)); }
inline vec bxor(vec a, vec b) { return _mm_xor_si128(a, b); }
// The bits of a register read as floats, and back.
inline vecf as_floats(vec a) { return _mm_castsi128_ps(a); }
inline vec as_ints(vecf a) { return _mm_castps_si128(a); }
// The smaller of two floats, a not negative and neither NaN, compared as
// the signed integers of their bits (whose order is the floats' order
// there), on the integer pipes; a lane of b where b is negative.
inline vecf min_nonneg_f(vecf a, vecf b) { return as_floats(_mm_min_epi32(as_ints(a), as_ints(b))); }
inline vec packus16_ordered(vec a, vec b) { return _mm_packus_epi16(a, b); }
// High 32 bits of the signed 64-bit products of the 32-bit lanes.
inline vec mulhi_i32(vec a, vec b) {
    const vec even = _mm_srli_epi64(_mm_mul_epi32(a, b), 32);
    const vec odd = _mm_mul_epi32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_blend_epi16(even, odd, 0xCC);
}

}  // namespace qlx::sse
