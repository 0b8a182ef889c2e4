// The XYZ repacking kernels in the shared harness: every tier and row split
// against a model of the byte moves, and a PLXYZ8 -> XYZ8 row of 20 pixels
// split 16 + 4.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "qlx.h"
#include "support/kernel_harness.h"

using namespace qlx::test;

namespace {

// Sample k of pixel i: packed at (3i + k) * size, planar plane k at i * size.
void repack_model(const KernelCase& c, uint8_t* const* dst, const uint8_t* const* src, int32_t n) {
    const int size = c.src == QLX_FORMAT_XYZ12 || c.dst == QLX_FORMAT_XYZ12 ? 2 : 1;
    const bool to_planar = c.src == QLX_FORMAT_XYZ8 || c.src == QLX_FORMAT_XYZ12;
    for (int32_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) {
            if (to_planar) std::memcpy(dst[k] + size * i, src[0] + size * (3 * i + k), size_t(size));
            else std::memcpy(dst[0] + size * (3 * i + k), src[k] + size * i, size_t(size));
        }
}

const KernelCase kCases[] = {
    {.src = QLX_FORMAT_XYZ8, .dst = QLX_FORMAT_PLXYZ8, .reference = &repack_model, .fence_destination = true},
    {.src = QLX_FORMAT_PLXYZ8, .dst = QLX_FORMAT_XYZ8, .reference = &repack_model, .fence_destination = true},
    {.src = QLX_FORMAT_XYZ12, .dst = QLX_FORMAT_PLXYZ12, .reference = &repack_model, .fence_destination = true},
    {.src = QLX_FORMAT_PLXYZ12, .dst = QLX_FORMAT_XYZ12, .reference = &repack_model, .fence_destination = true},
};

INSTANTIATE_TEST_SUITE_P(XyzRepack, KernelEntryTest, ::testing::ValuesIn(kCases), kernel_case_name);

// 20 pixels: the SSE kernel takes 16, the portable kernel 4; the bytes are
// those of the model, the words above 12 bits of XYZ12 included.
TEST(XyzRepack, TwentyPixelRowSplitsSixteenAndFour) {
    if (!tier_available(KernelTier::sse)) GTEST_SKIP() << "no SSE4.1";
    const qlx::qlx_kernel_slot_t& slot = kernel_slot(kernel_entry(QLX_FORMAT_PLXYZ8, QLX_FORMAT_XYZ8), KernelTier::sse,
                                                KernelVariant::direct);
    ASSERT_EQ(slot.step, 16);
    std::mt19937 rng(5);
    std::vector<uint8_t> x(20), y(20), z(20), got(60), want(60);
    for (auto* p : {&x, &y, &z})
        for (auto& b : *p) b = uint8_t(rng());
    uint8_t* dst[1] = {got.data()};
    const uint8_t* src[3] = {x.data(), y.data(), z.data()};
    run_row(kCases[1], KernelTier::sse, dst, src, 20);
    uint8_t* wdst[1] = {want.data()};
    repack_model(kCases[1], wdst, src, 20);
    EXPECT_EQ(got, want);
}

}  // namespace
