// The processors this process may run on.
//
// Linux has a single processor group: a process's usable processors are its
// affinity mask (a restricted cpuset already shows there), so worker threads
// are never pinned to a group.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qlx {

// Usable logical processors of the process, at least 1: the processors of
// its affinity mask, or the online processors when the mask cannot be read.
int32_t qlx_count_processors() noexcept;

// The operating-system queries behind qlx_count_processors, replaceable in
// tests.  `affinity` fills `set` (`set_bytes` bytes, a multiple of 8) with the
// calling thread's affinity mask and returns 0, EINVAL when the set is too
// small for the system's processor numbers, or another error number.
// `online` returns the number of online processors (or a value below 1 when
// that is unknown).
struct qlx_processor_query_t {
    int (*affinity)(size_t set_bytes, uint64_t* set);
    long (*online)();
};
int32_t qlx_count_processors(const qlx_processor_query_t& query) noexcept;

// One processor group: its processor mask and its number.
struct qlx_processor_group_t {
    uint64_t mask;
    uint16_t group;
    uint16_t reserved[3];
};

// Number of processor groups with the processors of the process.  With
// fewer than two groups the array is left as it is; Linux has exactly one
// group, so this returns 1 and fills nothing.
int32_t qlx_get_processor_groups(qlx_processor_group_t* groups, int32_t capacity) noexcept;

}  // namespace qlx
