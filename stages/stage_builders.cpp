// The stages list of stage builders: one line per stage type whose builder
// lives in stages/.
#include "core/planning/stage_builder.h"
#include "stages/brightness.h"
#include "stages/chroma_request.h"
#include "stages/line_pair.h"
#include "stages/overlay.h"
#include "stages/range.h"
#include "stages/scale_stage.h"
#include "stages/sharpness.h"

namespace qlx {

// Fills the given table so that a stage type leads to the function that plans it. Several types
// share a planner: vertical chroma up, vertical chroma down and deinterlacing go to one function,
// and both depth directions go to another. No stage is built here; each call only hands over
// function pointers for one type.
void qlx_register_stages_stage_builders(qlx_stage_builder_table_t* table) {
    // The five chroma types also pass qlx_chroma_stage_entry; the registrations after them leave
    // that last argument at its default.
    qlx_register_stage_builder(table, STAGE_VCHROMA_UP, &qlx_plan_vchroma_stage, &qlx_chroma_stage_entry);
    qlx_register_stage_builder(table, STAGE_VCHROMA_DOWN, &qlx_plan_vchroma_stage, &qlx_chroma_stage_entry);
    qlx_register_stage_builder(table, STAGE_DEINTERLACE, &qlx_plan_vchroma_stage, &qlx_chroma_stage_entry);
    qlx_register_stage_builder(table, STAGE_HCHROMA_UP, &qlx_plan_hchroma_stage, &qlx_chroma_stage_entry);
    qlx_register_stage_builder(table, STAGE_HCHROMA_DOWN, &qlx_plan_hchroma_stage, &qlx_chroma_stage_entry);
    qlx_register_stage_builder(table, STAGE_DEPTH_UP, &qlx_plan_range_stage);
    qlx_register_stage_builder(table, STAGE_DEPTH_DOWN, &qlx_plan_range_stage);
    qlx_register_stage_builder(table, STAGE_HSCALE, &qlx_plan_hscale_stage);
    qlx_register_stage_builder(table, STAGE_VSCALE, &qlx_plan_vscale_stage);
    qlx_register_stage_builder(table, STAGE_BRIGHTNESS, &qlx_plan_brightness_stage);
    qlx_register_stage_builder(table, STAGE_SHARPNESS, &qlx_plan_sharpness_stage);
    qlx_register_stage_builder(table, STAGE_OVERLAY, &qlx_plan_overlay_stage);
    qlx_register_stage_builder(table, STAGE_REORDER, &qlx_plan_line_pair_stage);
}

}  // namespace qlx
