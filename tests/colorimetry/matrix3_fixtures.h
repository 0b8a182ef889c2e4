// Frames and requests of the plane matrix stage's tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>

#include "colorimetry/matrix3_params.h"
#include "colorimetry/standard_colorimetry.h"
#include "core/planning/format_desc.h"

namespace qlx_matrix3_test {

// Zeroes the frame so that fields no caller sets read as 0, then derives chromaticities and matrix
// weights from the two codes. Custom values go onto the returned frame afterwards.
inline qlx_frame_s frame(int32_t primaries, int32_t matrix) {
    qlx_frame_s f;
    std::memset(&f, 0, sizeof f);
    f.colorimetry.color_primaries = primaries;
    f.colorimetry.matrix_coefficients = matrix;
    // Works from the codes, so both must be stored before this call.
    qlx::qlx_set_standard_colorimetry(&f);
    return f;
}

// Source green (0.395, 0.196) with BT.709 red, blue and white: nearly
// singular, so the gamut matrix into BT.709 has elements near 420.
inline qlx_frame_s nearly_singular() {
    // Red, blue, white and the weights come from BT.709. Green then lands almost on the red-blue
    // line, whose midpoint between (0.64, 0.33) and (0.15, 0.06) is (0.395, 0.195), only 0.001
    // below it.
    qlx_frame_s f = frame(COLOR_PRIMARIES_BT709, MATRIX_BT709);
    f.colorimetry.color_primaries = COLOR_PRIMARIES_CUSTOM;
    f.colorimetry.green_x = 0.395f;
    f.colorimetry.green_y = 0.196f;
    return f;
}

inline constexpr int32_t kYvu[3] = {qlx::COMP_Y, qlx::COMP_V, qlx::COMP_U};
inline constexpr int32_t kRgb[3] = {qlx::COMP_R, qlx::COMP_G, qlx::COMP_B};

// The request of a stage between two frames.  Short range: limits 16..235
// (240 for chroma) scaled to d, else 0..2^d - 1.
inline qlx::qlx_matrix3_req_t request(int32_t model, const qlx_frame_s& src, const qlx_frame_s& tgt, int32_t d,
                                      bool use_float, const int32_t comps[3], bool short_range = true) {
    // The request keeps the addresses of both frames, so they must outlive it; a temporary frame
    // would leave it dangling.
    qlx::qlx_matrix3_req_t r{};
    r.model = model;
    r.src_frame = &src;
    r.tgt_frame = &tgt;
    r.depth = d;
    r.use_float = use_float;
    for (int i = 0; i < 3; ++i) {
        r.components[i] = comps[i];
        const bool chroma = comps[i] == qlx::COMP_U || comps[i] == qlx::COMP_V;
        // Short range needs d >= 8 or the shift count goes negative. At d = 10 the limits are 64
        // and 940, or 960 for chroma; full range gives 0 and 1023.
        r.minima[i] = short_range ? 16 << (d - 8) : 0;
        r.maxima[i] = short_range ? (chroma ? 240 : 235) << (d - 8) : (1 << d) - 1;
    }
    return r;
}

// ---- An independent model of A in double precision ----

inline void mul(const double* a, const double* b, double* out) {
    // The product is gathered in a local array because out may be one of the operands, as in
    // model_a().
    double r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
    std::copy(r, r + 9, out);
}
// Row-major inverse: the transposed cofactors over the determinant, which must not be zero.
inline void inv(const double* m, double* r) {
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    const double v[9] = {m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
                         m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                         m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
    for (int i = 0; i < 9; ++i) r[i] = v[i] / det;
}
// Rows are Y, Cb and Cr. The scales bring the largest chroma coefficient to 0.5: with kb = 0.0722,
// sb = 0.5 / 0.9278 and blue's weight in Cb is 0.9278 * sb = 0.5.
inline void yuv_of(const qlx_colorimetry_s& c, double* m) {
    const double kr = c.kyr, kb = c.kyb, kg = 1 - kr - kb;
    const double sb = 0.5 / std::max(std::fabs(kb), std::fabs(1 - kb));
    const double sr = 0.5 / std::max(std::fabs(kr), std::fabs(1 - kr));
    const double v[9] = {kr, kg, kb, -kr * sb, -kg * sb, (1 - kb) * sb, (1 - kr) * sr, -kg * sr, -kb * sr};
    std::copy(v, v + 9, m);
}
// Columns are red, green and blue, each first taken at Y = 1, so no chromaticity y may be zero.
inline void xyz_of(const qlx_colorimetry_s& c, double* m) {
    const double x[3] = {c.red_x, c.green_x, c.blue_x}, y[3] = {c.red_y, c.green_y, c.blue_y};
    double p[9], pi[9];
    for (int k = 0; k < 3; ++k) {
        p[k] = x[k] / y[k];
        p[3 + k] = 1;
        p[6 + k] = (1 - x[k] - y[k]) / y[k];
    }
    const double w[3] = {double(c.white_x) / c.white_y, 1, (1 - double(c.white_x) - c.white_y) / c.white_y};
    inv(p, pi);
    for (int k = 0; k < 3; ++k) {
        // The factor solves p * s = w, so the three scaled columns add up to the white point at Y
        // = 1.
        const double s = pi[3 * k] * w[0] + pi[3 * k + 1] * w[1] + pi[3 * k + 2] * w[2];
        for (int r = 0; r < 3; ++r) m[3 * r + k] = p[3 * r + k] * s;
    }
}
// A in component order (Y, Cb, Cr or R, G, B) between two frames'
// colorimetry.
inline void model_a(int32_t model, const qlx_colorimetry_s& s, const qlx_colorimetry_s& t, double* a) {
    double ps[9], pt[9], pti[9];
    xyz_of(s, ps);
    xyz_of(t, pt);
    inv(pt, pti);
    // Source RGB goes to XYZ, then to target RGB.
    mul(pti, ps, a);
    if (model == qlx::QLX_MODEL_YUV) {
        double ms[9], msi[9], mt[9];
        yuv_of(s, ms);
        inv(ms, msi);
        yuv_of(t, mt);
        // Matrices apply right to left: source YUV to RGB, the gamut change, then RGB to target
        // YUV.
        mul(mt, a, a);
        mul(a, msi, a);
    } else {
        // Differing white points leave row sums other than 1; dividing by them maps equal R, G, B
        // to equal outputs.
        for (int i = 0; i < 3; ++i) {
            const double sum = a[3 * i] + a[3 * i + 1] + a[3 * i + 2];
            for (int j = 0; j < 3; ++j) a[3 * i + j] /= sum;
        }
    }
}
// Depth, limits and plane order play no part here; callers compare after permuting the elements to
// plane order.
inline void model_a(const qlx::qlx_matrix3_req_t& r, double* a) {
    model_a(r.model, r.src_frame->colorimetry, r.tgt_frame->colorimetry, a);
}

}  // namespace qlx_matrix3_test
