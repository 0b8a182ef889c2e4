// The builders of the colour stages' parameter records between YUV and RGB
// (the records themselves, which the colour-matrix kernels read, are in
// kernels/matrix/matrix_params.h).  d is the sample depth of the integer
// side.
#pragma once

#include <cstddef>
#include <cstdint>

#include "colorimetry/color_conv.h"
#include "kernels/matrix/matrix_params.h"

namespace qlx {

// 3 x 3 helpers of the coefficient builders, single precision, row-major,
// with a fixed evaluation order: dot products summed left to right, the
// inverse as cofactors times the single-precision reciprocal of the
// determinant (first-row cofactor expansion).
void qlx_mat3_multiply(const float a[9], const float b[9], float out[9]);
void qlx_mat3_invert(const float m[9], float out[9]);
// The RGB to YUV matrix of luma weights Kr and Kb (Kg = 1 - Kr - Kb): rows
// Y, Cb, Cr; columns R, G, B; chroma rows scaled to +-0.5.
void qlx_yuv_matrix(float kr, float kb, float out[9]);

// Fills the whole YUV to RGB record from a colour stage's description
// (source Kr/Kb, both frames' primaries, the YUV input's limits for the range
// ratio, the output limits for the clamps).
void qlx_yuv_to_rgb_params(qlx_yuv_to_rgb_params_t* rec, const qlx_color_conv_t* conv);
// Fills the whole RGB to YUV record (target Kr/Kb, both frames' primaries,
// the YUV output's limits).
void qlx_rgb_to_yuv_params(qlx_rgb_to_yuv_params_t* rec, const qlx_color_conv_t* conv);

// Zero each given block (either may be null), then fill it from the record;
// d decides the lane widths.
void qlx_yuv_to_rgb_blocks(const qlx_yuv_to_rgb_params_t* rec, qlx_yuv_to_rgb_simd_flt_t* flt,
                           qlx_yuv_to_rgb_simd_fix_t* fix, int32_t d);
void qlx_rgb_to_yuv_blocks(const qlx_rgb_to_yuv_params_t* rec, qlx_rgb_to_yuv_simd_flt_t* flt,
                           qlx_rgb_to_yuv_simd_fix_t* fix, int32_t d);

// Record writers in the form the colour-stage builder plugs in per model
// pair: the portable record (76 or 96 bytes) and the SIMD block of the
// stage's variant (conv->use_float: 384 or 240 bytes, else 608 or 368), built
// for conv->depth; `simd` may be null.
void qlx_write_yuv_to_rgb_records(const qlx_color_conv_t* conv, void* record, void* simd);
void qlx_write_rgb_to_yuv_records(const qlx_color_conv_t* conv, void* record, void* simd);

}  // namespace qlx
