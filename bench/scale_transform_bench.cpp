// Resizing through QLX_Transform on one slice, per tier, beside memcpy of
// the target's bytes: I420 and W010 1080p -> 720p, 720p -> 1080p, and
// 1920 -> 480 wide at speed levels 0 and 10.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "qlx.h"

namespace {

uint32_t fourcc(const char* s) { return QLX_FOURCC(s[0], s[1], s[2], s[3]); }

struct Frame {
    qlx_frame_color_space_info_s layout{};
    qlx_frame_s frame{};
    uint8_t* block = nullptr;
    size_t bytes = 0;
    Frame(const char* fc, uint32_t w, uint32_t h) {
        QLX_GetFrameColorSpaceInfo(&layout, w, h, fourcc(fc), nullptr);
        bytes = (size_t(layout.size) + 63) / 64 * 64;
        block = static_cast<uint8_t*>(std::aligned_alloc(64, bytes));
        qlx_color_space_base_info_s info{};
        QLX_GetColorSpaceBaseInfo(&info, fourcc(fc));
        for (size_t i = 0; i < bytes; ++i) block[i] = uint8_t(i * 131 + 7);
        if (info.bit_depth > 8 && info.bit_depth < 16)
            for (size_t i = 1; i < bytes; i += 2) block[i] &= uint8_t((1u << (info.bit_depth - 8)) - 1u);
        QLX_InitFrameBuffer(&frame, block, &layout);
    }
    ~Frame() { std::free(block); }
};

constexpr uint32_t kAvx2 = 0, kSse = CONFIG_FLAG_DISABLE_AVX2,
                   kPortable = CONFIG_FLAG_DISABLE_AVX2 | CONFIG_FLAG_DISABLE_SSE4;

void BM_Scale(benchmark::State& state, const char* fc, uint32_t w, uint32_t h, uint32_t tw, uint32_t th,
              int32_t level, uint32_t flags) {
    Frame src(fc, w, h), dst(fc, tw, th);
    qlx_handle_t q = QLX_Create(nullptr);
    qlx_config_s c{};
    c.flags = CONFIG_FLAG_DISABLE_MULTITHREADING | flags;
    c.reference_white_custom = 48.0f;
    c.scaling_speed_level = level;
    if (QLX_Transform(q, &dst.frame, &src.frame, &c) != QLX_STATUS_OK) {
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

void BM_Memcpy(benchmark::State& state, const char* fc, uint32_t tw, uint32_t th) {
    Frame a(fc, tw, th), b(fc, tw, th);
    for (auto _ : state) {
        std::memcpy(b.block, a.block, size_t(a.layout.size));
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
QLX_SCALE_BENCH(I420_1920_to_480_level0, "I420", 1920, 1080, 480, 1080, 0);
QLX_SCALE_BENCH(I420_1920_to_480_level10, "I420", 1920, 1080, 480, 1080, 10);
QLX_SCALE_BENCH(W010_1920_to_480_level0, "W010", 1920, 1080, 480, 1080, 0);
QLX_SCALE_BENCH(W010_1920_to_480_level10, "W010", 1920, 1080, 480, 1080, 10);

}  // namespace
