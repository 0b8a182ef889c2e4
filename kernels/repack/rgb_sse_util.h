// Helpers of the SSE kernels of the packed RGB families, on top of the
// shared repacking loads and stores.  Only the SSE translation units include
// this header, so everything here lives in the tier namespace.
#pragma once

#include <smmintrin.h>

#include <cstdint>

#include "kernels/repack/repack_sse.h"

namespace qlx::sse {

// Store policies of a kernel pair.  They are used only for 16-byte stores
// that lie at a multiple of 16 bytes from the row pointer; the non-temporal
// policy is chosen by the row driver only for 32-byte aligned rows.
template <bool NT>
struct store_policy {
    static void put(uint8_t* p, __m128i v) { store16<NT>(p, v); }
    static void put(uint8_t* p, __m128 v) {
        if constexpr (NT) _mm_stream_ps(reinterpret_cast<float*>(p), v);
        else _mm_storeu_ps(reinterpret_cast<float*>(p), v);
    }
};
using store_plain = store_policy<false>;
using store_nt = store_policy<true>;

// Shifts every 32-bit lane right by S bits, or left by -S bits.
template <int S>
inline __m128i shift32(__m128i v) {
    if constexpr (S > 0) return _mm_srli_epi32(v, S);
    else if constexpr (S < 0) return _mm_slli_epi32(v, -S);
    else return v;
}

// Byte-shuffle control from sixteen indices (-1 writes zero).
inline __m128i shuffle_ctrl(const int8_t (&i)[16]) {
    return _mm_setr_epi8(i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7], i[8], i[9], i[10], i[11],
                         i[12], i[13], i[14], i[15]);
}

}  // namespace qlx::sse
