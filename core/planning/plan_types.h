// Types shared by the route planner, the slice plan builder and the stage
// builders.
#pragma once

#include <cstdint>

#include "core/planning/format_desc.h"

namespace qlx {

enum stage_type_e : int32_t {
    STAGE_COLOR = 0,
    STAGE_MATRIX = 1,
    STAGE_BRIGHTNESS = 2,
    STAGE_SHARPNESS = 3,
    STAGE_OVERLAY = 4,
    STAGE_VCHROMA_UP = 5,
    STAGE_VCHROMA_DOWN = 6,
    STAGE_HCHROMA_UP = 7,
    STAGE_HCHROMA_DOWN = 8,
    STAGE_HSCALE = 9,
    STAGE_VSCALE = 10,
    STAGE_DEPTH_UP = 11,
    STAGE_DEPTH_DOWN = 12,
    STAGE_DEINTERLACE = 13,
    STAGE_COPY = 14,
    STAGE_REORDER = 15,
    STAGE_HDR = 16,
    STAGE_END = 17,
};

enum plan_op_e : uint32_t {
    PLAN_OP_TO_INTERMEDIATE = 0x1,
    PLAN_OP_COLORIMETRY = 0x2,
    PLAN_OP_BRIGHTNESS = 0x4,
    PLAN_OP_SHARPNESS = 0x8,
    PLAN_OP_OVERLAY = 0x10,
    PLAN_OP_SCALE = 0x20,
    PLAN_OP_DEINTERLACE = 0x40,
    PLAN_OP_FROM_INTERMEDIATE = 0x80,
    PLAN_OP_DIRECT = 0x100,
    PLAN_OP_MODEL_ONLY = 0x200,
    PLAN_OP_REORDER = 0x400,
    PLAN_OP_HDR = 0x800,
    PLAN_OP_DEPTH = 0x1000,
    PLAN_OP_CHROMA = 0x2000,
    PLAN_OP_COPY = 0x4000,
};

constexpr int QLX_MAX_STAGES = 88;

struct qlx_plane_link_t;

// The planner's arrays inside a converter instance.
struct qlx_route_t {
    qlx_format_desc_t descs[QLX_MAX_STAGES + 1];  // desc k = input of stage k
    qlx_plane_link_t* in_links[QLX_MAX_STAGES][4];
    qlx_plane_link_t* out_links[QLX_MAX_STAGES][4];
    int32_t map_in[QLX_MAX_STAGES][4];
    int32_t map_out[QLX_MAX_STAGES][4];
    uint32_t deinterlaced[4];
};

}  // namespace qlx
