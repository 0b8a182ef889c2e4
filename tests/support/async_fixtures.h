// Host-side fixtures for the asynchronous exports: a host thread pool that
// holds submitted slices until the test runs them, in any order and on any
// thread, and a host whose callbacks (allocation, messages, completion) may
// be called from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qlx.h"
#include "support/host_fixtures.h"
#include "support/recording_callbacks.h"

namespace qlx_test {

// Keeps every submitted item until the test runs it.  Items are numbered in
// submission order from 0.
class HeldPool : public IThreadPool {
public:
    explicit HeldPool(int reported_threads = 4) : threads_(reported_threads) {}
    int32_t TakeAffinityError() override { return 0; }
    void Submit(const ThreadTaskItem* item) override;
    int32_t SetThreadCount(int32_t) override {
        set_count_calls.fetch_add(1);
        return QLX_STATUS_OK;
    }
    int32_t GetThreadCount() override { return threads_; }
    int32_t Reserved() override { return 0; }

    int Submitted() const;
    // Waits until `count` items have come in all; false after `timeout_ms`.
    bool WaitSubmitted(int count, int timeout_ms = 5000) const;
    // Runs item `index` on the calling thread (waiting for it to come).
    void Run(int index);
    // Runs item `index` on a new thread and joins it; returns that thread's id.
    std::thread::id RunOnOtherThread(int index);
    // Runs every held item in submission order on the calling thread; items
    // that come later run at once on the submitting thread.
    void RunAll();

    std::atomic<int> set_count_calls{0};

private:
    const int threads_;
    mutable std::mutex m_;
    mutable std::condition_variable cv_;
    std::vector<ThreadTaskItem> items_;
    std::vector<bool> ran_;
    bool holding_ = true;
};

// What the completion callback saw.
struct Delivery {
    void* context;
    int32_t status;
    std::thread::id thread;
    qlx_frame_s target;
    qlx_frame_s source;
};

// A host whose callbacks record allocations, messages and deliveries, safe
// from any thread.  Every callback's user data is this object.
class AsyncHost : public RecordingCallbacks {
public:
    AsyncHost() = default;

    // A threading record for an asynchronous handle.
    static qlx_threading_s Threading(uint16_t instances, uint16_t depth, bool unordered = false);
    // An asynchronous handle of this host, with or without the completion
    // callback.
    qlx_handle_t Create(uint16_t instances, uint16_t depth, bool with_callback, bool unordered = false);

    std::vector<Delivery> Deliveries() const;
    size_t DeliveryCount() const;
    bool WaitDeliveries(size_t count, int timeout_ms = 5000) const;
    // Called inside the completion callback after the delivery is recorded,
    // without the host's lock.
    std::function<void(const Delivery&)> on_delivery;

private:
    static void on_completion(void* user, qlx_frame_s* target, qlx_frame_s* source, void* context, int32_t status);

    mutable std::mutex m_;
    mutable std::condition_variable cv_;
    std::vector<Delivery> deliveries_;
};

// Compares every row of every plane of two frames of one FOURCC.
bool SamePlanes(const GuardedFrame& a, const GuardedFrame& b);

inline uint32_t FC(const char* s) { return QLX_FOURCC(s[0], s[1], s[2], s[3]); }

// A configuration that every check accepts, running on `pool` when given.
inline qlx_config_s Config(IThreadPool* pool = nullptr) {
    qlx_config_s c{};
    c.reference_white_custom = 48.0f;
    c.thread_pool = pool;
    return c;
}

// Contexts are small numbers.
inline void* Ctx(uintptr_t v) { return reinterpret_cast<void*>(v); }
inline uintptr_t CtxOf(void* p) { return reinterpret_cast<uintptr_t>(p); }

}  // namespace qlx_test
