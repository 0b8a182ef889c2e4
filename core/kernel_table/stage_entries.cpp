/*
 * Maps a stage to its kernel-table entry from the stage type, the sample depths and, for chroma,
 * the subsampling factors and the filter. Several cases add small offsets to a base entry, so the
 * numeric order of the enum values is part of the rule.
 */
#include "core/kernel_table/stage_entries.h"

#include "core/planning/format_desc.h"

namespace qlx {
namespace {

// f of the chroma formula: 0, 1, 2, 3 for a factor ratio (larger over
// smaller) of 1, 2, 4, 8, any other ratio 0.
int32_t ratio_class(int32_t a, int32_t b) {
    const int32_t hi = a > b ? a : b, lo = a > b ? b : a;
    // The zero test comes first so that the modulo cannot divide by zero. An uneven ratio such as
    // 3 to 2 also falls into class 0.
    if (lo <= 0 || hi % lo != 0) return 0;
    switch (hi / lo) {
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return 0;
    }
}

qlx_stage_entry_e entry(int32_t v) { return static_cast<qlx_stage_entry_e>(v); }

// Entry `base` for samples of at most 8 bits, its deep twin above.
qlx_stage_entry_e by_depth(qlx_stage_entry_e base, int32_t depth) { return entry(base + (depth > 8 ? 1 : 0)); }

}  // namespace

qlx_stage_entry_e qlx_stage_entry_for(stage_type_e type, const qlx_format_desc_t* in, const qlx_format_desc_t* out,
                                      int32_t plane, qlx_stage_entry_filter_t filter) {
    const int32_t p = (plane < 0 || plane > 3) ? 0 : plane;
    const int32_t in_depth = in->depth[p];
    const int32_t depth0 = in->depth[0];
    switch (type) {
    case STAGE_DEPTH_UP:
    case STAGE_DEPTH_DOWN:
        // Deep input adds 2 and deep output adds 1: 10 bits to 8 bits gives 0 + 2 + 0 = 2, the
        // 16TO8 entry.
        return entry(QLX_STAGE_ENTRY_RANGE_8TO8 + (in_depth > 8 ? 2 : 0) + (out->depth[p] > 8 ? 1 : 0));
    case STAGE_VCHROMA_UP:
    case STAGE_VCHROMA_DOWN:
    case STAGE_DEINTERLACE:
    case STAGE_HCHROMA_UP:
    case STAGE_HCHROMA_DOWN: {
        const int32_t h = (type == STAGE_HCHROMA_UP || type == STAGE_HCHROMA_DOWN) ? 1 : 0;
        const int32_t fi = in->factors[p][h], fo = out->factors[p][h];
        // A larger factor means fewer chroma samples. Going vertically from factor 1 to 2 gives c
        // 0 and f 1, so 8-bit samples use entry 4 + 2 * 1 = 6.
        int32_t c = fo > fi ? 0 : 1;
        int32_t f = ratio_class(fi, fo);
        if (!h) {
            if (filter.method == 2 || filter.method == 3) f = 1;
            // A 3-tap design uses the 3-tap kernels whatever the method: no
            // kernel may read a fourth window row.
            if (filter.taps == 3) {
                // Comes after the method test because it must override it: the result is entry 12,
                // or 13 for deep samples.
                f = 0;
                c = 1;
            }
        }
        return entry(qlx_chroma_entry(h, c, f, in_depth > 8 ? 1 : 0));
    }
    case STAGE_VSCALE:
        return entry(in_depth <= 8 ? QLX_STAGE_ENTRY_VSCALE_8BIT
                                   : (in_depth < 16 ? QLX_STAGE_ENTRY_VSCALE_15BIT : QLX_STAGE_ENTRY_VSCALE_16BIT));
    case STAGE_HSCALE:
        return entry(in_depth <= 8 ? QLX_STAGE_ENTRY_HSCALE_8BIT
                                   : (in_depth < 16 ? QLX_STAGE_ENTRY_HSCALE_15BIT : QLX_STAGE_ENTRY_HSCALE_16BIT));
    case STAGE_COPY:
    case STAGE_REORDER:
        return QLX_STAGE_ENTRY_COPY;
    case STAGE_MATRIX:
        // This stage and the three effects go by the depth of slot 0, whatever plane was asked
        // for.
        return by_depth(QLX_STAGE_ENTRY_PLANE_MATRIX_8BIT, depth0);
    case STAGE_HDR:
        return QLX_STAGE_ENTRY_HDR;
    case STAGE_BRIGHTNESS:
        return by_depth(QLX_STAGE_ENTRY_BRIGHTNESS_8BIT, depth0);
    case STAGE_SHARPNESS:
        return by_depth(QLX_STAGE_ENTRY_SHARPNESS_8BIT, depth0);
    case STAGE_OVERLAY:
        return by_depth(QLX_STAGE_ENTRY_OVERLAY_8BIT, depth0);
    case STAGE_COLOR:
    case STAGE_END:
        return QLX_STAGE_ENTRY_NONE;
    }
    return QLX_STAGE_ENTRY_NONE;
}

}  // namespace qlx
