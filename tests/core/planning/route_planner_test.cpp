/*
 * Checks how the planner turns two frame formats plus settings into an ordered list of stages, by
 * planning requests and comparing the results with routes written out by hand. A request is
 * assembled from a set of options, planned as soon as it is constructed, and then read back:
 * status, operation mask, stage types, the description after a stage and the plane maps. The
 * kernel table is a fake one, and no pixels are converted. Tests that need gaps in the table fill
 * their own, because the full one is shared. The last two tests call the layout choice and the
 * plane mapping directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "colorimetry/standard_colorimetry.h"
#include "core/planning/format_registry.h"
#include "core/planning/route_planner.h"
#include "qlx.h"
#include "support/kernel_table_data.h"

using namespace qlx;

namespace {

constexpr int32_t MIXED = QLX_FORMAT_UNKNOWN;  // a description between two planar layouts

// The library's vocabulary, independent of which kernel families have landed.
const qlx_kernel_entry_t* full_table() {
    // Built on the first call by the lambda and then shared by the plans that pass no table of
    // their own. It is handed out as const, so a test that wants to empty an entry has to fill a
    // separate table.
    static std::unique_ptr<qlx_kernel_entry_t[]> table = [] {
        auto t = std::make_unique<qlx_kernel_entry_t[]>(QLX_KERNEL_TABLE_SIZE);
        test::kt_fill_fake_table(t.get());
        return t;
    }();
    return table.get();
}

// The defaults ask for no change at all: with the same format on both sides they give an empty
// route. A test therefore sets only the fields whose effect it wants to see.
struct Options {
    int32_t src_range = FULL, dst_range = FULL;
    // The fallback works per dimension, so setting tw = 960 alone plans 1920x1080 to 960x1080. It
    // also means that a target size of 0 cannot be requested through these options.
    uint32_t sw = 1920, sh = 1080, tw = 0, th = 0;  // target 0: as the source
    int32_t brightness = 0, sharpness = 0, deinterlace = 0, speed = 0, overlays = 0;
    uint32_t flags = 0;
    int32_t src_transfer = TRANSFER_BT709, dst_transfer = TRANSFER_BT709;
    int32_t src_matrix = MATRIX_BT709, dst_matrix = MATRIX_BT709;
    float src_kb = 0, dst_kb = 0;  // with MATRIX_CUSTOM
};

// One planning request with everything it points to.
struct Plan {
    // The request holds raw pointers to these members, so a plan has to stay where it was
    // constructed. A moved plan would carry a request that still points into the old object.
    qlx_frame_s src{}, dst{};
    qlx_format_desc_t sd{}, td{};
    qlx_config_s cfg{};
    std::unique_ptr<qlx_route_t> route = std::make_unique<qlx_route_t>();
    // Left uninitialised, since the planner has to fill the list to its end: expect_stages checks
    // the slots after the route for STAGE_END as well.
    stage_type_e stages[QLX_MAX_STAGES];
    // Starts at a value no finished plan has, so a test that expects a count of 0 also proves that
    // the planner wrote it.
    int32_t count = -1;
    qlx_plan_request_t req{};
    int32_t status = -1;

    // Plans at once, so the results can be read as soon as the object exists. The table is
    // borrowed and has to outlive the constructor call.
    Plan(int32_t sc, int32_t tc, const Options& o = {}, const qlx_kernel_entry_t* table = full_table()) {
        const uint32_t tw = o.tw ? o.tw : o.sw, th = o.th ? o.th : o.sh;
        frame(src, sc, o.sw, o.sh, o.src_range, o.src_transfer, o.src_matrix, o.src_kb);
        frame(dst, tc, tw, th, o.dst_range, o.dst_transfer, o.dst_matrix, o.dst_kb);
        // Non-fatal checks are used because the ASSERT macros return from the enclosing function
        // with a value expression, which a constructor does not allow.
        EXPECT_EQ(qlx_describe_format(&sd, sc, o.src_range), 0);
        EXPECT_EQ(qlx_describe_format(&td, tc, o.dst_range), 0);
        // All four planes get the full frame size, subsampled chroma included; the subsampling is
        // kept apart in the description's factors. The chroma of a 1920 wide 4:2:2 layout thus
        // still reads 1920, as DescriptionsCarryLimitsAndLayouts checks.
        for (int j = 0; j < 4; ++j) {
            sd.widths[j] = int32_t(o.sw);
            sd.heights[j] = int32_t(o.sh);
            td.widths[j] = int32_t(tw);
            td.heights[j] = int32_t(th);
        }
        cfg.flags = o.flags;
        cfg.brightness = o.brightness;
        cfg.sharpness = o.sharpness;
        cfg.deinterlacing_method = o.deinterlace;
        cfg.scaling_speed_level = o.speed;
        req.source = &src;
        req.target = &dst;
        req.source_width = o.sw;
        req.source_height = o.sh;
        req.target_width = tw;
        req.target_height = th;
        req.source_desc = &sd;
        req.target_desc = &td;
        req.config = &cfg;
        req.overlay_count = o.overlays;
        req.table = table;
        req.stages = stages;
        req.route = route.get();
        // The planner reports the number of stages through this pointer, so count is valid only
        // after the call below.
        req.stage_count = &count;
        // The request is also an output: the planner stores the operation mask in req.ops, which
        // the tests read from here after planning.
        status = qlx_plan_stages(req);
    }

    static void frame(qlx_frame_s& f, int32_t code, uint32_t w, uint32_t h, int32_t range, int32_t transfer,
                      int32_t matrix, float kb) {
        f.format = code;
        f.width = w;
        f.height = h;
        f.colorimetry.color_primaries = COLOR_PRIMARIES_BT709;
        f.colorimetry.transfer_characteristics = transfer;
        f.colorimetry.matrix_coefficients = matrix;
        f.colorimetry.kyr = 0.2126f;
        // Only Kb comes from the options while Kr stays fixed, so two custom matrices can be made
        // to differ in exactly one coefficient.
        f.colorimetry.kyb = kb;
        f.colorimetry.signal_range = range;
        // Runs last, once the matrix code and coefficients are in place. The custom matrix cases
        // rely on the Kb set above still counting after this call.
        qlx_set_standard_colorimetry(&f);
    }

    // descs[0] is the source, so stage k reads descs[k] and writes descs[k + 1]. The output of one
    // stage is the input description of the next.
    const qlx_format_desc_t& out(int k) const { return route->descs[k + 1]; }
};

// An expected stage: type, code of its output description, plane maps.
struct St {
    // The plane lists hold only the planes in use and may be shorter than four; maps() pads them
    // before they are compared.
    stage_type_e type;
    int32_t code;
    std::vector<int32_t> in, out;
};
// A colour stage names both lists because planes can change their number or merge. From YV12 to
// NV12 the lists are {2, 1} and {1}: U in plane 2 and V in plane 1 become the single chroma plane
// 1.
St C(int32_t code, std::vector<int32_t> in, std::vector<int32_t> out) { return {STAGE_COLOR, code, in, out}; }
// A stage that works on one plane and leaves it in its place. Three planes therefore take three
// such stages, and the code between them is often MIXED because only some planes have been
// converted.
St P(stage_type_e type, int plane, int32_t code) { return {type, code, {plane}, {plane}}; }
// Matrix and HDR stages take the three planes together, since each result depends on all
// components of a pixel.
St T(stage_type_e type, int32_t code) { return {type, code, {0, 1, 2}, {0, 1, 2}}; }

// Printing stops at the first negative entry, so {2, 1, -1, -1} becomes "{2,1}". Comparing strings
// rather than arrays makes a failed check show the plane numbers.
std::string maps(const int32_t m[4]) {
    std::string s = "{";
    for (int i = 0; i < 4 && m[i] >= 0; ++i) {
        if (i) s += ',';
        s += std::to_string(m[i]);
    }
    return s + "}";
}
// Pads with -1 to the planner's own form, so both sides go through the same printer. The vector
// may hold at most four planes, the size of the array.
std::string maps(const std::vector<int32_t>& v) {
    int32_t m[4] = {-1, -1, -1, -1};
    for (size_t i = 0; i < v.size(); ++i) m[i] = v[i];
    return maps(m);
}

// The fatal checks leave only this function, and the calling test goes on afterwards. They come
// first because the loops index the stage list by the expected length, which has to match the
// planned one.
void expect_stages(const Plan& p, const std::vector<St>& want) {
    ASSERT_EQ(p.status, QLX_STATUS_OK);
    ASSERT_EQ(p.count, int32_t(want.size()));
    for (size_t k = 0; k < want.size(); ++k) {
        SCOPED_TRACE("stage " + std::to_string(k));
        EXPECT_EQ(p.stages[k], want[k].type);
        EXPECT_EQ(p.out(int(k)).code, want[k].code);
        EXPECT_EQ(maps(p.route->map_in[k]), maps(want[k].in));
        EXPECT_EQ(maps(p.route->map_out[k]), maps(want[k].out));
    }
    // Nothing may follow the route: the remaining slots must hold STAGE_END with an empty input
    // map.
    for (int k = int(want.size()); k < QLX_MAX_STAGES; ++k) {
        EXPECT_EQ(p.stages[k], STAGE_END);
        EXPECT_EQ(p.route->map_in[k][0], -1);
    }
    // The first description must be the source description byte for byte, so planning may not
    // adjust it on the way.
    EXPECT_EQ(std::memcmp(&p.route->descs[0], &p.sd, sizeof p.sd), 0);
}

// One row of the table: a request, the operation mask expected in req.ops and the full route. An
// empty stage list with mask 0 means that source and target already agree.
struct Case {
    const char* name;
    int32_t src, dst;
    Options opt;
    uint32_t ops;
    std::vector<St> stages;
};

// Lets a table row set a few options inline. The parameter is a plain function pointer, so the
// lambdas passed here cannot capture anything.
Options with(void (*f)(Options&)) {
    Options o;
    f(o);
    return o;
}

const stage_type_e VUP = STAGE_VCHROMA_UP, HUP = STAGE_HCHROMA_UP, VDN = STAGE_VCHROMA_DOWN,
                   HDN = STAGE_HCHROMA_DOWN, DU = STAGE_DEPTH_UP, DD = STAGE_DEPTH_DOWN, HS = STAGE_HSCALE,
                   VS = STAGE_VSCALE;

// To read a row, follow the codes from source to target. NV12 to BGRA first splits chroma plane 1
// into planes 2 and 1 of YV12, and luma needs no stage because it is already laid out the same.
// The chroma is then doubled vertically, plane 1 giving MIXED and plane 2 completing YV16, and
// horizontally up to YV24. One colour stage finally packs three planes into one. The order of the
// stages is part of the expectation.
std::vector<Case> cases() {
    return {
        {"identical planar layouts: nothing to do", QLX_FORMAT_YV12, QLX_FORMAT_YV12, {}, 0, {}},
        {"identical packed layouts: nothing to do", QLX_FORMAT_YUY2, QLX_FORMAT_YUY2, {}, 0, {}},
        {"YV12 to NV12 interleaves the chroma, U first", QLX_FORMAT_YV12, QLX_FORMAT_NV12, {}, 0x80,
         {C(QLX_FORMAT_NV12, {2, 1}, {1})}},
        {"NV12 to YV12", QLX_FORMAT_NV12, QLX_FORMAT_YV12, {}, 0x1, {C(QLX_FORMAT_YV12, {1}, {2, 1})}},
        {"NV21 to YV12 splits V first", QLX_FORMAT_NV21, QLX_FORMAT_YV12, {}, 0x1,
         {C(QLX_FORMAT_YV12, {1}, {1, 2})}},
        {"P216 to P210 in full range is a copy", QLX_FORMAT_P216, QLX_FORMAT_P210, {}, 0x4000,
         {P(STAGE_COPY, 0, QLX_FORMAT_P216), P(STAGE_COPY, 1, QLX_FORMAT_P216)}},
        {"P216 to P210 in short range goes through depth stages", QLX_FORMAT_P216, QLX_FORMAT_P210,
         with([](Options& o) { o.src_range = o.dst_range = SHORT; }), 0x1081,
         {C(QLX_FORMAT_W216, {1}, {2, 1}), P(DD, 0, MIXED), P(DD, 1, MIXED), P(DD, 2, QLX_FORMAT_W210),
          C(QLX_FORMAT_I108, {2, 1}, {1}), C(QLX_FORMAT_P210, {0}, {0})}},
        {"P010 to W010: chroma, then luma", QLX_FORMAT_P010, QLX_FORMAT_W010, {}, 0x1,
         {C(QLX_FORMAT_I107, {1}, {2, 1}), C(QLX_FORMAT_W010, {0}, {0})}},
        {"W010 to P010: chroma, then luma", QLX_FORMAT_W010, QLX_FORMAT_P010, {}, 0x80,
         {C(QLX_FORMAT_I107, {2, 1}, {1}), C(QLX_FORMAT_P010, {0}, {0})}},
        {"NV12 to BGRA", QLX_FORMAT_NV12, QLX_FORMAT_BGRA, {}, 0x2081,
         {C(QLX_FORMAT_YV12, {1}, {2, 1}), P(VUP, 1, MIXED), P(VUP, 2, QLX_FORMAT_YV16), P(HUP, 1, MIXED),
          P(HUP, 2, QLX_FORMAT_YV24), C(QLX_FORMAT_BGRA, {0, 1, 2}, {0})}},
        {"GRAY to BGRA through YV24", QLX_FORMAT_GRAY, QLX_FORMAT_BGRA, {}, 0x81,
         {C(QLX_FORMAT_YV24, {0}, {0, 1, 2}), C(QLX_FORMAT_BGRA, {0, 1, 2}, {0})}},
        {"XYZ12 to BGRA through planar XYZ and RGB", QLX_FORMAT_XYZ12, QLX_FORMAT_BGRA, {}, 0x1081,
         {C(QLX_FORMAT_PLXYZ12, {0}, {0, 1, 2}), C(QLX_FORMAT_R36P, {0, 1, 2}, {0, 1, 2}), P(DD, 0, MIXED),
          P(DD, 1, MIXED), P(DD, 2, QLX_FORMAT_R24P), C(QLX_FORMAT_BGRA, {0, 1, 2}, {0})}},
        {"Y410 to R30P through W410", QLX_FORMAT_Y410, QLX_FORMAT_R30P, {}, 0x1,
         {C(QLX_FORMAT_W410, {0}, {0, 1, 2}), C(QLX_FORMAT_R30P, {0, 1, 2}, {0, 1, 2})}},
        {"VUYA to BGRA with a colorimetry change is one direct stage", QLX_FORMAT_VUYA, QLX_FORMAT_BGRA,
         with([](Options& o) { o.src_matrix = MATRIX_SMPTE170M; }), 0x100, {C(QLX_FORMAT_BGRA, {0}, {0})}},
        {"UYVY to YUY2 is one direct stage", QLX_FORMAT_UYVY, QLX_FORMAT_YUY2, {}, 0x100,
         {C(QLX_FORMAT_YUY2, {0}, {0})}},
        {"10 to 8 bits: depth stages after all but the last colour stage", QLX_FORMAT_Y210, QLX_FORMAT_YUY2,
         with([](Options& o) { o.tw = 960; }), 0x10a1,
         {C(QLX_FORMAT_W210, {0}, {0, 1, 2}), P(HS, 0, QLX_FORMAT_W210), P(HS, 1, QLX_FORMAT_W210),
          P(HS, 2, QLX_FORMAT_W210), P(DD, 0, MIXED), P(DD, 1, MIXED), P(DD, 2, QLX_FORMAT_YV16),
          C(QLX_FORMAT_YUY2, {0, 1, 2}, {0})}},
        {"8 to 10 bits: early depth stages", QLX_FORMAT_YV12, QLX_FORMAT_P010, {}, 0x1080,
         {P(DU, 0, MIXED), P(DU, 1, MIXED), P(DU, 2, QLX_FORMAT_W010), C(QLX_FORMAT_I107, {2, 1}, {1}),
          C(QLX_FORMAT_P010, {0}, {0})}},
        {"a range change alone", QLX_FORMAT_YV12, QLX_FORMAT_YV12, with([](Options& o) { o.src_range = SHORT; }),
         0x1000, {P(DD, 0, QLX_FORMAT_YV12), P(DD, 1, QLX_FORMAT_YV12), P(DD, 2, QLX_FORMAT_YV12)}},
        {"brightness on BGRA runs in planar YUV with alpha", QLX_FORMAT_BGRA, QLX_FORMAT_BGRA,
         with([](Options& o) { o.brightness = 20; }), 0x85,
         {C(QLX_FORMAT_PLYUVA8, {0}, {0, 1, 2, 3}), P(STAGE_BRIGHTNESS, 0, QLX_FORMAT_PLYUVA8),
          C(QLX_FORMAT_BGRA, {0, 1, 2, 3}, {0})}},
        {"brightness on YV12 touches the luma plane only", QLX_FORMAT_YV12, QLX_FORMAT_YV12,
         with([](Options& o) { o.brightness = -5; }), 0x2004, {P(STAGE_BRIGHTNESS, 0, QLX_FORMAT_YV12)}},
        {"overlay and sharpness on YV12", QLX_FORMAT_YV12, QLX_FORMAT_YV12,
         with([](Options& o) {
             // Both effects are asked for together to fix their order: the overlay stages run
             // first, one on each plane, and sharpness then works on the finished luma plane only.
             o.sharpness = 10;
             o.overlays = 1;
         }),
         0x2018,
         {P(STAGE_OVERLAY, 0, QLX_FORMAT_YV12), P(STAGE_OVERLAY, 1, QLX_FORMAT_YV12),
          P(STAGE_OVERLAY, 2, QLX_FORMAT_YV12), P(STAGE_SHARPNESS, 0, QLX_FORMAT_YV12)}},
        {"deinterlacing skips the planes a vertical chroma stage handled", QLX_FORMAT_YV12, QLX_FORMAT_YV24,
         with([](Options& o) { o.deinterlace = 1; }), 0x2040,
         {P(VUP, 1, MIXED), P(VUP, 2, QLX_FORMAT_YV16), P(HUP, 1, MIXED), P(HUP, 2, QLX_FORMAT_YV24),
          P(STAGE_DEINTERLACE, 0, QLX_FORMAT_YV24)}},
        {"reordering NV12 plane by plane", QLX_FORMAT_NV12, QLX_FORMAT_NV12,
         with([](Options& o) { o.flags = CONFIG_FLAG_REORDERING; }), 0x400,
         {P(STAGE_REORDER, 0, QLX_FORMAT_NV12), P(STAGE_REORDER, 1, QLX_FORMAT_NV12)}},
        {"a colorimetry change on 4:2:0 runs at 4:4:4", QLX_FORMAT_YV12, QLX_FORMAT_YV12,
         with([](Options& o) { o.src_matrix = MATRIX_SMPTE170M; }), 0x2002,
         {P(VUP, 1, MIXED), P(VUP, 2, QLX_FORMAT_YV16), P(HUP, 1, MIXED), P(HUP, 2, QLX_FORMAT_YV24),
          T(STAGE_MATRIX, QLX_FORMAT_YV24), P(VDN, 1, MIXED), P(VDN, 2, MIXED), P(HDN, 1, MIXED),
          P(HDN, 2, QLX_FORMAT_YV12)}},
        {"custom matrices that differ in Kb alone", QLX_FORMAT_YV24, QLX_FORMAT_YV24,
         with([](Options& o) {
             // Both sides carry the same matrix code, so comparing codes alone would find no
             // change. Only the difference between 0.0722 and 0.0593 calls for the matrix stage.
             o.src_matrix = o.dst_matrix = MATRIX_CUSTOM;
             o.src_kb = 0.0722f;
             o.dst_kb = 0.0593f;
         }),
         0x2, {T(STAGE_MATRIX, QLX_FORMAT_YV24)}},
        {"custom matrices that agree", QLX_FORMAT_YV24, QLX_FORMAT_YV24,
         with([](Options& o) {
             // The counterpart of the previous case: equal codes with equal coefficients must not
             // produce a stage, even though the matrix is custom.
             o.src_matrix = o.dst_matrix = MATRIX_CUSTOM;
             o.src_kb = o.dst_kb = 0.0722f;
         }),
         0, {}},
        {"HDR on P010: 16-bit full-range 4:4:4 around the HDR stage", QLX_FORMAT_P010, QLX_FORMAT_P010,
         with([](Options& o) {
             // PQ to HLG gives the longest route of this table, 19 stages. The way in unpacks,
             // goes to 16 bits and then to full chroma; the way out undoes these steps in reverse
             // order, chroma first, then depth, then packing.
             o.src_transfer = TRANSFER_SMPTE2084;
             o.dst_transfer = TRANSFER_ARIB_STD_B67;
         }),
         0x881,
         {C(QLX_FORMAT_I107, {1}, {2, 1}), C(QLX_FORMAT_W010, {0}, {0}), P(DU, 0, MIXED), P(DU, 1, MIXED),
          P(DU, 2, QLX_FORMAT_W016), P(VUP, 1, MIXED), P(VUP, 2, QLX_FORMAT_W216), P(HUP, 1, MIXED),
          P(HUP, 2, QLX_FORMAT_W416), T(STAGE_HDR, QLX_FORMAT_W416), P(VDN, 1, MIXED), P(VDN, 2, MIXED),
          P(HDN, 1, MIXED), P(HDN, 2, QLX_FORMAT_W016), P(DD, 0, MIXED), P(DD, 1, MIXED),
          P(DD, 2, QLX_FORMAT_W010), C(QLX_FORMAT_I107, {2, 1}, {1}), C(QLX_FORMAT_P010, {0}, {0})}},
        {"1920 to 480 wide at speed level 0: two stages per plane", QLX_FORMAT_YV12, QLX_FORMAT_YV12,
         with([](Options& o) { o.tw = 480; }), 0x20,
         {P(HS, 0, QLX_FORMAT_YV12), P(HS, 0, QLX_FORMAT_YV12), P(HS, 1, QLX_FORMAT_YV12),
          P(HS, 1, QLX_FORMAT_YV12), P(HS, 2, QLX_FORMAT_YV12), P(HS, 2, QLX_FORMAT_YV12)}},
        {"1920 to 480 wide at speed level 10: one stage per plane", QLX_FORMAT_YV12, QLX_FORMAT_YV12,
         with([](Options& o) {
             // The ratio is 4 as in the case before, but level 10 takes it in one stage, where
             // level 0 stops at 960 on the way. That leaves three stages instead of six.
             o.tw = 480;
             o.speed = 10;
         }),
         0x20, {P(HS, 0, QLX_FORMAT_YV12), P(HS, 1, QLX_FORMAT_YV12), P(HS, 2, QLX_FORMAT_YV12)}},
        {"downscaling rows: vertical stages first", QLX_FORMAT_YV12, QLX_FORMAT_YV12,
         with([](Options& o) {
             // Both directions shrink here. With the vertical stages first, the horizontal ones
             // have only 720 rows to process instead of 1080.
             o.tw = 1280;
             o.th = 720;
         }),
         0x20,
         {P(VS, 0, QLX_FORMAT_YV12), P(VS, 1, QLX_FORMAT_YV12), P(VS, 2, QLX_FORMAT_YV12),
          P(HS, 0, QLX_FORMAT_YV12), P(HS, 1, QLX_FORMAT_YV12), P(HS, 2, QLX_FORMAT_YV12)}},
        {"upscaling: horizontal stages first", QLX_FORMAT_YV12, QLX_FORMAT_YV12,
         with([](Options& o) {
             // The order turns round when the picture grows: the horizontal stages run while there
             // are still 720 rows, and the vertical ones then raise them to 1080.
             o.sw = 1280;
             o.sh = 720;
             o.tw = 1920;
             o.th = 1080;
         }),
         0x20,
         {P(HS, 0, QLX_FORMAT_YV12), P(HS, 1, QLX_FORMAT_YV12), P(HS, 2, QLX_FORMAT_YV12),
          P(VS, 0, QLX_FORMAT_YV12), P(VS, 1, QLX_FORMAT_YV12), P(VS, 2, QLX_FORMAT_YV12)}},
    };
}

}  // namespace

// Plans each row with the full table. The mask check is non-fatal, so a wrong mask still lets the
// stage comparison run and report where the route differs.
TEST(RoutePlanner, CasesGiveTheirMasksStagesAndMaps) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Plan p(c.src, c.dst, c.opt);
        EXPECT_EQ(p.req.ops, c.ops);
        expect_stages(p, c.stages);
    }
}

// Scaling cascades: the plane sizes each stage produces.
TEST(RoutePlanner, ScalingCascadeSizes) {
    // Each case changes one direction only and uses a planar 4:4:4 layout on both sides, so the
    // route consists of scaling stages alone and the same sizes apply to all three planes.
    struct S {
        const char* name;
        uint32_t sw, sh, tw, th;
        int speed;
        std::vector<int32_t> sizes;  // per plane, the sizes of its stages
    };
    // The speed level sets how far one stage may shrink. At level 0 a stage goes down to about
    // half, so 1920 passes through 960 to reach 480. At level 5 it is a factor of about 3.16:
    // 1000, 316, 100, 32, 10. Enlarging takes a single stage, even from 480 to 1920.
    const S cases[] = {
        {"1920 to 480 at level 0", 1920, 1080, 480, 1080, 0, {960, 480}},
        {"1920 to 480 at level 10", 1920, 1080, 480, 1080, 10, {480}},
        {"1080 to 720 rows", 1920, 1080, 1920, 720, 0, {720}},
        // 8 to 1: halving to 4 and 2 without rounding below 4.
        {"8 to 1 at level 0", 8, 8, 1, 8, 0, {4, 2, 1}},
        // 11 to 5: rounding 7 down to 4 would pass the final size.
        {"11 to 5 at level 0", 11, 11, 5, 11, 0, {7, 5}},
        {"1000 to 10 at level 5", 1000, 1000, 10, 1000, 5, {316, 100, 32, 10}},
        {"upscaling 480 to 1920", 480, 480, 1920, 480, 0, {1920}},
    };
    for (const S& s : cases) {
        SCOPED_TRACE(s.name);
        Options o;
        o.sw = s.sw;
        o.sh = s.sh;
        o.tw = s.tw;
        o.th = s.th;
        o.speed = s.speed;
        Plan p(QLX_FORMAT_YV24, QLX_FORMAT_YV24, o);
        ASSERT_EQ(p.status, 0);
        // One flag is enough to pick the direction, because no case changes both sizes.
        const bool vertical = s.sh != s.th;
        const size_t n = s.sizes.size();
        // Fatal, because the loops below index the stages by this length.
        ASSERT_EQ(size_t(p.count), 3 * n);
        for (int j = 0; j < 3; ++j)
            for (size_t m = 0; m < n; ++m) {
                // Stages are grouped by plane, not by step: with two sizes per plane, the second
                // stage of plane 1 is 1 * 2 + 1 = 3.
                const int k = int(j * n + m);
                EXPECT_EQ(p.stages[k], vertical ? STAGE_VSCALE : STAGE_HSCALE);
                EXPECT_EQ(p.route->map_in[k][0], j);
                const qlx_format_desc_t& d = p.out(k);
                EXPECT_EQ(vertical ? d.heights[j] : d.widths[j], s.sizes[m]) << "plane " << j << " stage " << m;
                // Planes not yet scaled keep the source size.
                const int32_t source_size = int32_t(vertical ? s.sh : s.sw);
                for (int q = j + 1; q < 3; ++q) EXPECT_EQ(vertical ? d.heights[q] : d.widths[q], source_size);
            }
    }
}

// A route that does not fit is refused as a whole. The count is 0 and the list holds nothing but
// STAGE_END, so no part of the route is left for a caller to run.
TEST(RoutePlanner, RefusesRoutesLongerThanTheStageList) {
    Options o;
    o.sw = o.sh = 65536;
    o.tw = o.th = 1;
    Plan p(QLX_FORMAT_YV24, QLX_FORMAT_YV24, o);  // 16 halvings per plane and direction: 96 stages
    EXPECT_EQ(p.status, QLX_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(p.count, 0);
    for (int k = 0; k < QLX_MAX_STAGES; ++k) EXPECT_EQ(p.stages[k], STAGE_END);

    // The width still goes from 65536 to 1, which takes 16 halvings on each of three planes.
    // Together with the refusal above this puts QLX_MAX_STAGES at 48 or more and below 96.
    o.sh = o.th = 65536;  // one direction only: 48 stages fit
    Plan q(QLX_FORMAT_YV24, QLX_FORMAT_YV24, o);
    EXPECT_EQ(q.status, QLX_STATUS_OK);
    EXPECT_EQ(q.count, 48);
}

// An empty entry means that no kernel exists for that pair of formats. The route from NV12 to BGRA
// starts with the NV12 to YV12 stage, so emptying that one entry blocks it, while NV21 enters
// through an entry of its own.
TEST(RoutePlanner, RefusesRoutesThroughEmptyEntries) {
    auto table = std::make_unique<qlx_kernel_entry_t[]>(QLX_KERNEL_TABLE_SIZE);
    test::kt_fill_fake_table(table.get());
    *qlx_grid_entry(table.get(), QLX_FORMAT_NV12, QLX_FORMAT_YV12) = qlx_kernel_entry_t{};
    EXPECT_EQ(Plan(QLX_FORMAT_NV12, QLX_FORMAT_BGRA, {}, table.get()).status, QLX_STATUS_NOT_SUPPORTED);
    // Other routes are not affected.
    EXPECT_EQ(Plan(QLX_FORMAT_NV21, QLX_FORMAT_BGRA, {}, table.get()).status, QLX_STATUS_OK);

    // Before any family is registered only routes without colour stages exist.
    std::memset(table.get(), 0, sizeof(qlx_kernel_entry_t) * QLX_KERNEL_TABLE_SIZE);
    // Halving the width of YV12 needs one scaling stage per plane and no colour stage, so it can
    // be planned with a table full of empty entries.
    Options o;
    o.tw = 960;
    Plan scaled(QLX_FORMAT_YV12, QLX_FORMAT_YV12, o, table.get());
    EXPECT_EQ(scaled.status, QLX_STATUS_OK);
    EXPECT_EQ(scaled.count, 3);
    EXPECT_EQ(Plan(QLX_FORMAT_NV12, QLX_FORMAT_YV12, {}, table.get()).status, QLX_STATUS_NOT_SUPPORTED);
    // Without the copy entry P216 -> P210 is planned through the planar layouts, and refused.
    Plan p216(QLX_FORMAT_P216, QLX_FORMAT_P210, {}, table.get());
    // The mask is filled in although the request is refused. It equals the mask of the short range
    // case in the table above, while the full table gives 0x4000, the copy route.
    EXPECT_EQ(p216.req.ops, 0x1081u);
    EXPECT_EQ(p216.status, QLX_STATUS_NOT_SUPPORTED);
}

// W416 is used on both sides so that the transfer characteristics are the only difference. The
// source keeps its default of BT.709 in the first plan, and only the pair from PQ to HLG is
// accepted.
TEST(RoutePlanner, RefusesTransferPairsWithoutHdrConversion) {
    Options o;
    o.dst_transfer = TRANSFER_ARIB_STD_B67;  // SDR to HLG
    Plan p(QLX_FORMAT_W416, QLX_FORMAT_W416, o);
    EXPECT_EQ(p.status, QLX_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(p.count, 0);
    o.src_transfer = TRANSFER_SMPTE2084;  // PQ to HLG
    EXPECT_EQ(Plan(QLX_FORMAT_W416, QLX_FORMAT_W416, o).status, QLX_STATUS_OK);
}

// No factor leads from a width of 0 to 16. This is reported as an invalid argument, unlike the
// routes above, which are well formed but not supported.
TEST(RoutePlanner, RefusesUnscalableZeroSizes) {
    Options o;
    o.sw = 0;
    o.tw = 16;
    EXPECT_EQ(Plan(QLX_FORMAT_YV24, QLX_FORMAT_YV24, o).status, QLX_STATUS_INVALID_ARGUMENT);
}

TEST(RoutePlanner, DescriptionsCarryLimitsAndLayouts) {
    // P216 -> P210 in short range: the planar intermediate keeps the short
    // range, each depth stage moves one plane to 10 bits.
    Options o;
    // Short range on both sides is what forces the long route; in full range the same pair is
    // planned as two plane copies.
    o.src_range = o.dst_range = SHORT;
    Plan p(QLX_FORMAT_P216, QLX_FORMAT_P210, o);
    ASSERT_EQ(p.status, 0);
    const qlx_format_desc_t& w216 = p.out(0);
    EXPECT_EQ(w216.interleaved, 0);
    EXPECT_EQ(w216.plane_count, 3);
    // Short-range limits grow with the depth: the 8-bit values 16 and 240 become 16 * 256 and 240
    // * 256 at 16 bits.
    EXPECT_EQ(w216.clip_min[0], 16 * 256);
    EXPECT_EQ(w216.clip_max[1], 240 * 256);
    EXPECT_EQ(w216.factors[1][1], 2);
    EXPECT_EQ(w216.widths[2], 1920);
    const qlx_format_desc_t& d0 = p.out(1);
    // After the first depth stage only plane 0 has 10 bits and plane 1 still has 16, so each plane
    // must carry its own depth and limits. The luma maximum is 235 * 4 = 940, the chroma maximum
    // 240 * 4 = 960.
    EXPECT_EQ(d0.depth[0], 10);
    EXPECT_EQ(d0.depth[1], 16);
    EXPECT_EQ(d0.clip_max[0], 940);
    EXPECT_EQ(d0.clip_max[1], 240 * 256);
    const qlx_format_desc_t& w210 = p.out(3);
    EXPECT_EQ(w210.clip_max[2], 960);
    // A 10-bit sample still takes two bytes.
    EXPECT_EQ(w210.bpp[2][0], 2);
    // The half-way code has the target's layout.
    const qlx_format_desc_t& i108 = p.out(4);
    // The chroma is already interleaved at this point, while the luma plane waits for the last
    // stage.
    EXPECT_EQ(i108.plane_count, 2);
    EXPECT_EQ(i108.comp[1], COMP_UV);
    // The last description must equal the target's byte for byte, with its sizes and limits, not
    // just its code.
    EXPECT_EQ(std::memcmp(&p.out(5), &p.td, sizeof p.td), 0);

    // P010 -> W010: the half-way code has the planar layout it goes to.
    Plan q(QLX_FORMAT_P010, QLX_FORMAT_W010);
    ASSERT_EQ(q.status, 0);
    EXPECT_EQ(q.out(0).code, QLX_FORMAT_I107);
    EXPECT_EQ(q.out(0).plane_count, 3);
    // Plane 1 holds V in the planar layout, which is why the splitting stage lists its output
    // planes as {2, 1}, U first.
    EXPECT_EQ(q.out(0).comp[1], COMP_V);

    // HDR: the depth-up stages go to 16-bit full range.
    Options h;
    h.src_range = h.dst_range = SHORT;
    h.src_transfer = TRANSFER_SMPTE2084;
    h.dst_transfer = TRANSFER_ARIB_STD_B67;
    Plan r(QLX_FORMAT_W410, QLX_FORMAT_W410, h);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.stages[0], STAGE_DEPTH_UP);
    EXPECT_EQ(r.out(0).depth[0], 16);
    // The source is in short range, so this one stage changes both depth and range: 10-bit short
    // range becomes 0 to 65535.
    EXPECT_EQ(r.out(0).clip_max[0], 65535);
    EXPECT_EQ(r.out(0).bpp[0][0], 2);
    // ... and back down to the target's 10-bit short range at the end.
    const int last = r.count - 1;
    EXPECT_EQ(r.stages[last], STAGE_DEPTH_DOWN);
    EXPECT_EQ(r.out(last).code, QLX_FORMAT_W410);
    EXPECT_EQ(r.out(last).clip_max[2], 960);
}

// The source already has 16 bits, yet three depth stages appear: a depth stage also serves to
// change the range while the depth stays the same.
TEST(RoutePlanner, SixteenBitShortRangeIsExpandedBeforeHdr) {
    Options h;
    h.src_range = h.dst_range = SHORT;
    h.src_transfer = TRANSFER_SMPTE2084;
    h.dst_transfer = TRANSFER_ARIB_STD_B67;
    Plan r(QLX_FORMAT_W416, QLX_FORMAT_W416, h);
    ASSERT_EQ(r.status, 0);
    // Stays -1 when no HDR stage is planned, so the check below fails instead of reading the list
    // at a made-up position.
    int hdr = -1;
    for (int k = 0; k < r.count; ++k)
        if (r.stages[k] == STAGE_HDR) hdr = k;
    ASSERT_EQ(hdr, 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(r.stages[k], STAGE_DEPTH_UP) << k;
        // Stage k handles plane k, so each description is checked at the plane that its stage has
        // just finished.
        EXPECT_EQ(r.out(k).depth[k], 16);
        EXPECT_EQ(r.out(k).clip_min[k], 0);
        EXPECT_EQ(r.out(k).clip_max[k], 65535);
    }
    // Full-range 16-bit planes go to the HDR stage as they are.
    h.src_range = h.dst_range = FULL;
    Plan f(QLX_FORMAT_W416, QLX_FORMAT_W416, h);
    ASSERT_EQ(f.status, 0);
    ASSERT_EQ(f.count, 1);
    EXPECT_EQ(f.stages[0], STAGE_HDR);
}

// Both kinds of limited range must be expanded before the colour stage into XYZ. The depth stays
// at 8 bits, so the code after each depth stage is YV24 and never MIXED.
TEST(RoutePlanner, SourcesNotInFullRangeReachXyzInFullRange) {
    for (int32_t range : {SHORT, SHORT_NON_CLIPPED}) {
        Options o;
        o.src_range = range;
        // Planar: three depth stages to full range in YUV, then the colour stage.
        Plan p(QLX_FORMAT_YV24, QLX_FORMAT_PLXYZ8, o);
        expect_stages(p, {P(DU, 0, QLX_FORMAT_YV24), P(DU, 1, QLX_FORMAT_YV24), P(DU, 2, QLX_FORMAT_YV24),
                          C(QLX_FORMAT_PLXYZ8, {0, 1, 2}, {0, 1, 2})});
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(p.out(2).clip_min[j], 0);
            EXPECT_EQ(p.out(2).clip_max[j], 255);
        }
    }
    // Packed: out of the source layout in its own model, then the same.
    Options v;
    v.src_range = SHORT;
    Plan q(QLX_FORMAT_VUYA, QLX_FORMAT_PLXYZ8, v);
    ASSERT_EQ(q.status, 0);
    // One stage to unpack, three to expand the range and at least one to reach XYZ.
    ASSERT_GE(q.count, 5);
    EXPECT_EQ(q.stages[0], STAGE_COLOR);
    // The unpacked planes must still be YUV, because the range is expanded in that model before
    // the change to XYZ.
    EXPECT_EQ(q.out(0).model, QLX_MODEL_YUV);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(q.stages[k], STAGE_DEPTH_UP) << k;
    EXPECT_EQ(q.out(3).clip_min[0], 0);
    EXPECT_EQ(q.stages[q.count - 1], STAGE_COLOR);
    EXPECT_EQ(q.out(q.count - 1).code, QLX_FORMAT_PLXYZ8);
    // A deeper target: the planes go up to its depth once.
    Plan w(QLX_FORMAT_YV24, QLX_FORMAT_PLXYZ12, v);
    ASSERT_EQ(w.status, 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(w.stages[k], STAGE_DEPTH_UP) << k;
        // One stage per plane covers both the step from 8 to 12 bits and the change to full range;
        // there is no separate pass for the range.
        EXPECT_EQ(w.out(k).depth[k], 12);
    }
    EXPECT_EQ(w.stages[3], STAGE_COLOR);
    // A full-range source keeps its route: one colour stage.
    Plan b(QLX_FORMAT_YV24, QLX_FORMAT_PLXYZ8);
    expect_stages(b, {C(QLX_FORMAT_PLXYZ8, {0, 1, 2}, {0, 1, 2})});
}

TEST(RoutePlanner, ChooseIntermediate) {
    qlx_plan_request_t req{};
    req.table = full_table();
    // Wraps one call and returns the chosen code, or -1 when the choice is refused. Both
    // descriptions are made afresh each time, because the call overwrites the second one.
    auto choose = [&](int32_t cur_code, int32_t target, int32_t wanted, int32_t change, int32_t hdr,
                      int32_t* status = nullptr) {
        qlx_format_desc_t cur, out;
        qlx_describe_format(&cur, cur_code, FULL);
        qlx_describe_format(&out, target, FULL);
        // The description passed as out goes in as the target and comes back as the chosen layout.
        const int32_t st = qlx_choose_intermediate(req, &out, &cur, wanted, change, hdr);
        if (status) *status = st;
        return st == 0 ? out.code : -1;
    };
    // Y410 has no entry into planar RGB: the YUV layout instead.
    EXPECT_EQ(choose(QLX_FORMAT_Y410, QLX_FORMAT_R30P, QLX_MODEL_RGB, 1, 0), QLX_FORMAT_W410);
    // Keep-model flag 0 ignores the wanted model.
    EXPECT_EQ(choose(QLX_FORMAT_BGR3, QLX_FORMAT_BGR3, QLX_MODEL_YUV, 0, 0), QLX_FORMAT_R24P);
    // The alpha layout only when both sides carry alpha.
    EXPECT_EQ(choose(QLX_FORMAT_VUYA, QLX_FORMAT_BGRA, QLX_MODEL_YUV, 1, 0), QLX_FORMAT_PLYUVA8);
    // The result keeps the full chroma resolution of VUYA and does not follow the 4:2:0 target.
    EXPECT_EQ(choose(QLX_FORMAT_VUYA, QLX_FORMAT_YV12, QLX_MODEL_YUV, 1, 0), QLX_FORMAT_YV24);
    // XYZ12 to RGB falls back to planar XYZ.
    EXPECT_EQ(choose(QLX_FORMAT_XYZ12, QLX_FORMAT_BGRA, QLX_MODEL_RGB, 1, 0), QLX_FORMAT_PLXYZ12);
    // Floating point: the target's depth class, 16 with HDR.
    EXPECT_EQ(choose(QLX_FORMAT_BGRA32F, QLX_FORMAT_R30P, QLX_MODEL_RGB, 1, 0), QLX_FORMAT_R30P);
    // (no entry from BGRA32F into W416: the planar RGB layout instead)
    EXPECT_EQ(choose(QLX_FORMAT_BGRA32F, QLX_FORMAT_R30P, QLX_MODEL_YUV, 1, 1), QLX_FORMAT_R48P);
    // Subsampled layouts by their subsampling and depth.
    EXPECT_EQ(choose(QLX_FORMAT_V210, QLX_FORMAT_BGRA, QLX_MODEL_RGB, 1, 0), QLX_FORMAT_W210);
    // RGB is wanted here as well, but a subsampled source gets a YUV layout with its own
    // subsampling and depth.
    EXPECT_EQ(choose(QLX_FORMAT_P016, QLX_FORMAT_BGRA, QLX_MODEL_RGB, 1, 0), QLX_FORMAT_W016);
    EXPECT_EQ(choose(QLX_FORMAT_CLJR, QLX_FORMAT_YUY2, QLX_MODEL_YUV, 0, 0), QLX_FORMAT_411P);
    EXPECT_EQ(choose(QLX_FORMAT_Y211, QLX_FORMAT_YUY2, QLX_MODEL_YUV, 0, 0), QLX_FORMAT_211P);
    // 4 x 4 chroma has no planar intermediate.
    int32_t st = 0;
    EXPECT_EQ(choose(QLX_FORMAT_YVU9, QLX_FORMAT_YUY2, QLX_MODEL_YUV, 0, 0, &st), -1);
    EXPECT_EQ(st, QLX_STATUS_NOT_SUPPORTED);

    // A depth class without a planar layout is refused, not left undescribed.
    qlx_format_desc_t cur, out;
    qlx_describe_format(&cur, QLX_FORMAT_YUY2, FULL);
    qlx_describe_format(&out, QLX_FORMAT_YUY2, FULL);
    // Changing plane 0 alone is enough to make the source unsupported, so the depth class is taken
    // from that plane.
    cur.depth[0] = 4;
    EXPECT_EQ(qlx_choose_intermediate(req, &out, &cur, QLX_MODEL_YUV, 0, 0), QLX_STATUS_NOT_SUPPORTED);
    // A refusal leaves the target's code in place.
    EXPECT_EQ(out.code, QLX_FORMAT_YUY2);
    qlx_describe_format(&cur, QLX_FORMAT_BGR3, FULL);
    cur.depth[0] = 17;
    EXPECT_EQ(qlx_choose_intermediate(req, &out, &cur, QLX_MODEL_RGB, 0, 0), QLX_STATUS_NOT_SUPPORTED);
}

TEST(RoutePlanner, ColorPlaneMaps) {
    struct M {
        int32_t in, out;
        std::vector<int32_t> map_in, map_out;
    };
    // The maps list only the planes a colour stage touches. Going to BGR3, the alpha plane 3 of
    // PLYUVA8 is left out because the target has none. Between planar and semi-planar layouts only
    // chroma is listed, and its order gives the interleaving: {1, 2} for NV21 puts V first.
    const M cases[] = {
        {QLX_FORMAT_YV24, QLX_FORMAT_R24P, {0, 1, 2}, {0, 1, 2}},
        {QLX_FORMAT_PLYUVA8, QLX_FORMAT_PLRGBA8, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {QLX_FORMAT_YV24, QLX_FORMAT_BGRA, {0, 1, 2}, {0}},
        {QLX_FORMAT_PLYUVA8, QLX_FORMAT_BGRA, {0, 1, 2, 3}, {0}},
        {QLX_FORMAT_PLYUVA8, QLX_FORMAT_BGR3, {0, 1, 2}, {0}},
        {QLX_FORMAT_VUYA, QLX_FORMAT_YV24, {0}, {0, 1, 2}},
        {QLX_FORMAT_BGRA, QLX_FORMAT_PLYUVA8, {0}, {0, 1, 2, 3}},
        {QLX_FORMAT_XYZ8, QLX_FORMAT_PLXYZ8, {0}, {0, 1, 2}},
        {QLX_FORMAT_YV12, QLX_FORMAT_NV21, {1, 2}, {1}},
        {QLX_FORMAT_NV24, QLX_FORMAT_YV24, {1}, {2, 1}},
        {QLX_FORMAT_VUYA, QLX_FORMAT_BGRA, {0}, {0}},
        {QLX_FORMAT_P016, QLX_FORMAT_P016, {0}, {0}},
    };
    for (const M& m : cases) {
        qlx_format_desc_t a, b;
        qlx_describe_format(&a, m.in, FULL);
        qlx_describe_format(&b, m.out, FULL);
        int32_t mi[4], mo[4];
        // Fills the arrays with a positive pattern, so that an entry the function fails to write
        // cannot pass for -1.
        std::memset(mi, 0x11, sizeof mi);
        std::memset(mo, 0x11, sizeof mo);
        qlx_map_color_planes(mi, mo, &a, &b);
        EXPECT_EQ(maps(mi), maps(m.map_in)) << m.in << " -> " << m.out;
        EXPECT_EQ(maps(mo), maps(m.map_out)) << m.in << " -> " << m.out;
        // maps() stops at the first negative entry, so the unused entries after it need a check of
        // their own.
        for (size_t i = m.map_in.size(); i < 4; ++i) EXPECT_EQ(mi[i], -1);
        for (size_t i = m.map_out.size(); i < 4; ++i) EXPECT_EQ(mo[i], -1);
    }
}
