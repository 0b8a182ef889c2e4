/*
 * Carries a stage through its slice one output step at a time, calling a kernel on row pointers
 * and then moving those pointers on. Each stage holds two jobs over the same rows, the portable
 * one starting to the right of the bytes left to the SIMD one, and each has its own pointers and
 * counters. qlx_stage_refresh must run before the first step, as it derives both jobs from the
 * current buffers; after that each driver call depends on the state its predecessor's steppers
 * left. An absent plane is a null pointer, which the helpers pass through unchanged.
 */
#include "core/planning/row_drivers.h"

#include <cstdint>

#include "core/planning/slice_plan.h"

namespace qlx {
namespace {

// Row arithmetic is signed 64-bit: pitches may be negative and frames tall.
inline uint8_t* offset_row(uint8_t* p, int64_t rows, int32_t pitch) {
    // A null row stays null, so an unused plane never turns into a small bogus address.
    return p ? p + static_cast<ptrdiff_t>(rows) * static_cast<ptrdiff_t>(pitch) : nullptr;
}

inline uint8_t* add_bytes(uint8_t* p, int32_t bytes) { return p ? p + bytes : nullptr; }

inline int32_t n_of(const qlx_row_job_t* j) { return static_cast<int32_t>(j->count); }

// The counter holds the row's place within the period. With a period of 4, a counter of 3 becomes
// 4, so the row returns to its base and the counter to 0. A period of 0 or less turns wrapping
// off.
inline void step_output(qlx_stage_t* st, qlx_row_job_t* job, int i) {
    const int32_t c = ++job->dst_counters[i];
    if (st->out_periods[i] > 0 && c >= st->out_periods[i]) {
        job->dst_rows[i] = job->dst_bases[i];
        job->dst_counters[i] = 0;
    } else if (job->dst_rows[i]) {
        job->dst_rows[i] = offset_row(job->dst_rows[i], 1, st->dst_pitch[i]);
    }
}

// Unlike outputs, inputs have no setting that turns wrapping off: a period of 0 or 1 holds the row
// on its base at every step.
inline void step_input(qlx_stage_t* st, qlx_row_job_t* job, int i) {
    const int32_t c = ++job->src_counters[i];
    if (c >= st->in_periods[i]) {
        job->src_rows[i] = job->src_bases[i];
        job->src_counters[i] = 0;
    } else if (job->src_rows[i]) {
        job->src_rows[i] = offset_row(job->src_rows[i], 1, st->src_pitch[i]);
    }
}

inline qlx_row_job_t* job_of(qlx_stage_t* st, int32_t simd) { return simd ? &st->simd_job : &st->scalar_job; }

// The steppers after one job; the one-plane steppers are stepped in line.
inline void step_after(qlx_stage_t* st, qlx_row_job_t* job, int32_t simd) {
    // These in-line branches must do the same as the exported one-plane steppers, since a driver
    // outside this code may reach those through the pointers instead.
    if (st->output_stepper == &qlx_step_output_rows_1) {
        step_output(st, job, 0);
        // Both jobs work on the same output row, so only the SIMD one counts it.
        if (simd) st->rows_out += 1;
    } else {
        st->output_stepper(st, job);
    }
    if (st->input_stepper == &qlx_step_input_rows_1)
        step_input(st, job, 0);
    else
        st->input_stepper(st, simd);
}

// The common driver: SIMD job, then portable job, each followed by the
// steppers.  `call` invokes the kernel in the driver's shape.
template <class Call>
inline void run_jobs(qlx_stage_t* st, Call call) {
    qlx_row_job_t* simd = &st->simd_job;
    if (simd->count != 0) {
        // The kernel is picked anew at each step because alignment can change from row to row:
        // with a pitch of 48, a row at an aligned base is followed by one that is 16 bytes off.
        // The choice has to come before the steppers move the rows.
        call(qlx_simd_kernel_for(st, simd), simd);
        step_after(st, simd, 1);
    }
    qlx_row_job_t* scalar = &st->scalar_job;
    if (scalar->count != 0) {
        call(st->kernel_scalar, scalar);
        step_after(st, scalar, 0);
    }
}

}  // namespace

// Null destination rows pass the alignment test, so unused slots don't force the unaligned kernel.
// Source alignment plays no part.
qlx_kernel_fn qlx_simd_kernel_for(const qlx_stage_t* st, const qlx_row_job_t* job) {
    // Pointer by pointer with an early exit: the row pointers were just
    // stored by the steppers, and a wide load over them would stall on
    // forwarding.
    for (int i = 0; i < 8; ++i)
        if (reinterpret_cast<uintptr_t>(job->dst_rows[i]) & 31u) return st->kernel_unaligned;
    return st->kernel;
}

void qlx_run_rows_1_1(qlx_stage_t* st) {
    run_jobs(st, [](qlx_kernel_fn k, qlx_row_job_t* j) {
        qlx_kernel_cast<qlx_kernel_1_1_t>(k)(j->dst_rows[0], j->src_rows[0], n_of(j), j->ctx);
    });
}

// In the driver names the source count comes first and the destination count second, while the
// kernels take their destinations first.
void qlx_run_rows_3_1(qlx_stage_t* st) {
    run_jobs(st, [](qlx_kernel_fn k, qlx_row_job_t* j) {
        qlx_kernel_cast<qlx_kernel_3_1_t>(k)(j->dst_rows[0], j->src_rows[0], j->src_rows[1], j->src_rows[2],
                                             n_of(j), j->ctx);
    });
}

void qlx_run_rows_4_1(qlx_stage_t* st) {
    run_jobs(st, [](qlx_kernel_fn k, qlx_row_job_t* j) {
        qlx_kernel_cast<qlx_kernel_4_1_t>(k)(j->dst_rows[0], j->src_rows[0], j->src_rows[1], j->src_rows[2],
                                             j->src_rows[3], n_of(j), j->ctx);
    });
}

void qlx_run_rows_1_3(qlx_stage_t* st) {
    run_jobs(st, [](qlx_kernel_fn k, qlx_row_job_t* j) {
        qlx_kernel_cast<qlx_kernel_1_3_t>(k)(j->dst_rows[0], j->dst_rows[1], j->dst_rows[2], j->src_rows[0],
                                             n_of(j), j->ctx);
    });
}

void qlx_run_rows_3_3(qlx_stage_t* st) {
    run_jobs(st, [](qlx_kernel_fn k, qlx_row_job_t* j) {
        qlx_kernel_cast<qlx_kernel_3_3_t>(k)(j->dst_rows[0], j->dst_rows[1], j->dst_rows[2], j->src_rows[0],
                                             j->src_rows[1], j->src_rows[2], n_of(j), j->ctx);
    });
}

void qlx_run_rows_1_4(qlx_stage_t* st) {
    run_jobs(st, [](qlx_kernel_fn k, qlx_row_job_t* j) {
        qlx_kernel_cast<qlx_kernel_1_4_t>(k)(j->dst_rows[0], j->dst_rows[1], j->dst_rows[2], j->dst_rows[3],
                                             j->src_rows[0], n_of(j), j->ctx);
    });
}

void qlx_run_rows_4_4(qlx_stage_t* st) {
    run_jobs(st, [](qlx_kernel_fn k, qlx_row_job_t* j) {
        qlx_kernel_cast<qlx_kernel_4_4_t>(k)(j->dst_rows[0], j->dst_rows[1], j->dst_rows[2], j->dst_rows[3],
                                             j->src_rows[0], j->src_rows[1], j->src_rows[2], j->src_rows[3],
                                             n_of(j), j->ctx);
    });
}

// The kernel receives the job's own pointer arrays, which lets it reach all eight source rows; the
// fixed shapes pass four at most.
void qlx_run_rows_arrays(qlx_stage_t* st) {
    run_jobs(st, [](qlx_kernel_fn k, qlx_row_job_t* j) {
        qlx_kernel_cast<qlx_kernel_arrays_t>(k)(j->dst_rows, j->src_rows, n_of(j), j->ctx);
    });
}

// Here the job's count is in bytes, and the function takes no context argument.
void qlx_run_rows_copy(qlx_stage_t* st) {
    run_jobs(st, [](qlx_kernel_fn k, qlx_row_job_t* j) {
        reinterpret_cast<qlx_copy_fn>(k)(j->dst_rows[0], j->src_rows[0], size_t(j->count));
    });
}

// Two planes share the three-plane shape, and four inputs with three outputs use the 4_4 shape;
// after a refresh the spare destination pointer is null, so the kernel must accept that.
qlx_row_driver_fn qlx_color_row_driver(int32_t a, int32_t b) {
    if (a == 1) return b == 1 ? qlx_run_rows_1_1 : (b < 4 ? qlx_run_rows_1_3 : qlx_run_rows_1_4);
    if (b == 1) return a < 4 ? qlx_run_rows_3_1 : qlx_run_rows_4_1;
    return a < 4 ? qlx_run_rows_3_3 : qlx_run_rows_4_4;
}

void qlx_step_output_rows_1(qlx_stage_t* st, qlx_row_job_t* job) {
    step_output(st, job, 0);
    // This signature has no SIMD flag, so the job's address tells which of the two is being
    // stepped.
    if (job == &st->simd_job) st->rows_out += 1;
}

void qlx_step_output_rows_n(qlx_stage_t* st, qlx_row_job_t* job) {
    const int32_t n = st->output_count < 4 ? st->output_count : 4;
    for (int i = 0; i < n; ++i) step_output(st, job, i);
    // Added once per step, however many outputs were moved.
    if (job == &st->simd_job) st->rows_out += st->rows_per_step;
}

void qlx_step_input_rows_1(qlx_stage_t* st, int32_t simd) { step_input(st, job_of(st, simd), 0); }

void qlx_step_input_rows_n(qlx_stage_t* st, int32_t simd) {
    qlx_row_job_t* job = job_of(st, simd);
    const int32_t n = st->input_count < 8 ? st->input_count : 8;
    for (int i = 0; i < n; ++i) step_input(st, job, i);
}

// Each pass drops the top line, moves the others up one slot and places a new last line s rows
// below the old one. With a ring of 6 rows, s = 1 and lines on rows 2, 3, 4, 5, the result is 3,
// 4, 5, 0. On a frame plane of 6 rows it is 3, 4, 5, 5.
void qlx_step_window_rows(qlx_stage_t* st, int32_t simd) {
    qlx_row_job_t* job = job_of(st, simd);
    const int32_t n = st->window_rows < 1 ? 1 : (st->window_rows > 8 ? 8 : st->window_rows);
    const int32_t s = st->rows_per_input_step;
    const int32_t period = st->in_periods[0];
    const bool ring = st->src_buffers[0] && st->src_buffers[0]->ring;
    const int32_t repeat = job->window_repeat < 1 ? 1 : job->window_repeat;
    for (int32_t r = 0; r < repeat; ++r) {
        for (int m = 0; m + 1 < n; ++m) {
            job->src_rows[m] = job->src_rows[m + 1];
            job->src_counters[m] = job->src_counters[m + 1];
        }
        const int last = n - 1;
        // The shift leaves the last slot untouched, so it still holds the old last line from which
        // the new one is counted.
        const int32_t c = job->src_counters[last] + s;
        if (c < period) {
            job->src_counters[last] = c;
            job->src_rows[last] = offset_row(job->src_rows[last], s, st->src_pitch[0]);
        } else if (ring && period > 0) {
            // The row is rebuilt from base 0, which for a single ring input is the ring's first
            // row; the bases of the other lines are offset from it. The remainder also covers a
            // step longer than the ring.
            const int32_t w = c % period;
            job->src_counters[last] = w;
            job->src_rows[last] = offset_row(job->src_bases[0], w, st->src_pitch[0]);
        }
        // A frame plane: the last line stays on the plane's last row.
    }
}

void qlx_stage_refresh(qlx_stage_t* st) {
    st->phase = st->first_phase;
    st->cycle_index = 0;
    if (st->cycle && st->cycle_length > 0) {
        // Walks the cycle from entry 0 to the slice's first phase. With three entries linked 1, 2,
        // 0 and a first phase of 4, the index goes 1, 2, 0, 1. A link out of range leads back to
        // entry 0.
        for (int32_t i = 0; i < st->first_phase; ++i) {
            const int32_t next = st->cycle[st->cycle_index].next;
            st->cycle_index = (next >= 0 && next < st->cycle_length) ? next : 0;
        }
    }
    // The source bases must be cleared first: further down, a null base marks a slot not yet
    // filled in this refresh, and a stale pointer would keep its window line from being set.
    for (int m = 0; m < 8; ++m) st->simd_job.src_bases[m] = st->scalar_job.src_bases[m] = nullptr;
    st->rows_out = st->first_out_row;

    int32_t rel[8];
    rel[0] = 0;
    // Distances from the window's first line: normalized offsets 2, 3, 4 give 0, 1, 2, so base 0
    // falls on the start of the buffer.
    for (int m = 1; m < 8; ++m) rel[m] = st->window_offsets_norm[m] - st->window_offsets_norm[0];

    int32_t ring_inputs = 0;
    for (int i = 0; i < st->input_count && i < 4; ++i) {
        qlx_plane_link_t* l = st->inputs[i];
        if (!l || !l->buffer) continue;
        if (l->buffer->ring) {
            // A ring starts with no more than its offset, whereas a frame plane counts its rows
            // from first_row on as present at once: a period of 100 and a first row of 20 give 80
            // plus the offset.
            l->rows_available = l->rows_offset;
            ++ring_inputs;
        } else {
            l->rows_available = st->in_periods[i] - l->first_row + l->rows_offset;
        }
    }
    for (int i = 0; i < st->output_count && i < 4; ++i) {
        qlx_plane_link_t* l = st->outputs[i];
        if (l && l->buffer && !l->buffer->ring) l->rows_available = 0;
    }

    // A single ring input addresses its window relative to the ring's first
    // row; frame planes (absolute rows) and several inputs use the offsets.
    const bool one_ring = st->input_count == 1 && st->inputs[0] && st->inputs[0]->buffer &&
                          st->inputs[0]->buffer->ring;
    // For a single ring, bases and starting rows differ, so that wrapping returns to the ring's
    // start and not to the row where the slice began. Otherwise both use the same offsets.
    const int32_t* base_off = one_ring ? rel : st->window_offsets;
    const int32_t* row_off = one_ring ? st->window_offsets_norm : st->window_offsets;
    const int32_t n = st->window_rows < 1 ? 1 : (st->window_rows > 8 ? 8 : st->window_rows);
    qlx_row_job_t* sj = &st->simd_job;
    qlx_row_job_t* pj = &st->scalar_job;

    for (int j = 0; j < 4; ++j) {
        qlx_plane_link_t* in = j < st->input_count ? st->inputs[j] : nullptr;
        if (in && in->buffer) {
            sj->src_bases[j] = offset_row(in->buffer->data, base_off[j], st->src_pitch[j]);
            sj->src_rows[j] = offset_row(in->buffer->data, row_off[j], st->src_pitch[j]);
            // The portable job begins where the SIMD job's bytes end in the same row.
            pj->src_bases[j] = add_bytes(sj->src_bases[j], st->src_byte_widths[j]);
            pj->src_rows[j] = add_bytes(sj->src_rows[j], st->src_byte_widths[j]);
        } else if (!sj->src_bases[j] && n > 1 && st->inputs[0] && st->inputs[0]->buffer) {
            // Window lines beyond the planes: further rows of input 0.
            uint8_t* data = st->inputs[0]->buffer->data;
            // One pass fills every remaining line, including slots 4 to 7, which the outer loop
            // never visits. With one input and six window rows, slots 1 to 5 are set at j = 1, and
            // j = 2 and 3 then find their bases set.
            for (int m = j; m < n; ++m) {
                sj->src_bases[m] = offset_row(data, base_off[m], st->src_pitch[0]);
                sj->src_rows[m] = offset_row(data, row_off[m], st->src_pitch[0]);
                pj->src_bases[m] = add_bytes(sj->src_bases[m], st->src_byte_widths[0]);
                pj->src_rows[m] = add_bytes(sj->src_rows[m], st->src_byte_widths[0]);
            }
        }
        qlx_plane_link_t* out = j < st->output_count ? st->outputs[j] : nullptr;
        if (out && out->buffer) {
            sj->dst_bases[j] = out->buffer->data;
            pj->dst_bases[j] = add_bytes(sj->dst_bases[j], st->dst_byte_widths[j]);
        } else {
            sj->dst_bases[j] = pj->dst_bases[j] = nullptr;
        }
    }
    // A stage has at most four outputs, but the alignment test reads all eight slots, so the rest
    // must be null.
    for (int m = 4; m < 8; ++m) sj->dst_bases[m] = pj->dst_bases[m] = nullptr;
    for (int m = 0; m < 8; ++m) {
        sj->dst_rows[m] = sj->dst_bases[m];
        pj->dst_rows[m] = pj->dst_bases[m];
        sj->saved_dst_rows[m] = pj->saved_dst_rows[m] = nullptr;
        const bool line = (m < st->input_count) || (n > 1 && m < n);
        // The counter starts at the row's own offset so that it agrees with the pointer when the
        // steppers test for the period's end.
        sj->src_counters[m] = pj->src_counters[m] = line ? row_off[m] : 0;
        sj->dst_counters[m] = pj->dst_counters[m] = st->out_skip[m];
        // Source rows aren't cleared at the top as the bases are, so pointers from an earlier
        // slice are dropped here.
        if (!line) sj->src_rows[m] = pj->src_rows[m] = nullptr;
    }
    for (int i = 0; i < 4; ++i) st->redirected[i] = 0;
    st->end_flags = 0;
}

}  // namespace qlx
