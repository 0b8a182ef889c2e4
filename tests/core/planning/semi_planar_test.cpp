// Colour stages between semi-planar and planar chroma (NV12 <-> YV12,
// P016 <-> W016) at widths whose chroma rows end in a portable tail: each
// link's portable part starts after the bytes of the plane it carries.

#include "tests/core/planning/test_stages.h"

namespace qlx_plan_test {
namespace {

// Interleaved UV (U first) into planar U (d0) and V (d1); B bytes per sample.
template <int B, int Id>
void split_kernel(uint8_t* d0, uint8_t* d1, uint8_t* d2, const uint8_t* s0, int32_t n, const void*) {
    (void)d2;
    for (int32_t x = 0; x < n; ++x) {
        std::memcpy(d0 + B * x, s0 + 2 * B * x, B);
        std::memcpy(d1 + B * x, s0 + 2 * B * x + B, B);
    }
}
// Planar U (s0) and V (s1) into interleaved UV.
template <int B, int Id>
void merge_kernel(uint8_t* d0, const uint8_t* s0, const uint8_t* s1, const uint8_t* s2, int32_t n, const void*) {
    (void)s2;
    for (int32_t x = 0; x < n; ++x) {
        std::memcpy(d0 + 2 * B * x, s0 + B * x, B);
        std::memcpy(d0 + 2 * B * x + B, s1 + B * x, B);
    }
}

template <int B>
void register_pair(PrivateTables& t, int32_t semi, int32_t planar) {
    qlx_kernel_entry_t* s = t.grid(semi, planar);
    s->c_direct = {qlx_as_kernel(&split_kernel<B, 0>), nullptr, 1};
    s->sse_direct = {qlx_as_kernel(&split_kernel<B, 1>), qlx_as_kernel(&split_kernel<B, 2>), 8};
    s->present = 1;
    qlx_kernel_entry_t* m = t.grid(planar, semi);
    m->c_direct = {qlx_as_kernel(&merge_kernel<B, 0>), nullptr, 1};
    m->sse_direct = {qlx_as_kernel(&merge_kernel<B, 1>), qlx_as_kernel(&merge_kernel<B, 2>), 8};
    m->present = 1;
}

struct Case {
    int32_t semi, planar, bytes;
    uint32_t width;
};

void run_case(const Case& c, bool to_planar, uint32_t flags, int32_t slices) {
    SCOPED_TRACE(testing::Message() << c.semi << (to_planar ? " -> " : " <- ") << c.planar << " width " << c.width
                                    << " flags " << flags << " slices " << slices);
    PrivateTables t;
    register_test_stages(t);
    register_pair<1>(t, QLX_FORMAT_NV12, QLX_FORMAT_YV12);
    register_pair<2>(t, QLX_FORMAT_P016, QLX_FORMAT_W016);
    const int32_t from = to_planar ? c.semi : c.planar, to = to_planar ? c.planar : c.semi;
    TestFrame src, dst;
    ASSERT_TRUE(src.make(from, c.width, 32, false, 3));
    ASSERT_TRUE(dst.make(to, c.width, 32, slices % 2 == 0, 1));
    src.fill_random(c.width + uint32_t(slices));
    Request rq;
    rq.route.descs[0] = src.desc;
    if (to_planar)
        rq.add(STAGE_COLOR, {1}, {2, 1}, dst.desc);
    else
        rq.add(STAGE_COLOR, {2, 1}, {1}, dst.desc);
    rq.set(src, dst, flags, t.kernels.get(), &t.builders);
    {
        PlanArray pa(slices);
        ASSERT_EQ(qlx_plan_slices(&rq.input, pa.plans, slices), 0);
        const qlx_slice_plan_t& plan = pa.plans[0];
        ASSERT_EQ(plan.record_count, 3);  // sink, the colour stage, the luma copy
        const qlx_stage_t& color = plan.records[1];
        const uint32_t chroma = c.width / 2;
        if (!(flags & CONFIG_FLAG_DISABLE_SSE4) && chroma >= 8) {
            EXPECT_EQ(color.simd_job.count, chroma - chroma % 8);
            EXPECT_EQ(color.scalar_job.count, chroma % 8);
        } else {
            // Narrower than one step: the portable kernel does the whole row.
            EXPECT_EQ(color.simd_job.count, chroma);
            EXPECT_EQ(color.scalar_job.count, 0u);
            EXPECT_EQ(color.kernel, color.kernel_scalar);
        }
        if (to_planar) {
            // The colour stage writes target planes 1 and 2: the sink pulls it
            // once per chroma row, with the luma copy: {Y, V}, {Y}.
            EXPECT_NE(plan.records[0].inputs[1], nullptr);
            EXPECT_EQ(plan.records[0].inputs[2], nullptr);
            EXPECT_EQ(plan.run.schedule_length, 2);
            EXPECT_EQ(plan.run.schedule[0].count, 2);
            EXPECT_EQ(plan.run.schedule[1].count, 1);
        }
        ASSERT_EQ(run_all(pa, src, dst), 0);
    }
    EXPECT_EQ(rq.alloc.live, 0);
    EXPECT_TRUE(same_plane(src, dst, 0));
    EXPECT_EQ(dst.damaged(), 0);
    const int32_t B = c.bytes;
    const TestFrame& semi = to_planar ? src : dst;
    const TestFrame& planar = to_planar ? dst : src;
    long bad = 0;
    for (int32_t r = 0; r < 16; ++r)
        for (uint32_t x = 0; x < c.width / 2; ++x) {
            bad += std::memcmp(planar.planes[2].row(r) + B * x, semi.planes[1].row(r) + 2 * B * x, B) != 0;
            bad += std::memcmp(planar.planes[1].row(r) + B * x, semi.planes[1].row(r) + 2 * B * x + B, B) != 0;
        }
    EXPECT_EQ(bad, 0);
}

TEST(SemiPlanar, ChromaTailsStayInsideTheirRows) {
    const Case cases[] = {{QLX_FORMAT_NV12, QLX_FORMAT_YV12, 1, 854}, {QLX_FORMAT_NV12, QLX_FORMAT_YV12, 1, 1366},
                          {QLX_FORMAT_P016, QLX_FORMAT_W016, 2, 1366}, {QLX_FORMAT_P016, QLX_FORMAT_W016, 2, 854},
                          {QLX_FORMAT_NV12, QLX_FORMAT_YV12, 1, 14}};
    for (const Case& c : cases)
        for (bool to_planar : {true, false})
            for (uint32_t flags : {0u, uint32_t(CONFIG_FLAG_DISABLE_SSE4)})
                for (int32_t slices : {1, 2}) run_case(c, to_planar, flags, slices);
}

}  // namespace
}  // namespace qlx_plan_test
