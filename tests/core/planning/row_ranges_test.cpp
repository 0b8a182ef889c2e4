// Row ranges, line-buffer sizing and windows at slice and frame edges,
// through test-only window, add-one and fork stages.

#include <functional>

#include "tests/core/planning/test_stages.h"

namespace qlx_plan_test {
namespace {

// Plans routes over a 37-column YV24 picture, runs them and compares each target row with an
// expectation computed from the source alone. RouteSetup builds the frames, the request and the
// three per-plane expectations together; a test then calls qlx_plan_slices and either runs the
// plan and counts bad rows with wrong_rows, or only reads the planned records, links and line
// buffers. The last two tests need no plan: they hand small stages straight to qlx_cycle_rows and
// qlx_derive_input_rows.
constexpr uint32_t kW = 37;

// Repeats the edge rows: with 64 rows, -1 becomes 0 and 65 becomes 63. It needs at least one row,
// since rows = 0 would turn row 0 into -1.
inline int32_t clamp_row(int32_t r, int32_t rows) { return r < 0 ? 0 : (r >= rows ? rows - 1 : r); }

// Expected target planes of a route over a YV24 source (8-bit, 4:4:4).
using PlaneFn = std::function<uint8_t(const TestFrame&, int32_t r, int32_t x)>;

// Applies f to the four samples before they are combined, as a route does whose row stage runs
// ahead of the window. Rows are clamped to the whole frame, not to a slice, so a slice edge must
// not show in the result.
uint8_t windowed(const TestFrame& s, int32_t r, int32_t x, uint8_t (*f)(uint8_t)) {
    const int32_t rows = s.planes[0].rows;
    uint8_t v[4];
    for (int m = 0; m < 4; ++m) v[m] = f(s.planes[0].row(clamp_row(r + kWindowOffsets[m], rows))[x]);
    return window_value(v[0], v[1], v[2], v[3]);
}
uint8_t same(uint8_t v) { return v; }
uint8_t plus_one(uint8_t v) { return uint8_t(v + 1); }
uint8_t fork1(uint8_t v) { return uint8_t(v ^ 0x5A); }

// The number of a route also enters the random seed and the trace text, so reordering the names
// changes the source pictures.
enum class Route { WindowOnFrame, WindowOnRing, ForkIntoWindow, ForkThreeWays, TwoRowStages };

struct RouteSetup {
    PrivateTables tables;
    TestFrame src, dst;
    Request rq;
    PlaneFn expect[3];

    RouteSetup(Route route, uint32_t h, uint32_t flags) {
        register_test_stages(tables);
        src.make(QLX_FORMAT_YV24, kW, h, false, 11);
        dst.make(QLX_FORMAT_YV24, kW, h, true, 5);
        // There are five routes and the factor is 31, so no two pairs of height and route share a
        // number: height 64 with WindowOnRing gives 64 * 31 + 1 = 1985.
        src.fill_random(h * 31 + uint32_t(route));
        const qlx_format_desc_t& d = src.desc;
        rq.route.descs[0] = d;
        // Planes start as plain copies, and the switch replaces only what its route alters. The
        // inner lambda takes p by value because it is called long after this one has returned.
        auto plane = [](int p) { return [p](const TestFrame& s, int32_t r, int32_t x) { return s.planes[p].row(r)[x]; }; };
        for (int p = 0; p < 3; ++p) expect[p] = plane(p);
        switch (route) {
        case Route::WindowOnFrame:
            rq.add(STAGE_VCHROMA_UP, {0}, {0}, d);
            expect[0] = [](const TestFrame& s, int32_t r, int32_t x) { return windowed(s, r, x, same); };
            break;
        case Route::WindowOnRing:
            // The window reads what the add-one stage wrote, so a line buffer has to sit between
            // the two stages.
            rq.add(STAGE_BRIGHTNESS, {0}, {0}, d);
            rq.add(STAGE_VCHROMA_UP, {0}, {0}, d);
            expect[0] = [](const TestFrame& s, int32_t r, int32_t x) { return windowed(s, r, x, plus_one); };
            break;
        case Route::ForkIntoWindow:
            // Target plane 0 gets the fork's unchanged copy, so expect[0] stays as it is; the
            // second output passes through the window on its way to plane 1.
            rq.add(STAGE_COLOR, {0}, {0, 1}, d);
            rq.add(STAGE_VCHROMA_UP, {1}, {1}, d);
            expect[1] = [](const TestFrame& s, int32_t r, int32_t x) { return windowed(s, r, x, fork1); };
            break;
        case Route::ForkThreeWays:
            // All three target planes now come from source plane 0. On plane 2 a sample of 0x10
            // becomes 0x23 in the fork and 0x24 after the add-one stage.
            rq.add(STAGE_COLOR, {0}, {0, 1, 2}, d);
            rq.add(STAGE_VCHROMA_UP, {1}, {1}, d);
            rq.add(STAGE_BRIGHTNESS, {2}, {2}, d);
            expect[1] = [](const TestFrame& s, int32_t r, int32_t x) { return windowed(s, r, x, fork1); };
            expect[2] = [](const TestFrame& s, int32_t r, int32_t x) {
                return uint8_t((s.planes[0].row(r)[x] ^ 0x33) + 1);
            };
            break;
        case Route::TwoRowStages:
            rq.add(STAGE_BRIGHTNESS, {0}, {0}, d);
            rq.add(STAGE_BRIGHTNESS, {0}, {0}, d);
            expect[0] = [](const TestFrame& s, int32_t r, int32_t x) { return uint8_t(s.planes[0].row(r)[x] + 2); };
            break;
        }
        rq.set(src, dst, flags, tables.kernels.get(), &tables.builders);
    }

    // Rows of target plane p that differ from the expectation, within rows
    // [from, to) (the rest must still hold `outside`, or -1: not checked).
    long wrong_rows(int p, int32_t from, int32_t to, int outside = -1) const {
        // Counts rows, not samples: a row with several wrong bytes adds one.
        long bad = 0;
        for (int32_t r = 0; r < dst.planes[p].rows; ++r) {
            bool ok = true;
            for (uint32_t x = 0; x < kW; ++x) {
                const uint8_t got = dst.planes[p].row(r)[x];
                // The end is exclusive: with from 16 and to 32, row 31 is compared with the
                // expectation and row 32 with the fill byte.
                if (r >= from && r < to)
                    ok = ok && got == expect[p](src, r, int32_t(x));
                else if (outside >= 0)
                    ok = ok && got == uint8_t(outside);
            }
            bad += ok ? 0 : 1;
        }
        return bad;
    }
};

// A new route must be listed here too, or the tests that loop over the routes will pass it by.
constexpr Route kRoutes[] = {Route::WindowOnFrame, Route::WindowOnRing, Route::ForkIntoWindow, Route::ForkThreeWays,
                             Route::TwoRowStages};

TEST(RowRanges, RoutesGiveTheSameRowsForEverySliceCountAndTier) {
    for (Route route : kRoutes)
        for (uint32_t flags : {0u, uint32_t(CONFIG_FLAG_DISABLE_AVX2), uint32_t(CONFIG_FLAG_DISABLE_AVX2 | CONFIG_FLAG_DISABLE_SSE4)})
            for (int32_t n : {1, 2, 3, 5, 8}) {
                SCOPED_TRACE(testing::Message() << "route " << int(route) << " flags " << flags << " slices " << n);
                RouteSetup s(route, 64, flags);
                {
                    PlanArray pa(n);
                    ASSERT_EQ(qlx_plan_slices(&s.rq.input, pa.plans, n), 0);
                    ASSERT_EQ(run_all(pa, s.src, s.dst), 0);
                    for (int p = 0; p < 3; ++p) EXPECT_EQ(s.wrong_rows(p, 0, 64), 0) << "plane " << p;
                    EXPECT_EQ(s.dst.damaged(), 0);
                    // A second call over the same plans gives the same rows.
                    for (int p = 0; p < 3; ++p) s.dst.planes[p].make(64, kW, int32_t(kW) + 5, true);
                    // The frame holds its own plane addresses, so it must take row0 again after
                    // make, or the second call would still be given the earlier ones.
                    for (int p = 0; p < 3; ++p) s.dst.frame.planes[p] = s.dst.planes[p].row0;
                    ASSERT_EQ(run_all(pa, s.src, s.dst, false), 0);
                    for (int p = 0; p < 3; ++p) EXPECT_EQ(s.wrong_rows(p, 0, 64), 0) << "again, plane " << p;
                }
                // The plans went out of scope with the inner block, so nothing may be left
                // allocated by now.
                EXPECT_EQ(s.rq.alloc.live, 0);
            }
}

// Each slice writes its own rows only: look-above rows of its stages land in
// their scratch rows.
TEST(RowRanges, ASliceWritesOnlyItsOwnRows) {
    for (Route route : kRoutes) {
        SCOPED_TRACE(int(route));
        const int32_t n = 4;
        for (int32_t s_run = 0; s_run < n; ++s_run) {
            // Everything is built anew for each slice and only that slice is run, so a write
            // outside its rows shows up as a lost 0xEE.
            RouteSetup s(route, 64, 0);
            PlanArray pa(n);
            ASSERT_EQ(qlx_plan_slices(&s.rq.input, pa.plans, n), 0);
            for (int p = 0; p < 3; ++p)
                for (int32_t r = 0; r < 64; ++r) std::memset(s.dst.planes[p].row(r), 0xEE, kW);
            for (int32_t i = 0; i < n; ++i) {
                ASSERT_EQ(qlx_slice_plan_set_frames(&pa.plans[i], &s.src.frame, &s.dst.frame), 0);
                qlx_refresh_slice_plan(&pa.plans[i]);
            }
            qlx_run_slice(&pa.plans[s_run].run);
            // One range serves all three planes, because 4:4:4 chroma has as many rows as luma.
            const int32_t first = pa.plans[s_run].run.first_row, end = first + pa.plans[s_run].run.steps;
            for (int p = 0; p < 3; ++p) EXPECT_EQ(s.wrong_rows(p, first, end, 0xEE), 0) << "slice " << s_run;
            EXPECT_EQ(s.dst.damaged(), 0);
        }
    }
}

// A window for row r reads rows r - 1 to r + 2. For row 0 that is -1, 0, 1, 2, which becomes 0, 0,
// 1, 2 with one padded row.
TEST(RowRanges, WindowOnTheFrameTopReplicatesRowZero) {
    RouteSetup s(Route::WindowOnFrame, 128, 0);
    PlanArray pa(2);
    ASSERT_EQ(qlx_plan_slices(&s.rq.input, pa.plans, 2), 0);
    const qlx_stage_t& w0 = pa.plans[0].records[1];
    EXPECT_EQ(w0.type, STAGE_VCHROMA_UP);
    EXPECT_EQ(w0.top_pad, 1);
    EXPECT_EQ(std::vector<int32_t>(w0.window_offsets, w0.window_offsets + 4), (std::vector<int32_t>{0, 0, 1, 2}));
    // The second slice has a real row above it, so nothing is padded and its input starts at 63,
    // one row before the slice.
    const qlx_stage_t& w1 = pa.plans[1].records[1];
    EXPECT_EQ(pa.plans[1].run.first_row, 64);
    EXPECT_EQ(w1.top_pad, 0);
    EXPECT_EQ(w1.inputs[0]->first_row, 63);
    EXPECT_EQ(std::vector<int32_t>(w1.window_offsets, w1.window_offsets + 4), (std::vector<int32_t>{63, 64, 65, 66}));
}

TEST(RowRanges, RingHeights) {
    {
        // A windowed consumer makes its ring as high as the window.
        RouteSetup s(Route::WindowOnRing, 64, 0);
        PlanArray pa(2);
        ASSERT_EQ(qlx_plan_slices(&s.rq.input, pa.plans, 2), 0);
        EXPECT_EQ(pa.plans[1].records[1].inputs[0]->buffer->rows, 4);
    }
    {
        // A one-row consumer leaves it one row high.
        RouteSetup s(Route::TwoRowStages, 64, 0);
        PlanArray pa(1);
        ASSERT_EQ(qlx_plan_slices(&s.rq.input, pa.plans, 1), 0);
        EXPECT_EQ(pa.plans[0].records[1].inputs[0]->buffer->rows, 1);
    }
    {
        // A producer of three planes whose chroma consumer is a 4-row window:
        // both of its rings hold at least 4 rows; its first target row of a
        // later slice goes to scratch (one look-above row).
        RouteSetup s(Route::ForkThreeWays, 64, 0);
        PlanArray pa(2);
        ASSERT_EQ(qlx_plan_slices(&s.rq.input, pa.plans, 2), 0);
        // Records run from the sink back towards the source, so the fork follows the two stages
        // that read it.
        const qlx_stage_t& fork = pa.plans[1].records[3];
        ASSERT_EQ(fork.type, STAGE_COLOR);
        ASSERT_EQ(fork.output_count, 3);
        EXPECT_FALSE(fork.outputs[0]->buffer->ring);
        EXPECT_GE(fork.outputs[1]->buffer->rows, 4);
        EXPECT_GE(fork.outputs[2]->buffer->rows, 4);
        EXPECT_EQ(fork.out_skip[0], -1);
        // The slice starts at row 32, and the window for that row reads row 31 of the fork's
        // second output, so the fork has to begin one row early.
        EXPECT_EQ(fork.first_out_row, 31);
        EXPECT_EQ(pa.plans[0].records[3].out_skip[0], 0);
    }
}

// Each entry holds a row count and the index of the next entry. Four steps give 5 + 1 + 2 + 3 = 11
// rows, and each further pair adds 5.
TEST(RowRanges, CycleRowsOverAPathIntoALoop) {
    qlx_stage_t st{};
    qlx_cycle_entry_t cycle[4] = {{5, 1}, {1, 2}, {2, 3}, {3, 2}};  // 5, then 1, then (2, 3) forever
    st.cycle = cycle;
    st.cycle_length = 4;
    auto naive = [&](int64_t m) {
        int64_t sum = 0;
        int32_t i = 0;
        for (int64_t s = 0; s < m; ++s) {
            sum += cycle[i].rows;
            i = cycle[i].next;
        }
        return sum;
    };
    // The counts stop before, at and inside the loop. For m = 100 the two lead-in steps give 6 and
    // 49 rounds give 245, so 251.
    for (int64_t m : {0, 1, 2, 3, 4, 5, 6, 7, 100, 65535, 1000001}) EXPECT_EQ(qlx_cycle_rows(&st, m), naive(m)) << m;
}

TEST(RowRanges, RowSixtyFiveThousandFiveHundredThirtyFiveIsARealRow) {
    qlx_stage_t producer{};
    qlx_cycle_entry_t one{1, 0};
    producer.cycle = &one;
    producer.cycle_length = 1;
    producer.window_rows = 1;
    qlx_plane_link_t out{}, in{};
    out.first_row = 65500;
    out.end_row = 0xFFFF;
    producer.outputs[0] = &out;
    producer.output_count = 1;
    producer.inputs[0] = &in;
    producer.input_count = 1;
    // With one row per step and a window of one row, the input range must end where the output
    // range ends.
    qlx_derive_input_rows(&producer);
    EXPECT_EQ(producer.first_out_row, 65500);
    EXPECT_EQ(producer.end_out_row, 0xFFFF);
    EXPECT_EQ(in.end_row, 0xFFFF);
}

}  // namespace
}  // namespace qlx_plan_test
