// The pool without worker threads, the task-item rules and the host-pool
// item; everything here runs on the test's own thread.
#include "core/threads/thread_pool.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/core/threads/test_helpers.h"

namespace {

using qlx::SharedThreadPool;


struct Job {
    // Plain fields suffice because every job here runs on the test's own thread.
    int runs = 0;
    int32_t result = 0;
    std::thread::id ran_on;
};

int32_t RunJob(void* arg) {
    auto* j = static_cast<Job*>(arg);
    ++j->runs;
    j->ran_on = std::this_thread::get_id();
    return j->result;
}

ThreadTaskItem Item(Job* job, qlx::qlx_event_t* event, int32_t flag = 0) {
    return ThreadTaskItem{RunJob, job, event, 0, flag};
}

TEST(ThreadPool, WithoutWorkersEverythingRunsOnTheCaller) {
    qlx_test::CountingHeap heap;
    qlx::CExtAllocator a = heap.Allocator();
    SharedThreadPool* pool = SharedThreadPool::Create(a, -2, 4);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->GetThreadCount(), 0);
    EXPECT_EQ(pool->Reserved(), 0);
    EXPECT_EQ(pool->TakeAffinityError(), 0);
    // 512 usable places and the one slot that stays free make 513.
    EXPECT_GE(heap.largest.load(), 513u * sizeof(ThreadTaskItem)) << "the ring comes from the host";

    // Comes from the same counting heap, so it must be destroyed before the final check for live
    // blocks.
    qlx::qlx_event_t* e = qlx::qlx_create_event(a);
    for (int i = 1; i <= 3; ++i) {
        Job job;
        ThreadTaskItem item = Item(&job, e);
        pool->Submit(&item);
        EXPECT_EQ(job.runs, 1);
        EXPECT_EQ(job.ran_on, std::this_thread::get_id());
        // One event serves all three rounds: a successful wait consumes the signal, so each round
        // needs its own.
        EXPECT_TRUE(qlx::qlx_wait_event(e, 0)) << "signalled before Submit returned";
    }
    pool->Submit(nullptr);

    // A refused count leaves the pool as it was, still without workers.
    EXPECT_EQ(pool->SetThreadCount(-3), QLX_STATUS_OUT_OF_MEMORY);
    EXPECT_EQ(pool->SetThreadCount(INT32_MIN), QLX_STATUS_OUT_OF_MEMORY);
    EXPECT_EQ(pool->GetThreadCount(), 0);
    EXPECT_EQ(pool->SetThreadCount(-2), QLX_STATUS_OK);

    qlx::qlx_destroy_event(a, e);
    delete pool;  // through IThreadPool's destructor, freed through the host
    EXPECT_EQ(heap.live.load(), 0);
}

TEST(ThreadPool, BothConstructionFormsAndRefusedCounts) {
    qlx_test::CountingHeap heap;
    {
        // Built directly from the callbacks, without `Create`. The inner scope runs the destructor
        // before the live blocks are checked.
        SharedThreadPool pool(&heap, &qlx_test::CountingHeap::Allocate, &qlx_test::CountingHeap::Free, -2, 3,
                              nullptr);
        EXPECT_EQ(pool.user_data, &heap);
        EXPECT_EQ(pool.hint, -1);
        EXPECT_GT(heap.live.load(), 0);
    }
    EXPECT_EQ(heap.live.load(), 0);

    // A count below -2 fails the construction with the out-of-memory
    // condition and leaves nothing allocated.
    EXPECT_THROW(SharedThreadPool(heap.Allocator(), -3, 3, nullptr), std::bad_alloc);
    // Where the constructor throws, `Create` returns null for the same kind of count.
    EXPECT_EQ(SharedThreadPool::Create(heap.Allocator(), -7, 3), nullptr);
    EXPECT_EQ(heap.live.load(), 0);

    // An allocation that fails anywhere makes Create return NULL cleanly.
    for (int fail = 1; fail <= 2; ++fail) {
        qlx_test::CountingHeap failing;
        // Without workers, construction is tested for two allocations, the pool object and its
        // ring.
        failing.fail_at = fail;
        EXPECT_EQ(SharedThreadPool::Create(failing.Allocator(), -2, 3), nullptr) << fail;
        EXPECT_EQ(failing.live.load(), 0) << fail;
    }
}

TEST(ThreadPool, RingRefusesMoreThanItsLimitWithoutAllocating) {
    qlx_test::CountingHeap heap;
    qlx::TaskQueue q(heap.Allocator());
    EXPECT_THROW(q.AllocateRing(134217729u), std::bad_alloc);
    // No call reached the heap, so the limit is checked before any memory is requested.
    EXPECT_EQ(heap.calls.load(), 0);
    q.AllocateRing(4);
    // `capacity` includes the spare slot, so room for 4 items means 5 slots. The spare keeps a
    // full ring distinguishable from an empty one.
    EXPECT_EQ(q.capacity, 5u);
    ThreadTaskItem item{};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(q.Full());
        item.key = uint64_t(i);
        q.Push(item);
    }
    EXPECT_TRUE(q.Full()) << "one slot stays free";
    // Keys come back as 0, 1, 2, 3: the ring is first in, first out.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(q.Pop().key, uint64_t(i));
    EXPECT_TRUE(q.Empty());
}

TEST(ThreadPool, FlagDecidesWhetherAFailedItemSignals) {
    struct Case {
        int32_t flag, result;
        bool signalled;
    };
    // With flag 0 the event is set whatever the item returns; with flag 1 only a result of 0 sets
    // it. The last case relies on earlier waits having consumed their signals, since all cases
    // share one event.
    const Case cases[] = {{0, 0, true}, {0, 5, true}, {1, 0, true}, {1, 5, false}};
    qlx::CExtAllocator a;
    qlx::qlx_event_t* e = qlx::qlx_create_event(a);
    SharedThreadPool* pool = SharedThreadPool::Create(a, -2, 1);
    ASSERT_NE(pool, nullptr);
    for (const Case& c : cases) {
        Job job;
        job.result = c.result;
        ThreadTaskItem item = Item(&job, e, c.flag);
        EXPECT_EQ(qlx::qlx_run_task_item(item), c.result);
        EXPECT_EQ(qlx::qlx_wait_event(e, 0), c.signalled) << c.flag << " " << c.result;
        // Repeats the case through the pool, so a direct run and an inline `Submit` must follow
        // the same signalling rule.
        pool->Submit(&item);
        EXPECT_EQ(qlx::qlx_wait_event(e, 0), c.signalled) << c.flag << " " << c.result;
        EXPECT_EQ(job.runs, 2);
    }
    delete pool;
    qlx::qlx_destroy_event(a, e);
}

// A host pool as a host would write it: it copies the item, only ever calls
// fn(arg) and never looks at done_event.
class InlineHostPool : public IThreadPool {
public:
    int32_t TakeAffinityError() override { return 0; }
    void Submit(const ThreadTaskItem* item) override {
        ThreadTaskItem copy = *item;
        events_seen += copy.done_event != nullptr;
        // The result is dropped, so signalling has to happen inside `fn` itself.
        copy.fn(copy.arg);
    }
    int32_t SetThreadCount(int32_t) override { return QLX_STATUS_OK; }
    int32_t GetThreadCount() override { return 1; }
    int32_t Reserved() override { return 0; }
    int events_seen = 0;
};

TEST(ThreadPool, HostItemsRunTheSliceAndSignalTheLibraryEvent) {
    qlx::CExtAllocator a;
    qlx::qlx_event_t* e = qlx::qlx_create_event(a);
    Job job;
    ThreadTaskItem library_item = Item(&job, e);
    // The host item has only `fn` and `arg` through which to reach the job and its event, so
    // `library_item` has to stay alive until the host has run it.
    ThreadTaskItem host_item = qlx::qlx_make_host_item(&library_item);
    EXPECT_EQ(host_item.done_event, nullptr);
    EXPECT_EQ(host_item.key, 0u);
    EXPECT_EQ(host_item.flag, 0);

    InlineHostPool host;
    host.Submit(&host_item);
    EXPECT_EQ(host.events_seen, 0);
    EXPECT_EQ(job.runs, 1);
    EXPECT_TRUE(qlx::qlx_wait_event(e, 0));
    qlx::qlx_destroy_event(a, e);
}

// The slice that finishes a task may let the owner of its item go away;
// nothing of the item may be read after fn.  Here fn wipes its own item.
int32_t WipeOwnItem(void* arg) {
    *static_cast<ThreadTaskItem*>(arg) = ThreadTaskItem{};
    // By now the caller's item holds no function, event or flag, so whoever called `fn` must have
    // saved what it needs beforehand.
    return 0;
}

TEST(ThreadPool, NothingOfTheItemIsReadAfterItRan) {
    qlx::CExtAllocator a;
    qlx::qlx_event_t* e = qlx::qlx_create_event(a);
    SharedThreadPool* pool = SharedThreadPool::Create(a, -2, 1);
    ASSERT_NE(pool, nullptr);

    ThreadTaskItem item{WipeOwnItem, nullptr, e, 0, 0};
    // Set afterwards because the item has to exist before it can point to itself.
    item.arg = &item;
    // If the event were read from the item after `fn`, it would be null and `e` would stay unset.
    pool->Submit(&item);
    EXPECT_TRUE(qlx::qlx_wait_event(e, 0)) << "inline run";

    ThreadTaskItem library_item{WipeOwnItem, nullptr, e, 0, 0};
    library_item.arg = &library_item;
    ThreadTaskItem host_item = qlx::qlx_make_host_item(&library_item);
    InlineHostPool host;
    // Here `fn` wipes `library_item`, not the host's copy, so the function behind the host item
    // must take the event out before it runs the slice. The earlier wait consumed the first
    // signal, so only this run can satisfy the next one.
    host.Submit(&host_item);
    EXPECT_TRUE(qlx::qlx_wait_event(e, 0)) << "through a host pool";

    delete pool;
    qlx::qlx_destroy_event(a, e);
}

}  // namespace
