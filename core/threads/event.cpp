#include "core/threads/event.h"

#include <chrono>

#include "core/threads/spin.h"

namespace qlx {

qlx_event_t* qlx_create_event(const CExtAllocator& allocator) noexcept {
    void* p = allocator.Alloc(sizeof(qlx_event_t));
    if (!p) return nullptr;
    return ::new (p) qlx_event_t();
}

void qlx_destroy_event(const CExtAllocator& allocator, qlx_event_t* event) noexcept {
    if (!event) return;
    event->~qlx_event_t();
    allocator.Free(event);
}

void qlx_set_event(qlx_event_t* event) noexcept {
    // The waiter may destroy the event as soon as its wait returns, so the
    // notification is made while the mutex is still held: once the waiter can
    // see the flag, this thread no longer touches the condition variable.
    std::lock_guard<std::mutex> lock(event->mutex);
    event->signalled.store(true, std::memory_order_relaxed);
    event->cond.notify_one();
}

void qlx_reset_event(qlx_event_t* event) noexcept {
    std::lock_guard<std::mutex> lock(event->mutex);
    event->signalled.store(false, std::memory_order_relaxed);
}

bool qlx_wait_event(qlx_event_t* event, uint32_t timeout_ms) noexcept {
    auto is_set = [event] { return event->signalled.load(std::memory_order_relaxed); };
    // The signal is consumed under the mutex, which also orders the memory;
    // the spin only saves going to sleep when the set is about to come.
    if (timeout_ms != 0) qlx_spin_until(is_set, qlx_spin_deadline());
    std::unique_lock<std::mutex> lock(event->mutex);
    if (timeout_ms == QLX_WAIT_INFINITE) {
        event->cond.wait(lock, is_set);
    } else if (!event->cond.wait_for(lock, std::chrono::milliseconds(timeout_ms), is_set)) {
        return false;
    }
    event->signalled.store(false, std::memory_order_relaxed);
    return true;
}

qlx_event_t** qlx_create_events(const CExtAllocator& allocator, int32_t count) noexcept {
    if (count <= 0) return nullptr;
    auto** events = static_cast<qlx_event_t**>(
        qlx_aligned_alloc(allocator, size_t(count) * sizeof(qlx_event_t*), 16));
    if (!events) return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        events[i] = qlx_create_event(allocator);
        if (!events[i]) {
            qlx_destroy_events(allocator, events, i);
            return nullptr;
        }
    }
    return events;
}

void qlx_destroy_events(const CExtAllocator& allocator, qlx_event_t** events, int32_t count) noexcept {
    if (!events) return;
    for (int32_t i = 0; i < count; ++i) qlx_destroy_event(allocator, events[i]);
    qlx_aligned_free(allocator, events);
}

void qlx_wait_events(qlx_event_t* const* events, int32_t count) noexcept {
    for (int32_t i = 0; i < count; ++i) qlx_wait_event(events[i], QLX_WAIT_INFINITE);
}

}  // namespace qlx
