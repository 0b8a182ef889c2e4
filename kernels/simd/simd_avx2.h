// The AVX2 tier's vocabulary, under the same names as the SSE tier's
// (simd_sse.h): full-register and partial loads and stores, the store
// policy of a kernel pair and byte-shuffle controls.  Include only from AVX2
// translation units (files ending in _avx2.cpp): everything here is AVX2
// code and lives in qlx::avx2, so it is never merged with another tier's.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// The tier namespace a family body (a header included by a tier file)
// writes its kernels into.
#define QLX_TIER avx2
#include "kernels/simd/tier_names.h"

namespace qlx::avx2 {

// Bytes of a full register.
constexpr int kRegisterBytes = 32;

// Unaligned loads: a full register, half a register, or the first 16, 8 or
// 4 bytes into a 128-bit register (the rest zero).
inline __m256i load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
inline __m128i load16(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline __m128i load8(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }
inline __m128i load_half(const void* p) { return load16(p); }
inline __m128i load4(const void* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}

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

// Partial stores of the low 16, 8, 4 or 2 bytes.
inline void store16(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
inline void store8(void* p, __m128i v) { _mm_storel_epi64(static_cast<__m128i*>(p), v); }
inline void store4(void* p, __m128i v) {
    const int32_t x = _mm_cvtsi128_si32(v);
    std::memcpy(p, &x, 4);
}
inline void store2(void* p, __m128i v) {
    const uint16_t x = static_cast<uint16_t>(_mm_cvtsi128_si32(v));
    std::memcpy(p, &x, 2);
}

inline bool aligned(const void* p) { return (reinterpret_cast<uintptr_t>(p) & (kRegisterBytes - 1)) == 0; }

// Byte-shuffle control from sixteen indices (-1 writes zero), the same in
// both 128-bit lanes.
inline __m256i shuffle_ctrl(const int8_t (&i)[16]) {
    return _mm256_broadcastsi128_si256(_mm_setr_epi8(i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7], i[8], i[9],
                                                     i[10], i[11], i[12], i[13], i[14], i[15]));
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

// ---- Lane arithmetic of the lane-parallel families ----
// One register of integer lanes (vec) or of floats (vecf); pack and unpack
// work within 128-bit lanes as the instructions do, and a matching
// unpack/pack pair keeps pixel order.  packus16_ordered packs two registers
// of 16-bit lanes into bytes in pixel order.

using vec = __m256i;
using vecf = __m256;

inline vec zero() { return _mm256_setzero_si256(); }
inline vec set16(int16_t v) { return _mm256_set1_epi16(v); }
inline vec set32(int32_t v) { return _mm256_set1_epi32(v); }
inline vecf loadf(const float* p) { return _mm256_loadu_ps(p); }
inline vec bxor(vec a, vec b) { return _mm256_xor_si256(a, b); }
inline vec add16(vec a, vec b) { return _mm256_add_epi16(a, b); }
inline vec add32(vec a, vec b) { return _mm256_add_epi32(a, b); }
inline vec adds_u16(vec a, vec b) { return _mm256_adds_epu16(a, b); }
inline vec adds_i16(vec a, vec b) { return _mm256_adds_epi16(a, b); }
inline vec subs_u16(vec a, vec b) { return _mm256_subs_epu16(a, b); }
inline vec mullo16(vec a, vec b) { return _mm256_mullo_epi16(a, b); }
inline vec mulhi_u16(vec a, vec b) { return _mm256_mulhi_epu16(a, b); }
inline vec madd16(vec a, vec b) { return _mm256_madd_epi16(a, b); }
inline vec sra16(vec a, __m128i count) { return _mm256_sra_epi16(a, count); }
inline vec srl16(vec a, __m128i count) { return _mm256_srl_epi16(a, count); }
inline vec sra32(vec a, __m128i count) { return _mm256_sra_epi32(a, count); }
template <int N>
inline vec slli16(vec a) {
    return _mm256_slli_epi16(a, N);
}
template <int N>
inline vec srli16(vec a) {
    return _mm256_srli_epi16(a, N);
}
inline vec unpacklo8(vec a, vec b) { return _mm256_unpacklo_epi8(a, b); }
inline vec unpackhi8(vec a, vec b) { return _mm256_unpackhi_epi8(a, b); }
inline vec unpacklo16(vec a, vec b) { return _mm256_unpacklo_epi16(a, b); }
inline vec unpackhi16(vec a, vec b) { return _mm256_unpackhi_epi16(a, b); }
inline vec packus16(vec a, vec b) { return _mm256_packus_epi16(a, b); }
inline vec packus16_ordered(vec a, vec b) { return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8); }
inline vec packus32(vec a, vec b) { return _mm256_packus_epi32(a, b); }
inline vec min_u8(vec a, vec b) { return _mm256_min_epu8(a, b); }
inline vec max_u8(vec a, vec b) { return _mm256_max_epu8(a, b); }
inline vec min_u16(vec a, vec b) { return _mm256_min_epu16(a, b); }
inline vec max_u16(vec a, vec b) { return _mm256_max_epu16(a, b); }
inline vec min_i16(vec a, vec b) { return _mm256_min_epi16(a, b); }
inline vec max_i16(vec a, vec b) { return _mm256_max_epi16(a, b); }
// Half a register of bytes widened to 16-bit lanes.
inline vec widen_u8(__m128i half) { return _mm256_cvtepu8_epi16(half); }
inline vecf to_float(vec a) { return _mm256_cvtepi32_ps(a); }
inline vecf mulf(vecf a, vecf b) { return _mm256_mul_ps(a, b); }
inline vecf addf(vecf a, vecf b) { return _mm256_add_ps(a, b); }
// Rounded to nearest, ties to even (the default rounding mode).
inline vec to_int_nearest(vecf a) { return _mm256_cvtps_epi32(a); }

}  // namespace qlx::avx2
