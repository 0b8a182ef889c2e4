// Completion events: auto-reset, unnamed, created clear.
//
// qlx_set_event releases exactly one waiter, or, when nobody waits, leaves
// the event signalled until the next wait consumes it; several sets before a
// wait count once.  A set and the wait it releases order memory like a
// release store and an acquire load, so whatever the setting thread wrote
// before the set is visible to the thread the wait returns on.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "core/memory.h"

namespace qlx {

// Timeout value that waits without limit.
constexpr uint32_t QLX_WAIT_INFINITE = 0xFFFFFFFFu;

struct qlx_event_t {
    std::mutex mutex;
    std::condition_variable cond;
    // Written under `mutex`; waiters may peek at it without the lock.
    std::atomic<bool> signalled{false};
};

// One event through the host allocator; NULL when the allocation fails.
qlx_event_t* qlx_create_event(const CExtAllocator& allocator) noexcept;
// Gives an event back; NULL does nothing.  Nobody may wait on it any more.
void qlx_destroy_event(const CExtAllocator& allocator, qlx_event_t* event) noexcept;

void qlx_set_event(qlx_event_t* event) noexcept;
void qlx_reset_event(qlx_event_t* event) noexcept;
// Waits until the event is signalled and clears it (true), or until
// `timeout_ms` milliseconds have passed (false).  0 only polls;
// QLX_WAIT_INFINITE waits without limit.
bool qlx_wait_event(qlx_event_t* event, uint32_t timeout_ms) noexcept;

// An aligned block of `count` events, all clear.  NULL when `count` is not
// positive or anything fails; a failure gives back whatever was made.
qlx_event_t** qlx_create_events(const CExtAllocator& allocator, int32_t count) noexcept;
// Destroys every non-NULL event of the array, then the array; NULL does
// nothing.
void qlx_destroy_events(const CExtAllocator& allocator, qlx_event_t** events, int32_t count) noexcept;
// Waits without time limit for each event in array order.
void qlx_wait_events(qlx_event_t* const* events, int32_t count) noexcept;

}  // namespace qlx
