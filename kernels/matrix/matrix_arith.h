// The 8-bit fixed-point arithmetic of the colour-matrix kernels, shared by
// the kernels that pass through RGB inside a pixel (YUV <-> XYZ): the
// prepared coefficients of a YUV to RGB and of an RGB to YUV record and
// their 16-bit lane classes.
#pragma once

#include <cstdint>

#include "kernels/matrix/matrix_common.h"
#include "kernels/matrix/matrix_params.h"

namespace qlx::matrix {

// ---- YUV to RGB ----

// Coefficients of one record prepared for the fixed-point loops.  A term
// whose pre-shift is negative (a negligible coefficient) contributes 0: its
// coefficient is taken as 0.  Index order is the record's pre-shift order:
// U for G, U for B, V for G, V for R.
struct yuv_rgb_fixed_terms {
    int64_t k[4];
    uint32_t pre[4];
    int32_t post[3];
    int64_t rnd[3];
    int32_t lo, hi;
    explicit yuv_rgb_fixed_terms(const qlx_yuv_to_rgb_params_t* p) {
        const int32_t coef[4] = {p->coef_fix[1], p->coef_fix[3], p->coef_fix[2], p->coef_fix[0]};
        for (int i = 0; i < 4; ++i) {
            const bool used = p->pre_shift[i] >= 0;
            k[i] = used ? coef[i] : 0;
            pre[i] = used ? uint32_t(p->pre_shift[i]) & 31 : 0;
        }
        for (int c = 0; c < 3; ++c) {
            post[c] = p->post_shift[c] & 31;
            rnd[c] = p->rounding[c];
        }
        lo = p->clamp_min;
        hi = p->clamp_max;
    }
};

// 8-bit sources: 16-bit chroma shifted within 16 bits, high half of the
// 16 x 16 product (the builder keeps these coefficients within 16 bits).
struct yuv_rgb_fix8 : yuv_rgb_fixed_terms {
    int32_t k16[4];
    explicit yuv_rgb_fix8(const qlx_yuv_to_rgb_params_t* p) : yuv_rgb_fixed_terms(p) {
        for (int i = 0; i < 4; ++i) k16[i] = int32_t(clamp_i(k[i], int64_t(-32768), int64_t(32767)));
        for (int c = 0; c < 3; ++c) rnd8[c] = int32_t(clamp_i(rnd[c], int64_t(-32768), int64_t(32767)));
    }
    int32_t rnd8[3];
    int32_t term(int32_t x, int i) const {
        const int16_t s = int16_t(uint16_t(uint32_t(x) << pre[i]));
        return int16_t((int32_t(s) * k16[i]) >> 16);
    }
    void operator()(int32_t y, int32_t uc, int32_t vc, int32_t& r, int32_t& g, int32_t& b) const {
        const int32_t u = int16_t(uc - 128), v = int16_t(vc - 128);
        r = clamp_i(((term(v, 3) + rnd8[0]) >> post[0]) + y, lo, hi);
        g = clamp_i(((term(u, 0) + term(v, 2) + rnd8[1]) >> post[1]) + y, lo, hi);
        b = clamp_i(((term(u, 1) + rnd8[2]) >> post[2]) + y, lo, hi);
    }
};

// ---- RGB to YUV ----

// A record prepared for the fixed-point loops.  Pre-shift order R, G, B,
// B - Y, R - Y.  A weight or scale whose pre-shift is negative (negligible)
// is taken as 0.  Luma products and sums are signed with arithmetic shifts,
// so a negative weight gives a defined, signed luma.
struct rgb_yuv_fixed_weights {
    int64_t w[5];
    uint32_t pre[5];
    int32_t luma_post, chroma_post;
    int32_t luma_rnd, chroma_rnd;
    int32_t lo, luma_hi, chroma_hi;
    explicit rgb_yuv_fixed_weights(const qlx_rgb_to_yuv_params_t* p) {
        const int32_t k[5] = {p->luma_weight_fix[0], p->luma_weight_fix[1], p->luma_weight_fix[2], p->cb_scale_fix,
                              p->cr_scale_fix};
        for (int i = 0; i < 5; ++i) {
            const bool used = p->pre_shift[i] >= 0;
            w[i] = used ? k[i] : 0;
            pre[i] = used ? uint32_t(p->pre_shift[i]) & 31 : 0;
        }
        luma_post = p->luma_post_shift & 31;
        chroma_post = p->chroma_post_shift & 31;
        luma_rnd = p->luma_rounding;
        chroma_rnd = p->chroma_rounding;
        lo = p->clamp_min;
        luma_hi = p->luma_max;
        chroma_hi = p->chroma_max;
    }
};

// 8-bit class: 16-bit lanes, high half of 16 x 16 products (the builder
// keeps these weights within 16 bits).
struct rgb_yuv_fix8 : rgb_yuv_fixed_weights {
    int32_t w16[5];
    explicit rgb_yuv_fix8(const qlx_rgb_to_yuv_params_t* p) : rgb_yuv_fixed_weights(p) {
        for (int i = 0; i < 5; ++i) w16[i] = int32_t(w[i] < -32768 ? -32768 : (w[i] > 32767 ? 32767 : w[i]));
    }
    int32_t luma_term(int32_t c, int i) const {
        const int32_t x = uint16_t(uint32_t(c) << pre[i]);
        return int16_t((x * w16[i]) >> 16);
    }
    int32_t chroma(int32_t diff, int i) const {
        const int16_t d = int16_t(uint16_t(uint32_t(diff) << pre[i]));
        const int16_t q = int16_t((int32_t(d) * w16[i]) >> 16);
        return int16_t((int32_t(q) + chroma_rnd) >> chroma_post) + 128;
    }
    void operator()(int32_t r, int32_t g, int32_t b, int32_t& y, int32_t& u, int32_t& v) const {
        const int32_t ys = int16_t((luma_term(r, 0) + luma_term(g, 1) + luma_term(b, 2) + luma_rnd) >> luma_post);
        u = clamp_i(chroma(int16_t(b - ys), 3), lo, chroma_hi);
        v = clamp_i(chroma(int16_t(r - ys), 4), lo, chroma_hi);
        y = clamp_i(ys, lo, luma_hi);
    }
};

}  // namespace qlx::matrix
