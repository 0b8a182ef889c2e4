// Loads and stores of the image-processing stages' AVX2 kernels.  Included
// only by translation units of the AVX2 tier (files ending in _avx2.cpp).
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace qlx::avx2 {

inline __m256i load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
inline __m128i load16(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

// 32 bytes, with a non-temporal store in the NT member of a pair.
template <bool NT>
inline void store(uint8_t* p, __m256i v) {
    if constexpr (NT)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v);
    else
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

inline bool aligned32(const uint8_t* p) { return (reinterpret_cast<uintptr_t>(p) & 31u) == 0; }

}  // namespace qlx::avx2
