// The byte maps that describe the 8-bit permutations of the direct
// repacking kernels.
#pragma once

#include <cstdint>

#include "kernels/format_layouts.h"

namespace qlx::repack {

// Source of each destination byte (packed destination) or plane (planar
// destination): a source byte offset / plane index, or a constant.
constexpr int8_t kFill0 = -1;
constexpr int8_t kFill255 = -2;

struct byte_map {
    int8_t src_planar, src_count;
    int8_t dst_planar, dst_count;
    int8_t from[4];
};

constexpr byte_map make_map(qlx_pixel_layout_t s, qlx_pixel_layout_t d) {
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
