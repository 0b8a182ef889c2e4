// Chroma resampling and depth conversion through QLX_Transform on 1920 x
// 1080 frames, one slice, per tier (AVX2, SSE, portable), beside memcpy of
// the target frame's bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "qlx.h"

namespace {

// Each benchmark prepares a source and a target frame from fourcc names, converts once to plan and
// to learn whether the route is supported, and then times repeated conversions with multithreading
// disabled. A tier is chosen purely by config flags that switch instruction sets off. One use of
// the macro registers three tiers and a memcpy, which all count target bytes, so their figures
// compare directly. A Frame owns the bytes its descriptor points into, with 64 spare bytes that
// the byte counts subtract again.
struct Frame {
    std::vector<uint8_t> bytes;
    qlx_frame_s f{};
    explicit Frame(const char* fourcc) {
        qlx_frame_color_space_info_s l{};
        QLX_GetFrameColorSpaceInfo(&l, 1920, 1080, QLX_FOURCC(fourcc[0], fourcc[1], fourcc[2], fourcc[3]), nullptr);
        bytes.resize(size_t(l.size) + 64);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t((i * 2654435761u) >> 13);
        QLX_InitFrameBuffer(&f, bytes.data(), &l);
    }
};

// The order matters: BM_Transform compares with >=, so kSse disables AVX2 while kPortable disables
// both AVX2 and SSE4.
enum Tier : int { kAvx2 = 0, kSse = 1, kPortable = 2 };

void BM_Transform(benchmark::State& state, const char* from, const char* to, int tier) {
    Frame src(from), dst(to);
    qlx_handle_t q = QLX_Create(nullptr);
    qlx_config_s c{};
    c.reference_white_custom = 48.0f;
    c.flags = CONFIG_FLAG_DISABLE_MULTITHREADING;
    if (tier >= kSse) c.flags |= CONFIG_FLAG_DISABLE_AVX2;
    if (tier >= kPortable) c.flags |= CONFIG_FLAG_DISABLE_SSE4;
    if (QLX_Transform(q, &dst.f, &src.f, &c) != QLX_STATUS_OK) {  // plans once
        state.SkipWithError("conversion not supported");
        QLX_Destroy(q);
        return;
    }
    for (auto _ : state) {
        QLX_Transform(q, &dst.f, &src.f, &c);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.bytes.size() - 64));
    QLX_Destroy(q);
}

void BM_Memcpy(benchmark::State& state, const char* to) {
    Frame a(to), b(to);
    for (auto _ : state) {
        std::memcpy(b.bytes.data(), a.bytes.data(), a.bytes.size() - 64);
        // The barrier makes the compiler assume that b is read; without it the copy could be
        // dropped as dead.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.bytes.size() - 64));
}

// The last registration has no semicolon, so each use supplies it.
#define QLX_CHROMA_BENCH(name, from, to)                                          \
    BENCHMARK_CAPTURE(BM_Transform, name##_avx2, from, to, kAvx2)->UseRealTime(); \
    BENCHMARK_CAPTURE(BM_Transform, name##_sse, from, to, kSse)->UseRealTime();   \
    BENCHMARK_CAPTURE(BM_Transform, name##_c, from, to, kPortable)->UseRealTime(); \
    BENCHMARK_CAPTURE(BM_Memcpy, name##_memcpy, to)->UseRealTime()

QLX_CHROMA_BENCH(Chroma_YUY2_to_I420, "YUY2", "I420");
QLX_CHROMA_BENCH(Chroma_UYVY_to_I420, "UYVY", "I420");
QLX_CHROMA_BENCH(Chroma_I420_to_YUY2, "I420", "YUY2");
QLX_CHROMA_BENCH(Chroma_I420_to_I444, "I420", "I444");
QLX_CHROMA_BENCH(Chroma_P010_to_NV12, "P010", "NV12");
QLX_CHROMA_BENCH(Depth_W210_10_to_YV16_8, "W210", "YV16");

}  // namespace
