// A colour stage to or from CIE XYZ for tests of its records and kernels:
// the description of the stage and a table set from the standard heap.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "colorimetry/color_conv.h"
#include "colorimetry/standard_colorimetry.h"
#include "colorimetry/xyz_tables.h"
#include "core/planning/format_desc.h"
#include "qlx.h"
#include "tests/kernels/matrix/matrix_records.h"

namespace qlx {

// A table set from the standard heap, and a colour stage between an XYZ
// frame and a YUV or RGB frame of depth d.
struct XyzStage {
    qlx_xyz_luts_t luts{};
    qlx_frame_s src{}, tgt{};
    qlx_color_conv_t conv{};

    XyzStage(int32_t src_model, int32_t src_format, int32_t dst_model, int32_t dst_format, int32_t d, bool flt,
          int32_t range = FULL) {
        EXPECT_EQ(qlx_xyz_luts_alloc(&luts, &heap_alloc, nullptr), 0);
        for (qlx_frame_s* f : {&src, &tgt}) {
            f->colorimetry.matrix_coefficients = MATRIX_BT709;
            f->colorimetry.color_primaries = COLOR_PRIMARIES_BT709;
            f->colorimetry.signal_range = range;
            qlx_set_standard_colorimetry(f);
        }
        conv.src_model = src_model;
        conv.dst_model = dst_model;
        conv.src_format = src_format;
        conv.dst_format = dst_format;
        conv.src_frame = &src;
        conv.tgt_frame = &tgt;
        conv.use_float = flt;
        conv.depth = d;
        mxt::range_limits(src_model == QLX_MODEL_YUV, range, d, conv.in_min, conv.in_max);
        mxt::range_limits(dst_model == QLX_MODEL_YUV, range, d, conv.int_min, conv.int_max);
    }
    ~XyzStage() { qlx_xyz_luts_free(&luts, &heap_free, nullptr); }
    static void* heap_alloc(void*, uint64_t size, int32_t) { return std::malloc(size_t(size)); }
    static void heap_free(void*, void* p) { std::free(p); }
};

}  // namespace qlx
