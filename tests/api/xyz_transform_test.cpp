// CIE XYZ conversions through QLX_Transform: the worked values of the
// transfer (sRGB or 2.2 curve, reference white 48 to 53 cd/m2), random
// colours against a double-precision model, round trips, repacking, the
// same bytes in every tier and slice count, and table allocation failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

// Routes are chosen by flag: 0 is what the failure texts call "fixed", kFloat what they call
// "float". Tests that loop over kVariants expect a result from both, so a new entry here widens
// all of those loops.
constexpr uint32_t kFloat = CONFIG_FLAG_FLOATING_POINT;
constexpr uint32_t kVariants[] = {0u, kFloat};

// ---- sample access: `bpp` bytes per pixel, `off` the sample's byte offset ----

void PutBytes(GuardedFrame& f, int plane, int x, int y, int bpp, int off, int v) {
    // Keeps the low 8 bits of v, so callers may pass values past 255: an alpha of 7 * 37 = 259 is
    // stored as 3.
    f.Row(plane, y)[bpp * x + off] = uint8_t(v);
}
// Writes little-endian byte by byte, which needs no alignment: 1023 becomes FF 03. Bits above 16
// are dropped. For packed formats bpp covers the whole pixel, as in XYZ12 with 6 bytes and offsets
// 0, 2 and 4.
void PutWord(GuardedFrame& f, int plane, int x, int y, int bpp, int off, int v) {
    uint8_t* p = f.Row(plane, y) + bpp * x + off;
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
// Copies the bits with memcpy because the row is a byte buffer; a cast to float* would break
// aliasing and possibly alignment.
void PutFloat(GuardedFrame& f, int plane, int x, int y, int bpp, int off, float v) {
    std::memcpy(f.Row(plane, y) + bpp * x + off, &v, 4);
}
int Byte(const GuardedFrame& f, int plane, int x, int y, int bpp, int off) { return f.Row(plane, y)[bpp * x + off]; }
// Inverse of PutWord. It returns all 16 bits, so stray bits above a 10- or 12-bit code show up as
// a wrong value instead of being masked away.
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
    // Options{} alone means fixed point, sRGB, 48 cd/m2, full range on both sides, BT.709 and one
    // slice; tests set just the fields they vary.
    uint32_t flags = 0;
    int32_t companding = 0;      // 0 sRGB, 1 the 2.2 power law
    float luminance = 48.0f;     // reference white
    int32_t src_range = FULL, dst_range = FULL;
    int32_t matrix = MATRIX_BT709;
    int32_t threads = 0;         // 0: one slice
};

// Turns Options into the library's settings. Tests that keep one handle across calls use it
// directly, without Convert.
qlx_config_s ConfigOf(const Options& s) {
    // Zero threads also sets the flag that disables multithreading, so the count alone is not
    // relied on to get a single slice.
    qlx_config_s c = SyncConfig(s.flags | (s.threads == 0 ? uint32_t(CONFIG_FLAG_DISABLE_MULTITHREADING) : 0u));
    c.srgb_companding = s.companding;
    // 48 goes through index 0 and other values through index 1 with the custom field. The exact
    // float comparison works because 48 is representable and callers pass the literal 48.0f.
    c.reference_white_index = s.luminance == 48.0f ? 0 : 1;
    c.reference_white_custom = s.luminance;
    c.threads_count = s.threads;
    return c;
}

// Convert calls this for source and destination with the same matrix but separate ranges, so a
// test can change range between the two while the matrix stays common.
void FrameColorimetry(qlx_frame_s& f, int32_t range, int32_t matrix) {
    f.colorimetry.matrix_coefficients = matrix;
    f.colorimetry.signal_range = range;
}

::testing::AssertionResult Convert(GuardedFrame& dst, GuardedFrame& src, const Options& s) {
    // The locals are destroyed in reverse order, so the handle goes before the pool and the
    // callbacks it was given. Each Convert call makes its own handle, so no state passes from one
    // conversion to the next through it.
    RecordingCallbacks rec;
    CountingPool pool(2);
    ScopedHandle handle(rec.callbacks());
    if (!handle.h) return ::testing::AssertionFailure() << "no handle";
    FrameColorimetry(src.frame, s.src_range, s.matrix);
    FrameColorimetry(dst.frame, s.dst_range, s.matrix);
    qlx_config_s cfg = ConfigOf(s);
    // The pool is attached just for threaded runs; with threads at 0 the configuration keeps
    // whatever SyncConfig put there.
    if (s.threads > 0) cfg.thread_pool = &pool;
    const int32_t st = QLX_Transform(handle.h, &dst.frame, &src.frame, &cfg);
    if (st != QLX_STATUS_OK) return ::testing::AssertionFailure() << "status " << st << "\n" << to_string(rec.messages());
    // A status of OK is not enough: an error message recorded during the call fails the conversion
    // too, and so do changed guard bytes around either frame, the source included.
    if (rec.Errors()) return ::testing::AssertionFailure() << to_string(rec.messages());
    if (!dst.GuardsIntact() || !src.GuardsIntact()) return ::testing::AssertionFailure() << "guard bytes changed";
    return ::testing::AssertionSuccess();
}

uint32_t FC(int32_t code) { return FourCCOf(code); }

// ---- double-precision model of the transfer ----

const double kRgbToXyz[9] = {0.4124564, 0.3575761, 0.1804375, 0.2126729, 0.7151522,
                             0.0721750, 0.0193339, 0.1191920, 0.9503041};
// Inverse of kRgbToXyz, row-major like it. Its rows sum to about 1.205, 0.948 and 0.909, so equal
// X, Y and Z do not give a grey; the DPX10 test depends on this.
const double kXyzToRgb[9] = {3.2404542, -1.5371385, -0.4985314, -0.9692660, 1.8760108,
                             0.0415560, 0.0556434,  -0.2040259, 1.0572252};

// Code value in 0..1 to linear light. For 128 / 255 = 0.50196 the sRGB branch gives 0.2159 and the
// 2.2 power 0.2195, which is why the expected grey codes of the two curves differ by one.
double Decode(double t, int companding) {
    if (companding) return std::pow(t, 2.2);
    return t <= 0.04045 ? t / 12.92 : std::pow((t + 0.055) / 1.055, 2.4);
}
double Encode(double t, int companding) {
    if (companding) return std::pow(t, 1.0 / 2.2);
    return t <= 0.0031308 ? 12.92 * t : 1.055 * std::pow(t, 1.0 / 2.4) - 0.055;
}

// The fixed-point route: 16-bit decode (trunc(linear x 65535), moved by
// `nudge` units), products of the 2^-15 matrix truncated, the row shifts,
// and the encode table's entry for that index.
void ModelFixedRgbToXyz(const int* rgb, int rgb_max, int xyz_max, const Options& s, int nudge, double out[3]) {
    // Row 0 holds the matrix times 32768 (0.4124564 gives 13515). Rows 1 and 2 hold it times 16384
    // (0.7151522 gives 11717), and kShift doubles their sums to bring all three to the same scale.
    // Changing a row's scale means changing its shift as well.
    static const int kM[9] = {13515, 11717, 5913, 3484, 11717, 1183, 317, 1953, 15570};
    static const int kShift[3] = {0, 1, 1};
    long dec[3];
    // The nudge is applied after truncation and then clamped, so black nudged by -1 stays 0 and
    // full scale nudged by +1 stays 65535.
    for (int k = 0; k < 3; ++k)
        dec[k] = std::clamp(long(std::trunc(Decode(double(rgb[k]) / rgb_max, s.companding) * 65535.0)) + nudge, 0L,
                            65535L);
    // Worked example for white X: 65535 in each channel gives 13514 + 11716 + 5912 = 31142, and
    // (31142 / 32767 * 48 / 52.37) ^ (1 / 2.6) * 255 is 241.8, the expected 242.
    for (int k = 0; k < 3; ++k) {
        long u = 0;
        // Each product is shifted down before the sum, so a row can lose almost three units.
        // Summing first and shifting once would give slightly higher indices and no longer follow
        // this route.
        for (int j = 0; j < 3; ++j) u += (kM[3 * k + j] * dec[j]) >> 16;
        const double i = double(u << kShift[k]);
        // For white the Z row reaches 17837 << 1 = 35674, above 32767, so the ratio can pass 1.
        // The minimum holds the result at the top code, which matters once the reference white is
        // above about 48.1.
        out[k] = std::min(std::pow(i / 32767.0 * s.luminance / 52.37, 1.0 / 2.6) * xyz_max, double(xyz_max));
    }
}

// XYZ codes of `xyz_max` to RGB codes of `rgb_max` (exact, unrounded).
void ModelXyzToRgb(const double xyz[3], int xyz_max, int rgb_max, const Options& s, double out[3]) {
    // Runs the transfer backwards: the 2.6 power undoes the 1 / 2.6 encoding and 52.37 / luminance
    // undoes the white scaling, giving linear XYZ before the matrix.
    double lin[3];
    for (int k = 0; k < 3; ++k) lin[k] = std::pow(xyz[k] / xyz_max, 2.6) * 52.37 / s.luminance;
    for (int k = 0; k < 3; ++k) {
        double l = kXyzToRgb[3 * k] * lin[0] + kXyzToRgb[3 * k + 1] * lin[1] + kXyzToRgb[3 * k + 2] * lin[2];
        // Many XYZ triples lie outside the RGB gamut and give negative or above-one light. The
        // clamp models saturation and keeps Encode away from negative input.
        l = std::clamp(l, 0.0, 1.0);
        out[k] = Encode(l, s.companding) * rgb_max;
    }
}

// The same with the floating-point route's rounding point: the linear value
// becomes an index of the 65,536-step grid, which may land on either
// neighbour; lo .. hi is what the two give (unrounded codes).
void SpanRgbToXyz(const double rgb[3], int rgb_max, int xyz_max, const Options& s, double lo[3], double hi[3]) {
    // RGB codes may be fractional here. The result is a pair of unrounded bounds per component, to
    // which the callers add their own one-code allowance for the final rounding.
    double lin[3];
    for (int k = 0; k < 3; ++k) lin[k] = Decode(rgb[k] / rgb_max, s.companding);
    for (int k = 0; k < 3; ++k) {
        const double l = kRgbToXyz[3 * k] * lin[0] + kRgbToXyz[3 * k + 1] * lin[1] + kRgbToXyz[3 * k + 2] * lin[2];
        // Start values beyond any code, so the first candidate replaces both. If l * 65535 is a
        // whole number, floor and ceil coincide and lo equals hi.
        lo[k] = 1e9, hi[k] = -1e9;
        for (const double i : {std::floor(l * 65535.0), std::ceil(l * 65535.0)}) {
            // The Z row of the matrix sums to 1.08883, so white's index goes past 65535. Its
            // encoded value reaches the top code at a luminance of 52.37 / 1.08883, about 48.1,
            // and the minimum holds it there above that.
            const double v = std::min(std::pow(i / 65535.0 * s.luminance / 52.37, 1.0 / 2.6) * xyz_max, double(xyz_max));
            lo[k] = std::min(lo[k], v), hi[k] = std::max(hi[k], v);
        }
    }
}
void SpanXyzToRgb(const double xyz[3], int xyz_max, int rgb_max, const Options& s, double lo[3], double hi[3]) {
    double lin[3];
    for (int k = 0; k < 3; ++k) lin[k] = std::pow(xyz[k] / xyz_max, 2.6) * 52.37 / s.luminance;
    for (int k = 0; k < 3; ++k) {
        const double l = kXyzToRgb[3 * k] * lin[0] + kXyzToRgb[3 * k + 1] * lin[1] + kXyzToRgb[3 * k + 2] * lin[2];
        // Clamping before the index is formed keeps both neighbours within 0..65535, so Encode
        // sees nothing outside 0..1 and the result needs no cap afterwards.
        const double i = std::clamp(l, 0.0, 1.0) * 65535.0;
        lo[k] = 1e9, hi[k] = -1e9;
        for (const double j : {std::floor(i), std::ceil(i)}) {
            const double v = Encode(j / 65535.0, s.companding) * rgb_max;
            lo[k] = std::min(lo[k], v), hi[k] = std::max(hi[k], v);
        }
    }
}

// ---- worked values ----

struct RgbCase {
    // One uniform colour and the X, Y, Z codes it must give. A setup whose flags are 0 may be run
    // in both variants; see the selection at the top of the test loop.
    const char* what;
    int32_t src, dst;
    int r, g, b;  // codes (for R555 the 5-bit fields)
    Options setup;
    int expected[3];
};

// Fills the whole frame with one colour, so a pixel that comes out different points to its
// position in the row and not to its value.
void WriteRgb(GuardedFrame& f, int32_t code, int r, int g, int b) {
    for (int y = 0; y < int(f.frame.height); ++y)
        for (int x = 0; x < int(f.frame.width); ++x) {
            switch (code) {
            case QLX_FORMAT_BGRA:
                PutBytes(f, 0, x, y, 4, 0, b), PutBytes(f, 0, x, y, 4, 1, g), PutBytes(f, 0, x, y, 4, 2, r);
                // The fourth byte changes from column to column while the colour does not. If it
                // leaked into the result, equal pixels would convert differently.
                PutBytes(f, 0, x, y, 4, 3, x * 37);
                break;
            // Bit 15 lies outside the three 5-bit fields and is set on purpose: white is stored as
            // 0xFFFF, and the expected values hold only if that bit is ignored.
            case QLX_FORMAT_R555: PutWord(f, 0, x, y, 2, 0, (r << 10) | (g << 5) | b | 0x8000); break;
            case QLX_FORMAT_R30P:
            case QLX_FORMAT_R36P:
            case QLX_FORMAT_R48P:
                PutWord(f, 0, x, y, 2, 0, r), PutWord(f, 1, x, y, 2, 0, g), PutWord(f, 2, x, y, 2, 0, b);
                break;
            // FAIL returns from this function alone, which must therefore be void. The caller
            // carries on with a frame that was not filled, but the test is already marked as
            // failed.
            default: FAIL() << "no writer for " << code;
            }
        }
}

// Returns X, Y, Z whatever the layout. The last return serves the planar word formats of 10, 12
// and 16 bits and is also where an unlisted format ends up, so a new packed layout needs its own
// branch.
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
    // Expected values follow from the model. R555 white is below BGRA white because 31 counts as
    // 31 << 3 = 248 out of 255, not as full scale: X drops from 242 to 236.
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
        // Cases with flags 0 run in both variants and must give the same codes in each. A case
        // that asks for floating point, or has an R48P source, runs just in the variant named in
        // its setup.
        const bool both = c.setup.flags == 0 && c.src != QLX_FORMAT_R48P;
        for (const uint32_t variant : kVariants) {
            if (!both && variant != c.setup.flags) continue;
            Options s = c.setup;
            s.flags = variant;
            GuardedFrame src(FC(c.src), 12, 2), dst(FC(c.dst), 12, 2);
            ASSERT_TRUE(src.valid && dst.valid) << c.what;
            WriteRgb(src, c.src, c.r, c.g, c.b);
            ASSERT_TRUE(Convert(dst, src, s)) << c.what;
            // Reads the second row, so a wrong row step shows up too, and checks all 12 columns
            // against the one expected triple.
            for (int x = 0; x < 12; ++x)
                EXPECT_EQ(ReadXyz(dst, c.dst, x, 1), std::vector<int>(c.expected, c.expected + 3))
                    << c.what << (variant ? " float" : " fixed") << " at " << x;
        }
    }
}


// ---- YUV to XYZ ----

void WriteYuv(GuardedFrame& f, int32_t code, double y, double u, double v) {
    // Takes doubles so that one signature serves integer codes and float samples. Integer formats
    // truncate them; VUYA32F stores them as they are, with white at 1.0 and chroma centred on 0.
    for (int r = 0; r < int(f.frame.height); ++r)
        for (int x = 0; x < int(f.frame.width); ++x) {
            switch (code) {
            case QLX_FORMAT_YV24:  // planes Y, V, U
                PutBytes(f, 0, x, r, 1, 0, int(y)), PutBytes(f, 1, x, r, 1, 0, int(v)),
                    PutBytes(f, 2, x, r, 1, 0, int(u));
                break;
            case QLX_FORMAT_VUYA:
                PutBytes(f, 0, x, r, 4, 0, int(v)), PutBytes(f, 0, x, r, 4, 1, int(u));
                // Alpha varies with x here as in WriteRgb, so it must not influence the colour.
                PutBytes(f, 0, x, r, 4, 2, int(y)), PutBytes(f, 0, x, r, 4, 3, 3 * x);
                break;
            case QLX_FORMAT_W412:
                PutWord(f, 0, x, r, 2, 0, int(y)), PutWord(f, 1, x, r, 2, 0, int(v)), PutWord(f, 2, x, r, 2, 0, int(u));
                break;
            case QLX_FORMAT_VUYA32F:
                // Component order in memory is V, U, Y, A at byte offsets 0, 4, 8 and 12. The
                // float alpha is the column number, far outside 0..1 for most columns.
                PutFloat(f, 0, x, r, 16, 0, float(v)), PutFloat(f, 0, x, r, 16, 4, float(u));
                PutFloat(f, 0, x, r, 16, 8, float(y)), PutFloat(f, 0, x, r, 16, 12, float(x));
                break;
            default: FAIL() << "no writer for " << code;
            }
        }
}

// Source values are in the units of the source format: 8- or 12-bit codes, or normalised floats
// for VUYA32F.
struct YuvCase {
    const char* what;
    int32_t src, dst;
    double y, u, v;
    uint32_t variants;  // 1 fixed, 2 float, 3 both
    int32_t range;
    int expected[3];
};

TEST(XyzTransform, YuvWorkedValues) {
    // Grey 1 separates the routes. In fixed point it decodes to 19 of 65535, and the truncated
    // products for X are 3 + 3 + 1 = 7; 7 / 32767 encodes to 9.6, so 10. Without that truncation
    // the same grey gives 10.7, so 11. The float rows also pin clamping: luma above 1 ends as
    // white and NaN as black.
    const YuvCase cases[] = {
        {"black", QLX_FORMAT_YV24, QLX_FORMAT_PLXYZ8, 0, 128, 128, 3, FULL, {0, 0, 0}},
        {"white", QLX_FORMAT_YV24, QLX_FORMAT_PLXYZ8, 255, 128, 128, 3, FULL, {242, 247, 255}},
        {"white XYZ8", QLX_FORMAT_VUYA, QLX_FORMAT_XYZ8, 255, 128, 128, 3, FULL, {242, 247, 255}},
        {"grey 1, float", QLX_FORMAT_YV24, QLX_FORMAT_PLXYZ8, 1, 128, 128, 2, FULL, {11, 11, 11}},
        {"grey 1, fixed", QLX_FORMAT_YV24, QLX_FORMAT_PLXYZ8, 1, 128, 128, 1, FULL, {10, 10, 10}},
        {"W412 white", QLX_FORMAT_W412, QLX_FORMAT_PLXYZ12, 4095, 2048, 2048, 2, FULL, {3883, 3960, 4092}},
        {"VUYA32F white", QLX_FORMAT_VUYA32F, QLX_FORMAT_PLXYZ8, 1.0, 0.0, 0.0, 3, FULL, {242, 247, 255}},
        {"VUYA32F above white", QLX_FORMAT_VUYA32F, QLX_FORMAT_PLXYZ8, 1.01, 0.0, 0.0, 3, FULL, {242, 247, 255}},
        {"VUYA32F far above white", QLX_FORMAT_VUYA32F, QLX_FORMAT_PLXYZ8, 200.0, 0.0, 0.0, 3, FULL, {242, 247, 255}},
        {"VUYA32F NaN luma", QLX_FORMAT_VUYA32F, QLX_FORMAT_PLXYZ8, std::nan(""), 0.0, 0.0, 3, FULL, {0, 0, 0}},
        // Short-range sources reach the colour stage in full range.
        {"short black", QLX_FORMAT_YV24, QLX_FORMAT_PLXYZ8, 16, 128, 128, 3, SHORT, {0, 0, 0}},
        {"short white", QLX_FORMAT_YV24, QLX_FORMAT_PLXYZ8, 235, 128, 128, 3, SHORT, {242, 247, 255}},
        {"short white VUYA", QLX_FORMAT_VUYA, QLX_FORMAT_PLXYZ8, 235, 128, 128, 3, SHORT, {242, 247, 255}},
    };
    for (const YuvCase& c : cases)
        for (int v = 0; v < 2; ++v) {
            // Bit v of the mask belongs to variant v: a mask of 1 runs the fixed pass (v = 0), 2
            // the float pass (v = 1), and 3 both.
            if (!(c.variants & (1u << v))) continue;
            Options s;
            s.flags = v ? kFloat : 0u;
            // Just the source range varies; the destination keeps the default full range, and XYZ
            // white is the same 242, 247, 255 for luma 235 in short range as for 255 in full
            // range.
            s.src_range = c.range;
            GuardedFrame src(FC(c.src), 12, 2), dst(FC(c.dst), 12, 2);
            ASSERT_TRUE(src.valid && dst.valid) << c.what;
            WriteYuv(src, c.src, c.y, c.u, c.v);
            ASSERT_TRUE(Convert(dst, src, s)) << c.what;
            for (int x = 0; x < 12; ++x)
                EXPECT_EQ(ReadXyz(dst, c.dst, x, 1), std::vector<int>(c.expected, c.expected + 3))
                    << c.what << (v ? " float" : " fixed") << " at " << x;
        }
}

// ---- random colours against the model ----

// Every pixel of a random RGB frame (8, 12 or 16 bits) against the model:
// within one code in floating point; fixed point, which works in 2^-15 units
// of linear light, within the codes that quantisation spans.
TEST(XyzTransform, RgbToXyzAgreesWithModel) {
    // The depth sets the range of the random source codes and the divisor that normalises them in
    // the model.
    struct Route {
        int32_t src, dst;
        int depth;
    };
    const Route routes[] = {{QLX_FORMAT_BGRA, QLX_FORMAT_PLXYZ8, 8},
                            {QLX_FORMAT_BGRA, QLX_FORMAT_XYZ8, 8},
                            {QLX_FORMAT_R36P, QLX_FORMAT_XYZ12, 12},
                            {QLX_FORMAT_R48P, QLX_FORMAT_XYZ12, 16}};
    for (const Route& rt : routes)
        for (const uint32_t flags : kVariants)
            for (const int companding : {0, 1})
                for (const float lum : {48.0f, 53.0f}) {
                    Options s;
                    s.flags = flags;
                    s.companding = companding;
                    s.luminance = lum;
                    const int w = 64, h = 8;
                    GuardedFrame src(FC(rt.src), w, h), dst(FC(rt.dst), w, h);
                    ASSERT_TRUE(src.valid && dst.valid);
                    // The seed depends on source format and curve alone, so a failure can be
                    // repeated, and both variants and both luminances see the same pixels.
                    std::mt19937 rng(uint32_t(rt.src * 7 + companding));
                    const int max = (1 << rt.depth) - 1;
                    // Keeps the source codes in R, G, B order, so the model reads what was meant
                    // to be written and not what the frame happens to contain.
                    std::vector<std::array<int, 3>> px(size_t(w * h));
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x) {
                            auto& p = px[size_t(y * w + x)];
                            for (int& v : p) v = int(rng() % uint32_t(max + 1));
                            if (rt.src == QLX_FORMAT_BGRA) {
                                // BGRA stores blue first, so component k (R = 0) goes to byte 2 -
                                // k.
                                for (int k = 0; k < 3; ++k) PutBytes(src, 0, x, y, 4, 2 - k, p[size_t(k)]);
                                PutBytes(src, 0, x, y, 4, 3, 0);
                            } else {
                                for (int k = 0; k < 3; ++k) PutWord(src, k, x, y, 2, 0, p[size_t(k)]);
                            }
                        }
                    ASSERT_TRUE(Convert(dst, src, s));
                    const int xyz_max = rt.dst == QLX_FORMAT_XYZ12 ? 4095 : 255;
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x) {
                            const auto& p = px[size_t(y * w + x)];
                            const double rgb[3] = {double(p[0]), double(p[1]), double(p[2])};
                            // Float: the linear index's span.  Fixed point: the span of
                            // the 16-bit arithmetic when each decoded value may sit one
                            // unit either side.
                            double lo[3], hi[3];
                            // Computed for both variants. In fixed point the loop below can only
                            // widen this span, so the floating-point answer stays acceptable there
                            // as well.
                            SpanRgbToXyz(rgb, max, xyz_max, s, lo, hi);
                            if (!flags) {
                                // A decoded value can differ by one unit between implementations.
                                // All three channels are moved together by -1, 0 or +1 and the
                                // span takes in every outcome, which matters most for dark
                                // colours, where one unit is a large share of the value.
                                for (int e : {-1, 0, 1}) {
                                    double f[3];
                                    ModelFixedRgbToXyz(p.data(), max, xyz_max, s, e, f);
                                    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], f[k]), hi[k] = std::max(hi[k], f[k]);
                                }
                            }
                            const std::vector<int> got = ReadXyz(dst, rt.dst, x, y);
                            for (int k = 0; k < 3; ++k) {
                                // The bounds are unrounded, so one code either side covers
                                // rounding to an integer; 1e-6 absorbs error in the double
                                // arithmetic itself.
                                ASSERT_TRUE(got[size_t(k)] >= lo[k] - 1.0 - 1e-6 && got[size_t(k)] <= hi[k] + 1.0 + 1e-6)
                                    << FormatName(FC(rt.src)) << " -> " << FormatName(FC(rt.dst)) << " flags "
                                    << flags << " curve " << companding << " L " << lum << " at " << x << ","
                                    << y << " component " << k << " got " << got[size_t(k)] << " model " << lo[k]
                                    << " .. " << hi[k];
                            }
                        }
                }
}


// XYZ to RGB against the model: every pixel within one code of the exact
// value (and for BGRA32F within 1/255), whatever the variant flag (the
// conversion runs in floating point).
TEST(XyzTransform, XyzToRgbAgreesWithModel) {
    struct Route {
        int32_t src, dst;
    };
    const Route routes[] = {{QLX_FORMAT_XYZ12, QLX_FORMAT_R48P},
                            {QLX_FORMAT_XYZ12, QLX_FORMAT_R36P},
                            {QLX_FORMAT_PLXYZ8, QLX_FORMAT_BGRA},
                            {QLX_FORMAT_XYZ8, QLX_FORMAT_BGRA},
                            {QLX_FORMAT_PLXYZ8, QLX_FORMAT_BGRA32F}};
    for (const Route& rt : routes)
        for (const int companding : {0, 1})
            for (const float lum : {48.0f, 53.0f}) {
                Options s;
                // The flags stay at 0 here: the test relies on this direction giving
                // floating-point accuracy without being asked for it.
                s.companding = companding;
                s.luminance = lum;
                const int w = 64, h = 8;
                GuardedFrame src(FC(rt.src), w, h), dst(FC(rt.dst), w, h);
                ASSERT_TRUE(src.valid && dst.valid);
                const int xyz_max = rt.src == QLX_FORMAT_XYZ12 ? 4095 : 255;
                std::mt19937 rng(uint32_t(rt.dst + companding));
                std::vector<std::array<int, 3>> px(size_t(w * h));
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        auto& p = px[size_t(y * w + x)];
                        // Near-grey colours (inside the gamut) and random ones.
                        const int base = int(rng() % uint32_t(xyz_max + 1));
                        for (int& v : p)
                            v = (x & 1) ? int(rng() % uint32_t(xyz_max + 1))
                                        : std::clamp(base + int(rng() % 9) - 4, 0, xyz_max);
                        for (int k = 0; k < 3; ++k) {
                            // Exactly one of the three conditions holds for each source format in
                            // the table. The packed layouts step by component inside one pixel,
                            // the planar one by plane.
                            if (rt.src == QLX_FORMAT_PLXYZ8) PutBytes(src, k, x, y, 1, 0, p[size_t(k)]);
                            if (rt.src == QLX_FORMAT_XYZ8) PutBytes(src, 0, x, y, 3, k, p[size_t(k)]);
                            if (rt.src == QLX_FORMAT_XYZ12) PutWord(src, 0, x, y, 6, 2 * k, p[size_t(k)]);
                        }
                    }
                ASSERT_TRUE(Convert(dst, src, s));
                // BGRA32F is also modelled on a 255 scale, since its samples are multiplied by 255
                // before the comparison.
                const int rgb_max = rt.dst == QLX_FORMAT_R48P ? 65535 : rt.dst == QLX_FORMAT_R36P ? 4095 : 255;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const auto& p = px[size_t(y * w + x)];
                        const double xyz[3] = {double(p[0]), double(p[1]), double(p[2])};
                        // Into a deeper target the XYZ codes are widened to its
                        // depth first by the fixed-point depth stage: each may sit a
                        // code of the target's depth either side.
                        const double half = rgb_max > xyz_max ? 1.0 * xyz_max / rgb_max : 0.0;
                        double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
                        // Bits 0 to 2 of the corner number choose the low or high end for X, Y and
                        // Z. The inverse matrix has coefficients of both signs, so the extremes
                        // lie at mixed corners; testing all-low and all-high would miss them.
                        for (int corner = 0; corner < 8; ++corner) {
                            double c[3], l[3], h[3];
                            for (int k = 0; k < 3; ++k)
                                c[k] = std::clamp(xyz[k] + ((corner >> k & 1) ? half : -half), 0.0, double(xyz_max));
                            SpanXyzToRgb(c, xyz_max, rgb_max, s, l, h);
                            for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], l[k]), hi[k] = std::max(hi[k], h[k]);
                        }
                        double got[3];
                        for (int k = 0; k < 3; ++k) {
                            if (rt.dst == QLX_FORMAT_BGRA) got[k] = Byte(dst, 0, x, y, 4, 2 - k);
                            else if (rt.dst == QLX_FORMAT_BGRA32F) got[k] = Float(dst, 0, x, y, 16, 4 * (2 - k)) * 255.0;
                            else got[k] = Word(dst, k, x, y, 2, 0);
                        }
                        for (int k = 0; k < 3; ++k)
                            ASSERT_TRUE(got[k] >= lo[k] - 1.0 - 1e-6 && got[k] <= hi[k] + 1.0 + 1e-6)
                                << FormatName(FC(rt.src)) << " -> " << FormatName(FC(rt.dst)) << " curve " << companding
                                << " L " << lum << " at " << x << "," << y << " component " << k << " got " << got[k]
                                << " model " << lo[k] << " .. " << hi[k];
                        if (rt.dst == QLX_FORMAT_BGRA) {
                            // XYZ has no alpha, so the converter must supply an opaque one: 255
                            // here and 1.0 in the float format.
                            ASSERT_EQ(Byte(dst, 0, x, y, 4, 3), 255);
                        }
                        if (rt.dst == QLX_FORMAT_BGRA32F) {
                            ASSERT_EQ(Float(dst, 0, x, y, 16, 12), 1.0f);
                        }
                    }
            }
}

// DPX10 from PLXYZ10: the fields of one big-endian word, bits 1..0 clear.
TEST(XyzTransform, Dpx10WordFromPlxyz10) {
    GuardedFrame src(FC(QLX_FORMAT_PLXYZ10), 8, 2), dst(FC(QLX_FORMAT_DPX10), 8, 2);
    ASSERT_TRUE(src.valid && dst.valid);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            for (int k = 0; k < 3; ++k) PutWord(src, k, x, y, 2, 0, 1023);
    // Starts from all ones, so the two low bits can be clear only if the conversion wrote them.
    dst.Fill(0xFF);
    ASSERT_TRUE(Convert(dst, src, Options{}));
    // Full-scale X, Y, Z: the R and G sums pass 65535 (1023), B stays below.
    const double xyz[3] = {1023, 1023, 1023};
    double m[3];
    // With X = Y = Z at full scale and 48 cd/m2, linear R is 1.205 * 52.37 / 48 = 1.31 and G 1.03,
    // both clamped to 1. B is 0.992, which encodes to about 1019.
    ModelXyzToRgb(xyz, 1023, 1023, Options{}, m);
    // Checks the premise of the test: B has to stay below the top code, otherwise all three fields
    // would be 1023 and a swapped field order would go unnoticed.
    ASSERT_LT(m[2], 1022.0);
    for (int x = 0; x < 8; ++x) {
        const uint8_t* p = dst.Row(0, 1) + 4 * x;
        EXPECT_EQ((p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]) & 3, 0);
        // The word is assembled most significant byte first, independent of the host's byte order.
        // B sits in bits 31..22, G in 21..12 and R in 11..2.
        const uint32_t w = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        EXPECT_NEAR(double(w >> 22), m[2], 1.0);  // B
        EXPECT_EQ(w >> 12 & 1023u, 1023u);         // G
        EXPECT_EQ(w >> 2 & 1023u, 1023u);          // R
    }
}

// Round trips at the sRGB curve and 48 cd/m2: greys within 2 codes.
TEST(XyzTransform, GreyRoundTrips) {
    struct Trip {
        int32_t rgb, xyz;
        int depth;
    };
    for (const Trip t : {Trip{QLX_FORMAT_BGRA, QLX_FORMAT_PLXYZ8, 8}, Trip{QLX_FORMAT_R36P, QLX_FORMAT_XYZ12, 12}})
        for (const uint32_t flags : {kFloat}) {  // fixed point truncates the darkest greys away
            Options s;
            s.flags = flags;
            // One row of 256 greys. At 8 bits that is each code once; at 12 bits x * 4095 / 255
            // steps by about 16, so x = 20 gives 321.
            const int max = (1 << t.depth) - 1, w = 256;
            GuardedFrame src(FC(t.rgb), w, 1), mid(FC(t.xyz), w, 1), back(FC(t.rgb), w, 1);
            ASSERT_TRUE(src.valid && mid.valid && back.valid);
            for (int x = 0; x < w; ++x) {
                const int g = x * max / (w - 1);
                // For BGRA the fourth byte is written as 255, for R36P each of the three planes
                // gets the same code.
                if (t.depth == 8)
                    for (int k = 0; k < 4; ++k) PutBytes(src, 0, x, 0, 4, k, k == 3 ? 255 : g);
                else
                    for (int k = 0; k < 3; ++k) PutWord(src, k, x, 0, 2, 0, g);
            }
            // The two conversions use separate handles, so the way back cannot profit from
            // anything the way out left in a converter.
            ASSERT_TRUE(Convert(mid, src, s));
            ASSERT_TRUE(Convert(back, mid, s));
            for (int x = 0; x < w; ++x) {
                const int g = x * max / (w - 1);
                // The model of the trip: XYZ rounded to codes, then back.
                const double rgb[3] = {double(g), double(g), double(g)};
                const int xyz_max = t.depth == 8 ? 255 : 4095;
                double xlo[3], xhi[3];
                SpanRgbToXyz(rgb, max, xyz_max, s, xlo, xhi);
                // Either end of each XYZ span, rounded (codes within 0.1 of a
                // half either way), then back with its own span.
                double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
                // The eight corners combine the low and high rounded code of X, Y and Z. The
                // rounding of each component is independent, so a grey can return slightly tinted,
                // and the span has to allow for that.
                for (int corner = 0; corner < 8; ++corner) {
                    double c[3], l[3], h[3];
                    for (int k = 0; k < 3; ++k) c[k] = (corner >> k & 1) ? std::round(xhi[k] + 0.1) : std::round(xlo[k] - 0.1);
                    SpanXyzToRgb(c, xyz_max, max, s, l, h);
                    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], l[k]), hi[k] = std::max(hi[k], h[k]);
                }
                for (int k = 0; k < 3; ++k) {
                    const int v = t.depth == 8 ? Byte(back, 0, x, 0, 4, 2 - k) : Word(back, k, x, 0, 2, 0);
                    // This compares with the model of the whole trip, including the loss from
                    // storing XYZ as integer codes; the check below compares with the original
                    // grey.
                    ASSERT_TRUE(v >= lo[k] - 1 - 1e-6 && v <= hi[k] + 1 + 1e-6)
                        << FormatName(FC(t.rgb)) << " flags " << flags << " grey " << g << " got " << v << " model "
                        << lo[k] << " .. " << hi[k];
                    // Within 2 codes of the grey but where the XYZ codes' own
                    // rounding moves the exact trip further (8-bit grey 215 to
                    // R 212, 12-bit grey 321 to R 318).
                    ASSERT_NEAR(v, g, 3) << FormatName(FC(t.rgb)) << " flags " << flags << " grey " << g;
                }
            }
        }
}

// Repacking keeps every byte, the bits above the 12-bit code included.
TEST(XyzTransform, RepackRoundTripsKeepEveryByte) {
    // Each pair goes packed to planar and back. There is no colour step between two XYZ layouts of
    // equal depth, so exact bytes can be demanded.
    for (const auto& [packed, planar] : {std::pair{QLX_FORMAT_XYZ8, QLX_FORMAT_PLXYZ8},
                                         std::pair{QLX_FORMAT_XYZ12, QLX_FORMAT_PLXYZ12}}) {
        const int w = 37, h = 5;
        GuardedFrame src(FC(packed), w, h), mid(FC(planar), w, h), back(FC(packed), w, h);
        ASSERT_TRUE(src.valid && mid.valid && back.valid);
        // Random bytes, not random codes: in XYZ12 the upper four bits of a word are filled too,
        // and they have to survive both passes.
        src.Randomize(7);
        ASSERT_TRUE(Convert(mid, src, Options{}));
        ASSERT_TRUE(Convert(back, mid, Options{}));
        const int bytes = packed == QLX_FORMAT_XYZ8 ? 1 : 2;
        for (int y = 0; y < h; ++y) {
            // Compares just the pixel bytes of the row, 3 * 37 = 111 for XYZ8 and 222 for XYZ12;
            // padding after them is not part of the promise.
            ASSERT_EQ(std::memcmp(back.Row(0, y), src.Row(0, y), size_t(3 * bytes * w)), 0) << FormatName(FC(packed));
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(std::memcmp(mid.Row(k, y) + bytes * x, src.Row(0, y) + bytes * (3 * x + k), size_t(bytes)),
                              0);
        }
    }
}

// Same bytes for every slice count and tier mask where the tiers agree
// (fixed point from integer RGB and YUV samples to XYZ, repacking); a code
// apart elsewhere, since the SSE tier rounds float ties to even.
TEST(XyzTransform, SameBytesInEverySliceCount) {
    // One route and how closely the tiers have to match on it.
    struct Pair {
        int32_t src, dst;
        bool fixed_exact;         // the fixed-point tiers agree byte for byte
        bool xyz_to_rgb = false;  // float only; compared across tiers in XyzToRgbTiersDifferOnlyByHalfwayRounding
    };
    const Pair pairs[] = {
        {QLX_FORMAT_BGRA, QLX_FORMAT_PLXYZ8, true},     {QLX_FORMAT_R48P, QLX_FORMAT_XYZ12, true},
        {QLX_FORMAT_XYZ12, QLX_FORMAT_R48P, false, true}, {QLX_FORMAT_YV24, QLX_FORMAT_PLXYZ8, true},
        {QLX_FORMAT_PLXYZ8, QLX_FORMAT_YV24, false},    {QLX_FORMAT_W412, QLX_FORMAT_XYZ12, false},
        {QLX_FORMAT_XYZ12, QLX_FORMAT_W412, false},     {QLX_FORMAT_P010, QLX_FORMAT_XYZ12, false},
        {QLX_FORMAT_XYZ12, QLX_FORMAT_NV12, false},     {QLX_FORMAT_VUYA32F, QLX_FORMAT_PLXYZ8, false},
        {QLX_FORMAT_PLXYZ8, QLX_FORMAT_VUYA32F, false}, {QLX_FORMAT_BGRA32F, QLX_FORMAT_PLXYZ8, false},
        {QLX_FORMAT_PLXYZ8, QLX_FORMAT_BGRA32F, false, true}, {QLX_FORMAT_XYZ8, QLX_FORMAT_PLXYZ8, true},
        {QLX_FORMAT_PLXYZ8, QLX_FORMAT_XYZ8, true},
    };
    for (const Pair& p : pairs)
        for (const uint32_t flags : kVariants) {
            SCOPED_TRACE(FormatName(FC(p.src)) + " -> " + FormatName(FC(p.dst)) + (flags ? " float" : " fixed"));
            // Float tiers round ties differently (to even in SSE): a code apart.
            TransformCase c;
            c.flags = flags;
            // The condition groups as (flags || !fixed_exact) ? 1 : 0. Zero tolerance is thus
            // demanded only in the fixed variant of routes marked exact; with kFloat set even
            // those get one code.
            c.tier_tolerance = flags || !p.fixed_exact ? 1 : 0;
            // XYZ to RGB is taken out of the comparison between tiers here, since its differences
            // need a wider bound than one code; a later test measures them.
            c.tiers_agree = !p.xyz_to_rgb;
            ExpectSameForEveryTierAndSliceCount(FC(p.src), FC(p.dst), 40, 64, nullptr, c);
        }
}

// The SSE and the portable tier through QLX_Transform where the SSE kernels
// between YUV and XYZ serve, with YUV sides of BT.709 or BT.2020 in full or
// short range: byte-equal where the tiers agree (fixed point from integer
// YUV samples), a code apart where the SSE tier rounds a float tie to even.
struct YuvSide {
    // Matrix and range given to whichever side of a route is YUV.
    int32_t matrix, range;
};
// SetYuvSide receives nothing but the two frames, so the side travels through this variable. It
// has to be set before the comparison helper is called, as the test loop does for each route.
YuvSide g_yuv_side;
void SetYuvSide(qlx_frame_s* src, qlx_frame_s* dst) {
    for (qlx_frame_s* f : {src, dst}) {
        // Asks the library for the colour family, so the same function works whether YUV is the
        // source or the destination. A frame that is not YUV, or whose query fails, keeps its
        // colorimetry.
        qlx_color_space_base_info_s info{};
        if (QLX_GetColorSpaceBaseInfo(&info, QLX_GetFourCCFromQLXFormat(f->format)) != QLX_STATUS_OK ||
            info.color_family != COLOR_FAMILY_YUV)
            continue;
        f->colorimetry.matrix_coefficients = g_yuv_side.matrix;
        // Primaries follow the matrix so that the description of the frame is consistent: BT.2020
        // with the BT.2020 matrix, BT.709 otherwise.
        f->colorimetry.color_primaries =
            g_yuv_side.matrix == MATRIX_BT2020_NCL ? COLOR_PRIMARIES_BT2020 : COLOR_PRIMARIES_BT709;
        f->colorimetry.signal_range = g_yuv_side.range;
    }
}

TEST(XyzTransform, SseAndPortableTiersAgree) {
    struct Route {
        int32_t src, dst;
        YuvSide side;
        bool fixed_exact;
    };
    const Route routes[] = {
        {QLX_FORMAT_YV24, QLX_FORMAT_PLXYZ8, {MATRIX_BT709, FULL}, true},
        {QLX_FORMAT_YV24, QLX_FORMAT_PLXYZ8, {MATRIX_BT709, SHORT}, true},
        {QLX_FORMAT_PLXYZ8, QLX_FORMAT_YV24, {MATRIX_BT709, FULL}, false},
        {QLX_FORMAT_PLXYZ8, QLX_FORMAT_YV24, {MATRIX_BT709, SHORT}, false},
        {QLX_FORMAT_P010, QLX_FORMAT_XYZ12, {MATRIX_BT2020_NCL, SHORT}, false},
        {QLX_FORMAT_XYZ12, QLX_FORMAT_NV12, {MATRIX_BT709, SHORT}, false},
    };
    for (const Route& r : routes)
        for (const uint32_t flags : kVariants) {
            SCOPED_TRACE(FormatName(FC(r.src)) + " -> " + FormatName(FC(r.dst)) +
                         (r.side.range == SHORT ? " short" : " full") + (flags ? " float" : " fixed"));
            // Must come before the helper runs, because SetYuvSide reads the variable when it is
            // called and not when its address is stored.
            g_yuv_side = r.side;
            TransformCase c;
            c.flags = flags;
            c.frames = &SetYuvSide;
            // Same rule as in the slice-count test: exact bytes only for fixed point on routes
            // marked exact, one code otherwise.
            c.tier_tolerance = flags || !r.fixed_exact ? 1 : 0;
            ExpectSameForEveryTierAndSliceCount(FC(r.src), FC(r.dst), 72, 64, nullptr, c);
        }
}

// A failing allocation while the tables are made: OUT_OF_MEMORY, nothing
// leaks, and the next call converts.
TEST(XyzTransform, TableAllocationFailuresAreReported) {
    bool visited_all = false;
    // Each pass fails a later allocation. If a conversion made five allocations, k = 1..5 would
    // fail in turn and k = 6 would run through and end the loop. The limit of 200 stops a loop
    // that would not finish.
    for (long k = 1; k < 200 && !visited_all; ++k) {
        RecordingCallbacks rec;
        ScopedHandle h(rec.callbacks());
        ASSERT_NE(h.h, nullptr);
        GuardedFrame src(FC(QLX_FORMAT_BGRA), 16, 16), dst(FC(QLX_FORMAT_PLXYZ8), 16, 16);
        src.Randomize(uint32_t(k));
        qlx_config_s c = SyncConfig(CONFIG_FLAG_DISABLE_MULTITHREADING);
        // The count of attempts already includes those made while the handle was created, so the
        // failure is set relative to it and lands inside the conversion.
        rec.fail_at = rec.attempts + k;
        const int32_t st = QLX_Transform(h.h, &dst.frame, &src.frame, &c);
        // Ends the loop only if the call succeeded and the chosen allocation was not reached. A
        // call that returns OK although its allocation failed does not count, and the status check
        // below then reports it.
        visited_all = st == QLX_STATUS_OK && rec.attempts < rec.fail_at;
        if (!visited_all) {
            ASSERT_EQ(st, QLX_STATUS_OUT_OF_MEMORY) << "failing allocation " << k;
            // Removes the injected failure, so the second call on the same handle shows that the
            // failed one left it usable.
            rec.fail_at = 0;
            ASSERT_EQ(QLX_Transform(h.h, &dst.frame, &src.frame, &c), QLX_STATUS_OK) << k;
        }
        // Destroyed by hand because the counters can be compared only once the handle has released
        // its memory. Clearing the pointer keeps ScopedHandle from destroying it a second time.
        QLX_Destroy(h.h);
        h.h = nullptr;
        EXPECT_EQ(rec.allocations, rec.deallocations) << "leak with failure at " << k;
    }
    // Fails if the loop ran into its limit, since the allocations beyond it would then be
    // untested.
    EXPECT_TRUE(visited_all);
}


// XYZ to YUV 4:4:4 against the model: R', G', B' from the XYZ span, then the
// BT.709 weights in the target's range.  Float within one code of the span;
// fixed point rounds R', G', B' to 8-bit codes first (a code more).
TEST(XyzTransform, XyzToYuvAgreesWithModel) {
    // The flags are part of the route, as not every pair is run in both variants.
    struct Route {
        int32_t src, dst;
        int32_t range;
        uint32_t flags;
    };
    const Route routes[] = {{QLX_FORMAT_PLXYZ8, QLX_FORMAT_YV24, FULL, kFloat},
                            {QLX_FORMAT_PLXYZ8, QLX_FORMAT_YV24, FULL, 0},
                            {QLX_FORMAT_PLXYZ8, QLX_FORMAT_YV24, SHORT, kFloat},
                            {QLX_FORMAT_PLXYZ8, QLX_FORMAT_VUYA, FULL, 0},
                            {QLX_FORMAT_XYZ12, QLX_FORMAT_W412, FULL, kFloat}};
    // Green takes the rest, 1 - 0.2126 - 0.0722 = 0.7152.
    const double kr = 0.2126, kb = 0.0722;
    for (const Route& rt : routes) {
        Options s;
        s.flags = rt.flags;
        s.dst_range = rt.range;
        const int w = 64, h = 4;
        GuardedFrame src(FC(rt.src), w, h), dst(FC(rt.dst), w, h);
        ASSERT_TRUE(src.valid && dst.valid);
        // The depth d follows from the XYZ source and serves for the target too, so each route in
        // the table must have equal depths on both sides.
        const int xyz_max = rt.src == QLX_FORMAT_XYZ12 ? 4095 : 255, d = xyz_max == 255 ? 8 : 12;
        const int top = (1 << d) - 1;
        std::mt19937 rng(uint32_t(rt.dst * 3 + rt.range));
        std::vector<std::array<int, 3>> px(size_t(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                auto& p = px[size_t(y * w + x)];
                const int base = int(rng() % uint32_t(xyz_max + 1));
                // Each component stays within 20 codes of a common base, which keeps many of the
                // colours inside the gamut while still giving some chroma.
                for (int& v : p) v = std::clamp(base + int(rng() % 41) - 20, 0, xyz_max);
                for (int k = 0; k < 3; ++k) {
                    if (rt.src == QLX_FORMAT_PLXYZ8) PutBytes(src, k, x, y, 1, 0, p[size_t(k)]);
                    else PutWord(src, 0, x, y, 6, 2 * k, p[size_t(k)]);
                }
            }
        ASSERT_TRUE(Convert(dst, src, s));
        // Scale and offset of luma. Full range at 8 bits uses 255 and 0, short range 219 and 16;
        // for greater depths the short-range pair is shifted left by d - 8.
        const double ys = rt.range == FULL ? top : 219.0 * (1 << (d - 8)), yo = rt.range == FULL ? 0 : 16 << (d - 8);
        // Chroma is centred on half scale, 128 at 8 bits and 2048 at 12, with a scale of 224 codes
        // in short range and the top code in full range.
        const double cs = rt.range == FULL ? top : 224.0 * (1 << (d - 8)), co = double(1 << (d - 1));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto& p = px[size_t(y * w + x)];
                const double xyz[3] = {double(p[0]), double(p[1]), double(p[2])};
                double l[3], hgh[3];
                SpanXyzToRgb(xyz, xyz_max, 1, s, l, hgh);
                double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
                // U and V are differences, so they rise with one component and fall with others.
                // Their extremes sit at mixed corners of the R'G'B' span, hence all eight.
                for (int corner = 0; corner < 8; ++corner) {
                    double c[3];
                    for (int k = 0; k < 3; ++k) c[k] = (corner >> k & 1) ? hgh[k] : l[k];
                    const double Y = kr * c[0] + (1 - kr - kb) * c[1] + kb * c[2];
                    // Dividing by 2 * (1 - kb) = 1.8556 and 2 * (1 - kr) = 1.5748 scales the
                    // differences to -0.5..0.5: pure blue has Y = 0.0722, and 0.9278 / 1.8556 is
                    // 0.5.
                    const double out[3] = {Y * ys + yo, (c[2] - Y) / (2 * (1 - kb)) * cs + co,
                                           (c[0] - Y) / (2 * (1 - kr)) * cs + co};
                    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], out[k]), hi[k] = std::max(hi[k], out[k]);
                }
                int got[3];  // Y, U, V
                if (rt.dst == QLX_FORMAT_VUYA) {
                    // The three layouts are read back into the model's order Y, U, V. In the
                    // planar formats V is plane 1 and U plane 2, so the indices are swapped on
                    // purpose.
                    got[0] = Byte(dst, 0, x, y, 4, 2), got[1] = Byte(dst, 0, x, y, 4, 1), got[2] = Byte(dst, 0, x, y, 4, 0);
                    ASSERT_EQ(Byte(dst, 0, x, y, 4, 3), 255);
                } else if (d == 8) {
                    got[0] = Byte(dst, 0, x, y, 1, 0), got[1] = Byte(dst, 2, x, y, 1, 0), got[2] = Byte(dst, 1, x, y, 1, 0);
                } else {
                    got[0] = Word(dst, 0, x, y, 2, 0), got[1] = Word(dst, 2, x, y, 2, 0), got[2] = Word(dst, 1, x, y, 2, 0);
                }
                const double tol = rt.flags ? 1.0 : 2.0;
                for (int k = 0; k < 3; ++k) {
                    // Limits of a legal code: 16..235 for luma and 16..240 for chroma in short
                    // range, the whole scale in full range.
                    const int cmin = rt.range == FULL ? 0 : 16 << (d - 8);
                    const int cmax = rt.range == FULL ? top : (k ? 240 : 235) << (d - 8);
                    // The clamp matters in full range as well: pure blue gives U = 0.5 * 255 + 128
                    // = 255.5, above the top code of 255, and the converter can only store 255.
                    const double a = std::clamp(lo[k], double(cmin), double(cmax));
                    const double b = std::clamp(hi[k], double(cmin), double(cmax));
                    ASSERT_TRUE(got[k] >= a - tol - 1e-6 && got[k] <= b + tol + 1e-6)
                        << FormatName(FC(rt.src)) << " -> " << FormatName(FC(rt.dst)) << " flags " << rt.flags
                        << " range " << rt.range << " at " << x << "," << y << " component " << k << " got " << got[k]
                        << " model " << a << " .. " << b;
                }
            }
    }
}


// One converter, new settings: the next plan builds its tables anew (grey
// 128 is 134 with the sRGB curve, 135 with 2.2; white's Z saturates at 53).
TEST(XyzTransform, EachPlanBuildsTablesForItsSettings) {
    // A single handle serves all five conversions, unlike in Convert; keeping a table from the
    // previous settings would show up as the previous result.
    RecordingCallbacks rec;
    ScopedHandle h(rec.callbacks());
    ASSERT_NE(h.h, nullptr);
    GuardedFrame src(FC(QLX_FORMAT_BGRA), 8, 2), dst(FC(QLX_FORMAT_PLXYZ8), 8, 2);
    WriteRgb(src, QLX_FORMAT_BGRA, 128, 128, 128);
    struct Step {
        int32_t companding;
        float luminance;
        int y;
    };
    // The third step repeats the first after the curve has changed, so returning to earlier
    // settings is covered as well as leaving them.
    for (const Step st : {Step{0, 48.0f, 137}, Step{1, 48.0f, 138}, Step{0, 48.0f, 137}}) {
        Options o;
        o.companding = st.companding;
        o.luminance = st.luminance;
        qlx_config_s c = ConfigOf(o);
        ASSERT_EQ(QLX_Transform(h.h, &dst.frame, &src.frame, &c), QLX_STATUS_OK);
        // Reads Y from plane 1, where grey 128 is 137 with sRGB and 138 with the 2.2 power.
        EXPECT_EQ(Byte(dst, 1, 3, 1, 1, 0), st.y) << "curve " << st.companding;
    }
    WriteRgb(src, QLX_FORMAT_BGRA, 255, 255, 255);
    // Goes from 53 back to 48 and reads X, which stays below the top code at both luminances and
    // so shows the change: 251, then 242.
    for (const float lum : {53.0f, 48.0f}) {
        Options o;
        o.luminance = lum;
        qlx_config_s c = ConfigOf(o);
        ASSERT_EQ(QLX_Transform(h.h, &dst.frame, &src.frame, &c), QLX_STATUS_OK);
        EXPECT_EQ(Byte(dst, 0, 3, 1, 1, 0), lum == 53.0f ? 251 : 242) << lum;
    }
}

}  // namespace

// ---- SSE against portable where the tiers round halves apart ----

constexpr uint32_t kPortableOnly = CONFIG_FLAG_DISABLE_AVX2 | CONFIG_FLAG_DISABLE_SSE4;

// BGRA32F -> PLXYZ8: a sample whose product with the index scale (255 fixed,
// 65535 float) is exactly k + 0.5 takes index k + 1 in the portable kernels
// and the even neighbour in SSE; every other sample converts alike.  Row 0
// holds such ties, rows 1 and 2 the samples of index k and k + 1; 64 pixels
// per row, all of them SSE pixels when the tier is on.
TEST(XyzTransform, Bgra32fIndexTiesRoundApartOnlyAtHalves) {
    // Without SSE4.1 both runs would use the portable code, and the differences expected at ties
    // could not appear.
    if (!__builtin_cpu_supports("sse4.1")) GTEST_SKIP() << "no SSE4.1";
    constexpr int kW = 64;
    for (const uint32_t flags : kVariants) {
        const float full = flags ? 65535.0f : 255.0f;
        SCOPED_TRACE(flags ? "float" : "fixed");
        GuardedFrame src(FC(QLX_FORMAT_BGRA32F), kW, 3);
        int ks[kW];
        int found = 0;
        for (int x = 0; x < kW; ++x) {
            // Spreads k over the index range: 0 to 189 in steps of 3, or 7 to 64330 in steps of
            // 1021. Both steps are odd, so k alternates between even and odd and both outcomes of
            // rounding to even occur.
            const int k = flags ? 7 + 1021 * x : 3 * x;
            // The float nearest (k + 0.5) / full whose product is exactly k + 0.5, if any.
            float tie = std::nextafter((float(k) + 0.5f) / full, 0.0f);
            // Starts one float below the estimate and walks upwards, at most 16 steps. The product
            // is itself rounded to float, so some k have no sample that gives exactly k + 0.5.
            for (int step = 0; step < 16 && tie * full != float(k) + 0.5f; ++step) tie = std::nextafter(tie, 2.0f);
            if (tie * full != float(k) + 0.5f) tie = float(k) / full;  // no tie here: all rows alike
            else ++found;
            // After the fallback the product is no longer k + 0.5, so -1 is stored and the tie
            // checks skip this column.
            ks[x] = tie * full == float(k) + 0.5f ? k : -1;
            // Row 0 is the tie, row 1 the sample for k and row 2 the one for k + 1. The last two
            // serve as references for what each index encodes to.
            const float row[3] = {tie, float(k) / full, float(k + 1) / full};
            // All components get the same value, so R, G and B round the same way and every output
            // plane can be checked against the same k.
            for (int y = 0; y < 3; ++y)
                for (int c = 0; c < 4; ++c) PutFloat(src, 0, x, y, 16, 4 * c, row[y]);
        }
        // Ensures the test is not hollow: at least 32 of the 64 columns must hold a real tie.
        ASSERT_GE(found, kW / 2);
        GuardedFrame sse(FC(QLX_FORMAT_PLXYZ8), kW, 3), portable(FC(QLX_FORMAT_PLXYZ8), kW, 3);
        Options o;
        o.flags = flags | CONFIG_FLAG_DISABLE_AVX2;
        ASSERT_TRUE(Convert(sse, src, o));
        o.flags = flags | kPortableOnly;
        ASSERT_TRUE(Convert(portable, src, o));
        for (int x = 0; x < kW; ++x)
            for (int p = 0; p < 3; ++p) {
                // The portable results of rows 1 and 2 are the reference. SSE has to match them
                // exactly, which limits any difference to row 0.
                const int at_k = Byte(portable, p, x, 1, 1, 0), at_k1 = Byte(portable, p, x, 2, 1, 0);
                EXPECT_EQ(Byte(sse, p, x, 1, 1, 0), at_k) << x;
                EXPECT_EQ(Byte(sse, p, x, 2, 1, 0), at_k1) << x;
                if (ks[x] < 0) continue;
                EXPECT_EQ(Byte(portable, p, x, 0, 1, 0), at_k1) << "tie at " << ks[x] << ".5";
                // For k = 6 the tie 6.5 goes to 6 in SSE but 7 in portable code; for k = 3 the tie
                // 3.5 goes to 4 in both.
                EXPECT_EQ(Byte(sse, p, x, 0, 1, 0), ks[x] % 2 == 0 ? at_k : at_k1) << "tie at " << ks[x] << ".5";
            }
    }
}

// XYZ -> RGB on random frames: a halfway linear index or output code moves
// a sample by one code of the colour stage's target (XYZ12 -> R48P converts
// to 12 bits, then scales to 16: one 12-bit code is at most 17 words), and
// such samples are rare.
TEST(XyzTransform, XyzToRgbTiersDifferOnlyByHalfwayRounding) {
    if (!__builtin_cpu_supports("sse4.1")) GTEST_SKIP() << "no SSE4.1";
    // The bound is the largest accepted difference between the tiers, in codes of the output
    // format.
    struct Pair {
        int32_t src, dst;
        int bound;
    };
    for (const Pair& p : {Pair{QLX_FORMAT_XYZ12, QLX_FORMAT_R48P, 17}, Pair{QLX_FORMAT_PLXYZ8, QLX_FORMAT_BGRA, 1}}) {
        SCOPED_TRACE(FormatName(FC(p.src)) + " -> " + FormatName(FC(p.dst)));
        constexpr uint32_t kW = 203, kH = 96;  // SSE rows of 200 pixels and a portable tail of 3
        GuardedFrame src(FC(p.src), kW, kH), sse(FC(p.dst), kW, kH), portable(FC(p.dst), kW, kH);
        // The fixed seed gives both tiers the same input on each run, so the share of differing
        // samples is repeatable.
        RandomSamplesInRange(src, 99);
        if (p.src == QLX_FORMAT_XYZ12)  // 12-bit codes in each word
            for (int y = 0; y < int(kH); ++y)
                for (int i = 1; i < src.RowBytes(0); i += 2) src.Row(0, y)[i] &= 0x0F;
        Options o;
        o.flags = CONFIG_FLAG_DISABLE_AVX2;
        ASSERT_TRUE(Convert(sse, src, o));
        o.flags = kPortableOnly;
        ASSERT_TRUE(Convert(portable, src, o));
        const bool words = p.dst == QLX_FORMAT_R48P;
        long samples = 0, apart = 0;
        int worst = 0;
        for (int pl = 0; pl < sse.Planes(); ++pl)
            for (int y = 0; y < int(kH); ++y)
                for (int i = 0; i < sse.RowBytes(pl); i += words ? 2 : 1) {
                    // With x = 0 and one byte per pixel, i is the plain byte offset in the row.
                    // One loop can therefore walk packed and planar layouts, and for BGRA it
                    // includes the alpha bytes.
                    const int a = words ? Word(sse, pl, 0, y, 1, i) : Byte(sse, pl, 0, y, 1, i);
                    const int b = words ? Word(portable, pl, 0, y, 1, i) : Byte(portable, pl, 0, y, 1, i);
                    ++samples;
                    if (a != b) ++apart;
                    worst = std::max(worst, std::abs(a - b));
                }
        // Two separate limits: how far any one sample may move, and below that how many may
        // differ, at most one in 200. A systematic offset of one code would pass the first and
        // fail the second.
        EXPECT_LE(worst, p.bound);
        EXPECT_LE(apart * 200, samples) << apart << " of " << samples << " samples apart";
    }
}
