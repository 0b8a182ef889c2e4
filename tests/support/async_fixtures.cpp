/*
 * Keeps submitted items back until a test releases them, and collects what completion callbacks
 * report. Submit stores an item and its run flag under the pool's mutex; Run and RunAll set that
 * flag under the same mutex and call the item after unlocking, so an item may itself submit more
 * work. on_completion appends to the host's delivery list under a separate lock, and the waiting
 * functions sleep until a count is reached.
 */
#include "support/async_fixtures.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qlx_test {

// ---- HeldPool ------------------------------------------------------------------

void HeldPool::Submit(const ThreadTaskItem* item) {
    {
        std::lock_guard<std::mutex> l(m_);
        items_.push_back(*item);
        // The flag starts true once holding has ended, because the submitter runs the item below
        // and Run must not repeat it.
        ran_.push_back(!holding_);
        cv_.notify_all();
        if (holding_) return;
    }
    item->fn(item->arg);
}

int HeldPool::Submitted() const {
    std::lock_guard<std::mutex> l(m_);
    return int(items_.size());
}

bool HeldPool::WaitSubmitted(int count, int timeout_ms) const {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, std::chrono::milliseconds(timeout_ms), [&] { return int(items_.size()) >= count; });
}

void HeldPool::Run(int index) {
    ThreadTaskItem it;
    {
        std::unique_lock<std::mutex> l(m_);
        if (!cv_.wait_for(l, std::chrono::seconds(10), [&] { return int(items_.size()) > index; })) std::abort();
        if (ran_[size_t(index)]) std::abort();  // every item runs once
        // Set before the lock is dropped, so of two threads asking for one index the second
        // aborts.
        ran_[size_t(index)] = true;
        // Copied because a later Submit may reallocate items_ once the lock is released.
        it = items_[size_t(index)];
    }
    it.fn(it.arg);
}

std::thread::id HeldPool::RunOnOtherThread(int index) {
    std::thread::id id;
    std::thread t([&] {
        id = std::this_thread::get_id();
        Run(index);
    });
    t.join();
    return id;
}

void HeldPool::RunAll() {
    std::vector<ThreadTaskItem> run;
    {
        std::lock_guard<std::mutex> l(m_);
        // Cleared in the same locked section that collects the items: a concurrent Submit lands
        // either in this batch or on its own thread, never in neither.
        holding_ = false;
        for (size_t i = 0; i < items_.size(); ++i)
            if (!ran_[i]) {
                ran_[i] = true;
                run.push_back(items_[i]);
            }
    }
    for (const ThreadTaskItem& it : run) it.fn(it.arg);
}

// ---- AsyncHost -----------------------------------------------------------------

qlx_threading_s AsyncHost::Threading(uint16_t instances, uint16_t depth, bool unordered) {
    qlx_threading_s t{};
    t.instance_count = instances;
    t.queue_depth = depth;
    t.async_mode = 1;
    t.unordered_output = unordered ? 1 : 0;
    return t;
}

qlx_handle_t AsyncHost::Create(uint16_t instances, uint16_t depth, bool with_callback, bool unordered) {
    qlx_async_callbacks_s acb{};
    acb.completion = on_completion;
    const qlx_threading_s t = Threading(instances, depth, unordered);
    return QLX_CreateEx(callbacks(), with_callback ? &acb : nullptr, &t);
}

// The user data of every callback is the recording base of this host.
void AsyncHost::on_completion(void* user, qlx_frame_s* target, qlx_frame_s* source, void* context, int32_t status) {
    // Cast through the base first, since the pointer was made from it and the base need not sit at
    // offset 0.
    auto* h = static_cast<AsyncHost*>(static_cast<RecordingCallbacks*>(user));
    Delivery d{context, status, std::this_thread::get_id(), {}, {}};
    if (target) d.target = *target;
    if (source) d.source = *source;
    {
        std::lock_guard<std::mutex> l(h->m_);
        h->deliveries_.push_back(d);
        h->cv_.notify_all();
    }
    // Waiters are already awake here, so WaitDeliveries can return before this hook has finished.
    if (h->on_delivery) h->on_delivery(d);
}

std::vector<Delivery> AsyncHost::Deliveries() const {
    std::lock_guard<std::mutex> l(m_);
    return deliveries_;
}

size_t AsyncHost::DeliveryCount() const {
    std::lock_guard<std::mutex> l(m_);
    return deliveries_.size();
}

bool AsyncHost::WaitDeliveries(size_t count, int timeout_ms) const {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, std::chrono::milliseconds(timeout_ms), [&] { return deliveries_.size() >= count; });
}

bool SamePlanes(const GuardedFrame& a, const GuardedFrame& b) {
    if (a.Planes() != b.Planes()) return false;
    // Row counts and lengths come from `a`, so both frames need the same dimensions; padding is
    // not compared.
    for (int p = 0; p < a.Planes(); ++p)
        for (int y = 0; y < a.Rows(p); ++y)
            if (std::memcmp(a.Row(p, y), b.Row(p, y), size_t(a.RowBytes(p))) != 0) return false;
    return true;
}

}  // namespace qlx_test
