// Every entry of the R555/R565, 10-bit, 16-bit and BGRA32F families through
// the shared kernel harness: portable kernel, SSE pair and the row driver's
// split, bit-exact on random and extreme rows of many widths.
#include <gtest/gtest.h>

#include "kernels/repack/max_code_params.h"
#include "qlx.h"
#include "support/kernel_harness.h"

using namespace qlx;
using namespace qlx::test;

namespace {

// Holds what the library's own filler writes for one depth: the integer record for the portable
// kernel and the four floats for the SIMD ones.
struct MaxCodeForms {
    qlx_max_code_params_t rec;
    qlx_max_code_simd_t simd;
    explicit MaxCodeForms(int depth) { qlx_fill_max_code_rgb(&rec, &simd, depth); }
};

// The array is indexed by depth, which must lie in 0 to 16. It is static because the cases keep
// pointers into it, and local to the function so that it is ready when kCases is built during
// static initialisation.
const MaxCodeForms& forms(int depth) {
    static const MaxCodeForms f[17] = {MaxCodeForms(0),  MaxCodeForms(1),  MaxCodeForms(2),  MaxCodeForms(3),
                                       MaxCodeForms(4),  MaxCodeForms(5),  MaxCodeForms(6),  MaxCodeForms(7),
                                       MaxCodeForms(8),  MaxCodeForms(9),  MaxCodeForms(10), MaxCodeForms(11),
                                       MaxCodeForms(12), MaxCodeForms(13), MaxCodeForms(14), MaxCodeForms(15),
                                       MaxCodeForms(16)};
    return f[depth];
}

// Leaves both record pointers at their defaults, for conversions that take no maximum code.
KernelCase plain(int src, int dst) { return {.src = src, .dst = dst}; }
KernelCase with_max_code(int src, int dst, int depth) {
    return {.src = src, .dst = dst, .record_c = &forms(depth).rec, .record_simd = &forms(depth).simd};
}

// PLRGBA10 alpha samples above 1023 stay in the inputs: both tiers read them
// as 1023.
std::vector<KernelCase> cases() {
    std::vector<KernelCase> v;
    const int eight[] = {QLX_FORMAT_BGRA, QLX_FORMAT_ARGB, QLX_FORMAT_RGBA, QLX_FORMAT_BGR4,
                         QLX_FORMAT_BGR3, QLX_FORMAT_RGB3, QLX_FORMAT_R24P};
    // Seven formats, two packed formats and both directions give 28 cases.
    for (int p : {QLX_FORMAT_R555, QLX_FORMAT_R565}) {
        for (int e : eight) {
            v.push_back(plain(e, p));
            v.push_back(plain(p, e));
        }
    }
    v.push_back(plain(QLX_FORMAT_R555, QLX_FORMAT_R565));
    v.push_back(plain(QLX_FORMAT_R565, QLX_FORMAT_R555));
    for (int p : {QLX_FORMAT_AR10, QLX_FORMAT_AB10}) {
        for (int q : {QLX_FORMAT_R30P, QLX_FORMAT_PLRGBA10}) {
            v.push_back(plain(p, q));
            v.push_back(plain(q, p));
        }
    }
    v.push_back(plain(QLX_FORMAT_DPX10, QLX_FORMAT_R30P));
    v.push_back(plain(QLX_FORMAT_R30P, QLX_FORMAT_DPX10));
    for (int p : {QLX_FORMAT_B64A, QLX_FORMAT_A64L}) {
        for (int q : {QLX_FORMAT_R48P, QLX_FORMAT_PLRGBA16}) {
            v.push_back(plain(p, q));
            v.push_back(plain(q, p));
        }
    }
    // The depth selects the record, so it must match the format: R30P with 10 gets a maximum code
    // of 1023.
    const std::pair<int, int> planar[] = {
        {QLX_FORMAT_R24P, 8},  {QLX_FORMAT_PLRGBA8, 8}, {QLX_FORMAT_R27P, 9},      {QLX_FORMAT_R30P, 10},
        {QLX_FORMAT_R33P, 11}, {QLX_FORMAT_R36P, 12},   {QLX_FORMAT_R39P, 13},     {QLX_FORMAT_R42P, 14},
        {QLX_FORMAT_R45P, 15}, {QLX_FORMAT_R48P, 16},   {QLX_FORMAT_PLRGBA10, 10}, {QLX_FORMAT_PLRGBA16, 16}};
    for (auto [code, depth] : planar) {
        v.push_back(with_max_code(QLX_FORMAT_BGRA32F, code, depth));
        v.push_back(with_max_code(code, QLX_FORMAT_BGRA32F, depth));
    }
    return v;
}

const std::vector<KernelCase> kCases = cases();

}  // namespace

// Turns each case into its own test of the shared harness, named by kernel_case_name.
INSTANTIATE_TEST_SUITE_P(RgbPacked, KernelEntryTest, ::testing::ValuesIn(kCases), kernel_case_name);

// 28 + 2 for R555 and R565, 8 + 2 for 10-bit, 8 for 16-bit and 24 for BGRA32F. A pair dropped from
// cases would otherwise go untested without a failure.
TEST(RepackRgbTiers, CoversEveryEntryOfTheFamilies) { EXPECT_EQ(kCases.size(), 72u); }
