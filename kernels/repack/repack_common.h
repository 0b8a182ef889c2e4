// The byte maps that describe the 8-bit permutations of the direct
// repacking kernels.
#pragma once

#include <cstdint>

namespace qlx::repack {

// Where the components of an 8-bit pixel sit: byte offsets inside a packed
// pixel, or plane indices of a planar format.  c[0..2] are R, G, B (Y, U, V
// for the YUV layouts); -1 marks an absent alpha or fill byte.
struct pixel_layout {
    int8_t planar;
    int8_t count;  // bytes per pixel (packed) or planes (planar)
    int8_t c[3];
    int8_t a;
    int8_t fill;
};

// Source of each destination byte (packed destination) or plane (planar
// destination): a source byte offset / plane index, or a constant.
constexpr int8_t kFill0 = -1;
constexpr int8_t kFill255 = -2;

struct byte_map {
    int8_t src_planar, src_count;
    int8_t dst_planar, dst_count;
    int8_t from[4];
};

constexpr byte_map make_map(pixel_layout s, pixel_layout d) {
    byte_map m{s.planar, s.count, d.planar, d.count, {kFill0, kFill0, kFill0, kFill0}};
    for (int i = 0; i < 3; ++i) m.from[d.c[i]] = s.c[i];
    if (d.a >= 0) m.from[d.a] = s.a >= 0 ? s.a : kFill255;
    if (d.fill >= 0) m.from[d.fill] = kFill0;
    return m;
}

// Bit mask of the 32-bit pixel lane whose bytes hold `value` in the map.
constexpr uint32_t constant_mask(byte_map m, int8_t value) {
    uint32_t r = 0;
    for (int k = 0; k < m.dst_count; ++k)
        if (m.from[k] == value) r |= 0xFFu << (8 * k);
    return r;
}

}  // namespace qlx::repack
