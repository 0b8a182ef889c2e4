// The colour-stage builder: the description it takes from a plan, the
// max-code records of the same-model stages, the record writers by model
// pair and the failures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "colorimetry/color_stage.h"
#include "core/planning/row_drivers.h"
#include "kernels/repack/max_code_params.h"
#include "support/recording_callbacks.h"

using namespace qlx;
using qlx_test::RecordingCallbacks;

namespace {

// A one-stage route between two formats with the colour planes of both, as
// the slice plan builder hands it to the builder.
struct StageSetup {
    qlx_route_t route{};
    qlx_frame_s source{}, target{};
    qlx_config_s config{};
    qlx_plan_input_t input{};
    qlx_kernel_entry_t entry{};
    // The context and input hold pointers into this same object, so a setup must stay where it was
    // built. A copy would still point at the members of the original.
    qlx_stage_build_ctx_t ctx{};

    StageSetup(int32_t from, int32_t to, int32_t in_planes, int32_t out_planes, uint32_t flags = 0) {
        EXPECT_EQ(qlx_describe_format(&route.descs[0], from, FULL), 0);
        EXPECT_EQ(qlx_describe_format(&route.descs[1], to, FULL), 0);
        // Plane counts enter the setup only through these maps: used slots hold their own index
        // and the rest hold -1. With in_planes 1 the input map is 0, -1, -1, -1, which the tests
        // expect to come out as src_planes 1.
        for (int i = 0; i < 4; ++i) {
            route.map_in[0][i] = i < in_planes ? i : -1;
            route.map_out[0][i] = i < out_planes ? i : -1;
        }
        config.srgb_companding = 1;
        config.reference_white_index = 1;
        config.reference_white_custom = 50.0f;
        input.route = &route;
        input.source = &source;
        input.target = &target;
        input.config_flags = flags;
        input.config = &config;
        ctx.input = &input;
        ctx.route = &route;
        ctx.route_index = 0;
        ctx.in_desc = &route.descs[0];
        ctx.out_desc = &route.descs[1];
    }
    // The description with the entry and the variant the plan builder
    // decides for a colour stage of this setup.
    qlx_color_conv_t conv() const {
        // Works on a copy of the context so that the method can stay const. Everything else is
        // read at the time of the call, so a test may change a descriptor or the entry and call
        // this again to get a fresh description.
        qlx_stage_build_ctx_t c = ctx;
        c.entry = &entry;
        c.use_float = qlx_stage_uses_float(STAGE_COLOR, input.config_flags, &entry) ? 1 : 0;
        // Left uninitialised on purpose of the check: any field a test compares, such as the null
        // table pointers, has to be written by the fill call itself.
        qlx_color_conv_t out;
        qlx_fill_color_conv(&out, &c);
        return out;
    }
};

// A stage record released with the callbacks it was built with.
struct BuiltStage {
    RecordingCallbacks rec;
    qlx_stage_t stage{};
    int32_t status = -1;
    // The description is taken by value because the builder receives a non-const pointer to it, so
    // any change made while building stays in this copy. The default of 0 for fail_at lets every
    // allocation succeed, and a null writer table is enough for same-model stages.
    BuiltStage(qlx_color_conv_t conv, const qlx_color_writer_table_t* writers = nullptr, long fail_at = 0) {
        rec.fail_at = fail_at;
        status = qlx_build_color_stage(&stage, rec.callbacks()->allocate, rec.callbacks()->user_data, &conv, nullptr,
                                       writers);
    }
    // Runs after failed builds too, so each test that makes a BuiltStage also checks that a partly
    // built stage can be released and that allocations and deallocations balance.
    ~BuiltStage() {
        qlx_stage_release(&stage, rec.callbacks()->deallocate, rec.callbacks()->user_data);
        EXPECT_EQ(rec.allocations, rec.deallocations);
    }
    template <class T>
    T at(const qlx_row_job_t& job, int byte) const {
        // Copying the bytes allows a read at any byte offset and as any plain type, without
        // breaking alignment or aliasing rules. The caller must keep byte plus sizeof(T) within
        // ctx_size.
        T v;
        std::memcpy(&v, static_cast<const uint8_t*>(job.ctx) + byte, sizeof v);
        return v;
    }
};

// A multiple of 32 has its low five bits clear: an address ending in 0x40 passes, while one ending
// in 0x50 leaves 0x10 and fails.
bool aligned32(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 31u) == 0; }

}  // namespace

TEST(ColorStageDescription, TakesModelsPlanesLimitsAndSettingsFromThePlan) {
    // The counts 1 and 2 differ from the formats' own totals, two planes for NV12 and three for
    // YV12, which shows that they come from the route maps. The flag set here has nothing to do
    // with floating point, so use_float must stay 0.
    StageSetup s(QLX_FORMAT_NV12, QLX_FORMAT_YV12, 1, 2, CONFIG_FLAG_DISABLE_SSE4);
    qlx_color_conv_t c = s.conv();
    EXPECT_EQ(c.src_model, QLX_MODEL_YUV);
    EXPECT_EQ(c.dst_model, QLX_MODEL_YUV);
    EXPECT_EQ(c.src_planes, 1);
    EXPECT_EQ(c.dst_planes, 2);
    EXPECT_EQ(c.src_format, QLX_FORMAT_NV12);
    EXPECT_EQ(c.dst_format, QLX_FORMAT_YV12);
    EXPECT_EQ(c.src_frame, &s.source);
    EXPECT_EQ(c.tgt_frame, &s.target);
    EXPECT_EQ(c.use_float, 0);
    EXPECT_EQ(c.depth, 8);
    EXPECT_EQ(c.srgb_companding, 1);
    EXPECT_EQ(c.ref_luminance_set, 1);
    EXPECT_EQ(c.ref_luminance, 50.0f);
    for (void* p : c.luts) EXPECT_EQ(p, nullptr);

    // Short range: the limits are the clipping limits of each side.
    ASSERT_EQ(qlx_describe_format(&s.route.descs[0], QLX_FORMAT_W210, SHORT), 0);
    // The descriptors are rewritten in place; the context still points at them, so the next conv()
    // sees the new formats and ranges.
    ASSERT_EQ(qlx_describe_format(&s.route.descs[1], QLX_FORMAT_W216, SHORT_NON_CLIPPED), 0);
    c = s.conv();
    EXPECT_EQ(c.depth, 16);
    // These are the 8-bit limited-range bounds scaled to 10 bits: 16 * 4 = 64, 235 * 4 = 940 for
    // the first channel and 240 * 4 = 960 for the second. The non-clipped 16-bit output instead
    // spans 0 to 65535.
    EXPECT_EQ(c.in_min[0], 64);
    EXPECT_EQ(c.in_max[0], 940);
    EXPECT_EQ(c.in_max[1], 960);
    EXPECT_EQ(c.int_min[0], 0);
    EXPECT_EQ(c.int_max[0], 65535);
}

TEST(ColorStageDescription, FloatVariantFromTheFlagOrAFloatOnlyEntry) {
    StageSetup plain(QLX_FORMAT_YV24, QLX_FORMAT_BGRA, 3, 1);
    EXPECT_EQ(plain.conv().use_float, 0);
    StageSetup flagged(QLX_FORMAT_YV24, QLX_FORMAT_BGRA, 3, 1, CONFIG_FLAG_FLOATING_POINT);
    EXPECT_EQ(flagged.conv().use_float, 1);
    StageSetup float_only(QLX_FORMAT_YV24, QLX_FORMAT_BGRA32F, 3, 1);
    // Set after construction and without any config flag, so the entry alone must switch the stage
    // to floating point.
    float_only.entry.float_only = 1;
    const qlx_color_conv_t c = float_only.conv();
    EXPECT_EQ(c.use_float, 1);
    EXPECT_EQ(c.depth, 8);  // a floating-point output: the input's depth
}

// Same-model stages get the maximum code of the integer side: as a float
// and as an integer in the first lane for YUV, as an integer and as four
// floats for RGB.
TEST(ColorStage, MaxCodeRecordsOfSameModelStages) {
    struct Case {
        int32_t from, to, a, b;
        bool yuv;
        int32_t code;
    };
    // The code is 2^bits - 1 of the integer side, whichever side that is: 10 bits give 1023, 12
    // give 4095, 16 give 65535. The last row has integers on both sides, 8 bits each.
    const Case cases[] = {
        {QLX_FORMAT_VUYA32F, QLX_FORMAT_Y410, 1, 1, true, 1023},
        {QLX_FORMAT_W412, QLX_FORMAT_VUYA32F, 3, 1, true, 4095},
        {QLX_FORMAT_BGRA32F, QLX_FORMAT_R48P, 1, 3, false, 65535},
        {QLX_FORMAT_R24P, QLX_FORMAT_BGRA32F, 3, 1, false, 255},
        {QLX_FORMAT_NV12, QLX_FORMAT_YV12, 1, 2, true, 255},
    };
    for (const Case& k : cases) {
        // Folds both format values into one number, so that a failure message tells which row of
        // the table was running.
        SCOPED_TRACE(k.from * 109 + k.to);
        StageSetup s(k.from, k.to, k.a, k.b);
        BuiltStage st(s.conv());
        ASSERT_EQ(st.status, QLX_STATUS_OK);
        const qlx_row_job_t& c = st.stage.scalar_job;
        const qlx_row_job_t& v = st.stage.simd_job;
        ASSERT_NE(c.ctx, nullptr);
        ASSERT_NE(v.ctx, nullptr);
        EXPECT_NE(c.ctx, v.ctx);
        EXPECT_TRUE(aligned32(c.ctx) && aligned32(v.ctx));
        // The scalar record is a single 4-byte value, while the SIMD block holds four 4-byte
        // lanes.
        EXPECT_EQ(c.ctx_size, 4);
        EXPECT_EQ(v.ctx_size, 16);
        if (k.yuv) {
            EXPECT_EQ(st.at<float>(c, 0), float(k.code));
            EXPECT_EQ(st.at<int32_t>(v, 0), k.code);
            // Only the first lane carries the code for YUV, so bytes 4 to 15 must remain zero.
            for (int b = 4; b < 16; ++b) EXPECT_EQ(st.at<uint8_t>(v, b), 0) << b;
        } else {
            EXPECT_EQ(st.at<int32_t>(c, 0), k.code);
            for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(st.at<float>(v, 4 * lane), float(k.code));
        }
        EXPECT_EQ(st.rec.allocations, 3);  // cycle, record, block
    }
}

TEST(ColorStage, DriverAndSteppersByPlaneCounts) {
    struct Case {
        int32_t a, b;
        qlx_row_driver_fn driver;
    };
    // Driver names cover only 1, 3 and 4 planes, so a count of 2 shares the driver for 3: 1 to 2
    // runs 1_3, and 2 to 3 runs 3_3.
    const Case cases[] = {{1, 1, qlx_run_rows_1_1}, {1, 2, qlx_run_rows_1_3}, {1, 4, qlx_run_rows_1_4},
                          {3, 1, qlx_run_rows_3_1}, {4, 1, qlx_run_rows_4_1}, {2, 3, qlx_run_rows_3_3},
                          {4, 4, qlx_run_rows_4_4}};
    for (const Case& k : cases) {
        // Both formats are RGB, so no writer is needed, and the plane counts are varied freely
        // without matching the formats.
        StageSetup s(QLX_FORMAT_R24P, QLX_FORMAT_BGRA, k.a, k.b);
        BuiltStage st(s.conv());
        ASSERT_EQ(st.status, QLX_STATUS_OK);
        const qlx_stage_t& g = st.stage;
        EXPECT_EQ(g.row_driver, k.driver) << k.a << " " << k.b;
        EXPECT_EQ(g.input_count, k.a);
        EXPECT_EQ(g.output_count, k.b);
        // The single-row stepper is chosen for one plane only; from two planes up the general one
        // is used, independently for input and output.
        EXPECT_EQ(g.output_stepper, k.b < 2 ? qlx_step_output_rows_1 : qlx_step_output_rows_n);
        EXPECT_EQ(g.input_stepper, k.a < 2 ? qlx_step_input_rows_1 : qlx_step_input_rows_n);
        EXPECT_EQ(g.window_rows, 1);
        EXPECT_EQ(g.rows_produced, 1);
        ASSERT_NE(g.cycle, nullptr);
        EXPECT_EQ(g.cycle[0].rows, 1);
    }
}

TEST(ColorStage, LayoutChangesBetweenXyzFormatsHaveNoRecord) {
    StageSetup s(QLX_FORMAT_XYZ12, QLX_FORMAT_PLXYZ12, 1, 3);
    BuiltStage st(s.conv());
    ASSERT_EQ(st.status, QLX_STATUS_OK);
    EXPECT_EQ(st.stage.scalar_job.ctx, nullptr);
    EXPECT_EQ(st.stage.simd_job.ctx, nullptr);
    EXPECT_EQ(st.rec.allocations, 1);  // the cycle
}

// A cross-model pair runs only once its writer is registered; the writer
// gets zeroed blocks of its sizes, the SIMD block of the stage's variant.
namespace {
struct WriterLog {
    std::vector<uint8_t> record, simd;
    bool simd_null = false;
    int calls = 0;
};
// Global because the writer callback has no user-data argument through which a test could pass its
// own log.
WriterLog g_log;
constexpr int32_t kRecord = 96, kFix = 368, kFlt = 240;
void logging_write(const qlx_color_conv_t*, void* record, void* simd) {
    ++g_log.calls;
    // The record is copied before the marker bytes are written below, so the log shows the block
    // exactly as the builder handed it over.
    g_log.record.assign(static_cast<uint8_t*>(record), static_cast<uint8_t*>(record) + kRecord);
    g_log.simd_null = simd == nullptr;
    if (simd) std::memset(simd, 0x77, 16);
    std::memset(record, 0x55, 4);
}
int32_t failing_prepare(qlx_color_conv_t*, qlx_stage_resources_t*, qlx_allocate_fn, void*) { return QLX_STATUS_OUT_OF_MEMORY; }
}  // namespace

TEST(ColorStage, CrossModelPairsNeedTheirWriter) {
    qlx_color_writer_table_t writers{};
    StageSetup s(QLX_FORMAT_BGRA, QLX_FORMAT_YV24, 1, 3, CONFIG_FLAG_FLOATING_POINT);
    {
        // An empty table must refuse the pair and leave both job contexts null, so nothing half
        // built can be run.
        BuiltStage st(s.conv(), &writers);
        EXPECT_EQ(st.status, QLX_STATUS_NOT_SUPPORTED);
        EXPECT_EQ(st.stage.scalar_job.ctx, nullptr);
        EXPECT_EQ(st.stage.simd_job.ctx, nullptr);
    }
    qlx_register_color_writer(&writers, QLX_MODEL_RGB, QLX_MODEL_YUV, {1, kRecord, kFix, kFlt, nullptr, logging_write});
    for (const bool flt : {true, false}) {
        // Cleared for each variant; otherwise the second pass would count two calls.
        g_log = {};
        StageSetup v(QLX_FORMAT_BGRA, QLX_FORMAT_YV24, 1, 3, flt ? CONFIG_FLAG_FLOATING_POINT : 0);
        BuiltStage st(v.conv(), &writers);
        ASSERT_EQ(st.status, QLX_STATUS_OK);
        EXPECT_EQ(g_log.calls, 1);
        EXPECT_EQ(g_log.record, std::vector<uint8_t>(kRecord, 0));
        EXPECT_FALSE(g_log.simd_null);
        EXPECT_EQ(st.stage.scalar_job.ctx_size, kRecord);
        EXPECT_EQ(st.stage.simd_job.ctx_size, flt ? kFlt : kFix);
        EXPECT_EQ(st.at<uint8_t>(st.stage.scalar_job, 0), 0x55);
        EXPECT_EQ(st.at<uint8_t>(st.stage.simd_job, 0), 0x77);
        // The writer marks only the first 16 bytes, so the last byte, at offset 239 for float or
        // 367 for fixed, must still be zero. This also confirms that the block really has the size
        // of the chosen variant.
        EXPECT_EQ(st.at<uint8_t>(st.stage.simd_job, (flt ? kFlt : kFix) - 1), 0);
        EXPECT_EQ(st.rec.allocations, 3);
    }
    // The writer's own preparation may fail.
    qlx_register_color_writer(&writers, QLX_MODEL_RGB, QLX_MODEL_YUV,
                              {1, kRecord, kFix, kFlt, failing_prepare, logging_write});
    // Registering the same pair again replaces the earlier writer, and the status returned by its
    // preparation is passed on unchanged as the build status.
    BuiltStage st(s.conv(), &writers);
    EXPECT_EQ(st.status, QLX_STATUS_OUT_OF_MEMORY);
}

TEST(ColorStage, RefusesWhatCannotRun) {
    StageSetup s(QLX_FORMAT_R24P, QLX_FORMAT_BGRA, 3, 1);
    // The description is taken afresh before each case, so exactly one field is wrong at a time:
    // no input planes, then five output planes where a route has four slots, then an output model
    // of 3 against an RGB input.
    qlx_color_conv_t c = s.conv();
    c.src_planes = 0;
    EXPECT_EQ(BuiltStage(c).status, QLX_STATUS_NOT_SUPPORTED);
    c = s.conv();
    c.dst_planes = 5;
    EXPECT_EQ(BuiltStage(c).status, QLX_STATUS_NOT_SUPPORTED);
    c = s.conv();
    c.dst_model = 3;
    EXPECT_EQ(BuiltStage(c).status, QLX_STATUS_NOT_SUPPORTED);
}

// Every allocation of the stage may fail; what was allocated is released
// with the stage.
TEST(ColorStage, AllocationFailures) {
    StageSetup s(QLX_FORMAT_BGRA32F, QLX_FORMAT_R30P, 1, 3);
    for (long k = 1; k <= 3; ++k) {
        BuiltStage st(s.conv(), nullptr, k);
        EXPECT_EQ(st.status, QLX_STATUS_OUT_OF_MEMORY) << k;
    }
    // Failing the fourth allocation has no effect because a build makes only three, so success
    // here also shows that the loop above covered them all.
    BuiltStage st(s.conv(), nullptr, 4);
    EXPECT_EQ(st.status, QLX_STATUS_OK);
}
