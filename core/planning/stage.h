// One stage of one slice's plan: the kernels it calls, the two row jobs
// handed to them (the SIMD part of a row and the portable remainder), the
// row state its steppers advance, its links to producers and consumers, and
// its consumption cycle.  Also the description of a stage's planes from
// which its kernels are bound, and the binding itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kernel_table/kernel_table.h"
#include "core/planning/format_desc.h"
#include "core/planning/plan_types.h"
#include "qlx.h"

namespace qlx {

struct qlx_plane_buffer_t;
struct qlx_plane_link_t;
struct qlx_stage_t;
struct qlx_row_job_t;

// Bits of qlx_kernel_args_t::flags.
enum kernel_flags_e : uint32_t {
    KERNEL_NO_SSE4 = 1,   // CONFIG_FLAG_DISABLE_SSE4
    KERNEL_NO_AVX2 = 2,   // CONFIG_FLAG_DISABLE_AVX2
    KERNEL_NO_NEON = 4,   // CONFIG_FLAG_DISABLE_NEON (no effect on x86-64)
    KERNEL_FIXED = 8,     // fixed-point variant
    KERNEL_FLOAT = 16,    // floating-point variant
};

// The description of one stage's planes from which its kernels are bound.
// Slot i of the plane arrays is the stage's link i; its bytes per pixel are
// those of the plane that link carries, counted per full-resolution pixel.
struct qlx_kernel_args_t {
    const qlx_kernel_entry_t* entry;
    qlx_plane_buffer_t* dst_planes[4];
    int32_t dst_pitch[4];
    float dst_bpp[4];
    qlx_plane_buffer_t* src_planes[8];
    int32_t src_pitch[8];
    float src_bpp[8];
    int32_t width;     // count per row: pixels of the stage's plane (bytes for copy and reorder)
    uint32_t flags;    // kernel_flags_e
    int32_t h_factor;  // horizontal factor of the input plane the stage works on
};

// What a row driver hands to one kernel call.
struct qlx_row_job_t {
    uint8_t* src_rows[8];        // current row of each input, or of each window line
    uint8_t* dst_rows[8];        // current row of each output (first four used)
    uint8_t* saved_dst_rows[8];  // real rows while an output is redirected to scratch
    uint32_t count;              // pixels (bytes for copies) of this job
    void* ctx;                   // the kernel's parameter record
    int32_t ctx_size;
    int32_t window_repeat;       // window stepper advances per call
    uint8_t* src_bases[8];       // first row of each input ring / window line's plane
    uint8_t* dst_bases[8];       // first row of each output ring
    int32_t src_counters[8];     // ring row index of each source row
    int32_t dst_counters[8];     // ring row index of each destination row; negative above the slice
};

// One entry of a consumption cycle: input rows consumed by one output step
// and the index of the entry for the next step.
struct qlx_cycle_entry_t {
    int32_t rows;
    int32_t next;
};

using qlx_row_driver_fn = void (*)(qlx_stage_t* stage);
using qlx_output_stepper_fn = void (*)(qlx_stage_t* stage, qlx_row_job_t* job);
// `simd` is 1 after the SIMD job, 0 after the portable job.
using qlx_input_stepper_fn = void (*)(qlx_stage_t* stage, int32_t simd);
// Builder hook that gives back builder-owned tables: called by
// qlx_stage_release before the parameter records are freed, and by the
// binding with `simd_only` = 1 before it drops an unused SIMD block.
using qlx_stage_release_fn = void (*)(qlx_stage_t* stage, qlx_deallocate_fn deallocate, void* user_data,
                                      int32_t simd_only);

struct qlx_stage_t {
    qlx_kernel_fn kernel;            // SIMD kernel for 32-byte aligned destination rows (NT member when chosen)
    qlx_kernel_fn kernel_unaligned;  // plain-store SIMD kernel
    qlx_kernel_fn kernel_scalar;     // portable kernel for the rest of each row
    int32_t slice;
    int32_t plane;                   // plane the stage works on
    qlx_row_job_t simd_job;
    qlx_row_job_t scalar_job;
    uint32_t end_flags;              // a producer delivered fewer rows than asked for
    uint32_t may_pad;                // may replicate its last input row past the input's end
    int32_t window_rows_copy;        // rows the window spans, for sizing the buffers that feed it
    int32_t rows_per_input_step;     // rows a window advances per step
    int32_t rows_per_step;           // added to rows_out by the multi-plane output stepper
    int32_t window_rows;             // rows of each input the kernel sees at once
    int32_t in_periods[8];           // rows of each input buffer
    int32_t src_pitch[8];
    int32_t out_periods[4];          // ring length of each output, 0 for a frame plane
    int32_t dst_pitch[4];
    int32_t rows_out;                // rows produced so far in frame coordinates
    qlx_plane_buffer_t* src_buffers[8];
    qlx_plane_buffer_t* dst_buffers[4];
    int32_t src_byte_widths[8];      // byte length of the SIMD part of each input row
    int32_t dst_byte_widths[4];
    int32_t window_offsets[8];       // row of each window line relative to the current row
    int32_t window_offsets_norm[8];
    int32_t out_skip[8];             // initial destination counters
    stage_type_e type;
    qlx_plane_link_t* inputs[4];
    qlx_plane_link_t* outputs[4];
    int32_t input_count;
    int32_t output_count;
    uint8_t* scratch_rows[4];        // written instead of rows outside an output's range
    uint8_t redirected[4];
    qlx_stage_t* consumers[4];
    int32_t consumer_count;
    qlx_output_stepper_fn output_stepper;
    qlx_input_stepper_fn input_stepper;
    qlx_row_driver_fn row_driver;
    int32_t phase;                   // builder phase counter, reset to first_phase on every call
    int32_t cycle_length;
    int32_t first_phase;             // cycle index of the slice's first output row
    int32_t rows_produced;           // rows added to each output link per step
    qlx_cycle_entry_t* cycle;
    int32_t cycle_index;
    int32_t first_out_row;           // the slice's output row range in frame coordinates
    int32_t end_out_row;
    int32_t top_pad;                 // input rows above the frame's top that the window replicates

    // Builder-owned state.  What a filter's kernel entry depends on besides
    // the plane's factors (both initialised to 1).
    int32_t filter_taps;             // window taps of the filter design
    int32_t deinterlace_method;      // the deinterlacing method the stage applies, 0 for none
    void* builder_state;
    qlx_stage_release_fn builder_release;
    uint8_t cycle_shared;            // the cycle belongs to slice 0's matching stage
    uint8_t params_shared;           // the parameter records belong to slice 0's matching stage

    // Engine bookkeeping.
    void* scratch_blocks[4];         // allocations behind scratch_rows
};

// Sets the driver, the steppers and the counts, and allocates a zeroed
// cycle of `cycle_length` entries; `first_cycle_rows` non-zero makes entry 0
// a one-entry cycle consuming that many rows.  0, or QLX_STATUS_OUT_OF_MEMORY.
int32_t qlx_stage_init(qlx_stage_t* stage, qlx_allocate_fn allocate, void* user_data, qlx_row_driver_fn row_driver,
                       qlx_output_stepper_fn output_stepper, qlx_input_stepper_fn input_stepper,
                       int32_t rows_per_step, int32_t window_rows, int32_t output_count, int32_t input_count,
                       int32_t cycle_length, int32_t first_cycle_rows, int32_t rows_produced);

// The same without a cycle of its own: the builder points the stage at
// slice 0's cycle.
void qlx_stage_init_shared(qlx_stage_t* stage, qlx_row_driver_fn row_driver, qlx_output_stepper_fn output_stepper,
                           qlx_input_stepper_fn input_stepper, int32_t rows_per_step, int32_t window_rows,
                           int32_t output_count, int32_t input_count, int32_t cycle_length, int32_t rows_produced);

// Gives back everything the stage owns and nulls the pointers.
void qlx_stage_release(qlx_stage_t* stage, qlx_deallocate_fn deallocate, void* user_data);

// Fills everything of `args` but the entry and the variant bits.
// in_planes / out_planes: the plane each link slot carries (-1 = none).
// plane: the stage's plane for the factor and the width (-1 = plane 0).
void qlx_fill_kernel_args(qlx_kernel_args_t* args, uint32_t config_flags, const qlx_format_desc_t* in_desc,
                          const qlx_format_desc_t* out_desc, qlx_plane_link_t* const inputs[4],
                          qlx_plane_link_t* const outputs[4], const int32_t in_planes[4],
                          const int32_t out_planes[4], int32_t plane);

// Picks the stage's kernels from args.entry and splits the width between
// the SIMD and the portable job.  `cached` is 0 when an output of the stage
// is a plane of the target frame.  0, or QLX_STATUS_NOT_SUPPORTED when the
// entry has no portable kernel for the variant (nothing is bound then).
int32_t qlx_stage_bind_kernels(qlx_stage_t* stage, const qlx_kernel_args_t* args, qlx_deallocate_fn deallocate,
                               void* user_data, int32_t cached);

// The kernel-table entry a stage of `type` uses by default: the grid entry
// of the two codes for colour stages, otherwise the stage entry chosen from
// the depths and factors of the stage's plane.  NULL when none applies.
const qlx_kernel_entry_t* qlx_default_stage_entry(const qlx_kernel_entry_t* table, stage_type_e type,
                                                  const qlx_format_desc_t* in_desc,
                                                  const qlx_format_desc_t* out_desc, int32_t plane);

// True for the stage types with a fixed-point / floating-point split.
bool qlx_stage_has_variants(stage_type_e type);

}  // namespace qlx
