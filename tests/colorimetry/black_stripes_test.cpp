// Black stripes: the inner paths of the check, and the painter on guarded
// buffers for every format family, in both ranges, with both pitch signs.
#include <random>

#include "colorimetry/black_stripes.h"
#include "core/planning/format_registry.h"
#include "tests/colorimetry/check_helpers.h"

using namespace qlx_test;
using qlx::qlx_describe_format;
using qlx::qlx_format_desc_t;

namespace {

// Builds a message context wired to the recorder's callbacks. What the check reports is later read
// through rec.messages(), so each test keeps rec in scope together with the context it returns.
qlx::qlx_msg_ctx_t context_of(const RecordingCallbacks& rec) {
    qlx::qlx_msg_ctx_t ctx;
    qlx::qlx_init_callbacks(rec.callbacks(), &ctx);
    return ctx;
}

// Starts from the default configuration and changes only the four stripe counts. The order is
// left, top, right, bottom, the same as in PaintCase, so stripes(2, 0, 0, 0) asks for a two-pixel
// left stripe and nothing else.
qlx_config_s stripes(int32_t l, int32_t t, int32_t r, int32_t b) {
    qlx_config_s c = default_config();
    c.black_stripe_left = l;
    c.black_stripe_top = t;
    c.black_stripe_right = r;
    c.black_stripe_bottom = b;
    return c;
}

}  // namespace

// Each call leaves out one of the three records while the other two are valid. The result is 3
// with no message, even in the two calls that have a context to report through; a bad value inside
// a record gives 2 and a message instead.
TEST(BlackStripeCheck, MissingRecords) {
    RecordingCallbacks rec;
    const qlx::qlx_msg_ctx_t ctx = context_of(rec);
    qlx_frame_s f = make_frame(QLX_FORMAT_NV12, 64, 64);
    qlx_config_s c = stripes(2, 0, 0, 0);
    EXPECT_EQ(qlx::qlx_check_black_stripes(&ctx, nullptr, &f, true), 3);
    EXPECT_EQ(qlx::qlx_check_black_stripes(&ctx, &c, nullptr, true), 3);
    EXPECT_EQ(qlx::qlx_check_black_stripes(nullptr, &c, &f, true), 3);
    EXPECT_TRUE(rec.messages().empty());
}

// A frame whose format has no known code yields 2 and exactly one error. Comparing the whole
// message list also proves that nothing else is reported after it.
TEST(BlackStripeCheck, UnknownFourcc) {
    RecordingCallbacks rec;
    const qlx::qlx_msg_ctx_t ctx = context_of(rec);
    qlx_frame_s f = make_frame(QLX_FORMAT_NONE, 64, 64);
    qlx_config_s c = stripes(2, 0, 0, 0);
    EXPECT_EQ(qlx::qlx_check_black_stripes(&ctx, &c, &f, true), 2);
    EXPECT_EQ(rec.messages(), std::vector<Msg>{E("FOURCC is unknown.")});
}

// The visible-area test can only fail for a frame the frame check refuses;
// the check on its own still reports it.
TEST(BlackStripeCheck, VisibleAreaRefused) {
    qlx_frame_s f = make_frame(QLX_FORMAT_NV12, 64, 64);
    // The height is changed after make_frame has built a 64 by 64 frame, so the other fields still
    // describe the even-sized one.
    f.height = 63;
    // The same input runs without and with adjustment. Adjustment cannot rescue this frame: the
    // result stays 2 and only the trail of messages grows.
    for (uint32_t flags : {0u, ADJ}) {
        RecordingCallbacks rec;
        const qlx::qlx_msg_ctx_t ctx = context_of(rec);
        qlx_config_s c = stripes(2, 2, 0, 0);
        EXPECT_EQ(qlx::qlx_check_black_stripes(&ctx, &c, &f, flags != 0), 2);
        // The sizes in the text are what remains after the stripes: 64 - 2 = 62 and 63 - 2 = 61.
        // The odd height does not fit NV12, whose chroma rows each cover two lines.
        std::vector<Msg> want = {E("Image width and height are 62 and 61, which is not unacceptable for NV12.")};
        if (flags) {
            want.push_back(W("Trying to resolve with frame black stripes adjustment."));
            want.push_back(E("Black stripes adjustment failed."));
        }
        // The vectors are compared element by element, so the order counts too: the size error,
        // then the warning that adjustment is tried, then its failure.
        EXPECT_EQ(rec.messages(), want) << to_string(rec.messages());
    }
}

// Lookups by code, with no frame involved. An unknown code gives a null name and a granularity of
// 0, so a caller has to test for 0 before dividing by it.
TEST(BlackStripeCheck, FourccColumns) {
    EXPECT_STREQ(qlx::qlx_fourcc_name(QLX_FOURCC('v', '2', '1', '0')), "v210");
    EXPECT_STREQ(qlx::qlx_fourcc_name(QLX_FOURCC('I', '4', '2', '0')), "I420");
    EXPECT_EQ(qlx::qlx_fourcc_name(QLX_FOURCC('N', 'O', 'N', 'E')), nullptr);
    EXPECT_EQ(qlx::qlx_fourcc_granularity(QLX_FOURCC('v', '2', '1', '0')), 6u);
    EXPECT_EQ(qlx::qlx_fourcc_granularity(QLX_FOURCC('Y', '4', '1', 'P')), 8u);
    EXPECT_EQ(qlx::qlx_fourcc_granularity(0), 0u);
}

namespace {

// Bytes of a group and the frame pixels it covers, and the vertical factor
// of one plane.
struct PlaneGeo {
    // A group is bytes long and covers pixels frame pixels across; one plane row stands for v
    // frame lines. NV12 chroma is {2, 2, 2}: two bytes per two pixels, one row per two lines. The
    // ratio may be reduced, as for Y41P, where {3, 2, 1} stands for 12 bytes per 8 pixels.
    int bytes, pixels, v;
};

// One painter run. The size is that of the frame before the stripes are taken off, and l, t, r, b
// are counted in frame pixels and lines, not in plane samples. geo and pattern are parallel lists
// indexed by plane, so both need one entry per plane of the format.
struct PaintCase {
    const char* name;
    int32_t format;
    int32_t range;
    uint32_t w, h;
    int32_t l, t, r, b;
    std::vector<PlaneGeo> geo;
    // Bytes in memory order, repeated along the row from its first byte. The length need not match
    // the group in geo: v210 has 16-byte groups but an 8-byte pattern, and a plane of equal bytes
    // can list just one.
    std::vector<std::vector<uint8_t>> pattern;  // expected black of each plane
};

using P = std::vector<uint8_t>;

// The stripe counts must be ones the settings check accepts, because run_paint_case asserts that
// before painting. Left stripes and the start of right stripes also have to fall on group
// boundaries, or offset_of would point inside a group. For v210 at width 1922 with 2 pixels on the
// right, the stripe starts at pixel 1920, which is group 320.
std::vector<PaintCase> paint_cases() {
    // Shorthands for planes without subsampling, named by their bytes per pixel.
    const PlaneGeo one{1, 1, 1}, two{2, 1, 1}, four{4, 1, 1}, eight{8, 1, 1};
    return {
        {"YUY2 short", QLX_FORMAT_YUY2, SHORT, 64, 8, 4, 2, 6, 1, {two}, {P{16, 0x80, 16, 0x80}}},
        {"YUY2 full", QLX_FORMAT_YUY2, FULL, 64, 8, 2, 0, 0, 3, {two}, {P{0, 0x80, 0, 0x80}}},
        {"UYVY short", QLX_FORMAT_UYVY, SHORT, 32, 6, 2, 1, 2, 1, {two}, {P{0x80, 16, 0x80, 16}}},
        {"YVYU full", QLX_FORMAT_YVYU, FULL, 32, 6, 0, 0, 4, 0, {two}, {P{0, 0x80, 0, 0x80}}},
        {"Y211 short", QLX_FORMAT_Y211, SHORT, 32, 4, 4, 1, 8, 1, {one}, {P{16, 0x80, 16, 0x80}}},
        {"Y41P short", QLX_FORMAT_Y41P, SHORT, 64, 4, 8, 1, 16, 1, {{3, 2, 1}},
         {P{0x80, 16, 0x80, 16, 0x80, 16, 0x80, 16, 16, 16, 16, 16}}},
        {"CLJR short", QLX_FORMAT_CLJR, SHORT, 32, 4, 4, 1, 4, 0, {one}, {P{32, 40, 132, 16}}},
        {"Y210 short", QLX_FORMAT_Y210, SHORT, 32, 4, 2, 1, 2, 1, {four}, {P{0, 0x10, 0, 0x80, 0, 0x10, 0, 0x80}}},
        {"Y216 full", QLX_FORMAT_Y216, FULL, 32, 4, 2, 0, 4, 1, {four}, {P{0, 0, 0, 0x80, 0, 0, 0, 0x80}}},
        {"v216 short", QLX_FORMAT_V216, SHORT, 32, 4, 2, 1, 2, 1, {four}, {P{0, 0x80, 0, 0x10, 0, 0x80, 0, 0x10}}},
        {"v210 short, right stripe ending inside a group", QLX_FORMAT_V210, SHORT, 1922, 4, 48, 1, 2, 1,
         {{16, 6, 1}}, {P{0, 2, 1, 32, 64, 0, 8, 4}}},
        {"v210 full, width ending inside a group", QLX_FORMAT_V210, FULL, 100, 3, 48, 1, 4, 0, {{16, 6, 1}},
         {P{0, 2, 0, 32, 0, 0, 8, 0}}},
        {"VUYA short", QLX_FORMAT_VUYA, SHORT, 16, 4, 1, 1, 2, 1, {four}, {P{0x80, 0x80, 16, 0xFF}}},
        {"AYUV full", QLX_FORMAT_AYUV, FULL, 16, 4, 1, 1, 2, 1, {four}, {P{0xFF, 0, 0x80, 0x80}}},
        {"Y410 short", QLX_FORMAT_Y410, SHORT, 16, 4, 3, 1, 1, 1, {four}, {P{0, 2, 1, 224}}},
        {"Y416 short", QLX_FORMAT_Y416, SHORT, 16, 4, 1, 1, 2, 1, {eight}, {P{0, 0x80, 0, 0x10, 0, 0x80, 0xFF, 0xFF}}},
        {"VUYA32F full", QLX_FORMAT_VUYA32F, FULL, 16, 4, 1, 1, 2, 1, {{16, 1, 1}}, {P{0, 0}}},
        {"GRAY short", QLX_FORMAT_GRAY, SHORT, 16, 4, 1, 1, 3, 1, {one}, {P{16}}},
        {"Y16 short", QLX_FORMAT_Y16, SHORT, 16, 4, 1, 1, 3, 1, {two}, {P{0, 0x10}}},
        {"Y10 short", QLX_FORMAT_Y10, SHORT, 16, 4, 1, 1, 3, 1, {two}, {P{64, 0}}},
        {"YV24 short", QLX_FORMAT_YV24, SHORT, 16, 4, 1, 1, 2, 1, {one, one, one}, {P{16}, P{0x80}, P{0x80}}},
        {"YV16 full", QLX_FORMAT_YV16, FULL, 32, 4, 2, 1, 4, 1, {one, {1, 2, 1}, {1, 2, 1}}, {P{0}, P{0x80}, P{0x80}}},
        {"YV12 short", QLX_FORMAT_YV12, SHORT, 64, 8, 4, 2, 2, 2, {one, {1, 2, 2}, {1, 2, 2}},
         {P{16}, P{0x80}, P{0x80}}},
        {"YV12 full", QLX_FORMAT_YV12, FULL, 64, 8, 0, 4, 6, 0, {one, {1, 2, 2}, {1, 2, 2}}, {P{0}, P{0x80}, P{0x80}}},
        {"W010 short", QLX_FORMAT_W010, SHORT, 32, 8, 2, 2, 4, 2, {two, {2, 2, 2}, {2, 2, 2}},
         {P{64, 0}, P{0, 2}, P{0, 2}}},
        {"W416 full", QLX_FORMAT_W416, FULL, 16, 4, 1, 1, 1, 1, {two, two, two}, {P{0, 0}, P{0, 0x80}, P{0, 0x80}}},
        {"211P short", QLX_FORMAT_211P, SHORT, 32, 4, 4, 1, 8, 1, {{1, 2, 1}, {1, 4, 1}, {1, 4, 1}},
         {P{16}, P{0x80}, P{0x80}}},
        {"411P short", QLX_FORMAT_411P, SHORT, 32, 4, 4, 1, 4, 1, {one, {1, 4, 1}, {1, 4, 1}},
         {P{16}, P{0x80}, P{0x80}}},
        {"410P short", QLX_FORMAT_410P, SHORT, 32, 8, 4, 2, 4, 2, {one, {1, 4, 2}, {1, 4, 2}},
         {P{16}, P{0x80}, P{0x80}}},
        {"YVU9 full", QLX_FORMAT_YVU9, FULL, 32, 16, 4, 4, 8, 4, {one, {1, 4, 4}, {1, 4, 4}}, {P{0}, P{0x80}, P{0x80}}},
        {"PLYUVA8 short", QLX_FORMAT_PLYUVA8, SHORT, 16, 4, 1, 1, 2, 1, {one, one, one, one},
         {P{16}, P{0x80}, P{0x80}, P{0}}},
        {"NV12 short", QLX_FORMAT_NV12, SHORT, 64, 8, 2, 2, 4, 2, {one, {2, 2, 2}}, {P{16}, P{0x80, 0x80}}},
        {"NV12 full", QLX_FORMAT_NV12, FULL, 64, 8, 2, 2, 4, 2, {one, {2, 2, 2}}, {P{0}, P{0x80, 0x80}}},
        {"NV21 short", QLX_FORMAT_NV21, SHORT, 32, 4, 0, 2, 2, 0, {one, {2, 2, 2}}, {P{16}, P{0x80, 0x80}}},
        {"NV24 short", QLX_FORMAT_NV24, SHORT, 16, 4, 1, 1, 1, 1, {one, {2, 1, 1}}, {P{16}, P{0x80, 0x80}}},
        {"P010 short", QLX_FORMAT_P010, SHORT, 32, 8, 2, 2, 4, 2, {two, {4, 2, 2}}, {P{0, 0x10}, P{0, 0x80, 0, 0x80}}},
        {"P010 full", QLX_FORMAT_P010, FULL, 32, 8, 2, 2, 4, 2, {two, {4, 2, 2}}, {P{0, 0}, P{0, 0x80, 0, 0x80}}},
        {"P210 short", QLX_FORMAT_P210, SHORT, 32, 4, 2, 1, 2, 1, {two, {4, 2, 1}}, {P{0, 0x10}, P{0, 0x80, 0, 0x80}}},
        {"P016 short", QLX_FORMAT_P016, SHORT, 32, 8, 2, 2, 2, 2, {two, {4, 2, 2}}, {P{0, 0x10}, P{0, 0x80, 0, 0x80}}},
        {"010P short", QLX_FORMAT_010P, SHORT, 32, 8, 2, 2, 2, 2, {two, {4, 2, 2}}, {P{64, 0}, P{0, 2, 0, 2}}},
        {"BGRA short", QLX_FORMAT_BGRA, SHORT, 16, 4, 1, 1, 2, 1, {four}, {P{16}}},
        {"RGB3 full", QLX_FORMAT_RGB3, FULL, 16, 4, 1, 1, 2, 1, {{3, 1, 1}}, {P{0}}},
        {"R555 short", QLX_FORMAT_R555, SHORT, 16, 4, 1, 1, 2, 1, {two}, {P{66, 8}}},
        {"R555 full", QLX_FORMAT_R555, FULL, 16, 4, 1, 1, 2, 1, {two}, {P{0, 0}}},
        {"R565 short", QLX_FORMAT_R565, SHORT, 16, 4, 3, 1, 1, 1, {two}, {P{130, 16}}},
        {"AR10 short", QLX_FORMAT_AR10, SHORT, 16, 4, 1, 1, 2, 1, {four}, {P{3, 1, 4, 16}}},
        {"AB10 full", QLX_FORMAT_AB10, FULL, 16, 4, 1, 1, 2, 1, {four}, {P{3, 0, 0, 0}}},
        {"DPX10 short", QLX_FORMAT_DPX10, SHORT, 16, 4, 1, 1, 2, 1, {four}, {P{16, 4, 1, 0}}},
        {"DPX10 full", QLX_FORMAT_DPX10, FULL, 16, 4, 1, 1, 2, 1, {four}, {P{0, 0, 0, 0}}},
        {"b64a short", QLX_FORMAT_B64A, SHORT, 16, 4, 1, 1, 2, 1, {eight}, {P{0xFF, 0xFF, 0x10, 0, 0x10, 0, 0x10, 0}}},
        {"b64a full", QLX_FORMAT_B64A, FULL, 16, 4, 1, 1, 2, 1, {eight}, {P{0xFF, 0xFF, 0, 0, 0, 0, 0, 0}}},
        {"A64L short", QLX_FORMAT_A64L, SHORT, 16, 4, 1, 1, 2, 1, {eight}, {P{0, 0x10, 0, 0x10, 0, 0x10, 0xFF, 0xFF}}},
        {"BGRA32F full", QLX_FORMAT_BGRA32F, FULL, 16, 4, 1, 1, 2, 1, {{16, 1, 1}}, {P{0, 0}}},
        {"R24P short", QLX_FORMAT_R24P, SHORT, 16, 4, 1, 1, 2, 1, {one, one, one}, {P{16}, P{16}, P{16}}},
        {"R48P short", QLX_FORMAT_R48P, SHORT, 16, 4, 1, 1, 2, 1, {two, two, two}, {P{0, 0x10}, P{0, 0x10}, P{0, 0x10}}},
        {"PLRGBA16 short", QLX_FORMAT_PLRGBA16, SHORT, 16, 4, 1, 1, 2, 1, {two, two, two, two},
         {P{0, 0x10}, P{0, 0x10}, P{0, 0x10}, P{0, 0}}},
        {"XYZ12 full", QLX_FORMAT_XYZ12, FULL, 16, 4, 1, 1, 2, 1, {{6, 1, 1}}, {P{0, 0}}},
        {"PLXYZ10 full", QLX_FORMAT_PLXYZ10, FULL, 16, 4, 1, 1, 2, 1, {two, two, two}, {P{0, 0}, P{0, 0}, P{0, 0}}},
    };
}

// Rounds up to whole groups, since a partly used group is still stored in full. For v210, 100
// pixels give (100 + 5) / 6 = 17 groups, or 272 bytes.
uint64_t span_of(const PlaneGeo& g, uint64_t px) { return (px + g.pixels - 1) / g.pixels * g.bytes; }
// Multiplies before dividing so that reduced ratios stay exact: 8 pixels of Y41P give 8 * 3 / 2 =
// 12 bytes. It does not round up, so px has to be the start of a group.
uint64_t offset_of(const PlaneGeo& g, uint64_t px) { return px * g.bytes / g.pixels; }

// Paints one case into planes held in guarded buffers, then rebuilds the expected bytes from the
// case alone and compares whole buffers. The function returns void because ASSERT macros need
// that; a failed one ends only this case and the caller goes on to the next.
void run_paint_case(const PaintCase& c, bool negative) {
    SCOPED_TRACE(std::string(c.name) + (negative ? ", negative pitches" : ""));
    qlx_frame_s f = make_frame(c.format, c.w, c.h);
    f.colorimetry.signal_range = c.range;
    qlx_config_s cfg = stripes(c.l, c.t, c.r, c.b);
    // The loops below index geo, pattern and the frame's planes together, so a wrong plane count
    // has to stop the case here.
    ASSERT_EQ(int(c.geo.size()), qlx::qlx_format_plane_count(c.format));

    constexpr size_t kGuard = 64;
    // The fixed seed gives the same fill on every run, so a failure can be repeated. Varied bytes
    // make a stray write far more likely to show than a constant fill would.
    std::mt19937 rng(12345);
    std::vector<std::vector<uint8_t>> mem(c.geo.size()), before(c.geo.size());
    std::vector<int64_t> pitch(c.geo.size());
    std::vector<uint8_t*> top_row(c.geo.size());
    for (size_t i = 0; i < c.geo.size(); ++i) {
        const PlaneGeo& g = c.geo[i];
        // The host's pitch with some padding (v210 pitches stay multiples of 128).
        pitch[i] = f.pitches[i] + (c.format == QLX_FORMAT_V210 ? 128 : 24);
        // Heights in the table are multiples of v, so the division is exact: YVU9 with 16 lines
        // has 16 / 4 = 4 chroma rows.
        const uint64_t rows = c.h / g.v;
        mem[i].resize(2 * kGuard + rows * pitch[i]);
        for (uint8_t& b : mem[i]) b = uint8_t(rng());
        // The copy has to be taken after the random fill and before painting, as it is the
        // reference for bytes that must not change.
        before[i] = mem[i];
        uint8_t* base = mem[i].data() + kGuard;
        // With a negative pitch the top picture row lies last in memory. For 8 rows it starts 7
        // pitches above base, and stepping by the negative pitch ends at base. The pointer stays
        // valid because the buffer is not resized again.
        top_row[i] = negative ? base + (rows - 1) * pitch[i] : base;
        f.planes[i] = top_row[i];
        // Only the frame gets the signed value; pitch[i] stays positive for the size and address
        // arithmetic.
        f.pitches[i] = int32_t(negative ? -pitch[i] : pitch[i]);
    }
    // The counts are ones the check accepts for this frame.
    ASSERT_EQ(QLX_CheckSettings(nullptr, &f, nullptr, &cfg, 0), 0);

    qlx_format_desc_t desc;
    // Uses the same range that was stored in the frame above, so the description and the checked
    // frame agree.
    ASSERT_EQ(qlx_describe_format(&desc, c.format, c.range), 0);
    // The painter also crops the frame record in place, changing its size and plane pointers.
    // Everything expected below is therefore worked out from c, top_row and pitch, not from f.
    qlx::qlx_fill_black_stripes(&cfg, &desc, &f);

    EXPECT_EQ(f.width, c.w - c.l - c.r);
    EXPECT_EQ(f.height, c.h - c.t - c.b);
    for (size_t i = 0; i < c.geo.size(); ++i) {
        SCOPED_TRACE("plane " + std::to_string(i));
        const PlaneGeo& g = c.geo[i];
        const int64_t P = negative ? -pitch[i] : pitch[i];
        // Stripe heights become plane rows: 4 lines at the top are 2 rows in a plane with v = 2.
        const uint64_t rows = c.h / g.v, top = uint64_t(c.t) / g.v, bottom = uint64_t(c.b) / g.v;
        const std::vector<uint8_t>& pat = c.pattern[i];
        // The plane should now point at the first visible pixel. The casts to int64_t keep the
        // product signed; without them a negative pitch would be converted to unsigned.
        const uint8_t* want_plane = top_row[i] + int64_t(top) * P + int64_t(offset_of(g, c.l));
        const void* got_plane = f.planes[i];
        EXPECT_EQ(got_plane, want_plane);
        const int32_t got_pitch = f.pitches[i];
        // Cropping moves the pointer but must leave the pitch alone, sign included.
        EXPECT_EQ(got_pitch, int32_t(P));

        // Expected contents: the stripes' bytes hold the pattern, every other
        // byte (guards and pitch padding included) is as it was.
        std::vector<uint8_t> want = before[i];
        const uint8_t* base = mem[i].data();
        // full leaves out the pitch padding but includes a last partial group. For v210 at width
        // 100 with 4 pixels on the right, start is 96 * 16 / 6 = 256 and full is 272, so the right
        // stripe is the one 16-byte group between them.
        const uint64_t full = span_of(g, c.w), start = offset_of(g, c.w - c.r);
        for (uint64_t r = 0; r < rows; ++r) {
            // r counts rows from the top of the picture, whichever way they lie in memory. The
            // result is an index into the whole buffer, so it already includes the leading guard.
            const size_t row_at = size_t(top_row[i] + int64_t(r) * P - base);
            auto paint = [&](uint64_t from, uint64_t to) {
                // The pattern index counts from the start of the row, not of the stripe, so the
                // right stripe keeps the same phase as the left one.
                for (uint64_t x = from; x < to; ++x) want[row_at + x] = pat[x % pat.size()];
            };
            // Rows in the top and bottom stripes are black across the full width, corners
            // included; the rows between get only the side stripes.
            if (r < top || r >= rows - bottom) {
                paint(0, full);
            } else {
                // A left count of 0 spans 0 bytes, so nothing is painted.
                paint(0, span_of(g, c.l));
                if (c.r) paint(start, start + span_of(g, c.r));
            }
        }
        // Counts every differing byte but prints only the first five, so a badly wrong plane does
        // not flood the log. The printed row offset is measured from the lowest row in memory,
        // which is the bottom picture row when the pitch is negative.
        size_t bad = 0;
        for (size_t k = 0; k < want.size(); ++k)
            if (mem[i][k] != want[k] && bad++ < 5)
                ADD_FAILURE() << "byte " << k << " (row offset " << (int64_t(k) - int64_t(kGuard)) << "): got "
                              << int(mem[i][k]) << ", want " << int(want[k]);
        EXPECT_EQ(bad, 0u);
    }
}

}  // namespace

// Each case runs with both pitch signs. Every run builds its own frame and buffers, so the second
// does not see what the first painted.
TEST(BlackStripePainter, EveryFamily) {
    for (const PaintCase& c : paint_cases()) {
        run_paint_case(c, false);
        run_paint_case(c, true);
    }
}

TEST(BlackStripePainter, Patterns) {
    // Patterns straight from the descriptions, independent of any frame.
    struct C {
        // plane counts from 0, so plane 1 of NV12 is its chroma plane and plane 3 of PLRGBA8 its
        // fourth.
        int32_t format, range, plane;
        std::vector<uint8_t> bytes;
    };
    const C cases[] = {
        {QLX_FORMAT_NV12, SHORT, 0, {16}},
        {QLX_FORMAT_NV12, FULL, 1, {0x80, 0x80}},
        {QLX_FORMAT_P016, FULL, 1, {0, 0x80, 0, 0x80}},
        {QLX_FORMAT_W012, SHORT, 1, {0, 8}},
        {QLX_FORMAT_W012, SHORT, 0, {0, 1}},
        {QLX_FORMAT_Y41P, FULL, 0, {0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0, 0, 0, 0}},
        {QLX_FORMAT_V210, SHORT, 0, {0, 2, 1, 32, 64, 0, 8, 4}},
        {QLX_FORMAT_PLRGBA8, SHORT, 3, {0}},
        {QLX_FORMAT_BGR4, SHORT, 0, {16}},
    };
    for (const C& c : cases) {
        qlx_format_desc_t d;
        ASSERT_EQ(qlx_describe_format(&d, c.format, c.range), 0);
        // Has to hold the longest pattern in the list, the 12 bytes of Y41P. It starts
        // uninitialised, and only the first n bytes are read.
        uint8_t out[12];
        int n = -1;
        qlx::qlx_black_pattern(out, &n, c.plane, &d);
        // Building the vector from n bytes checks the reported length as well as the contents: a
        // pattern with the right bytes but repeated once more would fail.
        EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.bytes) << c.format << " plane " << c.plane;
    }
}
