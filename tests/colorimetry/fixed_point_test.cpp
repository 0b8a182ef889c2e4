/*
 * Checks four matrix and fixed-point helpers against values small enough to work by hand, or
 * against a second derivation. The shift search and the determinant are compared exactly, since
 * their results are integers or exactly representable floats. The primaries matrix is compared
 * within tolerances, with reference_matrix recomputing it in double from the same chromaticities.
 * Tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "colorimetry/fixed_point.h"

using namespace qlx;

TEST(FixedShift, Examples) {
    int32_t out = -99;
    // 1.0 * 2^14 = 16384 fits in 32767, while 2^15 = 32768 does not, so 14 is the last shift that
    // fits.
    EXPECT_EQ(qlx_find_fixed_shift(&out, 1.0, 32767, -32768), 14);
    EXPECT_EQ(out, 14);
    EXPECT_EQ(qlx_find_fixed_shift(nullptr, 0.9503, 32767, -32768), 15);
    EXPECT_EQ(qlx_find_fixed_shift(&out, 0.0, 32767, -32768), 127);
    EXPECT_EQ(out, 127);
    // The shift may be negative: 2.0 * 2^-1 + 0.5 truncates to 1, which fits the upper limit of 1,
    // but 2.0 unscaled does not.
    EXPECT_EQ(qlx_find_fixed_shift(&out, 2.0, 1, -2), -1);
    // Negative values: trunc(-0.5 * 2^16 + 0.5) = -32767 fits, 2^17 does not.
    EXPECT_EQ(qlx_find_fixed_shift(nullptr, -0.5, 32767, -32768), 16);
    // The power of two wraps after 2^63: a tiny value never leaves the range.
    EXPECT_EQ(qlx_find_fixed_shift(nullptr, 1e-30, 32767, -32768), 127);
    // 2^62 * 1e-14 = 46116.9 is the first to leave the range.
    EXPECT_EQ(qlx_find_fixed_shift(nullptr, 1e-14, 32767, -32768), 61);
}

TEST(Determinant, SmallMatrices) {
    const float one[1] = {-3.5f};
    EXPECT_EQ(qlx_determinant(one, 1), -3.5f);
    const float two[4] = {3, 8, 4, 6};
    EXPECT_EQ(qlx_determinant(two, 2), -14.0f);
    const float three[9] = {6, 1, 1, 4, -2, 5, 2, 8, 7};
    EXPECT_EQ(qlx_determinant(three, 3), -306.0f);
    const float four[16] = {1, 0, 2, -1, 3, 0, 0, 5, 2, 1, 4, -3, 1, 0, 5, 0};
    // Only the third row has a nonzero second column, so expanding there gives -1 * (-30) = 30.
    EXPECT_EQ(qlx_determinant(four, 4), 30.0f);
}

TEST(Determinant, ThreeByThreeSumOrder) {
    // Terms 1e8, 1e8 and 1: only ((t0 - t1) + t2) keeps the 1 in single precision.
    const float m[9] = {1e8f, 1e8f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    // Floats near 1e8 are 8 apart, so adding the 1 to either large term before they cancel would
    // round it away and give 0.
    EXPECT_EQ(qlx_determinant(m, 3), 1.0f);
}

namespace {

// Independent double-precision derivation of the RGB to XYZ matrix.
void reference_matrix(const double c[8], double out[9]) {
    // Columns are the primaries' XYZ scaled to Y = 1, so y must not be zero; a negative y is fine.
    double m[9];
    for (int k = 0; k < 3; ++k) {
        const double x = c[2 * k], y = c[2 * k + 1];
        m[k] = x / y;
        m[3 + k] = 1.0;
        m[6 + k] = (1.0 - x - y) / y;
    }
    const double w[3] = {c[6] / c[7], 1.0, (1.0 - c[6] - c[7]) / c[7]};
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    // Inverse by cofactors over the determinant, stored row by row.
    double inv[9];
    inv[0] = (m[4] * m[8] - m[5] * m[7]) / det;
    inv[1] = (m[2] * m[7] - m[1] * m[8]) / det;
    inv[2] = (m[1] * m[5] - m[2] * m[4]) / det;
    inv[3] = (m[5] * m[6] - m[3] * m[8]) / det;
    inv[4] = (m[0] * m[8] - m[2] * m[6]) / det;
    inv[5] = (m[2] * m[3] - m[0] * m[5]) / det;
    inv[6] = (m[3] * m[7] - m[4] * m[6]) / det;
    inv[7] = (m[1] * m[6] - m[0] * m[7]) / det;
    inv[8] = (m[0] * m[4] - m[1] * m[3]) / det;
    for (int k = 0; k < 3; ++k) {
        // s is the amount of primary k needed for the three columns to add up to the white point
        // w.
        const double s = inv[3 * k] * w[0] + inv[3 * k + 1] * w[1] + inv[3 * k + 2] * w[2];
        for (int r = 0; r < 3; ++r) out[3 * r + k] = m[3 * r + k] * s;
    }
}

}  // namespace

TEST(PrimariesMatrix, Bt709D65) {
    float m[9];
    qlx_primaries_matrix(0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.329f, m);
    const double expected[9] = {0.412391, 0.357584, 0.180481, 0.212639, 0.715169,
                                0.072192, 0.019331, 0.119195, 0.950532};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], expected[i], 1.5e-6) << i;
    // The luminance row sums to one.
    EXPECT_NEAR(double(m[3]) + m[4] + m[5], 1.0, 1e-6);
}

TEST(PrimariesMatrix, MatchesDoublePrecisionDerivation) {
    const double sets[][8] = {
        {0.708, 0.292, 0.170, 0.797, 0.131, 0.046, 0.3127, 0.329},   // BT.2020
        {0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.314, 0.351},    // DCI white
        {0.670, 0.330, 0.210, 0.710, 0.140, 0.080, 0.3101, 0.3161},  // System M
        {0.7347, 0.2653, 0.0, 1.0, 0.0001, -0.077, 0.32168, 0.33767},
    };
    for (const auto& s : sets) {
        float m[9];
        qlx_primaries_matrix(float(s[0]), float(s[1]), float(s[2]), float(s[3]), float(s[4]), float(s[5]),
                             float(s[6]), float(s[7]), m);
        double fs[8];
        // Rounding through float gives the reference the same inputs as the tested function, so
        // input rounding is not counted as error.
        for (int i = 0; i < 8; ++i) fs[i] = double(float(s[i]));
        double ref[9];
        reference_matrix(fs, ref);
        // The bound is absolute near zero and grows with larger entries.
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], ref[i], 2e-5 * (1.0 + std::fabs(ref[i]))) << i;
    }
}

TEST(PrimariesMatrix, ZeroYGivesNonFinite) {
    float m[9];
    // Red's x / y divides by zero here; the test asks only that some entry shows it.
    qlx_primaries_matrix(0.64f, 0.0f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.329f, m);
    bool finite = true;
    for (float e : m) finite = finite && std::isfinite(e);
    EXPECT_FALSE(finite);
}

TEST(NormalizeRows, DividesByRowSum) {
    const float in[6] = {1, 2, 5, -1, 3, 2};
    float out[6];
    qlx_normalize_rows(out, in, 3, 2);
    EXPECT_EQ(out[0], 1.0f / 8.0f);
    EXPECT_EQ(out[1], 2.0f / 8.0f);
    EXPECT_EQ(out[2], 5.0f / 8.0f);
    EXPECT_EQ(out[3], -1.0f / 4.0f);
    EXPECT_EQ(out[5], 2.0f / 4.0f);
    float same[6] = {1, 2, 5, -1, 3, 2};
    // In place, the row sum must be complete before its first element is overwritten.
    qlx_normalize_rows(same, same, 3, 2);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(same[i], out[i]);
}
