// The request of the chroma resampling and deinterlacing builders, how the
// slice plan fills it for a stage, and the builders and the kernel entry of
// the five stage types (listed in stages/stage_builders.cpp).
#pragma once

#include <cstdint>

#include "core/planning/stage.h"
#include "core/planning/stage_builder.h"
#include "stages/weights.h"

namespace qlx {

struct qlx_chroma_filter_req_t {
    int32_t in_factor;             // the plane's factor at the stage's input (vertical or horizontal)
    int32_t out_factor;            // the same at the stage's output
    int32_t taps;                  // 4; the vertical builder sets 3 for a ratio of 1
    float phase_a;                 // the source frame's sampling phase of the plane
    float phase_b;                 // the target frame's
    qlx_weight_fn filter;          // the resampling weight of this call
    int32_t depth;                 // sample depth at the stage's input
    int32_t min;                   // lowest output code
    int32_t max;                   // highest output code
    int32_t deinterlacing_method;  // 0 when the plane is already deinterlaced in this plan
    int32_t interlaced;            // interlaced source and the plane not yet deinterlaced
    int32_t user_phases;           // CONFIG_FLAG_USER_DEFINED_PHASES
};

// The request of a chroma or deinterlacing stage (types 5 to 8 and 13) from
// the stage's plane, its two descriptions, both frames and the
// configuration of the plan.
void qlx_fill_chroma_request(qlx_chroma_filter_req_t* req, const qlx_stage_t* stage,
                             const qlx_stage_build_ctx_t* ctx);

// The kernel-table entry of a built chroma or deinterlacing stage.
const qlx_kernel_entry_t* qlx_chroma_stage_entry(const qlx_stage_t* stage, const qlx_stage_build_ctx_t* ctx,
                                                 const qlx_kernel_entry_t* table);

// The builders of STAGE_VCHROMA_UP, STAGE_VCHROMA_DOWN and STAGE_DEINTERLACE
// (vertical) and of STAGE_HCHROMA_UP and STAGE_HCHROMA_DOWN (horizontal).
int32_t qlx_plan_vchroma_stage(qlx_stage_t* stage, const qlx_stage_build_ctx_t* ctx);
int32_t qlx_plan_hchroma_stage(qlx_stage_t* stage, const qlx_stage_build_ctx_t* ctx);

}  // namespace qlx
