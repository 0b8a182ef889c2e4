// Helpers of the threads tests: a host allocator that counts and can fail,
// and the number of threads of the process.
#pragma once

#include <dirent.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "core/memory.h"

namespace qlx_test {

// Host allocation callbacks over malloc that count live blocks and calls and
// fail the `fail_at`-th call (1-based; 0 never fails).
struct CountingHeap {
    std::atomic<int64_t> live{0};
    std::atomic<int64_t> calls{0};
    std::atomic<uint64_t> largest{0};
    int64_t fail_at = 0;

    static void* Allocate(void* user, uint64_t size, int32_t) {
        auto* h = static_cast<CountingHeap*>(user);
        int64_t n = ++h->calls;
        if (h->fail_at != 0 && n == h->fail_at) return nullptr;
        uint64_t big = h->largest.load();
        while (size > big && !h->largest.compare_exchange_weak(big, size)) {
        }
        void* p = std::malloc(size ? size : 1);
        if (p) ++h->live;
        return p;
    }
    static void Free(void* user, void* block) {
        if (!block) return;
        --static_cast<CountingHeap*>(user)->live;
        std::free(block);
    }
    qlx::CExtAllocator Allocator() { return qlx::CExtAllocator(this, &Allocate, &Free); }
};

// Threads of this process, from the kernel's task list.
inline int CountThreads() {
    DIR* d = opendir("/proc/self/task");
    if (!d) return -1;
    int n = 0;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n;
}

}  // namespace qlx_test

#include <chrono>
#include <thread>

namespace qlx_test {

// A joined thread may stay listed for a moment while the kernel finishes
// its exit; waits up to a second for the count to reach `expected`.
inline int SettledThreadCount(int expected) {
    int n = CountThreads();
    for (int i = 0; i < 1000 && n != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        n = CountThreads();
    }
    return n;
}

}  // namespace qlx_test

namespace qlx_test {

// The thread count once threads that were just joined have left the list:
// the count after it has stayed the same for 10 ms (at most a second).
inline int IdleThreadCount() {
    // Runtimes such as ThreadSanitizer start a helper thread of their own with
    // the first thread a process makes; make one first so that it is counted.
    std::thread([] {}).join();
    int n = CountThreads();
    for (int stable = 0, i = 0; stable < 10 && i < 1000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        int m = CountThreads();
        stable = m == n ? stable + 1 : 0;
        n = m;
    }
    return n;
}

}  // namespace qlx_test
