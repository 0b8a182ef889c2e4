/*
 * Checks the processor count with a fake affinity query and a fake online count, then against the
 * real system. The fakes take no context argument, so each case is passed to them through globals
 * that are set before the call.
 */
#include "core/threads/processors.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cerrno>
#include <vector>

namespace {

// A system whose affinity query refuses sets smaller than `g_min_bytes`
// (EINVAL) or fails with `g_error`, and otherwise reports `g_cpus`.
size_t g_min_bytes;
int g_error;
std::vector<int> g_cpus;
long g_online;
std::vector<size_t> g_sizes_asked;

int FakeAffinity(size_t set_bytes, uint64_t* set) {
    g_sizes_asked.push_back(set_bytes);
    // The forced error wins over the size check, so growing the set cannot cure it.
    if (g_error) return g_error;
    if (set_bytes < g_min_bytes) return EINVAL;
    // The set must hold the highest number listed, which g_min_bytes has to guarantee: processor
    // 8191 is bit 63 of word 127 and needs 1024 bytes.
    for (int cpu : g_cpus) set[cpu / 64] |= uint64_t(1) << (cpu % 64);
    return 0;
}
long FakeOnline() { return g_online; }

struct Case {
    const char* name;
    size_t min_bytes;
    int error;
    std::vector<int> cpus;
    long online;
    int32_t expected;
};

TEST(Processors, CountsTheAffinityMaskOfAnySize) {
    std::vector<int> many;
    for (int i = 0; i < 3000; i += 2) many.push_back(i);  // 1500 processors up to number 2998
    const Case cases[] = {
        {"small machine", 8, 0, {0, 1, 2}, 64, 3},
        {"restricted set", 8, 0, {5, 9}, 64, 2},
        {"more than 1024 processors", 512, 0, many, 64, 1500},
        {"only processor 8191", 1024, 0, {8191}, 64, 1},
        {"query fails: online count", 8, EPERM, {0}, 6, 6},
        {"empty mask: online count", 8, 0, {}, 4, 4},
        {"set never big enough: online count", ~size_t(0), 0, {0}, 5, 5},
        {"nothing known: at least 1", 8, EPERM, {}, -1, 1},
    };
    const qlx::qlx_processor_query_t query{FakeAffinity, FakeOnline};
    for (const Case& c : cases) {
        g_min_bytes = c.min_bytes;
        g_error = c.error;
        g_cpus = c.cpus;
        g_online = c.online;
        // Cleared for each case, so the sizes checked below belong to this call alone.
        g_sizes_asked.clear();
        EXPECT_EQ(qlx::qlx_count_processors(query), c.expected) << c.name;
        // The set is written as 64-bit words, so each size asked for must be a whole number of
        // them.
        for (size_t s : g_sizes_asked) EXPECT_EQ(s % 8, 0u) << c.name;
    }
}

TEST(Processors, SystemCountMatchesTheAffinityMask) {
    cpu_set_t set;
    // Fails when the kernel's mask is larger than cpu_set_t, which leaves nothing to compare with.
    if (sched_getaffinity(0, sizeof set, &set) != 0) GTEST_SKIP() << "more processors than a fixed set holds";
    EXPECT_EQ(qlx::qlx_count_processors(), CPU_COUNT(&set));
}

TEST(Processors, OneGroupAndTheArrayIsLeftAlone) {
    qlx::qlx_processor_group_t groups[16] = {};
    // A marker value that shows whether the call writes to the array.
    groups[0].mask = 0x1234;
    EXPECT_EQ(qlx::qlx_get_processor_groups(groups, 16), 1);
    EXPECT_EQ(groups[0].mask, 0x1234u);
}

}  // namespace
