/*
 * Finds the source rows under a vertical filter's taps when the filter works on one field, for the
 * SIMD and the portable job together. Each tap row is first moved inside the plane without
 * changing field, then mapped to an address in a ring or a whole-plane buffer.
 */
#include "stages/field_window.h"

#include "core/planning/row_ranges.h"
#include "core/planning/slice_plan.h"

namespace qlx {

int64_t qlx_field_row(int64_t a, int64_t last) {
    // With last = 8, row -1 becomes 1 and row 9 becomes 7, both still odd.
    const int64_t parity = a & 1;
    if (a < 0) a = parity;
    if (a > last) a = (last & 1) == parity ? last : last - 1;
    if (a < 0 || a > last) a = 0;
    return a;
}

void qlx_field_window(const qlx_stage_t* st, int32_t taps, const int32_t* offsets, int32_t in_rows,
                      int32_t other_field, const uint8_t* rows[2][8]) {
    const qlx_plane_buffer_t* b = st->src_buffers[0];
    const qlx_plane_link_t* l = st->inputs[0];
    const int64_t last = in_rows > 0 ? in_rows - 1 : 0;
    const int64_t base = qlx_cycle_rows(st, st->rows_out);
    const int64_t period = st->in_periods[0] > 0 ? st->in_periods[0] : 1;
    const ptrdiff_t pitch = st->src_pitch[0];
    for (int32_t k = 0; k < taps && k < 8; ++k) {
        const int64_t a = qlx_field_row(base + offsets[k] + other_field, last);
        if (b->ring) {
            // Ring slots count from the link's start row; a negative remainder wraps up into
            // 0..period - 1.
            int64_t slot = (a - (l ? l->start_row : 0)) % period;
            if (slot < 0) slot += period;
            rows[0][k] = st->simd_job.src_bases[0] + ptrdiff_t(slot) * pitch;
            rows[1][k] = st->scalar_job.src_bases[0] + ptrdiff_t(slot) * pitch;
        } else {
            const uint8_t* row = b->data + ptrdiff_t(a) * pitch;
            rows[0][k] = row;
            // The portable job starts where the SIMD job's bytes of the row end.
            rows[1][k] = row + st->src_byte_widths[0];
        }
    }
}

}  // namespace qlx
