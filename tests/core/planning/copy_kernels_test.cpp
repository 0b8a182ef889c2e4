// The AVX2 copy kernel against the portable one (the run-time byte copy).

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/planning/copy_kernels.h"

namespace {

// Both kernels write into equally filled buffers and the whole buffers are compared, so a stray
// write beside the range fails as surely as a wrong byte inside it.
TEST(CopyKernels, Avx2CopyWritesExactlyTheBytesOfThePortableCopy) {
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2";
    std::mt19937 rng(77);
    std::vector<size_t> sizes;
    for (size_t n = 0; n <= 300; ++n) sizes.push_back(n);
    for (size_t n : {511u, 512u, 513u, 4095u, 4096u, 4097u, 7680u, 10007u}) sizes.push_back(n);
    constexpr size_t kGuard = 64;
    for (size_t n : sizes)
        for (size_t src_off : {0u, 1u, 7u, 31u})
            for (size_t dst_off : {0u, 3u, 16u, 33u}) {
                // The 64 spare source bytes cover offsets up to 31. At the largest target offset,
                // 33, there are 97 filler bytes before the copy and 95 after it.
                std::vector<uint8_t> src(n + 64), a(n + 2 * kGuard + 64, 0xC3), b(a);
                for (auto& v : src) v = uint8_t(rng());
                if (n > 2) src[1] = 0xFF, src[n - 1] = 0x00;
                void* ra = qlx::avx2::qlx_copy_avx2(a.data() + kGuard + dst_off, src.data() + src_off, n);
                qlx::qlx_copy_c(b.data() + kGuard + dst_off, src.data() + src_off, n);
                ASSERT_EQ(ra, a.data() + kGuard + dst_off);
                ASSERT_TRUE(a == b) << "n " << n << " offsets " << src_off << "/" << dst_off;
            }
}

}  // namespace
