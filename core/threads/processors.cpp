/*
 * Counts the set bits of the calling thread's affinity mask and falls back to the number of online
 * processors when the mask yields none. Both system calls sit behind a pair of function pointers,
 * so the counting and its fallbacks run the same on replaced queries.
 */
#include "core/threads/processors.h"

#include <sched.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <new>
#include <vector>

namespace qlx {

namespace {

int system_affinity(size_t set_bytes, uint64_t* set) {
    if (sched_getaffinity(0, set_bytes, reinterpret_cast<cpu_set_t*>(set)) == 0) return 0;
    return errno;
}

long system_online() { return sysconf(_SC_NPROCESSORS_ONLN); }

const qlx_processor_query_t kSystemQuery{system_affinity, system_online};

// Room for 1024 processors first; the set doubles while the system refuses
// it as too small, up to 2^23 processors.
constexpr size_t kFirstSetWords = 1024 / 64;
constexpr size_t kLastSetWords = (size_t(1) << 23) / 64;

}  // namespace

int32_t qlx_count_processors(const qlx_processor_query_t& query) noexcept {
    int64_t count = 0;
    try {
        std::vector<uint64_t> set;
        for (size_t words = kFirstSetWords; words <= kLastSetWords; words *= 2) {
            set.assign(words, 0);
            int err = query.affinity(words * sizeof(uint64_t), set.data());
            if (err == EINVAL) continue;
            if (err == 0)
                for (uint64_t w : set) count += std::popcount(w);
            break;
        }
    } catch (const std::bad_alloc&) {
        count = 0;
    }
    // A failed query, a set still refused at 131072 words and a failed allocation all arrive here
    // with 0; an unknown online count then becomes 1.
    if (count < 1) count = query.online();
    if (count < 1) count = 1;
    if (count > INT32_MAX) count = INT32_MAX;
    return int32_t(count);
}

int32_t qlx_count_processors() noexcept { return qlx_count_processors(kSystemQuery); }

int32_t qlx_get_processor_groups(qlx_processor_group_t*, int32_t) noexcept { return 1; }

}  // namespace qlx
