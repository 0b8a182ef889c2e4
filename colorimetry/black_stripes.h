// Black stripes around the target picture: the check of the four counts,
// the black sample pattern of every format and the painter.
#pragma once

#include <cstdint>

#include "colorimetry/messages.h"
#include "core/planning/format_desc.h"
#include "qlx.h"

namespace qlx {

// Name column of the first descriptor row of a FOURCC, or NULL.
const char* qlx_fourcc_name(uint32_t fourcc);
// Horizontal granularity column of that row, or 0.
uint32_t qlx_fourcc_granularity(uint32_t fourcc);

// Checks the stripe counts of `config` against the target frame (both
// already checked on their own).  0, 2 or 4 (counts replaced in `config`);
// QLX_STATUS_NOT_SUPPORTED when a record is missing.
int32_t qlx_check_black_stripes(const qlx_msg_ctx_t* ctx, qlx_config_s* config, const qlx_frame_s* target,
                                bool adjust);

// The black pattern of one plane of a format (1 to 12 bytes, written to
// `out`, length to *length), from the description's black codes.
void qlx_black_pattern(uint8_t out[12], int* length, int plane, const qlx_format_desc_t* desc);

// Paints the stripes of every plane of `target` (described by `desc`, the
// target's description in its signal range) and rewrites `target` to the
// active area: plane pointers advanced to its first sample, width and height
// reduced.  Pitches may be negative; only the stripes' own bytes are written
// (for v210, whole 16-byte groups: a last group may reach past the frame
// width, inside the row's 128-byte block).  The counts must have passed
// qlx_check_black_stripes against this frame.
void qlx_fill_black_stripes(const qlx_config_s* config, const qlx_format_desc_t* desc, qlx_frame_s* target);
// Rewrites `target` to the active area as qlx_fill_black_stripes does, and
// writes nothing.
void qlx_black_stripes_active_area(const qlx_config_s* config, const qlx_format_desc_t* desc, qlx_frame_s* target);

}  // namespace qlx
