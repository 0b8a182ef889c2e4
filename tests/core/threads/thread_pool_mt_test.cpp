// The pool with worker threads: counts, growing and shrinking with queued
// items, the full ring, destruction, allocation and a concurrent stress run.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "core/threads/thread_pool.h"
#include "tests/core/threads/test_helpers.h"

namespace {

using namespace std::chrono_literals;
using qlx::qlx_event_t;
using qlx::SharedThreadPool;


// A gate that holds the workers that reach it until it opens.
struct Gate {
    std::atomic<bool> open{false};
    // Counts blockers that have started, not ones submitted. Once it equals the number of workers,
    // each of them is stuck inside `Blocker`, and items submitted later have to wait in the ring.
    std::atomic<int> arrived{0};
    // Spins without a timeout, so the pool must have at least `n` workers free to take blockers,
    // or this never returns.
    void WaitArrived(int n) {
        while (arrived.load() < n) std::this_thread::yield();
    }
};

int32_t Blocker(void* arg) {
    auto* g = static_cast<Gate*>(arg);
    // Announces the arrival before polling the gate. In the other order `WaitArrived` could not
    // return until the gate was open, and nothing would be held.
    ++g->arrived;
    while (!g->open.load()) std::this_thread::sleep_for(100us);
    return 0;
}

// A counted item that notes the thread it ran on.
struct Work {
    std::atomic<int>* counter;
    std::thread::id ran_on;
};

int32_t DoWork(void* arg) {
    auto* w = static_cast<Work*>(arg);
    // A plain write: readers look at it only after the item's event is set or the item has run on
    // their own thread.
    w->ran_on = std::this_thread::get_id();
    ++*w->counter;
    return 0;
}

// `n` counted items, each with its own event.
struct Batch {
    // `works` gets its full size before the loop because every item keeps a pointer to its
    // element. Growing the vector later would leave those pointers dangling.
    Batch(int n, std::atomic<int>* counter) : works(size_t(n)) {
        events = qlx::qlx_create_events(alloc, n);
        for (int i = 0; i < n; ++i) {
            works[size_t(i)].counter = counter;
            items.push_back(ThreadTaskItem{DoWork, &works[size_t(i)], events[i], 0, 0});
        }
    }
    // Frees the events, so no item of the batch may still be queued or running at this point.
    ~Batch() { qlx::qlx_destroy_events(alloc, events, int32_t(items.size())); }
    void SubmitAll(IThreadPool* pool) {
        for (auto& it : items) pool->Submit(&it);
    }
    // Events already set (timeout 0) or set within `timeout_ms`.
    int Signalled(uint32_t timeout_ms) {
        int n = 0;
        // A wait yields 1 for a set event and 0 on timeout. The timeout applies to each event in
        // turn, not to the whole batch. A successful wait also consumes the signal, so a second
        // call without a new submit would count 0.
        for (int i = 0; i < int(items.size()); ++i) n += qlx::qlx_wait_event(events[i], timeout_ms);
        return n;
    }
    qlx::CExtAllocator alloc;
    std::vector<Work> works;
    std::vector<ThreadTaskItem> items;
    qlx_event_t** events = nullptr;
};

// Occupies `n` workers of the pool with blockers; returns their items.
std::vector<ThreadTaskItem> Occupy(IThreadPool* pool, Gate& gate, int n) {
    // Blockers carry no event; their arrival is observed through the gate instead. With no
    // workers, `Submit` would run `Blocker` on the caller and hang at the closed gate.
    std::vector<ThreadTaskItem> items(size_t(n), ThreadTaskItem{Blocker, &gate, nullptr, 0, 0});
    for (auto& it : items) pool->Submit(&it);
    gate.WaitArrived(n);
    return items;
}

// Opens the gate a little later on another thread.
std::thread OpenLater(Gate& gate) {
    // Needed where the test thread itself blocks in `SetThreadCount` or in the pool's destructor
    // and cannot open the gate. The gate is captured by reference, so the thread has to be joined
    // before the gate goes away.
    return std::thread([&gate] {
        std::this_thread::sleep_for(30ms);
        gate.open = true;
    });
}

struct PoolDeleter {
    void operator()(SharedThreadPool* p) const { delete p; }
};
using PoolPtr = std::unique_ptr<SharedThreadPool, PoolDeleter>;

PoolPtr MakePool(int32_t threads, int32_t default_count, const char* name = nullptr) {
    return PoolPtr(SharedThreadPool::Create(qlx::CExtAllocator(), threads, default_count, name));
}

// A pool whose `workers` workers are all held at a closed gate, with
// `queued` counted items waiting in its ring behind them.
struct HeldPool {
    // All workers are at the gate before the batch is submitted, so none of its items can start
    // early. `queued` must not exceed the ring's 512 items, or the surplus runs on the caller.
    HeldPool(int workers, int queued)
        : pool(MakePool(workers, workers)), blockers(Occupy(pool.get(), gate, workers)), batch(queued, &done) {
        batch.SubmitAll(pool.get());
    }
    // Opening the gate first lets the workers finish; destroying the pool then runs what is
    // queued. The explicit reset matters because members are destroyed in reverse order, which
    // would free the batch's events while the pool could still signal them.
    ~HeldPool() {
        gate.open = true;
        pool.reset();
    }
    // The declaration order is the construction order: the counter and the gate must exist before
    // the pool's workers use them, and `blockers` and `batch` need the finished pool.
    std::atomic<int> done{0};
    Gate gate;
    PoolPtr pool;
    std::vector<ThreadTaskItem> blockers;
    Batch batch;
};

// A positive count is taken as it is, 0 and -1 select the default count, -2 means no workers, and
// anything lower is refused and changes nothing. The steps build on each other: -3 follows a step
// that left 3 workers, so 3 must remain.
TEST(ThreadPoolThreads, ThreadCountRules) {
    const int base = qlx_test::IdleThreadCount();
    struct Step {
        int32_t count;
        int32_t status;
        int32_t workers;
    };
    // Made with thread count 0 and default count 3.
    const Step steps[] = {
        {-1, QLX_STATUS_OK, 3},  {5, QLX_STATUS_OK, 5}, {-2, QLX_STATUS_OK, 0},
        {0, QLX_STATUS_OK, 3},   {-3, QLX_STATUS_OUT_OF_MEMORY, 3}, {-100, QLX_STATUS_OUT_OF_MEMORY, 3},
        {8, QLX_STATUS_OK, 8},   {2, QLX_STATUS_OK, 2}, {1, QLX_STATUS_OK, 1},
    };
    PoolPtr pool = MakePool(0, 3);
    ASSERT_TRUE(pool);
    EXPECT_EQ(pool->GetThreadCount(), 3);
    EXPECT_EQ(qlx_test::SettledThreadCount(base + 3), base + 3);
    for (const Step& s : steps) {
        EXPECT_EQ(pool->SetThreadCount(s.count), s.status) << s.count;
        EXPECT_EQ(pool->GetThreadCount(), s.workers) << s.count;
        // Compares with the kernel's list as well, so a pool that only updates its own number does
        // not pass.
        EXPECT_EQ(qlx_test::SettledThreadCount(base + s.workers), base + s.workers) << s.count;
    }
    EXPECT_EQ(pool->TakeAffinityError(), 0) << "one processor group: nothing to place";
    pool.reset();
    EXPECT_EQ(qlx_test::SettledThreadCount(base), base) << "no thread left after destruction";

    struct Made {
        int32_t count, default_count, workers;
    };
    // Construction follows the same rules: -1 with default 4 gives 4 workers, while 6 with default
    // 1 gives 6.
    for (Made m : {Made{0, 2, 2}, Made{-1, 4, 4}, Made{-2, 4, 0}, Made{6, 1, 6}}) {
        PoolPtr p = MakePool(m.count, m.default_count);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->GetThreadCount(), m.workers) << m.count;
    }
    EXPECT_EQ(qlx_test::SettledThreadCount(base), base);
}

TEST(ThreadPoolThreads, GrowingRunsEveryQueuedItem) {
    HeldPool held(1, 200);
    EXPECT_EQ(held.done.load(), 0) << "queued behind the blocker";
    EXPECT_EQ(held.pool->SetThreadCount(4), QLX_STATUS_OK);
    // The gate is still closed here, so the first worker cannot help: the three added workers must
    // run all 200 items.
    EXPECT_EQ(held.batch.Signalled(10000), 200) << "new workers take queued items";
}

TEST(ThreadPoolThreads, ShrinkingFromEightToTwoRunsEveryQueuedItem) {
    const int base = qlx_test::IdleThreadCount();
    HeldPool held(8, 300);
    // Has to start before the shrink, which waits for workers that are still held at the gate.
    std::thread opener = OpenLater(held.gate);
    EXPECT_EQ(held.pool->SetThreadCount(2), QLX_STATUS_OK);
    // Joined before counting, since the opener would otherwise show up as an extra thread.
    opener.join();
    EXPECT_EQ(held.pool->GetThreadCount(), 2);
    EXPECT_EQ(qlx_test::SettledThreadCount(base + 2), base + 2) << "six workers ended before the return";
    EXPECT_EQ(held.batch.Signalled(10000), 300);
    EXPECT_EQ(held.done.load(), 300);
    for (const Work& w : held.batch.works) EXPECT_NE(w.ran_on, std::this_thread::get_id());
}

TEST(ThreadPoolThreads, ShrinkingToNoneRunsTheQueueBeforeReturning) {
    const int base = qlx_test::IdleThreadCount();
    HeldPool held(1, 50);
    std::thread opener = OpenLater(held.gate);
    EXPECT_EQ(held.pool->SetThreadCount(-2), QLX_STATUS_OK);
    // A timeout of 0 accepts only events that are already set, which shows that the queue was
    // emptied before `SetThreadCount` returned.
    EXPECT_EQ(held.batch.Signalled(0), 50) << "nothing stranded in the ring";
    EXPECT_EQ(held.done.load(), 50);
    opener.join();
    EXPECT_EQ(qlx_test::SettledThreadCount(base), base);

    // Without workers the pool keeps running items inline.
    Batch later(3, &held.done);
    later.SubmitAll(held.pool.get());
    EXPECT_EQ(later.Signalled(0), 3);
}

TEST(ThreadPoolThreads, DestructionRunsWhatIsStillQueued) {
    const int base = qlx_test::IdleThreadCount();
    HeldPool held(2, 40);
    std::thread opener = OpenLater(held.gate);
    // Blocks until the opener releases the workers. The batch outlives the pool here, so its
    // events can still be checked; the reset in `~HeldPool` then finds no pool.
    held.pool.reset();
    EXPECT_EQ(held.batch.Signalled(0), 40);
    opener.join();
    EXPECT_EQ(qlx_test::SettledThreadCount(base), base);
}

TEST(ThreadPoolThreads, TheItemAfterAFullRingRunsOnTheCaller) {
    // The blocker has already left the ring when the batch is submitted, so all 512 places are
    // free for the batch and the next item is the first without one.
    HeldPool held(1, 512);
    EXPECT_EQ(held.done.load(), 0) << "512 items fit in the ring";

    Batch extra(1, &held.done);
    extra.SubmitAll(held.pool.get());
    EXPECT_EQ(held.done.load(), 1);
    EXPECT_EQ(extra.works[0].ran_on, std::this_thread::get_id());
    EXPECT_EQ(extra.Signalled(0), 1) << "signalled before Submit returned";

    held.gate.open = true;
    EXPECT_EQ(held.batch.Signalled(10000), 512);
    for (const Work& w : held.batch.works) EXPECT_NE(w.ran_on, std::this_thread::get_id());
}

TEST(ThreadPoolThreads, AllMemoryComesFromTheHostAndFailuresEndTheWorkers) {
    const int base = qlx_test::IdleThreadCount();
    qlx_test::CountingHeap heap;
    SharedThreadPool* pool = SharedThreadPool::Create(heap.Allocator(), 4, 4);
    ASSERT_NE(pool, nullptr);
    const int64_t calls = heap.calls.load();  // pool, ring, worker list, 4 records
    EXPECT_EQ(calls, 7);
    EXPECT_EQ(pool->SetThreadCount(6), QLX_STATUS_OK);
    delete pool;
    EXPECT_EQ(heap.live.load(), 0);

    // Fails each of the seven allocations in turn. From the fifth on, at least one worker record
    // already exists, so the unwinding must also end any started worker and give its memory back.
    for (int fail = 1; fail <= calls; ++fail) {
        qlx_test::CountingHeap failing;
        failing.fail_at = fail;
        EXPECT_EQ(SharedThreadPool::Create(failing.Allocator(), 4, 4), nullptr) << fail;
        EXPECT_EQ(failing.live.load(), 0) << fail;
        EXPECT_EQ(qlx_test::SettledThreadCount(base), base) << fail;
    }

    // A failed growth keeps the workers the pool had.
    qlx_test::CountingHeap grow;
    pool = SharedThreadPool::Create(grow.Allocator(), 2, 2);
    ASSERT_NE(pool, nullptr);
    // `fail_at` counts from the heap's first call. Creation with two workers makes 5 calls (pool,
    // ring, list, two records), so this is 8: call 6 is the new list, 7 the first new record, and
    // 8 fails.
    grow.fail_at = grow.calls.load() + 3;  // the new list, one record, then failure
    EXPECT_EQ(pool->SetThreadCount(5), QLX_STATUS_OUT_OF_MEMORY);
    EXPECT_EQ(pool->GetThreadCount(), 2);
    EXPECT_EQ(qlx_test::SettledThreadCount(base + 2), base + 2);
    delete pool;
    EXPECT_EQ(grow.live.load(), 0);
}

TEST(ThreadPoolThreads, WorkersCarryTheNameAndPinningIsReported) {
    char name[32] = {};
    struct Probe {
        char* name;
    } probe{name};
    auto read_name = [](void* arg) -> int32_t {
        pthread_getname_np(pthread_self(), static_cast<Probe*>(arg)->name, 32);
        return 0;
    };
    PoolPtr pool = MakePool(1, 1, "qlx-worker-with-a-long-name");
    qlx::CExtAllocator a;
    qlx_event_t* e = qlx::qlx_create_event(a);
    ThreadTaskItem item{read_name, &probe, e, 0, 0};
    pool->Submit(&item);
    // Must succeed before `name` is read, because the worker writes the buffer and the event is
    // what orders that write before the read.
    ASSERT_TRUE(qlx::qlx_wait_event(e, 10000));
    // Linux limits a thread name to 15 characters and a terminator, so the longer name arrives
    // cut.
    EXPECT_STREQ(name, "qlx-worker-with");
    qlx::qlx_destroy_event(a, e);

    // An allocator hint other than -1 asks to pin the workers to a group,
    // which this platform cannot do: reported once, then cleared.
    qlx::CExtAllocator pinned;
    pinned.hint = 0;
    PoolPtr p(SharedThreadPool::Create(pinned, 2, 2));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->TakeAffinityError(), 1);
    EXPECT_EQ(p->TakeAffinityError(), 0);
    EXPECT_EQ(p->SetThreadCount(-2), QLX_STATUS_OK);
    EXPECT_EQ(p->TakeAffinityError(), 0) << "no workers: nothing to place";
}

// Several threads submit batches and wait for them while another keeps
// resizing the pool and a third reads its count.
TEST(ThreadPoolThreads, ConcurrentSubmitAndResize) {
    const int base = qlx_test::IdleThreadCount();
    PoolPtr pool = MakePool(4, 3);
    ASSERT_TRUE(pool);
    constexpr int kSubmitters = 4, kRounds = 2000, kBatch = 8;
    std::atomic<int> done{0};
    std::atomic<int> finished{0};
    std::atomic<int> missing{0};

    std::vector<std::thread> submitters;
    for (int s = 0; s < kSubmitters; ++s)
        submitters.emplace_back([&] {
            Batch batch(kBatch, &done);
            for (int round = 0; round < kRounds; ++round) {
                // Clears the ids of the previous round; otherwise an item that never ran would
                // pass with its old id. This is free of races because the previous round waited
                // for all eight events.
                for (Work& w : batch.works) w.ran_on = std::thread::id();
                batch.SubmitAll(pool.get());
                // `missing` gathers every kind of failure: a lost signal here, an unwritten id
                // below, and a count out of range in the reader.
                missing += kBatch - batch.Signalled(10000);
                // What the items wrote is visible once their events are set.
                for (const Work& w : batch.works) missing += w.ran_on == std::thread::id();
            }
            ++finished;
        });
    std::thread resizer([&] {
        // -2 removes all workers while submitters are active, so items also run on the submitting
        // threads. The largest count is 8, which gives the reader its range of 0 to 8.
        const int32_t counts[] = {1, -2, 8, 0, 2, -1, -2, 5, 3};
        for (size_t i = 0; finished.load() < kSubmitters; ++i) {
            pool->SetThreadCount(counts[i % 9]);
            std::this_thread::sleep_for(200us);
        }
    });
    std::thread reader([&] {
        while (finished.load() < kSubmitters) {
            int32_t n = pool->GetThreadCount();
            if (n < 0 || n > 8) ++missing;
            std::this_thread::yield();
        }
    });
    // Submitters are joined first: the other two threads loop until `finished` reaches 4.
    for (auto& t : submitters) t.join();
    resizer.join();
    reader.join();
    EXPECT_EQ(missing.load(), 0);
    // 4 * 2000 * 8 = 64000. The exact match also catches an item that ran twice.
    EXPECT_EQ(done.load(), kSubmitters * kRounds * kBatch);
    pool.reset();
    EXPECT_EQ(qlx_test::SettledThreadCount(base), base);
}

}  // namespace
