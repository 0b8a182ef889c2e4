// Byte transposes of sixteen 4-byte pixels shared by the SSE colour-matrix
// kernels.  Include only from SSE translation units.
#pragma once

#include "kernels/simd/simd_sse.h"

namespace qlx::sse::matrix_sse {

// Four registers of four 4-byte pixels to four registers, register k
// holding byte k of the sixteen pixels in pixel order.
inline void transpose_regs(const vec in[4], vec out[4]) {
    const vec ctrl = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const vec a = _mm_shuffle_epi8(in[0], ctrl), b = _mm_shuffle_epi8(in[1], ctrl);
    const vec c = _mm_shuffle_epi8(in[2], ctrl), d = _mm_shuffle_epi8(in[3], ctrl);
    const vec ab_lo = _mm_unpacklo_epi32(a, b), cd_lo = _mm_unpacklo_epi32(c, d);
    const vec ab_hi = _mm_unpackhi_epi32(a, b), cd_hi = _mm_unpackhi_epi32(c, d);
    out[0] = _mm_unpacklo_epi64(ab_lo, cd_lo);
    out[1] = _mm_unpackhi_epi64(ab_lo, cd_lo);
    out[2] = _mm_unpacklo_epi64(ab_hi, cd_hi);
    out[3] = _mm_unpackhi_epi64(ab_hi, cd_hi);
}

// Sixteen 4-byte pixels from memory, transposed as above.
inline void transpose_in(const uint8_t* p, vec out[4]) {
    const vec in[4] = {load(p), load(p + 16), load(p + 32), load(p + 48)};
    transpose_regs(in, out);
}

// The reverse: register k gives byte k of sixteen 4-byte pixels, four
// pixels per output register.
inline void interleave4(const vec in[4], vec out[4]) {
    const vec lo01 = unpacklo8(in[0], in[1]), hi01 = unpackhi8(in[0], in[1]);
    const vec lo23 = unpacklo8(in[2], in[3]), hi23 = unpackhi8(in[2], in[3]);
    out[0] = unpacklo16(lo01, lo23);
    out[1] = unpackhi16(lo01, lo23);
    out[2] = unpacklo16(hi01, hi23);
    out[3] = unpackhi16(hi01, hi23);
}
template <bool NT>
inline void transpose_out(uint8_t* p, const vec in[4]) {
    vec out[4];
    interleave4(in, out);
    for (int k = 0; k < 4; ++k) store<NT>::put(p + 16 * k, out[k]);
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
