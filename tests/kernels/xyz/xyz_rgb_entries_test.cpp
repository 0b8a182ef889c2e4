// The RGB <-> XYZ entries in the shared kernel harness: every SSE member and
// row split against the portable row that rounds as the SSE tier does
// (nearest even; the fixed-point RGB -> XYZ kernels from integer sources
// equal the registered kernel), on stages built here (sRGB curve, 48 cd/m2).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "colorimetry/xyz_params.h"
#include "core/planning/format_registry.h"
#include "kernels/matrix/matrix_common.h"
#include "kernels/xyz/xyz_rows.h"
#include "qlx.h"
#include "support/kernel_harness.h"
#include "tests/colorimetry/xyz_stage.h"

using namespace qlx;
using namespace qlx::test;

namespace {

using xyz::nearest_even;

// The SIMD references: the portable rows with nearest-even rounding.
#define QLX_REF_FLT(shape, name, row, Src, Dst) \
    QLX_MATRIX_KERNEL_##shape(name, xyz::row##_flt<Src, Dst, nearest_even>)
// The digits of the shape give the plane counts of source and destination: 3_1 reads three planes
// and writes one packed row. One plxyznn to rnnp row and one rnnp to plxyznn row stand for the
// eight planar depths from 9 to 16 bits, so cases() repeats the same pointer for them.
QLX_REF_FLT(1_1, ref_xyz8_bgr3, xyz_to_rgb, xyz::xyz8, px::rgb_bgr3)
QLX_REF_FLT(1_1, ref_xyz8_bgra, xyz_to_rgb, xyz::xyz8, px::rgb_bgra)
QLX_REF_FLT(1_1, ref_xyz8_bgr4, xyz_to_rgb, xyz::xyz8, px::rgb_bgr4)
QLX_REF_FLT(1_3, ref_xyz8_r24p, xyz_to_rgb, xyz::xyz8, px::rgb_r24p)
QLX_REF_FLT(3_1, ref_plxyz8_r555, xyz_to_rgb, xyz::plxyz8, px::rgb_r555)
QLX_REF_FLT(3_1, ref_plxyz8_r565, xyz_to_rgb, xyz::plxyz8, px::rgb_r565)
QLX_REF_FLT(3_1, ref_plxyz8_bgr3, xyz_to_rgb, xyz::plxyz8, px::rgb_bgr3)
QLX_REF_FLT(3_1, ref_plxyz8_argb, xyz_to_rgb, xyz::plxyz8, px::rgb_argb)
QLX_REF_FLT(3_1, ref_plxyz8_bgra, xyz_to_rgb, xyz::plxyz8, px::rgb_bgra)
QLX_REF_FLT(3_1, ref_plxyz8_bgr4, xyz_to_rgb, xyz::plxyz8, px::rgb_bgr4)
QLX_REF_FLT(3_1, ref_plxyz8_bgra32f, xyz_to_rgb, xyz::plxyz8, px::rgb_bgra32f)
QLX_REF_FLT(3_1, ref_plxyz10_dpx10, xyz_to_rgb, xyz::plxyznn, px::rgb_dpx10)
QLX_REF_FLT(3_3, ref_plxyz8_r24p, xyz_to_rgb, xyz::plxyz8, px::rgb_r24p)
QLX_REF_FLT(3_3, ref_plxyznn_rnnp, xyz_to_rgb, xyz::plxyznn, px::rgb_rnnp)

QLX_REF_FLT(1_1, ref_bgr3_xyz8, rgb_to_xyz, px::rgb_bgr3, xyz::xyz8)
QLX_REF_FLT(3_1, ref_r24p_xyz8, rgb_to_xyz, px::rgb_r24p, xyz::xyz8)
QLX_REF_FLT(1_3, ref_r555_plxyz8, rgb_to_xyz, px::rgb_r555, xyz::plxyz8)
QLX_REF_FLT(1_3, ref_r565_plxyz8, rgb_to_xyz, px::rgb_r565, xyz::plxyz8)
QLX_REF_FLT(1_3, ref_rgb3_plxyz8, rgb_to_xyz, px::rgb_rgb3, xyz::plxyz8)
QLX_REF_FLT(1_3, ref_bgr3_plxyz8, rgb_to_xyz, px::rgb_bgr3, xyz::plxyz8)
QLX_REF_FLT(1_3, ref_bgra_plxyz8, rgb_to_xyz, px::rgb_bgra, xyz::plxyz8)
QLX_REF_FLT(1_3, ref_argb_plxyz8, rgb_to_xyz, px::rgb_argb, xyz::plxyz8)
QLX_REF_FLT(1_3, ref_bgra32f_plxyz8, rgb_to_xyz, px::rgb_bgra32f, xyz::plxyz8)
QLX_REF_FLT(3_3, ref_r24p_plxyz8, rgb_to_xyz, px::rgb_r24p, xyz::plxyz8)
QLX_REF_FLT(3_3, ref_rnnp_plxyznn, rgb_to_xyz, px::rgb_rnnp, xyz::plxyznn)
#undef QLX_REF_FLT
// BGRA32F's fixed-point index rounds like the float one.
QLX_MATRIX_KERNEL_1_3(ref_bgra32f_plxyz8_fix, xyz::rgb_to_xyz_fix<px::rgb_bgra32f, xyz::plxyz8, nearest_even>)

// Depth of the formats of 9 to 16 bits (8 for the others).
int depth_of(int32_t code) {
    // A code without a descriptor gives 8 as well, so the result stays within 8 to 16 and can be
    // used as a stage depth or a shift count without a further check.
    const qlx_color_space_base_info_s* d = qlx_format_descriptor(code);
    return d != nullptr && d->bit_depth > 8 && d->bit_depth <= 16 ? int(d->bit_depth) : 8;
}

// Words of 16-bit planar sources limited to their depth.
void within_depth(const KernelCase& c, uint8_t* const* src, const size_t* bytes, int32_t) {
    // The depth is that of the source format, since the samples to be limited are the ones the
    // kernel reads. Sources of depth 8 leave early, packed ones among them, so the loop over three
    // planes runs for planar 16-bit words alone.
    const int d = depth_of(c.src);
    if (d <= 8) return;
    // Odd offsets hold the high bytes of little-endian words. At depth 10 the mask is 1023 >> 8 =
    // 3, which limits a word to 1023; at depth 16 it is 255 and changes nothing.
    for (int p = 0; p < 3; ++p)
        for (size_t i = 1; i < bytes[p]; i += 2) src[p][i] &= uint8_t(((1 << d) - 1) >> 8);
}

// Deducing F lets the table take a reference of any shape. The stored pointer no longer carries
// the signature, so the format pair of the entry has to match the shape its row was declared with.
template <class F>
qlx_kernel_fn fn(F* f) {
    return qlx_as_kernel(f);
}

// The stages and records of every case, kept for the test program's life.
struct Entry {
    // Format codes of the pair; they select the stage, the depth and the kernel entry under test.
    int32_t src, dst;
    // ref_fix is set for the BGRA32F source alone, whose fixed-point index needs a nearest-even
    // reference of its own. In the other entries it is null.
    qlx_kernel_fn ref_flt, ref_fix;
};

// A KernelCase points at rec and block, so an object of this type has to keep its address. It is
// therefore held by unique_ptr: when the owning vector grows, the pointers move and the records
// stay where they are.
struct XyzToRgbRecords {
    // Owned next to rec, which is filled from the conv and luts of this stage, so both live
    // equally long.
    std::unique_ptr<XyzStage> stage;
    qlx_xyz_to_rgb_params_t rec{};
    // make_unique respects this alignment, because operator new handles over-aligned types since
    // C++17.
    alignas(32) qlx_xyz_to_rgb_simd_t block{};
};
// One harness case runs both the fixed-point and the float kernels, but a stage is built for one
// of the two. Hence two stages feed a single record here.
struct RgbToXyzRecords {
    std::unique_ptr<XyzStage> fix_stage, flt_stage;
    qlx_rgb_to_xyz_params_t rec{};  // the fixed-point fields of one stage, the float fields of the other
    alignas(32) qlx_rgb_to_xyz_simd_fix_t fix{};
    alignas(32) qlx_rgb_to_xyz_simd_flt_t flt{};
};

// Builds the cases on the first call; later calls find v filled and return it unchanged. ValuesIn
// copies the KernelCase values but not the records behind their pointers, so to_rgb and to_xyz own
// those records in static storage.
const std::vector<KernelCase>& cases() {
    static std::vector<KernelCase> v;
    static std::vector<std::unique_ptr<XyzToRgbRecords>> to_rgb;
    static std::vector<std::unique_ptr<RgbToXyzRecords>> to_xyz;
    if (!v.empty()) return v;
    const Entry xyz_to_rgb[] = {
        {QLX_FORMAT_XYZ8, QLX_FORMAT_BGR3, fn(ref_xyz8_bgr3), nullptr},
        {QLX_FORMAT_XYZ8, QLX_FORMAT_BGRA, fn(ref_xyz8_bgra), nullptr},
        {QLX_FORMAT_XYZ8, QLX_FORMAT_BGR4, fn(ref_xyz8_bgr4), nullptr},
        {QLX_FORMAT_XYZ8, QLX_FORMAT_R24P, fn(ref_xyz8_r24p), nullptr},
        {QLX_FORMAT_PLXYZ8, QLX_FORMAT_R555, fn(ref_plxyz8_r555), nullptr},
        {QLX_FORMAT_PLXYZ8, QLX_FORMAT_R565, fn(ref_plxyz8_r565), nullptr},
        {QLX_FORMAT_PLXYZ8, QLX_FORMAT_BGR3, fn(ref_plxyz8_bgr3), nullptr},
        {QLX_FORMAT_PLXYZ8, QLX_FORMAT_ARGB, fn(ref_plxyz8_argb), nullptr},
        {QLX_FORMAT_PLXYZ8, QLX_FORMAT_BGRA, fn(ref_plxyz8_bgra), nullptr},
        {QLX_FORMAT_PLXYZ8, QLX_FORMAT_BGR4, fn(ref_plxyz8_bgr4), nullptr},
        {QLX_FORMAT_PLXYZ8, QLX_FORMAT_BGRA32F, fn(ref_plxyz8_bgra32f), nullptr},
        {QLX_FORMAT_PLXYZ8, QLX_FORMAT_R24P, fn(ref_plxyz8_r24p), nullptr},
        {QLX_FORMAT_PLXYZ10, QLX_FORMAT_DPX10, fn(ref_plxyz10_dpx10), nullptr},
        {QLX_FORMAT_PLXYZ9, QLX_FORMAT_R27P, fn(ref_plxyznn_rnnp), nullptr},
        {QLX_FORMAT_PLXYZ10, QLX_FORMAT_R30P, fn(ref_plxyznn_rnnp), nullptr},
        {QLX_FORMAT_PLXYZ11, QLX_FORMAT_R33P, fn(ref_plxyznn_rnnp), nullptr},
        {QLX_FORMAT_PLXYZ12, QLX_FORMAT_R36P, fn(ref_plxyznn_rnnp), nullptr},
        {QLX_FORMAT_PLXYZ13, QLX_FORMAT_R39P, fn(ref_plxyznn_rnnp), nullptr},
        {QLX_FORMAT_PLXYZ14, QLX_FORMAT_R42P, fn(ref_plxyznn_rnnp), nullptr},
        {QLX_FORMAT_PLXYZ15, QLX_FORMAT_R45P, fn(ref_plxyznn_rnnp), nullptr},
        {QLX_FORMAT_PLXYZ16, QLX_FORMAT_R48P, fn(ref_plxyznn_rnnp), nullptr},
    };
    // BGR4 as a source shares the BGRA reference, whereas as a destination it has one of its own
    // in the table above.
    const Entry rgb_to_xyz[] = {
        {QLX_FORMAT_BGR3, QLX_FORMAT_XYZ8, fn(ref_bgr3_xyz8), nullptr},
        {QLX_FORMAT_R24P, QLX_FORMAT_XYZ8, fn(ref_r24p_xyz8), nullptr},
        {QLX_FORMAT_R555, QLX_FORMAT_PLXYZ8, fn(ref_r555_plxyz8), nullptr},
        {QLX_FORMAT_R565, QLX_FORMAT_PLXYZ8, fn(ref_r565_plxyz8), nullptr},
        {QLX_FORMAT_RGB3, QLX_FORMAT_PLXYZ8, fn(ref_rgb3_plxyz8), nullptr},
        {QLX_FORMAT_BGR3, QLX_FORMAT_PLXYZ8, fn(ref_bgr3_plxyz8), nullptr},
        {QLX_FORMAT_BGRA, QLX_FORMAT_PLXYZ8, fn(ref_bgra_plxyz8), nullptr},
        {QLX_FORMAT_BGR4, QLX_FORMAT_PLXYZ8, fn(ref_bgra_plxyz8), nullptr},
        {QLX_FORMAT_ARGB, QLX_FORMAT_PLXYZ8, fn(ref_argb_plxyz8), nullptr},
        {QLX_FORMAT_BGRA32F, QLX_FORMAT_PLXYZ8, fn(ref_bgra32f_plxyz8), fn(ref_bgra32f_plxyz8_fix)},
        {QLX_FORMAT_R24P, QLX_FORMAT_PLXYZ8, fn(ref_r24p_plxyz8), nullptr},
        {QLX_FORMAT_R27P, QLX_FORMAT_PLXYZ9, fn(ref_rnnp_plxyznn), nullptr},
        {QLX_FORMAT_R30P, QLX_FORMAT_PLXYZ10, fn(ref_rnnp_plxyznn), nullptr},
        {QLX_FORMAT_R33P, QLX_FORMAT_PLXYZ11, fn(ref_rnnp_plxyznn), nullptr},
        {QLX_FORMAT_R36P, QLX_FORMAT_PLXYZ12, fn(ref_rnnp_plxyznn), nullptr},
        {QLX_FORMAT_R39P, QLX_FORMAT_PLXYZ13, fn(ref_rnnp_plxyznn), nullptr},
        {QLX_FORMAT_R42P, QLX_FORMAT_PLXYZ14, fn(ref_rnnp_plxyznn), nullptr},
        {QLX_FORMAT_R45P, QLX_FORMAT_PLXYZ15, fn(ref_rnnp_plxyznn), nullptr},
        {QLX_FORMAT_R48P, QLX_FORMAT_PLXYZ16, fn(ref_rnnp_plxyznn), nullptr},
    };
    for (const Entry& e : xyz_to_rgb) {
        auto r = std::make_unique<XyzToRgbRecords>();
        // The XYZ side sets the depth of the stage: the source here, the destination in the loop
        // below. PLXYZ8 -> BGRA32F is thus an 8-bit stage.
        const int d = depth_of(e.src);
        r->stage = std::make_unique<XyzStage>(QLX_MODEL_XYZ, e.src, QLX_MODEL_RGB, e.dst, d, true);
        qlx_xyz_to_rgb_params(&r->rec, &r->stage->conv, &r->stage->luts);
        // The SIMD block is derived from rec, so rec has to be complete first.
        qlx_xyz_to_rgb_block(&r->rec, &r->block);
        v.push_back({.src = e.src, .dst = e.dst, .sanitise = &within_depth, .record_c = &r->rec,
                     .record_simd = &r->block, .simd_reference_flt = e.ref_flt});
        // Moving r hands over ownership without moving the object, so the addresses just stored in
        // v remain valid.
        to_rgb.push_back(std::move(r));
    }
    for (const Entry& e : rgb_to_xyz) {
        auto r = std::make_unique<RgbToXyzRecords>();
        const int d = depth_of(e.dst);
        r->fix_stage = std::make_unique<XyzStage>(QLX_MODEL_RGB, e.src, QLX_MODEL_XYZ, e.dst, d, false);
        r->flt_stage = std::make_unique<XyzStage>(QLX_MODEL_RGB, e.src, QLX_MODEL_XYZ, e.dst, d, true);
        // Scratch record of the float stage; two of its fields are kept and the rest is dropped.
        qlx_rgb_to_xyz_params_t flt{};
        qlx_rgb_to_xyz_params(&r->rec, &r->fix_stage->conv, &r->fix_stage->luts);
        qlx_rgb_to_xyz_params(&flt, &r->flt_stage->conv, &r->flt_stage->luts);
        // The float decode and encode fields replace those of the fixed-point stage. This has to
        // happen before the blocks are built, since both are derived from the merged record.
        r->rec.rgb_decode = flt.rgb_decode;
        r->rec.xyz_encode = flt.xyz_encode;
        qlx_rgb_to_xyz_blocks(&r->rec, &r->flt, &r->fix);
        v.push_back({.src = e.src, .dst = e.dst, .sanitise = &within_depth, .record_c = &r->rec,
                     .record_simd = &r->fix, .record_simd_flt = &r->flt, .simd_reference_fix = e.ref_fix,
                     .simd_reference_flt = e.ref_flt});
        to_xyz.push_back(std::move(r));
    }
    return v;
}

// The vectors are function-local statics, so cases() works whenever registration evaluates it,
// independent of the initialisation order of globals.
INSTANTIATE_TEST_SUITE_P(XyzRgb, KernelEntryTest, ::testing::ValuesIn(cases()), kernel_case_name);

}  // namespace
