// Loads and stores of the image-processing stages' SSE kernels.  Included
// only by translation units of the SSE tier (files ending in _sse.cpp).
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace qlx::sse {

inline __m128i load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline __m128i load8(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }

// 16 bytes, with a non-temporal store in the NT member of a pair.
template <bool NT>
inline void store(uint8_t* p, __m128i v) {
    if constexpr (NT)
        _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

inline bool aligned16(const uint8_t* p) { return (reinterpret_cast<uintptr_t>(p) & 15u) == 0; }

}  // namespace qlx::sse
