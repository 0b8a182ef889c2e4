// The scalers' 8-tap Lanczos-3 design: starts, shifts and repaired rows of
// known ratios at both precisions, and the greatest common divisor.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <cstdint>
#include <vector>

#include "stages/scale_params.h"
#include "stages/scaler_design.h"

using namespace qlx;

namespace {

struct Design {
    const char* name;
    int32_t in_size, out_size, precision;
    int32_t in_cycle, phases;
    std::vector<int32_t> starts;
    int32_t shift;
    std::vector<int16_t> rows;  // all phases, or empty where only the shift is known
};

const Design kDesigns[] = {
    {"up2", 960, 1920, 8, 1, 2, {-3, -2}, 5, {0, -2, 9, 28, -4, 1, 0, 0, 1, -4, 28, 9, -2, 0, 0, 0}},
    {"down2", 1920, 960, 8, 2, 1, {-2}, 6, {-4, 9, 27, 28, 9, -4, -2, 1}},
    {"down3to2", 1920, 1280, 8, 3, 2, {-2, -1}, 5, {-3, 4, 20, 13, -2, -1, 1, 0, -1, -2, 13, 20, 4, -3, 1, 0}},
    {"down3to2_reduced", 3, 2, 8, 3, 2, {-2, -1}, 5, {-3, 4, 20, 13, -2, -1, 1, 0, -1, -2, 13, 20, 4, -3, 1, 0}},
    {"down4", 1920, 480, 8, 4, 1, {-1}, 7, {13, 22, 28, 28, 22, 13, 4, -2}},
    {"down4_deep", 1920, 480, 16, 4, 1, {-1}, 15, {3272, 5714, 7265, 7265, 5714, 3272, 901, -635}},
    {"up2_deep", 960, 1920, 16, 1, 2, {-3, -2}, 13, {}},
    {"down2_deep", 1920, 960, 16, 2, 1, {-2}, 14, {}},
    // A phase centred on an input sample has the single weight 1, which
    // leaves 8191 at shift 13: the table gets 12.
    {"up3_deep", 640, 1920, 16, 1, 3, {-3, -3, -2}, 12, {}},
    {"up3", 640, 1920, 8, 1, 3, {-3, -3, -2}, 4, {}},
    {"up3to8", 720, 1920, 8, 3, 8, {-3, -2, -2, -2, -1, -1, -1, 0}, 4, {}},
    // Far beyond the kernel's support the eight taps see only its flat
    // middle: an 8-sample mean.
    {"down100", 1900, 19, 8, 100, 1, {46}, 7, {16, 16, 16, 16, 16, 16, 16, 16}},
    {"down10", 1920, 192, 8, 10, 1, {1}, 7, {}},
};

class KnownDesigns : public ::testing::TestWithParam<Design> {};

}  // namespace

TEST_P(KnownDesigns, StartsShiftAndRows) {
    const Design& d = GetParam();
    qlx_scale_req_t req{d.in_size, d.out_size, 8, d.precision == 8 ? 8 : 16, 0, 255, 0};
    qlx_scale_ratio_t r{};
    ASSERT_EQ(qlx_scale_ratio(&req, &r), 0);
    EXPECT_EQ(r.in_cycle, d.in_cycle);
    EXPECT_EQ(r.out_cycle, d.phases);
    EXPECT_EQ(r.precision, d.precision);
    std::vector<int32_t> starts(size_t(r.out_cycle));
    std::vector<int16_t> rows(size_t(r.out_cycle) * 8);
    std::vector<float> scratch(size_t(r.out_cycle) * 8);
    int32_t shift = -1;
    EXPECT_EQ(qlx_design_scaler_taps(r.out_cycle, r.in_cycle, 8, starts.data(), &shift, rows.data(), scratch.data(),
                                     r.precision),
              d.shift);
    EXPECT_EQ(shift, d.shift);
    EXPECT_EQ(starts, d.starts);
    if (!d.rows.empty()) {
        EXPECT_EQ(rows, d.rows);
    }
    for (int32_t p = 0; p < r.out_cycle; ++p) {
        int32_t sum = 0;
        for (int t = 0; t < 8; ++t) sum += rows[size_t(p) * 8 + size_t(t)];
        EXPECT_EQ(sum, 1 << shift) << "phase " << p;
    }
}

INSTANTIATE_TEST_SUITE_P(ScalerDesign, KnownDesigns, ::testing::ValuesIn(kDesigns),
                         [](const ::testing::TestParamInfo<Design>& i) { return std::string(i.param.name); });

// Enlarging by a whole factor: the phase whose centre falls on an input
// sample takes that sample alone, at both precisions.
TEST(ScalerDesign, PhaseOnAnInputSampleIsTheSample) {
    for (int32_t precision : {8, 16}) {
        int32_t starts[3], shift = 0;
        int16_t rows[24];
        float scratch[24];
        qlx_design_scaler_taps(3, 1, 8, starts, &shift, rows, scratch, precision);
        const int16_t unit = int16_t(1 << shift);
        const int16_t want[8] = {0, 0, 0, unit, 0, 0, 0, 0};
        for (int t = 0; t < 8; ++t) EXPECT_EQ(rows[8 + t], want[t]) << precision << " tap " << t;
    }
}

// Every ratio up to 12:12 designs rows that sum to 2^shift, with the shift
// inside the precision's bands and every tap inside its range.
TEST(ScalerDesign, EveryRatioSumsToOne) {
    for (int32_t precision : {8, 16})
        for (int32_t in = 1; in <= 12; ++in)
            for (int32_t out = 1; out <= 12; ++out) {
                if (qlx_gcd(in, out) != 1) continue;
                const size_t phases = static_cast<size_t>(out);
                std::vector<int32_t> starts(phases);
                std::vector<int16_t> rows(phases * 8);
                std::vector<float> scratch(phases * 8);
                int32_t shift = 0;
                qlx_design_scaler_taps(out, in, 8, starts.data(), &shift, rows.data(), scratch.data(), precision);
                const int32_t top = precision == 8 ? 7 : 15;
                EXPECT_GE(shift, top - 3) << in << ":" << out;
                EXPECT_LE(shift, top) << in << ":" << out;
                const int32_t limit = precision == 8 ? 32 : 8192;
                for (int32_t p = 0; p < out; ++p) {
                    int32_t sum = 0;
                    for (int t = 0; t < 8; ++t) {
                        const int32_t c = rows[size_t(p) * 8 + size_t(t)];
                        sum += c;
                        EXPECT_LE(c, limit) << in << ":" << out << " phase " << p;
                        EXPECT_GE(c, -limit) << in << ":" << out << " phase " << p;
                    }
                    EXPECT_EQ(sum, 1 << shift) << in << ":" << out << " phase " << p;
                    if (p > 0) {
                        EXPECT_GE(starts[size_t(p)], starts[size_t(p) - 1]);
                    }
                }
            }
}

TEST(ScalerDesign, GreatestCommonDivisor) {
    const struct {
        int64_t a, b, g;
    } cases[] = {{1920, 1280, 640}, {1080, 720, 360}, {1919, 1920, 1}, {48, 180, 12}, {7, 7, 7},
                 {0, 5, 5},         {5, 0, 5},        {0, 0, 0},        {-12, 18, 6}, {12, -18, 6},
                 {-7, -21, 7},      {0, -9, 9},       {INT32_MIN, 0, int64_t(1) << 31},
                 {INT32_MIN, 3 << 20, 1 << 20}};
    for (const auto& c : cases) EXPECT_EQ(qlx_gcd(c.a, c.b), c.g) << c.a << ", " << c.b;
}
