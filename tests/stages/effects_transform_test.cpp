// Brightness, sharpness, overlays and row-pair reordering through
// QLX_Transform: known values and models written here on whole planes,
// the planes an effect must not touch, overlay changes between calls,
// packed and semi-planar reordering, and the same bytes in every tier and
// slice count, alone and combined with other stages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "qlx.h"
#include "support/host_fixtures.h"
#include "support/recording_callbacks.h"
#include "support/plane_samples.h"
#include "support/transform_harness.h"
#include "tests/stages/overlay_nodes.h"

using namespace qlx_test;
using qlx_overlay_test::node;

namespace {

// Owns a converter and the callbacks it reports to. `rec` is declared before `h` so that it exists
// when QLX_Create receives its callbacks, and it is still alive while the destructor body destroys
// the converter.
struct Handle {
    RecordingCallbacks rec;
    qlx_handle_t h = QLX_Create(rec.callbacks());
    ~Handle() { QLX_Destroy(h); }
};

// One conversion in one slice on a fresh converter.
int32_t Convert(GuardedFrame& dst, GuardedFrame& src, qlx_config_s c) {
    Handle q;
    c.flags |= CONFIG_FLAG_DISABLE_MULTITHREADING;
    return QLX_Transform(q.h, &dst.frame, &src.frame, &c);
}

int Depth(const GuardedFrame& f) { return SampleDepth(f); }
// Compares a row of one frame with a row of another, and the row numbers may differ, which is how
// the reordering tests match row y with its partner. Only the RowBytes of the plane are compared,
// and rows of unequal length count as different.
bool SameRow(const GuardedFrame& a, int pa, int ya, const GuardedFrame& b, int pb, int yb) {
    return a.RowBytes(pa) == b.RowBytes(pb) && std::memcmp(a.Row(pa, ya), b.Row(pb, yb), size_t(a.RowBytes(pa))) == 0;
}
bool SamePlane(const GuardedFrame& a, const GuardedFrame& b, int p) {
    for (int y = 0; y < a.Rows(p); ++y)
        if (!SameRow(a, p, y, b, p, y)) return false;
    return true;
}

// Starting point of the tests: brightness, sharpness, flags and deinterlacing method are 0 and
// there are no overlays, so each test turns on just what it is about.
qlx_config_s Config() {
    qlx_config_s c{};
    c.reference_white_custom = 48.0f;
    return c;
}

uint32_t PLYUVA8() { return FourCCOf(103); }

// ---------------------------------------------------------------- brightness

TEST(EffectsTransform, BrightnessShiftsLumaAndKeepsChroma) {
    struct Case {
        const char* format;
        int brightness, offset;
    };
    // Offsets: half the code range x brightness / 100, truncated.
    const Case cases[] = {{"YV12", 100, 127}, {"YV12", -100, -127}, {"W010", 50, 255}, {"W010", -50, -255}};
    for (const Case& c : cases) {
        GuardedFrame src(FourCC(c.format), 64, 32), dst(FourCC(c.format), 64, 32);
        RandomSamplesInRange(src, 5);
        const int top = (1 << Depth(src)) - 1;
        // Replaces the random luma with a ramp that wraps round the whole code range; at 10 bits
        // the last sample is 63 x 37 + 31 x 11 = 2672, more than two turns. Samples near both ends
        // make the clamping visible for either sign. Chroma keeps its random values.
        FillPlane(src, 0, [&](int x, int y) { return (x * 37 + y * 11) % (top + 1); });
        qlx_config_s cfg = Config();
        cfg.brightness = c.brightness;
        ASSERT_EQ(Convert(dst, src, cfg), QLX_STATUS_OK) << c.format << " " << c.brightness;
        const Plane in = Read(src, 0), out = Read(dst, 0);
        for (size_t y = 0; y < in.size(); ++y)
            for (size_t x = 0; x < in[y].size(); ++x)
                ASSERT_EQ(out[y][x], std::clamp(in[y][x] + c.offset, 0, top)) << c.format << " (" << x << ", " << y << ")";
        // Chroma must come through byte for byte; with random content, even a small change to
        // these planes would show.
        EXPECT_TRUE(SamePlane(src, dst, 1) && SamePlane(src, dst, 2)) << c.format;
    }
}

TEST(EffectsTransform, EffectsRunBeforeScaling) {
    // Flat fields stay flat through the scaler, so the effect's value shows
    // at any target size: brightness on a flat luma field, an OSD covering
    // the whole source (chroma under it neutral), sharpness on a flat field.
    struct Case {
        const char* format;
        uint32_t tw, th;
        int brightness, sharpness, luma, chroma;
        bool osd;
    };
    // Expected luma: 100 + 127 = 227 for brightness 100, unchanged 100 under sharpness 80 because
    // the field is flat, 400 - 255 = 145 at 10 bits, and the OSD's own 200. Chroma keeps its input
    // value except under the OSD, where it becomes 128.
    const Case cases[] = {{"YV12", 150, 72, 100, 0, 227, 90, false},
                          {"YV12", 40, 24, 0, 80, 100, 90, false},
                          {"W010", 64, 48, -50, 0, 400 - 255, 300, false},
                          {"YV12", 96, 80, 0, 0, 200, 128, true}};
    // One value for the whole 100 x 96 source. It isn't 0, so the OSD paints every sample and no
    // background is left for the scaler to mix in.
    static uint8_t picture[100 * 96];
    std::memset(picture, 200, sizeof picture);
    for (const Case& c : cases) {
        GuardedFrame src(FourCC(c.format), 100, 96), dst(FourCC(c.format), c.tw, c.th);
        const int in_luma = Depth(src) > 8 ? 400 : 100;
        FillPlane(src, 0, [&](int, int) { return in_luma; });
        for (int p = 1; p < 3; ++p) FillPlane(src, p, [&](int, int) { return Depth(src) > 8 ? 300 : 90; });
        qlx_config_s cfg = Config();
        cfg.brightness = c.brightness;
        cfg.sharpness = c.sharpness;
        // The position and size are given in source pixels, whatever the target size of the case
        // is.
        qlx_overlay_config_s osd = node(OVERLAY_OSD, picture, 0, 0, 100, 96);
        if (c.osd) cfg.overlays = &osd;
        ASSERT_EQ(Convert(dst, src, cfg), QLX_STATUS_OK) << c.format << " " << c.tw << "x" << c.th;
        for (int p = 0; p < 3; ++p) {
            const Plane out = Read(dst, p);
            for (const auto& row : out)
                for (int v : row) ASSERT_EQ(v, p == 0 ? c.luma : c.chroma) << c.format << " plane " << p;
        }
        EXPECT_TRUE(dst.GuardsIntact());
    }
}

TEST(EffectsTransform, BrightnessOnBgraKeepsTheAlphaBytes) {
    GuardedFrame src(FourCC("BGRA"), 48, 16), dst(FourCC("BGRA"), 48, 16);
    RandomSamplesInRange(src, 9);
    qlx_config_s cfg = Config();
    cfg.brightness = 40;
    ASSERT_EQ(Convert(dst, src, cfg), QLX_STATUS_OK);
    // Records that at least one blue byte differs. Without it the alpha check would also pass if
    // the conversion had merely copied the frame.
    bool changed = false;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 48; ++x) {
            // Byte 3 of each four-byte pixel is alpha; it must equal the source exactly although
            // the other bytes change.
            ASSERT_EQ(dst.Row(0, y)[4 * x + 3], src.Row(0, y)[4 * x + 3]) << x << ", " << y;
            changed = changed || dst.Row(0, y)[4 * x] != src.Row(0, y)[4 * x];
        }
    EXPECT_TRUE(changed);
}

// ---------------------------------------------------------------- sharpness

// The 3 x 3 filter on a whole plane, rows and columns past the edges
// repeating the edge ones; g = trunc(0.32 x s + 0.5) in single precision,
// s tripled when positive.
Plane SharpenModel(const Plane& in, int sharpness, int top) {
    const int s = sharpness > 0 ? 3 * sharpness : sharpness;
    const int g = int(0.32f * float(s) + 0.5f);
    const int h = int(in.size()), w = int(in[0].size());
    // Rows are clamped as well as columns, so a corner sample counts itself four times in its
    // window: once as the centre and three times as its own missing neighbours.
    auto at = [&](int y, int x) { return in[size_t(std::clamp(y, 0, h - 1))][size_t(std::clamp(x, 0, w - 1))]; };
    // A copy gives the right size; all reads go through `in`, so filtered samples never feed into
    // their neighbours' windows.
    Plane out = in;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) sum += at(y + dy, x + dx);
            const int c = at(y, x);
            out[size_t(y)][size_t(x)] = std::clamp(c + (((9 * c - sum) * g) >> 8), 0, top);
        }
    return out;
}

TEST(EffectsTransform, SharpnessFollowsTheFilterWithEdgesAsTheirOwnNeighbours) {
    struct Case {
        const char* format;
        int width, height, sharpness;
    };
    // The sizes include a 6 x 4 frame, in which every row is shorter than an SSE register and half
    // of the rows lie on the top or bottom edge.
    const Case cases[] = {{"YV12", 30, 18, 60}, {"YV12", 6, 4, -100}, {"W010", 38, 10, -70}, {"W010", 16, 8, 100}};
    for (const Case& c : cases) {
        GuardedFrame src(FourCC(c.format), c.width, c.height), dst(FourCC(c.format), c.width, c.height);
        RandomSamplesInRange(src, uint32_t(c.width));
        qlx_config_s cfg = Config();
        cfg.sharpness = c.sharpness;
        ASSERT_EQ(Convert(dst, src, cfg), QLX_STATUS_OK) << c.format;
        EXPECT_EQ(Read(dst, 0), SharpenModel(Read(src, 0), c.sharpness, (1 << Depth(src)) - 1)) << c.format;
        EXPECT_TRUE(SamePlane(src, dst, 1) && SamePlane(src, dst, 2)) << c.format;
    }
}

TEST(EffectsTransform, SharpnessKnownValues) {
    // A 200 dot among 100: +100 gives 255, -100 gives 103; flat frames stay
    // flat at every setting (-3 acts as gain 0).
    for (int sharpness : {100, -100, 37, -3}) {
        for (const char* format : {"YV12", "W010"}) {
            GuardedFrame src(FourCC(format), 32, 16), dst(FourCC(format), 32, 16);
            RandomSamplesInRange(src, 3);
            const int flat = Depth(src) > 8 ? 700 : 100;
            FillPlane(src, 0, [&](int, int) { return flat; });
            qlx_config_s cfg = Config();
            cfg.sharpness = sharpness;
            ASSERT_EQ(Convert(dst, src, cfg), QLX_STATUS_OK);
            EXPECT_EQ(Read(dst, 0), Read(src, 0)) << format << " " << sharpness;
        }
        GuardedFrame src(FourCC("YV12"), 32, 16), dst(FourCC("YV12"), 32, 16);
        // The dot sits at column 10 of row 5. FillPlane passes (x, y), while Get takes the plane,
        // then the row, then the column, so the sample is read back as (0, 5, 10).
        FillPlane(src, 0, [](int x, int y) { return x == 10 && y == 5 ? 200 : 100; });
        qlx_config_s cfg = Config();
        cfg.sharpness = sharpness;
        ASSERT_EQ(Convert(dst, src, cfg), QLX_STATUS_OK);
        // Only +100 and -100 have a hand-computed value. For the other settings -1 means "not
        // checked", and just the flat area is looked at.
        const int want = sharpness == 100 ? 255 : (sharpness == -100 ? 103 : -1);
        if (want >= 0) {
            EXPECT_EQ(Get(dst, 0, 5, 10), want) << sharpness;
        }
        // Row 12, column 25 is well outside the dot's 3 x 3 surroundings, so its window is flat
        // and the sample has to stay 100.
        EXPECT_EQ(Get(dst, 0, 12, 25), 100);
    }
}

// ---------------------------------------------------------------- overlays


// The overlays painted on plane p (luma, chroma or alpha, factors hf and
// vf) of a frame of `depth` bits: plane sample (left + i, r) follows the
// picture's sample at row (r - top) x vf, column i x hf.
Plane OverlayModel(Plane m, int kind, int hf, int vf, int depth, const qlx_overlay_config_s* list) {
    const int up = depth - 8, mid = 1 << (depth - 1);
    for (const qlx_overlay_config_s* o = list; o; o = o->next)
        for (int r = o->y / vf; r < o->y / vf + o->height / vf; ++r)
            for (int i = 0; i < o->width / hf; ++i) {
                // The picture is stored without padding, so its row length is the overlay's own
                // width. Only the top-left sample of each hf x vf block is looked at.
                const int l = o->luma[(r - o->y / vf) * vf * o->width + i * hf];
                int& b = m[size_t(r)][size_t(o->x / hf + i)];
                if (l == 0) continue;
                if (kind == 2)
                    b = std::max(b, l << up);
                else if (kind == 1)
                    b = mid;
                else if (o->type == OVERLAY_LOGO)
                    b = ((l * l * l / 65025) << up) + (255 - l) * b / 255;
                else
                    b = l << up;
            }
    return m;
}

TEST(EffectsTransform, OverlaysPaintEveryPlaneOfItsSourceFrame) {
    // Values: logo 128 over 100 gives 81, 255 gives 255 (1020 at 10 bits), 0
    // leaves the sample; later overlays paint over earlier ones.
    static uint8_t logo[16 * 8], osd[8 * 4];
    // In every row column 3 is 0 (background stays), column 7 is 255 (background fully covered)
    // and the rest 128, so one luma row shows all three outcomes.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) logo[y * 16 + x] = uint8_t(x == 3 ? 0 : (x == 7 ? 255 : 128));
    for (int i = 0; i < 32; ++i) osd[i] = uint8_t(i % 3 == 0 ? 0 : 60 + 5 * i);
    // The OSD covers columns 18 .. 25 of rows 9 .. 12, entirely within the logo's columns 10 .. 25
    // and rows 6 .. 13. Every third OSD sample is 0, so the logo shows through there. Its odd y
    // also tests the cutting down to chroma rows.
    qlx_overlay_config_s second = node(OVERLAY_OSD, osd, 18, 9, 8, 4);
    qlx_overlay_config_s first = node(OVERLAY_LOGO, logo, 10, 6, 16, 8);
    first.next = &second;
    struct Case {
        uint32_t fourcc;
        int planes;
    };
    const Case cases[] = {{FourCC("YV12"), 3}, {FourCC("W010"), 3}, {PLYUVA8(), 4}};
    for (const Case& c : cases) {
        GuardedFrame src(c.fourcc, 48, 24), dst(c.fourcc, 48, 24);
        RandomSamplesInRange(src, 4);
        const int depth = Depth(src);
        FillPlane(src, 0, [&](int, int) { return 100 << (depth - 8); });
        // Alpha is 90 left of column 20 and 200 from there on, so the logo's 128 wins on one side
        // and loses on the other.
        if (c.planes == 4) FillPlane(src, 3, [](int x, int) { return x < 20 ? 90 : 200; });
        qlx_config_s cfg = Config();
        cfg.overlays = &first;
        ASSERT_EQ(Convert(dst, src, cfg), QLX_STATUS_OK) << FormatName(c.fourcc);
        for (int p = 0; p < c.planes; ++p) {
            // The three-plane formats here halve chroma in both directions. In the four-plane one
            // every plane has the full size, so the factor stays 1.
            const int f = (c.planes == 3 && p > 0) ? 2 : 1;
            const int kind = p == 0 ? 0 : (p == 3 ? 2 : 1);
            EXPECT_EQ(Read(dst, p), OverlayModel(Read(src, p), kind, f, f, depth, &first))
                << FormatName(c.fourcc) << " plane " << p;
        }
        // Known values on luma row 7: logo 128 over 100 gives 81 (over 400 at
        // 10 bits 128 + 199 = 327), 255 gives 255 (1020), and a 0 leaves the
        // background.
        EXPECT_EQ(Get(dst, 0, 7, 10), depth > 8 ? 327 : 81);
        // Column 17 is the picture's column 7 and column 13 its column 3. Row 7 lies above the
        // OSD, so only the logo has painted here.
        EXPECT_EQ(Get(dst, 0, 7, 17), depth > 8 ? 1020 : 255);
        EXPECT_EQ(Get(dst, 0, 7, 13), 100 << (depth - 8));
        if (c.planes == 3) {
            // Chroma row 4, column 5: the picture's row 2, column 0.
            EXPECT_EQ(Get(dst, 1, 4, 5), 1 << (depth - 1));
        } else {
            EXPECT_EQ(Get(dst, 3, 7, 12), 128);  // 90 under 128
            EXPECT_EQ(Get(dst, 3, 7, 22), 200);  // 200 over 128
        }
    }
}

TEST(EffectsTransform, HalfWidthLumaTakesEveryOtherColumnOfTheOverlay) {
    // 2:1:1 luma has half the frame's width: luma sample left + i shows
    // column 2i of its picture row, chroma (factor 4) column 4i.
    static uint8_t pic[16 * 4];
    // The values run from 1 to 190 without a 0, so every covered sample is painted, and no value
    // occurs twice, so a wrong column or row can't go unnoticed.
    for (int i = 0; i < 64; ++i) pic[i] = uint8_t(1 + i * 3);
    const qlx_overlay_config_s o = node(OVERLAY_OSD, pic, 8, 2, 16, 4);
    for (const char* from : {"211P", "Y211"}) {
        GuardedFrame src(FourCC(from), 32, 8), dst(FourCC("211P"), 32, 8);
        // The same conversion without overlays supplies the expected background. That keeps the
        // test valid for the Y211 source too, whose samples are unpacked on the way to 211P.
        GuardedFrame plain(FourCC("211P"), 32, 8);
        RandomSamplesInRange(src, 6);
        qlx_config_s cfg = Config();
        ASSERT_EQ(Convert(plain, src, cfg), QLX_STATUS_OK) << from;
        cfg.overlays = const_cast<qlx_overlay_config_s*>(&o);
        ASSERT_EQ(Convert(dst, src, cfg), QLX_STATUS_OK) << from;
        for (int r = 0; r < 8; ++r)
            for (int x = 0; x < 16; ++x) {
                // Picture x 8 and width 16 become luma columns 4 .. 11 at half width; rows 2 .. 5
                // are not divided, since 2:1:1 keeps the full height.
                const bool in = r >= 2 && r < 6 && x >= 4 && x < 12;
                const int want = in ? pic[(r - 2) * 16 + 2 * (x - 4)] : Get(plain, 0, r, x);
                ASSERT_EQ(Get(dst, 0, r, x), want) << from << " luma (" << x << ", " << r << ")";
            }
        EXPECT_EQ(Read(dst, 1), OverlayModel(Read(plain, 1), 1, 4, 1, 8, &o)) << from;
        EXPECT_EQ(Read(dst, 2), OverlayModel(Read(plain, 2), 1, 4, 1, 8, &o)) << from;
    }
}

TEST(EffectsTransform, OverlayContentsFollowWithoutReplanningAndANewPictureReplans) {
    static uint8_t a[8 * 8], b[8 * 8];
    std::memset(a, 200, sizeof a);
    std::memset(b, 50, sizeof b);
    qlx_overlay_config_s o = node(OVERLAY_OSD, a, 8, 8, 8, 8);
    // One converter serves all three calls. Convert() would not do here, because a fresh handle
    // has to plan every time.
    Handle q;
    GuardedFrame src(FourCC("YV12"), 32, 32), dst(FourCC("YV12"), 32, 32);
    RandomSamplesInRange(src, 8);
    qlx_config_s cfg = Config();
    cfg.flags = CONFIG_FLAG_DISABLE_MULTITHREADING;
    cfg.overlays = &o;
    // Returns whether this call added messages to the record, which is how the test sees a new
    // plan. The value checked lies at row 10, column 10, inside the overlay's 8 .. 15 in both
    // directions.
    auto run = [&](int want) {
        const size_t before = q.rec.messages().size();
        EXPECT_EQ(QLX_Transform(q.h, &dst.frame, &src.frame, &cfg), QLX_STATUS_OK);
        EXPECT_EQ(Get(dst, 0, 10, 10), want);
        return q.rec.count(MsgKind::Info) > 0 && q.rec.messages().size() > before;
    };
    // The first call only sets the starting state, so its return value isn't used.
    run(200);
    std::memset(a, 120, sizeof a);
    EXPECT_FALSE(run(120)) << to_string(q.rec.messages());  // same address: new contents, same plan
    // Replacing the pointer, with position and size unchanged, is enough to need a new plan;
    // rewriting the bytes behind the old pointer above was not.
    o.luma = b;
    EXPECT_TRUE(run(50)) << "a new picture address re-plans";
}

// ---------------------------------------------------------------- reordering

TEST(EffectsTransform, ReorderingSwapsTheRowsOfEveryPair) {
    struct Case {
        const char* format;
        int width, height;
    };
    // Packed, semi-planar and planar layouts; v210 at widths whose last
    // group ends inside the row's 128-byte alignment.
    const Case cases[] = {{"YV12", 32, 8}, {"NV12", 40, 12}, {"YUY2", 30, 6}, {"v210", 1280, 4},
                          {"v210", 1024, 4}, {"W010", 14, 4}};
    for (const Case& c : cases) {
        GuardedFrame src(FourCC(c.format), c.width, c.height), once(FourCC(c.format), c.width, c.height),
            twice(FourCC(c.format), c.width, c.height);
        RandomSamplesInRange(src, 2);
        qlx_config_s cfg = Config();
        cfg.flags = CONFIG_FLAG_REORDERING;
        ASSERT_EQ(Convert(once, src, cfg), QLX_STATUS_OK) << c.format;
        ASSERT_EQ(Convert(twice, once, cfg), QLX_STATUS_OK) << c.format;
        for (int p = 0; p < src.Planes(); ++p)
            for (int y = 0; y < src.Rows(p); ++y) {
                // y ^ 1 is the other row of the pair: 0 and 1 change places, 2 and 3, and so on.
                // Swapping twice must therefore return the source, which the second check
                // confirms.
                EXPECT_TRUE(SameRow(once, p, y, src, p, y ^ 1)) << c.format << " plane " << p << " row " << y;
                EXPECT_TRUE(SameRow(twice, p, y, src, p, y)) << c.format << " plane " << p << " row " << y;
            }
    }
}

TEST(EffectsTransform, ReorderingAfterSharpnessReadsTheRowsOfItsLineBuffer) {
    GuardedFrame src(FourCC("YV12"), 24, 12), dst(FourCC("YV12"), 24, 12);
    RandomSamplesInRange(src, 12);
    qlx_config_s cfg = Config();
    cfg.flags = CONFIG_FLAG_REORDERING;
    cfg.sharpness = 45;
    ASSERT_EQ(Convert(dst, src, cfg), QLX_STATUS_OK);
    // The filter sees the rows in source order and the swap is applied to its result. Swapping
    // first would give each sample other neighbours above and below, and so other values.
    const Plane sharp = SharpenModel(Read(src, 0), 45, 255), out = Read(dst, 0);
    for (size_t y = 0; y < sharp.size(); ++y) EXPECT_EQ(out[y], sharp[y ^ 1]) << "row " << y;
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < src.Rows(p); ++y) EXPECT_TRUE(SameRow(dst, p, y, src, p, y ^ 1)) << p << " " << y;
}

TEST(EffectsTransform, ReorderingLeavesTheLastRowOfAnOddPlaneAsItWas) {
    GuardedFrame src(FourCC("YV24"), 16, 5), dst(FourCC("YV24"), 16, 5);
    RandomSamplesInRange(src, 1);
    // A known fill shows which rows the conversion writes. With five rows, row 4 has no partner (4
    // ^ 1 = 5 lies outside the plane), and the fill must still be there afterwards.
    dst.Fill(0x3C);
    qlx_config_s cfg = Config();
    cfg.flags = CONFIG_FLAG_REORDERING;
    ASSERT_EQ(Convert(dst, src, cfg), QLX_STATUS_OK);
    for (int p = 0; p < 3; ++p) {
        for (int y = 0; y < 4; ++y) EXPECT_TRUE(SameRow(dst, p, y, src, p, y ^ 1)) << p << " " << y;
        for (int x = 0; x < 16; ++x) EXPECT_EQ(dst.Row(p, 4)[x], 0x3C) << p << " " << x;
    }
}

// ---------------------------------------------------------------- tiers and slices

struct TierCase {
    const char* label;
    const char* src;
    const char* dst;
    uint32_t width, height, target_width, target_height;
    int brightness, sharpness, method;
    uint32_t flags;
    bool overlay;
};

class EffectsTiers : public ::testing::TestWithParam<TierCase> {};

TEST_P(EffectsTiers, SameBytesInEveryTierAndSliceCount) {
    const TierCase& t = GetParam();
    // A logo and an OSD across the slices' borders.
    static uint8_t logo[40 * 44], osd[24 * 10];
    // Every fifth sample is 0 and leaves the background; the rest wrap through the byte range,
    // which gives neighbouring samples very different weights.
    for (int i = 0; i < int(sizeof logo); ++i) logo[i] = uint8_t((i * 7) % 5 == 0 ? 0 : i * 13);
    for (int i = 0; i < int(sizeof osd); ++i) osd[i] = uint8_t(i % 4 == 0 ? 0 : 90 + i % 150);
    // It reaches column 53 and row 49 and overlaps the logo, which covers columns 12 .. 51 and
    // rows 6 .. 49. A case that uses the overlays needs a source of at least 54 x 50 to hold them
    // whole.
    static qlx_overlay_config_s second = node(OVERLAY_OSD, osd, 30, 40, 24, 10);
    // Linked inside the initialiser, so the list is complete before any case uses it. The lambda
    // needs no capture, since `logo` and `second` have static storage.
    static qlx_overlay_config_s first = [] {
        qlx_overlay_config_s o = node(OVERLAY_LOGO, logo, 12, 6, 40, 44);
        o.next = &second;
        return o;
    }();
    qlx_config_s cfg = Config();
    cfg.brightness = t.brightness;
    cfg.sharpness = t.sharpness;
    cfg.deinterlacing_method = t.method;
    cfg.flags = t.flags;
    cfg.overlays = t.overlay ? &first : nullptr;
    TransformCase tc;
    tc.config = &cfg;
    tc.target_width = t.target_width;
    tc.target_height = t.target_height;
    // PLYUVA8 has no four-letter name to pass to FourCC, so its label in the table is translated
    // here.
    auto fourcc = [](const char* n) { return std::strcmp(n, "PLYUVA8") == 0 ? PLYUVA8() : FourCC(n); };
    ExpectSameForEveryTierAndSliceCount(fourcc(t.src), fourcc(t.dst), t.width, t.height, nullptr, tc);
}

// Each effect is first tried alone, then before a stage that needs a window of rows, then with
// format changes and scaling. That way a failure in a combined case can be told from one in the
// effect itself. Overlays are left off where the entry ends in false.
const TierCase kTierCases[] = {
    {"yv12_brightness", "YV12", "YV12", 100, 96, 0, 0, 60, 0, 0, 0, false},
    {"w010_brightness", "W010", "W010", 100, 96, 0, 0, -40, 0, 0, 0, false},
    {"yv12_sharpness", "YV12", "YV12", 102, 96, 0, 0, 0, 80, 0, 0, false},
    {"w010_sharpness", "W010", "W010", 100, 96, 0, 0, 0, -50, 0, 0, false},
    {"yv12_overlay", "YV12", "YV12", 100, 96, 0, 0, 0, 0, 0, 0, true},
    {"plyuva8_overlay", "PLYUVA8", "PLYUVA8", 100, 96, 0, 0, 0, 0, 0, 0, true},
    {"yv12_reorder", "YV12", "YV12", 100, 96, 0, 0, 0, 0, 0, CONFIG_FLAG_REORDERING, false},
    {"nv12_reorder", "NV12", "NV12", 100, 96, 0, 0, 0, 0, 0, CONFIG_FLAG_REORDERING, false},
    {"v210_reorder", "v210", "v210", 1280, 64, 0, 0, 0, 0, 0, CONFIG_FLAG_REORDERING, false},
    // Followed by a window: deinterlacing method 1 (odd reordering starts).
    {"yv12_brightness_deinterlace", "YV12", "YV12", 100, 96, 0, 0, 60, 0, 1, 0, false},
    {"yv12_sharpness_deinterlace", "YV12", "YV12", 100, 96, 0, 0, 0, 80, 1, 0, false},
    {"yv12_overlay_deinterlace", "YV12", "YV12", 100, 96, 0, 0, 0, 0, 1, 0, true},
    {"yv12_reorder_deinterlace", "YV12", "YV12", 100, 96, 0, 0, 0, 0, 1, CONFIG_FLAG_REORDERING, false},
    // With depth, chroma and model changes.
    {"yv12_to_w010_all", "YV12", "W010", 100, 96, 0, 0, 30, 40, 0, CONFIG_FLAG_REORDERING, true},
    {"i420_to_yv24_all", "I420", "YV24", 100, 96, 0, 0, -30, -40, 1, 0, true},
    {"bgra_sharpness_overlay", "BGRA", "BGRA", 100, 96, 0, 0, 0, 70, 0, 0, true},
    {"yuy2_to_i420_brightness", "YUY2", "I420", 100, 96, 0, 0, -20, 0, 0, 0, true},
    // With scaling after the effects (drawn at source size).
    {"yv12_all_scaled", "YV12", "YV12", 100, 96, 150, 72, 40, 60, 0, 0, true},
    {"w010_reorder_scaled", "W010", "P010", 100, 96, 64, 48, 0, -30, 0, CONFIG_FLAG_REORDERING, false},
    {"bgra_overlay_scaled", "BGRA", "BGRA", 100, 96, 200, 192, 0, 0, 0, 0, true},
};

// The label becomes part of the test's name, so it must be unique in the table and consist of
// letters, digits and underscores only; gtest rejects other names.
INSTANTIATE_TEST_SUITE_P(Effects, EffectsTiers, ::testing::ValuesIn(kTierCases),
                         [](const ::testing::TestParamInfo<TierCase>& i) { return std::string(i.param.label); });

}  // namespace
