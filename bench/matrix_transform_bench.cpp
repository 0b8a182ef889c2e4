// YUV <-> RGB conversions of 1920 x 1080 frames through QLX_Transform on one
// slice (BT.709, YUV in short range, RGB in full range, so that the routes
// hold their range stages; one route with full-range YUV runs the colour
// stage alone), fixed point and floating point, with the portable tier only,
// up to SSE, and every tier the processor has, beside memcpy of the
// target's bytes.  Bytes per second count the target frame's bytes.
#include <benchmark/benchmark.h>

#include <cstring>

#include "transform_bench_common.h"

namespace {

using namespace qlx_bench;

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
    BENCHMARK_CAPTURE(BM_Memcpy, NAME##_target_bytes, TO)->UseRealTime()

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
