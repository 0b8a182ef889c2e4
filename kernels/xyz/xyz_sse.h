// Pieces shared by the SSE kernels between YUV and CIE XYZ: scalar table
// fetches into vectors, the float clamp-and-round of the XYZ kernels and the
// 8-bit fixed-point YUV <-> RGB classes of kernels/matrix/matrix_arith.h in
// 32-bit lanes, integer for integer (so a tier agrees with the portable
// arithmetic for every record, not only within the builder's ranges).  Four
// pixels per register; include only from SSE translation units.
#pragma once

#include "colorimetry/xyz_params.h"
#include "colorimetry/xyz_tables.h"
#include "kernels/simd/simd_sse.h"

namespace qlx::sse::xyz_sse {

// Table entries at the four lane indices (no gather instruction in SSE).
inline vecf fetch(const float* t, vec i) {
    return _mm_setr_ps(t[_mm_cvtsi128_si32(i)], t[_mm_extract_epi32(i, 1)], t[_mm_extract_epi32(i, 2)],
                       t[_mm_extract_epi32(i, 3)]);
}
inline vec fetch(const uint16_t* t, vec i) {
    return _mm_setr_epi32(t[_mm_cvtsi128_si32(i)], t[_mm_extract_epi32(i, 1)], t[_mm_extract_epi32(i, 2)],
                          t[_mm_extract_epi32(i, 3)]);
}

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

// ---- front end of XYZ -> RGB and XYZ -> YUV ----

// XYZ codes to the RGB encode-table values of four pixels.
struct xyz_front {
    vecf m[9];
    const float* dec;
    const float* enc;
    explicit xyz_front(const qlx_xyz_to_rgb_simd_t& b) : dec(b.xyz_decode), enc(b.rgb_encode) {
        for (int k = 0; k < 9; ++k) m[k] = _mm_loadu_ps(b.matrix[k].f32);
    }
    void operator()(vec x, vec y, vec z, vecf e[3]) const {
        const vecf lx = fetch(dec, x), ly = fetch(dec, y), lz = fetch(dec, z);
        const vecf lo = _mm_setzero_ps(), hi = setf(65535.0f);
        for (int k = 0; k < 3; ++k) e[k] = fetch(enc, round_clamped(dot3(m + 3 * k, lx, ly, lz), lo, hi));
    }
};

// ---- back end of YUV -> XYZ ----

// Linear RGB to the three XYZ codes, float: index clamped to the tables'
// storage, codes to 0 .. top.
struct linear_to_xyz_flt {
    vecf m[9];
    const float* enc;
    explicit linear_to_xyz_flt(const qlx_rgb_to_xyz_simd_flt_t& b) : enc(b.xyz_encode) {
        for (int k = 0; k < 9; ++k) m[k] = _mm_loadu_ps(b.matrix[k].f32);
    }
    void operator()(vecf lr, vecf lg, vecf lb, vecf top, vec out[3]) const {
        const vecf lo = _mm_setzero_ps(), last = setf(float(QLX_XYZ_LUT_ENTRIES - 1));
        for (int k = 0; k < 3; ++k)
            out[k] = round_clamped(fetch(enc, round_clamped(dot3(m + 3 * k, lr, lg, lb), lo, last)), lo, top);
    }
};

// 16-bit linear RGB to the three XYZ codes, fixed point: high halves of the
// unsigned products summed in 32 bits, the row shift, the index limited to
// the table, the code limited to 255.
struct linear_to_xyz_fix {
    vec m[9];
    vec shift[3];
    const uint16_t* enc;
    explicit linear_to_xyz_fix(const qlx_rgb_to_xyz_simd_fix_t& b) : enc(b.xyz_encode16) {
        for (int k = 0; k < 9; ++k) m[k] = _mm_set1_epi32(int32_t(b.matrix[k].u16[0]));
        for (int k = 0; k < 3; ++k) shift[k] = _mm_cvtsi32_si128(b.row_shift[k] & 15);
    }
    void operator()(vec lr, vec lg, vec lb, vec out[3]) const {
        const vec last = set32(QLX_XYZ_LUT_ENTRIES - 1), top = set32(255);
        for (int k = 0; k < 3; ++k) {
            const vec* r = m + 3 * k;
            vec i = add32(add32(_mm_srli_epi32(mullo32(lr, r[0]), 16), _mm_srli_epi32(mullo32(lg, r[1]), 16)),
                          _mm_srli_epi32(mullo32(lb, r[2]), 16));
            i = _mm_min_epu32(sll32(i, shift[k]), last);
            out[k] = _mm_min_epu32(fetch(enc, i), top);
        }
    }
};

// ---- 8-bit fixed-point YUV -> RGB ----

struct yuv_rgb_fix8 {
    vec k[4];      // U for G, U for B, V for G, V for R (a term whose pre-shift is negative: 0)
    vec pre[4];
    vec post[3];
    vec rnd[3];
    vec lo, hi;
    explicit yuv_rgb_fix8(const qlx_yuv_to_rgb_simd_fix_t& b) {
        const int coef[4] = {1, 3, 2, 0};  // coef_fix order: V for R, U for G, V for G, U for B
        for (int i = 0; i < 4; ++i) {
            const int32_t p = count_of(b.pre_shift[i]);
            k[i] = set32(p >= 0 ? b.coef_fix[coef[i]].i16[0] : 0);
            pre[i] = _mm_cvtsi32_si128(p >= 0 ? p & 31 : 0);
        }
        for (int c = 0; c < 3; ++c) {
            post[c] = _mm_cvtsi32_si128(count_of(b.post_shift[c]) & 31);
            rnd[c] = set32(b.rounding[c].i16[0]);
        }
        lo = set32(b.clamp_min_narrow.u8[0]);
        hi = set32(255 - b.clamp_max_complement.u8[0]);
    }
    vec term(vec x, int i) const { return _mm_srai_epi32(mullo32(sext16(sll32(x, pre[i])), k[i]), 16); }
    vec limit(vec x) const { return min_i32(max_i32(x, lo), hi); }
    // y, u, v: codes 0 .. 255 in 32-bit lanes.
    void operator()(vec y, vec uc, vec vc, vec rgb[3]) const {
        const vec c128 = set32(128);
        const vec u = sub32(uc, c128), v = sub32(vc, c128);
        rgb[0] = limit(add32(sra32(add32(term(v, 3), rnd[0]), post[0]), y));
        rgb[1] = limit(add32(sra32(add32(add32(term(u, 0), term(v, 2)), rnd[1]), post[1]), y));
        rgb[2] = limit(add32(sra32(add32(term(u, 1), rnd[2]), post[2]), y));
    }
};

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

// Four lanes of codes 0 .. 255 to bytes 0..3 of a register.
inline vec bytes4(vec x) { return _mm_packus_epi16(_mm_packs_epi32(x, x), x); }
// Sixteen lanes of codes 0 .. 255 (four registers) to sixteen bytes.
inline vec bytes16(const vec x[4]) {
    return _mm_packus_epi16(_mm_packs_epi32(x[0], x[1]), _mm_packs_epi32(x[2], x[3]));
}

}  // namespace qlx::sse::xyz_sse
