// The parameter records the colour-matrix kernels read between YUV and RGB:
// the portable records and the lane-broadcast blocks of the SIMD kernels.
// The colour stage's builders (colorimetry/yuv_rgb_params.h) fill them; the
// HDR stage and the XYZ records embed these layouts at fixed offsets, so
// every record and block below is laid out to the byte (little-endian).
//
// Conventions: d is the sample depth of the integer side; "narrow" means
// d <= 8 (16-bit arithmetic lanes), "wide" d > 8 (32-bit lanes).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qlx {

// YUV to RGB: R = Y + kVR*V', G = Y + kUG*U' + kVG*V', B = Y + kUB*U' with
// U', V' the centred chroma; the coefficients carry the luma/chroma code
// range ratio, so R, G, B come out in the luma's code range.
struct qlx_yuv_to_rgb_params_t {
    float coef_flt[4];      // kVR, kUG, kVG, kUB
    int32_t coef_fix[4];    // the same, trunc(k * 2^s) with s the coefficient's own fraction bits
    int16_t pre_shift[4];   // left shifts of the centred chroma: U for G, U for B, V for G, V for R
    int32_t post_shift[3];  // arithmetic right shifts of the R, G, B sums
    int32_t rounding[3];    // 2^(post_shift - 1)
    int32_t clamp_min;      // lowest output code
    int32_t clamp_max;      // highest output code
    float chroma_offset;    // 2^(d - 1)
};

// RGB to YUV: Y = Kr'R + Kg'G + Kb'B (no gain, no offset), U = (B - Y) * Cb
// scale + offset, V = (R - Y) * Cr scale + offset.
struct qlx_rgb_to_yuv_params_t {
    float luma_weight_flt[3];  // Kr', Kg', Kb'
    float cb_scale_flt;        // factor on B - Y
    float cr_scale_flt;        // factor on R - Y
    int32_t luma_weight_fix[3];
    int32_t cb_scale_fix;
    int32_t cr_scale_fix;
    int16_t pre_shift[5];      // R, G, B, B - Y, R - Y
    uint8_t unused[2];         // never written
    int32_t luma_post_shift;
    int32_t luma_rounding;
    int32_t chroma_rounding;
    int32_t chroma_post_shift;
    int32_t clamp_min;         // lowest Y, U and V code
    int32_t luma_max;
    int32_t chroma_max;
    float clamp_norm[3];       // clamp_min, luma_max, chroma_max / (2^d - 1)
    int32_t chroma_offset;     // 2^(d - 1)
};

// One vector of a lane-broadcast block.
union qlx_lanes32_t {
    uint8_t u8[32];
    int16_t i16[16];
    uint16_t u16[16];
    int32_t i32[8];
    float f32[8];
};
union qlx_lanes16_t {
    uint8_t u8[16];
    int16_t i16[8];
    uint16_t u16[8];
    int32_t i32[4];
    float f32[4];
};

// Fixed-point YUV to RGB block.  Wide lanes: sixteen i16 (narrow) or eight
// i32 (wide).  Shift groups hold one 16-bit count in the lowest lane.
struct alignas(32) qlx_yuv_to_rgb_simd_fix_t {
    qlx_lanes32_t coef_fix[4];    // kVR, kUG, kVG, kUB, wide lanes
    qlx_lanes32_t post_shift[3];  // R, G, B
    qlx_lanes32_t pre_shift[4];   // U for G, U for B, V for G, V for R
    qlx_lanes32_t rounding[3];    // R, G, B, wide lanes
    qlx_lanes32_t clamp_min_narrow;      // lowest code: 32 bytes (narrow) or 16 u16 (wide)
    qlx_lanes32_t clamp_max_complement;  // 255 or 65535 minus the highest code, same lanes
    qlx_lanes32_t chroma_offset;  // 128 in 16 i16 lanes (narrow); 2^(d-1) in 8 i32 lanes (wide)
    qlx_lanes32_t clamp_min;      // wide lanes
    qlx_lanes32_t clamp_max;      // wide lanes
};

// Floating-point YUV to RGB block, eight 32-bit lanes per group.
struct alignas(32) qlx_yuv_to_rgb_simd_flt_t {
    qlx_lanes32_t coef_flt[5];  // kVR, 1.0 (luma gain), kUG, kVG, kUB
    qlx_lanes32_t clamp_min_int;
    qlx_lanes32_t clamp_max_complement;  // (255 or 65535) minus the highest code, i32
    qlx_lanes32_t clamp_min_flt;
    qlx_lanes32_t clamp_max_flt;
    qlx_lanes32_t chroma_offset;  // f32
    qlx_lanes32_t clamp_min;      // i32
    qlx_lanes32_t clamp_max;      // i32
};

// Fixed-point RGB to YUV block, 16-byte groups.  Word lanes: eight i16
// (narrow) or four i32 (wide); sample lanes: sixteen bytes (narrow) or eight
// u16 (wide).
struct alignas(16) qlx_rgb_to_yuv_simd_fix_t {
    qlx_lanes16_t luma_weight_r, luma_weight_g, luma_weight_b;  // word lanes
    qlx_lanes16_t cb_scale, cr_scale;                           // word lanes
    qlx_lanes16_t pre_shift_r, pre_shift_g, pre_shift_b;        // count in the lowest lane
    qlx_lanes16_t luma_post_shift;
    qlx_lanes16_t pre_shift_cb, pre_shift_cr;
    qlx_lanes16_t chroma_post_shift;
    qlx_lanes16_t luma_rounding, chroma_rounding;  // word lanes
    qlx_lanes16_t mask_g565;                       // 0x07E0 in eight u16 lanes
    qlx_lanes16_t scratch;                         // zero
    qlx_lanes16_t sat_min;                         // sample lanes
    qlx_lanes16_t luma_headroom, chroma_headroom;  // sample lanes
    qlx_lanes16_t chroma_offset;                   // 128 as i16 (narrow); 2^(d-1) as i32 (wide)
    qlx_lanes16_t clamp_min, luma_max, chroma_max; // sample lanes
};

// Floating-point RGB to YUV block, 16-byte groups.  Note Cr before Cb.
struct alignas(16) qlx_rgb_to_yuv_simd_flt_t {
    qlx_lanes16_t luma_weight_r, luma_weight_g, luma_weight_b;
    qlx_lanes16_t cr_scale, cb_scale;
    qlx_lanes16_t sat_min, luma_headroom, chroma_headroom;  // sample lanes
    qlx_lanes16_t clamp_norm_min, luma_max_norm, chroma_max_norm;
    qlx_lanes16_t chroma_offset;  // i32
    qlx_lanes16_t clamp_min, luma_max, chroma_max;  // sample lanes
};

static_assert(sizeof(qlx_yuv_to_rgb_params_t) == 76);
static_assert(offsetof(qlx_yuv_to_rgb_params_t, coef_fix) == 16);
static_assert(offsetof(qlx_yuv_to_rgb_params_t, pre_shift) == 32);
static_assert(offsetof(qlx_yuv_to_rgb_params_t, post_shift) == 40);
static_assert(offsetof(qlx_yuv_to_rgb_params_t, rounding) == 52);
static_assert(offsetof(qlx_yuv_to_rgb_params_t, clamp_min) == 64);
static_assert(offsetof(qlx_yuv_to_rgb_params_t, clamp_max) == 68);
static_assert(offsetof(qlx_yuv_to_rgb_params_t, chroma_offset) == 72);
static_assert(sizeof(qlx_rgb_to_yuv_params_t) == 96);
static_assert(offsetof(qlx_rgb_to_yuv_params_t, cb_scale_flt) == 12);
static_assert(offsetof(qlx_rgb_to_yuv_params_t, cr_scale_flt) == 16);
static_assert(offsetof(qlx_rgb_to_yuv_params_t, luma_weight_fix) == 20);
static_assert(offsetof(qlx_rgb_to_yuv_params_t, cb_scale_fix) == 32);
static_assert(offsetof(qlx_rgb_to_yuv_params_t, cr_scale_fix) == 36);
static_assert(offsetof(qlx_rgb_to_yuv_params_t, pre_shift) == 40);
static_assert(offsetof(qlx_rgb_to_yuv_params_t, luma_post_shift) == 52);
static_assert(offsetof(qlx_rgb_to_yuv_params_t, luma_rounding) == 56);
static_assert(offsetof(qlx_rgb_to_yuv_params_t, chroma_rounding) == 60);
static_assert(offsetof(qlx_rgb_to_yuv_params_t, chroma_post_shift) == 64);
static_assert(offsetof(qlx_rgb_to_yuv_params_t, clamp_min) == 68);
static_assert(offsetof(qlx_rgb_to_yuv_params_t, luma_max) == 72);
static_assert(offsetof(qlx_rgb_to_yuv_params_t, chroma_max) == 76);
static_assert(offsetof(qlx_rgb_to_yuv_params_t, clamp_norm) == 80);
static_assert(offsetof(qlx_rgb_to_yuv_params_t, chroma_offset) == 92);
static_assert(sizeof(qlx_yuv_to_rgb_simd_fix_t) == 608);
static_assert(offsetof(qlx_yuv_to_rgb_simd_fix_t, post_shift) == 128);
static_assert(offsetof(qlx_yuv_to_rgb_simd_fix_t, pre_shift) == 224);
static_assert(offsetof(qlx_yuv_to_rgb_simd_fix_t, rounding) == 352);
static_assert(offsetof(qlx_yuv_to_rgb_simd_fix_t, clamp_min_narrow) == 448);
static_assert(offsetof(qlx_yuv_to_rgb_simd_fix_t, clamp_max_complement) == 480);
static_assert(offsetof(qlx_yuv_to_rgb_simd_fix_t, chroma_offset) == 512);
static_assert(offsetof(qlx_yuv_to_rgb_simd_fix_t, clamp_min) == 544);
static_assert(offsetof(qlx_yuv_to_rgb_simd_fix_t, clamp_max) == 576);
static_assert(sizeof(qlx_yuv_to_rgb_simd_flt_t) == 384);
static_assert(offsetof(qlx_yuv_to_rgb_simd_flt_t, clamp_min_int) == 160);
static_assert(offsetof(qlx_yuv_to_rgb_simd_flt_t, clamp_max_complement) == 192);
static_assert(offsetof(qlx_yuv_to_rgb_simd_flt_t, clamp_min_flt) == 224);
static_assert(offsetof(qlx_yuv_to_rgb_simd_flt_t, clamp_max_flt) == 256);
static_assert(offsetof(qlx_yuv_to_rgb_simd_flt_t, chroma_offset) == 288);
static_assert(offsetof(qlx_yuv_to_rgb_simd_flt_t, clamp_min) == 320);
static_assert(offsetof(qlx_yuv_to_rgb_simd_flt_t, clamp_max) == 352);
static_assert(sizeof(qlx_rgb_to_yuv_simd_fix_t) == 368);
static_assert(offsetof(qlx_rgb_to_yuv_simd_fix_t, cb_scale) == 48);
static_assert(offsetof(qlx_rgb_to_yuv_simd_fix_t, cr_scale) == 64);
static_assert(offsetof(qlx_rgb_to_yuv_simd_fix_t, pre_shift_r) == 80);
static_assert(offsetof(qlx_rgb_to_yuv_simd_fix_t, luma_post_shift) == 128);
static_assert(offsetof(qlx_rgb_to_yuv_simd_fix_t, pre_shift_cb) == 144);
static_assert(offsetof(qlx_rgb_to_yuv_simd_fix_t, chroma_post_shift) == 176);
static_assert(offsetof(qlx_rgb_to_yuv_simd_fix_t, luma_rounding) == 192);
static_assert(offsetof(qlx_rgb_to_yuv_simd_fix_t, mask_g565) == 224);
static_assert(offsetof(qlx_rgb_to_yuv_simd_fix_t, scratch) == 240);
static_assert(offsetof(qlx_rgb_to_yuv_simd_fix_t, sat_min) == 256);
static_assert(offsetof(qlx_rgb_to_yuv_simd_fix_t, chroma_offset) == 304);
static_assert(offsetof(qlx_rgb_to_yuv_simd_fix_t, clamp_min) == 320);
static_assert(offsetof(qlx_rgb_to_yuv_simd_fix_t, chroma_max) == 352);
static_assert(sizeof(qlx_rgb_to_yuv_simd_flt_t) == 240);
static_assert(offsetof(qlx_rgb_to_yuv_simd_flt_t, cr_scale) == 48);
static_assert(offsetof(qlx_rgb_to_yuv_simd_flt_t, cb_scale) == 64);
static_assert(offsetof(qlx_rgb_to_yuv_simd_flt_t, sat_min) == 80);
static_assert(offsetof(qlx_rgb_to_yuv_simd_flt_t, clamp_norm_min) == 128);
static_assert(offsetof(qlx_rgb_to_yuv_simd_flt_t, chroma_offset) == 176);
static_assert(offsetof(qlx_rgb_to_yuv_simd_flt_t, clamp_min) == 192);
static_assert(offsetof(qlx_rgb_to_yuv_simd_flt_t, chroma_max) == 224);

}  // namespace qlx
