// Packed RGB repacking kernels on a 1920x1080 frame, per tier, beside a
// memcpy of the source frame's bytes.  Bytes/s count the source frame.
#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "core/kernel_table/kernel_table.h"
#include "kernels/repack/max_code_params.h"
#include "kernels/repack/rgb10.h"
#include "kernels/repack/rgb16.h"
#include "kernels/repack/rgb555_565.h"
#include "kernels/repack/rgb_float.h"
#include "qlx.h"

namespace {

using namespace qlx;

// Times format conversions by calling the row kernels directly, one row after another, on frames
// held in memory. entry() looks the kernels up in a table that the benchmarks share and that is
// built on first use. convert() allocates two Frames, splits each row between a SIMD kernel and
// the C kernel, and lets call() pick the signature from the plane counts. The benchmark argument
// selects the tier, and memcpy_frame() copies a frame of the source's size for comparison.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The static initialiser runs the registrations once, however many benchmarks ask, and the table
// lives until the process ends. A format pair from another kernel family needs its register call
// added to this list.
const qlx_kernel_entry_t& entry(int src, int dst) {
    static qlx_kernel_entry_t* table = [] {
        auto* t = new qlx_kernel_entry_t[QLX_KERNEL_TABLE_SIZE]();
        qlx_register_rgb555_565_kernels(t);
        qlx_register_rgb10_kernels(t);
        qlx_register_rgb16_kernels(t);
        qlx_register_rgb_float_kernels(t);
        return t;
    }();
    return *qlx_grid_entry(table, src, dst);
}

// A frame of `planes` planes with `bpp` bytes per pixel, rows 64-byte aligned.
struct Frame {
    int planes;
    // pitch is row_bytes rounded up to 64. With 2 bytes per pixel a row is 3840 bytes, already 60
    // * 64; since 1920 is itself a multiple of 64, pitch equals row_bytes for any whole bpp.
    size_t row_bytes, pitch;
    std::vector<uint8_t*> base;
    // Random bytes, or for floating-point frames samples in -0.05 .. 1.05.
    Frame(int planes_, int bpp, bool floats = false)
        : planes(planes_), row_bytes(size_t(kWidth) * bpp), pitch((row_bytes + 63) / 64 * 64) {
        // The fixed seed gives the same samples in each run, so timings can be compared.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(-0.05f, 1.05f);
        for (int p = 0; p < planes; ++p) {
            // aligned_alloc wants a size that is a multiple of the alignment; the rounded pitch
            // guarantees it.
            auto* b = static_cast<uint8_t*>(std::aligned_alloc(64, pitch * kHeight));
            if (floats) {
                for (size_t i = 0; i < pitch * kHeight; i += 4) {
                    const float f = u(rng);
                    std::memcpy(b + i, &f, 4);
                }
            } else {
                for (size_t i = 0; i < pitch * kHeight; ++i) b[i] = uint8_t(rng());
            }
            base.push_back(b);
        }
    }
    ~Frame() {
        for (uint8_t* b : base) std::free(b);
    }
    size_t bytes() const { return row_bytes * kHeight * planes; }
    uint8_t* row(int p, int y) const { return base[p] + pitch * y; }
};

// Calls a kernel on pixels [first, first + n) of row y.
void call(qlx_kernel_fn f, const Frame& d, int dst_bpp, const Frame& s, int src_bpp, int y, int first, int n,
          const void* rec) {
    // Pointers past a frame's plane count stay null.
    uint8_t* dp[4] = {};
    const uint8_t* sp[4] = {};
    for (int p = 0; p < d.planes; ++p) dp[p] = d.row(p, y) + size_t(first) * dst_bpp;
    for (int p = 0; p < s.planes; ++p) sp[p] = s.row(p, y) + size_t(first) * src_bpp;
    // The plane counts decide which signature the untyped pointer is cast back to, so they must
    // agree with the formats the kernel was looked up for.
    if (s.planes == 1 && d.planes == 1) qlx_kernel_cast<qlx_kernel_1_1_t>(f)(dp[0], sp[0], n, rec);
    else if (s.planes == 1 && d.planes == 3) qlx_kernel_cast<qlx_kernel_1_3_t>(f)(dp[0], dp[1], dp[2], sp[0], n, rec);
    else if (s.planes == 3 && d.planes == 1) qlx_kernel_cast<qlx_kernel_3_1_t>(f)(dp[0], sp[0], sp[1], sp[2], n, rec);
}

enum Tier { kC = 0, kSse = 1, kSseNt = 2 };

void convert(benchmark::State& state, int src, int src_planes, int src_bpp, int dst, int dst_planes, int dst_bpp,
             int depth) {
    const Tier tier = Tier(state.range(0));
    const qlx_kernel_entry_t& e = entry(src, dst);
    Frame s(src_planes, src_bpp, src == QLX_FORMAT_BGRA32F), d(dst_planes, dst_bpp);
    qlx_max_code_params_t rec;
    qlx_max_code_simd_t simd;
    // Both records are derived from one depth; the SIMD kernels take &simd and the C kernels &rec,
    // and the two must not be swapped.
    qlx_fill_max_code_rgb(&rec, &simd, depth);
    const int step = e.sse_direct.step;
    // Pixels covered by whole SIMD steps. A step of 36, say, would give 1920 - 12 = 1908 and leave
    // 12 to the C kernel; tier kC gives 0, so the C kernel does the full row.
    const int n = tier == kC ? 0 : kWidth - kWidth % step;
    qlx_kernel_fn simd_fn = tier == kSseNt ? e.sse_direct.fn_nt : e.sse_direct.fn;
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            if (n > 0) call(simd_fn, d, dst_bpp, s, src_bpp, y, 0, n, &simd);
            if (n < kWidth) call(e.c_direct.fn, d, dst_bpp, s, src_bpp, y, n, kWidth - n, &rec);
        }
        // Non-temporal stores are weakly ordered, so the fence makes them complete before the
        // iteration ends and keeps their cost inside the timing.
        _mm_sfence();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes()));
    state.SetLabel(tier == kC ? "c" : tier == kSse ? "sse" : "sse_nt");
}

void memcpy_frame(benchmark::State& state, int planes, int bpp) {
    Frame s(planes, bpp), d(planes, bpp);
    for (auto _ : state) {
        // One copy spans the whole plane, which works because pitch equals row_bytes at this
        // width.
        for (int p = 0; p < planes; ++p) std::memcpy(d.base[p], s.base[p], s.row_bytes * kHeight);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes()));
}

void BM_R565_to_BGRA(benchmark::State& s) { convert(s, QLX_FORMAT_R565, 1, 2, QLX_FORMAT_BGRA, 1, 4, 8); }
void BM_R555_to_BGRA(benchmark::State& s) { convert(s, QLX_FORMAT_R555, 1, 2, QLX_FORMAT_BGRA, 1, 4, 8); }
void BM_AR10_to_R30P(benchmark::State& s) { convert(s, QLX_FORMAT_AR10, 1, 4, QLX_FORMAT_R30P, 3, 2, 10); }
void BM_b64a_to_R48P(benchmark::State& s) { convert(s, QLX_FORMAT_B64A, 1, 8, QLX_FORMAT_R48P, 3, 2, 16); }
void BM_BGRA32F_to_R24P(benchmark::State& s) { convert(s, QLX_FORMAT_BGRA32F, 1, 16, QLX_FORMAT_R24P, 3, 1, 8); }
void BM_memcpy_R565_frame(benchmark::State& s) { memcpy_frame(s, 1, 2); }
void BM_memcpy_AR10_frame(benchmark::State& s) { memcpy_frame(s, 1, 4); }
void BM_memcpy_b64a_frame(benchmark::State& s) { memcpy_frame(s, 1, 8); }
void BM_memcpy_BGRA32F_frame(benchmark::State& s) { memcpy_frame(s, 1, 16); }

}  // namespace

// DenseRange(0, 2) passes 0, 1 and 2, the values of Tier, so the two must change together.
BENCHMARK(BM_R565_to_BGRA)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_R555_to_BGRA)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_memcpy_R565_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AR10_to_R30P)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_memcpy_AR10_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_b64a_to_R48P)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_memcpy_b64a_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BGRA32F_to_R24P)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_memcpy_BGRA32F_frame)->Unit(benchmark::kMicrosecond);
