// The route planner: turns one request (source and target frames with their
// descriptions, colorimetry and configuration) into the ordered list of
// stages of the conversion, the format description after every stage and the
// planes each stage reads and writes.
#pragma once

#include <cstdint>

#include "core/kernel_table/kernel_table.h"
#include "core/planning/format_desc.h"
#include "core/planning/plan_types.h"
#include "qlx.h"

namespace qlx {

// Everything the planner reads, and where it writes its result.  The
// conversion driver fills it from the converter instance.
struct qlx_plan_request_t {
    // Working frames of the call: format, colorimetry with the standard
    // numbers filled in and both signal ranges resolved (no AUTO).
    const qlx_frame_s* source;
    const qlx_frame_s* target;
    // Sizes of the frames of the last re-planning (the target after the
    // black stripes are taken off); the scaling decisions use these.
    uint32_t source_width;
    uint32_t source_height;
    uint32_t target_width;
    uint32_t target_height;
    // Descriptions of both frames, plane widths and heights filled in.
    const qlx_format_desc_t* source_desc;
    const qlx_format_desc_t* target_desc;
    // Flags, brightness, sharpness, deinterlacing method and scaling speed
    // level are read; the overlay pointer is not (see overlay_count).
    const qlx_config_s* config;
    // Number of overlays in the stored overlay list (0: none).
    int32_t overlay_count;
    // The kernel table to consult (QLX_KERNEL_TABLE_SIZE entries).
    const qlx_kernel_entry_t* table;

    // Results.
    stage_type_e* stages;  // QLX_MAX_STAGES slots, unused ones STAGE_END
    qlx_route_t* route;
    int32_t* stage_count;
    uint32_t ops;          // the decided plan_op_e mask, before emission
};

// Plans the route.  Returns 0, QLX_STATUS_NOT_SUPPORTED when no route exists
// (including routes that would meet an empty kernel-table entry or need more
// than QLX_MAX_STAGES stages), or QLX_STATUS_INVALID_ARGUMENT for a zero
// frame size that would have to be scaled.  On failure the stage count is 0
// and the list holds only STAGE_END.
int32_t qlx_plan_stages(qlx_plan_request_t& req);

// Chooses the planar intermediate layout for leaving `cur`: `out` holds a
// copy of the target description on entry and receives the description of
// the chosen format in full range.  `change_model` 0 keeps the current
// model, 1 aims at `wanted_model`; `hdr` is non-zero when an HDR stage is
// planned.  Returns 0, or QLX_STATUS_NOT_SUPPORTED when no planar
// intermediate exists for the current subsampling or depth.
int32_t qlx_choose_intermediate(const qlx_plan_request_t& req, qlx_format_desc_t* out,
                                const qlx_format_desc_t* cur, int32_t wanted_model, int32_t change_model,
                                int32_t hdr);

// Fills the two plane maps of a colour stage from its input and output
// descriptions: the planes in the order of the kernel's source and
// destination arguments, -1 for none.
void qlx_map_color_planes(int32_t map_in[4], int32_t map_out[4], const qlx_format_desc_t* in,
                          const qlx_format_desc_t* out);

}  // namespace qlx
