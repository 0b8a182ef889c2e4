// YUV <-> RGB conversions of 1920 x 1080 frames through QLX_Transform on one
// slice (BT.709, YUV in short range, RGB in full range, so that the routes
// hold their range stages; one route with full-range YUV runs the colour
// stage alone), fixed point and floating point, with the portable tier only,
// up to SSE, and every tier the processor has, beside memcpy of the
// target's bytes.  Bytes per second count the target frame's bytes.
//
// Beside every route, its colour-matrix stage alone ("_colour_stage"): the
// route is planned by one conversion, then only the stage whose kernels
// convert between YUV and RGB is stepped over every row of the slice, with
// the kernels, records, row buffers and steppers the plan gave it.  Its time
// over the route's is the colour stage's share of the route.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/instance.h"
#include "core/kernel_table/kernel_table.h"
#include "core/planning/format_registry.h"
#include "core/planning/row_drivers.h"
#include "core/planning/slice_plan.h"
#include "transform_bench_common.h"

namespace {

using namespace qlx_bench;

void set_colorimetry(FrameBuffer& b, const char* name, bool full_yuv);

// Whether a portable kernel belongs to a grid entry between a YUV and an
// RGB format.
bool is_matrix_kernel(qlx::qlx_kernel_fn fn) {
    using namespace qlx;
    for (int in = 0; in < QLX_GRID_SIZE; ++in) {
        const qlx_color_space_base_info_s* a = qlx_format_descriptor(in);
        if (a == nullptr || (a->color_family != COLOR_FAMILY_YUV && a->color_family != COLOR_FAMILY_RGB)) continue;
        for (int out = 0; out < QLX_GRID_SIZE; ++out) {
            const qlx_color_space_base_info_s* b = qlx_format_descriptor(out);
            if (b == nullptr || b->color_family == a->color_family ||
                (b->color_family != COLOR_FAMILY_YUV && b->color_family != COLOR_FAMILY_RGB))
                continue;
            const qlx_kernel_entry_t* e = qlx_grid_entry(qlx_kernel_table, in, out);
            if (fn == e->c_fix.fn || fn == e->c_flt.fn) return true;
        }
    }
    return false;
}

void BM_ColourStage(benchmark::State& state, const char* from, const char* to, bool full_yuv, uint32_t flags) {
    using namespace qlx;
    FrameBuffer src(fourcc(from), 7), dst(fourcc(to), 0);
    set_colorimetry(src, from, full_yuv);
    set_colorimetry(dst, to, full_yuv);
    qlx_config_s c{};
    c.flags = flags | CONFIG_FLAG_DISABLE_MULTITHREADING;
    c.reference_white_custom = 48.0f;
    qlx_handle_t h = QLX_Create(nullptr);
    if (QLX_Transform(h, &dst.frame, &src.frame, &c) != QLX_STATUS_OK) {
        state.SkipWithError("conversion refused");
        QLX_Destroy(h);
        return;
    }
    qlx_slice_plan_t& plan = qlx_handle_from(h)->instances.First()->slice_plans[0];
    qlx_stage_t* st = nullptr;
    for (int32_t i = 1; i < plan.record_count && st == nullptr; ++i)
        if (plan.records[i].type == STAGE_COLOR && is_matrix_kernel(plan.records[i].kernel_scalar))
            st = &plan.records[i];
    const int32_t per_step = st != nullptr && st->rows_produced > 0 ? st->rows_produced : 1;
    bool inside = st != nullptr;
    if (inside) {
        qlx_stage_refresh(st);
        for (int32_t i = 0; i < st->output_count && i < 4; ++i) inside = inside && st->simd_job.dst_counters[i] >= 0;
    }
    if (!inside) {
        state.SkipWithError("no colour-matrix stage starting inside the slice");
        QLX_Destroy(h);
        return;
    }
    for (auto _ : state) {
        qlx_stage_refresh(st);
        for (int32_t r = 0; r < plan.height; r += per_step) st->row_driver(st);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.layout.size));
    QLX_Destroy(h);
}

bool is_rgb(const char* s) { return !std::strcmp(s, "BGRA") || !std::strcmp(s, "R30P") || !std::strcmp(s, "AR10"); }

void set_colorimetry(FrameBuffer& b, const char* name, bool full_yuv) {
    b.frame.colorimetry.matrix_coefficients = MATRIX_BT709;
    b.frame.colorimetry.signal_range = is_rgb(name) || full_yuv ? FULL : SHORT;
}

void BM_Transform(benchmark::State& state, const char* from, const char* to, bool full_yuv, uint32_t flags) {
    FrameBuffer src(fourcc(from), 7), dst(fourcc(to), 0);
    set_colorimetry(src, from, full_yuv);
    set_colorimetry(dst, to, full_yuv);
    RunTransform(state, src, dst, flags);
}

void BM_Memcpy(benchmark::State& state, const char* to) { RunMemcpy(state, fourcc(to)); }

constexpr uint32_t kFloat = CONFIG_FLAG_FLOATING_POINT;
constexpr uint32_t kPortable = CONFIG_FLAG_DISABLE_AVX2 | CONFIG_FLAG_DISABLE_SSE4;
constexpr uint32_t kSse = CONFIG_FLAG_DISABLE_AVX2;

#define QLX_MATRIX_TIERS(NAME, FROM, TO, FULL)                                                                \
    BENCHMARK_CAPTURE(BM_Transform, NAME##_fixed_portable, FROM, TO, FULL, kPortable)->UseRealTime();         \
    BENCHMARK_CAPTURE(BM_Transform, NAME##_fixed_sse, FROM, TO, FULL, kSse)->UseRealTime();                   \
    BENCHMARK_CAPTURE(BM_Transform, NAME##_fixed_all, FROM, TO, FULL, 0u)->UseRealTime();                     \
    BENCHMARK_CAPTURE(BM_Transform, NAME##_float_portable, FROM, TO, FULL, kFloat | kPortable)->UseRealTime(); \
    BENCHMARK_CAPTURE(BM_Transform, NAME##_float_sse, FROM, TO, FULL, kFloat | kSse)->UseRealTime();           \
    BENCHMARK_CAPTURE(BM_Transform, NAME##_float_all, FROM, TO, FULL, kFloat)->UseRealTime();                 \
    BENCHMARK_CAPTURE(BM_Memcpy, NAME##_target_bytes, TO)->UseRealTime();                                     \
    BENCHMARK_CAPTURE(BM_ColourStage, NAME##_fixed_portable_colour_stage, FROM, TO, FULL, kPortable)         \
        ->UseRealTime();                                                                                     \
    BENCHMARK_CAPTURE(BM_ColourStage, NAME##_fixed_sse_colour_stage, FROM, TO, FULL, kSse)->UseRealTime();   \
    BENCHMARK_CAPTURE(BM_ColourStage, NAME##_fixed_all_colour_stage, FROM, TO, FULL, 0u)->UseRealTime();     \
    BENCHMARK_CAPTURE(BM_ColourStage, NAME##_float_portable_colour_stage, FROM, TO, FULL, kFloat | kPortable) \
        ->UseRealTime();                                                                                     \
    BENCHMARK_CAPTURE(BM_ColourStage, NAME##_float_sse_colour_stage, FROM, TO, FULL, kFloat | kSse)          \
        ->UseRealTime();                                                                                     \
    BENCHMARK_CAPTURE(BM_ColourStage, NAME##_float_all_colour_stage, FROM, TO, FULL, kFloat)->UseRealTime()

QLX_MATRIX_TIERS(NV12_to_BGRA, "NV12", "BGRA", false);
QLX_MATRIX_TIERS(I420_to_BGRA, "I420", "BGRA", false);
QLX_MATRIX_TIERS(I444_to_BGRA, "I444", "BGRA", false);
QLX_MATRIX_TIERS(BGRA_to_I444, "BGRA", "I444", false);
QLX_MATRIX_TIERS(BGRA_to_I420, "BGRA", "I420", false);
QLX_MATRIX_TIERS(X010_to_AR10, "X010", "AR10", false);
QLX_MATRIX_TIERS(X010_to_BGRA, "X010", "BGRA", false);
QLX_MATRIX_TIERS(P010_to_AR10, "P010", "AR10", false);
QLX_MATRIX_TIERS(P010_to_R30P, "P010", "R30P", false);
QLX_MATRIX_TIERS(YV24_full_to_BGRA_full, "YV24", "BGRA", true);

}  // namespace
