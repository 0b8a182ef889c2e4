// The scaling stages at kernel level: stage entries 36 to 41 in the shared
// kernel harness with the blocks the builders make, the horizontal kernels
// on every short output width and on a full row that ends at an
// inaccessible page, the builders' stage settings, and the sharing of
// slice 0's tables by later slices (each table given back once, whatever
// the binding dropped).
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "core/kernel_table/kernel_table.h"
#include "core/kernel_table/stage_entries.h"
#include "core/planning/stage.h"
#include "kernels/sample_io.h"
#include "stages/scale_stage.h"
#include "stages/scaler_design.h"
#include "support/kernel_harness.h"

using namespace qlx;
using namespace qlx::test;

namespace {

constexpr int32_t kStageRow = 109;  // grid row 109 is the stage entries

void* test_alloc(void*, uint64_t size, int32_t) { return std::malloc(size_t(size)); }
void test_free(void*, void* p) { std::free(p); }

const qlx_kernel_entry_t& stage_entry(int aux) {
    static qlx_kernel_entry_t* table = [] {
        auto* t = new qlx_kernel_entry_t[QLX_KERNEL_TABLE_SIZE]();
        qlx_register_kernels(t);
        return t;
    }();
    return *qlx_stage_entry(table, qlx_stage_entry_e(aux));
}

qlx_scale_req_t request(int32_t in, int32_t out, int32_t depth, int32_t interlaced = 0) {
    const int32_t top = depth <= 8 ? 255 : (1 << depth) - 1;
    return {in, out, 8, depth, depth == 10 ? 64 : 0, depth == 10 ? 940 : top, interlaced};
}

struct Built {
    qlx_stage_t st{};
    int32_t status = -1;
    ~Built() { qlx_stage_release(&st, &test_free, nullptr); }
};

std::unique_ptr<Built> build(stage_type_e type, const qlx_scale_req_t& r) {
    auto b = std::make_unique<Built>();
    b->st.type = type;
    b->status = type == STAGE_HSCALE ? qlx_build_hscale_stage(&b->st, test_alloc, test_free, nullptr, &r, nullptr)
                                     : qlx_build_vscale_stage(&b->st, test_alloc, test_free, nullptr, &r, nullptr);
    return b;
}

std::vector<std::unique_ptr<Built>>& keep() {
    static std::vector<std::unique_ptr<Built>> v;
    return v;
}

// out = clamp((sum c_t * x_t + rounding) >> shift), the sum in 64 bits.
int64_t filter(const int16_t* c, const int64_t* x, int32_t shift, int32_t lo, int32_t hi) {
    int64_t s = shift > 0 ? int64_t(1) << (shift - 1) : 0;
    for (int t = 0; t < 8; ++t) s += int64_t(c[t]) * x[t];
    return std::clamp<int64_t>(s >> shift, lo, hi);
}

template <typename T>
void vertical_model(const KernelCase& c, uint8_t* const* dst, const uint8_t* const* src, int32_t n) {
    const auto* r = static_cast<const qlx_vscale_params_t*>(c.record_c);
    for (int32_t x = 0; x < n; ++x) {
        int64_t v[8];
        for (int t = 0; t < 8; ++t) v[t] = load_sample<T>(src[t], x);
        store_sample<T>(dst[0], x, T(filter(r->coefficients, v, r->shift, r->min, r->max)));
    }
}

// The horizontal filter over the edge-extended row of n * I / P samples.
template <typename T>
void horizontal_model(const KernelCase& c, uint8_t* const* dst, const uint8_t* const* src, int32_t n) {
    const auto* ctx = static_cast<const qlx_scaler_ctx_t*>(c.record_c);
    const int64_t I = ctx->in_cycle, P = ctx->out_cycle;
    const int64_t span = std::max<int64_t>(1, int64_t(n) * I / P);
    for (int64_t k = 0; k < n; ++k) {
        const int64_t p = k % P, first = (k / P) * I + ctx->starts[p];
        int64_t v[8];
        for (int t = 0; t < 8; ++t) v[t] = load_sample<T>(src[0], int32_t(std::clamp<int64_t>(first + t, 0, span - 1)));
        store_sample<T>(dst[0], int32_t(k), T(filter(ctx->coefficients + 8 * p, v, ctx->shift, ctx->min, ctx->max)));
    }
}

// Samples of 9 to 15 bits stay inside their depth (the SIMD kernels assume so).
void within_12_bits(const KernelCase&, uint8_t* const* src, const size_t* bytes, int32_t) {
    for (int p = 0; p < 8; ++p) {
        if (!src[p]) continue;
        for (size_t i = 1; i < bytes[p]; i += 2) src[p][i] &= 0x0F;
    }
}

const int32_t kRatios[][2] = {{1, 2}, {3, 2}, {2, 1}, {4, 1}, {8, 3}, {100, 1}, {1919, 1920}};

std::vector<KernelCase> cases(bool horizontal_only) {
    std::vector<KernelCase> v;
    const struct {
        int aux, depth;
        stage_type_e type;
    } entries[] = {{36, 8, STAGE_VSCALE},  {37, 12, STAGE_VSCALE}, {38, 16, STAGE_VSCALE},
                   {39, 8, STAGE_HSCALE},  {40, 10, STAGE_HSCALE}, {41, 16, STAGE_HSCALE}};
    for (const auto& e : entries) {
        for (const auto& r : kRatios) {
            // A horizontal row of n outputs reads n * I / P samples: the
            // harness's short rows of an enlargement would read none (the
            // width test below covers those ratios).
            if (horizontal_only ? e.type != STAGE_HSCALE : (e.type == STAGE_HSCALE && r[0] < r[1])) continue;
            keep().push_back(build(e.type, request(r[0], r[1], e.depth)));
            const Built& b = *keep().back();
            const int bytes = e.depth > 8 ? 2 : 1;
            KernelCase c;
            c.src = kStageRow;
            c.dst = e.aux;
            c.layout.arrays = true;
            c.layout.dst_count = 1;
            c.layout.dst[0] = {bytes, 1};
            if (e.depth > 8 && e.depth < 16) c.sanitise = &within_12_bits;
            if (e.type == STAGE_VSCALE) {
                // The last coefficient phase.
                const int32_t P = r[1] / int32_t(qlx_gcd(r[0], r[1]));
                c.layout.src_count = 8;
                for (int t = 0; t < 8; ++t) c.layout.src[t] = {bytes, 1};
                c.reference = bytes == 2 ? &vertical_model<uint16_t> : &vertical_model<uint8_t>;
                c.record_c = static_cast<const qlx_vscale_params_t*>(b.st.scalar_job.ctx) + (P - 1);
                c.record_simd = static_cast<const qlx_vscale_simd_t*>(b.st.simd_job.ctx) + (P - 1);
            } else {
                const auto* ctx = static_cast<const qlx_scaler_ctx_t*>(b.st.scalar_job.ctx);
                c.layout.src_count = 1;
                c.layout.src[0] = {bytes * ctx->in_cycle, ctx->out_cycle};
                c.reference = bytes == 2 ? &horizontal_model<uint16_t> : &horizontal_model<uint8_t>;
                c.record_c = ctx;
                c.record_simd = b.st.simd_job.ctx;
                c.whole_rows = true;
            }
            static std::deque<std::string> labels;
            labels.push_back((e.type == STAGE_VSCALE ? "_vscale_" : "_hscale_") + std::to_string(e.depth) + "bit_" +
                             std::to_string(r[0]) + "to" + std::to_string(r[1]));
            c.label = labels.back().c_str();
            v.push_back(c);
        }
    }
    return v;
}

const std::vector<KernelCase>& all_cases() {
    static const std::vector<KernelCase> v = cases(false);
    return v;
}

// Every horizontal ratio, enlargements included.
const std::vector<KernelCase>& horizontal_cases() {
    static const std::vector<KernelCase> v = cases(true);
    return v;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Scaling, KernelEntryTest, ::testing::ValuesIn(all_cases()), kernel_case_name);

// The harness's sweep ends at a few outputs for a step of 1: every output
// width up to 64 and a full row whose input ends at an inaccessible page,
// in every tier, against the model.
TEST(ScaleStage, HorizontalWidthsAndFullRow) {
    const long page = sysconf(_SC_PAGESIZE);
    std::mt19937 rng(9);
    for (const KernelCase& c : horizontal_cases()) {
        const auto* ctx = static_cast<const qlx_scaler_ctx_t*>(c.record_c);
        const int bytes = c.layout.dst[0].bytes;
        std::vector<int32_t> widths;
        for (int32_t n = 1; n <= 64; ++n) widths.push_back(n);
        widths.push_back(int32_t(std::min<int64_t>(1920, int64_t(1920) * ctx->out_cycle / ctx->in_cycle)));
        for (int32_t n : widths) {
            const size_t in_bytes = size_t(std::max<int64_t>(1, int64_t(n) * ctx->in_cycle / ctx->out_cycle)) * bytes;
            const size_t pages = (in_bytes + size_t(page) - 1) / size_t(page) + 1;
            auto* map = static_cast<uint8_t*>(
                mmap(nullptr, pages * size_t(page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
            ASSERT_NE(map, MAP_FAILED);
            ASSERT_EQ(mprotect(map + (pages - 1) * size_t(page), size_t(page), PROT_NONE), 0);
            uint8_t* in = map + (pages - 1) * size_t(page) - in_bytes;
            fill_pattern(in, in_bytes, int(n % kPatternCount), rng);
            if (c.sanitise) {
                uint8_t* planes[8] = {in};
                const size_t counts[8] = {in_bytes};
                c.sanitise(c, planes, counts, n);
            }
            std::vector<uint8_t> want(size_t(n) * bytes), got(size_t(n) * bytes);
            uint8_t* wd[8] = {want.data()};
            const uint8_t* src[8] = {in};
            c.reference(c, wd, src, n);
            for (KernelTier tier : {KernelTier::portable, KernelTier::sse, KernelTier::avx2}) {
                std::fill(got.begin(), got.end(), uint8_t(0x5A));
                uint8_t* gd[8] = {got.data()};
                run_row(c, tier, gd, src, n);
                ASSERT_EQ(got, want) << "entry " << c.dst << " " << ctx->in_cycle << ":" << ctx->out_cycle
                                     << " width " << n << " tier " << int(tier);
            }
            munmap(map, pages * size_t(page));
        }
    }
}

// 4:1 rows: full scale under the seven positive taps of an output and 0
// under its negative one sum past the lanes (past 32 bits at 16 bits); the
// exact value is full scale, in every tier, at the row's head, in its
// middle and in its tail.
TEST(ScaleStage, FourToOneTrapsInEveryPartOfARow) {
    for (const KernelCase& c : horizontal_cases()) {
        const std::string label = c.label;
        if (label.find("_4to1") == std::string::npos || label.find("_10bit") != std::string::npos) continue;
        const auto* ctx = static_cast<const qlx_scaler_ctx_t*>(c.record_c);
        ASSERT_EQ(ctx->starts[0], -1);
        const int bytes = c.layout.dst[0].bytes;
        const int64_t top = bytes == 1 ? 255 : 65535;
        std::vector<uint8_t> in(1920 * size_t(bytes), 0), got(480 * size_t(bytes));
        const int32_t traps[] = {0, 100, 478};
        for (int32_t j : traps) {
            for (int32_t at = std::max(0, 4 * j - 1); at < 4 * j + 6; ++at) {
                if (bytes == 1) in[size_t(at)] = uint8_t(top);
                else store_sample<uint16_t>(in.data(), at, uint16_t(top));
            }
        }
        const uint8_t* src[8] = {in.data()};
        for (KernelTier tier : {KernelTier::portable, KernelTier::sse, KernelTier::avx2}) {
            uint8_t* gd[8] = {got.data()};
            run_row(c, tier, gd, src, 480);
            for (int32_t j : traps) {
                const int64_t v = bytes == 1 ? got[size_t(j)] : load_sample<uint16_t>(got.data(), j);
                EXPECT_EQ(v, top) << label << " output " << j << " tier " << int(tier);
            }
        }
    }
}

// The builders' settings for a stage: window, cycle, drivers, records.
TEST(ScaleStage, VerticalBuilderSettings) {
    const struct {
        int32_t in, out, fields;
        std::vector<int32_t> offsets;
        std::vector<std::pair<int32_t, int32_t>> cycle;
        int32_t rows_needed, step;
    } cases[] = {
        {1080, 720, 0, {-2, -1, 0, 1, 2, 3, 4, 5}, {{1, 1}, {2, 0}}, 8, 1},
        {540, 1080, 0, {-3, -2, -1, 0, 1, 2, 3, 4}, {{1, 1}, {0, 0}}, 8, 1},
        {540, 1080, 1, {-6, -4, -2, 0, 2, 4, 6, 8}, {{0, 1}, {2, 2}, {0, 3}, {0, 0}}, 16, 2},
        {10, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8}, {{10, 0}}, 9, 1},
    };
    for (const auto& c : cases) {
        auto b = build(STAGE_VSCALE, request(c.in, c.out, 8, c.fields));
        ASSERT_EQ(b->status, 0);
        const qlx_stage_t& st = b->st;
        EXPECT_EQ(st.row_driver, c.fields ? &qlx_run_rows_vscale_fields : &qlx_run_rows_vscale);
        EXPECT_EQ(st.may_pad, 1u);
        EXPECT_EQ(st.window_rows, 8);
        EXPECT_EQ(st.window_rows_copy, c.rows_needed);
        EXPECT_EQ(st.rows_per_input_step, c.step);
        EXPECT_EQ(std::vector<int32_t>(st.window_offsets, st.window_offsets + 8), c.offsets) << c.in << ":" << c.out;
        ASSERT_EQ(st.cycle_length, int32_t(c.cycle.size()));
        for (size_t i = 0; i < c.cycle.size(); ++i) {
            EXPECT_EQ(st.cycle[i].rows, c.cycle[i].first) << c.in << ":" << c.out << " entry " << i;
            EXPECT_EQ(st.cycle[i].next, c.cycle[i].second);
        }
    }
}

namespace {

// An allocator that knows every live block: a block freed twice or never
// allocated is counted, and leaks show as live blocks at the end.
struct Ledger {
    std::map<void*, size_t> live;
    int bad_frees = 0;
    long fail_at = 0, calls = 0;
    static void* alloc(void* u, uint64_t size, int32_t) {
        auto* l = static_cast<Ledger*>(u);
        if (++l->calls == l->fail_at) return nullptr;
        void* p = std::malloc(size_t(size));
        l->live[p] = size_t(size);
        return p;
    }
    static void free(void* u, void* p) {
        auto* l = static_cast<Ledger*>(u);
        if (!l->live.erase(p)) ++l->bad_frees;
        std::free(p);
    }
};

}  // namespace

// Slice 0 builds the tables; later slices share them, each binding may drop
// its SIMD block, and every block is given back exactly once -- also when a
// build fails part-way.
TEST(ScaleStage, SlicesShareAndReleaseOnce) {
    for (stage_type_e type : {STAGE_HSCALE, STAGE_VSCALE}) {
        for (uint32_t flags : {0u, uint32_t(KERNEL_NO_SSE4 | KERNEL_NO_AVX2)}) {
            for (int32_t width : {1280, 4}) {
                for (long fail = 0; fail < 40; ++fail) {
                    SCOPED_TRACE(::testing::Message() << (type == STAGE_HSCALE ? "horizontal" : "vertical")
                                                      << " flags " << flags << " width " << width << " fail " << fail);
                    Ledger led;
                    led.fail_at = fail;
                    qlx_stage_t st[3] = {};
                    const qlx_scale_req_t r = request(1920, 1280, 16);
                    bool failed = false;
                    for (int s = 0; s < 3 && !failed; ++s) {
                        st[s].slice = s;
                        st[s].type = type;
                        const qlx_stage_t* first = s ? &st[0] : nullptr;
                        const int32_t status =
                            type == STAGE_HSCALE
                                ? qlx_build_hscale_stage(&st[s], Ledger::alloc, Ledger::free, &led, &r, first)
                                : qlx_build_vscale_stage(&st[s], Ledger::alloc, Ledger::free, &led, &r, first);
                        if (status != 0) {
                            EXPECT_EQ(status, QLX_STATUS_OUT_OF_MEMORY);
                            failed = true;
                            break;
                        }
                        qlx_kernel_args_t args{};
                        args.entry = &stage_entry(type == STAGE_HSCALE ? 41 : 38);
                        args.width = width;
                        args.flags = flags;
                        args.h_factor = 1;
                        ASSERT_EQ(qlx_stage_bind_kernels(&st[s], &args, Ledger::free, &led, 1), 0);
                        if (s > 0 && type == STAGE_HSCALE) {
                            const auto* c0 = static_cast<const qlx_scaler_ctx_t*>(st[0].scalar_job.ctx);
                            const auto* c = static_cast<const qlx_scaler_ctx_t*>(st[s].scalar_job.ctx);
                            EXPECT_EQ(c->coefficients, c0->coefficients);
                            EXPECT_NE(c->edge, c0->edge);
                        }
                        if (s > 0 && type == STAGE_VSCALE) {
                            EXPECT_EQ(st[s].cycle, st[0].cycle);
                        }
                    }
                    // Release as the plans do: slice 0 first.
                    for (auto& s : st) qlx_stage_release(&s, Ledger::free, &led);
                    EXPECT_EQ(led.bad_frees, 0);
                    EXPECT_TRUE(led.live.empty()) << led.live.size() << " blocks leaked";
                    if (!failed && fail > led.calls) break;
                }
            }
        }
    }
}
