/*
 * Checks how qlx_detect_changes compares a remembered request with a new one: whether it returns
 * true, and the exact text it sends through the info callback. Fixture holds both sides, equal at
 * first, so a case edits one or both of them and then calls run(), which links the overlay lists
 * and makes the call. The callback appends the formatted text to the fixture's log, where the
 * tests read it back. Table-driven tests pass their cases to ExpectEachReported, which expects a
 * single message even if several fields differ. The remaining tests expect false and an empty log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/change_detection.h"

using namespace qlx;

namespace {

// Receives the messages of one fixture; record_info reaches it through the user_data pointer.
struct InfoLog {
    std::vector<std::string> lines;
};

// Formats like printf and stores the result as a new line. Text longer than 1023 characters would
// be cut by vsnprintf, so a longer expected message could not match.
void record_info(void* ud, const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    // The push copies buf into a std::string, so the line outlives this stack buffer.
    static_cast<InfoLog*>(ud)->lines.push_back(buf);
}
// Installed for errors and warnings. ADD_FAILURE marks the test as failed but lets it run on, so
// the log comparison still happens.
void fail_other(void*, const char*, ...) { ADD_FAILURE() << "only info messages expected"; }

// Both sides of one comparison plus the callbacks. It must stay where it was constructed:
// cb.user_data points at its own log, and a copy would still write to the log of the source
// object.
struct Fixture {
    InfoLog log;
    qlx_callbacks_s cb{};
    qlx_frame_s tgt{}, src{}, saved_tgt{}, saved_src{};
    qlx_config_s cfg{}, saved_cfg{};
    // The lists live in vectors so that cases can simply resize them. A resize may move the
    // elements, which is why the next pointers are set only in run().
    std::vector<qlx_overlay_config_s> saved_ov, new_ov;
    int32_t last_error = 0;
    // Supplies distinct non-null addresses, and its contents are never set. At 64 bytes it is far
    // smaller than the 256 * 32 = 8192 bytes the pitch and height describe, so the comparison must
    // not read pixels through it.
    uint8_t pixels[64];

    Fixture() {
        cb.user_data = &log;
        cb.info_printf = record_info;
        cb.error_printf = fail_other;
        cb.warning_printf = fail_other;
        // Both frames get the same defaults. These values reappear in the expected texts, for
        // example "from 43 to 67" or "[256;0;0;0]", so changing one here means changing those
        // strings too.
        for (qlx_frame_s* f : {&tgt, &src}) {
            f->format = 43;
            f->width = 64;
            f->height = 32;
            f->pitches[0] = 256;
            f->planes[0] = pixels;
            f->colorimetry.color_primaries = 1;
            f->colorimetry.matrix_coefficients = 1;
            f->colorimetry.transfer_characteristics = 1;
            f->colorimetry.signal_range = 1;
            for (int i = 0; i < 4; ++i) f->phase_luma[i] = f->phase_chroma[i] = 0.5f;
            f->progressive = 1;
        }
        // The saved copies are taken after the defaults are set, so that an untouched fixture
        // compares equal. An edit to one side afterwards is then the only difference.
        saved_tgt = tgt;
        saved_src = src;
        cfg.reference_white_custom = 48.0f;
        saved_cfg = cfg;
    }
    // Chains the elements in vector order and ends with null: for three elements, 0 points to 1, 1
    // to 2, and 2 to nullptr. An empty vector is left alone.
    static void link(std::vector<qlx_overlay_config_s>& v) {
        for (size_t i = 0; i < v.size(); ++i) v[i].next = i + 1 < v.size() ? &v[i + 1] : nullptr;
    }
    // Call it after all edits. It overwrites cfg.overlays and the next pointers, so a case changes
    // the overlays through saved_ov and new_ov instead.
    bool run() {
        link(saved_ov);
        link(new_ov);
        cfg.overlays = new_ov.empty() ? nullptr : new_ov.data();
        // The saved overlay list is handed over as its own member of the request, while the new
        // one hangs on cfg.overlays; saved_cfg.overlays stays null. An empty list is passed as
        // null on either side.
        qlx_saved_request_t s{&saved_tgt, &saved_src, &saved_cfg, saved_ov.empty() ? nullptr : saved_ov.data(),
                              last_error};
        return qlx_detect_changes(&cb, s, &tgt, &src, &cfg);
    }
};

// ExpectEachReported puts this in front of each expected text, so the tables leave it out.
const std::string P = "The color space converter is reinitialized. ";

// A change to a fresh fixture and the one report it must send.
struct ChangeCase {
    // Runs before run() and may edit either side, which lets a case prepare equal but non-default
    // values first.
    std::function<void(Fixture&)> change;
    std::string text;
};

// Builds a new fixture per case so that no edit or message carries over. The text is attached to
// the failures to show which case broke.
void ExpectEachReported(const std::vector<ChangeCase>& cases) {
    for (const ChangeCase& c : cases) {
        Fixture f;
        c.change(f);
        EXPECT_TRUE(f.run()) << c.text;
        // Guards the lines[0] access below against an empty log. A failed ASSERT returns from this
        // function, so the cases after the failing one are not run.
        ASSERT_EQ(f.log.lines.size(), 1u) << c.text;
        EXPECT_EQ(f.log.lines[0], P + c.text);
    }
}

}  // namespace

TEST(ChangeDetection, IdenticalRequestsAndNewAddressesAreNoChange) {
    Fixture f;
    // Baseline: without any edit the two sides must compare equal, otherwise the edits below would
    // prove nothing.
    EXPECT_FALSE(f.run());
    uint8_t other[16];
    // A plane that moves from one non-null address to another is no change. The cases that do
    // expect a plane message switch a plane between null and non-null.
    f.tgt.planes[0] = other;
    f.src.planes[0] = other + 1;
    // Reserved bytes are filled on the new side only, so comparing the structures as whole blocks
    // of memory would break this test.
    std::memset(f.tgt.reserved1, 0x55, sizeof f.tgt.reserved1);
    std::memset(f.cfg.reserved, 0x55, sizeof f.cfg.reserved);
    // These are bits 2, 5, 9 and 31. Bits 0, 1, 3, 4, 6, 7 and 8 have messages of their own,
    // tested below.
    f.cfg.flags = 0x4 | 0x20 | 0x200 | 0x80000000u;  // never compared
    // Chromaticities of a non-custom code are not compared.
    f.src.colorimetry.red_x = 0.9f;
    // The same holds for kyr, which depends on matrix_coefficients; that is 1 here, while the
    // cases expecting a kyr or kyb message set it to 256 on both sides.
    f.tgt.colorimetry.kyr = 0.9f;
    EXPECT_FALSE(f.run());
    EXPECT_TRUE(f.log.lines.empty());
}

// Covers the unusual comparisons and the order of checks. Where a case makes two differences, the
// expected text shows which one is reported first.
TEST(ChangeDetection, EachDifferenceSendsItsOneMessage) {
    // Some values are chosen for their edge: -0.0 against 0.0 in the phase chroma must be reported
    // although == calls them equal, and 10000000000 does not fit in 32 bits, so the luminance must
    // be compared and printed wider. Flags 0x1 | 0x100 change bits 0 and 8, and only the message
    // for bit 0 is expected.
    const std::vector<ChangeCase> cases = {
        {[](Fixture& f) { f.tgt.planes[3] = f.pixels; },
         "The target plane has changed from the previous conversion call."},
        {[](Fixture& f) {
             // Both frames have a plane change, and the source message must win, so the source
             // planes are checked before the target's.
             f.tgt.planes[3] = f.pixels;
             f.src.planes[1] = f.pixels;
         },
         "The source plane has changed from the previous conversion call."},
        {[](Fixture& f) { f.last_error = 2; },
         "Retrieving the last error code for the convert frame process was not successful."},
        {[](Fixture& f) {
             // The plane change also takes precedence over a non-zero last error, which alone
             // gives the message of the case before.
             f.last_error = 2;
             f.src.planes[0] = nullptr;
         },
         "The source plane has changed from the previous conversion call."},
        {[](Fixture& f) { f.tgt.format = 67; },
         "The pixel format of the target frame has changed from the previous conversion call from 43 to 67."},
        {[](Fixture& f) { f.src.height = 30; },
         "The height of the source frame has changed from the previous conversion call from 32 to 30."},
        {[](Fixture& f) { f.tgt.pitches[2] = -8; },
         "The stride of the target frame has changed from the previous conversion call from [256;0;0;0] to "
         "[256;0;-8;0]."},
        {[](Fixture& f) { f.src.phase_chroma[1] = -0.0f; f.saved_src.phase_chroma[1] = 0.0f; },
         "The phase chroma of the source frame has changed from the previous conversion call from "
         "[0.500000;0.000000][0.500000;0.500000] to [0.500000;-0.000000][0.500000;0.500000]."},
        {[](Fixture& f) { f.tgt.phase_luma[3] = 0.25f; },
         "The phase luma of the target frame has changed from the previous conversion call from "
         "[0.500000;0.500000][0.500000;0.500000] to [0.500000;0.500000][0.500000;0.250000]."},
        {[](Fixture& f) {
             // Setting 256 on both sides keeps the primaries themselves equal while making the
             // coordinates count; only blue_y then differs.
             f.tgt.colorimetry.color_primaries = f.saved_tgt.colorimetry.color_primaries = 256;
             f.tgt.colorimetry.blue_y = 0.25f;
         },
         "The Y value of blue coordinates of the target frame has changed from the previous conversion call from "
         "0.000000 to 0.250000."},
        {[](Fixture& f) {
             f.src.colorimetry.matrix_coefficients = f.saved_src.colorimetry.matrix_coefficients = 256;
             f.src.colorimetry.kyb = NAN;
             // NaN is unequal even to itself, so the same NaN on both sides still counts as a
             // change, and the text reads "from nan to nan".
             f.saved_src.colorimetry.kyb = NAN;
         },
         "The coefficient of B signal of the source frame has changed from the previous conversion call from nan "
         "to nan."},
        {[](Fixture& f) { f.src.colorimetry.signal_range = 2; },
         "The signal range of the source frame has changed from the previous conversion call from 1 to 2."},
        {[](Fixture& f) { f.tgt.colorimetry.mastering_display.display_primaries_y[2] = 7; },
         "The normalized Y-coordinate chromaticity of the mastering display of the target frame has changed from "
         "the previous conversion call from [0 0 0] to [0 0 7]."},
        {[](Fixture& f) { f.tgt.colorimetry.mastering_display.max_luminance = 10000000000LL; },
         "The nominal maximum display luminance of the mastering display of the target frame has changed from the "
         "previous conversion call from 0 to 10000000000."},
        {[](Fixture& f) { f.src.colorimetry.display_metadata_present = 1; },
         "The display metadata present flag of the source frame has changed from the previous conversion call from "
         "0 to 1."},
        {[](Fixture& f) { f.src.progressive = 0; },
         "The progressive frame flag of the source frame has changed from the previous conversion call from 1 to "
         "0."},
        {[](Fixture& f) { f.cfg.flags = 0x100; },
         "The disable AVX2 flag of the converter configuration has changed from the previous conversion call from 0 "
         "to 1."},
        {[](Fixture& f) { f.cfg.flags = 0x1 | 0x100; },
         "The floating point arithmetic flag of the converter configuration has changed from the previous "
         "conversion call from 0 to 1."},
        {[](Fixture& f) { f.cfg.threads_count = -3; },
         "The threads count of the converter configuration has changed from the previous conversion call from 0 to "
         "-3."},
        {[](Fixture& f) { f.cfg.reference_white_custom = NAN; f.saved_cfg.reference_white_custom = NAN; },
         "The custom reference luminance of white color of the converter configuration has changed from the "
         "previous conversion call from nan to nan."},
        {[](Fixture& f) { f.cfg.black_stripe_bottom = 8; },
         "The black stripe count at the bottom of the converter configuration has changed from the previous "
         "conversion call from 0 to 8."},
        {[](Fixture& f) { f.cfg.thread_pool = &f; },
         "The thread pool of the converter configuration has changed from the previous conversion call."},
        {[](Fixture& f) { f.new_ov.resize(1); },
         "The overlay of the converter configuration has changed from the previous conversion call."},
        {[](Fixture& f) {
             // The lists are equally long and their first elements match, so the difference is
             // found only by following next to the second element. Lists of different length give
             // the general overlay message instead, as in the case before.
             f.saved_ov.resize(2);
             f.new_ov.resize(2);
             f.new_ov[1].width = 5;
         },
         "The overlay width of the converter configuration has changed from the previous conversion call from 0 to "
         "5."},
        {[](Fixture& f) {
             // The new element is value-initialized by resize, so luma goes from null to non-null.
             // Its message carries no addresses.
             f.saved_ov.resize(1);
             f.new_ov.resize(1);
             f.new_ov[0].luma = f.pixels;
         },
         "The overlay luma of the converter configuration has changed from the previous conversion call."},
    };
    ExpectEachReported(cases);
}

// Every remaining field: one change each, its one message with the previous
// and the new value.
TEST(ChangeDetection, EveryOtherFieldHasItsMessage) {
    // F ends with "from " and needs only the values appended, whereas C stops after "call", so its
    // users add " from 0 to 1." themselves.
    const std::string F = " frame has changed from the previous conversion call from ";
    const std::string C = " of the converter configuration has changed from the previous conversion call";
    // Writes 256 to both sides, so that the code itself is no difference and the coordinate
    // changed afterwards is the one reported.
    auto custom_primaries = [](Fixture& f) {
        f.src.colorimetry.color_primaries = f.saved_src.colorimetry.color_primaries = 256;
    };
    auto custom_matrix = [](Fixture& f) {
        f.tgt.colorimetry.matrix_coefficients = f.saved_tgt.colorimetry.matrix_coefficients = 256;
    };
    std::vector<ChangeCase> cases = {
        {[](Fixture& f) { f.tgt.width = 65; }, "The width of the target" + F + "64 to 65."},
        {[](Fixture& f) { f.tgt.colorimetry.transfer_characteristics = 16; },
         "The transfer characteristics of the target frame have changed from the previous conversion call from 1 "
         "to 16."},
        {[](Fixture& f) { f.src.colorimetry.matrix_coefficients = 9; },
         "The matrix coefficients of the source frame have changed from the previous conversion call from 1 to 9."},
        {[](Fixture& f) { f.src.colorimetry.color_primaries = 9; },
         "The color primaries of the source frame have changed from the previous conversion call from 1 to 9."},
    };
    // Pointers to members let one loop edit a different field per row. blue_y is absent because
    // its message is worded differently and is tested above.
    const struct {
        float qlx_colorimetry_s::*field;
        const char* name;
    } coords[] = {{&qlx_colorimetry_s::red_x, "The coordinate of red X"},
                  {&qlx_colorimetry_s::red_y, "The coordinate of red Y"},
                  {&qlx_colorimetry_s::green_x, "The coordinate of green X"},
                  {&qlx_colorimetry_s::green_y, "The coordinate of green Y"},
                  {&qlx_colorimetry_s::blue_x, "The coordinate of blue X"},
                  {&qlx_colorimetry_s::white_x, "The coordinate of reference white X"},
                  {&qlx_colorimetry_s::white_y, "The coordinate of reference white Y"}};
    for (const auto& c : coords) {
        // A local copy is needed because the lambda runs after this loop has ended; [=] then
        // stores the member pointer by value.
        auto field = c.field;
        cases.push_back({[=](Fixture& f) {
                             custom_primaries(f);
                             // 0.125 is exact in binary and prints as 0.125000 with six decimals,
                             // so no rounding can disturb the text.
                             f.src.colorimetry.*field = 0.125f;
                         },
                         std::string(c.name) + " of the source" + F + "0.000000 to 0.125000."});
    }
    // kyr needs the custom matrix code on both sides first; its counterpart kyb is covered by the
    // NaN case above.
    cases.push_back({[=](Fixture& f) {
                         custom_matrix(f);
                         f.tgt.colorimetry.kyr = 0.25f;
                     },
                     "The coefficient of R signal of the target" + F + "0.000000 to 0.250000."});
    // One changed element prints the whole array, hence "[0 0 0] to [3 0 0]".
    cases.push_back({[](Fixture& f) { f.src.colorimetry.mastering_display.display_primaries_x[0] = 3; },
                     "The normalized X-coordinate chromaticity of the mastering display of the source" + F +
                         "[0 0 0] to [3 0 0]."});
    cases.push_back({[](Fixture& f) { f.tgt.colorimetry.mastering_display.white_point_x = 15635; },
                     "The normalized X-coordinate chromaticity of the white point of the mastering display of the "
                     "target" + F + "0 to 15635."});
    cases.push_back({[](Fixture& f) { f.tgt.colorimetry.mastering_display.white_point_y = 16450; },
                     "The normalized Y-coordinate chromaticity of the white point of the mastering display of the "
                     "target" + F + "0 to 16450."});
    cases.push_back({[](Fixture& f) { f.src.colorimetry.mastering_display.min_luminance = 50; },
                     "The nominal minimum display luminance of the mastering display of the source" + F + "0 to 50."});
    cases.push_back({[](Fixture& f) { f.src.colorimetry.max_content_light_level = 1000; },
                     "The maximum content light level of the source" + F + "0 to 1000."});
    cases.push_back({[](Fixture& f) { f.src.colorimetry.max_pic_average_light_level = 400; },
                     "The maximum picture-average light level of the source" + F + "0 to 400."});
    cases.push_back({[](Fixture& f) { f.tgt.colorimetry.content_light_level_present = 1; },
                     "The content light level present flag of the target" + F + "0 to 1."});
    // Bit numbers, not masks. Bits 0 and 8 are missing because the previous test covers them.
    const struct {
        int bit;
        const char* name;
    } flags[] = {{1, "The reordering flag"},
                 {3, "The disable SSE4 flag"},
                 {4, "The disable multithreading flag"},
                 {6, "The enable user defined phases flag"},
                 {7, "The disable NEON flag"}};
    for (const auto& fl : flags) {
        const int bit = fl.bit;
        // Bit 3, for example, gives flags 0x8, yet the message reports the single flag as 0 to 1
        // and not the mask.
        cases.push_back({[=](Fixture& f) { f.cfg.flags = 1u << bit; },
                         std::string(fl.name) + C + " from 0 to 1."});
    }
    // Plain integer settings, which start at 0 on both sides. threads_count and
    // black_stripe_bottom are tested above.
    const struct {
        int32_t qlx_config_s::*field;
        const char* name;
    } ints[] = {{&qlx_config_s::resampling_filter, "The resampling filter"},
                {&qlx_config_s::deinterlacing_method, "The deinterlacing method"},
                {&qlx_config_s::brightness, "The brightness change coefficient"},
                {&qlx_config_s::sharpness, "The sharpness change coefficient"},
                {&qlx_config_s::srgb_companding, "The sRGB companding index"},
                {&qlx_config_s::reference_white_index, "The reference luminance index of white color"},
                {&qlx_config_s::black_stripe_left, "The black stripe count at the left"},
                {&qlx_config_s::black_stripe_top, "The black stripe count at the top"},
                {&qlx_config_s::black_stripe_right, "The black stripe count at the right"},
                {&qlx_config_s::scaling_speed_level, "The scaling speed level"}};
    for (const auto& in : ints) {
        auto field = in.field;
        cases.push_back({[=](Fixture& f) { f.cfg.*field = 3; }, std::string(in.name) + C + " from 0 to 3."});
    }
    const struct {
        int32_t qlx_overlay_config_s::*field;
        const char* name;
    } ov[] = {{&qlx_overlay_config_s::type, "The overlay type"},
              {&qlx_overlay_config_s::x, "The overlay X-position"},
              {&qlx_overlay_config_s::y, "The overlay Y-position"},
              {&qlx_overlay_config_s::height, "The overlay height"}};
    for (const auto& o : ov) {
        auto field = o.field;
        cases.push_back({[=](Fixture& f) {
                             // Both lists need one element; with only the new one resized, the
                             // length difference would be reported instead of the field.
                             f.saved_ov.resize(1);
                             f.new_ov.resize(1);
                             f.new_ov[0].*field = 1;
                         },
                         std::string(o.name) + C + " from 0 to 1."});
    }
    ExpectEachReported(cases);
}

// Guards against comparing list nodes by address: a host may rebuild its overlay list for each
// call without causing a reinitialization.
TEST(ChangeDetection, OverlayListsRebuiltWithSameValuesAreNoChange) {
    Fixture f;
    f.saved_ov.resize(3);
    // Each element gets its own values, so pairing the elements in the wrong order would show up
    // as a change.
    for (int i = 0; i < 3; ++i) {
        f.saved_ov[i].type = i & 1;
        f.saved_ov[i].luma = f.pixels + i;
        f.saved_ov[i].x = i;
        f.saved_ov[i].width = 4;
        f.saved_ov[i].height = 2;
    }
    // run() links each vector to its own elements, so the next pointers of the two lists differ
    // and must be followed, not compared. The luma pointers stay the same on both sides.
    f.new_ov = f.saved_ov;  // other addresses, same values
    EXPECT_FALSE(f.run());
    EXPECT_TRUE(f.log.lines.empty());
}
