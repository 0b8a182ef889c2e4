// Direct repacking conversions end to end through QLX_Transform: the 8-bit
// RGB byte orders and planar layouts, VUYA/AYUV, the chroma interleaves of
// the semi-planar formats and the two half-way stages between P010 and W010
// (P210 and W210).  Expected frames come from a sample model of each
// layout written here; the tier and slice checks use the shared harness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/kernel_table/kernel_table.h"
#include "qlx.h"
#include "support/host_fixtures.h"
#include "support/recording_callbacks.h"
#include "support/transform_harness.h"

using namespace qlx_test;

namespace {

// Where one component's samples lie in the host's planes: host plane, byte
// offset of sample 0, bytes from one sample to the next, sample size (1 or 2
// bytes, little-endian), subsampling and the left shift of the value inside
// its container (P010 and P210 keep 10 bits at the top of a word).
struct Comp {
    int plane = -1;
    int offset = 0;
    int stride = 1;
    int size = 1;
    int hs = 1;
    int vs = 1;
    int shift = 0;
};

// Component slots: Y, U, V, A for YUV; R, G, B, A for RGB.
struct Layout {
    const char* fourcc;
    int model;  // 0 YUV, 1 RGB
    Comp c[4];
};

constexpr Comp P(int plane, int offset, int stride, int size = 1, int hs = 1, int vs = 1, int shift = 0) {
    return {plane, offset, stride, size, hs, vs, shift};
}
constexpr Comp kNone{};

const Layout kLayouts[] = {
    // 8-bit RGB: R, G, B, A.
    {"BGRA", 1, {P(0, 2, 4), P(0, 1, 4), P(0, 0, 4), P(0, 3, 4)}},
    {"ARGB", 1, {P(0, 1, 4), P(0, 2, 4), P(0, 3, 4), P(0, 0, 4)}},
    {"RGBA", 1, {P(0, 0, 4), P(0, 1, 4), P(0, 2, 4), P(0, 3, 4)}},
    {"BGR4", 1, {P(0, 2, 4), P(0, 1, 4), P(0, 0, 4), kNone}},  // byte 3 is fill
    {"BGR3", 1, {P(0, 2, 3), P(0, 1, 3), P(0, 0, 3), kNone}},
    {"RGB3", 1, {P(0, 0, 3), P(0, 1, 3), P(0, 2, 3), kNone}},
    {"R24P", 1, {P(0, 0, 1), P(1, 0, 1), P(2, 0, 1), kNone}},
    {"PRA8", 1, {P(0, 0, 1), P(1, 0, 1), P(2, 0, 1), P(3, 0, 1)}},  // PLRGBA8
    // Packed 8-bit 4:4:4 YUV: Y, U, V, A.
    {"VUYA", 0, {P(0, 2, 4), P(0, 1, 4), P(0, 0, 4), P(0, 3, 4)}},
    {"AYUV", 0, {P(0, 1, 4), P(0, 2, 4), P(0, 3, 4), P(0, 0, 4)}},
    // 8-bit 4:2:0.
    {"YV12", 0, {P(0, 0, 1), P(2, 0, 1, 1, 2, 2), P(1, 0, 1, 1, 2, 2), kNone}},
    {"I420", 0, {P(0, 0, 1), P(1, 0, 1, 1, 2, 2), P(2, 0, 1, 1, 2, 2), kNone}},
    {"IYUV", 0, {P(0, 0, 1), P(1, 0, 1, 1, 2, 2), P(2, 0, 1, 1, 2, 2), kNone}},
    {"IMC1", 0, {P(0, 0, 1), P(2, 0, 1, 1, 2, 2), P(1, 0, 1, 1, 2, 2), kNone}},
    {"IMC2", 0, {P(0, 0, 1), P(2, 0, 1, 1, 2, 2), P(1, 0, 1, 1, 2, 2), kNone}},
    {"IMC3", 0, {P(0, 0, 1), P(1, 0, 1, 1, 2, 2), P(2, 0, 1, 1, 2, 2), kNone}},
    {"IMC4", 0, {P(0, 0, 1), P(1, 0, 1, 1, 2, 2), P(2, 0, 1, 1, 2, 2), kNone}},
    {"NV12", 0, {P(0, 0, 1), P(1, 0, 2, 1, 2, 2), P(1, 1, 2, 1, 2, 2), kNone}},
    {"NV21", 0, {P(0, 0, 1), P(1, 1, 2, 1, 2, 2), P(1, 0, 2, 1, 2, 2), kNone}},
    // 8-bit 4:4:4.
    {"NV24", 0, {P(0, 0, 1), P(1, 0, 2), P(1, 1, 2), kNone}},
    {"YV24", 0, {P(0, 0, 1), P(2, 0, 1), P(1, 0, 1), kNone}},
    {"I444", 0, {P(0, 0, 1), P(1, 0, 1), P(2, 0, 1), kNone}},
    // 16-bit 4:2:0 and 4:2:2: interleaved chroma (U first) and planar twins.
    {"P010", 0, {P(0, 0, 2, 2, 1, 1, 6), P(1, 0, 4, 2, 2, 2, 6), P(1, 2, 4, 2, 2, 2, 6), kNone}},
    {"010P", 0, {P(0, 0, 2, 2), P(1, 0, 4, 2, 2, 2), P(1, 2, 4, 2, 2, 2), kNone}},
    {"P016", 0, {P(0, 0, 2, 2), P(1, 0, 4, 2, 2, 2), P(1, 2, 4, 2, 2, 2), kNone}},
    {"W010", 0, {P(0, 0, 2, 2), P(2, 0, 2, 2, 2, 2), P(1, 0, 2, 2, 2, 2), kNone}},
    {"X010", 0, {P(0, 0, 2, 2), P(1, 0, 2, 2, 2, 2), P(2, 0, 2, 2, 2, 2), kNone}},
    {"W016", 0, {P(0, 0, 2, 2), P(2, 0, 2, 2, 2, 2), P(1, 0, 2, 2, 2, 2), kNone}},
    {"X016", 0, {P(0, 0, 2, 2), P(1, 0, 2, 2, 2, 2), P(2, 0, 2, 2, 2, 2), kNone}},
    {"P210", 0, {P(0, 0, 2, 2, 1, 1, 6), P(1, 0, 4, 2, 2, 1, 6), P(1, 2, 4, 2, 2, 1, 6), kNone}},
    {"210P", 0, {P(0, 0, 2, 2), P(1, 0, 4, 2, 2, 1), P(1, 2, 4, 2, 2, 1), kNone}},
    {"P216", 0, {P(0, 0, 2, 2), P(1, 0, 4, 2, 2, 1), P(1, 2, 4, 2, 2, 1), kNone}},
    {"W210", 0, {P(0, 0, 2, 2), P(2, 0, 2, 2, 2, 1), P(1, 0, 2, 2, 2, 1), kNone}},
    {"X210", 0, {P(0, 0, 2, 2), P(1, 0, 2, 2, 2, 1), P(2, 0, 2, 2, 2, 1), kNone}},
    {"W216", 0, {P(0, 0, 2, 2), P(2, 0, 2, 2, 2, 1), P(1, 0, 2, 2, 2, 1), kNone}},
    {"X216", 0, {P(0, 0, 2, 2), P(1, 0, 2, 2, 2, 1), P(2, 0, 2, 2, 2, 1), kNone}},
};

uint32_t HostFourCC(const char* name) {
    if (std::strcmp(name, "PRA8") == 0) return FourCCOf(QLX_FORMAT_PLRGBA8);
    return FourCC(name);
}

const Layout& LayoutOf(const char* name) {
    for (const Layout& l : kLayouts)
        if (std::strcmp(l.fourcc, name) == 0) return l;
    ADD_FAILURE() << "no layout " << name;
    return kLayouts[0];
}

uint8_t* SampleAt(GuardedFrame& f, const Comp& c, int x, int y) {
    return f.Row(c.plane, y) + c.offset + ptrdiff_t(x) * c.stride;
}

uint32_t ReadSample(const GuardedFrame& f, const Comp& c, int x, int y) {
    const uint8_t* p = SampleAt(const_cast<GuardedFrame&>(f), c, x, y);
    const uint32_t raw = c.size == 1 ? p[0] : uint32_t(p[0] | (p[1] << 8));
    return raw >> c.shift;
}

void WriteSample(GuardedFrame& f, const Comp& c, int x, int y, uint32_t value) {
    uint8_t* p = SampleAt(f, c, x, y);
    const uint32_t raw = (value << c.shift) & (c.size == 1 ? 0xFFu : 0xFFFFu);
    p[0] = uint8_t(raw);
    if (c.size == 2) p[1] = uint8_t(raw >> 8);
}

// The target frame the conversion must produce: zero everywhere (fill
// bytes, the low bits of P010 words), each component carried over sample by
// sample, a missing alpha at its maximum.
void ModelConversion(const Layout& from, const GuardedFrame& src, const Layout& to, GuardedFrame& expected,
                     int width, int height) {
    expected.Fill(0);
    for (int s = 0; s < 4; ++s) {
        const Comp& d = to.c[s];
        if (d.plane < 0) continue;
        const Comp& c = from.c[s];
        if (c.plane >= 0) {
            ASSERT_TRUE(c.hs == d.hs && c.vs == d.vs) << from.fourcc << " -> " << to.fourcc;
        }
        const uint32_t opaque = d.size == 1 ? 0xFFu : 0xFFFFu;
        for (int y = 0; y < height / d.vs; ++y)
            for (int x = 0; x < width / d.hs; ++x)
                WriteSample(expected, d, x, y, c.plane >= 0 ? ReadSample(src, c, x, y) : opaque);
    }
}

// Row y of every plane of `b` against row y (the mirrored row when
// `flipped`) of the same plane of `a`.
::testing::AssertionResult SameRows(const GuardedFrame& a, const GuardedFrame& b, bool flipped = false) {
    for (int p = 0; p < a.Planes(); ++p)
        for (int y = 0; y < a.Rows(p); ++y) {
            const uint8_t* ra = a.Row(p, flipped ? a.Rows(p) - 1 - y : y);
            const uint8_t* rb = b.Row(p, y);
            for (int x = 0; x < a.RowBytes(p); ++x)
                if (ra[x] != rb[x])
                    return ::testing::AssertionFailure() << "plane " << p << " row " << y << " byte " << x
                                                         << ": expected " << int(ra[x]) << ", got " << int(rb[x]);
        }
    return ::testing::AssertionSuccess();
}


struct Size {
    int w, h;
};

// Widths that are no multiple of any kernel step, odd where the formats
// have no horizontal subsampling; odd heights where they have no vertical
// subsampling.
std::vector<Size> SizesFor(const Layout& a, const Layout& b) {
    const bool v2 = a.c[1].vs == 2 || b.c[1].vs == 2;
    const bool h2 = a.c[1].hs == 2 || b.c[1].hs == 2;
    if (v2) return {{18, 6}, {854, 4}, {1366, 2}, {2, 2}, {4, 2}};
    if (h2) return {{18, 7}, {854, 5}, {1366, 3}, {2, 1}, {4, 3}};
    return {{37, 7}, {854, 5}, {1366, 3}, {1, 1}, {3, 2}};
}

// How the host lays out the two frames.
struct HostLayout {
    int32_t src_pad = 0, dst_pad = 0;  // bytes after every row
    int sign = 1;                      // -1: negative pitches
    bool flip = false;                 // the configuration's vertical flip
};

// Converts every ordered pair of distinct formats of `group` and compares the
// result with the model.
// Converts `from` into `to` at every size and compares the result with the
// model.
void ExpectModel(qlx_handle_t h, RecordingCallbacks& rec, const char* from, const char* to,
                 const HostLayout& host = {}) {
    const Layout& a = LayoutOf(from);
    const Layout& b = LayoutOf(to);
    for (const Size& sz : SizesFor(a, b)) {
        const std::string what = std::string(from) + " -> " + to + " " + std::to_string(sz.w) + "x" +
                                 std::to_string(sz.h) + (host.flip ? " flipped" : "") +
                                 (host.sign < 0 ? " negative pitches" : "");
        GuardedFrame src(HostFourCC(from), sz.w, sz.h, host.src_pad, host.sign),
            dst(HostFourCC(to), sz.w, sz.h, host.dst_pad, host.sign), expected(HostFourCC(to), sz.w, sz.h);
        ASSERT_TRUE(src.valid && dst.valid && expected.valid) << what;
        src.Randomize(uint32_t(sz.w * 7 + sz.h));
        dst.Fill(0xC3);
        ModelConversion(a, src, b, expected, sz.w, sz.h);
        qlx_config_s c = SyncConfig();
        c.flip = host.flip ? 1 : 0;
        ASSERT_EQ(QLX_Transform(h, &dst.frame, &src.frame, &c), QLX_STATUS_OK)
            << what << "\n" << to_string(rec.messages());
        EXPECT_TRUE(SameRows(expected, dst, host.flip)) << what;
        EXPECT_TRUE(dst.GuardsIntact()) << what;
        EXPECT_TRUE(src.GuardsIntact()) << what;
    }
}

// Every ordered pair of distinct formats of `group`.
void ExpectModelForEveryPair(const std::vector<const char*>& group) {
    RecordingCallbacks rec;
    ScopedHandle h(rec.callbacks());
    ASSERT_NE(h.h, nullptr);
    for (const char* from : group)
        for (const char* to : group)
            if (std::strcmp(from, to) != 0) ExpectModel(h.h, rec, from, to);
    for (const Msg& m : rec.messages()) EXPECT_NE(m.kind, MsgKind::Error) << m;
}

}  // namespace

TEST(RepackTransform, Rgb8ByteOrdersAndPlanesIntoEachOther) {
    ExpectModelForEveryPair({"BGRA", "ARGB", "RGBA", "BGR4", "BGR3", "RGB3", "R24P", "PRA8"});
}

TEST(RepackTransform, VuyaAndAyuv) { ExpectModelForEveryPair({"VUYA", "AYUV"}); }

TEST(RepackTransform, FourTwoZeroInterleavedAndPlanar) {
    ExpectModelForEveryPair({"NV12", "NV21", "YV12", "I420", "IYUV", "IMC1", "IMC2", "IMC3", "IMC4"});
}

TEST(RepackTransform, FourFourFourInterleavedAndPlanar) { ExpectModelForEveryPair({"NV24", "YV24", "I444"}); }

TEST(RepackTransform, SixteenBitInterleavedAndPlanarTwins) {
    ExpectModelForEveryPair({"P016", "W016", "X016"});
    ExpectModelForEveryPair({"P216", "W216", "X216"});
    ExpectModelForEveryPair({"010P", "W010", "X010"});
    ExpectModelForEveryPair({"210P", "W210", "X210"});
}

// P010 <-> W010 and P210 <-> W210 run through a half-way layout: chroma
// first, luma second.
TEST(RepackTransform, TenBitTopAlignedThroughTheHalfWayStages) {
    ExpectModelForEveryPair({"P010", "W010", "X010"});
    ExpectModelForEveryPair({"P210", "W210", "X210"});
}

// Padded and negative pitches and the vertical flip, one conversion of each
// family.
TEST(RepackTransform, HostPitchesAndFlip) {
    RecordingCallbacks rec;
    ScopedHandle h(rec.callbacks());
    const std::pair<const char*, const char*> pairs[] = {
        {"BGR3", "BGRA"}, {"PRA8", "RGB3"}, {"R24P", "ARGB"}, {"AYUV", "VUYA"}, {"NV12", "I420"},
        {"YV12", "NV21"}, {"NV24", "I444"}, {"P010", "X010"}, {"W210", "P210"}, {"010P", "W010"}};
    HostLayout layouts[4];
    layouts[0].src_pad = 128;
    layouts[0].dst_pad = 256;
    layouts[1].sign = -1;
    layouts[2].flip = true;
    layouts[3].sign = -1;
    layouts[3].flip = true;
    layouts[3].dst_pad = 128;
    for (const HostLayout& l : layouts)
        for (const auto& [from, to] : pairs) ExpectModel(h.h, rec, from, to, l);
    for (const Msg& m : rec.messages()) EXPECT_NE(m.kind, MsgKind::Error) << m;
}

// There and back again gives the source, except the six low bits of P010
// words, which W010 has no room for.
TEST(RepackTransform, RoundTrips) {
    RecordingCallbacks rec;
    ScopedHandle h(rec.callbacks());
    struct Case {
        const char *there, *back;
        uint8_t low_byte_mask;  // applied to the low byte of every 16-bit word
    };
    const Case cases[] = {{"R24P", "BGRA", 0xFF}, {"NV12", "YV12", 0xFF}, {"VUYA", "AYUV", 0xFF},
                          {"P010", "W010", 0xC0}, {"P210", "W210", 0xC0}};
    for (const Case& k : cases)
        for (const Size& sz : SizesFor(LayoutOf(k.there), LayoutOf(k.back))) {
            const std::string what = std::string(k.there) + " <-> " + k.back + " " + std::to_string(sz.w);
            GuardedFrame src(FourCC(k.there), sz.w, sz.h), mid(FourCC(k.back), sz.w, sz.h),
                out(FourCC(k.there), sz.w, sz.h);
            src.Randomize(uint32_t(sz.w));
            out.Fill(0x99);
            qlx_config_s c = SyncConfig();
            ASSERT_EQ(QLX_Transform(h.h, &mid.frame, &src.frame, &c), QLX_STATUS_OK) << what;
            ASSERT_EQ(QLX_Transform(h.h, &out.frame, &mid.frame, &c), QLX_STATUS_OK) << what;
            for (int p = 0; p < src.Planes(); ++p)
                for (int y = 0; y < src.Rows(p); ++y)
                    for (int x = 0; x < src.RowBytes(p); x += 2) src.Row(p, y)[x] &= k.low_byte_mask;
            EXPECT_TRUE(SameRows(src, out)) << what;
            EXPECT_TRUE(out.GuardsIntact() && mid.GuardsIntact()) << what;
        }
}

// Every allocation of a plan with colour stages may fail: the call reports
// it, nothing leaks, and the next call converts.
TEST(RepackTransform, EveryAllocationFailureIsCleanedUp) {
    for (const auto& [from, to] : {std::pair{"P010", "W010"}, std::pair{"BGR3", "R24P"}}) {
        bool visited_all = false;
        for (long k = 1; k < 400 && !visited_all; ++k) {
            RecordingCallbacks rec;
            ScopedHandle h(rec.callbacks());
            ASSERT_NE(h.h, nullptr);
            GuardedFrame src(FourCC(from), 64, 64), dst(FourCC(to), 64, 64), expected(FourCC(to), 64, 64);
            src.Randomize(uint32_t(k));
            ModelConversion(LayoutOf(from), src, LayoutOf(to), expected, 64, 64);
            qlx_config_s c = SyncConfig();
            c.threads_count = 4;
            rec.fail_at = rec.attempts + k;
            const int32_t st = QLX_Transform(h.h, &dst.frame, &src.frame, &c);
            visited_all = st == QLX_STATUS_OK && rec.attempts < rec.fail_at;
            if (!visited_all) {
                ASSERT_EQ(st, QLX_STATUS_OUT_OF_MEMORY) << from << " failing allocation " << k;
                rec.fail_at = 0;
                ASSERT_EQ(QLX_Transform(h.h, &dst.frame, &src.frame, &c), QLX_STATUS_OK) << from << " " << k;
            }
            EXPECT_TRUE(SameRows(expected, dst)) << from << " " << k;
            QLX_Destroy(h.h);
            h.h = nullptr;
            EXPECT_EQ(rec.allocations, rec.deallocations) << from << " leak with failure at " << k;
        }
        EXPECT_TRUE(visited_all) << from;
    }
}

// Every direct entry of the kernel table, end to end: the same bytes with
// every tier mask and with one and several slices.
TEST(RepackTransform, EveryTierAndSliceCountGiveTheSameBytes) {
    ScopedHandle h(nullptr);  // registers the kernels
    int entries = 0;
    for (int32_t s = 0; s <= 105; ++s)
        for (int32_t d = 0; d <= 105; ++d) {
            const qlx::qlx_kernel_entry_t& e = qlx::qlx_kernel_table[s * qlx::QLX_GRID_SIZE + d];
            if (!e.c_direct.fn || s == d) continue;
            const uint32_t a = FourCCOf(s), b = FourCCOf(d);
            qlx_color_space_base_info_s ia{}, ib{};
            QLX_GetColorSpaceBaseInfo(&ia, a);
            QLX_GetColorSpaceBaseInfo(&ib, b);
            uint32_t g = std::max<uint32_t>(std::max<uint32_t>(ia.h_granularity, ib.h_granularity), 1);
            const uint32_t w = (70 + g - 1) / g * g;
            ExpectSameForEveryTierAndSliceCount(a, b, w, 68);
            ++entries;
        }
    EXPECT_GT(entries, 0);
}
