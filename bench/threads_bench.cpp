// Round trip of the worker pool: submit n empty items, each with its own
// event, and wait for all of them, as the driver does with the slices of
// one conversion.  What is measured is the overhead a slice pays.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "core/threads/event.h"
#include "core/threads/processors.h"
#include "core/threads/thread_pool.h"

namespace {

int32_t Empty(void*) { return 0; }

int32_t AllButOneProcessor() { return std::max(1, qlx::qlx_count_processors() - 1); }

// range(0): items per round; range(1): workers (0: one per usable processor
// but the submitting thread's, -2: none).  With `idle_us` the workers are
// left idle that long between rounds (not timed), so every round starts
// with sleeping workers, as a conversion that follows a pause does.
void RoundTrip(benchmark::State& state, int idle_us) {
    const int n = int(state.range(0));
    const int32_t workers = state.range(1) == 0 ? AllButOneProcessor() : int32_t(state.range(1));
    qlx::CExtAllocator alloc;
    qlx::SharedThreadPool* pool = qlx::SharedThreadPool::Create(alloc, workers, 1);
    qlx::qlx_event_t** events = qlx::qlx_create_events(alloc, n);
    if (!pool || !events) {
        state.SkipWithError("pool or events could not be made");
        return;
    }
    std::vector<ThreadTaskItem> items(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) items[size_t(i)] = ThreadTaskItem{Empty, nullptr, events[i], 0, 0};

    for (auto _ : state) {
        if (idle_us) {
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::microseconds(idle_us));
            state.ResumeTiming();
        }
        for (int i = 0; i < n; ++i) qlx::qlx_reset_event(events[i]);
        for (auto& item : items) pool->Submit(&item);
        qlx::qlx_wait_events(events, n);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
    state.counters["workers"] = double(pool->GetThreadCount());
    qlx::qlx_destroy_events(alloc, events, n);
    delete pool;
}

void BM_PoolRoundTrip(benchmark::State& state) { RoundTrip(state, 0); }
void BM_PoolRoundTripAfterIdle(benchmark::State& state) { RoundTrip(state, 2000); }

void Sizes(benchmark::internal::Benchmark* b) {
    for (int64_t workers : {-2, 1, 4, 0})
        for (int64_t n : {1, 15, 127}) b->Args({n, workers});
    b->ArgNames({"n", "workers"})->UseRealTime();
}

BENCHMARK(BM_PoolRoundTrip)->Apply(Sizes);
BENCHMARK(BM_PoolRoundTripAfterIdle)->Args({1, 0})->Args({15, 0})->Args({127, 0})->ArgNames({"n", "workers"})->UseRealTime();

}  // namespace
