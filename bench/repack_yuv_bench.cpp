// YUV repacking kernels on a 1920x1080 frame, per tier, beside a memcpy of
// the source frame's bytes.  Bytes/s count the source frame.  Each row is
// converted as the row driver does: the SIMD member on whole steps (its
// non-temporal member in the *_nt tiers; rows are 64-byte aligned), the
// portable kernel on the rest.
#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/kernel_table/kernel_families.h"
#include "core/kernel_table/kernel_table.h"
#include "kernels/repack/yuv_kernel_shapes.h"
#include "qlx.h"

namespace {

using namespace qlx;

// Times YUV conversions between packed and three-plane layouts, one kernel call per stretch of a
// row. planes_of() describes a layout at this width, Frame allocates and fills planes from that
// description, and call() turns a pixel position into plane pointers. frame() takes the kernels
// from the shared table, checks that the tier can run, then loops over the rows; copy() times a
// memcpy of the same source layout. The macro at the end registers these for a format pair.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

enum class Tier { c, sse, sse_nt, avx2 };

const qlx_kernel_entry_t& entry(int src, int dst) {
    static qlx_kernel_entry_t* table = [] {
        // The trailing () value-initialises the entries, and frame() relies on this: a slot that
        // was not registered shows up as a null fn.
        auto* t = new qlx_kernel_entry_t[QLX_KERNEL_TABLE_SIZE]();
        qlx_register_yuv422_8_kernels(t);
        qlx_register_yuv411_kernels(t);
        qlx_register_yuv422_10_16_kernels(t);
        qlx_register_yuv444_kernels(t);
        qlx_register_yuv_float_kernels(t);
        return t;
    }();
    return *qlx_grid_entry(table, src, dst);
}

// Bytes of each plane row, and where pixel n of the row starts.
struct Plane {
    size_t row_bytes;
    // A fraction is needed because a pixel may take less than a byte or share a group. V210 packs
    // 6 pixels in 16 bytes, so pixel 48 starts at 48 * 16 / 6 = 128; pixel 7 would give 18, which
    // is no valid start.
    size_t num, den;  // pixel n starts at n * num / den (whole steps only)
};
std::vector<Plane> planes_of(int code) {
    const size_t w = kWidth;
    switch (code) {
        case QLX_FORMAT_YUY2: case QLX_FORMAT_UYVY: return {{2 * w, 2, 1}};
        case QLX_FORMAT_YV16: return {{w, 1, 1}, {w / 2, 1, 2}, {w / 2, 1, 2}};
        case QLX_FORMAT_W210: return {{2 * w, 2, 1}, {w, 1, 1}, {w, 1, 1}};
        // Rows are padded to groups of 48 pixels in 128 bytes: (1920 + 47) / 48 = 40 groups, or
        // 5120 bytes.
        case QLX_FORMAT_V210: return {{(w + 47) / 48 * 128, 16, 6}};
        case QLX_FORMAT_Y410: return {{4 * w, 4, 1}};
        case QLX_FORMAT_W410: return {{2 * w, 2, 1}, {2 * w, 2, 1}, {2 * w, 2, 1}};
        // A new format must be described here before it can be benchmarked.
        default: std::abort();
    }
}

struct Frame {
    std::vector<Plane> p;
    std::vector<uint8_t*> base;
    std::vector<size_t> pitch;
    explicit Frame(int code, bool ten_bit) : p(planes_of(code)) {
        for (const Plane& pl : p) {
            const size_t pt = (pl.row_bytes + 63) / 64 * 64;
            auto* b = static_cast<uint8_t*>(std::aligned_alloc(64, pt * kHeight));
            for (size_t i = 0; i < pt * kHeight; ++i) b[i] = uint8_t(i * 131 + 7);
            // The odd bytes are the high halves of little-endian samples; keeping two bits of them
            // caps a sample at 3 * 256 + 255 = 1023.
            if (ten_bit)  // 16-bit samples below 1024
                for (size_t i = 1; i < pt * kHeight; i += 2) b[i] &= 3;
            base.push_back(b);
            pitch.push_back(pt);
        }
    }
    ~Frame() {
        for (uint8_t* b : base) std::free(b);
    }
    size_t frame_bytes() const {
        size_t t = 0;
        for (const Plane& pl : p) t += pl.row_bytes * kHeight;
        return t;
    }
};

void call(qlx_kernel_fn fn, const Frame& d, const Frame& s, int y, int32_t at, int32_t n) {
    uint8_t* dp[4] = {};
    const uint8_t* sp[4] = {};
    // Multiplying before dividing keeps the fraction exact at group starts. The position must
    // therefore fall on a whole pixel group of the layout.
    for (size_t i = 0; i < d.p.size(); ++i) dp[i] = d.base[i] + d.pitch[i] * size_t(y) + size_t(at) * d.p[i].num / d.p[i].den;
    for (size_t i = 0; i < s.p.size(); ++i) sp[i] = s.base[i] + s.pitch[i] * size_t(y) + size_t(at) * s.p[i].num / s.p[i].den;
    const size_t a = s.p.size(), b = d.p.size();
    // One plane to three and three to one are the supported shapes; any other pair stops the
    // program.
    if (a == 1 && b == 3) qlx_kernel_cast<qlx_yuv_kernel_1_3>(fn)(dp[0], dp[1], dp[2], sp[0], n, nullptr);
    else if (a == 3 && b == 1) qlx_kernel_cast<qlx_yuv_kernel_3_1>(fn)(dp[0], sp[0], sp[1], sp[2], n, nullptr);
    else std::abort();
}

void frame(benchmark::State& state, int src, int dst, Tier tier) {
    const qlx_kernel_entry_t& e = entry(src, dst);
    // Tier::c also points at the SSE slot, but its functions are never called, since simd_n is 0
    // for that tier.
    const qlx_kernel_slot_t* slot = tier == Tier::avx2 ? &e.avx2_direct : &e.sse_direct;
    const bool has = tier == Tier::avx2 ? __builtin_cpu_supports("avx2") : __builtin_cpu_supports("sse4.1");
    // Leaving here comes before any allocation and before the % slot->step below, which would
    // divide by zero on an empty slot.
    if (tier != Tier::c && (!has || slot->fn == nullptr)) {
        state.SkipWithError("no kernel of this tier on this processor or entry");
        return;
    }
    // These sources keep 10-bit samples in 16-bit words, so their random-looking bytes have to be
    // masked into range.
    const bool ten = src == QLX_FORMAT_W210 || src == QLX_FORMAT_W410;
    Frame s(src, ten), d(dst, false);
    const int32_t simd_n = tier == Tier::c ? 0 : kWidth - kWidth % slot->step;
    const qlx_kernel_fn simd = tier == Tier::sse_nt ? slot->fn_nt : slot->fn;
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            if (simd_n > 0) call(simd, d, s, y, 0, simd_n);
            // Runs for the pixels after the last whole step, or for the full row in the portable
            // tier; a step that divides 1920 leaves nothing for it.
            if (kWidth > simd_n) call(e.c_direct.fn, d, s, y, simd_n, kWidth - simd_n);
        }
        // Waits for the weakly ordered non-temporal stores, so that the *_nt tiers pay for them
        // within the iteration.
        _mm_sfence();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.frame_bytes()));
}

void copy(benchmark::State& state, int src) {
    Frame s(src, false), d(src, false);
    for (auto _ : state) {
        // Copies pitch bytes per row while frame_bytes() counts row_bytes; the two agree because
        // each layout's rows are multiples of 64 bytes at this width.
        for (size_t i = 0; i < s.p.size(); ++i) std::memcpy(d.base[i], s.base[i], s.pitch[i] * kHeight);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.frame_bytes()));
}

#define QLX_YUV_BENCH(name, src, dst)                                                         \
    BENCHMARK_CAPTURE(frame, name##_c, src, dst, Tier::c)->Unit(benchmark::kMicrosecond);     \
    BENCHMARK_CAPTURE(frame, name##_sse, src, dst, Tier::sse)->Unit(benchmark::kMicrosecond); \
    BENCHMARK_CAPTURE(frame, name##_sse_nt, src, dst, Tier::sse_nt)->Unit(benchmark::kMicrosecond); \
    BENCHMARK_CAPTURE(copy, name##_memcpy, src)->Unit(benchmark::kMicrosecond);

QLX_YUV_BENCH(yuy2_to_yv16, QLX_FORMAT_YUY2, QLX_FORMAT_YV16)
QLX_YUV_BENCH(yv16_to_yuy2, QLX_FORMAT_YV16, QLX_FORMAT_YUY2)
QLX_YUV_BENCH(uyvy_to_yv16, QLX_FORMAT_UYVY, QLX_FORMAT_YV16)
QLX_YUV_BENCH(v210_to_w210, QLX_FORMAT_V210, QLX_FORMAT_W210)
BENCHMARK_CAPTURE(frame, v210_to_w210_avx2, QLX_FORMAT_V210, QLX_FORMAT_W210, Tier::avx2)->Unit(benchmark::kMicrosecond);
QLX_YUV_BENCH(w210_to_v210, QLX_FORMAT_W210, QLX_FORMAT_V210)
QLX_YUV_BENCH(y410_to_w410, QLX_FORMAT_Y410, QLX_FORMAT_W410)

}  // namespace
