// QLX_CheckColorimetry: every message of the colorimetry pair check, the
// single-record check, the mastering display check and the reconciliation.
#include <cmath>
#include <limits>

#include "colorimetry/checks.h"
#include "tests/colorimetry/check_helpers.h"

using namespace qlx_test;

namespace {

using Edit = std::function<void(qlx_colorimetry_s&)>;
using After = std::function<void(const qlx_colorimetry_s& dst, const qlx_colorimetry_s& src)>;

// Chooses which record pointers a case passes to the check. With DST_ONLY the source argument is
// null and with SRC_ONLY the destination argument is null, which selects the single-record path,
// where there is no other side to take values from.
enum Given { BOTH, DST_ONLY, SRC_ONLY };

// One row of the table. Table compares the status, the messages and, where a row has one, the
// final state of the records, while MissingCallbacksKeepTheResult reuses the same rows for the
// status alone, so a new row is exercised by both tests.
struct Case {
    const char* name;
    Given given;
    // Both edits run on default records even when one of them is not passed, so a single-record
    // row uses `none` for the absent side.
    Edit dst, src;
    uint32_t flags;
    // Expected result: 0 when nothing was reported, 2 when a fault was left standing, 4 when each
    // reported fault was adjusted. ADJ alone does not guarantee 4: an invalid signal range, a
    // clash of ranges and incompatible transfers still give 2.
    int32_t status;
    // Expected messages in the order they are issued. In the checks of one record, ADJ keeps the
    // error and adds a warning with the old and new value. In the reconciliation, ADJ turns the
    // error itself into a warning, followed by a second warning naming the new value.
    std::vector<Msg> msgs;
    // Looks at the records after the call, since adjustments are written into the caller's own
    // structures. Null when the row has nothing further to verify.
    After after;
};

// Leaves the default record as it is. The rows below rely on those defaults having code 1 for
// primaries, matrix and transfer, for instance where an unsupported source code is replaced by 1
// taken from the destination.
const Edit none = [](qlx_colorimetry_s&) {};
// NaN compares unequal to itself, so two records holding it in a custom coordinate are not
// identical, miss the shortcut and are examined. It also fails a range test without being below or
// above the range.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Gives a record custom primaries. The rows using it cover the rules for the eight numbers: all
// finite, no y equal to zero because going from xy to XYZ divides by y, and points that form an
// invertible matrix. Red and green on one point are enough to make that matrix singular, even with
// a distinct blue.
Edit custom_primaries(float rx, float ry, float gx, float gy, float bx, float by, float wx, float wy) {
    return [=](qlx_colorimetry_s& c) {
        // The coordinates count only under code 256. A record with code 10 and a red y of zero
        // draws no complaint about its coordinates, so leaving this line out would make the rows
        // pass through the wrong path.
        c.color_primaries = 256;
        c.red_x = rx;
        c.red_y = ry;
        c.green_x = gx;
        c.green_y = gy;
        c.blue_x = bx;
        c.blue_y = by;
        c.white_x = wx;
        c.white_y = wy;
    };
}

// Gives a record a custom matrix. Kyr and Kyb must each lie in [0, 1] and their sum must stay
// below 1, because the weight left for green is 1 - Kyr - Kyb. So 1.0 with 0.0 passes the first
// rule and fails the second, while 0.5 with 0.49 leaves 0.01 and passes.
Edit custom_matrix(float kr, float kb) {
    return [=](qlx_colorimetry_s& c) {
        c.matrix_coefficients = 256;
        c.kyr = kr;
        c.kyb = kb;
    };
}

// Gives a record light levels, which are valid from 0 to 10000. They are examined for a lone
// record, but for a pair it depends on the conversion: 20000 goes unreported when the two sides
// differ in primaries alone, and is reported when the source transfer is 16 and the destination
// keeps the default 1.
Edit light_levels(uint32_t cll, uint32_t fall) {
    return [=](qlx_colorimetry_s& c) {
        // The two levels are ignored while this flag is 0, so a row that wants them skipped has to
        // clear it after calling this edit.
        c.content_light_level_present = 1;
        c.max_content_light_level = cll;
        c.max_pic_average_light_level = fall;
    };
}

// Valid mastering metadata (BT.2020 primaries, D65, 0.005 .. 1000 cd/m2)
// with one edit applied to it.
Edit mastering(std::function<void(qlx_mastering_display_s&)> edit) {
    // The callable is captured by value, so the returned edit stays usable after the lambda it was
    // built from is gone.
    return [=](qlx_colorimetry_s& c) {
        qlx_mastering_display_s m;
        // Index 0 is green, 1 is blue and 2 is red, as the message texts confirm. Coordinates are
        // in steps of 0.00002, so green is 8500 / 50000 = 0.170 and 39850 / 50000 = 0.797, and the
        // upper limit of 50000 stands for 1.0.
        const uint32_t px[3] = {8500, 6550, 35400}, py[3] = {39850, 2300, 14600};
        for (int i = 0; i < 3; ++i) {
            m.display_primaries_x[i] = px[i];
            m.display_primaries_y[i] = py[i];
        }
        // In the same steps, 15635 / 50000 = 0.3127 and 16450 / 50000 = 0.3290.
        m.white_point_x = 15635;
        m.white_point_y = 16450;
        // Luminances are in steps of 0.0001 cd/m2: 50 is 0.005 and 10000000 is 1000.
        m.min_luminance = 50;
        m.max_luminance = 10000000;
        // Runs after the defaults are in place, so a row needs to name just the fields it breaks
        // and the rest stay within range.
        edit(m);
        c.mastering_display = m;
        c.display_metadata_present = 1;
    };
}

// Applies a and then b to the same record, so b wins where both write one field. A row that
// combines custom numbers with a changed code depends on this order.
Edit both(Edit a, Edit b) {
    return [=](qlx_colorimetry_s& c) {
        a(c);
        b(c);
    };
}

// Builds the table anew on each call. Rows are grouped by the stage they reach, and the outcomes
// show the order of those stages: range and identity tests, each record on its own, automatic
// codes, then the reconciliation of the two sides.
std::vector<Case> cases() {
    // Shared by two rows, one for each side holding range 3, because the text is the same
    // whichever side it is. ADJ does not help here: the first row sets it and still expects status
    // 2.
    const char* kRangePair =
        "When one of the signal ranges (src or dst) is equal to SHORT_NON_CLIPPED, the other one must be "
        "SHORT_NON_CLIPPED or AUTO.";
    // Two equal records return early, so code 99 on both sides passes with status 0 although it is
    // invalid alone. An invalid signal range is not covered by that shortcut: 7 on both sides is
    // reported, and just once, since the check stops at the source.
    std::vector<Case> v = {
        // ---- signal ranges and the identical-colorimetry shortcut ----
        {"range 3 with range 1", BOTH, [](auto& c) { c.signal_range = 1; }, [](auto& c) { c.signal_range = 3; }, ADJ,
         2, {E(kRangePair)}, nullptr},
        {"destination range 3 with source 2", BOTH, [](auto& c) { c.signal_range = 3; },
         [](auto& c) { c.signal_range = 2; }, 0, 2, {E(kRangePair)}, nullptr},
        {"range 3 with automatic", BOTH, [](auto& c) { c.signal_range = 0; }, [](auto& c) { c.signal_range = 3; }, 0,
         0, {}, nullptr},
        {"identical invalid codes pass unexamined", BOTH, [](auto& c) { c.color_primaries = 99; },
         [](auto& c) { c.color_primaries = 99; }, 0, 0, {}, nullptr},
        {"identical records with an invalid range are examined", BOTH, [](auto& c) { c.signal_range = 7; },
         [](auto& c) { c.signal_range = 7; }, ADJ, 2, {E("The signal range 'Unknown' (7) is invalid.")}, nullptr},
        {"identical custom records pass", BOTH, both(custom_primaries(0.7f, 0.3f, 0.2f, 0.7f, 0.1f, 0.1f, 0.3f, 0.3f),
                                                     custom_matrix(0.3f, 0.1f)),
         both(custom_primaries(0.7f, 0.3f, 0.2f, 0.7f, 0.1f, 0.1f, 0.3f, 0.3f), custom_matrix(0.3f, 0.1f)), 0, 0, {},
         nullptr},
        {"custom NaN chromaticity never equals", BOTH, custom_primaries(0.7f, 0.3f, 0.2f, 0.7f, 0.1f, 0.1f, 0.3f, kNaN),
         custom_primaries(0.7f, 0.3f, 0.2f, 0.7f, 0.1f, 0.1f, 0.3f, kNaN), 0, 2,
         {E("The source custom color primaries are invalid: Rx = 0.700, Ry = 0.300, Gx = 0.200, Gy = 0.700, Bx = "
            "0.100, By = 0.100, Wx = 0.300, Wy = nan. Every coordinate must be finite and every y coordinate "
            "non-zero.")},
         nullptr},

        // ---- codes of one record ----
        {"invalid source primaries", SRC_ONLY, none, [](auto& c) { c.color_primaries = 99; }, 0, 2,
         {E("The source color primaries 'Unknown' (99) is invalid.")}, nullptr},
        {"invalid source primaries adjusted and resolved", BOTH, none, [](auto& c) { c.color_primaries = 3; }, ADJ, 4,
         {E("The source color primaries 'Unknown' (3) is invalid."),
          W("The source color primaries value was adjusted from 'Unknown' (3) to 'Automatic' (-1).")},
         [](const auto&, const auto& s) { EXPECT_EQ(s.color_primaries, 1); }},
        {"invalid destination matrix", DST_ONLY, [](auto& c) { c.matrix_coefficients = 3; }, none, 0, 2,
         {E("The destination matrix coefficients 'Unknown' (3) is invalid.")}, nullptr},
        {"invalid destination matrix adjusted", DST_ONLY, [](auto& c) { c.matrix_coefficients = 257; }, none, ADJ, 4,
         {E("The destination matrix coefficients 'Unknown' (257) is invalid."),
          W("The destination matrix coefficients value was adjusted from 'Unknown' (257) to 'Automatic' (-1).")},
         [](const auto& d, const auto&) { EXPECT_EQ(d.matrix_coefficients, -1); }},
        {"custom Kr out of range", SRC_ONLY, none, custom_matrix(-0.25f, 0.0722f), 0, 2,
         {E("The source custom matrix coefficients are invalid: Kyr = -0.250, Kyb = 0.072. Valid range for both "
            "values: [0.0, 1.0].")},
         nullptr},
        {"custom Kb out of range adjusted", SRC_ONLY, none, custom_matrix(0.2126f, 1.25f), ADJ, 4,
         {E("The source custom matrix coefficients are invalid: Kyr = 0.213, Kyb = 1.250. Valid range for both "
            "values: [0.0, 1.0]."),
          W("The source matrix coefficients value was adjusted from 'Custom' (256) to 'Automatic' (-1).")},
         [](const auto&, const auto& s) {
             // The code stays at -1 because there is no destination to resolve it against. In a
             // pair, an invalid code is also set to -1 first but then takes the other side's code
             // within the same call. The custom numbers are not reset, so readers must go by the
             // code before using them.
             EXPECT_EQ(s.matrix_coefficients, -1);
             const float kb = s.kyb;  // left as it was
             EXPECT_EQ(kb, 1.25f);
         }},
        {"custom Kr NaN", SRC_ONLY, none, custom_matrix(kNaN, 0.1f), 0, 2,
         {E("The source custom matrix coefficients are invalid: Kyr = nan, Kyb = 0.100. Valid range for both values: "
            "[0.0, 1.0].")},
         nullptr},
        {"custom Kr + Kb reaching 1", DST_ONLY, custom_matrix(0.6f, 0.4f), none, 0, 2,
         {E("The destination custom matrix coefficients are invalid: Kyr = 0.600, Kyb = 0.400. Kyr + Kyb must be less "
            "than 1.0.")},
         nullptr},
        {"custom Kr + Kb reaching 1 adjusted", DST_ONLY, custom_matrix(1.0f, 0.0f), none, ADJ, 4,
         {E("The destination custom matrix coefficients are invalid: Kyr = 1.000, Kyb = 0.000. Kyr + Kyb must be less "
            "than 1.0."),
          W("The destination matrix coefficients value was adjusted from 'Custom' (256) to 'Automatic' (-1).")},
         nullptr},
        {"custom Kr + Kb below 1", DST_ONLY, custom_matrix(0.5f, 0.49f), none, 0, 0, {}, nullptr},
        {"invalid transfer", SRC_ONLY, none, [](auto& c) { c.transfer_characteristics = 3; }, 0, 2,
         {E("The source transfer characteristics 'Unknown' (3) is invalid.")}, nullptr},
        {"invalid transfer adjusted", DST_ONLY, [](auto& c) { c.transfer_characteristics = 19; }, none, ADJ, 4,
         {E("The destination transfer characteristics 'Unknown' (19) is invalid."),
          W("The destination transfer characteristics value was adjusted from 'Unknown' (19) to 'Automatic' (-1).")},
         nullptr},
        {"invalid signal range", SRC_ONLY, none, [](auto& c) { c.signal_range = -1; }, ADJ, 2,
         {E("The signal range 'Unknown' (-1) is invalid.")}, nullptr},

        // ---- custom chromaticities ----
        {"custom y of zero", SRC_ONLY, none, custom_primaries(0.64f, 0.0f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.329f),
         0, 2,
         {E("The source custom color primaries are invalid: Rx = 0.640, Ry = 0.000, Gx = 0.300, Gy = 0.600, Bx = "
            "0.150, By = 0.060, Wx = 0.313, Wy = 0.329. Every coordinate must be finite and every y coordinate "
            "non-zero.")},
         nullptr},
        {"custom infinite x adjusted", DST_ONLY,
         custom_primaries(0.64f, 0.33f, -kInf, 0.60f, 0.15f, 0.06f, 0.3127f, 0.329f), none, ADJ, 4,
         {E("The destination custom color primaries are invalid: Rx = 0.640, Ry = 0.330, Gx = inf, Gy = 0.600, Bx = "
            "0.150, By = 0.060, Wx = 0.313, Wy = 0.329. Every coordinate must be finite and every y coordinate "
            "non-zero."),
          W("The destination color primaries value was adjusted from 'Custom' (256) to 'Automatic' (-1).")},
         [](const auto& d, const auto&) { EXPECT_EQ(d.color_primaries, -1); }},
        {"custom primaries on one point", SRC_ONLY, none,
         custom_primaries(0.3f, 0.6f, 0.3f, 0.6f, 0.3f, 0.6f, 0.3127f, 0.329f), 0, 2,
         {E("The source custom color primaries are invalid: Rx = 0.300, Ry = 0.600, Gx = 0.300, Gy = 0.600, Bx = "
            "0.300, By = 0.600, Wx = 0.313, Wy = 0.329. Their primaries matrix must be finite and invertible.")},
         nullptr},
        {"custom red and green on one point", SRC_ONLY, none,
         custom_primaries(0.3f, 0.6f, 0.3f, 0.6f, 0.15f, 0.06f, 0.3127f, 0.329f), 0, 2,
         {E("The source custom color primaries are invalid: Rx = 0.300, Ry = 0.600, Gx = 0.300, Gy = 0.600, Bx = "
            "0.150, By = 0.060, Wx = 0.313, Wy = 0.329. Their primaries matrix must be finite and invertible.")},
         nullptr},
        {"custom BT.709 set passes", SRC_ONLY, none,
         custom_primaries(0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.329f), 0, 0, {}, nullptr},

        // ---- content light levels ----
        {"light levels of one record", SRC_ONLY, none, light_levels(10001, 10000), 0, 2,
         {E("The source maximum content light level is out of range: 10001. Valid range: [0, 10000].")}, nullptr},
        {"light levels adjusted", DST_ONLY, light_levels(20000, 4294967295u), none, ADJ, 4,
         {E("The destination maximum content light level is out of range: 20000. Valid range: [0, 10000]."),
          W("The destination maximum content light level was adjusted from 20000 to 10000."),
          E("The destination maximum picture-average light level is out of range: -1. Valid range: [0, 10000]."),
          W("The destination maximum picture-average light level was adjusted from -1 to 10000.")},
         [](const auto& d, const auto&) {
             // The value 4294967295 is printed as -1 because the message formats it as signed, yet
             // it is compared as unsigned. It therefore counts as too large and is brought down to
             // 10000, not up to 0.
             const uint32_t a = d.max_content_light_level, b = d.max_pic_average_light_level;
             EXPECT_EQ(a, 10000u);
             EXPECT_EQ(b, 10000u);
         }},
        {"light levels not present", SRC_ONLY, none,
         [](auto& c) {
             // Must come before the next line, as the edit itself sets the present flag to 1. In
             // the other order the flag would stay set and both levels of 20000 would be reported.
             light_levels(20000, 20000)(c);
             c.content_light_level_present = 0;
         },
         0, 0, {}, nullptr},
        {"light levels skipped without HDR conversion", BOTH, light_levels(20000, 20000),
         both(light_levels(20000, 20000), [](auto& c) { c.color_primaries = 9; }), 0, 0, {}, nullptr},
        {"light levels examined with HDR conversion", BOTH, light_levels(20000, 0),
         both(light_levels(0, 10001), [](auto& c) { c.transfer_characteristics = 16; }), ADJ, 4,
         {E("The source maximum picture-average light level is out of range: 10001. Valid range: [0, 10000]."),
          W("The source maximum picture-average light level was adjusted from 10001 to 10000."),
          E("The destination maximum content light level is out of range: 20000. Valid range: [0, 10000]."),
          W("The destination maximum content light level was adjusted from 20000 to 10000.")},
         nullptr},

        // ---- mastering display ----
        {"mastering coordinate 50000 passes", SRC_ONLY, none,
         mastering([](auto& m) { m.display_primaries_x[0] = m.white_point_y = 50000; }), 0, 0, {}, nullptr},
        {"mastering green x", SRC_ONLY, none, mastering([](auto& m) { m.display_primaries_x[0] = 50001; }), 0, 2,
         {E("The source mastering display primaries's green color's X coordinate is out of range: 50001. Valid "
            "range: [0, 50000].")},
         nullptr},
        {"mastering coordinates adjusted in order", DST_ONLY,
         mastering([](auto& m) {
             // Each index gets its own value, so 60000, 60001 and 60002 in the messages prove the
             // order green, blue, red. X and Y share a value and are told apart by the wording and
             // by the replacement.
             for (int i = 0; i < 3; ++i) m.display_primaries_x[i] = m.display_primaries_y[i] = 60000 + i;
             m.white_point_x = 70000;
             // The largest unsigned value is again printed as -1 and still treated as above 50000.
             m.white_point_y = 4294967295u;
         }),
         none, ADJ, 4,
         {E("The destination mastering display primaries's green color's X coordinate is out of range: 60000. Valid "
            "range: [0, 50000]."),
          W("The destination mastering display primaries's green color's X coordinate was adjusted from 60000 to 8500."),
          E("The destination mastering display primaries's green color's Y coordinate is out of range: 60000. Valid "
            "range: [0, 50000]."),
          W("The destination mastering display primaries's green color's Y coordinate was adjusted from 60000 to "
            "39850."),
          E("The destination mastering display primaries's blue color's X coordinate is out of range: 60001. Valid "
            "range: [0, 50000]."),
          W("The destination mastering display primaries's blue color's X coordinate was adjusted from 60001 to 6550."),
          E("The destination mastering display primaries's blue color's Y coordinate is out of range: 60001. Valid "
            "range: [0, 50000]."),
          W("The destination mastering display primaries's blue color's Y coordinate was adjusted from 60001 to 2300."),
          E("The destination mastering display primaries's red color's X coordinate is out of range: 60002. Valid "
            "range: [0, 50000]."),
          W("The destination mastering display primaries's red color's X coordinate was adjusted from 60002 to 35400."),
          E("The destination mastering display primaries's red color's Y coordinate is out of range: 60002. Valid "
            "range: [0, 50000]."),
          W("The destination mastering display primaries's red color's Y coordinate was adjusted from 60002 to 14600."),
          E("The destination mastering display metadata's white point's X coordinate is out of range: 70000. Valid "
            "range: [0, 50000]."),
          W("The destination mastering display metadata's white point's X coordinate was adjusted from 70000 to "
            "15635."),
          E("The destination mastering display metadata's white point's Y coordinate is out of range: -1. Valid "
            "range: [0, 50000]."),
          W("The destination mastering display metadata's white point's Y coordinate was adjusted from -1 to 16450.")},
         [](const auto& d, const auto&) {
             // Bad coordinates are not clamped to 50000 but replaced by the BT.2020 and D65
             // values. The edit overwrote all eight of them, so the numbers found here can come
             // only from the check and not from what mastering() filled in.
             const qlx_mastering_display_s m = d.mastering_display;
             EXPECT_EQ(m.display_primaries_x[0], 8500u);
             EXPECT_EQ(m.display_primaries_y[0], 39850u);
             EXPECT_EQ(m.display_primaries_x[1], 6550u);
             EXPECT_EQ(m.display_primaries_y[1], 2300u);
             EXPECT_EQ(m.display_primaries_x[2], 35400u);
             EXPECT_EQ(m.display_primaries_y[2], 14600u);
             EXPECT_EQ(m.white_point_x, 15635u);
             EXPECT_EQ(m.white_point_y, 16450u);
         }},
        {"mastering white point y", SRC_ONLY, none, mastering([](auto& m) { m.white_point_y = 50001; }), 0, 2,
         {E("The source mastering display metadata's white point's Y coordinate is out of range: 50001. Valid range: "
            "[0, 50000].")},
         nullptr},
        {"mastering negative minimum", SRC_ONLY, none, mastering([](auto& m) { m.min_luminance = -5; }), 0, 2,
         {E("The source nominal minimum mastering display luminance is out of range: -5. Valid range: [0, "
            "100000000].")},
         nullptr},
        {"mastering luminances adjusted", SRC_ONLY, none,
         mastering([](auto& m) {
             // Luminances are clamped to the nearer limit, unlike the coordinates: -5 becomes 0
             // and 100000001 becomes 100000000. After that the minimum is below the maximum, so no
             // message about their order follows.
             m.min_luminance = -5;
             m.max_luminance = 100000001;
         }),
         ADJ, 4,
         {E("The source nominal minimum mastering display luminance is out of range: -5. Valid range: [0, "
            "100000000]."),
          W("The source nominal minimum mastering display luminance was adjusted from -5 to 0."),
          E("The source nominal maximum mastering display luminance is out of range: 100000001. Valid range: [0, "
            "100000000]."),
          W("The source nominal maximum mastering display luminance was adjusted from 100000001 to 100000000.")},
         [](const auto&, const auto& s) {
             // Luminances are signed 64-bit values, which is why a negative minimum is a real
             // out-of-range case here and not a huge positive number.
             const int64_t lo = s.mastering_display.min_luminance, hi = s.mastering_display.max_luminance;
             EXPECT_EQ(lo, 0);
             EXPECT_EQ(hi, 100000000);
         }},
        {"mastering minimum above maximum", DST_ONLY, mastering([](auto& m) {
             // Both numbers are within [0, 100000000] on their own, so the comparison between them
             // is what gets reported, and it needs both limits to have passed first.
             m.min_luminance = 500;
             m.max_luminance = 400;
         }),
         none, 0, 2,
         {E("The destination nominal minimum mastering display luminance (500) is greater than the nominal maximum "
            "mastering display luminance (400).")},
         nullptr},
        {"mastering range adjusted", DST_ONLY, mastering([](auto& m) {
             // Dropping the minimum to 0 is not enough when the maximum is 0, since the range
             // would be empty. The maximum then becomes 65535, giving [0, 65535].
             m.min_luminance = 500;
             m.max_luminance = 0;
         }),
         none, ADJ, 4,
         {E("The destination nominal minimum mastering display luminance (500) is greater than the nominal maximum "
            "mastering display luminance (0)."),
          W("The nominal luminance range of the destination mastering display metadata was adjusted from [500, 0] to "
            "[0, 65535].")},
         [](const auto& d, const auto&) {
             const int64_t lo = d.mastering_display.min_luminance, hi = d.mastering_display.max_luminance;
             EXPECT_EQ(lo, 0);
             EXPECT_EQ(hi, 65535);
         }},
        {"mastering range keeps a non-zero maximum", DST_ONLY, mastering([](auto& m) {
             // The counterpart of the row above: a maximum of 400 is already usable once the
             // minimum is 0, so it is kept and the result is [0, 400].
             m.min_luminance = 500;
             m.max_luminance = 400;
         }),
         none, ADJ, 4,
         {E("The destination nominal minimum mastering display luminance (500) is greater than the nominal maximum "
            "mastering display luminance (400)."),
          W("The nominal luminance range of the destination mastering display metadata was adjusted from [500, 400] "
            "to [0, 400].")},
         nullptr},
        {"mastering not present", SRC_ONLY, none,
         [](auto& c) {
             // The edit sets display_metadata_present to 1, so the flag has to be cleared after
             // it. The value 99999 would be reported if the metadata were examined.
             mastering([](auto& m) { m.white_point_x = 99999; })(c);
             c.display_metadata_present = 0;
         },
         0, 0, {}, nullptr},

        // ---- reconciliation of the two sides ----
        {"unsupported source primaries", BOTH, none, [](auto& c) { c.color_primaries = 2; }, 0, 2,
         {E("The source color primaries 'Unspecified' (2) is unsupported.")}, nullptr},
        {"unsupported source primaries adjusted", BOTH, none, [](auto& c) { c.color_primaries = 2; }, ADJ, 4,
         {W("The source color primaries 'Unspecified' (2) is unsupported."),
          W("The source color primaries value was adjusted from 'Unspecified' (2) to 'Rec. ITU-R BT.709' (1) (taken "
            "from destination).")},
         [](const auto& d, const auto& s) {
             // Code 2 is valid in a record but cannot take part in a conversion. The side with the
             // unsupported code takes the other side's code, and the supported side must come out
             // unchanged.
             EXPECT_EQ(s.color_primaries, 1);
             EXPECT_EQ(d.color_primaries, 1);
         }},
        {"unsupported destination transfer", BOTH, [](auto& c) { c.transfer_characteristics = 4; }, none, 0, 2,
         {E("The destination transfer characteristics 'Rec. ITU-R BT.470 System M' (4) is unsupported.")}, nullptr},
        {"unsupported destination matrix adjusted", BOTH, [](auto& c) { c.matrix_coefficients = 14; },
         [](auto& c) { c.matrix_coefficients = 9; }, ADJ, 4,
         {W("The destination matrix coefficients 'Rec. ITU-R BT.2100 (ICtCp)' (14) is unsupported."),
          W("The destination matrix coefficients value was adjusted from 'Rec. ITU-R BT.2100 (ICtCp)' (14) to 'ITU-R "
            "BT.2020 Non-constant luminance' (9) (taken from source).")},
         [](const auto& d, const auto&) { EXPECT_EQ(d.matrix_coefficients, 9); }},
        {"a custom matrix taken from the other side brings its numbers", BOTH, custom_matrix(0.25f, 0.125f),
         [](auto& c) {
             // Code 12 makes Kyr and Kyb irrelevant, so a sum of 1.8 is not reported. The two
             // values are there to be overwritten: if just the code were copied from the
             // destination, the source would end up custom with numbers that break the sum rule.
             c.matrix_coefficients = 12;
             c.kyr = 0.9f;
             c.kyb = 0.9f;
         },
         ADJ, 4,
         {W("The source matrix coefficients 'Rec. ITU-T H.273 (Chromaticity-derived non-constant luminance system)' "
            "(12) is unsupported."),
          W("The source matrix coefficients value was adjusted from 'Rec. ITU-T H.273 (Chromaticity-derived "
            "non-constant luminance system)' (12) to 'Custom' (256) (taken from destination).")},
         [](const auto&, const auto& s) {
             // Code and numbers must travel together. 0.25 and 0.125 are exact in binary and
             // differ from the 0.9 set before, so equality here proves that both were copied.
             EXPECT_EQ(s.matrix_coefficients, 256);
             const float kr = s.kyr, kb = s.kyb;
             EXPECT_EQ(kr, 0.25f);
             EXPECT_EQ(kb, 0.125f);
         }},
        {"custom primaries taken from the other side bring their numbers", BOTH, [](auto& c) {
             // A red y of zero would be refused under code 256, but under code 10 it is ignored.
             // It must be replaced when the destination takes over the custom primaries.
             c.color_primaries = 10;
             c.red_y = 0.0f;
         },
         custom_primaries(0.68f, 0.32f, 0.265f, 0.69f, 0.15f, 0.06f, 0.314f, 0.351f), ADJ, 4,
         {W("The destination color primaries 'SMPTE ST 428-1' (10) is unsupported."),
          W("The destination color primaries value was adjusted from 'SMPTE ST 428-1' (10) to 'Custom' (256) (taken "
            "from source).")},
         [](const auto& d, const auto&) {
             EXPECT_EQ(d.color_primaries, 256);
             // Compares all eight coordinates, so leaving one out of the copy shows up with its
             // index. Index 1 is the red y that started at zero.
             const float dv[8] = {d.red_x, d.red_y, d.green_x, d.green_y, d.blue_x, d.blue_y, d.white_x, d.white_y};
             const float want[8] = {0.68f, 0.32f, 0.265f, 0.69f, 0.15f, 0.06f, 0.314f, 0.351f};
             for (int i = 0; i < 8; ++i) EXPECT_EQ(dv[i], want[i]) << i;
         }},
        {"both unsupported", BOTH, [](auto& c) { c.matrix_coefficients = 2; },
         [](auto& c) { c.matrix_coefficients = 0; }, 0, 2,
         {E("Conversion of 'ITU-T H.273 (identity)' (0) matrix coefficients to 'Unspecified' (2) matrix coefficients "
            "is unsupported.")},
         nullptr},
        {"both unsupported adjusted to automatic", BOTH, [](auto& c) { c.transfer_characteristics = 17; },
         [](auto& c) { c.transfer_characteristics = 8; }, ADJ, 4,
         {W("Conversion of 'Linear' (8) transfer characteristics to 'SMPTE ST 428-1' (17) transfer characteristics is "
            "unsupported."),
          W("Both the source and the destination transfer characteristics were adjusted to 'Automatic' (-1).")},
         [](const auto& d, const auto& s) {
             // With neither side supported there is no code to borrow, so both become automatic.
             // They stay at -1 when the call returns because automatic codes are resolved before
             // the reconciliation, so a caller must be ready to find -1 after status 4.
             EXPECT_EQ(d.transfer_characteristics, -1);
             EXPECT_EQ(s.transfer_characteristics, -1);
         }},
        {"incompatible transfers", BOTH, [](auto& c) { c.transfer_characteristics = 18; }, none, ADJ, 2,
         {E("The source 'Rec. ITU-R BT.709' (1) and the destination 'Rec. ITU-R BT.2100 (HLG)' (18) transfer "
            "characteristics are incompatible.")},
         nullptr},
        {"PQ to HLG is a conversion", BOTH, [](auto& c) { c.transfer_characteristics = 18; },
         [](auto& c) { c.transfer_characteristics = 16; }, 0, 0, {}, nullptr},
        {"reconciliation not run for one record", SRC_ONLY, none, [](auto& c) { c.color_primaries = 2; }, 0, 0, {},
         nullptr},

        // ---- automatic codes ----
        {"automatic destination takes custom source", BOTH,
         [](auto& c) {
             // Three ways to resolve an automatic code in one row: primaries and matrix have a
             // source code to take, while the transfer is automatic on both sides.
             c.color_primaries = -1;
             c.matrix_coefficients = -1;
             c.transfer_characteristics = -1;
         },
         both(both(custom_primaries(0.68f, 0.32f, 0.265f, 0.69f, 0.15f, 0.06f, 0.314f, 0.351f),
                   custom_matrix(0.25f, 0.125f)),
              [](auto& c) { c.transfer_characteristics = -1; }),
         0, 0, {},
         [](const auto& d, const auto& s) {
             // Taking a custom code through automatic resolution brings its numbers along, as the
             // reconciliation does, but silently: no message is issued and the status is 0.
             EXPECT_EQ(d.color_primaries, 256);
             const float dv[8] = {d.red_x, d.red_y, d.green_x, d.green_y, d.blue_x, d.blue_y, d.white_x, d.white_y};
             const float want[8] = {0.68f, 0.32f, 0.265f, 0.69f, 0.15f, 0.06f, 0.314f, 0.351f};
             for (int i = 0; i < 8; ++i) EXPECT_EQ(dv[i], want[i]) << i;
             EXPECT_EQ(d.matrix_coefficients, 256);
             const float kr = d.kyr, kb = d.kyb;
             EXPECT_EQ(kr, 0.25f);
             EXPECT_EQ(kb, 0.125f);
             // With no code on either side, both fall back to 1, so the two records leave the call
             // in agreement.
             EXPECT_EQ(d.transfer_characteristics, 1);
             EXPECT_EQ(s.transfer_characteristics, 1);
         }},
        {"automatic source takes the destination code", BOTH, [](auto& c) { c.color_primaries = 9; },
         [](auto& c) { c.color_primaries = -1; }, 0, 0, {},
         [](const auto& d, const auto& s) {
             // Resolution works in both directions: the source may take its code from the
             // destination too. The giving side keeps its 9.
             EXPECT_EQ(s.color_primaries, 9);
             EXPECT_EQ(d.color_primaries, 9);
         }},

        // ---- order: the source side is complete before the destination ----
        {"faults of both sides in order", BOTH,
         [](auto& c) {
             // The destination has two faults and the source has one, on different fields, so the
             // message order shows that the source is finished first. Within the destination,
             // primaries are reported before the transfer.
             c.color_primaries = 3;
             c.transfer_characteristics = 3;
         },
         [](auto& c) {
             // A fault on a field that is valid on the destination, so the adjusted code has a
             // value to take from there.
             c.matrix_coefficients = 3;
             c.signal_range = 2;
         },
         ADJ, 4,
         {E("The source matrix coefficients 'Unknown' (3) is invalid."),
          W("The source matrix coefficients value was adjusted from 'Unknown' (3) to 'Automatic' (-1)."),
          E("The destination color primaries 'Unknown' (3) is invalid."),
          W("The destination color primaries value was adjusted from 'Unknown' (3) to 'Automatic' (-1)."),
          E("The destination transfer characteristics 'Unknown' (3) is invalid."),
          W("The destination transfer characteristics value was adjusted from 'Unknown' (3) to 'Automatic' (-1).")},
         [](const auto& d, const auto& s) {
             // Each field was set to -1 by the check of its own record and then took the other
             // side's 1. This needs the record checks to run before automatic codes are resolved.
             EXPECT_EQ(s.matrix_coefficients, 1);
             EXPECT_EQ(d.color_primaries, 1);
             EXPECT_EQ(d.transfer_characteristics, 1);
         }},
        {"a rejected source stops before the destination", BOTH, [](auto& c) { c.color_primaries = 3; },
         [](auto& c) { c.transfer_characteristics = 99; }, 0, 2,
         {E("The source transfer characteristics 'Unknown' (99) is invalid.")}, nullptr},
    };
    // The last row covers the early stop: without ADJ, the source's code 99 ends the call, so the
    // destination's invalid primaries go unreported. Callers see the faults of one side at a time.
    return v;
}

}  // namespace

// With both pointers null there is nothing to examine or adjust, so the call reports an error and
// returns 2 even with ADJ set.
TEST(CheckColorimetry, BothRecordsMissing) {
    EXPECT_OUTCOME(run_colorimetry(nullptr, nullptr, ADJ), 2,
                   {E("Either source or destination colorimetry must be given.")});
}

// Runs each row on fresh default records, because a call may rewrite what it is given. The row
// name is attached to any failure through the trace.
TEST(CheckColorimetry, Table) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        alignas(8) qlx_colorimetry_s d = default_colorimetry(), s = default_colorimetry();
        c.dst(d);
        c.src(s);
        // The edited record is withheld here by passing null, so single-record rows reach the
        // check through the same entry point as pairs.
        const Outcome o = run_colorimetry(c.given == SRC_ONLY ? nullptr : &d, c.given == DST_ONLY ? nullptr : &s,
                                          c.flags);
        EXPECT_OUTCOME(o, c.status, c.msgs);
        // Comes after the call and reads the same two records that were passed in, so it sees the
        // adjusted values. An empty function would throw if called, hence the test.
        if (c.after) c.after(d, s);
    }
}

// Reporting must not influence the outcome: the status has to match the table when the error
// callback is null and when there is no callback structure at all.
TEST(CheckColorimetry, MissingCallbacksKeepTheResult) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        alignas(8) qlx_colorimetry_s d = default_colorimetry(), s = default_colorimetry();
        c.dst(d);
        c.src(s);
        RecordingCallbacks rec;
        // Removes the error callback alone, leaving the rest of the recorder in place. The check
        // has to test this pointer separately from the structure that holds it.
        rec.mutable_callbacks()->error_printf = nullptr;
        const int32_t st = QLX_CheckColorimetry(rec.callbacks(), c.given == SRC_ONLY ? nullptr : &d,
                                                c.given == DST_ONLY ? nullptr : &s, c.flags);
        EXPECT_EQ(st, c.status);
        // Shows that errors without a callback are dropped and not sent through another one.
        EXPECT_EQ(rec.count(MsgKind::Error), 0);
        // The second call needs new records, since the first may have adjusted d and s. A light
        // level of 20000 would already be 10000 by now, and the status would be 0 where the row
        // expects 4.
        alignas(8) qlx_colorimetry_s d2 = default_colorimetry(), s2 = default_colorimetry();
        c.dst(d2);
        c.src(s2);
        EXPECT_EQ(QLX_CheckColorimetry(nullptr, c.given == SRC_ONLY ? nullptr : &d2,
                                       c.given == DST_ONLY ? nullptr : &s2, c.flags),
                  c.status);
    }
}

// Follows one pair through three calls to show that codes set to automatic by the reconciliation
// are resolved by a later call, and only once the records differ somewhere.
TEST(CheckColorimetry, UnsupportedTwiceAdjustedResolvesLater) {
    alignas(8) qlx_colorimetry_s d = default_colorimetry(), s = default_colorimetry();
    d.color_primaries = 10;
    s.color_primaries = 2;
    EXPECT_EQ(run_colorimetry(&d, &s, ADJ).status, 4);
    // 10 and 2 are both valid and both unsupported, so each side ends up automatic with nothing
    // resolved in this call.
    EXPECT_EQ(d.color_primaries, -1);
    EXPECT_EQ(s.color_primaries, -1);
    // Identical records are not examined (and not resolved) ...
    EXPECT_OUTCOME(run_colorimetry(&d, &s, 0), 0, {});
    // The early return leaves both codes at -1 despite status 0, so that status does not promise
    // that automatic codes have been resolved.
    EXPECT_EQ(d.color_primaries, -1);
    // ... records whose transfers differ are.
    d.transfer_characteristics = 6;
    // Transfer 6 against 1 defeats the identity shortcut without being a fault itself. The call
    // then runs through, resolves both primaries to 1 and reports nothing.
    EXPECT_OUTCOME(run_colorimetry(&d, &s, 0), 0, {});
    EXPECT_EQ(d.color_primaries, 1);
    EXPECT_EQ(s.color_primaries, 1);
}

// Pins down the number format used in the messages for chromaticities and matrix coefficients,
// whose exact text the table compares.
TEST(Fixed3, Formatting) {
    struct C {
        float x;
        const char* text;
    };
    // The exact ties 0.0625 and -0.0625 round away from zero, where rounding to even would give
    // 0.062. 2.9996 carries into the integer part. Negative zero loses its sign but -0.0004 keeps
    // it, and negative infinity prints as plain inf. 8388607.5 is the largest float with a
    // fraction, and 3.0e9 does not fit a signed 32-bit integer.
    const C cases[] = {{0.2126f, "0.213"},  {1.5f, "1.500"},         {2.9996f, "3.000"},  {-0.25f, "-0.250"},
                       {0.0625f, "0.063"},  {-0.0625f, "-0.063"},    {0.0f, "0.000"},     {-0.0f, "0.000"},
                       {-0.0004f, "-0.000"}, {123.4564f, "123.456"}, {8388607.5f, "8388607.500"},
                       {3.0e9f, "3000000000.000"}, {kNaN, "nan"},   {kInf, "inf"},       {-kInf, "inf"}};
    for (const C& c : cases) EXPECT_STREQ(qlx::qlx_format_fixed3(c.x).c_str(), c.text) << c.x;
}

// The three kinds of code have separate tables, so the same number can differ in name and in
// validity. These strings appear word for word in the messages, which makes a change of wording
// here a change of the messages too.
TEST(ColorimetryNames, Tables) {
    using namespace qlx;
    EXPECT_STREQ(qlx_primaries_name(-1), "Automatic");
    EXPECT_STREQ(qlx_matrix_name(256), "Custom");
    EXPECT_STREQ(qlx_transfer_name(0), "Unknown");
    EXPECT_STREQ(qlx_primaries_name(0), "Unknown");
    // Zero is a named code for the matrix alone; for primaries and transfer it is unknown.
    EXPECT_STREQ(qlx_matrix_name(0), "ITU-T H.273 (identity)");
    EXPECT_STREQ(qlx_primaries_name(5), "Rec. ITU-R BT.470 System B, G, also used for ITU-R BT.601-7 625");
    // Code 5 has three different wordings. This one repeats "Rec." before the second standard, the
    // primaries name does not, and the transfer name stops after the first.
    EXPECT_STREQ(qlx_matrix_name(5), "Rec. ITU-R BT.470 System B, G, also used for Rec. ITU-R BT.601-7 625");
    EXPECT_STREQ(qlx_transfer_name(5), "Rec. ITU-R BT.470 System B, G");
    EXPECT_STREQ(qlx_primaries_name(6), "SMPTE 170M, also used in Rec. ITU-R BT.601-7 525");
    EXPECT_STREQ(qlx_matrix_name(11), "SMPTE ST 2085 (Y'D'zD'x)");
    EXPECT_STREQ(qlx_matrix_name(12), "Rec. ITU-T H.273 (Chromaticity-derived non-constant luminance system)");
    EXPECT_STREQ(qlx_matrix_name(13), "Rec. ITU-T H.273 (Chromaticity-derived constant luminance system)");
    EXPECT_STREQ(qlx_transfer_name(10), "Logarithmic");
    EXPECT_STREQ(qlx_transfer_name(15), "Rec. ITU-R BT.2020");
    EXPECT_STREQ(qlx_transfer_name(17), "SMPTE ST 428-1");
    EXPECT_STREQ(qlx_primaries_name(22), "EBU Tech. 3213-E");
    // The first number past the named matrix codes. On the next line, 22 is unknown as a transfer
    // although it names a set of primaries.
    EXPECT_STREQ(qlx_matrix_name(15), "Unknown");
    EXPECT_STREQ(qlx_transfer_name(22), "Unknown");
    // The span takes in values below -1, the gaps between codes and the numbers just above 256, so
    // a table that accepts a neighbour by mistake is noticed.
    for (int c = -3; c < 300; ++c) {
        // The expected sets are written out here, independent of the tables under test. Valid
        // means the code may stand in a record, not that it can be converted: 2 is valid in all
        // three sets, yet a pair with it is reported as unsupported.
        const bool p = c == -1 || c == 1 || c == 2 || (c >= 4 && c <= 12) || c == 22 || c == 256;
        const bool t = c == -1 || c == 1 || c == 2 || (c >= 4 && c <= 18) || c == 256;
        const bool m = c == -1 || (c >= 0 && c <= 14 && c != 3) || c == 256;
        EXPECT_EQ(qlx_primaries_valid(c), p) << c;
        EXPECT_EQ(qlx_transfer_valid(c), t) << c;
        EXPECT_EQ(qlx_matrix_valid(c), m) << c;
    }
}
