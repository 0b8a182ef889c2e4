// The AVX2 tier's vocabulary, under the same names as the SSE tier's
// (simd_sse.h): full-register and partial loads and stores, the store
// policy of a kernel pair, byte-shuffle controls and (simd_common.h) the
// shuffle controls built from byte maps.  Include only from AVX2
// translation units (files ending in _avx2.cpp): everything here is AVX2
// code and lives in qlx::avx2, so it is never merged with another tier's.
#pragma once

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

// The tier namespace a family body (a header included by a tier file)
// writes its kernels into.
#define QLX_TIER avx2
#include "kernels/simd/tier_names.h"

namespace qlx::avx2 {
// Registers of integer lanes and of floats, and the bytes of one.
using vec = __m256i;
using vecf = __m256;
constexpr int kRegisterBytes = 32;
}  // namespace qlx::avx2

#define QLX_MM(op) _mm256_##op
#include "kernels/simd/simd_common.h"

namespace qlx::avx2 {

// Unaligned loads of a full register and of half a register (the 16-, 8-
// and 4-byte loads are in simd_common.h).
inline __m256i load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
inline __m128i load_half(const void* p) { return load16(p); }

// The store policy of a kernel pair: full-register stores, ordinary in the
// plain member, non-temporal in the NT member (which the row driver picks
// only for 32-byte aligned destination rows).
template <bool NT>
struct store {
    static void put(void* p, __m256i v) {
        if constexpr (NT)
            _mm256_stream_si256(static_cast<__m256i*>(p), v);
        else
            _mm256_storeu_si256(static_cast<__m256i*>(p), v);
    }
    static void put(void* p, __m256 v) {
        if constexpr (NT)
            _mm256_stream_ps(static_cast<float*>(p), v);
        else
            _mm256_storeu_ps(static_cast<float*>(p), v);
    }
};

// A full-register store to an address aligned to the register size.
inline void store_aligned(void* p, __m256i v) { _mm256_store_si256(static_cast<__m256i*>(p), v); }

inline bool aligned(const void* p) { return (reinterpret_cast<uintptr_t>(p) & (kRegisterBytes - 1)) == 0; }

// Byte-shuffle control from sixteen indices (-1 writes zero), the same in
// both 128-bit lanes.
inline __m256i shuffle_ctrl(const int8_t (&i)[16]) {
    return _mm256_broadcastsi128_si256(_mm_setr_epi8(i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7], i[8], i[9],
                                                     i[10], i[11], i[12], i[13], i[14], i[15]));
}

template <size_t N>
inline __m256i load_control(const std::array<int8_t, N>& c) {
    static_assert(N == 32);
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.data()));
}

// Shifts every 32-bit lane right by S bits, or left by -S bits.
template <int S>
inline __m256i shift32(__m256i v) {
    if constexpr (S > 0)
        return _mm256_srli_epi32(v, S);
    else if constexpr (S < 0)
        return _mm256_slli_epi32(v, -S);
    else
        return v;
}

// ---- Lane arithmetic whose intrinsics differ between the tiers ----
// (the rest is in simd_common.h).  packus16_ordered packs two registers of
// 16-bit lanes into bytes in pixel order.
inline vec zero() { return _mm256_setzero_si256(); }
inline vecf loadf(const void* p) { return _mm256_loadu_ps(static_cast<const float*>(p)); }
inline vec bxor(vec a, vec b) { return _mm256_xor_si256(a, b); }
// The bits of a register read as floats, and back.
inline vecf as_floats(vec a) { return _mm256_castsi256_ps(a); }
inline vec as_ints(vecf a) { return _mm256_castps_si256(a); }
// The smaller of two floats, a not negative and neither NaN, compared as
// the signed integers of their bits (whose order is the floats' order
// there), on the integer pipes; a lane of b where b is negative.
inline vecf min_nonneg_f(vecf a, vecf b) { return as_floats(_mm256_min_epi32(as_ints(a), as_ints(b))); }
inline vec packus16_ordered(vec a, vec b) { return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8); }
// High 32 bits of the signed 64-bit products of the 32-bit lanes.
inline vec mulhi_i32(vec a, vec b) {
    const vec even = _mm256_srli_epi64(_mm256_mul_epi32(a, b), 32);
    const vec odd = _mm256_mul_epi32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(b, 32));
    return _mm256_blend_epi32(even, odd, 0xAA);
}

}  // namespace qlx::avx2
