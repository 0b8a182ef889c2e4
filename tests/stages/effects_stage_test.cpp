// The effect stages as their builders make them: the records they hand to
// their kernels, the stage settings, allocation failures, and the
// brightness and sharpness entries through the shared kernel harness with
// those records against models written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "core/planning/copy_kernels.h"
#include "core/planning/row_drivers.h"
#include "kernels/sample_io.h"
#include "stages/brightness.h"
#include "stages/line_pair.h"
#include "stages/overlay.h"
#include "stages/sharpness.h"
#include "support/kernel_harness.h"
#include "tests/stages/stage_records.h"

using namespace qlx;
using namespace qlx::test;
using namespace qlx_stage_test;

namespace {

constexpr int32_t kStageRow = 109;  // grid row 109 is the stage entries

// A host allocator that counts its blocks and can fail the k-th request.
struct CountingHost {
    int fail_at = 0;  // 1-based; 0: never
    // Counts failed requests too, so after a run without failure it equals the number of blocks
    // the builder asked for.
    int calls = 0;
    // Blocks handed out and not yet released; a test that ends with this set empty has leaked
    // nothing.
    std::set<void*> live;
    // The count is raised before the comparison, so the first request is number 1 and a fail_at of
    // 0 never matches. The third argument is ignored: callers get plain malloc alignment, whatever
    // they asked for.
    static void* alloc(void* u, uint64_t size, int32_t) {
        auto* h = static_cast<CountingHost*>(u);
        if (++h->calls == h->fail_at) return nullptr;
        void* p = std::malloc(size_t(size));
        h->live.insert(p);
        return p;
    }
    // Takes the same pointer that alloc returned, because it goes to both the set and free. Null
    // is accepted and changes nothing.
    static void release(void* u, void* p) {
        if (!p) return;
        static_cast<CountingHost*>(u)->live.erase(p);
        std::free(p);
    }
};

enum class Kind { brightness, sharpness, overlay, line_pair };

// Builds one stage of the given kind with fixed, valid settings, so that the tests can loop over
// all four builders. The host is passed as the allocator's user pointer, and the same host must be
// given to qlx_stage_release later.
int32_t build(Kind k, qlx_stage_t* st, CountingHost* h) {
    switch (k) {
    case Kind::brightness: {
        const qlx_brightness_req_t r = qlx_brightness_request(50, 10, 0);
        return qlx_build_brightness_stage(st, &CountingHost::alloc, h, &r);
    }
    case Kind::sharpness: {
        const qlx_sharpen_req_t r = qlx_sharpen_request(100, 8, 0);
        return qlx_build_sharpness_stage(st, &CountingHost::alloc, h, &r);
    }
    case Kind::overlay: {
        // Everything but the depth stays zero, so the overlay pointer is null; the stage is only
        // built and released here, and no row is run through it.
        qlx_overlay_params_t r{};
        r.depth = 8;
        return qlx_build_overlay_stage(st, &CountingHost::alloc, h, &r);
    }
    case Kind::line_pair:
        return qlx_build_line_pair_stage(st, &CountingHost::alloc, h);
    }
    // Reached only by a value outside the four enumerators; each case above returns by itself.
    return -1;
}

TEST(EffectBuilders, EveryFailedAllocationReportsOutOfMemoryAndLeaksNothing) {
    // Cycle, portable record, SIMD record (the line pair has the cycle only).
    const struct {
        // The block counts are part of the expectation: a builder that starts to allocate one
        // block more or less fails the run without failures until this table is changed.
        Kind kind;
        int blocks;
    } kinds[] = {{Kind::brightness, 3}, {Kind::sharpness, 3}, {Kind::overlay, 3}, {Kind::line_pair, 1}};
    for (const auto& k : kinds) {
        // Run 0 lets every request succeed and checks the block count; runs 1 to blocks then fail
        // each request in turn. Brightness, for example, is built four times: once whole, then
        // with request 1, 2 and 3 refused.
        for (int fail = 0; fail <= k.blocks; ++fail) {
            CountingHost h;
            h.fail_at = fail;
            qlx_stage_t st{};
            const int32_t s = build(k.kind, &st, &h);
            EXPECT_EQ(s, fail == 0 ? QLX_STATUS_OK : QLX_STATUS_OUT_OF_MEMORY) << int(k.kind) << " fail " << fail;
            if (fail == 0) {
                EXPECT_EQ(h.calls, k.blocks) << int(k.kind);
                for (const void* rec : {st.scalar_job.ctx, st.simd_job.ctx}) {
                    if (rec) {
                        // The host gives only malloc alignment, so a 32-byte boundary has to come
                        // from the builder placing the record inside its block. The line pair has
                        // no records, hence the null check.
                        EXPECT_EQ(reinterpret_cast<uintptr_t>(rec) % 32, 0u);
                    }
                }
            }
            // Release also runs after a failed build, so a builder must leave the stage in a state
            // that can be released, with no pointer to a block it has already freed.
            qlx_stage_release(&st, &CountingHost::release, &h);
            EXPECT_TRUE(h.live.empty()) << int(k.kind) << " fail " << fail;
        }
    }
}

TEST(EffectBuilders, StageSettings) {
    CountingHost h;
    struct Want {
        Kind kind;
        qlx_row_driver_fn driver;
        qlx_input_stepper_fn input;
        // Window offsets are relative to the current row. Sharpness uses -1, 0, 1, 2, so index 1
        // of its window is the row being sharpened, which is the row sharpen_model treats as the
        // centre.
        int32_t window, per_input_step, may_pad, cycle_length;
        int32_t offsets[4];
    };
    const Want wants[] = {
        {Kind::brightness, &qlx_run_rows_arrays, &qlx_step_input_rows_1, 1, 1, 0, 1, {0, 0, 0, 0}},
        {Kind::sharpness, &qlx_run_rows_sharpen, &qlx_step_window_rows, 4, 1, 1, 1, {-1, 0, 1, 2}},
        {Kind::overlay, &qlx_run_rows_overlay, &qlx_step_input_rows_1, 1, 1, 0, 1, {0, 0, 0, 0}},
        {Kind::line_pair, &qlx_run_rows_line_pair, &qlx_step_input_rows_1, 2, 2, 0, 2, {0, 0, 0, 0}},
    };
    for (const Want& w : wants) {
        qlx_stage_t st{};
        ASSERT_EQ(build(w.kind, &st, &h), QLX_STATUS_OK);
        EXPECT_EQ(st.row_driver, w.driver) << int(w.kind);
        EXPECT_EQ(st.output_stepper, &qlx_step_output_rows_1);
        EXPECT_EQ(st.input_stepper, w.input);
        EXPECT_EQ(st.window_rows, w.window);
        EXPECT_EQ(st.rows_per_input_step, w.per_input_step);
        EXPECT_EQ(st.may_pad, uint32_t(w.may_pad));
        EXPECT_EQ(st.rows_produced, 1);
        ASSERT_EQ(st.cycle_length, w.cycle_length);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(st.window_offsets[i], w.offsets[i]) << int(w.kind) << " " << i;
        if (w.kind == Kind::line_pair) {
            // Nothing consumed after the pair's second row, two after its first.
            EXPECT_EQ(st.cycle[0].rows, 0);
            // The two entries point at each other, so the cycle moves 0 + 2 input rows for every
            // two output rows and input and output stay in step.
            EXPECT_EQ(st.cycle[0].next, 1);
            EXPECT_EQ(st.cycle[1].rows, 2);
            EXPECT_EQ(st.cycle[1].next, 0);
            EXPECT_EQ(st.scalar_job.ctx, nullptr);
            EXPECT_EQ(st.simd_job.ctx, nullptr);
        } else {
            EXPECT_EQ(st.cycle[0].rows, 1);
        }
        qlx_stage_release(&st, &CountingHost::release, &h);
    }
    EXPECT_TRUE(h.live.empty());
}

TEST(EffectBuilders, RecordsFromTheRequest) {
    CountingHost h;
    // Brightness: offset in both records, the highest code and the bias.
    const struct {
        // The offsets match brightness x (2^(depth-1) - 1) / 100 cut toward zero, with brightness
        // held to 100: -50 at 10 bits is -50 x 511 / 100 = -255.5, giving -255, and 250 at 16 bits
        // gives 32767.
        int brightness, depth, offset, limit, bias;
    } b[] = {{100, 8, 127, 255, 0}, {-1, 8, -1, 255, 0}, {-50, 10, -255, 1023, 64512}, {250, 16, 32767, 65535, 0}};
    for (const auto& c : b) {
        qlx_stage_t st{};
        const qlx_brightness_req_t r = qlx_brightness_request(c.brightness, c.depth, 0);
        ASSERT_EQ(qlx_build_brightness_stage(&st, &CountingHost::alloc, &h, &r), QLX_STATUS_OK);
        const auto* s = static_cast<const qlx_brightness_params_t*>(st.scalar_job.ctx);
        const auto* v = static_cast<const qlx_brightness_params_t*>(st.simd_job.ctx);
        EXPECT_EQ(s->offset, c.offset) << c.brightness;
        EXPECT_EQ(v->offset, c.offset);
        EXPECT_EQ(s->limit, c.limit);
        // The two records share a type but not the meaning of this field: the SIMD record holds
        // 65536 - 2^depth, modulo 65536, instead of the highest code. At 10 bits that is 64512,
        // which lifts code 1023 to 65535; at 16 bits it is 0.
        EXPECT_EQ(v->limit, c.bias);
        qlx_stage_release(&st, &CountingHost::release, &h);
    }
    // Sharpness: the gain, the clamp and the block's back pointer to the
    // stage's own record (250 acts as 100).
    const struct {
        // The two signs scale differently: +100 gives 96 but -100 only -31. Small negative
        // settings vanish, as -3 gives gain 0, which leaves the samples unchanged in the model,
        // while +1 still gives 1.
        int sharpness, depth, gain;
    } s[] = {{100, 8, 96}, {50, 10, 48}, {25, 8, 24}, {1, 16, 1}, {-3, 8, 0}, {-5, 8, -1}, {-100, 12, -31},
             {250, 8, 96}};
    for (const auto& c : s) {
        qlx_stage_t st{};
        const qlx_sharpen_req_t r = qlx_sharpen_request(c.sharpness, c.depth, 0);
        ASSERT_EQ(qlx_build_sharpness_stage(&st, &CountingHost::alloc, &h, &r), QLX_STATUS_OK);
        const auto* p = static_cast<const qlx_sharpen_params_t*>(st.scalar_job.ctx);
        const auto* v = static_cast<const qlx_sharpen_simd_t*>(st.simd_job.ctx);
        EXPECT_EQ(p->gain, c.gain) << c.sharpness;
        EXPECT_EQ(p->max, (1 << c.depth) - 1);
        EXPECT_EQ(v->gain[0], c.gain);
        // Both sides are cut to 16 bits, so the comparison is of bit patterns: 65280 at 8 bits
        // matches even if read as a negative number, and 65536 - 65536 at 16 bits is 0.
        EXPECT_EQ(uint16_t(v->bias[0]), uint16_t(65536 - (1 << c.depth)));
        // The SIMD record points into the portable one, so the two must live and be released
        // together.
        EXPECT_EQ(v->params, p);
        qlx_stage_release(&st, &CountingHost::release, &h);
    }
    // Overlay: the plan builder's record in both blocks.
    const qlx_overlay_config_s node{};
    qlx_overlay_params_t o{};
    // The pointer itself is expected in both records, not a copy of the node, so the node has to
    // outlive the stage.
    o.overlays = &node;
    o.depth = 10;
    o.is_luma = 0;
    o.is_alpha = 1;
    o.h_factor = 2;
    o.v_factor = 4;
    qlx_stage_t st{};
    ASSERT_EQ(qlx_build_overlay_stage(&st, &CountingHost::alloc, &h, &o), QLX_STATUS_OK);
    for (const void* blk : {st.scalar_job.ctx, st.simd_job.ctx}) {
        const auto* r = static_cast<const qlx_overlay_params_t*>(blk);
        EXPECT_EQ(r->overlays, &node);
        EXPECT_EQ(r->depth, 10);
        EXPECT_EQ(r->is_alpha, 1);
        EXPECT_EQ(r->h_factor, 2);
        EXPECT_EQ(r->v_factor, 4);
    }
    // Equal contents, but two separate allocations.
    EXPECT_NE(st.scalar_job.ctx, st.simd_job.ctx);
    qlx_stage_release(&st, &CountingHost::release, &h);
    EXPECT_TRUE(h.live.empty());
}

// ------------------------------------------------ entries 46 .. 49 in the harness

template <typename T>
void brightness_model(const KernelCase& c, uint8_t* const* dst, const uint8_t* const* src, int32_t n) {
    // Reads the portable record, since the limit field of the SIMD record holds the bias. The sum
    // is taken in 32 bits so it can't wrap before the clamp: at 8 bits with offset 127, sample 200
    // becomes 327 and is stored as 255.
    const auto* p = static_cast<const qlx_brightness_params_t*>(c.record_c);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t v = int32_t(load_sample<T>(src[0], i)) + p->offset;
        store_sample<T>(dst[0], i, T(std::clamp<int32_t>(v, 0, p->limit)));
    }
}

// c + ((9c - S) x g >> 8) over rows 0 .. 2 of the window, each row extended
// by its own first and last samples.
template <typename T>
void sharpen_model(const KernelCase& c, uint8_t* const* dst, const uint8_t* const* src, int32_t n) {
    const auto* p = static_cast<const qlx_sharpen_params_t*>(c.record_c);
    // Clamping the column index repeats the end samples; at width 1 all three columns read the
    // same sample.
    auto at = [&](int r, int32_t k) { return int64_t(load_sample<T>(src[r], std::clamp<int32_t>(k, 0, n - 1))); };
    for (int32_t k = 0; k < n; ++k) {
        int64_t s = 0;
        for (int r = 0; r < 3; ++r)
            for (int i = -1; i <= 1; ++i) s += at(r, k + i);
        // S includes the centre, so 9c - S is the sum of the centre's differences from its eight
        // neighbours. With centre 100 and neighbours 90, S = 820 and the difference is 80: gain 96
        // adds 7680 >> 8 = 30, giving 130. Gain -31 gives -2480 >> 8 = -10, since the shift rounds
        // down, and so 90.
        const int64_t y = at(1, k) + (((9 * at(1, k) - s) * p->gain) >> 8);
        store_sample<T>(dst[0], k, T(std::clamp<int64_t>(y, 0, p->max)));
    }
}

// Owns every built stage until the program ends, because a KernelCase holds only raw pointers to
// the stage's records. The unique_ptr keeps each BuiltStage at a fixed address while the vector
// grows.
std::vector<std::unique_ptr<BuiltStage>>& keep() {
    static std::vector<std::unique_ptr<BuiltStage>> v;
    return v;
}

// A case of entry `aux` over the records `build` makes: `window` source
// rows and one destination row of `depth`-bit samples.
template <typename Req>
KernelCase built_case(int aux, stage_type_e type, const Req& req, int depth, int window, KernelReference model,
                      int32_t (*build)(qlx_stage_t*, qlx_allocate_fn, void*, const Req*), const char* label) {
    auto b = std::make_unique<BuiltStage>();
    b->st.type = type;
    // The request may be a temporary of the caller, alive only during this call. The status is
    // stored, not checked here.
    b->status = build(&b->st, &test_alloc, nullptr, &req);
    keep().push_back(std::move(b));
    const int bytes = depth > 8 ? 2 : 1;
    KernelCase c;
    c.src = kStageRow;
    c.dst = aux;
    c.layout.arrays = true;
    c.layout.dst_count = 1;
    c.layout.src_count = window;
    c.layout.dst[0] = {bytes, 1};
    for (int i = 0; i < window; ++i) c.layout.src[i] = {bytes, 1};
    c.reference = model;
    // The stage was just moved into keep(), so b is empty now and the records are fetched from the
    // last element.
    c.record_c = keep().back()->portable();
    c.record_simd = keep().back()->simd();
    c.label = label;
    return c;
}

// Samples above 8 bits take entry 47 and 16-bit storage, others entry 46; the model's sample type
// has to follow the same split.
KernelCase brightness_case(int brightness, int depth, const char* label) {
    return built_case(depth > 8 ? 47 : 46, STAGE_BRIGHTNESS, qlx_brightness_request(brightness, depth, 0), depth, 1,
                      depth > 8 ? &brightness_model<uint16_t> : &brightness_model<uint8_t>,
                      &qlx_build_brightness_stage, label);
}

KernelCase sharpness_case(int sharpness, int depth, const char* label) {
    KernelCase c = built_case(depth > 8 ? 49 : 48, STAGE_SHARPNESS, qlx_sharpen_request(sharpness, depth, 0), depth,
                              4, depth > 8 ? &sharpen_model<uint16_t> : &sharpen_model<uint8_t>,
                              &qlx_build_sharpness_stage, label);
    // Each output depends on its neighbours and on where the row ends, so a row computed in pieces
    // would differ from the model at every cut.
    c.whole_rows = true;
    return c;
}

// The harness's extreme patterns are byte patterns: deep planes keep their
// samples below 2^depth.
void limit_to_10_bits(const KernelCase&, uint8_t* const* src, const size_t* bytes, int32_t) {
    // On a little-endian host the odd bytes are the high halves of 16-bit samples; keeping their
    // low two bits turns 0xFFFF into 0x03FF, or 1023. The loop stops at the first null plane, so
    // it serves both the one-row and the four-row cases.
    for (int r = 0; r < 4 && src[r]; ++r)
        for (size_t i = 1; i < bytes[r]; i += 2) src[r][i] &= 0x03;
}

std::vector<KernelCase> cases() {
    std::vector<KernelCase> v;
    v.push_back(brightness_case(100, 8, "brightness_8bit_up"));
    v.push_back(brightness_case(-100, 8, "brightness_8bit_down"));
    v.push_back(brightness_case(50, 10, "brightness_10bit_up"));
    v.back().sanitise = &limit_to_10_bits;
    v.push_back(brightness_case(-50, 10, "brightness_10bit_down"));
    v.back().sanitise = &limit_to_10_bits;
    // No mask at 16 bits: every byte pattern is a valid sample there.
    v.push_back(brightness_case(-100, 16, "brightness_16bit_down"));
    v.push_back(sharpness_case(100, 8, "sharpness_8bit_up"));
    v.push_back(sharpness_case(-100, 8, "sharpness_8bit_down"));
    v.push_back(sharpness_case(37, 10, "sharpness_10bit"));
    v.back().sanitise = &limit_to_10_bits;
    v.push_back(sharpness_case(100, 16, "sharpness_16bit_up"));
    v.push_back(sharpness_case(-100, 16, "sharpness_16bit_down"));
    return v;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Effects, KernelEntryTest, ::testing::ValuesIn(cases()), kernel_case_name);

// The harness stops at width 4 for step 1: the sharpness split (padded
// edges below 6 samples, the SSE middle in steps of 4 above) at every width
// up to 21, in every tier, on random and extreme rows at random offsets.
TEST(SharpnessEntries, EveryTierFollowsTheModelAtWidthsUpTo21) {
    // A fixed seed, so a failing width and pattern come back on the next run.
    std::mt19937 rng(21);
    for (const KernelCase& c : cases()) {
        // Entries 46 and 47 are brightness; only the sharpness entries go on.
        if (c.dst < 48) continue;
        const KernelLayout l = resolve_layout(c);
        for (int32_t n = 1; n <= 21; ++n) {
            for (int pattern = 0; pattern < kPatternCount; ++pattern) {
                GuardedRows src(l.src, 4, n, rng() % 32), ref(l.dst, 1, n);
                for (int r = 0; r < 4; ++r) fill_pattern(src.planes()[r], src.bytes(r), pattern, rng);
                // Masking must come after the fill and before the model runs, so that the model
                // and both tiers read the same legal samples.
                if (c.sanitise) c.sanitise(c, src.planes(), src.byte_counts(), n);
                c.reference(c, ref.planes(), src.cplanes(), n);
                for (KernelTier t : {KernelTier::portable, KernelTier::sse}) {
                    if (!tier_available(t)) continue;
                    GuardedRows dst(l.dst, 1, n, rng() % 32);
                    // Each tier writes to a fresh destination at its own random offset, while the
                    // source and the model's result are shared by both.
                    run_row(c, t, dst.planes(), src.cplanes(), n);
                    ASSERT_EQ(dst.plane(0), ref.plane(0)) << case_name(c) << " width " << n << " tier " << int(t);
                    ASSERT_TRUE(dst.guards_intact() && src.guards_intact()) << case_name(c) << " width " << n;
                }
            }
        }
    }
}

// A pair whose first row is a ring's last row takes its partner from the
// ring's first row; the input then moves two rows, wrapping again.
TEST(LinePairDriver, TheRowAfterARingsLastRowIsTheRingsFirst) {
    qlx_stage_t st{};
    ASSERT_EQ(qlx_build_line_pair_stage(&st, &test_alloc, nullptr), QLX_STATUS_OK);
    uint8_t ring[3][8], out[2][8] = {};
    for (int r = 0; r < 3; ++r) std::memset(ring[r], 10 + r, 8);
    // All three kernel slots get the same plain copy, so the result doesn't depend on which one
    // the driver picks, and each output row shows directly which ring row was read.
    st.kernel = st.kernel_unaligned = st.kernel_scalar = qlx_as_kernel(qlx_copy_c);
    st.simd_job.count = 8;
    st.in_periods[0] = 3;
    st.src_pitch[0] = st.dst_pitch[0] = 8;
    st.simd_job.src_bases[0] = ring[0];
    // The row pointer and the counter below must describe the same row, here the last of three.
    st.simd_job.src_rows[0] = ring[2];
    st.simd_job.src_counters[0] = 2;
    st.simd_job.dst_rows[0] = out[0];
    qlx_run_rows_line_pair(&st);
    EXPECT_EQ(st.phase, 1);
    EXPECT_EQ(st.simd_job.src_rows[0], ring[2]);  // the input waits for the pair's first row
    qlx_run_rows_line_pair(&st);
    // The pair comes out swapped: the first call writes the partner, ring row 0 with value 10, and
    // the second writes ring row 2 with value 12.
    EXPECT_EQ(std::vector<uint8_t>(out[0], out[0] + 8), std::vector<uint8_t>(8, 10));
    EXPECT_EQ(std::vector<uint8_t>(out[1], out[1] + 8), std::vector<uint8_t>(8, 12));
    EXPECT_EQ(st.phase, 0);
    // From row 2 the input moves two rows: 2 + 2 = 4, which wraps to row 1 in a ring of three.
    EXPECT_EQ(st.simd_job.src_rows[0], ring[1]);
    EXPECT_EQ(st.rows_out, 2);
    qlx_stage_release(&st, &test_free, nullptr);
}
