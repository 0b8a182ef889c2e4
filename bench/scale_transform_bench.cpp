// Resizing through QLX_Transform on one slice, per tier, beside memcpy of
// the target's bytes: I420 and W010 1080p -> 720p, 720p -> 1080p, and
// 1920 -> 480 wide at speed levels 0 and 10.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "qlx.h"
#include "transform_bench_common.h"

namespace {

using qlx_bench::FrameBuffer;
using qlx_bench::fourcc;

// Times whole-frame resizes through the public QLX_Transform call, where the kernel benchmarks
// call the scalers directly. BM_Scale builds a source and a target of the same format but
// different size, sets the flags and speed level, and leaves the untimed first conversion and the
// timed loop to RunTransform. These constants limit the tiers by switching instruction sets off,
// and 0 switches off none.
constexpr uint32_t kAvx2 = 0, kSse = CONFIG_FLAG_DISABLE_AVX2,
                   kPortable = CONFIG_FLAG_DISABLE_AVX2 | CONFIG_FLAG_DISABLE_SSE4;

void BM_Scale(benchmark::State& state, const char* fc, uint32_t w, uint32_t h, uint32_t tw, uint32_t th,
              int32_t level, uint32_t flags) {
    FrameBuffer src(fourcc(fc), 7, w, h), dst(fourcc(fc), 0, tw, th);
    qlx_config_s c{};
    c.flags = flags;
    c.reference_white_custom = 48.0f;
    c.scaling_speed_level = level;
    // RunTransform adds the flag that disables multithreading, so the flags given here need to
    // select just the tier.
    qlx_bench::RunTransform(state, src, dst, c);
}

void BM_Memcpy(benchmark::State& state, const char* fc, uint32_t tw, uint32_t th) {
    FrameBuffer a(fourcc(fc), 7, tw, th), b(fourcc(fc), 0, tw, th);
    for (auto _ : state) {
        // Copies layout.size bytes, not the buffer's rounded-up size, to match what RunTransform
        // counts for the target.
        std::memcpy(b.data, a.data, size_t(a.layout.size));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.layout.size));
}

#define QLX_SCALE_BENCH(name, fc, w, h, tw, th, level)                                                   \
    BENCHMARK_CAPTURE(BM_Scale, name##_avx2, fc, w, h, tw, th, level, kAvx2)->UseRealTime();            \
    BENCHMARK_CAPTURE(BM_Scale, name##_sse, fc, w, h, tw, th, level, kSse)->UseRealTime();              \
    BENCHMARK_CAPTURE(BM_Scale, name##_c, fc, w, h, tw, th, level, kPortable)->UseRealTime();           \
    BENCHMARK_CAPTURE(BM_Memcpy, name##_memcpy, fc, tw, th)->UseRealTime()

QLX_SCALE_BENCH(I420_1080p_to_720p, "I420", 1920, 1080, 1280, 720, 10);
QLX_SCALE_BENCH(W010_1080p_to_720p, "W010", 1920, 1080, 1280, 720, 10);
QLX_SCALE_BENCH(I420_720p_to_1080p, "I420", 1280, 720, 1920, 1080, 10);
QLX_SCALE_BENCH(W010_720p_to_1080p, "W010", 1280, 720, 1920, 1080, 10);
// The height stays at 1080, so only the width is scaled, by 4 to 1. Levels 0 and 10 differ in
// nothing but the speed setting.
QLX_SCALE_BENCH(I420_1920_to_480_level0, "I420", 1920, 1080, 480, 1080, 0);
QLX_SCALE_BENCH(I420_1920_to_480_level10, "I420", 1920, 1080, 480, 1080, 10);
QLX_SCALE_BENCH(W010_1920_to_480_level0, "W010", 1920, 1080, 480, 1080, 0);
QLX_SCALE_BENCH(W010_1920_to_480_level10, "W010", 1920, 1080, 480, 1080, 10);

}  // namespace
