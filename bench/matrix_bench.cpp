// Colour-matrix kernels on a 1920x1080 frame of 4:4:4 rows, one thread, in
// every tier the processor has (portable, SSE, AVX2), fixed point and
// floating point, plain and non-temporal members, beside memcpy of the
// larger of the source and destination frames.  Bytes/s count that larger
// frame, so a kernel's ratio to memcpy reads straight off the table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "colorimetry/standard_colorimetry.h"
#include "colorimetry/yuv_rgb_params.h"
#include "core/kernel_table/kernel_shapes.h"
#include "core/kernel_table/kernel_table.h"
#include "qlx.h"

namespace {

using namespace qlx;

// Benchmarks are registered by a loop during static initialisation, over routes, arithmetic, tiers
// and store kinds, leaving out whatever the processor or the kernel table lacks. BM_Kernel later
// looks up the same table entry, builds parameters for the route's depth and runs every row
// through call, which restores the kernel's real signature from the plane counts. It relies on the
// registration loop for its checks and makes none itself.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Planes of `bytes` bytes per pixel, rows 64-byte aligned, random samples of
// `depth` bits (floats in 0..1 for 16-byte pixels).
struct Planes {
    // One pointer per plane, despite the name; row() adds the line offset.
    std::vector<uint8_t*> rows;
    size_t pitch;
    // Rounding the pitch up to 64 also makes pitch * kHeight a valid size for aligned_alloc. As
    // 1920 is 30 * 64, nothing is added at this width, whatever the pixel size.
    Planes(int count, int bytes, int depth) : pitch((size_t(kWidth) * size_t(bytes) + 63) / 64 * 64) {
        std::mt19937 rng(11);
        for (int p = 0; p < count; ++p) {
            auto* b = static_cast<uint8_t*>(std::aligned_alloc(64, pitch * kHeight));
            if (bytes == 16) {
                // A 16-byte pixel is filled as four separate floats, each one of 1024 steps from 0
                // to 1 inclusive.
                for (size_t i = 0; i + 4 <= pitch * kHeight; i += 4) {
                    const float v = float(rng() & 1023) / 1023.0f;
                    std::memcpy(b + i, &v, 4);
                }
            } else {
                // No end check is needed while the pitch is a whole multiple of the pixel size.
                // With row padding, 3-byte pixels could make the last write run past the block.
                for (size_t i = 0; i < pitch * kHeight; i += size_t(bytes)) {
                    const uint32_t v = rng() & ((1u << depth) - 1);
                    std::memcpy(b + i, &v, size_t(bytes));
                }
            }
            rows.push_back(b);
        }
    }
    ~Planes() {
        for (uint8_t* p : rows) std::free(p);
    }
    // The destructor frees the planes, so a copy would free them twice.
    Planes(const Planes&) = delete;
    Planes& operator=(const Planes&) = delete;
    uint8_t* row(int p, int y) const { return rows[size_t(p)] + pitch * size_t(y); }
};

// BT.709 short-range records and blocks of depth d.
struct Records {
    qlx_frame_s frame{};
    qlx_yuv_to_rgb_params_t y2r{};
    qlx_rgb_to_yuv_params_t r2y{};
    qlx_yuv_to_rgb_simd_fix_t y2r_fix{};
    qlx_yuv_to_rgb_simd_flt_t y2r_flt{};
    qlx_rgb_to_yuv_simd_fix_t r2y_fix{};
    qlx_rgb_to_yuv_simd_flt_t r2y_flt{};
    // Both directions and both SIMD layouts are built whatever the route needs, so BM_Kernel only
    // has to pick a pointer. The depth must be at least 8, or the shift below would be negative.
    explicit Records(int d) {
        frame.colorimetry.matrix_coefficients = MATRIX_BT709;
        frame.colorimetry.color_primaries = COLOR_PRIMARIES_BT709;
        frame.colorimetry.signal_range = SHORT;
        qlx_set_standard_colorimetry(&frame);
        qlx_color_conv_t c{};
        c.src_frame = c.tgt_frame = &frame;
        c.depth = d;
        // The 8-bit limits scale with depth: at 10 bits s is 4, giving 64 to 940 for luma and RGB
        // and 64 to 960 for chroma. The fourth entry spans the full range, 0 to 1023.
        const int32_t s = 1 << (d - 8);
        const int32_t lo[4] = {16 * s, 16 * s, 16 * s, 0}, yuv_hi[4] = {235 * s, 240 * s, 240 * s, (1 << d) - 1},
                      rgb_hi[4] = {235 * s, 235 * s, 235 * s, (1 << d) - 1};
        std::memcpy(c.in_min, lo, sizeof lo);
        std::memcpy(c.int_min, lo, sizeof lo);
        std::memcpy(c.in_max, yuv_hi, sizeof yuv_hi);
        std::memcpy(c.int_max, rgb_hi, sizeof rgb_hi);
        qlx_yuv_to_rgb_params(&y2r, &c);
        // For the way back the two sets of maxima trade places, while the minima are the same for
        // both and stay. As c is reused, y2r has to be computed before this point.
        std::memcpy(c.in_max, rgb_hi, sizeof rgb_hi);
        std::memcpy(c.int_max, yuv_hi, sizeof yuv_hi);
        qlx_rgb_to_yuv_params(&r2y, &c);
        // The SIMD blocks are derived from the finished records, so they come last.
        qlx_yuv_to_rgb_blocks(&y2r, &y2r_flt, &y2r_fix, d);
        qlx_rgb_to_yuv_blocks(&r2y, &r2y_flt, &r2y_fix, d);
    }
};

const qlx_kernel_entry_t& table_entry(int32_t src, int32_t dst) {
    // The first call comes from kRegistered during static initialisation; a function-local static
    // is ready then regardless of initialisation order. The returned reference stays valid because
    // the table is never freed.
    static qlx_kernel_entry_t* table = [] {
        auto* t = new qlx_kernel_entry_t[QLX_KERNEL_TABLE_SIZE]();
        qlx_register_kernels(t);
        return t;
    }();
    return *qlx_grid_entry(table, src, dst);
}

struct Route {
    const char* name;
    int32_t src, dst;
    int src_planes, src_bytes, dst_planes, dst_bytes, depth;
    bool to_rgb;
};

enum Tier { portable, sse, avx2 };

// Plane counts alone select the signature, and the last branch takes whatever is not matched
// before it, so a Route may only use 1 or 3 planes. Counts that disagree with the registered
// kernel would call it through the wrong type.
void call(qlx_kernel_fn fn, const Route& r, const Planes& s, const Planes& d, int y, int32_t n, const void* p) {
    const int dp = r.dst_planes, sp = r.src_planes;
    if (sp == 1 && dp == 1)
        qlx_kernel_cast<qlx_kernel_1_1_t>(fn)(d.row(0, y), s.row(0, y), n, p);
    else if (sp == 3 && dp == 1)
        qlx_kernel_cast<qlx_kernel_3_1_t>(fn)(d.row(0, y), s.row(0, y), s.row(1, y), s.row(2, y), n, p);
    else if (sp == 1 && dp == 3)
        qlx_kernel_cast<qlx_kernel_1_3_t>(fn)(d.row(0, y), d.row(1, y), d.row(2, y), s.row(0, y), n, p);
    else
        qlx_kernel_cast<qlx_kernel_3_3_t>(fn)(d.row(0, y), d.row(1, y), d.row(2, y), s.row(0, y), s.row(1, y),
                                              s.row(2, y), n, p);
}

void BM_Kernel(benchmark::State& state, Route r, Tier tier, bool fixed, bool nt) {
    const qlx_kernel_entry_t& e = table_entry(r.src, r.dst);
    const qlx_kernel_slot_t& c = fixed ? e.c_fix : e.c_flt;
    const qlx_kernel_slot_t& slot = tier == portable ? c
                                    : tier == sse    ? (fixed ? e.sse_fix : e.sse_flt)
                                                     : (fixed ? e.avx2_fix : e.avx2_flt);
    // A null pointer cannot arrive here, because registration skips slots without the requested
    // member.
    const qlx_kernel_fn fn = nt ? slot.fn_nt : slot.fn;
    const Records rec(r.depth);
    const void* record = r.to_rgb ? static_cast<const void*>(&rec.y2r) : &rec.r2y;
    const void* block = r.to_rgb ? (fixed ? static_cast<const void*>(&rec.y2r_fix) : &rec.y2r_flt)
                                 : (fixed ? static_cast<const void*>(&rec.r2y_fix) : &rec.r2y_flt);
    const Planes src(r.src_planes, r.src_bytes, r.depth), dst(r.dst_planes, r.dst_bytes, r.depth);
    // Portable gets 0, which sends the whole row to c.fn with the plain record and avoids using
    // slot.step. Otherwise this is the row rounded down to whole steps; a step of 16 gives the
    // full 1920, run with the SIMD block.
    const int32_t simd = tier == portable ? 0 : kWidth - kWidth % slot.step;
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            if (simd > 0) call(fn, r, src, dst, y, simd, block);
            if (simd < kWidth) call(c.fn, r, src, dst, y, kWidth - simd, record);  // 1920 is whole steps
        }
    }
    // YV24 to BGRA counts max(3 * 1, 1 * 4) = 4 bytes per pixel, and BGRA32F to YV24 counts 16.
    const int bytes = std::max(r.src_planes * r.src_bytes, r.dst_planes * r.dst_bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * bytes);
}

void BM_Memcpy(benchmark::State& state) {
    // The argument is bytes per pixel, so 3 gives a copy of 6220800 bytes.
    const size_t bytes = size_t(state.range(0)) * kWidth * kHeight;
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// After the formats come source planes and bytes per pixel in each, the same for the target, the
// depth and to_rgb. The last must match the direction, as it decides which parameter record the
// kernel receives.
const Route kRoutes[] = {
    {"YV24_to_BGRA", QLX_FORMAT_YV24, QLX_FORMAT_BGRA, 3, 1, 1, 4, 8, true},
    {"YV24_to_R24P", QLX_FORMAT_YV24, QLX_FORMAT_R24P, 3, 1, 3, 1, 8, true},
    {"YV24_to_RGB3", QLX_FORMAT_YV24, QLX_FORMAT_RGB3, 3, 1, 1, 3, 8, true},
    {"YV24_to_R565", QLX_FORMAT_YV24, QLX_FORMAT_R565, 3, 1, 1, 2, 8, true},
    {"BGRA_to_YV24", QLX_FORMAT_BGRA, QLX_FORMAT_YV24, 1, 4, 3, 1, 8, false},
    {"R565_to_YV24", QLX_FORMAT_R565, QLX_FORMAT_YV24, 1, 2, 3, 1, 8, false},
    {"BGRA32F_to_YV24", QLX_FORMAT_BGRA32F, QLX_FORMAT_YV24, 1, 16, 3, 1, 8, false},
    {"W410_to_R30P", QLX_FORMAT_W410, QLX_FORMAT_R30P, 3, 2, 3, 2, 10, true},
};

// The value is never needed; initialising it runs the registrations before main starts.
const int kRegistered = [] {
    const bool has_sse = __builtin_cpu_supports("sse4.1"), has_avx2 = __builtin_cpu_supports("avx2");
    for (const Route& r : kRoutes) {
        const qlx_kernel_entry_t& e = table_entry(r.src, r.dst);
        for (bool fixed : {true, false}) {
            if (fixed && e.c_fix.fn == nullptr) continue;  // float only
            for (Tier t : {portable, sse, avx2}) {
                // Unsupported tiers are left out here, so they do not show up as skipped or
                // failing entries.
                if ((t == sse && !has_sse) || (t == avx2 && !has_avx2)) continue;
                const qlx_kernel_slot_t& s = t == portable ? (fixed ? e.c_fix : e.c_flt)
                                             : t == sse    ? (fixed ? e.sse_fix : e.sse_flt)
                                                           : (fixed ? e.avx2_fix : e.avx2_flt);
                if (s.fn == nullptr) continue;
                for (bool nt : {false, true}) {
                    if (nt && s.fn_nt == nullptr) continue;
                    // A finished name reads, for example, Matrix/YV24_to_BGRA/fix/avx2_nt.
                    const std::string name = std::string("Matrix/") + r.name + (fixed ? "/fix/" : "/flt/") +
                                             (t == portable ? "c" : t == sse ? "sse" : "avx2") + (nt ? "_nt" : "");
                    benchmark::RegisterBenchmark(name.c_str(), BM_Kernel, r, t, fixed, nt)
                        ->Unit(benchmark::kMillisecond);
                }
            }
        }
    }
    // Larger frame's bytes per pixel: 3 (YV24 / R24P / RGB3), 4 (BGRA), 6 (R30P), 16 (BGRA32F).
    benchmark::RegisterBenchmark("Matrix/memcpy", BM_Memcpy)->Arg(3)->Arg(4)->Arg(6)->Arg(16)->Unit(
        benchmark::kMillisecond);
    return 0;
}();

}  // namespace
