// Where the components of a pixel sit, one description per format for every
// kernel family that reads or writes the format (repacking, RGB555/565, the
// colour-matrix accessors).
//
// Sample layouts (word = 0): c[] and a are the places of samples of `bits`
// bits (bytes, or 16-bit words in the given byte order) inside a packed
// pixel of `count` samples, or plane indices of a planar format of `count`
// planes; `fill` is a padding sample written as zero.  Word layouts (word = 1): the
// pixel is one word of `count` bytes in the given byte order, c[] and a are
// the bit positions of fields of `bits` bits (alpha of 2 bits); `fill` is
// the position of padding bits written as zero.  -1 marks an absent alpha or
// fill.  c[0..2] are R, G, B, or Y, U, V for the YUV layouts.
#pragma once

#include <cstdint>

namespace qlx {

struct qlx_pixel_layout_t {
    int8_t planar;
    int8_t count;
    int8_t c[3];
    int8_t a;
    int8_t fill;
    int8_t word;        // components are bit fields of one word
    int8_t bits;        // bits per colour sample
    int8_t big_endian;  // byte order of 16-bit samples and of words

    // The fourth byte of a 4-byte pixel (alpha or fill), -1 without one,
    // and what a writer without an alpha source puts there.
    constexpr int extra() const { return a >= 0 ? a : fill; }
    constexpr int extra_value() const { return a >= 0 ? 255 : 0; }
};

//                                               planar count  R/Y G/U B/V  A  fill
inline constexpr qlx_pixel_layout_t QLX_LAYOUT_BGRA{0, 4, {2, 1, 0}, 3, -1, 0, 8, 0};
inline constexpr qlx_pixel_layout_t QLX_LAYOUT_ARGB{0, 4, {1, 2, 3}, 0, -1, 0, 8, 0};
inline constexpr qlx_pixel_layout_t QLX_LAYOUT_RGBA{0, 4, {0, 1, 2}, 3, -1, 0, 8, 0};
inline constexpr qlx_pixel_layout_t QLX_LAYOUT_BGR4{0, 4, {2, 1, 0}, -1, 3, 0, 8, 0};
inline constexpr qlx_pixel_layout_t QLX_LAYOUT_BGR3{0, 3, {2, 1, 0}, -1, -1, 0, 8, 0};
inline constexpr qlx_pixel_layout_t QLX_LAYOUT_RGB3{0, 3, {0, 1, 2}, -1, -1, 0, 8, 0};
inline constexpr qlx_pixel_layout_t QLX_LAYOUT_R24P{1, 3, {0, 1, 2}, -1, -1, 0, 8, 0};
inline constexpr qlx_pixel_layout_t QLX_LAYOUT_PLRGBA8{1, 4, {0, 1, 2}, 3, -1, 0, 8, 0};
inline constexpr qlx_pixel_layout_t QLX_LAYOUT_VUYA{0, 4, {2, 1, 0}, 3, -1, 0, 8, 0};
inline constexpr qlx_pixel_layout_t QLX_LAYOUT_AYUV{0, 4, {1, 2, 3}, 0, -1, 0, 8, 0};
// 16-bit RGB with alpha: b64a big-endian A R G B, A64L little-endian B G R A.
inline constexpr qlx_pixel_layout_t QLX_LAYOUT_B64A{0, 4, {1, 2, 3}, 0, -1, 0, 16, 1};
inline constexpr qlx_pixel_layout_t QLX_LAYOUT_A64L{0, 4, {2, 1, 0}, 3, -1, 0, 16, 0};
// 10-bit RGB in a 32-bit word: AR10 and AB10 little-endian with a 2-bit
// alpha in bits 0-1, DPX10 big-endian with two fill bits there.
inline constexpr qlx_pixel_layout_t QLX_LAYOUT_AR10{0, 4, {2, 12, 22}, 0, -1, 1, 10, 0};
inline constexpr qlx_pixel_layout_t QLX_LAYOUT_AB10{0, 4, {22, 12, 2}, 0, -1, 1, 10, 0};
inline constexpr qlx_pixel_layout_t QLX_LAYOUT_DPX10{0, 4, {2, 12, 22}, -1, 0, 1, 10, 1};

}  // namespace qlx
