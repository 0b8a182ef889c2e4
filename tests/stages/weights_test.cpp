/*
 * Checks the resampling weight functions against formulas written out separately, then pins their
 * values at the joints and ends of their support. The sweep compares within small tolerances,
 * while most of the edge values must match exactly. The last test ties each selection index to its
 * function, including the fallback for indexes out of range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "stages/weights.h"

using namespace qlx;

namespace {
// Independent reference forms (Horner-free, written from the definitions).
double ref_cubic(double x, double B, double C) {
    // Mitchell-Netravali family, scaled by 6.
    if (x < 1) return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6;
    if (x < 2)
        return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) / 6;
    return 0;
}
// Zero is handled apart because the quotient would be 0 / 0, a NaN.
double sinc(double x) { return x == 0 ? 1 : std::sin(M_PI * x) / (M_PI * x); }
}  // namespace

TEST(Weights, MatchIndependentDefinitions) {
    // The step is 1/32, exact in binary, so the sweep lands exactly on 1, 2 and 3, where the
    // pieces meet or end, and goes on into the zero tail.
    for (double x = 0; x < 3.5; x += 0.03125) {
        EXPECT_NEAR(qlx_filter_catmull_rom(x), ref_cubic(x, 0, 0.5), 1e-12) << x;
        EXPECT_NEAR(qlx_filter_mitchell(x), ref_cubic(x, 1.0 / 3, 1.0 / 3), 1e-12) << x;
        EXPECT_NEAR(qlx_filter_lanczos2(x), x < 2 ? sinc(x) * sinc(x / 2) : 0, 1e-12) << x;
        EXPECT_NEAR(qlx_filter_lanczos3(x), x < 3 ? sinc(x) * sinc(x / 3) : 0, 1e-12) << x;
        const double q = x < 1 ? 0.5 - x * x / 4 : x < 2 ? (2 - x) * (2 - x) / 4 : 0;
        EXPECT_NEAR(qlx_filter_quadratic(x), q, 1e-12) << x;
        EXPECT_NEAR(qlx_filter_gauss_narrow(x), std::exp2(-2 * x * x), 1e-15);
        EXPECT_NEAR(qlx_filter_gauss_wide(x), std::exp2(-0.5625 * x * x), 1e-15);
    }
}

TEST(Weights, EdgeValues) {
    EXPECT_EQ(qlx_filter_lanczos2(0), 1.0);
    EXPECT_EQ(qlx_filter_lanczos3(0), 1.0);
    for (auto f : {qlx_filter_catmull_rom, qlx_filter_lanczos2, qlx_filter_mitchell, qlx_filter_quadratic}) {
        EXPECT_EQ(f(2.0), 0.0);
        // A NaN distance must give weight 0, not spread into the sums.
        EXPECT_EQ(f(std::numeric_limits<double>::quiet_NaN()), 0.0);
    }
    EXPECT_EQ(qlx_filter_lanczos3(3.0), 0.0);
    EXPECT_EQ(qlx_filter_lanczos3(std::numeric_limits<double>::quiet_NaN()), 0.0);
    EXPECT_EQ(qlx_filter_catmull_rom(1.0), 0.0);
    EXPECT_EQ(qlx_filter_catmull_rom(0.0), 1.0);
    EXPECT_NEAR(qlx_filter_mitchell(1.0), 1.0 / 18, 1e-15);
    EXPECT_EQ(qlx_filter_quadratic(1.0), 0.25);
    // The square of 4/3 times 0.5625 is 1, so the weight is 2^-1.
    EXPECT_EQ(qlx_filter_gauss_wide(4.0 / 3.0), 0.5);
    EXPECT_EQ(qlx_filter_gauss_narrow(0.5), std::pow(2.0, -0.5));
}

TEST(Weights, Selection) {
    EXPECT_EQ(qlx_select_weight_fn(0), &qlx_filter_catmull_rom);
    EXPECT_EQ(qlx_select_weight_fn(1), &qlx_filter_lanczos2);
    EXPECT_EQ(qlx_select_weight_fn(2), &qlx_filter_mitchell);
    EXPECT_EQ(qlx_select_weight_fn(3), &qlx_filter_quadratic);
    EXPECT_EQ(qlx_select_weight_fn(4), &qlx_filter_gauss_narrow);
    EXPECT_EQ(qlx_select_weight_fn(5), &qlx_filter_gauss_wide);
    // Indexes outside 0 to 5, negative ones included, fall back to Catmull-Rom.
    EXPECT_EQ(qlx_select_weight_fn(6), &qlx_filter_catmull_rom);
    EXPECT_EQ(qlx_select_weight_fn(-1), &qlx_filter_catmull_rom);
}
