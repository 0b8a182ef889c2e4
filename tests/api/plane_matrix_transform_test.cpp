// Changes of primaries, white point and matrix coefficients within one
// colour model through QLX_Transform: RGB gamuts and YUV colorimetries
// against a double-precision model of the stage's matrix, greys and white,
// alpha, the same bytes from every tier and slice count, and allocation
// failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "qlx.h"
#include "support/host_fixtures.h"
#include "support/recording_callbacks.h"
#include "support/transform_harness.h"
#include "tests/colorimetry/matrix3_fixtures.h"

using namespace qlx_test;

namespace {

// ---- Colorimetry, written out here ----

struct Gamut {
    // Each pair is a CIE x, y chromaticity, x first, for red, green, blue and the white point.
    float r[2], g[2], b[2], w[2];
};
constexpr Gamut kBt709 = {{0.64f, 0.33f}, {0.30f, 0.60f}, {0.15f, 0.06f}, {0.3127f, 0.3290f}};
constexpr Gamut kBt2020 = {{0.708f, 0.292f}, {0.170f, 0.797f}, {0.131f, 0.046f}, {0.3127f, 0.3290f}};
constexpr Gamut kSmpte170m = {{0.630f, 0.340f}, {0.310f, 0.595f}, {0.155f, 0.070f}, {0.3127f, 0.3290f}};
constexpr Gamut kP3D65 = {{0.680f, 0.320f}, {0.265f, 0.690f}, {0.150f, 0.060f}, {0.3127f, 0.3290f}};
// Same primaries as kP3D65 with another white point, so a route from here to BT.709 also has to
// move white, which the kP3D65 route does not.
constexpr Gamut kDciP3 = {{0.680f, 0.320f}, {0.265f, 0.690f}, {0.150f, 0.060f}, {0.314f, 0.351f}};

// A code without a case of its own silently gets the BT.709 gamut, so new primaries in kCases need
// an entry here too, or the model computes with the wrong ones.
const Gamut& GamutOf(int32_t primaries) {
    switch (primaries) {
    case COLOR_PRIMARIES_BT2020: return kBt2020;
    case COLOR_PRIMARIES_SMPTE170M: return kSmpte170m;
    case COLOR_PRIMARIES_SMPTE432: return kP3D65;
    case COLOR_PRIMARIES_SMPTE431: return kDciP3;
    default: return kBt709;
    }
}

// Kr and Kb of a matrix code; MATRIX_CUSTOM takes the case's own.
void WeightsOf(int32_t matrix, float& kr, float& kb) {
    switch (matrix) {
    case MATRIX_BT2020_NCL: kr = 0.2627f, kb = 0.0593f; return;
    case MATRIX_SMPTE170M: kr = 0.299f, kb = 0.114f; return;
    // MATRIX_CUSTOM would land here as well and get the BT.709 weights, which is why
    // ModelColorimetry handles it before calling.
    default: kr = 0.2126f, kb = 0.0722f; return;
    }
}

struct Colorimetry {
    int32_t primaries, matrix;
    float kr = 0, kb = 0;  // MATRIX_CUSTOM only
};

// Only codes go into the frame, plus the two weights for MATRIX_CUSTOM. Chromaticities are left
// alone, so a case describes its gamut to the library by code while the model gets the numbers
// from ModelColorimetry.
void SetColorimetry(qlx_colorimetry_s& c, const Colorimetry& k, int32_t range) {
    c.color_primaries = k.primaries;
    c.matrix_coefficients = k.matrix;
    c.signal_range = range;
    if (k.matrix == MATRIX_CUSTOM) {
        c.kyr = k.kr;
        c.kyb = k.kb;
    }
}

// The values the model computes with.
qlx_colorimetry_s ModelColorimetry(const Colorimetry& k) {
    // The code fields stay zero: the model is handed plain chromaticities and weights, so its
    // result does not lean on a lookup of the codes under test.
    qlx_colorimetry_s c{};
    const Gamut& g = GamutOf(k.primaries);
    c.red_x = g.r[0], c.red_y = g.r[1], c.green_x = g.g[0], c.green_y = g.g[1];
    c.blue_x = g.b[0], c.blue_y = g.b[1], c.white_x = g.w[0], c.white_y = g.w[1];
    if (k.matrix == MATRIX_CUSTOM) {
        c.kyr = k.kr;
        c.kyb = k.kb;
    } else {
        WeightsOf(k.matrix, c.kyr, c.kyb);
    }
    return c;
}

// ---- Sample access ----

// Where one component lives: plane, byte offset and byte step of the
// samples in a row, bytes per sample, left shift inside the word, and the
// subsampling factors.
struct Comp {
    // Example: Cr of P010 is {1, 2, 4, 2, 6, 2, 2}. For pixel (5, 3) that is plane 1, row 3 / 2 =
    // 1, byte 2 + (5 / 2) * 4 = 10, two bytes holding the code shifted left by 6.
    int plane, offset, stride, bytes, shift, hf, vf;
};

struct Layout {
    const char* fourcc;
    // 0 for YUV and 1 for RGB in the table below; 0 switches on the chroma offset and the chroma
    // limits, and the value also selects the form of the model's matrix.
    int32_t model;  // qlx_color_model_e
    int depth;
    Comp c[3];      // component order: Y, Cb, Cr or R, G, B
    int alpha_offset = -1;  // byte of alpha in a 4-byte pixel of plane 0
};

// Entries follow component order, not memory order: BGRA has R at byte 2, and YV24 keeps Cb in
// plane 2 because its Cr plane comes first.
const Layout kLayouts[] = {
    {"BGRA", 1, 8, {{0, 2, 4, 1, 0, 1, 1}, {0, 1, 4, 1, 0, 1, 1}, {0, 0, 4, 1, 0, 1, 1}}, 3},
    {"R24P", 1, 8, {{0, 0, 1, 1, 0, 1, 1}, {1, 0, 1, 1, 0, 1, 1}, {2, 0, 1, 1, 0, 1, 1}}},
    {"R30P", 1, 10, {{0, 0, 2, 2, 0, 1, 1}, {1, 0, 2, 2, 0, 1, 1}, {2, 0, 2, 2, 0, 1, 1}}},
    {"R48P", 1, 16, {{0, 0, 2, 2, 0, 1, 1}, {1, 0, 2, 2, 0, 1, 1}, {2, 0, 2, 2, 0, 1, 1}}},
    {"YV24", 0, 8, {{0, 0, 1, 1, 0, 1, 1}, {2, 0, 1, 1, 0, 1, 1}, {1, 0, 1, 1, 0, 1, 1}}},
    {"NV12", 0, 8, {{0, 0, 1, 1, 0, 1, 1}, {1, 0, 2, 1, 0, 2, 2}, {1, 1, 2, 1, 0, 2, 2}}},
    {"I420", 0, 8, {{0, 0, 1, 1, 0, 1, 1}, {1, 0, 1, 1, 0, 2, 2}, {2, 0, 1, 1, 0, 2, 2}}},
    {"P010", 0, 10, {{0, 0, 2, 2, 6, 1, 1}, {1, 0, 4, 2, 6, 2, 2}, {1, 2, 4, 2, 6, 2, 2}}},
};

const Layout& LayoutOf(const char* fourcc) {
    for (const Layout& l : kLayouts)
        if (std::strcmp(l.fourcc, fourcc) == 0) return l;
    // This records a failure without leaving the test, so a valid layout still has to be returned.
    ADD_FAILURE() << "no layout for " << fourcc;
    return kLayouts[0];
}

uint8_t* SampleAt(GuardedFrame& f, const Comp& c, int x, int y) {
    return f.Row(c.plane, y / c.vf) + c.offset + (x / c.hf) * c.stride;
}
// Two-byte samples are little-endian and lose their padding shift here: P010 bytes 00 80 are
// 0x8000, which gives code 512. The shift is not applied to one-byte samples.
int Get(const GuardedFrame& f, const Comp& c, int x, int y) {
    const uint8_t* p = const_cast<GuardedFrame&>(f).Row(c.plane, y / c.vf) + c.offset + (x / c.hf) * c.stride;
    return c.bytes == 1 ? p[0] : (p[0] | (p[1] << 8)) >> c.shift;
}
// The value is neither clamped nor masked, so it must fit the layout's depth. With subsampled
// chroma the pixels of one 2 x 2 group write the same sample and the last one wins; FillSource
// gives them equal colours, so the order does not matter.
void Put(GuardedFrame& f, const Comp& c, int x, int y, int v) {
    uint8_t* p = SampleAt(f, c, x, y);
    if (c.bytes == 1) {
        p[0] = uint8_t(v);
    } else {
        const int w = v << c.shift;
        p[0] = uint8_t(w);
        p[1] = uint8_t(w >> 8);
    }
}

// ---- Levels ----

struct Limits {
    int lo[3], hi[3];
};

// Nominal (short) or full code range per component; short range clips.
Limits LimitsOf(const Layout& l, int32_t range) {
    Limits m;
    const int top = (1 << l.depth) - 1, s = l.depth - 8;
    for (int i = 0; i < 3; ++i) {
        const bool chroma = l.model == 0 && i > 0;
        m.lo[i] = range == SHORT ? 16 << s : 0;
        m.hi[i] = range == SHORT ? (chroma ? 240 : 235) << s : top;
    }
    return m;
}

// ---- One conversion ----

struct Case {
    const char* label;
    const char* fourcc;
    Colorimetry src, tgt;
    // One range serves both frames, so a case changes primaries or matrix only and never mixes in
    // a range conversion.
    int32_t range;
    // A pixel (component order) and what it must become; probe[0] < 0: none.
    int probe[3] = {-1, 0, 0};
    // Compared exactly, without the tolerance the other pixels get. Probes are placed and checked
    // in 4:4:4 layouts only; a subsampled case would ignore one.
    int probe_out[3] = {};
};

// GoogleTest finds this by overload and prints the label in failure messages instead of the bytes
// of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

// Both frames share one format and size, so the colorimetry set by Convert is the only difference
// between them. The status starts at -1 until a conversion has run.
struct Conversion {
    GuardedFrame src, dst;
    int32_t status = -1;
    Conversion(const Case& k, uint32_t w, uint32_t h) : src(FourCC(k.fourcc), w, h), dst(FourCC(k.fourcc), w, h) {}
};

// The source: for 4:4:4 layouts random samples in range, row 0 a ramp of
// greys (Y with neutral chroma for YUV) and the probe pixel; for
// subsampled ones blocks of 16 x 16 pixels of one random colour each.
void FillSource(GuardedFrame& f, const Case& k, uint32_t seed) {
    const Layout& l = LayoutOf(k.fourcc);
    const Limits m = LimitsOf(l, k.range);
    std::mt19937 rng(seed);
    const int w = int(f.frame.width), h = int(f.frame.height);
    const int neutral = 1 << (l.depth - 1);
    const bool sub = l.c[1].hf > 1;
    std::vector<int> block;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int v[3];
            if (sub) {
                // A fresh generator seeded from the block index makes all pixels of a block draw
                // the same colour: pixel (35, 20) is in block 1 * 64 + 2 = 66. Indices stay
                // distinct up to 64 blocks, or 1024 pixels, per row.
                std::mt19937 b(seed * 977u + uint32_t((y / 16) * 64 + x / 16));
                for (int i = 0; i < 3; ++i) v[i] = std::uniform_int_distribution<int>(m.lo[i], m.hi[i])(b);
            } else if (y == 0) {
                // The ramp reaches the top at x = w - 2, leaving the last pixel for the probe.
                // With 8-bit full range and w = 130, x = 64 gives 255 * 64 / 128 = 127, and x =
                // 129 would give 257, hence the clip below. The max keeps the divisor positive for
                // tiny widths.
                const int g = m.lo[0] + int(int64_t(m.hi[0] - m.lo[0]) * x / std::max(1, w - 2));
                v[0] = std::min(g, m.hi[0]);
                v[1] = v[2] = l.model == 0 ? neutral : v[0];
                if (x == w - 1 && k.probe[0] >= 0) std::copy(k.probe, k.probe + 3, v);
            } else {
                for (int i = 0; i < 3; ++i) v[i] = std::uniform_int_distribution<int>(m.lo[i], m.hi[i])(rng);
            }
            for (int i = 0; i < 3; ++i) Put(f, l.c[i], x, y, v[i]);
            // Random alpha makes a stage that drops it or writes a constant show up in the
            // comparison.
            if (l.alpha_offset >= 0) f.Row(0, y)[4 * x + l.alpha_offset] = uint8_t(rng());
        }
}

// The status is stored rather than asserted, so callers must check it before they look at the
// output. The handle lives only for this call and uses the callbacks of `rec`, which therefore has
// to outlive it.
void Convert(Conversion& r, const Case& k, uint32_t flags, RecordingCallbacks& rec) {
    SetColorimetry(r.src.frame.colorimetry, k.src, k.range);
    SetColorimetry(r.dst.frame.colorimetry, k.tgt, k.range);
    ScopedHandle h(rec.callbacks());
    qlx_config_s cfg = SyncConfig(flags);
    r.status = QLX_Transform(h.h, &r.dst.frame, &r.src.frame, &cfg);
}

// The model's code of component i of a pixel, unrounded.
double ModelValue(const Layout& l, const double a[9], const int s[3], int i) {
    // Chroma is centred before the matrix and moved back after it: at 8 bits {180, 128, 128} gives
    // a[0] * 180 for Y and a[3] * 180 + 128 for Cb. No black level is removed from short-range
    // luma, which works because greys map to themselves.
    const double off = l.model == 0 ? double(1 << (l.depth - 1)) : 0.0;
    double v = l.model == 0 && i > 0 ? off : 0.0;
    for (int j = 0; j < 3; ++j) v += a[3 * i + j] * (s[j] - (j > 0 ? off : 0.0));
    return v;
}

class PlaneMatrixTransform : public ::testing::TestWithParam<Case> {};

TEST_P(PlaneMatrixTransform, FollowsTheModel) {
    const Case& k = GetParam();
    const Layout& l = LayoutOf(k.fourcc);
    const Limits m = LimitsOf(l, k.range);
    double a[9];
    qlx_matrix3_test::model_a(l.model, ModelColorimetry(k.src), ModelColorimetry(k.tgt), a);
    const bool sub = l.c[1].hf > 1;
    // Subsampled routes get one code more, as resampling the chroma adds rounding of its own.
    const int tolerance = sub ? 2 : 1;
    const uint32_t w = sub ? 256 : 130, h = sub ? 64 : 24;
    for (uint32_t flags : {0u, uint32_t(CONFIG_FLAG_FLOATING_POINT)}) {
        SCOPED_TRACE(flags ? "float" : "fixed");
        RecordingCallbacks rec;
        Conversion r(k, w, h);
        FillSource(r.src, k, 11);
        Convert(r, k, flags, rec);
        ASSERT_EQ(r.status, QLX_STATUS_OK);
        EXPECT_TRUE(r.dst.GuardsIntact());
        int worst = 0, checked = 0;
        for (int y = 0; y < int(h); ++y)
            for (int x = 0; x < int(w); ++x) {
                // Subsampled layouts: block interiors only, three chroma
                // samples from every edge of a block.
                if (sub && ((x % 16) < 6 || (x % 16) > 9 || (y % 16) < 6 || (y % 16) > 9)) continue;
                int s[3], d[3];
                for (int i = 0; i < 3; ++i) {
                    s[i] = Get(r.src, l.c[i], x, y);
                    d[i] = Get(r.dst, l.c[i], x, y);
                }
                ++checked;
                for (int i = 0; i < 3; ++i) {
                    // Colours outside the target gamut leave the code range, so the model is
                    // clipped to the same limits as the output before the two are compared.
                    const double v = std::clamp(ModelValue(l, a, s, i), double(m.lo[i]), double(m.hi[i]));
                    worst = std::max(worst, int(std::floor(std::fabs(d[i] - v) + 0.5)));
                    // The output is a whole code while the model is unrounded, so even perfect
                    // rounding can be half a code away; a tolerance of 1 therefore allows a
                    // distance of 1.5.
                    ASSERT_LE(std::fabs(d[i] - v), tolerance + 0.5)
                        << "pixel " << x << "," << y << " component " << i << " in " << s[0] << " " << s[1] << " "
                        << s[2] << " out " << d[i] << " model " << v;
                }
                // Row 0 of the 4:4:4 layouts must match exactly: a change of primaries or weights
                // keeps greys, so even one code of drift is a tint or a brightness error.
                if (!sub && y == 0) {
                    const bool probe = x == int(w) - 1 && k.probe[0] >= 0;
                    for (int i = 0; i < 3; ++i)
                        EXPECT_EQ(d[i], probe ? k.probe_out[i] : s[i]) << (probe ? "probe" : "grey") << " at " << x;
                }
                if (l.alpha_offset >= 0) {
                    EXPECT_EQ(r.dst.Row(0, y)[4 * x + l.alpha_offset], r.src.Row(0, y)[4 * x + l.alpha_offset]);
                }
            }
        // Guards against a skip condition that leaves nothing to compare. The interiors keep 4 x 4
        // of every 16 x 16 pixels, so 256 x 64 gives exactly 1024, the required minimum.
        EXPECT_GE(checked, int(w * h / 16));
        EXPECT_LE(worst, tolerance);
    }
}

const Colorimetry k709{COLOR_PRIMARIES_BT709, MATRIX_BT709};
const Colorimetry k2020{COLOR_PRIMARIES_BT2020, MATRIX_BT2020_NCL};
const Colorimetry k601{COLOR_PRIMARIES_SMPTE170M, MATRIX_SMPTE170M};
const Colorimetry kP3{COLOR_PRIMARIES_SMPTE432, MATRIX_BT709};
const Colorimetry kDci{COLOR_PRIMARIES_SMPTE431, MATRIX_BT709};
// Keeps the BT.709 primaries, so against k709 only the luma weights change.
const Colorimetry kCustomKrKb{COLOR_PRIMARIES_BT709, MATRIX_CUSTOM, 0.25f, 0.10f};

// The red probe follows from the first column of the BT.709 to BT.2020 matrix, about 0.6274,
// 0.0691 and 0.0164: times 255 that is 159.99, 17.6 and 4.2, so 160, 18, 4. White probes must stay
// white even where the white point differs.
const Case kCases[] = {
    {"BGRA_709_to_2020", "BGRA", k709, k2020, FULL, {255, 0, 0}, {160, 18, 4}},
    {"BGRA_2020_to_709", "BGRA", k2020, k709, FULL},
    {"R24P_709_to_2020", "R24P", k709, k2020, FULL, {255, 0, 0}, {160, 18, 4}},
    {"R24P_2020_to_709", "R24P", k2020, k709, FULL},
    {"R24P_P3D65_to_709", "R24P", kP3, k709, FULL, {255, 255, 255}, {255, 255, 255}},
    {"R24P_DCIP3_to_709", "R24P", kDci, k709, FULL, {255, 255, 255}, {255, 255, 255}},
    {"R30P_2020_to_709", "R30P", k2020, k709, FULL, {1023, 1023, 1023}, {1023, 1023, 1023}},
    {"R48P_2020_to_709", "R48P", k2020, k709, FULL, {65535, 65535, 65535}, {65535, 65535, 65535}},
    {"YV24_601_to_709_full", "YV24", k601, k709, FULL},
    {"YV24_601_to_709_short", "YV24", k601, k709, SHORT},
    {"YV24_custom_to_709", "YV24", kCustomKrKb, k709, FULL},
    {"NV12_2020_to_709", "NV12", k2020, k709, SHORT},
    {"I420_601_to_709", "I420", k601, k709, SHORT},
    {"P010_2020_to_709", "P010", k2020, k709, SHORT},
};

// Labels become test names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Routes, PlaneMatrixTransform, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.label); });

// An RGB pair that differs only in its matrix code still gets a stage (its
// matrix is the identity up to rounding), which keeps every sample.
TEST(PlaneMatrixRoutes, RgbMatrixCodeChangeKeepsEverySample) {
    // In both formats the samples fill their bytes, 8 and 16 bits, so any random content is a
    // valid full-range code.
    for (const char* fc : {"R24P", "R48P"})
        for (uint32_t flags : {0u, uint32_t(CONFIG_FLAG_FLOATING_POINT)}) {
            const Case k = {"matrix_code_only", fc, k709, {COLOR_PRIMARIES_BT709, MATRIX_BT2020_NCL}, FULL};
            RecordingCallbacks rec;
            Conversion r(k, 77, 9);
            r.src.Randomize(3);
            Convert(r, k, flags, rec);
            ASSERT_EQ(r.status, QLX_STATUS_OK) << fc;
            // No tolerance here: rounding in the matrix coefficients must not move any code, not
            // even at the top of the 16-bit range.
            for (int p = 0; p < 3; ++p)
                for (int y = 0; y < 9; ++y)
                    ASSERT_EQ(std::memcmp(r.dst.Row(p, y), r.src.Row(p, y), size_t(r.src.RowBytes(p))), 0)
                        << fc << " plane " << p << " row " << y << (flags ? " float" : " fixed");
        }
}

// ---- Every tier and slice count ----

void Nv12Frames(qlx_frame_s* src, qlx_frame_s* dst) {
    SetColorimetry(src->colorimetry, k2020, SHORT);
    SetColorimetry(dst->colorimetry, k709, SHORT);
}
void R48pFrames(qlx_frame_s* src, qlx_frame_s* dst) {
    SetColorimetry(src->colorimetry, k2020, FULL);
    SetColorimetry(dst->colorimetry, k709, FULL);
}

TEST(PlaneMatrixRoutes, SameBytesForEveryTierAndSliceCount) {
    for (uint32_t flags : {0u, uint32_t(CONFIG_FLAG_FLOATING_POINT)}) {
        TransformCase c;
        c.flags = flags;
        // The harness takes the colorimetry from this hook; without it the two frames would have
        // the same format and nothing that asks for a matrix.
        c.frames = &Nv12Frames;
        ExpectSameForEveryTierAndSliceCount(FourCC("NV12"), FourCC("NV12"), 202, 66, nullptr, c);
        c.frames = &R48pFrames;
        ExpectSameForEveryTierAndSliceCount(FourCC("R48P"), FourCC("R48P"), 141, 70, nullptr, c);
    }
}

// ---- Allocation failures ----

TEST(PlaneMatrixRoutes, EveryAllocationFailureIsCleanedUp) {
    const Case k = {"R24P_709_to_2020", "R24P", k709, k2020, FULL};
    RecordingCallbacks clean;
    // An undisturbed run supplies the bytes that each surviving run below has to reproduce.
    Conversion want(k, 96, 64);
    FillSource(want.src, k, 5);
    Convert(want, k, 0, clean);
    ASSERT_EQ(want.status, QLX_STATUS_OK);
    for (long n = 1; n < 400; ++n) {
        RecordingCallbacks rec;
        // Set before QLX_Create, so failures while the handle is being built are covered as well
        // as those during the transform.
        rec.fail_at = n;
        Conversion r(k, 96, 64);
        FillSource(r.src, k, 5);
        SetColorimetry(r.src.frame.colorimetry, k.src, k.range);
        SetColorimetry(r.dst.frame.colorimetry, k.tgt, k.range);
        // A plain handle instead of Convert, because it must be destroyed before the allocation
        // counts are compared, and because creation itself may fail here.
        qlx_handle_t h = QLX_Create(rec.callbacks());
        int32_t st = QLX_STATUS_OK;
        if (h) {
            qlx_config_s cfg = SyncConfig();
            cfg.threads_count = 4;
            st = QLX_Transform(h, &r.dst.frame, &r.src.frame, &cfg);
            EXPECT_TRUE(st == QLX_STATUS_OK || st == QLX_STATUS_OUT_OF_MEMORY) << n << " " << st;
            if (st == QLX_STATUS_OK) {
                // 96 is the row length in bytes: R24P has one byte per sample in each of its three
                // planes.
                for (int p = 0; p < 3; ++p)
                    for (int y = 0; y < 64; ++y)
                        ASSERT_EQ(std::memcmp(r.dst.Row(p, y), want.dst.Row(p, y), 96), 0) << n;
            }
            QLX_Destroy(h);
        }
        // Checked after the handle is gone, and also when creation failed, so a half-built handle
        // must release what it had taken.
        EXPECT_EQ(rec.allocations, rec.deallocations) << "leak with failure at " << n;
        // Fewer attempts than n means the planned failure never came up. If a full run makes 37
        // allocations, n = 38 is the first to get here; the 400 is only an upper bound.
        if (h && st == QLX_STATUS_OK && rec.attempts < n) break;  // every allocation point was visited
    }
}

}  // namespace
