// YUV <-> RGB conversions of 1920 x 1080 frames through QLX_Transform on one
// slice (BT.709, YUV in short range, RGB in full range, so that the routes
// hold their range stages), fixed point and floating point with every tier
// the processor has, beside memcpy of the target's bytes.  Bytes per second
// count the target frame's bytes.
#include <benchmark/benchmark.h>

#include <cstring>

#include "transform_bench_common.h"

namespace {

using namespace qlx_bench;

bool is_rgb(const char* s) { return !std::strcmp(s, "BGRA") || !std::strcmp(s, "R30P"); }

// BT.709 colorimetry: short range for YUV, full range for RGB.
void set_colorimetry(FrameBuffer& b, const char* name) {
    b.frame.colorimetry.matrix_coefficients = MATRIX_BT709;
    b.frame.colorimetry.signal_range = is_rgb(name) ? FULL : SHORT;
}

void BM_Transform(benchmark::State& state, const char* from, const char* to, uint32_t flags) {
    FrameBuffer src(fourcc(from), 7), dst(fourcc(to), 0);
    set_colorimetry(src, from);
    set_colorimetry(dst, to);
    RunTransform(state, src, dst, flags);
}

void BM_Memcpy(benchmark::State& state, const char* to) { RunMemcpy(state, fourcc(to)); }

#define QLX_MATRIX_BENCH(FROM, TO)                                                                               \
    BENCHMARK_CAPTURE(BM_Transform, FROM##_to_##TO##_fixed, #FROM, #TO, 0u)->UseRealTime();                     \
    BENCHMARK_CAPTURE(BM_Transform, FROM##_to_##TO##_float, #FROM, #TO, uint32_t(CONFIG_FLAG_FLOATING_POINT)) \
        ->UseRealTime();                                                                                         \
    BENCHMARK_CAPTURE(BM_Memcpy, TO##_bytes_of_##FROM##_to_##TO, #TO)->UseRealTime()

QLX_MATRIX_BENCH(NV12, BGRA);
QLX_MATRIX_BENCH(I420, BGRA);
QLX_MATRIX_BENCH(BGRA, I420);
QLX_MATRIX_BENCH(P010, R30P);

}  // namespace
