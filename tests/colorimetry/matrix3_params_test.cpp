// The plane matrix stage's record and SIMD block: the matrices against a
// double-precision model, the per-element shifts, and both block forms
// against bytes laid out here from the slot tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "colorimetry/matrix3_params.h"
#include "colorimetry/standard_colorimetry.h"
#include "core/planning/format_desc.h"
#include "tests/colorimetry/matrix3_fixtures.h"

using namespace qlx;
using namespace qlx_matrix3_test;

namespace {

// Record and block as the stage builder allocates them: zero-filled.
struct Built {
    qlx_matrix3_params_t rec;
    alignas(32) uint8_t block[kMatrix3RecordBytes];
    explicit Built(const qlx_matrix3_req_t& r) {
        std::memset(&rec, 0xA5, sizeof rec);  // every field must be written
        std::memset(block, 0, sizeof block);
        qlx_matrix3_params(&rec, reinterpret_cast<qlx_matrix3_simd_t*>(block), &r);
    }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(&rec); }
};

int comp_index(int32_t code) { return code >= COMP_R ? code - COMP_R : code; }

TEST(Matrix3Params, RgbGamutRowsAreNormalised) {
    const qlx_frame_s s = frame(COLOR_PRIMARIES_BT709, MATRIX_BT709), t = frame(COLOR_PRIMARIES_BT2020, MATRIX_BT2020_NCL);
    const Built b(request(QLX_MODEL_RGB, s, t, 8, false, kRgb));
    const double expected[9] = {0.627404, 0.329283, 0.043313, 0.069097, 0.919540,
                                0.011362, 0.016391, 0.088013, 0.895595};
    for (int e = 0; e < 9; ++e) EXPECT_NEAR(b.rec.coef[e], expected[e], 6e-7) << e;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((b.rec.coef[3 * i] + b.rec.coef[3 * i + 1]) + b.rec.coef[3 * i + 2], 1.0f) << i;
    for (int p = 0; p < 3; ++p) EXPECT_EQ(b.rec.offset[p], 0);
}

// The YUV example: SMPTE 170M primaries and matrix into BT.709, 8 bits,
// planes Y, V, U.
TEST(Matrix3Params, YuvExampleShifts) {
    const qlx_frame_s s = frame(COLOR_PRIMARIES_SMPTE170M, MATRIX_SMPTE170M), t = frame(COLOR_PRIMARIES_BT709, MATRIX_BT709);
    const Built b(request(QLX_MODEL_YUV, s, t, 8, false, kYvu));
    const int32_t pre[9] = {7, 6, 5, 0, 7, 4, 0, 5, 7};
    // The last post-shift follows from A[Cb][Cb] = 1.0088 (fraction bits 14).
    const int32_t post[9] = {5, 7, 7, 7, 6, 7, 7, 7, 5};
    for (int e = 0; e < 9; ++e) {
        EXPECT_EQ(b.rec.pre_shift[e], pre[e]) << e;
        EXPECT_EQ(b.rec.post_shift[e], post[e]) << e;
        EXPECT_EQ(b.rec.rounding[e], 1 << (post[e] - 1)) << e;
    }
    EXPECT_EQ(b.rec.coef_fix[0], 1 << 14);
    // First row (1.0, -0.0879, -0.2030) in (Y, Cb, Cr) order; plane 1 is Cr.
    EXPECT_NEAR(b.rec.coef[0], 1.0, 1e-4);
    EXPECT_NEAR(b.rec.coef[2], -0.0879, 1e-4);
    EXPECT_NEAR(b.rec.coef[1], -0.2030, 1e-4);
    EXPECT_EQ(b.rec.offset[0], 0);
    EXPECT_EQ(b.rec.offset[1], 128);
    EXPECT_EQ(b.rec.offset[2], 128);
    EXPECT_EQ(b.rec.depth, 8);
    const int32_t mins[3] = {16, 16, 16}, maxs[3] = {235, 240, 240};
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(b.rec.min[p], mins[p]);
        EXPECT_EQ(b.rec.max[p], maxs[p]);
    }

    // A change of matrix only (equal primaries): first row (1.0, -0.1182, -0.2126).
    const qlx_frame_s m = frame(COLOR_PRIMARIES_BT709, MATRIX_SMPTE170M);
    const Built c(request(QLX_MODEL_YUV, m, t, 8, false, kYvu));
    EXPECT_NEAR(c.rec.coef[0], 1.0, 1e-4);
    EXPECT_NEAR(c.rec.coef[2], -0.1182, 1e-4);
    EXPECT_NEAR(c.rec.coef[1], -0.2126, 1e-4);
}

// Every element in plane order against the double-precision model.
TEST(Matrix3Params, MatrixInPlaneOrderMatchesModel) {
    qlx_frame_s custom = frame(COLOR_PRIMARIES_BT709, MATRIX_CUSTOM);
    custom.colorimetry.kyr = 0.25f;
    custom.colorimetry.kyb = 0.10f;
    const qlx_frame_s f601 = frame(COLOR_PRIMARIES_SMPTE170M, MATRIX_SMPTE170M);
    const qlx_frame_s f709 = frame(COLOR_PRIMARIES_BT709, MATRIX_BT709);
    const qlx_frame_s f2020 = frame(COLOR_PRIMARIES_BT2020, MATRIX_BT2020_NCL);
    const qlx_frame_s p3d65 = frame(COLOR_PRIMARIES_SMPTE432, MATRIX_BT709);
    const qlx_frame_s dcip3 = frame(COLOR_PRIMARIES_SMPTE431, MATRIX_BT709);
    const int32_t kUvy[3] = {COMP_U, COMP_V, COMP_Y}, kBgr[3] = {COMP_B, COMP_G, COMP_R};
    struct Case {
        int32_t model;
        const qlx_frame_s *src, *tgt;
        const int32_t* comps;
        int32_t d;
    } cases[] = {
        {QLX_MODEL_YUV, &f601, &f709, kYvu, 8},    {QLX_MODEL_YUV, &f2020, &f709, kYvu, 10},
        {QLX_MODEL_YUV, &custom, &f709, kYvu, 8},  {QLX_MODEL_YUV, &f709, &f601, kUvy, 16},
        {QLX_MODEL_RGB, &f709, &f2020, kRgb, 8},   {QLX_MODEL_RGB, &p3d65, &f709, kRgb, 16},
        {QLX_MODEL_RGB, &dcip3, &f709, kRgb, 12},  {QLX_MODEL_RGB, &f2020, &f709, kBgr, 8},
    };
    for (const Case& k : cases) {
        const qlx_matrix3_req_t r = request(k.model, *k.src, *k.tgt, k.d, false, k.comps);
        const Built b(r);
        double a[9];
        model_a(r, a);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(b.rec.coef[3 * i + j], a[3 * comp_index(k.comps[i]) + comp_index(k.comps[j])], 2e-5)
                    << "model " << k.model << " depth " << k.d << " element " << i << j;
            const bool chroma = k.comps[i] == COMP_U || k.comps[i] == COMP_V;
            EXPECT_EQ(b.rec.offset[i], chroma ? 1 << (k.d - 1) : 0);
        }
    }
}

// The per-element shifts of 1 and 0, narrow and wide, through the record of
// an identity matrix.
TEST(Matrix3Params, ShiftsOfOneAndZero) {
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const int32_t off[3] = {0, 0, 0}, lo[3] = {0, 0, 0}, hi[3] = {255, 255, 255};
    struct Case {
        int32_t d, one_fix, one_pre, one_post, zero_post;
    } cases[] = {{8, 1 << 14, 7, 5, 7}, {16, 1 << 30, 15, 13, 15}};
    for (const Case& c : cases) {
        qlx_matrix3_params_t rec;
        qlx_matrix3_fill(&rec, nullptr, identity, off, lo, hi, c.d, false);
        for (int e = 0; e < 9; ++e) {
            const bool one = e % 4 == 0;
            EXPECT_EQ(rec.coef_fix[e], one ? c.one_fix : 0) << c.d << " " << e;
            EXPECT_EQ(rec.pre_shift[e], one ? c.one_pre : 0) << c.d << " " << e;
            EXPECT_EQ(rec.post_shift[e], one ? c.one_post : c.zero_post) << c.d << " " << e;
        }
    }
}

// Largest s with trunc(2^s x + 0.5) inside [-2^P, 2^P - 1] (127 for 0).
int fraction_bits(double x, int P) {
    for (int s = 0; s < 128; ++s) {
        const double v = std::trunc(std::ldexp(x, s) + 0.5);
        if (v < -std::ldexp(1.0, P) || v > std::ldexp(1.0, P) - 1) return s - 1;
    }
    return 127;
}

// The per-element scheme over elements from 1e-7 to 40 of both signs:
// s = min(fraction bits, cap), X = E - s - H, o = X - H + 1 when X > H - 1,
// pre-shift X - o, post-shift P - H - o, fixed trunc(2^s x); where that
// post-shift is below 1 the element keeps post-shift 1, a pre-shift of at
// most H - 1 and a saturated fixed value.
TEST(Matrix3Params, ElementShiftsFollowTheScheme) {
    for (int32_t d : {8, 16}) {
        const bool narrow = d <= 8;
        const int P = narrow ? 15 : 31, E = narrow ? 31 : 63, H = narrow ? 8 : 16, cap = narrow ? 23 : 47;
        float coef[9];
        const int32_t off[3] = {0, 0, 0}, lo[3] = {0, 0, 0}, hi[3] = {255, 255, 255};
        std::vector<double> magnitudes = {0.5, 1.0, 2.0, 16.0, 32.0, 35.0, 39.5};
        for (double m = 1e-7; m < 40; m *= 1.37) magnitudes.push_back(m);
        for (double m : magnitudes)
            for (double sign : {1.0, -1.0}) {
                std::fill(coef, coef + 9, float(sign * m));
                qlx_matrix3_params_t rec;
                qlx_matrix3_fill(&rec, nullptr, coef, off, lo, hi, d, false);
                const float x = coef[0];
                const int s = std::min(fraction_bits(x, P), cap);
                const int X = E - s - H, o = X > H - 1 ? X - H + 1 : 0;
                SCOPED_TRACE(testing::Message() << "depth " << d << " element " << x);
                if (P - H - o >= 1) {
                    EXPECT_EQ(rec.pre_shift[0], X - o);
                    EXPECT_EQ(rec.post_shift[0], P - H - o);
                    EXPECT_EQ(rec.coef_fix[0], int32_t(std::trunc(std::ldexp(x, s))));
                } else {
                    EXPECT_EQ(rec.post_shift[0], 1);
                    EXPECT_LE(rec.pre_shift[0], H - 1);
                    EXPECT_EQ(rec.coef_fix[0], sign > 0 ? int32_t((int64_t(1) << P) - 1) : int32_t(-(int64_t(1) << P)));
                }
                EXPECT_EQ(rec.rounding[0], 1 << (rec.post_shift[0] - 1));
            }
    }
}

// A nearly singular source: elements past the lanes' reach keep shifts the
// kernels can use (post-shift at least 1, pre-shift at most H - 1) and
// saturated fixed values.
TEST(Matrix3Params, HugeElementsKeepUsableShifts) {
    const qlx_frame_s s = nearly_singular(), t = frame(COLOR_PRIMARIES_BT709, MATRIX_BT709);
    for (int32_t d : {8, 16}) {
        const Built b(request(QLX_MODEL_RGB, s, t, d, false, kRgb));
        const bool narrow = d <= 8;
        float largest = 0;
        for (int e = 0; e < 9; ++e) {
            largest = std::max(largest, std::fabs(b.rec.coef[e]));
            EXPECT_GE(b.rec.post_shift[e], 1) << e;
            EXPECT_LE(b.rec.post_shift[e], narrow ? 7 : 15) << e;
            EXPECT_GE(b.rec.pre_shift[e], 0) << e;
            EXPECT_LE(b.rec.pre_shift[e], narrow ? 7 : 15) << e;
            EXPECT_EQ(b.rec.rounding[e], 1 << (b.rec.post_shift[e] - 1)) << e;
            if (narrow) {
                EXPECT_GE(b.rec.coef_fix[e], -32768);
                EXPECT_LE(b.rec.coef_fix[e], 32767);
            }
        }
        EXPECT_GT(largest, 400.0f);
        if (narrow) {
            EXPECT_EQ(b.rec.coef_fix[0], -32768);  // -421.4 saturates in 16 bits
        }
    }
}

// ---- The blocks, laid out from the slot tables ----

template <typename T>
void put(std::vector<uint8_t>& b, size_t at, T v, int lanes) {
    for (int i = 0; i < lanes; ++i) std::memcpy(&b[at + i * sizeof(T)], &v, sizeof(T));
}
// Sample lanes of a limit: bytes x 16 (narrow) or i16 x 8.
void put_sample(std::vector<uint8_t>& b, size_t at, int32_t v, bool narrow) {
    narrow ? put<uint8_t>(b, at, uint8_t(v), 16) : put<int16_t>(b, at, int16_t(v), 8);
}
void put_word(std::vector<uint8_t>& b, size_t at, int32_t v, bool narrow) {
    narrow ? put<int16_t>(b, at, int16_t(v), 8) : put<int32_t>(b, at, v, 4);
}
void put_limits(std::vector<uint8_t>& b, size_t min_at, size_t not_max_at, const qlx_matrix3_params_t& r,
                bool narrow) {
    for (int p = 0; p < 3; ++p)
        for (int j = 0; j < 3; ++j) {
            put_sample(b, min_at + 16 * (3 * p + j), r.min[p], narrow);
            put_sample(b, not_max_at + 16 * (3 * p + j), ~r.max[p], narrow);
        }
}

std::vector<uint8_t> float_form(const qlx_matrix3_params_t& r, bool narrow) {
    std::vector<uint8_t> b(480, 0);
    for (int e = 0; e < 9; ++e) put<float>(b, 16 * e, r.coef[e], 4);
    for (int p = 0; p < 3; ++p) put<float>(b, 144 + 16 * p, float(r.offset[p]), 4);
    put_limits(b, 192, 336, r, narrow);
    return b;
}

std::vector<uint8_t> fixed_form(const qlx_matrix3_params_t& r, bool narrow) {
    std::vector<uint8_t> b(912, 0);
    for (int e = 0; e < 9; ++e) {
        put_word(b, 16 * e, r.coef_fix[e], narrow);
        put<int32_t>(b, 192 + 16 * e, r.pre_shift[e], 1);
        put<int32_t>(b, 336 + 16 * e, r.post_shift[e], 1);
        put_word(b, 480 + 16 * e, r.rounding[e], narrow);
    }
    for (int p = 0; p < 3; ++p) put_word(b, 144 + 16 * p, r.offset[p], narrow);
    put_limits(b, 624, 768, r, narrow);
    return b;
}

TEST(Matrix3Params, BlocksFollowTheSlotTables) {
    const qlx_frame_s s = frame(COLOR_PRIMARIES_SMPTE170M, MATRIX_SMPTE170M), t = frame(COLOR_PRIMARIES_BT709, MATRIX_BT709);
    for (int32_t d : {8, 10, 16})
        for (bool use_float : {false, true}) {
            SCOPED_TRACE(testing::Message() << "depth " << d << (use_float ? " float" : " fixed"));
            const Built b(request(QLX_MODEL_YUV, s, t, d, use_float, kYvu));
            const bool narrow = d <= 8;
            const std::vector<uint8_t> want = use_float ? float_form(b.rec, narrow) : fixed_form(b.rec, narrow);
            const size_t copy_at = use_float ? 76 : 700, other_at = use_float ? 700 : 76;
            const size_t other_bytes = use_float ? 912 : 480;
            EXPECT_EQ(std::memcmp(b.block, want.data(), want.size()), 0);
            EXPECT_EQ(std::memcmp(b.bytes() + copy_at, want.data(), want.size()), 0);
            // The other form is not written: its copy and the block's tail stay zero.
            EXPECT_TRUE(std::all_of(b.bytes() + other_at, b.bytes() + other_at + other_bytes,
                                    [](uint8_t v) { return v == 0; }));
            EXPECT_TRUE(std::all_of(b.block + want.size(), b.block + sizeof b.block, [](uint8_t v) { return v == 0; }));
        }
}

}  // namespace
