// The plain-copy stage on a 1920x1080 frame (one slice) beside memcpy of
// the same bytes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/kernel_table/kernel_table.h"
#include "core/planning/format_desc.h"
#include "core/planning/slice_plan.h"

namespace {

using namespace qlx;

// The copy is timed below the public API: copy_stage assembles the planner's input by hand, plans
// one slice, and then runs that plan repeatedly between two frames of the same format. Setting the
// frames and refreshing the plan happen in each iteration and count towards the time, while
// planning does not. memcpy_frame copies blocks of the same size and layout as a baseline.
constexpr uint32_t kW = 1920, kH = 1080;

// The context and the last argument are ignored, so a block has only malloc's own alignment.
void* heap_alloc(void*, uint64_t size, int32_t) { return std::malloc(size_t(size)); }
void heap_free(void*, void* p) { std::free(p); }

const qlx_kernel_entry_t* table() {
    static qlx_kernel_entry_t* t = [] {
        // The parentheses zero the table, so entries that registration leaves alone hold null
        // pointers. It is built on the first call and kept for the life of the process.
        auto* k = new qlx_kernel_entry_t[QLX_KERNEL_TABLE_SIZE]();
        qlx_register_kernels(k);
        return k;
    }();
    return t;
}

struct Frames {
    qlx_format_desc_t desc{};
    qlx_frame_s src{}, dst{};
    uint8_t* src_block = nullptr;
    uint8_t* dst_block = nullptr;
    size_t bytes = 0;

    explicit Frames(int32_t code) {
        qlx_describe_format(&desc, code, FULL);
        for (int i = 0; i < 4; ++i) {
            // All four entries get the full frame size; subsampling enters through factors below.
            desc.widths[i] = int32_t(kW);
            desc.heights[i] = int32_t(kH);
        }
        size_t offsets[4] = {};
        int32_t pitches[4] = {};
        for (int p = 0; p < desc.plane_count; ++p) {
            // The bytes per pixel are a fraction, multiplied before it is divided so that a
            // fractional size does not round early. A plane with 4 bytes per pixel and factor 1
            // gets a pitch of 1920 * 4 = 7680.
            pitches[p] = int32_t(kW / desc.factors[p][1] * desc.bpp[p][0] / desc.bpp[p][1]);
            offsets[p] = bytes;
            bytes += size_t(pitches[p]) * (kH / desc.factors[p][0]);
        }
        // C11 asks for a size that is a multiple of the alignment. BGRA's 8294400 bytes and NV12's
        // 3110400 are multiples of 64; another format or frame size may need rounding up.
        src_block = static_cast<uint8_t*>(std::aligned_alloc(64, bytes));
        dst_block = static_cast<uint8_t*>(std::aligned_alloc(64, bytes));
        // Writing both blocks also brings their pages in before timing starts.
        std::memset(src_block, 0x3C, bytes);
        std::memset(dst_block, 0, bytes);
        for (qlx_frame_s* f : {&src, &dst}) {
            f->format = code;
            f->width = kW;
            f->height = kH;
        }
        for (int p = 0; p < desc.plane_count; ++p) {
            src.planes[p] = src_block + offsets[p];
            dst.planes[p] = dst_block + offsets[p];
            src.pitches[p] = dst.pitches[p] = pitches[p];
        }
    }
    ~Frames() {
        std::free(src_block);
        std::free(dst_block);
    }
};

void copy_stage(benchmark::State& state, int32_t code, uint32_t flags) {
    Frames f(code);
    qlx_route_t* route = new qlx_route_t();
    route->descs[0] = f.desc;
    stage_type_e stages[QLX_MAX_STAGES];
    // With no stage listed and one descriptor for both sides, only the copy remains to be planned.
    for (auto& s : stages) s = STAGE_END;
    qlx_plan_input_t in{};
    in.route = route;
    in.stages = stages;
    in.source = &f.src;
    in.target = &f.dst;
    in.source_desc = &f.desc;
    in.target_desc = &f.desc;
    in.config_flags = flags;
    in.allocate = heap_alloc;
    in.deallocate = heap_free;
    in.kernel_table = table();
    auto* plan = static_cast<qlx_slice_plan_t*>(std::aligned_alloc(32, sizeof(qlx_slice_plan_t)));
    // The release below also runs after failed planning, so zeroing ensures that it never reads
    // uninitialised memory.
    std::memset(static_cast<void*>(plan), 0, sizeof *plan);
    if (qlx_plan_slices(&in, plan, 1) != 0) {
        state.SkipWithError("plan failed");
    } else {
        for (auto _ : state) {
            qlx_slice_plan_set_frames(plan, &f.src, &f.dst);
            qlx_refresh_slice_plan(plan);
            qlx_run_slice(&plan->run);
            benchmark::DoNotOptimize(f.dst_block);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
    // What the plan holds is released first, then its block, then the route it was planned from.
    qlx_release_slice_plan(plan);
    std::free(plan);
    delete route;
}

void memcpy_frame(benchmark::State& state, int32_t code) {
    Frames f(code);
    for (auto _ : state) {
        std::memcpy(f.dst_block, f.src_block, f.bytes);
        benchmark::DoNotOptimize(f.dst_block);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
}

// With --benchmark_repetitions, "min" is the figure least disturbed by other
// load on the machine.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK_CAPTURE(memcpy_frame, bgra, QLX_FORMAT_BGRA)->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(copy_stage, bgra_avx2, QLX_FORMAT_BGRA, 0u)->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(copy_stage, bgra_portable, QLX_FORMAT_BGRA, uint32_t(CONFIG_FLAG_DISABLE_AVX2))
    ->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(memcpy_frame, nv12, QLX_FORMAT_NV12)->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(copy_stage, nv12_avx2, QLX_FORMAT_NV12, 0u)->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(copy_stage, nv12_portable, QLX_FORMAT_NV12, uint32_t(CONFIG_FLAG_DISABLE_AVX2))
    ->ComputeStatistics("min", fastest);

}  // namespace
