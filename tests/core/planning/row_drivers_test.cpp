// Row steppers and the pull on hand-made stage records.

#include "tests/core/planning/test_stages.h"

namespace qlx_plan_test {
namespace {

// A window of four lines on input 0 at the given rows of a buffer.
void place_window(qlx_stage_t& st, qlx_plane_buffer_t& b, const int32_t rows[4]) {
    // Sets up the smallest state the window stepper needs: one input that moves by one row per
    // step. The stage keeps a pointer to the buffer, which therefore has to outlive it.
    st.window_rows = 4;
    st.rows_per_input_step = 1;
    st.in_periods[0] = b.rows;
    st.src_pitch[0] = b.pitch;
    st.src_buffers[0] = &b;
    st.simd_job.window_repeat = 1;
    st.simd_job.src_bases[0] = b.data;
    for (int m = 0; m < 4; ++m) {
        // The pitch may be negative, so the offset is computed as a signed, pointer-wide value.
        st.simd_job.src_rows[m] = b.data + ptrdiff_t(rows[m]) * b.pitch;
        st.simd_job.src_counters[m] = rows[m];
    }
}

// Recovers the row numbers from the pointers and checks them against the counters, since the
// stepper has to keep both in agreement. With a pitch of -64, an offset of -128 is row 2.
std::vector<int32_t> window_rows(const qlx_stage_t& st, const qlx_plane_buffer_t& b) {
    std::vector<int32_t> v;
    for (int m = 0; m < 4; ++m) {
        const ptrdiff_t d = st.simd_job.src_rows[m] - b.data;
        EXPECT_EQ(d % b.pitch, 0);
        EXPECT_EQ(d / b.pitch, st.simd_job.src_counters[m]);
        v.push_back(int32_t(d / b.pitch));
    }
    return v;
}

TEST(RowSteppers, WindowRepeatsTheLastRowOfAFramePlane) {
    std::vector<uint8_t> mem(64 * 6);
    for (int32_t pitch : {64, -64}) {
        qlx_plane_buffer_t b{};
        // A bottom-up plane starts at its last row in memory, so row 0 lies at offset 320 and row
        // 5 at offset 0.
        b.data = pitch > 0 ? mem.data() : mem.data() + 64 * 5;
        b.rows = 6;
        b.pitch = pitch;
        qlx_stage_t st{};
        const int32_t start[4] = {2, 3, 4, 5};
        place_window(st, b, start);
        // The plane ends at row 5, so the line that would move to row 6 stays there and the window
        // holds row 5 twice.
        qlx_step_window_rows(&st, 1);
        EXPECT_EQ(window_rows(st, b), (std::vector<int32_t>{3, 4, 5, 5}));
        qlx_step_window_rows(&st, 1);
        EXPECT_EQ(window_rows(st, b), (std::vector<int32_t>{4, 5, 5, 5}));
    }
}

TEST(RowSteppers, WindowWrapsAroundARing) {
    std::vector<uint8_t> mem(96 * 4);
    qlx_plane_buffer_t b{};
    b.data = mem.data();
    b.rows = 4;
    b.pitch = 96;
    // The ring flag alone changes what happens past the end: row 3 is followed by row 0 instead of
    // being repeated.
    b.ring = 1;
    qlx_stage_t st{};
    const int32_t start[4] = {0, 1, 2, 3};
    place_window(st, b, start);
    qlx_step_window_rows(&st, 1);
    EXPECT_EQ(window_rows(st, b), (std::vector<int32_t>{1, 2, 3, 0}));
    // Two rows per call with a repeat count of 2.
    st.simd_job.window_repeat = 2;
    // Each line moves by 1 * 2 rows modulo 4, so 1, 2, 3, 0 become 3, 0, 1, 2.
    qlx_step_window_rows(&st, 1);
    EXPECT_EQ(window_rows(st, b), (std::vector<int32_t>{3, 0, 1, 2}));
}

TEST(RowSteppers, OutputRowsWrapInRingsAndRunDownFramePlanes) {
    std::vector<uint8_t> mem(32 * 8);
    qlx_stage_t st{};
    st.output_count = 2;
    st.rows_per_step = 3;
    st.out_periods[0] = 2;  // a two-row ring
    st.out_periods[1] = 0;  // a frame plane, bottom-up
    st.dst_pitch[0] = 32;
    st.dst_pitch[1] = -32;
    qlx_row_job_t& j = st.simd_job;
    // Output 0 starts at row 0 of its ring; after two steps it must be back at its base with a
    // counter of 0.
    j.dst_bases[0] = j.dst_rows[0] = mem.data();
    // Output 1 starts in the last of the eight rows and moves towards the start of the buffer by
    // its negative pitch.
    j.dst_rows[1] = mem.data() + 32 * 7;
    j.dst_counters[1] = -1;  // one row above the slice
    qlx_step_output_rows_n(&st, &j);
    EXPECT_EQ(j.dst_rows[0], mem.data() + 32);
    EXPECT_EQ(j.dst_rows[1], mem.data() + 32 * 6);
    EXPECT_EQ(j.dst_counters[1], 0);
    qlx_step_output_rows_n(&st, &j);
    EXPECT_EQ(j.dst_rows[0], mem.data());
    EXPECT_EQ(j.dst_counters[0], 0);
    EXPECT_EQ(j.dst_rows[1], mem.data() + 32 * 5);
    // rows_out advances with the SIMD job only, once per step.
    EXPECT_EQ(st.rows_out, 6);
    qlx_step_output_rows_n(&st, &st.scalar_job);
    EXPECT_EQ(st.rows_out, 6);
}

// Hand-made producer and consumer: the driver only counts its calls.
int g_driver_calls[2];
// A driver receives nothing but its stage, so the template argument tells it which counter to
// raise.
template <int Id>
void counting_driver(qlx_stage_t*) {
    ++g_driver_calls[Id];
}
void no_step_out(qlx_stage_t*, qlx_row_job_t*) {}

TEST(StagePull, AsksForWholeProducerStepsAndAdvancesTheCycleOncePerStep) {
    g_driver_calls[0] = g_driver_calls[1] = 0;
    qlx_plane_buffer_t ring{};
    ring.ring = 1;
    ring.rows = 8;
    qlx_plane_link_t a{}, b{}, src{};
    a.buffer = b.buffer = &ring;
    src.buffer = &ring;
    qlx_stage_t producer{}, consumer{};
    qlx_cycle_entry_t pc[1] = {{1, 0}};
    producer.cycle = pc;
    producer.cycle_length = 1;
    producer.row_driver = counting_driver<0>;
    producer.rows_produced = 2;
    producer.inputs[0] = &src;
    producer.input_count = 1;
    src.rows_needed = 1;
    src.rows_available = 100;  // its input is always there
    producer.outputs[0] = &a;
    producer.outputs[1] = &b;
    producer.output_count = 2;
    // Each entry gives the rows consumed per input: the first step takes one row from both links,
    // the second takes two from a and none from b.
    qlx_cycle_entry_t cc[2] = {{1, 1}, {2, 0}};
    consumer.cycle = cc;
    consumer.cycle_length = 2;
    consumer.row_driver = counting_driver<1>;
    consumer.rows_produced = 1;
    consumer.inputs[0] = &a;
    consumer.inputs[1] = &b;
    consumer.input_count = 2;
    a.producer = b.producer = &producer;
    // The two links need different amounts from the same producer, and the larger need decides how
    // often it runs.
    a.rows_needed = 5;
    b.rows_needed = 1;

    ASSERT_EQ(qlx_stage_pull(&consumer, 1), 0);
    // 5 rows missing at 2 rows per producer step: 3 steps, 6 rows.
    EXPECT_EQ(g_driver_calls[0], 3);
    EXPECT_EQ(g_driver_calls[1], 1);
    EXPECT_EQ(consumer.cycle_index, 1);  // one step, one entry
    // Six rows were produced on both links, and the first cycle entry took one from each.
    EXPECT_EQ(a.rows_available, 5);
    EXPECT_EQ(b.rows_available, 5);
    ASSERT_EQ(qlx_stage_pull(&consumer, 1), 0);  // entry 1 consumes 2 rows
    // Link a still held the 5 rows it needs, so the second pull causes no producer step.
    EXPECT_EQ(g_driver_calls[0], 3);
    EXPECT_EQ(consumer.cycle_index, 0);
    EXPECT_EQ(a.rows_available, 3);
    (void)no_step_out;
}

TEST(StagePull, AnEndedInputStopsAStageThatMayNotPad) {
    g_driver_calls[1] = 0;
    qlx_plane_buffer_t frame{};
    frame.rows = 2;
    qlx_plane_link_t in{};
    in.buffer = &frame;
    in.rows_needed = 1;
    in.rows_available = 1;
    qlx_stage_t st{};
    qlx_cycle_entry_t c[1] = {{1, 0}};
    st.cycle = c;
    st.cycle_length = 1;
    st.row_driver = counting_driver<1>;
    st.rows_produced = 1;
    st.inputs[0] = &in;
    st.input_count = 1;
    // The single available row feeds the first of the three requested steps. The link has no
    // producer that could deliver more, so the driver runs once and the pull returns 1 instead of
    // 0.
    EXPECT_EQ(qlx_stage_pull(&st, 3), 1);
    EXPECT_EQ(g_driver_calls[1], 1);
    EXPECT_EQ(st.end_flags, 1u);
}

}  // namespace
}  // namespace qlx_plan_test
