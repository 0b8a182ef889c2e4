// Horizontal chroma filters in every tier against a model of the filter on
// the edge-extended row: rows of every width from 1 to past several SIMD
// granules and of frame widths, rows whose width is not a multiple of the
// ratio, sources that end or start at an inaccessible page, destinations at
// every alignment; and the known 4:4:4 <-> 4:2:2 values.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/kernel_table/kernel_table.h"
#include "kernels/sample_io.h"
#include "tests/stages/stage_records.h"

using namespace qlx;
using namespace qlx_stage_test;

namespace {

// A source row that ends (or starts) at an inaccessible page.
class FencedRow {
public:
    // The mapping is the row rounded up to whole pages plus one inaccessible page at each end:
    // with 4096-byte pages, 5000 bytes give 8192 + 8192 = 16384. With at_end the last byte of the
    // row touches the upper fence, so reading one byte past it faults; otherwise the first byte
    // follows the lower fence and reading one byte before it faults.
    FencedRow(size_t bytes, bool at_end) {
        page_ = size_t(sysconf(_SC_PAGESIZE));
        size_ = (bytes + page_ - 1) / page_ * page_ + 2 * page_;
        base_ = static_cast<uint8_t*>(mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base_, page_, PROT_NONE);
        mprotect(base_ + size_ - page_, page_, PROT_NONE);
        data_ = at_end ? base_ + size_ - page_ - bytes : base_ + page_;
    }
    // Unmaps the fences together with the row. Copying is deleted because two owners would unmap
    // the same range twice.
    ~FencedRow() { munmap(base_, size_); }
    FencedRow(const FencedRow&) = delete;
    FencedRow& operator=(const FencedRow&) = delete;
    uint8_t* data() { return data_; }

private:
    size_t page_ = 0, size_ = 0;
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
};

// The ratio is in_factor to out_factor. aux is the stage entry of the 8-bit kernels, and aux + 1
// that of the deeper ones.
struct Family {
    const char* name;
    int32_t in_factor, out_factor;
    int aux;
};
const Family kFamilies[] = {{"down2", 1, 2, 22}, {"down4", 1, 4, 24}, {"up2", 2, 1, 30}, {"up4", 4, 1, 32}};

// simd selects the record the kernel is given, the SIMD one or the portable one, so it must agree
// with fn.
struct Member {
    const char* tier;
    qlx_kernel_fn fn;
    bool simd;
};

// Lists only what this processor can run. The AVX2 pair also needs a non-null pointer in the
// entry, so an entry without AVX2 kernels is tested with the remaining tiers.
std::vector<Member> members(const qlx_kernel_entry_t& e) {
    std::vector<Member> m{{"portable", e.c_direct.fn, false}};
    if (__builtin_cpu_supports("sse4.1")) {
        m.push_back({"sse", e.sse_direct.fn, true});
        m.push_back({"sse_nt", e.sse_direct.fn_nt, true});
    }
    if (__builtin_cpu_supports("avx2") && e.avx2_direct.fn) {
        m.push_back({"avx2", e.avx2_direct.fn, true});
        m.push_back({"avx2_nt", e.avx2_direct.fn_nt, true});
    }
    return m;
}

template <typename T>
std::vector<T> model(const qlx_hchroma_params_t* b, const std::vector<T>& x, bool up) {
    const int32_t n = int32_t(x.size()), l = b->ratio;
    // Indices outside the row read its first or last sample, so a row of width 1 feeds that one
    // sample to all four taps.
    auto at = [&](int64_t i) { return int64_t(x[size_t(std::clamp<int64_t>(i, 0, n - 1))]); };
    // Adds half of the divisor before the shift, then clamps to the record's limits. With a shift
    // of 6, a sum of 95 gives 127 >> 6 = 1 and 96 gives 128 >> 6 = 2.
    auto out = [&](int64_t sum) {
        return T(std::clamp<int64_t>((sum + (int64_t(1) << (b->shift - 1))) >> b->shift, b->min, b->max));
    };
    std::vector<T> y;
    if (!up) {
        // Only whole groups give an output: 5 samples at ratio 2 give 2 outputs, and 3 samples at
        // ratio 4 give none.
        for (int32_t i = 0; i < n / l; ++i) {
            // At ratio 2 the window starts one sample before the pair, so output 3 reads samples 5
            // to 8; at ratio 4 it is exactly the group, so output 3 reads 12 to 15.
            const int64_t first = l == 2 ? 2 * i - 1 : 4 * i;
            int64_t sum = 0;
            for (int t = 0; t < 4; ++t) sum += b->coefficients[t] * at(first + t);
            y.push_back(out(sum));
        }
    } else {
        for (int32_t j = 0; j < n; ++j)
            for (int32_t p = 0; p < l; ++p) {
                // The first half of the phases reads j - 2 to j + 1, the second half j - 1 to j +
                // 2. Each phase has its own four coefficients, starting at 4 * p.
                const int64_t first = j - 2 + (p >= l / 2 ? 1 : 0);
                int64_t sum = 0;
                for (int t = 0; t < 4; ++t) sum += b->coefficients[4 * p + t] * at(first + t);
                y.push_back(out(sum));
            }
    }
    return y;
}

template <typename T>
void check_family(const Family& f, int32_t depth, qlx_weight_fn filter) {
    qlx_chroma_filter_req_t req = chroma_request(f.in_factor, f.out_factor, depth, filter);
    // These limits lie inside the 10-bit range, so a kernel that saturates only to the sample type
    // fails here.
    if (depth == 10) {  // clipped short range
        req.min = 64;
        req.max = 960;
    }
    auto built = build_horizontal(req);
    ASSERT_EQ(built->status, 0);
    const auto* pb = static_cast<const qlx_hchroma_params_t*>(built->portable());
    const bool up = f.in_factor > f.out_factor;
    const qlx_kernel_entry_t& e = stage_entry(f.aux + (depth > 8 ? 1 : 0));
    std::mt19937 rng(uint32_t(f.aux * 100 + depth));
    const int32_t top = depth <= 8 ? 255 : (1 << depth) - 1;
    std::vector<int32_t> widths;
    for (int32_t n = 1; n <= 200; ++n) widths.push_back(n);
    for (int32_t n : {255, 256, 257, 258, 259, 639, 640, 641, 960, 1279, 1280, 1281, 1282, 1283, 1919, 1920, 1921})
        widths.push_back(n);
    for (int32_t n : widths) {
        for (int pattern = 0; pattern < 3; ++pattern) {
            std::vector<T> x(static_cast<size_t>(n));
            for (T& v : x) {
                const int32_t r = int32_t(rng() % uint32_t(top + 1));
                // Pattern 0 is uniform noise, pattern 1 only zero and the maximum, which drives
                // sums past both limits, and pattern 2 mixes 17 with the maximum.
                v = T(pattern == 0 ? r : pattern == 1 ? ((rng() & 1) ? top : 0) : (r & 1 ? top : 17));
            }
            const std::vector<T> want = model<T>(pb, x, up);
            const size_t out_bytes = want.size() * sizeof(T);
            for (const Member& m : members(e)) {
                for (int fence = 0; fence < 2; ++fence) {
                    FencedRow src(size_t(n) * sizeof(T), fence == 0);
                    std::memcpy(src.data(), x.data(), size_t(n) * sizeof(T));
                    // The plain SIMD members get a random offset on both passes. The portable and
                    // non-temporal members get an aligned destination with the first fence and a
                    // random offset with the second.
                    const size_t off = (m.simd && std::string(m.tier).find("nt") == std::string::npos)
                                           ? rng() % 32
                                           : (fence == 0 ? 0 : rng() % 32);
                    // The row starts at most 64 + 31 + 31 = 126 bytes in, which leaves at least 64
                    // guard bytes before it and 66 after it.
                    std::vector<uint8_t> guard(out_bytes + 128 + 64, 0x5A);
                    uint8_t* base = guard.data() + 64;
                    base += (32 - reinterpret_cast<uintptr_t>(base) % 32) % 32;
                    uint8_t* d = base + off;
                    if (d + out_bytes + 32 > guard.data() + guard.size()) d = base;
                    // Differs from the guard value, so an output the kernel skips does not pass
                    // for a guard byte and shows up in the comparison.
                    std::memset(d, 0xEE, out_bytes);
                    uint8_t* dst[8] = {d};
                    const uint8_t* sp[8] = {src.data()};
                    // The width passed is that of the source, also when the kernel shrinks or
                    // widens the row.
                    qlx_kernel_cast<qlx_kernel_arrays_t>(m.fn)(dst, sp, n, m.simd ? built->simd() : built->portable());
                    // Non-temporal stores are weakly ordered; the fence completes them before the
                    // row is read back.
                    _mm_sfence();
                    std::vector<T> got(want.size());
                    if (out_bytes) std::memcpy(got.data(), d, out_bytes);
                    ASSERT_EQ(got, want) << f.name << " " << depth << "-bit " << m.tier << " width " << n
                                         << " pattern " << pattern << " destination offset " << off;
                    for (uint8_t* g = guard.data(); g < d; ++g)
                        ASSERT_EQ(*g, 0x5A) << m.tier << " wrote before its row";
                    for (uint8_t* g = d + out_bytes; g < guard.data() + guard.size(); ++g)
                        ASSERT_EQ(*g, 0x5A) << m.tier << " wrote past its row, width " << n;
                }
            }
        }
    }
}

}  // namespace

TEST(HorizontalChroma, EveryTierFollowsTheModelAt8Bits) {
    for (const Family& f : kFamilies) {
        check_family<uint8_t>(f, 8, qlx_filter_catmull_rom);
        check_family<uint8_t>(f, 8, qlx_filter_quadratic);
    }
}

TEST(HorizontalChroma, EveryTierFollowsTheModelAbove8Bits) {
    for (const Family& f : kFamilies) {
        check_family<uint16_t>(f, 10, qlx_filter_lanczos2);
        check_family<uint16_t>(f, 16, qlx_filter_catmull_rom);
    }
}

// 4:4:4 -> 4:2:2 and back with Catmull-Rom and the default phases.
TEST(HorizontalChroma, KnownValues) {
    std::mt19937 rng(5);
    const int32_t n = 301;  // not a multiple of the ratio: the last sample is right context only
    std::vector<uint8_t> x(n);
    for (auto& v : x) v = uint8_t(rng());
    auto at = [&](int i) { return int(x[size_t(std::clamp(i, 0, n - 1))]); };
    auto clamp8 = [](int v) { return std::clamp(v, 0, 255); };

    auto down = build_horizontal(chroma_request(1, 2, 8));
    auto up = build_horizontal(chroma_request(2, 1, 8));
    for (const Member& m : members(stage_entry(22))) {
        std::vector<uint8_t> y(n / 2);
        uint8_t* d[8] = {y.data()};
        const uint8_t* s[8] = {x.data()};
        qlx_kernel_cast<qlx_kernel_arrays_t>(m.fn)(d, s, n, m.simd ? down->simd() : down->portable());
        // The weights add up to 64, so a flat row keeps its value. 301 samples give 150 outputs,
        // the last reading samples 297 to 300.
        for (int i = 0; i < n / 2; ++i)
            ASSERT_EQ(y[size_t(i)],
                      clamp8((-4 * at(2 * i - 1) + 36 * at(2 * i) + 36 * at(2 * i + 1) - 4 * at(2 * i + 2) + 32) >> 6))
                << m.tier << " output " << i;
    }
    for (const Member& m : members(stage_entry(30))) {
        std::vector<uint8_t> y(2 * n);
        uint8_t* d[8] = {y.data()};
        const uint8_t* s[8] = {x.data()};
        qlx_kernel_cast<qlx_kernel_arrays_t>(m.fn)(d, s, n, m.simd ? up->simd() : up->portable());
        // The odd output uses the even one's weights in reverse order, one sample further right.
        for (int j = 0; j < n; ++j) {
            ASSERT_EQ(y[size_t(2 * j)],
                      clamp8((-2 * at(j - 2) + 15 * at(j - 1) + 56 * at(j) - 5 * at(j + 1) + 32) >> 6))
                << m.tier << " output " << 2 * j;
            ASSERT_EQ(y[size_t(2 * j + 1)],
                      clamp8((-5 * at(j - 1) + 56 * at(j) + 15 * at(j + 1) - 2 * at(j + 2) + 32) >> 6))
                << m.tier << " output " << 2 * j + 1;
        }
    }
}
