// Steady-state cost of QLX_Transform: the call overhead on a tiny frame, and
// BGRA copies of HD and UHD frames on one slice and on all processors,
// beside memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <thread>
#include <vector>

#include "qlx.h"

namespace {

// Measures repeated BGRA to BGRA conversions of equal size through QLX_Transform against a memcpy
// of the same buffer. Frames owns both pixel buffers and the two descriptors that point into them,
// so the vectors must keep their size while the descriptors are in use. The benchmark arguments
// are width, height, thread count and configuration flags; the memcpy benchmark reads just the
// first two. Handle creation and the first conversion stay outside the timed loop.
struct Frames {
    std::vector<uint8_t> a, b;
    qlx_frame_s src{}, dst{};
    Frames(uint32_t w, uint32_t h) {
        qlx_frame_color_space_info_s l;
        QLX_GetFrameColorSpaceInfo(&l, w, h, QLX_FOURCC('B', 'G', 'R', 'A'), nullptr);
        a.assign(size_t(l.size), 0x5A);
        b.assign(size_t(l.size), 0);
        QLX_InitFrameBuffer(&src, a.data(), &l);
        QLX_InitFrameBuffer(&dst, b.data(), &l);
    }
};

void BM_TransformBgraCopy(benchmark::State& state) {
    const uint32_t w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
    const int threads = int(state.range(2));
    Frames f(w, h);
    qlx_handle_t q = QLX_Create(nullptr);
    qlx_config_s c{};
    c.threads_count = threads;
    c.flags = uint32_t(state.range(3));
    // One thread also turns multithreading off, so the one-slice runs measure conversion on the
    // calling thread; kAll leaves the flag clear.
    if (threads == 1) c.flags |= CONFIG_FLAG_DISABLE_MULTITHREADING;
    QLX_Transform(q, &f.dst, &f.src, &c);  // plan once
    for (auto _ : state) {
        QLX_Transform(q, &f.dst, &f.src, &c);
        benchmark::ClobberMemory();
    }
    // Counts one frame's bytes per iteration, although a copy both reads and writes that many.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.a.size()));
    QLX_Destroy(q);
}

void BM_MemcpyBgra(benchmark::State& state) {
    const uint32_t w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
    Frames f(w, h);
    for (auto _ : state) {
        std::memcpy(f.b.data(), f.a.data(), f.a.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.a.size()));
}

// Passed as threads_count, where 0 leaves the number of threads to the library.
const int kAll = 0;  // the usable processors

}  // namespace

// A 64 x 64 frame is 64 * 64 * 4 = 16384 bytes of pixels, small enough for the fixed cost of a
// call to show.
BENCHMARK(BM_TransformBgraCopy)->Args({64, 64, 1, 0})->Name("Transform/BGRA_copy_64x64_call_overhead");
BENCHMARK(BM_MemcpyBgra)->Args({64, 64})->Name("memcpy/BGRA_64x64");
BENCHMARK(BM_TransformBgraCopy)->Args({1920, 1080, 1, 0})->Name("Transform/BGRA_copy_1920x1080_one_slice")->UseRealTime();
// Wall time matters here: by default the library reports the main thread's CPU time, which would
// leave out work done by the other threads.
BENCHMARK(BM_TransformBgraCopy)->Args({1920, 1080, kAll, 0})->Name("Transform/BGRA_copy_1920x1080_all_threads")->UseRealTime();
BENCHMARK(BM_MemcpyBgra)->Args({1920, 1080})->Name("memcpy/BGRA_1920x1080");
BENCHMARK(BM_TransformBgraCopy)->Args({3840, 2160, 1, 0})->Name("Transform/BGRA_copy_3840x2160_one_slice")->UseRealTime();
BENCHMARK(BM_TransformBgraCopy)->Args({3840, 2160, kAll, 0})->Name("Transform/BGRA_copy_3840x2160_all_threads")->UseRealTime();
BENCHMARK(BM_TransformBgraCopy)->Args({1920, 1080, 1, CONFIG_FLAG_DISABLE_AVX2})->Name("Transform/BGRA_copy_1920x1080_one_slice_portable")->UseRealTime();
BENCHMARK(BM_TransformBgraCopy)->Args({3840, 2160, 1, CONFIG_FLAG_DISABLE_AVX2})->Name("Transform/BGRA_copy_3840x2160_one_slice_portable")->UseRealTime();
BENCHMARK(BM_MemcpyBgra)->Args({3840, 2160})->Name("memcpy/BGRA_3840x2160");
