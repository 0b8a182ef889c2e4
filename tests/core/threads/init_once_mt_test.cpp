#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/threads/init_once.h"

namespace {

struct Shared {
    std::atomic<int> runs{0};
    int fail_first = 0;
    int payload = 0;  // written by the initialisation without atomics
};

bool SlowInit(void* ctx) {
    auto* s = static_cast<Shared*>(ctx);
    int run = ++s->runs;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (run <= s->fail_first) return false;
    s->payload = 42;
    return true;
}

// Runs qlx_init_once on `n` threads released together; returns how many
// calls reported success, and checks that each of them sees the payload.
int RaceOnce(qlx::qlx_once_t& once, Shared& s, int n) {
    std::atomic<bool> go{false};
    std::atomic<int> ok{0};
    std::atomic<int> saw_payload{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
        threads.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            if (qlx::qlx_init_once(once, SlowInit, &s)) {
                ++ok;
                if (s.payload == 42) ++saw_payload;
            }
        });
    go = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(saw_payload.load(), ok.load());
    return ok.load();
}

TEST(InitOnceThreads, ConcurrentCallersWaitForTheOneRun) {
    qlx::qlx_once_t once;
    Shared s;
    EXPECT_EQ(RaceOnce(once, s, 8), 8);
    EXPECT_EQ(s.runs.load(), 1);
}

TEST(InitOnceThreads, AWaitingCallerRetriesAFailedRun) {
    qlx::qlx_once_t once;
    Shared s;
    s.fail_first = 1;
    // Only the caller whose run failed reports failure; one of the waiting
    // callers runs it again and the rest see that run's success.
    EXPECT_EQ(RaceOnce(once, s, 8), 7);
    EXPECT_EQ(s.runs.load(), 2);
}

}  // namespace
