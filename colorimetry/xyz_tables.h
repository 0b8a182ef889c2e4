// The transfer tables of the CIE XYZ conversions and their fixed matrices.
// An RGB code goes through a decode table to linear RGB, a fixed BT.709/D65
// matrix to linear XYZ and an encode table to an XYZ code (power 1/2.6 of
// luminance relative to 52.37 cd/m2, scaled by the reference white), and
// back the other way.  The tables belong to a converter instance.
#pragma once

#include <cstdint>

#include "qlx.h"

namespace qlx {

// Rows X, Y, Z by columns R, G, B (BT.709 primaries, D65 white), and the
// inverse.
extern const float kQlxRgbToXyz[9];
extern const float kQlxXyzToRgb[9];

// Every table is allocated with room for the largest one: the XYZ encode
// table of a 65,536-entry range, 65,535 x 1.091050624847412 rounded.
constexpr int32_t QLX_XYZ_LUT_ENTRIES = 71502;

struct qlx_xyz_luts_t {
    int32_t pair_a_checked;     // read before pair A is built; never set
    int32_t pair_b_built;       // RGB decode and XYZ encode built for this plan
    float* rgb_encode;          // pair A: linear RGB (index 0 .. 65535) to RGB code
    float* rgb_decode;          // pair B: RGB code to linear RGB
    uint16_t* rgb_decode16;     // pair B: the same in 16-bit fixed point
    int32_t pair_a_built;       // set after pair A is built
    float* xyz_decode;          // pair A: XYZ code to linear (index scale 65535)
    uint16_t* xyz_decode16;     // allocated and zeroed; no conversion reads it
    int32_t pair_b_encode_built;  // set after pair B's encode tables are built
    float* xyz_encode;          // pair B: linear XYZ to XYZ code
    uint16_t* xyz_encode16;     // pair B: the same, rounded to integers
};

// Allocates the tables that are still missing (32-byte aligned, zeroed)
// through the host's callbacks.  0, or QLX_STATUS_OUT_OF_MEMORY with every
// table allocated so far kept for the next attempt.
int32_t qlx_xyz_luts_alloc(qlx_xyz_luts_t* luts, qlx_allocate_fn allocate, void* user_data);
// Gives every table back and zeroes the record.
void qlx_xyz_luts_free(qlx_xyz_luts_t* luts, qlx_deallocate_fn deallocate, void* user_data);
// Clears the four flags: the next plan builds its pairs anew.
void qlx_xyz_luts_reset(qlx_xyz_luts_t* luts);

// Table builders; entry i of an n-entry table stands for t = i / (n - 1).
// Arithmetic in double precision, entries stored as floats.
//  - decode: the sRGB curve (companding 0) or t^2.2 (companding 1);
//  - encode: the inverse curve times `scale`, clamped to [low, high];
//  - XYZ decode: t^2.6 x 52.37 / L x 65535;
//  - XYZ encode: N = lround((n - 1) x 1.091050624847412) entries (saturated
//    colours index past n - 1) of w = (i / (n - 1) x L / 52.37)^(1/2.6)
//    times `scale`, limited to `scale` (the code range), as floats and
//    rounded to integers.  Returns N.
void qlx_lut_rgb_decode(float* table, int32_t n, int32_t companding);
void qlx_lut_rgb_encode(float* table, float low, float high, int32_t n, int32_t companding, float scale);
void qlx_lut_xyz_decode(float* table, int32_t n, float luminance);
int32_t qlx_lut_xyz_encode(float* table, uint16_t* table16, int32_t n, float luminance, float scale);
int32_t qlx_xyz_encode_entries(int32_t n);

// Pair B, built once per plan by the first RGB or YUV to XYZ record: the
// RGB decode table of `decode_n` entries and the XYZ encode tables of
// `encode_n` entries with scale 2^depth - 1; fixed point also gets the
// 16-bit decode table trunc(entry x 65535), floating point has the float
// decode table itself scaled to 0 .. 65535.  Nothing when already built.
void qlx_xyz_build_pair_b(qlx_xyz_luts_t* luts, int32_t decode_n, int32_t encode_n, int32_t depth,
                          int32_t companding, float luminance, int32_t use_float);
// Pair A, built once per plan by the first XYZ to RGB or YUV record: the
// 65,536-entry RGB encode table (scale, clamped to [low, high]) and the XYZ
// decode table of 2^depth entries.  Nothing when already built.
void qlx_xyz_build_pair_a(qlx_xyz_luts_t* luts, float low, float high, float scale, int32_t depth,
                          int32_t companding, float luminance);

// The fixed-point form of a 3 x 3 matrix (rows scaled by 2^s_i so that each
// row's positive and negative sums fit 16 signed bits): element magnitudes
// rounded half away from zero, the row shifts m - s_i and 2^m - 1, with m
// the largest s_i.
struct qlx_xyz_fixed_matrix_t {
    int16_t magnitude[9];
    int32_t row_shift[3];
    int32_t shift_max;  // m
    int32_t max_code;   // 2^m - 1
};
void qlx_xyz_fixed_matrix(const float m[9], qlx_xyz_fixed_matrix_t* out);

}  // namespace qlx
