// The slice plan: one executable plan per horizontal slice of the target,
// built from the planner's route.  It holds a sink (record 0) that pulls the
// final rows, one stage record per route stage (last to first), a copy stage
// for every target plane that no stage writes, the plane links and line
// buffers between them, and the run record with the slice's row schedule.
//
// Use by the conversion driver:
//   re-planning:  fill a qlx_plan_input_t, run the route planner, then
//                 qlx_plan_slices (or qlx_build_slice_plan per slice);
//   every call:   qlx_slice_plan_set_frames, then qlx_refresh_slice_plan for
//                 every slice, then qlx_run_slice (one task per slice);
//   release:      qlx_release_plans before re-planning, after a failure and
//                 when the instance goes away.
#pragma once

#include <cstdint>

#include "core/kernel_table/kernel_table.h"
#include "core/planning/format_desc.h"
#include "core/planning/plan_types.h"
#include "core/planning/plane_links.h"
#include "core/planning/slice_run.h"
#include "core/planning/stage.h"
#include "core/planning/stage_builder.h"
#include "qlx.h"

namespace qlx {

constexpr int QLX_MAX_LINKS = 352;
constexpr int QLX_MAX_SLICES = 128;

// Where the current plane addresses go: one buffer per source plane and per
// target plane of the slice (null when the plan does not use the plane).
struct qlx_slice_planes_t {
    qlx_plane_buffer_t* source[4];
    qlx_plane_buffer_t* target[4];
    int32_t target_first_row[4];  // the slice's first row in rows of each target plane
};

struct qlx_slice_plan_t {
    qlx_stage_t records[QLX_MAX_STAGES];  // 0 sink, 1..n route stages last to first, then copies
    int32_t link_count;
    qlx_plane_link_t links[QLX_MAX_LINKS];
    qlx_slice_run_t run;
    int32_t record_count;                 // records in use, the sink included
    int32_t buffer_count;
    qlx_plane_buffer_t buffers[QLX_MAX_LINKS];
    qlx_slice_planes_t slice_planes;
    int32_t height;                       // the slice's height in target rows
    qlx_allocate_fn allocate_fn;          // the callbacks the plan was built with
    qlx_deallocate_fn deallocate;
    void* user_data;
};

// Creates the links and buffers of a slice for the route's stages (the
// slice's first row is the one already in plan->run.first_row).
// 0, QLX_STATUS_OUT_OF_MEMORY, QLX_STATUS_NOT_SUPPORTED for a shape the
// engine cannot run, QLX_STATUS_INVALID_ARGUMENT for a frame plane whose
// pitch cannot hold its row.
int32_t qlx_link_stage_planes(const qlx_plan_input_t* input, qlx_slice_plan_t* plan, int32_t slice,
                              int32_t height);

// Builds plan number `slice` of `plans` for target rows first_row ..
// first_row + height - 1.  Slice 0 must be built before the others.  On
// failure the plan is released again.  0 or a qlx_status_e.
int32_t qlx_build_slice_plan(const qlx_plan_input_t* input, qlx_slice_plan_t* plans, int32_t slice,
                             int32_t first_row, int32_t height);

// Cuts the target into n slices (heights multiples of 8 rows, the last
// taking the rest; one slice takes the whole height) and builds every plan.
// `plans` holds at least n zeroed plans.  0 or the first failing status.
int32_t qlx_plan_slices(const qlx_plan_input_t* input, qlx_slice_plan_t* plans, int32_t n);

// Height of slice i of n for a target of `height` rows (the cut above).
int32_t qlx_slice_height(int32_t height, int32_t n, int32_t i);

// Writes this call's plane addresses into the plan: source planes as they
// are, target planes advanced to the slice's first row.  The frames must
// have the pitches the plan was built with.  0, or
// QLX_STATUS_INVALID_ARGUMENT (a missing plane or a changed pitch).
int32_t qlx_slice_plan_set_frames(qlx_slice_plan_t* plan, const qlx_frame_s* source, const qlx_frame_s* target);

// qlx_stage_refresh for every stage record of the plan.
void qlx_refresh_slice_plan(qlx_slice_plan_t* plan);

// Gives back everything the plan owns and zeroes it (a half-built plan too).
void qlx_release_slice_plan(qlx_slice_plan_t* plan);
void qlx_release_plans(qlx_slice_plan_t* plans, int32_t count);

}  // namespace qlx
