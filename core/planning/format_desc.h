// Descriptions of pixel layouts for planning: which components each plane
// holds, at which subsampling, depth and bytes per pixel, and the nominal and
// clipping limits of every component in the frame's signal range.
#pragma once

#include <cstdint>

#include "qlx.h"

namespace qlx {

enum qlx_color_model_e : int32_t { QLX_MODEL_YUV = 0, QLX_MODEL_RGB = 1, QLX_MODEL_XYZ = 2 };

// Component codes of a plane.
enum : int32_t {
    COMP_Y = 0,
    COMP_U = 1,
    COMP_V = 2,
    COMP_R = 3,
    COMP_G = 4,
    COMP_B = 5,
    COMP_X = 6,
    COMP_Z = 7,
    COMP_A = 8,
    COMP_UV = 9,
    COMP_VU = 10,
    COMP_PACKED = 11,
    COMP_NONE = 2147483647,
};

struct qlx_format_desc_t {
    int32_t code;
    int32_t model;        // qlx_color_model_e
    int32_t interleaved;  // some plane holds more than one component
    int32_t comp[4];      // component code of each plane
    int32_t plane_count;
    int32_t group;        // pixels per packed group, 0 for (semi-)planar layouts
    uint32_t masks[4];    // components of multi-component planes (bit n = code n)
    uint8_t is_float;
    uint8_t factors[4][2];  // (vertical, horizontal) factor per component slot
    int32_t widths[4];
    int32_t heights[4];
    uint8_t depth[4];       // bits per sample per component slot, 0 absent
    uint8_t bpp[4][2];      // (bytes, pixels) per plane
    uint8_t align[4];       // row alignment mask per plane
    int32_t black[4];
    int32_t white[4];
    int32_t clip_min[4];
    int32_t clip_max[4];
};

// Fills `d` for a format code (0..108) in a signal range (0 counts as
// SHORT_NON_CLIPPED).  Returns 0, or QLX_STATUS_INVALID_ARGUMENT for a code
// without description, in which case only `code` is written.
int32_t qlx_describe_format(qlx_format_desc_t* d, int32_t code, int32_t range);

// Fills every field from explicit values and computes the limits.
void qlx_describe_packed_format(qlx_format_desc_t* d, int32_t code, int32_t range, int32_t model,
                                int32_t interleaved, int32_t plane_count, const int32_t comp[4],
                                const uint8_t depth[4], const uint8_t factors[4][2],
                                const uint8_t bpp[4][2], const uint8_t align[4], const uint32_t masks[4],
                                int32_t group, uint8_t is_float);

// Short-range black and white of components 0..2; `rgb` non-zero makes all
// three luma-type.
void qlx_short_range_limits(int32_t black[3], int32_t white[3], int rgb, int d0, int d1, int d2);

// Writes the limits of component `index` (-1: components 0..plane_count-1)
// from their depth and component code.
void qlx_set_range_limits(qlx_format_desc_t* d, int32_t range, int32_t index);

// 1 when some component present in both clips differently.
int qlx_range_class_differs(const qlx_format_desc_t* a, const qlx_format_desc_t* b);

// The planar format with the same model, depths and subsampling, or 106.
int32_t qlx_planar_twin_code(const qlx_format_desc_t* d);

// The planar format with an alpha plane of the same model and depth class.
int32_t qlx_alpha_twin(int32_t code);

bool qlx_is_444(const qlx_format_desc_t* d);
bool qlx_is_422(const qlx_format_desc_t* d);
bool qlx_is_420(const qlx_format_desc_t* d);
bool qlx_is_411(const qlx_format_desc_t* d);
bool qlx_is_410(const qlx_format_desc_t* d);
bool qlx_is_211(const qlx_format_desc_t* d);

}  // namespace qlx
