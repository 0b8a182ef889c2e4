// Parameter records of the colour stages to and from CIE XYZ and their
// lane-broadcast blocks, laid out to the byte: the XYZ kernels read them at
// fixed offsets.  The YUV parts are the YUV/RGB records of yuv_rgb_params.h
// embedded whole.  Every builder also builds the transfer tables it points
// at (xyz_tables.h) in the instance's table set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "colorimetry/color_conv.h"
#include "colorimetry/xyz_tables.h"
#include "colorimetry/yuv_rgb_params.h"

namespace qlx {

struct qlx_rgb_to_xyz_params_t {
    const float* rgb_decode;          // RGB code to linear RGB
    float matrix[9];                  // RGB to XYZ, row-major
    uint8_t unused0[4];
    const uint16_t* rgb_decode16;     // the same in 16-bit fixed point
    int16_t matrix_fix[9];            // fixed point: magnitudes, row i scaled by 2^s_i
    uint8_t unused1[6];
    const float* xyz_encode;          // linear XYZ to XYZ code
    const uint16_t* xyz_encode16;
    int32_t row_shift[3];             // fixed point: m - s_i
    int32_t max_fix;                  // fixed point: 2^m - 1
};

struct alignas(16) qlx_rgb_to_xyz_simd_flt_t {
    qlx_lanes16_t matrix[9];  // four f32 lanes each
    const float* rgb_decode;
    const float* xyz_encode;
    uint8_t zero[16];
};

struct alignas(16) qlx_rgb_to_xyz_simd_fix_t {
    qlx_lanes16_t matrix[9];  // eight i16 lanes each
    const uint16_t* rgb_decode16;
    const uint16_t* xyz_encode16;
    uint8_t zero0[16];
    qlx_lanes16_t max_complement;  // eight u16 lanes of (2^m - 1) ^ 0xFFFF
    int32_t row_shift[3];
    uint8_t zero1[4];
};

struct qlx_xyz_to_rgb_params_t {
    const float* rgb_encode;  // linear RGB to RGB code
    float matrix[9];          // XYZ to RGB, row-major
    float max_code;
    const float* xyz_decode;  // XYZ code to linear
};

// One form for both variants: the XYZ side is floating point in each.
struct alignas(16) qlx_xyz_to_rgb_simd_t {
    qlx_lanes16_t matrix[9];
    const float* rgb_encode;
    const float* xyz_decode;
    uint8_t zero[16];
    qlx_lanes16_t max_code;  // four f32 lanes
};

struct qlx_xyz_to_yuv_params_t {
    qlx_xyz_to_rgb_params_t xyz;  // max_code 2^d - 1
    qlx_rgb_to_yuv_params_t yuv;
};

struct alignas(16) qlx_xyz_to_yuv_simd_flt_t {
    qlx_xyz_to_rgb_simd_t xyz;
    qlx_rgb_to_yuv_simd_flt_t yuv;
};
struct alignas(16) qlx_xyz_to_yuv_simd_fix_t {
    qlx_xyz_to_rgb_simd_t xyz;
    qlx_rgb_to_yuv_simd_fix_t yuv;
};

struct qlx_yuv_to_xyz_params_t {
    qlx_yuv_to_rgb_params_t yuv;  // clamps 0 and 2^d - 1
    uint8_t unused0[4];
    qlx_rgb_to_xyz_params_t xyz;
    float scale16;  // 65535 / (2^d - 1); 65535 from VUYA32F
    uint8_t unused1[4];
};

struct alignas(32) qlx_yuv_to_xyz_simd_flt_t {
    qlx_yuv_to_rgb_simd_flt_t yuv;
    qlx_rgb_to_xyz_simd_flt_t xyz;
    qlx_lanes16_t scale16;
};
struct alignas(32) qlx_yuv_to_xyz_simd_fix_t {
    qlx_yuv_to_rgb_simd_fix_t yuv;
    qlx_rgb_to_xyz_simd_fix_t xyz;
    uint8_t unused[16];
};

static_assert(sizeof(qlx_rgb_to_xyz_params_t) == 112);
static_assert(offsetof(qlx_rgb_to_xyz_params_t, matrix) == 8);
static_assert(offsetof(qlx_rgb_to_xyz_params_t, rgb_decode16) == 48);
static_assert(offsetof(qlx_rgb_to_xyz_params_t, matrix_fix) == 56);
static_assert(offsetof(qlx_rgb_to_xyz_params_t, xyz_encode) == 80);
static_assert(offsetof(qlx_rgb_to_xyz_params_t, xyz_encode16) == 88);
static_assert(offsetof(qlx_rgb_to_xyz_params_t, row_shift) == 96);
static_assert(offsetof(qlx_rgb_to_xyz_params_t, max_fix) == 108);
static_assert(sizeof(qlx_rgb_to_xyz_simd_flt_t) == 176);
static_assert(offsetof(qlx_rgb_to_xyz_simd_flt_t, rgb_decode) == 144);
static_assert(offsetof(qlx_rgb_to_xyz_simd_flt_t, xyz_encode) == 152);
static_assert(sizeof(qlx_rgb_to_xyz_simd_fix_t) == 208);
static_assert(offsetof(qlx_rgb_to_xyz_simd_fix_t, rgb_decode16) == 144);
static_assert(offsetof(qlx_rgb_to_xyz_simd_fix_t, xyz_encode16) == 152);
static_assert(offsetof(qlx_rgb_to_xyz_simd_fix_t, max_complement) == 176);
static_assert(offsetof(qlx_rgb_to_xyz_simd_fix_t, row_shift) == 192);
static_assert(sizeof(qlx_xyz_to_rgb_params_t) == 56);
static_assert(offsetof(qlx_xyz_to_rgb_params_t, max_code) == 44);
static_assert(offsetof(qlx_xyz_to_rgb_params_t, xyz_decode) == 48);
static_assert(sizeof(qlx_xyz_to_rgb_simd_t) == 192);
static_assert(offsetof(qlx_xyz_to_rgb_simd_t, rgb_encode) == 144);
static_assert(offsetof(qlx_xyz_to_rgb_simd_t, xyz_decode) == 152);
static_assert(offsetof(qlx_xyz_to_rgb_simd_t, max_code) == 176);
static_assert(sizeof(qlx_xyz_to_yuv_params_t) == 152);
static_assert(offsetof(qlx_xyz_to_yuv_params_t, yuv) == 56);
static_assert(sizeof(qlx_xyz_to_yuv_simd_flt_t) == 432);
static_assert(offsetof(qlx_xyz_to_yuv_simd_flt_t, yuv) == 192);
static_assert(sizeof(qlx_xyz_to_yuv_simd_fix_t) == 560);
static_assert(offsetof(qlx_xyz_to_yuv_simd_fix_t, yuv) == 192);
static_assert(sizeof(qlx_yuv_to_xyz_params_t) == 200);
static_assert(offsetof(qlx_yuv_to_xyz_params_t, xyz) == 80);
static_assert(offsetof(qlx_yuv_to_xyz_params_t, scale16) == 192);
static_assert(sizeof(qlx_yuv_to_xyz_simd_flt_t) == 576);
static_assert(offsetof(qlx_yuv_to_xyz_simd_flt_t, xyz) == 384);
static_assert(offsetof(qlx_yuv_to_xyz_simd_flt_t, scale16) == 560);
static_assert(sizeof(qlx_yuv_to_xyz_simd_fix_t) == 832);
static_assert(offsetof(qlx_yuv_to_xyz_simd_fix_t, xyz) == 608);

// The reference white of the XYZ encoding: the configured luminance when
// set, else 48 cd/m2.
float qlx_xyz_reference_luminance(const qlx_color_conv_t* conv);

// Record builders.  Each fills its record from the conversion description
// and builds the table pairs it needs in `luts` (allocated already).
void qlx_rgb_to_xyz_params(qlx_rgb_to_xyz_params_t* rec, const qlx_color_conv_t* conv, qlx_xyz_luts_t* luts);
void qlx_xyz_to_rgb_params(qlx_xyz_to_rgb_params_t* rec, const qlx_color_conv_t* conv, qlx_xyz_luts_t* luts);
void qlx_xyz_to_yuv_params(qlx_xyz_to_yuv_params_t* rec, const qlx_color_conv_t* conv, qlx_xyz_luts_t* luts);
void qlx_yuv_to_xyz_params(qlx_yuv_to_xyz_params_t* rec, const qlx_color_conv_t* conv, qlx_xyz_luts_t* luts);

// Block builders: zero each given block (either may be null) and fill it
// from the record; d decides the lanes of the embedded YUV parts.
void qlx_rgb_to_xyz_blocks(const qlx_rgb_to_xyz_params_t* rec, qlx_rgb_to_xyz_simd_flt_t* flt,
                           qlx_rgb_to_xyz_simd_fix_t* fix);
void qlx_xyz_to_rgb_block(const qlx_xyz_to_rgb_params_t* rec, qlx_xyz_to_rgb_simd_t* block);
void qlx_xyz_to_yuv_blocks(const qlx_xyz_to_yuv_params_t* rec, qlx_xyz_to_yuv_simd_flt_t* flt,
                           qlx_xyz_to_yuv_simd_fix_t* fix, int32_t d);
void qlx_yuv_to_xyz_blocks(const qlx_yuv_to_xyz_params_t* rec, qlx_yuv_to_xyz_simd_flt_t* flt,
                           qlx_yuv_to_xyz_simd_fix_t* fix, int32_t d);

}  // namespace qlx
