/*
 * Runs the kernels between BGRA32F and the planar integer formats in every tier and compares their
 * output with results worked out here in scalar code. A test fills a Row, hands it to run with the
 * record for the sample depth, then reads the output Row back. Scaling to codes, division back to
 * floats and the round trip through both are covered in turn. The last test checks that the
 * library's record fillers give the byte layout that MaxCode writes by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "kernels/repack/rgb_repack_rows.h"

using namespace rgbt;

namespace {

const int kIntegerFormats[] = {QLX_FORMAT_R24P, QLX_FORMAT_PLRGBA8, QLX_FORMAT_R27P, QLX_FORMAT_R30P,
                               QLX_FORMAT_R33P, QLX_FORMAT_R36P,    QLX_FORMAT_R39P, QLX_FORMAT_R42P,
                               QLX_FORMAT_R45P, QLX_FORMAT_R48P,    QLX_FORMAT_PLRGBA10, QLX_FORMAT_PLRGBA16};

// BGRA32F holds B, G, R, A; the planes are R, G, B(, A).
constexpr int kFloatOfPlane[4] = {2, 1, 0, 3};

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// x * M in single precision, rounded to nearest even, limited to 0 .. M;
// NaN gives 0.
uint32_t expected_code(float x, int depth) {
    const float m = float((1 << depth) - 1);
    // The product must be rounded to float here, because a double product can fall on the other
    // side of a tie and give a different code. M itself is exact in a float up to 65535.
    const float p = x * m;
    // NaN fails both comparisons below and would reach the cast to uint32_t, which is undefined
    // for it.
    if (std::isnan(p)) return 0;
    const double r = std::nearbyint(double(p));
    // The limits are applied before the cast, so infinities and large values never reach it. For x
    // = 1.01 at depth 8, p is about 257.55, r is 258 and the result is 255.
    return r < 0 ? 0 : r > m ? uint32_t(m) : uint32_t(r);
}

// A float whose product with 255 is exactly `target` in single precision.
float scaled_exactly_to(float target) {
    float x = target / 255.0f;
    // The quotient is itself rounded, so multiplying back can miss the target. The loop moves x to
    // the neighbouring float up to eight times and may end without a match, so callers assert the
    // product.
    for (int i = 0; i < 8 && x * 255.0f != target; ++i) x = std::nextafter(x, x * 255.0f < target ? 1.0f : 0.0f);
    return x;
}

// Compares bits, so 0.0f and -0.0f differ and an error of one unit in the last place fails.
bool same_float(float a, float b) { return std::memcmp(&a, &b, 4) == 0; }

}  // namespace

TEST(RepackRgbFloat, FloatToIntegerScalesRoundsAndClamps) {
    const float tie25 = scaled_exactly_to(2.5f), tie45 = scaled_exactly_to(4.5f);
    ASSERT_EQ(tie25 * 255.0f, 2.5f);
    ASSERT_EQ(tie45 * 255.0f, 4.5f);
    std::vector<float> values = {0.5f, 1.0f,  0.0f,  -0.0f, 1.01f, 200.0f, 1e10f, kInf,  -5.0f,
                                 -kInf, kNaN, tie25, tie45, 1e-7f, 0.999f, 0.25f, 0.75f, -1e-3f};
    std::mt19937 rng(41);
    std::uniform_real_distribution<float> u(-0.1f, 1.1f);
    for (int i = 0; i < 300; ++i) values.push_back(u(rng));

    for (int code : kIntegerFormats) {
        const int depth = depth_of(code);
        const MaxCode m(depth);
        // In the SIMD tiers the 8-bit targets step 16 pixels and the deeper ones 8, so 1 and 3 run
        // only the portable kernel, 16 only whole steps, and 37 splits into 32 and 5.
        for (int width : {1, 3, 8, 16, 37, 67}) {
            Row in(QLX_FORMAT_BGRA32F, width);
            for (int i = 0; i < width; ++i)
                for (int c = 0; c < 4; ++c) in.set_f32(i, c, values[(4 * i + c + width) % values.size()]);
            for (Tier t : kTiers) {
                Row out(code, width);
                run(QLX_FORMAT_BGRA32F, code, t, out, in, &m);
                SCOPED_TRACE(testing::Message() << "dst " << code << " width " << width << " tier " << tier_name(t));
                for (int i = 0; i < width; ++i)
                    for (int p = 0; p < out.planes(); ++p) {
                        const float x = in.f32(i, kFloatOfPlane[p]);
                        ASSERT_EQ(out.sample(p, i), expected_code(x, depth)) << "x = " << x;
                    }
                EXPECT_TRUE(out.guards_intact());
            }
        }
        // The named cases, each in all components of a row.
        struct Case {
            float x;
            uint32_t want;
        };
        const uint32_t mx = (1u << depth) - 1;
        // M is odd, so 0.5 * M is a tie and goes to the even code above: 127.5 gives 128 and 511.5
        // gives 512. The literals keep these depths independent of expected_code.
        const uint32_t half = depth == 8 ? 128 : depth == 10 ? 512 : depth == 16 ? 32768 : expected_code(0.5f, depth);
        const Case cases[] = {{0.5f, half}, {1.0f, mx},   {1.01f, mx}, {200.0f, mx}, {1e10f, mx}, {kInf, mx},
                              {-0.0f, 0},   {-5.0f, 0},   {-kInf, 0},  {kNaN, 0}};
        for (const Case& k : cases) {
            const int width = 21;
            Row in(QLX_FORMAT_BGRA32F, width);
            for (int i = 0; i < width; ++i)
                for (int c = 0; c < 4; ++c) in.set_f32(i, c, k.x);
            for (Tier t : kTiers) {
                Row out(code, width);
                run(QLX_FORMAT_BGRA32F, code, t, out, in, &m);
                for (int i = 0; i < width; ++i)
                    for (int p = 0; p < out.planes(); ++p)
                        ASSERT_EQ(out.sample(p, i), k.want) << "dst " << code << " x " << k.x << " " << tier_name(t);
            }
        }
        if (depth == 8) {
            Row in(QLX_FORMAT_BGRA32F, 2), out(code, 2);
            for (int c = 0; c < 4; ++c) {
                in.set_f32(0, c, tie25);
                in.set_f32(1, c, tie45);
            }
            for (Tier t : kTiers) {
                run(QLX_FORMAT_BGRA32F, code, t, out, in, &m);
                // Ties go to the even code, where rounding halves up would give 3 and 5.
                EXPECT_EQ(out.sample(0, 0), 2u);
                EXPECT_EQ(out.sample(0, 1), 4u);
            }
        }
    }
}

TEST(RepackRgbFloat, IntegerToFloatDividesByMaximumCode) {
    std::mt19937 rng(42);
    for (int code : kIntegerFormats) {
        const int depth = depth_of(code);
        const uint32_t mx = (1u << depth) - 1;
        const bool alpha = layout_of(code).count == 4;
        const MaxCode m(depth);
        for (int width : {1, 3, 4, 13, 64}) {
            Row in(code, width);
            for (int i = 0; i < width; ++i)
                for (int p = 0; p < in.planes(); ++p) in.set_sample(p, i, i == 0 ? mx : i == 1 ? 0 : rng() % (mx + 1));
            for (Tier t : kTiers) {
                Row out(QLX_FORMAT_BGRA32F, width);
                run(code, QLX_FORMAT_BGRA32F, t, out, in, &m);
                SCOPED_TRACE(testing::Message() << "src " << code << " width " << width << " tier " << tier_name(t));
                for (int i = 0; i < width; ++i) {
                    for (int p = 0; p < in.planes(); ++p)
                        ASSERT_TRUE(same_float(out.f32(i, kFloatOfPlane[p]), float(in.sample(p, i)) / float(mx))) << i;
                    if (!alpha) {
                        ASSERT_TRUE(same_float(out.f32(i, 3), 1.0f)) << i;
                    }
                }
                for (int c = 0; c < 4; ++c) {
                    EXPECT_TRUE(same_float(out.f32(0, c), 1.0f));
                    // A width of 1 has no second pixel, and without a source alpha plane component
                    // 3 is 1.0 even where the colours are 0.
                    if (width > 1 && (c < 3 || alpha)) {
                        EXPECT_TRUE(same_float(out.f32(1, c), 0.0f));
                    }
                }
                EXPECT_TRUE(out.guards_intact());
            }
        }
    }
    // Samples above M are not clamped.
    const MaxCode m10(10);
    Row in(QLX_FORMAT_R30P, 5);
    for (int i = 0; i < 5; ++i)
        for (int p = 0; p < 3; ++p) in.set_sample(p, i, 2000);
    for (Tier t : kTiers) {
        Row out(QLX_FORMAT_BGRA32F, 5);
        run(QLX_FORMAT_R30P, QLX_FORMAT_BGRA32F, t, out, in, &m10);
        // With a step of 4, pixel 0 goes through the SIMD kernel and pixel 4 through the portable
        // one, so both are seen to give 2000 / 1023.
        EXPECT_TRUE(same_float(out.f32(4, 0), 2000.0f / 1023.0f));
        EXPECT_NEAR(out.f32(0, 2), 1.955, 0.001);
    }
}

// Dividing by M and multiplying back leaves an error far below half a code even at 16 bits, so
// rounding restores every sample.
TEST(RepackRgbFloat, IntegerFloatIntegerRoundTripsAreExact) {
    std::mt19937 rng(43);
    for (int code : kIntegerFormats) {
        const int depth = depth_of(code);
        const MaxCode m(depth);
        for (int width : {5, 19, 999}) {
            Row in(code, width);
            for (int i = 0; i < width; ++i)
                for (int p = 0; p < in.planes(); ++p) in.set_sample(p, i, rng() % (1u << depth));
            for (Tier t : kTiers) {
                Row f(QLX_FORMAT_BGRA32F, width), back(code, width);
                run(code, QLX_FORMAT_BGRA32F, t, f, in, &m);
                run(QLX_FORMAT_BGRA32F, code, t, back, f, &m);
                for (int p = 0; p < in.planes(); ++p) EXPECT_EQ(back.bytes(p), in.bytes(p)) << code << " " << tier_name(t);
            }
        }
    }
}

TEST(RepackRgbFloat, MaxCodeRecordLayout) {
    qlx::qlx_max_code_params_t rec;
    qlx::qlx_max_code_simd_t simd;
    qlx::qlx_fill_max_code_rgb(&rec, &simd, 10);
    int32_t i;
    std::memcpy(&i, &rec, 4);
    EXPECT_EQ(i, 1023);
    for (int k = 0; k < 4; ++k) {
        float f;
        std::memcpy(&f, reinterpret_cast<const uint8_t*>(&simd) + 4 * k, 4);
        EXPECT_EQ(f, 1023.0f);
    }
    // The YUV filler swaps the two types, a float in rec and an integer in simd, so its records
    // cannot stand in for the RGB ones.
    qlx::qlx_fill_max_code_yuv(&rec, &simd, 16);
    float f;
    std::memcpy(&f, &rec, 4);
    EXPECT_EQ(f, 65535.0f);
    std::memcpy(&i, &simd, 4);
    EXPECT_EQ(i, 65535);
}
