// Packed YUV and RGB repacking of 1920 x 1080 frames through QLX_Transform
// on one slice, per tier (portable only, SSE, every tier), beside memcpy of
// the target's bytes.  Bytes per second count the target frame's bytes.
// Sources hold in-range samples (10-bit planar samples below 1024, floats
// within 0 .. 1), so the figures are those of ordinary frames.
//
// The stage that writes the target uses the non-temporal member of an SSE
// pair when the target rows are 32-byte aligned; the "sse_plain_stores"
// runs place the target 16 bytes off that alignment, so the row driver
// takes the member with ordinary stores instead.  The frames of these
// benchmarks stay in the last-level cache from one call to the next, which
// favours ordinary stores.
#include <benchmark/benchmark.h>

#include "transform_bench_common.h"

namespace {

using namespace qlx_bench;

uint32_t fourcc_of(int32_t code) { return QLX_GetFourCCFromQLXFormat(code); }

void BM_Transform(benchmark::State& state, int32_t from, int32_t to, uint32_t tier_flags, size_t dst_offset = 0) {
    FrameBuffer src(fourcc_of(from), 7), dst(fourcc_of(to), 0, dst_offset);
    RunTransform(state, src, dst, tier_flags);
}

void BM_Memcpy(benchmark::State& state, int32_t to) { RunMemcpy(state, fourcc_of(to)); }

#define QLX_REPACK_BENCH(FROM, TO)                                                                                   \
    BENCHMARK_CAPTURE(BM_Transform, FROM##_to_##TO##_portable, QLX_FORMAT_##FROM, QLX_FORMAT_##TO, kPortable)       \
        ->UseRealTime();                                                                                            \
    BENCHMARK_CAPTURE(BM_Transform, FROM##_to_##TO##_sse, QLX_FORMAT_##FROM, QLX_FORMAT_##TO, kSse)->UseRealTime(); \
    BENCHMARK_CAPTURE(BM_Transform, FROM##_to_##TO##_sse_plain_stores, QLX_FORMAT_##FROM, QLX_FORMAT_##TO, kSse, 16) \
        ->UseRealTime();                                                                                            \
    BENCHMARK_CAPTURE(BM_Transform, FROM##_to_##TO##_every_tier, QLX_FORMAT_##FROM, QLX_FORMAT_##TO, kEvery)        \
        ->UseRealTime();                                                                                            \
    BENCHMARK_CAPTURE(BM_Memcpy, TO##_bytes_of_##FROM##_to_##TO, QLX_FORMAT_##TO)->UseRealTime()

QLX_REPACK_BENCH(YUY2, YV16);
QLX_REPACK_BENCH(YV16, YUY2);
QLX_REPACK_BENCH(UYVY, YV16);
QLX_REPACK_BENCH(V210, W210);
QLX_REPACK_BENCH(W210, V210);
QLX_REPACK_BENCH(Y410, W410);
QLX_REPACK_BENCH(R565, BGRA);
QLX_REPACK_BENCH(R555, BGRA);
QLX_REPACK_BENCH(AR10, R30P);
QLX_REPACK_BENCH(B64A, R48P);
QLX_REPACK_BENCH(BGRA32F, R24P);

}  // namespace
