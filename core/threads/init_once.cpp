#include "core/threads/init_once.h"

namespace qlx {

bool qlx_init_once(qlx_once_t& once, qlx_once_fn fn, void* context) noexcept {
    if (once.done.load(std::memory_order_acquire)) return true;
    // A lock that cannot be taken throws here, and the noexcept ends the
    // process: the initialisation can neither run nor be skipped.
    std::lock_guard<std::mutex> lock(once.mutex);
    if (once.done.load(std::memory_order_relaxed)) return true;
    bool ok = false;
    try {
        ok = fn(context);
    } catch (...) {
        ok = false;
    }
    if (ok) once.done.store(1, std::memory_order_release);
    return ok;
}

namespace {
qlx_once_t g_process_once;
}

bool qlx_init_once(qlx_once_fn fn, void* context) noexcept {
    return qlx_init_once(g_process_once, fn, context);
}

}  // namespace qlx
