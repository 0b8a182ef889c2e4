// A 1920 x 1080 frame converted by one grid entry's kernels, one row loop
// over the frame in the way the row driver splits each row (SIMD kernel on
// whole steps, portable kernel on the rest), beside memcpy of the same
// destination bytes.  Rows are 64-byte aligned, so the non-temporal member
// is used where the tier asks for it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/kernel_table/kernel_shapes.h"
#include "core/kernel_table/kernel_table.h"

namespace qlx::bench {

enum class Tier { portable, sse, sse_nt };

struct FrameCase {
    int src, dst;
    int rows;                                 // rows the kernel converts
    int32_t n;                                // count per row
    std::vector<size_t> src_bytes, dst_bytes; // bytes per row of each plane
};

class Frame {
public:
    explicit Frame(const std::vector<size_t>& row_bytes, int rows) : rows_(rows) {
        for (size_t b : row_bytes) {
            const size_t pitch = (b + 63) / 64 * 64;
            auto* p = static_cast<uint8_t*>(std::aligned_alloc(64, pitch * size_t(rows)));
            for (size_t i = 0; i < pitch * size_t(rows); ++i) p[i] = uint8_t(i * 131 + 7);
            planes_.push_back(p);
            pitch_.push_back(pitch);
            bytes_.push_back(b);
        }
    }
    ~Frame() {
        for (uint8_t* p : planes_) std::free(p);
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    uint8_t* row(size_t plane, int y) const { return planes_[plane] + pitch_[plane] * size_t(y); }
    size_t count() const { return planes_.size(); }
    size_t bytes(size_t plane) const { return bytes_[plane]; }
    size_t frame_bytes() const {
        size_t t = 0;
        for (size_t b : bytes_) t += b * size_t(rows_);
        return t;
    }

private:
    int rows_;
    std::vector<uint8_t*> planes_;
    std::vector<size_t> pitch_, bytes_;
};

inline qlx_kernel_entry_t* bench_table() {
    static qlx_kernel_entry_t* t = [] {
        qlx_register_kernels(qlx_kernel_table);
        return qlx_kernel_table;
    }();
    return t;
}

inline void call(qlx_kernel_fn fn, size_t dst_count, size_t src_count, uint8_t* const* d, const uint8_t* const* s,
                 int32_t n) {
    switch (qlx_color_stage_shape(int(src_count), int(dst_count))) {
    case qlx_kernel_shape::s1_1: qlx_kernel_cast<qlx_kernel_1_1_t>(fn)(d[0], s[0], n, nullptr); break;
    case qlx_kernel_shape::s3_1: qlx_kernel_cast<qlx_kernel_3_1_t>(fn)(d[0], s[0], s[1], s[2], n, nullptr); break;
    case qlx_kernel_shape::s1_3: qlx_kernel_cast<qlx_kernel_1_3_t>(fn)(d[0], d[1], d[2], s[0], n, nullptr); break;
    default: std::abort();
    }
}

inline void frame_bench(benchmark::State& state, const FrameCase& fc, Tier tier) {
    const qlx_kernel_entry_t& e = *qlx_grid_entry(bench_table(), fc.src, fc.dst);
    if (tier != Tier::portable && (!__builtin_cpu_supports("sse4.1") || e.sse_direct.fn == nullptr)) {
        state.SkipWithError("no SSE kernel on this processor or entry");
        return;
    }
    Frame src(fc.src_bytes, fc.rows), dst(fc.dst_bytes, fc.rows);
    const int32_t step = tier == Tier::portable ? 0 : e.sse_direct.step;
    const int32_t simd_n = step > 0 ? fc.n - fc.n % step : 0;
    const qlx_kernel_fn simd = tier == Tier::sse_nt && e.sse_direct.fn_nt ? e.sse_direct.fn_nt : e.sse_direct.fn;
    for (auto _ : state) {
        for (int y = 0; y < fc.rows; ++y) {
            uint8_t* d[4] = {};
            const uint8_t* s[4] = {};
            for (size_t p = 0; p < dst.count(); ++p) d[p] = dst.row(p, y);
            for (size_t p = 0; p < src.count(); ++p) s[p] = src.row(p, y);
            if (simd_n > 0) call(simd, dst.count(), src.count(), d, s, simd_n);
            if (fc.n > simd_n) {
                for (size_t p = 0; p < dst.count(); ++p) d[p] += dst.bytes(p) / size_t(fc.n) * size_t(simd_n);
                for (size_t p = 0; p < src.count(); ++p) s[p] += src.bytes(p) / size_t(fc.n) * size_t(simd_n);
                call(e.c_direct.fn, dst.count(), src.count(), d, s, fc.n - simd_n);
            }
        }
        __builtin_ia32_sfence();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.frame_bytes()));
}

inline void memcpy_bench(benchmark::State& state, const FrameCase& fc) {
    Frame src(fc.dst_bytes, fc.rows), dst(fc.dst_bytes, fc.rows);
    for (auto _ : state) {
        for (int y = 0; y < fc.rows; ++y)
            for (size_t p = 0; p < dst.count(); ++p) std::memcpy(dst.row(p, y), src.row(p, y), dst.bytes(p));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.frame_bytes()));
}

}  // namespace qlx::bench

// The three tiers of one entry and memcpy of its destination bytes; use at
// namespace scope of a file that has `using namespace qlx::bench`.
#define QLX_FRAME_BENCH(name, frame_case)                                     \
    BENCHMARK_CAPTURE(frame_bench, name##_c, frame_case, Tier::portable);    \
    BENCHMARK_CAPTURE(frame_bench, name##_sse, frame_case, Tier::sse);       \
    BENCHMARK_CAPTURE(frame_bench, name##_sse_nt, frame_case, Tier::sse_nt); \
    BENCHMARK_CAPTURE(memcpy_bench, name, frame_case)
