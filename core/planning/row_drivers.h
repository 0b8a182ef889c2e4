// Row drivers, row steppers and the per-call refresh of a stage.
//
// A row driver runs one output step of a stage: the SIMD job, then the
// portable job (a job with count 0 is skipped), each followed by the output
// stepper and the input stepper.  The SIMD job uses `kernel` when all its
// destination rows are 32-byte aligned, else `kernel_unaligned`.  Drivers
// written by stage families call the steppers of this header the same way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kernel_table/kernel_shapes.h"
#include "core/planning/copy_kernels.h"
#include "core/planning/stage.h"

namespace qlx {

// Drivers by call shape (see core/kernel_table/kernel_shapes.h; the copy
// driver calls a qlx_copy_fn with a byte count).
void qlx_run_rows_1_1(qlx_stage_t* stage);
void qlx_run_rows_3_1(qlx_stage_t* stage);
void qlx_run_rows_4_1(qlx_stage_t* stage);
void qlx_run_rows_1_3(qlx_stage_t* stage);
void qlx_run_rows_3_3(qlx_stage_t* stage);
void qlx_run_rows_1_4(qlx_stage_t* stage);
void qlx_run_rows_4_4(qlx_stage_t* stage);
void qlx_run_rows_arrays(qlx_stage_t* stage);
void qlx_run_rows_copy(qlx_stage_t* stage);

// The driver a colour-type stage uses for `inputs` source and `outputs`
// destination planes.
qlx_row_driver_fn qlx_color_row_driver(int32_t inputs, int32_t outputs);

// Output steppers: advance destination row 0 (or every output) of the job by
// one row, wrapping rings.  rows_out advances once per step (with the SIMD
// job, which runs on every step of a stage whose width is not 0).
void qlx_step_output_rows_1(qlx_stage_t* stage, qlx_row_job_t* job);
void qlx_step_output_rows_n(qlx_stage_t* stage, qlx_row_job_t* job);

// Input steppers: advance source row 0 (or every input) of the selected job.
void qlx_step_input_rows_1(qlx_stage_t* stage, int32_t simd);
void qlx_step_input_rows_n(qlx_stage_t* stage, int32_t simd);
// Shifts the window of input 0 by rows_per_input_step rows, window_repeat
// times: a ring wraps, a frame plane repeats its last row below its bottom.
void qlx_step_window_rows(qlx_stage_t* stage, int32_t simd);

// The SIMD kernel for a job's destination rows: the stage's `kernel` when
// every row is 32-byte aligned, else its plain-store `kernel_unaligned`.
qlx_kernel_fn qlx_simd_kernel_for(const qlx_stage_t* stage, const qlx_row_job_t* job);

// Puts a built stage at the start of its slice: row pointers from the
// current plane addresses, counters, link counts and the cycle position.
void qlx_stage_refresh(qlx_stage_t* stage);

// The plain-copy stage: one input, one output, one row per step, byte counts.
int32_t qlx_build_copy_stage(qlx_stage_t* stage, qlx_allocate_fn allocate, void* user_data);

}  // namespace qlx
