// Portable colour-matrix kernels on a 1920x1080 frame of 4:4:4 rows, fixed
// point and floating point, beside memcpy of the destination frame's bytes.
// Bytes/s count the destination frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "colorimetry/standard_colorimetry.h"
#include "colorimetry/yuv_rgb_params.h"
#include "kernels/matrix/matrix_kernels.h"
#include "qlx.h"

namespace {

using namespace qlx;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Planes of `bytes` bytes per pixel, rows 64-byte aligned, random samples of
// `depth` bits.
struct Planes {
    std::vector<uint8_t*> rows;
    size_t pitch;
    Planes(int count, int bytes, int depth) : pitch((size_t(kWidth) * size_t(bytes) + 63) / 64 * 64) {
        std::mt19937 rng(11);
        for (int p = 0; p < count; ++p) {
            auto* b = static_cast<uint8_t*>(std::aligned_alloc(64, pitch * kHeight));
            for (size_t i = 0; i < pitch * kHeight; i += size_t(bytes)) {
                const uint32_t v = rng() & ((1u << depth) - 1);
                std::memcpy(b + i, &v, size_t(bytes));
            }
            rows.push_back(b);
        }
    }
    ~Planes() {
        for (uint8_t* p : rows) std::free(p);
    }
    Planes(const Planes&) = delete;
    Planes& operator=(const Planes&) = delete;
    uint8_t* row(int p, int y) const { return rows[size_t(p)] + pitch * size_t(y); }
};

// BT.709 short-range records of depth d.
struct Records {
    qlx_frame_s frame{};
    qlx_yuv_to_rgb_params_t y2r{};
    qlx_rgb_to_yuv_params_t r2y{};
    explicit Records(int d) {
        frame.colorimetry.matrix_coefficients = MATRIX_BT709;
        frame.colorimetry.color_primaries = COLOR_PRIMARIES_BT709;
        frame.colorimetry.signal_range = SHORT;
        qlx_set_standard_colorimetry(&frame);
        qlx_color_conv_t c{};
        c.src_frame = c.tgt_frame = &frame;
        c.depth = d;
        const int32_t s = 1 << (d - 8);
        const int32_t lo[4] = {16 * s, 16 * s, 16 * s, 0}, yuv_hi[4] = {235 * s, 240 * s, 240 * s, (1 << d) - 1},
                      rgb_hi[4] = {235 * s, 235 * s, 235 * s, (1 << d) - 1};
        std::memcpy(c.in_min, lo, sizeof lo);
        std::memcpy(c.int_min, lo, sizeof lo);
        std::memcpy(c.in_max, yuv_hi, sizeof yuv_hi);
        std::memcpy(c.int_max, rgb_hi, sizeof rgb_hi);
        qlx_yuv_to_rgb_params(&y2r, &c);
        std::memcpy(c.in_max, rgb_hi, sizeof rgb_hi);
        std::memcpy(c.int_max, yuv_hi, sizeof yuv_hi);
        qlx_rgb_to_yuv_params(&r2y, &c);
    }
};

void YV24ToBGRA(benchmark::State& state, qlx_kernel_3_1_t* k) {
    const Records rec(8);
    const Planes src(3, 1, 8), dst(1, 4, 8);
    for (auto _ : state)
        for (int y = 0; y < kHeight; ++y) k(dst.row(0, y), src.row(0, y), src.row(1, y), src.row(2, y), kWidth, &rec.y2r);
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}

void BGRAToYV24(benchmark::State& state, qlx_kernel_1_3_t* k) {
    const Records rec(8);
    const Planes src(1, 4, 8), dst(3, 1, 8);
    for (auto _ : state)
        for (int y = 0; y < kHeight; ++y) k(dst.row(0, y), dst.row(1, y), dst.row(2, y), src.row(0, y), kWidth, &rec.r2y);
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 3);
}

void W410ToR30P(benchmark::State& state, qlx_kernel_3_3_t* k) {
    const Records rec(10);
    const Planes src(3, 2, 10), dst(3, 2, 10);
    for (auto _ : state)
        for (int y = 0; y < kHeight; ++y)
            k(dst.row(0, y), dst.row(1, y), dst.row(2, y), src.row(0, y), src.row(1, y), src.row(2, y), kWidth,
              &rec.y2r);
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 6);
}

void Memcpy(benchmark::State& state) {
    const size_t bytes = size_t(state.range(0)) * kWidth * kHeight;
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

}  // namespace

BENCHMARK_CAPTURE(YV24ToBGRA, fix_c, &qlx_rgb_yv24_to_bgra_fix_c)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(YV24ToBGRA, flt_c, &qlx_rgb_yv24_to_bgra_flt_c)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BGRAToYV24, fix_c, &qlx_yuv444_bgra_to_yv24_fix_c)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BGRAToYV24, flt_c, &qlx_yuv444_bgra_to_yv24_flt_c)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(W410ToR30P, fix_c, static_cast<qlx_kernel_3_3_t*>(&qlx_rgb_w4nn_to_rnnp_fix_c))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(W410ToR30P, flt_c, &qlx_rgb_w4nn_to_rnnp_flt_c)->Unit(benchmark::kMillisecond);
// Destination bytes per pixel: 3 (YV24), 4 (BGRA), 6 (R30P).
BENCHMARK(Memcpy)->Arg(3)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond);
