// Small helpers shared by the SSE kernels of the packed RGB families.  Only
// the SSE translation units include this header, so everything here lives in
// the tier namespace and is never merged with code of another tier.
#pragma once

#include <smmintrin.h>

#include <cstdint>
#include <cstring>

namespace qlx::sse {

// Store policies of a kernel pair.  They are used only for 16-byte stores
// that lie at a multiple of 16 bytes from the row pointer; the non-temporal
// policy is chosen by the row driver only for 32-byte aligned rows.
struct store_plain {
    static void put(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
    static void put(void* p, __m128 v) { _mm_storeu_ps(static_cast<float*>(p), v); }
};
struct store_nt {
    static void put(void* p, __m128i v) { _mm_stream_si128(static_cast<__m128i*>(p), v); }
    static void put(void* p, __m128 v) { _mm_stream_ps(static_cast<float*>(p), v); }
};

inline __m128i load16(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline __m128i load8(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }
inline __m128i load4(const void* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}
inline void store8(void* p, __m128i v) { _mm_storel_epi64(static_cast<__m128i*>(p), v); }

// Shifts every 32-bit (16-bit) lane right by S bits, or left by -S bits.
template <int S>
inline __m128i shift32(__m128i v) {
    if constexpr (S > 0) return _mm_srli_epi32(v, S);
    else if constexpr (S < 0) return _mm_slli_epi32(v, -S);
    else return v;
}
template <int S>
inline __m128i shift16(__m128i v) {
    if constexpr (S > 0) return _mm_srli_epi16(v, S);
    else if constexpr (S < 0) return _mm_slli_epi16(v, -S);
    else return v;
}

// Byte-shuffle control from sixteen indices (-1 writes zero).
inline __m128i shuffle_ctrl(const int8_t (&i)[16]) {
    return _mm_setr_epi8(i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7], i[8], i[9], i[10], i[11],
                         i[12], i[13], i[14], i[15]);
}

}  // namespace qlx::sse
