// Coefficient design of the chroma filters: the known tables, the shift
// rule, the tap repair, default phases, window offsets and the nearest-tap
// fallback of phases whose weights cannot be normalised.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stages/chroma_filter.h"
#include "stages/weights.h"

using namespace qlx;

namespace {

// Result of one coefficient design: the taps of all phases one after the other, and the single
// shift they share.
struct Design {
    std::vector<int16_t> taps;
    int32_t shift = 0;
};

// Upsampling by ratio needs one phase per output position, hence ratio * taps coefficients;
// downsampling has a single phase. A 1:4 design with 4 taps holds 16 values, and phase i starts at
// i * taps.
Design design(qlx_weight_fn f, bool up, int32_t ratio, int32_t taps, bool deep, float pa, float pb) {
    Design d;
    // The filler 0x7777 is 30583, far from the expected taps, so a coefficient the design leaves
    // unwritten is noticed.
    d.taps.assign(size_t(up ? ratio * taps : taps), 0x7777);
    qlx_design_chroma_taps(d.taps.data(), &d.shift, ratio, taps, pa, pb, up ? 1 : 0, f, deep ? 1 : 0);
    return d;
}

Design default_design(qlx_weight_fn f, bool up, int32_t ratio, int32_t taps, bool deep) {
    // qlx_default_chroma_phases leaves its outputs alone for ratios or tap counts it does not
    // support. A 9 would then reach the design and put its taps far off the tables.
    float pa = 9.0f, pb = 9.0f;
    qlx_default_chroma_phases(&pa, &pb, up ? 1 : 0, ratio, taps);
    return design(f, up, ratio, taps, deep, pa, pb);
}

struct TableCase {
    const char* name;
    qlx_weight_fn filter;
    bool up;
    int32_t ratio, taps;
    // Listed phase by phase, taps values for each.
    std::vector<int16_t> taps8;
    // Each phase of taps8 sums to 1 << shift8, as -2 + 15 + 56 - 5 = 64 = 1 << 6. The deep shift
    // is larger by 8 in every row.
    int32_t shift8, shift_deep;
};

// The shift varies with the shape of the filter. All 8-bit taps here stay below 64 in magnitude,
// and one more bit of shift would bring the largest of a row to 64 or above: catmull_rom_ratio1
// stays at 5 because its 38 would become 76.
const TableCase kTables[] = {
    {"catmull_rom_up2", qlx_filter_catmull_rom, true, 2, 4, {-2, 15, 56, -5, -5, 56, 15, -2}, 6, 14},
    {"catmull_rom_up4", qlx_filter_catmull_rom, true, 4, 4,
     {-3, 25, 47, -5, 0, 6, 61, -3, -3, 61, 6, 0, -5, 47, 25, -3}, 6, 14},
    {"catmull_rom_down2", qlx_filter_catmull_rom, false, 2, 4, {-4, 36, 36, -4}, 6, 14},
    {"catmull_rom_down4", qlx_filter_catmull_rom, false, 4, 4, {-4, 36, 36, -4}, 6, 14},
    {"catmull_rom_ratio1", qlx_filter_catmull_rom, true, 1, 3, {-3, 38, -3}, 5, 13},
    {"quadratic_up2", qlx_filter_quadratic, true, 2, 4, {2, 46, 62, 18, 18, 62, 46, 2}, 7, 15},
    {"quadratic_down2", qlx_filter_quadratic, false, 2, 4, {8, 56, 56, 8}, 7, 15},
    {"gauss_wide_ratio1", qlx_filter_gauss_wide, true, 1, 3, {16, 32, 16}, 6, 14},
    {"gauss_wide_down2", qlx_filter_gauss_wide, false, 2, 4, {20, 44, 44, 20}, 7, 15},
};

class KnownTables : public ::testing::TestWithParam<TableCase> {};

}  // namespace

TEST_P(KnownTables, EightBitTapsAndDeepShift) {
    const TableCase& c = GetParam();
    const Design d8 = default_design(c.filter, c.up, c.ratio, c.taps, false);
    EXPECT_EQ(d8.taps, c.taps8);
    EXPECT_EQ(d8.shift, c.shift8);

    // Deep taps are not tabulated; they are checked against the 8-bit ones by scale, symmetry and
    // sum.
    const Design dd = default_design(c.filter, c.up, c.ratio, c.taps, true);
    EXPECT_EQ(dd.shift, c.shift_deep);
    const int32_t phases = c.up ? c.ratio : 1;
    for (int32_t i = 0; i < phases; ++i) {
        int32_t sum = 0;
        for (int32_t k = 0; k < c.taps; ++k) {
            const int16_t t = dd.taps[size_t(i * c.taps + k)];
            sum += t;
            // The same shape at the larger shift.
            const double scaled = std::ldexp(double(c.taps8[size_t(i * c.taps + k)]), dd.shift - d8.shift);
            // The tolerance is one unit of the 8-bit tap, which was itself rounded and perhaps
            // repaired. With shifts 6 and 14, a tap of 15 is expected at 3840, give or take 256.
            EXPECT_NEAR(double(t), scaled, std::ldexp(1.0, dd.shift - d8.shift)) << "phase " << i << " tap " << k;
            // Phase L-1-i mirrors phase i.
            EXPECT_EQ(t, dd.taps[size_t((phases - 1 - i) * c.taps + (c.taps - 1 - k))]);
        }
        // An exact sum keeps a flat plane at its value after the shift; a sum of 16383 at shift 14
        // would darken it slightly.
        EXPECT_EQ(sum, 1 << dd.shift) << "phase " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(ChromaFilter, KnownTables, ::testing::ValuesIn(kTables),
                         [](const auto& info) { return std::string(info.param.name); });

// The phase addends of the even-rows and odd-rows deinterlacing methods on a
// plane whose factor stays 1 (a 1:2 design of one field).
TEST(ChromaFilter, DeinterlacingMethodTables) {
    // 0.25 is the default phase of a 1:2 design and 0.5 the addend of the even-rows method. The
    // first phase becomes the second one of catmull_rom_up2, (-5, 56, 15, -2).
    const Design even = design(qlx_filter_catmull_rom, true, 2, 4, false, 0.25f + 0.5f, 0.0f);
    EXPECT_EQ(even.taps, (std::vector<int16_t>{-5, 56, 15, -2, 14, 54, -4, 0}));
    EXPECT_EQ(even.shift, 6);
    // The addend 1.0 goes half a step further, so the second phase of the even table, (14, 54, -4,
    // 0), is the first one here.
    const Design odd = design(qlx_filter_catmull_rom, true, 2, 4, false, 0.25f + 1.0f, 0.0f);
    EXPECT_EQ(odd.taps, (std::vector<int16_t>{14, 54, -4, 0, 51, 14, -1, 0}));
    EXPECT_EQ(odd.shift, 6);
}

// Sweeps phases well away from the defaults, where the rounded weights need repair or the
// nearest-tap fallback, and requires an exact sum in every phase.
TEST(ChromaFilter, EveryFilterAndRatioSumsToOne) {
    const qlx_weight_fn filters[] = {qlx_filter_catmull_rom, qlx_filter_lanczos2,     qlx_filter_mitchell,
                                     qlx_filter_quadratic,   qlx_filter_gauss_narrow, qlx_filter_gauss_wide};
    for (qlx_weight_fn f : filters)
        for (bool deep : {false, true})
            for (auto [up, ratio, taps] : {std::tuple{true, 1, 3}, std::tuple{true, 2, 4}, std::tuple{true, 4, 4},
                                           std::tuple{true, 8, 4}, std::tuple{false, 2, 4}, std::tuple{false, 4, 4}})
                for (float pa : {-0.5f, 0.0f, 0.25f, 0.5f, 1.25f})
                    for (float pb : {-0.5f, 0.0f, 0.5f}) {
                        const Design d = design(f, up, ratio, taps, deep, pa, pb);
                        const int32_t hi = deep ? 16384 : 64;
                        // Asserted first because the sum check shifts by this value, and a
                        // negative shift count is undefined.
                        ASSERT_GE(d.shift, 0);
                        for (int32_t i = 0; i < (up ? ratio : 1); ++i) {
                            int32_t sum = 0;
                            for (int32_t k = 0; k < taps; ++k) {
                                const int16_t t = d.taps[size_t(i * taps + k)];
                                sum += t;
                                EXPECT_LE(std::abs(int32_t(t)), 2 * hi);
                            }
                            ASSERT_EQ(sum, 1 << d.shift) << "ratio " << ratio << " phases " << pa << ", " << pb;
                        }
                    }
}

// Phases whose weights sum to zero become nearest-tap filters.
TEST(ChromaFilter, ZeroSumPhaseTakesTheNearestTap) {
    // 4:1 down with phases 0 and -0.5: every tap sits at a whole distance
    // of 1 to 4, where Catmull-Rom is 0.
    Design d = design(qlx_filter_catmull_rom, false, 4, 4, false, 0.0f, -0.5f);
    // The first tap is the one at distance 1. It takes the full weight, 32 = 1 << 5, so the filter
    // copies that sample.
    EXPECT_EQ(d.taps, (std::vector<int16_t>{32, 0, 0, 0}));
    EXPECT_EQ(d.shift, 5);
    d = design(qlx_filter_catmull_rom, false, 4, 4, true, 0.0f, -0.5f);
    // The same choice in the deep design: 8192 = 1 << 13, again 8 bits above the 8-bit shift.
    EXPECT_EQ(d.taps, (std::vector<int16_t>{8192, 0, 0, 0}));
    EXPECT_EQ(d.shift, 13);
    // 1:4 up with phases 0 and 0.5: phase 0 lies at distances 1 to 4, the
    // other phases keep one or two taps inside the support.
    d = design(qlx_filter_catmull_rom, true, 4, 4, false, 0.0f, 0.5f);
    EXPECT_EQ(d.shift, 5);
    // Going up, the nearest tap of phase 0 is the last one.
    EXPECT_EQ(std::vector<int16_t>(d.taps.begin(), d.taps.begin() + 4), (std::vector<int16_t>{0, 0, 0, 32}));
    // The shift is common to the whole table, so the phases with ordinary weights have to sum to
    // 32 as well.
    for (int i = 0; i < 4; ++i) {
        int32_t sum = 0;
        for (int k = 0; k < 4; ++k) sum += d.taps[size_t(4 * i + k)];
        EXPECT_EQ(sum, 32) << "phase " << i;
    }
    // A weight function without finite values.
    d = design([](double) { return std::nan(""); }, true, 2, 4, false, 0.25f, 0.0f);
    EXPECT_EQ(d.shift, 5);
    // With NaN weights every phase falls back. The chosen taps, 2 and then 1, are where
    // catmull_rom_up2 has its 56.
    EXPECT_EQ(d.taps, (std::vector<int16_t>{0, 0, 32, 0, 0, 32, 0, 0}));
}

TEST(ChromaFilter, TapRepair) {
    int16_t a[4] = {-2, 15, 57, -5};
    // Arguments after the taps: their current sum, the target, the taps per phase and the phase
    // index. The surplus of 65 over 64 comes off the largest tap, 57.
    qlx_repair_taps(a, 65, 64, 4, 0);
    EXPECT_EQ(std::vector<int16_t>(a, a + 4), (std::vector<int16_t>{-2, 15, 56, -5}));
    int16_t b[8] = {1, 1, 1, 1, -2, 15, 55, -5};
    // Phase index 1 addresses the second group of four and leaves the first untouched. The outer
    // taps gain 1 each and the largest loses 1: -1 + 15 + 54 - 4 = 64.
    qlx_repair_taps(b, 63, 64, 4, 1);
    EXPECT_EQ(std::vector<int16_t>(b, b + 8), (std::vector<int16_t>{1, 1, 1, 1, -1, 15, 54, -4}));
    // Larger deficits walk inwards, then reuse the last pair.
    int16_t c[4] = {10, 20, 20, 10};
    // The deficit of 6 is spread in pairs: the outer pair gains 1 each (62), the inner pair 1 each
    // (64), and the inner pair again (66).
    qlx_repair_taps(c, 60, 66, 4, 0);
    EXPECT_EQ(std::vector<int16_t>(c, c + 4), (std::vector<int16_t>{11, 22, 22, 11}));
    // An all-zero phase is repaired on existing taps only.
    int16_t z[3] = {0, 0, 0};
    qlx_repair_taps(z, 0, 32, 3, 0);
    EXPECT_EQ(z[0] + z[1] + z[2], 32);
}

TEST(ChromaFilter, DefaultPhases) {
    struct Case {
        bool up;
        int32_t ratio;
        float a, b;
    };
    // Going up, a follows 0.5 - 0.5 / ratio: at ratio 4 that is 0.5 - 0.125 = 0.375.
    for (const Case& c : {Case{true, 1, 0.0f, 0.0f}, Case{true, 2, 0.25f, 0.0f}, Case{true, 4, 0.375f, 0.0f},
                          Case{true, 8, 0.4375f, 0.0f}, Case{false, 1, 0.5f, 0.5f}, Case{false, 2, 0.5f, 0.5f},
                          Case{false, 4, 0.5f, 0.25f}}) {
        float a = 7.0f, b = 7.0f;
        qlx_default_chroma_phases(&a, &b, c.up, c.ratio, 4);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
    }
    float a = 7.0f, b = 7.0f;
    // Ratio 3 and a window of 8 taps are not supported, and both calls have to leave the 7s in
    // place.
    qlx_default_chroma_phases(&a, &b, 1, 3, 4);
    qlx_default_chroma_phases(&a, &b, 1, 2, 8);
    EXPECT_EQ(a, 7.0f);
    EXPECT_EQ(b, 7.0f);
}

TEST(ChromaFilter, WindowOffsets) {
    struct Case {
        int32_t taps, up, ratio, deint;
        std::vector<int32_t> offsets;
    };
    // A 9 marks an offset that is not written: the fourth one of a 3-tap window, and all four at
    // the unsupported ratio 3. Deinterlacing moves the 1:2 upsampling window from -2..1 to -1..2.
    // The downsampling rows match the samples that expected() reads in chroma_plan_test.cpp.
    const Case cases[] = {
        {3, 1, 1, 1, {-1, 0, 1, 9}},     {4, 1, 2, 1, {-1, 0, 1, 2}}, {4, 0, 4, 0, {0, 1, 2, 3}},
        {4, 0, 2, 0, {-1, 0, 1, 2}},     {3, 1, 1, 0, {-1, 0, 1, 9}}, {4, 1, 2, 0, {-2, -1, 0, 1}},
        {4, 1, 8, 0, {-2, -1, 0, 1}},    {4, 1, 3, 0, {9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> o(4, 9);
        qlx_chroma_window_offsets(o.data(), c.taps, c.up, c.ratio, c.deint);
        EXPECT_EQ(o, c.offsets) << c.taps << " taps, ratio " << c.ratio;
    }
}
