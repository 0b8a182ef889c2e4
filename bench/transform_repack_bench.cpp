// Direct repacking conversions of 1920 x 1080 frames through QLX_Transform
// on one slice, per tier (portable only, SSE, every tier), beside memcpy of
// the target's bytes.  Bytes per second count the target frame's bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "qlx.h"

namespace {

constexpr uint32_t kW = 1920, kH = 1080;

uint32_t fourcc(const char* s) { return QLX_FOURCC(s[0], s[1], s[2], s[3]); }

// A frame in one 64-byte aligned block of the host's default layout.
struct Buffer {
    qlx_frame_color_space_info_s layout{};
    qlx_frame_s frame{};
    uint8_t* data = nullptr;
    Buffer(const char* name, uint8_t seed) {
        QLX_GetFrameColorSpaceInfo(&layout, kW, kH, fourcc(name), nullptr);
        const size_t bytes = (size_t(layout.size) + 63) / 64 * 64;
        data = static_cast<uint8_t*>(std::aligned_alloc(64, bytes));
        for (size_t i = 0; i < bytes; ++i) data[i] = uint8_t(i * 131 + seed);
        QLX_InitFrameBuffer(&frame, data, &layout);
    }
    ~Buffer() { std::free(data); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
};

void BM_Transform(benchmark::State& state, const char* from, const char* to, uint32_t tier_flags) {
    Buffer src(from, 7), dst(to, 0);
    qlx_handle_t q = QLX_Create(nullptr);
    qlx_config_s c{};
    c.flags = CONFIG_FLAG_DISABLE_MULTITHREADING | tier_flags;
    c.reference_white_custom = 48.0f;
    if (QLX_Transform(q, &dst.frame, &src.frame, &c) != QLX_STATUS_OK) {  // plans once
        state.SkipWithError("conversion refused");
        QLX_Destroy(q);
        return;
    }
    for (auto _ : state) {
        QLX_Transform(q, &dst.frame, &src.frame, &c);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.layout.size));
    QLX_Destroy(q);
}

void BM_Memcpy(benchmark::State& state, const char* to) {
    Buffer a(to, 7), b(to, 0);
    const size_t n = size_t(a.layout.size);
    for (auto _ : state) {
        std::memcpy(b.data, a.data, n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}

constexpr uint32_t kPortable = CONFIG_FLAG_DISABLE_SSE4 | CONFIG_FLAG_DISABLE_AVX2;
constexpr uint32_t kSse = CONFIG_FLAG_DISABLE_AVX2;
constexpr uint32_t kEvery = 0;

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
