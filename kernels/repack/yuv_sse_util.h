// Helpers of the SSE kernels of the YUV repacking families.  Only SSE
// translation units include this header; everything lives in the tier
// namespace so that it is never merged with code of another tier.
#pragma once

#include <smmintrin.h>

#include <cstdint>
#include <cstring>

namespace qlx::sse::yuvx {

// Store policies of a kernel pair, used for the 16-byte stores that lie at a
// multiple of 16 bytes from the row pointer.  The row driver picks the
// non-temporal member only for 32-byte aligned destination rows.
struct plain {
    static void put(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
    static void put(void* p, __m128 v) { _mm_storeu_ps(static_cast<float*>(p), v); }
};
struct nt {
    static void put(void* p, __m128i v) { _mm_stream_si128(static_cast<__m128i*>(p), v); }
    static void put(void* p, __m128 v) { _mm_stream_ps(static_cast<float*>(p), v); }
};

inline __m128i ld16(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline __m128i ld8(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }
inline __m128i ld4(const void* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}
inline void st8(void* p, __m128i v) { _mm_storel_epi64(static_cast<__m128i*>(p), v); }
inline void st4(void* p, __m128i v) {
    const int32_t x = _mm_cvtsi128_si32(v);
    std::memcpy(p, &x, 4);
}
inline void st2(void* p, __m128i v) {
    const uint16_t x = static_cast<uint16_t>(_mm_cvtsi128_si32(v));
    std::memcpy(p, &x, 2);
}

// Byte-shuffle control from sixteen indices (-1 writes zero).
inline __m128i ctrl(const int8_t (&i)[16]) {
    return _mm_setr_epi8(i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7], i[8], i[9], i[10], i[11],
                         i[12], i[13], i[14], i[15]);
}

}  // namespace qlx::sse::yuvx
