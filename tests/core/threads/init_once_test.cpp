/*
 * Checks one-time initialisation on a single thread. The callback counts its runs and fails a set
 * number of times, either by returning false or by throwing, and the tests compare that count with
 * the results of repeated calls.
 */
#include "core/threads/init_once.h"

#include <gtest/gtest.h>

#include <new>

namespace {

struct Attempts {
    int runs = 0;
    int fail_first = 0;  // attempts that fail before one succeeds
    bool throw_instead = false;
};

bool Init(void* ctx) {
    auto* a = static_cast<Attempts*>(ctx);
    ++a->runs;
    if (a->runs <= a->fail_first) {
        if (a->throw_instead) throw std::bad_alloc();
        return false;
    }
    return true;
}

TEST(InitOnce, SucceedsOnceAndNeverRunsAgain) {
    qlx::qlx_once_t once;
    Attempts a;
    EXPECT_TRUE(qlx::qlx_init_once(once, Init, &a));
    EXPECT_TRUE(qlx::qlx_init_once(once, Init, &a));
    EXPECT_EQ(a.runs, 1);
}

TEST(InitOnce, AFailureIsReportedAndRetriedByTheNextCall) {
    // Both kinds of failure must look alike to the caller: the exception may not escape. With two
    // failures, calls one and two return false, call three succeeds and call four runs nothing,
    // giving three runs.
    for (bool throws : {false, true}) {
        qlx::qlx_once_t once;
        Attempts a;
        a.fail_first = 2;
        a.throw_instead = throws;
        EXPECT_FALSE(qlx::qlx_init_once(once, Init, &a)) << throws;
        EXPECT_FALSE(qlx::qlx_init_once(once, Init, &a)) << throws;
        EXPECT_TRUE(qlx::qlx_init_once(once, Init, &a)) << throws;
        EXPECT_TRUE(qlx::qlx_init_once(once, Init, &a)) << throws;
        EXPECT_EQ(a.runs, 3) << throws;
    }
}

}  // namespace
