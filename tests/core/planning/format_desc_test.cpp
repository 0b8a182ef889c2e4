/*
 * Checks how a format code and a signal range turn into a format description, and what the helpers
 * answer from it. The main test runs a table of expected values through qlx_describe_format with
 * four range arguments, takes the expected limits from limits_of, and then asks for the planar
 * twin. Other tests describe one format, in places change its depths by hand, and call a helper on
 * the result, so they depend on the helpers reading the description and not just its code. One
 * array index means a plane in some fields and a component slot in others.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "core/planning/format_desc.h"
#include "core/planning/format_registry.h"
#include "qlx.h"

using namespace qlx;

namespace {

// These one-letter names hold for the whole unnamed namespace and the tests after it.
// SubsamplingPredicates declares its own struct P, which hides this P inside that test.
constexpr int32_t Y = COMP_Y, U = COMP_U, V = COMP_V, R = COMP_R, G = COMP_G, B = COMP_B, X = COMP_X,
                  Z = COMP_Z, A = COMP_A, UV = COMP_UV, VU = COMP_VU, P = COMP_PACKED, N = COMP_NONE;
// c has to lie within 0 to 31, because shifting a 32-bit value by more, or by a negative amount,
// is undefined.
constexpr uint32_t bit(int32_t c) { return 1u << c; }
// Masks are built from single components. An interleaved chroma plane is therefore mUV, the bits
// of U and V, while its comp entry is the pair code UV or VU.
constexpr uint32_t mYUV = bit(Y) | bit(U) | bit(V), mYUVA = mYUV | bit(A);
constexpr uint32_t mRGB = bit(R) | bit(G) | bit(B), mRGBA = mRGB | bit(A);
// The Y of XYZ reuses COMP_Y, so it has the same bit as luma; the model field is what separates
// the two meanings.
constexpr uint32_t mXYZ = bit(X) | bit(Y) | bit(Z), mUV = bit(U) | bit(V);
constexpr int YUV_ = QLX_MODEL_YUV, RGB_ = QLX_MODEL_RGB, XYZ_ = QLX_MODEL_XYZ;

// One row of the description table: factors of slots 0..2 written as
// vertical * 10 + horizontal; bytes/pixels per plane; depth of the colour
// components; alpha slot of the same depth; expected planar twin code.
struct Row {
    int32_t code;
    int model;
    int interleaved;
    // Indexed by plane, in storage order. Planar YUV is listed as Y, V, U, so plane 1 holds V, and
    // unused planes are N.
    int32_t comp[4];
    int planes;
    // Nonzero just for single packed planes, such as 1 for BGRA, 2 for YUY2, 6 for V210 and 8 for
    // Y41P. Planar formats have 0, and so do those with an interleaved chroma plane, although
    // their interleaved field is 1.
    int group;
    // Left at zero for planar formats and for the luma plane of NV12 and its kin, since a plane
    // with one component is already named by comp.
    uint32_t masks[4];
    // One digit per direction: 12 means 1 vertically and 2 horizontally, and 24 means 2 and 4. The
    // test splits the number with / 10 and % 10, so neither factor may exceed 9.
    int factors[3];
    // A pair of bytes and the pixels they cover, which keeps fractional sizes exact: V210 has 16
    // bytes for 6 pixels and Y41P has 3 bytes for 2. Unused planes have {0, 0}.
    uint8_t bpp[4][2];
    // Expected for plane 0, while the other planes must report 0. V210, with 127, is the one row
    // where it is not zero.
    int align;
    // This is the depth the description reports, which need not follow from the pixel size: R555
    // and R565 take 2 bytes per pixel and are still listed with 8.
    int depth;
    // When set, slot 3 must report the same depth as the colour slots, so Y410 and AR10 are
    // expected to give 10 for alpha. When clear, slot 3 has depth 0.
    bool alpha;
    bool is_float;
    // The expected result of qlx_planar_twin_code. Planar formats mostly name themselves, NV12 and
    // NV21 name YV12, and CLJR names Y41P. YVU9 is planar and still has none.
    int32_t twin;
};

#define PK {P, N, N, N}
#define YVU {Y, V, U, N}
#define YVUA {Y, V, U, A}
#define RGBP {R, G, B, N}
#define RGBA_ {R, G, B, A}
#define XYZP {X, Y, Z, N}
// The first number belongs to slot 0 and the next two to the chroma slots. F420 therefore reads:
// full luma, chroma halved in both directions.
#define F444 {11, 11, 11}
#define F422 {11, 12, 12}
#define F420 {11, 22, 22}
#define B1 {{1, 1}, {1, 1}, {1, 1}, {0, 0}}
#define B2 {{2, 1}, {2, 1}, {2, 1}, {0, 0}}
#define B1A {{1, 1}, {1, 1}, {1, 1}, {1, 1}}
#define B2A {{2, 1}, {2, 1}, {2, 1}, {2, 1}}
// The parameters are bytes and pixels of plane 0; the other three planes are zeroed.
#define ONE(b, p) {{b, p}, {0, 0}, {0, 0}, {0, 0}}
#define YUVC {Y, UV, N, N}
#define YVUC {Y, VU, N, N}
// Just two of the four planes are given. Aggregate initialization sets the rest to {0, 0}, which
// is what unused planes must report. The chroma entry counts a U and V pair as one pixel, so it
// has twice the bytes of luma.
#define SEMI8 {{1, 1}, {2, 1}}
#define SEMI16 {{2, 1}, {4, 1}}
constexpr int32_t NT = QLX_FORMAT_UNKNOWN;  // no planar twin

// clang-format off
const Row kRows[] = {
    // Packed YUV
    {QLX_FORMAT_VUYA, YUV_, 1, PK, 1, 1, {mYUVA}, F444, ONE(4, 1), 0, 8, true, false, NT},
    {QLX_FORMAT_AYUV, YUV_, 1, PK, 1, 1, {mYUVA}, F444, ONE(4, 1), 0, 8, true, false, NT},
    {QLX_FORMAT_Y410, YUV_, 1, PK, 1, 1, {mYUVA}, F444, ONE(4, 1), 0, 10, true, false, NT},
    {QLX_FORMAT_Y416, YUV_, 1, PK, 1, 1, {mYUVA}, F444, ONE(8, 1), 0, 16, true, false, NT},
    {QLX_FORMAT_UYVY, YUV_, 1, PK, 1, 2, {mYUV}, F422, ONE(2, 1), 0, 8, false, false, NT},
    {QLX_FORMAT_YUY2, YUV_, 1, PK, 1, 2, {mYUV}, F422, ONE(2, 1), 0, 8, false, false, NT},
    {QLX_FORMAT_YVYU, YUV_, 1, PK, 1, 2, {mYUV}, F422, ONE(2, 1), 0, 8, false, false, NT},
    {QLX_FORMAT_VYUY, YUV_, 1, PK, 1, 2, {mYUV}, F422, ONE(2, 1), 0, 8, false, false, NT},
    {QLX_FORMAT_Y210, YUV_, 1, PK, 1, 2, {mYUV}, F422, ONE(4, 1), 0, 10, false, false, NT},
    {QLX_FORMAT_Y216, YUV_, 1, PK, 1, 2, {mYUV}, F422, ONE(4, 1), 0, 16, false, false, NT},
    {QLX_FORMAT_V216, YUV_, 1, PK, 1, 2, {mYUV}, F422, ONE(4, 1), 0, 16, false, false, NT},
    {QLX_FORMAT_V210, YUV_, 1, PK, 1, 6, {mYUV}, F422, ONE(16, 6), 127, 10, false, false, NT},
    {QLX_FORMAT_Y41P, YUV_, 1, PK, 1, 8, {mYUV}, {11, 14, 14}, ONE(3, 2), 0, 8, false, false, QLX_FORMAT_Y41P},
    {QLX_FORMAT_CLJR, YUV_, 1, PK, 1, 4, {mYUV}, {11, 14, 14}, ONE(1, 1), 0, 8, false, false, QLX_FORMAT_Y41P},
    {QLX_FORMAT_Y211, YUV_, 1, PK, 1, 4, {mYUV}, {12, 14, 14}, ONE(2, 1), 0, 8, false, false, QLX_FORMAT_Y211},
    {QLX_FORMAT_GRAY, YUV_, 1, PK, 1, 1, {mYUV}, F444, ONE(1, 1), 0, 8, false, false, NT},
    {QLX_FORMAT_Y09, YUV_, 1, PK, 1, 1, {mYUV}, F444, ONE(2, 1), 0, 9, false, false, NT},
    {QLX_FORMAT_Y10, YUV_, 1, PK, 1, 1, {mYUV}, F444, ONE(2, 1), 0, 10, false, false, NT},
    {QLX_FORMAT_Y11, YUV_, 1, PK, 1, 1, {mYUV}, F444, ONE(2, 1), 0, 11, false, false, NT},
    {QLX_FORMAT_Y12, YUV_, 1, PK, 1, 1, {mYUV}, F444, ONE(2, 1), 0, 12, false, false, NT},
    {QLX_FORMAT_Y13, YUV_, 1, PK, 1, 1, {mYUV}, F444, ONE(2, 1), 0, 13, false, false, NT},
    {QLX_FORMAT_Y14, YUV_, 1, PK, 1, 1, {mYUV}, F444, ONE(2, 1), 0, 14, false, false, NT},
    {QLX_FORMAT_Y15, YUV_, 1, PK, 1, 1, {mYUV}, F444, ONE(2, 1), 0, 15, false, false, NT},
    {QLX_FORMAT_Y16, YUV_, 1, PK, 1, 1, {mYUV}, F444, ONE(2, 1), 0, 16, false, false, NT},
    {QLX_FORMAT_VUYA32F, YUV_, 1, PK, 1, 1, {mYUVA}, F444, ONE(16, 1), 0, 16, true, true, NT},
    // Planar YUV
    {QLX_FORMAT_YV24, YUV_, 0, YVU, 3, 0, {}, F444, B1, 0, 8, false, false, QLX_FORMAT_YV24},
    {QLX_FORMAT_W409, YUV_, 0, YVU, 3, 0, {}, F444, B2, 0, 9, false, false, QLX_FORMAT_W409},
    {QLX_FORMAT_W410, YUV_, 0, YVU, 3, 0, {}, F444, B2, 0, 10, false, false, QLX_FORMAT_W410},
    {QLX_FORMAT_W411, YUV_, 0, YVU, 3, 0, {}, F444, B2, 0, 11, false, false, QLX_FORMAT_W411},
    {QLX_FORMAT_W412, YUV_, 0, YVU, 3, 0, {}, F444, B2, 0, 12, false, false, QLX_FORMAT_W412},
    {QLX_FORMAT_W413, YUV_, 0, YVU, 3, 0, {}, F444, B2, 0, 13, false, false, QLX_FORMAT_W413},
    {QLX_FORMAT_W414, YUV_, 0, YVU, 3, 0, {}, F444, B2, 0, 14, false, false, QLX_FORMAT_W414},
    {QLX_FORMAT_W415, YUV_, 0, YVU, 3, 0, {}, F444, B2, 0, 15, false, false, QLX_FORMAT_W415},
    {QLX_FORMAT_W416, YUV_, 0, YVU, 3, 0, {}, F444, B2, 0, 16, false, false, QLX_FORMAT_W416},
    {QLX_FORMAT_YV16, YUV_, 0, YVU, 3, 0, {}, F422, B1, 0, 8, false, false, QLX_FORMAT_YV16},
    {QLX_FORMAT_W209, YUV_, 0, YVU, 3, 0, {}, F422, B2, 0, 9, false, false, QLX_FORMAT_W209},
    {QLX_FORMAT_W210, YUV_, 0, YVU, 3, 0, {}, F422, B2, 0, 10, false, false, QLX_FORMAT_W210},
    {QLX_FORMAT_W211, YUV_, 0, YVU, 3, 0, {}, F422, B2, 0, 11, false, false, QLX_FORMAT_W211},
    {QLX_FORMAT_W212, YUV_, 0, YVU, 3, 0, {}, F422, B2, 0, 12, false, false, QLX_FORMAT_W212},
    {QLX_FORMAT_W213, YUV_, 0, YVU, 3, 0, {}, F422, B2, 0, 13, false, false, QLX_FORMAT_W213},
    {QLX_FORMAT_W214, YUV_, 0, YVU, 3, 0, {}, F422, B2, 0, 14, false, false, QLX_FORMAT_W214},
    {QLX_FORMAT_W215, YUV_, 0, YVU, 3, 0, {}, F422, B2, 0, 15, false, false, QLX_FORMAT_W215},
    {QLX_FORMAT_W216, YUV_, 0, YVU, 3, 0, {}, F422, B2, 0, 16, false, false, QLX_FORMAT_W216},
    {QLX_FORMAT_YV12, YUV_, 0, YVU, 3, 0, {}, F420, B1, 0, 8, false, false, QLX_FORMAT_YV12},
    {QLX_FORMAT_W009, YUV_, 0, YVU, 3, 0, {}, F420, B2, 0, 9, false, false, QLX_FORMAT_W009},
    {QLX_FORMAT_W010, YUV_, 0, YVU, 3, 0, {}, F420, B2, 0, 10, false, false, QLX_FORMAT_W010},
    {QLX_FORMAT_W011, YUV_, 0, YVU, 3, 0, {}, F420, B2, 0, 11, false, false, QLX_FORMAT_W011},
    {QLX_FORMAT_W012, YUV_, 0, YVU, 3, 0, {}, F420, B2, 0, 12, false, false, QLX_FORMAT_W012},
    {QLX_FORMAT_W013, YUV_, 0, YVU, 3, 0, {}, F420, B2, 0, 13, false, false, QLX_FORMAT_W013},
    {QLX_FORMAT_W014, YUV_, 0, YVU, 3, 0, {}, F420, B2, 0, 14, false, false, QLX_FORMAT_W014},
    {QLX_FORMAT_W015, YUV_, 0, YVU, 3, 0, {}, F420, B2, 0, 15, false, false, QLX_FORMAT_W015},
    {QLX_FORMAT_W016, YUV_, 0, YVU, 3, 0, {}, F420, B2, 0, 16, false, false, QLX_FORMAT_W016},
    {QLX_FORMAT_410P, YUV_, 0, YVU, 3, 0, {}, {11, 24, 24}, B1, 0, 8, false, false, QLX_FORMAT_410P},
    {QLX_FORMAT_411P, YUV_, 0, YVU, 3, 0, {}, {11, 14, 14}, B1, 0, 8, false, false, QLX_FORMAT_411P},
    {QLX_FORMAT_211P, YUV_, 0, YVU, 3, 0, {}, {12, 14, 14}, B1, 0, 8, false, false, QLX_FORMAT_211P},
    {QLX_FORMAT_YVU9, YUV_, 0, YVU, 3, 0, {}, {11, 44, 44}, B1, 0, 8, false, false, NT},
    {QLX_FORMAT_PLYUVA8, YUV_, 0, YVUA, 4, 0, {}, F444, B1A, 0, 8, true, false, QLX_FORMAT_PLYUVA8},
    {QLX_FORMAT_PLYUVA10, YUV_, 0, YVUA, 4, 0, {}, F444, B2A, 0, 10, true, false, QLX_FORMAT_PLYUVA10},
    {QLX_FORMAT_PLYUVA16, YUV_, 0, YVUA, 4, 0, {}, F444, B2A, 0, 16, true, false, QLX_FORMAT_PLYUVA16},
    // Luma plane and interleaved chroma plane
    {QLX_FORMAT_NV12, YUV_, 1, YUVC, 2, 0, {0, mUV}, F420, SEMI8, 0, 8, false, false, QLX_FORMAT_YV12},
    {QLX_FORMAT_NV21, YUV_, 1, YVUC, 2, 0, {0, mUV}, F420, SEMI8, 0, 8, false, false, QLX_FORMAT_YV12},
    {QLX_FORMAT_NV24, YUV_, 1, YUVC, 2, 0, {0, mUV}, F444, SEMI8, 0, 8, false, false, NT},
    {QLX_FORMAT_P010, YUV_, 1, YUVC, 2, 0, {0, mUV}, F420, SEMI16, 0, 10, false, false, NT},
    {QLX_FORMAT_P016, YUV_, 1, YUVC, 2, 0, {0, mUV}, F420, SEMI16, 0, 16, false, false, NT},
    {QLX_FORMAT_010P, YUV_, 1, YUVC, 2, 0, {0, mUV}, F420, SEMI16, 0, 10, false, false, NT},
    {QLX_FORMAT_I107, YUV_, 1, YUVC, 2, 0, {0, mUV}, F420, SEMI16, 0, 10, false, false, NT},
    {QLX_FORMAT_P210, YUV_, 1, YUVC, 2, 0, {0, mUV}, F422, SEMI16, 0, 10, false, false, NT},
    {QLX_FORMAT_P216, YUV_, 1, YUVC, 2, 0, {0, mUV}, F422, SEMI16, 0, 16, false, false, NT},
    {QLX_FORMAT_210P, YUV_, 1, YUVC, 2, 0, {0, mUV}, F422, SEMI16, 0, 10, false, false, NT},
    {QLX_FORMAT_I108, YUV_, 1, YUVC, 2, 0, {0, mUV}, F422, SEMI16, 0, 10, false, false, NT},
    // Packed RGB
    {QLX_FORMAT_BGRA, RGB_, 1, PK, 1, 1, {mRGBA}, F444, ONE(4, 1), 0, 8, true, false, NT},
    {QLX_FORMAT_ARGB, RGB_, 1, PK, 1, 1, {mRGBA}, F444, ONE(4, 1), 0, 8, true, false, NT},
    {QLX_FORMAT_RGBA, RGB_, 1, PK, 1, 1, {mRGBA}, F444, ONE(4, 1), 0, 8, true, false, NT},
    {QLX_FORMAT_AR10, RGB_, 1, PK, 1, 1, {mRGBA}, F444, ONE(4, 1), 0, 10, true, false, NT},
    {QLX_FORMAT_AB10, RGB_, 1, PK, 1, 1, {mRGBA}, F444, ONE(4, 1), 0, 10, true, false, NT},
    {QLX_FORMAT_B64A, RGB_, 1, PK, 1, 1, {mRGBA}, F444, ONE(8, 1), 0, 16, true, false, NT},
    {QLX_FORMAT_A64L, RGB_, 1, PK, 1, 1, {mRGBA}, F444, ONE(8, 1), 0, 16, true, false, NT},
    {QLX_FORMAT_R555, RGB_, 1, PK, 1, 1, {mRGB}, F444, ONE(2, 1), 0, 8, false, false, NT},
    {QLX_FORMAT_R565, RGB_, 1, PK, 1, 1, {mRGB}, F444, ONE(2, 1), 0, 8, false, false, NT},
    {QLX_FORMAT_RGB3, RGB_, 1, PK, 1, 1, {mRGB}, F444, ONE(3, 1), 0, 8, false, false, NT},
    {QLX_FORMAT_BGR3, RGB_, 1, PK, 1, 1, {mRGB}, F444, ONE(3, 1), 0, 8, false, false, NT},
    {QLX_FORMAT_BGR4, RGB_, 1, PK, 1, 1, {mRGB}, F444, ONE(4, 1), 0, 8, false, false, NT},
    {QLX_FORMAT_DPX10, RGB_, 1, PK, 1, 1, {mRGB}, F444, ONE(4, 1), 0, 10, false, false, NT},
    {QLX_FORMAT_BGRA32F, RGB_, 1, PK, 1, 1, {mRGBA}, F444, ONE(16, 1), 0, 16, true, true, NT},
    // Planar RGB
    {QLX_FORMAT_R24P, RGB_, 0, RGBP, 3, 0, {}, F444, B1, 0, 8, false, false, QLX_FORMAT_R24P},
    {QLX_FORMAT_R27P, RGB_, 0, RGBP, 3, 0, {}, F444, B2, 0, 9, false, false, QLX_FORMAT_R27P},
    {QLX_FORMAT_R30P, RGB_, 0, RGBP, 3, 0, {}, F444, B2, 0, 10, false, false, QLX_FORMAT_R30P},
    {QLX_FORMAT_R33P, RGB_, 0, RGBP, 3, 0, {}, F444, B2, 0, 11, false, false, QLX_FORMAT_R33P},
    {QLX_FORMAT_R36P, RGB_, 0, RGBP, 3, 0, {}, F444, B2, 0, 12, false, false, QLX_FORMAT_R36P},
    {QLX_FORMAT_R39P, RGB_, 0, RGBP, 3, 0, {}, F444, B2, 0, 13, false, false, QLX_FORMAT_R39P},
    {QLX_FORMAT_R42P, RGB_, 0, RGBP, 3, 0, {}, F444, B2, 0, 14, false, false, QLX_FORMAT_R42P},
    {QLX_FORMAT_R45P, RGB_, 0, RGBP, 3, 0, {}, F444, B2, 0, 15, false, false, QLX_FORMAT_R45P},
    {QLX_FORMAT_R48P, RGB_, 0, RGBP, 3, 0, {}, F444, B2, 0, 16, false, false, QLX_FORMAT_R48P},
    {QLX_FORMAT_PLRGBA8, RGB_, 0, RGBA_, 4, 0, {}, F444, B1A, 0, 8, true, false, QLX_FORMAT_PLRGBA8},
    {QLX_FORMAT_PLRGBA10, RGB_, 0, RGBA_, 4, 0, {}, F444, B2A, 0, 10, true, false, QLX_FORMAT_PLRGBA10},
    {QLX_FORMAT_PLRGBA16, RGB_, 0, RGBA_, 4, 0, {}, F444, B2A, 0, 16, true, false, QLX_FORMAT_PLRGBA16},
    // CIE XYZ
    {QLX_FORMAT_XYZ8, XYZ_, 1, PK, 1, 1, {mXYZ}, F444, ONE(3, 1), 0, 8, false, false, NT},
    {QLX_FORMAT_XYZ12, XYZ_, 1, PK, 1, 1, {mXYZ}, F444, ONE(6, 1), 0, 12, false, false, NT},
    {QLX_FORMAT_PLXYZ8, XYZ_, 0, XYZP, 3, 0, {}, F444, B1, 0, 8, false, false, QLX_FORMAT_PLXYZ8},
    {QLX_FORMAT_PLXYZ9, XYZ_, 0, XYZP, 3, 0, {}, F444, B2, 0, 9, false, false, QLX_FORMAT_PLXYZ9},
    {QLX_FORMAT_PLXYZ10, XYZ_, 0, XYZP, 3, 0, {}, F444, B2, 0, 10, false, false, QLX_FORMAT_PLXYZ10},
    {QLX_FORMAT_PLXYZ11, XYZ_, 0, XYZP, 3, 0, {}, F444, B2, 0, 11, false, false, QLX_FORMAT_PLXYZ11},
    {QLX_FORMAT_PLXYZ12, XYZ_, 0, XYZP, 3, 0, {}, F444, B2, 0, 12, false, false, QLX_FORMAT_PLXYZ12},
    {QLX_FORMAT_PLXYZ13, XYZ_, 0, XYZP, 3, 0, {}, F444, B2, 0, 13, false, false, QLX_FORMAT_PLXYZ13},
    {QLX_FORMAT_PLXYZ14, XYZ_, 0, XYZP, 3, 0, {}, F444, B2, 0, 14, false, false, QLX_FORMAT_PLXYZ14},
    {QLX_FORMAT_PLXYZ15, XYZ_, 0, XYZP, 3, 0, {}, F444, B2, 0, 15, false, false, QLX_FORMAT_PLXYZ15},
    {QLX_FORMAT_PLXYZ16, XYZ_, 0, XYZP, 3, 0, {}, F444, B2, 0, 16, false, false, QLX_FORMAT_PLXYZ16},
};
// clang-format on

// The signal-range limits of one component, straight from their definition.
struct Limits {
    // The order matters, because limits_of returns these as plain brace lists. black and white are
    // the nominal levels, and the clip pair is the span that values are held to.
    int32_t black, white, clip_min, clip_max;
};
// Computes the expected limits apart from the code under test. chroma selects the 240 white level
// over 235, and alpha overrides the range argument.
Limits limits_of(int depth, int range, bool chroma, bool alpha) {
    // A component that is not there has depth 0 and must report zeros. Without this exit, full
    // range would also give 0, but the short range path would not.
    if (depth == 0) return {0, 0, 0, 0};
    const int32_t full = (1 << depth) - 1;
    // Alpha takes the full span whatever the range: 8-bit alpha is 0 to 255 even in SHORT.
    if (alpha || range == FULL) return {0, full, 0, full};
    int32_t black, white;
    if (depth >= 8) {
        // The 8-bit levels are shifted up to the depth. At 10 bits, 16 becomes 64, 235 becomes 940
        // and 240 becomes 960.
        black = 16 << (depth - 8);
        white = (chroma ? 240 : 235) << (depth - 8);
    } else {
        const int s = 8 - depth;
        black = 16 >> s;
        white = (1 << depth) - ((chroma ? 15 : 20) >> s) - 1;
    }
    // SHORT clips to the nominal levels. The last return keeps the same black and white but lets
    // values use the whole span, so 10-bit luma has levels 64 and 940 and clips at 0 and 1023.
    if (range == SHORT) return {black, white, black, white};
    return {black, white, 0, full};  // SHORT_NON_CLIPPED, and 0 alike
}

std::string name_of(int32_t code) { return "code " + std::to_string(code); }

}  // namespace

TEST(FormatDesc, EveryCodeMatchesTheDescriptionTable) {
    // Serves two checks: a code entered twice in the table fails at the insert, and a grid code
    // missing from the table fails in the loop at the end.
    std::set<int32_t> listed;
    for (const Row& r : kRows) {
        SCOPED_TRACE(name_of(r.code));
        ASSERT_TRUE(listed.insert(r.code).second);
        for (int range : {0, int(FULL), int(SHORT), int(SHORT_NON_CLIPPED)}) {
            qlx_format_desc_t d;
            // The filler makes a field that the call forgets to write differ from its expected
            // value. This matters most for the many fields expected to be zero, which a cleared
            // struct would hide.
            std::memset(&d, 0x5A, sizeof d);
            ASSERT_EQ(qlx_describe_format(&d, r.code, range), QLX_STATUS_OK);
            EXPECT_EQ(d.code, r.code);
            EXPECT_EQ(d.model, r.model);
            EXPECT_EQ(d.interleaved, r.interleaved);
            EXPECT_EQ(d.plane_count, r.planes);
            EXPECT_EQ(d.group, r.group);
            EXPECT_EQ(d.is_float, r.is_float ? 1 : 0);
            // j is a plane for comp, masks, bpp, align, widths and heights, and a component slot
            // for factors, depth and the limits. In NV12 slot 2 is thus checked although there is
            // no third plane.
            for (int j = 0; j < 4; ++j) {
                EXPECT_EQ(d.comp[j], r.comp[j]) << "plane " << j;
                EXPECT_EQ(d.masks[j], r.masks[j]) << "plane " << j;
                EXPECT_EQ(d.bpp[j][0], r.bpp[j][0]) << "plane " << j;
                EXPECT_EQ(d.bpp[j][1], r.bpp[j][1]) << "plane " << j;
                EXPECT_EQ(d.align[j], j == 0 ? r.align : 0) << "plane " << j;
                // A description comes without a frame size, so both sizes must be written as 0 and
                // not left as they were.
                EXPECT_EQ(d.widths[j], 0);
                EXPECT_EQ(d.heights[j], 0);
                // Slot 3 must report factors of 1 by 1 even for formats without alpha.
                const int fv = j < 3 ? r.factors[j] / 10 : 1, fh = j < 3 ? r.factors[j] % 10 : 1;
                EXPECT_EQ(d.factors[j][0], fv) << "slot " << j;
                EXPECT_EQ(d.factors[j][1], fh) << "slot " << j;
                const int depth = j < 3 ? r.depth : (r.alpha ? r.depth : 0);
                EXPECT_EQ(d.depth[j], depth) << "slot " << j;
                // Just slots 1 and 2 of the YUV model are chroma-type. For RGB and XYZ the same
                // slots use the 235 white level.
                const Limits l = limits_of(depth, range, r.model == YUV_ && (j == 1 || j == 2), j == 3);
                EXPECT_EQ(d.black[j], l.black) << "slot " << j << " range " << range;
                EXPECT_EQ(d.white[j], l.white) << "slot " << j << " range " << range;
                EXPECT_EQ(d.clip_min[j], l.clip_min) << "slot " << j << " range " << range;
                EXPECT_EQ(d.clip_max[j], l.clip_max) << "slot " << j << " range " << range;
            }
            // The twin is asked for in each of the four ranges and must come out the same, since
            // it does not depend on the limits.
            EXPECT_EQ(qlx_planar_twin_code(&d), r.twin);
        }
    }
    // Every code the grid knows is described, apart from 52 and 106.
    for (int32_t c = 0; c < QLX_GRID_CODES; ++c) {
        if (c == QLX_FORMAT_NONE || c == QLX_FORMAT_UNKNOWN) continue;
        EXPECT_TRUE(listed.count(c)) << name_of(c);
    }
}

TEST(FormatDesc, CodesWithoutDescriptionWriteOnlyTheCode) {
    // Besides the two named codes, these are values above the described ones and a negative one,
    // so the lookup has to check both ends before it uses the code as an index.
    for (int32_t code : {int32_t(QLX_FORMAT_NONE), int32_t(QLX_FORMAT_UNKNOWN), 109, 1000, -1}) {
        qlx_format_desc_t d, before;
        std::memset(&d, 0x5A, sizeof d);
        before = d;
        EXPECT_EQ(qlx_describe_format(&d, code, FULL), QLX_STATUS_INVALID_ARGUMENT) << code;
        // The rejected code is still stored, even though the call reports an error.
        EXPECT_EQ(d.code, code);
        // Compares the bytes after code with the filler. This relies on code being the first
        // member: a field placed before it would shift the compared range.
        EXPECT_EQ(std::memcmp(reinterpret_cast<char*>(&d) + sizeof d.code,
                              reinterpret_cast<char*>(&before) + sizeof d.code, sizeof d - sizeof d.code),
                  0)
            << code;
    }
}

// Here the limits are written out as numbers, so a mistake shared by limits_of and the code under
// test would still be caught.
TEST(FormatDesc, LimitExamples) {
    qlx_format_desc_t d;
    ASSERT_EQ(qlx_describe_format(&d, QLX_FORMAT_YUY2, SHORT), 0);
    EXPECT_EQ(d.black[0], 16);
    EXPECT_EQ(d.black[1], 16);
    EXPECT_EQ(d.black[2], 16);
    EXPECT_EQ(d.white[0], 235);
    EXPECT_EQ(d.white[1], 240);
    EXPECT_EQ(d.white[2], 240);
    // YUY2 has no alpha, and depth 0 is how a description says so.
    EXPECT_EQ(d.depth[3], 0);
    ASSERT_EQ(qlx_describe_format(&d, QLX_FORMAT_YUY2, FULL), 0);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(d.black[j], 0);
        EXPECT_EQ(d.white[j], 255);
    }
    ASSERT_EQ(qlx_describe_format(&d, QLX_FORMAT_VUYA, SHORT), 0);
    // Slot 3 of VUYA keeps 0 to 255, although SHORT was asked for and the colour slots are
    // narrowed.
    EXPECT_EQ(d.black[3], 0);
    EXPECT_EQ(d.white[3], 255);
    EXPECT_EQ(d.clip_max[3], 255);
    ASSERT_EQ(qlx_describe_format(&d, QLX_FORMAT_W410, SHORT_NON_CLIPPED), 0);
    EXPECT_EQ(d.black[0], 64);
    EXPECT_EQ(d.white[0], 940);
    EXPECT_EQ(d.white[1], 960);
    EXPECT_EQ(d.clip_min[0], 0);
    EXPECT_EQ(d.clip_max[0], 1023);
    ASSERT_EQ(qlx_describe_format(&d, QLX_FORMAT_W416, SHORT), 0);
    // 16-bit levels are the 8-bit ones times 256: 4096 for black, 60160 for luma white and 61440
    // for chroma white.
    EXPECT_EQ(d.black[0], 16 * 256);
    EXPECT_EQ(d.white[0], 235 * 256);
    EXPECT_EQ(d.white[2], 240 * 256);
    EXPECT_EQ(d.clip_max[2], 240 * 256);
    // R, G, B and X, Y, Z are luma-type.
    ASSERT_EQ(qlx_describe_format(&d, QLX_FORMAT_R30P, SHORT), 0);
    // Slot 1 is G here, so its white is 235 * 4 = 940; in a 10-bit YUV format the same slot would
    // have 960.
    EXPECT_EQ(d.white[1], 940);
    ASSERT_EQ(qlx_describe_format(&d, QLX_FORMAT_PLXYZ8, SHORT), 0);
    EXPECT_EQ(d.white[2], 235);
    // The range argument 0 counts as short range without clipping.
    ASSERT_EQ(qlx_describe_format(&d, QLX_FORMAT_YV12, AUTO), 0);
    EXPECT_EQ(d.white[0], 235);
    EXPECT_EQ(d.clip_max[0], 255);
}

TEST(FormatDesc, ShortRangeLimits) {
    int32_t black[3], white[3];
    // The argument after the arrays picks the type of slots 1 and 2: 0 makes them chroma-type, 1
    // luma-type. The last three arguments are the depths of the slots.
    qlx_short_range_limits(black, white, 0, 10, 10, 10);
    EXPECT_EQ(black[0], 64);
    EXPECT_EQ(white[0], 940);
    EXPECT_EQ(white[1], 960);
    EXPECT_EQ(white[2], 960);
    // With luma-type slots and mixed depths, each slot scales by itself: 16 << 4 = 256 and 235 <<
    // 4 = 3760 at 12 bits, and 235 * 256 at 16 bits.
    qlx_short_range_limits(black, white, 1, 8, 12, 16);
    EXPECT_EQ(white[0], 235);
    EXPECT_EQ(black[1], 256);
    EXPECT_EQ(white[1], 3760);
    EXPECT_EQ(white[2], 235 * 256);
    // Below 8 bits: black 16 >> (8 - d), white 2^d - (20 or 15 >> (8 - d)) - 1.
    qlx_short_range_limits(black, white, 0, 5, 6, 5);
    // For 5 bits the shift is 3: black is 16 >> 3 = 2, luma white is 32 - (20 >> 3) - 1 = 29, and
    // chroma white is 32 - (15 >> 3) - 1 = 30.
    EXPECT_EQ(black[0], 2);
    EXPECT_EQ(white[0], 29);
    EXPECT_EQ(black[1], 4);
    // For 6 bits the shift is 2, and chroma white is 64 - (15 >> 2) - 1 = 60.
    EXPECT_EQ(white[1], 60);
    EXPECT_EQ(white[2], 30);
}

TEST(FormatDesc, SetRangeLimitsAndRangeClass) {
    qlx_format_desc_t d;
    ASSERT_EQ(qlx_describe_format(&d, QLX_FORMAT_W410, FULL), 0);
    // The code still says W410, but the limits must follow the depth stored now: at 16 bits, black
    // becomes 16 * 256 = 4096 and the upper clip 235 * 256.
    d.depth[0] = 16;
    qlx_set_range_limits(&d, SHORT, 0);
    EXPECT_EQ(d.black[0], 4096);
    EXPECT_EQ(d.clip_max[0], 235 * 256);
    EXPECT_EQ(d.clip_max[1], 1023);  // other components untouched
    // An index of -1 updates all components. Slot 3 stays at 0, because its depth is 0.
    qlx_set_range_limits(&d, SHORT, -1);
    EXPECT_EQ(d.clip_max[1], 960);
    EXPECT_EQ(d.clip_max[2], 960);
    EXPECT_EQ(d.clip_max[3], 0);

    // The interleaved chroma plane holds chroma-type components.
    ASSERT_EQ(qlx_describe_format(&d, QLX_FORMAT_NV12, FULL), 0);
    // The index names a plane and not a slot: plane 1 of NV12 holds U and V, so both slots 1 and 2
    // change while luma keeps 255.
    qlx_set_range_limits(&d, SHORT, 1);
    EXPECT_EQ(d.clip_max[0], 255);
    EXPECT_EQ(d.clip_max[1], 240);
    EXPECT_EQ(d.clip_max[2], 240);

    qlx_format_desc_t a, b;
    qlx_describe_format(&a, QLX_FORMAT_P216, FULL);
    qlx_describe_format(&b, QLX_FORMAT_P210, FULL);
    // Different depths alone do not count as a different class: 16-bit and 10-bit full range both
    // begin at 0.
    EXPECT_EQ(qlx_range_class_differs(&a, &b), 0);
    qlx_describe_format(&a, QLX_FORMAT_P216, SHORT);
    qlx_describe_format(&b, QLX_FORMAT_P210, SHORT);
    EXPECT_EQ(qlx_range_class_differs(&a, &b), 1);  // black 4096 against 64
    qlx_describe_format(&a, QLX_FORMAT_P216, SHORT_NON_CLIPPED);
    qlx_describe_format(&b, QLX_FORMAT_P210, FULL);
    // The nominal blacks are 4096 and 0 here, yet the class is the same, as both sides may use
    // their whole span.
    EXPECT_EQ(qlx_range_class_differs(&a, &b), 0);
    qlx_describe_format(&a, QLX_FORMAT_YV12, SHORT);
    qlx_describe_format(&b, QLX_FORMAT_YV12, SHORT_NON_CLIPPED);
    // The reverse case: nominal black and white are equal on both sides, but one clips to 16 to
    // 235 and the other to 0 to 255.
    EXPECT_EQ(qlx_range_class_differs(&a, &b), 1);
    // Only components present on both sides count: VUYA's alpha against YV24.
    qlx_describe_format(&a, QLX_FORMAT_VUYA, FULL);
    qlx_describe_format(&b, QLX_FORMAT_YV24, FULL);
    EXPECT_EQ(qlx_range_class_differs(&a, &b), 0);
}

TEST(FormatDesc, PlanarTwinsAndAlphaTwins) {
    // Interleaved 4:4:4 with 5- and 6-bit depths.
    qlx_format_desc_t d;
    qlx_describe_format(&d, QLX_FORMAT_BGR3, FULL);
    const uint8_t depths[3][3] = {{5, 5, 5}, {5, 6, 5}, {5, 6, 6}};
    const int32_t twins[3] = {QLX_FORMAT_R555, QLX_FORMAT_R565, QLX_FORMAT_CLJR};
    for (int i = 0; i < 3; ++i) {
        // Overwrites just the first three depths, and alpha stays at 0. BGR3 as described, with 8
        // bits, has no twin; the low depths are what lead to one.
        std::memcpy(d.depth, depths[i], 3);
        EXPECT_EQ(qlx_planar_twin_code(&d), twins[i]);
    }
    // Mixed depths have no twin; an alpha slot turns 4:4:4 into the alpha layout.
    qlx_describe_format(&d, QLX_FORMAT_W010, FULL);
    // Slots 0 and 2 keep 10 bits, so the depths are now 10, 16 and 10, which fits none of the
    // planar 4:2:0 formats.
    d.depth[1] = 16;
    EXPECT_EQ(qlx_planar_twin_code(&d), QLX_FORMAT_UNKNOWN);
    qlx_describe_format(&d, QLX_FORMAT_YV24, FULL);
    d.depth[3] = 8;
    EXPECT_EQ(qlx_planar_twin_code(&d), QLX_FORMAT_PLYUVA8);
    qlx_describe_format(&d, QLX_FORMAT_R33P, FULL);
    d.depth[3] = 11;
    // The table has no 11-bit RGB layout with alpha, so the answer stays R33P in spite of the
    // alpha slot.
    EXPECT_EQ(qlx_planar_twin_code(&d), QLX_FORMAT_R33P);

    struct Twin {
        int32_t from, to;
    };
    // Depths go up to the next one that has an alpha layout: 9 becomes 10, and 11 to 15 become 16.
    // R33P to R45P are absent on purpose of the check: qlx_alpha_twin must return them unchanged,
    // while W411 to W415 do change.
    const Twin alpha_twins[] = {
        {QLX_FORMAT_YV24, QLX_FORMAT_PLYUVA8},   {QLX_FORMAT_W409, QLX_FORMAT_PLYUVA10},
        {QLX_FORMAT_W410, QLX_FORMAT_PLYUVA10},  {QLX_FORMAT_W411, QLX_FORMAT_PLYUVA16},
        {QLX_FORMAT_W412, QLX_FORMAT_PLYUVA16},  {QLX_FORMAT_W413, QLX_FORMAT_PLYUVA16},
        {QLX_FORMAT_W414, QLX_FORMAT_PLYUVA16},  {QLX_FORMAT_W415, QLX_FORMAT_PLYUVA16},
        {QLX_FORMAT_W416, QLX_FORMAT_PLYUVA16},  {QLX_FORMAT_R24P, QLX_FORMAT_PLRGBA8},
        {QLX_FORMAT_R27P, QLX_FORMAT_PLRGBA10},  {QLX_FORMAT_R30P, QLX_FORMAT_PLRGBA10},
        {QLX_FORMAT_R48P, QLX_FORMAT_PLRGBA16},
    };
    // Starts one below the grid and ends one past it, so values outside are expected back
    // unchanged, just like codes without an entry. PLYUVA8 is such a code and maps to itself.
    for (int32_t c = -1; c <= QLX_GRID_CODES; ++c) {
        int32_t expect = c;
        for (const Twin& t : alpha_twins)
            if (t.from == c) expect = t.to;
        EXPECT_EQ(qlx_alpha_twin(c), expect) << name_of(c);
    }
}

TEST(FormatDesc, SubsamplingPredicates) {
    struct P {
        int32_t code;
        bool s444, s422, s420, s411, s410, s211;
    };
    // Each format fits one predicate, except YVU9, whose chroma factors of 4 by 4 fit none. 411P
    // and Y211 have the same chroma factors and differ in luma, which Y211 halves horizontally.
    const P cases[] = {
        {QLX_FORMAT_YV24, 1, 0, 0, 0, 0, 0}, {QLX_FORMAT_YUY2, 0, 1, 0, 0, 0, 0}, {QLX_FORMAT_NV12, 0, 0, 1, 0, 0, 0},
        {QLX_FORMAT_411P, 0, 0, 0, 1, 0, 0}, {QLX_FORMAT_410P, 0, 0, 0, 0, 1, 0}, {QLX_FORMAT_Y211, 0, 0, 0, 0, 0, 1},
        {QLX_FORMAT_YVU9, 0, 0, 0, 0, 0, 0},
    };
    for (const P& p : cases) {
        qlx_format_desc_t d;
        qlx_describe_format(&d, p.code, FULL);
        // The comparison with a bool accepts just 0 or 1, so a predicate that returned some other
        // nonzero value would fail.
        EXPECT_EQ(qlx_is_444(&d), p.s444) << name_of(p.code);
        EXPECT_EQ(qlx_is_422(&d), p.s422) << name_of(p.code);
        EXPECT_EQ(qlx_is_420(&d), p.s420) << name_of(p.code);
        EXPECT_EQ(qlx_is_411(&d), p.s411) << name_of(p.code);
        EXPECT_EQ(qlx_is_410(&d), p.s410) << name_of(p.code);
        EXPECT_EQ(qlx_is_211(&d), p.s211) << name_of(p.code);
    }
}
