// Every CIE XYZ colour entry of the kernel table through the shared kernel
// harness, on records and tables the builders make: all widths, guard
// bytes, untouched sources, split rows, source and destination rows against
// an inaccessible page, and each SIMD member byte-equal to the portable
// kernel instantiated with the SIMD rounding (nearest even).
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "colorimetry/xyz_params.h"
#include "kernels/matrix/matrix_common.h"
#include "kernels/xyz/xyz_rows.h"
#include "support/kernel_harness.h"
#include "tests/colorimetry/xyz_stage.h"

using namespace qlx;
using qlx::test::KernelCase;
using qlx::test::KernelEntryTest;

namespace {

using xyz::nearest_even;
using xyz::plxyz8;
using xyz::plxyznn;
using xyz::xyz8;

// The nearest-even instantiations in the kernels' shapes.
#define NE_FIX(shape, id, row, Src, Dst) \
    QLX_MATRIX_KERNEL_##shape(ne_##id##_fix, xyz::row##_fix<Src, Dst, nearest_even>)
// Float counterpart of NE_FIX. The shape names source planes first and destination planes second,
// so 3_1 reads three planes and writes one. The generated function is named ne_<id>_flt, which the
// FLT and BOTH macros of the entry table rely on.
#define NE_FLT(shape, id, row, Src, Dst) \
    QLX_MATRIX_KERNEL_##shape(ne_##id##_flt, xyz::row##_flt<Src, Dst, nearest_even>)
// For conversions that have a fixed-point variant as well as a float one.
#define NE_BOTH(shape, id, row, Src, Dst) NE_FIX(shape, id, row, Src, Dst) NE_FLT(shape, id, row, Src, Dst)

// This line, for example, defines ne_bgr3_xyz8_fix and ne_bgr3_xyz8_flt, both of the one-plane to
// one-plane shape.
NE_BOTH(1_1, bgr3_xyz8, rgb_to_xyz, px::rgb_bgr3, xyz8)
NE_BOTH(3_1, r24p_xyz8, rgb_to_xyz, px::rgb_r24p, xyz8)
NE_BOTH(1_3, r555_plxyz8, rgb_to_xyz, px::rgb_r555, plxyz8)
NE_BOTH(1_3, r565_plxyz8, rgb_to_xyz, px::rgb_r565, plxyz8)
NE_BOTH(1_3, rgb3_plxyz8, rgb_to_xyz, px::rgb_rgb3, plxyz8)
NE_BOTH(1_3, bgr3_plxyz8, rgb_to_xyz, px::rgb_bgr3, plxyz8)
NE_BOTH(1_3, bgra_plxyz8, rgb_to_xyz, px::rgb_bgra, plxyz8)
NE_BOTH(1_3, argb_plxyz8, rgb_to_xyz, px::rgb_argb, plxyz8)
NE_BOTH(1_3, bgra32f_plxyz8, rgb_to_xyz, px::rgb_bgra32f, plxyz8)
NE_BOTH(3_3, r24p_plxyz8, rgb_to_xyz, px::rgb_r24p, plxyz8)
NE_BOTH(3_3, rnnp_plxyznn, rgb_to_xyz, px::rgb_rnnp, plxyznn)

NE_FLT(1_1, xyz8_bgr3, xyz_to_rgb, xyz8, px::rgb_bgr3)
NE_FLT(1_1, xyz8_bgra, xyz_to_rgb, xyz8, px::rgb_bgra)
NE_FLT(1_1, xyz8_bgr4, xyz_to_rgb, xyz8, px::rgb_bgr4)
NE_FLT(1_3, xyz8_r24p, xyz_to_rgb, xyz8, px::rgb_r24p)
NE_FLT(3_1, plxyz8_r555, xyz_to_rgb, plxyz8, px::rgb_r555)
NE_FLT(3_1, plxyz8_r565, xyz_to_rgb, plxyz8, px::rgb_r565)
NE_FLT(3_1, plxyz8_bgr3, xyz_to_rgb, plxyz8, px::rgb_bgr3)
NE_FLT(3_1, plxyz8_argb, xyz_to_rgb, plxyz8, px::rgb_argb)
NE_FLT(3_1, plxyz8_bgra, xyz_to_rgb, plxyz8, px::rgb_bgra)
NE_FLT(3_1, plxyz8_bgr4, xyz_to_rgb, plxyz8, px::rgb_bgr4)
NE_FLT(3_1, plxyz8_bgra32f, xyz_to_rgb, plxyz8, px::rgb_bgra32f)
NE_FLT(3_1, plxyz10_dpx10, xyz_to_rgb, plxyznn, px::rgb_dpx10)
NE_FLT(3_3, plxyz8_r24p, xyz_to_rgb, plxyz8, px::rgb_r24p)
NE_FLT(3_3, plxyznn_rnnp, xyz_to_rgb, plxyznn, px::rgb_rnnp)

NE_BOTH(1_3, xyz8_yv24, xyz_to_yuv, xyz8, px::yuv_yv24)
NE_BOTH(3_3, plxyz8_yv24, xyz_to_yuv, plxyz8, px::yuv_yv24)
NE_BOTH(3_1, plxyz8_vuya, xyz_to_yuv, plxyz8, px::yuv_vuya)
NE_BOTH(3_1, plxyz8_ayuv, xyz_to_yuv, plxyz8, px::yuv_ayuv)
NE_BOTH(3_1, plxyz8_vuya32f, xyz_to_yuv, plxyz8, xyz::yuv_vuya32f)
NE_FLT(3_3, plxyznn_w4nn, xyz_to_yuv, plxyznn, px::yuv_w4nn)

NE_BOTH(1_1, vuya_xyz8, yuv_to_xyz, px::yuv_vuya, xyz8)
NE_BOTH(3_1, yv24_xyz8, yuv_to_xyz, px::yuv_yv24, xyz8)
NE_BOTH(1_3, vuya_plxyz8, yuv_to_xyz, px::yuv_vuya, plxyz8)
NE_BOTH(1_3, ayuv_plxyz8, yuv_to_xyz, px::yuv_ayuv, plxyz8)
NE_BOTH(1_3, vuya32f_plxyz8, yuv_to_xyz, xyz::yuv_vuya32f, plxyz8)
NE_BOTH(3_3, yv24_plxyz8, yuv_to_xyz, px::yuv_yv24, plxyz8)
NE_FLT(3_3, w4nn_plxyznn, yuv_to_xyz, px::yuv_w4nn, plxyznn)

#undef NE_BOTH
#undef NE_FLT
#undef NE_FIX

struct Entry {
    // The depth is passed to the stage and block builders, and it also sets how many bits the
    // source words may carry.
    int32_t src, dst, depth;
    // A null fix makes EntryRecords skip the fixed-point variant and makes cases() point both
    // variants at the float record.
    qlx_kernel_fn fix, flt;  // nearest-even references; no fix: float only
};

// Deduces the function type, so that references of different plane shapes can sit in one table as
// the common pointer type.
template <class F>
qlx_kernel_fn fn(F* f) {
    return qlx_as_kernel(f);
}

// Expands to two initialisers, filling fix and flt in that order. FLT puts a null in the first
// place, so each row keeps the same number of fields.
#define BOTH(id) fn(&ne_##id##_fix), fn(&ne_##id##_flt)
#define FLT(id) nullptr, fn(&ne_##id##_flt)
#define F(x) QLX_FORMAT_##x

// As a source, BGR4 shares BGRA's references, while as a destination it has its own. One rnnp,
// plxyznn or w4nn reference serves all depths from 9 to 16, since the depth is not a template
// argument and differs only in the records built for the entry.
const Entry kEntries[] = {
    {F(BGR3), F(XYZ8), 8, BOTH(bgr3_xyz8)},
    {F(R24P), F(XYZ8), 8, BOTH(r24p_xyz8)},
    {F(R555), F(PLXYZ8), 8, BOTH(r555_plxyz8)},
    {F(R565), F(PLXYZ8), 8, BOTH(r565_plxyz8)},
    {F(RGB3), F(PLXYZ8), 8, BOTH(rgb3_plxyz8)},
    {F(BGR3), F(PLXYZ8), 8, BOTH(bgr3_plxyz8)},
    {F(BGRA), F(PLXYZ8), 8, BOTH(bgra_plxyz8)},
    {F(BGR4), F(PLXYZ8), 8, BOTH(bgra_plxyz8)},
    {F(ARGB), F(PLXYZ8), 8, BOTH(argb_plxyz8)},
    {F(BGRA32F), F(PLXYZ8), 8, BOTH(bgra32f_plxyz8)},
    {F(R24P), F(PLXYZ8), 8, BOTH(r24p_plxyz8)},
    {F(R27P), F(PLXYZ9), 9, BOTH(rnnp_plxyznn)},
    {F(R30P), F(PLXYZ10), 10, BOTH(rnnp_plxyznn)},
    {F(R33P), F(PLXYZ11), 11, BOTH(rnnp_plxyznn)},
    {F(R36P), F(PLXYZ12), 12, BOTH(rnnp_plxyznn)},
    {F(R39P), F(PLXYZ13), 13, BOTH(rnnp_plxyznn)},
    {F(R42P), F(PLXYZ14), 14, BOTH(rnnp_plxyznn)},
    {F(R45P), F(PLXYZ15), 15, BOTH(rnnp_plxyznn)},
    {F(R48P), F(PLXYZ16), 16, BOTH(rnnp_plxyznn)},

    {F(XYZ8), F(BGR3), 8, FLT(xyz8_bgr3)},
    {F(XYZ8), F(BGRA), 8, FLT(xyz8_bgra)},
    {F(XYZ8), F(BGR4), 8, FLT(xyz8_bgr4)},
    {F(XYZ8), F(R24P), 8, FLT(xyz8_r24p)},
    {F(PLXYZ8), F(R555), 8, FLT(plxyz8_r555)},
    {F(PLXYZ8), F(R565), 8, FLT(plxyz8_r565)},
    {F(PLXYZ8), F(BGR3), 8, FLT(plxyz8_bgr3)},
    {F(PLXYZ8), F(ARGB), 8, FLT(plxyz8_argb)},
    {F(PLXYZ8), F(BGRA), 8, FLT(plxyz8_bgra)},
    {F(PLXYZ8), F(BGR4), 8, FLT(plxyz8_bgr4)},
    {F(PLXYZ8), F(BGRA32F), 8, FLT(plxyz8_bgra32f)},
    {F(PLXYZ8), F(R24P), 8, FLT(plxyz8_r24p)},
    {F(PLXYZ10), F(DPX10), 10, FLT(plxyz10_dpx10)},
    {F(PLXYZ9), F(R27P), 9, FLT(plxyznn_rnnp)},
    {F(PLXYZ10), F(R30P), 10, FLT(plxyznn_rnnp)},
    {F(PLXYZ11), F(R33P), 11, FLT(plxyznn_rnnp)},
    {F(PLXYZ12), F(R36P), 12, FLT(plxyznn_rnnp)},
    {F(PLXYZ13), F(R39P), 13, FLT(plxyznn_rnnp)},
    {F(PLXYZ14), F(R42P), 14, FLT(plxyznn_rnnp)},
    {F(PLXYZ15), F(R45P), 15, FLT(plxyznn_rnnp)},
    {F(PLXYZ16), F(R48P), 16, FLT(plxyznn_rnnp)},

    {F(XYZ8), F(YV24), 8, BOTH(xyz8_yv24)},
    {F(PLXYZ8), F(YV24), 8, BOTH(plxyz8_yv24)},
    {F(PLXYZ8), F(VUYA), 8, BOTH(plxyz8_vuya)},
    {F(PLXYZ8), F(AYUV), 8, BOTH(plxyz8_ayuv)},
    {F(PLXYZ8), F(VUYA32F), 8, BOTH(plxyz8_vuya32f)},
    {F(PLXYZ9), F(W409), 9, FLT(plxyznn_w4nn)},
    {F(PLXYZ10), F(W410), 10, FLT(plxyznn_w4nn)},
    {F(PLXYZ11), F(W411), 11, FLT(plxyznn_w4nn)},
    {F(PLXYZ12), F(W412), 12, FLT(plxyznn_w4nn)},
    {F(PLXYZ13), F(W413), 13, FLT(plxyznn_w4nn)},
    {F(PLXYZ14), F(W414), 14, FLT(plxyznn_w4nn)},
    {F(PLXYZ15), F(W415), 15, FLT(plxyznn_w4nn)},
    {F(PLXYZ16), F(W416), 16, FLT(plxyznn_w4nn)},

    {F(VUYA), F(XYZ8), 8, BOTH(vuya_xyz8)},
    {F(YV24), F(XYZ8), 8, BOTH(yv24_xyz8)},
    {F(VUYA), F(PLXYZ8), 8, BOTH(vuya_plxyz8)},
    {F(AYUV), F(PLXYZ8), 8, BOTH(ayuv_plxyz8)},
    {F(VUYA32F), F(PLXYZ8), 8, BOTH(vuya32f_plxyz8)},
    {F(YV24), F(PLXYZ8), 8, BOTH(yv24_plxyz8)},
    {F(W409), F(PLXYZ9), 9, FLT(w4nn_plxyznn)},
    {F(W410), F(PLXYZ10), 10, FLT(w4nn_plxyznn)},
    {F(W411), F(PLXYZ11), 11, FLT(w4nn_plxyznn)},
    {F(W412), F(PLXYZ12), 12, FLT(w4nn_plxyznn)},
    {F(W413), F(PLXYZ13), 13, FLT(w4nn_plxyznn)},
    {F(W414), F(PLXYZ14), 14, FLT(w4nn_plxyznn)},
    {F(W415), F(PLXYZ15), 15, FLT(w4nn_plxyznn)},
    {F(W416), F(PLXYZ16), 16, FLT(w4nn_plxyznn)},
};

#undef BOTH
#undef FLT
#undef F

// Colour model of a format, used to choose the record type. Anything not listed counts as RGB, so
// a new YUV or XYZ format in kEntries must be added here too, or its bytes would be built as the
// wrong record.
int32_t model_of(int32_t code) {
    switch (code) {
    case QLX_FORMAT_VUYA: case QLX_FORMAT_AYUV: case QLX_FORMAT_YV24: case QLX_FORMAT_VUYA32F:
    case QLX_FORMAT_W409: case QLX_FORMAT_W410: case QLX_FORMAT_W411: case QLX_FORMAT_W412:
    case QLX_FORMAT_W413: case QLX_FORMAT_W414: case QLX_FORMAT_W415: case QLX_FORMAT_W416:
        return QLX_MODEL_YUV;
    case QLX_FORMAT_XYZ8: case QLX_FORMAT_PLXYZ8: case QLX_FORMAT_PLXYZ9: case QLX_FORMAT_PLXYZ10:
    case QLX_FORMAT_PLXYZ11: case QLX_FORMAT_PLXYZ12: case QLX_FORMAT_PLXYZ13: case QLX_FORMAT_PLXYZ14:
    case QLX_FORMAT_PLXYZ15: case QLX_FORMAT_PLXYZ16:
        return QLX_MODEL_XYZ;
    default: return QLX_MODEL_RGB;
    }
}

// The stage settings the entries are checked with.
struct Setting {
    const char* label;
    int32_t range;       // of the YUV side
    float luminance;     // reference white
    int32_t companding;  // 0 sRGB, 1 the 2.2 curve
};
// The two settings differ in range, luminance and companding at once, so every entry runs with
// each value of all three.
const Setting kSettings[] = {
    {"full_l48_srgb", FULL, 48.0f, 0},
    {"short_l53_g22", SHORT, 53.0f, 1},
};

// The records and blocks of one entry and setting, both variants.
struct EntryRecords {
    // The parameter records refer to the lookup tables inside the stage, so a stage must live as
    // long as its record.
    std::unique_ptr<XyzStage> stage[2];  // fixed point, float
    // Raw storage, because the parameter type depends on the direction of the entry; it has to be
    // large enough for each of the four types cast onto it below.
    alignas(32) uint8_t record[2][256] = {};
    // SIMD form of the record with the same index, again raw because its type varies with both
    // direction and variant. The 32-byte alignment suits aligned 256-bit loads.
    alignas(32) uint8_t block[2][1024] = {};

    EntryRecords(const Entry& e, const Setting& s) {
        const int32_t from = model_of(e.src), to = model_of(e.dst);
        // Index 0 is fixed point and 1 is float. Without a fixed-point reference the loop starts
        // at 1, leaving stage[0] null and the first record and block zeroed, so callers must not
        // use index 0 for such an entry.
        for (int v = e.fix != nullptr ? 0 : 1; v < 2; ++v) {
            stage[v] = std::make_unique<XyzStage>(from, e.src, to, e.dst, e.depth, v == 1, s.range);
            qlx_color_conv_t& c = stage[v]->conv;
            // The setting has to be in the conversion before a params builder runs, because the
            // builder derives the record and tables from it.
            c.ref_luminance_set = 1;
            c.ref_luminance = s.luminance;
            c.srgb_companding = s.companding;
            qlx_xyz_luts_t* l = &stage[v]->luts;
            void* r = record[v];
            void* b = block[v];
            // Every entry has XYZ on exactly one side, so testing for RGB as source, RGB as
            // destination and then YUV as destination leaves only YUV to XYZ for the last branch.
            if (from == QLX_MODEL_RGB) {
                auto* rec = static_cast<qlx_rgb_to_xyz_params_t*>(r);
                qlx_rgb_to_xyz_params(rec, &c, l);
                // The block storage has one type per variant: the matching pointer is passed and
                // the other is null, so only that form is written.
                qlx_rgb_to_xyz_blocks(rec, v ? static_cast<qlx_rgb_to_xyz_simd_flt_t*>(b) : nullptr,
                                      v ? nullptr : static_cast<qlx_rgb_to_xyz_simd_fix_t*>(b));
            } else if (to == QLX_MODEL_RGB) {
                auto* rec = static_cast<qlx_xyz_to_rgb_params_t*>(r);
                qlx_xyz_to_rgb_params(rec, &c, l);
                // There is a single block type here and no fixed/float choice; the entries towards
                // RGB have no fixed-point reference, so only v = 1 reaches this.
                qlx_xyz_to_rgb_block(rec, static_cast<qlx_xyz_to_rgb_simd_t*>(b));
            } else if (to == QLX_MODEL_YUV) {
                auto* rec = static_cast<qlx_xyz_to_yuv_params_t*>(r);
                qlx_xyz_to_yuv_params(rec, &c, l);
                // The blocks with a YUV side also take the bit depth, unlike those of the RGB
                // branches.
                qlx_xyz_to_yuv_blocks(rec, v ? static_cast<qlx_xyz_to_yuv_simd_flt_t*>(b) : nullptr,
                                      v ? nullptr : static_cast<qlx_xyz_to_yuv_simd_fix_t*>(b), e.depth);
            } else {
                auto* rec = static_cast<qlx_yuv_to_xyz_params_t*>(r);
                qlx_yuv_to_xyz_params(rec, &c, l);
                qlx_yuv_to_xyz_blocks(rec, v ? static_cast<qlx_yuv_to_xyz_simd_flt_t*>(b) : nullptr,
                                      v ? nullptr : static_cast<qlx_yuv_to_xyz_simd_fix_t*>(b), e.depth);
            }
        }
    }
};

// Finds the depth from the source format alone, since a sanitiser receives a KernelCase and not an
// Entry. The first match is enough: PLXYZ10 occurs as a source several times, each with depth 10.
int32_t depth_of(int32_t code) {
    for (const Entry& e : kEntries)
        if (e.src == code) return e.depth;
    // A format that is no entry's source counts as 8-bit, which makes sanitise leave the row
    // untouched.
    return 8;
}

// Words of a 9- to 16-bit source hold codes up to 2^d - 1 only.
void sanitise(const KernelCase& c, uint8_t* const* src, const size_t* bytes, int32_t) {
    const int32_t d = depth_of(c.src);
    // Eight-bit and float sources keep their random bytes, as does any packed one.
    if (d <= 8) return;
    // All sources deeper than 8 bits have three planes of little-endian words, so the odd bytes
    // are the high ones. At depth 10 the mask is (1 << 2) - 1 = 3 and the largest word is 1023; at
    // depth 16 it is 255 and nothing changes.
    for (int p = 0; p < 3; ++p)
        for (size_t i = 1; i < bytes[p]; i += 2) src[p][i] &= uint8_t((1 << (d - 8)) - 1);
}

std::vector<KernelCase> cases() {
    // Cases carry raw pointers into these records, so the vector is static to keep them alive
    // after the return. Holding each one by unique_ptr also keeps its address fixed when the
    // vector grows.
    static std::vector<std::unique_ptr<EntryRecords>> records;
    std::vector<KernelCase> out;
    for (const Setting& s : kSettings)
        for (const Entry& e : kEntries) {
            records.push_back(std::make_unique<EntryRecords>(e, s));
            const EntryRecords& r = *records.back();
            KernelCase c{.src = e.src, .dst = e.dst};
            c.sanitise = &sanitise;
            // For a float-only entry the plain and the float fields both point at variant 1,
            // because variant 0 was never built.
            c.record_c = r.record[e.fix != nullptr ? 0 : 1];
            c.record_c_flt = r.record[1];
            // Must choose the same index as record_c, so that the SIMD kernel and its reference
            // work from the same stage.
            c.record_simd = r.block[e.fix != nullptr ? 0 : 1];
            c.record_simd_flt = r.block[1];
            // Null for float-only entries, as in the table.
            c.simd_reference_fix = e.fix;
            c.simd_reference_flt = e.flt;
            c.fence_destination = true;
            // Each format pair occurs once per setting, and the label is what tells the two cases
            // apart.
            c.label = s.label;
            out.push_back(c);
        }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Xyz, KernelEntryTest, ::testing::ValuesIn(cases()), qlx::test::kernel_case_name);

}  // namespace
