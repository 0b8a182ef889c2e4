// The colorimetry list of stage builders: one line per stage type whose
// builder lives in colorimetry/.
#include "colorimetry/color_stage.h"
#include "colorimetry/hdr_stage.h"
#include "colorimetry/matrix3_stage.h"
#include "core/planning/stage_builder.h"

namespace qlx {

void qlx_register_colorimetry_stage_builders(qlx_stage_builder_table_t* table) {
    // The colour stage writes its records with the writers of its model pair.
    qlx_register_color_writers(&qlx_color_writers);
    qlx_register_stage_builder(table, STAGE_COLOR, &qlx_plan_color_stage);
    qlx_register_stage_builder(table, STAGE_MATRIX, &qlx_plan_matrix_stage);
    qlx_register_stage_builder(table, STAGE_HDR, &qlx_plan_hdr_stage, &qlx_hdr_stage_entry);
}

}  // namespace qlx
