// The stage entry chosen for each stage type from the depths and factors of
// the stage's plane, against the table of stage entries.
#include <gtest/gtest.h>

#include <vector>

#include "core/kernel_table/kernel_table.h"
#include "core/kernel_table/stage_entries.h"
#include "core/planning/format_desc.h"
#include "core/planning/stage.h"

using namespace qlx;

namespace {

struct Case {
    stage_type_e type;
    int plane;
    int in_depth, out_depth;
    int in_factor, out_factor;  // of the plane, in the stage's direction
    int taps, method;           // the vertical filter's design (0: not built)
    int aux;                    // expected stage entry
};

qlx_format_desc_t desc(int plane, int depth, int factor, bool horizontal) {
    qlx_format_desc_t d{};
    d.code = -1;
    for (int p = 0; p < 4; ++p) {
        d.depth[p] = uint8_t(p == 0 ? 8 : depth);
        d.factors[p][0] = d.factors[p][1] = 1;
    }
    d.depth[plane] = uint8_t(depth);
    d.factors[plane][horizontal ? 1 : 0] = uint8_t(factor);
    return d;
}

bool horizontal(stage_type_e t) { return t == STAGE_HCHROMA_UP || t == STAGE_HCHROMA_DOWN; }

const Case kCases[] = {
    // Range and depth: input depth <= 8 or above, output depth <= 8 or above.
    {STAGE_DEPTH_UP, 1, 8, 8, 1, 1, 0, 0, 0},
    {STAGE_DEPTH_UP, 1, 8, 10, 1, 1, 0, 0, 1},
    {STAGE_DEPTH_DOWN, 2, 16, 8, 1, 1, 0, 0, 2},
    {STAGE_DEPTH_DOWN, 0, 16, 12, 1, 1, 0, 0, 3},
    // Vertical chroma: 4 + 2 (4c + f) + deep.
    {STAGE_VCHROMA_DOWN, 1, 8, 8, 1, 2, 4, 0, 6},
    {STAGE_VCHROMA_DOWN, 1, 10, 10, 1, 2, 4, 0, 7},
    {STAGE_VCHROMA_DOWN, 2, 8, 8, 1, 4, 4, 0, 8},
    {STAGE_VCHROMA_DOWN, 2, 8, 8, 1, 8, 0, 0, 10},  // ratio 8: never filled
    {STAGE_VCHROMA_UP, 1, 8, 8, 2, 1, 4, 0, 14},
    {STAGE_VCHROMA_UP, 1, 16, 16, 4, 1, 4, 0, 17},
    {STAGE_VCHROMA_UP, 1, 8, 8, 3, 1, 0, 0, 12},      // a ratio of 3 counts as 1
    {STAGE_DEINTERLACE, 0, 8, 8, 1, 1, 3, 1, 12},     // the 3-tap blend
    {STAGE_DEINTERLACE, 0, 12, 12, 1, 1, 3, 1, 13},
    {STAGE_DEINTERLACE, 0, 8, 8, 1, 1, 4, 2, 14},     // methods 2 and 3: f = 1
    {STAGE_VCHROMA_UP, 1, 10, 10, 2, 1, 4, 3, 15},
    {STAGE_VCHROMA_DOWN, 1, 8, 8, 1, 2, 3, 0, 12},    // 3 taps: c = 1, f = 0
    // Horizontal chroma: 4 + 2 (8 + 4c + f) + deep; the filter design does not count.
    {STAGE_HCHROMA_DOWN, 1, 8, 8, 1, 2, 0, 0, 22},
    {STAGE_HCHROMA_DOWN, 2, 10, 10, 1, 4, 0, 0, 25},
    {STAGE_HCHROMA_UP, 1, 8, 8, 2, 1, 3, 2, 30},
    {STAGE_HCHROMA_UP, 1, 16, 16, 4, 1, 0, 0, 33},
    // Scaling by the depth of the stage's plane.
    {STAGE_VSCALE, 1, 8, 8, 1, 1, 0, 0, 36},
    {STAGE_VSCALE, 1, 9, 9, 1, 1, 0, 0, 37},
    {STAGE_VSCALE, 1, 15, 15, 1, 1, 0, 0, 37},
    {STAGE_VSCALE, 1, 16, 16, 1, 1, 0, 0, 38},
    {STAGE_HSCALE, 2, 8, 8, 1, 1, 0, 0, 39},
    {STAGE_HSCALE, 2, 12, 12, 1, 1, 0, 0, 40},
    {STAGE_HSCALE, 2, 16, 16, 1, 1, 0, 0, 41},
    {STAGE_COPY, 3, 16, 16, 1, 1, 0, 0, 42},
    {STAGE_REORDER, 0, 8, 8, 1, 1, 0, 0, 42},
    // Whole-frame stages by the depth of plane 0 (the case's plane 0 is 8 bits
    // unless the case works on plane 0).
    {STAGE_MATRIX, 0, 8, 8, 1, 1, 0, 0, 43},
    {STAGE_MATRIX, 0, 10, 10, 1, 1, 0, 0, 44},
    {STAGE_MATRIX, 1, 10, 10, 1, 1, 0, 0, 43},
    {STAGE_HDR, 0, 16, 16, 1, 1, 0, 0, 45},
    {STAGE_BRIGHTNESS, 0, 8, 8, 1, 1, 0, 0, 46},
    {STAGE_BRIGHTNESS, 0, 12, 12, 1, 1, 0, 0, 47},
    {STAGE_SHARPNESS, 0, 8, 8, 1, 1, 0, 0, 48},
    {STAGE_SHARPNESS, 0, 16, 16, 1, 1, 0, 0, 49},
    {STAGE_OVERLAY, 0, 8, 8, 1, 1, 0, 0, 50},
    {STAGE_OVERLAY, 0, 9, 9, 1, 1, 0, 0, 51},
};

TEST(StageEntries, EachStageTypeFindsItsEntry) {
    std::vector<qlx_kernel_entry_t> table(QLX_KERNEL_TABLE_SIZE);
    const qlx_kernel_entry_t* stage0 = table.data() + QLX_STAGE_ENTRY_BASE;
    for (const Case& c : kCases) {
        const bool h = horizontal(c.type);
        const qlx_format_desc_t in = desc(c.plane, c.in_depth, c.in_factor, h);
        const qlx_format_desc_t out = desc(c.plane, c.out_depth, c.out_factor, h);
        EXPECT_EQ(qlx_stage_entry_for(c.type, &in, &out, c.plane, {c.taps, c.method}), c.aux)
            << "type " << c.type << ", plane " << c.plane << ", depth " << c.in_depth;
        // The default choice knows no filter design yet.
        if (c.taps == 0 && c.method == 0) {
            EXPECT_EQ(qlx_default_stage_entry(table.data(), c.type, &in, &out, c.plane) - stage0, c.aux)
                << "type " << c.type << ", plane " << c.plane << ", depth " << c.in_depth;
        }
    }
}

TEST(StageEntries, ColourStagesUseTheGrid) {
    std::vector<qlx_kernel_entry_t> table(QLX_KERNEL_TABLE_SIZE);
    qlx_format_desc_t in = desc(0, 8, 1, false), out = desc(0, 8, 1, false);
    EXPECT_EQ(qlx_stage_entry_for(STAGE_COLOR, &in, &out, 0), QLX_STAGE_ENTRY_NONE);
    EXPECT_EQ(qlx_stage_entry_for(STAGE_END, &in, &out, 0), QLX_STAGE_ENTRY_NONE);
    in.code = 3;
    out.code = 40;
    EXPECT_EQ(qlx_default_stage_entry(table.data(), STAGE_COLOR, &in, &out, 0), table.data() + 3 * 109 + 40);
    out.code = 109;
    EXPECT_EQ(qlx_default_stage_entry(table.data(), STAGE_COLOR, &in, &out, 0), nullptr);
    EXPECT_EQ(qlx_default_stage_entry(table.data(), STAGE_END, &in, &out, 0), nullptr);
}

}  // namespace
