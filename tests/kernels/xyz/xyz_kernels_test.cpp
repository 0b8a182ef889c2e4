// The portable XYZ kernels on records and tables built here: the rounding
// of the registered (half up) and the SIMD-reference (nearest even)
// policies, the chroma centre of the float XYZ -> YUV back ends, float
// samples out of range or not a number, and n <= 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "colorimetry/xyz_params.h"
#include "kernels/xyz/xyz_kernels.h"
#include "kernels/xyz/xyz_rows.h"
#include "support/kernel_harness.h"
#include "tests/colorimetry/xyz_stage.h"

using namespace qlx;

namespace {

// One row of planes for a kernel: `planes` planes of n samples of `bytes`.
struct Rows {
    std::vector<std::vector<uint8_t>> p;
    uint8_t* ptr[4] = {};
    Rows(int planes, int n, int bytes) : p(size_t(planes), std::vector<uint8_t>(size_t(n * bytes), 0)) {
        for (int i = 0; i < planes; ++i) ptr[i] = p[size_t(i)].data();
    }
};

int word(const Rows& r, int plane, int i) { return r.p[size_t(plane)][size_t(2 * i)] | r.p[size_t(plane)][size_t(2 * i + 1)] << 8; }

// XYZ -> RGB float on a record whose matrix passes X through to R and
// whose tables are the identity: the index and code rounding show.
TEST(XyzKernels, IndexAndCodeRoundingOfEachPolicy) {
    XyzStage s(QLX_MODEL_XYZ, QLX_FORMAT_PLXYZ8, QLX_MODEL_RGB, QLX_FORMAT_R24P, 8, true);
    qlx_xyz_to_rgb_params_t rec{};
    qlx_xyz_to_rgb_params(&rec, &s.conv, &s.luts);
    std::memset(rec.matrix, 0, sizeof rec.matrix);
    rec.matrix[0] = rec.matrix[3] = rec.matrix[6] = 1.0f;  // R = G = B = X'
    s.luts.xyz_decode[1] = 1000.5f;
    s.luts.xyz_decode[2] = 1001.5f;
    s.luts.xyz_decode[3] = 100.0f;
    for (int i = 0; i < 65536; ++i) s.luts.rgb_encode[i] = float(i % 250);
    s.luts.rgb_encode[100] = 100.5f;
    struct Case {
        uint8_t x;
        int half_up, even;
    };
    // 1000.5 -> index 1001 (code 1001 % 250 = 1) or 1000 (0); 1001.5 -> 1002
    // either way; encode value 100.5 -> code 101 or 100.
    const Case cases[] = {{1, 1, 0}, {2, 2, 2}, {3, 101, 100}};
    for (const Case& c : cases) {
        Rows src(3, 1, 1), a(3, 1, 1), b(3, 1, 1);
        src.p[0][0] = c.x;
        xyz::xyz_to_rgb_flt<xyz::plxyz8, px::rgb_r24p, xyz::half_up>(a.ptr, src.ptr, 1, &rec);
        xyz::xyz_to_rgb_flt<xyz::plxyz8, px::rgb_r24p, xyz::nearest_even>(b.ptr, src.ptr, 1, &rec);
        EXPECT_EQ(a.p[0][0], c.half_up) << int(c.x);
        EXPECT_EQ(b.p[0][0], c.even) << int(c.x);
    }
    // The registered kernel is the half-up one; n <= 0 writes nothing.
    Rows src(3, 1, 1), d(3, 1, 1);
    src.p[0][0] = 1;
    qlx_rgb_plxyz8_to_r24p_flt_c(d.ptr[0], d.ptr[1], d.ptr[2], src.ptr[0], src.ptr[1], src.ptr[2], 1, &rec);
    EXPECT_EQ(d.p[0][0], 1);
    d.p[0][0] = 77;
    for (const int32_t n : {0, -5}) {
        qlx_rgb_plxyz8_to_r24p_flt_c(d.ptr[0], d.ptr[1], d.ptr[2], src.ptr[0], src.ptr[1], src.ptr[2], n, &rec);
        EXPECT_EQ(d.p[0][0], 77);
    }
}

// An RGB encode table holding k/255 (float) or k (fixed) at every index
// makes R' = G' = B': the chroma is exactly neutral for every k, from the
// portable kernels and the SSE pairs.
TEST(XyzKernels, NeutralRgbGivesCentredChroma) {
    const bool sse = test::tier_available(test::KernelTier::sse);
    const qlx_kernel_entry_t& e = test::kernel_entry(QLX_FORMAT_PLXYZ8, QLX_FORMAT_YV24);
    for (const bool flt : {true, false}) {
        XyzStage s(QLX_MODEL_XYZ, QLX_FORMAT_PLXYZ8, QLX_MODEL_YUV, QLX_FORMAT_YV24, 8, flt);
        qlx_xyz_to_yuv_params_t rec{};
        qlx_xyz_to_yuv_params(&rec, &s.conv, &s.luts);
        alignas(32) qlx_xyz_to_yuv_simd_flt_t bflt{};
        alignas(32) qlx_xyz_to_yuv_simd_fix_t bfix{};
        qlx_xyz_to_yuv_blocks(&rec, &bflt, &bfix, 8);
        const qlx_kernel_slot_t& slot = flt ? e.sse_flt : e.sse_fix;
        const void* blk = flt ? static_cast<const void*>(&bflt) : &bfix;
        for (int k = 0; k < 256; ++k) {
            for (int i = 0; i < 65536; ++i) s.luts.rgb_encode[i] = flt ? float(k) / 255.0f : float(k);
            Rows src(3, 16, 1);
            for (int i = 0; i < 16; ++i) src.p[0][size_t(i)] = src.p[1][size_t(i)] = src.p[2][size_t(i)] = uint8_t(17 * i);
            for (const bool simd : {false, true}) {
                if (simd && (!sse || slot.fn == nullptr)) continue;
                Rows dst(3, 16, 1);
                qlx_kernel_3_3_t* fn = simd ? qlx_kernel_cast<qlx_kernel_3_3_t>(slot.fn)
                                            : (flt ? qlx_yuv444_plxyz8_to_yv24_flt_c : qlx_yuv444_plxyz8_to_yv24_fix_c);
                fn(dst.ptr[0], dst.ptr[1], dst.ptr[2], src.ptr[0], src.ptr[1], src.ptr[2], 16, simd ? blk : &rec);
                const char* what = simd ? (flt ? " float SSE" : " fixed SSE") : (flt ? " float" : " fixed");
                for (int i = 0; i < 16; ++i) {
                    ASSERT_NEAR(dst.p[0][size_t(i)], k, flt ? 0 : 1) << "k " << k << what;
                    ASSERT_EQ(dst.p[1][size_t(i)], 128) << "V, k " << k << what;
                    ASSERT_EQ(dst.p[2][size_t(i)], 128) << "U, k " << k << what;
                }
            }
        }
    }
    // W412: the neutral chroma is 2^(d-1).
    XyzStage s(QLX_MODEL_XYZ, QLX_FORMAT_PLXYZ12, QLX_MODEL_YUV, QLX_FORMAT_W412, 12, true);
    qlx_xyz_to_yuv_params_t rec{};
    qlx_xyz_to_yuv_params(&rec, &s.conv, &s.luts);
    alignas(32) qlx_xyz_to_yuv_simd_flt_t blk{};
    qlx_xyz_to_yuv_blocks(&rec, &blk, nullptr, 12);
    const qlx_kernel_slot_t& w4 = test::kernel_entry(QLX_FORMAT_PLXYZ12, QLX_FORMAT_W412).sse_flt;
    for (int k = 0; k < 4096; k += 13) {
        for (int i = 0; i < 65536; ++i) s.luts.rgb_encode[i] = float(k) / 4095.0f;
        for (const bool simd : {false, true}) {
            if (simd && (!sse || w4.fn == nullptr)) continue;
            Rows src(3, 4, 2), dst(3, 4, 2);
            qlx_kernel_3_3_t* fn = simd ? qlx_kernel_cast<qlx_kernel_3_3_t>(w4.fn) : qlx_yuv444_plxyznn_to_w4nn_flt_c;
            fn(dst.ptr[0], dst.ptr[1], dst.ptr[2], src.ptr[0], src.ptr[1], src.ptr[2], 4, simd ? &blk : static_cast<const void*>(&rec));
            for (int i = 0; i < 4; ++i) {
                ASSERT_EQ(word(dst, 1, i), 2048) << k << (simd ? " SSE" : "");
                ASSERT_EQ(word(dst, 2, i), 2048) << k << (simd ? " SSE" : "");
                ASSERT_EQ(word(dst, 0, i), k) << k << (simd ? " SSE" : "");
            }
        }
    }
}

// W4nn with a chroma excursion (2^d - 1) * u of 10.7 rounds to 2^(d-1) + 11
// (to nearest, after the offset), in both policies and in the SSE pair.
TEST(XyzKernels, W4nnChromaRoundsAfterTheOffset) {
    XyzStage s(QLX_MODEL_XYZ, QLX_FORMAT_PLXYZ12, QLX_MODEL_YUV, QLX_FORMAT_W412, 12, true);
    qlx_xyz_to_yuv_params_t rec{};
    qlx_xyz_to_yuv_params(&rec, &s.conv, &s.luts);
    for (int i = 0; i < 65536; ++i) s.luts.rgb_encode[i] = 1.0f;
    for (float& w : rec.yuv.luma_weight_flt) w = 0.0f;  // y = 0, u = B' * Cb
    rec.yuv.cb_scale_flt = 10.7f / 4095.0f;
    rec.yuv.cr_scale_flt = -10.7f / 4095.0f;
    Rows src(3, 4, 2), a(3, 1, 2), b(3, 1, 2), c(3, 4, 2);
    xyz::xyz_to_yuv_flt<xyz::plxyznn, px::yuv_w4nn, xyz::half_up>(a.ptr, src.ptr, 1, &rec);
    xyz::xyz_to_yuv_flt<xyz::plxyznn, px::yuv_w4nn, xyz::nearest_even>(b.ptr, src.ptr, 1, &rec);
    std::vector<const Rows*> rows = {&a, &b};
    const qlx_kernel_slot_t& sse = test::kernel_entry(QLX_FORMAT_PLXYZ12, QLX_FORMAT_W412).sse_flt;
    if (test::tier_available(test::KernelTier::sse) && sse.fn != nullptr) {
        alignas(32) qlx_xyz_to_yuv_simd_flt_t blk{};
        qlx_xyz_to_yuv_blocks(&rec, &blk, nullptr, 12);
        qlx_kernel_cast<qlx_kernel_3_3_t>(sse.fn)(c.ptr[0], c.ptr[1], c.ptr[2], src.ptr[0], src.ptr[1], src.ptr[2], 4,
                                                  &blk);
        rows.push_back(&c);
    }
    for (const Rows* r : rows) {
        EXPECT_EQ(word(*r, 2, 0), 2048 + 11);  // U
        EXPECT_EQ(word(*r, 1, 0), 2048 - 11);  // V
        EXPECT_EQ(word(*r, 0, 0), 0);
    }
}

// BGRA32F samples: 1.0 and anything larger index the top, 0 and anything
// smaller (and NaN) index 0; the alpha float is not read.
TEST(XyzKernels, FloatSamplesOutOfRange) {
    for (const bool flt : {true, false}) {
        XyzStage s(QLX_MODEL_RGB, QLX_FORMAT_BGRA32F, QLX_MODEL_XYZ, QLX_FORMAT_PLXYZ8, 8, flt);
        qlx_rgb_to_xyz_params_t rec{};
        qlx_rgb_to_xyz_params(&rec, &s.conv, &s.luts);
        const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
        const float samples[] = {1.0f, 7.5f, 1e30f, inf, 0.0f, -0.25f, -inf, nan};
        const int n = 8;
        std::vector<float> px(size_t(4 * n));
        for (int i = 0; i < n; ++i) {
            px[size_t(4 * i)] = px[size_t(4 * i + 1)] = px[size_t(4 * i + 2)] = samples[i];
            px[size_t(4 * i + 3)] = nan;
        }
        Rows dst(3, n, 1);
        auto* row = reinterpret_cast<uint8_t*>(px.data());
        (flt ? qlx_xyz_bgra32f_to_plxyz8_flt_c : qlx_xyz_bgra32f_to_plxyz8_fix_c)(dst.ptr[0], dst.ptr[1], dst.ptr[2], row,
                                                                                 n, &rec);
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k) {
                const int white[3] = {242, 247, 255};
                EXPECT_EQ(dst.p[size_t(k)][size_t(i)], i < 4 ? white[k] : 0)
                    << "sample " << samples[i] << (flt ? " float" : " fixed");
            }
    }
}

}  // namespace
