// Identity conversions through the plain-copy stage, run by the slice plan
// machinery without a converter handle.

#include <chrono>

#include "core/planning/copy_kernels.h"
#include "core/planning/row_drivers.h"
#include "tests/core/planning/plan_harness.h"

namespace qlx_plan_test {
namespace {

// The four combinations of the two flags, where 0 disables nothing. The slice-count test picks an
// entry by n % 4, so it relies on there being four.
constexpr uint32_t kTierMasks[] = {0u, CONFIG_FLAG_DISABLE_AVX2, CONFIG_FLAG_DISABLE_SSE4,
                                   CONFIG_FLAG_DISABLE_AVX2 | CONFIG_FLAG_DISABLE_SSE4};

struct CopyCase {
    int32_t code;
    uint32_t w, h;
    bool src_negative, dst_negative;
    uint32_t flags;
    int32_t slices;
};

// Builds and runs an identity copy; checks bytes, guards and allocations.
void run_identity(const CopyCase& c) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " " << c.w << "x" << c.h << " pitches "
                                    << (c.src_negative ? "-" : "+") << (c.dst_negative ? "-" : "+") << " flags "
                                    << c.flags << " slices " << c.slices);
    TestFrame src, dst;
    ASSERT_TRUE(src.make(c.code, c.w, c.h, c.src_negative, 24));
    ASSERT_TRUE(dst.make(c.code, c.w, c.h, c.dst_negative, 40));
    src.fill_random(uint32_t(c.code * 7919 + c.slices));
    // The source blocks are kept whole, so that a stray write into the source shows up after the
    // run.
    std::vector<uint8_t> before[4];
    for (int p = 0; p < src.desc.plane_count; ++p) before[p] = src.planes[p].block;
    Request rq;
    ASSERT_EQ(rq.plan(src, dst, c.flags, registered_table()), 0);
    ASSERT_EQ(rq.input.stage_count, 0);  // nothing to do but copies
    {
        PlanArray pa(c.slices);
        ASSERT_EQ(qlx_plan_slices(&rq.input, pa.plans, c.slices), 0);
        // Nothing but copies: the sink and one copy per plane.
        ASSERT_EQ(pa.plans[0].record_count, 1 + src.desc.plane_count);
        ASSERT_EQ(run_all(pa, src, dst), 0);
        for (int p = 0; p < src.desc.plane_count; ++p) EXPECT_TRUE(same_plane(src, dst, p)) << "plane " << p;
        EXPECT_EQ(dst.damaged(), 0);
        for (int p = 0; p < src.desc.plane_count; ++p) EXPECT_TRUE(src.planes[p].block == before[p]);
    }
    // The PlanArray has left its scope, so whatever the plans allocated must have been given back
    // by now.
    EXPECT_EQ(rq.alloc.live, 0);
}

std::vector<int32_t> all_codes() {
    std::vector<int32_t> v;
    for (int32_t c = 0; c < QLX_FORMAT_COUNT; ++c)
        if (c != QLX_FORMAT_NONE) v.push_back(c);
    return v;
}

TEST(CopyStage, IdentityOfEveryFormatEveryTierAndPitchSign) {
    const auto codes = all_codes();
    // A format added or dropped fails here first, so this number has to be kept in step with the
    // enumeration.
    ASSERT_EQ(codes.size(), 105u);
    for (int32_t code : codes) {
        uint32_t w = 37;
        ASSERT_TRUE(valid_size(code, w, 48)) << code;
        // signs 0 gives two positive pitches, 1 two negative ones, and 2 a negative source with a
        // positive target. The remaining pair, positive to negative, is reached in the slice-count
        // test, for instance at 3 slices.
        for (uint32_t flags : kTierMasks)
            for (int signs = 0; signs < 3; ++signs)
                for (int32_t slices : {1, 3})
                    run_identity({code, w, 48, signs >= 1, signs == 1, flags, slices});
    }
}

TEST(CopyStage, IdentityForEverySliceCount) {
    for (int32_t code : {QLX_FORMAT_BGRA, QLX_FORMAT_NV12, QLX_FORMAT_YVU9, QLX_FORMAT_V210, QLX_FORMAT_Y41P,
                         QLX_FORMAT_PLYUVA16, QLX_FORMAT_P016}) {
        uint32_t w = 45;
        ASSERT_TRUE(valid_size(code, w, 1024));
        for (int32_t n = 1; n <= QLX_MAX_SLICES; ++n) {
            // Takes 1 to 12, then the multiples of 29 and the maximum. The remainders of n vary
            // pitch signs and flags: n = 6 has both pitches negative and uses kTierMasks[2].
            if (n > 12 && n % 29 != 0 && n != QLX_MAX_SLICES) continue;
            run_identity({code, w, 1024, n % 2 == 0, n % 3 == 0, kTierMasks[n % 4], n});
        }
    }
}

TEST(CopyStage, SliceHeightsAreMultiplesOfEightAndTheLastTakesTheRest) {
    // 1080 / 4 is 270, which becomes 272, the next multiple of eight. Three such slices use 816
    // rows and leave 264 for the last.
    EXPECT_EQ(qlx_slice_height(1080, 4, 0), 272);
    EXPECT_EQ(qlx_slice_height(1080, 4, 1), 272);
    EXPECT_EQ(qlx_slice_height(1080, 4, 2), 272);
    EXPECT_EQ(qlx_slice_height(1080, 4, 3), 264);
    EXPECT_EQ(qlx_slice_height(1080, 1, 0), 1080);
    // 1025 / 128 is 8 with one row over: 127 slices of 8 rows use 1016, and the last takes 9.
    EXPECT_EQ(qlx_slice_height(1025, 128, 127), 1025 - 127 * 8);
    // First rows of the plans follow the heights.
    TestFrame src, dst;
    ASSERT_TRUE(src.make(QLX_FORMAT_YV12, 16, 1080, false));
    ASSERT_TRUE(dst.make(QLX_FORMAT_YV12, 16, 1080, false));
    Request rq;
    rq.set(src, dst, 0, registered_table());
    PlanArray pa(4);
    ASSERT_EQ(qlx_plan_slices(&rq.input, pa.plans, 4), 0);
    // These are running sums of the heights above. Each slice must start where the one before it
    // ended, or rows would be missed or copied twice.
    const int32_t first[4] = {0, 272, 544, 816};
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(pa.plans[s].run.first_row, first[s]);
        EXPECT_EQ(pa.plans[s].run.steps, s < 3 ? 272 : 264);
        // Chroma target buffers of the slice hold half its rows.
        EXPECT_EQ(pa.plans[s].slice_planes.target[1]->rows, (s < 3 ? 272 : 264) / 2);
        EXPECT_EQ(pa.plans[s].slice_planes.target_first_row[1], first[s] / 2);
    }
}

TEST(CopyStage, OneSliceIsBuiltOnce) {
    TestFrame src, dst;
    ASSERT_TRUE(src.make(QLX_FORMAT_NV12, 64, 32, false));
    ASSERT_TRUE(dst.make(QLX_FORMAT_NV12, 64, 32, false));
    Request rq;
    rq.set(src, dst, 0, registered_table());
    PlanArray pa(1);
    ASSERT_EQ(qlx_plan_slices(&rq.input, pa.plans, 1), 0);
    // The allocation count stands in for the number of builds: an extra trial build inside
    // qlx_plan_slices would push it above the count of the direct build below.
    const long after_one = rq.alloc.calls;
    EXPECT_EQ(pa.plans[0].run.steps, 32);
    EXPECT_EQ(pa.plans[0].run.first_row, 0);
    // Building the one slice directly costs exactly as many allocations.
    PlanArray pb(1);
    // pa is still alive, so the counter is reset to measure pb alone; 32 rows are the full frame
    // height.
    rq.alloc.calls = 0;
    ASSERT_EQ(qlx_build_slice_plan(&rq.input, pb.plans, 0, 0, 32), 0);
    EXPECT_EQ(rq.alloc.calls, after_one);
}

TEST(CopyStage, AddressesChangeWithoutReplanning) {
    TestFrame src, dst, src2, dst2;
    ASSERT_TRUE(src.make(QLX_FORMAT_YV12, 40, 32, false));
    ASSERT_TRUE(dst.make(QLX_FORMAT_YV12, 40, 32, true));
    ASSERT_TRUE(src2.make(QLX_FORMAT_YV12, 40, 32, false));
    ASSERT_TRUE(dst2.make(QLX_FORMAT_YV12, 40, 32, true));
    src.fill_random(1);
    src2.fill_random(2);
    Request rq;
    rq.set(src, dst, 0, registered_table());
    PlanArray pa(2);
    ASSERT_EQ(qlx_plan_slices(&rq.input, pa.plans, 2), 0);
    // Taken after planning and before the first run. The same plans then serve two pairs of frames
    // made alike, so only the plane addresses change between runs.
    const long calls = rq.alloc.calls;
    ASSERT_EQ(run_all(pa, src, dst), 0);
    ASSERT_EQ(run_all(pa, src2, dst2), 0);
    ASSERT_EQ(run_all(pa, src2, dst2), 0);
    EXPECT_EQ(rq.alloc.calls, calls);  // no allocation per call
    for (int p = 0; p < 3; ++p) {
        EXPECT_TRUE(same_plane(src, dst, p));
        EXPECT_TRUE(same_plane(src2, dst2, p));
    }
    // A frame with another pitch needs a new plan.
    TestFrame other;
    ASSERT_TRUE(other.make(QLX_FORMAT_YV12, 40, 32, false, 64));
    EXPECT_EQ(qlx_slice_plan_set_frames(&pa.plans[0], &other.frame, &dst.frame), QLX_STATUS_INVALID_ARGUMENT);
    qlx_frame_s missing = src.frame;
    // YV12 uses three planes, so a null third address is refused. The change is made in a copy of
    // the frame, and src keeps its pointers.
    missing.planes[2] = nullptr;
    EXPECT_EQ(qlx_slice_plan_set_frames(&pa.plans[0], &missing, &dst.frame), QLX_STATUS_INVALID_ARGUMENT);
}

TEST(CopyStage, AlphaPlaneLeftToTheDriverWhenTheSourceHasNone) {
    TestFrame src, dst;
    ASSERT_TRUE(src.make(QLX_FORMAT_YV24, 20, 16, false));
    ASSERT_TRUE(dst.make(QLX_FORMAT_PLYUVA8, 20, 16, false));
    src.fill_random(3);
    Request rq;
    rq.set(src, dst, 0, registered_table());
    PlanArray pa(1);
    ASSERT_EQ(qlx_plan_slices(&rq.input, pa.plans, 1), 0);
    EXPECT_EQ(pa.plans[0].record_count, 4);  // sink and Y, V, U
    ASSERT_EQ(run_all(pa, src, dst), 0);
    for (int p = 0; p < 3; ++p) EXPECT_TRUE(same_plane(src, dst, p));
    // The fourth target plane must still hold its guard value in every row byte, because the plan
    // writes just the three planes that the source can supply.
    for (int32_t r = 0; r < dst.planes[3].rows; ++r)
        for (int64_t x = 0; x < dst.planes[3].row_bytes; ++x) ASSERT_EQ(dst.planes[3].row(r)[x], kGuard);
}

TEST(CopyStage, WidthSeventeenOfTwoBytesCopiesThirtyFourBytesInEveryTier) {
    for (uint32_t flags : kTierMasks) {
        TestFrame src, dst;
        ASSERT_TRUE(src.make(QLX_FORMAT_Y16, 17, 8, false, 7));
        ASSERT_TRUE(dst.make(QLX_FORMAT_Y16, 17, 8, false, 9));
        src.fill_random(4);
        Request rq;
        rq.set(src, dst, flags, registered_table());
        PlanArray pa(1);
        ASSERT_EQ(qlx_plan_slices(&rq.input, pa.plans, 1), 0);
        // Record 0 is the sink, so the copy of the single plane is record 1. 17 samples of 2 bytes
        // make 34 bytes, and how the two jobs share them is left open.
        const qlx_stage_t& copy = pa.plans[0].records[1];
        EXPECT_EQ(copy.simd_job.count + copy.scalar_job.count, 34u);
        // The SSE4 flag has no say in the choice: with that flag alone, the AVX2 copy is still
        // expected.
        const bool avx2 = !(flags & CONFIG_FLAG_DISABLE_AVX2);
        EXPECT_EQ(copy.kernel, avx2 ? qlx_as_kernel(&avx2::qlx_copy_avx2) : qlx_as_kernel(qlx_copy_c));
        EXPECT_EQ(copy.kernel_scalar, qlx_as_kernel(qlx_copy_c));
        ASSERT_EQ(run_all(pa, src, dst), 0);
        EXPECT_TRUE(same_plane(src, dst, 0));
        EXPECT_EQ(dst.damaged(), 0);
    }
}

// The 16-bit to 10-bit routes whose kernel is the byte copy: one route copy
// stage per plane, every bit kept.
void copy_route(int32_t from, int32_t to, uint32_t w) {
    SCOPED_TRACE(testing::Message() << from << " -> " << to);
    TestFrame src, dst;
    // In full range both depths have black at 0. In SHORT the black levels would be 4096 at 16
    // bits and 64 at 10 bits, so the two sides would not share a range class.
    ASSERT_TRUE(src.make(from, w, 24, false, 0, FULL));
    ASSERT_TRUE(dst.make(to, w, 24, true, 12, FULL));
    src.fill_random(9);
    // Samples with all 16 bits set expose a kernel that masks or shifts down to 10 bits, since
    // 0xFFFF would come out changed.
    for (int32_t x = 0; x < 4; ++x) std::memset(src.planes[0].row(3) + 2 * x, 0xFF, 2);  // 0xFFFF samples
    for (uint32_t flags : kTierMasks) {
        Request rq;
        ASSERT_EQ(rq.plan(src, dst, flags, registered_table()), 0);
        // Unlike an identity copy, a route has stages of its own: P216 to P210 has two planes,
        // hence two stages, and three records with the sink.
        ASSERT_EQ(rq.input.stage_count, src.desc.plane_count);
        for (int p = 0; p < src.desc.plane_count; ++p) EXPECT_EQ(rq.stages[p], STAGE_COPY);
        PlanArray pa(2);
        ASSERT_EQ(qlx_plan_slices(&rq.input, pa.plans, 2), 0);
        EXPECT_EQ(pa.plans[0].record_count, 1 + src.desc.plane_count);  // no added copies
        ASSERT_EQ(run_all(pa, src, dst), 0);
        for (int p = 0; p < src.desc.plane_count; ++p) EXPECT_TRUE(same_plane(src, dst, p)) << p;
        EXPECT_EQ(dst.damaged(), 0);
    }
}

TEST(CopyStage, P216ToP210AndY216ToY210KeepEveryBit) {
    copy_route(QLX_FORMAT_P216, QLX_FORMAT_P210, 38);
    copy_route(QLX_FORMAT_Y216, QLX_FORMAT_Y210, 38);
}

TEST(CopyStage, RefusesAPitchTooShortForTheRow) {
    TestFrame src, dst;
    ASSERT_TRUE(src.make(QLX_FORMAT_YV12, 64, 16, false));
    ASSERT_TRUE(dst.make(QLX_FORMAT_YV12, 64, 16, false));
    dst.frame.pitches[2] = 16;  // chroma rows are 32 bytes
    Request rq;
    rq.set(src, dst, 0, registered_table());
    PlanArray pa(1);
    EXPECT_EQ(qlx_plan_slices(&rq.input, pa.plans, 1), QLX_STATUS_INVALID_ARGUMENT);
    // pa is still in scope here, so the refused planning itself must leave no allocation behind.
    EXPECT_EQ(rq.alloc.live, 0);
}

TEST(CopyStage, EveryAllocationFailureIsReportedAndLeavesNothing) {
    TestFrame src, dst;
    ASSERT_TRUE(src.make(QLX_FORMAT_NV12, 32, 32, false));
    ASSERT_TRUE(dst.make(QLX_FORMAT_NV12, 32, 32, false));
    Request rq;
    rq.set(src, dst, 0, registered_table());
    long total;
    {
        PlanArray pa(3);
        ASSERT_EQ(qlx_plan_slices(&rq.input, pa.plans, 3), 0);
        // A clean pass tells how many allocations planning makes. The loop then fails them one at
        // a time, from the first at k = 0 to the last at total - 1.
        total = rq.alloc.calls;
    }
    ASSERT_GT(total, 3);
    for (long k = 0; k < total; ++k) {
        // The failure position is meant from the start of one planning call, so the count has to
        // return to 0 before each round.
        rq.alloc.calls = 0;
        rq.alloc.fail_at = k;
        {
            PlanArray pa(3);
            EXPECT_EQ(qlx_plan_slices(&rq.input, pa.plans, 3), QLX_STATUS_OUT_OF_MEMORY) << k;
        }
        EXPECT_EQ(rq.alloc.live, 0) << k;
    }
}

TEST(CopyStage, TallSingleSlice) {
    TestFrame src, dst;
    // 50000 rows exceed 32767, so a signed 16-bit row count could not hold this slice.
    ASSERT_TRUE(src.make(QLX_FORMAT_YV12, 8, 50000, false, 0));
    ASSERT_TRUE(dst.make(QLX_FORMAT_YV12, 8, 50000, true, 0));
    src.fill_random(5);
    Request rq;
    rq.set(src, dst, 0, registered_table());
    PlanArray pa(1);
    ASSERT_EQ(qlx_plan_slices(&rq.input, pa.plans, 1), 0);
    ASSERT_EQ(run_all(pa, src, dst), 0);
    for (int p = 0; p < 3; ++p) EXPECT_TRUE(same_plane(src, dst, p));
    EXPECT_EQ(dst.damaged(), 0);
}

}  // namespace
}  // namespace qlx_plan_test
