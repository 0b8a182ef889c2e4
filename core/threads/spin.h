// Brief spinning before a thread goes to sleep.  Waking a sleeping thread
// costs several microseconds on both sides, which would dominate short
// slices; a thread about to sleep first watches its condition for a short
// while so that work arriving just after it ran out needs no wake-up.
#pragma once

#include <chrono>
#include <mutex>

namespace qlx {

constexpr std::chrono::microseconds QLX_SPIN_TIME{30};

inline std::chrono::steady_clock::time_point qlx_spin_deadline() {
    return std::chrono::steady_clock::now() + QLX_SPIN_TIME;
}

// Spins until `ready()` is true (returns true) or `deadline` has passed
// (returns false).
template <class Ready>
bool qlx_spin_until(Ready ready, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        for (int i = 0; i < 32; ++i) {
            if (ready()) return true;
            __builtin_ia32_pause();
        }
        if (std::chrono::steady_clock::now() >= deadline) return ready();
    }
}

// Takes `m`, trying for a moment before blocking: the sections under the
// pool's lock are a few instructions long, and a thread that blocks on a
// contended lock pays a sleep and a wake-up.
inline std::unique_lock<std::mutex> qlx_lock_spinning(std::mutex& m) {
    for (int i = 0; i < 200; ++i) {
        if (m.try_lock()) return std::unique_lock<std::mutex>(m, std::adopt_lock);
        __builtin_ia32_pause();
    }
    return std::unique_lock<std::mutex>(m);
}

}  // namespace qlx
