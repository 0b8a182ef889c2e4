/*
 * Sets up a stage around the copy row driver and clears both jobs' parameter records, since a
 * plain copy takes no parameters.
 */
#include "core/planning/row_drivers.h"

namespace qlx {

int32_t qlx_build_copy_stage(qlx_stage_t* stage, qlx_allocate_fn allocate, void* user_data) {
    const int32_t status = qlx_stage_init(stage, allocate, user_data, qlx_run_rows_copy, qlx_step_output_rows_1,
                                          qlx_step_input_rows_1, 1, 1, 1, 1, 1, 1, 1);
    stage->simd_job.ctx = stage->scalar_job.ctx = nullptr;
    stage->simd_job.ctx_size = stage->scalar_job.ctx_size = 0;
    return status;
}

}  // namespace qlx
