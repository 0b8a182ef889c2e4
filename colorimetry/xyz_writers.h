// The colour-stage record writers of the four model pairs to and from
// CIE XYZ (RGB -> XYZ, XYZ -> RGB, XYZ -> YUV, YUV -> XYZ).
#pragma once

#include <cstdint>

#include "colorimetry/color_stage.h"

namespace qlx {

// The prepare hook of the four writers: allocates the instance's XYZ tables
// that are still missing (host allocator) and points the description at
// them.  0, QLX_STATUS_OUT_OF_MEMORY, or QLX_STATUS_NOT_SUPPORTED without
// the instance's resources.
int32_t qlx_xyz_prepare(qlx_color_conv_t* conv, qlx_stage_resources_t* resources, qlx_allocate_fn allocate,
                        void* user_data);

void qlx_register_xyz_color_writers(qlx_color_writer_table_t* table);

}  // namespace qlx
