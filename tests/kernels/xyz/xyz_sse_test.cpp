// The SSE RGB -> XYZ kernels against their portable twins on random rows of
// many widths and on extreme samples: fixed point byte-exact with the
// registered kernel, float byte-exact with the nearest-even instantiation.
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

struct Planar {
    std::vector<std::vector<uint8_t>> p;
    uint8_t* ptr[3];
    Planar(int n, int bytes) : p(3, std::vector<uint8_t>(size_t(n * bytes + 3))) {
        for (int i = 0; i < 3; ++i) ptr[i] = p[size_t(i)].data() + (i & 1);  // unaligned rows
    }
};

TEST(XyzSse, RgbToXyzMatchesThePortableTwin) {
    if (!test::tier_available(test::KernelTier::sse)) GTEST_SKIP() << "no SSE4.1";
    struct Case {
        int32_t src, dst, d;
    };
    const Case cases[] = {{QLX_FORMAT_R24P, QLX_FORMAT_PLXYZ8, 8},
                          {QLX_FORMAT_R24P, QLX_FORMAT_XYZ8, 8},
                          {QLX_FORMAT_R30P, QLX_FORMAT_PLXYZ10, 10},
                          {QLX_FORMAT_R48P, QLX_FORMAT_PLXYZ16, 16}};
    std::mt19937 rng(11);
    for (const Case& c : cases)
        for (const bool flt : {false, true})
            for (const float lum : {48.0f, 53.0f}) {
                XyzStage s(QLX_MODEL_RGB, c.src, QLX_MODEL_XYZ, c.dst, c.d, flt);
                if (lum != 48.0f) s.conv.ref_luminance_set = 1, s.conv.ref_luminance = lum;
                qlx_rgb_to_xyz_params_t rec{};
                qlx_rgb_to_xyz_params(&rec, &s.conv, &s.luts);
                alignas(32) qlx_rgb_to_xyz_simd_fix_t fix{};
                alignas(32) qlx_rgb_to_xyz_simd_flt_t fl{};
                qlx_rgb_to_xyz_blocks(&rec, &fl, &fix);
                const qlx_kernel_entry_t& e = test::kernel_entry(c.src, c.dst);
                const qlx_kernel_slot_t& slot = flt ? e.sse_flt : e.sse_fix;
                ASSERT_EQ(slot.step, flt ? 4 : 8);
                const int sb = c.d > 8 ? 2 : 1, db = c.dst == QLX_FORMAT_XYZ8 ? 3 : sb;
                const int top = (1 << c.d) - 1;
                for (const int n : {8, 16, 24, 64, 136, 1920}) {
                    for (int pattern = 0; pattern < 3; ++pattern) {
                        Planar src(n, sb), got(n, db), want(n, db);
                        for (int k = 0; k < 3; ++k)
                            for (int i = 0; i < n; ++i) {
                                const int v = pattern == 0 ? int(rng() % uint32_t(top + 1)) : pattern == 1 ? top : 0;
                                src.ptr[k][sb * i] = uint8_t(v);
                                if (sb == 2) src.ptr[k][2 * i + 1] = uint8_t(v >> 8);
                            }
                        const void* blk = flt ? static_cast<const void*>(&fl) : static_cast<const void*>(&fix);
                        uint8_t* gd[4] = {got.ptr[0], got.ptr[1], got.ptr[2], nullptr};
                        uint8_t* wd[4] = {want.ptr[0], want.ptr[1], want.ptr[2], nullptr};
                        const uint8_t* ss[4] = {src.ptr[0], src.ptr[1], src.ptr[2], nullptr};
                        for (const bool nt : {false, true})
                            test::call_kernel(nt ? slot.fn_nt : slot.fn, test::resolve_layout({.src = c.src, .dst = c.dst}),
                                              gd, ss, n, blk);
                        uint8_t* sp[4] = {src.ptr[0], src.ptr[1], src.ptr[2], nullptr};
                        if (c.dst == QLX_FORMAT_XYZ8) {
                            if (flt) xyz::rgb_to_xyz_flt<px::rgb_r24p, xyz::xyz8, xyz::nearest_even>(wd, sp, n, &rec);
                            else xyz::rgb_to_xyz_fix<px::rgb_r24p, xyz::xyz8, xyz::half_up>(wd, sp, n, &rec);
                        } else if (sb == 1) {
                            if (flt) xyz::rgb_to_xyz_flt<px::rgb_r24p, xyz::plxyz8, xyz::nearest_even>(wd, sp, n, &rec);
                            else xyz::rgb_to_xyz_fix<px::rgb_r24p, xyz::plxyz8, xyz::half_up>(wd, sp, n, &rec);
                        } else {
                            if (flt) xyz::rgb_to_xyz_flt<px::rgb_rnnp, xyz::plxyznn, xyz::nearest_even>(wd, sp, n, &rec);
                            else xyz::rgb_to_xyz_fix<px::rgb_rnnp, xyz::plxyznn, xyz::half_up>(wd, sp, n, &rec);
                        }
                        const int planes = c.dst == QLX_FORMAT_XYZ8 ? 1 : 3;
                        for (int k = 0; k < planes; ++k)
                            ASSERT_EQ(std::vector<uint8_t>(got.ptr[k], got.ptr[k] + n * db),
                                      std::vector<uint8_t>(want.ptr[k], want.ptr[k] + n * db))
                                << c.src << " -> " << c.dst << (flt ? " float" : " fixed") << " n " << n << " pattern "
                                << pattern << " plane " << k;
                    }
                }
            }
}

}  // namespace
