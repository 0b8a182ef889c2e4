// Pieces shared by the SSE kernels between YUV and CIE XYZ: the float
// clamp-and-round of the XYZ kernels, the 8-bit fixed-point RGB -> YUV class
// of kernels/matrix/matrix_arith.h in 32-bit lanes (integer for integer, for
// every record), the 8-bit fixed-point YUV -> RGB class and the fixed-point
// XYZ matrix in 16-bit lanes, and the 3-byte pixel interleave.  Include
// only from SSE translation units.
#pragma once

#include "colorimetry/xyz_params.h"
#include "colorimetry/xyz_tables.h"
#include "kernels/simd/simd_sse.h"

namespace qlx::sse::xyz_sse {

// Clamped to [lo, hi] in float (NaN to lo), then rounded to nearest, ties
// to even.
inline vec round_clamped(vecf x, vecf lo, vecf hi) { return to_int_nearest(minf(maxf(x, lo), hi)); }
inline vecf clamp(vecf x, vecf lo, vecf hi) { return minf(maxf(x, lo), hi); }

// (a*m0 + b*m1) + c*m2, each operation rounded to single precision.
inline vecf dot3(const vecf* m, vecf a, vecf b, vecf c) {
    return addf(addf(mulf(a, m[0]), mulf(b, m[1])), mulf(c, m[2]));
}

// The low 16 bits of every 32-bit lane as a signed value.
inline vec sext16(vec x) { return _mm_srai_epi32(_mm_slli_epi32(x, 16), 16); }

// A shift count in the low word of a block vector.
inline int32_t count_of(const qlx_lanes16_t& l) { return l.i16[0]; }
inline int32_t count_of(const qlx_lanes32_t& l) { return l.i16[0]; }

// ---- 8-bit fixed-point RGB -> YUV ----

struct rgb_yuv_fix8 {
    vec w[5];  // R, G, B, B - Y, R - Y (negative pre-shift: 0)
    vec pre[5];
    vec luma_post, chroma_post, luma_rnd, chroma_rnd;
    vec lo, luma_hi, chroma_hi;
    explicit rgb_yuv_fix8(const qlx_rgb_to_yuv_simd_fix_t& b) {
        const qlx_lanes16_t* wl[5] = {&b.luma_weight_r, &b.luma_weight_g, &b.luma_weight_b, &b.cb_scale, &b.cr_scale};
        const qlx_lanes16_t* pl[5] = {&b.pre_shift_r, &b.pre_shift_g, &b.pre_shift_b, &b.pre_shift_cb,
                                      &b.pre_shift_cr};
        for (int i = 0; i < 5; ++i) {
            const int32_t p = count_of(*pl[i]);
            w[i] = set32(p >= 0 ? wl[i]->i16[0] : 0);
            pre[i] = _mm_cvtsi32_si128(p >= 0 ? p & 31 : 0);
        }
        luma_post = _mm_cvtsi32_si128(count_of(b.luma_post_shift) & 31);
        chroma_post = _mm_cvtsi32_si128(count_of(b.chroma_post_shift) & 31);
        luma_rnd = set32(b.luma_rounding.i16[0]);
        chroma_rnd = set32(b.chroma_rounding.i16[0]);
        lo = set32(b.clamp_min.u8[0]);
        luma_hi = set32(b.luma_max.u8[0]);
        chroma_hi = set32(b.chroma_max.u8[0]);
    }
    // High half of the product of an unsigned 16-bit value and a signed weight.
    vec luma_term(vec c, int i) const {
        return _mm_srai_epi32(mullo32(_mm_and_si128(sll32(c, pre[i]), set32(0xFFFF)), w[i]), 16);
    }
    vec chroma(vec diff, int i) const {
        const vec q = _mm_srai_epi32(mullo32(sext16(sll32(diff, pre[i])), w[i]), 16);
        return add32(sext16(sra32(add32(q, chroma_rnd), chroma_post)), set32(128));
    }
    // r, g, b: codes 0 .. 255 in 32-bit lanes.
    void operator()(vec r, vec g, vec b, vec& y, vec& u, vec& v) const {
        const vec ys =
            sext16(sra32(add32(add32(add32(luma_term(r, 0), luma_term(g, 1)), luma_term(b, 2)), luma_rnd), luma_post));
        u = min_i32(max_i32(chroma(sub32(b, ys), 3), lo), chroma_hi);
        v = min_i32(max_i32(chroma(sub32(r, ys), 4), lo), chroma_hi);
        y = min_i32(max_i32(ys, lo), luma_hi);
    }
};

// ---- sixteen-pixel fixed-point pieces in 16-bit lanes ----

// The 8-bit fixed-point YUV -> RGB class on eight pixels per register: the
// portable integers as long as the chroma terms and their sums stay within
// 16 signed bits, which the builder's pre-shifts of at most 7 guarantee.
struct yuv_rgb_fix16 {
    vec k[4];  // U for G, U for B, V for G, V for R (negative pre-shift: 0)
    vec pre[4], post[3], rnd[3];
    vec lo, hi;  // bytes
    explicit yuv_rgb_fix16(const qlx_yuv_to_rgb_simd_fix_t& b) {
        const int coef[4] = {1, 3, 2, 0};
        for (int i = 0; i < 4; ++i) {
            const int32_t p = count_of(b.pre_shift[i]);
            k[i] = set16(p >= 0 ? b.coef_fix[coef[i]].i16[0] : int16_t(0));
            pre[i] = _mm_cvtsi32_si128(p >= 0 ? p & 31 : 0);
        }
        for (int c = 0; c < 3; ++c) {
            post[c] = _mm_cvtsi32_si128(count_of(b.post_shift[c]) & 31);
            rnd[c] = set16(b.rounding[c].i16[0]);
        }
        lo = _mm_set1_epi8(char(b.clamp_min_narrow.u8[0]));
        hi = _mm_set1_epi8(char(255 - b.clamp_max_complement.u8[0]));
    }
    vec term(vec x, int i) const { return mulhi_i16(sll16(x, pre[i]), k[i]); }
    void half(vec y, vec u, vec v, vec rgb[3]) const {
        rgb[0] = add16(sra16(add16(term(v, 3), rnd[0]), post[0]), y);
        rgb[1] = add16(sra16(add16(add16(term(u, 0), term(v, 2)), rnd[1]), post[1]), y);
        rgb[2] = add16(sra16(add16(term(u, 1), rnd[2]), post[2]), y);
    }
    // Sixteen Y, U, V bytes to sixteen R, G, B bytes.
    void operator()(vec y, vec u, vec v, vec rgb[3]) const {
        const vec z = zero(), c128 = set16(128);
        vec a[3], b[3];
        half(unpacklo8(y, z), sub16(unpacklo8(u, z), c128), sub16(unpacklo8(v, z), c128), a);
        half(unpackhi8(y, z), sub16(unpackhi8(u, z), c128), sub16(unpackhi8(v, z), c128), b);
        for (int c = 0; c < 3; ++c) rgb[c] = min_u8(max_u8(packus16(a[c], b[c]), lo), hi);
    }
};

// The fixed-point RGB -> XYZ matrix on eight pixels per register: high
// halves of the unsigned products added in 16 bits, then the row shift.
// The builder's matrix keeps every row sum below 2^15, so the sums and the
// shifted indices are the portable 32-bit ones.
struct matrix_fix16 {
    vec m[9];
    vec shift[3];
    explicit matrix_fix16(const qlx_rgb_to_xyz_simd_fix_t& b) {
        for (int k = 0; k < 9; ++k) m[k] = _mm_loadu_si128(reinterpret_cast<const vec*>(b.matrix[k].u8));
        for (int k = 0; k < 3; ++k) shift[k] = _mm_cvtsi32_si128(b.row_shift[k] & 15);
    }
    vec row(int k, vec lr, vec lg, vec lb) const {
        const vec* r = m + 3 * k;
        return sll16(add16(add16(mulhi_u16(lr, r[0]), mulhi_u16(lg, r[1])), mulhi_u16(lb, r[2])), shift[k]);
    }
};

// Three registers of one byte of sixteen pixels to their 48 bytes of
// 3-byte pixels.
template <bool NT>
inline void interleave3(uint8_t* p, const vec in[3]) {
    for (int b = 0; b < 3; ++b) {
        vec r = zero();
        for (int c = 0; c < 3; ++c) {
            alignas(16) int8_t m[16];
            for (int j = 0; j < 16; ++j) {
                const int at = 16 * b + j;
                m[j] = at % 3 == c ? int8_t(at / 3) : int8_t(-128);
            }
            r = _mm_or_si128(r, _mm_shuffle_epi8(in[c], _mm_load_si128(reinterpret_cast<const vec*>(m))));
        }
        store<NT>::put(p + 16 * b, r);
    }
}

// Four lanes of codes 0 .. 255 to bytes 0..3 of a register.
inline vec bytes4(vec x) { return _mm_packus_epi16(_mm_packs_epi32(x, x), x); }
// Sixteen lanes of codes 0 .. 255 (four registers) to sixteen bytes.
inline vec bytes16(const vec x[4]) {
    return _mm_packus_epi16(_mm_packs_epi32(x[0], x[1]), _mm_packs_epi32(x[2], x[3]));
}

}  // namespace qlx::sse::xyz_sse
