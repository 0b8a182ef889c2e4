// The stage-builder interface: what the slice plan builder hands to the
// builder of each stage type, the builder table, and the registration of the
// builders.  A stage family includes this header (and core/planning/stage.h
// for the record it fills), not the plan record.
//
// Registration runs once in the process initialisation, beside the kernel
// registration: qlx_register_stage_builders walks one list per subsystem
// (core/planning/stage_builders.cpp, colorimetry/stage_builders.cpp,
// stages/stage_builders.cpp), each a line per stage type.
#pragma once

#include <cstdint>

#include "core/kernel_table/kernel_table.h"
#include "core/planning/format_desc.h"
#include "colorimetry/xyz_tables.h"
#include "core/planning/plan_types.h"
#include "qlx.h"
#include "stages/weights.h"

namespace qlx {

struct qlx_stage_t;
struct qlx_stage_builder_table_t;
struct qlx_hdr_lut_t;

// What the converter instance lends the stage builders.  The instance owns
// it; builders read it (and may fill tables it holds) while plans are built.
struct qlx_stage_resources_t {
    qlx_weight_fn weight;  // resampling weight of the configured filter; null: chosen from the configuration
    // The HDR stage's shared table object (made by its first build, owned and
    // destroyed by the instance) and whether the processor has FMA, which
    // the AVX2 HDR kernel needs besides AVX2.
    struct {
        qlx_hdr_lut_t** luts;
        bool fma;
        qlx_kernel_entry_t entry_without_avx2;  // what a processor without FMA binds
    } hdr{};
    qlx_xyz_luts_t xyz_luts;  // the CIE XYZ transfer tables, allocated at the first XYZ stage
};

// What the slice plan builder takes from the converter instance; the
// conversion driver fills it once per re-planning.
struct qlx_plan_input_t {
    qlx_route_t* route;                    // the planner's descriptions and plane maps; links written per slice
    const stage_type_e* stages;            // the route's stage list
    int32_t stage_count;                   // route stages (0: nothing but copies)
    const qlx_frame_s* source;             // the working source frame (size, pitches)
    const qlx_frame_s* target;             // the working target frame: full height, inside the black stripes
    const qlx_format_desc_t* source_desc;
    const qlx_format_desc_t* target_desc;
    uint32_t config_flags;                 // with the disable flags the processor forces
    const qlx_config_s* config;            // for the stage builders; may be null
    qlx_allocate_fn allocate;
    qlx_deallocate_fn deallocate;
    void* user_data;
    qlx_stage_resources_t* resources;              // null: none (builders fall back to the configuration)
    const qlx_kernel_entry_t* kernel_table;        // null: the process-wide table
    const qlx_stage_builder_table_t* builders;     // null: the process-wide builders
};

// What a stage builder gets besides the stage record.
struct qlx_stage_build_ctx_t {
    const qlx_plan_input_t* input;
    qlx_route_t* route;
    int32_t route_index;                   // k, the stage's index in the route; -1 for an added copy
    const qlx_format_desc_t* in_desc;      // description k
    const qlx_format_desc_t* out_desc;     // description k + 1
    int32_t slice;
    int32_t first_row;                     // the slice's first target row
    int32_t height;                        // the slice's height in target rows
    qlx_stage_t* slice0_stage;             // the matching stage of slice 0 (null in slice 0)
    qlx_allocate_fn allocate;
    qlx_deallocate_fn deallocate;
    void* user_data;
    // The stage's default kernel entry (the grid entry of the two codes for a
    // colour stage; null when none applies) and its variant, both decided
    // once by the plan builder before the builder runs.
    const qlx_kernel_entry_t* entry;
    uint8_t use_float;                     // floating-point variant (only for types with variants)
};

// A stage builder: calls qlx_stage_init (or qlx_stage_init_shared), sets its
// window, allocates its parameter records; returns 0 or a qlx_status_e.
using qlx_stage_build_fn = int32_t (*)(qlx_stage_t* stage, const qlx_stage_build_ctx_t* ctx);
// Optional: the kernel entry of a built stage when the default choice
// (ctx->entry) does not fit the stage's filter.
using qlx_stage_entry_fn = const qlx_kernel_entry_t* (*)(const qlx_stage_t* stage,
                                                         const qlx_stage_build_ctx_t* ctx,
                                                         const qlx_kernel_entry_t* table);

struct qlx_stage_builder_t {
    qlx_stage_build_fn build;
    qlx_stage_entry_fn select_entry;
};

// The builder of each stage type; a type without a builder is refused with
// QLX_STATUS_NOT_SUPPORTED.
struct qlx_stage_builder_table_t {
    qlx_stage_builder_t types[STAGE_END];
};

// The process-wide table: the plain copy is there from the start; the
// others come from qlx_register_stage_builders, which runs once beside the
// kernel registration.
extern qlx_stage_builder_table_t qlx_stage_builders;
void qlx_register_stage_builder(qlx_stage_builder_table_t* table, stage_type_e type, qlx_stage_build_fn build,
                                qlx_stage_entry_fn select_entry = nullptr);
// Every subsystem's list.
void qlx_register_stage_builders(qlx_stage_builder_table_t* table);

// The lists, one per subsystem.
void qlx_register_core_stage_builders(qlx_stage_builder_table_t* table);
void qlx_register_colorimetry_stage_builders(qlx_stage_builder_table_t* table);
void qlx_register_stages_stage_builders(qlx_stage_builder_table_t* table);

// The variant a stage of `type` runs with: floating point when the
// configuration asks for it or when a colour stage's entry has no
// fixed-point kernels; false for the types without variants.
bool qlx_stage_uses_float(stage_type_e type, uint32_t config_flags, const qlx_kernel_entry_t* entry);

}  // namespace qlx
