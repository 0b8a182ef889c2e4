// The description of one colour-model conversion of a plan: what the slice
// plan builder knows about a colour stage (models, plane counts, formats,
// the two frames' colorimetry, depth and limits) and hands to the builders
// of the stage's parameter records.
#pragma once

#include <cstdint>

#include "qlx.h"

namespace qlx {

struct qlx_color_conv_t {
    int32_t src_model;   // qlx_color_model_e of the stage input
    int32_t src_planes;  // input planes (1 to 4)
    int32_t dst_model;   // qlx_color_model_e of the stage output
    int32_t dst_planes;  // output planes
    int32_t src_format;  // qlx_format_e of the input description
    int32_t dst_format;  // qlx_format_e of the output description
    const qlx_frame_s* src_frame;  // source frame copy (chromaticities, kyr, kyb, signal_range)
    const qlx_frame_s* tgt_frame;  // target frame copy
    int32_t use_float;   // non-zero: floating-point parameter forms
    int32_t depth;       // sample depth d of the integer side
    int32_t int_min[4];  // limits of that side's description (Y, U, V, A or R, G, B, A)
    int32_t int_max[4];
    int32_t in_min[4];   // limits of the input description
    int32_t in_max[4];
    void* lut_flags[4];  // the instance's XYZ table-built flags
    void* luts[7];       // the instance's XYZ tables
    int32_t srgb_companding;
    int32_t ref_luminance_set;
    float ref_luminance;
};

}  // namespace qlx
