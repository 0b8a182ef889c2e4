/*
 * Resolves a FOURCC to a format code, a public descriptor and a plane layout, and fills frame
 * records from the result. kFormats holds the main entry of a code, while kAliases adds FOURCCs
 * that reuse a code with their own layout or plane order. Tables merges both, in the order of
 * kRowOrder, into rows that are built once on first use, and lookups by FOURCC search those rows
 * through find_row. QLX_GetFrameColorSpaceInfo computes pitches and offsets in the FOURCC's own
 * plane order; QLX_InitFrameBuffer turns them into pointers, and QLX_InitFrame moves the planes
 * into library order.
 */
#include "core/planning/format_registry.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace qlx {
namespace {

enum Family : uint8_t { YUV = COLOR_FAMILY_YUV, RGB = COLOR_FAMILY_RGB, XYZ = COLOR_FAMILY_XYZ };

// Host plane order -> library plane order.
enum PlaneClass : uint8_t {
    // The values index the maps table in host_to_library, so a new class needs a row there at the
    // same position. qlx_format_plane_count counts any class it does not name as four planes, so a
    // class with fewer planes also needs a case there.
    PC_ONE,        // one plane
    PC_TWO,        // luma + interleaved chroma
    PC_THREE,      // three planes, order kept
    PC_THREE_SWAP, // three planes, 1 and 2 swapped
    PC_FOUR,       // four planes, order kept
    PC_FOUR_SWAP,  // four planes, 1 and 2 swapped
    PC_ALPHA_FIRST // A, Y, U, V
};

// Buffer-layout family.
enum Layout : uint8_t {
    // Each value selects a case in QLX_GetFrameColorSpaceInfo. That switch has no default: a new
    // layout without a case would be treated as three full-size planes with a default pitch of 0.
    L_PACKED,  // one plane, pitch = bytes per pixel x width
    L_V210,
    L_Y41P,
    L_420,     // YV12, IYUV, I420
    L_422,     // YV16, I422
    L_444_8,   // YV24, I444, R24P, PXY(8)
    L_W0,      // W009..W016, X009..X016
    L_W2,      // W209..W216, X209..X216
    L_W4,      // W409..W416, X409..X416, R27P..R48P, PXY(9)..PXY(16)
    L_410P,
    L_411P,
    L_211P,
    L_YVU9,
    L_NV12,
    L_NV24,
    L_P010,
    L_P210,
    L_PRA8,    // PRA(8), PYA(8)
    L_PRA16,   // PRA(10), PRA(16), PYA(10), PYA(16), PAY(16)
    // The chroma planes lie one below the other, each starting at a row that is a multiple of 16,
    // and use the full luma pitch.
    L_IMC13,
    // The two chroma planes lie side by side below luma, the second one starting half a pitch to
    // the right of the first.
    L_IMC24
};

struct Format {
    uint32_t fourcc;
    const char* name;
    const char* alt;
    uint8_t family, bits, chroma, alpha;
    // bpp is the nominal bit count and not a storage size: Y10 says 10 here but takes 2 bytes per
    // pixel in a buffer. Sizes must therefore come from the layout. gran is the number the frame
    // width must be a multiple of, with v210 as the exception in qlx_check_frame_size.
    uint8_t bpp, gran;
    Layout layout;
    // Read only for L_PACKED; entries with another layout hold 0.
    uint8_t packed_bytes;  // bytes per pixel of L_PACKED
    PlaneClass pclass;
};

// The array bound of 5 accepts only literals of four characters plus the terminator, so a code of
// the wrong length does not compile. The bound of 4 in N and SP does the same for three
// characters.
constexpr uint32_t F(const char (&s)[5]) { return fourcc(s); }
constexpr uint32_t N(const char (&s)[4], uint8_t n) { return fourcc_n(s, n); }
constexpr uint32_t SP(const char (&s)[4]) {  // (space) followed by three characters
    // The space goes into the lowest byte and the characters follow upwards: SP("Y16") gives
    // 0x36315920.
    return uint32_t(' ') | (uint32_t(uint8_t(s[0])) << 8) | (uint32_t(uint8_t(s[1])) << 16) |
           (uint32_t(uint8_t(s[2])) << 24);
}

// Indexed by code; code 52 has no format.
const Format kFormats[QLX_FORMAT_COUNT] = {
    /*0*/ {F("VUYA"), "VUYA", "", YUV, 8, 3, 1, 32, 1, L_PACKED, 4, PC_ONE},
    /*1*/ {F("AYUV"), "AYUV", "", YUV, 8, 3, 1, 32, 1, L_PACKED, 4, PC_ONE},
    /*2*/ {F("Y410"), "Y410", "", YUV, 10, 3, 1, 32, 1, L_PACKED, 4, PC_ONE},
    /*3*/ {F("Y416"), "Y416", "", YUV, 16, 3, 1, 64, 1, L_PACKED, 8, PC_ONE},
    /*4*/ {F("UYVY"), "UYVY", "", YUV, 8, 2, 0, 16, 2, L_PACKED, 2, PC_ONE},
    /*5*/ {F("YUY2"), "YUY2", "", YUV, 8, 2, 0, 16, 2, L_PACKED, 2, PC_ONE},
    /*6*/ {F("YVYU"), "YVYU", "", YUV, 8, 2, 0, 16, 2, L_PACKED, 2, PC_ONE},
    /*7*/ {F("VYUY"), "VYUY", "", YUV, 8, 2, 0, 16, 2, L_PACKED, 2, PC_ONE},
    /*8*/ {F("Y210"), "Y210", "", YUV, 10, 2, 0, 32, 2, L_PACKED, 4, PC_ONE},
    /*9*/ {F("Y216"), "Y216", "", YUV, 16, 2, 0, 32, 2, L_PACKED, 4, PC_ONE},
    /*10*/ {F("v210"), "v210", "V210", YUV, 10, 2, 0, 20, 6, L_V210, 0, PC_ONE},
    /*11*/ {F("Y41P"), "Y41P", "", YUV, 8, 6, 0, 12, 8, L_Y41P, 0, PC_ONE},
    /*12*/ {F("CLJR"), "CLJR", "", YUV, 6, 6, 0, 8, 4, L_PACKED, 1, PC_ONE},
    /*13*/ {F("Y211"), "Y211", "", YUV, 8, 4, 0, 8, 4, L_PACKED, 1, PC_ONE},
    /*14*/ {F("YV24"), "YV24", "", YUV, 8, 3, 0, 24, 1, L_444_8, 0, PC_THREE},
    /*15*/ {F("W409"), "W409", "", YUV, 9, 3, 0, 48, 1, L_W4, 0, PC_THREE},
    /*16*/ {F("W410"), "W410", "", YUV, 10, 3, 0, 48, 1, L_W4, 0, PC_THREE},
    /*17*/ {F("W411"), "W411", "", YUV, 11, 3, 0, 48, 1, L_W4, 0, PC_THREE},
    /*18*/ {F("W412"), "W412", "", YUV, 12, 3, 0, 48, 1, L_W4, 0, PC_THREE},
    /*19*/ {F("W416"), "W416", "", YUV, 16, 3, 0, 48, 1, L_W4, 0, PC_THREE},
    /*20*/ {F("YV16"), "YV16", "", YUV, 8, 2, 0, 16, 2, L_422, 0, PC_THREE},
    /*21*/ {F("W209"), "W209", "", YUV, 9, 2, 0, 32, 2, L_W2, 0, PC_THREE},
    /*22*/ {F("W210"), "W210", "", YUV, 10, 2, 0, 32, 2, L_W2, 0, PC_THREE},
    /*23*/ {F("W211"), "W211", "", YUV, 11, 2, 0, 32, 2, L_W2, 0, PC_THREE},
    /*24*/ {F("W212"), "W212", "", YUV, 12, 2, 0, 32, 2, L_W2, 0, PC_THREE},
    /*25*/ {F("W216"), "W216", "", YUV, 16, 2, 0, 32, 2, L_W2, 0, PC_THREE},
    /*26*/ {F("P210"), "P210", "", YUV, 10, 2, 0, 32, 2, L_P210, 0, PC_TWO},
    /*27*/ {F("P216"), "P216", "", YUV, 16, 2, 0, 32, 2, L_P210, 0, PC_TWO},
    /*28*/ {F("YV12"), "YV12", "", YUV, 8, 1, 0, 12, 2, L_420, 0, PC_THREE},
    /*29*/ {F("NV12"), "NV12", "", YUV, 8, 1, 0, 12, 2, L_NV12, 0, PC_TWO},
    /*30*/ {F("NV21"), "NV21", "", YUV, 8, 1, 0, 12, 2, L_NV12, 0, PC_TWO},
    /*31*/ {F("NV24"), "NV24", "", YUV, 8, 3, 0, 24, 1, L_NV24, 0, PC_TWO},
    /*32*/ {F("W009"), "W009", "", YUV, 9, 1, 0, 24, 2, L_W0, 0, PC_THREE},
    /*33*/ {F("W010"), "W010", "", YUV, 10, 1, 0, 24, 2, L_W0, 0, PC_THREE},
    /*34*/ {F("W011"), "W011", "", YUV, 11, 1, 0, 24, 2, L_W0, 0, PC_THREE},
    /*35*/ {F("W012"), "W012", "", YUV, 12, 1, 0, 24, 2, L_W0, 0, PC_THREE},
    /*36*/ {F("W016"), "W016", "", YUV, 16, 1, 0, 24, 2, L_W0, 0, PC_THREE},
    /*37*/ {F("P010"), "P010", "", YUV, 10, 1, 0, 24, 2, L_P010, 0, PC_TWO},
    /*38*/ {F("P016"), "P016", "", YUV, 16, 1, 0, 24, 2, L_P010, 0, PC_TWO},
    /*39*/ {F("410P"), "410P", "yvu410", YUV, 8, 5, 0, 10, 4, L_410P, 0, PC_THREE},
    /*40*/ {F("411P"), "411P", "yvu411", YUV, 8, 6, 0, 12, 4, L_411P, 0, PC_THREE},
    /*41*/ {F("211P"), "211P", "yvu211", YUV, 8, 4, 0, 8, 4, L_211P, 0, PC_THREE},
    /*42*/ {F("YVU9"), "YVU9", "", YUV, 8, 7, 0, 9, 4, L_YVU9, 0, PC_THREE},
    /*43*/ {F("BGRA"), "BGRA", "ARGB32", RGB, 8, 3, 1, 32, 1, L_PACKED, 4, PC_ONE},
    /*44*/ {F("ARGB"), "ARGB", "", RGB, 8, 3, 1, 32, 1, L_PACKED, 4, PC_ONE},
    /*45*/ {F("R555"), "R555", "RGB555", RGB, 5, 3, 0, 16, 1, L_PACKED, 2, PC_ONE},
    /*46*/ {F("R565"), "R565", "RGB565", RGB, 6, 3, 0, 16, 1, L_PACKED, 2, PC_ONE},
    /*47*/ {F("RGB3"), "RGB3", "", RGB, 8, 3, 0, 24, 1, L_PACKED, 3, PC_ONE},
    /*48*/ {F("BGR3"), "BGR3", "RGB24", RGB, 8, 3, 0, 24, 1, L_PACKED, 3, PC_ONE},
    /*49*/ {F("BGR4"), "BGR4", "RGB32", RGB, 8, 3, 0, 32, 1, L_PACKED, 4, PC_ONE},
    /*50*/ {F("R24P"), "R24P", "rgb444", RGB, 8, 3, 0, 24, 1, L_444_8, 0, PC_THREE},
    /*51*/ {F("R48P"), "R48P", "R16G16B16P", RGB, 16, 3, 0, 48, 1, L_W4, 0, PC_THREE},
    /*52*/ {0, "", "", 0, 0, 0, 0, 0, 0, L_PACKED, 0, PC_ONE},
    /*53*/ {F("Y32F"), "VUYA32F", "VUYAFP", YUV, 32, 3, 1, 128, 1, L_PACKED, 16, PC_ONE},
    /*54*/ {F("B32F"), "BGRA32F", "BGRAFP", RGB, 32, 3, 1, 128, 1, L_PACKED, 16, PC_ONE},
    /*55*/ {N("XYZ", 8), "XYZ8", "", XYZ, 8, 3, 0, 24, 1, L_PACKED, 3, PC_ONE},
    /*56*/ {N("XYZ", 12), "XYZ12", "XYZC", XYZ, 12, 3, 0, 48, 1, L_PACKED, 6, PC_ONE},
    /*57*/ {N("PXY", 8), "PLXYZ8", "PL_XYZ8", XYZ, 8, 3, 0, 24, 1, L_444_8, 0, PC_THREE},
    /*58*/ {N("PXY", 10), "PLXYZ10", "PL_XYZ10", XYZ, 10, 3, 0, 48, 1, L_W4, 0, PC_THREE},
    /*59*/ {N("PXY", 12), "PLXYZ12", "PL_XYZ12", XYZ, 12, 3, 0, 48, 1, L_W4, 0, PC_THREE},
    /*60*/ {N("PXY", 16), "PLXYZ16", "PL_XYZ16", XYZ, 16, 3, 0, 48, 1, L_W4, 0, PC_THREE},
    /*61*/ {F("R27P"), "R27P", "", RGB, 9, 3, 0, 48, 1, L_W4, 0, PC_THREE},
    /*62*/ {F("R30P"), "R30P", "", RGB, 10, 3, 0, 48, 1, L_W4, 0, PC_THREE},
    /*63*/ {F("R33P"), "R33P", "", RGB, 11, 3, 0, 48, 1, L_W4, 0, PC_THREE},
    /*64*/ {F("R36P"), "R36P", "", RGB, 12, 3, 0, 48, 1, L_W4, 0, PC_THREE},
    /*65*/ {F("AR10"), "AR10", "A2R10G10B10", RGB, 10, 3, 1, 32, 1, L_PACKED, 4, PC_ONE},
    /*66*/ {F("AB10"), "AB10", "A2B10G10R10", RGB, 10, 3, 1, 32, 1, L_PACKED, 4, PC_ONE},
    /*67*/ {F("RGBA"), "RGBA", "", RGB, 8, 3, 1, 32, 1, L_PACKED, 4, PC_ONE},
    /*68*/ {N("PXY", 9), "PLXYZ9", "PL_XYZ9", XYZ, 9, 3, 0, 48, 1, L_W4, 0, PC_THREE},
    /*69*/ {N("PXY", 11), "PLXYZ11", "PL_XYZ11", XYZ, 11, 3, 0, 48, 1, L_W4, 0, PC_THREE},
    /*70*/ {N("DPX", 10), "DPX10", "DPXA", RGB, 10, 3, 0, 32, 1, L_PACKED, 4, PC_ONE},
    /*71*/ {F("b64a"), "b64a", "", RGB, 16, 3, 1, 64, 1, L_PACKED, 8, PC_ONE},
    /*72*/ {F("A64L"), "A64L", "", RGB, 16, 3, 1, 64, 1, L_PACKED, 8, PC_ONE},
    /*73*/ {F("R42P"), "R42P", "", RGB, 14, 3, 0, 48, 1, L_W4, 0, PC_THREE},
    /*74*/ {F("W414"), "W414", "", YUV, 14, 3, 0, 48, 1, L_W4, 0, PC_THREE},
    /*75*/ {N("PXY", 14), "PLXYZ14", "PL_XYZ14", XYZ, 14, 3, 0, 48, 1, L_W4, 0, PC_THREE},
    /*76*/ {F("W014"), "W014", "", YUV, 14, 1, 0, 24, 2, L_W0, 0, PC_THREE},
    /*77*/ {F("W214"), "W214", "", YUV, 14, 2, 0, 32, 2, L_W2, 0, PC_THREE},
    /*78*/ {F("v216"), "v216", "V216", YUV, 16, 2, 0, 32, 2, L_PACKED, 4, PC_ONE},
    /*79*/ {F("GRAY"), "GRAY", "", YUV, 8, 0, 0, 8, 1, L_PACKED, 1, PC_ONE},
    /*80*/ {SP("Y16"), "Y16", "", YUV, 16, 0, 0, 16, 1, L_PACKED, 2, PC_ONE},
    /*81*/ {SP("Y10"), "Y10", "", YUV, 10, 0, 0, 10, 1, L_PACKED, 2, PC_ONE},
    /*82*/ {F("W413"), "W413", "", YUV, 13, 3, 0, 48, 1, L_W4, 0, PC_THREE},
    /*83*/ {F("W213"), "W213", "", YUV, 13, 2, 0, 32, 2, L_W2, 0, PC_THREE},
    /*84*/ {F("W013"), "W013", "", YUV, 13, 1, 0, 24, 2, L_W0, 0, PC_THREE},
    /*85*/ {N("PXY", 13), "PLXYZ13", "PL_XYZ13", XYZ, 13, 3, 0, 48, 1, L_W4, 0, PC_THREE},
    /*86*/ {F("R39P"), "R39P", "", RGB, 13, 3, 0, 48, 1, L_W4, 0, PC_THREE},
    /*87*/ {F("W415"), "W415", "", YUV, 15, 3, 0, 48, 1, L_W4, 0, PC_THREE},
    /*88*/ {F("W215"), "W215", "", YUV, 15, 2, 0, 32, 2, L_W2, 0, PC_THREE},
    /*89*/ {F("W015"), "W015", "", YUV, 15, 1, 0, 24, 2, L_W0, 0, PC_THREE},
    /*90*/ {N("PXY", 15), "PLXYZ15", "PL_XYZ15", XYZ, 15, 3, 0, 48, 1, L_W4, 0, PC_THREE},
    /*91*/ {F("R45P"), "R45P", "", RGB, 15, 3, 0, 48, 1, L_W4, 0, PC_THREE},
    /*92*/ {SP("Y09"), "Y09", "", YUV, 9, 0, 0, 9, 1, L_PACKED, 2, PC_ONE},
    /*93*/ {SP("Y11"), "Y11", "", YUV, 11, 0, 0, 11, 1, L_PACKED, 2, PC_ONE},
    /*94*/ {SP("Y12"), "Y12", "", YUV, 12, 0, 0, 12, 1, L_PACKED, 2, PC_ONE},
    /*95*/ {SP("Y13"), "Y13", "", YUV, 13, 0, 0, 13, 1, L_PACKED, 2, PC_ONE},
    /*96*/ {SP("Y14"), "Y14", "", YUV, 14, 0, 0, 14, 1, L_PACKED, 2, PC_ONE},
    /*97*/ {SP("Y15"), "Y15", "", YUV, 15, 0, 0, 15, 1, L_PACKED, 2, PC_ONE},
    /*98*/ {F("010P"), "010P", "", YUV, 10, 1, 0, 24, 2, L_P010, 0, PC_TWO},
    /*99*/ {F("210P"), "210P", "", YUV, 10, 2, 0, 32, 2, L_P210, 0, PC_TWO},
    /*100*/ {N("PRA", 8), "PLRGBA8", "PL_RGBA8", RGB, 8, 3, 1, 32, 1, L_PRA8, 0, PC_FOUR},
    /*101*/ {N("PRA", 10), "PLRGBA10", "PL_RGBA10", RGB, 10, 3, 1, 64, 1, L_PRA16, 0, PC_FOUR},
    /*102*/ {N("PRA", 16), "PLRGBA16", "PL_RGBA16", RGB, 16, 3, 1, 64, 1, L_PRA16, 0, PC_FOUR},
    /*103*/ {N("PYA", 8), "PLYUVA8", "PL_YUVA8", YUV, 8, 3, 1, 32, 1, L_PRA8, 0, PC_FOUR_SWAP},
    /*104*/ {N("PYA", 10), "PLYUVA10", "PL_YUVA10", YUV, 10, 3, 1, 64, 1, L_PRA16, 0, PC_FOUR_SWAP},
    /*105*/ {N("PYA", 16), "PLYUVA16", "PL_YUVA16", YUV, 16, 3, 1, 64, 1, L_PRA16, 0, PC_FOUR_SWAP},
};

// A second FOURCC for a code of kFormats. Family, depth, chroma, alpha, bits per pixel,
// granularity and packed bytes are taken from the entry of that code; only the names, the layout
// and the plane order are the alias's own. The FOURCC must not also occur in kFormats, because the
// Tables constructor looks there first and would never reach the alias.
struct Alias {
    uint32_t fourcc;
    int32_t code;
    const char* name;
    const char* alt;
    Layout layout;       // the alias's own layout where it differs
    PlaneClass pclass;   // the alias's own host plane order
};

const Alias kAliases[] = {
    {F("YUYV"), 5, "YUYV", "", L_PACKED, PC_ONE},
    {F("Y411"), 11, "Y411", "", L_Y41P, PC_ONE},
    {F("YUV9"), 42, "YUV9", "", L_YVU9, PC_THREE_SWAP},
    {F("IYUV"), 28, "IYUV", "", L_420, PC_THREE_SWAP},
    {F("I420"), 28, "I420", "", L_420, PC_THREE_SWAP},
    {F("IMC1"), 28, "IMC1", "", L_IMC13, PC_THREE},
    {F("IMC2"), 28, "IMC2", "", L_IMC24, PC_THREE},
    {F("IMC3"), 28, "IMC3", "", L_IMC13, PC_THREE_SWAP},
    {F("IMC4"), 28, "IMC4", "", L_IMC24, PC_THREE_SWAP},
    {F("I422"), 20, "I422", "", L_422, PC_THREE_SWAP},
    {F("I444"), 14, "I444", "", L_444_8, PC_THREE_SWAP},
    {F("X009"), 32, "X009", "", L_W0, PC_THREE_SWAP},
    {F("X010"), 33, "X010", "", L_W0, PC_THREE_SWAP},
    {F("X011"), 34, "X011", "", L_W0, PC_THREE_SWAP},
    {F("X012"), 35, "X012", "", L_W0, PC_THREE_SWAP},
    {F("X013"), 84, "X013", "", L_W0, PC_THREE_SWAP},
    {F("X014"), 76, "X014", "", L_W0, PC_THREE_SWAP},
    {F("X015"), 89, "X015", "", L_W0, PC_THREE_SWAP},
    {F("X016"), 36, "X016", "", L_W0, PC_THREE_SWAP},
    {F("X209"), 21, "X209", "", L_W2, PC_THREE_SWAP},
    {F("X210"), 22, "X210", "", L_W2, PC_THREE_SWAP},
    {F("X211"), 23, "X211", "", L_W2, PC_THREE_SWAP},
    {F("X212"), 24, "X212", "", L_W2, PC_THREE_SWAP},
    {F("X213"), 83, "X213", "", L_W2, PC_THREE_SWAP},
    {F("X214"), 77, "X214", "", L_W2, PC_THREE_SWAP},
    {F("X215"), 88, "X215", "", L_W2, PC_THREE_SWAP},
    {F("X216"), 25, "X216", "", L_W2, PC_THREE_SWAP},
    {F("X409"), 15, "X409", "", L_W4, PC_THREE_SWAP},
    {F("X410"), 16, "X410", "", L_W4, PC_THREE_SWAP},
    {F("X411"), 17, "X411", "", L_W4, PC_THREE_SWAP},
    {F("X412"), 18, "X412", "", L_W4, PC_THREE_SWAP},
    {F("X413"), 82, "X413", "", L_W4, PC_THREE_SWAP},
    {F("X414"), 74, "X414", "", L_W4, PC_THREE_SWAP},
    {F("X415"), 87, "X415", "", L_W4, PC_THREE_SWAP},
    {F("X416"), 19, "X416", "", L_W4, PC_THREE_SWAP},
    {N("PAY", 16), 105, "PLAYUV16", "PL_AYUV16", L_PRA16, PC_ALPHA_FIRST},
};
// Catches an entry lost or added by accident; the number has to change together with the list.
static_assert(sizeof(kAliases) / sizeof(kAliases[0]) == 36);

// The fixed search order of the descriptor table.
const uint32_t kRowOrder[kDescriptorRows] = {
    F("AYUV"), F("VUYA"), F("YUY2"), F("YUYV"), F("UYVY"), F("YVYU"), F("VYUY"), F("Y41P"),
    F("Y411"), F("Y211"), F("CLJR"), F("YVU9"), F("YUV9"), F("YV12"), F("IYUV"), F("I420"),
    F("YV16"), F("I422"), F("YV24"), F("NV24"), F("I444"), F("B32F"), F("Y32F"), F("NV12"),
    F("NV21"), F("IMC1"), F("IMC2"), F("IMC3"), F("IMC4"), F("v210"), F("v216"), F("Y210"),
    F("Y216"), F("Y410"), F("Y416"), F("010P"), F("P010"), F("P016"), F("210P"), F("P210"),
    F("P216"),
    F("W009"), F("W010"), F("W011"), F("W012"), F("W013"), F("W014"), F("W015"), F("W016"),
    F("W209"), F("W210"), F("W211"), F("W212"), F("W213"), F("W214"), F("W215"), F("W216"),
    F("W409"), F("W410"), F("W411"), F("W412"), F("W413"), F("W414"), F("W415"), F("W416"),
    F("X009"), F("X010"), F("X011"), F("X012"), F("X013"), F("X014"), F("X015"), F("X016"),
    F("X209"), F("X210"), F("X211"), F("X212"), F("X213"), F("X214"), F("X215"), F("X216"),
    F("X409"), F("X410"), F("X411"), F("X412"), F("X413"), F("X414"), F("X415"), F("X416"),
    F("GRAY"), SP("Y09"), SP("Y10"), SP("Y11"), SP("Y12"), SP("Y13"), SP("Y14"), SP("Y15"),
    SP("Y16"), F("410P"), F("411P"), F("211P"), N("PYA", 8), N("PYA", 10), N("PYA", 16),
    N("PAY", 16), F("ARGB"), F("BGRA"), F("RGBA"), F("BGR4"), F("BGR3"), F("R565"), F("R555"),
    F("RGB3"), F("b64a"), F("A64L"), F("R24P"), F("R27P"), F("R30P"), F("R33P"), F("R36P"),
    F("R39P"), F("R42P"), F("R45P"), F("R48P"), F("AR10"), F("AB10"), N("DPX", 10), N("PRA", 8),
    N("PRA", 10), N("PRA", 16), N("XYZ", 8), N("XYZ", 12), N("PXY", 8), N("PXY", 9),
    N("PXY", 10), N("PXY", 11), N("PXY", 12), N("PXY", 13), N("PXY", 14), N("PXY", 15),
    N("PXY", 16),
};

// One resolved row: its public record, its code and its layout rules.
struct Row {
    qlx_color_space_base_info_s info;
    // Not unique among rows: IYUV, I420 and IMC1 to IMC4 carry code 28 just like YV12.
    int32_t code;
    Layout layout;
    uint8_t packed_bytes;
    PlaneClass pclass;
};

// strncpy writes no terminator when the source fills the array, so names may have at most 11
// characters. "A2R10G10B10" is exactly that long. Unused bytes are zero, which matters because the
// whole record is copied out to callers.
void copy_name(char (&dst)[12], const char* src) {
    std::memset(dst, 0, sizeof dst);
    std::strncpy(dst, src, sizeof dst);
}

struct Tables {
    Row rows[kDescriptorRows];
    // Lets a code lead back to one definite row although several rows may share it. Alias rows are
    // never entered here.
    int16_t own_row[QLX_FORMAT_COUNT];  // row of each code's own FOURCC, -1 none

    Tables() {
        // A code whose FOURCC does not turn up in kRowOrder keeps -1, as code 52 does, and
        // qlx_format_descriptor then returns null for it.
        for (auto& r : own_row) r = -1;
        for (int i = 0; i < kDescriptorRows; ++i) {
            uint32_t fc = kRowOrder[i];
            Row& row = rows[i];
            std::memset(&row, 0, sizeof row);
            const Format* fmt = nullptr;
            const Alias* alias = nullptr;
            // Looks for the FOURCC among the main entries first. The test against 0 is needed
            // because the empty entry of code 52 has FOURCC 0 and would otherwise match a zero in
            // the order table.
            for (int c = 0; c < QLX_FORMAT_COUNT; ++c)
                if (kFormats[c].fourcc == fc && fc != 0) {
                    fmt = &kFormats[c];
                    row.code = c;
                    own_row[c] = int16_t(i);
                    break;
                }
            if (!fmt) {
                for (const Alias& a : kAliases)
                    if (a.fourcc == fc) alias = &a;
                // This also catches an order table that is shorter than kDescriptorRows: the
                // missing elements are 0, which matches neither table, so the first use of the
                // registry stops the program instead of serving empty rows.
                if (!alias) std::abort();  // the order table names only known FOURCCs
                fmt = &kFormats[alias->code];
                row.code = alias->code;
            }
            row.info.fourcc = fc;
            row.info.color_family = fmt->family;
            row.info.bit_depth = fmt->bits;
            row.info.chroma_format = fmt->chroma;
            row.info.alpha = fmt->alpha;
            row.info.bits_per_pixel = fmt->bpp;
            row.info.h_granularity = fmt->gran;
            copy_name(row.info.name, alias ? alias->name : fmt->name);
            copy_name(row.info.alt_name, alias ? alias->alt : fmt->alt);
            // Layout and plane order must come from the alias where there is one. IMC1 shares code
            // 28 with YV12 but pads its planes to 16 rows, and I420 shares it with the two chroma
            // planes swapped.
            row.layout = alias ? alias->layout : fmt->layout;
            row.packed_bytes = fmt->packed_bytes;
            row.pclass = alias ? alias->pclass : fmt->pclass;
        }
    }
};

// The function-local static is built by the first call, and the language guarantees that
// concurrent first calls build it only once. Nothing changes it afterwards, so pointers into its
// rows can be handed out and stay valid while the program runs.
const Tables& tables() {
    static const Tables t;
    return t;
}

// A linear search that returns the row index, or -1 for an unknown FOURCC. No row holds FOURCC 0,
// so 0 counts as unknown.
int find_row(uint32_t fc) {
    const Tables& t = tables();
    for (int i = 0; i < kDescriptorRows; ++i)
        if (t.rows[i].info.fourcc == fc) return i;
    return -1;
}

// Library plane index of each host plane index, per class (-1: none).
void host_to_library(PlaneClass pc, int (&lib_of_host)[4]) {
    // Rows follow the order of PlaneClass. The last one reads: host plane 0 (A) goes to library
    // plane 3, plane 1 (Y) to 0, plane 2 (U) to 2 and plane 3 (V) to 1. It shows that library
    // order for YUV with alpha is Y, V, U, A.
    static const int maps[][4] = {
        {0, -1, -1, -1}, {0, 1, -1, -1}, {0, 1, 2, -1}, {0, 2, 1, -1},
        {0, 1, 2, 3},    {0, 2, 1, 3},   {3, 0, 2, 1},
    };
    for (int i = 0; i < 4; ++i) lib_of_host[i] = maps[pc][i];
}

}  // namespace

// The index must lie in 0..kDescriptorRows-1; neither this function nor qlx_descriptor_code tests
// it.
const qlx_color_space_base_info_s& qlx_descriptor_row(int i) { return tables().rows[i].info; }
int32_t qlx_descriptor_code(int i) { return tables().rows[i].code; }

// The returned record belongs to the registry and must not be freed. An alias FOURCC yields its
// own row, with its own name.
const qlx_color_space_base_info_s* qlx_find_descriptor(uint32_t fc) {
    int i = find_row(fc);
    return i < 0 ? nullptr : &tables().rows[i].info;
}

// Returns the row of the code's main FOURCC and never an alias row: code 28 gives YV12 even if the
// code was obtained from I420.
const qlx_color_space_base_info_s* qlx_format_descriptor(int32_t code) {
    if (code < 0 || code >= QLX_FORMAT_COUNT) return nullptr;
    int r = tables().own_row[code];
    return r < 0 ? nullptr : &tables().rows[r].info;
}

// Several FOURCCs can give the same code, so going on to qlx_format_to_fourcc may not return the
// starting value: I420 gives 28, and 28 gives YV12. Plane order and IMC padding are lost on that
// way, so keep the FOURCC when laying out buffers.
int32_t qlx_fourcc_to_format(uint32_t fc) {
    int i = find_row(fc);
    return i < 0 ? -1 : tables().rows[i].code;
}

// The result is 0 both for a code out of range and for code 52, whose entry stores 0.
uint32_t qlx_format_to_fourcc(int32_t code) {
    if (code < 0 || code >= QLX_FORMAT_COUNT) return 0;
    return kFormats[code].fourcc;
}

// The result is the number of luma rows per chroma row. CHROMA_410 counts as 2 and only
// CHROMA_YUV9 as 4, in step with the h / 2 and h / 4 chroma rows of the L_410P and L_YVU9 layouts.
// An unknown code also gives 1, so the result does not show whether the code exists.
int qlx_format_v_subsampling(int32_t code) {
    const qlx_color_space_base_info_s* d = qlx_format_descriptor(code);
    if (!d) return 1;
    if (d->chroma_format == CHROMA_420 || d->chroma_format == CHROMA_410) return 2;
    if (d->chroma_format == CHROMA_YUV9) return 4;
    return 1;
}

// Returns true when the size is NOT usable. Zero dimensions and unknown FOURCCs are refused as
// well, and QLX_GetFrameColorSpaceInfo relies on the latter before it indexes the rows.
bool qlx_check_frame_size(uint32_t width, uint32_t height, uint32_t fc) {
    if (width == 0 || height == 0) return true;
    const qlx_color_space_base_info_s* d = qlx_find_descriptor(fc);
    // A granularity of 0 has to be refused here, since the last line divides by it.
    if (!d || d->h_granularity == 0) return true;
    // The layouts compute chroma rows by integer division, so a height that does not divide evenly
    // would lose the last chroma row.
    if ((d->chroma_format == CHROMA_420 || d->chroma_format == CHROMA_410) && (height & 1)) return true;
    if (d->chroma_format == CHROMA_YUV9 && (height % 4) != 0) return true;
    // v210 has granularity 6 but accepts every even width, because its rows are padded to whole
    // groups of 48 pixels anyway. A width of 1280 leaves remainder 2 when divided by 6 and still
    // passes.
    if (fc == fourcc("v210")) return (width & 1) != 0;
    return (width % d->h_granularity) != 0;
}

int qlx_format_plane_count(int32_t code) {
    // The table alone would not answer 0 for an empty entry, since that of code 52 carries PC_ONE.
    if (code < 0 || code >= QLX_FORMAT_COUNT || code == QLX_FORMAT_NONE) return 0;
    switch (kFormats[code].pclass) {
    case PC_ONE: return 1;
    case PC_TWO: return 2;
    case PC_THREE:
    case PC_THREE_SWAP: return 3;
    // Covers PC_FOUR, PC_FOUR_SWAP and PC_ALPHA_FIRST.
    default: return 4;
    }
}

}  // namespace qlx

using namespace qlx;

extern "C" QLX_API uint32_t QLX_GetFourCCFromQLXFormat(int32_t format) {
    return qlx_format_to_fourcc(format);
}

// Copies the descriptor into the caller's record, which is left untouched when the FOURCC is
// unknown.
extern "C" QLX_API int32_t QLX_GetColorSpaceBaseInfo(qlx_color_space_base_info_s* info, uint32_t fc) {
    if (!info) return QLX_STATUS_INVALID_ARGUMENT;
    const qlx_color_space_base_info_s* d = qlx_find_descriptor(fc);
    if (!d) return QLX_STATUS_INVALID_ARGUMENT;
    std::memcpy(info, d, sizeof *info);
    return QLX_STATUS_OK;
}

// Resets the whole frame, so colorimetry, phases and other settings must be made after this call.
// The frame only stores the plane pointers, so the pixel memory must outlive it. For an unknown
// FOURCC the frame is still written: it holds the size and the defaults, has no planes, and its
// format is QLX_FORMAT_UNKNOWN.
extern "C" QLX_API int32_t QLX_InitFrame(qlx_frame_s* frame, const qlx_frame_init_s* init) {
    if (!frame || !init) return QLX_STATUS_INVALID_ARGUMENT;
    qlx_frame_init_s in;
    // The copy has to come before the memset, which would wipe the input if init pointed into the
    // frame.
    std::memcpy(&in, init, sizeof in);  // the two records may overlap nothing, but be safe
    std::memset(frame, 0, sizeof *frame);
    frame->width = in.width;
    frame->height = in.height;
    // These defaults apply to all formats, RGB and XYZ included; nothing here is derived from the
    // FOURCC.
    frame->colorimetry.color_primaries = COLOR_PRIMARIES_BT709;
    frame->colorimetry.transfer_characteristics = TRANSFER_BT709;
    frame->colorimetry.matrix_coefficients = MATRIX_BT709;
    frame->colorimetry.signal_range = FULL;
    for (int i = 0; i < 4; ++i) {
        frame->phase_luma[i] = 0.5f;
        frame->phase_chroma[i] = 0.5f;
    }
    frame->progressive = 1;
    int r = find_row(in.fourcc);
    if (r < 0) {
        frame->format = QLX_FORMAT_UNKNOWN;
        return QLX_STATUS_INVALID_ARGUMENT;
    }
    const Row& row = tables().rows[r];
    frame->format = row.code;
    int lib_of_host[4];
    host_to_library(row.pclass, lib_of_host);
    // Pointer and pitch move together. For I420 the host's plane 1 (U) lands in planes[2] and its
    // plane 2 (V) in planes[1], whereas YV12 keeps its order. Library slots without a host plane
    // stay zero from the memset, and host planes beyond the format's count are ignored.
    for (int h = 0; h < 4; ++h) {
        int l = lib_of_host[h];
        if (l < 0) continue;
        frame->planes[l] = in.planes[h];
        frame->pitches[l] = in.pitches[h];
    }
    return QLX_STATUS_OK;
}

// Expects a layout as filled by QLX_GetFrameColorSpaceInfo, with planes in the order of the
// FOURCC. A layout left zeroed by a failed call has FOURCC 0 and is refused by QLX_InitFrame.
extern "C" QLX_API int32_t QLX_InitFrameBuffer(qlx_frame_s* frame, void* buffer,
                                               const qlx_frame_color_space_info_s* layout) {
    if (!frame || !buffer || !layout) return QLX_STATUS_INVALID_ARGUMENT;
    if (layout->plane_count < 0 || layout->plane_count > 4) return QLX_STATUS_INVALID_ARGUMENT;
    qlx_frame_init_s in;
    std::memset(&in, 0, sizeof in);
    in.width = layout->width;
    in.height = layout->height;
    in.fourcc = layout->fourcc;
    for (int i = 0; i < layout->plane_count; ++i) {
        // Offsets are signed. With a negative luma pitch the later planes get negative offsets, so
        // buffer has to point at the first row of plane 0 and not at the lowest address of the
        // allocation.
        in.planes[i] = static_cast<uint8_t*>(buffer) + ptrdiff_t(layout->offsets[i]);
        in.pitches[i] = layout->pitches[i];
    }
    return QLX_InitFrame(frame, &in);
}

// A true alias: the same entry under a second exported name.
extern "C" QLX_API int32_t QLX_InitSrcFrameBuffer(qlx_frame_s* frame, void* buffer,
                                                  const qlx_frame_color_space_info_s* layout)
    __attribute__((alias("QLX_InitFrameBuffer")));

// Computes pitch, offset and size of every plane, in the plane order of the FOURCC. pitches may be
// null, and an entry of 0 asks for the default of that plane; only as many entries are read as the
// format has planes. On any failure after the null check the layout is left zeroed.
extern "C" QLX_API int32_t QLX_GetFrameColorSpaceInfo(qlx_frame_color_space_info_s* layout, uint32_t width,
                                                      uint32_t height, uint32_t fc, const int32_t* pitches) {
    if (!layout) return QLX_STATUS_INVALID_ARGUMENT;
    std::memset(layout, 0, sizeof *layout);
    if (qlx_check_frame_size(width, height, fc)) return QLX_STATUS_INVALID_ARGUMENT;
    // find_row cannot return -1 here, because the size check has already refused unknown FOURCCs.
    const Row& row = tables().rows[find_row(fc)];

    // All arithmetic in 64 bits; a result that does not fit the record's
    // int32 fields is refused instead of wrapping.
    const int64_t w = width, h = height;
    // The cases below state only what differs from three planes of full width and height whose
    // pitch equals that of plane 0.
    int n = 3;
    int64_t p0_default = 0;
    int64_t heights[4] = {h, h, h, h};
    int64_t widths[4] = {w, w, w, w};
    int64_t div = 1, mul = 1;  // default pitch of planes 1.. = P0 * mul / div
    switch (row.layout) {
    case L_PACKED: n = 1; p0_default = int64_t(row.packed_bytes) * w; break;
    // Whole groups of 48 pixels in 128 bytes: a width of 1280 needs 27 groups, hence a pitch of
    // 3456.
    case L_V210: n = 1; p0_default = ((w + 47) / 48) * 128; break;
    // Whole groups of 8 pixels in 12 bytes: a width of 720 gives 90 groups and a pitch of 1080.
    case L_Y41P: n = 1; p0_default = ((w + 7) / 8) * 12; break;
    case L_420: p0_default = w; div = 2; heights[1] = heights[2] = h / 2; widths[1] = widths[2] = w / 2; break;
    case L_422: p0_default = w; div = 2; widths[1] = widths[2] = w / 2; break;
    case L_444_8: p0_default = w; break;
    case L_W0: p0_default = 2 * w; div = 2; heights[1] = heights[2] = h / 2; widths[1] = widths[2] = w / 2; break;
    case L_W2: p0_default = 2 * w; div = 2; widths[1] = widths[2] = w / 2; break;
    case L_W4: p0_default = 2 * w; break;
    case L_410P: p0_default = w; div = 4; heights[1] = heights[2] = h / 2; widths[1] = widths[2] = w / 4; break;
    case L_411P: p0_default = w; div = 4; widths[1] = widths[2] = w / 4; break;
    case L_211P: p0_default = w / 2; div = 2; widths[1] = widths[2] = w / 4; break;
    case L_YVU9: p0_default = w; div = 4; heights[1] = heights[2] = h / 4; widths[1] = widths[2] = w / 4; break;
    // The chroma pitch stays equal to luma's, since half as many samples of two components fill
    // the same number of bytes.
    case L_NV12: n = 2; p0_default = w; heights[1] = h / 2; break;
    // Interleaved chroma at full resolution holds two samples per pixel, so a luma pitch of 1920
    // gives a chroma pitch of 3840.
    case L_NV24: n = 2; p0_default = w; mul = 2; widths[1] = 2 * w; break;
    case L_P010: n = 2; p0_default = 2 * w; heights[1] = h / 2; break;
    case L_P210: n = 2; p0_default = 2 * w; break;
    case L_PRA8: n = 4; p0_default = w; break;
    case L_PRA16: n = 4; p0_default = 2 * w; break;
    case L_IMC13:
    case L_IMC24: p0_default = w; heights[1] = heights[2] = h / 2; widths[1] = widths[2] = w / 2; break;
    }
    const bool imc = row.layout == L_IMC13 || row.layout == L_IMC24;

    int64_t pitch[4] = {0, 0, 0, 0};
    // Only 0 selects the default; a negative pitch is kept as given.
    pitch[0] = (pitches && pitches[0] != 0) ? pitches[0] : p0_default;
    for (int i = 1; i < n; ++i) {
        if (imc) {
            // All IMC planes share the rows of plane 0's pitch; a different
            // chroma pitch would make the planes overlap.
            pitch[i] = pitch[0];
        } else if (pitches && pitches[i] != 0) {
            pitch[i] = pitches[i];
        } else {
            // Derived from the actual plane 0 pitch and not from the width, so luma padding
            // carries over: YV12 with a luma pitch of 2048 gets 1024 for chroma, whatever the
            // width.
            pitch[i] = pitch[0] * mul / div;  // truncates toward zero
        }
    }

    int64_t offset[4] = {0, 0, 0, 0};
    int64_t size = 0;
    // Rounds up to a multiple of 16: 1080 becomes 1088, and 1088 stays as it is.
    auto A = [](int64_t x) { return (x + 15) / 16 * 16; };
    if (row.layout == L_IMC13) {
        offset[1] = pitch[0] * A(h);
        // The end of the first chroma plane is aligned again. At 1920x1080 plane 1 starts at row
        // 1088 and ends at row 1628, so plane 2 starts at row 1632. The size is then 1920 * (1632
        // + 540) = 4170240 bytes.
        offset[2] = pitch[0] * A(A(h) + h / 2);
        size = std::abs(pitch[0]) * (A(A(h) + h / 2) + h / 2);
    } else if (row.layout == L_IMC24) {
        offset[1] = pitch[0] * h;
        // At 1920x1080 with the default pitch, plane 1 starts at 2073600 and plane 2 at 2074560,
        // 960 bytes further along the same row.
        offset[2] = offset[1] + pitch[1] / 2;
        size = std::abs(pitch[0]) * (h + h / 2);
    } else {
        for (int i = 0; i < n; ++i) {
            // Planes follow each other without gaps. For YV12 at 1920x1080 with default pitches
            // the offsets are 0, 2073600 and 2592000, and the size is 3110400. Offsets keep the
            // sign of the pitch, while the size adds absolute values so that it remains a byte
            // count.
            if (i > 0) offset[i] = offset[i - 1] + heights[i - 1] * pitch[i - 1];
            size += heights[i] * std::abs(pitch[i]);
        }
    }

    auto fits = [](int64_t v) {
        return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
    };
    // For example, a 16-byte packed format at 16384x8192 needs 2147483648 bytes, one more than an
    // int32 can hold, and is refused.
    bool ok = fits(size);
    for (int i = 0; i < n; ++i)
        ok = ok && fits(pitch[i]) && fits(offset[i]) && fits(heights[i]) && fits(widths[i]);
    if (!ok) return QLX_STATUS_INVALID_ARGUMENT;

    // The record is filled only after all checks have passed, so a caller never sees a partly
    // written layout. Entries from plane_count upwards stay zero.
    layout->width = width;
    layout->height = height;
    layout->fourcc = fc;
    layout->plane_count = n;
    layout->size = int32_t(size);
    for (int i = 0; i < n; ++i) {
        layout->pitches[i] = int32_t(pitch[i]);
        layout->offsets[i] = int32_t(offset[i]);
        layout->plane_heights[i] = int32_t(heights[i]);
        layout->plane_widths[i] = int32_t(widths[i]);
    }
    return QLX_STATUS_OK;
}
