// Colour-stage records for the colour-matrix tests: the two frames of a
// stage (standard or custom colorimetry), the stage description and the
// records and blocks the builders make from it.
#pragma once

#include <cstdint>
#include <cstring>

#include "colorimetry/standard_colorimetry.h"
#include "colorimetry/yuv_rgb_params.h"
#include "qlx.h"

namespace mxt {

struct Colorimetry {
    int32_t matrix = MATRIX_BT709;
    int32_t src_primaries = COLOR_PRIMARIES_BT709;
    int32_t tgt_primaries = COLOR_PRIMARIES_BT709;
    int32_t range = SHORT;
    float kr = 0.0f, kb = 0.0f;  // with MATRIX_CUSTOM
};

inline constexpr Colorimetry kBt709Short{.matrix = MATRIX_BT709, .range = SHORT};
inline constexpr Colorimetry kBt709Full{.matrix = MATRIX_BT709, .range = FULL};
inline constexpr Colorimetry kBt2020Short{.matrix = MATRIX_BT2020_NCL, .src_primaries = COLOR_PRIMARIES_BT2020,
                                          .tgt_primaries = COLOR_PRIMARIES_BT2020, .range = SHORT};
inline constexpr Colorimetry kBt2020Full{.matrix = MATRIX_BT2020_NCL, .src_primaries = COLOR_PRIMARIES_BT2020,
                                         .tgt_primaries = COLOR_PRIMARIES_BT2020, .range = FULL};

// Limits of the colour components (slot 0..2) and alpha of a description at
// depth d: full range 0..2^d-1; short 16..235 (240 for chroma) scaled by
// 2^(d-8); short without clipping clips at 0..2^d-1.
inline void range_limits(bool yuv, int32_t range, int32_t d, int32_t lo[4], int32_t hi[4]) {
    const int32_t full = (1 << d) - 1, s = 1 << (d - 8);
    for (int i = 0; i < 4; ++i) {
        const bool chroma = yuv && (i == 1 || i == 2);
        const bool short_clip = range == SHORT && i < 3;
        lo[i] = short_clip ? 16 * s : 0;
        hi[i] = short_clip ? (chroma ? 240 : 235) * s : full;
    }
}

struct Stage {
    qlx_frame_s src{}, tgt{};
    qlx::qlx_color_conv_t to_rgb{}, to_yuv{};
    qlx::qlx_yuv_to_rgb_params_t y2r{};
    qlx::qlx_rgb_to_yuv_params_t r2y{};
    qlx::qlx_yuv_to_rgb_simd_flt_t y2r_flt{};
    qlx::qlx_yuv_to_rgb_simd_fix_t y2r_fix{};
    qlx::qlx_rgb_to_yuv_simd_flt_t r2y_flt{};
    qlx::qlx_rgb_to_yuv_simd_fix_t r2y_fix{};

    Stage(const Colorimetry& c, int32_t d) { build(c, d); }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    void build(const Colorimetry& c, int32_t d) {
        for (qlx_frame_s* f : {&src, &tgt}) {
            std::memset(static_cast<void*>(f), 0, sizeof *f);
            f->colorimetry.matrix_coefficients = c.matrix;
            f->colorimetry.color_primaries = f == &src ? c.src_primaries : c.tgt_primaries;
            f->colorimetry.signal_range = c.range;
            f->colorimetry.kyr = c.kr;
            f->colorimetry.kyb = c.kb;
            qlx::qlx_set_standard_colorimetry(f);
        }
        // Both records take Kr and Kb from the YUV side's frame; a stage
        // between one YUV and one RGB frame has one matrix.
        for (qlx::qlx_color_conv_t* v : {&to_rgb, &to_yuv}) {
            std::memset(static_cast<void*>(v), 0, sizeof *v);
            v->src_frame = &src;
            v->tgt_frame = &tgt;
            v->depth = d;
        }
        range_limits(true, c.range, d, to_rgb.in_min, to_rgb.in_max);
        range_limits(false, c.range, d, to_rgb.int_min, to_rgb.int_max);
        range_limits(false, c.range, d, to_yuv.in_min, to_yuv.in_max);
        range_limits(true, c.range, d, to_yuv.int_min, to_yuv.int_max);
        qlx::qlx_yuv_to_rgb_params(&y2r, &to_rgb);
        qlx::qlx_rgb_to_yuv_params(&r2y, &to_yuv);
        qlx::qlx_yuv_to_rgb_blocks(&y2r, &y2r_flt, &y2r_fix, d);
        qlx::qlx_rgb_to_yuv_blocks(&r2y, &r2y_flt, &r2y_fix, d);
    }
};

}  // namespace mxt
