// Sample access of the planar frames of the end-to-end tests: samples of
// one byte up to 8 bits, little-endian 16-bit words above, read and
// written by plane, row and column.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "qlx.h"
#include "support/host_fixtures.h"

namespace qlx_test {

inline int SampleDepth(const GuardedFrame& f) {
    qlx_color_space_base_info_s i{};
    QLX_GetColorSpaceBaseInfo(&i, f.layout.fourcc);
    return int(i.bit_depth);
}
inline int SampleBytes(const GuardedFrame& f) { return SampleDepth(f) > 8 ? 2 : 1; }
// Samples in a row of plane p.
inline int Width(const GuardedFrame& f, int p) { return f.RowBytes(p) / SampleBytes(f); }

inline int Get(const GuardedFrame& f, int p, int y, int x) {
    const uint8_t* r = f.Row(p, y);
    return SampleBytes(f) == 1 ? r[x] : r[2 * x] | (r[2 * x + 1] << 8);
}
inline void Put(GuardedFrame& f, int p, int y, int x, int v) {
    uint8_t* r = f.Row(p, y);
    if (SampleBytes(f) == 1) {
        r[x] = uint8_t(v);
    } else {
        r[2 * x] = uint8_t(v);
        r[2 * x + 1] = uint8_t(v >> 8);
    }
}
inline void FillPlane(GuardedFrame& f, int p, const std::function<int(int, int)>& v) {
    for (int y = 0; y < f.Rows(p); ++y)
        for (int x = 0; x < Width(f, p); ++x) Put(f, p, y, x, v(x, y));
}

// A plane as rows of samples.
using Plane = std::vector<std::vector<int>>;
inline Plane Read(const GuardedFrame& f, int p) {
    Plane m(size_t(f.Rows(p)), std::vector<int>(size_t(Width(f, p))));
    for (int y = 0; y < f.Rows(p); ++y)
        for (int x = 0; x < Width(f, p); ++x) m[size_t(y)][size_t(x)] = Get(f, p, y, x);
    return m;
}

}  // namespace qlx_test
