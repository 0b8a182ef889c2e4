// Asynchronous conversion under load: a completion callback that submits the
// next request, several host threads submitting identity copies of random
// formats and sizes, and several threads collecting results.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "qlx.h"
#include "support/async_fixtures.h"

using namespace qlx_test;

namespace {

// Drives one asynchronous handle per test with far more requests than it has tasks. Each request
// carries its own number in the context pointer, and the receiving side turns that number back
// into the frames, slots and counters it belongs to. Completion comes either through the host's
// callback or through QLX_TransformWait, depending on how the handle was created. The tests let
// the work finish, destroy the handle and then read the tallies, so nothing can still be changing
// them. Host allocations and deallocations must match once the handle is gone.
int Errors(const std::vector<Msg>& msgs) {
    int n = 0;
    for (const Msg& m : msgs) n += m.kind == MsgKind::Error;
    return n;
}

}  // namespace

// Each delivery submits the next request from inside the callback, a
// thousand times in a row.
TEST(AsyncThreads, CallbackSubmitsTheNextRequest) {
    constexpr uintptr_t kCount = 1000;
    AsyncHost host;
    // One instance and two tasks. The task being delivered stays taken while its callback runs, so
    // the submission made inside the callback needs the second one; with a depth of 1 the chain
    // would stop at its first link.
    qlx_handle_t h = host.Create(1, 2, true);
    ASSERT_NE(h, nullptr);
    GuardedFrame src(FC("NV12"), 128, 64), dst(FC("NV12"), 128, 64);
    src.Randomize(3);
    const qlx_config_s c = Config();
    CountingPool other(0);
    std::atomic<int> failures{0};
    std::atomic<int32_t> switch_status{-1};
    host.on_delivery = [&](const Delivery& d) {
        const uintptr_t n = CtxOf(d.context);
        if (d.status != QLX_STATUS_OK) ++failures;
        // Tried once, halfway through the chain at delivery 500. The request is refused, so its
        // context 0 must never show up among the deliveries checked below.
        if (n == kCount / 2) {
            // A pool switch would wait for the callback's own task.
            const qlx_config_s named = Config(&other);
            switch_status = QLX_TransformAsync(h, &dst.frame, &src.frame, &named, Ctx(0));
        }
        // Contexts run from 1 to 1000: delivery 999 submits number 1000, and delivery 1000 submits
        // nothing, which ends the chain. At most one conversion is outstanding, so all of them can
        // share one pair of frames.
        if (n < kCount && QLX_TransformAsync(h, &dst.frame, &src.frame, &c, Ctx(n + 1)) != QLX_STATUS_OK) ++failures;
    };
    ASSERT_EQ(QLX_TransformAsync(h, &dst.frame, &src.frame, &c, Ctx(1)), QLX_STATUS_OK);
    ASSERT_TRUE(host.WaitDeliveries(kCount, 120000)) << host.DeliveryCount();
    QLX_Destroy(h);
    const auto d = host.Deliveries();
    ASSERT_EQ(d.size(), kCount);
    for (size_t i = 0; i < d.size(); ++i) ASSERT_EQ(CtxOf(d[i].context), i + 1);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(switch_status.load(), QLX_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(other.submissions.load(), 0);
    EXPECT_TRUE(SamePlanes(src, dst));
    EXPECT_EQ(host.allocations.load(), host.deallocations.load());
}

// Four host threads submit identity copies of random formats and sizes;
// every request is delivered once, in each thread's order, with its bytes.
TEST(AsyncThreads, FourSubmittersOrderedDelivery) {
    // Each thread keeps up to 3 requests in flight, so 4 threads can want 12 tasks while the
    // handle has 8. Submissions therefore also meet a full handle and have to wait.
    constexpr int kThreads = 4, kPerThread = 500, kSlots = 3;
    static const char* const kFormats[] = {"BGRA", "NV12", "YUY2", "I420", "v210", "P010", "GRAY", "Y410"};
    static const uint32_t kWidths[] = {48, 96, 144};
    static const uint32_t kHeights[] = {8, 16, 32, 48};

    // While busy is set the frames belong to the request in flight; the submitter may replace them
    // only after the delivery has cleared it. The submitter's mutex guards the flag.
    struct Slot {
        std::unique_ptr<GuardedFrame> src, dst;
        bool busy = false;
    };
    struct Submitter {
        std::mutex m;
        std::condition_variable cv;
        Slot slots[kSlots];
        int next_expected = 0;
        int out_of_order = 0;
        int wrong = 0;
    };
    std::vector<Submitter> subs(kThreads);
    std::vector<std::atomic<int>> seen(kThreads * kPerThread);

    AsyncHost host;
    qlx_handle_t h = host.Create(3, 8, true);
    ASSERT_NE(h, nullptr);
    host.on_delivery = [&](const Delivery& d) {
        const uintptr_t v = CtxOf(d.context);
        // The thread number sits above the low 16 bits and the request index in them: 0x20007 is
        // request 7 of thread 2, counted in seen[2 * 500 + 7] = seen[1007].
        const int t = int(v >> 16), i = int(v & 0xFFFF);
        ++seen[size_t(t * kPerThread + i)];
        Submitter& s = subs[size_t(t)];
        std::lock_guard<std::mutex> l(s.m);
        if (i != s.next_expected) ++s.out_of_order;
        // Following the index that did arrive, instead of counting up by one, makes a single lost
        // request count as one error and not as an error for each later request.
        s.next_expected = i + 1;
        Slot& slot = s.slots[i % kSlots];
        // The bytes are compared before busy is cleared, because the submitter destroys and
        // replaces both frames as soon as it sees the slot free.
        if (d.status != QLX_STATUS_OK || !SamePlanes(*slot.src, *slot.dst) || !slot.dst->GuardsIntact()) ++s.wrong;
        slot.busy = false;
        s.cv.notify_all();
    };

    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::mt19937 rng(uint32_t(1234 + t));
            Submitter& s = subs[size_t(t)];
            const qlx_config_s c = Config();
            for (int i = 0; i < kPerThread; ++i) {
                Slot& slot = s.slots[i % kSlots];
                {
                    std::unique_lock<std::mutex> l(s.m);
                    // Slot i % 3 was last used by request i - 3, so this waits for that delivery.
                    // The lock ends with this block, before the submission: that call can wait for
                    // a free task, and the callback that frees one needs the same mutex.
                    s.cv.wait(l, [&] { return !slot.busy; });
                    const char* fc = kFormats[rng() % 8];
                    const uint32_t w = kWidths[rng() % 3], hgt = kHeights[rng() % 4];
                    slot.src = std::make_unique<GuardedFrame>(FC(fc), w, hgt);
                    slot.dst = std::make_unique<GuardedFrame>(FC(fc), w, hgt);
                    slot.src->Randomize(rng());
                    slot.dst->Fill(0);
                    slot.busy = true;
                }
                const uintptr_t ctx = (uintptr_t(t) << 16) | uintptr_t(i);
                // No retry is needed, since a handle with a callback waits for a free task by
                // itself. A refused request gets no delivery, so the slot is released here;
                // otherwise this thread would wait for it forever three requests later.
                if (QLX_TransformAsync(h, &slot.dst->frame, &slot.src->frame, &c, Ctx(ctx)) != QLX_STATUS_OK) {
                    ++refused;
                    std::lock_guard<std::mutex> l(s.m);
                    slot.busy = false;
                }
            }
        });
    for (auto& th : threads) th.join();
    ASSERT_TRUE(host.WaitDeliveries(size_t(kThreads * kPerThread), 120000)) << host.DeliveryCount();
    QLX_Destroy(h);

    EXPECT_EQ(refused.load(), 0);
    for (size_t k = 0; k < seen.size(); ++k) ASSERT_EQ(seen[k].load(), 1) << "context " << k;
    for (Submitter& s : subs) {
        EXPECT_EQ(s.out_of_order, 0);
        EXPECT_EQ(s.wrong, 0);
        EXPECT_EQ(s.next_expected, kPerThread);
    }
    EXPECT_EQ(Errors(host.Messages()), 0) << to_string(host.Messages());
    EXPECT_EQ(host.allocations.load(), host.deallocations.load());
}

// Without a callback: two threads submit (retrying while no task is free)
// and two threads collect; every result is taken exactly once and its bytes
// are right.
TEST(AsyncThreads, ConcurrentSubmittersAndCollectors) {
    constexpr int kSubmitters = 2, kPerThread = 300, kTotal = kSubmitters * kPerThread;
    AsyncHost host;
    qlx_handle_t h = host.Create(2, 4, false);
    ASSERT_NE(h, nullptr);
    std::vector<std::unique_ptr<GuardedFrame>> src, dst;
    for (int k = 0; k < kTotal; ++k) {
        src.push_back(std::make_unique<GuardedFrame>(FC("YUY2"), 64, 16));
        dst.push_back(std::make_unique<GuardedFrame>(FC("YUY2"), 64, 16));
        src.back()->Randomize(uint32_t(k));
        dst.back()->Fill(0);
    }
    std::vector<std::atomic<int>> taken(kTotal);
    std::atomic<int> collected{0}, wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kSubmitters; ++t)
        threads.emplace_back([&, t] {
            const qlx_config_s c = Config();
            for (int i = 0; i < kPerThread; ++i) {
                const int k = t * kPerThread + i;
                int32_t st;
                // A task stays taken until its result is collected, and without a callback a full
                // handle refuses instead of waiting. The collectors must therefore run alongside
                // the submitters: 600 requests share 4 tasks.
                while ((st = QLX_TransformAsync(h, &dst[size_t(k)]->frame, &src[size_t(k)]->frame, &c,
                                                Ctx(uintptr_t(k)))) == QLX_STATUS_NO_FREE_TASK)
                    std::this_thread::yield();
                if (st != QLX_STATUS_OK) ++wrong;
            }
        });
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&] {
            while (collected.load() < kTotal) {
                void* ctx = nullptr;
                qlx_frame_s out{};
                // The short timeout lets a collector look at the total again. With an endless
                // wait, the one that did not get the last result would never return.
                const int32_t st = QLX_TransformWait(h, &out, nullptr, &ctx, 5);
                if (st == QLX_STATUS_TIMEOUT) continue;
                const size_t k = size_t(CtxOf(ctx));
                // The range test comes before k is used as an index. The plane pointer shows that
                // the returned frame record belongs to the same request as the context.
                if (st != QLX_STATUS_OK || k >= size_t(kTotal) || out.planes[0] != dst[k]->frame.planes[0] ||
                    !SamePlanes(*src[k], *dst[k]))
                    ++wrong;
                else
                    ++taken[k];
                // Wrong results are counted too, so that the loops still reach the total and end.
                ++collected;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(QLX_TransformWait(h, nullptr, nullptr, nullptr, 0), QLX_STATUS_TIMEOUT);
    QLX_Destroy(h);
    EXPECT_EQ(wrong.load(), 0);
    for (int k = 0; k < kTotal; ++k) ASSERT_EQ(taken[size_t(k)].load(), 1) << k;
    EXPECT_EQ(host.allocations.load(), host.deallocations.load());
}
