/*
 * Checks the event's rules on a single thread, with a counting heap behind the allocator. A wait
 * with timeout 0 serves as a probe of the state, but a successful probe also clears the event, so
 * the order of the calls matters. The heap's live count must return to zero after each creation
 * and destruction, including creations that fail halfway.
 */
#include "core/threads/event.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/core/threads/test_helpers.h"

namespace {

using qlx::qlx_event_t;

TEST(Event, AutoResetSemantics) {
    qlx_test::CountingHeap heap;
    qlx::CExtAllocator a = heap.Allocator();
    qlx_event_t* e = qlx::qlx_create_event(a);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(heap.live.load(), 1);

    EXPECT_FALSE(qlx::qlx_wait_event(e, 0)) << "created clear";
    qlx::qlx_set_event(e);
    EXPECT_TRUE(qlx::qlx_wait_event(e, 0)) << "a set before the wait stays signalled";
    EXPECT_FALSE(qlx::qlx_wait_event(e, 0)) << "the wait consumed it";

    qlx::qlx_set_event(e);
    qlx::qlx_set_event(e);
    // An infinite wait cannot hang here, because the event is already signalled.
    EXPECT_TRUE(qlx::qlx_wait_event(e, qlx::QLX_WAIT_INFINITE));
    EXPECT_FALSE(qlx::qlx_wait_event(e, 0)) << "two sets without a waiter count once";

    qlx::qlx_set_event(e);
    qlx::qlx_reset_event(e);
    EXPECT_FALSE(qlx::qlx_wait_event(e, 0)) << "reset clears";

    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(qlx::qlx_wait_event(e, 30));
    // Checks only the lower bound; a loaded machine may return much later.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(30));

    qlx::qlx_destroy_event(a, e);
    // Destroying null must be accepted and leave the live count as it is.
    qlx::qlx_destroy_event(a, nullptr);
    EXPECT_EQ(heap.live.load(), 0);
}

TEST(Event, ArraysComeFromTheHostAndFailCleanly) {
    qlx_test::CountingHeap heap;
    qlx::CExtAllocator a = heap.Allocator();
    qlx_event_t** events = qlx::qlx_create_events(a, 5);
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(heap.calls.load(), 6);  // the array and five events
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(qlx::qlx_wait_event(events[i], 0));
        qlx::qlx_set_event(events[i]);
    }
    // All five are set beforehand, so this returns without another thread. The probes below show
    // that it consumed every one of them.
    qlx::qlx_wait_events(events, 5);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(qlx::qlx_wait_event(events[i], 0));
    qlx::qlx_destroy_events(a, events, 5);
    EXPECT_EQ(heap.live.load(), 0);

    // Every allocation that can fail makes the whole creation fail and leaves
    // nothing behind.
    for (int fail = 1; fail <= 6; ++fail) {
        qlx_test::CountingHeap failing;
        failing.fail_at = fail;
        EXPECT_EQ(qlx::qlx_create_events(failing.Allocator(), 5), nullptr) << fail;
        EXPECT_EQ(failing.live.load(), 0) << fail;
    }

    EXPECT_EQ(qlx::qlx_create_events(a, 0), nullptr);
    // Holes are allowed when an array is given back.
    events = qlx::qlx_create_events(a, 2);
    ASSERT_NE(events, nullptr);
    qlx::qlx_destroy_event(a, events[1]);
    // The entry is cleared so that destroying the array does not release the same event twice.
    events[1] = nullptr;
    qlx::qlx_destroy_events(a, events, 2);
    qlx::qlx_destroy_events(a, nullptr, 3);
    EXPECT_EQ(heap.live.load(), 0);
}

}  // namespace
