// Frames and requests of the plane matrix stage's tests.
#pragma once

#include <cstring>

#include "colorimetry/matrix3_params.h"
#include "colorimetry/standard_colorimetry.h"
#include "core/planning/format_desc.h"

namespace qlx_matrix3_test {

inline qlx_frame_s frame(int32_t primaries, int32_t matrix) {
    qlx_frame_s f;
    std::memset(&f, 0, sizeof f);
    f.colorimetry.color_primaries = primaries;
    f.colorimetry.matrix_coefficients = matrix;
    qlx::qlx_set_standard_colorimetry(&f);
    return f;
}

// Source green (0.395, 0.196) with BT.709 red, blue and white: nearly
// singular, so the gamut matrix into BT.709 has elements near 420.
inline qlx_frame_s nearly_singular() {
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
    qlx::qlx_matrix3_req_t r{};
    r.model = model;
    r.src_frame = &src;
    r.tgt_frame = &tgt;
    r.depth = d;
    r.use_float = use_float;
    for (int i = 0; i < 3; ++i) {
        r.components[i] = comps[i];
        const bool chroma = comps[i] == qlx::COMP_U || comps[i] == qlx::COMP_V;
        r.minima[i] = short_range ? 16 << (d - 8) : 0;
        r.maxima[i] = short_range ? (chroma ? 240 : 235) << (d - 8) : (1 << d) - 1;
    }
    return r;
}

}  // namespace qlx_matrix3_test
