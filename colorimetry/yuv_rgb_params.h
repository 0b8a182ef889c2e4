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

// Broadcasts of one value into every lane of a group.
namespace lanes {
template <class L>
void fill_i16(L& l, int32_t v) {
    for (auto& x : l.i16) x = int16_t(v);
}
template <class L>
void fill_u8(L& l, int32_t v) {
    for (auto& x : l.u8) x = uint8_t(v);
}
template <class L>
void fill_i32(L& l, int32_t v) {
    for (auto& x : l.i32) x = v;
}
template <class L>
void fill_f32(L& l, float v) {
    for (auto& x : l.f32) x = v;
}
// Word lanes: i16 when narrow, i32 when wide.
template <class L>
void fill_word(L& l, int32_t v, bool narrow) {
    narrow ? fill_i16(l, v) : fill_i32(l, v);
}
// Sample lanes: bytes when narrow, 16-bit when wide.
template <class L>
void fill_sample(L& l, int32_t v, bool narrow) {
    narrow ? fill_u8(l, v) : fill_i16(l, v);
}
}  // namespace lanes

// 3 x 3 helpers of the coefficient builders, single precision, row-major,
// with a fixed evaluation order: dot products summed left to right, the
// inverse as cofactors times the single-precision reciprocal of the
// determinant (first-row cofactor expansion).
void qlx_mat3_multiply(const float a[9], const float b[9], float out[9]);
void qlx_mat3_invert(const float m[9], float out[9]);
// The RGB to YUV matrix of luma weights Kr and Kb (Kg = 1 - Kr - Kb): rows
// Y, Cb, Cr; columns R, G, B; chroma rows scaled to +-0.5.
void qlx_yuv_matrix(float kr, float kb, float out[9]);

// The shift scheme of one group of coefficients that share a post-shift:
// each coefficient k gets its own fraction bits s (its largest precision
// within [-2^P, 2^P - 1], at most `cap`), the group an adjustment
// o = max(0, A - T - min s), each coefficient the pre-shift A - o - s and the
// group the post-shift B - o, so that pre-shift + s = post-shift + (the
// product's high-half width).  The adjustment is limited to keep the
// post-shift at least 1; a pre-shift that would then pass T (the most the
// lanes take) is held at T and the coefficient loses fraction bits, its
// fixed value saturating.
struct qlx_shift_scheme_t {
    int32_t A, T, B, P;
    int32_t cap;  // largest fraction-bit count (127: none)
};
// The YUV to RGB scheme: narrow A 23, T 7, B 7, P 15; wide 47, 15, 15, 31.
const qlx_shift_scheme_t& qlx_yuv_to_rgb_scheme(bool narrow);
// Quantises n (1 to 3) coefficients of one group into `fixed` and `pre`;
// returns the group's post-shift.
int32_t qlx_quantise_group(const qlx_shift_scheme_t& q, int n, const float* k, int32_t* fixed, int32_t* pre);
// 2^(post - 1), 0 for a post-shift below 1.
int32_t qlx_power_of_two_rounding(int32_t post);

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
