// QLX_CheckSettings: the order of the checks, every frame, configuration,
// overlay and cross-frame message, and the adjusted values written back.
#include <limits>

#include "colorimetry/checks.h"
#include "core/memory.h"
#include "tests/colorimetry/check_helpers.h"

using namespace qlx_test;

namespace {

// The input of one check. A record is passed when its has_ flag is set, which src, tgt and cfg do.
// After overlays() the configuration points into this very object, so it must not be copied or
// moved from then on.
struct Req {
    bool has_t = false, has_s = false, has_c = false;
    qlx_frame_s t, s;
    qlx_config_s c;
    qlx_overlay_config_s ov[3];
    // Far smaller than the 100 x 100 overlays that point to it. That is enough because the checks
    // ask for a plane pointer and do not read the pixels.
    uint8_t luma[16] = {};

    Req() {
        std::memset(&t, 0, sizeof t);
        std::memset(&s, 0, sizeof s);
        c = default_config();
        std::memset(ov, 0, sizeof ov);
    }
    // Replaces the whole record, so edits must follow the call; the returned reference is there
    // for that.
    qlx_frame_s& src(int32_t format, uint32_t w, uint32_t h) {
        has_s = true;
        s = make_frame(format, w, h);
        return s;
    }
    qlx_frame_s& tgt(int32_t format, uint32_t w, uint32_t h) {
        has_t = true;
        t = make_frame(format, w, h);
        return t;
    }
    // Does not reset the configuration, so it can be called again, or mixed with overlays(),
    // without losing earlier edits.
    qlx_config_s& cfg() {
        has_c = true;
        return c;
    }
    // A list of n valid 100 x 100 overlays at (10, 10).
    void overlays(int n) {
        // n may be at most 3, the size of ov. Zero gives a configuration with no list.
        cfg();
        for (int i = 0; i < n; ++i) {
            ov[i].type = OVERLAY_LOGO;
            ov[i].luma = luma;
            ov[i].x = ov[i].y = 10;
            ov[i].width = ov[i].height = 100;
            ov[i].next = i + 1 < n ? &ov[i + 1] : nullptr;
        }
        c.overlays = n ? &ov[0] : nullptr;
    }
    // Hands over the members themselves, so whatever an adjusting run writes back can be read from
    // this object later.
    Outcome run(uint32_t flags) {
        return run_settings(has_t ? &t : nullptr, has_s ? &s : nullptr, has_c ? &c : nullptr, flags);
    }
};

// One row of a table. The status is 0 for accepted, 2 for rejected and 4 for accepted after
// adjusting. msgs must match in number, order and text, and after may be null when no written-back
// value is of interest.
struct Case {
    const char* name;
    std::function<void(Req&)> setup;
    uint32_t flags;
    int32_t status;
    std::vector<Msg> msgs;
    std::function<void(const Req&)> after;
};

// NaN compares false with both ends of a range, so a check that asks whether a value lies below or
// above it would let NaN pass. The cases using it hold the checks to rejecting it.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// Shared by two cases: the same text is a warning by default and an error under the strict flag.
const char* kCompat8 =
    "Color primaries (9), transfer characteristics (1) and matrix coefficients (1) are not compatible with bit "
    "depth (8).";

// Every case gets a fresh Req, so values adjusted by one cannot reach the next. The trace names
// the failing row, and the remaining rows still run.
void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Req r;
        c.setup(r);
        // The macro runs the check once, and after must follow it to see the adjusted values.
        EXPECT_OUTCOME(r.run(c.flags), c.status, c.msgs);
        if (c.after) c.after(r);
    }
}

}  // namespace

// Asking for adjustment does not help here, as there is no record to repair.
TEST(CheckSettings, NothingGiven) {
    EXPECT_OUTCOME(run_settings(nullptr, nullptr, nullptr, ADJ), 2, {E("Either config or frame must be given.")});
}

// A rejected frame reports the first failing check and stops, so each row breaks one thing and
// keeps the rest valid, or breaks two to show which is looked at first. None of these frame faults
// is repaired, even in the rows that pass ADJ.
TEST(CheckSettings, FrameChecks) {
    // The pitches sit on the edge of what a row needs. BGRA at 1920 takes 1920 x 4 = 7680 bytes,
    // so 7679 is short and -7680 is enough by magnitude. YV12 chroma takes 960, and a PLRGBA16
    // plane 64 wide takes 128. V210 packs 48 pixels into 128 bytes, so 1280 pixels need 27 blocks
    // or 3456 bytes; 3460 is long enough but no multiple of 128.
    run_cases({
        {"valid frame", [](Req& r) { r.src(QLX_FORMAT_NV12, 1920, 1080); }, 0, 0, {}, nullptr},
        {"format without description", [](Req& r) { r.src(QLX_FORMAT_NONE, 16, 16); }, ADJ, 2,
         {E("Frame pixel format is not valid.")}, nullptr},
        {"format 106 as target", [](Req& r) { r.tgt(QLX_FORMAT_UNKNOWN, 16, 16); }, 0, 2,
         {E("Frame pixel format is not valid.")}, nullptr},
        {"unused plane and stride of a source",
         [](Req& r) {
             // YV12 has three planes, so index 3 is spare. The pointer and the pitch are reported
             // separately, and as warnings they leave the result at 0.
             qlx_frame_s& f = r.src(QLX_FORMAT_YV12, 64, 64);
             f.planes[3] = r.luma;
             f.pitches[3] = 5;
         },
         0, 0,
         {W("Unused plane #3 of src frame is specified."), W("Unused stride #3 of src frame is specified.")}, nullptr},
        {"unused planes of a target",
         [](Req& r) {
             // BGRA uses one plane, so indices 1 to 3 are spare. A negative pitch counts as
             // specified too, and the messages call the target dst.
             qlx_frame_s& f = r.tgt(QLX_FORMAT_BGRA, 64, 64);
             f.planes[1] = r.luma;
             f.pitches[3] = -1;
         },
         0, 0, {W("Unused plane #1 of dst frame is specified."), W("Unused stride #3 of dst frame is specified.")},
         nullptr},
        {"width 0", [](Req& r) { r.src(QLX_FORMAT_NV12, 0, 16); }, 0, 2, {E("Width of frame must be greater than 0.")},
         nullptr},
        {"width 65537",
         [](Req& r) { r.src(QLX_FORMAT_GRAY, 65537, 16).pitches[0] = 65540; }, ADJ, 2,
         {E("Width of frame must be less than 65536.")}, nullptr},
        {"65536 x 65536 passes",
         [](Req& r) { r.src(QLX_FORMAT_GRAY, 65536, 65536).pitches[0] = 65536; }, 0, 0, {}, nullptr},
        {"height 0", [](Req& r) { r.src(QLX_FORMAT_BGRA, 16, 0).pitches[0] = 64; }, 0, 2,
         {E("Height of frame must be greater than 0.")}, nullptr},
        {"height 65537", [](Req& r) { r.src(QLX_FORMAT_BGRA, 16, 65537).pitches[0] = 64; }, 0, 2,
         {E("Height of frame must be less than 65536.")}, nullptr},
        {"odd v210 width", [](Req& r) { r.src(QLX_FORMAT_V210, 1281, 16).pitches[0] = 3460; }, 0, 2,
         {E("Width of frame with V210 pixel format must be multiple of 2, but width is equal to 1281.")}, nullptr},
        {"v210 pitch not a multiple of 128", [](Req& r) { r.src(QLX_FORMAT_V210, 1280, 16).pitches[0] = 3460; }, 0, 2,
         {E("Buffer stride for V210 pixel format must be multiple of 128(bytes), but a stride of 3460(bytes) was "
            "given.")},
         nullptr},
        {"negative v210 pitch", [](Req& r) { r.src(QLX_FORMAT_V210, 1280, 16).pitches[0] = -3460; }, 0, 2,
         {E("Buffer stride for V210 pixel format must be multiple of 128(bytes), but a stride of -3460(bytes) was "
            "given.")},
         nullptr},
        {"negative v210 pitch of 128s passes", [](Req& r) { r.src(QLX_FORMAT_V210, 1280, 16).pitches[0] = -3456; }, 0,
         0, {}, nullptr},
        {"zero chroma pitch", [](Req& r) { r.src(QLX_FORMAT_NV12, 64, 64).pitches[1] = 0; }, 0, 2,
         {E("Zero plane[1] stride was given.")}, nullptr},
        {"odd 4:2:0 height",
         [](Req& r) {
             qlx_frame_s& f = r.src(QLX_FORMAT_NV12, 64, 64);
             // The frame is built at a valid height first so that its pitches are good. Changing
             // the height afterwards leaves the odd row count of a 4:2:0 format as the single
             // fault.
             f.height = 63;
         },
         0, 2, {E("Either resolution or FOURCC of passed frame buffer is invalid.")}, nullptr},
        {"YUV9 height not a multiple of 4",
         [](Req& r) { r.src(QLX_FORMAT_YVU9, 64, 64).height = 62; }, 0, 2,
         {E("Either resolution or FOURCC of passed frame buffer is invalid.")}, nullptr},
        {"width off the granularity", [](Req& r) { r.tgt(QLX_FORMAT_Y41P, 64, 4).width = 60; }, 0, 2,
         {E("Either resolution or FOURCC of passed frame buffer is invalid.")}, nullptr},
        {"internal code without FOURCC", [](Req& r) {
             qlx_frame_s& f = r.src(107, 64, 64);
             // Set by hand so that the zero-stride check does not answer before the lookup that
             // this case is about.
             f.pitches[0] = f.pitches[1] = 128;
         }, 0, 2,
         {E("Either resolution or FOURCC of passed frame buffer is invalid.")}, nullptr},
        {"short packed pitch", [](Req& r) { r.src(QLX_FORMAT_BGRA, 1920, 16).pitches[0] = 7679; }, 0, 2,
         {E("Stride size is not enough.")}, nullptr},
        {"negative pitch by magnitude", [](Req& r) { r.src(QLX_FORMAT_BGRA, 1920, 16).pitches[0] = -7680; }, 0, 0, {},
         nullptr},
        {"short chroma pitch", [](Req& r) { r.tgt(QLX_FORMAT_YV12, 1920, 16).pitches[2] = 959; }, 0, 2,
         {E("Stride size is not enough.")}, nullptr},
        {"short negative alpha pitch", [](Req& r) { r.tgt(QLX_FORMAT_PLRGBA16, 64, 16).pitches[3] = -127; }, 0, 2,
         {E("Stride size is not enough.")}, nullptr},
        {"luma phase above 0.5", [](Req& r) { r.src(QLX_FORMAT_NV12, 64, 64).phase_luma[2] = 0.5001f; }, 0, 2,
         {E("Phase shift for luma is out of range [-0.5, 0.5].")}, nullptr},
        {"chroma phase NaN", [](Req& r) { r.src(QLX_FORMAT_NV12, 64, 64).phase_chroma[3] = kNaN; }, 0, 2,
         {E("Phase shift for chroma is out of range [-0.5, 0.5].")}, nullptr},
        {"luma checked before chroma of the same index",
         [](Req& r) {
             // The phases are checked index by index, luma before chroma. The chroma fault at
             // index 0 is therefore reported ahead of the luma fault at index 1; a pass over all
             // luma values first would give the other message.
             qlx_frame_s& f = r.src(QLX_FORMAT_NV12, 64, 64);
             f.phase_chroma[0] = -0.6f;
             f.phase_luma[1] = kNaN;
         },
         0, 2, {E("Phase shift for chroma is out of range [-0.5, 0.5].")}, nullptr},
        {"phases on the bounds pass",
         [](Req& r) {
             // Both ends of the range are allowed, for each of the four entries.
             qlx_frame_s& f = r.src(QLX_FORMAT_NV12, 64, 64);
             for (int j = 0; j < 4; ++j) {
                 f.phase_luma[j] = -0.5f;
                 f.phase_chroma[j] = 0.5f;
             }
         },
         0, 0, {}, nullptr},
        {"XYZ in short range", [](Req& r) { r.src(QLX_FORMAT_XYZ8, 64, 64).colorimetry.signal_range = SHORT; }, 0, 2,
         {E("Short range is not allowed for BGRA32F, VUYA32F and XYZ color spaces.")}, nullptr},
        {"VUYA32F in automatic range", [](Req& r) { r.tgt(QLX_FORMAT_VUYA32F, 64, 64).colorimetry.signal_range = AUTO; },
         0, 2, {E("Short range is not allowed for BGRA32F, VUYA32F and XYZ color spaces.")}, nullptr},
        {"planar XYZ without clipping",
         [](Req& r) { r.tgt(QLX_FORMAT_PLXYZ16, 64, 64).colorimetry.signal_range = SHORT_NON_CLIPPED; }, 0, 2,
         {E("Short range is not allowed for BGRA32F, VUYA32F and XYZ color spaces.")}, nullptr},
        {"BGRA32F in full range", [](Req& r) { r.tgt(QLX_FORMAT_BGRA32F, 64, 64); }, 0, 0, {}, nullptr},
        {"BT.2020 primaries on 8 bits", [](Req& r) { r.src(QLX_FORMAT_NV12, 64, 64).colorimetry.color_primaries = 9; },
         0, 0, {W(kCompat8)}, nullptr},
        {"BT.2020 primaries on 8 bits, strict",
         [](Req& r) { r.src(QLX_FORMAT_NV12, 64, 64).colorimetry.color_primaries = 9; }, STRICT, 2, {E(kCompat8)},
         nullptr},
        {"BT.2020 primaries on 10 bits",
         [](Req& r) { r.src(QLX_FORMAT_P010, 64, 64).colorimetry.color_primaries = 9; }, STRICT, 0, {}, nullptr},
        {"10-bit transfer on RGB565",
         [](Req& r) { r.tgt(QLX_FORMAT_R565, 64, 64).colorimetry.transfer_characteristics = 14; }, 0, 0,
         {W("Color primaries (1), transfer characteristics (14) and matrix coefficients (1) are not compatible with "
            "bit depth (6).")},
         nullptr},
        {"12-bit primaries on 10 bits",
         [](Req& r) { r.tgt(QLX_FORMAT_W010, 64, 64).colorimetry.color_primaries = 11; }, 0, 0,
         {W("Color primaries (11), transfer characteristics (1) and matrix coefficients (1) are not compatible with "
            "bit depth (10).")},
         nullptr},
        {"12-bit transfer on 12 bits",
         [](Req& r) { r.tgt(QLX_FORMAT_W012, 64, 64).colorimetry.transfer_characteristics = 15; }, STRICT, 0, {},
         nullptr},
        {"ICtCp matrix on 9 bits",
         [](Req& r) { r.tgt(QLX_FORMAT_Y09, 64, 64).colorimetry.matrix_coefficients = 14; }, STRICT, 2,
         {E("Color primaries (1), transfer characteristics (1) and matrix coefficients (14) are not compatible with "
            "bit depth (9).")},
         nullptr},
        {"floating point has every depth",
         [](Req& r) {
             // Codes 11 and 15 call for 12 bits in the integer formats above. A floating-point
             // format meets any depth, so even the strict flag raises nothing.
             qlx_colorimetry_s& c = r.tgt(QLX_FORMAT_BGRA32F, 64, 64).colorimetry;
             c.color_primaries = 11;
             c.transfer_characteristics = 15;
         },
         STRICT, 0, {}, nullptr},
        {"progressive flag 2", [](Req& r) { r.src(QLX_FORMAT_NV12, 64, 64).progressive = 2; }, ADJ, 2,
         {E("Invalid progressive flag value: 2")}, nullptr},
        {"source checked before target",
         [](Req& r) {
             // Both frames are at fault, and the one message is the source's. With the target
             // first, the progressive flag would be reported instead.
             r.tgt(QLX_FORMAT_NV12, 64, 64).progressive = 3;
             r.src(QLX_FORMAT_NV12, 64, 64).pitches[0] = 1;
         },
         0, 2, {E("Stride size is not enough.")}, nullptr},
        {"unknown format of one of two frames is silent",
         [](Req& r) {
             // With two frames the format descriptions are needed before the frame checks, and a
             // failure there returns 2 without a word. Given alone, the same format is reported as
             // not valid.
             r.tgt(QLX_FORMAT_NONE, 64, 64);
             r.src(QLX_FORMAT_NV12, 64, 64);
         },
         ADJ, 2, {}, nullptr},
    });
}

// Without adjusting, the first value out of range ends the check. With it, a bad value gets an
// error and then the warning that names its replacement. Most go back to 0, but the speed level
// goes to 10 even when it was below the range.
TEST(CheckSettings, ConfigurationChecks) {
    run_cases({
        {"valid bounds",
         [](Req& r) {
             // These sit on the ends of the accepted ranges, which are inclusive: 100 either way
             // for brightness and sharpness, 3 for the deinterlacing method, 5 for the filter, 1
             // for companding and 10 for the speed level.
             qlx_config_s& c = r.cfg();
             c.brightness = -100;
             c.sharpness = 100;
             c.deinterlacing_method = 3;
             c.resampling_filter = 5;
             c.srgb_companding = 1;
             c.reference_white_index = 1;
             // The top of the range 43.0 to 53.0, looked at because the index is 1.
             c.reference_white_custom = 53.0f;
             c.scaling_speed_level = 10;
         },
         0, 0, {}, nullptr},
        {"brightness", [](Req& r) { r.cfg().brightness = 101; }, 0, 2,
         {E("Brightness change coefficient is out of range.")}, nullptr},
        {"brightness adjusted", [](Req& r) { r.cfg().brightness = -101; }, ADJ, 4,
         {E("Brightness change coefficient is out of range."), W("Brightness change coefficient was adjusted to 0 value.")},
         [](const Req& r) { EXPECT_EQ(r.c.brightness, 0); }},
        {"sharpness adjusted", [](Req& r) { r.cfg().sharpness = 200; }, ADJ, 4,
         {E("Sharpness change coefficient is out of range."), W("Sharpness change coefficient was adjusted to 0 value.")},
         [](const Req& r) { EXPECT_EQ(r.c.sharpness, 0); }},
        {"sharpness", [](Req& r) { r.cfg().sharpness = -101; }, 0, 2,
         {E("Sharpness change coefficient is out of range.")}, nullptr},
        {"deinterlacing method", [](Req& r) { r.cfg().deinterlacing_method = 4; }, 0, 2,
         {E("Wrong deinterlacing method index: 4 is given.")}, nullptr},
        {"negative deinterlacing method adjusted", [](Req& r) { r.cfg().deinterlacing_method = -1; }, ADJ, 4,
         {E("Wrong deinterlacing method index: -1 is given."), W("Adjusted to None.")},
         [](const Req& r) { EXPECT_EQ(r.c.deinterlacing_method, 0); }},
        {"resampling filter", [](Req& r) { r.cfg().resampling_filter = 6; }, ADJ, 4,
         {E("Wrong resampling filter type: 6 is given."), W("Adjusted to Catmull-Rom type: 0.")},
         [](const Req& r) { EXPECT_EQ(r.c.resampling_filter, 0); }},
        {"sRGB companding", [](Req& r) { r.cfg().srgb_companding = 2; }, 0, 2,
         {E("Wrong sRGB companding type: 2 is given.")}, nullptr},
        {"sRGB companding adjusted", [](Req& r) { r.cfg().srgb_companding = -7; }, ADJ, 4,
         {E("Wrong sRGB companding type: -7 is given."), W("Adjusted to default: 0.")},
         [](const Req& r) { EXPECT_EQ(r.c.srgb_companding, 0); }},
        {"reference white not custom",
         [](Req& r) {
             // Index 0 does not select the custom value, so 42.9 is ignored although it is too
             // low.
             r.cfg().reference_white_index = 0;
             r.c.reference_white_custom = 42.9f;
         },
         0, 0, {}, nullptr},
        {"reference white", [](Req& r) {
             r.cfg().reference_white_index = 1;
             // 42.9 has no exact float form, which is why the expected text reads 42.900002.
             r.c.reference_white_custom = 42.9f;
         },
         0, 2, {E("Reference luminance ranges from 43.0 to 53.0. 42.900002 is given.")}, nullptr},
        {"reference white adjusted",
         [](Req& r) {
             r.cfg().reference_white_index = 1;
             r.c.reference_white_custom = 53.5f;
         },
         ADJ, 4,
         {E("Reference luminance ranges from 43.0 to 53.0. 53.500000 is given."),
          W("Reference luminance ranges from 43.0 to 53.0. 53.500000 is given."),
          W("Reference luminance was adjusted to default value 48.000000.")},
         [](const Req& r) {
             // The index is reset along with the value, so the custom setting is no longer
             // selected afterwards. The default of 48.0 is the middle of the accepted range.
             EXPECT_EQ(r.c.reference_white_index, 0);
             EXPECT_EQ(r.c.reference_white_custom, 48.0f);
         }},
        {"reference white NaN",
         [](Req& r) {
             // NaN is neither below 43 nor above 53, yet it must be refused.
             r.cfg().reference_white_index = 1;
             r.c.reference_white_custom = kNaN;
         },
         0, 2, {E("Reference luminance ranges from 43.0 to 53.0. nan is given.")}, nullptr},
        {"scaling speed level", [](Req& r) { r.cfg().scaling_speed_level = 11; }, 0, 2,
         {E("Scaling speed level must be in range [0..10], 11 is given.")}, nullptr},
        {"negative scaling speed level adjusted", [](Req& r) { r.cfg().scaling_speed_level = -1; }, ADJ, 4,
         {E("Scaling speed level must be in range [0..10], -1 is given."),
          W("Scaling speed level must be in range [0..10], -1 is given."), W("Scaling speed level is adjusted to: 10.")},
         [](const Req& r) { EXPECT_EQ(r.c.scaling_speed_level, 10); }},
        {"every field adjusted in order",
         [](Req& r) {
             // Adjusting goes on after a fault, so one call reports and repairs all seven settings
             // and returns a single 4. The message list fixes the order in which they are checked.
             qlx_config_s& c = r.cfg();
             c.brightness = 300;
             c.sharpness = -300;
             c.deinterlacing_method = 9;
             c.resampling_filter = -2;
             c.srgb_companding = 3;
             c.reference_white_index = 1;
             c.reference_white_custom = 0.0f;
             c.scaling_speed_level = 12;
         },
         ADJ, 4,
         {E("Brightness change coefficient is out of range."), W("Brightness change coefficient was adjusted to 0 value."),
          E("Sharpness change coefficient is out of range."), W("Sharpness change coefficient was adjusted to 0 value."),
          E("Wrong deinterlacing method index: 9 is given."), W("Adjusted to None."),
          E("Wrong resampling filter type: -2 is given."), W("Adjusted to Catmull-Rom type: 0."),
          E("Wrong sRGB companding type: 3 is given."), W("Adjusted to default: 0."),
          E("Reference luminance ranges from 43.0 to 53.0. 0.000000 is given."),
          W("Reference luminance ranges from 43.0 to 53.0. 0.000000 is given."),
          W("Reference luminance was adjusted to default value 48.000000."),
          E("Scaling speed level must be in range [0..10], 12 is given."),
          W("Scaling speed level must be in range [0..10], 12 is given."), W("Scaling speed level is adjusted to: 10.")},
         nullptr},
        {"configuration alone skips overlays and stripes",
         [](Req& r) {
             // Overlays are measured against the source and stripes against the target. With no
             // frame there is nothing to compare them with, so both faults pass unseen.
             r.overlays(1);
             r.ov[0].luma = nullptr;
             r.c.black_stripe_left = -5;
         },
         0, 0, {}, nullptr},
        {"flags, flip, threads and pool are not checked",
         [](Req& r) {
             // Values that no range could contain show that these four fields are left to other
             // code. The pool address is that of the test's own record, which the check must not
             // use.
             qlx_config_s& c = r.cfg();
             c.flags = 0xFFFFFFFFu;
             c.flip = -9;
             c.threads_count = -3;
             c.thread_pool = &r;
         },
         0, 0, {}, nullptr},
    });
}

TEST(CheckSettings, OverlayChecks) {
    // Builds a setup from one edit: a 1920 x 1080 source with one valid overlay, changed after it
    // is complete. edit is captured by value because the returned function outlives this call.
    auto with = [](std::function<void(qlx_overlay_config_s&)> edit) {
        return [edit](Req& r) {
            r.src(QLX_FORMAT_YUY2, 1920, 1080);
            r.overlays(1);
            edit(r.ov[0]);
        };
    };
    // An overlay may start no further than frame size minus overlay size: 1920 - 100 = 1820 for x
    // and 1080 - 100 = 980 for y. A position outside is moved to that limit, even from the
    // negative side, so -5 becomes 1820 and not 0. Too great a height is cut to the frame, while
    // too great a width is rejected even when adjusting.
    run_cases({
        {"valid overlay", with([](auto&) {}), 0, 0, {}, nullptr},
        {"no luma plane", with([](auto& o) { o.luma = nullptr; }), ADJ, 2,
         {E("Overlay configuration must have luma plane.")}, nullptr},
        {"type 2", with([](auto& o) { o.type = 2; }), ADJ, 2,
         {E("Unacceptable type of overlay. Overlay may be either OVERLAY_LOGO or OVERLAY_OSD.")}, nullptr},
        {"negative type", with([](auto& o) { o.type = -1; }), 0, 2,
         {E("Unacceptable type of overlay. Overlay may be either OVERLAY_LOGO or OVERLAY_OSD.")}, nullptr},
        {"height 0 before width 0", with([](auto& o) { o.width = o.height = 0; }), ADJ, 2,
         {E("Overlay luma plane height cannot be 0.")}, nullptr},
        {"width 0", with([](auto& o) { o.width = 0; }), ADJ, 2, {E("Overlay luma plane width cannot be 0.")}, nullptr},
        {"as wide as the frame", with([](auto& o) {
             o.width = 1920;
             // At full width the one position left is 1920 - 1920 = 0, so the usual x of 10 would
             // be out of range.
             o.x = 0;
         }),
         0, 0, {}, nullptr},
        {"wider than the frame", with([](auto& o) { o.width = 1921; }), 0, 2,
         {E("Overlay width more than width of frame.")}, nullptr},
        {"wider than the frame, adjusting", with([](auto& o) { o.width = 1921; }), ADJ, 2,
         {E("Overlay width more than width of frame."), E("Unable to adjust overlay width.")}, nullptr},
        {"negative width", with([](auto& o) { o.width = -4; }), 0, 2, {E("Overlay width more than width of frame.")},
         nullptr},
        {"taller than the frame", with([](auto& o) { o.height = 1081; }), 0, 2,
         {E("Overlay height more than height of frame.")}, nullptr},
        {"taller than the frame, adjusted", with([](auto& o) {
             // The height is cut to 1080 first, and the position is then judged by the new height.
             // That leaves 1080 - 1080 = 0 as the largest y, so 5 is moved to 0.
             o.height = 1081;
             o.y = 5;
         }),
         ADJ, 4,
         {E("Overlay height more than height of frame."), W("Overlay height was adjusted from 1081 to 1080."),
          E("Overlay y-position is out of range."), W("Overlay y-position was adjusted from 5 to 0.")},
         [](const Req& r) {
             EXPECT_EQ(r.ov[0].height, 1080);
             EXPECT_EQ(r.ov[0].y, 0);
         }},
        {"x out of range", with([](auto& o) { o.x = 1821; }), 0, 2, {E("Overlay x-position is out of range.")},
         nullptr},
        {"negative x moved to the right edge", with([](auto& o) { o.x = -5; }), ADJ, 4,
         {E("Overlay x-position is out of range."), W("Overlay x-position was adjusted from -5 to 1820.")},
         [](const Req& r) { EXPECT_EQ(r.ov[0].x, 1820); }},
        {"x at the right edge", with([](auto& o) { o.x = 1820; }), 0, 0, {}, nullptr},
        {"y out of range", with([](auto& o) { o.y = 1000; }), 0, 2, {E("Overlay y-position is out of range.")},
         nullptr},
        {"y adjusted", with([](auto& o) { o.y = 1000; }), ADJ, 4,
         {E("Overlay y-position is out of range."), W("Overlay y-position was adjusted from 1000 to 980.")},
         [](const Req& r) { EXPECT_EQ(r.ov[0].y, 980); }},
        {"the list in order",
         [](Req& r) {
             // The first overlay is valid, the second can be repaired and the third cannot. The
             // repair is still reported, but the rejection decides the result: 2 and not 4.
             r.src(QLX_FORMAT_YUY2, 1920, 1080);
             r.overlays(3);
             r.ov[1].x = 5000;
             r.ov[2].luma = nullptr;
         },
         ADJ, 2,
         {E("Overlay x-position is out of range."), W("Overlay x-position was adjusted from 5000 to 1820."),
          E("Overlay configuration must have luma plane.")},
         nullptr},
        {"a rejected overlay stops the list",
         [](Req& r) {
             // Both overlays are at fault, and the single message shows that the second is not
             // looked at once the first is rejected.
             r.src(QLX_FORMAT_YUY2, 1920, 1080);
             r.overlays(2);
             r.ov[0].type = 7;
             r.ov[1].luma = nullptr;
         },
         0, 2, {E("Unacceptable type of overlay. Overlay may be either OVERLAY_LOGO or OVERLAY_OSD.")}, nullptr},
        {"overlays need a source frame",
         [](Req& r) {
             // With a target alone there is no source to measure against, so even the null luma
             // plane goes unnoticed.
             r.tgt(QLX_FORMAT_YUY2, 1920, 1080);
             r.overlays(1);
             r.ov[0].luma = nullptr;
         },
         0, 0, {}, nullptr},
    });
}

TEST(CheckSettings, BlackStripeChecks) {
    // The counts are given as left, top, right, bottom, which is not the order in which they are
    // checked. They are captured by value, as the setup runs later, in run_cases.
    auto stripes = [](int32_t format, uint32_t w, uint32_t h, int32_t l, int32_t t, int32_t rr, int32_t b) {
        return [=](Req& r) {
            // Stripes belong to the target, so these cases give no source.
            r.tgt(format, w, h);
            qlx_config_s& c = r.cfg();
            c.black_stripe_left = l;
            c.black_stripe_top = t;
            c.black_stripe_right = rr;
            c.black_stripe_bottom = b;
        };
    };
    // Takes the counts in the same order as stripes and compares all four, so a case also shows
    // that the other stripes were left alone.
    auto counts = [](int32_t l, int32_t t, int32_t rr, int32_t b) {
        return [=](const Req& r) {
            EXPECT_EQ(r.c.black_stripe_left, l);
            EXPECT_EQ(r.c.black_stripe_top, t);
            EXPECT_EQ(r.c.black_stripe_right, rr);
            EXPECT_EQ(r.c.black_stripe_bottom, b);
        };
    };
    // A count must be a multiple of the format's step and is rounded down to it: 3 to 2 for YUY2,
    // 15 to 8 for Y41P, 24 to 0 for V210. Opposite stripes must add up to less than the frame, so
    // 960 + 960 in 1920 fails, and a pair with a negative count fails whatever its sum. V210
    // judges what remains: 1920 - 48 - 2 = 1870 is no multiple of 48, but 1922 - 48 - 2 = 1872 is
    // 39 x 48.
    run_cases({
        {"valid stripes", stripes(QLX_FORMAT_NV12, 1920, 1080, 240, 140, 240, 140), 0, 0, {}, nullptr},
        {"left stripe off the granularity", stripes(QLX_FORMAT_YUY2, 1920, 1080, 3, 0, 0, 0), 0, 2,
         {E("Left black stripes count should be a multiply of 2.")}, nullptr},
        {"left stripe adjusted", stripes(QLX_FORMAT_YUY2, 1920, 1080, 3, 0, 0, 0), ADJ, 4,
         {E("Left black stripes count should be a multiply of 2."), W("Left black stripes count was adjusted from 3 to 2.")},
         counts(2, 0, 0, 0)},
        {"left and right as wide as the frame", stripes(QLX_FORMAT_YUY2, 1920, 1080, 960, 0, 960, 0), 0, 2,
         {E("Frame width less than sum of left and right black stripes.")}, nullptr},
        {"left and right disabled", stripes(QLX_FORMAT_YUY2, 1920, 1080, 1000, 2, 1000, 0), ADJ, 4,
         {E("Frame width less than sum of left and right black stripes."), W("Left and right black stripes were disabled.")},
         counts(0, 2, 0, 0)},
        {"a negative count never sums to a fit", stripes(QLX_FORMAT_YUY2, 1920, 1080, -1, 0, 1, 0), 0, 2,
         {E("Frame width less than sum of left and right black stripes.")}, nullptr},
        {"top and bottom too high", stripes(QLX_FORMAT_NV12, 64, 64, 0, 32, 0, 32), 0, 2,
         {E("Frame height less than sum of top and bottom black stripes.")}, nullptr},
        {"top and bottom disabled", stripes(QLX_FORMAT_NV12, 64, 64, 4, -2, 0, 2), ADJ, 4,
         {E("Frame height less than sum of top and bottom black stripes."), W("Top and bottom black stripes were disabled.")},
         counts(4, 0, 0, 0)},
        {"v210 left step", stripes(QLX_FORMAT_V210, 1920, 16, 24, 0, 0, 0), ADJ, 4,
         {E("Left black stripes count should be a multiply of 48."),
          W("Left black stripes count was adjusted from 24 to 0.")},
         counts(0, 0, 0, 0)},
        {"v210 visible width", stripes(QLX_FORMAT_V210, 1920, 16, 48, 0, 2, 0), ADJ, 2,
         {E("Visible frame width must be multiple of 48 for v210 colorspace.")}, nullptr},
        {"v210 right stripe of 2", stripes(QLX_FORMAT_V210, 1922, 16, 48, 0, 2, 0), 0, 0, {}, nullptr},
        {"right stripe off the granularity", stripes(QLX_FORMAT_YUY2, 1920, 1080, 0, 0, 3, 0), 0, 2,
         {E("Right black stripes count should be a multiply of 2.")}, nullptr},
        {"right stripe adjusted", stripes(QLX_FORMAT_Y41P, 1920, 1080, 16, 0, 15, 0), ADJ, 4,
         {E("Right black stripes count should be a multiply of 8."),
          W("Right black stripes count was adjusted from 15 to 8.")},
         counts(16, 0, 8, 0)},
        {"Y41P left step", stripes(QLX_FORMAT_Y41P, 1920, 1080, 4, 0, 0, 0), 0, 2,
         {E("Left black stripes count should be a multiply of 8.")}, nullptr},
        {"top stripe of 4:2:0", stripes(QLX_FORMAT_NV12, 1920, 1080, 0, 5, 0, 0), 0, 2,
         {E("Top black stripes count should be a multiply of 2.")}, nullptr},
        {"top stripe adjusted", stripes(QLX_FORMAT_NV12, 1920, 1080, 0, 5, 0, 0), ADJ, 4,
         {E("Top black stripes count should be a multiply of 2."), W("Top black stripes count was adjusted from 5 to 4.")},
         counts(0, 4, 0, 0)},
        {"bottom stripe adjusted", stripes(QLX_FORMAT_NV12, 1920, 1080, 0, 0, 0, 5), ADJ, 4,
         {E("Bottom black stripes count should be a multiply of 2."),
          W("Bottom black stripes count was adjusted from 5 to 4.")},
         counts(0, 0, 0, 4)},
        {"bottom stripe of YUV9", stripes(QLX_FORMAT_YVU9, 64, 64, 0, 0, 0, 6), 0, 2,
         {E("Bottom black stripes count should be a multiply of 4.")}, nullptr},
        {"4:2:2 rows are free", stripes(QLX_FORMAT_YV16, 64, 64, 0, 3, 0, 5), 0, 0, {}, nullptr},
        {"every count adjusted in order", stripes(QLX_FORMAT_YV12, 64, 64, 3, 3, 5, 5), ADJ, 4,
         {E("Left black stripes count should be a multiply of 2."), W("Left black stripes count was adjusted from 3 to 2."),
          E("Right black stripes count should be a multiply of 2."),
          W("Right black stripes count was adjusted from 5 to 4."),
          E("Top black stripes count should be a multiply of 2."), W("Top black stripes count was adjusted from 3 to 2."),
          E("Bottom black stripes count should be a multiply of 2."),
          W("Bottom black stripes count was adjusted from 5 to 4.")},
         counts(2, 2, 4, 4)},
        {"stripes need a target frame",
         [](Req& r) {
             // 3 is off the step of 2 for NV12, but without a target the stripes are not checked.
             r.src(QLX_FORMAT_NV12, 64, 64);
             r.cfg().black_stripe_left = 3;
         },
         0, 0, {}, nullptr},
    });
}

TEST(CheckSettings, CrossFrameRules) {
    // Target first, then source, each as a format and a transfer code. Both frames are 64 x 64 and
    // otherwise BT.709, so the transfer codes and the bit depths decide the result.
    auto pair = [](int32_t tf, int32_t ttransfer, int32_t sf, int32_t stransfer) {
        return [=](Req& r) {
            r.tgt(tf, 64, 64).colorimetry.transfer_characteristics = ttransfer;
            r.src(sf, 64, 64).colorimetry.transfer_characteristics = stransfer;
        };
    };
    // Which text appears depends on the direction. From PQ (16) to a standard transfer, the source
    // needs 10 bits and the target may have 8. When the target is PQ, or HLG (18) from PQ, the
    // target needs them and an 8-bit source is accepted. The warning from the frame checks comes
    // first, as this rule runs after them.
    const char* kSrcDepth = "HDR conversion is not available if source frame bit depth is less than 10-bit.";
    const char* kDstDepth = "HDR conversion is not available if destination frame bit depth is less than 10-bit.";
    run_cases({
        {"progressive to interlaced",
         [](Req& r) {
             // Rejected even when adjusting. The opposite direction, in the next case, is
             // accepted.
             r.tgt(QLX_FORMAT_NV12, 64, 64).progressive = 0;
             r.src(QLX_FORMAT_NV12, 64, 64).progressive = 1;
         },
         ADJ, 2, {E("Progressive to interlaced frame conversion is not supported.")}, nullptr},
        {"interlaced to progressive",
         [](Req& r) {
             r.tgt(QLX_FORMAT_NV12, 64, 64).progressive = 1;
             r.src(QLX_FORMAT_NV12, 64, 64).progressive = 0;
         },
         0, 0, {}, nullptr},
        {"PQ 8-bit source to SDR", pair(QLX_FORMAT_P010, 1, QLX_FORMAT_NV12, 16), 0, 2,
         {W("Color primaries (1), transfer characteristics (16) and matrix coefficients (1) are not compatible with "
            "bit depth (8)."),
          E(kSrcDepth)},
         nullptr},
        {"PQ 10-bit source to 8-bit SDR", pair(QLX_FORMAT_NV12, 1, QLX_FORMAT_P010, 16), 0, 0, {}, nullptr},
        {"SDR to PQ on 8 bits", pair(QLX_FORMAT_NV12, 16, QLX_FORMAT_NV12, 6), ADJ, 2,
         {W("Color primaries (1), transfer characteristics (16) and matrix coefficients (1) are not compatible with "
            "bit depth (8)."),
          E(kDstDepth)},
         nullptr},
        {"SDR 8-bit source to PQ 10-bit", pair(QLX_FORMAT_P010, 16, QLX_FORMAT_YUY2, 14), 0, 0,
         {W("Color primaries (1), transfer characteristics (14) and matrix coefficients (1) are not compatible with "
            "bit depth (8).")},
         nullptr},
        {"PQ to HLG on an 8-bit target", pair(QLX_FORMAT_BGRA, 18, QLX_FORMAT_P010, 16), 0, 2,
         {W("Color primaries (1), transfer characteristics (18) and matrix coefficients (1) are not compatible with "
            "bit depth (8)."),
          E(kDstDepth)},
         nullptr},
        {"HLG to PQ on 10 bits", pair(QLX_FORMAT_AR10, 16, QLX_FORMAT_P210, 18), 0, 0, {}, nullptr},
        {"incompatible transfers", pair(QLX_FORMAT_P010, 18, QLX_FORMAT_P010, 1), ADJ, 2,
         {E("The source 'Rec. ITU-R BT.709' (1) and the destination 'Rec. ITU-R BT.2100 (HLG)' (18) transfer "
            "characteristics are incompatible.")},
         nullptr},
        {"unsupported source primaries adjusted",
         [](Req& r) {
             // Code 10 has a name but is not supported, so it gives warnings and no error. The
             // source takes over the target's 1 and the result is still 4.
             r.tgt(QLX_FORMAT_NV12, 64, 64);
             r.src(QLX_FORMAT_NV12, 64, 64).colorimetry.color_primaries = 10;
         },
         ADJ, 4,
         {W("The source color primaries 'SMPTE ST 428-1' (10) is unsupported."),
          W("The source color primaries value was adjusted from 'SMPTE ST 428-1' (10) to 'Rec. ITU-R BT.709' (1) "
            "(taken from destination).")},
         [](const Req& r) { EXPECT_EQ(r.s.colorimetry.color_primaries, 1); }},
        {"identical invalid colorimetry without conversion",
         [](Req& r) {
             // Both formats are YUV and both records are equal, so no colour conversion is needed
             // and the code 99 is not examined.
             r.tgt(QLX_FORMAT_NV12, 64, 64).colorimetry.color_primaries = 99;
             r.src(QLX_FORMAT_YV12, 64, 64).colorimetry.color_primaries = 99;
         },
         0, 0, {}, nullptr},
        {"identical invalid colorimetry with a model change",
         [](Req& r) {
             // The same equal codes as before, but going from YUV to RGB needs the conversion, and
             // so the code is validated. The source is reported, although the target carries the
             // same value.
             r.tgt(QLX_FORMAT_BGRA, 64, 64).colorimetry.color_primaries = 99;
             r.src(QLX_FORMAT_NV12, 64, 64).colorimetry.color_primaries = 99;
         },
         0, 2, {E("The source color primaries 'Unknown' (99) is invalid.")}, nullptr},
        {"brightness on RGB needs a conversion",
         [](Req& r) {
             r.tgt(QLX_FORMAT_BGRA, 64, 64).colorimetry.matrix_coefficients = 99;
             r.src(QLX_FORMAT_RGB3, 64, 64).colorimetry.matrix_coefficients = 99;
             // Both frames are RGB, which alone would need no conversion. A brightness change
             // brings one in, and the matrix code is validated because of it.
             r.cfg().brightness = 5;
         },
         0, 2, {E("The source matrix coefficients 'Unknown' (99) is invalid.")}, nullptr},
        {"an overlay on XYZ needs a conversion",
         [](Req& r) {
             r.tgt(QLX_FORMAT_XYZ8, 64, 64).colorimetry.transfer_characteristics = 99;
             r.src(QLX_FORMAT_PLXYZ8, 64, 64).colorimetry.transfer_characteristics = 99;
             // The two XYZ frames would need no conversion either; the overlay is what causes the
             // transfer code to be validated.
             r.overlays(1);
         },
         0, 2, {E("The source transfer characteristics 'Unknown' (99) is invalid.")}, nullptr},
        {"brightness on YUV needs none",
         [](Req& r) {
             r.tgt(QLX_FORMAT_NV12, 64, 64).colorimetry.matrix_coefficients = 99;
             r.src(QLX_FORMAT_YV12, 64, 64).colorimetry.matrix_coefficients = 99;
             // Sharpness between two YUV frames calls for no colour conversion, so the invalid
             // matrix code passes.
             r.cfg().sharpness = 5;
         },
         0, 0, {}, nullptr},
        {"signal range pairing",
         [](Req& r) {
             // The two ranges cannot be paired, and adjusting does not choose between them.
             r.tgt(QLX_FORMAT_NV12, 64, 64).colorimetry.signal_range = SHORT;
             r.src(QLX_FORMAT_NV12, 64, 64).colorimetry.signal_range = SHORT_NON_CLIPPED;
         },
         ADJ, 2,
         {E("When one of the signal ranges (src or dst) is equal to SHORT_NON_CLIPPED, the other one must be "
            "SHORT_NON_CLIPPED or AUTO.")},
         nullptr},
        {"colorimetry, frames, configuration in order",
         [](Req& r) {
             // One fault for each stage shows their order: colorimetry, frames, configuration,
             // overlays, stripes. Code 3 is invalid and is first replaced by the automatic value.
             r.tgt(QLX_FORMAT_P010, 64, 64).colorimetry.transfer_characteristics = 3;
             // NV12 has two planes, so a pointer at index 2 is spare and gives a warning.
             r.src(QLX_FORMAT_NV12, 64, 64).planes[2] = r.luma;
             r.overlays(1);
             // The overlay must shrink to fit into 64 x 64, since one of 100 x 100 would be
             // rejected for its width and end the run. x is then limited to 64 - 16 = 48.
             r.ov[0].width = r.ov[0].height = 16;
             r.ov[0].x = 64;
             r.c.brightness = 101;
             r.c.black_stripe_top = 1;
         },
         ADJ, 4,
         {E("The destination transfer characteristics 'Unknown' (3) is invalid."),
          W("The destination transfer characteristics value was adjusted from 'Unknown' (3) to 'Automatic' (-1)."),
          W("Unused plane #2 of src frame is specified."), E("Brightness change coefficient is out of range."),
          W("Brightness change coefficient was adjusted to 0 value."), E("Overlay x-position is out of range."),
          W("Overlay x-position was adjusted from 64 to 48."), E("Top black stripes count should be a multiply of 2."),
          W("Top black stripes count was adjusted from 1 to 0.")},
         [](const Req& r) {
             // The message names -1, yet the record ends at 1, the code that the source carries,
             // so the automatic value has been resolved before the call returns.
             EXPECT_EQ(r.t.colorimetry.transfer_characteristics, 1);
             EXPECT_EQ(r.c.brightness, 0);
             EXPECT_EQ(r.ov[0].x, 48);
             EXPECT_EQ(r.c.black_stripe_top, 0);
         }},
    });
}

TEST(CheckSettings, MissingCallbacksKeepTheResult) {
    // A luma phase of 2.0 is an error that rejects the frame, which gives the calls below a result
    // to keep.
    Req r;
    r.src(QLX_FORMAT_NV12, 64, 64).phase_luma[0] = 2.0f;
    RecordingCallbacks rec;
    // The other callbacks stay in place, so the empty list also shows that the error is not passed
    // to one of them instead.
    rec.mutable_callbacks()->error_printf = nullptr;
    EXPECT_EQ(QLX_CheckSettings(rec.callbacks(), nullptr, &r.s, nullptr, 0), 2);
    EXPECT_TRUE(rec.messages().empty());
    EXPECT_EQ(QLX_CheckSettings(nullptr, nullptr, &r.s, nullptr, 0), 2);
    EXPECT_EQ(QLX_CheckSettings(nullptr, nullptr, nullptr, nullptr, 0), 2);
}

// The conversion driver's call: its own context, plane pointers required.
TEST(CheckSettingsCore, PlanePointersWhenBuffersAreChecked) {
    // Holds 8192 bytes, more than the 6144 of an NV12 frame of 64 x 64. Both planes of both frames
    // may share it, as the layout check compares no addresses between them.
    uint8_t buf[64 * 64 * 2];
    RecordingCallbacks rec;
    qlx::qlx_msg_ctx_t ctx;
    qlx::qlx_init_callbacks(rec.callbacks(), &ctx);
    int instance = 0;
    struct C {
        void* p0;
        void* p1;
        int32_t pitch1;
        const char* msg;
    };
    // The last row has two faults on plane 1, a null pointer and a zero stride, and expects the
    // stride to be reported: it is tested before the pointer.
    const C cases[] = {{nullptr, buf, 64, "Null plane[0] pointer was given."},
                       {buf, nullptr, 64, "Null plane[1] pointer was given."},
                       {buf, nullptr, 0, "Zero plane[1] stride was given."}};
    for (const C& c : cases) {
        // The recorder is shared by all rows and by both calls within a row, so it is emptied
        // before each.
        rec.clear();
        qlx_frame_s t = make_frame(QLX_FORMAT_NV12, 64, 64), s = make_frame(QLX_FORMAT_NV12, 64, 64);
        qlx_config_s cfg = default_config();
        // Both frames get valid pointers first. The source is checked before the target, so it has
        // to pass for the target's fault to be reached.
        s.planes[0] = t.planes[0] = buf;
        s.planes[1] = t.planes[1] = buf;
        t.planes[0] = c.p0;
        t.planes[1] = c.p1;
        t.pitches[1] = c.pitch1;
        // The last argument turns the pointer check on; the call made through the export below
        // leaves it off.
        EXPECT_EQ(qlx::qlx_check_settings(&instance, &ctx, &t, &s, &cfg, 0, true), 2);
        EXPECT_EQ(rec.messages(), std::vector<Msg>{E(c.msg)}) << to_string(rec.messages());
        // The export does not look at plane pointers.
        rec.clear();
        // The row with the zero stride is left out, because the export rejects that whatever the
        // pointers are.
        if (c.pitch1 != 0) {
            EXPECT_EQ(QLX_CheckSettings(rec.callbacks(), &t, &s, &cfg, 0), 0);
        }
    }
}

TEST(CheckSettingsCore, NormalisedContext) {
    qlx_callbacks_s host;
    // Filling the record with a non-zero pattern makes every member that is not replaced or
    // cleared show up in the comparisons below.
    std::memset(&host, 0x5A, sizeof host);
    // Just allocate is null; deallocate keeps the pattern. Both are expected to become the
    // defaults, as the pair must be replaced together: memory from one allocator cannot go to the
    // free function of another.
    host.allocate = nullptr;
    host.error_printf = nullptr;
    host.warning_printf = nullptr;
    host.info_printf = nullptr;
    qlx::qlx_msg_ctx_t ctx;
    qlx::qlx_init_callbacks(&host, &ctx);
    // Members copied out first: the record is only 4-byte aligned.
    const qlx_allocate_fn alloc = ctx.allocate;
    const qlx_deallocate_fn dealloc = ctx.deallocate;
    const qlx_printf_fn err = ctx.error_printf, warn = ctx.warning_printf, info = ctx.info_printf;
    EXPECT_EQ(alloc, &qlx::qlx_default_alloc);
    EXPECT_EQ(dealloc, &qlx::qlx_default_free);
    EXPECT_EQ(err, &qlx::qlx_message_noop);
    EXPECT_EQ(warn, &qlx::qlx_message_noop);
    EXPECT_EQ(info, &qlx::qlx_message_noop);
    // The host's pointer is carried over unchanged even when all three message functions were
    // replaced.
    const void* ud = ctx.user_data;
    const void* host_ud = host.user_data;
    EXPECT_EQ(ud, host_ud);
    for (uint8_t b : ctx.reserved0) EXPECT_EQ(b, 0);
    for (uint8_t b : ctx.reserved1) EXPECT_EQ(b, 0);
    for (uint8_t b : ctx.reserved2) EXPECT_EQ(b, 0);
    qlx::qlx_msg_ctx_t again;
    // Normalising a context that is already normal must leave every byte as it is, so a context
    // can be passed through again.
    qlx::qlx_init_callbacks(&ctx, &again);
    EXPECT_EQ(std::memcmp(&ctx, &again, sizeof ctx), 0);
    // A null host is accepted and gives the same silent message function, with no user data.
    qlx::qlx_init_callbacks(nullptr, &again);
    const void* none_ud = again.user_data;
    const qlx_printf_fn none_err = again.error_printf;
    EXPECT_EQ(none_ud, nullptr);
    EXPECT_EQ(none_err, &qlx::qlx_message_noop);

    RecordingCallbacks rec;
    qlx::qlx_init_callbacks(rec.callbacks(), &ctx);
    // The recorder supplies a complete table, so nothing is replaced and the copy equals it byte
    // for byte.
    EXPECT_EQ(std::memcmp(&ctx, rec.callbacks(), sizeof ctx), 0);
}

// The last layout steps guard descriptions that the registry's own frame-size
// test already covers for every format; a description of our own reaches them.
TEST(CheckSettingsCore, LayoutAgainstItsDescription) {
    struct C {
        // Changes a genuine description in one place. msg is the expected error, or null when the
        // layout must still pass.
        std::function<void(qlx::qlx_format_desc_t&)> edit;
        const char* msg;
    };
    // The frame is 64 x 16 with a pitch of 128. Luma samples of 200 bits would need 64 x 200 / 8 =
    // 1600 bytes, and neither 64 nor 16 divides by 3. In factors, the second index is 0 for the
    // vertical step and 1 for the horizontal one. A channel with both factors zero must be passed
    // over and not used as a divisor.
    const C cases[] = {
        {[](auto& d) { d.depth[0] = 200; }, "Stride is too short for specified bit depth."},
        {[](auto& d) { d.factors[2][1] = 3; }, "Frame width (64) is not multiple of horizontal sample's frequency."},
        {[](auto& d) { d.factors[1][0] = 3; }, "Frame height (16) is not multiple of vertical sample's frequency."},
        {[](auto& d) { d.factors[3][0] = 0; d.factors[3][1] = 0; }, nullptr},
    };
    for (const C& c : cases) {
        const qlx_frame_s f = make_frame(QLX_FORMAT_YUY2, 64, 16);
        qlx::qlx_format_desc_t d;
        // An ASSERT, because the edit and the check would otherwise work on a description that was
        // not filled in.
        ASSERT_EQ(qlx::qlx_describe_format(&d, f.format, FULL), 0);
        c.edit(d);
        RecordingCallbacks rec;
        qlx::qlx_msg_ctx_t ctx;
        qlx::qlx_init_callbacks(rec.callbacks(), &ctx);
        // The description is passed in directly, so the edited one is used and not looked up again
        // from the format. false leaves the plane pointers unchecked, which make_frame has left
        // null.
        EXPECT_EQ(qlx::qlx_check_frame_layout(&ctx, &d, &f, false), c.msg ? 2 : 0);
        const std::vector<Msg> want = c.msg ? std::vector<Msg>{E(c.msg)} : std::vector<Msg>{};
        EXPECT_EQ(rec.messages(), want) << to_string(rec.messages());
    }
}
