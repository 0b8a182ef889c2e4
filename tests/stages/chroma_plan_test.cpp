// Chroma stages in slice plans built from hand-made routes: horizontal
// downsampling of rows whose width is not a multiple of the ratio (a 4:4:4
// plane 1281 samples wide, as the chroma of a 1281-wide RGB frame before it
// is scaled), 8 and 16 bits, one and several slices, every tier; and the
// resampling weight the builders take from the converter's resources.
#include <algorithm>
#include <random>
#include <vector>

#include "kernels/sample_io.h"
#include "tests/core/planning/plan_harness.h"

namespace qlx_plan_test {
namespace {

const uint32_t kTiers[] = {0, CONFIG_FLAG_DISABLE_AVX2, CONFIG_FLAG_DISABLE_AVX2 | CONFIG_FLAG_DISABLE_SSE4};

const qlx_stage_builder_table_t* builders() {
    static qlx_stage_builder_table_t t = [] {
        qlx_stage_builder_table_t b{};
        qlx_register_stage_builders(&b);
        return b;
    }();
    return &t;
}

// 2:1 or 4:1 Catmull-Rom with the default phases on the edge-extended row:
// (-4, 36, 36, -4) on x[2i-1 .. 2i+2] or on x[4i .. 4i+3].
int expected(const std::vector<int>& x, int i, int ratio, int top) {
    const int n = int(x.size());
    auto at = [&](int k) { return x[size_t(std::clamp(k, 0, n - 1))]; };
    const int first = ratio == 2 ? 2 * i - 1 : 4 * i;
    const int shift = top > 255 ? 14 : 6;
    const int scale = 1 << (shift - 6);
    const int64_t sum = int64_t(scale) * (-4 * at(first) + 36 * at(first + 1) + 36 * at(first + 2) - 4 * at(first + 3));
    return int(std::clamp<int64_t>((sum + (int64_t(1) << (shift - 1))) >> shift, 0, top));
}

void run_case(int32_t src_code, int32_t dst_code, int32_t ratio, uint32_t flags, int32_t slices) {
    const uint32_t w = 1281, h = 24;
    TestFrame src, dst;
    ASSERT_TRUE(src.make(src_code, w, h, false));
    ASSERT_TRUE(dst.make(dst_code, w, h, slices > 1));
    src.fill_random(uint32_t(ratio * 7 + slices));
    Request rq;
    rq.route.descs[0] = src.desc;
    qlx_format_desc_t d = src.desc;
    for (int32_t p = 1; p <= 2; ++p) {
        d.factors[p][1] = uint8_t(ratio);
        rq.add(STAGE_HCHROMA_DOWN, {p}, {p}, d);
    }
    rq.set(src, dst, flags, registered_table(), builders());
    PlanArray pa(slices);
    ASSERT_EQ(qlx_plan_slices(&rq.input, pa.plans, slices), 0);
    ASSERT_EQ(run_all(pa, src, dst), 0);
    EXPECT_EQ(dst.damaged(), 0);
    const bool deep = src.desc.depth[1] > 8;
    const int top = deep ? 65535 : 255;
    const int32_t outputs = int32_t(w) / ratio;
    for (int32_t p = 1; p <= 2; ++p) {
        ASSERT_EQ(dst.planes[p].row_bytes, outputs * (deep ? 2 : 1));
        for (int32_t r = 0; r < int32_t(h); ++r) {
            std::vector<int> x(w);
            for (uint32_t i = 0; i < w; ++i)
                x[i] = deep ? load_sample<uint16_t>(src.planes[p].row(r), int32_t(i)) : src.planes[p].row(r)[i];
            for (int32_t i = 0; i < outputs; ++i) {
                const int got = deep ? load_sample<uint16_t>(dst.planes[p].row(r), i) : dst.planes[p].row(r)[i];
                ASSERT_EQ(got, expected(x, i, ratio, top))
                    << "plane " << p << " row " << r << " output " << i << " flags " << flags << " slices " << slices;
            }
        }
    }
    EXPECT_TRUE(same_plane(src, dst, 0));
}

// The chroma planes of a 2:1 horizontal downsampling plan built with the
// given resources and configured filter.
std::vector<uint8_t> downsampled_chroma(qlx_stage_resources_t* resources, int32_t configured_filter) {
    const uint32_t w = 64, h = 8;
    TestFrame src, dst;
    EXPECT_TRUE(src.make(QLX_FORMAT_YV24, w, h, false));
    EXPECT_TRUE(dst.make(QLX_FORMAT_YV16, w, h, false));
    src.fill_random(5);
    Request rq;
    rq.route.descs[0] = src.desc;
    qlx_format_desc_t d = src.desc;
    for (int32_t p = 1; p <= 2; ++p) {
        d.factors[p][1] = 2;
        rq.add(STAGE_HCHROMA_DOWN, {p}, {p}, d);
    }
    rq.set(src, dst, 0, registered_table(), builders());
    qlx_config_s cfg{};
    cfg.resampling_filter = configured_filter;
    rq.input.config = &cfg;
    rq.input.resources = resources;
    PlanArray pa(1);
    EXPECT_EQ(qlx_plan_slices(&rq.input, pa.plans, 1), 0);
    EXPECT_EQ(run_all(pa, src, dst), 0);
    std::vector<uint8_t> out;
    for (int32_t p = 1; p <= 2; ++p)
        for (int32_t r = 0; r < int32_t(h); ++r)
            out.insert(out.end(), dst.planes[p].row(r), dst.planes[p].row(r) + dst.planes[p].row_bytes);
    return out;
}

}  // namespace

// The converter's resources carry the resampling weight; without them the
// builder takes the configured filter.
TEST(ChromaPlans, TheResourcesWeightFilters) {
    qlx_stage_resources_t mitchell{};
    mitchell.weight = &qlx_filter_mitchell;
    const std::vector<uint8_t> lent = downsampled_chroma(&mitchell, FILTER_CATMULL_ROM);
    EXPECT_EQ(lent, downsampled_chroma(nullptr, FILTER_MITCHELL));
    EXPECT_NE(lent, downsampled_chroma(nullptr, FILTER_CATMULL_ROM));
    qlx_stage_resources_t none{};
    EXPECT_EQ(downsampled_chroma(&none, FILTER_MITCHELL), downsampled_chroma(nullptr, FILTER_MITCHELL));
}

TEST(ChromaPlans, DownsamplingRowsOfAnOddWidth) {
    for (uint32_t flags : kTiers)
        for (int32_t slices : {1, 3}) {
            run_case(QLX_FORMAT_YV24, QLX_FORMAT_YV16, 2, flags, slices);
            run_case(QLX_FORMAT_YV24, QLX_FORMAT_411P, 4, flags, slices);
            run_case(QLX_FORMAT_W416, QLX_FORMAT_W216, 2, flags, slices);
        }
}

}  // namespace qlx_plan_test
