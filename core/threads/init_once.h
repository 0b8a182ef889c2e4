// One-time initialisation that may fail and be retried.
//
// The first caller of a flag runs the initialisation while every concurrent
// caller of the same flag waits.  When it succeeds the flag is done: every
// caller, then and later, gets true and sees everything the initialisation
// wrote.  When it fails (returns false or throws) the flag stays open: that
// call gets false, and the next caller, one that was waiting included, runs
// the initialisation again.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace qlx {

using qlx_once_fn = bool (*)(void* context);

struct qlx_once_t {
    std::atomic<uint32_t> done{0};
    std::mutex mutex;
};

// Runs `fn(context)` under `once` unless it already succeeded; returns
// whether the initialisation has succeeded.  `fn` must not use the same flag.
bool qlx_init_once(qlx_once_t& once, qlx_once_fn fn, void* context = nullptr) noexcept;

// The library's process-wide one-time initialisation: the same service on a
// single flag shared by the whole process.
bool qlx_init_once(qlx_once_fn fn, void* context = nullptr) noexcept;

}  // namespace qlx
