// The plane matrix stage's builder: the stage it sets up, its two blocks
// from the host's callbacks, its request from two descriptions, and
// allocation failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "colorimetry/matrix3_stage.h"
#include "core/planning/row_drivers.h"
#include "support/recording_callbacks.h"
#include "tests/colorimetry/matrix3_fixtures.h"

using namespace qlx;
using namespace qlx_matrix3_test;

namespace {

// The host's callbacks, counting allocations (and failing the n-th).
struct Host {
    qlx_test::RecordingCallbacks rec;
    // With fail_at at 0 the builds here are expected to succeed; n counts from 1.
    explicit Host(long fail_at = 0) { rec.fail_at = fail_at; }
    int32_t build(qlx_stage_t* st, const qlx_matrix3_req_t& req) {
        return qlx_build_matrix_stage(st, rec.callbacks()->allocate, rec.callbacks()->user_data, &req);
    }
    void release(qlx_stage_t* st) { qlx_stage_release(st, rec.callbacks()->deallocate, rec.callbacks()->user_data); }
    // Blocks still held; 0 after release() means that each allocation was given back.
    long live() const { return rec.allocations - rec.deallocations; }
};

// Builds the same YUV request in fixed and float form, each with a new Host so that the counts
// start at zero.
TEST(Matrix3Stage, BuildsThreePlanesWithBothBlocks) {
    const qlx_frame_s s = frame(COLOR_PRIMARIES_SMPTE170M, MATRIX_SMPTE170M), t = frame(COLOR_PRIMARIES_BT709, MATRIX_BT709);
    for (bool flt : {false, true}) {
        const qlx_matrix3_req_t req = request(QLX_MODEL_YUV, s, t, 8, flt, kYvu);
        Host host;
        qlx_stage_t st{};
        ASSERT_EQ(host.build(&st, req), QLX_STATUS_OK);
        EXPECT_EQ(st.row_driver, &qlx_run_rows_arrays);
        EXPECT_EQ(st.output_stepper, &qlx_step_output_rows_n);
        EXPECT_EQ(st.input_stepper, &qlx_step_input_rows_n);
        EXPECT_EQ(st.input_count, 3);
        EXPECT_EQ(st.output_count, 3);
        EXPECT_EQ(st.rows_per_step, 1);
        for (const qlx_row_job_t* j : {&st.scalar_job, &st.simd_job}) {
            // 1612 is where the record's copy of the fixed form ends: offset 700 plus 912 bytes.
            // Both jobs use that size, whichever form is built.
            EXPECT_EQ(j->ctx_size, 1612);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(j->ctx) % 32, 0u);
        }
        // The scalar job reads the record and the SIMD job the block, so sharing one buffer would
        // make the comparisons below meaningless.
        ASSERT_NE(st.scalar_job.ctx, st.simd_job.ctx);
        // Both blocks hold what the parameter fill writes into zeroed ones.
        std::vector<uint8_t> rec(1612, 0), block(1612, 0);
        // The fill leaves the unused form untouched, so comparing all 1612 bytes also shows that
        // the builder hands it zeroed memory.
        qlx_matrix3_params(reinterpret_cast<qlx_matrix3_params_t*>(rec.data()),
                           reinterpret_cast<qlx_matrix3_simd_t*>(block.data()), &req);
        EXPECT_EQ(std::memcmp(st.scalar_job.ctx, rec.data(), 1612), 0);
        EXPECT_EQ(std::memcmp(st.simd_job.ctx, block.data(), 1612), 0);
        host.release(&st);
        EXPECT_EQ(host.live(), 0);
    }
}

// A first build that succeeds counts the allocation attempts; the loop then fails each of them in
// turn.
TEST(Matrix3Stage, AllocationFailuresLeakNothing) {
    const qlx_frame_s s = frame(COLOR_PRIMARIES_BT2020, MATRIX_BT2020_NCL), t = frame(COLOR_PRIMARIES_BT709, MATRIX_BT709);
    const qlx_matrix3_req_t req = request(QLX_MODEL_RGB, s, t, 16, false, kRgb, false);
    long calls = 0;
    {
        Host host;
        qlx_stage_t st{};
        ASSERT_EQ(host.build(&st, req), QLX_STATUS_OK);
        // Read before the release, while the count covers the build alone.
        calls = host.rec.attempts;
        host.release(&st);
    }
    // The record and the block need at least two; this also keeps the loop below from passing
    // without a single run.
    ASSERT_GE(calls, 2);
    for (long n = 1; n <= calls; ++n) {
        Host host(n);
        qlx_stage_t st{};
        EXPECT_EQ(host.build(&st, req), QLX_STATUS_OUT_OF_MEMORY) << n;
        // Release runs after a failed build too, so it has to cope with a partly built stage. The
        // zeroed st gives it a defined start even when the first allocation fails.
        host.release(&st);
        EXPECT_EQ(host.live(), 0) << n;
    }
}

// The request takes the source model, the working frames, depth and
// components of description k and the limits of description k + 1.
TEST(Matrix3Stage, RequestFromTheDescriptions) {
    qlx_format_desc_t in{}, out{};
    ASSERT_EQ(qlx_describe_format(&in, QLX_FORMAT_YV24, SHORT), 0);
    ASSERT_EQ(qlx_describe_format(&out, QLX_FORMAT_YV24, SHORT), 0);
    // Only this limit differs between the two descriptions, so taking minima from the input would
    // give 16 instead of 20 for plane 2.
    out.clip_min[2] = 20;  // the output's limits, not the input's
    const qlx_frame_s s = frame(COLOR_PRIMARIES_SMPTE170M, MATRIX_SMPTE170M), t = frame(COLOR_PRIMARIES_BT709, MATRIX_BT709);
    qlx_plan_input_t input{};
    input.source = &s;
    input.target = &t;
    qlx_stage_build_ctx_t ctx{};
    ctx.input = &input;
    ctx.in_desc = &in;
    ctx.out_desc = &out;
    ctx.use_float = 1;
    qlx_matrix3_req_t r;
    // A non-zero pattern makes a field that the fill forgets show up in the checks.
    std::memset(&r, 0x5A, sizeof r);
    qlx_fill_matrix_request(&r, &ctx);
    EXPECT_EQ(r.model, QLX_MODEL_YUV);
    EXPECT_EQ(r.src_frame, &s);
    EXPECT_EQ(r.tgt_frame, &t);
    EXPECT_EQ(r.depth, 8);
    EXPECT_EQ(r.use_float, 1);
    // Planes of YV24 run Y, V, U, so the 240 chroma maximum belongs to planes 1 and 2.
    const int32_t comps[3] = {COMP_Y, COMP_V, COMP_U}, lo[3] = {16, 16, 20}, hi[3] = {235, 240, 240};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.components[i], comps[i]) << i;
        EXPECT_EQ(r.minima[i], lo[i]) << i;
        EXPECT_EQ(r.maxima[i], hi[i]) << i;
    }
}

}  // namespace
