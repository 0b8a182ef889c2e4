// Kernel binding: tiers, variants, the width split, non-temporal members,
// and the refusals of stages that cannot run.

#include <vector>

#include "core/planning/copy_kernels.h"
#include "tests/core/planning/test_stages.h"

namespace qlx_plan_test {
namespace {

// Distinct bodies, so that no two test kernels share an address.
volatile int g_touched[64];
// Id indexes g_touched and must stay below 64. The binding tests only compare the addresses of
// these kernels and never call them.
template <int Id>
void fake(uint8_t*, const uint8_t*, int32_t, const void*) {
    g_touched[Id] = 1;
}
// Lets a case name its expected kernel by number: 1 to 5 are the direct tiers, 10 to 17 the fixed
// and float variants.
template <int Id>
qlx_kernel_fn k() {
    return qlx_as_kernel(&fake<Id>);
}

// The first fields are the input of one binding, the kernels and counts its expected result. With
// cached 0 the non-temporal member may be bound as kernel, while unaligned names the plain member
// of the same tier. The two counts add up to the width in every case.
struct BindCase {
    const char* what;
    qlx_kernel_entry_t entry;
    uint32_t flags;
    int32_t width;
    int32_t cached;
    qlx_kernel_fn kernel, unaligned, scalar;
    uint32_t simd_count, scalar_count;
};

// A slot holds the plain kernel, its non-temporal twin or null, and the step in pixels.
qlx_kernel_entry_t direct_tiers() {
    qlx_kernel_entry_t e{};
    e.c_direct = {k<1>(), nullptr, 1};
    e.sse_direct = {k<2>(), k<3>(), 16};
    e.avx2_direct = {k<4>(), k<5>(), 32};
    return e;
}
// There is no AVX2 float slot and no direct slot. A float request therefore has to settle for SSE
// with step 4, and a request for neither variant finds no portable kernel.
qlx_kernel_entry_t variants() {
    qlx_kernel_entry_t e{};
    e.c_fix = {k<10>(), nullptr, 1};
    e.c_flt = {k<11>(), nullptr, 1};
    e.sse_fix = {k<12>(), k<13>(), 8};
    e.sse_flt = {k<14>(), k<15>(), 4};
    e.avx2_fix = {k<16>(), k<17>(), 16};
    return e;
}
// Only the portable kernel exists in a float form, so a float request has to combine kernel 11 for
// the tail with the direct AVX2 kernel 4. That AVX2 slot has no non-temporal twin, so kernel 4 is
// expected even with cached 0.
qlx_kernel_entry_t float_or_direct() {
    qlx_kernel_entry_t e{};
    e.c_flt = {k<11>(), nullptr, 1};
    e.c_direct = {k<1>(), nullptr, 1};
    e.avx2_direct = {k<4>(), nullptr, 32};
    return e;
}

constexpr uint32_t NO_AVX2 = KERNEL_NO_AVX2, NO_SSE4 = KERNEL_NO_SSE4;

// The SIMD count is the width rounded down to the step of the chosen tier. At width 100 both step
// 32 and step 16 give 96 + 4, so only the kernel addresses tell these tiers apart. At width 15 a
// step of 16 does not fit: the portable kernel takes the row, and the whole width is counted as
// the SIMD job with an empty tail.
TEST(StageBinding, ChoosesTierVariantAndSplit) {
    const BindCase cases[] = {
        {"AVX2 first", direct_tiers(), 0, 100, 1, k<4>(), k<4>(), k<1>(), 96, 4},
        {"NT member for the target", direct_tiers(), 0, 100, 0, k<5>(), k<4>(), k<1>(), 96, 4},
        {"SSE without AVX2", direct_tiers(), NO_AVX2, 100, 1, k<2>(), k<2>(), k<1>(), 96, 4},
        {"SSE NT", direct_tiers(), NO_AVX2, 100, 0, k<3>(), k<2>(), k<1>(), 96, 4},
        {"no SSE4 keeps AVX2", direct_tiers(), NO_SSE4, 100, 0, k<5>(), k<4>(), k<1>(), 96, 4},
        {"portable only", direct_tiers(), NO_AVX2 | NO_SSE4, 100, 0, k<1>(), k<1>(), k<1>(), 100, 0},
        {"width 17, step 16", direct_tiers(), NO_AVX2, 17, 1, k<2>(), k<2>(), k<1>(), 16, 1},
        {"width 15, step 16", direct_tiers(), NO_AVX2, 15, 0, k<1>(), k<1>(), k<1>(), 15, 0},
        {"fixed", variants(), KERNEL_FIXED, 40, 1, k<16>(), k<16>(), k<10>(), 32, 8},
        {"float passes over AVX2", variants(), KERNEL_FLOAT, 14, 0, k<15>(), k<14>(), k<11>(), 12, 2},
        {"fixed width 12, SSE step 8", variants(), KERNEL_FIXED | NO_AVX2, 12, 1, k<12>(), k<12>(), k<10>(), 8, 4},
        {"float falls to the direct slots", float_or_direct(), KERNEL_FLOAT, 70, 0, k<4>(), k<4>(), k<11>(), 64, 6},
        {"direct without variant", float_or_direct(), 0, 70, 0, k<4>(), k<4>(), k<1>(), 64, 6},
    };
    for (const BindCase& c : cases) {
        SCOPED_TRACE(c.what);
        qlx_stage_t st{};
        st.type = STAGE_COLOR;
        qlx_kernel_args_t args{};
        args.entry = &c.entry;
        args.flags = c.flags;
        args.width = c.width;
        // With a factor of 2, 1.5 bytes per pixel become 3 bytes per count and 0.5 becomes 1. A
        // SIMD count of 96 thus puts the tail at byte 288 of the target and byte 96 of source 1.
        // The fields left at zero must give zero offsets.
        args.h_factor = 2;
        args.dst_bpp[0] = 1.5f;
        args.src_bpp[1] = 0.5f;
        // The two null arguments are the free function and its opaque pointer; this stage holds no
        // job block that would have to be freed.
        ASSERT_EQ(qlx_stage_bind_kernels(&st, &args, nullptr, nullptr, c.cached), 0);
        EXPECT_EQ(st.kernel, c.kernel);
        EXPECT_EQ(st.kernel_unaligned, c.unaligned);
        EXPECT_EQ(st.kernel_scalar, c.scalar);
        EXPECT_EQ(st.simd_job.count, c.simd_count);
        EXPECT_EQ(st.scalar_job.count, c.scalar_count);
        if (c.scalar_count != 0) {
            // Byte offsets of the portable part: count x bytes per pixel x factor.
            EXPECT_EQ(st.dst_byte_widths[0], int32_t(c.simd_count * 3));
            EXPECT_EQ(st.src_byte_widths[1], int32_t(c.simd_count));
            EXPECT_EQ(st.src_byte_widths[0], 0);
        }
    }
}

// The flags ask for neither variant, so the direct slots are searched, and variants() leaves those
// empty. The kernel must stay null, so that a refused stage is not left half bound.
TEST(StageBinding, RefusesAVariantWithoutPortableKernel) {
    qlx_stage_t st{};
    qlx_kernel_entry_t e = variants();
    qlx_kernel_args_t args{};
    args.entry = &e;
    args.width = 32;
    EXPECT_EQ(qlx_stage_bind_kernels(&st, &args, nullptr, nullptr, 1), QLX_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(st.kernel, nullptr);
    qlx_kernel_entry_t simd_only{};
    // Width 32 is a multiple of step 8 and would leave no tail, yet the entry is refused: a
    // portable kernel is required even when no pixel would need it.
    simd_only.sse_direct = {k<2>(), nullptr, 8};
    args.entry = &simd_only;
    EXPECT_EQ(qlx_stage_bind_kernels(&st, &args, nullptr, nullptr, 1), QLX_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(st.kernel, nullptr);
}

int g_hook_calls = 0;
// Adds 1 for a SIMD-only release and 100 for a full one, so the sum shows the kind as well as the
// number of calls: 101 means one of each.
void hook(qlx_stage_t*, qlx_deallocate_fn, void*, int32_t simd_only) { g_hook_calls += simd_only ? 1 : 100; }

// With both SIMD tiers off, the portable kernel runs the whole row as the SIMD job. The stage must
// then free its separate SIMD block and let both jobs use the portable one.
TEST(StageBinding, PortableOnlyStageDropsItsSimdBlock) {
    CountingAllocator a;
    qlx_stage_t st{};
    st.scalar_job.ctx = qlx_aligned_alloc(&CountingAllocator::alloc, &a, 64, 32);
    st.scalar_job.ctx_size = 64;
    st.simd_job.ctx = qlx_aligned_alloc(&CountingAllocator::alloc, &a, 96, 32);
    // The two blocks differ in size, so ctx_size shows later which of them was kept: 64 is the
    // portable one.
    st.simd_job.ctx_size = 96;
    st.builder_release = hook;
    qlx_kernel_entry_t e = direct_tiers();
    qlx_kernel_args_t args{};
    args.entry = &e;
    args.width = 64;
    args.flags = NO_AVX2 | NO_SSE4;
    ASSERT_EQ(qlx_stage_bind_kernels(&st, &args, &CountingAllocator::free, &a, 1), 0);
    EXPECT_EQ(a.live, 1);
    EXPECT_EQ(g_hook_calls, 1);
    EXPECT_EQ(st.simd_job.ctx, st.scalar_job.ctx);
    EXPECT_EQ(st.simd_job.ctx_size, 64);
    // Both jobs point at the same block now, so the release has to free it just once for the live
    // count to end at 0.
    qlx_stage_release(&st, &CountingAllocator::free, &a);
    EXPECT_EQ(a.live, 0);
    EXPECT_EQ(g_hook_calls, 101);
    EXPECT_EQ(st.scalar_job.ctx, nullptr);
}

TEST(StageBinding, Y216ToY210WithoutAvx2RunsTheByteCopy) {
    qlx_stage_t st{};
    st.type = STAGE_COPY;
    qlx_kernel_args_t args{};
    // The cast only satisfies the parameter of qlx_grid_entry; the test does not write to the
    // shared table.
    args.entry = qlx_grid_entry(const_cast<qlx_kernel_entry_t*>(registered_table()), QLX_FORMAT_Y216, QLX_FORMAT_Y210);
    args.width = 68;
    args.flags = NO_AVX2;
    ASSERT_EQ(qlx_stage_bind_kernels(&st, &args, nullptr, nullptr, 0), 0);
    EXPECT_EQ(st.kernel, qlx_as_kernel(qlx_copy_c));
    // 68 is not a multiple of 8, 16 or 32, so an undivided count shows that no SIMD step was
    // applied.
    EXPECT_EQ(st.simd_job.count, 68u);
    EXPECT_EQ(st.scalar_job.count, 0u);
}

// --- The variant flag of the plan builder, and its refusals. ---

template <int Id>
void copy3(uint8_t* d0, uint8_t* d1, uint8_t* d2, const uint8_t* s0, const uint8_t* s1, const uint8_t* s2, int32_t n,
           const void*) {
    // Takes n as a byte count, which holds for planes with one byte per sample only. Both variants
    // give the same picture, so a test must tell them apart by address.
    std::memcpy(d0, s0, size_t(n));
    std::memcpy(d1, s1, size_t(n));
    std::memcpy(d2, s2, size_t(n));
    g_touched[Id] = 1;
}

// Sets up a single colour stage from YV24 to R24P with private kernels: the float slot is filled
// in either case, the fixed slot only without float_only. The plan is made later by the test,
// which may therefore still change the table entry.
struct ColorRoute {
    PrivateTables t;
    TestFrame src, dst;
    Request rq;
    explicit ColorRoute(uint32_t flags, bool float_only) {
        register_test_stages(t);
        qlx_kernel_entry_t* e = t.grid(QLX_FORMAT_YV24, QLX_FORMAT_R24P);
        e->c_flt = {qlx_as_kernel(&copy3<1>), nullptr, 1};
        if (!float_only) e->c_fix = {qlx_as_kernel(&copy3<2>), nullptr, 1};
        e->float_only = float_only;
        e->present = 1;
        src.make(QLX_FORMAT_YV24, 20, 8, false);
        dst.make(QLX_FORMAT_R24P, 20, 8, false);
        src.fill_random(8);
        rq.route.descs[0] = src.desc;
        rq.add(STAGE_COLOR, {0, 1, 2}, {0, 1, 2}, dst.desc);
        rq.set(src, dst, flags, t.kernels.get(), &t.builders);
    }
};

// Without a flag the fixed kernel is taken, with the floating-point flag the float one. An entry
// marked float_only gives the float kernel even when the flag is absent.
TEST(StageBinding, PlanBuilderPicksTheVariant) {
    struct {
        uint32_t flags;
        bool float_only;
        qlx_kernel_fn expect;
    } cases[] = {{0, false, qlx_as_kernel(&copy3<2>)},
                 {CONFIG_FLAG_FLOATING_POINT, false, qlx_as_kernel(&copy3<1>)},
                 {0, true, qlx_as_kernel(&copy3<1>)}};
    for (const auto& c : cases) {
        ColorRoute r(c.flags, c.float_only);
        PlanArray pa(1);
        ASSERT_EQ(qlx_plan_slices(&r.rq.input, pa.plans, 1), 0);
        // The sink and the colour stage are the only records: the stage writes all three target
        // planes, so no copies are added.
        EXPECT_EQ(pa.plans[0].record_count, 2);
        EXPECT_EQ(pa.plans[0].records[1].kernel_scalar, c.expect);
        ASSERT_EQ(run_all(pa, r.src, r.dst), 0);
        for (int p = 0; p < 3; ++p) EXPECT_TRUE(same_plane(r.src, r.dst, p));
    }
}

TEST(StageBinding, RefusedRoutesLeaveNothingAllocated) {
    {
        // A colour stage whose entry has no portable kernel.
        ColorRoute r(0, false);
        qlx_kernel_entry_t* e = r.t.grid(QLX_FORMAT_YV24, QLX_FORMAT_R24P);
        *e = {};
        e->sse_fix = {qlx_as_kernel(&copy3<3>), nullptr, 8};
        // The reset above cleared this mark as well. It is set again so that the entry counts as
        // present and is refused for its missing portable kernel.
        e->present = 1;
        PlanArray pa(2);
        EXPECT_EQ(qlx_plan_slices(&r.rq.input, pa.plans, 2), QLX_STATUS_NOT_SUPPORTED);
        // The plan array is still alive here, so a refused call must itself give back whatever it
        // had allocated.
        EXPECT_EQ(r.rq.alloc.live, 0);
    }
    {
        // A stage type without a builder.
        PrivateTables t;
        TestFrame src, dst;
        src.make(QLX_FORMAT_YV24, 16, 8, false);
        dst.make(QLX_FORMAT_YV24, 16, 8, false);
        Request rq;
        rq.route.descs[0] = src.desc;
        rq.add(STAGE_HSCALE, {0}, {0}, src.desc);
        rq.set(src, dst, 0, t.kernels.get(), &t.builders);
        PlanArray pa(1);
        EXPECT_EQ(qlx_plan_slices(&rq.input, pa.plans, 1), QLX_STATUS_NOT_SUPPORTED);
        EXPECT_EQ(rq.alloc.live, 0);
    }
}

// n add-one stages on plane 0 of YV24 (planes 1 and 2 copied).
int32_t chain(int32_t n, TestFrame& src, TestFrame& dst, PrivateTables& t, CountingAllocator& live) {
    Request rq;
    rq.route.descs[0] = src.desc;
    for (int32_t i = 0; i < n; ++i) rq.add(STAGE_BRIGHTNESS, {0}, {0}, src.desc);
    rq.set(src, dst, 0, t.kernels.get(), &t.builders);
    int32_t status;
    {
        PlanArray pa(2);
        status = qlx_plan_slices(&rq.input, pa.plans, 2);
        if (status == 0) status = run_all(pa, src, dst);
        if (status == 0) {
            // Holds only for the chain that fills the table exactly, n + 3 = 88. A shorter chain
            // would plan and run but fail here, so pass 85 or a length that is refused.
            EXPECT_EQ(pa.plans[1].record_count, QLX_MAX_STAGES);
        }
    }
    // Copied after the plans are gone, so the caller sees only what outlived them.
    live = rq.alloc;
    return status;
}

TEST(StageBinding, AtMostEightyEightRecords) {
    PrivateTables t;
    register_test_stages(t);
    TestFrame src, dst;
    src.make(QLX_FORMAT_YV24, 19, 16, false);
    dst.make(QLX_FORMAT_YV24, 19, 16, true);
    src.fill_random(11);
    CountingAllocator a;
    // Sink, 85 route stages and two copies fill the 88 records exactly.
    ASSERT_EQ(chain(85, src, dst, t, a), 0);
    EXPECT_EQ(a.live, 0);
    // Each stage adds one and bytes wrap, so a source value of 200 ends as 285 - 256 = 29.
    for (int32_t r = 0; r < 16; ++r)
        for (int x = 0; x < 19; ++x) ASSERT_EQ(dst.planes[0].row(r)[x], uint8_t(src.planes[0].row(r)[x] + 85));
    EXPECT_EQ(chain(86, src, dst, t, a), QLX_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(a.live, 0);
    EXPECT_EQ(chain(87, src, dst, t, a), QLX_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(a.live, 0);
}

// Adds one on all four planes, so after n stages a sample has risen by n, and a skipped or
// repeated stage would show. The term with Id does not change the result.
template <int Id>
void copy4(uint8_t* d0, uint8_t* d1, uint8_t* d2, uint8_t* d3, const uint8_t* s0, const uint8_t* s1,
           const uint8_t* s2, const uint8_t* s3, int32_t n, const void*) {
    uint8_t* d[4] = {d0, d1, d2, d3};
    const uint8_t* s[4] = {s0, s1, s2, s3};
    for (int p = 0; p < 4; ++p)
        for (int32_t x = 0; x < n; ++x) d[p][x] = uint8_t(s[p][x] + 1 + Id * 0);
}

// n four-plane stages: 4 source links, 4 links per stage and one sink link
// (the last stage writes all four target planes).
int32_t four_plane_chain(int32_t n, CountingAllocator& live) {
    PrivateTables t;
    register_test_stages(t);
    // Source and target of each stage have the same format, so the kernel is looked up where the
    // row and the column of the grid are the same code.
    qlx_kernel_entry_t* e = t.grid(QLX_FORMAT_PLYUVA8, QLX_FORMAT_PLYUVA8);
    e->c_direct = {qlx_as_kernel(&copy4<0>), nullptr, 1};
    e->present = 1;
    TestFrame src, dst;
    src.make(QLX_FORMAT_PLYUVA8, 9, 8, false);
    dst.make(QLX_FORMAT_PLYUVA8, 9, 8, false);
    src.fill_random(13);
    Request rq;
    rq.route.descs[0] = src.desc;
    for (int32_t i = 0; i < n; ++i) rq.add(STAGE_COLOR, {0, 1, 2, 3}, {0, 1, 2, 3}, src.desc);
    rq.set(src, dst, 0, t.kernels.get(), &t.builders);
    int32_t status;
    {
        PlanArray pa(1);
        status = qlx_plan_slices(&rq.input, pa.plans, 1);
        if (status == 0) {
            // For n = 86 this is 4 + 344 + 1 = 349; one more stage would make it 353.
            EXPECT_EQ(pa.plans[0].link_count, 4 + 4 * n + 1);
            status = run_all(pa, src, dst);
            for (int p = 0; p < 4; ++p)
                for (int32_t r = 0; r < 8; ++r)
                    for (int x = 0; x < 9; ++x) EXPECT_EQ(dst.planes[p].row(r)[x], uint8_t(src.planes[p].row(r)[x] + n));
        }
    }
    live = rq.alloc;
    return status;
}

// A stage adds four links, so 349 and 353 are the nearest counts on either side of the limit. The
// longer chain has 88 records, the sink and 87 stages, which is still allowed, so the refusal
// comes from the links alone.
TEST(StageBinding, AtMostThreeHundredFiftyTwoLinks) {
    CountingAllocator a;
    EXPECT_EQ(four_plane_chain(86, a), 0);
    EXPECT_EQ(a.live, 0);
    EXPECT_EQ(four_plane_chain(87, a), QLX_STATUS_NOT_SUPPORTED);
    EXPECT_EQ(a.live, 0);
}

// A source plane read by a route stage and by a copy stage: both follow the
// plane's address from call to call.
template <int Id>
void xor_kernel(uint8_t* d0, const uint8_t* s0, int32_t n, const void*) {
    for (int32_t x = 0; x < n; ++x) d0[x] = uint8_t(s0[x] ^ (0x5A + Id * 0));
}

// The plans are made once and then run on two sources. A stage or copy that kept the address from
// planning would repeat the rows of the first source in the second round.
TEST(StageBinding, ASourcePlaneReadTwiceFollowsNewAddresses) {
    PrivateTables t;
    register_test_stages(t);
    // The route's stage picks its kernel by the codes of its descriptions.
    qlx_kernel_entry_t* e = t.grid(QLX_FORMAT_YV24, QLX_FORMAT_PLYUVA8);
    e->c_direct = {qlx_as_kernel(&xor_kernel<0>), nullptr, 1};
    e->sse_direct = {qlx_as_kernel(&xor_kernel<1>), nullptr, 16};
    e->present = 1;
    TestFrame src, src2, dst;
    src.make(QLX_FORMAT_YV24, 21, 12, false);
    src2.make(QLX_FORMAT_YV24, 21, 12, false);
    dst.make(QLX_FORMAT_YV24, 21, 12, false);
    src.fill_random(14);
    src2.fill_random(15);
    Request rq;
    rq.route.descs[0] = src.desc;
    qlx_format_desc_t out = src.desc;
    // Only the code differs from the source description. It leads the stage to the private entry
    // filled above, while the plane layout stays that of YV24.
    out.code = QLX_FORMAT_PLYUVA8;
    rq.add(STAGE_COLOR, {0}, {1}, out);  // plane 0 in, plane 1 out; planes 0 and 2 copied
    rq.set(src, dst, 0, t.kernels.get(), &t.builders);
    PlanArray pa(2);
    ASSERT_EQ(qlx_plan_slices(&rq.input, pa.plans, 2), 0);
    // The sink, the colour stage and the copies of planes 0 and 2.
    EXPECT_EQ(pa.plans[0].record_count, 4);
    for (const TestFrame* s : {&src, &src2}) {
        ASSERT_EQ(run_all(pa, *s, dst), 0);
        EXPECT_TRUE(same_plane(*s, dst, 0));
        EXPECT_TRUE(same_plane(*s, dst, 2));
        for (int32_t r = 0; r < 12; ++r)
            for (int x = 0; x < 21; ++x) ASSERT_EQ(dst.planes[1].row(r)[x], uint8_t(s->planes[0].row(r)[x] ^ 0x5A));
    }
}

// Each stage is valid on its own; the refusal comes from how they are joined. A source plane may
// have two readers, as the test before shows, but a link written by a stage may not, and a plane
// written straight to the target may not be an input again.
TEST(StageBinding, RefusesLinksWithTwoReadersAndTargetsReadBack) {
    PrivateTables t;
    register_test_stages(t);
    qlx_kernel_entry_t* e = t.grid(QLX_FORMAT_YV24, QLX_FORMAT_PLYUVA8);
    e->c_direct = {qlx_as_kernel(&xor_kernel<0>), nullptr, 1};
    e->present = 1;
    TestFrame src, dst;
    src.make(QLX_FORMAT_YV24, 16, 8, false);
    dst.make(QLX_FORMAT_YV24, 16, 8, false);
    qlx_format_desc_t out = src.desc;
    out.code = QLX_FORMAT_PLYUVA8;
    for (int shape = 0; shape < 2; ++shape) {
        Request rq;
        rq.route.descs[0] = src.desc;
        rq.add(STAGE_BRIGHTNESS, {0}, {0}, src.desc);
        rq.add(STAGE_COLOR, {0}, {1}, out);  // reads the plane the add-one stage wrote
        if (shape == 1) rq.add(STAGE_BRIGHTNESS, {0}, {0}, out);  // a second reader of that link
        // shape 0: the add-one stage writes target plane 0, which the colour
        // stage would read back.
        rq.set(src, dst, 0, t.kernels.get(), &t.builders);
        PlanArray pa(1);
        EXPECT_EQ(qlx_plan_slices(&rq.input, pa.plans, 1), QLX_STATUS_NOT_SUPPORTED) << shape;
        EXPECT_EQ(rq.alloc.live, 0);
    }
}

// --- Non-temporal stores only into the target, only on aligned rows. ---

struct Call {
    // The slot the kernel was bound from: 0 is portable, 1 plain SSE, 2 non-temporal SSE.
    int id;
    // Where the call starts writing, which for a portable tail is inside the row and not at its
    // first byte.
    const uint8_t* dst;
};
std::vector<Call> g_calls;
// Gets arrays of plane pointers instead of one argument per plane. All three Ids do the same work
// with ordinary stores, so only the logged Id tells which member was called.
template <int Id>
void logged_add_one(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void*) {
    for (int32_t x = 0; x < n; ++x) dst[0][x] = uint8_t(src[0][x] + 1);
    g_calls.push_back({Id, dst[0]});
}

TEST(StageBinding, NonTemporalMemberOnlyForAlignedTargetRows) {
    PrivateTables t;
    register_test_stages(t);
    // Replaces the kernels of the add-one stage in the private table, so both stages of the route
    // log their calls.
    qlx_kernel_entry_t* a = t.entry(kAddOneAux);
    a->c_direct = {qlx_as_kernel(&logged_add_one<0>), nullptr, 1};
    a->sse_direct = {qlx_as_kernel(&logged_add_one<1>), qlx_as_kernel(&logged_add_one<2>), 16};
    TestFrame src, dst;
    src.make(QLX_FORMAT_YV24, 40, 6, false);
    dst.make(QLX_FORMAT_YV24, 40, 6, false);
    src.fill_random(12);
    // Target plane 0 in a 32-byte aligned block with a pitch of 48 bytes:
    // rows 0, 2, 4 are 32-byte aligned, rows 1, 3, 5 only 16-byte aligned.
    alignas(32) static uint8_t block[48 * 6 + 64];
    // Overrides the address and pitch chosen by make, so the result must be read from block at the
    // end, not through dst.planes[0].
    dst.frame.planes[0] = block;
    dst.frame.pitches[0] = 48;
    Request rq;
    rq.route.descs[0] = src.desc;
    rq.add(STAGE_BRIGHTNESS, {0}, {0}, src.desc);  // writes a line buffer
    rq.add(STAGE_BRIGHTNESS, {0}, {0}, src.desc);  // writes the target
    // AVX2 is switched off so that the SSE pair with its logged twin is the one bound, whatever
    // the machine offers.
    rq.set(src, dst, CONFIG_FLAG_DISABLE_AVX2, t.kernels.get(), &t.builders);
    PlanArray pa(1);
    ASSERT_EQ(qlx_plan_slices(&rq.input, pa.plans, 1), 0);
    g_calls.clear();
    ASSERT_EQ(run_all(pa, src, dst), 0);
    // Record 0 is the sink and record 1 the second add-one stage, so record 2 is the first one and
    // its output is the line buffer.
    const uint8_t* ring0 = pa.plans[0].records[2].outputs[0]->buffer->data;
    ASSERT_EQ(reinterpret_cast<uintptr_t>(ring0) % 32, 0u);  // the ring is aligned, yet cached
    int nt = 0, plain_target = 0, ring_calls = 0, portable = 0;
    for (const Call& c : g_calls) {
        const bool target = c.dst >= block && c.dst < block + sizeof block;
        // Tails are sorted out first, whichever stage they belong to, so the address checks below
        // see SIMD calls only.
        if (c.id == 0) {
            ++portable;
        } else if (!target) {
            ++ring_calls;
            EXPECT_EQ(c.id, 1);
        } else {
            // The bound is 32 bytes even for the SSE pair with step 16: a row aligned to just 16
            // bytes has to take the plain member.
            const bool aligned = (reinterpret_cast<uintptr_t>(c.dst) % 32) == 0;
            EXPECT_EQ(c.id, aligned ? 2 : 1);
            (aligned ? nt : plain_target)++;
        }
    }
    EXPECT_EQ(nt, 3);
    EXPECT_EQ(plain_target, 3);
    // One SIMD call for each of the 6 rows: a single slice with one-row stages has no extra rows
    // to compute.
    EXPECT_EQ(ring_calls, 6);
    EXPECT_EQ(portable, 12);  // 40 = 32 + 8 per row, both stages
    for (int32_t r = 0; r < 6; ++r)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(block[48 * r + x], uint8_t(src.planes[0].row(r)[x] + 2));
}

}  // namespace
}  // namespace qlx_plan_test
