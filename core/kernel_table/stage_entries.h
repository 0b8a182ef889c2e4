// The stage entries of the kernel table by name (entry QLX_STAGE_ENTRY_BASE
// + value) and the one rule that picks the entry of a stage.  The default
// entry choice of the slice plan and every family's registration use them,
// so the numbers are written here only.
#pragma once

#include <cstdint>

#include "core/kernel_table/kernel_table.h"
#include "core/planning/plan_types.h"

namespace qlx {

struct qlx_format_desc_t;

// The chroma resampling entries: h 1 for the horizontal stages, c 1 unless
// the stage's output factor is larger than its input factor, f 0, 1, 2, 3
// for a factor ratio of 1, 2, 4, 8, deep for samples above 8 bits.
constexpr int32_t qlx_chroma_entry(int32_t h, int32_t c, int32_t f, int32_t deep) {
    return 4 + 2 * (8 * h + 4 * c + f) + deep;
}

// Where one value is followed by its deep twin, the twin (samples deeper
// than 8 bits) is the next number.
enum qlx_stage_entry_e : int32_t {
    QLX_STAGE_ENTRY_NONE = -1,
    // Range and depth: input depth <= 8 or above, output depth <= 8 or above.
    QLX_STAGE_ENTRY_RANGE_8TO8 = 0,
    QLX_STAGE_ENTRY_RANGE_8TO16 = 1,
    QLX_STAGE_ENTRY_RANGE_16TO8 = 2,
    QLX_STAGE_ENTRY_RANGE_16TO16 = 3,
    // Chroma resampling (qlx_chroma_entry).
    QLX_STAGE_ENTRY_VCHROMA_DOWN2_8BIT = qlx_chroma_entry(0, 0, 1, 0),
    QLX_STAGE_ENTRY_VCHROMA_DOWN2_16BIT = qlx_chroma_entry(0, 0, 1, 1),
    QLX_STAGE_ENTRY_VCHROMA_DOWN4_8BIT = qlx_chroma_entry(0, 0, 2, 0),
    QLX_STAGE_ENTRY_VCHROMA_DOWN4_16BIT = qlx_chroma_entry(0, 0, 2, 1),
    QLX_STAGE_ENTRY_VCHROMA_3TAP_8BIT = qlx_chroma_entry(0, 1, 0, 0),  // equal factors: the deinterlacing blend
    QLX_STAGE_ENTRY_VCHROMA_3TAP_16BIT = qlx_chroma_entry(0, 1, 0, 1),
    QLX_STAGE_ENTRY_VCHROMA_UP2_8BIT = qlx_chroma_entry(0, 1, 1, 0),  // also deinterlacing methods 2 and 3
    QLX_STAGE_ENTRY_VCHROMA_UP2_16BIT = qlx_chroma_entry(0, 1, 1, 1),
    QLX_STAGE_ENTRY_VCHROMA_UP4_8BIT = qlx_chroma_entry(0, 1, 2, 0),
    QLX_STAGE_ENTRY_VCHROMA_UP4_16BIT = qlx_chroma_entry(0, 1, 2, 1),
    QLX_STAGE_ENTRY_HCHROMA_DOWN2_8BIT = qlx_chroma_entry(1, 0, 1, 0),
    QLX_STAGE_ENTRY_HCHROMA_DOWN2_16BIT = qlx_chroma_entry(1, 0, 1, 1),
    QLX_STAGE_ENTRY_HCHROMA_DOWN4_8BIT = qlx_chroma_entry(1, 0, 2, 0),
    QLX_STAGE_ENTRY_HCHROMA_DOWN4_16BIT = qlx_chroma_entry(1, 0, 2, 1),
    QLX_STAGE_ENTRY_HCHROMA_UP2_8BIT = qlx_chroma_entry(1, 1, 1, 0),
    QLX_STAGE_ENTRY_HCHROMA_UP2_16BIT = qlx_chroma_entry(1, 1, 1, 1),
    QLX_STAGE_ENTRY_HCHROMA_UP4_8BIT = qlx_chroma_entry(1, 1, 2, 0),
    QLX_STAGE_ENTRY_HCHROMA_UP4_16BIT = qlx_chroma_entry(1, 1, 2, 1),
    // Scaling: depth <= 8, 9 to 15, 16.
    QLX_STAGE_ENTRY_VSCALE_8BIT = 36,
    QLX_STAGE_ENTRY_VSCALE_15BIT = 37,
    QLX_STAGE_ENTRY_VSCALE_16BIT = 38,
    QLX_STAGE_ENTRY_HSCALE_8BIT = 39,
    QLX_STAGE_ENTRY_HSCALE_15BIT = 40,
    QLX_STAGE_ENTRY_HSCALE_16BIT = 41,
    QLX_STAGE_ENTRY_COPY = 42,  // copy and reorder
    QLX_STAGE_ENTRY_PLANE_MATRIX_8BIT = 43,
    QLX_STAGE_ENTRY_PLANE_MATRIX_16BIT = 44,
    QLX_STAGE_ENTRY_HDR = 45,
    QLX_STAGE_ENTRY_BRIGHTNESS_8BIT = 46,
    QLX_STAGE_ENTRY_BRIGHTNESS_16BIT = 47,
    QLX_STAGE_ENTRY_SHARPNESS_8BIT = 48,
    QLX_STAGE_ENTRY_SHARPNESS_16BIT = 49,
    QLX_STAGE_ENTRY_OVERLAY_8BIT = 50,
    QLX_STAGE_ENTRY_OVERLAY_16BIT = 51,
};
static_assert(QLX_STAGE_ENTRY_OVERLAY_16BIT + 1 == QLX_STAGE_ENTRY_COUNT, "the last stage entry");

// What besides the stage type and the two descriptions picks an entry: the
// vertical chroma filter's taps (0 when not known yet) and its
// deinterlacing method.
struct qlx_stage_entry_filter_t {
    int32_t taps;
    int32_t method;
};

// The stage entry of a stage of `type` working on `plane` (-1 or out of
// range: plane 0) between two descriptions; QLX_STAGE_ENTRY_NONE for the
// colour stage (a grid entry) and STAGE_END.
qlx_stage_entry_e qlx_stage_entry_for(stage_type_e type, const qlx_format_desc_t* in, const qlx_format_desc_t* out,
                                      int32_t plane, qlx_stage_entry_filter_t filter = {0, 0});

inline qlx_kernel_entry_t* qlx_stage_entry(qlx_kernel_entry_t* table, qlx_stage_entry_e e) {
    return &table[QLX_STAGE_ENTRY_BASE + e];
}
inline const qlx_kernel_entry_t* qlx_stage_entry(const qlx_kernel_entry_t* table, qlx_stage_entry_e e) {
    return &table[QLX_STAGE_ENTRY_BASE + e];
}

}  // namespace qlx
