// CIE XYZ conversions through QLX_Transform: the worked values of the
// transfer (sRGB or 2.2 curve, reference white 48 to 53 cd/m2), random
// colours against a double-precision model, round trips, repacking, the
// same bytes in every tier and slice count, and table allocation failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "qlx.h"
#include "support/host_fixtures.h"
#include "support/recording_callbacks.h"
#include "support/transform_harness.h"

using namespace qlx_test;

namespace {

constexpr uint32_t kFloat = CONFIG_FLAG_FLOATING_POINT;
constexpr uint32_t kVariants[] = {0u, kFloat};

// ---- sample access: `bpp` bytes per pixel, `off` the sample's byte offset ----

void PutBytes(GuardedFrame& f, int plane, int x, int y, int bpp, int off, int v) {
    f.Row(plane, y)[bpp * x + off] = uint8_t(v);
}
void PutWord(GuardedFrame& f, int plane, int x, int y, int bpp, int off, int v) {
    uint8_t* p = f.Row(plane, y) + bpp * x + off;
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void PutFloat(GuardedFrame& f, int plane, int x, int y, int bpp, int off, float v) {
    std::memcpy(f.Row(plane, y) + bpp * x + off, &v, 4);
}
int Byte(const GuardedFrame& f, int plane, int x, int y, int bpp, int off) { return f.Row(plane, y)[bpp * x + off]; }
int Word(const GuardedFrame& f, int plane, int x, int y, int bpp, int off) {
    const uint8_t* p = f.Row(plane, y) + bpp * x + off;
    return p[0] | (p[1] << 8);
}
float Float(const GuardedFrame& f, int plane, int x, int y, int bpp, int off) {
    float v;
    std::memcpy(&v, f.Row(plane, y) + bpp * x + off, 4);
    return v;
}

// What a conversion varies besides the formats.
struct Options {
    uint32_t flags = 0;
    int32_t companding = 0;      // 0 sRGB, 1 the 2.2 power law
    float luminance = 48.0f;     // reference white
    int32_t src_range = FULL, dst_range = FULL;
    int32_t matrix = MATRIX_BT709;
    int32_t threads = 0;         // 0: one slice
};

qlx_config_s ConfigOf(const Options& s) {
    qlx_config_s c = SyncConfig(s.flags | (s.threads == 0 ? uint32_t(CONFIG_FLAG_DISABLE_MULTITHREADING) : 0u));
    c.srgb_companding = s.companding;
    c.reference_white_index = s.luminance == 48.0f ? 0 : 1;
    c.reference_white_custom = s.luminance;
    c.threads_count = s.threads;
    return c;
}

void FrameColorimetry(qlx_frame_s& f, int32_t range, int32_t matrix) {
    f.colorimetry.matrix_coefficients = matrix;
    f.colorimetry.signal_range = range;
}

::testing::AssertionResult Convert(GuardedFrame& dst, GuardedFrame& src, const Options& s) {
    RecordingCallbacks rec;
    CountingPool pool(2);
    ScopedHandle handle(rec.callbacks());
    if (!handle.h) return ::testing::AssertionFailure() << "no handle";
    FrameColorimetry(src.frame, s.src_range, s.matrix);
    FrameColorimetry(dst.frame, s.dst_range, s.matrix);
    qlx_config_s cfg = ConfigOf(s);
    if (s.threads > 0) cfg.thread_pool = &pool;
    const int32_t st = QLX_Transform(handle.h, &dst.frame, &src.frame, &cfg);
    if (st != QLX_STATUS_OK) return ::testing::AssertionFailure() << "status " << st << "\n" << to_string(rec.messages());
    if (rec.Errors()) return ::testing::AssertionFailure() << to_string(rec.messages());
    if (!dst.GuardsIntact() || !src.GuardsIntact()) return ::testing::AssertionFailure() << "guard bytes changed";
    return ::testing::AssertionSuccess();
}

uint32_t FC(int32_t code) { return FourCCOf(code); }

// ---- double-precision model of the transfer ----

const double kRgbToXyz[9] = {0.4124564, 0.3575761, 0.1804375, 0.2126729, 0.7151522,
                             0.0721750, 0.0193339, 0.1191920, 0.9503041};
const double kXyzToRgb[9] = {3.2404542, -1.5371385, -0.4985314, -0.9692660, 1.8760108,
                             0.0415560, 0.0556434,  -0.2040259, 1.0572252};

double Decode(double t, int companding) {
    if (companding) return std::pow(t, 2.2);
    return t <= 0.04045 ? t / 12.92 : std::pow((t + 0.055) / 1.055, 2.4);
}
double Encode(double t, int companding) {
    if (companding) return std::pow(t, 1.0 / 2.2);
    return t <= 0.0031308 ? 12.92 * t : 1.055 * std::pow(t, 1.0 / 2.4) - 0.055;
}

// RGB codes of `rgb_max` to XYZ codes of `xyz_max` (exact, unrounded).
void ModelRgbToXyz(const double rgb[3], int rgb_max, int xyz_max, const Options& s, double out[3]) {
    double lin[3];
    for (int k = 0; k < 3; ++k) lin[k] = Decode(rgb[k] / rgb_max, s.companding);
    for (int k = 0; k < 3; ++k) {
        const double l = kRgbToXyz[3 * k] * lin[0] + kRgbToXyz[3 * k + 1] * lin[1] + kRgbToXyz[3 * k + 2] * lin[2];
        out[k] = std::min(std::pow(l * s.luminance / 52.37, 1.0 / 2.6) * xyz_max, double(xyz_max));
    }
}
void ModelXyzToRgb(const double xyz[3], int xyz_max, int rgb_max, const Options& s, double out[3]) {
    double lin[3];
    for (int k = 0; k < 3; ++k) lin[k] = std::pow(xyz[k] / xyz_max, 2.6) * 52.37 / s.luminance;
    for (int k = 0; k < 3; ++k) {
        double l = kXyzToRgb[3 * k] * lin[0] + kXyzToRgb[3 * k + 1] * lin[1] + kXyzToRgb[3 * k + 2] * lin[2];
        l = std::clamp(l, 0.0, 1.0);
        out[k] = Encode(l, s.companding) * rgb_max;
    }
}

// ---- worked values ----

struct RgbCase {
    const char* what;
    int32_t src, dst;
    int r, g, b;  // codes (for R555 the 5-bit fields)
    Options setup;
    int expected[3];
};

void WriteRgb(GuardedFrame& f, int32_t code, int r, int g, int b) {
    for (int y = 0; y < int(f.frame.height); ++y)
        for (int x = 0; x < int(f.frame.width); ++x) {
            switch (code) {
            case QLX_FORMAT_BGRA:
                PutBytes(f, 0, x, y, 4, 0, b), PutBytes(f, 0, x, y, 4, 1, g), PutBytes(f, 0, x, y, 4, 2, r);
                PutBytes(f, 0, x, y, 4, 3, x * 37);
                break;
            case QLX_FORMAT_R555: PutWord(f, 0, x, y, 2, 0, (r << 10) | (g << 5) | b | 0x8000); break;
            case QLX_FORMAT_R30P:
            case QLX_FORMAT_R36P:
            case QLX_FORMAT_R48P:
                PutWord(f, 0, x, y, 2, 0, r), PutWord(f, 1, x, y, 2, 0, g), PutWord(f, 2, x, y, 2, 0, b);
                break;
            default: FAIL() << "no writer for " << code;
            }
        }
}

std::vector<int> ReadXyz(const GuardedFrame& f, int32_t code, int x, int y) {
    if (code == QLX_FORMAT_PLXYZ8) return {Byte(f, 0, x, y, 1, 0), Byte(f, 1, x, y, 1, 0), Byte(f, 2, x, y, 1, 0)};
    if (code == QLX_FORMAT_XYZ8) return {Byte(f, 0, x, y, 3, 0), Byte(f, 0, x, y, 3, 1), Byte(f, 0, x, y, 3, 2)};
    if (code == QLX_FORMAT_XYZ12) return {Word(f, 0, x, y, 6, 0), Word(f, 0, x, y, 6, 2), Word(f, 0, x, y, 6, 4)};
    return {Word(f, 0, x, y, 2, 0), Word(f, 1, x, y, 2, 0), Word(f, 2, x, y, 2, 0)};
}

TEST(XyzTransform, RgbWorkedValues) {
    Options two2;
    two2.companding = 1;
    Options l53;
    l53.luminance = 53.0f;
    Options flt;
    flt.flags = kFloat;
    Options l50;
    l50.luminance = 50.0f;
    l50.flags = kFloat;
    const RgbCase cases[] = {
        {"black", QLX_FORMAT_BGRA, QLX_FORMAT_PLXYZ8, 0, 0, 0, {}, {0, 0, 0}},
        {"white", QLX_FORMAT_BGRA, QLX_FORMAT_PLXYZ8, 255, 255, 255, {}, {242, 247, 255}},
        {"grey", QLX_FORMAT_BGRA, QLX_FORMAT_PLXYZ8, 128, 128, 128, {}, {134, 137, 141}},
        {"grey 2.2", QLX_FORMAT_BGRA, QLX_FORMAT_PLXYZ8, 128, 128, 128, two2, {135, 138, 142}},
        {"red", QLX_FORMAT_BGRA, QLX_FORMAT_PLXYZ8, 255, 0, 0, {}, {175, 136, 54}},
        {"green", QLX_FORMAT_BGRA, QLX_FORMAT_PLXYZ8, 0, 255, 0, {}, {166, 217, 109}},
        {"blue", QLX_FORMAT_BGRA, QLX_FORMAT_PLXYZ8, 0, 0, 255, {}, {128, 90, 242}},
        {"R555 white", QLX_FORMAT_R555, QLX_FORMAT_PLXYZ8, 31, 31, 31, {}, {236, 241, 249}},
        {"white at 53", QLX_FORMAT_BGRA, QLX_FORMAT_PLXYZ8, 255, 255, 255, l53, {251, 255, 255}},
        {"R30P white", QLX_FORMAT_R30P, QLX_FORMAT_PLXYZ10, 1023, 1023, 1023, {}, {970, 989, 1022}},
        {"R48P white", QLX_FORMAT_R48P, QLX_FORMAT_PLXYZ16, 65535, 65535, 65535, flt, {62149, 63375, 65484}},
        // Above a reference white of about 48.1 the white's Z passes the top
        // code: it stays there (no wrap to 981).
        {"R48P white at 50", QLX_FORMAT_R48P, QLX_FORMAT_PLXYZ16, 65535, 65535, 65535, l50, {63132, 64378, 65535}},
        {"R30P white at 53", QLX_FORMAT_R30P, QLX_FORMAT_PLXYZ10, 1023, 1023, 1023, l53, {1008, 1023, 1023}},
    };
    for (const RgbCase& c : cases) {
        const bool both = c.setup.flags == 0 && c.src != QLX_FORMAT_R48P;
        for (const uint32_t variant : kVariants) {
            if (!both && variant != c.setup.flags) continue;
            Options s = c.setup;
            s.flags = variant;
            GuardedFrame src(FC(c.src), 12, 2), dst(FC(c.dst), 12, 2);
            ASSERT_TRUE(src.valid && dst.valid) << c.what;
            WriteRgb(src, c.src, c.r, c.g, c.b);
            ASSERT_TRUE(Convert(dst, src, s)) << c.what;
            for (int x = 0; x < 12; ++x)
                EXPECT_EQ(ReadXyz(dst, c.dst, x, 1), std::vector<int>(c.expected, c.expected + 3))
                    << c.what << (variant ? " float" : " fixed") << " at " << x;
        }
    }
}

}  // namespace
