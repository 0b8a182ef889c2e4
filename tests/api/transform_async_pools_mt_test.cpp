// Asynchronous conversion on host pools whose Submit waits: a pool that hands
// each slice to a worker and waits until it is taken, pools with a bounded
// queue that block while it is full, and a pool that runs slices inline.
// Several host threads submit NV12 -> BGRA conversions; every task must be
// delivered exactly once (in each thread's order when ordered) with the right
// bytes, through the completion callback or QLX_TransformWait, at every
// queue depth from 1 to 4.  A watchdog fails the run instead of hanging.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "qlx.h"
#include "support/async_fixtures.h"
#include "support/host_pools.h"

using namespace qlx_test;

namespace {

constexpr uint32_t kWidth = 128, kHeight = 64;

// An NV12 frame whose luma is black (16) or white (235) at random with
// neutral chroma.  Both frames keep their automatic colorimetry, so the
// short range carries over: BGRA gets B = G = R = 16 or 235 and opaque alpha
// in every matrix, since black, white and neutral chroma are exact.
struct Job {
    GuardedFrame src{FC("NV12"), kWidth, kHeight};
    GuardedFrame dst{FC("BGRA"), kWidth, kHeight};
    std::vector<uint8_t> expected;  // BGRA rows

    explicit Job(uint32_t seed) {
        std::mt19937 rng(seed);
        expected.resize(size_t(kWidth) * kHeight * 4);
        for (uint32_t y = 0; y < kHeight; ++y) {
            uint8_t* row = src.Row(0, int(y));
            for (uint32_t x = 0; x < kWidth; ++x) {
                const bool white = (rng() & 1) != 0;
                row[x] = white ? 235 : 16;
                uint8_t* e = &expected[(size_t(y) * kWidth + x) * 4];
                e[0] = e[1] = e[2] = white ? 235 : 16;
                e[3] = 255;
            }
        }
        for (int y = 0; y < src.Rows(1); ++y) std::memset(src.Row(1, y), 128, size_t(src.RowBytes(1)));
    }
    void Clear() { dst.Fill(0x5A); }
    bool Right() const {
        for (uint32_t y = 0; y < kHeight; ++y)
            if (std::memcmp(dst.Row(0, int(y)), &expected[size_t(y) * kWidth * 4], size_t(kWidth) * 4) != 0)
                return false;
        return dst.GuardsIntact();
    }
};

struct PoolKind {
    const char* name;
    std::function<std::unique_ptr<IThreadPool>()> make;
};

const PoolKind kPools[] = {
    {"hand-off", [] { return std::make_unique<WaitingPool>(4, 0); }},
    {"bounded 1", [] { return std::make_unique<WaitingPool>(4, 1); }},
    {"bounded 2", [] { return std::make_unique<WaitingPool>(3, 2); }},
    {"inline", [] { return std::make_unique<CountingPool>(0); }},
};

// What the host saw of one handle's deliveries.
struct Tally {
    std::mutex m;
    std::vector<int> next;      // per submitting thread: the index due next
    std::vector<int> received;  // per task: deliveries seen
    int out_of_order = 0, failed = 0, wrong_bytes = 0;
};

struct Case {
    const PoolKind* pool;
    bool with_callback;
    bool unordered;
    uint16_t depth;
    uint16_t instances;
};

std::string Describe(const Case& c) {
    return std::string(c.pool->name) + (c.with_callback ? ", callback" : ", wait") +
           (c.unordered ? ", unordered" : ", ordered") + ", depth " + std::to_string(c.depth) + ", instances " +
           std::to_string(c.instances);
}

// Runs `threads` submitters of `per_thread` tasks each on one handle; each
// submitter cycles through two jobs and reuses a job only once its previous
// task was delivered.
void RunCase(const Case& c, int threads, int per_thread) {
    SCOPED_TRACE(Describe(c));
    Watchdog watchdog(Describe(c), 60);
    auto pool = c.pool->make();
    AsyncHost host;
    qlx_handle_t h = host.Create(c.instances, c.depth, c.with_callback, c.unordered);
    ASSERT_NE(h, nullptr);

    constexpr int kJobs = 2;
    std::vector<std::unique_ptr<Job>> jobs;
    std::vector<std::unique_ptr<std::atomic<bool>>> busy;
    for (int k = 0; k < threads * kJobs; ++k) {
        jobs.push_back(std::make_unique<Job>(uint32_t(77 + k)));
        busy.push_back(std::make_unique<std::atomic<bool>>(false));
    }
    Tally tally;
    tally.next.assign(size_t(threads), 0);
    tally.received.assign(size_t(threads * per_thread), 0);
    auto record = [&](void* context, int32_t status) {
        const uintptr_t v = CtxOf(context);
        const int t = int(v >> 16), i = int(v & 0xFFFF);
        Job& job = *jobs[size_t(t * kJobs + i % kJobs)];
        std::lock_guard<std::mutex> l(tally.m);
        ++tally.received[size_t(t * per_thread + i)];
        if (!c.unordered && i != tally.next[size_t(t)]) ++tally.out_of_order;
        tally.next[size_t(t)] = i + 1;
        if (status != QLX_STATUS_OK) ++tally.failed;
        if (!job.Right()) ++tally.wrong_bytes;
        busy[size_t(t * kJobs + i % kJobs)]->store(false, std::memory_order_release);
    };
    if (c.with_callback) host.on_delivery = [&](const Delivery& d) { record(d.context, d.status); };

    qlx_config_s config = Config(pool.get());
    config.threads_count = 4;
    std::atomic<int> refused{0};
    std::atomic<int> collected{0};
    const int total = threads * per_thread;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < per_thread; ++i) {
                const size_t j = size_t(t * kJobs + i % kJobs);
                while (busy[j]->load(std::memory_order_acquire)) std::this_thread::yield();
                jobs[j]->Clear();
                busy[j]->store(true, std::memory_order_relaxed);
                const uintptr_t ctx = (uintptr_t(t) << 16) | uintptr_t(i);
                int32_t st;
                while ((st = QLX_TransformAsync(h, &jobs[j]->dst.frame, &jobs[j]->src.frame, &config, Ctx(ctx))) ==
                           QLX_STATUS_NO_FREE_TASK &&
                       !c.with_callback)
                    std::this_thread::yield();
                if (st != QLX_STATUS_OK) ++refused;
            }
        });
    // Two collectors may record their results in either order; one keeps
    // the order of delivery visible.
    const int collectors = c.with_callback ? 0 : c.unordered ? 2 : 1;
    for (int k = 0; k < collectors; ++k)
        workers.emplace_back([&] {
            while (collected.load() < total - refused.load()) {
                void* ctx = nullptr;
                const int32_t st = QLX_TransformWait(h, nullptr, nullptr, &ctx, 5);
                if (st == QLX_STATUS_TIMEOUT) continue;
                record(ctx, st);
                ++collected;
            }
        });
    for (auto& w : workers) w.join();
    if (c.with_callback) {
        EXPECT_TRUE(host.WaitDeliveries(size_t(total), 60000)) << host.DeliveryCount();
    }
    QLX_Destroy(h);

    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(tally.out_of_order, 0);
    EXPECT_EQ(tally.failed, 0);
    EXPECT_EQ(tally.wrong_bytes, 0);
    for (size_t k = 0; k < tally.received.size(); ++k) ASSERT_EQ(tally.received[k], 1) << "task " << k;
    EXPECT_EQ(host.allocations.load(), host.deallocations.load());
}

}  // namespace

class AsyncWaitingPools : public ::testing::TestWithParam<std::tuple<int, bool, bool, int>> {};

// Every pool kind, both ways of delivery, ordered and unordered, depths 1 to
// 4 (two instances from depth 3 on), three submitting threads.  A thread
// inside a waiting Submit must hold nothing that a slice finishing on the
// pool needs: with two instances the workers finish tasks while submitters
// wait for them, which is where the bounded pools at depth 4 used to hang.
TEST_P(AsyncWaitingPools, EveryTaskDeliveredOnceWithItsBytes) {
    const auto [pool, with_callback, unordered, depth] = GetParam();
    RunCase({&kPools[pool], with_callback, unordered, uint16_t(depth), uint16_t(depth > 2 ? 2 : 1)}, 3, 16);
}

std::string CaseName(const ::testing::TestParamInfo<AsyncWaitingPools::ParamType>& info) {
    const auto [pool, with_callback, unordered, depth] = info.param;
    std::string name = kPools[pool].name;
    for (char& ch : name)
        if (ch == ' ' || ch == '-') ch = '_';
    return name + (with_callback ? "_callback" : "_wait") + (unordered ? "_unordered" : "_ordered") + "_depth" +
           std::to_string(depth);
}

INSTANTIATE_TEST_SUITE_P(PoolsDepthsDeliveries, AsyncWaitingPools,
                         ::testing::Combine(::testing::Range(0, int(std::size(kPools))), ::testing::Bool(),
                                            ::testing::Bool(), ::testing::Range(1, 5)),
                         CaseName);

// Each delivery submits the next request from inside the completion
// callback, which runs on one of the pool's workers (inline: on the
// submitting thread): a waiting Submit there needs another worker.
TEST(AsyncWaitingPoolsChain, CallbackSubmitsTheNextRequest) {
    constexpr uintptr_t kCount = 100;
    for (const PoolKind& kind : kPools) {
        SCOPED_TRACE(kind.name);
        Watchdog watchdog(std::string(kind.name) + ", callback chain", 60);
        auto pool = kind.make();
        AsyncHost host;
        qlx_handle_t h = host.Create(1, 2, true);
        ASSERT_NE(h, nullptr);
        Job job(5);
        job.Clear();
        qlx_config_s config = Config(pool.get());
        config.threads_count = 4;
        std::atomic<int> wrong{0};
        host.on_delivery = [&](const Delivery& d) {
            const uintptr_t n = CtxOf(d.context);
            if (d.status != QLX_STATUS_OK || !job.Right()) ++wrong;
            job.Clear();
            if (n < kCount && QLX_TransformAsync(h, &job.dst.frame, &job.src.frame, &config, Ctx(n + 1)) != QLX_STATUS_OK)
                ++wrong;
        };
        ASSERT_EQ(QLX_TransformAsync(h, &job.dst.frame, &job.src.frame, &config, Ctx(1)), QLX_STATUS_OK);
        EXPECT_TRUE(host.WaitDeliveries(kCount, 60000)) << host.DeliveryCount();
        QLX_Destroy(h);
        const auto d = host.Deliveries();
        ASSERT_EQ(d.size(), kCount);
        for (size_t i = 0; i < d.size(); ++i) ASSERT_EQ(CtxOf(d[i].context), i + 1);
        EXPECT_EQ(wrong.load(), 0);
    }
}
