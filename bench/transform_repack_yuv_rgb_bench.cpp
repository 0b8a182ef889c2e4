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

#include <cstdlib>
#include <cstring>

#include "qlx.h"

namespace {

constexpr uint32_t kW = 1920, kH = 1080;

uint32_t fourcc_of(int32_t code) { return QLX_GetFourCCFromQLXFormat(code); }

// A frame in one 64-byte aligned block of the host's default layout.
// `offset` bytes past a 64-byte boundary.
struct Buffer {
    qlx_frame_color_space_info_s layout{};
    qlx_frame_s frame{};
    uint8_t* block = nullptr;
    uint8_t* data = nullptr;
    size_t bytes = 0;
    Buffer(int32_t code, uint8_t seed, size_t offset = 0) {
        QLX_GetFrameColorSpaceInfo(&layout, kW, kH, fourcc_of(code), nullptr);
        bytes = (size_t(layout.size) + 63) / 64 * 64;
        block = static_cast<uint8_t*>(std::aligned_alloc(64, bytes + 64));
        data = block + offset;
        qlx_color_space_base_info_s info{};
        QLX_GetColorSpaceBaseInfo(&info, fourcc_of(code));
        if (info.bit_depth == 32) {
            // Floats 0 .. 1.
            for (size_t i = 0; i + 4 <= bytes; i += 4) {
                const float f = float((i / 4 * 37 + seed) % 1001) / 1000.0f;
                std::memcpy(data + i, &f, 4);
            }
        } else {
            for (size_t i = 0; i < bytes; ++i) data[i] = uint8_t(i * 131 + seed);
            // Planar samples of 9 to 15 bits in the low bits of 16-bit words.
            if (layout.plane_count > 1 && info.bit_depth > 8 && info.bit_depth < 16)
                for (size_t i = 1; i < bytes; i += 2) data[i] &= uint8_t((1u << (info.bit_depth - 8)) - 1u);
        }
        QLX_InitFrameBuffer(&frame, data, &layout);
    }
    ~Buffer() { std::free(block); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
};

void BM_Transform(benchmark::State& state, int32_t from, int32_t to, uint32_t tier_flags, size_t dst_offset = 0) {
    Buffer src(from, 7), dst(to, 0, dst_offset);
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

void BM_Memcpy(benchmark::State& state, int32_t to) {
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
