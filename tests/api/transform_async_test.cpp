// Asynchronous conversion through the exported functions: creation rules,
// delivery order, pass-through and failed tasks, free tasks, wait timeouts,
// abort, destruction with work in flight, the handle's worker pool, copies of
// the request, allocation and the wrap of the sequence numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "core/async.h"
#include "core/instance.h"
#include "core/threads/cpu.h"
#include "tests/core/threads/test_helpers.h"
#include "qlx.h"
#include "support/async_fixtures.h"

using namespace qlx_test;

namespace {

// Checks the asynchronous calls rule by rule, on handles with few instances and tasks so that each
// outcome is known beforehand. Many tests name a HeldPool in the configuration: it keeps the
// submitted slices until the test runs them by number, which fixes when, and on which thread, a
// conversion finishes. Slices are numbered from 0 and contexts mostly from 1, so context n usually
// belongs to jobs[n - 1]. Results come back through the recorded deliveries or QLX_TransformWait.
// Waiting for or destroying a handle with held slices blocks until they run, so such tests release
// them from a second thread.
constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// One identity copy: a random source and a target filled with 0x11.
struct Job {
    GuardedFrame src, dst;
    Job(const char* fc, uint32_t w, uint32_t h, uint32_t seed) : src(FC(fc), w, h), dst(FC(fc), w, h) {
        src.Randomize(seed);
        // The known fill tells a target that was never written from a converted one; the abort
        // test compares against the same value.
        dst.Fill(0x11);
    }
};

// Every job gets its own seed, 1 for the first, so bytes copied from another job's source fail the
// comparison.
std::vector<std::unique_ptr<Job>> Jobs(int n, const char* fc = "BGRA", uint32_t w = 32, uint32_t h = 8) {
    std::vector<std::unique_ptr<Job>> v;
    for (int i = 0; i < n; ++i) v.push_back(std::make_unique<Job>(fc, w, h, uint32_t(i + 1)));
    return v;
}

// Returns the status unchecked, because callers also use it for submissions that must be refused.
// The job's planes have to stay alive until the request has finished.
int32_t Submit(qlx_handle_t h, Job& j, const qlx_config_s& c, uintptr_t ctx) {
    return QLX_TransformAsync(h, &j.dst.frame, &j.src.frame, &c, Ctx(ctx));
}

// Collects one result per expected context, in that order, each with status
// OK; with `jobs`, also checks the copied bytes.
void ExpectResults(qlx_handle_t h, std::vector<uintptr_t> contexts,
                   const std::vector<std::unique_ptr<Job>>* jobs = nullptr) {
    for (uintptr_t want : contexts) {
        void* ctx = nullptr;
        // Five seconds is a limit for failure: a result that never arrives fails the test instead
        // of hanging it.
        ASSERT_EQ(QLX_TransformWait(h, nullptr, nullptr, &ctx, 5000), QLX_STATUS_OK) << want;
        EXPECT_EQ(CtxOf(ctx), want);
        if (jobs) {
            // The contexts must be numbered from 1 when jobs are given: context 3 is checked
            // against (*jobs)[2], and context 0 would index out of range.
            EXPECT_TRUE(SamePlanes((*jobs)[want - 1]->src, (*jobs)[want - 1]->dst)) << want;
        }
    }
}

// Destroys the handle; every block the library took from the host is back.
void DestroyAndCheck(qlx_handle_t h, const AsyncHost& host) {
    QLX_Destroy(h);
    // Compared after the destruction, because blocks the handle keeps for itself go back to the
    // host only then.
    EXPECT_EQ(host.allocations.load(), host.deallocations.load());
}

// Compares the whole record byte by byte, so a plane pointer, size or pitch left over from an
// earlier request is noticed.
bool IsZero(const qlx_frame_s& f) {
    static const qlx_frame_s zero{};
    return std::memcmp(&f, &zero, sizeof f) == 0;
}

double MsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

TEST(AsyncHandle, CreationRules) {
    {
        // {instance_count 0, queue_depth 4}: four tasks, and four conversions
        // start at once.
        AsyncHost host;
        // Nothing finishes until the test says so, which keeps all accepted tasks occupied while
        // the fifth submission is tried.
        HeldPool pool;
        qlx_handle_t h = host.Create(0, 4, false);
        ASSERT_NE(h, nullptr);
        auto jobs = Jobs(5);
        const qlx_config_s c = Config(&pool);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Submit(h, *jobs[size_t(i)], c, uintptr_t(i + 1)), i < 4 ? QLX_STATUS_OK : QLX_STATUS_NO_FREE_TASK);
        // Each of these small frames is one slice, so four slices in the pool mean that four
        // conversions have started and none is waiting for an instance.
        EXPECT_TRUE(pool.WaitSubmitted(4));
        EXPECT_EQ(pool.Submitted(), 4);
        pool.RunAll();
        ExpectResults(h, {1, 2, 3, 4}, &jobs);
        DestroyAndCheck(h, host);
    }
    {
        AsyncHost host;
        // More instances than tasks (3 against 2) is refused. Whatever was allocated on the way
        // must be back, and the host gets no message.
        EXPECT_EQ(host.Create(3, 2, true), nullptr);
        EXPECT_EQ(host.allocations.load(), host.deallocations.load());
        EXPECT_TRUE(host.Messages().empty());
    }
    {
        AsyncHost host;
        EXPECT_EQ(host.Create(1, 0, true), nullptr);
        // A depth of 0 is turned down before the first allocation is even attempted.
        EXPECT_EQ(host.attempts.load(), 0);
    }
}

TEST(AsyncHandle, CallsOfTheWrongModeAreRefused) {
    AsyncHost host;
    Job j("BGRA", 32, 8, 1);
    const qlx_config_s c = Config();
    qlx_frame_s out{};
    void* ctx = nullptr;

    qlx_handle_t sync = QLX_Create(host.callbacks());
    EXPECT_EQ(QLX_TransformAsync(sync, &j.dst.frame, &j.src.frame, &c, nullptr), QLX_STATUS_NOT_SUPPORTED);
    // Two null frames would be a pass-through on an asynchronous handle; here the mode of the
    // handle decides first.
    EXPECT_EQ(QLX_TransformAsync(sync, nullptr, nullptr, &c, nullptr), QLX_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(QLX_TransformWait(sync, &out, nullptr, &ctx, 0), QLX_STATUS_NOT_SUPPORTED);
    QLX_Destroy(sync);

    qlx_handle_t h = host.Create(1, 2, true);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(QLX_Transform(h, &j.dst.frame, &j.src.frame, &c), QLX_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(QLX_TransformAsync(nullptr, &j.dst.frame, &j.src.frame, &c, nullptr), QLX_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(QLX_TransformWait(nullptr, &out, nullptr, &ctx, 0), QLX_STATUS_INVALID_ARGUMENT);
    // One null frame is an error, unlike two, which ask for a pass-through.
    EXPECT_EQ(QLX_TransformAsync(h, &j.dst.frame, nullptr, &c, nullptr), QLX_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(QLX_TransformAsync(h, nullptr, &j.src.frame, &c, nullptr), QLX_STATUS_INVALID_ARGUMENT);
    // With a completion callback the wait call only waits for every task.
    EXPECT_EQ(QLX_TransformWait(h, &out, nullptr, nullptr, 0), QLX_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(QLX_TransformWait(h, nullptr, nullptr, &ctx, 0), QLX_STATUS_NOT_SUPPORTED);
    // With no output asked for the call is allowed, and it returns at once because every
    // submission on this handle was refused.
    EXPECT_EQ(QLX_TransformWait(h, nullptr, nullptr, nullptr, 0), QLX_STATUS_OK);
    QLX_Destroy(h);

    // Pass-through submissions need ordered delivery.
    qlx_handle_t u = host.Create(1, 2, false, true);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(QLX_TransformAsync(u, nullptr, nullptr, &c, nullptr), QLX_STATUS_NOT_SUPPORTED);
    QLX_Destroy(u);

    // Memory that no create call returned: both functions are expected to turn it down as an
    // argument, not to use it as a handle.
    alignas(16) uint8_t junk[256] = {};
    EXPECT_EQ(QLX_TransformAsync(reinterpret_cast<qlx_handle_t>(junk), nullptr, nullptr, &c, nullptr),
              QLX_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(QLX_TransformWait(reinterpret_cast<qlx_handle_t>(junk), nullptr, nullptr, nullptr, 0),
              QLX_STATUS_INVALID_ARGUMENT);
    // A refused call must not lead to a delivery either.
    EXPECT_EQ(host.DeliveryCount(), 0u);
    EXPECT_EQ(host.allocations.load(), host.deallocations.load());
}

// Three conversions finish in the order 2, 3, 1.
TEST(AsyncDelivery, OrderWhenSlicesFinishOutOfOrder) {
    // The expected list holds the contexts in order of delivery. Ordered handles keep back 2 and 3
    // until 1 has finished; unordered ones hand over each result as it finishes.
    struct Case {
        bool callback, unordered;
        std::vector<uintptr_t> expected;
    };
    const Case cases[] = {{true, false, {1, 2, 3}}, {true, true, {2, 3, 1}}, {false, false, {1, 2, 3}},
                          {false, true, {2, 3, 1}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.callback ? "callback" : "wait") + (k.unordered ? " unordered" : " ordered"));
        AsyncHost host;
        HeldPool pool;
        qlx_handle_t h = host.Create(3, 3, k.callback, k.unordered);
        ASSERT_NE(h, nullptr);
        auto jobs = Jobs(3);
        const qlx_config_s c = Config(&pool);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(Submit(h, *jobs[size_t(i)], c, uintptr_t(i + 1)), QLX_STATUS_OK);
        ASSERT_TRUE(pool.WaitSubmitted(3));
        ASSERT_EQ(pool.Submitted(), 3);  // one slice each
        // Slice 1 belongs to context 2 and slice 2 to context 3, so the first request is now the
        // only one unfinished.
        pool.Run(1);
        pool.Run(2);
        std::vector<uintptr_t> got;
        if (k.callback) {
            EXPECT_EQ(host.DeliveryCount(), k.unordered ? 2u : 0u);
            // The last slice runs on a separate thread, whose id is kept to see which deliveries
            // were made there.
            const std::thread::id last = pool.RunOnOtherThread(0);
            const auto d = host.Deliveries();
            ASSERT_EQ(d.size(), 3u);
            for (size_t i = 0; i < d.size(); ++i) {
                got.push_back(CtxOf(d[i].context));
                EXPECT_EQ(d[i].status, QLX_STATUS_OK);
                // Ordered: the thread that finished task 1 delivers all three.
                const bool on_last = !k.unordered || i == 2;
                // Unordered: contexts 2 and 3 were delivered on the test's thread inside Run, so
                // only the third record, context 1, comes from the other thread.
                EXPECT_EQ(d[i].thread == last, on_last) << i;
                const Job& j = *jobs[CtxOf(d[i].context) - 1];
                // The records handed back must be byte for byte those that were submitted, in both
                // directions.
                EXPECT_EQ(0, std::memcmp(&d[i].target, &j.dst.frame, sizeof(qlx_frame_s)));
                EXPECT_EQ(0, std::memcmp(&d[i].source, &j.src.frame, sizeof(qlx_frame_s)));
            }
        } else {
            qlx_frame_s t{}, s{};
            void* ctx = nullptr;
            if (!k.unordered) {
                // Two results are finished but kept back behind context 1, so a poll finds nothing
                // to collect.
                EXPECT_EQ(QLX_TransformWait(h, &t, &s, &ctx, 0), QLX_STATUS_TIMEOUT);
            }
            auto take = [&] {
                ASSERT_EQ(QLX_TransformWait(h, &t, &s, &ctx, 1000), QLX_STATUS_OK);
                got.push_back(CtxOf(ctx));
                const Job& j = *jobs[CtxOf(ctx) - 1];
                EXPECT_EQ(0, std::memcmp(&t, &j.dst.frame, sizeof t));
                EXPECT_EQ(0, std::memcmp(&s, &j.src.frame, sizeof s));
            };
            // Both finished results can be collected while slice 0 is still held, which shows that
            // they do not wait for context 1.
            if (k.unordered) {
                take();
                take();
            }
            pool.Run(0);
            while (got.size() < 3) take();
            // Three requests give three results; a further poll must not return one of them again.
            EXPECT_EQ(QLX_TransformWait(h, &t, &s, &ctx, 0), QLX_STATUS_TIMEOUT);
        }
        EXPECT_EQ(got, k.expected);
        for (auto& j : jobs) {
            EXPECT_TRUE(SamePlanes(j->src, j->dst));
            EXPECT_TRUE(j->dst.GuardsIntact());
        }
        DestroyAndCheck(h, host);
    }
}

TEST(AsyncDelivery, PassThroughAndFailedTasksInTheirTurn) {
    AsyncHost host;
    HeldPool pool;
    qlx_handle_t h = host.Create(1, 4, true);
    ASSERT_NE(h, nullptr);
    std::vector<Msg> before_failed_delivery;
    host.on_delivery = [&](const Delivery& d) {
        // The messages are copied at the moment of delivery 3. Looking at them after the test
        // could not show that the errors came before the delivery.
        if (CtxOf(d.context) == 3) before_failed_delivery = host.Messages();
    };
    auto jobs = Jobs(3);
    qlx_frame_s bad = jobs[1]->dst.frame;
    bad.pitches[0] = 16;  // too small for 32 BGRA pixels
    const qlx_config_s c = Config(&pool);
    ASSERT_EQ(Submit(h, *jobs[0], c, 1), QLX_STATUS_OK);
    ASSERT_EQ(QLX_TransformAsync(h, nullptr, nullptr, &c, Ctx(2)), QLX_STATUS_OK);
    // The unusable pitch does not fail the submission. The request is accepted, and its status
    // arrives with its delivery, in its turn.
    ASSERT_EQ(QLX_TransformAsync(h, &bad, &jobs[1]->src.frame, &c, Ctx(3)), QLX_STATUS_OK);
    ASSERT_EQ(Submit(h, *jobs[2], c, 4), QLX_STATUS_OK);
    // One instance: the first conversion runs, the others wait.
    ASSERT_TRUE(pool.WaitSubmitted(1));
    EXPECT_EQ(pool.Submitted(), 1);
    EXPECT_EQ(host.DeliveryCount(), 0u);

    // Finishing context 1 also lets out 2 and 3, which were waiting behind it: neither gives the
    // pool a slice. Context 4 then gets the instance and becomes slice 1, not slice 3.
    pool.Run(0);
    auto d = host.Deliveries();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(CtxOf(d[0].context), 1u);
    EXPECT_EQ(d[0].status, QLX_STATUS_OK);
    EXPECT_EQ(CtxOf(d[1].context), 2u);
    EXPECT_EQ(d[1].status, QLX_STATUS_SKIPPED);
    EXPECT_TRUE(IsZero(d[1].target));
    EXPECT_TRUE(IsZero(d[1].source));
    EXPECT_EQ(CtxOf(d[2].context), 3u);
    EXPECT_EQ(d[2].status, QLX_STATUS_INVALID_ARGUMENT);
    // Its messages came before its delivery.
    int errors = 0;
    for (const Msg& m : before_failed_delivery) errors += m.kind == MsgKind::Error;
    // Two errors are expected for the bad frame; the general one looked up next is one of them.
    EXPECT_EQ(errors, 2) << to_string(before_failed_delivery);
    EXPECT_NE(std::find(before_failed_delivery.begin(), before_failed_delivery.end(),
                        E("Frame conversion was interrupted due to invalid input frames or settings.")),
              before_failed_delivery.end());

    ASSERT_TRUE(pool.WaitSubmitted(2));
    pool.Run(1);
    d = host.Deliveries();
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(CtxOf(d[3].context), 4u);
    EXPECT_EQ(d[3].status, QLX_STATUS_OK);
    EXPECT_TRUE(SamePlanes(jobs[0]->src, jobs[0]->dst));
    EXPECT_TRUE(SamePlanes(jobs[2]->src, jobs[2]->dst));
    DestroyAndCheck(h, host);
}

// The one task of the handle first carries a conversion, then a pass-through.
TEST(AsyncDelivery, PassThroughHandsBackZeroedRecords) {
    AsyncHost host;
    HeldPool pool;
    qlx_handle_t h = host.Create(1, 1, false);
    ASSERT_NE(h, nullptr);
    Job j("NV12", 64, 16, 5);
    const qlx_config_s c = Config(&pool);
    ASSERT_EQ(Submit(h, j, c, 1), QLX_STATUS_OK);
    pool.Run(0);
    qlx_frame_s t{}, s{};
    void* ctx = nullptr;
    // The handle has a single task, so this result must be collected before the next submission
    // can be accepted.
    ASSERT_EQ(QLX_TransformWait(h, &t, &s, &ctx, 1000), QLX_STATUS_OK);
    // The records now hold real frames, which gives the zero checks below their meaning: values
    // left from this request would be seen.
    EXPECT_FALSE(IsZero(t));
    ASSERT_EQ(QLX_TransformAsync(h, nullptr, nullptr, &c, Ctx(2)), QLX_STATUS_OK);
    ASSERT_EQ(QLX_TransformWait(h, &t, &s, &ctx, 1000), QLX_STATUS_SKIPPED);
    EXPECT_EQ(CtxOf(ctx), 2u);
    EXPECT_TRUE(IsZero(t));
    EXPECT_TRUE(IsZero(s));
    // The pass-through never reached the pool; the one slice is that of the first conversion.
    EXPECT_EQ(pool.Submitted(), 1);
    QLX_Destroy(h);
}

TEST(AsyncTasks, NoFreeTaskWithoutCallback) {
    AsyncHost host;
    HeldPool pool;
    qlx_handle_t h = host.Create(1, 2, false);
    ASSERT_NE(h, nullptr);
    auto jobs = Jobs(3);
    const qlx_config_s c = Config(&pool);
    EXPECT_EQ(Submit(h, *jobs[0], c, 1), QLX_STATUS_OK);
    EXPECT_EQ(Submit(h, *jobs[1], c, 2), QLX_STATUS_OK);
    EXPECT_EQ(Submit(h, *jobs[2], c, 3), QLX_STATUS_NO_FREE_TASK);
    pool.Run(0);  // delivered, but nobody has collected it
    EXPECT_EQ(Submit(h, *jobs[2], c, 3), QLX_STATUS_NO_FREE_TASK);
    // Collecting the result is what frees the task. The same submission that was refused twice is
    // accepted right after it.
    ExpectResults(h, {1});
    EXPECT_EQ(Submit(h, *jobs[2], c, 3), QLX_STATUS_OK);
    // Finishing context 2 returns the only instance, and context 3 then enters the pool as slice
    // 2.
    pool.Run(1);
    ASSERT_TRUE(pool.WaitSubmitted(3));
    pool.Run(2);
    ExpectResults(h, {2, 3}, &jobs);
    DestroyAndCheck(h, host);
}

TEST(AsyncTasks, FullPoolBlocksOutsideCallbacksOnly) {
    AsyncHost host;
    HeldPool pool;
    qlx_handle_t h = host.Create(1, 1, true);
    ASSERT_NE(h, nullptr);
    auto jobs = Jobs(3);
    const qlx_config_s c = Config(&pool);
    // Plain integers are enough: the first delivery runs inside pool.Run(0) on this thread, and
    // they are read after that call.
    int32_t in_callback_submit = -1, in_callback_wait = -1;
    host.on_delivery = [&](const Delivery& d) {
        if (CtxOf(d.context) != 1) return;
        // The callback's own task is the handle's only one.
        in_callback_submit = Submit(h, *jobs[2], c, 3);
        // Waiting for every task would include the one whose callback is running and could never
        // end, so the call is refused in spite of the infinite timeout.
        in_callback_wait = QLX_TransformWait(h, nullptr, nullptr, nullptr, kInfinite);
    };
    ASSERT_EQ(Submit(h, *jobs[0], c, 1), QLX_STATUS_OK);
    std::atomic<int32_t> second{-1};
    // Needs a thread of its own, because the submission blocks until this thread runs slice 0 and
    // the only task becomes free.
    std::thread t([&] { second = Submit(h, *jobs[1], c, 2); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(second.load(), -1);  // waiting for a free task
    // Delivers context 1. Its task becomes free when the callback has returned, and the blocked
    // submission then goes through.
    pool.Run(0);
    t.join();
    EXPECT_EQ(second.load(), QLX_STATUS_OK);
    EXPECT_EQ(in_callback_submit, QLX_STATUS_NO_FREE_TASK);
    EXPECT_EQ(in_callback_wait, QLX_STATUS_NOT_SUPPORTED);
    ASSERT_TRUE(pool.WaitSubmitted(2));
    pool.Run(1);
    const auto d = host.Deliveries();
    // Two deliveries, not three: context 3 was refused inside the callback and leaves no trace.
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(CtxOf(d[1].context), 2u);
    EXPECT_TRUE(SamePlanes(jobs[1]->src, jobs[1]->dst));
    DestroyAndCheck(h, host);
}

// A task waiting for an instance starts when the instance comes back, with
// no delivery and no wait call in between.
TEST(AsyncTasks, QueuedTaskStartsWhenAnInstanceComesBack) {
    AsyncHost host;
    HeldPool pool;
    qlx_handle_t h = host.Create(1, 2, false);
    ASSERT_NE(h, nullptr);
    auto jobs = Jobs(2);
    const qlx_config_s c = Config(&pool);
    ASSERT_EQ(Submit(h, *jobs[0], c, 1), QLX_STATUS_OK);
    ASSERT_EQ(Submit(h, *jobs[1], c, 2), QLX_STATUS_OK);
    ASSERT_EQ(pool.Submitted(), 1);
    pool.Run(0);
    // Read without waiting: the second conversion must have been started by the time Run(0)
    // returns, although result 1 is still uncollected.
    EXPECT_EQ(pool.Submitted(), 2);
    pool.Run(1);
    ExpectResults(h, {1, 2}, &jobs);
    DestroyAndCheck(h, host);
}

TEST(AsyncWait, Timeouts) {
    AsyncHost host;
    HeldPool pool;
    qlx_handle_t h = host.Create(1, 1, false);
    ASSERT_NE(h, nullptr);
    void* ctx = nullptr;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(QLX_TransformWait(h, nullptr, nullptr, &ctx, 0), QLX_STATUS_TIMEOUT);
    // A timeout of 0 is a poll; the bound leaves some room for scheduling.
    EXPECT_LT(MsSince(t0), 20.0);
    t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(QLX_TransformWait(h, nullptr, nullptr, &ctx, 50), QLX_STATUS_TIMEOUT);
    const double waited = MsSince(t0);
    // The lower bound is strict, since a wait must not give up early. The upper one is loose,
    // because a busy machine may wake the thread late.
    EXPECT_GE(waited, 50.0);
    EXPECT_LT(waited, 1000.0);

    Job j("BGRA", 32, 8, 3);
    const qlx_config_s c = Config(&pool);
    ASSERT_EQ(Submit(h, j, c, 7), QLX_STATUS_OK);
    std::atomic<int32_t> r{-1};
    // The endless wait runs on another thread, as this one has to release the slice that ends it.
    // The context is read only after the join.
    std::thread w([&] { r = QLX_TransformWait(h, nullptr, nullptr, &ctx, kInfinite); });
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    EXPECT_EQ(r.load(), -1);
    pool.Run(0);
    w.join();
    EXPECT_EQ(r.load(), QLX_STATUS_OK);
    EXPECT_EQ(CtxOf(ctx), 7u);
    QLX_Destroy(h);
}

TEST(AsyncWait, CallbackHandleWaitsForEveryTaskWhateverTheTimeout) {
    AsyncHost host;
    HeldPool pool;
    qlx_handle_t h = host.Create(1, 2, true);
    ASSERT_NE(h, nullptr);
    Job j("BGRA", 32, 8, 3);
    const qlx_config_s c = Config(&pool);
    ASSERT_EQ(Submit(h, j, c, 1), QLX_STATUS_OK);
    std::atomic<int32_t> r{-1};
    // The timeout of 0 would be a poll on a handle without a callback. Here the call must still be
    // waiting 50 ms later and return only after the delivery.
    std::thread w([&] { r = QLX_TransformWait(h, nullptr, nullptr, nullptr, 0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(r.load(), -1);
    pool.Run(0);
    w.join();
    EXPECT_EQ(r.load(), QLX_STATUS_OK);
    EXPECT_EQ(host.DeliveryCount(), 1u);
    QLX_Destroy(h);
}

// Two conversions run, two wait for an instance; the slices that run after
// the abort skip their rows and nothing more is delivered.
TEST(AsyncAbort, QueuedAndRunningTasksOnAHostPool) {
    AsyncHost host;
    HeldPool pool;
    qlx_handle_t h = host.Create(2, 4, true);
    ASSERT_NE(h, nullptr);
    std::atomic<bool> aborting{false};
    std::atomic<int> late{0};
    host.on_delivery = [&](const Delivery&) {
        if (aborting) ++late;
    };
    auto jobs = Jobs(4);
    const qlx_config_s c = Config(&pool);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(Submit(h, *jobs[size_t(i)], c, uintptr_t(i + 1)), QLX_STATUS_OK);
    ASSERT_EQ(pool.Submitted(), 2);
    // The abort has to wait for the two slices already in the host's pool, so another thread must
    // run them. The pause gives the abort time to come first; slices run before it would copy
    // their rows and be delivered.
    std::thread releaser([&] {
        while (!aborting) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        pool.RunAll();
    });
    aborting = true;
    QLX_AbortAndDestroy(h);
    releaser.join();
    EXPECT_EQ(host.DeliveryCount(), 0u);
    EXPECT_EQ(late.load(), 0);
    EXPECT_EQ(pool.Submitted(), 2);  // the queued ones never started
    for (auto& j : jobs) {
        // Both the running and the queued jobs must still show the fill from their construction:
        // not a single row was copied.
        GuardedFrame untouched(FC("BGRA"), 32, 8);
        untouched.Fill(0x11);
        EXPECT_TRUE(SamePlanes(untouched, j->dst));
    }
    EXPECT_EQ(host.allocations.load(), host.deallocations.load());
}

TEST(AsyncAbort, TasksInFlightOnTheHandlesOwnPool) {
    // Counted before the handle exists, so that a worker left behind by the abort shows in the
    // comparison at the end.
    const int threads_before = IdleThreadCount();
    AsyncHost host;
    qlx_handle_t h = host.Create(2, 6, true);
    ASSERT_NE(h, nullptr);
    auto jobs = Jobs(6, "BGRA", 640, 480);
    const qlx_config_s c = Config();
    for (int i = 0; i < 6; ++i) ASSERT_EQ(Submit(h, *jobs[size_t(i)], c, uintptr_t(i + 1)), QLX_STATUS_OK);
    // Tasks finish on the handle's own workers while the abort comes in, so
    // some may be delivered before it; that nothing is delivered after it is
    // shown with the held pool above.
    QLX_AbortAndDestroy(h);
    EXPECT_LE(host.DeliveryCount(), 6u);
    EXPECT_EQ(host.allocations.load(), host.deallocations.load());
    EXPECT_EQ(IdleThreadCount(), threads_before);
}

TEST(AsyncDestroy, WithoutCallbackWhileResultsAreUnreadAndATaskIsQueued) {
    AsyncHost host;
    HeldPool pool;
    qlx_handle_t h = host.Create(1, 3, false);
    ASSERT_NE(h, nullptr);
    auto jobs = Jobs(3);
    const qlx_config_s c = Config(&pool);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Submit(h, *jobs[size_t(i)], c, uintptr_t(i + 1)), QLX_STATUS_OK);
    pool.Run(0);  // one result unread, one conversion running, one queued
    ASSERT_EQ(pool.Submitted(), 2);
    // Destroying waits for the running conversion and then for the queued one, so the held slices
    // must be run from elsewhere. The pause lets QLX_Destroy begin first.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        pool.RunAll();
    });
    QLX_Destroy(h);
    releaser.join();
    // Unlike an abort, a plain destroy lets the queued task run: its slice is the third, and all
    // three targets are complete although no result was ever collected.
    EXPECT_EQ(pool.Submitted(), 3);
    for (auto& j : jobs) EXPECT_TRUE(SamePlanes(j->src, j->dst));
    EXPECT_EQ(host.allocations.load(), host.deallocations.load());
}

TEST(AsyncDestroy, WithCallbackDeliversEveryAcceptedTask) {
    AsyncHost host;
    qlx_handle_t h = host.Create(1, 4, true);
    ASSERT_NE(h, nullptr);
    auto jobs = Jobs(4, "NV12", 320, 96);
    const qlx_config_s c = Config();
    for (int i = 0; i < 4; ++i) ASSERT_EQ(Submit(h, *jobs[size_t(i)], c, uintptr_t(i + 1)), QLX_STATUS_OK);
    // No wait comes before this, so the destruction itself has to see all four tasks through to
    // their callbacks before it returns.
    QLX_Destroy(h);
    const auto d = host.Deliveries();
    ASSERT_EQ(d.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(CtxOf(d[i].context), i + 1);
        EXPECT_EQ(d[i].status, QLX_STATUS_OK);
        EXPECT_TRUE(SamePlanes(jobs[i]->src, jobs[i]->dst));
    }
    EXPECT_EQ(host.allocations.load(), host.deallocations.load());
}

// Each task gets twice the pool's threads shared among the instances: a pool
// of 5 threads and 2 instances cut a tall frame into 6 slices.
TEST(AsyncPool, TasksGetTwiceTheThreadsPerInstance) {
    AsyncHost host;
    HeldPool pool(5);
    qlx_handle_t h = host.Create(2, 2, false);
    ASSERT_NE(h, nullptr);
    // With 512 rows the frame is tall enough for the thread count, not the height, to decide the
    // number of slices.
    Job j("BGRA", 64, 512, 9);
    const qlx_config_s c = Config(&pool);
    ASSERT_EQ(Submit(h, j, c, 1), QLX_STATUS_OK);
    // Five threads over two instances make 3 each when rounded up, and twice that is 6. Rounding
    // down would give 4 slices.
    EXPECT_EQ(pool.Submitted(), 6);
    EXPECT_EQ(pool.set_count_calls.load(), 0);  // a host pool is never resized
    pool.RunAll();
    ASSERT_EQ(QLX_TransformWait(h, nullptr, nullptr, nullptr, 1000), QLX_STATUS_OK);
    EXPECT_TRUE(SamePlanes(j.src, j.dst));
    QLX_Destroy(h);
}

// A negative threads count is the automatic count: the handle's own pool
// gets one worker per usable processor.
TEST(AsyncPool, NegativeThreadsCountMeansAutomatic) {
    const int before = IdleThreadCount();
    AsyncHost host;
    qlx_handle_t h = host.Create(1, 2, false);
    ASSERT_NE(h, nullptr);
    Job j("BGRA", 64, 64, 2);
    qlx_config_s c = Config();
    c.threads_count = -5;
    ASSERT_EQ(Submit(h, j, c, 1), QLX_STATUS_OK);
    ASSERT_EQ(QLX_TransformWait(h, nullptr, nullptr, nullptr, 5000), QLX_STATUS_OK);
    EXPECT_TRUE(SamePlanes(j.src, j.dst));
    // The baseline was taken before the handle was created, so the difference is exactly the
    // handle's own workers.
    EXPECT_EQ(IdleThreadCount(), before + int(qlx::qlx_cpu_info.processors));
    // A later positive count resizes the pool.
    c.threads_count = 3;
    // The new count takes effect with this submission. The previous result has been collected, so
    // no work is in flight while the pool changes size.
    ASSERT_EQ(Submit(h, j, c, 2), QLX_STATUS_OK);
    ASSERT_EQ(QLX_TransformWait(h, nullptr, nullptr, nullptr, 5000), QLX_STATUS_OK);
    EXPECT_EQ(IdleThreadCount(), before + 3);
    QLX_Destroy(h);
    EXPECT_EQ(IdleThreadCount(), before);
}

// A configuration naming a host pool while the handle runs its own: the
// switch waits for the earlier tasks to finish, not for their results to be
// collected; the own pool's workers end and later tasks run on the host's.
TEST(AsyncPool, SwitchToAHostPoolWithResultsUnread) {
    const int before = IdleThreadCount();
    AsyncHost host;
    // This pool runs its slices on the submitting thread and adds no workers, so the thread count
    // can fall back exactly to the baseline after the switch.
    CountingPool host_pool(0);
    qlx_handle_t h = host.Create(2, 4, false);
    ASSERT_NE(h, nullptr);
    auto jobs = Jobs(4, "NV12", 256, 64);
    qlx_config_s own = Config();
    own.threads_count = 2;
    ASSERT_EQ(Submit(h, *jobs[0], own, 1), QLX_STATUS_OK);
    ASSERT_EQ(Submit(h, *jobs[1], own, 2), QLX_STATUS_OK);
    EXPECT_EQ(IdleThreadCount(), before + 2);
    const qlx_config_s named = Config(&host_pool);
    // Results 1 and 2 are collected only at the end of the test. If the switch waited for that and
    // not just for the conversions, this call would never return.
    ASSERT_EQ(Submit(h, *jobs[2], named, 3), QLX_STATUS_OK);
    EXPECT_GT(host_pool.submissions.load(), 0);
    EXPECT_EQ(IdleThreadCount(), before);
    const int after_switch = host_pool.submissions.load();
    // This configuration names no pool, which leaves the handle on the host's pool and does not
    // bring its own workers back.
    ASSERT_EQ(Submit(h, *jobs[3], Config(), 4), QLX_STATUS_OK);  // the handle's pool is the host's now
    EXPECT_GT(host_pool.submissions.load(), after_switch);
    ExpectResults(h, {1, 2, 3, 4}, &jobs);
    EXPECT_EQ(host_pool.bad_items.load(), 0);
    DestroyAndCheck(h, host);
}

// The overlay list is copied at submission: the host may change or free it
// while the task waits for an instance.
TEST(AsyncRequest, OverlayListIsCopiedAtSubmission) {
    std::vector<uint8_t> logo(16 * 8, 0x80);
    // The list has two entries, the logo first and the OSD behind it, so a copy has to follow the
    // next pointer and not stop at the head.
    auto make_list = [&] {
        auto* b = new qlx_overlay_config_s{nullptr, OVERLAY_OSD, logo.data(), 8, 4, 16, 8};
        return new qlx_overlay_config_s{b, OVERLAY_LOGO, logo.data(), 2, 2, 16, 8};
    };
    // Changes the second entry only. A copy of the head that still pointed at the host's second
    // entry would be found out by this.
    auto scribble = [](qlx_overlay_config_s* a) {
        a->next->type = 99;
        a->next->width = -1;
    };
    auto free_list = [](qlx_overlay_config_s* a) {
        delete a->next;
        delete a;
    };
    auto not_info = [](const std::vector<Msg>& all) {
        std::vector<Msg> v;
        for (const Msg& m : all)
            if (m.kind != MsgKind::Info) v.push_back(m);
        return v;
    };
    // What the request gives on a synchronous handle, with the list intact
    // and with the list as the host leaves it afterwards.
    auto sync_run = [&](qlx_overlay_config_s* ov, std::vector<Msg>* msgs) {
        RecordingCallbacks rec;
        qlx_handle_t s = QLX_Create(rec.callbacks());
        // Same format, size and seed as the second asynchronous job below, so that status and
        // messages can be compared directly.
        Job j("NV12", 64, 16, 4);
        qlx_config_s c = Config();
        c.overlays = ov;
        const int32_t st = QLX_Transform(s, &j.dst.frame, &j.src.frame, &c);
        *msgs = not_info(rec.messages());
        QLX_Destroy(s);
        return st;
    };
    qlx_overlay_config_s* reference = make_list();
    std::vector<Msg> intact_msgs, scribbled_msgs;
    const int32_t intact_status = sync_run(reference, &intact_msgs);
    scribble(reference);
    sync_run(reference, &scribbled_msgs);
    free_list(reference);
    ASSERT_NE(intact_msgs, scribbled_msgs);  // the test can tell the two apart

    AsyncHost host;
    HeldPool pool;
    qlx_handle_t h = host.Create(1, 2, false);
    ASSERT_NE(h, nullptr);
    Job first("NV12", 64, 16, 1), second("NV12", 64, 16, 4);
    qlx_config_s c = Config(&pool);
    // Takes the only instance and holds it, since its slice is not run yet. The second request is
    // therefore still queued when its list is changed and freed.
    ASSERT_EQ(Submit(h, first, c, 1), QLX_STATUS_OK);
    qlx_overlay_config_s* ov = make_list();
    c.overlays = ov;
    ASSERT_EQ(Submit(h, second, c, 2), QLX_STATUS_OK);  // waits for the instance
    scribble(ov);
    free_list(ov);
    pool.RunAll();
    ASSERT_EQ(QLX_TransformWait(h, nullptr, nullptr, nullptr, 1000), QLX_STATUS_OK);
    void* ctx = nullptr;
    // Whatever the synchronous handle returned for the intact list is expected here as well; the
    // test does not depend on which status that is.
    EXPECT_EQ(QLX_TransformWait(h, nullptr, nullptr, &ctx, 1000), intact_status);
    EXPECT_EQ(CtxOf(ctx), 2u);
    // The first job has no overlays and should add no warning or error, so the remaining messages
    // must be those of the intact list alone.
    EXPECT_EQ(not_info(host.Messages()), intact_msgs) << to_string(host.Messages());
    DestroyAndCheck(h, host);
}

TEST(AsyncRequest, BlackStripesOnRepeatedSubmissions) {
    AsyncHost host;
    qlx_handle_t h = host.Create(1, 2, false);
    ASSERT_NE(h, nullptr);
    const uint32_t W = 64, H = 32, L = 8, T = 8, R = 8, B = 8;
    // The source fills what the stripes leave: 64 - 8 - 8 = 48 pixels by 32 - 8 - 8 = 16 rows.
    GuardedFrame src(FC("BGRA"), W - L - R, H - T - B), dst(FC("BGRA"), W, H);
    src.Randomize(11);
    qlx_config_s c = Config();
    c.black_stripe_left = L;
    c.black_stripe_top = T;
    c.black_stripe_right = R;
    c.black_stripe_bottom = B;
    for (int call = 0; call < 3; ++call) {
        // Filled again for every call; otherwise black stripes and picture from the call before
        // could hide a conversion that wrote nothing.
        dst.Fill(0x77);
        ASSERT_EQ(QLX_TransformAsync(h, &dst.frame, &src.frame, &c, Ctx(call)), QLX_STATUS_OK);
        qlx_frame_s out{};
        ASSERT_EQ(QLX_TransformWait(h, &out, nullptr, nullptr, 5000), QLX_STATUS_OK);
        EXPECT_EQ(out.width, W);
        EXPECT_EQ(out.height, H);
        for (uint32_t y = 0; y < H; ++y) {
            const uint8_t* row = dst.Row(0, int(y));
            for (uint32_t x = 0; x < W; ++x) {
                // The picture covers x from 8 to 55 and y from 8 to 23. Target pixel (8, 8) must
                // equal source pixel (0, 0), and (55, 23) must equal (47, 15).
                const bool inner = x >= L && x < W - R && y >= T && y < H - B;
                const uint8_t* want = inner ? src.Row(0, int(y - T)) + 4 * (x - L) : nullptr;
                // Picture pixels are compared in all four bytes, stripe pixels in blue, green and
                // red; the alpha of the stripes is not looked at.
                if (inner)
                    ASSERT_EQ(0, std::memcmp(row + 4 * x, want, 4)) << call << " " << x << "," << y;
                else
                    for (int b = 0; b < 3; ++b) ASSERT_EQ(row[4 * x + b], 0) << call << " " << x << "," << y;
            }
        }
    }
    // The repeated requests reused the plan: nothing changed between them.
    EXPECT_TRUE(host.Messages().empty()) << to_string(host.Messages());
    QLX_Destroy(h);
}

TEST(AsyncAllocation, SteadyStateAllocatesNothing) {
    AsyncHost host;
    qlx_handle_t h = host.Create(1, 4, false);
    ASSERT_NE(h, nullptr);
    auto jobs = Jobs(4, "NV12", 256, 64);
    const qlx_config_s c = Config();
    auto burst = [&] {
        for (uintptr_t i = 0; i < 4; ++i) {
            // Context 2 is a pass-through among three conversions, so the allocation count covers
            // both kinds of request.
            if (i == 2)
                ASSERT_EQ(QLX_TransformAsync(h, nullptr, nullptr, &c, Ctx(i)), QLX_STATUS_OK);
            else
                ASSERT_EQ(Submit(h, *jobs[i], c, i), QLX_STATUS_OK);
        }
        // All four results are collected before the burst ends. The handle has four tasks, so the
        // next burst would be refused if one stayed unread.
        for (int i = 0; i < 4; ++i) {
            void* ctx = nullptr;
            const int32_t st = QLX_TransformWait(h, nullptr, nullptr, &ctx, 5000);
            ASSERT_EQ(st, CtxOf(ctx) == 2 ? QLX_STATUS_SKIPPED : QLX_STATUS_OK);
        }
    };
    // The first bursts may allocate what the handle then keeps. From here on, 50 bursts of 4
    // requests must not ask the host for a single block.
    for (int i = 0; i < 3; ++i) burst();
    const long warm = host.attempts.load();
    for (int i = 0; i < 50; ++i) burst();
    EXPECT_EQ(host.attempts.load(), warm);
    DestroyAndCheck(h, host);
}

TEST(AsyncAllocation, EveryAllocationFailureIsCleanedUp) {
    // Each round uses a new host that fails its k-th allocation, so the failure moves through
    // creation, submission and conversion one step at a time. The bound ends the loop if the break
    // below is never reached.
    for (long k = 1; k < 400; ++k) {
        AsyncHost host;
        host.fail_at = k;
        // Null is a valid outcome when the failure falls into the creation; then only the
        // allocation counts are checked.
        qlx_handle_t h = host.Create(2, 3, true);
        int32_t st = QLX_STATUS_OK;
        if (h) {
            auto jobs = Jobs(2, "NV12", 256, 64);
            qlx_overlay_config_s ov{};  // copied into the task; the conversion refuses it
            ov.type = OVERLAY_LOGO;
            qlx_config_s c = Config();
            c.threads_count = 2;
            st = Submit(h, *jobs[0], c, 1);
            // Only these two results may come from the submission. An accepted task can still fail
            // later, which is why the bytes are checked just for a delivery with status OK.
            EXPECT_TRUE(st == QLX_STATUS_OK || st == QLX_STATUS_OUT_OF_MEMORY) << k << " " << st;
            c.overlays = &ov;
            const int32_t st2 = Submit(h, *jobs[1], c, 2);
            EXPECT_TRUE(st2 == QLX_STATUS_OK || st2 == QLX_STATUS_OUT_OF_MEMORY) << k << " " << st2;
            // Finishes and delivers what was accepted, so the deliveries read next are complete.
            QLX_Destroy(h);
            for (const Delivery& d : host.Deliveries())
                if (CtxOf(d.context) == 1 && d.status == QLX_STATUS_OK) {
                    EXPECT_TRUE(SamePlanes(jobs[0]->src, jobs[0]->dst));
                }
        }
        EXPECT_EQ(host.allocations.load(), host.deallocations.load()) << "leak with failure at " << k;
        // Fewer than k attempts mean that the failure was never triggered. If a full run makes 30
        // attempts, rounds 1 to 30 each fail one of them and round 31 ends the loop.
        if (h && st == QLX_STATUS_OK && host.attempts < k) break;  // every allocation point was visited
    }
}

// Submission numbers wrap after 2^32: ordering goes on across the wrap.
TEST(AsyncDelivery, OrderAcrossTheSequenceWrap) {
    AsyncHost host;
    HeldPool pool;
    qlx_handle_t h = host.Create(3, 3, true);
    ASSERT_NE(h, nullptr);
    // Set before the first submission. Contexts 1, 2 and 3 get the numbers 0xFFFFFFFE, 0xFFFFFFFF
    // and 0, and contexts 4 and 5 get 1 and 2.
    qlx::qlx_async_start_numbering_at(qlx::qlx_handle_from(h), 0xFFFFFFFEu);
    auto jobs = Jobs(5);
    const qlx_config_s c = Config(&pool);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Submit(h, *jobs[size_t(i)], c, uintptr_t(i + 1)), QLX_STATUS_OK);
    // Context 3, with number 0, finishes first. Ordering by plain size would put it ahead of
    // 0xFFFFFFFE and deliver it now, but it has to wait for contexts 1 and 2.
    pool.Run(2);
    pool.Run(1);
    EXPECT_EQ(host.DeliveryCount(), 0u);
    pool.Run(0);
    EXPECT_EQ(host.DeliveryCount(), 3u);
    for (int i = 3; i < 5; ++i) ASSERT_EQ(Submit(h, *jobs[size_t(i)], c, uintptr_t(i + 1)), QLX_STATUS_OK);
    // Context 5 finishes before context 4 and must be held back, which shows that ordering still
    // works once the numbers are past the wrap.
    pool.Run(4);
    EXPECT_EQ(host.DeliveryCount(), 3u);
    pool.Run(3);
    const auto d = host.Deliveries();
    ASSERT_EQ(d.size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(CtxOf(d[i].context), i + 1);
    QLX_Destroy(h);
}
