// Overlay stage (STAGE_OVERLAY): copies a plane's row and paints the
// configuration's overlays (logo or on-screen display, 8-bit pictures in
// source pixels) over it.  Luma is blended (logo) or overwritten (OSD), an
// alpha plane takes the larger of itself and the overlay, chroma becomes
// its mid-code wherever the overlay is not zero.
#pragma once

#include <cstdint>

#include "core/kernel_table/kernel_shapes.h"
#include "core/planning/stage.h"
#include "core/planning/stage_builder.h"
#include "qlx.h"

namespace qlx {

struct qlx_overlay_params_t {
    const void* stage;                     // the stage being built (not read by the kernels)
    const qlx_overlay_config_s* overlays;  // first node of the instance's list, or null
    uint8_t depth;
    uint8_t is_luma;
    uint8_t is_alpha;
    int32_t row;  // plane row being produced, from the frame's top; set before every call
    uint8_t h_factor;
    uint8_t v_factor;
};

// Builds the stage: one row per step through qlx_run_rows_overlay, `record`
// copied into the portable and the SIMD block.  0, the stage
// initialisation's status, or QLX_STATUS_OUT_OF_MEMORY.
int32_t qlx_build_overlay_stage(qlx_stage_t* stage, qlx_allocate_fn allocate, void* user_data,
                                const qlx_overlay_params_t* record);

// The builder of STAGE_OVERLAY: the record of the stage's plane (its depth,
// component and factors in the stage's input description) over the
// configuration's overlay list, which is the converter instance's copy.
int32_t qlx_plan_overlay_stage(qlx_stage_t* stage, const qlx_stage_build_ctx_t* ctx);

// The stage's row driver: writes the number of the plane row being produced
// into the job's block before each kernel call.
void qlx_run_rows_overlay(qlx_stage_t* stage);

// Kernels: (destination rows, source rows, sample count, record); entry 0
// of each array is the plane's row.  Portable only.
qlx_kernel_arrays_t qlx_overlay_8bit_c, qlx_overlay_16bit_c;

}  // namespace qlx
