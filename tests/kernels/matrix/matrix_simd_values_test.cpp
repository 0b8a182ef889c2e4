// Known values of the colour-matrix kernels in every tier, counts that
// write nothing, and which tier the binding picks for a YUV to RGB stage.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

#include "core/planning/stage.h"
#include "kernels/matrix/matrix_kernels.h"
#include "kernels/matrix/matrix_records.h"
#include "kernels/matrix/matrix_rows.h"
#include "kernels/matrix/matrix_simd.h"

using namespace qlx;
using namespace qlx::test;

namespace {

constexpr KernelTier kTiers[] = {KernelTier::portable, KernelTier::sse, KernelTier::avx2};

KernelCase case_of(int32_t src, int32_t dst, const mxt::Stage& st, bool to_rgb = true) {
    KernelCase c{};
    c.src = src;
    c.dst = dst;
    c.record_c = to_rgb ? static_cast<const void*>(&st.y2r) : &st.r2y;
    c.record_simd = to_rgb ? static_cast<const void*>(&st.y2r_fix) : &st.r2y_fix;
    c.record_simd_flt = to_rgb ? static_cast<const void*>(&st.y2r_flt) : &st.r2y_flt;
    return c;
}

}  // namespace

// PLYUVA8 to BGRA32F divides colour and alpha by 255 whatever the range of
// the YUV side, in every tier: a short-range Y of 235 is 235 / 255, not 1.0,
// and alpha 255 is 1.0 (no seam between the SIMD part and the remainder).
TEST(MatrixSimdValues, Bgra32fDividesBy255InEveryTier) {
    const struct {
        mxt::Colorimetry c;
        int32_t y;
    } cases[] = {{mxt::kBt709Full, 255}, {mxt::kBt709Full, 0}, {mxt::kBt709Short, 235}, {mxt::kBt709Short, 16}};
    constexpr int32_t n = 37;  // two SSE steps and a portable remainder
    for (const auto& k : cases) {
        const mxt::Stage st(k.c, 8);
        const KernelCase c = case_of(QLX_FORMAT_PLYUVA8, QLX_FORMAT_BGRA32F, st);
        for (KernelTier tier : kTiers) {
            SCOPED_TRACE(testing::Message() << "Y " << k.y << " tier " << int(tier));
            mxt::Row in(QLX_FORMAT_PLYUVA8, n), out(QLX_FORMAT_BGRA32F, n);
            for (int32_t i = 0; i < n; ++i) in.set(i, {{k.y, 128, 128}, i % 2 ? 255 : 0});
            run_row(c, tier, out.planes(), in.cplanes(), n, KernelVariant::flt);
            const float colour = float(k.y) / 255.0f;
            for (int32_t i = 0; i < n; ++i) {
                float px[4];
                out.get_f(i, px);
                EXPECT_EQ(px[0], colour) << "pixel " << i;
                EXPECT_EQ(px[1], colour) << "pixel " << i;
                EXPECT_EQ(px[2], colour) << "pixel " << i;
                EXPECT_EQ(px[3], i % 2 ? 1.0f : 0.0f) << "pixel " << i;
            }
        }
    }
}

// BGRA32F to YV24 and PLYUVA8 limit Y, U, V and alpha to 0..255 in float
// before the conversion to integers, whatever the range of the YUV side and
// in every tier: grey 200.0 is white with neutral chroma, +inf gives Y 255
// with U = V = 0 (inf - inf is NaN), NaN gives 0, a negative alpha 0.
TEST(MatrixSimdValues, Bgra32fOutOfRangeInEveryTier) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float c, a;
        int32_t y, u, v, alpha;
    } px[] = {{200.0f, 200.0f, 255, 128, 128, 255}, {inf, inf, 255, 0, 0, 255}, {nan, nan, 0, 0, 0, 0},
              {-inf, -3.0f, 0, 0, 0, 0},           {1.0f, 1.0f, 255, 128, 128, 255}};
    constexpr int32_t n = 37;
    for (const mxt::Colorimetry& col : {mxt::kBt709Full, mxt::kBt709Short}) {
        const mxt::Stage st(col, 8);
        for (int32_t dst : {QLX_FORMAT_YV24, QLX_FORMAT_PLYUVA8}) {
            const KernelCase c = case_of(QLX_FORMAT_BGRA32F, dst, st, false);
            for (KernelTier tier : kTiers) {
                SCOPED_TRACE(testing::Message() << "target " << dst << " tier " << int(tier));
                mxt::Row in(QLX_FORMAT_BGRA32F, n), out(dst, n);
                for (int32_t i = 0; i < n; ++i) {
                    const auto& k = px[size_t(i) % std::size(px)];
                    in.set_f(i, k.c, k.c, k.c, k.a);
                }
                run_row(c, tier, out.planes(), in.cplanes(), n, KernelVariant::flt);
                for (int32_t i = 0; i < n; ++i) {
                    const auto& k = px[size_t(i) % std::size(px)];
                    const mxt::Pixel got = out.get(i);
                    EXPECT_EQ(got.c[0], k.y) << "pixel " << i;
                    EXPECT_EQ(got.c[1], k.u) << "pixel " << i;
                    EXPECT_EQ(got.c[2], k.v) << "pixel " << i;
                    if (dst == QLX_FORMAT_PLYUVA8) {
                        EXPECT_EQ(got.a, k.alpha) << "pixel " << i;
                    }
                }
            }
        }
    }
}

// DPX10 words from W410 in every tier and variant: R, G or B = 1023 alone is
// stored as the bytes 00 00 0F FC, 00 3F F0 00 and FF C0 00 00.  A hand-made
// record drives one channel to the top and the others to 0 through the clamp.
TEST(MatrixSimdValues, Dpx10WordsInEveryTier) {
    qlx_yuv_to_rgb_params_t rec{};
    const float kf[4] = {1000.0f, 1000.0f, 0.0f, -1000.0f};  // kVR, kUG, kVG, kUB
    const int32_t kx[4] = {1 << 30, 1 << 30, 0, -(1 << 30)};
    const int16_t pre[4] = {15, 15, -80, 15};  // U for G, U for B, V for G, V for R
    std::memcpy(rec.coef_flt, kf, sizeof kf);
    std::memcpy(rec.coef_fix, kx, sizeof kx);
    std::memcpy(rec.pre_shift, pre, sizeof pre);
    for (int i = 0; i < 3; ++i) {
        rec.post_shift[i] = 1;
        rec.rounding[i] = 1;
    }
    rec.clamp_min = 0;
    rec.clamp_max = 1023;
    rec.chroma_offset = 512.0f;
    qlx_yuv_to_rgb_simd_flt_t flt{};
    qlx_yuv_to_rgb_simd_fix_t fix{};
    qlx_yuv_to_rgb_blocks(&rec, &flt, &fix, 10);
    KernelCase c{};
    c.src = QLX_FORMAT_W410;
    c.dst = QLX_FORMAT_DPX10;
    c.record_c = &rec;
    c.record_simd = &fix;
    c.record_simd_flt = &flt;
    const struct {
        int32_t u, v;
        uint8_t bytes[4];
    } px[] = {{512, 1023, {0x00, 0x00, 0x0F, 0xFC}}, {1023, 512, {0x00, 0x3F, 0xF0, 0x00}}, {0, 512, {0xFF, 0xC0, 0x00, 0x00}}};
    constexpr int32_t n = 21;  // two SSE steps and a portable remainder
    for (KernelVariant variant : {KernelVariant::fix, KernelVariant::flt}) {
        for (KernelTier tier : kTiers) {
            SCOPED_TRACE(testing::Message() << "tier " << int(tier) << " variant " << int(variant));
            mxt::Row in(QLX_FORMAT_W410, n), out(QLX_FORMAT_DPX10, n);
            for (int32_t i = 0; i < n; ++i) in.set(i, {{0, px[i % 3].u, px[i % 3].v}, 0});
            run_row(c, tier, out.planes(), in.cplanes(), n, variant);
            for (int32_t i = 0; i < n; ++i) {
                const uint8_t* q = px[i % 3].bytes;
                EXPECT_EQ(out.raw(i), (uint32_t(q[0]) << 24) | (uint32_t(q[1]) << 16) | (uint32_t(q[2]) << 8) | q[3])
                    << "pixel " << i;
            }
        }
    }
}

// A count of 0 or below writes nothing in any SIMD member.
TEST(MatrixSimdValues, CountsOfZeroAndBelowWriteNothing) {
    const int32_t entries[][2] = {
        {QLX_FORMAT_VUYA, QLX_FORMAT_BGRA},       {QLX_FORMAT_AYUV, QLX_FORMAT_ARGB},
        {QLX_FORMAT_YV24, QLX_FORMAT_RGBA},       {QLX_FORMAT_YV24, QLX_FORMAT_R24P},
        {QLX_FORMAT_YV24, QLX_FORMAT_BGRA32F},    {QLX_FORMAT_PLYUVA8, QLX_FORMAT_BGRA},
        {QLX_FORMAT_PLYUVA8, QLX_FORMAT_PLRGBA8}, {QLX_FORMAT_PLYUVA8, QLX_FORMAT_BGRA32F},
        {QLX_FORMAT_BGRA, QLX_FORMAT_AYUV},       {QLX_FORMAT_ARGB, QLX_FORMAT_VUYA},
        {QLX_FORMAT_RGBA, QLX_FORMAT_PLYUVA8},    {QLX_FORMAT_R24P, QLX_FORMAT_YV24},
        {QLX_FORMAT_PLRGBA8, QLX_FORMAT_PLYUVA8}, {QLX_FORMAT_BGRA32F, QLX_FORMAT_YV24},
        {QLX_FORMAT_W410, QLX_FORMAT_DPX10},      {QLX_FORMAT_W416, QLX_FORMAT_R48P},
        {QLX_FORMAT_PLYUVA10, QLX_FORMAT_PLRGBA10}, {QLX_FORMAT_YV24, QLX_FORMAT_R565},
        {QLX_FORMAT_YV24, QLX_FORMAT_BGR3},       {QLX_FORMAT_RGB3, QLX_FORMAT_YV24},
        {QLX_FORMAT_R555, QLX_FORMAT_YV24},       {QLX_FORMAT_DPX10, QLX_FORMAT_W410},
    };
    const mxt::Stage st8(mxt::kBt709Short, 8), st16(mxt::kBt709Short, 16);
    int called = 0;
    for (const auto& e : entries) {
        const bool wide = e[0] == QLX_FORMAT_W410 || e[0] == QLX_FORMAT_W416 || e[0] == QLX_FORMAT_PLYUVA10 ||
                          e[1] == QLX_FORMAT_W410;
        const mxt::Stage& st = wide ? st16 : st8;
        const bool to_rgb = e[1] != QLX_FORMAT_YV24 && e[1] != QLX_FORMAT_PLYUVA8 && e[1] != QLX_FORMAT_AYUV &&
                            e[1] != QLX_FORMAT_VUYA;
        const KernelCase c = case_of(e[0], e[1], st, to_rgb);
        const KernelLayout l = resolve_layout(c);
        const qlx_kernel_entry_t& entry = kernel_entry(e[0], e[1]);
        for (KernelTier tier : {KernelTier::sse, KernelTier::avx2}) {
            if (!tier_available(tier)) continue;
            for (KernelVariant v : {KernelVariant::fix, KernelVariant::flt}) {
                const qlx_kernel_slot_t& slot = kernel_slot(entry, tier, v);
                for (qlx_kernel_fn fn : {slot.fn, slot.fn_nt}) {
                    if (fn == nullptr) continue;
                    for (int32_t n : {0, -1, -32}) {
                        SCOPED_TRACE(testing::Message() << e[0] << " -> " << e[1] << " count " << n);
                        GuardedRows src(l.src, l.src_count, 32, 0, 0x80);
                        GuardedRows dst(l.dst, l.dst_count, 32, 0, 0xA5);
                        call_kernel(fn, l, dst.planes(), src.cplanes(), n,
                                    v == KernelVariant::fix ? c.record_simd : c.record_simd_flt);
                        for (int p = 0; p < dst.count(); ++p)
                            for (uint8_t b : dst.plane(p)) ASSERT_EQ(b, 0xA5);
                        EXPECT_TRUE(dst.guards_intact());
                        ++called;
                    }
                }
            }
        }
    }
    if (tier_available(KernelTier::sse)) {
        EXPECT_GT(called, 0);
    }
}

// YV24 to R24P, width 47: AVX2 on 32 pixels and the portable kernel on 15;
// SSE (step 16, also 32 pixels) when AVX2 is disabled; AVX2 again when only
// SSE4 is disabled; the portable kernel alone with both disabled.
TEST(MatrixSimdValues, Yv24ToR24pBinding) {
    const qlx_kernel_entry_t& e = kernel_entry(QLX_FORMAT_YV24, QLX_FORMAT_R24P);
    const struct {
        uint32_t flags;
        qlx_kernel_fn kernel;
        uint32_t simd;
    } cases[] = {
        {0, qlx_as_kernel(&avx2::qlx_rgb_yv24_to_r24p_fix_avx2), 32},
        {KERNEL_NO_AVX2, qlx_as_kernel(&sse::qlx_rgb_yv24_to_r24p_fix_sse), 32},
        {KERNEL_NO_SSE4, qlx_as_kernel(&avx2::qlx_rgb_yv24_to_r24p_fix_avx2), 32},
        {KERNEL_NO_AVX2 | KERNEL_NO_SSE4, qlx_as_kernel(&qlx_rgb_yv24_to_r24p_fix_c), 47},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << k.flags);
        qlx_kernel_args_t args{};
        args.entry = &e;
        args.flags = KERNEL_FIXED | k.flags;
        args.width = 47;
        qlx_stage_t st{};
        st.type = STAGE_COLOR;
        ASSERT_EQ(qlx_stage_bind_kernels(&st, &args, nullptr, nullptr, 1), QLX_STATUS_OK);
        EXPECT_EQ(st.kernel, k.kernel);
        EXPECT_EQ(st.kernel_scalar, qlx_as_kernel(&qlx_rgb_yv24_to_r24p_fix_c));
        EXPECT_EQ(st.simd_job.count, k.simd);
        if (k.simd != 47) {
            EXPECT_EQ(st.scalar_job.count, 15u);
        }
    }
    EXPECT_EQ(e.avx2_flt.fn, qlx_as_kernel(&avx2::qlx_rgb_yv24_to_r24p_flt_avx2));
    EXPECT_EQ(e.sse_flt.step, 16);
    EXPECT_EQ(e.avx2_flt.step, 32);
}
