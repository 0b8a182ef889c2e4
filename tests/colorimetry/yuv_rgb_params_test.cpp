/*
 * Checks the YUV to RGB and RGB to YUV parameter records and the constant blocks built from them.
 * A model in double precision works out the coefficients from Kr and Kb, and an integer model
 * repeats the fixed-point scheme on the coefficients the record holds. ByteBlock then lays out
 * each expected block byte by byte for a comparison with the real one. check_stage runs this chain
 * for one colorimetry and depth, with the record checked first because the expected blocks are
 * filled from its fields. The tests after it pin worked figures, exact single-precision values,
 * range and primaries handling, extreme coefficients, the matrix helpers and the stage writers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "colorimetry/yuv_rgb_params.h"
#include "kernels/matrix/matrix_records.h"

using namespace qlx;
using mxt::Colorimetry;
using mxt::Stage;

namespace {

// ---- An independent model of the coefficients, in double precision ----

// The RGB to YUV matrix of Kr, Kb and its inverse, in double.
void yuv_matrix_double(double kr, double kb, double m[9]) {
    // Rows are Y, U, V and columns R, G, B. Dividing 0.5 by the larger of Kb and 1 - Kb limits U
    // to -0.5..0.5: for Kb = 0.0722, sb = 0.5 / 0.9278 = 0.5389 and the weight of B in U is
    // exactly 0.5. V follows in the same way from Kr.
    const double kg = 1.0 - kr - kb;
    const double sb = 0.5 / std::max(std::fabs(kb), std::fabs(1.0 - kb));
    const double sr = 0.5 / std::max(std::fabs(kr), std::fabs(1.0 - kr));
    const double v[9] = {kr, kg, kb, -kr * sb, -kg * sb, (1 - kb) * sb, (1 - kr) * sr, -kg * sr, -kb * sr};
    std::copy(v, v + 9, m);
}
void invert_double(const double m[9], double r[9]) {
    // Adjugate over determinant. For a matrix from yuv_matrix_double the determinant equals Kg x
    // sb x sr, so Kg must not be zero, and a small Kg gives large inverse coefficients.
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    r[0] = (m[4] * m[8] - m[5] * m[7]) / det;
    r[1] = (m[2] * m[7] - m[1] * m[8]) / det;
    r[2] = (m[1] * m[5] - m[2] * m[4]) / det;
    r[3] = (m[5] * m[6] - m[3] * m[8]) / det;
    r[4] = (m[0] * m[8] - m[2] * m[6]) / det;
    r[5] = (m[2] * m[3] - m[0] * m[5]) / det;
    r[6] = (m[3] * m[7] - m[4] * m[6]) / det;
    r[7] = (m[1] * m[6] - m[0] * m[7]) / det;
    r[8] = (m[0] * m[4] - m[1] * m[3]) / det;
}

// Fraction bits of a coefficient: the largest s with trunc(2^s k + 0.5)
// inside [-2^P, 2^P - 1].
int shift_of(double k, int P) {
    // The half counts only in this range test; the stored values are truncated without it. It
    // matters just below a power of two: with P = 15, 0.99999994 x 2^15 + 0.5 truncates to 32768,
    // which does not fit, so the result is 14 and not 15. The range is also lopsided: 0.5 gets 15
    // bits, but -0.5 gets 16.
    for (int s = 0; s < 100; ++s) {
        const double v = std::trunc(std::ldexp(k, s) + 0.5);
        if (v < -std::ldexp(1.0, P) || v > std::ldexp(1.0, P) - 1) return s - 1;
    }
    // A zero coefficient fits at each shift tried and ends here. The large result keeps it from
    // being the minimum when it shares a scale with a nonzero coefficient.
    return 127;
}

// What y2r_fixed predicts. The order of pre differs from that of fix: fix starts with V for R,
// while pre ends with it.
struct ExpectedY2R {
    int32_t fix[4];   // kVR, kUG, kVG, kUB
    int16_t pre[4];   // U for G, U for B, V for G, V for R
    int32_t post[3];  // R, G, B
    int32_t rnd[3];
};

// The YUV to RGB fixed-point scheme applied to the record's coefficients.
ExpectedY2R y2r_fixed(const float k[4], bool narrow) {
    // P is the number of value bits in a coefficient lane, H the bits of half a lane, and E one
    // less than two lanes. Depths up to 8 use 16-bit lanes, deeper ones 32-bit lanes.
    const int P = narrow ? 15 : 31, H = narrow ? 8 : 16, E = narrow ? 31 : 63;
    int s[4];
    for (int i = 0; i < 4; ++i) s[i] = shift_of(k[i], P);
    // The adjustment o moves bits from the pre-shift to the post-shift when a coefficient has few
    // fraction bits. Narrow BT.709 in short range has s = 14 for R, so oR = 31 - 16 + 1 - 14 = 2.
    // This caps the pre-shift at 7, or 15 when wide.
    const int oR = std::max(0, E - 2 * H + 1 - s[0]);
    // G sums a U and a V product, so both take one adjustment, set by the coefficient with fewer
    // fraction bits.
    const int oG = std::max(0, E - 2 * H + 1 - std::min(s[1], s[2]));
    const int oB = std::max(0, E - 2 * H + 1 - s[3]);
    ExpectedY2R x{};
    for (int i = 0; i < 4; ++i) x.fix[i] = int32_t(std::trunc(std::ldexp(double(k[i]), s[i])));
    // Pre-shift plus fraction bits is E - H - oG for both G products, which puts them on the same
    // scale before they are added. In the BT.709 example that is 6 + 17 for U and 7 + 16 for V,
    // both 23.
    x.pre[0] = int16_t(E - H - oG - s[1]);
    x.pre[1] = int16_t(E - H - oB - s[3]);
    x.pre[2] = int16_t(E - H - oG - s[2]);
    x.pre[3] = int16_t(E - H - oR - s[0]);
    x.post[0] = P - H - oR;
    x.post[1] = P - H - oG;
    x.post[2] = P - H - oB;
    // Half of the unit that the post-shift drops, so 16 for a shift of 5. The post-shift must be
    // at least 1, which in the narrow case needs s >= 10, a coefficient of magnitude below about
    // 32.
    for (int c = 0; c < 3; ++c) x.rnd[c] = 1 << (x.post[c] - 1);
    return x;
}

// What r2y_fixed predicts. pre holds the shifts for the R, G and B weights, then those for the Cb
// and Cr scales.
struct ExpectedR2Y {
    int32_t weight_fix[3], cb_fix, cr_fix;
    int16_t pre[5];
    int32_t luma_post, luma_rnd, chroma_post, chroma_rnd;
};

// The RGB to YUV fixed-point scheme.  Chroma: oC = X - (H - 1) when
// X = E - H - 2 - min(s) exceeds H - 1, so that a pre-shift never passes 7
// (15 when wide).
ExpectedR2Y r2y_fixed(const float w[3], float cb, float cr, bool narrow) {
    // Here E is two full lanes, 32 or 64, one more than in y2r_fixed, so the constants of the two
    // schemes are not interchangeable.
    const int K = narrow ? 16 : 32, H = narrow ? 8 : 16, P = K - 1, E = 2 * K;
    int s[5];
    const float k[5] = {w[0], w[1], w[2], cb, cr};
    for (int i = 0; i < 5; ++i) s[i] = shift_of(k[i], P);
    ExpectedR2Y x{};
    // The smallest s belongs to the largest weight and sets the adjustment for all three, since
    // their products are summed. For BT.709, s is 17, 15 and 18, xl = 32 - 8 - 15 = 9 and oy = 3.
    // The pre-shifts become 4, 6 and 3, and none can pass H - 2.
    const int xl = E - H - std::min({s[0], s[1], s[2]});
    const int oy = xl > H - 2 ? xl - H + 2 : 0;
    for (int i = 0; i < 3; ++i) {
        x.pre[i] = int16_t(E - H - oy - s[i]);
        x.weight_fix[i] = int32_t(std::trunc(std::ldexp(double(w[i]), s[i])));
    }
    // With oy = 3 in the narrow case this is 32 - 8 - 16 - 3 = 5, and the rounding term is 16.
    x.luma_post = E - H - K - oy;
    x.luma_rnd = 1 << (x.luma_post - 1);
    const int xc = E - H - 2 - std::min(s[3], s[4]);
    const int oc = xc > H - 1 ? xc - (H - 1) : 0;
    x.pre[3] = int16_t(E - H - 2 - oc - s[3]);
    x.pre[4] = int16_t(E - H - 2 - oc - s[4]);
    x.cb_fix = int32_t(std::trunc(std::ldexp(double(cb), s[3])));
    x.cr_fix = int32_t(std::trunc(std::ldexp(double(cr), s[4])));
    x.chroma_post = E - K - H - 2 - oc;
    x.chroma_rnd = 1 << (x.chroma_post - 1);
    return x;
}

// ---- Expected blocks, written byte by byte from the slot tables ----

class ByteBlock {
public:
    // Starts at zero, so bytes that no call writes are expected to be zero in the real block as
    // well.
    explicit ByteBlock(size_t size) : b_(size, 0) {}
    // The value repeated over `slot` bytes in lanes of `lane` bytes.
    void lanes(size_t off, size_t slot, int lane, int64_t v) {
        // Low byte first, and negative values in two's complement. With 2-byte lanes 128 becomes
        // 80 00, repeated. The slot must be a multiple of the lane, or the last lane would run
        // past it.
        for (size_t at = off; at < off + slot; at += size_t(lane))
            for (int i = 0; i < lane; ++i) b_[at + size_t(i)] = uint8_t(uint64_t(v) >> (8 * i));
    }
    // Copies the bit pattern of the float, so a block must match exactly and not within a
    // tolerance.
    void lanes_f(size_t off, size_t slot, float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        lanes(off, slot, 4, u);
    }
    // A 16-bit count in the lowest lane.
    void count(size_t off, int16_t v) {
        // Only two bytes are written; the rest of the slot stays zero and is compared too.
        b_[off] = uint8_t(uint16_t(v));
        b_[off + 1] = uint8_t(uint16_t(v) >> 8);
    }
    const std::vector<uint8_t>& bytes() const { return b_; }

private:
    std::vector<uint8_t> b_;
};

// Compares the whole object, gaps included. It stops at the first differing byte, so one misplaced
// slot gives one message and not hundreds.
template <class T>
void expect_bytes(const T& block, const ByteBlock& expected, const char* what) {
    ASSERT_EQ(sizeof block, expected.bytes().size()) << what;
    const uint8_t* got = reinterpret_cast<const uint8_t*>(&block);
    for (size_t i = 0; i < sizeof block; ++i)
        if (got[i] != expected.bytes()[i]) {
            ADD_FAILURE() << what << ": byte " << i << " is 0x" << std::hex << int(got[i]) << ", expected 0x"
                          << int(expected.bytes()[i]);
            return;
        }
}

// Fills the expected blocks from the record itself, so this checks layout, lane width and
// repetition; the values are checked in check_stage. Slots are 32 bytes.
void expect_y2r_blocks(const qlx_yuv_to_rgb_params_t& r, const Stage& st, int d) {
    const bool narrow = d <= 8;
    const int word = narrow ? 2 : 4, sample = narrow ? 1 : 2, top = narrow ? 255 : 65535;
    ByteBlock fix(608);
    for (int i = 0; i < 4; ++i) fix.lanes(32 * i, 32, word, r.coef_fix[i]);
    for (int c = 0; c < 3; ++c) fix.count(128 + 32 * c, int16_t(r.post_shift[c]));
    for (int i = 0; i < 4; ++i) fix.count(224 + 32 * i, r.pre_shift[i]);
    for (int c = 0; c < 3; ++c) fix.lanes(352 + 32 * c, 32, word, r.rounding[c]);
    fix.lanes(448, 32, sample, r.clamp_min);
    // The upper limit is stored as its distance from the top of the sample type: a maximum of 1023
    // in 16-bit samples gives 65535 - 1023 = 64512.
    fix.lanes(480, 32, sample, top - r.clamp_max);
    if (narrow) fix.lanes(512, 32, 2, 128);
    else fix.lanes(512, 32, 4, 1 << (d - 1));
    fix.lanes(544, 32, word, r.clamp_min);
    fix.lanes(576, 32, word, r.clamp_max);
    expect_bytes(st.y2r_fix, fix, "fixed-point YUV to RGB block");

    ByteBlock flt(384);
    flt.lanes_f(0, 32, r.coef_flt[0]);
    flt.lanes_f(32, 32, 1.0f);
    flt.lanes_f(64, 32, r.coef_flt[1]);
    flt.lanes_f(96, 32, r.coef_flt[2]);
    flt.lanes_f(128, 32, r.coef_flt[3]);
    flt.lanes(160, 32, 4, r.clamp_min);
    // The lanes are 4 bytes wide here, but the distance is still measured from the top of the
    // 8-bit or 16-bit sample.
    flt.lanes(192, 32, 4, top - r.clamp_max);
    flt.lanes_f(224, 32, float(r.clamp_min));
    flt.lanes_f(256, 32, float(r.clamp_max));
    flt.lanes_f(288, 32, float(1 << (d - 1)));
    flt.lanes(320, 32, 4, r.clamp_min);
    flt.lanes(352, 32, 4, r.clamp_max);
    expect_bytes(st.y2r_flt, flt, "floating-point YUV to RGB block");
}

// The counterpart of expect_y2r_blocks with 16-byte slots. Y and chroma have separate upper
// limits, because they differ in short range.
void expect_r2y_blocks(const qlx_rgb_to_yuv_params_t& r, const Stage& st, int d) {
    const bool narrow = d <= 8;
    const int word = narrow ? 2 : 4, sample = narrow ? 1 : 2, top = narrow ? 255 : 65535;
    ByteBlock fix(368);
    for (int i = 0; i < 3; ++i) fix.lanes(16 * i, 16, word, r.luma_weight_fix[i]);
    fix.lanes(48, 16, word, r.cb_scale_fix);
    fix.lanes(64, 16, word, r.cr_scale_fix);
    for (int i = 0; i < 3; ++i) fix.count(80 + 16 * i, r.pre_shift[i]);
    // The luma post-shift sits between the three luma pre-shifts and the two chroma ones, so the
    // pre-shift slots are not contiguous.
    fix.count(128, int16_t(r.luma_post_shift));
    fix.count(144, r.pre_shift[3]);
    fix.count(160, r.pre_shift[4]);
    fix.count(176, int16_t(r.chroma_post_shift));
    fix.lanes(192, 16, word, r.luma_rounding);
    fix.lanes(208, 16, word, r.chroma_rounding);
    fix.lanes(224, 16, 2, 0x07E0);
    // Bytes 240 to 255, just before this slot, are not written and must be zero in the block.
    fix.lanes(256, 16, sample, r.clamp_min);
    fix.lanes(272, 16, sample, top - r.luma_max);
    fix.lanes(288, 16, sample, top - r.chroma_max);
    fix.lanes(304, 16, word, narrow ? 128 : 1 << (d - 1));
    fix.lanes(320, 16, sample, r.clamp_min);
    fix.lanes(336, 16, sample, r.luma_max);
    fix.lanes(352, 16, sample, r.chroma_max);
    expect_bytes(st.r2y_fix, fix, "fixed-point RGB to YUV block");

    ByteBlock flt(240);
    for (int i = 0; i < 3; ++i) flt.lanes_f(16 * i, 16, r.luma_weight_flt[i]);
    flt.lanes_f(48, 16, r.cr_scale_flt);
    // Cr comes before Cb here, the reverse of the fixed-point block.
    flt.lanes_f(64, 16, r.cb_scale_flt);
    flt.lanes(80, 16, sample, r.clamp_min);
    flt.lanes(96, 16, sample, top - r.luma_max);
    flt.lanes(112, 16, sample, top - r.chroma_max);
    // The limits are divided in single precision, as for clamp_norm in check_stage, because the
    // bytes must match exactly.
    const float full = float((1 << d) - 1);
    flt.lanes_f(128, 16, float(r.clamp_min) / full);
    flt.lanes_f(144, 16, float(r.luma_max) / full);
    flt.lanes_f(160, 16, float(r.chroma_max) / full);
    flt.lanes(176, 16, 4, 1 << (d - 1));
    flt.lanes(192, 16, sample, r.clamp_min);
    flt.lanes(208, 16, sample, r.luma_max);
    flt.lanes(224, 16, sample, r.chroma_max);
    expect_bytes(st.r2y_flt, flt, "floating-point RGB to YUV block");
}

// Every field of both records and all four blocks of a stage with equal
// primaries on both sides.
void check_stage(const Colorimetry& c, int d, double kr, double kb) {
    SCOPED_TRACE(testing::Message() << "matrix " << c.matrix << ", range " << c.range << ", depth " << d);
    const Stage st(c, d);
    const bool narrow = d <= 8;
    int32_t lo[4], hi[4];
    mxt::range_limits(true, c.range, d, lo, hi);
    const double luma = hi[0] - lo[0], chroma = hi[1] - lo[1];

    double m[9], f[9];
    yuv_matrix_double(kr, kb, m);
    invert_double(m, f);
    // Y and chroma span different code ranges in short range. In 8 bits this is 219 / 224 =
    // 0.9777, which takes the V factor of R from 1.5748 to 1.5396; in full range it is 1.
    const double v = luma / chroma;
    // The columns of the inverse are Y, U, V, so these are V for R, U for G, V for G and U for B,
    // the order of coef_flt.
    const double k[4] = {f[2] * v, f[4] * v, f[5] * v, f[7] * v};
    const qlx_yuv_to_rgb_params_t& y = st.y2r;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(y.coef_flt[i], k[i], 2e-6) << "coefficient " << i;
    // The model gets the record's own float coefficients, not k. One float step at 1.54 is 2^-23,
    // which with 30 fraction bits is 128 units of the fixed value, so exact comparison needs the
    // same input.
    const ExpectedY2R ey = y2r_fixed(y.coef_flt, narrow);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(y.coef_fix[i], ey.fix[i]) << "fixed coefficient " << i;
        EXPECT_EQ(y.pre_shift[i], ey.pre[i]) << "pre-shift " << i;
    }
    for (int c3 = 0; c3 < 3; ++c3) {
        EXPECT_EQ(y.post_shift[c3], ey.post[c3]) << "post-shift " << c3;
        EXPECT_EQ(y.rounding[c3], ey.rnd[c3]) << "rounding " << c3;
    }
    int32_t rgb_lo[4], rgb_hi[4];
    mxt::range_limits(false, c.range, d, rgb_lo, rgb_hi);
    EXPECT_EQ(y.clamp_min, rgb_lo[0]);
    EXPECT_EQ(y.clamp_max, rgb_hi[0]);
    EXPECT_EQ(y.chroma_offset, float(1 << (d - 1)));
    expect_y2r_blocks(y, st, d);

    const qlx_rgb_to_yuv_params_t& r = st.r2y;
    EXPECT_NEAR(r.luma_weight_flt[0], kr, 2e-7);
    EXPECT_NEAR(r.luma_weight_flt[1], 1.0 - kr - kb, 2e-7);
    EXPECT_NEAR(r.luma_weight_flt[2], kb, 2e-7);
    // The inverse of the ratio above, since this direction goes from RGB to chroma codes. For
    // 8-bit short-range BT.709, Cb is 0.5389 x 224 / 219 = 0.5512.
    const double o = chroma / luma;
    EXPECT_NEAR(r.cb_scale_flt, 0.5 / (1.0 - kb) * o, 2e-7);
    EXPECT_NEAR(r.cr_scale_flt, 0.5 / (1.0 - kr) * o, 2e-7);
    const ExpectedR2Y er = r2y_fixed(r.luma_weight_flt, r.cb_scale_flt, r.cr_scale_flt, narrow);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r.luma_weight_fix[i], er.weight_fix[i]) << "weight " << i;
    EXPECT_EQ(r.cb_scale_fix, er.cb_fix);
    EXPECT_EQ(r.cr_scale_fix, er.cr_fix);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r.pre_shift[i], er.pre[i]) << "pre-shift " << i;
    EXPECT_EQ(r.luma_post_shift, er.luma_post);
    EXPECT_EQ(r.luma_rounding, er.luma_rnd);
    EXPECT_EQ(r.chroma_post_shift, er.chroma_post);
    EXPECT_EQ(r.chroma_rounding, er.chroma_rnd);
    EXPECT_EQ(r.clamp_min, lo[0]);
    EXPECT_EQ(r.luma_max, hi[0]);
    EXPECT_EQ(r.chroma_max, hi[1]);
    const float full = float((1 << d) - 1);
    EXPECT_EQ(r.clamp_norm[0], float(lo[0]) / full);
    EXPECT_EQ(r.clamp_norm[1], float(hi[0]) / full);
    EXPECT_EQ(r.clamp_norm[2], float(hi[1]) / full);
    EXPECT_EQ(r.chroma_offset, 1 << (d - 1));
    expect_r2y_blocks(r, st, d);
}

}  // namespace

TEST(YuvRgbParams, Bt709Short8BitRecordsAndBlocks) {
    const Colorimetry c{.matrix = MATRIX_BT709, .range = SHORT};
    check_stage(c, 8, 0.2126, 0.0722);

    // The figures of the worked example.
    const Stage st(c, 8);
    // Constants written out by hand, so an error shared by the record and the models above would
    // still show.
    const float k[4] = {1.5396f, -0.1831f, -0.4577f, 1.8142f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(st.y2r.coef_flt[i], k[i], 0.00005) << i;
    const int16_t pre[4] = {6, 7, 7, 7};
    const int32_t post[3] = {5, 7, 5}, rnd[3] = {16, 64, 16};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(st.y2r.pre_shift[i], pre[i]) << i;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(st.y2r.post_shift[i], post[i]) << i;
        EXPECT_EQ(st.y2r.rounding[i], rnd[i]) << i;
    }
    EXPECT_NEAR(st.r2y.luma_weight_flt[0], 0.2126, 0.00005);
    EXPECT_NEAR(st.r2y.luma_weight_flt[1], 0.7152, 0.00005);
    EXPECT_NEAR(st.r2y.luma_weight_flt[2], 0.0722, 0.00005);
    EXPECT_NEAR(st.r2y.cb_scale_flt, 0.5512, 0.00005);
    EXPECT_NEAR(st.r2y.cr_scale_flt, 0.6495, 0.00005);
    const int16_t pre_r2y[5] = {4, 6, 3, 7, 7};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(st.r2y.pre_shift[i], pre_r2y[i]) << i;
    EXPECT_EQ(st.r2y.luma_post_shift, 5);
    EXPECT_EQ(st.r2y.luma_rounding, 16);
    EXPECT_EQ(st.r2y.chroma_post_shift, 6);
    EXPECT_EQ(st.r2y.chroma_rounding, 32);
}

// Depths 10 and 16 both take the wide path with 32-bit lanes. Primaries are equal on both sides,
// as check_stage requires, so the luma weights stay Kr, Kg and Kb.
TEST(YuvRgbParams, Bt2020WideRecordsAndBlocks) {
    check_stage({.matrix = MATRIX_BT2020_NCL, .src_primaries = COLOR_PRIMARIES_BT2020,
                 .tgt_primaries = COLOR_PRIMARIES_BT2020, .range = SHORT},
                10, 0.2627, 0.0593);
    check_stage({.matrix = MATRIX_BT2020_NCL, .src_primaries = COLOR_PRIMARIES_BT2020,
                 .tgt_primaries = COLOR_PRIMARIES_BT2020, .range = FULL},
                16, 0.2627, 0.0593);
    check_stage({.matrix = MATRIX_BT709, .range = FULL}, 16, 0.2126, 0.0722);
}

// The single-precision evaluation order fixes these values exactly: with
// BT.2020 on both sides the primaries product is not the identity in single
// precision and moves Kb' by two units in the last place.
TEST(YuvRgbParams, Bt2020LumaWeightAnchors) {
    const Stage st({.matrix = MATRIX_BT2020_NCL, .src_primaries = COLOR_PRIMARIES_BT2020,
                    .tgt_primaries = COLOR_PRIMARIES_BT2020, .range = FULL},
                   16);
    const float kr = st.r2y.luma_weight_flt[0], kb = st.r2y.luma_weight_flt[2];
    EXPECT_EQ(kb, 0.0593000091612339f);
    // The float nearest to 0.0593, which a build that skipped the primaries product would give.
    EXPECT_NE(kb, 0.059300001710653305f);
    EXPECT_EQ(kr, 0.26269999146461487f);
    // Worked out here from the two outer weights in this order, not read from luma_weight_flt[1].
    EXPECT_EQ((1.0f - kr) - kb, 0.6780000329017639f);
}

TEST(YuvRgbParams, FullRangeHasNoRangeRatio) {
    // With a ratio of 1 the outer factors are 2 x (1 - Kr) = 1.5748 and 2 x (1 - Kb) = 1.8556. The
    // G factors have a wider tolerance because their figures are rounded to four places.
    const Stage st({.matrix = MATRIX_BT709, .range = FULL}, 8);
    EXPECT_NEAR(st.y2r.coef_flt[0], 1.5748f, 1e-6);
    EXPECT_NEAR(st.y2r.coef_flt[1], -0.1873f, 5e-5);
    EXPECT_NEAR(st.y2r.coef_flt[2], -0.4681f, 5e-5);
    EXPECT_NEAR(st.y2r.coef_flt[3], 1.8556f, 1e-6);
}

// A source marked short range without clipping has full clip limits but
// takes the range ratio of the short-range limits.
TEST(YuvRgbParams, ShortNonClippedUsesShortRangeRatio) {
    const Stage clipped({.matrix = MATRIX_BT709, .range = SHORT}, 10);
    const Stage unclipped({.matrix = MATRIX_BT709, .range = SHORT_NON_CLIPPED}, 10);
    // Compared exactly, since both stages should use the same ratio. A ratio taken from the full
    // clip limits would be 1 and leave 1.5748 in place of 1.5396.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(unclipped.y2r.coef_flt[i], clipped.y2r.coef_flt[i]) << i;
    EXPECT_EQ(unclipped.r2y.cb_scale_flt, clipped.r2y.cb_scale_flt);
    EXPECT_EQ(unclipped.r2y.cr_scale_flt, clipped.r2y.cr_scale_flt);
    EXPECT_EQ(unclipped.y2r.clamp_min, 0);
    EXPECT_EQ(unclipped.y2r.clamp_max, 1023);
    EXPECT_EQ(unclipped.r2y.luma_max, 1023);
}

// Different primaries fold the primaries conversion into the luma weights:
// BT.2020 source primaries under a BT.709 matrix give the BT.2020 luminance
// row.
TEST(YuvRgbParams, PrimariesChangeFoldsIntoLumaWeights) {
    const Stage st({.matrix = MATRIX_BT709, .src_primaries = COLOR_PRIMARIES_BT2020,
                    .tgt_primaries = COLOR_PRIMARIES_BT709, .range = SHORT},
                   8);
    // Without the fold these would be the BT.709 weights 0.2126, 0.7152 and 0.0722, far outside
    // the tolerance.
    EXPECT_NEAR(st.r2y.luma_weight_flt[0], 0.2627, 2e-4);
    EXPECT_NEAR(st.r2y.luma_weight_flt[1], 0.6780, 2e-4);
    EXPECT_NEAR(st.r2y.luma_weight_flt[2], 0.0593, 2e-4);
}

// Custom Kr and Kb that the checks accept can make coefficients far larger
// than the fixed-point lanes hold, or chroma scales near 1; every shift
// stays within its lane and every fixed value fits.
TEST(YuvRgbParams, ExtremeCoefficientsKeepShiftsInRange) {
    // Most pairs leave Kg small or put a weight at 0 or 0.5. For 0.5 and 0.499, Kg is 0.001 and
    // the U factor of G in full range is about -2 x 0.499 x 0.501 / 0.001 = -500. The plain scheme
    // of y2r_fixed would then give a post-shift of 7 - 10 = -3, so this test checks bounds and
    // does not compare with that model.
    const struct {
        float kr, kb;
    } cases[] = {{0.5f, 0.499f}, {0.5f, 0.4999999f}, {0.2f, 0.5f}, {0.0f, 0.5f}, {0.5f, 0.0f}, {0.001f, 0.001f},
                 {0.999f, 0.0f}};
    for (const auto& k : cases) {
        for (int d : {8, 10, 16}) {
            for (int32_t range : {FULL, SHORT}) {
                SCOPED_TRACE(testing::Message() << "Kr " << k.kr << " Kb " << k.kb << " depth " << d);
                const Stage st({.matrix = MATRIX_CUSTOM, .range = range, .kr = k.kr, .kb = k.kb}, d);
                const bool narrow = d <= 8;
                const int max_pre = narrow ? 7 : 15, max_post = narrow ? 7 : 15;
                // 64-bit, because 2^31 does not fit in int32_t. The lower bound is inclusive and
                // the upper one exclusive, as in two's complement.
                const int64_t lim = narrow ? 32768 : int64_t(1) << 31;
                for (int i = 0; i < 4; ++i) {
                    EXPECT_LE(st.y2r.pre_shift[i], max_pre);
                    EXPECT_GE(int64_t(st.y2r.coef_fix[i]), -lim);
                    EXPECT_LT(int64_t(st.y2r.coef_fix[i]), lim);
                }
                for (int c = 0; c < 3; ++c) {
                    EXPECT_GE(st.y2r.post_shift[c], 1);
                    EXPECT_LE(st.y2r.post_shift[c], max_post);
                    EXPECT_EQ(st.y2r.rounding[c], 1 << (st.y2r.post_shift[c] - 1));
                }
                const int32_t rf[5] = {st.r2y.luma_weight_fix[0], st.r2y.luma_weight_fix[1],
                                       st.r2y.luma_weight_fix[2], st.r2y.cb_scale_fix, st.r2y.cr_scale_fix};
                for (int i = 0; i < 5; ++i) {
                    // Luma pre-shifts stop one below the chroma ones, at H - 2. Only the upper
                    // side is checked, since a zero weight gets a negative pre-shift in the scheme
                    // above.
                    EXPECT_LE(st.r2y.pre_shift[i], i < 3 ? max_pre - 1 : max_pre) << i;
                    EXPECT_GE(int64_t(rf[i]), -lim);
                    EXPECT_LT(int64_t(rf[i]), lim);
                }
                EXPECT_GE(st.r2y.luma_post_shift, 1);
                EXPECT_GE(st.r2y.chroma_post_shift, 1);
                EXPECT_EQ(st.r2y.luma_rounding, 1 << (st.r2y.luma_post_shift - 1));
                EXPECT_EQ(st.r2y.chroma_rounding, 1 << (st.r2y.chroma_post_shift - 1));
            }
        }
    }
}

// A chroma scale close to 1 (Kb = 0.5 in full range) needs the chroma
// adjustment: without it the pre-shift of B - Y would be 8 and overflow the
// 16-bit lane.
TEST(YuvRgbParams, ChromaScaleNearOneGetsAdjusted) {
    const Stage st({.matrix = MATRIX_CUSTOM, .range = FULL, .kr = 0.2f, .kb = 0.5f}, 8);
    EXPECT_NEAR(st.r2y.cb_scale_flt, 1.0f, 1e-6);
    // 1.0 x 2^15 = 32768 is one too many for a 16-bit lane, hence 14 bits. The tolerance of 1
    // admits a scale just below 1, which truncates to 16383.
    EXPECT_NEAR(st.r2y.cb_scale_fix, 16384, 1);  // 14 fraction bits
    EXPECT_EQ(st.r2y.pre_shift[3], 7);
    // X = 32 - 8 - 2 - 14 = 8 exceeds 7 by one, so one bit moves from the pre-shift to the
    // post-shift, which drops from 6 to 5.
    EXPECT_EQ(st.r2y.chroma_post_shift, 5);
}

TEST(YuvRgbParams, MatrixHelpers) {
    // The matrix of Kr and Kb and its inverse multiply to the identity.
    float m[9], inv[9], p[9];
    qlx_yuv_matrix(0.299f, 0.114f, m);
    EXPECT_FLOAT_EQ(m[5], 0.5f);
    EXPECT_FLOAT_EQ(m[6], 0.5f);
    qlx_mat3_invert(m, inv);
    qlx_mat3_multiply(m, inv, p);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(p[i], i % 4 == 0 ? 1.0f : 0.0f, 1e-6) << i;
    // Products may write over an operand.
    qlx_mat3_multiply(inv, m, inv);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(inv[i], i % 4 == 0 ? 1.0f : 0.0f, 1e-6) << i;
}

// The writers for the colour-stage builder give the builders' record and
// the block of the stage's variant.
TEST(YuvRgbParams, StageWriters) {
    // Not const, because the loop switches use_float on the two conversions. The stage's own
    // blocks exist in both variants from construction and serve as the reference.
    Stage st({.matrix = MATRIX_BT709, .range = SHORT}, 10);
    for (int use_float : {0, 1}) {
        st.to_rgb.use_float = st.to_yuv.use_float = use_float;
        // 608 bytes is the size of the largest of the four blocks, so one buffer serves both
        // directions and both variants.
        alignas(32) uint8_t rec[96] = {}, block[608] = {};
        qlx_write_yuv_to_rgb_records(&st.to_rgb, rec, block);
        EXPECT_EQ(std::memcmp(rec, &st.y2r, sizeof st.y2r), 0);
        if (use_float) EXPECT_EQ(std::memcmp(block, &st.y2r_flt, sizeof st.y2r_flt), 0);
        else EXPECT_EQ(std::memcmp(block, &st.y2r_fix, sizeof st.y2r_fix), 0);
        // Clears the YUV to RGB output, so that leftover bytes cannot pass for the result of the
        // next writer.
        std::memset(rec, 0, sizeof rec);
        std::memset(block, 0, sizeof block);
        qlx_write_rgb_to_yuv_records(&st.to_yuv, rec, block);
        EXPECT_EQ(std::memcmp(rec, &st.r2y, sizeof st.r2y), 0);
        if (use_float) EXPECT_EQ(std::memcmp(block, &st.r2y_flt, sizeof st.r2y_flt), 0);
        else EXPECT_EQ(std::memcmp(block, &st.r2y_fix, sizeof st.r2y_fix), 0);
        qlx_write_rgb_to_yuv_records(&st.to_yuv, rec, nullptr);  // no block
    }
}
