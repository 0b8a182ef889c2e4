// Parameters of the 3 x 3 plane matrix stage: a change of primaries, white
// point or Kr/Kb between two frames of one colour model, applied to three
// planes at once.  The request that the plan builder writes, the portable
// kernels' record and the lane-broadcast block of the SSE kernels, laid out
// to the byte (little-endian), and the pure function that fills record and
// block from the request.
//
// Conventions: d is the sample depth of the planes; "narrow" means d <= 8
// (8-bit samples, 16-bit arithmetic lanes), "wide" d > 8 (16-bit samples,
// 32-bit lanes).  Matrices are in plane order: element (i, j) weighs input
// plane j in output plane i.
#pragma once

#include <cstddef>
#include <cstdint>

#include "colorimetry/yuv_rgb_params.h"
#include "qlx.h"

namespace qlx {

struct qlx_matrix3_req_t {
    int32_t model;                // qlx_color_model_e of the source: 0 YUV matrix, otherwise RGB gamut
    const qlx_frame_s* src_frame; // the instance's source frame (its colorimetry)
    const qlx_frame_s* tgt_frame; // the instance's target frame
    int32_t depth;                // sample depth d of the planes
    int32_t components[3];        // component code of each plane (COMP_Y .. COMP_B)
    int32_t minima[4];            // clamp limits of the stage's output description, per plane
    int32_t maxima[4];
    int32_t use_float;            // the configuration's floating-point flag
};

// Floating-point block (480 bytes), 16-byte slots.
struct qlx_matrix3_simd_flt_t {
    qlx_lanes16_t coef[9];     // each element as four f32 lanes
    qlx_lanes16_t offset[3];   // each plane's input offset as four f32 lanes
    qlx_lanes16_t min[9];      // three slots per output plane: bytes (narrow) or i16 (wide)
    qlx_lanes16_t not_max[9];  // bitwise NOT of the maximum, same lanes
};

// Fixed-point block (912 bytes), 16-byte slots.  Word lanes: i16 x 8
// (narrow) or i32 x 4 (wide); counts: the shift in the first i32 lane,
// zeros elsewhere; sample lanes: bytes (narrow) or i16 (wide).
struct qlx_matrix3_simd_fix_t {
    qlx_lanes16_t coef[9];        // fixed elements, word lanes
    qlx_lanes16_t offset[3];      // input offsets, word lanes
    qlx_lanes16_t pre_shift[9];   // counts
    qlx_lanes16_t post_shift[9];  // counts
    qlx_lanes16_t rounding[9];    // 2^(post - 1), word lanes
    qlx_lanes16_t min[9];         // sample lanes, three slots per output plane
    qlx_lanes16_t not_max[9];
};

// The SIMD block: 1612 bytes are allocated, the first 480 (floating point)
// or 912 (fixed point) used.
union qlx_matrix3_simd_t {
    qlx_matrix3_simd_flt_t flt;
    qlx_matrix3_simd_fix_t fix;
};

// The portable kernels' record (1612 bytes).
struct qlx_matrix3_params_t {
    int32_t offset[3];  // subtracted from input plane k, added to output plane k
    int32_t min[3];     // clamp limits of output plane p
    int32_t max[3];
    float coef[9];      // the matrix, plane order
    int32_t depth;      // d
    qlx_matrix3_simd_flt_t simd_flt;  // copy of the floating-point block (use_float only)
    int32_t coef_fix[9];
    int32_t pre_shift[9];
    int32_t post_shift[9];
    int32_t rounding[9];  // 2^(post_shift - 1)
    qlx_matrix3_simd_fix_t simd_fix;  // copy of the fixed-point block (fixed point only)
};

constexpr size_t kMatrix3RecordBytes = 1612;

static_assert(sizeof(qlx_matrix3_simd_flt_t) == 480);
static_assert(offsetof(qlx_matrix3_simd_flt_t, offset) == 144);
static_assert(offsetof(qlx_matrix3_simd_flt_t, min) == 192);
static_assert(offsetof(qlx_matrix3_simd_flt_t, not_max) == 336);
static_assert(sizeof(qlx_matrix3_simd_fix_t) == 912);
static_assert(offsetof(qlx_matrix3_simd_fix_t, offset) == 144);
static_assert(offsetof(qlx_matrix3_simd_fix_t, pre_shift) == 192);
static_assert(offsetof(qlx_matrix3_simd_fix_t, post_shift) == 336);
static_assert(offsetof(qlx_matrix3_simd_fix_t, rounding) == 480);
static_assert(offsetof(qlx_matrix3_simd_fix_t, min) == 624);
static_assert(offsetof(qlx_matrix3_simd_fix_t, not_max) == 768);
static_assert(sizeof(qlx_matrix3_simd_t) <= kMatrix3RecordBytes);
static_assert(offsetof(qlx_matrix3_params_t, offset) == 0);
static_assert(offsetof(qlx_matrix3_params_t, min) == 12);
static_assert(offsetof(qlx_matrix3_params_t, max) == 24);
static_assert(offsetof(qlx_matrix3_params_t, coef) == 36);
static_assert(offsetof(qlx_matrix3_params_t, depth) == 72);
static_assert(offsetof(qlx_matrix3_params_t, simd_flt) == 76);
static_assert(offsetof(qlx_matrix3_params_t, coef_fix) == 556);
static_assert(offsetof(qlx_matrix3_params_t, pre_shift) == 592);
static_assert(offsetof(qlx_matrix3_params_t, post_shift) == 628);
static_assert(offsetof(qlx_matrix3_params_t, rounding) == 664);
static_assert(offsetof(qlx_matrix3_params_t, simd_fix) == 700);
static_assert(sizeof(qlx_matrix3_params_t) == kMatrix3RecordBytes);

// The component matrix A of a request, single precision, component order
// (Y, Cb, Cr or R, G, B): for YUV ((M(t) P(t)^-1) P(s)) M(s)^-1 with M the
// RGB to YUV matrix of each frame's Kr/Kb and P its RGB to XYZ matrix; for
// RGB P(t)^-1 P(s) with every row divided by its sum.
void qlx_matrix3_component_matrix(const qlx_matrix3_req_t* req, float a[9]);

// The per-element shift scheme: the YUV to RGB scheme with every element's
// fraction bits capped at A (23 narrow, 47 wide), so that 0 gets pre-shift 0
// and post-shift B.
qlx_shift_scheme_t qlx_matrix3_scheme(bool narrow);

// Fills the whole record from a plane-order matrix, the input offsets and
// the output limits at depth d (1 to 16), and writes the SIMD form of the
// variant into the record and into `block` (when not null).
void qlx_matrix3_fill(qlx_matrix3_params_t* rec, qlx_matrix3_simd_t* block, const float coef[9],
                      const int32_t offset[3], const int32_t min[3], const int32_t max[3], int32_t d,
                      bool use_float);

// Fills record and block from a request: A in plane order, offsets 2^(d-1)
// on the chroma planes of YUV, the request's limits.  The stage builder
// allocates both (1612 bytes, zero-filled) and calls this.
void qlx_matrix3_params(qlx_matrix3_params_t* rec, qlx_matrix3_simd_t* block, const qlx_matrix3_req_t* req);

}  // namespace qlx
