/*
 * Exercises the event across real threads. The first test checks that one set wakes exactly one of
 * several blocked waiters; the second passes a plain buffer back and forth between two threads,
 * with one event for each direction.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/threads/event.h"

namespace {

using namespace std::chrono_literals;

TEST(EventThreads, EachSetReleasesOneWaiter) {
    qlx::CExtAllocator a;
    qlx::qlx_event_t* e = qlx::qlx_create_event(a);
    ASSERT_NE(e, nullptr);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            qlx::qlx_wait_event(e, qlx::QLX_WAIT_INFINITE);
            ++released;
        });
    std::this_thread::sleep_for(50ms);  // let them block
    EXPECT_EQ(released.load(), 0);
    for (int k = 1; k <= 3; ++k) {
        // The next set comes only after the previous one was consumed, since sets that pile up
        // without a waiter count once.
        qlx::qlx_set_event(e);
        auto until = std::chrono::steady_clock::now() + 5s;
        while (released.load() < k && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        std::this_thread::sleep_for(30ms);  // a second release would show now
        EXPECT_EQ(released.load(), k);
    }
    // Joining comes before destroying, because the waiters use the event until they return.
    for (auto& t : waiters) t.join();
    EXPECT_FALSE(qlx::qlx_wait_event(e, 0)) << "every set was consumed by a waiter";
    qlx::qlx_destroy_event(a, e);
}

TEST(EventThreads, SetPublishesWritesAndEndsTimedWaits) {
    qlx::CExtAllocator a;
    qlx::qlx_event_t** events = qlx::qlx_create_events(a, 2);
    ASSERT_NE(events, nullptr);
    std::vector<int> data(1000, 0);  // plain memory, ordered only by the event
    std::thread writer([&] {
        for (int round = 1; round <= 200; ++round) {
            for (int& v : data) v = round;
            qlx::qlx_set_event(events[0]);
            // The timeout lets the writer leave if the reader stalls, so the join below still
            // ends.
            if (!qlx::qlx_wait_event(events[1], 10000)) return;
        }
    });
    int late = 0, stale = 0;
    for (int round = 1; round <= 200; ++round) {
        if (!qlx::qlx_wait_event(events[0], 10000)) ++late;
        // Read only between the two events, while the writer is waiting. Any element from another
        // round counts as stale.
        for (int v : data) stale += v != round;
        qlx::qlx_set_event(events[1]);
    }
    writer.join();
    EXPECT_EQ(late, 0);
    EXPECT_EQ(stale, 0);
    qlx::qlx_destroy_events(a, events, 2);
}

}  // namespace
