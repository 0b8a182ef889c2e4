// Every grid entry of the YUV repacking families through the shared kernel
// harness: portable kernels on random rows with guard bytes, and every SIMD
// member against its portable twin.  (v210 rows are padded to 128 bytes,
// which the harness's linear plane sizes cannot express; its entries are
// compared across tiers in yuv422_10_16_test.cpp.)
#include <gtest/gtest.h>

#include <cstring>

#include "kernels/repack/max_code_params.h"
#include "qlx.h"
#include "support/kernel_harness.h"

using qlx::test::KernelCase;
using qlx::test::KernelEntryTest;
using qlx::test::KernelLayout;

namespace {

// Y211 and 211P rows count luma samples: 4 Y211 bytes per 2 samples, one
// 211P chroma sample per 2.
const KernelLayout kY211To211P{3, 1, {{1, 1}, {1, 2}, {1, 2}}, {{4, 2}}};
// Mirror of the layout above. Destination planes come first and source planes second, so the
// counts and the fraction lists both swap when the direction does.
const KernelLayout k211PToY211{1, 3, {{4, 2}}, {{1, 1}, {1, 2}, {1, 2}}};

// PLYUVA10 alpha within 10 bits: the SSE tier's nearest-code formula holds
// for 0..1023.
void alpha_to_10_bits(const KernelCase&, uint8_t* const* src, const size_t* bytes, int32_t) {
    // Samples are little-endian words, so the odd byte is the high one and masking it keeps bits 8
    // and 9: 0xFFFF becomes 0x03FF, or 1023. Only plane 3, the alpha, is touched.
    for (size_t i = 0; i + 1 < bytes[3]; i += 2) src[3][i + 1] &= 0x03;
}

// Maximum-code records indexed directly by bit depth, so rec[10] is the 10-bit one. Slots 0 to 7
// are never filled; a depth outside 8 to 16 must not be used.
struct Records {
    qlx::qlx_max_code_params_t rec[17];
    qlx::qlx_max_code_simd_t simd[17];
    Records() {
        // One call fills both forms, which keeps the portable record and the SIMD block of a depth
        // derived from the same input.
        for (int d = 8; d <= 16; ++d) qlx::qlx_fill_max_code_yuv(&rec[d], &simd[d], d);
    }
};
// Cases hold raw pointers into this object, so it needs static storage to outlive the running
// tests.
const Records kRec;

// Builds a case for a conversion to or from VUYA32F. These kernels read a maximum-code record, and
// depth is that of the integer side, whichever end it is on.
KernelCase flt(int32_t src, int32_t dst, int depth) {
    KernelCase c{.src = src, .dst = dst};
    c.record_c = &kRec.rec[depth];
    c.record_simd = &kRec.simd[depth];
    return c;
}

std::vector<KernelCase> cases() {
    std::vector<KernelCase> v;
    const int32_t pk422[] = {QLX_FORMAT_YUY2, QLX_FORMAT_UYVY, QLX_FORMAT_YVYU, QLX_FORMAT_VYUY};
    // Each of the four packed orders goes to the three others and to and from YV16, which gives 12
    // + 8 = 20 cases.
    for (int32_t a : pk422) {
        for (int32_t b : pk422)
            if (a != b) v.push_back({.src = a, .dst = b});
        v.push_back({.src = a, .dst = QLX_FORMAT_YV16});
        v.push_back({.src = QLX_FORMAT_YV16, .dst = a});
    }
    // Only the first pair is spelled as std::pair: the list's element type is deduced from it, and
    // the bare braces that follow convert to that type.
    for (auto [a, b] : {std::pair{QLX_FORMAT_Y41P, QLX_FORMAT_411P}, {QLX_FORMAT_Y41P, QLX_FORMAT_CLJR},
                        {QLX_FORMAT_CLJR, QLX_FORMAT_Y41P}, {QLX_FORMAT_CLJR, QLX_FORMAT_411P},
                        {QLX_FORMAT_411P, QLX_FORMAT_Y41P}, {QLX_FORMAT_411P, QLX_FORMAT_CLJR},
                        {QLX_FORMAT_Y210, QLX_FORMAT_W210}, {QLX_FORMAT_W210, QLX_FORMAT_Y210},
                        {QLX_FORMAT_Y216, QLX_FORMAT_W216}, {QLX_FORMAT_W216, QLX_FORMAT_Y216},
                        {QLX_FORMAT_V216, QLX_FORMAT_W216}, {QLX_FORMAT_W216, QLX_FORMAT_V216},
                        {QLX_FORMAT_AYUV, QLX_FORMAT_YV24}, {QLX_FORMAT_AYUV, QLX_FORMAT_PLYUVA8},
                        {QLX_FORMAT_VUYA, QLX_FORMAT_YV24}, {QLX_FORMAT_VUYA, QLX_FORMAT_PLYUVA8},
                        {QLX_FORMAT_YV24, QLX_FORMAT_AYUV}, {QLX_FORMAT_YV24, QLX_FORMAT_VUYA},
                        {QLX_FORMAT_PLYUVA8, QLX_FORMAT_AYUV}, {QLX_FORMAT_PLYUVA8, QLX_FORMAT_VUYA},
                        {QLX_FORMAT_GRAY, QLX_FORMAT_YV24}, {QLX_FORMAT_YV24, QLX_FORMAT_GRAY},
                        {QLX_FORMAT_Y410, QLX_FORMAT_W410}, {QLX_FORMAT_Y410, QLX_FORMAT_PLYUVA10},
                        {QLX_FORMAT_W410, QLX_FORMAT_Y410}, {QLX_FORMAT_Y416, QLX_FORMAT_W416},
                        {QLX_FORMAT_Y416, QLX_FORMAT_PLYUVA16}, {QLX_FORMAT_W416, QLX_FORMAT_Y416},
                        {QLX_FORMAT_PLYUVA16, QLX_FORMAT_Y416}})
        v.push_back({.src = a, .dst = b});
    // Kept out of the list above because it alone needs its source alpha limited before the tiers
    // are compared.
    v.push_back({.src = QLX_FORMAT_PLYUVA10, .dst = QLX_FORMAT_Y410, .sanitise = &alpha_to_10_bits});
    v.push_back({.src = QLX_FORMAT_Y211, .dst = QLX_FORMAT_211P, .layout = kY211To211P});
    v.push_back({.src = QLX_FORMAT_211P, .dst = QLX_FORMAT_Y211, .layout = k211PToY211});
    const int32_t luma[] = {QLX_FORMAT_Y09, QLX_FORMAT_Y10, QLX_FORMAT_Y11, QLX_FORMAT_Y12,
                            QLX_FORMAT_Y13, QLX_FORMAT_Y14, QLX_FORMAT_Y15, QLX_FORMAT_Y16};
    const int32_t full[] = {QLX_FORMAT_W409, QLX_FORMAT_W410, QLX_FORMAT_W411, QLX_FORMAT_W412,
                            QLX_FORMAT_W413, QLX_FORMAT_W414, QLX_FORMAT_W415, QLX_FORMAT_W416};
    // Entry d of both arrays has depth 9 + d, so they must stay in the same order: d = 3 pairs Y12
    // with W412 and takes the 12-bit record.
    for (int d = 0; d < 8; ++d) {
        v.push_back({.src = luma[d], .dst = full[d]});
        v.push_back({.src = full[d], .dst = luma[d]});
        v.push_back(flt(QLX_FORMAT_VUYA32F, full[d], 9 + d));
        v.push_back(flt(full[d], QLX_FORMAT_VUYA32F, 9 + d));
    }
    // These depths follow no sequence, so each format names its own; both 8-bit formats share
    // record 8.
    for (auto [code, depth] : {std::pair{QLX_FORMAT_YV24, 8}, {QLX_FORMAT_PLYUVA8, 8},
                               {QLX_FORMAT_PLYUVA10, 10}, {QLX_FORMAT_PLYUVA16, 16}}) {
        v.push_back(flt(QLX_FORMAT_VUYA32F, code, depth));
        v.push_back(flt(code, QLX_FORMAT_VUYA32F, depth));
    }
    return v;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(YuvRepack, KernelEntryTest, ::testing::ValuesIn(cases()), qlx::test::kernel_case_name);
