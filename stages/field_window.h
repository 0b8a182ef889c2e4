// Windows of the vertical filters over one field of an interlaced plane
// (every second input row): the tap rows of the current output row, placed
// on rows of the tap's own field and inside the plane.
#pragma once

#include <cstdint>

#include "core/planning/stage.h"

namespace qlx {

// Row `row` of a plane whose last row is `last`, kept on the field of its
// parity: rows above the plane read that field's first row, rows below it
// that field's last row (row 0 when the plane has no row of that field).
int64_t qlx_field_row(int64_t row, int64_t last);

// The window rows of the stage's current output row, for the SIMD job
// (rows[0]) and the portable job (rows[1]): tap k reads absolute row
// R + offsets[k] + other_field placed by qlx_field_row, R being the rows the
// consumption cycle consumed before the output row, in a plane of
// `in_rows` rows.  `taps` is at most 8.
void qlx_field_window(const qlx_stage_t* stage, int32_t taps, const int32_t* offsets, int32_t in_rows,
                      int32_t other_field, const uint8_t* rows[2][8]);

}  // namespace qlx
