/*
 * Checks conversion between planar integer YUV of 8 to 16 bits and VUYA32F, which stores four
 * floats per pixel in the order V, U, Y, A. Luma and alpha map codes 0 to M onto 0.0 to 1.0, with
 * M = 2^depth - 1, and chroma is the same fraction less 0.5. One table of integer formats drives
 * three of the tests, and a MaxCode built from the depth goes to run in both directions. The tests
 * cover exact round trips, out-of-range floats, known values and ignored alpha.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "tests/kernels/repack/yuv_rows.h"

using namespace yuvt;

namespace {

struct IntSide {
    int code;
    // Must match the bits per sample of code, because M, the middle code and MaxCode are all
    // derived from it.
    int depth;
};
const IntSide kSides[] = {
    {QLX_FORMAT_YV24, 8},      {QLX_FORMAT_PLYUVA8, 8},   {QLX_FORMAT_W409, 9},  {QLX_FORMAT_W410, 10},
    {QLX_FORMAT_W411, 11},     {QLX_FORMAT_W412, 12},     {QLX_FORMAT_W413, 13}, {QLX_FORMAT_W414, 14},
    {QLX_FORMAT_W415, 15},     {QLX_FORMAT_W416, 16},     {QLX_FORMAT_PLYUVA10, 10},
    {QLX_FORMAT_PLYUVA16, 16},
};

// The two 8-bit formats store one byte per sample and the others in kSides store 16 bits. A new
// 8-bit entry there must be added here and in set_sample.
uint32_t sample(const Row& r, int p, int i) { return r.code() == QLX_FORMAT_YV24 || r.code() == QLX_FORMAT_PLYUVA8 ? r.u8(p, i) : r.u16(p, i); }
void set_sample(Row& r, int p, int i, uint32_t v) {
    if (r.code() == QLX_FORMAT_YV24 || r.code() == QLX_FORMAT_PLYUVA8) r.set8(p, i, v);
    else r.set16(p, i, v);
}

}  // namespace

// Every integer sample of every depth survives integer -> float -> integer,
// in every tier, for all four components.
TEST(RepackYuvFloat, IntegerRoundTripIsExact) {
    std::mt19937 rng(31);
    for (const IntSide& s : kSides) {
        const MaxCode mc(s.depth);
        // One pixel for each possible code, so a row covers the whole range: 256 pixels at 8 bits
        // and 65536 at 16.
        const int w = 1 << s.depth;
        Row in(s.code, w), f(QLX_FORMAT_VUYA32F, w);
        for (int p = 0; p < in.count(); ++p) {
            std::vector<uint32_t> v(static_cast<size_t>(w));
            for (int i = 0; i < w; ++i) v[size_t(i)] = uint32_t(i);
            // Each plane gets its own permutation of all codes. A kernel that mixed up two
            // components would then show, which equal planes would hide.
            std::shuffle(v.begin(), v.end(), rng);
            for (int i = 0; i < w; ++i) set_sample(in, p, i, v[size_t(i)]);
        }
        for (Tier t : kTiers) {
            SCOPED_TRACE(testing::Message() << s.code << " depth " << s.depth << " " << tier_name(t));
            Row back(s.code, w);
            run(t, f, in, &mc);
            run(t, back, f, &mc);
            EXPECT_TRUE(back.same_as(in));
            EXPECT_TRUE(f.guards_intact() && back.guards_intact());
        }
    }
}

// Float -> integer: chroma 0.0 is 2^(d-1); values are clamped in float
// before rounding, so 1.0, 1.5, 1e10 and +inf give the maximum code and
// -0.1, -inf and NaN give 0 in every tier; chroma alike after its offset.
TEST(RepackYuvFloat, FloatToIntegerKnownValuesAndClamping) {
    // Feeds in-range, out-of-range and non-finite floats. Chroma gains 0.5 before scaling, so 0.5
    // reaches M and -0.5 reaches 0. The 3e38 cases are finite but would overflow a float once
    // multiplied by M.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // (luma/alpha value, chroma value, expected as a fraction of M: 0, 1 or 2 for the middle code)
    struct Case {
        float luma, chroma;
        int expect;
    };
    const Case cases[] = {{1.0f, 0.5f, 1},   {1.5f, 1.0f, 1},    {1e10f, 1e10f, 1}, {inf, inf, 1},
                          {-0.1f, -0.6f, 0}, {-inf, -inf, 0},    {nan, nan, 0},     {0.0f, -0.5f, 0},
                          {3e38f, 3e38f, 1}, {-3e38f, -3e38f, 0}, {0.5f, 0.0f, 2}};
    // Eleven cases make a row of 88 pixels. As 11 is odd, a repeated case falls on a different
    // place within a 4- or 8-pixel step.
    const int n = 2 * int(std::size(cases)) * 4;  // four copies, also through the SIMD steps
    for (const IntSide& s : kSides) {
        const MaxCode mc(s.depth);
        const uint32_t M = (1u << s.depth) - 1;
        Row f(QLX_FORMAT_VUYA32F, n);
        for (int i = 0; i < n; ++i) {
            const Case& c = cases[size_t(i) % std::size(cases)];
            f.setf(0, 4 * i, c.chroma), f.setf(0, 4 * i + 1, c.chroma);
            f.setf(0, 4 * i + 2, c.luma), f.setf(0, 4 * i + 3, c.luma);
        }
        for (Tier t : kTiers) {
            SCOPED_TRACE(testing::Message() << s.code << " depth " << s.depth << " " << tier_name(t));
            Row out(s.code, n);
            run(t, out, f, &mc);
            for (int i = 0; i < n; ++i) {
                const Case& c = cases[size_t(i) % std::size(cases)];
                // 0.5 * M is an exact half, which rounds to the even 2^(d-1).
                const uint32_t half = 1u << (s.depth - 1);
                // At 8 bits the middle case is 0.5 * 255 = 127.5, halfway between 127 and 128, and
                // must give 128.
                const uint32_t want = c.expect == 0 ? 0 : c.expect == 1 ? M : half;
                ASSERT_EQ(sample(out, 1, i), want) << "chroma " << c.chroma;
                ASSERT_EQ(sample(out, 2, i), want) << "chroma " << c.chroma;
                ASSERT_EQ(sample(out, 0, i), want) << "luma " << c.luma;
                // Formats with three planes have no alpha to read.
                if (out.count() == 4) {
                    ASSERT_EQ(sample(out, 3, i), want) << "alpha " << c.luma;
                }
            }
            EXPECT_TRUE(out.guards_intact());
        }
    }
}

// Integer -> float: chroma 2^(d-1) becomes 2^(d-1)/M - 0.5, a missing alpha
// is 1.0, and the extremes of W416 give 0, 1, -0.5 and 0.5.
TEST(RepackYuvFloat, IntegerToFloatKnownValues) {
    for (const IntSide& s : kSides) {
        const MaxCode mc(s.depth);
        const uint32_t M = (1u << s.depth) - 1, half = 1u << (s.depth - 1);
        const int n = 40;
        Row in(s.code, n);
        for (int i = 0; i < n; ++i) {
            // Alpha runs opposite to luma, and V opposite to U outside the middle code, so swapped
            // components give a visible mismatch. Periods 2 and 3 combine into a pattern of six
            // pixels.
            set_sample(in, 0, i, i % 2 ? M : 0);
            set_sample(in, 1, i, i % 3 == 0 ? half : i % 3 == 1 ? 0 : M);
            set_sample(in, 2, i, i % 3 == 0 ? half : i % 3 == 1 ? M : 0);
            if (in.count() == 4) set_sample(in, 3, i, i % 2 ? 0 : M);
        }
        const float mid = float(half) / float(M) - 0.5f;
        // M is odd, so the middle code lies just above M / 2 and does not map to exactly 0.0. At 8
        // bits mid is 128 / 255 - 0.5, about 0.002.
        EXPECT_GT(mid, 0.0f);
        for (Tier t : kTiers) {
            SCOPED_TRACE(testing::Message() << s.code << " " << tier_name(t));
            Row f(QLX_FORMAT_VUYA32F, n);
            run(t, f, in, &mc);
            for (int i = 0; i < n; ++i) {
                const float cv = i % 3 == 0 ? mid : i % 3 == 1 ? -0.5f : 0.5f;
                const float cu = i % 3 == 0 ? mid : i % 3 == 1 ? 0.5f : -0.5f;
                // ASSERT_EQ compares floats without tolerance, so every tier must produce the same
                // value as the expression for mid.
                ASSERT_EQ(f.f32(0, 4 * i), cv);
                ASSERT_EQ(f.f32(0, 4 * i + 1), cu);
                ASSERT_EQ(f.f32(0, 4 * i + 2), i % 2 ? 1.0f : 0.0f);
                ASSERT_EQ(f.f32(0, 4 * i + 3), in.count() == 4 ? (i % 2 ? 0.0f : 1.0f) : 1.0f);
            }
        }
    }
}

// A destination without alpha ignores the float alpha.
TEST(RepackYuvFloat, Yv24IgnoresAlpha) {
    // Converts the same colour twice, first with alpha 0.0 and then with NaN. Multiplying colour
    // by alpha, or letting NaN leak into it, would make the rows differ.
    const MaxCode mc(8);
    for (Tier t : kTiers) {
        Row f(QLX_FORMAT_VUYA32F, 20), a(QLX_FORMAT_YV24, 20), b(QLX_FORMAT_YV24, 20);
        for (int i = 0; i < 20; ++i)
            for (int c = 0; c < 3; ++c) f.setf(0, 4 * i + c, 0.25f);
        for (int i = 0; i < 20; ++i) f.setf(0, 4 * i + 3, 0.0f);
        run(t, a, f, &mc);
        for (int i = 0; i < 20; ++i) f.setf(0, 4 * i + 3, std::numeric_limits<float>::quiet_NaN());
        run(t, b, f, &mc);
        EXPECT_TRUE(a.same_as(b));
        EXPECT_EQ(a.u8(0, 0), 64u);   // round(0.25 * 255) = 64
        // Chroma 0.25 becomes 0.75 after its offset, and 191.25 rounds down, while luma at 63.75
        // rounds up.
        EXPECT_EQ(a.u8(1, 0), 191u);  // round(0.75 * 255) = 191
    }
}
