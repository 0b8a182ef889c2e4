// Pixel layouts of the colour-matrix kernels: 16-bit RGB and DPX10 packing,
// alpha, the BGRA32F side, and the rounding of halves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "kernels/matrix/matrix_kernels.h"
#include "kernels/matrix/matrix_records.h"
#include "kernels/matrix/matrix_rows.h"

using namespace qlx;
using namespace mxt;

namespace {

Row random_row(int32_t code, int32_t n, int d, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int32_t> code_dist(0, (1 << d) - 1), byte(0, 255);
    Row row(code, n);
    for (int32_t i = 0; i < n; ++i) row.set(i, {{code_dist(rng), code_dist(rng), code_dist(rng)}, byte(rng)});
    return row;
}

uint32_t pack555(const Pixel& p) { return ((p.c[0] & 0xF8) << 7) | ((p.c[1] & 0xF8) << 2) | (p.c[2] >> 3); }
uint32_t pack565(const Pixel& p) { return ((p.c[0] & 0xF8) << 8) | ((p.c[1] & 0xFC) << 3) | (p.c[2] >> 3); }
uint32_t pack_dpx(const Pixel& p) { return (uint32_t(p.c[2]) << 22) | (uint32_t(p.c[1]) << 12) | (uint32_t(p.c[0]) << 2); }

void expect_same_yuv(const Row& a, const Row& b, int32_t n, const char* what) {
    for (int32_t i = 0; i < n; ++i) {
        const Pixel p = a.get(i), q = b.get(i);
        if (p.c[0] != q.c[0] || p.c[1] != q.c[1] || p.c[2] != q.c[2]) {
            ADD_FAILURE() << what << ": pixel " << i << " differs";
            return;
        }
    }
}

}  // namespace

// YV24 to R555 / R565 store the top 5 or 6 bits of the codes YV24 to R24P
// computes; bit 15 of R555 is 0.
TEST(MatrixLayouts, Rgb16PackingTakesTopBits) {
    const Stage st(kBt709Short, 8);
    const int32_t n = 4096;
    const Row in = random_row(QLX_FORMAT_YV24, n, 8, 1);
    for (bool fixed : {true, false}) {
        Row planar(QLX_FORMAT_R24P, n), w555(QLX_FORMAT_R555, n, 0xFF), w565(QLX_FORMAT_R565, n);
        convert(in, planar, &st.y2r, fixed);
        convert(in, w555, &st.y2r, fixed);
        convert(in, w565, &st.y2r, fixed);
        for (int32_t i = 0; i < n; ++i) {
            const Pixel p = planar.get(i);
            ASSERT_EQ(w555.raw(i), pack555(p)) << i;
            ASSERT_EQ(w565.raw(i), pack565(p)) << i;
        }
    }
}

// R555 and R565 fields enter the matrix as f * 8 (f * 4 for the 6-bit
// green), without replication; bit 15 of R555 is ignored.  Every word.
TEST(MatrixLayouts, Rgb16FieldsReadByPosition) {
    const Stage st(kBt709Full, 8);
    const int32_t n = 65536;
    Row w555(QLX_FORMAT_R555, n), w565(QLX_FORMAT_R565, n), p555(QLX_FORMAT_R24P, n), p565(QLX_FORMAT_R24P, n);
    for (int32_t w = 0; w < n; ++w) {
        w555.set(w, {{w}, 0});
        w565.set(w, {{w}, 0});
        p555.set(w, {{((w >> 10) & 31) * 8, ((w >> 5) & 31) * 8, (w & 31) * 8}, 0});
        p565.set(w, {{((w >> 11) & 31) * 8, ((w >> 5) & 63) * 4, (w & 31) * 8}, 0});
    }
    for (bool fixed : {true, false}) {
        Row a(QLX_FORMAT_YV24, n), b(QLX_FORMAT_YV24, n), c(QLX_FORMAT_YV24, n), d(QLX_FORMAT_YV24, n);
        convert(w555, a, &st.r2y, fixed);
        convert(p555, b, &st.r2y, fixed);
        convert(w565, c, &st.r2y, fixed);
        convert(p565, d, &st.r2y, fixed);
        expect_same_yuv(a, b, n, "R555");
        expect_same_yuv(c, d, n, "R565");
    }
    // White is 248 in every component of R555, 248 / 252 / 248 in R565.
    const Pixel white555 = p555.get(0x7FFF), white565 = p565.get(0xFFFF);
    EXPECT_EQ(white555.c[0], 248);
    EXPECT_EQ(white565.c[1], 252);
}

// DPX10: B in the top ten bits of a big-endian word, bits 1..0 zero on
// writing and ignored on reading.
TEST(MatrixLayouts, Dpx10Packing) {
    const Stage st(kBt709Short, 10);
    const int32_t n = 4096;
    const Row in = random_row(QLX_FORMAT_W410, n, 10, 2);
    std::mt19937 rng(3);
    for (bool fixed : {true, false}) {
        Row planar(QLX_FORMAT_R30P, n), dpx(QLX_FORMAT_DPX10, n, 0xFF);
        convert(in, planar, &st.y2r, fixed);
        convert(in, dpx, &st.y2r, fixed);
        Row dpx_in(QLX_FORMAT_DPX10, n), planar_in(QLX_FORMAT_R30P, n);
        for (int32_t i = 0; i < n; ++i) {
            const Pixel p = planar.get(i);
            ASSERT_EQ(dpx.raw(i), pack_dpx(p)) << i;
            const Pixel q = {{int32_t(rng() & 1023), int32_t(rng() & 1023), int32_t(rng() & 1023)}, 0};
            dpx_in.set(i, {{int32_t(pack_dpx(q) | (rng() & 3))}, 0});
            planar_in.set(i, q);
        }
        Row a(QLX_FORMAT_W410, n), b(QLX_FORMAT_W410, n);
        convert(dpx_in, a, &st.r2y, fixed);
        convert(planar_in, b, &st.r2y, fixed);
        expect_same_yuv(a, b, n, "DPX10");
    }
}

// Byte order of DPX10 with a record that sends V to R alone (and U to B):
// pure red stores 00 00 0F FC, pure blue FF C0 00 00.
TEST(MatrixLayouts, Dpx10ByteOrder) {
    // kVR = kUB = 4 with 28 fraction bits: pre-shift 15, post-shift 11.
    qlx_yuv_to_rgb_params_t rec{};
    rec.coef_fix[0] = 1 << 30;
    rec.coef_fix[3] = 1 << 30;
    const int16_t pre[4] = {-1, 15, -1, 15};
    std::memcpy(rec.pre_shift, pre, sizeof pre);
    for (int c = 0; c < 3; ++c) {
        rec.post_shift[c] = 11;
        rec.rounding[c] = 1024;
    }
    rec.coef_flt[0] = rec.coef_flt[3] = 4.0f;
    rec.clamp_min = 0;
    rec.clamp_max = 1023;
    rec.chroma_offset = 512.0f;
    Row in(QLX_FORMAT_W410, 2);
    in.set(0, {{0, 512, 1023}, 0});  // Y, U, V
    in.set(1, {{0, 1023, 512}, 0});
    for (bool fixed : {true, false}) {
        Row out(QLX_FORMAT_DPX10, 2, 0x77);
        convert(in, out, &rec, fixed);
        const uint8_t red[4] = {0x00, 0x00, 0x0F, 0xFC}, blue[4] = {0xFF, 0xC0, 0x00, 0x00};
        EXPECT_EQ(std::memcmp(out.plane(0).data(), red, 4), 0);
        EXPECT_EQ(std::memcmp(out.plane(0).data() + 4, blue, 4), 0);
    }
}

// A target with alpha takes the source's alpha, or the maximum when the
// source has none; BGR4 writes 0 into its fourth byte.
TEST(MatrixLayouts, AlphaOfYuvToRgb) {
    const struct {
        int32_t src, dst;
        int expect;  // -1: copied, else the constant
    } cases[] = {
        {QLX_FORMAT_VUYA, QLX_FORMAT_BGRA, -1},        {QLX_FORMAT_VUYA, QLX_FORMAT_ARGB, -1},
        {QLX_FORMAT_AYUV, QLX_FORMAT_BGRA, -1},        {QLX_FORMAT_AYUV, QLX_FORMAT_ARGB, -1},
        {QLX_FORMAT_PLYUVA8, QLX_FORMAT_BGRA, -1},     {QLX_FORMAT_PLYUVA8, QLX_FORMAT_ARGB, -1},
        {QLX_FORMAT_PLYUVA8, QLX_FORMAT_RGBA, -1},     {QLX_FORMAT_PLYUVA8, QLX_FORMAT_PLRGBA8, -1},
        {QLX_FORMAT_PLYUVA10, QLX_FORMAT_PLRGBA10, -1}, {QLX_FORMAT_PLYUVA16, QLX_FORMAT_PLRGBA16, -1},
        {QLX_FORMAT_YV24, QLX_FORMAT_BGRA, 255},       {QLX_FORMAT_YV24, QLX_FORMAT_ARGB, 255},
        {QLX_FORMAT_YV24, QLX_FORMAT_RGBA, 255},       {QLX_FORMAT_YV24, QLX_FORMAT_BGR4, 0},
    };
    for (const auto& k : cases) {
        const bool wide = k.src == QLX_FORMAT_PLYUVA10 || k.src == QLX_FORMAT_PLYUVA16;
        const Stage st(kBt709Full, k.src == QLX_FORMAT_PLYUVA10 ? 10 : wide ? 16 : 8);
        const int32_t n = wide ? 65536 : 256;
        Row in(k.src, n);
        for (int32_t i = 0; i < n; ++i) in.set(i, {{i & 255, 128, 128}, i});
        for (bool fixed : {true, false}) {
            SCOPED_TRACE(testing::Message() << k.src << " -> " << k.dst << (fixed ? " fixed" : " float"));
            Row out(k.dst, n, 0x5A);
            convert(in, out, &st.y2r, fixed);
            for (int32_t i = 0; i < n; ++i) {
                if (out.get(i).a != (k.expect < 0 ? i : k.expect)) {
                    ADD_FAILURE() << "alpha of pixel " << i << " is " << out.get(i).a;
                    break;
                }
            }
        }
    }
}

TEST(MatrixLayouts, AlphaOfRgbToYuvWide) {
    for (int d : {10, 16}) {
        const Stage st(kBt709Full, d);
        const int32_t n = 65536;
        const int32_t src = d == 10 ? QLX_FORMAT_PLRGBA10 : QLX_FORMAT_PLRGBA16;
        const int32_t dst = d == 10 ? QLX_FORMAT_PLYUVA10 : QLX_FORMAT_PLYUVA16;
        Row in(src, n);
        for (int32_t i = 0; i < n; ++i) in.set(i, {{i & 1023, 7, 9}, i});
        for (bool fixed : {true, false}) {
            Row out(dst, n);
            convert(in, out, &st.r2y, fixed);
            for (int32_t i = 0; i < n; ++i) ASSERT_EQ(out.get(i).a, i);
        }
    }
}

// YUV to BGRA32F: unrounded results divided by 255 and limited to 0..1;
// alpha 1.0 without a source alpha, a / 255 with one.
TEST(MatrixLayouts, YuvToBgra32f) {
    qlx_yuv_to_rgb_params_t rec{};
    rec.coef_flt[0] = 1.0f;  // R = Y + V'; G = B = Y
    rec.clamp_min = 16;      // not used for a float target
    rec.clamp_max = 235;
    for (int32_t src : {QLX_FORMAT_YV24, QLX_FORMAT_PLYUVA8}) {
        Row in(src, 256);
        for (int32_t i = 0; i < 256; ++i) in.set(i, {{i, 128, 128}, i});
        in.set(0, {{200, 128, 228}, 0});  // R = 300
        in.set(1, {{0, 128, 108}, 1});    // R = -20
        Row out(QLX_FORMAT_BGRA32F, 256);
        convert(in, out, &rec, false);
        float px[4];
        out.get_f(0, px);
        EXPECT_EQ(px[2], 1.0f);
        EXPECT_EQ(px[1], 200.0f / 255.0f);
        out.get_f(1, px);
        EXPECT_EQ(px[2], 0.0f);
        for (int32_t i = 2; i < 256; ++i) {
            out.get_f(i, px);
            ASSERT_EQ(px[0], float(i) / 255.0f) << i;
            ASSERT_EQ(px[2], float(i) / 255.0f) << i;
            ASSERT_EQ(px[3], src == QLX_FORMAT_YV24 ? 1.0f : float(i) / 255.0f) << i;
        }
        out.get_f(255, px);
        EXPECT_EQ(px[1], 1.0f);
    }
}

// BGRA32F to YUV: components times 255 enter the matrix unrounded, the
// results are clamped to 0..255 whatever the record's limits; alpha is
// rounded to nearest even and clamped, NaN going to 0.
TEST(MatrixLayouts, Bgra32fToYuv) {
    const Stage full(kBt709Full, 8), shortr(kBt709Short, 8);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The eight corners against R24P with codes 0 and 255 (full range).
    Row corners(QLX_FORMAT_BGRA32F, 8), planar(QLX_FORMAT_R24P, 8);
    for (int i = 0; i < 8; ++i) {
        corners.set_f(i, float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1), 1.0f);
        planar.set(i, {{(i & 1) * 255, ((i >> 1) & 1) * 255, ((i >> 2) & 1) * 255}, 0});
    }
    Row a(QLX_FORMAT_YV24, 8), b(QLX_FORMAT_YV24, 8);
    convert(corners, a, &full.r2y, false);
    convert(planar, b, &full.r2y, false);
    expect_same_yuv(a, b, 8, "corners");

    // With a short-range record: white 255, black 0, out-of-range and NaN
    // components clamped.
    const float in[][4] = {{1, 1, 1, 0.5f},   {0, 0, 0, 1.0f},       {2, 2, 2, -0.5f},
                           {-1, -1, -1, 2.0f}, {nan, nan, nan, nan}, {0.5f, 0.5f, 0.5f, 0.25f}};
    const int32_t want_y[] = {255, 0, 255, 0, 0, 128}, want_a[] = {128, 255, 0, 255, 0, 64};
    Row src(QLX_FORMAT_BGRA32F, 6);
    for (int i = 0; i < 6; ++i) src.set_f(i, in[i][0], in[i][1], in[i][2], in[i][3]);
    Row yv24(QLX_FORMAT_YV24, 6), plyuva(QLX_FORMAT_PLYUVA8, 6);
    convert(src, yv24, &shortr.r2y, false);
    convert(src, plyuva, &shortr.r2y, false);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(yv24.get(i).c[0], want_y[i]) << i;
        EXPECT_EQ(plyuva.get(i).c[0], want_y[i]) << i;
        EXPECT_EQ(plyuva.get(i).a, want_a[i]) << i;
        if (i != 4) {
            EXPECT_EQ(yv24.get(i).c[1], 128) << i;
        }
    }
}

// Float results of exactly k + 0.5 round to the even neighbour; the fixed
// sums round halves upward.
TEST(MatrixLayouts, HalvesRounding) {
    // kVR = 0.5: 15 fraction bits, pre-shift 7, post-shift 6.
    qlx_yuv_to_rgb_params_t rec{};
    rec.coef_flt[0] = 0.5f;
    rec.coef_fix[0] = 16384;
    const int16_t pre[4] = {-1, -1, -1, 7};
    std::memcpy(rec.pre_shift, pre, sizeof pre);
    for (int c = 0; c < 3; ++c) {
        rec.post_shift[c] = 6;
        rec.rounding[c] = 32;
    }
    rec.clamp_min = 0;
    rec.clamp_max = 255;
    rec.chroma_offset = 128.0f;
    const struct {
        int32_t y, v, fix, flt;
    } cases[] = {{0, 133, 3, 2}, {0, 135, 4, 4}, {10, 133, 13, 12}, {11, 133, 14, 14}, {10, 123, 8, 8}, {11, 123, 9, 8}};
    Row in(QLX_FORMAT_YV24, 6);
    for (int i = 0; i < 6; ++i) in.set(i, {{cases[i].y, 128, cases[i].v}, 0});
    for (bool fixed : {true, false}) {
        Row out(QLX_FORMAT_R24P, 6);
        convert(in, out, &rec, fixed);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(out.get(i).c[0], fixed ? cases[i].fix : cases[i].flt) << i << (fixed ? " fixed" : " float");
            EXPECT_EQ(out.get(i).c[1], cases[i].y);  // terms with a negative pre-shift contribute 0
        }
    }
}
