// Frames per second of 1920x1080 NV12 copies through the asynchronous queue
// (queue depth 4, 1, 2 and 4 converter instances, results collected with
// QLX_TransformWait), beside the synchronous call on all processors.
#include <benchmark/benchmark.h>

#include <vector>

#include "qlx.h"

namespace {

// Both benchmarks build their frames and converter once, convert untimed first, and then report
// frames and source bytes per second. The asynchronous one treats its targets as a ring with one
// slot per request that may be in flight: when the queue is full it waits for one request, then
// submits into the next slot, and after the timed loop it drains what is left. The requests share
// one source frame, and each slot has its own buffer.
constexpr uint32_t kWidth = 1920, kHeight = 1080;
constexpr int kDepth = 4;

// The frame points into the heap block of bytes. Moving an Nv12 hands that block over, so the
// pointers stay right when dst grows; a copy would still point at the original's block.
struct Nv12 {
    std::vector<uint8_t> bytes;
    qlx_frame_s frame{};
    explicit Nv12(uint8_t fill) {
        qlx_frame_color_space_info_s l;
        QLX_GetFrameColorSpaceInfo(&l, kWidth, kHeight, QLX_FOURCC('N', 'V', '1', '2'), nullptr);
        bytes.assign(size_t(l.size), fill);
        QLX_InitFrameBuffer(&frame, bytes.data(), &l);
    }
};

qlx_config_s Config() {
    qlx_config_s c{};
    c.reference_white_custom = 48.0f;
    return c;
}

void BM_AsyncNv12Copy(benchmark::State& state) {
    qlx_threading_s t{};
    t.instance_count = uint16_t(state.range(0));
    t.queue_depth = kDepth;
    t.async_mode = 1;
    qlx_handle_t h = QLX_CreateEx(nullptr, nullptr, &t);
    Nv12 src(0x5A);
    std::vector<Nv12> dst;
    for (int i = 0; i < kDepth; ++i) dst.emplace_back(0);
    const qlx_config_s c = Config();
    // Every instance plans once before the measurement.
    for (int round = 0; round < 4; ++round) {
        // Each round submits four requests and waits four times, so the queue is empty again when
        // timing starts.
        for (int i = 0; i < kDepth; ++i) QLX_TransformAsync(h, &dst[size_t(i)].frame, &src.frame, &c, nullptr);
        for (int i = 0; i < kDepth; ++i) QLX_TransformWait(h, nullptr, nullptr, nullptr, 0xFFFFFFFFu);
    }
    int in_flight = 0;
    size_t slot = 0;
    for (auto _ : state) {
        if (in_flight == kDepth) {
            // The oldest request is due first; its target is the slot reused next.
            QLX_TransformWait(h, nullptr, nullptr, nullptr, 0xFFFFFFFFu);
            --in_flight;
        }
        // The fifth iteration, for example, waits first and then reuses slot 0.
        QLX_TransformAsync(h, &dst[slot].frame, &src.frame, &c, nullptr);
        slot = (slot + 1) % kDepth;
        ++in_flight;
    }
    // The last requests, at most four, are waited for before src, dst and c go out of scope.
    for (; in_flight > 0; --in_flight) QLX_TransformWait(h, nullptr, nullptr, nullptr, 0xFFFFFFFFu);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.bytes.size()));
    QLX_Destroy(h);
}

void BM_SyncNv12Copy(benchmark::State& state) {
    qlx_handle_t h = QLX_Create(nullptr);
    Nv12 src(0x5A), dst(0);
    const qlx_config_s c = Config();
    QLX_Transform(h, &dst.frame, &src.frame, &c);  // plan once
    for (auto _ : state) {
        QLX_Transform(h, &dst.frame, &src.frame, &c);
        benchmark::ClobberMemory();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.bytes.size()));
    QLX_Destroy(h);
}

}  // namespace

// Wall time is the basis of the rates, since the calling thread's CPU time would leave out time
// spent waiting.
BENCHMARK(BM_AsyncNv12Copy)->Arg(1)->Name("TransformAsync/NV12_copy_1920x1080_depth4_1_instance")->UseRealTime();
BENCHMARK(BM_AsyncNv12Copy)->Arg(2)->Name("TransformAsync/NV12_copy_1920x1080_depth4_2_instances")->UseRealTime();
BENCHMARK(BM_AsyncNv12Copy)->Arg(4)->Name("TransformAsync/NV12_copy_1920x1080_depth4_4_instances")->UseRealTime();
BENCHMARK(BM_SyncNv12Copy)->Name("Transform/NV12_copy_1920x1080_all_threads")->UseRealTime();
