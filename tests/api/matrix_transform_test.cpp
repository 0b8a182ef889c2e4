// YUV <-> RGB conversions through QLX_Transform: grey levels of NV12 into
// BGRA, routes with chroma resampling and range or depth changes against a
// double-precision model of their stages, a table of matrix coefficients and
// signal ranges, and the same bytes from every tier and slice count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qlx.h"
#include "support/host_fixtures.h"
#include "support/matrix_model.h"
#include "support/recording_callbacks.h"
#include "support/transform_harness.h"

using namespace qlx_test;
using namespace qlx_test::matrix_model;

namespace {

// ---- one conversion -------------------------------------------------------------

struct Case {
    const char* from;
    const char* to;
    int32_t matrix;
    int32_t src_range;
    int32_t dst_range;
    float kr = 0.0f, kb = 0.0f;  // custom coefficients
};

std::string Describe(const Case& c, uint32_t flags) {
    return std::string(c.from) + " -> " + c.to + ", matrix " + std::to_string(c.matrix) + ", ranges " +
           std::to_string(c.src_range) + " -> " + std::to_string(c.dst_range) +
           (flags & CONFIG_FLAG_FLOATING_POINT ? ", floating point" : ", fixed point");
}

void SetColorimetry(qlx_frame_s& f, const Case& c, int32_t range) {
    f.colorimetry.matrix_coefficients = c.matrix;
    f.colorimetry.kyr = c.kr;
    f.colorimetry.kyb = c.kb;
    f.colorimetry.signal_range = range;
}

// Converts with one slice, or with up to `threads` slices; no error may be
// reported, and no warning but the note on BT.2020 coefficients with 8-bit
// samples.
::testing::AssertionResult Convert(GuardedFrame& dst, GuardedFrame& src, const Case& c, uint32_t flags,
                                   int32_t threads = 0) {
    RecordingCallbacks rec;
    CountingPool pool(2);  // outlives the handle
    ScopedHandle handle(rec.callbacks());
    if (!handle.h) return ::testing::AssertionFailure() << "no handle";
    SetColorimetry(src.frame, c, c.src_range);
    SetColorimetry(dst.frame, c, c.dst_range);
    qlx_config_s cfg = SyncConfig(flags | (threads == 0 ? uint32_t(CONFIG_FLAG_DISABLE_MULTITHREADING) : 0u));
    cfg.threads_count = threads;
    if (threads > 0) cfg.thread_pool = &pool;
    const int32_t st = QLX_Transform(handle.h, &dst.frame, &src.frame, &cfg);
    if (st != QLX_STATUS_OK) return ::testing::AssertionFailure() << "status " << st << "\n" << to_string(rec.messages());
    if (threads > 0 && pool.submissions.load() == 0) return ::testing::AssertionFailure() << "one slice only";
    for (const Msg& m : rec.messages())
        if (m.kind == MsgKind::Error ||
            (m.kind == MsgKind::Warning && m.text.find("are not compatible with bit depth (8).") == std::string::npos))
            return ::testing::AssertionFailure() << to_string(rec.messages());
    if (!dst.GuardsIntact() || !src.GuardsIntact()) return ::testing::AssertionFailure() << "guard bytes changed";
    return ::testing::AssertionSuccess();
}

// The conversion again in several slices must give the same bytes.
void ExpectSameInSlices(const GuardedFrame& one_slice, GuardedFrame& src, const Case& c, uint32_t flags) {
    GuardedFrame dst(one_slice.layout.fourcc, one_slice.frame.width, one_slice.frame.height);
    dst.Fill(0xA7);
    ASSERT_TRUE(Convert(dst, src, c, flags, 4)) << Describe(c, flags);
    for (int p = 0; p < dst.Planes(); ++p)
        for (int y = 0; y < dst.Rows(p); ++y)
            ASSERT_EQ(std::memcmp(dst.Row(p, y), one_slice.Row(p, y), size_t(dst.RowBytes(p))), 0)
                << Describe(c, flags) << ", several slices: plane " << p << " row " << y;
}

// The stages of a YUV -> RGB route: the matrix works at the YUV depth; a
// change of range or depth happens on the YUV planes before it when 8-bit
// YUV goes into packed 8-bit RGB, else on the RGB planes after it.
Agreement CompareRgb(const Case& c, const GuardedFrame& dst, const YuvAt& at, int ds, bool subsampled) {
    Agreement a;
    const int w = int(dst.frame.width), h = int(dst.frame.height), dt = RgbDepth(dst);
    const Coefs k = CoefsOf(c.matrix, c.kr, c.kb);
    const Levels in = LevelsOf(ds, c.src_range, false), out = LevelsOf(dt, c.dst_range, false);
    const bool range_change = ds != dt || in.clip_min != out.clip_min || in.clip_max != out.clip_max;
    const bool yuv_side = range_change && ds == 8 && Is(dst, "BGRA");
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (subsampled && !OneBlock(x - kMargin, x + kMargin, y - kMargin, y + kMargin, w, h)) continue;
            const Yuv s = at(x, y);
            Span yuv[3] = {{s.y, s.y}, {s.u, s.u}, {s.v, s.v}}, rgb[3];
            if (yuv_side) {
                for (int i = 0; i < 3; ++i) yuv[i] = MapLevels(yuv[i], ds, c.src_range, ds, c.dst_range, i > 0);
                YuvToRgbSpans(yuv, ds, c.dst_range, k, rgb);
            } else {
                YuvToRgbSpans(yuv, ds, c.src_range, k, rgb);
                if (range_change)
                    for (Span& v : rgb) v = MapLevels(v, ds, c.src_range, dt, c.dst_range, false);
            }
            const Rgb got = ReadRgb(dst, x, y);
            for (int i = 0; i < 3; ++i)
                a.Add(got.c[i], rgb[i], std::string(1, "RGB"[i]) + " at " + std::to_string(x) + "," + std::to_string(y));
        }
    return a;
}

// The stages of an RGB -> YUV route: the matrix works in the source's range
// at the YUV depth, chroma is downsampled, then the range changes on the YUV
// planes.
Agreement CompareYuv(const Case& c, const GuardedFrame& dst, const RgbAt& at, int d, int hf, int vf) {
    Agreement a;
    const int w = int(dst.frame.width), h = int(dst.frame.height);
    const bool subsampled = hf > 1 || vf > 1;
    const Coefs k = CoefsOf(c.matrix, c.kr, c.kb);
    auto expected = [&](int x, int y, Span yuv[3]) {
        RgbToYuvSpans(at(x, y).c, d, c.src_range, k, yuv);
        if (c.src_range != c.dst_range)
            for (int i = 0; i < 3; ++i) yuv[i] = MapLevels(yuv[i], d, c.src_range, d, c.dst_range, i > 0);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Span yuv[3];
            expected(x, y, yuv);
            a.Add(ReadLuma(dst, x, y), yuv[0], "Y at " + std::to_string(x) + "," + std::to_string(y));
        }
    for (int cy = 0; cy < h / vf; ++cy)
        for (int cx = 0; cx < w / hf; ++cx) {
            const int x = cx * hf, y = cy * vf;
            if (subsampled && !OneBlock(x - kMargin, x + hf - 1 + kMargin, y - kMargin, y + vf - 1 + kMargin, w, h))
                continue;
            Span yuv[3];
            expected(x, y, yuv);
            int u, v;
            ReadChroma(dst, cx, cy, u, v);
            const std::string pos = " at " + std::to_string(cx) + "," + std::to_string(cy);
            a.Add(u, yuv[1], "U" + pos);
            a.Add(v, yuv[2], "V" + pos);
        }
    return a;
}

bool IsRgb(const char* name) { return !std::strcmp(name, "BGRA") || !std::strcmp(name, "R30P"); }

// Converts random content of `c` (block-flat chroma where chroma is
// resampled, which then also runs in several slices) and compares it with
// the model.
Agreement Check(const Case& c, uint32_t flags, int w, int h, uint32_t seed) {
    GuardedFrame src(FC(c.from), uint32_t(w), uint32_t(h)), dst(FC(c.to), uint32_t(w), uint32_t(h));
    EXPECT_TRUE(src.valid && dst.valid) << Describe(c, flags);
    if (!src.valid || !dst.valid) return {};
    const bool to_rgb = IsRgb(c.to);
    int hf, vf;
    ChromaFactors(to_rgb ? src : dst, hf, vf);
    const bool subsampled = hf > 1 || vf > 1;
    YuvAt yuv;
    RgbAt rgb;
    if (to_rgb) {
        yuv = RandomYuv(w, h, YuvDepth(src), c.src_range, !subsampled, seed);
        WriteYuv(src, yuv);
    } else {
        rgb = RandomRgb(w, h, RgbDepth(src), c.src_range, !subsampled, seed);
        WriteRgb(src, rgb);
    }
    dst.Fill(0x5A);
    EXPECT_TRUE(Convert(dst, src, c, flags)) << Describe(c, flags);
    if (subsampled) ExpectSameInSlices(dst, src, c, flags);
    return to_rgb ? CompareRgb(c, dst, yuv, YuvDepth(src), subsampled) : CompareYuv(c, dst, rgb, RgbDepth(src), hf, vf);
}

const uint32_t kVariants[] = {0u, CONFIG_FLAG_FLOATING_POINT};

// Every case in both variants: at least `min_compared` codes compared, none
// further than `tolerance` from the model.
template <size_t N>
void ExpectAgreement(const Case (&cases)[N], int w, int h, long min_compared, int tolerance, uint32_t seed) {
    for (const Case& c : cases)
        for (const uint32_t flags : kVariants) {
            const Agreement a = Check(c, flags, w, h, seed++);
            EXPECT_GE(a.compared, min_compared) << Describe(c, flags);
            EXPECT_LE(a.worst, tolerance) << Describe(c, flags) << ": " << a.where;
        }
}

}  // namespace

// Grey levels of BT.709 short-range NV12 in full-range BGRA: white, black and
// 75 % white (luma 180), with neutral chroma, opaque alpha.
TEST(MatrixTransform, Nv12ShortRangeGreysInFullRangeBgra) {
    const int w = 96, h = 16;
    const int luma[3] = {235, 16, 180}, expected[3] = {255, 0, 191};
    for (const uint32_t flags : kVariants) {
        GuardedFrame src(FC("NV12"), w, h), dst(FC("BGRA"), w, h);
        ASSERT_TRUE(src.valid && dst.valid);
        WriteYuv(src, [&](int x, int) { return Yuv{luma[x / 32], 128, 128}; });
        dst.Fill(0);
        const Case c{"NV12", "BGRA", MATRIX_BT709, SHORT, FULL};
        ASSERT_TRUE(Convert(dst, src, c, flags)) << Describe(c, flags);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = dst.Row(0, y) + 4 * x;
                for (int i = 0; i < 3; ++i)
                    ASSERT_NEAR(p[i], expected[x / 32], 1) << Describe(c, flags) << " at " << x << "," << y;
                ASSERT_EQ(p[3], 255) << Describe(c, flags);
            }
    }
}

// Routes with chroma resampling (and range or depth changes) on block-flat
// chroma: within 2 codes of the model, and the same bytes in several slices.
TEST(MatrixTransform, ResampledRoutesAgreeWithModel) {
    const Case cases[] = {
        {"NV12", "BGRA", MATRIX_BT709, SHORT, FULL},
        {"NV12", "BGRA", MATRIX_BT709, FULL, FULL},
        {"I420", "BGRA", MATRIX_BT709, SHORT, FULL},
        {"I420", "BGRA", MATRIX_SMPTE170M, SHORT, SHORT},
        {"BGRA", "I420", MATRIX_BT709, FULL, SHORT},
        {"BGRA", "I420", MATRIX_BT2020_NCL, FULL, FULL},
        {"BGRA", "NV12", MATRIX_BT709, FULL, SHORT},
        {"BGRA", "NV12", MATRIX_BT470BG, SHORT, SHORT},
        {"P010", "R30P", MATRIX_BT2020_NCL, SHORT, FULL},
        {"P010", "R30P", MATRIX_BT709, SHORT, SHORT},
        {"P010", "R30P", MATRIX_BT709, SHORT_NON_CLIPPED, SHORT_NON_CLIPPED},
        {"v210", "BGRA", MATRIX_BT709, SHORT, FULL},
        {"v210", "BGRA", MATRIX_BT2020_NCL, FULL, FULL},
    };
    ExpectAgreement(cases, 192, 96, 192 * 96 / 4, 2, 1);
}

// 4:4:4 conversions, per-pixel content: every matrix code and custom
// coefficients, full and short ranges, within 1 code of the model.
TEST(MatrixTransform, MatrixCodesAndRangesAgreeWithModel) {
    const Case cases[] = {
        {"YV24", "BGRA", MATRIX_BT709, SHORT, FULL},
        {"YV24", "BGRA", MATRIX_FCC, FULL, FULL},
        {"YV24", "BGRA", MATRIX_BT470BG, SHORT, SHORT},
        {"YV24", "BGRA", MATRIX_SMPTE170M, FULL, SHORT},
        {"YV24", "BGRA", MATRIX_SMPTE240M, SHORT, FULL},
        {"YV24", "BGRA", MATRIX_BT2020_NCL, FULL, FULL},
        {"YV24", "BGRA", MATRIX_BT2020_CL, SHORT, FULL},
        {"YV24", "BGRA", MATRIX_CUSTOM, FULL, FULL, 0.25f, 0.1f},
        {"YV24", "BGRA", MATRIX_CUSTOM, SHORT, FULL, 0.3127f, 0.0421f},
        {"YV24", "BGRA", MATRIX_BT709, SHORT_NON_CLIPPED, SHORT_NON_CLIPPED},
        {"BGRA", "YV24", MATRIX_BT709, FULL, SHORT},
        {"BGRA", "YV24", MATRIX_FCC, FULL, FULL},
        {"BGRA", "YV24", MATRIX_SMPTE170M, SHORT, SHORT},
        {"BGRA", "YV24", MATRIX_SMPTE240M, FULL, SHORT},
        {"BGRA", "YV24", MATRIX_BT2020_NCL, FULL, SHORT},
        {"BGRA", "YV24", MATRIX_BT2020_CL, FULL, FULL},
        {"BGRA", "YV24", MATRIX_CUSTOM, FULL, SHORT, 0.25f, 0.1f},
        {"BGRA", "YV24", MATRIX_CUSTOM, FULL, FULL, 0.1f, 0.6f},
        {"YV24", "BGRA", MATRIX_CUSTOM, FULL, FULL, 0.1f, 0.6f},
        {"YV24", "BGRA", MATRIX_CUSTOM, FULL, FULL, 0.7f, 0.2f},
    };
    ExpectAgreement(cases, 131, 37, 131 * 37 * 3, 1, 100);
}

// The chroma and repacking stages around the matrix have SIMD tiers; the
// result must not depend on them or on the slicing.
TEST(MatrixTransform, SameBytesInEveryTierAndSliceCount) {
    ExpectSameForEveryTierAndSliceCount(FC("NV12"), FC("BGRA"), 202, 66);
    ExpectSameForEveryTierAndSliceCount(FC("BGRA"), FC("I420"), 202, 66);
    ExpectSameForEveryTierAndSliceCount(FC("I420"), FC("BGRA"), 202, 66, nullptr, CONFIG_FLAG_FLOATING_POINT);
    ExpectSameForEveryTierAndSliceCount(FC("P010"), FC("R30P"), 202, 66);
    ExpectSameForEveryTierAndSliceCount(FC("v210"), FC("BGRA"), 202, 66);
    ExpectSameForEveryTierAndSliceCount(FC("BGRA"), FC("NV12"), 202, 66, nullptr, CONFIG_FLAG_FLOATING_POINT);
}
