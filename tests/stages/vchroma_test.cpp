// The vertical chroma and deinterlacing builder: driver, window, offsets,
// consumption cycle and kernel entry for every mode, and the blocks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tests/stages/stage_records.h"

using namespace qlx;
using namespace qlx_stage_test;

namespace {

// One request and the stage record expected from it. For the reducing modes repeat equals the rows
// consumed per cycle divided by step: odd_rows_down4 consumes 4 rows at step 2, hence 2, and so
// uses the entry of a 2:1 reduction.
struct Case {
    const char* name;
    int32_t in_factor, out_factor, method;
    // This flag goes into the request, while fields is the driver expected back. They differ for
    // blend and even_rows, where deinterlacing an interlaced plane still uses the plain driver.
    bool interlaced;
    bool fields;
    int32_t window, step;
    std::vector<int32_t> offsets;
    std::vector<int32_t> cycle;  // rows consumed by each entry
    int32_t repeat, aux;
};

// A cycle has one entry per output row, and its rows move the window before the next entry. In up4
// the entries {0, 1, 0, 0} let phases 0 and 1 share a window, then phases 2 and 3 use the one a
// row further down. Where step is 2, the offsets share one parity and the consumption is even, so
// a window stays on the rows of one field.
const Case kCases[] = {
    {"up2", 2, 1, 0, false, false, 4, 1, {-2, -1, 0, 1}, {1, 0}, 1, 14},
    {"up2_fields", 2, 1, 0, true, true, 4, 2, {-4, -2, 0, 2}, {0, 2, 0, 0}, 1, 14},
    {"up4", 4, 1, 0, false, false, 4, 1, {-2, -1, 0, 1}, {0, 1, 0, 0}, 1, 16},
    {"down2", 1, 2, 0, false, false, 4, 1, {-1, 0, 1, 2}, {2}, 2, 6},
    {"down2_fields", 1, 2, 0, true, true, 4, 2, {-2, 0, 2, 4}, {0, 4}, 2, 6},
    {"down4", 1, 4, 0, false, false, 4, 1, {0, 1, 2, 3}, {4}, 4, 8},
    {"blend", 1, 1, 1, true, false, 3, 1, {-1, 0, 1}, {1}, 1, 12},
    // The blend resamples chroma at the plain offsets.
    {"blend_up2", 2, 1, 1, false, false, 4, 1, {-2, -1, 0, 1}, {1, 0}, 1, 14},
    {"blend_down4", 1, 4, 1, false, false, 4, 1, {0, 1, 2, 3}, {4}, 4, 8},
    {"even_rows", 1, 1, 2, true, false, 4, 2, {-2, 0, 2, 4}, {2, 0}, 1, 14},
    {"odd_rows", 1, 1, 3, false, false, 4, 2, {-1, 1, 3, 5}, {2, 0}, 1, 14},
    {"even_rows_up2", 2, 1, 2, false, false, 4, 2, {-2, 0, 2, 4}, {0, 2, 0, 0}, 1, 14},
    // A 2:1 reduction becomes a 3-tap ratio-1 design with the 3-tap kernels.
    {"even_rows_down2", 1, 2, 2, false, false, 3, 2, {-2, 0, 2}, {2}, 1, 12},
    // A 4:1 reduction consumes four rows (two window steps of two rows).
    {"odd_rows_down4", 1, 4, 3, false, false, 4, 2, {-1, 1, 3, 5}, {4}, 2, 6},
};

class VerticalBuilder : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(VerticalBuilder, Settings) {
    const Case& c = GetParam();
    qlx_chroma_filter_req_t r = chroma_request(c.in_factor, c.out_factor, 8);
    r.deinterlacing_method = c.method;
    r.interlaced = c.interlaced ? 1 : 0;
    auto b = build_vertical(r);
    // The checks below read the blocks through the record, so a failed build has to stop the test
    // here.
    ASSERT_EQ(b->status, 0);
    const qlx_stage_t& st = b->st;
    EXPECT_EQ(st.row_driver, c.fields ? &qlx_run_rows_vchroma_fields : &qlx_run_rows_vchroma);
    EXPECT_EQ(st.window_rows, c.window);
    EXPECT_EQ(st.rows_per_input_step, c.step);
    EXPECT_EQ(st.may_pad, 1u);
    EXPECT_EQ(std::vector<int32_t>(st.window_offsets, st.window_offsets + c.window), c.offsets);
    // The loop indexes the expected cycle by the stage's length, so a mismatch must end the test
    // first.
    ASSERT_EQ(st.cycle_length, int32_t(c.cycle.size()));
    for (int32_t i = 0; i < st.cycle_length; ++i) {
        EXPECT_EQ(st.cycle[i].rows, c.cycle[size_t(i)]) << "entry " << i;
        // The entries form a ring: the last one leads back to entry 0.
        EXPECT_EQ(st.cycle[i].next, (i + 1) % st.cycle_length);
    }
    EXPECT_EQ(st.simd_job.window_repeat, c.repeat);
    EXPECT_EQ(st.scalar_job.window_repeat, c.repeat);

    // Every block carries its phase's taps summing to 2^shift, the same
    // limits and the window's offsets.
    const auto* p = static_cast<const qlx_vchroma_params_t*>(b->portable());
    const auto* s = static_cast<const qlx_vchroma_simd_t*>(b->simd());
    // ctx_size covers the blocks of all phases in bytes, so dividing by the size of one block
    // gives the phase count.
    const int32_t phases = st.scalar_job.ctx_size / int32_t(sizeof(qlx_vchroma_params_t));
    // With the field driver two cycle entries share each block, one for each field: up2_fields has
    // four entries but two phases.
    EXPECT_EQ(phases, c.fields ? st.cycle_length / 2 : st.cycle_length);
    for (int32_t i = 0; i < phases; ++i) {
        EXPECT_EQ(p[i].taps, c.window);
        int32_t sum = 0;
        for (int k = 0; k < p[i].taps; ++k) {
            sum += p[i].coefficients[k];
            // The SIMD block repeats each tap across 16 lanes; a lane that differed would change
            // only some of the columns.
            for (int l = 0; l < 16; ++l) EXPECT_EQ(s[i].taps[k][l], p[i].coefficients[k]);
        }
        EXPECT_EQ(sum, 1 << p[i].shift);
        // The rounding term is half of 2^shift, for example 32 at shift 6.
        EXPECT_EQ(p[i].rounding, 1 << (p[i].shift - 1));
        EXPECT_EQ(s[i].shift, p[i].shift);
        EXPECT_EQ(s[i].rounding[7], p[i].rounding);
        EXPECT_EQ(s[i].max[31], 255);
        for (int k = 0; k < c.window; ++k) EXPECT_EQ(p[i].offsets[k], c.offsets[size_t(k)]);
    }

    // The kernel entry.
    qlx_format_desc_t in{}, out{};
    // The lookup is given the factors and depth of plane 1, so the stage's plane is set to 1 below
    // to match the filled descriptors.
    in.factors[1][0] = uint8_t(c.in_factor);
    out.factors[1][0] = uint8_t(c.out_factor);
    in.depth[1] = out.depth[1] = 8;
    qlx_stage_build_ctx_t ctx{};
    ctx.in_desc = &in;
    ctx.out_desc = &out;
    b->st.plane = 1;
    // The table stays zeroed because only the position of the returned entry is compared; no
    // kernel is called through it.
    static const std::vector<qlx_kernel_entry_t> table(QLX_KERNEL_TABLE_SIZE);
    const qlx_kernel_entry_t* stage0 = table.data() + QLX_STAGE_ENTRY_BASE;
    EXPECT_EQ(qlx_chroma_stage_entry(&b->st, &ctx, table.data()) - stage0, c.aux);
    // More than 8 bits of input depth selects the entry right after the 8-bit one.
    in.depth[1] = 10;
    EXPECT_EQ(qlx_chroma_stage_entry(&b->st, &ctx, table.data()) - stage0, c.aux + 1);
}

INSTANTIATE_TEST_SUITE_P(VerticalChroma, VerticalBuilder, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The blend of method 1 is [1 2 1] / 4 at 8 bits; the other methods keep
// the configured filter.
TEST(VerticalChroma, BlendTaps) {
    // Asking for lanczos2 shows that method 1 ignores the configured filter. The taps 16, 32, 16
    // over 2^6 = 64 are 1/4, 1/2, 1/4.
    qlx_chroma_filter_req_t r = chroma_request(1, 1, 8, qlx_filter_lanczos2);
    r.deinterlacing_method = 1;
    auto b = build_vertical(r);
    const auto* p = static_cast<const qlx_vchroma_params_t*>(b->portable());
    EXPECT_EQ(std::vector<int16_t>(p->coefficients, p->coefficients + 3), (std::vector<int16_t>{16, 32, 16}));
    EXPECT_EQ(p->shift, 6);
}

// Every allocation of the three builders may fail: the build reports
// QLX_STATUS_OUT_OF_MEMORY and the stage's release gives everything back.
TEST(ImageStageBuilders, AllocationFailures) {
    // An allocator that fails at one chosen call and counts the blocks still held. The default
    // fail_at of -1 matches no call, as the count starts at 0.
    struct Counter {
        int calls = 0, fail_at = -1;
        long live = 0;
        static void* alloc(void* u, uint64_t size, int32_t) {
            auto* c = static_cast<Counter*>(u);
            // The failing call is counted too, so calls ends above fail_at exactly when the
            // failure took place.
            if (c->calls++ == c->fail_at) return nullptr;
            ++c->live;
            return std::malloc(size_t(size));
        }
        static void release(void* u, void* p) {
            // A null pointer was never counted as live, so it must not lower the count.
            if (!p) return;
            --static_cast<Counter*>(u)->live;
            std::free(p);
        }
    };
    for (int which = 0; which < 3; ++which)
        for (int fail = 0;; ++fail) {
            Counter c;
            c.fail_at = fail;
            qlx_stage_t st{};
            qlx_chroma_filter_req_t r = chroma_request(2, 1, 8);
            int32_t status;
            if (which == 0) {
                status = qlx_build_vchroma_stage(&st, &Counter::alloc, &c, &r);
            } else if (which == 1) {
                status = qlx_build_hchroma_stage(&st, &Counter::alloc, &c, &r);
            } else {
                // Even values of fail build the floating-point form and odd values the fixed-point
                // form.
                const qlx_range_req_t rr = range_request(8, 0, 255, 10, 0, 1023, 0, 1023, fail % 2 == 0);
                status = qlx_build_range_stage(&st, &Counter::alloc, &c, &rr);
            }
            // The release runs after failed builds as well, so it has to cope with a partly filled
            // record; only then can live be expected to be 0.
            qlx_stage_release(&st, &Counter::release, &c);
            EXPECT_EQ(c.live, 0) << "builder " << which << " failing allocation " << fail;
            if (c.calls <= fail) {
                EXPECT_EQ(status, QLX_STATUS_OK);
                break;
            }
            EXPECT_EQ(status, QLX_STATUS_OUT_OF_MEMORY) << "builder " << which << " failing allocation " << fail;
        }
}
