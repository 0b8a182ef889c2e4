// Execution of one slice plan: the run record with the slice's row schedule,
// the pull through the stages, and the slice task.
//
// A slice runs `steps` schedule steps (one per target row of the slice);
// step i takes schedule entry i mod schedule_length and pulls one step from
// the final writer of each target plane it lists.  A pulled stage first pulls
// from its producers the rows its window lacks, then runs its row driver
// once and books the rows it consumed and produced.
#pragma once

#include <cstdint>

#include "core/planning/format_desc.h"
#include "core/planning/stage.h"
#include "qlx.h"

namespace qlx {

// One node of the schedule ring: the sink inputs (target planes) to pull.
struct qlx_schedule_node_t {
    uint8_t inputs[4];
    int32_t count;
    qlx_schedule_node_t* next;
};

struct qlx_schedule_entry_t {
    int32_t count;
    int32_t inputs[4];
};

struct qlx_slice_run_t;
// Hooks of the conversion driver: `skip_rows` returning non-zero makes the
// slice skip all its rows (abort); `finished` runs after the rows and the
// store fence (the asynchronous completion of a task).
using qlx_slice_skip_fn = int32_t (*)(qlx_slice_run_t* run);
using qlx_slice_finished_fn = void (*)(qlx_slice_run_t* run);

struct qlx_slice_run_t {
    qlx_stage_t* sink;                   // record 0 of the plan
    int32_t steps;                       // the slice's height in target rows
    qlx_schedule_node_t* schedule_ring;  // first node (every plane's factor divides it)
    qlx_schedule_entry_t schedule[8];
    int32_t schedule_length;
    int32_t slice_index;                 // written by the driver on every call
    void* task_instance;                 // converter instance in asynchronous use, else null
    int32_t first_row;                   // the slice's first target row
    qlx_slice_skip_fn skip_rows;
    qlx_slice_finished_fn finished;
};

// Builds the cyclic schedule from the target's vertical factors: for
// c = V .. 1 the planes whose factor divides c and that the sink pulls.
// 0, or QLX_STATUS_OUT_OF_MEMORY.
int32_t qlx_build_row_schedule(qlx_slice_run_t* run, const qlx_format_desc_t* target, qlx_allocate_fn allocate,
                               void* user_data);
void qlx_release_row_schedule(qlx_slice_run_t* run, qlx_deallocate_fn deallocate, void* user_data);

// Runs n >= 1 steps of a stage.  0 when they ran, 1 when an input ended
// before the window was full and the stage may not pad (its driver did not
// run for that step).
int32_t qlx_stage_pull(qlx_stage_t* stage, int32_t n);

// Runs the slice's schedule, then fences its non-temporal stores.
void qlx_run_slice_rows(qlx_slice_run_t* run);

// The slice task (`arg` is the slice's qlx_slice_run_t): the rows unless
// skip_rows says otherwise, the fence, then `finished`.  Returns 0.
int32_t qlx_run_slice(void* arg);

}  // namespace qlx
