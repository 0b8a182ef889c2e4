#include "core/planning/slice_run.h"

#include <immintrin.h>

#include <cstring>

#include "core/memory.h"
#include "core/planning/slice_plan.h"

namespace qlx {

int32_t qlx_build_row_schedule(qlx_slice_run_t* run, const qlx_format_desc_t* target, qlx_allocate_fn allocate,
                               void* user_data) {
    int32_t v = 1;
    for (int s = 0; s < 4; ++s)
        if (target->factors[s][0] > v) v = target->factors[s][0];
    if (v > 8) return QLX_STATUS_NOT_SUPPORTED;
    auto* nodes = static_cast<qlx_schedule_node_t*>(
        qlx_aligned_alloc(allocate, user_data, sizeof(qlx_schedule_node_t) * size_t(v), 32));
    if (!nodes) return QLX_STATUS_OUT_OF_MEMORY;
    std::memset(nodes, 0, sizeof(qlx_schedule_node_t) * size_t(v));
    const qlx_stage_t* sink = run->sink;
    // Node m stands for c = v - m and is followed by c - 1; c = 1 closes the
    // ring back to c = v.
    for (int32_t m = 0; m < v; ++m) {
        const int32_t c = v - m;
        qlx_schedule_node_t& node = nodes[m];
        qlx_schedule_entry_t& entry = run->schedule[m];
        entry.count = 0;
        for (int j = 0; j < 4; ++j) {
            const int32_t f = target->factors[j][0];
            if (f == 0 || c % f != 0 || !sink || !sink->inputs[j]) continue;
            node.inputs[node.count++] = uint8_t(j);
            entry.inputs[entry.count++] = j;
        }
        node.next = &nodes[(m + 1) % v];
    }
    run->schedule_ring = nodes;
    run->schedule_length = v;
    return QLX_STATUS_OK;
}

void qlx_release_row_schedule(qlx_slice_run_t* run, qlx_deallocate_fn deallocate, void* user_data) {
    // The ring's nodes live in one block, headed by the first node.
    qlx_aligned_free(deallocate, user_data, run->schedule_ring);
    run->schedule_ring = nullptr;
    run->schedule_length = 0;
}

namespace {

// One step of a stage with one input and one output, when its window is
// complete and its output row lies inside the output's buffer: what the
// general step of qlx_stage_pull does in that case, without its loops over
// inputs and outputs.  False, with nothing done, when the step needs the
// general path (rows to fetch, an input that ended, a row to compute into
// scratch).
inline bool step_when_ready(qlx_stage_t* st) {
    qlx_plane_link_t* in = st->inputs[0];
    qlx_plane_link_t* out = st->outputs[0];
    if (!in || !out || !out->buffer || in->rows_needed > in->rows_available) return false;
    const int32_t c = st->simd_job.dst_counters[0];
    if (c < 0 || c >= out->buffer->rows) return false;
    st->end_flags = 0;
    st->row_driver(st);
    const qlx_cycle_entry_t& entry = st->cycle[st->cycle_index];
    in->rows_available -= entry.rows;
    st->cycle_index = (entry.next >= 0 && entry.next < st->cycle_length) ? entry.next : 0;
    out->rows_available += st->rows_produced;
    return true;
}

}  // namespace

int32_t qlx_stage_pull(qlx_stage_t* st, int32_t n) {
    const int32_t inputs = st->input_count < 4 ? st->input_count : 4;
    const int32_t outputs = st->output_count < 4 ? st->output_count : 4;
    const bool plain = inputs == 1 && outputs == 1;
    for (int32_t step = 0; step < n; ++step) {
        if (plain && step_when_ready(st)) continue;
        int32_t ended = 0;
        for (int i = 0; i < inputs; ++i) {
            qlx_plane_link_t* l = st->inputs[i];
            if (!l) continue;
            const int32_t missing = l->rows_needed - l->rows_available;
            if (missing <= 0) continue;
            qlx_stage_t* p = l->producer;
            if (!p) {
                ended = 1;
                continue;
            }
            const int32_t per = p->rows_produced > 0 ? p->rows_produced : 1;
            if (qlx_stage_pull(p, (missing + per - 1) / per) != 0) ended = 1;
        }
        st->end_flags = uint32_t(ended);
        if (ended) {
            if (!st->may_pad) return 1;
            // Repeat the last real window line for the lines the input
            // could not deliver.
            const qlx_plane_link_t* l0 = st->inputs[0];
            const int32_t missing = l0 ? l0->rows_needed - l0->rows_available : 0;
            const int32_t s = st->rows_per_input_step > 0 ? st->rows_per_input_step : 1;
            const int32_t q = missing > 0 ? (missing + s - 1) / s : 0;
            int32_t m = st->window_rows - q - 1;
            if (m < 0) m = 0;
            for (int32_t w = m + 1; w < st->window_rows && w < 8; ++w) {
                st->simd_job.src_rows[w] = st->simd_job.src_rows[m];
                st->simd_job.src_counters[w] = st->simd_job.src_counters[m];
                st->scalar_job.src_rows[w] = st->scalar_job.src_rows[m];
                st->scalar_job.src_counters[w] = st->scalar_job.src_counters[m];
            }
        }
        // Rows before the slice's first row and past the end of a frame
        // plane are computed into the scratch row and discarded.
        bool any = false;
        for (int i = 0; i < outputs; ++i) {
            const qlx_plane_link_t* l = st->outputs[i];
            if (!l || !l->buffer) continue;
            const int32_t c = st->simd_job.dst_counters[i];
            if (c >= 0 && int64_t(c) + 1 <= l->buffer->rows) continue;
            uint8_t* simd_row = st->simd_job.dst_rows[i];
            uint8_t* scalar_row = st->scalar_job.dst_rows[i];
            st->simd_job.saved_dst_rows[i] = simd_row;
            st->scalar_job.saved_dst_rows[i] = scalar_row;
            st->simd_job.dst_rows[i] = st->scratch_rows[i];
            st->scalar_job.dst_rows[i] = st->scratch_rows[i] + (scalar_row - simd_row);
            st->redirected[i] = 1;
            any = true;
        }
        st->row_driver(st);
        if (any) {
            for (int i = 0; i < 4; ++i) {
                if (!st->redirected[i]) continue;
                st->simd_job.dst_rows[i] = st->simd_job.saved_dst_rows[i];
                st->scalar_job.dst_rows[i] = st->scalar_job.saved_dst_rows[i];
                st->redirected[i] = 0;
            }
        }
        // The cycle advances once per step, for all inputs together.
        const qlx_cycle_entry_t& entry = st->cycle[st->cycle_index];
        for (int i = 0; i < inputs; ++i)
            if (st->inputs[i]) st->inputs[i]->rows_available -= entry.rows;
        st->cycle_index = (entry.next >= 0 && entry.next < st->cycle_length) ? entry.next : 0;
        for (int i = 0; i < outputs; ++i)
            if (st->outputs[i]) st->outputs[i]->rows_available += st->rows_produced;
    }
    return 0;
}

void qlx_run_slice_rows(qlx_slice_run_t* run) {
    const qlx_stage_t* sink = run->sink;
    const int32_t length = run->schedule_length;
    if (sink && length > 0) {
        int32_t k = 0;
        for (int32_t i = 0; i < run->steps; ++i) {
            const qlx_schedule_entry_t& e = run->schedule[k];
            for (int32_t j = 0; j < e.count; ++j) {
                const qlx_plane_link_t* l = sink->inputs[e.inputs[j]];
                if (l && l->producer) qlx_stage_pull(l->producer, 1);
            }
            if (++k == length) k = 0;
        }
    }
    // Non-temporal stores of this slice become visible before its completion
    // is signalled.
    _mm_sfence();
}

int32_t qlx_run_slice(void* arg) {
    auto* run = static_cast<qlx_slice_run_t*>(arg);
    if (!run->skip_rows || run->skip_rows(run) == 0)
        qlx_run_slice_rows(run);
    else
        _mm_sfence();
    if (run->finished) run->finished(run);
    return 0;
}

}  // namespace qlx
