// The scaling kernels of every tier on one 1920 x 1080 plane scaled to
// 1280 x 720 (columns first, then rows), 8-, 10- and 16-bit samples, beside
// memcpy of the target plane's bytes.  One thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "stages/hscale.h"
#include "stages/scale_params.h"
#include "stages/vscale.h"

namespace {

using namespace qlx;

// Times an 8-tap scaler in two passes over a single plane: columns() reduces the height from in to
// mid, then rows() reduces the width from mid to out. Tables prepares the filter records for one
// direction, in both the portable and the SIMD form, before timing starts. kernels_of() picks the
// functions for a depth and tier together with a flag that says which form of record they take.
// BM_Scale ties these together and can run either pass alone.
constexpr int32_t kInW = 1920, kInH = 1080, kOutW = 1280, kOutH = 720;

// The records a scaling stage of one direction holds.
struct Tables {
    qlx_scale_ratio_t ratio{};
    std::vector<int32_t> starts;
    std::vector<int16_t> coefficients;
    std::vector<uint8_t> edge;
    qlx_scaler_ctx_t ctx{};
    std::vector<qlx_vscale_params_t> vparams;
    // The SIMD records.
    qlx_hscale_block_t block{};
    // block keeps raw pointers into these vectors, so they must not be resized once it is filled,
    // and a copied Tables would still point into the original.
    std::vector<int16_t> coef_by_position, coef_interleaved;
    std::vector<int64_t> offset_by_position, index_by_position;
    std::vector<qlx_vscale_simd_t> vblocks;

    Tables(int32_t in, int32_t out, int32_t depth) {
        // The largest sample value follows from the depth, for instance (1 << 10) - 1 = 1023 for
        // 10 bits.
        const qlx_scale_req_t req{in, out, 8, depth, 0, (1 << depth) - 1, 0};
        qlx_scale_ratio(&req, &ratio);
        // The filter pattern repeats after out_cycle output positions, so one set of 8
        // coefficients per phase is enough.
        const size_t P = size_t(ratio.out_cycle);
        starts.resize(P);
        coefficients.resize(P * 8);
        std::vector<float> weights(P * 8);
        // Must run first: it fills the starts and coefficients and returns the shift that the
        // later records are built from. The float weights are not needed after this call.
        const int32_t shift = qlx_scale_design(&ratio, starts.data(), coefficients.data(), weights.data());
        edge.resize(qlx_hscale_edge_bytes(ratio.in_cycle, ratio.out_cycle));
        qlx_fill_scaler_ctx(&ctx, &req, &ratio, coefficients.data(), starts.data(), shift, edge.data());
        vparams.resize(P);
        qlx_fill_vscale_params(vparams.data(), &req, &ratio, coefficients.data(), shift);
        qlx_fill_hscale_block(&block, &ctx, &ratio);
        const int64_t L = block.positions;
        // The helper returns bytes while the vector counts 16-bit values. block.positions, set by
        // the fill above, gives the size, so that call has to come before this.
        coef_by_position.resize(qlx_hscale_coef_table_bytes(L) / sizeof(int16_t));
        coef_interleaved.resize(coef_by_position.size());
        offset_by_position.resize(size_t(L));
        index_by_position.resize(size_t(L));
        block.coef_by_position = coef_by_position.data();
        block.coef_interleaved = coef_interleaved.data();
        block.offset_by_position = offset_by_position.data();
        block.index_by_position = index_by_position.data();
        // Writes through the four pointers just stored, so it has to follow them.
        qlx_fill_hscale_positions(&block, ratio.bytes_per_sample);
        vblocks.resize(P);
        qlx_fill_vscale_simd(vblocks.data(), vparams.data(), int32_t(P), depth);
    }
    // The kernels take an untyped record, so a wrong flag here would make a kernel read the wrong
    // structure.
    const void* hrecord(bool simd) const { return simd ? static_cast<const void*>(&block) : &ctx; }
    const void* vrecord(bool simd, size_t phase) const {
        return simd ? static_cast<const void*>(&vblocks[phase]) : &vparams[phase];
    }
};

// Columns first (a reduction's order): in (1920 x 1080) -> mid (1920 x
// 720) -> out (1280 x 720).
struct Planes {
    size_t bps;
    std::vector<uint8_t> in, mid, out;
    // Samples of `depth` bits.
    explicit Planes(int32_t depth)
        : bps(depth <= 8 ? 1 : 2),
          in(size_t(kInW) * kInH * bps),
          mid(size_t(kInW) * kOutH * bps),
          out(size_t(kOutW) * kOutH * bps) {
        for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t((i * 2654435761u) >> 13);
        // Clears the unused high bits of each 16-bit sample: depth 10 keeps (1 << 2) - 1 = 3 in
        // the high byte, depth 16 keeps all 8 bits.
        if (bps == 2)
            for (size_t i = 1; i < in.size(); i += 2) in[i] &= uint8_t((1u << (depth - 8)) - 1u);
        // Gives mid real samples, so that the rows pass has valid input when it runs without the
        // columns pass. The shorter mid fits within in.
        mid.assign(in.begin(), in.begin() + ptrdiff_t(mid.size()));
    }
};

void columns(Planes& p, Tables& v, qlx_kernel_arrays_t* kernel, bool simd) {
    const int32_t P = v.ratio.out_cycle, I = v.ratio.in_cycle;
    for (int32_t y = 0; y < kOutH; ++y) {
        // Splits the row into a cycle number and a phase. With a cycle of 3 in and 2 out, y = 5
        // gives q = 2 and ph = 1, so the window starts at row 6 + starts[1].
        const int32_t q = y / P, ph = y % P;
        const uint8_t* win[8];
        for (int t = 0; t < 8; ++t) {
            // Windows that reach past the plane repeat its edge row: -2 becomes 0 and 1081 becomes
            // 1079.
            const int32_t r = std::clamp(q * I + v.starts[size_t(ph)] + t, 0, kInH - 1);
            win[t] = p.in.data() + size_t(r) * kInW * p.bps;
        }
        uint8_t* d[8] = {p.mid.data() + size_t(y) * kInW * p.bps};
        // The vertical record depends on the phase, so it is chosen anew for each row.
        kernel(d, win, kInW, v.vrecord(simd, size_t(ph)));
    }
}

void rows(Planes& p, Tables& h, qlx_kernel_arrays_t* kernel, bool simd) {
    for (int32_t y = 0; y < kOutH; ++y) {
        uint8_t* d[8] = {p.out.data() + size_t(y) * kOutW * p.bps};
        const uint8_t* s[8] = {p.mid.data() + size_t(y) * kInW * p.bps};
        // One horizontal record serves all rows, as the phases change along the row and not
        // between rows.
        kernel(d, s, kOutW, h.hrecord(simd));
    }
}

// The values are bits tested with & in BM_Scale, so kBoth is kRows | kColumns.
enum Pass : int { kRows = 1, kColumns = 2, kBoth = 3 };

// The kernels of one tier and depth.
struct Kernels {
    qlx_kernel_arrays_t* h;
    qlx_kernel_arrays_t* v;
    bool simd;
};

Kernels kernels_of(int32_t depth, int tier) {
    if (tier == 2) {
        // 8-bit samples fall back to the SSE kernels in this tier.
        if (depth <= 8) return {sse::qlx_hscale_8bit_sse, sse::qlx_vscale_8bit_sse, true};
        if (depth < 16) return {avx2::qlx_hscale_15bit_avx2, avx2::qlx_vscale_15bit_avx2, true};
        return {avx2::qlx_hscale_16bit_avx2, avx2::qlx_vscale_16bit_avx2, true};
    }
    if (tier == 1) {
        if (depth <= 8) return {sse::qlx_hscale_8bit_sse, sse::qlx_vscale_8bit_sse, true};
        if (depth < 16) return {sse::qlx_hscale_15bit_sse, sse::qlx_vscale_15bit_sse, true};
        return {sse::qlx_hscale_16bit_sse, sse::qlx_vscale_16bit_sse, true};
    }
    if (depth <= 8) return {qlx_hscale_8bit_c, qlx_vscale_8bit_c, false};
    // Portable 10-bit scaling pairs the 15-bit horizontal kernel with the 16-bit vertical one.
    return {depth < 16 ? qlx_hscale_15bit_c : qlx_hscale_16bit_c, qlx_vscale_16bit_c, false};
}

// tier: 0 portable, 1 SSE, 2 AVX2 (8-bit samples have no AVX2 kernels).
void BM_Scale(benchmark::State& state, int32_t depth, int pass, int tier) {
    Planes p(depth);
    Tables h(kInW, kOutW, depth), v(kInH, kOutH, depth);
    const Kernels k = kernels_of(depth, tier);
    for (auto _ : state) {
        // Columns go before rows because rows() reads the mid plane that columns() writes.
        if (pass & kColumns) columns(p, v, k.v, k.simd);
        if (pass & kRows) rows(p, h, k.h, k.simd);
        benchmark::ClobberMemory();
    }
    // Counts the bytes written by the last pass: 1920 * 720 samples for columns alone, otherwise
    // 1280 * 720.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pass == kColumns ? p.mid.size() : p.out.size()));
}

void BM_Memcpy(benchmark::State& state, size_t bps) {
    std::vector<uint8_t> a(size_t(kOutW) * kOutH * bps, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.size()));
}

#define QLX_SCALE_PLANE_BENCH(name, depth, tier)                                               \
    BENCHMARK_CAPTURE(BM_Scale, name##_rows, depth, kRows, tier)->UseRealTime();             \
    BENCHMARK_CAPTURE(BM_Scale, name##_columns, depth, kColumns, tier)->UseRealTime();       \
    BENCHMARK_CAPTURE(BM_Scale, name##_1080p_to_720p, depth, kBoth, tier)->UseRealTime()

QLX_SCALE_PLANE_BENCH(plane8_c, 8, 0);
QLX_SCALE_PLANE_BENCH(plane8_sse, 8, 1);
BENCHMARK_CAPTURE(BM_Memcpy, plane8_720p, size_t(1))->UseRealTime();
QLX_SCALE_PLANE_BENCH(plane10_c, 10, 0);
QLX_SCALE_PLANE_BENCH(plane10_sse, 10, 1);
QLX_SCALE_PLANE_BENCH(plane10_avx2, 10, 2);
QLX_SCALE_PLANE_BENCH(plane16_c, 16, 0);
QLX_SCALE_PLANE_BENCH(plane16_sse, 16, 1);
QLX_SCALE_PLANE_BENCH(plane16_avx2, 16, 2);
// Two bytes per sample make this the reference for the 10-bit planes too.
BENCHMARK_CAPTURE(BM_Memcpy, plane16_720p, size_t(2))->UseRealTime();

}  // namespace
