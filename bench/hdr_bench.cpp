// The HDR stage on a 1920x1080 frame of 16-bit 4:4:4 rows: its row kernels
// per tier (YUV to RGB, transfer, back to YUV) and the transfer appliers
// alone on R, G, B rows, for the four conversion kinds, beside memcpy of the
// same bytes (three 16-bit planes).  Bytes/s count the three planes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "colorimetry/hdr_kind.h"
#include "colorimetry/hdr_stage.h"
#include "tests/colorimetry/hdr_test_models.h"

namespace {

using namespace qlx;

// A BT.2020 stage of the kind with MaxCLL 1000, its record filled.
struct Stage : hdr_test::Stage {
    explicit Stage(int32_t kind) : hdr_test::Stage(kind, hdr_test::max_cll_1000) { fill(); }
};

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int64_t kFrameBytes = int64_t(kWidth) * kHeight * 3 * 2;

// Three planes of 16-bit samples, rows 64-byte aligned: a picture-like
// frame (luma ramps, slowly varying chroma, a little noise), since the
// table lookups of random samples would measure cache misses instead.
struct Planes {
    static constexpr size_t kPitch = (size_t(kWidth) * 2 + 63) / 64 * 64;
    uint8_t* planes[3];
    Planes() {
        std::mt19937 rng(5);
        for (int c = 0; c < 3; ++c) {
            uint8_t*& p = planes[c];
            p = static_cast<uint8_t*>(std::aligned_alloc(64, kPitch * kHeight));
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const int base = c == 0 ? 4096 + (x * 40 + y * 20) % 57000
                                            : 32768 + ((x / 64 + y / 32 + c) % 9 - 4) * 1200;
                    const uint16_t v = uint16_t(base + int(rng() % 64));
                    std::memcpy(p + kPitch * size_t(y) + size_t(x) * 2, &v, 2);
                }
        }
    }
    ~Planes() {
        for (uint8_t* p : planes) std::free(p);
    }
    Planes(const Planes&) = delete;
    Planes& operator=(const Planes&) = delete;
    uint8_t* row(int p, int y) const { return planes[p] + kPitch * size_t(y); }
};

bool tier_missing(benchmark::State& state, bool avx2) {
    const bool ok = avx2 ? __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")
                         : __builtin_cpu_supports("sse4.1");
    if (!ok) state.SkipWithError("processor lacks the tier");
    return !ok;
}

// The row kernel of a tier: source planes to destination planes.
void Kernel(benchmark::State& state, int32_t kind, void (*k)(uint8_t* const*, const uint8_t* const*, int32_t,
                                                             const void*), int tier) {
    if (tier > 0 && tier_missing(state, tier == 2)) return;
    const Stage s(kind);
    const Planes src, dst;
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* d[3] = {dst.row(0, y), dst.row(1, y), dst.row(2, y)};
            const uint8_t* r[3] = {src.row(0, y), src.row(1, y), src.row(2, y)};
            k(d, r, kWidth, &s.rec);
        }
        benchmark::DoNotOptimize(dst.planes[0]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrameBytes);
}

// A transfer applier alone, in place on R, G, B rows.
void Applier(benchmark::State& state, int32_t kind, qlx_hdr_apply_fn* apply, int tier) {
    if (tier > 0 && tier_missing(state, tier == 2)) return;
    const Stage s(kind);
    const Planes rgb;
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            uint16_t* rows[3] = {reinterpret_cast<uint16_t*>(rgb.row(0, y)), reinterpret_cast<uint16_t*>(rgb.row(1, y)),
                                 reinterpret_cast<uint16_t*>(rgb.row(2, y))};
            apply(s.luts, rows, kWidth);
        }
        benchmark::DoNotOptimize(rgb.planes[0]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrameBytes);
}

void HdrMemcpy(benchmark::State& state) {
    const Planes src, dst;
    for (auto _ : state) {
        for (int p = 0; p < 3; ++p) std::memcpy(dst.planes[p], src.planes[p], Planes::kPitch * kHeight);
        benchmark::DoNotOptimize(dst.planes[0]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrameBytes);
}

constexpr int32_t kPqHlg = QLX_HDR_PQ_TO_HLG, kHlgPq = QLX_HDR_HLG_TO_PQ, kPqSdr = QLX_HDR_PQ_TO_SDR,
                  kSdrPq = QLX_HDR_SDR_TO_PQ;

}  // namespace

#define QLX_HDR_KERNELS(name, kind)                                                                          \
    BENCHMARK_CAPTURE(Kernel, name##_c, kind, qlx_hdr_16bit_c, 0)->Unit(benchmark::kMillisecond);            \
    BENCHMARK_CAPTURE(Kernel, name##_sse, kind, sse::qlx_hdr_16bit_sse, 1)->Unit(benchmark::kMillisecond);   \
    BENCHMARK_CAPTURE(Kernel, name##_avx2, kind, avx2::qlx_hdr_16bit_avx2, 2)->Unit(benchmark::kMillisecond);
QLX_HDR_KERNELS(pq_to_hlg, kPqHlg)
QLX_HDR_KERNELS(hlg_to_pq, kHlgPq)
QLX_HDR_KERNELS(pq_to_sdr, kPqSdr)
QLX_HDR_KERNELS(sdr_to_pq, kSdrPq)
#undef QLX_HDR_KERNELS

BENCHMARK_CAPTURE(Applier, pq_to_hlg_exact, kPqHlg, qlx_hdr_apply_pq_to_hlg_exact, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Applier, hlg_to_pq_exact, kHlgPq, qlx_hdr_apply_hlg_to_pq_exact, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Applier, pq_to_hlg_tables_c, kPqHlg, qlx_hdr_apply_tables_c, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Applier, pq_to_hlg_tables_sse, kPqHlg, sse::qlx_hdr_apply_tables_sse, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Applier, pq_to_hlg_tables_avx2, kPqHlg, avx2::qlx_hdr_apply_tables_avx2, 2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Applier, pq_to_sdr_lut, kPqSdr, qlx_hdr_apply_pq_to_sdr_lut, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Applier, sdr_to_pq_lut, kSdrPq, qlx_hdr_apply_sdr_to_pq_lut, 0)->Unit(benchmark::kMillisecond);
BENCHMARK(HdrMemcpy)->Unit(benchmark::kMillisecond);
