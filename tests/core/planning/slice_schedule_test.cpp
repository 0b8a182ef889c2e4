// The row schedule of a slice follows the target's vertical subsampling.

#include "tests/core/planning/test_stages.h"

namespace qlx_plan_test {
namespace {

// Checks which target planes a slice pulls at each of its row steps. The first test plans plain
// copies for several formats, turns the schedule array into lists with schedule_of and walks the
// linked ring beside it. The second puts a logging copy into the kernel table, runs one slice and
// maps the logged addresses back to planes with plane_of. The copy kernel receives no context, so
// its log is a global that must be cleared just before the run under test.
std::vector<std::vector<int32_t>> schedule_of(const qlx_slice_run_t& run) {
    std::vector<std::vector<int32_t>> v;
    for (int32_t m = 0; m < run.schedule_length; ++m)
        v.emplace_back(run.schedule[m].inputs, run.schedule[m].inputs + run.schedule[m].count);
    return v;
}

using Schedule = std::vector<std::vector<int32_t>>;

TEST(RowSchedule, FollowsTheTargetsVerticalFactors) {
    const struct {
        int32_t code;
        Schedule expect;
    } cases[] = {
        {QLX_FORMAT_YV24, {{0, 1, 2}}},
        {QLX_FORMAT_YV16, {{0, 1, 2}}},
        {QLX_FORMAT_YV12, {{0, 1, 2}, {0}}},
        {QLX_FORMAT_NV12, {{0, 1}, {0}}},
        {QLX_FORMAT_YVU9, {{0, 1, 2}, {0}, {0}, {0}}},
        {QLX_FORMAT_BGRA, {{0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        TestFrame src, dst;
        ASSERT_TRUE(src.make(c.code, 16, 16, false));
        ASSERT_TRUE(dst.make(c.code, 16, 16, false));
        Request rq;
        rq.set(src, dst, 0, registered_table());
        PlanArray pa(1);
        ASSERT_EQ(qlx_plan_slices(&rq.input, pa.plans, 1), 0);
        const qlx_slice_run_t& run = pa.plans[0].run;
        EXPECT_EQ(schedule_of(run), c.expect);
        // The ring reads the same entries from its first node and closes.
        const qlx_schedule_node_t* node = run.schedule_ring;
        for (int32_t m = 0; m < run.schedule_length; ++m, node = node->next) {
            ASSERT_EQ(node->count, run.schedule[m].count);
            for (int32_t j = 0; j < node->count; ++j) EXPECT_EQ(node->inputs[j], run.schedule[m].inputs[j]);
        }
        // For YVU9 the walk is back at the start after four nodes, so the 16 steps make four
        // rounds.
        EXPECT_EQ(node, run.schedule_ring);
        EXPECT_EQ(run.steps, 16);
        EXPECT_EQ(run.sink, &pa.plans[0].records[0]);
    }
}

// Copies that log which plane they write.
std::vector<const uint8_t*> g_rows;
// Takes and returns what memcpy does, so it fits a plain copy slot. The log has no lock, so slices
// must run one after another.
void* logging_copy(void* d, const void* s, size_t n) {
    g_rows.push_back(static_cast<const uint8_t*>(d));
    return std::memcpy(d, s, n);
}

// Searches the whole block of each plane, padding included. An address outside them all gives -1,
// which no expected list contains.
int plane_of(const TestFrame& f, const uint8_t* p) {
    for (int i = 0; i < f.desc.plane_count; ++i) {
        const uint8_t* lo = f.planes[i].block.data();
        if (p >= lo && p < lo + f.planes[i].block.size()) return i;
    }
    return -1;
}

TEST(RowSchedule, ChromaWritersArePulledOnTheirRowsOnly) {
    // Eight YVU9 steps write 8 luma rows and 2 rows of each chroma plane, 12 writes in all.
    const struct {
        int32_t code;
        std::vector<int> planes;  // planes written, in order, for the 8 steps
    } cases[] = {
        {QLX_FORMAT_YV12, {0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0}},
        {QLX_FORMAT_YVU9, {0, 1, 2, 0, 0, 0, 0, 1, 2, 0, 0, 0}},
        {QLX_FORMAT_YV24, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        PrivateTables t;
        qlx_kernel_entry_t* e = t.entry(42);
        e->c_direct = {qlx_as_kernel(&logging_copy), nullptr, 1};
        // Both slots log, so a write is recorded whichever of the two is bound. A step of 1 leaves
        // no remainder, so a row is logged once.
        e->avx2_direct = {qlx_as_kernel(&logging_copy), nullptr, 1};
        TestFrame src, dst;
        ASSERT_TRUE(src.make(c.code, 16, 16, false));
        ASSERT_TRUE(dst.make(c.code, 16, 16, false));
        src.fill_random(6);
        Request rq;
        rq.set(src, dst, 0, t.kernels.get());
        PlanArray pa(2);  // two slices of 8 rows; the second one is logged
        ASSERT_EQ(qlx_plan_slices(&rq.input, pa.plans, 2), 0);
        ASSERT_EQ(pa.plans[1].run.steps, 8);
        for (int s = 0; s < 2; ++s) {
            ASSERT_EQ(qlx_slice_plan_set_frames(&pa.plans[s], &src.frame, &dst.frame), 0);
            qlx_refresh_slice_plan(&pa.plans[s]);
        }
        g_rows.clear();
        qlx_run_slice(&pa.plans[1].run);
        std::vector<int> planes;
        for (const uint8_t* r : g_rows) planes.push_back(plane_of(dst, r));
        EXPECT_EQ(planes, c.planes);
        // The first slice runs only now, after the log was compared, to complete the target for
        // the plane check.
        qlx_run_slice(&pa.plans[0].run);
        for (int p = 0; p < src.desc.plane_count; ++p) EXPECT_TRUE(same_plane(src, dst, p));
    }
}

}  // namespace
}  // namespace qlx_plan_test
