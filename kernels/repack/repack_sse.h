// Loads, stores and lane permutations shared by the SSE repacking kernels.
// Include only from *_sse.cpp files: everything here is SSE-tier code.
#pragma once

#include <immintrin.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "kernels/repack/repack_common.h"

namespace qlx::sse {
namespace {

inline __m128i load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline __m128i load4(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}
// Twelve bytes into bytes 0..11, the rest zero; reads only those twelve.
inline __m128i load12(const uint8_t* p) { return _mm_unpacklo_epi64(load8(p), load4(p + 8)); }

// A 16-byte store; the non-temporal form needs a 16-byte aligned address.
template <bool NT>
inline void store16(uint8_t* p, __m128i v) {
    if constexpr (NT)
        _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
inline void store8(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
inline void store4(uint8_t* p, __m128i v) {
    const int32_t x = _mm_cvtsi128_si32(v);
    std::memcpy(p, &x, 4);
}
inline void store12(uint8_t* p, __m128i v) {
    store8(p, v);
    store4(p + 8, _mm_srli_si128(v, 8));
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

// Bytes of destination lanes that take source byte k - D for destination
// byte k (D = shift in bytes, positive to the left).
template <repack::byte_map M, int D>
consteval uint32_t shift_mask() {
    uint32_t r = 0;
    for (int k = 0; k < M.dst_count; ++k)
        if (M.from[k] >= 0 && k - M.from[k] == D) r |= 0xFFu << (8 * k);
    return r;
}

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

// Lanes of M that hold the constant 255.  Wrapped in a function template so
// that Clang 14 accepts the template argument inside an immediate call.
template <repack::byte_map M>
consteval uint32_t fill255_mask() {
    return repack::constant_mask(M, repack::kFill255);
}

// The permutation M applied inside every 32-bit lane with SSE2 shifts and
// masks; bytes of 255 ORed in.  Source lanes hold one pixel each.
template <repack::byte_map M, int... D>
inline __m128i permute_lanes_impl(__m128i x, std::integer_sequence<int, D...>) {
    __m128i r = _mm_setzero_si128();
    ((r = _mm_or_si128(r, shifted_part<M, D - 3>(x))), ...);
    constexpr uint32_t alpha = fill255_mask<M>();
    if constexpr (alpha != 0) r = _mm_or_si128(r, _mm_set1_epi32(int32_t(alpha)));
    return r;
}
template <repack::byte_map M>
inline __m128i permute_lanes_sse2(__m128i x) {
    return permute_lanes_impl<M>(x, std::make_integer_sequence<int, 7>{});
}

// Byte-shuffle control of M for four 4-byte pixels (zeroing lanes for
// constants).
template <repack::byte_map M>
consteval std::array<int8_t, 16> lane_shuffle() {
    std::array<int8_t, 16> c{};
    for (int p = 0; p < 4; ++p)
        for (int k = 0; k < 4; ++k) {
            const int f = k < M.dst_count ? M.from[k] : repack::kFill0;
            c[p * 4 + k] = f >= 0 ? int8_t(p * 4 + f) : int8_t(-128);
        }
    return c;
}

template <size_t N>
inline __m128i load_control(const std::array<int8_t, N>& c) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.data()));
}

}  // namespace
}  // namespace qlx::sse
