// The colour-stage builder: sets up a STAGE_COLOR stage (row driver and
// steppers by the plane counts of its two sides) and writes the parameter
// records its kernels read, the portable record for the portable kernel and
// the SIMD block for the SSE and AVX2 kernels.
//
// The records are written by one writer per pair of colour models
// (input model, output model).  The same-model writers live here: the
// max-code record of the integer <-> floating-point conversions for RGB -> RGB
// and YUV -> YUV, and no record at all for layout changes between XYZ
// formats.  The cross-model writers (YUV <-> RGB, RGB/YUV <-> XYZ) plug into
// the writer table through qlx_register_color_writer, called from
// qlx_register_color_writers; a pair whose writer is missing is refused with
// QLX_STATUS_NOT_SUPPORTED, so that no kernel ever reads an unwritten record.
#pragma once

#include <cstdint>

#include "colorimetry/color_conv.h"
#include "core/kernel_table/kernel_table.h"
#include "core/memory.h"
#include "core/planning/stage.h"
#include "core/planning/stage_builder.h"

namespace qlx {

// The record writer of one model pair.
struct qlx_color_writer_t {
    uint8_t present;        // 0: the pair has no writer (yet); its stages are refused
    int32_t record_size;    // bytes of the portable record; 0 with present: no record, no block
    int32_t simd_fix_size;  // bytes of the fixed-point SIMD block
    int32_t simd_flt_size;  // bytes of the floating-point SIMD block
    // Optional.  Makes sure what the records point to exists (the XYZ tables
    // among the converter's stage resources; `resources` may be null) and
    // fills conv->luts / conv->lut_flags.  0, or QLX_STATUS_OUT_OF_MEMORY.
    int32_t (*prepare)(qlx_color_conv_t* conv, qlx_stage_resources_t* resources, qlx_allocate_fn allocate,
                       void* user_data);
    // Writes the record and the SIMD block of the stage's variant
    // (conv->use_float), both already zero-filled; `simd` is null when the
    // variant's block size is 0.
    void (*write)(const qlx_color_conv_t* conv, void* record, void* simd);
};

// Writers by [input model][output model] (qlx_color_model_e).
struct qlx_color_writer_table_t {
    qlx_color_writer_t pairs[3][3];
};

// The process-wide writers.  The same-model writers are there from the
// start; qlx_register_color_writers runs once in the process initialisation.
extern qlx_color_writer_table_t qlx_color_writers;
void qlx_register_color_writer(qlx_color_writer_table_t* table, int32_t src_model, int32_t dst_model,
                               const qlx_color_writer_t& writer);
void qlx_register_color_writers(qlx_color_writer_table_t* table);

// Fills the description of the colour stage that `ctx` builds: models,
// plane counts and format codes of the two descriptions, the working frames,
// the variant the plan builder chose (ctx->use_float), the integer side's
// depth and limits, the input's limits and the XYZ table settings of the
// configuration.  The XYZ table pointers stay null (the XYZ writer's prepare
// hook fills them).
void qlx_fill_color_conv(qlx_color_conv_t* conv, const qlx_stage_build_ctx_t* ctx);

// Builds a colour stage from `conv`: initialises the stage with the row
// driver and steppers of its plane counts (one row per step), then
// allocates (32-byte aligned, zero-filled, through `allocate`) and writes the
// records of its model pair: the portable record into the portable job, the
// SIMD block of the variant into the SIMD job, each with its size.  The
// stage's release frees them.  0, QLX_STATUS_OUT_OF_MEMORY, or
// QLX_STATUS_NOT_SUPPORTED for plane counts outside 1..4, a model outside the
// three or a pair without a writer.  `writers` null: the process-wide table.
int32_t qlx_build_color_stage(qlx_stage_t* stage, qlx_allocate_fn allocate, void* user_data,
                              qlx_color_conv_t* conv, qlx_stage_resources_t* resources,
                              const qlx_color_writer_table_t* writers = nullptr);

// The STAGE_COLOR builder of the slice plan (colorimetry/stage_builders.cpp).
int32_t qlx_plan_color_stage(qlx_stage_t* stage, const qlx_stage_build_ctx_t* ctx);

}  // namespace qlx
