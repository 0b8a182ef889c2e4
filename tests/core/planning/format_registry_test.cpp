/*
 * Checks how FOURCCs map to format codes, how a host's planes and pitches are put into library
 * order, and how plane layouts inside one buffer are computed. Most cases run from a FOURCC
 * through a public QLX call and compare the filled record with literal values worked out by hand.
 * Output records are often filled with a junk byte first, so a field the library fails to write
 * shows up as a mismatch. The tests share no mutable state and can run in any order; the two small
 * FOURCC builders and the layout helper serve them all.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/planning/format_registry.h"
#include "qlx.h"

using namespace qlx;

namespace {

// Reads exactly four characters, so the string needs at least four; a longer one is cut without
// notice.
uint32_t FC(const char* s) { return QLX_FOURCC(s[0], s[1], s[2], s[3]); }
// The fourth byte is the number itself, not a digit character: FCN("PXY", 16) ends in byte 16, so
// it differs from anything spelled with '1' or '6'. Only the first three characters of the string
// are read.
uint32_t FCN(const char* s, int n) { return QLX_FOURCC(s[0], s[1], s[2], n); }

// Null pitches ask for the default layout. The status is optional because some tests look only at
// the returned record.
qlx_frame_color_space_info_s Layout(uint32_t fc, uint32_t w, uint32_t h, const int32_t* pitches = nullptr,
                                    int32_t* status = nullptr) {
    qlx_frame_color_space_info_s l;
    // The junk fill lets callers prove that a refused request comes back fully zeroed and that
    // unused plane entries are cleared, not merely left alone.
    std::memset(&l, 0xAB, sizeof l);
    int32_t s = QLX_GetFrameColorSpaceInfo(&l, w, h, fc, pitches);
    if (status) *status = s;
    return l;
}

}  // namespace

// Compares the whole 512-byte record, so a moved field, a stray write or an unwritten gap fails
// here even when every named member would read back correctly.
TEST(FormatRegistry, InitFrameWritesExactRecordBytes) {
    uint8_t planes[3][16];
    qlx_frame_init_s init{};
    init.width = 16;
    init.height = 8;
    init.fourcc = FC("I420");
    init.planes[0] = planes[0];
    init.planes[1] = planes[1];  // U
    init.planes[2] = planes[2];  // V
    init.pitches[0] = 16;
    init.pitches[1] = 8;
    // V gets pitch 9 while U has 8, so a swap of planes without the matching swap of pitches is
    // caught.
    init.pitches[2] = 9;
    alignas(8) uint8_t bytes[512];
    // The expected image is zero wherever nothing is put, so any byte still holding 0xCD
    // afterwards fails the comparison.
    std::memset(bytes, 0xCD, sizeof bytes);
    ASSERT_EQ(QLX_InitFrame(reinterpret_cast<qlx_frame_s*>(bytes), &init), QLX_STATUS_OK);

    // Build the expected image independently from the published offsets.
    uint8_t expect[512] = {};
    auto put32 = [&](int off, uint32_t v) { std::memcpy(expect + off, &v, 4); };
    // Copying is needed because the pointer fields start at 28, 36 and 44, which are not multiples
    // of 8. The fixed size of 8 assumes 64-bit pointers.
    auto putptr = [&](int off, const void* p) { std::memcpy(expect + off, &p, 8); };
    auto putf = [&](int off, float v) { std::memcpy(expect + off, &v, 4); };
    put32(0, 28);   // YV12 code
    put32(4, 16);
    put32(8, 8);
    put32(12, 16);  // Y
    put32(16, 9);   // V (host entry 2)
    put32(20, 8);   // U (host entry 1)
    putptr(28, planes[0]);
    // The host gave U then V, but the record is stored as YV12, so V's address comes before U's,
    // just as its pitch did above.
    putptr(36, planes[2]);
    putptr(44, planes[1]);
    put32(60 + 0, 1);   // primaries BT.709
    put32(60 + 36, 1);  // transfer
    put32(60 + 40, 1);  // matrix
    put32(60 + 52, 1);  // full range
    // Two groups of four floats fill bytes 212 to 227 and 228 to 243, ending right before the byte
    // set below.
    for (int i = 0; i < 4; ++i) {
        putf(212 + 4 * i, 0.5f);
        putf(228 + 4 * i, 0.5f);
    }
    expect[244] = 1;
    EXPECT_EQ(0, std::memcmp(bytes, expect, 512));
}

// An unknown FOURCC is an error, yet the record is still written: it carries code 106 and the
// default colorimetry, and takes no planes from the host.
TEST(FormatRegistry, UnknownFourccGivesCode106WithDefaults) {
    qlx_frame_init_s init{};
    init.width = 4;
    init.height = 4;
    init.fourcc = FC("ZZZZ");
    // Any non-null address will do; it makes the later null check show that the host plane was
    // dropped.
    init.planes[0] = &init;
    qlx_frame_s f;
    EXPECT_EQ(QLX_InitFrame(&f, &init), QLX_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(f.format, 106);
    EXPECT_EQ(f.colorimetry.matrix_coefficients, 1);
    EXPECT_EQ(f.colorimetry.signal_range, 1);
    EXPECT_EQ(f.progressive, 1);
    // The frame is packed, and the gtest macros bind their arguments by reference, so the pointer
    // is copied to a local first.
    void* p0 = f.planes[0];
    EXPECT_EQ(p0, nullptr);
    EXPECT_EQ(QLX_InitFrame(nullptr, &init), QLX_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(QLX_InitFrame(&f, nullptr), QLX_STATUS_INVALID_ARGUMENT);
}

// Goes from code to FOURCC and back to the same code. The planes stay null throughout, which shows
// that InitFrame accepts a frame without plane addresses.
TEST(FormatRegistry, EveryCodeRoundTripsThroughItsFourcc) {
    int formats = 0;
    for (int code = 0; code <= 105; ++code) {
        uint32_t fc = QLX_GetFourCCFromQLXFormat(code);
        // Code 52 is a hole in the numbering, so the 106 codes from 0 to 105 give 105 formats.
        if (code == 52) {
            EXPECT_EQ(fc, 0u);
            continue;
        }
        ASSERT_NE(fc, 0u) << code;
        ++formats;
        qlx_frame_init_s init{};
        init.width = 16;
        init.height = 16;
        init.fourcc = fc;
        qlx_frame_s f;
        ASSERT_EQ(QLX_InitFrame(&f, &init), QLX_STATUS_OK) << code;
        EXPECT_EQ(f.format, code);
        qlx_color_space_base_info_s info;
        ASSERT_EQ(QLX_GetColorSpaceBaseInfo(&info, fc), QLX_STATUS_OK);
        EXPECT_EQ(info.fourcc, fc);
    }
    EXPECT_EQ(formats, 105);
    // Zero is the answer for the hole and for codes on either side of the table, so a caller can
    // test for it instead of checking the range first.
    for (int code : {52, 106, 107, 108, -1, -100, 1000}) EXPECT_EQ(QLX_GetFourCCFromQLXFormat(code), 0u) << code;
    EXPECT_EQ(QLX_GetFourCCFromQLXFormat(28), FC("YV12"));
    EXPECT_EQ(QLX_GetFourCCFromQLXFormat(54), FC("B32F"));
    EXPECT_EQ(QLX_GetFourCCFromQLXFormat(80), QLX_FOURCC(' ', 'Y', '1', '6'));
    EXPECT_EQ(QLX_GetFourCCFromQLXFormat(60), FCN("PXY", 16));
    EXPECT_EQ(QLX_GetFourCCFromQLXFormat(70), FCN("DPX", 10));
}

// Several FOURCCs may lead to one format code, but the code leads back to a single FOURCC. An
// alias keeps its own name in the base info while sharing the numeric properties of the format it
// resolves to.
TEST(FormatRegistry, AliasesResolveToTheirFormats) {
    struct A {
        uint32_t fc;
        int code;
        const char* name;
        const char* alt;
    };
    std::vector<A> aliases = {
        {FC("YUYV"), 5, "YUYV", ""},  {FC("Y411"), 11, "Y411", ""}, {FC("YUV9"), 42, "YUV9", ""},
        {FC("IYUV"), 28, "IYUV", ""}, {FC("I420"), 28, "I420", ""}, {FC("IMC1"), 28, "IMC1", ""},
        {FC("IMC2"), 28, "IMC2", ""}, {FC("IMC3"), 28, "IMC3", ""}, {FC("IMC4"), 28, "IMC4", ""},
        {FC("I422"), 20, "I422", ""}, {FC("I444"), 14, "I444", ""},
        {FCN("PAY", 16), 105, "PLAYUV16", "PL_AYUV16"},
    };
    // Entry i is the code for the alias ending in 9 + i, in the X0, X2 and X4 families. For i = 7
    // these are X016 with code 36, X216 with 25 and X416 with 19.
    const int x0[] = {32, 33, 34, 35, 84, 76, 89, 36};
    const int x2[] = {21, 22, 23, 24, 83, 77, 88, 25};
    const int x4[] = {15, 16, 17, 18, 82, 74, 87, 19};
    // The alias list keeps raw c_str() pointers into these strings. A fixed array never moves its
    // elements; a growing vector could, and short strings held inside the objects would leave the
    // pointers dangling.
    static std::string names[24];
    for (int i = 0; i < 8; ++i) {
        // Splits 9 + i into two digits: i = 0 gives "09", i = 1 gives "10" and i = 7 gives "16".
        const char d1 = char('0' + (9 + i) / 10), d2 = char('0' + (9 + i) % 10);
        const char* prefixes[3] = {"X0", "X2", "X4"};
        const int* codes[3] = {x0, x2, x4};
        for (int k = 0; k < 3; ++k) {
            std::string n = std::string(prefixes[k]) + d1 + d2;
            names[k * 8 + i] = n;
            aliases.push_back({FC(names[k * 8 + i].c_str()), codes[k][i], names[k * 8 + i].c_str(), ""});
        }
    }
    // Twelve aliases are listed by hand and 3 families of 8 are generated.
    ASSERT_EQ(aliases.size(), 36u);
    for (const A& a : aliases) {
        qlx_frame_init_s init{};
        init.width = 16;
        init.height = 16;
        init.fourcc = a.fc;
        qlx_frame_s f;
        ASSERT_EQ(QLX_InitFrame(&f, &init), QLX_STATUS_OK) << a.name;
        EXPECT_EQ(f.format, a.code) << a.name;
        EXPECT_NE(QLX_GetFourCCFromQLXFormat(a.code), a.fc) << "an alias never comes back";
        qlx_color_space_base_info_s info, own;
        ASSERT_EQ(QLX_GetColorSpaceBaseInfo(&info, a.fc), QLX_STATUS_OK);
        // Looks up the format's main FOURCC so that the alias can be compared with it field by
        // field below.
        ASSERT_EQ(QLX_GetColorSpaceBaseInfo(&own, QLX_GetFourCCFromQLXFormat(a.code)), QLX_STATUS_OK);
        EXPECT_STREQ(info.name, a.name);
        EXPECT_STREQ(info.alt_name, a.alt);
        EXPECT_EQ(info.bit_depth, own.bit_depth);
        EXPECT_EQ(info.chroma_format, own.chroma_format);
        EXPECT_EQ(info.bits_per_pixel, own.bits_per_pixel);
        EXPECT_EQ(info.h_granularity, own.h_granularity);
    }
}

// Checks the base info as raw bytes, including the zero padding after both names, and then its
// behaviour on failure.
TEST(FormatRegistry, BaseInfoRowsAreExact) {
    struct R {
        uint32_t fc;
        uint32_t fields[7];
        const char* name;
        const char* alt;
    };
    const R rows[] = {
        {FC("v210"), {1, 10, 2, 0, 20, 6}, "v210", "V210"},
        {FC("Y41P"), {1, 8, 6, 0, 12, 8}, "Y41P", ""},
        {FC("CLJR"), {1, 6, 6, 0, 8, 4}, "CLJR", ""},
        {FC("BGRA"), {2, 8, 3, 1, 32, 1}, "BGRA", "ARGB32"},
        {FC("R555"), {2, 5, 3, 0, 16, 1}, "R555", "RGB555"},
        {FC("Y32F"), {1, 32, 3, 1, 128, 1}, "VUYA32F", "VUYAFP"},
        {FCN("XYZ", 12), {3, 12, 3, 0, 48, 1}, "XYZ12", "XYZC"},
        {FC("YVU9"), {1, 8, 7, 0, 9, 4}, "YVU9", ""},
        {FC("410P"), {1, 8, 5, 0, 10, 4}, "410P", "yvu410"},
        {QLX_FOURCC(' ', 'Y', '1', '0'), {1, 10, 0, 0, 10, 1}, "Y10", ""},
        {FCN("PRA", 10), {2, 10, 3, 1, 64, 1}, "PLRGBA10", "PL_RGBA10"},
        {FC("IYUV"), {1, 8, 1, 0, 12, 2}, "IYUV", ""},
    };
    for (const R& r : rows) {
        qlx_color_space_base_info_s info;
        std::memset(&info, 0x5A, sizeof info);
        ASSERT_EQ(QLX_GetColorSpaceBaseInfo(&info, r.fc), QLX_STATUS_OK) << r.name;
        // The 52 bytes are seven 32-bit values, then the name at 28 and the alternative name at
        // 40, each in a 12-byte field padded with zeros.
        uint8_t expect[52] = {};
        uint32_t head[7] = {r.fc, r.fields[0], r.fields[1], r.fields[2], r.fields[3], r.fields[4], r.fields[5]};
        std::memcpy(expect, head, 28);
        std::memcpy(expect + 28, r.name, std::strlen(r.name));
        std::memcpy(expect + 40, r.alt, std::strlen(r.alt));
        EXPECT_EQ(0, std::memcmp(&info, expect, 52)) << r.name;
    }
    qlx_color_space_base_info_s info;
    std::memset(&info, 0x5A, sizeof info);
    EXPECT_EQ(QLX_GetColorSpaceBaseInfo(&info, FC("ZZZZ")), QLX_STATUS_INVALID_ARGUMENT);
    // Unlike InitFrame and the layout call, a failed lookup does not clear the record: its first
    // byte still holds the fill value.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&info)[0], 0x5A);
    EXPECT_EQ(QLX_GetColorSpaceBaseInfo(nullptr, FC("NV12")), QLX_STATUS_INVALID_ARGUMENT);
}

// The row count agrees with the two tests above: 105 formats with one main FOURCC each, plus 36
// aliases, make 141.
TEST(FormatRegistry, DescriptorTableOrderAndSize) {
    // 141 rows, first AYUV then VUYA, last PXY(16); each code's own FOURCC appears once.
    EXPECT_EQ(qlx_descriptor_row(0).fourcc, FC("AYUV"));
    EXPECT_EQ(qlx_descriptor_row(1).fourcc, FC("VUYA"));
    EXPECT_EQ(qlx_descriptor_row(kDescriptorRows - 1).fourcc, FCN("PXY", 16));
    int per_code[106] = {};
    for (int i = 0; i < kDescriptorRows; ++i) per_code[qlx_descriptor_code(i)]++;
    int total = 0;
    for (int c = 0; c < 106; ++c) total += per_code[c];
    EXPECT_EQ(total, 141);
    EXPECT_EQ(per_code[52], 0);
    EXPECT_EQ(per_code[28], 7);  // YV12, IYUV, I420, IMC1..4
}

// Checks which library plane each host entry lands in. All four host entries are set for every
// format, so entries the format does not use must be ignored rather than copied.
TEST(FormatRegistry, PlaneMappingClasses) {
    int a, b, c, d;
    void* host[4] = {&a, &b, &c, &d};
    struct Case {
        uint32_t fc;
        int lib_of_host[4];  // library plane index that takes host entry i, -1 none
    };
    const Case cases[] = {
        {FC("YUY2"), {0, -1, -1, -1}},       {FC("NV12"), {0, 1, -1, -1}},
        {FC("YV12"), {0, 1, 2, -1}},         {FC("I420"), {0, 2, 1, -1}},
        {FC("IMC2"), {0, 1, 2, -1}},         {FC("IMC3"), {0, 2, 1, -1}},
        {FC("X210"), {0, 2, 1, -1}},         {FC("W210"), {0, 1, 2, -1}},
        {FCN("PRA", 8), {0, 1, 2, 3}},       {FCN("PYA", 10), {0, 2, 1, 3}},
        {FCN("PAY", 16), {3, 0, 2, 1}},      {FCN("PXY", 12), {0, 1, 2, -1}},
    };
    for (const Case& k : cases) {
        qlx_frame_init_s init{};
        init.width = 16;
        init.height = 16;
        init.fourcc = k.fc;
        for (int i = 0; i < 4; ++i) {
            init.planes[i] = host[i];
            // Each entry has its own pitch, so an address and a pitch sent to different planes are
            // noticed.
            init.pitches[i] = 100 + i;
        }
        qlx_frame_s f;
        ASSERT_EQ(QLX_InitFrame(&f, &init), QLX_STATUS_OK);
        void* expect_planes[4] = {};
        int32_t expect_pitches[4] = {};
        for (int i = 0; i < 4; ++i)
            if (k.lib_of_host[i] >= 0) {
                // Inverts the case's map. For PAY(16), {3, 0, 2, 1} sends host entry 0 to library
                // plane 3 and entry 1 to plane 0, so the library's pitches read 101, 103, 102,
                // 100.
                expect_planes[k.lib_of_host[i]] = host[i];
                expect_pitches[k.lib_of_host[i]] = 100 + i;
            }
        for (int i = 0; i < 4; ++i) {
            void* got = f.planes[i];  // packed member: read by value
            EXPECT_EQ(got, expect_planes[i]) << std::hex << k.fc << " plane " << i;
            EXPECT_EQ(f.pitches[i], expect_pitches[i]);
        }
    }
}

// Each case can be followed by hand: a plane normally starts where the previous one ends, at
// offset + pitch * height. For I420 at 16x8, 16 * 8 = 128 starts the second plane, 128 + 8 * 4 =
// 160 the third, and 160 + 32 = 192 is the size.
TEST(FormatRegistry, WorkedLayoutExamples) {
    struct Case {
        uint32_t fc;
        uint32_t w, h;
        // Requested pitches, four entries when given; a zero entry leaves that plane to the
        // library. With 400 for YV12's first plane the chroma pitches follow as 200, while a
        // request of 100 for plane 1 alone leaves plane 2 at its default 48.
        std::vector<int32_t> req;
        int n;
        // An interleaved chroma plane counts both samples in its width, so NV24 at 16 pixels has
        // 32. The v210 pitch grows in steps of 128 bytes per 48 pixels: 96 pixels need 256 bytes,
        // and 100 already need 384.
        std::vector<int32_t> pitches, offsets, heights, widths;
        int32_t size;
    };
    const Case cases[] = {
        {FC("I420"), 16, 8, {}, 3, {16, 8, 8}, {0, 128, 160}, {8, 4, 4}, {16, 8, 8}, 192},
        {FC("v210"), 96, 2, {}, 1, {256}, {0}, {2}, {96}, 512},
        {FC("v210"), 100, 2, {}, 1, {384}, {0}, {2}, {100}, 768},
        {FC("IMC1"), 16, 8, {}, 3, {16, 16, 16}, {0, 256, 512}, {8, 4, 4}, {16, 8, 8}, 576},
        {FC("IMC2"), 16, 8, {}, 3, {16, 16, 16}, {0, 128, 136}, {8, 4, 4}, {16, 8, 8}, 192},
        {FC("NV24"), 16, 8, {}, 2, {16, 32}, {0, 128}, {8, 8}, {16, 32}, 384},
        {FC("W210"), 8, 4, {0, 40, 0, 0}, 3, {16, 40, 8}, {0, 64, 224}, {4, 4, 4}, {8, 4, 4}, 256},
        {FC("YV12"), 96, 4, {400, 0, 0, 0}, 3, {400, 200, 200}, {0, 1600, 2000}, {4, 2, 2}, {96, 48, 48}, 2400},
        {FC("YV12"), 96, 4, {0, 100, 0, 0}, 3, {96, 100, 48}, {0, 384, 584}, {4, 2, 2}, {96, 48, 48}, 680},
        {FC("Y211"), 96, 2, {}, 1, {96}, {0}, {2}, {96}, 192},
        {FC("211P"), 96, 2, {}, 3, {48, 24, 24}, {0, 96, 144}, {2, 2, 2}, {96, 24, 24}, 192},
        {FC("Y41P"), 24, 2, {}, 1, {36}, {0}, {2}, {24}, 72},
        {FC("YVU9"), 16, 8, {}, 3, {16, 4, 4}, {0, 128, 136}, {8, 2, 2}, {16, 4, 4}, 144},
        {FC("410P"), 16, 8, {}, 3, {16, 4, 4}, {0, 128, 144}, {8, 4, 4}, {16, 4, 4}, 160},
        {FC("P010"), 8, 4, {}, 2, {16, 16}, {0, 64}, {4, 2}, {8, 8}, 96},
        {FCN("PAY", 16), 4, 2, {}, 4, {8, 8, 8, 8}, {0, 16, 32, 48}, {2, 2, 2, 2}, {4, 4, 4, 4}, 64},
        {FC("B32F"), 3, 2, {}, 1, {48}, {0}, {2}, {3}, 96},
        {FCN("XYZ", 12), 3, 2, {}, 1, {18}, {0}, {2}, {3}, 36},
    };
    for (const Case& k : cases) {
        int32_t st;
        // An empty list becomes a null pointer, so the default path is exercised and not a request
        // made of zeros.
        qlx_frame_color_space_info_s l = Layout(k.fc, k.w, k.h, k.req.empty() ? nullptr : k.req.data(), &st);
        ASSERT_EQ(st, QLX_STATUS_OK) << std::hex << k.fc;
        EXPECT_EQ(l.plane_count, k.n);
        EXPECT_EQ(l.size, k.size) << std::hex << k.fc;
        for (int i = 0; i < 4; ++i) {
            // Entries from the plane count upward must be zero, which the junk fill in the helper
            // makes a real check.
            EXPECT_EQ(l.pitches[i], i < k.n ? k.pitches[i] : 0) << std::hex << k.fc << " " << i;
            EXPECT_EQ(l.offsets[i], i < k.n ? k.offsets[i] : 0) << std::hex << k.fc << " " << i;
            EXPECT_EQ(l.plane_heights[i], i < k.n ? k.heights[i] : 0);
            EXPECT_EQ(l.plane_widths[i], i < k.n ? k.widths[i] : 0);
        }
    }
}

// In IMC2 the two chroma planes lie side by side in the same rows, so they cannot have pitches of
// their own: the requested 64 is ignored. The third plane starts half a pitch after the second, at
// 128 + 8 = 136.
TEST(FormatRegistry, ImcChromaPitchFollowsPlaneZero) {
    const int32_t req[4] = {0, 64, 64, 0};
    qlx_frame_color_space_info_s l = Layout(FC("IMC2"), 16, 8, req);
    EXPECT_EQ(l.pitches[1], 16);
    EXPECT_EQ(l.pitches[2], 16);
    EXPECT_EQ(l.offsets[2], 136);
    EXPECT_EQ(l.size, 192);
}

// Sizes must fit the format's subsampling. Height 50 fails for YVU9, whose chroma is subsampled by
// 4 vertically, while 52 passes for its alias YUV9; Y41P refuses width 12 but takes 16, and
// accepts an odd height.
TEST(FormatRegistry, InvalidSizes) {
    struct Case {
        uint32_t fc, w, h;
        bool invalid;
    };
    const Case cases[] = {
        {FC("YUY2"), 7, 2, true},    {FC("NV12"), 16, 7, true},  {FC("YVU9"), 16, 50, true},
        {FC("v210"), 101, 2, true},  {FC("v210"), 100, 2, false}, {FC("BGRA"), 0, 2, true},
        {FC("BGRA"), 2, 0, true},    {FC("410P"), 8, 3, true},    {FC("Y41P"), 12, 2, true},
        {FC("Y41P"), 16, 3, false},  {FC("ZZZZ"), 16, 16, true},  {FC("YUV9"), 16, 52, false},
    };
    for (const Case& k : cases) {
        // The size check returns true for a bad size, the reverse of what its name may suggest.
        EXPECT_EQ(qlx_check_frame_size(k.w, k.h, k.fc), k.invalid) << std::hex << k.fc << std::dec << " " << k.w;
        int32_t st;
        qlx_frame_color_space_info_s l = Layout(k.fc, k.w, k.h, nullptr, &st);
        EXPECT_EQ(st, k.invalid ? QLX_STATUS_INVALID_ARGUMENT : QLX_STATUS_OK);
        if (k.invalid) {
            // A refused size must leave an all-zero layout, so no junk offsets or pitches remain
            // for a caller to use.
            qlx_frame_color_space_info_s zero{};
            EXPECT_EQ(0, std::memcmp(&l, &zero, sizeof l));
        }
    }
    EXPECT_EQ(QLX_GetFrameColorSpaceInfo(nullptr, 16, 16, FC("NV12"), nullptr), QLX_STATUS_INVALID_ARGUMENT);
}

// Pitches, offsets and the total size are signed 32-bit fields, so a layout must be refused when
// any of them would exceed 2147483647, even if the frame size itself suits the format.
TEST(FormatRegistry, LayoutsThatOverflowInt32AreRefused) {
    int32_t st;
    // 65536 x 65536 BGRA: 16 GiB does not fit the size field.
    qlx_frame_color_space_info_s l = Layout(FC("BGRA"), 65536, 65536, nullptr, &st);
    EXPECT_EQ(st, QLX_STATUS_INVALID_ARGUMENT);
    qlx_frame_color_space_info_s zero{};
    EXPECT_EQ(0, std::memcmp(&l, &zero, sizeof l));
    // A pitch that does not fit: 16 bytes x 2^28 pixels.
    Layout(FC("B32F"), 1u << 28, 1, nullptr, &st);
    EXPECT_EQ(st, QLX_STATUS_INVALID_ARGUMENT);
    // A large requested pitch pushes a plane offset out of range.
    const int32_t req[4] = {0x40000000, 0, 0, 0};
    Layout(FC("NV12"), 16, 4, req, &st);
    // The first plane takes 0x40000000 * 4 rows = 2^32 bytes, so the chroma plane after it cannot
    // be addressed.
    EXPECT_EQ(st, QLX_STATUS_INVALID_ARGUMENT);
    // Just fitting is fine.
    Layout(FC("GRAY"), 32768, 65535, nullptr, &st);
    // At one byte per pixel, 32768 * 65535 = 2147450880 bytes, just below the limit; one more row
    // would reach 2^31 and no longer fit.
    EXPECT_EQ(st, QLX_STATUS_OK);
}

// Feeds a computed layout into the frame setup, which adds each offset to the base address and
// applies the same host-to-library plane order as InitFrame.
TEST(FormatRegistry, InitFrameBufferPlacesPlanesInsideOneBuffer) {
    for (uint32_t fc : {FC("I420"), FC("IMC1"), FC("IMC4"), FCN("PAY", 16), FC("NV12"), FC("X410")}) {
        qlx_frame_color_space_info_s l = Layout(fc, 32, 16);
        // The buffer is exactly as large as the layout says, so a plane starting at or past its
        // end fails the upper bound check.
        std::vector<uint8_t> buf(size_t(l.size));
        qlx_frame_s f;
        ASSERT_EQ(QLX_InitFrameBuffer(&f, buf.data(), &l), QLX_STATUS_OK);
        for (int i = 0; i < l.plane_count; ++i) {
            auto* p = static_cast<uint8_t*>(f.planes[i]);
            ASSERT_NE(p, nullptr);
            EXPECT_GE(p, buf.data());
            EXPECT_LT(p, buf.data() + buf.size());
        }
    }
    qlx_frame_color_space_info_s l = Layout(FC("I420"), 16, 8);
    // Matches the 192 bytes that I420 needs at 16x8.
    uint8_t buf[192];
    qlx_frame_s f;
    ASSERT_EQ(QLX_InitFrameBuffer(&f, buf, &l), QLX_STATUS_OK);
    void* p0 = f.planes[0];
    void* p1 = f.planes[1];
    void* p2 = f.planes[2];
    EXPECT_EQ(p0, buf);
    EXPECT_EQ(p1, buf + 160);  // V is the I420 host's third plane
    EXPECT_EQ(p2, buf + 128);
    // QLX_InitSrcFrameBuffer is the same function.
    qlx_frame_s g;
    ASSERT_EQ(QLX_InitSrcFrameBuffer(&g, buf, &l), QLX_STATUS_OK);
    // Both records start uninitialized, so the comparison also relies on the call writing every
    // byte of the frame.
    EXPECT_EQ(0, std::memcmp(&f, &g, sizeof f));
    // Read back through volatile: Clang folds two distinct names to unequal.
    void* volatile alias_entry = reinterpret_cast<void*>(&QLX_InitSrcFrameBuffer);
    void* volatile entry = reinterpret_cast<void*>(&QLX_InitFrameBuffer);
    EXPECT_EQ(alias_entry, entry);
    EXPECT_EQ(QLX_InitFrameBuffer(nullptr, buf, &l), QLX_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(QLX_InitFrameBuffer(&f, nullptr, &l), QLX_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(QLX_InitFrameBuffer(&f, buf, nullptr), QLX_STATUS_INVALID_ARGUMENT);
    // A plane count that is negative or above the four entries is refused. The layout is changed
    // in place, so this has to come after every use of it as a valid one.
    for (int bad : {-1, 5, 100}) {
        l.plane_count = bad;
        EXPECT_EQ(QLX_InitFrameBuffer(&f, buf, &l), QLX_STATUS_INVALID_ARGUMENT) << bad;
    }
}

// The value is the divisor from luma rows to chroma rows: YVU9 gives 4, so 8 luma rows have 2
// chroma rows.
TEST(FormatRegistry, VerticalSubsampling) {
    EXPECT_EQ(qlx_format_v_subsampling(28), 2);   // YV12
    EXPECT_EQ(qlx_format_v_subsampling(39), 2);   // 410P
    EXPECT_EQ(qlx_format_v_subsampling(42), 4);   // YVU9
    EXPECT_EQ(qlx_format_v_subsampling(20), 1);   // YV16
    EXPECT_EQ(qlx_format_v_subsampling(43), 1);   // BGRA
    // Codes without a format give 1 rather than 0, so the result can still be used as a divisor.
    for (int c : {52, 106, 107, 108, -1, -7}) EXPECT_EQ(qlx_format_v_subsampling(c), 1) << c;
    EXPECT_EQ(qlx_format_descriptor(-3), nullptr);
}
