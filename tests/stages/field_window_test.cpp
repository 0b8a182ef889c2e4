// Rows of one field: taps above or below a plane, or past the end of a
// field in a plane with an odd number of rows, read that field's own first
// or last row inside the plane.
#include <gtest/gtest.h>

#include "stages/field_window.h"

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
