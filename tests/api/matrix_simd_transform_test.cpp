// Colour-matrix routes through QLX_Transform: every tier mask and slice
// count gives the same bytes, fixed and floating point, on widths that leave
// a portable remainder after the SIMD steps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "qlx.h"
#include "support/transform_harness.h"

using namespace qlx_test;

namespace {

// BGRA32F samples mostly in 0..1, with NaN, infinities, huge values and
// values just outside the nominal range mixed in.
void OutOfRangeFloats(GuardedFrame& f, uint32_t seed) {
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 3.0e9f, -3.0e9f, 200.0f, 1.0001f,
                              -0.0001f, 0.99999f, 0.0f, 1.0f};
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(-0.05f, 1.05f);
    for (int y = 0; y < f.Rows(0); ++y) {
        uint8_t* row = f.Row(0, y);
        for (int i = 0; i + 4 <= f.RowBytes(0); i += 4) {
            const uint32_t pick = rng() % 8;
            const float v = pick == 0 ? specials[rng() % std::size(specials)] : unit(rng);
            std::memcpy(row + i, &v, 4);
        }
    }
}

struct Route {
    int32_t src, dst;
    FrameFiller fill;
};

const Route kRoutes[] = {
    {QLX_FORMAT_YV24, QLX_FORMAT_BGRA, nullptr},     {QLX_FORMAT_YV24, QLX_FORMAT_R24P, nullptr},
    {QLX_FORMAT_W410, QLX_FORMAT_R30P, nullptr},     {QLX_FORMAT_W410, QLX_FORMAT_DPX10, nullptr},
    {QLX_FORMAT_PLYUVA8, QLX_FORMAT_BGRA32F, nullptr}, {QLX_FORMAT_BGRA, QLX_FORMAT_YV24, nullptr},
    {QLX_FORMAT_R565, QLX_FORMAT_YV24, nullptr},     {QLX_FORMAT_DPX10, QLX_FORMAT_W410, nullptr},
    {QLX_FORMAT_BGRA32F, QLX_FORMAT_YV24, OutOfRangeFloats},
};

}  // namespace

TEST(MatrixSimdTransform, SameBytesInEveryTierAndSliceCount) {
    for (const Route& r : kRoutes) {
        for (uint32_t flags : {0u, uint32_t(CONFIG_FLAG_FLOATING_POINT)}) {
            SCOPED_TRACE(FormatName(FourCCOf(r.src)) + " -> " + FormatName(FourCCOf(r.dst)) +
                         (flags ? " float" : " fixed"));
            ExpectSameForEveryTierAndSliceCount(FourCCOf(r.src), FourCCOf(r.dst), 109, 66, r.fill, flags);
        }
    }
}
