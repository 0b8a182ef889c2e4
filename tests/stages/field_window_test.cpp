// Rows of one field: taps above or below a plane, or past the end of a
// field in a plane with an odd number of rows, read that field's own first
// or last row inside the plane.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/planning/slice_plan.h"
#include "stages/field_window.h"
#include "tests/stages/scale_tables.h"

using namespace qlx;

TEST(FieldWindow, RowsStayOnTheirFieldInsideThePlane) {
    const struct {
        int64_t row, last, want;
    } cases[] = {
        // 243 rows (the chroma of interlaced 720 x 486 4:2:0): the even
        // field ends at row 242, the odd field at row 241.
        {100, 242, 100}, {241, 242, 241}, {242, 242, 242}, {243, 242, 241}, {244, 242, 242}, {251, 242, 241},
        {-1, 242, 1},    {-2, 242, 0},    {-7, 242, 1},
        // 244 rows: both fields end at the plane's end.
        {244, 243, 242}, {245, 243, 243},
        // One row: the odd field has none, row 0 stands in.
        {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {-1, 0, 0},
        {3, 1, 1}, {2, 1, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(qlx_field_row(c.row, c.last), c.want) << c.row << " of 0.." << c.last;
}

// The window of a vertical scaler in field mode over a frame plane of 243
// rows scaled to 486 (the chroma of interlaced 720 x 486 -> 720 x 972):
// output row 2k + f reads lines s(k) + t of field f, held to that field's
// own lines (122 in the even field, 121 in the odd one).
TEST(FieldWindow, ScalerWindowOverAnOddPlane) {
    auto s = qlx_scale_test::make_scaler(qlx_scale_test::scale_request(243, 486, 8, 0, 255, 1));
    ASSERT_TRUE(s);
    const int32_t rows = 243, pitch = 16;
    std::vector<uint8_t> plane(size_t(rows) * pitch);
    qlx_plane_buffer_t buf{};
    buf.data = plane.data();
    buf.rows = rows;
    buf.pitch = pitch;
    qlx_stage_t st{};
    st.src_buffers[0] = &buf;
    st.src_pitch[0] = pitch;
    st.in_periods[0] = rows;
    st.cycle = s->cycle.data();
    st.cycle_length = s->window.cycle_length;
    const int64_t lines[2] = {122, 121};
    for (int32_t r = 0; r < 2 * rows; ++r) {
        st.rows_out = r;
        const uint8_t* win[2][8] = {};
        qlx_field_window(&st, 8, s->window.offsets, rows, r & 1, win);
        const int64_t k = r / 2, f = r & 1;
        const int64_t first = s->starts[size_t(k % s->P())] + s->I() * (k / s->P());
        for (int t = 0; t < 8; ++t) {
            const int64_t line = std::clamp<int64_t>(first + t, 0, lines[f] - 1);
            ASSERT_EQ(win[0][t], plane.data() + (2 * line + f) * pitch) << "output row " << r << " tap " << t;
            ASSERT_EQ(win[1][t], win[0][t]) << "output row " << r << " tap " << t;
        }
    }
}
