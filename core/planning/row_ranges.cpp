/*
 * Works out which input rows each stage of a slice needs for its output rows, and sizes the rings
 * between stages. qlx_plan_row_ranges first goes from consumers to producers to derive the ranges,
 * then from the source readers onward to mark where each stage's delivery really starts. It turns
 * the differences into offsets, window positions and skips. Both the ranges and the ring growth
 * rest on qlx_cycle_rows, which converts a count of output steps into a count of input rows. Rings
 * are resized through qlx_resize_ring, which replaces the block and drops its contents.
 */
#include "core/planning/row_ranges.h"

#include <climits>
#include <cstring>

#include "core/memory.h"

namespace qlx {
namespace {

// A next index outside the cycle leads back to entry 0, so a walk stays inside the array whatever
// the table holds.
inline int32_t next_entry(const qlx_stage_t* st, int32_t i) {
    const int32_t n = st->cycle[i].next;
    return (n >= 0 && n < st->cycle_length) ? n : 0;
}

// The low end stops at INT32_MIN + 1, so a clamped value can be negated without overflow.
inline int32_t clamp32(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN + 1 ? INT32_MIN + 1 : int32_t(v));
}

// Sum of the rows of `steps` entries starting at entry `from`.
int64_t walk(const qlx_stage_t* st, int32_t& from, int64_t steps) {
    // `from` is left on the entry after the last one summed, which lets qlx_cycle_rows find the
    // start of the loop and go on from there.
    int64_t sum = 0;
    for (int64_t s = 0; s < steps; ++s) {
        sum += st->cycle[from].rows;
        from = next_entry(st, from);
    }
    return sum;
}

}  // namespace

int64_t qlx_cycle_rows(const qlx_stage_t* st, int64_t m) {
    if (!st->cycle || st->cycle_length <= 0 || m <= 0) return 0;
    // The cycle is a path of `mu` entries into a loop of `lambda` entries
    // (Brent's cycle detection), so cum(m) takes O(cycle length) steps.
    int32_t power = 1, lambda = 1;
    int32_t tortoise = 0, hare = next_entry(st, 0);
    // The tortoise jumps to the hare whenever the hare has gone `power` steps, and the span then
    // doubles. When the two meet, lambda is the exact loop length.
    while (tortoise != hare) {
        if (power == lambda) {
            tortoise = hare;
            power *= 2;
            lambda = 0;
        }
        hare = next_entry(st, hare);
        ++lambda;
    }
    int32_t mu = 0;
    tortoise = hare = 0;
    // With the hare lambda entries ahead, both pointers advance in step and first meet on the
    // loop's first entry, after mu steps.
    for (int32_t i = 0; i < lambda; ++i) hare = next_entry(st, hare);
    while (tortoise != hare) {
        tortoise = next_entry(st, tortoise);
        hare = next_entry(st, hare);
        ++mu;
    }
    int32_t pos = 0;
    if (m <= int64_t(mu) + lambda) return walk(st, pos, m);
    int64_t sum = walk(st, pos, mu);
    int32_t loop_start = pos;
    const int64_t period = walk(st, pos, lambda);
    const int64_t rest = m - mu;
    // Example: rows 1, 2, 3 with next 1, 2, 1 give mu 1 and lambda 2. For m = 6 the path adds 1,
    // rest is 5, two whole periods add 2 * 5 and one more entry adds 2, so the result is 13.
    sum += (rest / lambda) * period;
    pos = loop_start;
    return sum + walk(st, pos, rest % lambda);
}

int64_t qlx_plane_row_bytes(const qlx_format_desc_t* d, int32_t p, int64_t pixels) {
    if (p < 0 || p > 3 || pixels <= 0) return 0;
    const int64_t bytes = d->bpp[p][0];
    // A zero divisor in bpp counts as 1, and align holds the alignment minus one. Seven pixels at
    // 3 bytes per 2 pixels with align 3 make 11 raw bytes and a row of 12.
    const int64_t per = d->bpp[p][1] ? d->bpp[p][1] : 1;
    const int64_t a = int64_t(d->align[p]) + 1;
    const int64_t raw = (pixels * bytes + per - 1) / per;
    return (raw + a - 1) / a * a;
}

// An empty row still gets 128 bytes, the smallest pitch that qlx_resize_ring takes as given.
int64_t qlx_ring_pitch(int64_t row_bytes) { return (row_bytes + 128 + 31) / 32 * 32; }

int32_t qlx_resize_ring(qlx_plane_buffer_t* b, int64_t rows, int64_t pitch, qlx_allocate_fn allocate,
                        qlx_deallocate_fn deallocate, void* user_data) {
    if (rows < 1) rows = 1;
    if (pitch < 128) pitch = qlx_ring_pitch(0);
    const int64_t size = rows * pitch;
    if (size > INT32_MAX || pitch > INT32_MAX) return QLX_STATUS_OUT_OF_MEMORY;
    // The new block is obtained before the old one is freed, so a failure leaves the ring usable.
    // Old rows are not carried over, so resizing belongs before the first row is produced.
    auto* block = static_cast<uint8_t*>(qlx_aligned_alloc(allocate, user_data, size_t(size), 32));
    if (!block) return QLX_STATUS_OUT_OF_MEMORY;
    qlx_aligned_free(deallocate, user_data, b->allocation);
    b->allocation = block;
    b->data = block + 64;
    b->rows = int32_t(rows);
    b->pitch = int32_t(pitch);
    b->size = int32_t(size);
    b->ring = 1;
    return QLX_STATUS_OK;
}

int32_t qlx_size_line_buffers(const qlx_plan_input_t* input, qlx_stage_t* st, const qlx_format_desc_t* desc,
                              const int32_t in_planes[4]) {
    for (int i = 0; i < st->input_count && i < 4; ++i) {
        qlx_plane_link_t* l = st->inputs[i];
        // Only rings that are too low are touched; planes of the frames are not rings, and no ring
        // shrinks here.
        if (!l || !l->buffer || !l->buffer->ring || l->buffer->rows >= l->rows_needed) continue;
        const int32_t p = in_planes[i] < 0 ? 0 : in_planes[i];
        const int32_t hf = desc->factors[p][1] ? desc->factors[p][1] : 1;
        const int64_t width = desc->widths[p] / hf;
        int64_t pitch = qlx_ring_pitch(qlx_plane_row_bytes(desc, p, width));
        if (pitch < l->buffer->pitch) pitch = l->buffer->pitch;
        if (qlx_resize_ring(l->buffer, l->rows_needed, pitch, input->allocate, input->deallocate, input->user_data))
            return QLX_STATUS_OUT_OF_MEMORY;
        if (width > l->buffer->width) l->buffer->width = int32_t(width);
    }
    return QLX_STATUS_OK;
}

void qlx_derive_input_rows(qlx_stage_t* st) {
    int32_t first = INT32_MAX, end = INT32_MIN;
    for (int i = 0; i < st->output_count && i < 4; ++i) {
        const qlx_plane_link_t* l = st->outputs[i];
        if (!l) continue;
        if (l->first_row != QLX_ROW_UNKNOWN && l->first_row < first) first = l->first_row;
        if (l->end_row != QLX_ROW_UNKNOWN && l->end_row > end) end = l->end_row;
    }
    // No output has a known first row, so no range can be derived and the input links stay as they
    // are.
    if (first == INT32_MAX) return;
    if (end == INT32_MIN) end = first;
    const int32_t n = st->window_rows < 1 ? 1 : (st->window_rows > 8 ? 8 : st->window_rows);
    // The rows consumed before output row `first`, moved by the offset of the window's top line.
    // With one input row per step, offsets -1 to 2 and output rows 0 to 10, the results are -1 and
    // 12, hence top_pad 1 and input rows 0 to 12.
    int64_t in_first = qlx_cycle_rows(st, first) + st->window_offsets[0];
    const int64_t in_end = qlx_cycle_rows(st, end) + st->window_offsets[n - 1];
    st->top_pad = 0;
    if (in_first < 0) {
        st->top_pad = clamp32(-in_first);
        in_first = 0;
    }
    st->end_out_row = end;
    st->first_out_row = first;
    st->first_phase = st->cycle_length > 0 ? first % st->cycle_length : 0;
    for (int i = 0; i < st->input_count && i < 4; ++i) {
        qlx_plane_link_t* l = st->inputs[i];
        if (!l) continue;
        // Both start out equal. qlx_mark_first_rows may later lower first_row, while start_row
        // keeps the row this consumer asked for.
        l->first_row = l->start_row = clamp32(in_first);
        l->end_row = clamp32(in_end);
    }
}

void qlx_mark_first_rows(qlx_stage_t* st) {
    for (int i = 0; i < st->output_count && i < 4; ++i)
        if (st->outputs[i]) st->outputs[i]->first_row = st->first_out_row;
}

// Every consumer of a stage sits at a lower record index than the stage
// (records hold the route last to first; added copies read only the
// source), so one pass in record order derives each stage after all of its
// consumers, and one pass in reverse order reaches every stage after its
// producers: no stage is visited twice, whatever the fan-in.
void qlx_plan_row_ranges(qlx_slice_plan_t* plan, int32_t record_count) {
    for (int r = 1; r < record_count; ++r) qlx_derive_input_rows(&plan->records[r]);

    bool reached[QLX_MAX_STAGES] = {};
    for (int r = record_count - 1; r >= 1; --r) {
        qlx_stage_t* st = &plan->records[r];
        bool from_source = false;
        for (int i = 0; i < st->input_count && i < 4; ++i) {
            const qlx_plane_link_t* l = st->inputs[i];
            if (!l) continue;
            if (!l->producer) {
                from_source = true;
            } else {
                const ptrdiff_t p = l->producer - plan->records;
                if (p > 0 && p < QLX_MAX_STAGES && reached[p]) from_source = true;
            }
        }
        reached[r] = from_source;
        if (from_source) qlx_mark_first_rows(st);
    }

    for (int r = 1; r < record_count; ++r) {
        qlx_stage_t* st = &plan->records[r];
        const int32_t n = st->window_rows < 1 ? 1 : (st->window_rows > 8 ? 8 : st->window_rows);
        // Window lines above the frame's top read its first row: every line
        // whose row lies above row 0 moves down to row 0.
        if (n > 1 && st->top_pad != 0) {
            // Offsets -1, 0, 1, 2 with top_pad 1 become 0, 0, 1, 2, so row 0 is read twice in
            // place of row -1.
            const int32_t lowest = st->window_offsets[0] + st->top_pad;
            for (int m = 0; m < n; ++m)
                if (st->window_offsets[m] < lowest) st->window_offsets[m] = lowest;
        }
        bool window_absolute = false;
        for (int i = 0; i < st->input_count && i < 4; ++i) {
            qlx_plane_link_t* l = st->inputs[i];
            if (!l || !l->buffer) continue;
            l->rows_offset = 0;
            st->in_periods[i] = l->buffer->rows;
            // A stage no target row depends on is never pulled.
            const int32_t first = l->first_row == QLX_ROW_UNKNOWN ? 0 : l->first_row;
            if (!l->buffer->ring) {
                if (n == 1) {
                    // With a one-row window the offsets are indexed by input, not by window line,
                    // so each input adds its own first row.
                    st->window_offsets[i] += first;
                } else if (i == 0 && !window_absolute) {
                    // Absolute rows: line m reads row first_row + (offset m - offset 0).
                    const int32_t shift = first - st->window_offsets[0];
                    // For first row 10 and offsets -1, 0, 1, 2 the shift is 11 and the lines read
                    // rows 10 to 13. The shift is taken before the loop because offset 0 changes
                    // inside it.
                    for (int m = 0; m < n; ++m) st->window_offsets[m] += shift;
                    window_absolute = true;
                }
            } else {
                const int32_t d = l->start_row - l->first_row;
                // The producer starts d rows before the one this consumer wants; the negative
                // count stands for those surplus rows.
                if (d > 0) l->rows_offset = -d;
            }
            l->rows_offset += st->top_pad;
        }
        for (int i = 0; i < st->output_count && i < 4; ++i) {
            const qlx_plane_link_t* l = st->outputs[i];
            st->out_skip[i] = 0;
            if (!l || l->start_row == QLX_ROW_UNKNOWN || l->first_row == QLX_ROW_UNKNOWN) continue;
            const int32_t d = l->start_row - l->first_row;
            if (d > 0) st->out_skip[i] = -d;
        }
    }
}

namespace {

int32_t grow(qlx_slice_plan_t* plan, qlx_stage_t* st, int64_t m, int64_t* seen) {
    const ptrdiff_t idx = st - plan->records;
    if (idx >= 0 && idx < QLX_MAX_STAGES) {
        // A stage reached again along another path is worked through again only if that path needs
        // more rows than before.
        if (seen[idx] >= m) return QLX_STATUS_OK;
        seen[idx] = m;
    }
    if (st->output_count > 1) {
        const int64_t rows = (m + 1) / 2 * 2;
        for (int i = 0; i < st->output_count && i < 4; ++i) {
            qlx_plane_buffer_t* b = st->outputs[i] ? st->outputs[i]->buffer : nullptr;
            if (!b || !b->ring || b->rows >= m) continue;
            if (qlx_resize_ring(b, rows, b->pitch, plan->allocate_fn, plan->deallocate, plan->user_data))
                return QLX_STATUS_OUT_OF_MEMORY;
        }
    }
    int64_t t = qlx_cycle_rows(st, m);
    if (t > 0) t -= 1;
    // The producers must cover one row less than m steps consume, plus the copied window. Four
    // steps of one row each, with rows_per_input_step 1 and window_rows_copy 4, ask for 7 rows.
    const int64_t next = t + int64_t(st->rows_per_input_step) * st->window_rows_copy;
    for (int i = 0; i < st->input_count && i < 4; ++i) {
        qlx_plane_link_t* l = st->inputs[i];
        if (!l || !l->producer) continue;
        if (grow(plan, l->producer, next, seen)) return QLX_STATUS_OUT_OF_MEMORY;
    }
    return QLX_STATUS_OK;
}

}  // namespace

int32_t qlx_grow_multi_output_buffers(qlx_slice_plan_t* plan, qlx_stage_t* stage, int32_t rows) {
    int64_t seen[QLX_MAX_STAGES];
    // Starting at -1 lets a first visit with 0 rows pass the check in grow.
    for (auto& s : seen) s = -1;
    return grow(plan, stage, rows, seen);
}

}  // namespace qlx
