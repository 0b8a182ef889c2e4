// The SSE RGB -> XYZ kernels against their portable twins on random rows of
// many widths (unaligned) and on extreme samples: fixed point byte-exact with the
// registered kernel, float byte-exact with the nearest-even instantiation; the
// SSE YUV -> XYZ kernels on known pixels.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "colorimetry/xyz_params.h"
#include "kernels/xyz/xyz_kernels.h"
#include "kernels/xyz/xyz_rows.h"
#include "support/kernel_harness.h"
#include "tests/colorimetry/xyz_stage.h"

using namespace qlx;

namespace {

// Three separately allocated, zero-filled rows of n pixels. ptr points into p, so a copy of a
// Planar would still address the rows of the original; the test builds each one in place.
struct Planar {
    std::vector<std::vector<uint8_t>> p;
    uint8_t* ptr[3];
    // The 3 spare bytes leave room for the start offset of a row. All three planes exist for
    // packed formats too, so the pointer arrays in the test have no dangling entries.
    Planar(int n, int bytes) : p(3, std::vector<uint8_t>(size_t(n * bytes + 3))) {
        // i & 1 moves plane 1 by one byte; planes 0 and 2 start where their allocation does.
        for (int i = 0; i < 3; ++i) ptr[i] = p[size_t(i)].data() + (i & 1);  // unaligned rows
    }
};

using RowFn = void (*)(uint8_t* const*, uint8_t* const*, int32_t, const void*);

// One entry: source planes and bytes per pixel of each, target bytes per
// pixel of each plane, and the portable references (fixed point half up,
// float nearest even).
struct Case {
    // d is the sample depth: it goes to the stage and sets the largest sample value the test lets
    // through.
    int32_t src, dst, d;
    int src_planes, src_bytes, dst_planes, dst_bytes;
    RowFn fix, flt;
};

// The plane and byte counts are not derived from Src and Dst, so they have to agree with them by
// hand. R24P -> XYZ8, for example, is three planes of 1 byte into one plane of 3 bytes. The
// fixed-point twin rounds half up and the float twin to nearest even.
template <class Src, class Dst>
constexpr Case make(int32_t src, int32_t dst, int d, int sp, int sb, int dp, int db) {
    return {src, dst, d, sp, sb, dp, db, &xyz::rgb_to_xyz_fix<Src, Dst, xyz::half_up>,
            &xyz::rgb_to_xyz_flt<Src, Dst, xyz::nearest_even>};
}

const Case kCases[] = {
    make<px::rgb_r24p, xyz::plxyz8>(QLX_FORMAT_R24P, QLX_FORMAT_PLXYZ8, 8, 3, 1, 3, 1),
    make<px::rgb_r24p, xyz::xyz8>(QLX_FORMAT_R24P, QLX_FORMAT_XYZ8, 8, 3, 1, 1, 3),
    make<px::rgb_rnnp, xyz::plxyznn>(QLX_FORMAT_R30P, QLX_FORMAT_PLXYZ10, 10, 3, 2, 3, 2),
    make<px::rgb_rnnp, xyz::plxyznn>(QLX_FORMAT_R48P, QLX_FORMAT_PLXYZ16, 16, 3, 2, 3, 2),
    make<px::rgb_bgr3, xyz::xyz8>(QLX_FORMAT_BGR3, QLX_FORMAT_XYZ8, 8, 1, 3, 1, 3),
    make<px::rgb_bgr3, xyz::plxyz8>(QLX_FORMAT_BGR3, QLX_FORMAT_PLXYZ8, 8, 1, 3, 3, 1),
    make<px::rgb_rgb3, xyz::plxyz8>(QLX_FORMAT_RGB3, QLX_FORMAT_PLXYZ8, 8, 1, 3, 3, 1),
    make<px::rgb_bgra, xyz::plxyz8>(QLX_FORMAT_BGRA, QLX_FORMAT_PLXYZ8, 8, 1, 4, 3, 1),
    make<px::rgb_bgra, xyz::plxyz8>(QLX_FORMAT_BGR4, QLX_FORMAT_PLXYZ8, 8, 1, 4, 3, 1),
    make<px::rgb_argb, xyz::plxyz8>(QLX_FORMAT_ARGB, QLX_FORMAT_PLXYZ8, 8, 1, 4, 3, 1),
    make<px::rgb_r555, xyz::plxyz8>(QLX_FORMAT_R555, QLX_FORMAT_PLXYZ8, 8, 1, 2, 3, 1),
    make<px::rgb_r565, xyz::plxyz8>(QLX_FORMAT_R565, QLX_FORMAT_PLXYZ8, 8, 1, 2, 3, 1),
};

// For every case, both arithmetics and two luminances, the SSE kernel and its portable twin get
// the same source row and the same record; the SSE side reads that record through the block
// derived from it.
TEST(XyzSse, RgbToXyzMatchesThePortableTwin) {
    if (!test::tier_available(test::KernelTier::sse)) GTEST_SKIP() << "no SSE4.1";
    std::mt19937 rng(11);
    for (const Case& c : kCases)
        for (const bool flt : {false, true})
            for (const float lum : {48.0f, 53.0f}) {
                XyzStage s(QLX_MODEL_RGB, c.src, QLX_MODEL_XYZ, c.dst, c.d, flt);
                // The override has to come before the record is computed, because
                // qlx_rgb_to_xyz_params reads conv. At 48 the stage is left as built.
                if (lum != 48.0f) s.conv.ref_luminance_set = 1, s.conv.ref_luminance = lum;
                qlx_rgb_to_xyz_params_t rec{};
                qlx_rgb_to_xyz_params(&rec, &s.conv, &s.luts);
                alignas(32) qlx_rgb_to_xyz_simd_fix_t fix{};
                alignas(32) qlx_rgb_to_xyz_simd_flt_t fl{};
                // Both blocks are filled, but the run uses the one that fits the stage: fl for a
                // float stage, fix for a fixed-point one.
                qlx_rgb_to_xyz_blocks(&rec, &fl, &fix);
                const qlx_kernel_entry_t& e = test::kernel_entry(c.src, c.dst);
                const qlx_kernel_slot_t& slot = flt ? e.sse_flt : e.sse_fix;
                // The kernels are called directly, without a row driver to finish a remainder, so
                // the step has to be known: 4 pixels in float, 8 in fixed point.
                ASSERT_EQ(slot.step, flt ? 4 : 8) << c.src << " -> " << c.dst;
                const int top = (1 << c.d) - 1;
                // Every width is a multiple of 8 and so of both steps: 136 is 17 fixed-point steps
                // or 34 float steps.
                for (const int n : {8, 16, 24, 64, 136, 1920}) {
                    for (int pattern = 0; pattern < 3; ++pattern) {
                        // Fresh buffers for each pattern, so no result of an earlier run can pass
                        // for a new one.
                        Planar src(n, c.src_bytes), got(n, c.dst_bytes), want(n, c.dst_bytes);
                        for (int k = 0; k < c.src_planes; ++k)
                            for (int i = 0; i < n * c.src_bytes; ++i) {
                                // Pattern 0 is random, 1 sets every byte to 0xFF and 2 to zero,
                                // which gives the largest and smallest samples. The generator
                                // advances in pattern 0 alone.
                                const int v = pattern == 0 ? int(rng()) : pattern == 1 ? 0xFF : 0;
                                src.ptr[k][i] = uint8_t(v);
                            }
                        // At depth 10 the high byte is masked with 1023 >> 8 = 3, so the 0xFF
                        // pattern becomes 0x3FF = 1023, exactly the top sample. At depth 16 the
                        // words stay as they are.
                        if (c.src_planes == 3 && c.src_bytes == 2)  // samples within the depth
                            for (int k = 0; k < 3; ++k)
                                for (int i = 0; i < n; ++i) src.ptr[k][2 * i + 1] &= uint8_t(top >> 8);
                        const void* blk = flt ? static_cast<const void*>(&fl) : static_cast<const void*>(&fix);
                        uint8_t* gd[4] = {got.ptr[0], got.ptr[1], got.ptr[2], nullptr};
                        const uint8_t* ss[4] = {src.ptr[0], src.ptr[1], src.ptr[2], nullptr};
                        const test::KernelLayout layout = test::resolve_layout({.src = c.src, .dst = c.dst});
                        for (const bool nt : {false, true}) test::call_kernel(nt ? slot.fn_nt : slot.fn, layout, gd, ss, n, blk);
                        uint8_t* wd[4] = {want.ptr[0], want.ptr[1], want.ptr[2], nullptr};
                        // The portable rows take non-const source pointers, so the array of
                        // pointers to const above cannot be passed to them.
                        uint8_t* sp[4] = {src.ptr[0], src.ptr[1], src.ptr[2], nullptr};
                        (flt ? c.flt : c.fix)(wd, sp, n, &rec);
                        for (int k = 0; k < c.dst_planes; ++k)
                            ASSERT_EQ(std::vector<uint8_t>(got.ptr[k], got.ptr[k] + n * c.dst_bytes),
                                      std::vector<uint8_t>(want.ptr[k], want.ptr[k] + n * c.dst_bytes))
                                << c.src << " -> " << c.dst << (flt ? " float" : " fixed") << " n " << n << " pattern "
                                << pattern << " plane " << k;
                    }
                }
            }
}

}  // namespace

namespace {

// White YV24 (255, 128, 128) at L 48 with the sRGB curve is X 242, Y 247,
// Z 255 in every pixel of a row the row driver splits: 6 pixels in float
// (4 by the SSE kernel, 2 by the portable one), 40 in fixed point (two SSE
// steps and 8 portable pixels).
TEST(XyzSse, WhiteYv24RowsSplitBetweenTheTiers) {
    // The two arithmetics need different stages, blocks, widths and kernel variants; flt selects
    // all of them together.
    for (const bool flt : {true, false}) {
        XyzStage s(QLX_MODEL_YUV, QLX_FORMAT_YV24, QLX_MODEL_XYZ, QLX_FORMAT_PLXYZ8, 8, flt);
        qlx_yuv_to_xyz_params_t rec{};
        qlx_yuv_to_xyz_params(&rec, &s.conv, &s.luts);
        alignas(32) qlx_yuv_to_xyz_simd_fix_t fix{};
        alignas(32) qlx_yuv_to_xyz_simd_flt_t fl{};
        qlx_yuv_to_xyz_blocks(&rec, &fl, &fix, 8);
        // In fixed point 40 = 2 * 16 + 8, in float 6 = 4 + 2, so both rows leave a remainder for
        // the portable kernel.
        const int n = flt ? 6 : 40;
        std::vector<uint8_t> y(size_t(n), 255), v(size_t(n), 128), u(size_t(n), 128);
        // Zero is none of the expected values, so a pixel skipped at the split shows up as a
        // mismatch.
        std::vector<std::vector<uint8_t>> out(3, std::vector<uint8_t>(size_t(n), 0));
        // record_c serves the portable pixels and record_simd the SSE ones. The block chosen here
        // has to match the variant passed to run_row.
        const test::KernelCase c{.src = QLX_FORMAT_YV24, .dst = QLX_FORMAT_PLXYZ8, .record_c = &rec,
                                 .record_simd = flt ? static_cast<const void*>(&fl) : &fix};
        uint8_t* d[3] = {out[0].data(), out[1].data(), out[2].data()};
        // The third format plane is U: YV24 stores V before U.
        const uint8_t* src[3] = {y.data(), v.data(), u.data()};
        test::run_row(c, test::KernelTier::sse, d, src, n, flt ? test::KernelVariant::flt : test::KernelVariant::fix);
        const int white[3] = {242, 247, 255};
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < n; ++i) ASSERT_EQ(out[size_t(k)][size_t(i)], white[k]) << (flt ? "float" : "fixed") << " pixel " << i;
    }
}

}  // namespace
