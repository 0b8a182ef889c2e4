// Row ranges of a slice plan and the sizing of its line buffers: which rows
// every stage and link of a slice produces and reads, how many rows each
// ring holds, and the initial counts that make rows outside the slice or
// the frame harmless.  Runs once per slice plan build.
#pragma once

#include <cstdint>

#include "core/planning/slice_plan.h"

namespace qlx {

// cum(m): input rows consumed by the first m output steps of the stage's
// cycle started at entry 0 (0 for a stage without a cycle).
int64_t qlx_cycle_rows(const qlx_stage_t* stage, int64_t m);

// Bytes of one row of plane p holding `pixels` pixels of the plane, rounded
// up to the plane's row alignment.
int64_t qlx_plane_row_bytes(const qlx_format_desc_t* desc, int32_t p, int64_t pixels);

// Pitch of a ring row: the row's bytes plus 128 bytes of slack, rounded up
// to a multiple of 32.
int64_t qlx_ring_pitch(int64_t row_bytes);

// Gives a ring `rows` rows of `pitch` bytes (data 64 bytes into the block).
// 0, or QLX_STATUS_OUT_OF_MEMORY (the buffer keeps its old block then).
int32_t qlx_resize_ring(qlx_plane_buffer_t* buffer, int64_t rows, int64_t pitch, qlx_allocate_fn allocate,
                        qlx_deallocate_fn deallocate, void* user_data);

// Makes every input ring of the stage at least as high as its consumer's
// window (in_planes: the plane each input link carries).
int32_t qlx_size_line_buffers(const qlx_plan_input_t* input, qlx_stage_t* stage, const qlx_format_desc_t* in_desc,
                              const int32_t in_planes[4]);

// The input rows a stage needs for the output rows its consumers need.
void qlx_derive_input_rows(qlx_stage_t* stage);
// The first row a stage delivers on each output: its first output row.
void qlx_mark_first_rows(qlx_stage_t* stage);
// Both over the plan (backward from the sink, forward from the source
// readers), then the initial offsets, periods and skips of every stage.
void qlx_plan_row_ranges(qlx_slice_plan_t* plan, int32_t record_count);
// Enlarges the rings of multi-output producers so that their slower
// consumers lose no rows.  Call with the sink and 0.
int32_t qlx_grow_multi_output_buffers(qlx_slice_plan_t* plan, qlx_stage_t* stage, int32_t rows);

}  // namespace qlx
