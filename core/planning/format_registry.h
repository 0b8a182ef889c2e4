// The pixel-format registry: codes, FOURCCs, the public descriptor table,
// the reverse map, the frame-size test and the buffer-layout arithmetic.
#pragma once

#include <cstdint>

#include "qlx.h"

namespace qlx {

// Internal half-way layouts of the planner (no host frame carries them).
constexpr int32_t QLX_FORMAT_I107 = 107;  // between P010 and W010
constexpr int32_t QLX_FORMAT_I108 = 108;  // between P210 and W210
constexpr int32_t QLX_FORMAT_COUNT = 106; // host codes 0..105
constexpr int32_t QLX_GRID_CODES = 109;   // codes that index the kernel grid

constexpr uint32_t fourcc(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) | (uint32_t(uint8_t(s[1])) << 8) |
           (uint32_t(uint8_t(s[2])) << 16) | (uint32_t(uint8_t(s[3])) << 24);
}
// Three letters followed by a number byte, e.g. PXY(16).
constexpr uint32_t fourcc_n(const char (&s)[4], uint8_t n) {
    return uint32_t(uint8_t(s[0])) | (uint32_t(uint8_t(s[1])) << 8) |
           (uint32_t(uint8_t(s[2])) << 16) | (uint32_t(n) << 24);
}

// Number of rows of the public descriptor table (105 formats, 36 aliases).
constexpr int kDescriptorRows = 141;

// Row i of the descriptor table, in its fixed search order.
const qlx_color_space_base_info_s& qlx_descriptor_row(int i);
// The format code a descriptor row stands for.
int32_t qlx_descriptor_code(int i);

// First descriptor row with this FOURCC, or NULL.
const qlx_color_space_base_info_s* qlx_find_descriptor(uint32_t fourcc);
// The row of the code's own FOURCC, or NULL (52, 106..108, negative codes).
const qlx_color_space_base_info_s* qlx_format_descriptor(int32_t code);

// Reverse map: FOURCC (aliases included) -> code, or -1 when unrecognised.
int32_t qlx_fourcc_to_format(uint32_t fourcc);
// The FOURCC of the code's own format, 0 for codes without one.
uint32_t qlx_format_to_fourcc(int32_t code);

// 2 for 4:2:0 and 4:1:0, 4 for YUV9, else 1.
int qlx_format_v_subsampling(int32_t code);

// True when the size is invalid for the FOURCC.
bool qlx_check_frame_size(uint32_t width, uint32_t height, uint32_t fourcc);

// Number of planes of a format code in the library's plane order (0 when
// the code has no format).
int qlx_format_plane_count(int32_t code);

}  // namespace qlx
