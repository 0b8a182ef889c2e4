// Known values of the portable colour-matrix kernels: the reference table,
// colour bars against a double-precision model, neutral chroma, fixed point
// against floating point, round trips, packing and alpha.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "kernels/matrix/matrix_kernels.h"
#include "kernels/matrix/matrix_records.h"
#include "kernels/matrix/matrix_rows.h"

using namespace qlx;
using namespace mxt;

namespace {

// ---- A double-precision model of the matrix ----

struct Model {
    // The luma weights of red, blue and green. kg is derived as 1 - kr - kb, so the three sum to 1
    // and equal R, G and B give that same value as Y with no colour difference.
    double kr, kb, kg;
    int d;
    // Filled by range_limits for depth d. ratio() reads element 0 as the luma limits and element 1
    // as the chroma limits.
    int32_t lo[4], hi[4];  // YUV limits
    Model(double kr_, double kb_, int32_t range, int d_) : kr(kr_), kb(kb_), kg(1 - kr_ - kb_), d(d_) {
        mxt::range_limits(true, range, d, lo, hi);
    }
    // Colour differences are computed on the luma span and rescaled by this factor to the chroma
    // span. Limits of 16..235 and 16..240 give 224 / 219, about 1.023; equal spans give 1.
    double ratio() const { return double(hi[1] - lo[1]) / double(hi[0] - lo[0]); }  // chroma over luma
    // The chroma code for no colour, 2^(d-1): 128 at 8 bits, 512 at 10 bits.
    double offset() const { return std::ldexp(1.0, d - 1); }
    // Works on codes, not on values scaled to 0..1. No black level is subtracted: the weights sum
    // to 1, so an offset common to R, G and B passes into Y unchanged and cancels out in b - y and
    // r - y. Rounding and clamping are left to the caller.
    void to_yuv(double r, double g, double b, double out[3]) const {
        const double y = kr * r + kg * g + kb * b;
        out[0] = y;
        // b - y reaches at most 1 - kb times the RGB span, so 0.5 / (1 - kb) limits the result to
        // half a span on either side of the offset.
        out[1] = (b - y) * 0.5 / (1 - kb) * ratio() + offset();
        out[2] = (r - y) * 0.5 / (1 - kr) * ratio() + offset();
    }
    // The algebraic inverse of to_yuv. Chroma returns to the luma span first, R and B follow from
    // their differences, and the G line is (y - kr * R - kb * B) / kg written out in cu and cv.
    void to_rgb(double y, double u, double v, double out[3]) const {
        const double cu = (u - offset()) / ratio(), cv = (v - offset()) / ratio();
        out[0] = y + 2 * (1 - kr) * cv;
        out[1] = y - 2 * kb * (1 - kb) / kg * cu - 2 * kr * (1 - kr) / kg * cv;
        out[2] = y + 2 * (1 - kb) * cu;
    }
};


// Fills rows of planar 4:4:4 formats with every combination of three codes
// from the given lists, pixel i taking combination i.
struct Grid {
    std::vector<int32_t> a, b, c;
    // The product is narrowed to 32 bits. Three lists of 256 codes give 16777216, which fits.
    int32_t size() const { return int32_t(a.size() * b.size() * c.size()); }
    // Reads i as a number with one digit per list, c changing fastest and a slowest. With 256
    // codes in each list, i = 66051 is 1 * 65536 + 2 * 256 + 3 and selects a[1], b[2] and c[3]. i
    // must be below size().
    Pixel at(int32_t i) const {
        const int32_t nb = int32_t(b.size()), nc = int32_t(c.size());
        return {{a[size_t(i / (nb * nc))], b[size_t(i / nc % nb)], c[size_t(i % nc)]}, 0};
    }
};
// Both ends are included, so codes(0, 255) has 256 elements.
std::vector<int32_t> codes(int32_t from, int32_t to) {
    std::vector<int32_t> v;
    for (int32_t x = from; x <= to; ++x) v.push_back(x);
    return v;
}

void fill(Row& row, const Grid& g) {
    for (int32_t i = 0; i < g.size(); ++i) row.set(i, g.at(i));
}

// ---- The reference table of the RGB to YUV arithmetic ----

qlx_rgb_to_yuv_params_t reference_record() {
    // Value initialisation zeroes the fields that are not set below.
    qlx_rgb_to_yuv_params_t r{};
    // Each weight has its own scale to use the 16 bits well: 0.299 * 2^16, 0.587 * 2^15 and 0.114
    // * 2^18. The first three shifts even this out, since 16 + 5, 15 + 6 and 18 + 3 are all 21. A
    // weight and its shift must therefore change together.
    const int32_t w[3] = {19595, 19234, 29884};
    const int16_t pre[5] = {5, 6, 3, 7, 7};
    std::memcpy(r.luma_weight_fix, w, sizeof w);
    std::memcpy(r.pre_shift, pre, sizeof pre);
    r.luma_post_shift = 5;
    // Half of 2^5, so the shift by luma_post_shift rounds to nearest. chroma_rounding is likewise
    // half of 2^6.
    r.luma_rounding = 16;
    // 0.5 / 0.886 and 0.5 / 0.701, both times 2^15. With their shifts of 7 the common scale is
    // 2^22, one bit more than for luma, which matches a chroma_post_shift one larger than
    // luma_post_shift.
    r.cb_scale_fix = 18492;
    r.cr_scale_fix = 23372;
    r.chroma_post_shift = 6;
    r.chroma_rounding = 32;
    r.clamp_min = 0;
    r.luma_max = 255;
    // This limit takes effect: pure blue has an exact U of 128 + 127.5 = 255.5, and the table
    // expects 255.
    r.chroma_max = 255;
    r.luma_weight_flt[0] = 0.299f;
    r.luma_weight_flt[1] = 0.587f;
    r.luma_weight_flt[2] = 0.114f;
    r.cb_scale_flt = 0.5f / (1.0f - 0.114f);
    r.cr_scale_flt = 0.5f / (1.0f - 0.299f);
    r.chroma_offset = 128;
    return r;
}

const int32_t kRgb8Sources[] = {QLX_FORMAT_ARGB, QLX_FORMAT_BGRA, QLX_FORMAT_RGBA, QLX_FORMAT_BGR4,
                                QLX_FORMAT_RGB3, QLX_FORMAT_BGR3, QLX_FORMAT_R24P, QLX_FORMAT_PLRGBA8};

// The 8-bit RGB to YUV entries from the sources above.
std::vector<std::pair<int32_t, int32_t>> rgb8_to_yuv_entries() {
    // The kernel table decides which of the 32 combinations are tested, because some of them have
    // no kernel.
    std::vector<std::pair<int32_t, int32_t>> v;
    for (int32_t s : kRgb8Sources)
        for (int32_t d : {QLX_FORMAT_AYUV, QLX_FORMAT_VUYA, QLX_FORMAT_YV24, QLX_FORMAT_PLYUVA8})
            if (test::kernel_entry(s, d).present) v.emplace_back(s, d);
    return v;
}

}  // namespace

TEST(MatrixKernels, RgbToYuvReferenceTable) {
    const struct {
        // Fixed and float results have separate columns because they may differ by a code. Pure
        // green has an exact U of about 43.53, which the float kernels round to 44 while fixed
        // point gives 43.
        int32_t rgb[3], fix[3], flt[3];
    } table[] = {
        {{255, 255, 255}, {255, 128, 128}, {255, 128, 128}}, {{0, 0, 0}, {0, 128, 128}, {0, 128, 128}},
        {{255, 0, 0}, {76, 85, 255}, {76, 85, 255}},         {{0, 255, 0}, {150, 43, 21}, {150, 44, 21}},
        {{0, 0, 255}, {29, 255, 107}, {29, 255, 107}},       {{128, 64, 32}, {79, 101, 163}, {79, 101, 163}},
    };
    const qlx_rgb_to_yuv_params_t rec = reference_record();
    const auto entries = rgb8_to_yuv_entries();
    // Without this count, an entry dropped from the kernel table would just shorten the loop and
    // go unnoticed. Adding or removing an entry means changing the number.
    EXPECT_EQ(entries.size(), 15u);
    for (auto [src, dst] : entries) {
        for (bool fixed : {true, false}) {
            SCOPED_TRACE(testing::Message() << src << " -> " << dst << (fixed ? " fixed" : " float"));
            Row in(src, 6), out(dst, 6, 0x5A);
            // The alphas 3, 43, 83, 123, 163 and 203 are distinct and fit in a byte, so a constant
            // alpha or one taken from another pixel fails.
            for (int i = 0; i < 6; ++i) in.set(i, {{table[i].rgb[0], table[i].rgb[1], table[i].rgb[2]}, 40 * i + 3});
            convert(in, out, &rec, fixed);
            for (int i = 0; i < 6; ++i) {
                const Pixel p = out.get(i);
                const int32_t* want = fixed ? table[i].fix : table[i].flt;
                EXPECT_EQ(p.c[0], want[0]) << "Y of pixel " << i;
                EXPECT_EQ(p.c[1], want[1]) << "U of pixel " << i;
                EXPECT_EQ(p.c[2], want[2]) << "V of pixel " << i;
                // YV24 has no alpha plane. The other targets must carry the source alpha through
                // unchanged.
                if (dst != QLX_FORMAT_YV24) {
                    EXPECT_EQ(p.a, 40 * i + 3) << "alpha of pixel " << i;
                }
            }
        }
    }
}

// 75% colour bars in BT.709 short range both ways (YV24 <-> R24P) and in
// BT.2020 10-bit short range (W410 <-> R30P), each result within one code of
// the double-precision model.
TEST(MatrixKernels, ColourBarsAgainstDoubleModel) {
    const struct {
        Colorimetry c;
        double kr, kb;
        int d;
        int32_t yuv, rgb;
    } cases[] = {
        {kBt709Short, 0.2126, 0.0722, 8, QLX_FORMAT_YV24, QLX_FORMAT_R24P},
        {kBt2020Short, 0.2627, 0.0593, 10, QLX_FORMAT_W410, QLX_FORMAT_R30P},
    };
    for (const auto& k : cases) {
        const Stage st(k.c, k.d);
        const Model m(k.kr, k.kb, SHORT, k.d);
        // Scales 8-bit code levels to the depth: 1 at 8 bits, 4 at 10 bits.
        const int32_t s = 1 << (k.d - 8);
        // 75% of the way from black to white in short range: 16 + 164.25 rounds to 180 at 8 bits,
        // and 64 + 657 is 721 at 10 bits.
        const int32_t lo = 16 * s, hi = int32_t(std::lround(16 * s + 0.75 * 219 * s));
        // White, yellow, cyan, green, magenta, red, blue, black.
        const int bars[8][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0}, {1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};
        Row rgb(k.rgb, 8), yuv_ref(k.yuv, 8);
        // Kept unrounded, so the tolerance below is measured from the exact value and not from a
        // code that is itself up to half a step off.
        double want_yuv[8][3];
        for (int i = 0; i < 8; ++i) {
            const int32_t r = bars[i][0] ? hi : lo, g = bars[i][1] ? hi : lo, b = bars[i][2] ? hi : lo;
            rgb.set(i, {{r, g, b}, 0});
            m.to_yuv(r, g, b, want_yuv[i]);
            yuv_ref.set(i, {{int32_t(std::lround(want_yuv[i][0])), int32_t(std::lround(want_yuv[i][1])),
                             int32_t(std::lround(want_yuv[i][2]))},
                            0});
        }
        for (bool fixed : {true, false}) {
            SCOPED_TRACE(testing::Message() << "depth " << k.d << (fixed ? " fixed" : " float"));
            Row yuv(k.yuv, 8);
            convert(rgb, yuv, &st.r2y, fixed);
            Row back(k.rgb, 8);
            // Starts from the model's YUV, not from the kernel's own output, so an error in one
            // direction cannot hide or cause one in the other.
            convert(yuv_ref, back, &st.y2r, fixed);
            for (int i = 0; i < 8; ++i) {
                const Pixel p = yuv.get(i);
                for (int c = 0; c < 3; ++c) EXPECT_NEAR(p.c[c], want_yuv[i][c], 1.0) << "bar " << i << " YUV " << c;
                const Pixel q = yuv_ref.get(i);
                double want_rgb[3];
                // The model gets the rounded codes that the kernel was given. Using want_yuv here
                // would count the rounding of the input as a kernel error.
                m.to_rgb(q.c[0], q.c[1], q.c[2], want_rgb);
                const Pixel o = back.get(i);
                for (int c = 0; c < 3; ++c) EXPECT_NEAR(o.c[c], want_rgb[c], 1.0) << "bar " << i << " RGB " << c;
            }
        }
    }
}

// U and V at the chroma offset give R = G = B = Y, clamped to the output
// limits, in both variants and at every depth class.
TEST(MatrixKernels, NeutralChromaGivesLuma) {
    for (int d : {8, 10, 16}) {
        for (const Colorimetry& c : {kBt709Short, kBt709Full, kBt2020Short}) {
            const Stage st(c, d);
            const int32_t yuv = d == 8 ? QLX_FORMAT_YV24 : d == 10 ? QLX_FORMAT_W410 : QLX_FORMAT_W416;
            const int32_t rgb = d == 8 ? QLX_FORMAT_R24P : d == 10 ? QLX_FORMAT_R30P : QLX_FORMAT_R48P;
            // One pixel per luma code, so pixel y holds Y = y. In short range this includes codes
            // outside the nominal limits, which exercise the clamp.
            const int32_t n = 1 << d, mid = 1 << (d - 1);
            Row in(yuv, n);
            for (int32_t y = 0; y < n; ++y) in.set(y, {{y, mid, mid}, 0});
            for (bool fixed : {true, false}) {
                SCOPED_TRACE(testing::Message() << "depth " << d << " range " << c.range << (fixed ? " fixed" : " float"));
                Row out(rgb, n);
                convert(in, out, &st.y2r, fixed);
                for (int32_t y = 0; y < n; ++y) {
                    // The limits come from the record itself, so this checks the arithmetic and
                    // not the choice of limits. With a clamp_min of 16, a Y of 3 must give 16.
                    const int32_t want = std::min(std::max(y, st.y2r.clamp_min), st.y2r.clamp_max);
                    const Pixel p = out.get(y);
                    if (p.c[0] != want || p.c[1] != want || p.c[2] != want) {
                        ADD_FAILURE() << "Y " << y << " gives " << p.c[0] << ", " << p.c[1] << ", " << p.c[2];
                        // One report per row is enough; a wrong offset could otherwise print up to
                        // 65536 failures.
                        break;
                    }
                }
            }
        }
    }
}

// Over every 8-bit input the fixed-point kernels stay within one code of the
// floating-point kernels, both ways.
TEST(MatrixKernels, FixedWithinOneCodeOfFloatOverAllInputs) {
    const Grid all{codes(0, 255), codes(0, 255), codes(0, 255)};
    for (const Colorimetry& c : {kBt709Short, kBt2020Full}) {
        const Stage st(c, 8);
        for (bool to_rgb : {true, false}) {
            SCOPED_TRACE(testing::Message() << "range " << c.range << (to_rgb ? " YUV to RGB" : " RGB to YUV"));
            Row in(to_rgb ? QLX_FORMAT_YV24 : QLX_FORMAT_R24P, all.size());
            fill(in, all);
            // flt takes its format from fix, which must therefore be declared first.
            Row fix(to_rgb ? QLX_FORMAT_R24P : QLX_FORMAT_YV24, all.size()), flt(fix.code(), all.size());
            const void* rec = to_rgb ? static_cast<const void*>(&st.y2r) : &st.r2y;
            convert(in, fix, rec, true);
            convert(in, flt, rec, false);
            // Only the largest difference is kept and checked once, since a check per channel
            // would run some 50 million times in each direction.
            int worst = 0;
            for (int32_t i = 0; i < all.size(); ++i) {
                const Pixel a = fix.get(i), b = flt.get(i);
                for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(a.c[k] - b.c[k]));
            }
            EXPECT_LE(worst, 1);
        }
    }
}

// RGB -> YUV -> RGB comes back within one code: 8-bit full and short range
// over every RGB code in range, 10-bit short and 16-bit full range over
// random codes and the corners.
TEST(MatrixKernels, RoundTripsWithinOneCode) {
    const struct {
        Colorimetry c;
        int d;
        int32_t rgb, yuv;
    } cases[] = {
        {kBt709Full, 8, QLX_FORMAT_R24P, QLX_FORMAT_YV24},    {kBt709Short, 8, QLX_FORMAT_R24P, QLX_FORMAT_YV24},
        {kBt709Short, 10, QLX_FORMAT_R30P, QLX_FORMAT_W410},
        {kBt2020Short, 10, QLX_FORMAT_R30P, QLX_FORMAT_W410}, {kBt709Full, 16, QLX_FORMAT_R48P, QLX_FORMAT_W416},
        {kBt2020Full, 16, QLX_FORMAT_R48P, QLX_FORMAT_W416},
    };
    // The fixed seed makes runs repeatable with a given standard library. The cases share the
    // generator, so reordering them changes the codes that later ones draw.
    std::mt19937 rng(7);
    for (const auto& k : cases) {
        const Stage st(k.c, k.d);
        int32_t lo[4], hi[4];
        // Passing false asks for the RGB limits. Codes outside them could be clamped on the way
        // and would not come back.
        mxt::range_limits(false, k.c.range, k.d, lo, hi);
        std::vector<Pixel> px;
        if (k.d == 8) {
            for (int32_t r = lo[0]; r <= hi[0]; ++r)
                for (int32_t g = lo[0]; g <= hi[0]; ++g)
                    for (int32_t b = lo[0]; b <= hi[0]; ++b) px.push_back({{r, g, b}, 0});
        } else {
            // All combinations at 10 or 16 bits would be too many, so 2^20 random triples stand in
            // for them.
            std::uniform_int_distribution<int32_t> code(lo[0], hi[0]);
            for (int i = 0; i < 1 << 20; ++i) px.push_back({{code(rng), code(rng), code(rng)}, 0});
            // Bits 0, 1 and 2 of i choose the high or low limit for R, G and B: i = 5 gives high,
            // low, high. Random codes would rarely hit these corners.
            for (int i = 0; i < 8; ++i)
                px.push_back({{i & 1 ? hi[0] : lo[0], i & 2 ? hi[0] : lo[0], i & 4 ? hi[0] : lo[0]}, 0});
        }
        const int32_t n = int32_t(px.size());
        Row rgb(k.rgb, n);
        for (int32_t i = 0; i < n; ++i) rgb.set(i, px[size_t(i)]);
        for (bool fixed : {true, false}) {
            SCOPED_TRACE(testing::Message() << "depth " << k.d << " range " << k.c.range << " matrix " << k.c.matrix
                                            << (fixed ? " fixed" : " float"));
            Row yuv(k.yuv, n), back(k.rgb, n);
            // The second conversion reads the first one's output, so the single code allowed below
            // covers the errors of both together, at 16 bits as well as at 8.
            convert(rgb, yuv, &st.r2y, fixed);
            convert(yuv, back, &st.y2r, fixed);
            int worst = 0;
            for (int32_t i = 0; i < n; ++i) {
                const Pixel b = back.get(i);
                for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(b.c[c] - px[size_t(i)].c[c]));
            }
            EXPECT_LE(worst, 1);
        }
    }
}
