// The stage-builder table, its registration, and the core list: the stage
// types whose builders live in core/planning.
#include "core/planning/stage_builder.h"

#include "core/planning/row_drivers.h"
#include "core/planning/stage.h"

namespace qlx {

namespace {

int32_t plan_copy_stage(qlx_stage_t* stage, const qlx_stage_build_ctx_t* ctx) {
    return qlx_build_copy_stage(stage, ctx->allocate, ctx->user_data);
}

// Value-initialisation leaves both pointers null for each type not set here, and a null build
// pointer marks a type without a builder.
constexpr qlx_stage_builder_table_t default_builders() {
    qlx_stage_builder_table_t t{};
    t.types[STAGE_COPY] = {&plan_copy_stage, nullptr};
    return t;
}

}  // namespace

// Constant initialisation fills the table before any dynamic initialiser runs, so copies need no
// prior registration.
constinit qlx_stage_builder_table_t qlx_stage_builders = default_builders();

void qlx_register_stage_builder(qlx_stage_builder_table_t* table, stage_type_e type, qlx_stage_build_fn build,
                                qlx_stage_entry_fn select_entry) {
    // A null table or an out-of-range type is dropped silently; registering a type again replaces
    // both of its pointers.
    if (!table || type < 0 || type >= STAGE_END) return;
    table->types[type] = {build, select_entry};
}

void qlx_register_stage_builders(qlx_stage_builder_table_t* table) {
    qlx_register_core_stage_builders(table);
    qlx_register_colorimetry_stage_builders(table);
    qlx_register_stages_stage_builders(table);
}

void qlx_register_core_stage_builders(qlx_stage_builder_table_t* table) {
    // Repeats the default for the process-wide table, but a caller's own zeroed table gets its
    // copy builder only here.
    qlx_register_stage_builder(table, STAGE_COPY, &plan_copy_stage);
}

bool qlx_stage_uses_float(stage_type_e type, uint32_t config_flags, const qlx_kernel_entry_t* entry) {
    if (!qlx_stage_has_variants(type)) return false;
    // A null entry never forces floating point: a colour stage without one follows the
    // configuration flag alone.
    return (config_flags & CONFIG_FLAG_FLOATING_POINT) || (type == STAGE_COLOR && entry && entry->float_only);
}

}  // namespace qlx
