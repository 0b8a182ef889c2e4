/*
 * Swaps the rows of each pair by copying: the builder prepares a stage with a two-row input
 * window, and the driver then writes one output row per call, alternating on the stage's phase.
 * The SIMD and scalar jobs each copy their own part of the same row and are stepped separately,
 * and a job with a zero count is skipped.
 */
#include "stages/line_pair.h"

#include "core/planning/copy_kernels.h"
#include "core/planning/row_drivers.h"

namespace qlx {

int32_t qlx_build_line_pair_stage(qlx_stage_t* st, qlx_allocate_fn allocate, void* user_data) {
    if (int32_t s = qlx_stage_init(st, allocate, user_data, qlx_run_rows_line_pair, qlx_step_output_rows_1,
                                   qlx_step_input_rows_1, 1, 2, 1, 1, 2, 0, 1))
        return s;
    st->rows_per_input_step = 2;
    st->cycle[0] = {0, 1};
    st->cycle[1] = {2, 0};
    st->may_pad = 0;
    st->simd_job.ctx = st->scalar_job.ctx = nullptr;
    st->simd_job.ctx_size = st->scalar_job.ctx_size = 0;
    return QLX_STATUS_OK;
}

int32_t qlx_plan_line_pair_stage(qlx_stage_t* st, const qlx_stage_build_ctx_t* ctx) {
    return qlx_build_line_pair_stage(st, ctx->allocate, ctx->user_data);
}

namespace {

// One output row of `job`: the pair's second input row on phase 0 (in a ring
// the row after the last one is the ring's first), its first on phase 1.
inline void copy_row_of_pair(const qlx_stage_t* st, const qlx_row_job_t* job, qlx_kernel_fn kernel, bool second) {
    const uint8_t* from = job->src_rows[0];
    if (!second) {
        // With a period of 4, a counter of 3 gives 3 + 1 >= 4, so the row is read from the base,
        // not one pitch further on.
        if (job->src_counters[0] + 1 >= st->in_periods[0])
            from = job->src_bases[0];
        else
            from += ptrdiff_t(st->src_pitch[0]);
    }
    reinterpret_cast<qlx_copy_fn>(kernel)(job->dst_rows[0], from, size_t(job->count));
}

}  // namespace

void qlx_run_rows_line_pair(qlx_stage_t* st) {
    const bool second = (st->phase & 1) != 0;
    qlx_row_job_t* simd = &st->simd_job;
    if (simd->count != 0) {
        copy_row_of_pair(st, simd, qlx_simd_kernel_for(st, simd), second);
        st->output_stepper(st, simd);
        if (second) {
            // Phase 1 still needs the pair's first row, so the input moves only here, once for
            // each row of the pair.
            st->input_stepper(st, 1);
            st->input_stepper(st, 1);
        }
    }
    qlx_row_job_t* scalar = &st->scalar_job;
    if (scalar->count != 0) {
        copy_row_of_pair(st, scalar, st->kernel_scalar, second);
        st->output_stepper(st, scalar);
        if (second) {
            st->input_stepper(st, 0);
            st->input_stepper(st, 0);
        }
    }
    // Flipped only after both jobs, which must copy the same row of the pair.
    st->phase = second ? 0 : 1;
}

}  // namespace qlx
