// The portable scaling kernels on one 1920 x 1080 plane scaled to 1280 x 720
// (rows first, then columns), 8- and 16-bit samples, beside memcpy of the
// target plane's bytes.  One thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "stages/hscale.h"
#include "stages/scale_params.h"
#include "stages/vscale.h"

namespace {

using namespace qlx;

constexpr int32_t kInW = 1920, kInH = 1080, kOutW = 1280, kOutH = 720;

// The records a scaling stage of one direction holds.
struct Tables {
    qlx_scale_ratio_t ratio{};
    std::vector<int32_t> starts;
    std::vector<int16_t> coefficients;
    std::vector<uint8_t> edge;
    qlx_scaler_ctx_t ctx{};
    std::vector<qlx_vscale_params_t> vparams;

    Tables(int32_t in, int32_t out, int32_t depth) {
        const qlx_scale_req_t req{in, out, 8, depth, 0, depth <= 8 ? 255 : 65535, 0};
        qlx_scale_ratio(&req, &ratio);
        const size_t P = size_t(ratio.out_cycle);
        starts.resize(P);
        coefficients.resize(P * 8);
        std::vector<float> weights(P * 8);
        const int32_t shift = qlx_scale_design(&ratio, starts.data(), coefficients.data(), weights.data());
        edge.resize(qlx_hscale_edge_bytes(ratio.in_cycle, ratio.out_cycle));
        qlx_fill_scaler_ctx(&ctx, &req, &ratio, coefficients.data(), starts.data(), shift, edge.data());
        vparams.resize(P);
        qlx_fill_vscale_params(vparams.data(), &req, &ratio, coefficients.data(), shift);
    }
};

struct Planes {
    size_t bps;
    std::vector<uint8_t> in, mid, out;
    explicit Planes(size_t bytes_per_sample)
        : bps(bytes_per_sample),
          in(size_t(kInW) * kInH * bytes_per_sample),
          mid(size_t(kOutW) * kInH * bytes_per_sample),
          out(size_t(kOutW) * kOutH * bytes_per_sample) {
        for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t((i * 2654435761u) >> 13);
    }
};

void rows(Planes& p, Tables& h, qlx_kernel_arrays_t* kernel) {
    for (int32_t y = 0; y < kInH; ++y) {
        uint8_t* d[8] = {p.mid.data() + size_t(y) * kOutW * p.bps};
        const uint8_t* s[8] = {p.in.data() + size_t(y) * kInW * p.bps};
        kernel(d, s, kOutW, &h.ctx);
    }
}

void columns(Planes& p, Tables& v, qlx_kernel_arrays_t* kernel) {
    const int32_t P = v.ratio.out_cycle, I = v.ratio.in_cycle;
    for (int32_t y = 0; y < kOutH; ++y) {
        const int32_t q = y / P, ph = y % P;
        const uint8_t* win[8];
        for (int t = 0; t < 8; ++t) {
            const int32_t r = std::clamp(q * I + v.starts[size_t(ph)] + t, 0, kInH - 1);
            win[t] = p.mid.data() + size_t(r) * kOutW * p.bps;
        }
        uint8_t* d[8] = {p.out.data() + size_t(y) * kOutW * p.bps};
        kernel(d, win, kOutW, &v.vparams[size_t(ph)]);
    }
}

enum Pass : int { kRows = 1, kColumns = 2, kBoth = 3 };

void BM_Scale(benchmark::State& state, int32_t depth, int pass) {
    const bool narrow = depth <= 8;
    Planes p(narrow ? 1 : 2);
    Tables h(kInW, kOutW, depth), v(kInH, kOutH, depth);
    qlx_kernel_arrays_t* hk = narrow ? qlx_hscale_8bit_c : qlx_hscale_16bit_c;
    qlx_kernel_arrays_t* vk = narrow ? qlx_vscale_8bit_c : qlx_vscale_16bit_c;
    for (auto _ : state) {
        if (pass & kRows) rows(p, h, hk);
        if (pass & kColumns) columns(p, v, vk);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pass == kRows ? p.mid.size() : p.out.size()));
}

void BM_Memcpy(benchmark::State& state, size_t bps) {
    std::vector<uint8_t> a(size_t(kOutW) * kOutH * bps, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.size()));
}

BENCHMARK_CAPTURE(BM_Scale, plane8_rows_c, 8, kRows)->UseRealTime();
BENCHMARK_CAPTURE(BM_Scale, plane8_columns_c, 8, kColumns)->UseRealTime();
BENCHMARK_CAPTURE(BM_Scale, plane8_1080p_to_720p_c, 8, kBoth)->UseRealTime();
BENCHMARK_CAPTURE(BM_Memcpy, plane8_720p, size_t(1))->UseRealTime();
BENCHMARK_CAPTURE(BM_Scale, plane16_rows_c, 16, kRows)->UseRealTime();
BENCHMARK_CAPTURE(BM_Scale, plane16_columns_c, 16, kColumns)->UseRealTime();
BENCHMARK_CAPTURE(BM_Scale, plane16_1080p_to_720p_c, 16, kBoth)->UseRealTime();
BENCHMARK_CAPTURE(BM_Memcpy, plane16_720p, size_t(2))->UseRealTime();

}  // namespace
