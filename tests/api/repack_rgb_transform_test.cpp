// RGB repacking end to end through QLX_Transform: RGB555 and RGB565 with
// the 8-bit layouts, the packed 10-bit formats (AR10, AB10, DPX10), the
// packed 16-bit formats (b64a, A64L) and BGRA32F with the planar integer
// formats.  Expected frames come from the sample model
// (tests/support/sample_layouts) and, for the values that pin the model
// down, from literal bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "qlx.h"
#include "support/host_fixtures.h"
#include "support/repack_transform_check.h"
#include "support/sample_layouts.h"
#include "support/transform_harness.h"

using namespace qlx_test;

namespace {

constexpr int32_t kRgb8[] = {QLX_FORMAT_BGRA, QLX_FORMAT_ARGB, QLX_FORMAT_RGBA, QLX_FORMAT_BGR4,
                             QLX_FORMAT_BGR3, QLX_FORMAT_RGB3, QLX_FORMAT_R24P};
constexpr int32_t kPlanarInteger[] = {QLX_FORMAT_R24P, QLX_FORMAT_PLRGBA8,  QLX_FORMAT_R27P, QLX_FORMAT_R30P,
                                      QLX_FORMAT_R33P, QLX_FORMAT_R36P,     QLX_FORMAT_R39P, QLX_FORMAT_R42P,
                                      QLX_FORMAT_R45P, QLX_FORMAT_R48P,     QLX_FORMAT_PLRGBA10,
                                      QLX_FORMAT_PLRGBA16};

// The float nearest to `target` / 255 whose single-precision product with
// 255 is exactly `target`.
float ScalesTo(float target) {
    float x = target / 255.0f;
    for (int i = 0; i < 8 && x * 255.0f != target; ++i) x = std::nextafter(x, x * 255.0f < target ? 1.0f : 0.0f);
    EXPECT_EQ(x * 255.0f, target);
    return x;
}

}  // namespace

// ---- every entry against the sample model, every tier --------------------

TEST(RepackRgbTransform, Rgb555And565WithEightBitLayouts) {
    std::vector<FormatPair> pairs = {{QLX_FORMAT_R555, QLX_FORMAT_R565}, {QLX_FORMAT_R565, QLX_FORMAT_R555}};
    for (int32_t f : kRgb8)
        for (int32_t p : {QLX_FORMAT_R555, QLX_FORMAT_R565}) {
            pairs.push_back({f, p});
            pairs.push_back({p, f});
        }
    ExpectModelForPairs(pairs);
}

TEST(RepackRgbTransform, PackedTenBit) {
    ExpectModelForPairs({{QLX_FORMAT_AR10, QLX_FORMAT_R30P},
                         {QLX_FORMAT_AR10, QLX_FORMAT_PLRGBA10},
                         {QLX_FORMAT_AB10, QLX_FORMAT_R30P},
                         {QLX_FORMAT_AB10, QLX_FORMAT_PLRGBA10},
                         {QLX_FORMAT_DPX10, QLX_FORMAT_R30P},
                         {QLX_FORMAT_R30P, QLX_FORMAT_AR10},
                         {QLX_FORMAT_R30P, QLX_FORMAT_AB10},
                         {QLX_FORMAT_R30P, QLX_FORMAT_DPX10},
                         {QLX_FORMAT_PLRGBA10, QLX_FORMAT_AR10},
                         {QLX_FORMAT_PLRGBA10, QLX_FORMAT_AB10}});
}

TEST(RepackRgbTransform, PackedSixteenBit) {
    std::vector<FormatPair> pairs;
    for (int32_t packed : {QLX_FORMAT_B64A, QLX_FORMAT_A64L})
        for (int32_t planar : {QLX_FORMAT_R48P, QLX_FORMAT_PLRGBA16}) {
            pairs.push_back({packed, planar});
            pairs.push_back({planar, packed});
        }
    ExpectModelForPairs(pairs);
}

// Float sources carry NaN, infinities, negative and out-of-range values.
TEST(RepackRgbTransform, FloatBgraAndPlanarInteger) {
    std::vector<FormatPair> pairs;
    for (int32_t f : kPlanarInteger) {
        pairs.push_back({QLX_FORMAT_BGRA32F, f});
        pairs.push_back({f, QLX_FORMAT_BGRA32F});
    }
    ExpectModelForPairs(pairs);
}

// Padded rows, negative pitches and the vertical flip, one conversion of
// each family.
TEST(RepackRgbTransform, HostPitchesAndFlip) {
    RepackConverter c;
    const FormatPair pairs[] = {{QLX_FORMAT_R565, QLX_FORMAT_BGR3},     {QLX_FORMAT_R24P, QLX_FORMAT_R555},
                                {QLX_FORMAT_AB10, QLX_FORMAT_PLRGBA10}, {QLX_FORMAT_R30P, QLX_FORMAT_DPX10},
                                {QLX_FORMAT_B64A, QLX_FORMAT_R48P},     {QLX_FORMAT_PLRGBA16, QLX_FORMAT_A64L},
                                {QLX_FORMAT_BGRA32F, QLX_FORMAT_R30P},  {QLX_FORMAT_PLRGBA8, QLX_FORMAT_BGRA32F}};
    for (const FormatPair& p : pairs)
        for (const int sign : {1, -1})
            for (const bool flip : {false, true}) ExpectModelRepackOnHostLayout(c, p.from, p.to, sign, flip);
}

// ---- round trips ---------------------------------------------------------

TEST(RepackRgbTransform, ExactRoundTrips) {
    RepackConverter c;
    const FormatPair exact[] = {
        {QLX_FORMAT_R30P, QLX_FORMAT_AR10},     {QLX_FORMAT_R30P, QLX_FORMAT_AB10},
        {QLX_FORMAT_R30P, QLX_FORMAT_DPX10},    {QLX_FORMAT_AR10, QLX_FORMAT_PLRGBA10},
        {QLX_FORMAT_AB10, QLX_FORMAT_PLRGBA10}, {QLX_FORMAT_R48P, QLX_FORMAT_B64A},
        {QLX_FORMAT_R48P, QLX_FORMAT_A64L},     {QLX_FORMAT_PLRGBA16, QLX_FORMAT_B64A},
        {QLX_FORMAT_PLRGBA16, QLX_FORMAT_A64L}, {QLX_FORMAT_B64A, QLX_FORMAT_PLRGBA16},
        {QLX_FORMAT_A64L, QLX_FORMAT_PLRGBA16}, {QLX_FORMAT_R555, QLX_FORMAT_R565},
        {QLX_FORMAT_R555, QLX_FORMAT_BGRA},     {QLX_FORMAT_R565, QLX_FORMAT_R24P},
        {QLX_FORMAT_R565, QLX_FORMAT_BGR3},     {QLX_FORMAT_R555, QLX_FORMAT_RGB3},
    };
    for (const FormatPair& p : exact) ExpectRoundTrip(c, p.from, p.to, true);
    for (int32_t f : kPlanarInteger) ExpectRoundTrip(c, f, QLX_FORMAT_BGRA32F, true);
}

// Low bits of 8-bit components through R555/R565, the lowest green bit of
// R565 through R555, alpha through alpha-less layouts and the nearest of
// the four 2-bit codes, DPX10's fill bits, float samples through integers.
TEST(RepackRgbTransform, LossyRoundTrips) {
    RepackConverter c;
    const FormatPair lossy[] = {
        {QLX_FORMAT_BGRA, QLX_FORMAT_R565},     {QLX_FORMAT_ARGB, QLX_FORMAT_R555},
        {QLX_FORMAT_R565, QLX_FORMAT_R555},     {QLX_FORMAT_AR10, QLX_FORMAT_R30P},
        {QLX_FORMAT_AB10, QLX_FORMAT_R30P},     {QLX_FORMAT_DPX10, QLX_FORMAT_R30P},
        {QLX_FORMAT_PLRGBA10, QLX_FORMAT_AR10}, {QLX_FORMAT_B64A, QLX_FORMAT_R48P},
        {QLX_FORMAT_A64L, QLX_FORMAT_R48P},     {QLX_FORMAT_BGRA32F, QLX_FORMAT_PLRGBA8},
        {QLX_FORMAT_BGRA32F, QLX_FORMAT_R30P},  {QLX_FORMAT_BGRA32F, QLX_FORMAT_PLRGBA16},
    };
    for (const FormatPair& p : lossy) ExpectRoundTrip(c, p.from, p.to, false);
}

// ---- literal values ------------------------------------------------------

TEST(RepackRgbTransform, Rgb555And565BitFields) {
    RepackConverter c;
    // BGRA pixels: white, (R 0x87, G 0x65, B 0x43), pure red, green, blue.
    const uint8_t bgra[5][4] = {{255, 255, 255, 9}, {0x43, 0x65, 0x87, 0}, {0, 0, 255, 1}, {0, 255, 0, 2}, {255, 0, 0, 3}};
    GuardedFrame src(FourCCOfCode(QLX_FORMAT_BGRA), 5, 1);
    std::memcpy(src.Row(0, 0), bgra, sizeof bgra);
    const uint16_t r555[5] = {0x7FFF, 0x4188, 0x7C00, 0x03E0, 0x001F};
    const uint16_t r565[5] = {0xFFFF, 0x8328, 0xF800, 0x07E0, 0x001F};
    ForEveryTier(c, src, QLX_FORMAT_R555, [&](const GuardedFrame& d) {
        for (int x = 0; x < 5; ++x) EXPECT_EQ(Le16(d.Row(0, 0) + 2 * x), r555[x]) << x;
    });
    ForEveryTier(c, src, QLX_FORMAT_R565, [&](const GuardedFrame& d) {
        for (int x = 0; x < 5; ++x) EXPECT_EQ(Le16(d.Row(0, 0) + 2 * x), r565[x]) << x;
    });
    // Widening: zero low bits, opaque alpha, a zero fill byte; bit 15 of
    // R555 is ignored.
    GuardedFrame w555(FourCCOfCode(QLX_FORMAT_R555), 3, 1), w565(FourCCOfCode(QLX_FORMAT_R565), 2, 1);
    PutLe16(w555.Row(0, 0), 0x7FFF);
    PutLe16(w555.Row(0, 0) + 2, 0xFFFF);
    PutLe16(w555.Row(0, 0) + 4, 0x8000 | 0x4188);
    PutLe16(w565.Row(0, 0), 0xFFFF);
    PutLe16(w565.Row(0, 0) + 2, 0x8328);
    ForEveryTier(c, w555, QLX_FORMAT_BGRA, [&](const GuardedFrame& d) {
        const uint8_t want[3][4] = {{248, 248, 248, 255}, {248, 248, 248, 255}, {0x40, 0x60, 0x80, 255}};
        EXPECT_EQ(0, std::memcmp(d.Row(0, 0), want, sizeof want));
    });
    ForEveryTier(c, w565, QLX_FORMAT_BGR4, [&](const GuardedFrame& d) {
        const uint8_t want[2][4] = {{248, 252, 248, 0}, {0x40, 0x64, 0x80, 0}};
        EXPECT_EQ(0, std::memcmp(d.Row(0, 0), want, sizeof want));
    });
    // Between the two: R555 0x7FFF (bit 15 set or not) is red 31, green 62,
    // blue 31 in R565; R565 0xFFFF is R555 0x7FFF.
    ForEveryTier(c, w555, QLX_FORMAT_R565, [&](const GuardedFrame& d) {
        EXPECT_EQ(Le16(d.Row(0, 0)), 0xFFDF);
        EXPECT_EQ(Le16(d.Row(0, 0) + 2), 0xFFDF);
    });
    ForEveryTier(c, w565, QLX_FORMAT_R555, [&](const GuardedFrame& d) { EXPECT_EQ(Le16(d.Row(0, 0)), 0x7FFF); });
}

// AR10, AB10 and DPX10 bit positions, DPX10's big-endian byte order and
// fill bits, and the 2-bit alpha codes.
TEST(RepackRgbTransform, TenBitPackedPositionsAndByteOrder) {
    RepackConverter c;
    GuardedFrame r30p(FourCCOfCode(QLX_FORMAT_R30P), 3, 1);  // planes R, G, B
    for (int p = 0; p < 3; ++p)
        for (int x = 0; x < 3; ++x) PutLe16(r30p.Row(p, 0) + 2 * x, p == x ? 1023 : 0);
    ForEveryTier(c, r30p, QLX_FORMAT_AR10, [&](const GuardedFrame& d) {
        const uint32_t want[3] = {0x00000FFF, 0x003FF003, 0xFFC00003};
        for (int x = 0; x < 3; ++x) EXPECT_EQ(Le32(d.Row(0, 0) + 4 * x), want[x]) << x;
    });
    ForEveryTier(c, r30p, QLX_FORMAT_AB10, [&](const GuardedFrame& d) {
        const uint32_t want[3] = {0xFFC00003, 0x003FF003, 0x00000FFF};
        for (int x = 0; x < 3; ++x) EXPECT_EQ(Le32(d.Row(0, 0) + 4 * x), want[x]) << x;
    });
    ForEveryTier(c, r30p, QLX_FORMAT_DPX10, [&](const GuardedFrame& d) {
        const uint8_t want[3][4] = {{0x00, 0x00, 0x0F, 0xFC}, {0x00, 0x3F, 0xF0, 0x00}, {0xFF, 0xC0, 0x00, 0x00}};
        EXPECT_EQ(0, std::memcmp(d.Row(0, 0), want, sizeof want));
    });
    // DPX10 bytes with the fill bits set decode as without them.
    GuardedFrame dpx(FourCCOfCode(QLX_FORMAT_DPX10), 2, 1);
    const uint8_t bytes[2][4] = {{0x00, 0x00, 0x0F, 0xFF}, {0x80, 0x40, 0x20, 0x13}};
    std::memcpy(dpx.Row(0, 0), bytes, sizeof bytes);
    ForEveryTier(c, dpx, QLX_FORMAT_R30P, [&](const GuardedFrame& d) {
        // Word 0x80402013: R = bits 2-11, G = bits 12-21, B = bits 22-31.
        const uint32_t w = 0x80402013u;
        const uint32_t want[3][2] = {{1023, (w >> 2) & 1023}, {0, (w >> 12) & 1023}, {0, w >> 22}};
        for (int p = 0; p < 3; ++p)
            for (int x = 0; x < 2; ++x) EXPECT_EQ(Le16(d.Row(p, 0) + 2 * x), want[p][x]) << p << " " << x;
    });
    // Alpha: 2 bits to 10 bits as A2 x 341, back to the nearest code.
    GuardedFrame ab10(FourCCOfCode(QLX_FORMAT_AB10), 4, 1);
    for (uint32_t a = 0; a < 4; ++a) PutLe32(ab10.Row(0, 0) + 4 * a, (0x12345678u & ~3u) | a);
    ForEveryTier(c, ab10, QLX_FORMAT_PLRGBA10, [&](const GuardedFrame& d) {
        for (int a = 0; a < 4; ++a) EXPECT_EQ(Le16(d.Row(3, 0) + 2 * a), a * 341) << a;
        // AB10 holds B in bits 2-11 and R in bits 22-31.
        EXPECT_EQ(Le16(d.Row(0, 0)), 0x12345678u >> 22);
        EXPECT_EQ(Le16(d.Row(2, 0)), (0x12345678u >> 2) & 1023);
    });
    const uint32_t alpha[] = {0, 170, 171, 511, 512, 682, 852, 853, 1023};
    const uint32_t code[] = {0, 0, 1, 1, 2, 2, 2, 3, 3};
    GuardedFrame plrgba(FourCCOfCode(QLX_FORMAT_PLRGBA10), 9, 1);
    FillModelSamples(plrgba, 4);
    for (int x = 0; x < 9; ++x) PutLe16(plrgba.Row(3, 0) + 2 * x, alpha[x]);
    for (const int32_t to : {QLX_FORMAT_AR10, QLX_FORMAT_AB10})
        ForEveryTier(c, plrgba, to, [&](const GuardedFrame& d) {
            for (int x = 0; x < 9; ++x) EXPECT_EQ(Le32(d.Row(0, 0) + 4 * x) & 3, code[x]) << "alpha " << alpha[x];
        });
}

TEST(RepackRgbTransform, SixteenBitPackedByteOrders) {
    RepackConverter c;
    GuardedFrame b64a(FourCCOfCode(QLX_FORMAT_B64A), 1, 1);
    const uint8_t pixel[8] = {0x00, 0xFF, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    std::memcpy(b64a.Row(0, 0), pixel, 8);
    std::unique_ptr<GuardedFrame> planes;
    ForEveryTier(c, b64a, QLX_FORMAT_PLRGBA16, [&](const GuardedFrame& d) {
        EXPECT_EQ(Le16(d.Row(0, 0)), 0x1234);
        EXPECT_EQ(Le16(d.Row(1, 0)), 0x5678);
        EXPECT_EQ(Le16(d.Row(2, 0)), 0x9ABC);
        EXPECT_EQ(Le16(d.Row(3, 0)), 0x00FF);
    });
    planes = c.Convert(b64a, QLX_FORMAT_PLRGBA16);
    ForEveryTier(c, *planes, QLX_FORMAT_A64L, [&](const GuardedFrame& d) {
        const uint8_t want[8] = {0xBC, 0x9A, 0x78, 0x56, 0x34, 0x12, 0xFF, 0x00};
        EXPECT_EQ(0, std::memcmp(d.Row(0, 0), want, 8));
    });
    // Without a source alpha, both write FF FF: first in b64a, last in A64L.
    GuardedFrame r48p(FourCCOfCode(QLX_FORMAT_R48P), 11, 1);
    FillModelSamples(r48p, 5);
    ForEveryTier(c, r48p, QLX_FORMAT_B64A, [&](const GuardedFrame& d) {
        for (int x = 0; x < 11; ++x) {
            const uint8_t* p = d.Row(0, 0) + 8 * x;
            EXPECT_EQ(p[0] << 8 | p[1], 0xFFFF) << x;
            EXPECT_EQ(p[2] << 8 | p[3], Le16(r48p.Row(0, 0) + 2 * x)) << x;
        }
    });
    ForEveryTier(c, r48p, QLX_FORMAT_A64L, [&](const GuardedFrame& d) {
        for (int x = 0; x < 11; ++x) EXPECT_EQ(Le16(d.Row(0, 0) + 8 * x + 6), 0xFFFF) << x;
    });
}

// BGRA32F -> planar integer RGB: scaled by the maximum in float, rounded
// to nearest even, clamped in float; NaN and -inf to 0, +inf to the maximum.
TEST(RepackRgbTransform, FloatToIntegerRoundsAndClamps) {
    RepackConverter c;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // value, and what it gives at 8, 10 and 16 bits (-1: the maximum; -2:
    // the product with the maximum in float, rounded to nearest even).
    const struct {
        float x;
        int32_t at8, at10, at16;
    } cases[] = {{0.5f, 128, 512, 32768},   {ScalesTo(2.5f), 2, -2, -2},  {ScalesTo(4.5f), 4, -2, -2},
                 {1.0f, -1, -1, -1},        {1.01f, -1, -1, -1},          {200.0f, -1, -1, -1},
                 {1e10f, -1, -1, -1},       {inf, -1, -1, -1},            {-0.0f, 0, 0, 0},
                 {-5.0f, 0, 0, 0},          {-inf, 0, 0, 0},              {nan, 0, 0, 0},
                 {-nan, 0, 0, 0},           {0.0f, 0, 0, 0}};
    const int n = int(sizeof cases / sizeof cases[0]);
    GuardedFrame f(FourCCOfCode(QLX_FORMAT_BGRA32F), uint32_t(n), 1);
    for (int x = 0; x < n; ++x)
        for (int k = 0; k < 4; ++k) PutFloat(f.Row(0, 0) + 16 * x + 4 * k, cases[x].x);
    const struct {
        int32_t to;
        int depth;
        bool alpha;
    } targets[] = {{QLX_FORMAT_R24P, 8, false},      {QLX_FORMAT_PLRGBA8, 8, true},  {QLX_FORMAT_R30P, 10, false},
                   {QLX_FORMAT_PLRGBA10, 10, true}, {QLX_FORMAT_R48P, 16, false},   {QLX_FORMAT_PLRGBA16, 16, true}};
    for (const auto& t : targets)
        ForEveryTier(c, f, t.to, [&](const GuardedFrame& d) {
            const int32_t max = (1 << t.depth) - 1;
            for (int p = 0; p < (t.alpha ? 4 : 3); ++p)
                for (int x = 0; x < n; ++x) {
                    const int32_t w = t.depth == 8 ? cases[x].at8 : t.depth == 10 ? cases[x].at10 : cases[x].at16;
                    const uint32_t want =
                        w == -2 ? uint32_t(std::nearbyint(cases[x].x * float(max))) : uint32_t(w == -1 ? max : w);
                    const uint32_t got = t.depth == 8 ? d.Row(p, 0)[x] : Le16(d.Row(p, 0) + 2 * x);
                    EXPECT_EQ(got, want)
                        << FormatName(FourCCOfCode(t.to)) << " plane " << p << " value " << cases[x].x;
                }
        });
}

// Planar integer RGB -> BGRA32F: divided by the maximum, not clamped,
// opaque alpha where the source has none.
TEST(RepackRgbTransform, IntegerToFloat) {
    RepackConverter c;
    GuardedFrame r30p(FourCCOfCode(QLX_FORMAT_R30P), 3, 1);
    const uint32_t r[3] = {1023, 0, 2000}, g[3] = {0, 512, 1023}, b[3] = {1, 1023, 0};
    for (int x = 0; x < 3; ++x) {
        PutLe16(r30p.Row(0, 0) + 2 * x, r[x]);
        PutLe16(r30p.Row(1, 0) + 2 * x, g[x]);
        PutLe16(r30p.Row(2, 0) + 2 * x, b[x]);
    }
    ForEveryTier(c, r30p, QLX_FORMAT_BGRA32F, [&](const GuardedFrame& d) {
        for (int x = 0; x < 3; ++x) {
            const float want[4] = {float(b[x]) / 1023.0f, float(g[x]) / 1023.0f, float(r[x]) / 1023.0f, 1.0f};
            for (int k = 0; k < 4; ++k) EXPECT_EQ(LeFloat(d.Row(0, 0) + 16 * x + 4 * k), want[k]) << x << " " << k;
        }
        EXPECT_EQ(LeFloat(d.Row(0, 0) + 8), 1.0f);
        EXPECT_NEAR(LeFloat(d.Row(0, 0) + 32 + 8), 1.955f, 1e-3f);
    });
    GuardedFrame plrgba(FourCCOfCode(QLX_FORMAT_PLRGBA16), 2, 1);
    for (int p = 0; p < 4; ++p) {
        PutLe16(plrgba.Row(p, 0), 65535);
        PutLe16(plrgba.Row(p, 0) + 2, p == 3 ? 0 : 32768);
    }
    ForEveryTier(c, plrgba, QLX_FORMAT_BGRA32F, [&](const GuardedFrame& d) {
        for (int k = 0; k < 4; ++k) EXPECT_EQ(LeFloat(d.Row(0, 0) + 4 * k), 1.0f) << k;
        EXPECT_EQ(LeFloat(d.Row(0, 0) + 16), 32768.0f / 65535.0f);
        EXPECT_EQ(LeFloat(d.Row(0, 0) + 28), 0.0f);
    });
}

// ---- tiers and slices ----------------------------------------------------

// One entry of every family (and the portable-only entries), at widths
// that leave tails for the portable kernel, with the sources of
// FillValidSamples: the same bytes in every tier and slice count.
TEST(RepackRgbTransform, EveryTierAndSliceCountForEveryFamily) {
    const struct {
        int32_t from, to;
    } cases[] = {
        {QLX_FORMAT_R565, QLX_FORMAT_BGRA},       {QLX_FORMAT_BGR3, QLX_FORMAT_R555},
        {QLX_FORMAT_RGB3, QLX_FORMAT_R565},       {QLX_FORMAT_R555, QLX_FORMAT_R565},
        {QLX_FORMAT_RGBA, QLX_FORMAT_R565},       {QLX_FORMAT_R555, QLX_FORMAT_RGBA},
        {QLX_FORMAT_R24P, QLX_FORMAT_R555},       {QLX_FORMAT_AR10, QLX_FORMAT_PLRGBA10},
        {QLX_FORMAT_PLRGBA10, QLX_FORMAT_AB10},   {QLX_FORMAT_R30P, QLX_FORMAT_DPX10},
        {QLX_FORMAT_DPX10, QLX_FORMAT_R30P},      {QLX_FORMAT_B64A, QLX_FORMAT_R48P},
        {QLX_FORMAT_PLRGBA16, QLX_FORMAT_A64L},   {QLX_FORMAT_R48P, QLX_FORMAT_B64A},
        {QLX_FORMAT_BGRA32F, QLX_FORMAT_R24P},    {QLX_FORMAT_BGRA32F, QLX_FORMAT_R36P},
        {QLX_FORMAT_BGRA32F, QLX_FORMAT_PLRGBA16}, {QLX_FORMAT_PLRGBA8, QLX_FORMAT_BGRA32F},
        {QLX_FORMAT_R48P, QLX_FORMAT_BGRA32F},    {QLX_FORMAT_PLRGBA10, QLX_FORMAT_BGRA32F},
    };
    for (const auto& k : cases)
        ExpectSameForEveryTierAndSliceCount(FourCCOfCode(k.from), FourCCOfCode(k.to), 141, 70, FillValidSamples);
}
