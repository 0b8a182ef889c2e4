// The conversion driver shared by the synchronous and the asynchronous path.
#pragma once

#include "core/instance.h"
#include "core/planning/slice_run.h"
#include "qlx.h"

namespace qlx {

// Converts one request on an instance.  Synchronous: returns when the target
// is written.  Asynchronous: prepares every slice and returns 0; the caller
// then hands them to the pool with qlx_submit_async_slices (the last slice
// finishes the task).
int32_t qlx_convert_frame(qlx_t* instance, const qlx_frame_s* target, const qlx_frame_s* source,
                          const qlx_config_s* config, bool asynchronous);

// Sends every slice of the asynchronous conversion just prepared on the
// instance to its pool.  Called without any lock of the handle: a host
// pool's Submit may wait for a worker, and a finishing slice takes them.
void qlx_submit_async_slices(qlx_t* instance);

// Releases the plans of an instance (after a failure and before re-planning).
void qlx_release_instance_plans(qlx_t* instance);

// Releases the plans, events, items and private pool of an instance (when
// it goes away).
void qlx_release_instance_resources(qlx_t* instance);

// Number of slices for a request (the working frames, after the stripes).
int32_t qlx_slice_count(const qlx_t* instance, const qlx_frame_s& source, const qlx_frame_s& target,
                        const qlx_config_s& config);

// Hooks of the asynchronous machinery (defined with it).
void qlx_async_begin_task(qlx_t* instance, int32_t slices);
int32_t qlx_async_skip_rows(qlx_slice_run_t* run);
void qlx_async_slice_finished(qlx_slice_run_t* run);

}  // namespace qlx
