// Shared pieces of the QLX_Transform benchmarks: 1920 x 1080 frames (or of
// any size) in
// aligned host buffers, the steady-state conversion loop and memcpy of the
// target's bytes.  Bytes per second count the target frame's bytes.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "qlx.h"

namespace qlx_bench {

constexpr uint32_t kW = 1920, kH = 1080;

inline uint32_t fourcc(const char* s) { return QLX_FOURCC(s[0], s[1], s[2], s[3]); }

// A frame in one 64-byte aligned block of the host's default layout,
// `offset` bytes past the block start.  Samples are in range: floats within
// 0 .. 1, planar 9- to 15-bit samples below their maximum.
struct FrameBuffer {
    qlx_frame_color_space_info_s layout{};
    qlx_frame_s frame{};
    uint8_t* block = nullptr;
    uint8_t* data = nullptr;
    size_t bytes = 0;
    FrameBuffer(uint32_t fc, uint8_t seed, size_t offset = 0) : FrameBuffer(fc, seed, kW, kH, offset) {}
    // A frame of another size.
    FrameBuffer(uint32_t fc, uint8_t seed, uint32_t width, uint32_t height, size_t offset = 0) {
        QLX_GetFrameColorSpaceInfo(&layout, width, height, fc, nullptr);
        bytes = (size_t(layout.size) + 63) / 64 * 64;
        block = static_cast<uint8_t*>(std::aligned_alloc(64, bytes + 64));
        data = block + offset;
        qlx_color_space_base_info_s info{};
        QLX_GetColorSpaceBaseInfo(&info, fc);
        if (info.bit_depth == 32) {
            for (size_t i = 0; i + 4 <= bytes; i += 4) {
                const float f = float((i / 4 * 37 + seed) % 1001) / 1000.0f;
                std::memcpy(data + i, &f, 4);
            }
        } else {
            for (size_t i = 0; i < bytes; ++i) data[i] = uint8_t(i * 131 + seed);
            if (layout.plane_count > 2 && info.bit_depth > 8 && info.bit_depth < 16)
                for (size_t i = 1; i < bytes; i += 2) data[i] &= uint8_t((1u << (info.bit_depth - 8)) - 1u);
        }
        QLX_InitFrameBuffer(&frame, data, &layout);
    }
    ~FrameBuffer() { std::free(block); }
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;
};

// Converts src into dst on one slice with configuration `c`, once to plan,
// then in the timed loop.
inline void RunTransform(benchmark::State& state, FrameBuffer& src, FrameBuffer& dst, qlx_config_s c) {
    qlx_handle_t q = QLX_Create(nullptr);
    c.flags |= CONFIG_FLAG_DISABLE_MULTITHREADING;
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

// The same with the default configuration and `flags`.
inline void RunTransform(benchmark::State& state, FrameBuffer& src, FrameBuffer& dst, uint32_t flags) {
    qlx_config_s c{};
    c.flags = flags;
    c.reference_white_custom = 48.0f;
    RunTransform(state, src, dst, c);
}

// memcpy of the bytes of one frame of the FOURCC.
inline void RunMemcpy(benchmark::State& state, uint32_t fc) {
    FrameBuffer a(fc, 7), b(fc, 0);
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

}  // namespace qlx_bench
