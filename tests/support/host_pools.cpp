/*
 * Runs items on worker threads behind a Submit that may block, and ends the process when a guarded
 * scope overruns its time. In the pool, Submit and Work share one mutex, queue and idle count:
 * ready_ wakes workers, while taken_ wakes submitters when a worker turns idle or removes an item.
 * Items run with the mutex released.
 */
#include "support/host_pools.h"

#include <cstdio>
#include <cstdlib>

namespace qlx_test {

WaitingPool::WaitingPool(int workers, int capacity) : capacity_(size_t(capacity)) {
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

WaitingPool::~WaitingPool() {
    {
        std::lock_guard<std::mutex> l(m_);
        stop_ = true;
    }
    ready_.notify_all();
    for (auto& t : workers_) t.join();
}

void WaitingPool::Submit(const ThreadTaskItem* item) {
    std::unique_lock<std::mutex> l(m_);
    if (capacity_ == 0) {
        // One offer at a time, to an idle worker, until it is taken.
        taken_.wait(l, [this] { return queue_.empty() && idle_ > 0; });
        queue_.push_back(*item);
        ready_.notify_one();
        taken_.wait(l, [this] { return queue_.empty(); });
        taken_.notify_all();  // the next offer may go ahead
    } else {
        taken_.wait(l, [this] { return queue_.size() < capacity_; });
        queue_.push_back(*item);
        ready_.notify_one();
    }
}

void WaitingPool::Work() {
    std::unique_lock<std::mutex> l(m_);
    for (;;) {
        ++idle_;
        taken_.notify_all();
        ready_.wait(l, [this] { return stop_ || !queue_.empty(); });
        --idle_;
        // An empty queue ends the wait only after stop_, so items still queued at destruction are
        // run before the workers leave.
        if (queue_.empty()) return;
        const ThreadTaskItem it = queue_.front();
        queue_.pop_front();
        taken_.notify_all();
        l.unlock();
        it.fn(it.arg);
        l.lock();
    }
}

Watchdog::Watchdog(std::string what, int seconds) : what_(std::move(what)) {
    thread_ = std::thread([this, seconds] {
        std::unique_lock<std::mutex> l(m_);
        if (!cv_.wait_for(l, std::chrono::seconds(seconds), [this] { return done_; })) {
            std::fprintf(stderr, "watchdog: %s did not finish within %d s (deadlock?)\n", what_.c_str(), seconds);
            std::fflush(stderr);
            // Leaves without running destructors or joining threads, which could block on the very
            // deadlock being reported.
            std::_Exit(3);
        }
    });
}

Watchdog::~Watchdog() {
    {
        std::lock_guard<std::mutex> l(m_);
        done_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

}  // namespace qlx_test
