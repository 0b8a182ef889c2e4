// Direct repacking conversions of 1920 x 1080 frames through QLX_Transform
// on one slice, per tier (portable only, SSE, every tier), beside memcpy of
// the target's bytes.  Bytes per second count the target frame's bytes.
#include <benchmark/benchmark.h>

#include "transform_bench_common.h"

namespace {

using namespace qlx_bench;

void BM_Transform(benchmark::State& state, const char* from, const char* to, uint32_t tier_flags) {
    FrameBuffer src(fourcc(from), 7), dst(fourcc(to), 0);
    RunTransform(state, src, dst, tier_flags);
}

void BM_Memcpy(benchmark::State& state, const char* to) { RunMemcpy(state, fourcc(to)); }

#define QLX_REPACK_BENCH(FROM, TO)                                                                            \
    BENCHMARK_CAPTURE(BM_Transform, FROM##_to_##TO##_portable, #FROM, #TO, kPortable)->UseRealTime();        \
    BENCHMARK_CAPTURE(BM_Transform, FROM##_to_##TO##_sse, #FROM, #TO, kSse)->UseRealTime();                  \
    BENCHMARK_CAPTURE(BM_Transform, FROM##_to_##TO##_every_tier, #FROM, #TO, kEvery)->UseRealTime();         \
    BENCHMARK_CAPTURE(BM_Memcpy, TO##_bytes_of_##FROM##_to_##TO, #TO)->UseRealTime()

QLX_REPACK_BENCH(NV12, YV12);
QLX_REPACK_BENCH(YV12, NV12);
QLX_REPACK_BENCH(P010, W010);
QLX_REPACK_BENCH(BGR3, BGRA);
QLX_REPACK_BENCH(BGRA, RGBA);

}  // namespace
