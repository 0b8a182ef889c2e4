// Byte transposes of sixteen 4-byte pixels shared by the SSE colour-matrix
// kernels.  Include only from SSE translation units.
#pragma once

#include "kernels/simd/simd_sse.h"

namespace qlx::sse::matrix_sse {

// Sixteen 4-byte pixels to four registers, register k holding byte k of
// every pixel in pixel order.
inline void transpose_in(const uint8_t* p, vec out[4]) {
    const vec ctrl = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const vec a = _mm_shuffle_epi8(load(p), ctrl), b = _mm_shuffle_epi8(load(p + 16), ctrl);
    const vec c = _mm_shuffle_epi8(load(p + 32), ctrl), d = _mm_shuffle_epi8(load(p + 48), ctrl);
    const vec ab_lo = _mm_unpacklo_epi32(a, b), cd_lo = _mm_unpacklo_epi32(c, d);
    const vec ab_hi = _mm_unpackhi_epi32(a, b), cd_hi = _mm_unpackhi_epi32(c, d);
    out[0] = _mm_unpacklo_epi64(ab_lo, cd_lo);
    out[1] = _mm_unpackhi_epi64(ab_lo, cd_lo);
    out[2] = _mm_unpacklo_epi64(ab_hi, cd_hi);
    out[3] = _mm_unpackhi_epi64(ab_hi, cd_hi);
}

// The reverse: register k gives byte k of sixteen 4-byte pixels.
template <bool NT>
inline void transpose_out(uint8_t* p, const vec in[4]) {
    const vec lo01 = unpacklo8(in[0], in[1]), hi01 = unpackhi8(in[0], in[1]);
    const vec lo23 = unpacklo8(in[2], in[3]), hi23 = unpackhi8(in[2], in[3]);
    store<NT>::put(p, unpacklo16(lo01, lo23));
    store<NT>::put(p + 16, unpackhi16(lo01, lo23));
    store<NT>::put(p + 32, unpacklo16(hi01, hi23));
    store<NT>::put(p + 48, unpackhi16(hi01, hi23));
}

// Quarter q (pixels 4q .. 4q + 3) of a register of bytes in 32-bit lanes.
inline vec quarter(vec bytes, int q) {
    const vec z = zero();
    const vec w = q < 2 ? unpacklo8(bytes, z) : unpackhi8(bytes, z);
    return q % 2 ? unpackhi16(w, z) : unpacklo16(w, z);
}

// Four registers of 32-bit lanes (each within 0..255) back to 16 bytes.
inline vec pack_quarters(vec q0, vec q1, vec q2, vec q3) { return packus16(packus32(q0, q1), packus32(q2, q3)); }

}  // namespace qlx::sse::matrix_sse
