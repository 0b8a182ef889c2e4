// Overlay stage (STAGE_OVERLAY): copies a plane's row and paints the
// configuration's overlays (logo or on-screen display, 8-bit pictures in
// source pixels) over it.  Luma is blended (logo) or overwritten (OSD), an
// alpha plane takes the larger of itself and the overlay, chroma becomes
// its mid-code wherever the overlay is not zero.
#pragma once

#include <cstdint>

#include "core/kernel_table/kernel_shapes.h"
#include "qlx.h"

namespace qlx {

struct qlx_overlay_params_t {
    const void* stage;                     // the stage being built (not read by the kernels)
    const qlx_overlay_config_s* overlays;  // first node of the instance's list, or null
    uint8_t depth;
    uint8_t is_luma;
    uint8_t is_alpha;
    int32_t row;  // plane row being produced, from the frame's top; set before every call
    uint8_t h_factor;
    uint8_t v_factor;
};

// Kernels: (destination rows, source rows, sample count, record); entry 0
// of each array is the plane's row.  Portable only.
qlx_kernel_arrays_t qlx_overlay_8bit_c, qlx_overlay_16bit_c;

}  // namespace qlx
