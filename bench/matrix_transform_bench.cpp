// YUV <-> RGB conversions of 1920 x 1080 frames through QLX_Transform on one
// slice (BT.709, YUV in short range, RGB in full range, so that the routes
// hold their range stages), fixed point and floating point with every tier
// the processor has, beside memcpy of the target's bytes.  Bytes per second
// count the target frame's bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "qlx.h"

namespace {

constexpr uint32_t kW = 1920, kH = 1080;

uint32_t fourcc(const char* s) { return QLX_FOURCC(s[0], s[1], s[2], s[3]); }

bool is_rgb(const char* s) { return !std::strcmp(s, "BGRA") || !std::strcmp(s, "R30P"); }

// A frame in one 64-byte aligned block of the host's default layout, with
// BT.709 colorimetry: short range for YUV, full range for RGB.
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
        frame.colorimetry.matrix_coefficients = MATRIX_BT709;
        frame.colorimetry.signal_range = is_rgb(name) ? FULL : SHORT;
    }
    ~Buffer() { std::free(data); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
};

void BM_Transform(benchmark::State& state, const char* from, const char* to, uint32_t flags) {
    Buffer src(from, 7), dst(to, 0);
    qlx_handle_t q = QLX_Create(nullptr);
    qlx_config_s c{};
    c.flags = CONFIG_FLAG_DISABLE_MULTITHREADING | flags;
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
