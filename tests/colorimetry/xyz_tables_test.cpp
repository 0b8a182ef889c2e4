// The XYZ transfer tables against the curves computed here in double
// precision, their sizes, the limit at the top of the code range, the
// fixed-point matrix, and allocation through the host's callbacks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "colorimetry/xyz_tables.h"
#include "tests/support/recording_callbacks.h"

using namespace qlx;

namespace {

// The tables, allocated through a recording host that checks every block
// comes back.
struct Tables {
    qlx_test::RecordingCallbacks host;
    qlx_xyz_luts_t luts{};
    Tables() { EXPECT_EQ(alloc(), 0); }
    ~Tables() {
        qlx_xyz_luts_free(&luts, host.callbacks()->deallocate, host.callbacks()->user_data);
        EXPECT_EQ(host.allocations.load(), host.deallocations.load());
    }
    int32_t alloc() { return qlx_xyz_luts_alloc(&luts, host.callbacks()->allocate, host.callbacks()->user_data); }
};

double srgb(double t) { return t <= 0.04045 ? t / 12.92 : std::pow((t + 0.055) / 1.055, 2.4); }

TEST(XyzTables, DecodeCurves) {
    std::vector<float> t(256);
    qlx_lut_rgb_decode(t.data(), 256, 0);
    EXPECT_NEAR(t[1], 0.00030353, 1e-8);
    for (int i = 0; i < 256; ++i) EXPECT_FLOAT_EQ(t[size_t(i)], float(srgb(i / 255.0))) << i;
    qlx_lut_rgb_decode(t.data(), 256, 1);
    for (int i = 0; i < 256; ++i) EXPECT_FLOAT_EQ(t[size_t(i)], float(std::pow(i / 255.0, 2.2))) << i;
    std::vector<float> x(1024);
    qlx_lut_xyz_decode(x.data(), 1024, 48.0f);
    for (int i : {0, 1, 500, 1023}) {
        EXPECT_FLOAT_EQ(x[size_t(i)], float(std::pow(i / 1023.0, 2.6) * 52.37 / 48.0 * 65535.0)) << i;
    }
}

TEST(XyzTables, EncodeCurvesClampToTheirLimits) {
    std::vector<float> t(65536);
    qlx_lut_rgb_encode(t.data(), 16.0f, 235.0f, 65536, 0, 255.0f);
    EXPECT_EQ(t[0], 16.0f);
    EXPECT_EQ(t[65535], 235.0f);
    const double mid = 0.2;
    const int i = int(mid * 65535);
    const double ti = i / 65535.0;
    EXPECT_FLOAT_EQ(t[size_t(i)], float(255.0 * (1.055 * std::pow(ti, 1 / 2.4) - 0.055)));
    qlx_lut_rgb_encode(t.data(), 0.0f, 1.0f, 65536, 1, 1.0f);
    EXPECT_FLOAT_EQ(t[size_t(i)], float(std::pow(ti, 1 / 2.2)));
    EXPECT_EQ(t[65535], 1.0f);
}

TEST(XyzTables, XyzEncodeSizesAndValues) {
    EXPECT_EQ(qlx_xyz_encode_entries(32768), 35750);
    EXPECT_EQ(qlx_xyz_encode_entries(65536), 71502);
    Tables tb;
    const int32_t n = qlx_lut_xyz_encode(tb.luts.xyz_encode, tb.luts.xyz_encode16, 32768, 48.0f, 255.0f);
    EXPECT_EQ(n, 35750);
    EXPECT_NEAR(tb.luts.xyz_encode[32767], 246.596, 5e-4);
    EXPECT_NEAR(tb.luts.xyz_encode[32767], 255.0 * std::pow(48.0 / 52.37, 1 / 2.6), 1e-4);
    EXPECT_EQ(tb.luts.xyz_encode16[32767], 247);
    for (int i : {0, 1, 1000, 20000, 35749}) {
        const double w = 255.0 * std::pow(i / 32767.0 * 48.0 / 52.37, 1 / 2.6);
        EXPECT_NEAR(tb.luts.xyz_encode[i], std::fmin(w, 255.0), 1e-4) << i;
        EXPECT_EQ(tb.luts.xyz_encode16[i], std::lround(std::fmin(w, 255.0))) << i;
    }
    EXPECT_EQ(tb.luts.xyz_encode[35750], 0.0f);  // past the table: untouched
}

TEST(XyzTables, EncodeStopsAtTheTopOfTheCodeRange) {
    Tables tb;
    // At 52.37 cd/m2 the white (index n - 1) encodes exactly to the top.
    qlx_lut_xyz_encode(tb.luts.xyz_encode, tb.luts.xyz_encode16, 1024, 52.37f, 1023.0f);
    EXPECT_NEAR(tb.luts.xyz_encode[1023], 1023.0, 1e-3);
    EXPECT_EQ(tb.luts.xyz_encode16[1023], 1023);
    // At 53 the white and everything brighter would pass the range: 10-bit
    // white stays 1023, 16-bit 65535 (a wrapped word would be near 0).
    qlx_lut_xyz_encode(tb.luts.xyz_encode, tb.luts.xyz_encode16, 1024, 53.0f, 1023.0f);
    for (int i = 1023; i < qlx_xyz_encode_entries(1024); ++i) {
        ASSERT_EQ(tb.luts.xyz_encode16[i], 1023) << i;
        ASSERT_EQ(tb.luts.xyz_encode[i], 1023.0f) << i;
    }
    EXPECT_LT(tb.luts.xyz_encode16[1000], 1023);
    qlx_lut_xyz_encode(tb.luts.xyz_encode, tb.luts.xyz_encode16, 65536, 50.0f, 65535.0f);
    // 16-bit at 50 cd/m2: white's Z (1.089 x its Y) indexes about 71,350,
    // which encodes past 65535 and would wrap to 981 in a word.
    EXPECT_EQ(tb.luts.xyz_encode16[65535], std::lround(65535.0 * std::pow(50.0 / 52.37, 1 / 2.6)));
    EXPECT_EQ(tb.luts.xyz_encode16[71350], 65535);
    EXPECT_EQ(tb.luts.xyz_encode16[71501], 65535);
}

TEST(XyzTables, PairBFixedAndFloat) {
    Tables tb;
    qlx_xyz_build_pair_b(&tb.luts, 256, 32768, 8, 0, 48.0f, 0);
    EXPECT_TRUE(tb.luts.pair_b_built && tb.luts.pair_b_encode_built);
    EXPECT_EQ(tb.luts.rgb_decode16[1], 19);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(tb.luts.rgb_decode16[i], uint16_t(std::trunc(double(float(srgb(i / 255.0))) * 65535.0))) << i;
    }
    // Built once per plan: a second request with other sizes changes nothing.
    qlx_xyz_build_pair_b(&tb.luts, 1024, 1024, 10, 1, 53.0f, 1);
    EXPECT_EQ(tb.luts.rgb_decode16[1], 19);
    qlx_xyz_luts_reset(&tb.luts);
    qlx_xyz_build_pair_b(&tb.luts, 65536, 65536, 8, 0, 48.0f, 1);
    EXPECT_FLOAT_EQ(tb.luts.rgb_decode[65535], 65535.0f);
    EXPECT_FLOAT_EQ(tb.luts.rgb_decode[1], float(float(1 / 65535.0 / 12.92) * 65535.0f));
}

TEST(XyzTables, PairA) {
    Tables tb;
    qlx_xyz_build_pair_a(&tb.luts, 0.0f, 255.0f, 255.0f, 8, 0, 48.0f);
    EXPECT_TRUE(tb.luts.pair_a_built);
    EXPECT_EQ(tb.luts.rgb_encode[65535], 255.0f);
    EXPECT_FLOAT_EQ(tb.luts.xyz_decode[255], float(52.37 / 48.0 * 65535.0));
    EXPECT_EQ(tb.luts.xyz_decode[256], 0.0f);
}

TEST(XyzTables, FixedMatrixOfTheRgbToXyzMatrix) {
    qlx_xyz_fixed_matrix_t f{};
    qlx_xyz_fixed_matrix(kQlxRgbToXyz, &f);
    const int16_t want[9] = {13515, 11717, 5913, 3484, 11717, 1183, 317, 1953, 15570};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(f.magnitude[i], want[i]) << i;
    EXPECT_EQ(f.row_shift[0], 0);
    EXPECT_EQ(f.row_shift[1], 1);
    EXPECT_EQ(f.row_shift[2], 1);
    EXPECT_EQ(f.max_code, 32767);
}

TEST(XyzTables, AllocationFailureKeepsWhatWasAllocated) {
    for (long fail_at = 1; fail_at <= 7; ++fail_at) {
        Tables tb;  // seven blocks
        qlx_xyz_luts_free(&tb.luts, tb.host.callbacks()->deallocate, tb.host.callbacks()->user_data);
        tb.host.fail_at = tb.host.attempts.load() + fail_at;
        EXPECT_EQ(tb.alloc(), QLX_STATUS_OUT_OF_MEMORY) << fail_at;
        EXPECT_EQ(tb.host.allocations.load() - tb.host.deallocations.load(), fail_at - 1);
        EXPECT_EQ(tb.alloc(), 0);  // the missing ones
        EXPECT_EQ(tb.host.allocations.load() - tb.host.deallocations.load(), 7);
        EXPECT_EQ(tb.luts.xyz_encode16[QLX_XYZ_LUT_ENTRIES], 0);
    }
}

}  // namespace
