// The two kernels the HDR stage calls directly on its own 16-bit rows, and
// records from extreme custom colorimetry (huge coefficients, chroma scales
// near 1, negative luma weights), which must run without undefined shifts
// and agree with the floating-point kernels.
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

constexpr uint16_t kGuard = 0xA5C3;
constexpr int32_t kPad = 16;

// Three 16-bit rows of n samples with guard words on both sides.
struct Rows16 {
    std::vector<uint16_t> p[3];
    explicit Rows16(int32_t n) {
        for (auto& r : p) r.assign(size_t(n + 2 * kPad), kGuard);
    }
    uint16_t* row(int k) { return p[k].data() + kPad; }
    bool guards_intact(int32_t n) const {
        for (const auto& r : p)
            for (int32_t i = 0; i < kPad; ++i)
                if (r[size_t(i)] != kGuard || r[size_t(kPad + n + i)] != kGuard) return false;
        return true;
    }
};

}  // namespace

// YUV to RGB on 16-bit rows, as the HDR stage calls it: a whole row, or its
// last 4 to 7 pixels; exactly n pixels written, the source untouched, every
// output inside the clamps, neutral chroma returning Y, and the same pixels
// as the kernel-table call of the W416 -> R48P entry.
TEST(MatrixHdrContract, YuvToRgbOnSixteenBitRows) {
    for (const Colorimetry& c : {kBt2020Full, kBt2020Short}) {
        const Stage st(c, 16);
        const qlx_yuv_to_rgb_params_t& rec = st.y2r;
        const int32_t width = 1920;
        std::mt19937 rng(5);
        Rows16 src(width);
        for (int k = 0; k < 3; ++k)
            for (int32_t i = 0; i < width; ++i) src.row(k)[i] = uint16_t(rng());
        for (int32_t i = 0; i < 64; ++i) src.row(1)[i] = src.row(2)[i] = 32768;  // neutral
        const Rows16 original = src;

        Row table_in(QLX_FORMAT_W416, width), table_out(QLX_FORMAT_R48P, width);
        for (int32_t i = 0; i < width; ++i)
            table_in.set(i, {{src.row(0)[i], src.row(2)[i], src.row(1)[i]}, 0});  // Y, U, V
        convert(table_in, table_out, &rec, true);

        for (int32_t start : {0, width - 4, width - 5, width - 7, 3}) {
            const int32_t n = start == 0 ? width : start == 3 ? 1 : width - start;
            Rows16 dst(n);
            qlx_rgb_w4nn_to_rnnp_fix_c(dst.row(0), dst.row(1), dst.row(2), src.row(0) + start, src.row(1) + start,
                                       src.row(2) + start, n, &rec);
            EXPECT_TRUE(dst.guards_intact(n)) << "start " << start;
            for (int k = 0; k < 3; ++k) EXPECT_EQ(src.p[k], original.p[k]);
            for (int32_t i = 0; i < n; ++i) {
                const Pixel want = table_out.get(start + i);
                for (int k = 0; k < 3; ++k) {
                    const int32_t got = dst.row(k)[i];
                    ASSERT_EQ(got, want.c[k]) << "pixel " << start + i << " plane " << k;
                    ASSERT_GE(got, rec.clamp_min);
                    ASSERT_LE(got, rec.clamp_max);
                    if (start + i < 64) {
                        const int32_t y = src.row(0)[start + i];
                        ASSERT_EQ(got, std::min(std::max(y, rec.clamp_min), rec.clamp_max));
                    }
                }
            }
        }
        // A count of 0 or less writes nothing.
        for (int32_t n : {0, -1, std::numeric_limits<int32_t>::min()}) {
            Rows16 dst(0);
            qlx_rgb_w4nn_to_rnnp_fix_c(dst.row(0), dst.row(1), dst.row(2), src.row(0), src.row(1), src.row(2), n,
                                       &rec);
            EXPECT_TRUE(dst.guards_intact(0));
        }
    }
}

// RGB to YUV in place, both ways round: Y over R with V over G and U over
// B (as the HDR stage calls it), or V over B and U over G; each equal to the
// call with separate rows; only the record's fixed-point fields are read.
TEST(MatrixHdrContract, RgbToYuvInPlace) {
    for (const Colorimetry& c : {kBt2020Full, kBt2020Short}) {
        const Stage st(c, 16);
        qlx_rgb_to_yuv_params_t rec = st.r2y;
        const int32_t width = 1920;
        std::mt19937 rng(6);
        Rows16 rgb(width);
        for (int k = 0; k < 3; ++k)
            for (int32_t i = 0; i < width; ++i) rgb.row(k)[i] = uint16_t(rng());

        Rows16 separate(width);
        qlx_yuv444_rnnp_to_w4nn_fix_c(separate.row(0), separate.row(1), separate.row(2), rgb.row(0), rgb.row(1),
                                      rgb.row(2), width, &rec);
        // The float fields play no part.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (float& f : rec.luma_weight_flt) f = nan;
        rec.cb_scale_flt = rec.cr_scale_flt = nan;
        for (bool v_over_g : {true, false})
            for (int32_t start : {0, width - 4, width - 7}) {
                Rows16 inplace = rgb;
                const int32_t n = width - start;
                uint16_t* r = inplace.row(0) + start;
                uint16_t* g = inplace.row(1) + start;
                uint16_t* b = inplace.row(2) + start;
                uint16_t* v = v_over_g ? g : b;
                uint16_t* u = v_over_g ? b : g;
                qlx_yuv444_rnnp_to_w4nn_fix_c(r, v, u, r, g, b, n, &rec);
                EXPECT_TRUE(inplace.guards_intact(width));
                for (int32_t i = 0; i < n; ++i) {
                    ASSERT_EQ(r[i], separate.row(0)[start + i]) << "Y of pixel " << start + i;
                    ASSERT_EQ(v[i], separate.row(1)[start + i]) << "V of pixel " << start + i << ", " << v_over_g;
                    ASSERT_EQ(u[i], separate.row(2)[start + i]) << "U of pixel " << start + i << ", " << v_over_g;
                }
                for (int32_t i = 0; i < start; ++i) ASSERT_EQ(inplace.row(0)[i], rgb.row(0)[i]);
            }
        for (int32_t n : {0, -1}) {
            Rows16 untouched = rgb;
            qlx_yuv444_rnnp_to_w4nn_fix_c(untouched.row(0), untouched.row(2), untouched.row(1), untouched.row(0),
                                          untouched.row(1), untouched.row(2), n, &rec);
            for (int k = 0; k < 3; ++k) EXPECT_EQ(untouched.p[k], rgb.p[k]);
        }
    }
}

namespace {

// The largest difference between the fixed and the float kernel over all
// 8-bit inputs (or 2^20 random 16-bit ones); with `inside_only`, counting
// only pixels whose float result lies strictly inside the limits in every
// component.
int worst_difference(const Stage& st, bool to_rgb, int d, bool inside_only) {
    const int32_t in_code = to_rgb ? (d == 8 ? QLX_FORMAT_YV24 : QLX_FORMAT_W416)
                                   : (d == 8 ? QLX_FORMAT_R24P : QLX_FORMAT_R48P);
    const int32_t out_code = to_rgb ? (d == 8 ? QLX_FORMAT_R24P : QLX_FORMAT_R48P)
                                    : (d == 8 ? QLX_FORMAT_YV24 : QLX_FORMAT_W416);
    const int32_t n = 1 << (d == 8 ? 24 : 20);
    Row in(in_code, n);
    std::mt19937 rng(9);
    for (int32_t i = 0; i < n; ++i) {
        if (d == 8) in.set(i, {{i >> 16, (i >> 8) & 255, i & 255}, 0});
        else in.set(i, {{int32_t(rng() & 0xFFFF), int32_t(rng() & 0xFFFF), int32_t(rng() & 0xFFFF)}, 0});
    }
    Row fix(out_code, n), flt(out_code, n);
    const void* rec = to_rgb ? static_cast<const void*>(&st.y2r) : &st.r2y;
    convert(in, fix, rec, true);
    convert(in, flt, rec, false);
    const int32_t lo = to_rgb ? st.y2r.clamp_min : st.r2y.clamp_min;
    const int32_t hi[3] = {to_rgb ? st.y2r.clamp_max : st.r2y.luma_max, to_rgb ? st.y2r.clamp_max : st.r2y.chroma_max,
                           to_rgb ? st.y2r.clamp_max : st.r2y.chroma_max};
    int worst = 0;
    for (int32_t i = 0; i < n; ++i) {
        const Pixel a = fix.get(i), b = flt.get(i);
        bool inside = true;
        for (int k = 0; k < 3; ++k) inside = inside && b.c[k] > lo && b.c[k] < hi[k];
        if (inside_only && !inside) continue;
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(a.c[k] - b.c[k]));
    }
    return worst;
}

}  // namespace

// Kr 0.5 with Kb 0.499 leaves Kg 0.001, so the G coefficients are about
// 500: far beyond what the 8-bit lanes represent.  The shifts stay defined
// and the pixels whose float result is in range (U close to -V) agree.
TEST(MatrixExtremeRecords, HugeGreenCoefficients) {
    for (int d : {8, 16}) {
        const Stage st({.matrix = MATRIX_CUSTOM, .range = FULL, .kr = 0.5f, .kb = 0.499f}, d);
        EXPECT_LT(st.y2r.coef_flt[1], -400.0f);
        EXPECT_LE(worst_difference(st, true, d, true), 1) << "depth " << d;
        EXPECT_LE(worst_difference(st, false, d, false), 1) << "depth " << d;
    }
}

// Kb near 0.5 makes the Cb scale about 1 (0.5 / 0.51 * 224 / 219 in short
// range), which needs the chroma adjustment: a pre-shift of 8 would let
// B - Y = 130 overflow its 16-bit lane.
TEST(MatrixExtremeRecords, ChromaScaleNearOne) {
    const struct {
        int32_t range;
        float kb;
    } cases[] = {{SHORT, 0.49f}, {FULL, 0.5f}};
    for (const auto& k : cases) {
        const Stage st({.matrix = MATRIX_CUSTOM, .range = k.range, .kr = 0.2f, .kb = k.kb}, 8);
        EXPECT_GE(st.r2y.cb_scale_flt, 0.99999f);
        EXPECT_LE(worst_difference(st, false, 8, false), 1) << "range " << k.range;
    }
}

// A matrix whose Kb is far from the luminance of the target primaries gives
// a negative luma weight once the primaries conversion is folded in; luma
// stays signed and both variants agree.
TEST(MatrixExtremeRecords, NegativeLumaWeight) {
    for (int d : {8, 16}) {
        const Stage st({.matrix = MATRIX_CUSTOM, .src_primaries = COLOR_PRIMARIES_BT2020,
                        .tgt_primaries = COLOR_PRIMARIES_BT709, .range = FULL, .kr = 0.3f, .kb = 0.001f},
                       d);
        ASSERT_LT(st.r2y.luma_weight_flt[2], 0.0f);
        EXPECT_LE(worst_difference(st, false, d, false), 1) << "depth " << d;
        // Pure blue has a negative luma: both variants clamp it to the minimum.
        Row in(d == 8 ? QLX_FORMAT_R24P : QLX_FORMAT_R48P, 1), a(d == 8 ? QLX_FORMAT_YV24 : QLX_FORMAT_W416, 1),
            b(a.code(), 1);
        in.set(0, {{0, 0, (1 << d) - 1}, 0});
        convert(in, a, &st.r2y, true);
        convert(in, b, &st.r2y, false);
        EXPECT_EQ(a.get(0).c[0], 0);
        EXPECT_EQ(b.get(0).c[0], 0);
    }
}
