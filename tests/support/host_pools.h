// Host thread pools of the kinds hosts commonly write, whose Submit may wait:
// one that hands each item to an idle worker and waits until the worker has
// taken it, and one with a bounded queue whose Submit blocks while the queue
// is full.  And a watchdog that ends the process with a message instead of
// letting a test hang.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qlx.h"

namespace qlx_test {

// Runs items on `workers` threads.  With `capacity` 0 Submit hands the item
// to an idle worker and returns once that worker has taken it (a hand-off);
// otherwise items wait in a queue of `capacity` entries and Submit blocks
// while it is full.
class WaitingPool : public IThreadPool {
public:
    WaitingPool(int workers, int capacity);
    ~WaitingPool() override;
    int32_t TakeAffinityError() override { return 0; }
    void Submit(const ThreadTaskItem* item) override;
    int32_t SetThreadCount(int32_t) override { return QLX_STATUS_OK; }
    int32_t GetThreadCount() override { return int32_t(workers_.size()); }
    int32_t Reserved() override { return 0; }

private:
    void Work();

    const size_t capacity_;
    std::mutex m_;
    std::condition_variable taken_;  // Submit waits for room or for a taker
    std::condition_variable ready_;  // workers wait for items
    std::deque<ThreadTaskItem> queue_;
    int idle_ = 0;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

// Ends the process with `what` when it is not disarmed within `seconds`:
// a deadlock fails the run instead of hanging it.
class Watchdog {
public:
    Watchdog(std::string what, int seconds);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::string what_;
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace qlx_test
