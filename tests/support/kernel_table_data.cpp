#include "support/kernel_table_data.h"

#include <atomic>
#include <cstring>
#include <utility>

#include "core/planning/copy_kernels.h"
#include "core/planning/format_registry.h"
#include "qlx.h"

namespace qlx::test {
namespace {

// Row-major position of a pair in the grid. kt_family undoes it with a division and a remainder by
// QLX_GRID_SIZE, which works only while dst stays below QLX_GRID_SIZE.
constexpr int32_t grid_index(int32_t src, int32_t dst) { return src * QLX_GRID_SIZE + dst; }
// Stage entries sit behind the grid entries in the same table, so an index at or above
// QLX_STAGE_ENTRY_BASE identifies a stage entry; kt_family relies on this.
constexpr int32_t stage_index(int32_t aux) { return QLX_STAGE_ENTRY_BASE + aux; }

// A direct entry keeps its step in element 0 of each SIMD pair, and element 1 stays unused. A step
// of 0 means that the tier has no kernel. Steps are narrowed to uint8_t, so they must not exceed
// 255.
constexpr kt_entry_data dir_(int32_t s, int32_t d, int sse = 0, int avx = 0, int c = 1) {
    return {grid_index(s, d), KT_DIRECT, {uint8_t(sse), 0}, {uint8_t(avx), 0}, uint8_t(c)};
}
// Element 0 of each pair is the fixed-point step and element 1 the floating-point step, and they
// may differ: FF(R24P, XYZ8, 8, 4) gives SSE steps 8 and 4 and, with both AVX2 steps left at 0, no
// AVX2 kernels.
constexpr kt_entry_data ff_(int32_t s, int32_t d, int sse_fix, int sse_flt, int avx_fix = 0, int avx_flt = 0) {
    return {grid_index(s, d), KT_FIX_FLT, {uint8_t(sse_fix), uint8_t(sse_flt)}, {uint8_t(avx_fix), uint8_t(avx_flt)},
            1};
}
// The step goes into element 1, where kt_expected_slots looks for floating-point steps; in element
// 0 it would be ignored. Entries of this kind have no AVX2 kernel.
constexpr kt_entry_data flt_(int32_t s, int32_t d, int sse) {
    return {grid_index(s, d), KT_FLT_ONLY, {0, uint8_t(sse)}, {0, 0}, 1};
}
// Stage counterpart of dir_, without a parameter for the portable step: it is fixed at 1.
constexpr kt_entry_data sdir_(int aux, int sse = 0, int avx = 0) {
    return {stage_index(aux), KT_DIRECT, {uint8_t(sse), 0}, {uint8_t(avx), 0}, 1};
}
// Stage counterpart of ff_, with the same order of steps. For example, sff_(43, 16, 8) has an SSE
// step of 16 in fixed point and 8 in floating point, and no AVX2 kernels.
constexpr kt_entry_data sff_(int aux, int sse_fix, int sse_flt, int avx_fix = 0, int avx_flt = 0) {
    return {stage_index(aux), KT_FIX_FLT, {uint8_t(sse_fix), uint8_t(sse_flt)}, {uint8_t(avx_fix), uint8_t(avx_flt)},
            1};
}

// DIR(src, dst[, sse step[, avx2 step[, portable step]]]), direct slots.
#define DIR(s, d, ...) dir_(QLX_FORMAT_##s, QLX_FORMAT_##d, ##__VA_ARGS__)
// FF(src, dst, sse fix, sse flt[, avx2 fix, avx2 flt]), fixed and floating point.
#define FF(s, d, ...) ff_(QLX_FORMAT_##s, QLX_FORMAT_##d, __VA_ARGS__)
// FLT(src, dst, sse step), floating point only.
#define FLT(s, d, sse) flt_(QLX_FORMAT_##s, QLX_FORMAT_##d, sse)

}  // namespace

// Each row must name its pair once: fill_entry writes only the slots a row has, so a second row
// for the same pair would merge with the first instead of replacing it. Steps read SSE, AVX2,
// portable: DIR(V210, W210, 6, 24, 2) has steps 6, 24 and 2, and DIR(Y216, Y210, 0, 1) skips SSE
// but has AVX2. Names that start with a digit, such as 411P, work because the macros paste them
// behind QLX_FORMAT_ before they are used as identifiers.
const kt_entry_data kt_grid_entries[] = {
    // VUYA
    DIR(VUYA, AYUV, 4), DIR(VUYA, YV24, 16), FF(VUYA, BGRA, 16, 16), FF(VUYA, ARGB, 16, 16),
    FF(VUYA, XYZ8, 16, 4), FF(VUYA, PLXYZ8, 16, 4), DIR(VUYA, PLYUVA8, 16),
    // AYUV
    DIR(AYUV, VUYA, 4), DIR(AYUV, YV24, 16), FF(AYUV, BGRA, 16, 16), FF(AYUV, ARGB, 16, 16),
    FF(AYUV, PLXYZ8, 16, 4), DIR(AYUV, PLYUVA8, 16),
    // Y410, Y416
    DIR(Y410, W410, 8), DIR(Y410, PLYUVA10, 8),
    DIR(Y416, W416, 8), DIR(Y416, PLYUVA16, 8),
    // Packed 4:2:2 byte orders (portable granularity 2)
    DIR(UYVY, YUY2, 8, 0, 2), DIR(UYVY, YVYU, 8, 0, 2), DIR(UYVY, VYUY, 8, 0, 2), DIR(UYVY, YV16, 8, 0, 2),
    DIR(YUY2, UYVY, 8, 0, 2), DIR(YUY2, YVYU, 8, 0, 2), DIR(YUY2, VYUY, 8, 0, 2), DIR(YUY2, YV16, 8, 0, 2),
    DIR(YVYU, UYVY, 8, 0, 2), DIR(YVYU, YUY2, 8, 0, 2), DIR(YVYU, VYUY, 8, 0, 2), DIR(YVYU, YV16, 8, 0, 2),
    DIR(VYUY, UYVY, 8, 0, 2), DIR(VYUY, YUY2, 8, 0, 2), DIR(VYUY, YVYU, 8, 0, 2), DIR(VYUY, YV16, 8, 0, 2),
    // 10- and 16-bit packed 4:2:2
    DIR(Y210, W210, 8, 0, 2),
    DIR(Y216, Y210, 0, 1), DIR(Y216, W216, 8, 0, 2),
    DIR(V210, W210, 6, 24, 2),
    // 4:1:1 and 2:1:1 packed
    DIR(Y41P, CLJR, 16, 0, 8), DIR(Y41P, 411P, 16, 0, 8),
    DIR(CLJR, Y41P, 16, 0, 8), DIR(CLJR, 411P, 16, 0, 8),
    DIR(Y211, 211P, 8, 0, 4),
    // YV24
    DIR(YV24, VUYA, 16), DIR(YV24, AYUV, 16), DIR(YV24, NV24, 8), FF(YV24, BGRA, 16, 16), FF(YV24, ARGB, 16, 16),
    FF(YV24, R555, 16, 4), FF(YV24, R565, 16, 4), FF(YV24, RGB3, 16, 4), FF(YV24, BGR3, 16, 4),
    FF(YV24, BGR4, 16, 4), FF(YV24, R24P, 16, 16, 32, 32), DIR(YV24, VUYA32F, 16), FLT(YV24, BGRA32F, 16),
    FF(YV24, XYZ8, 16, 4), FF(YV24, PLXYZ8, 16, 4), FF(YV24, RGBA, 16, 16), DIR(YV24, GRAY),
    // W409 .. W412, W416
    DIR(W409, VUYA32F, 8), FF(W409, R27P, 8, 8, 16, 16), FLT(W409, PLXYZ9, 4), DIR(W409, Y09),
    DIR(W410, Y410, 8), DIR(W410, VUYA32F, 8), FLT(W410, PLXYZ10, 4), FF(W410, R30P, 8, 8, 16, 16),
    FF(W410, DPX10, 8, 8), DIR(W410, Y10),
    DIR(W411, VUYA32F, 8), FF(W411, R33P, 8, 8, 16, 16), FLT(W411, PLXYZ11, 4), DIR(W411, Y11),
    DIR(W412, VUYA32F, 8), FLT(W412, PLXYZ12, 4), FF(W412, R36P, 8, 8, 16, 16), DIR(W412, Y12),
    DIR(W416, Y416, 8), FF(W416, R48P, 8, 8, 16, 16), DIR(W416, VUYA32F, 8), FLT(W416, PLXYZ16, 4),
    DIR(W416, Y16),
    // YV16
    DIR(YV16, UYVY, 8, 0, 2), DIR(YV16, YUY2, 8, 0, 2), DIR(YV16, YVYU, 8, 0, 2), DIR(YV16, VYUY, 8, 0, 2),
    // W210, W216, P210, P216
    DIR(W210, Y210, 8, 0, 2), DIR(W210, V210, 48, 0, 2), DIR(W210, 210P, 4), DIR(W210, I108, 8),
    DIR(W216, Y216, 8, 0, 2), DIR(W216, P216, 4), DIR(W216, V216, 8, 0, 2),
    DIR(P210, I108, 8),
    DIR(P216, W216, 4), DIR(P216, P210, 0, 1),
    // 4:2:0 and NV24
    DIR(YV12, NV12, 8), DIR(YV12, NV21, 8),
    DIR(NV12, YV12, 8),
    DIR(NV21, YV12, 8),
    DIR(NV24, YV24, 8),
    DIR(W010, 010P, 4), DIR(W010, I107, 8),
    DIR(W016, P016, 4),
    DIR(P010, I107, 8),
    DIR(P016, W016, 4),
    DIR(411P, Y41P, 16, 0, 8), DIR(411P, CLJR, 16, 0, 8),
    DIR(211P, Y211, 16, 0, 4),
    // BGRA, ARGB
    FF(BGRA, VUYA, 16, 4), FF(BGRA, AYUV, 16, 4), FF(BGRA, YV24, 16, 16), DIR(BGRA, ARGB, 4), DIR(BGRA, R555, 8),
    DIR(BGRA, R565, 8), DIR(BGRA, RGB3, 4), DIR(BGRA, BGR3, 4), DIR(BGRA, BGR4, 4), DIR(BGRA, R24P, 16),
    FF(BGRA, PLXYZ8, 8, 4), DIR(BGRA, RGBA, 4), DIR(BGRA, PLRGBA8, 16), FF(BGRA, PLYUVA8, 16, 16),
    FF(ARGB, VUYA, 16, 4), FF(ARGB, AYUV, 16, 4), FF(ARGB, YV24, 16, 16), DIR(ARGB, BGRA, 4), DIR(ARGB, R555, 8),
    DIR(ARGB, R565, 8), DIR(ARGB, RGB3, 4), DIR(ARGB, BGR3, 4), DIR(ARGB, BGR4, 4), DIR(ARGB, R24P, 16),
    FF(ARGB, PLXYZ8, 8, 4), DIR(ARGB, RGBA, 4), DIR(ARGB, PLRGBA8, 16), FF(ARGB, PLYUVA8, 16, 16),
    // R555, R565, RGB3, BGR3, BGR4, R24P
    FF(R555, YV24, 16, 4), DIR(R555, BGRA, 8), DIR(R555, ARGB, 8), DIR(R555, R565, 8), DIR(R555, RGB3, 8),
    DIR(R555, BGR3, 8), DIR(R555, BGR4, 8), DIR(R555, R24P, 8), FF(R555, PLXYZ8, 8, 4), DIR(R555, RGBA),
    FF(R565, YV24, 16, 4), DIR(R565, BGRA, 8), DIR(R565, ARGB, 8), DIR(R565, R555, 8), DIR(R565, RGB3, 8),
    DIR(R565, BGR3, 8), DIR(R565, BGR4, 8), DIR(R565, R24P, 8), FF(R565, PLXYZ8, 8, 4), DIR(R565, RGBA),
    FF(RGB3, YV24, 16, 4), DIR(RGB3, BGRA, 4), DIR(RGB3, ARGB, 4), DIR(RGB3, R555, 8), DIR(RGB3, R565, 8),
    DIR(RGB3, BGR3, 4), DIR(RGB3, BGR4, 4), DIR(RGB3, R24P, 8), FF(RGB3, PLXYZ8, 8, 4), DIR(RGB3, RGBA),
    FF(BGR3, YV24, 16, 4), DIR(BGR3, BGRA, 4), DIR(BGR3, ARGB, 4), DIR(BGR3, R555, 4), DIR(BGR3, R565, 4),
    DIR(BGR3, RGB3, 4), DIR(BGR3, BGR4, 4), DIR(BGR3, R24P, 8), FF(BGR3, XYZ8, 8, 4), FF(BGR3, PLXYZ8, 8, 4),
    DIR(BGR3, RGBA),
    FF(BGR4, YV24, 16, 16), DIR(BGR4, BGRA, 4), DIR(BGR4, ARGB, 4), DIR(BGR4, R555, 4), DIR(BGR4, R565, 4),
    DIR(BGR4, RGB3, 4), DIR(BGR4, BGR3, 4), DIR(BGR4, R24P, 4), FF(BGR4, PLXYZ8, 8, 4), DIR(BGR4, RGBA, 4),
    FF(R24P, YV24, 16, 16), DIR(R24P, BGRA, 16), DIR(R24P, ARGB, 16), DIR(R24P, R555, 8), DIR(R24P, R565, 8),
    DIR(R24P, RGB3, 16), DIR(R24P, BGR3, 16), DIR(R24P, BGR4, 4), DIR(R24P, BGRA32F, 4), FF(R24P, XYZ8, 8, 4),
    FF(R24P, PLXYZ8, 8, 4), DIR(R24P, RGBA, 16),
    // R48P
    FF(R48P, W416, 8, 8), DIR(R48P, BGRA32F, 4), FF(R48P, PLXYZ16, 8, 4), DIR(R48P, B64A, 8), DIR(R48P, A64L, 8),
    // VUYA32F
    DIR(VUYA32F, YV24, 16), DIR(VUYA32F, W409, 8), DIR(VUYA32F, W410, 8), DIR(VUYA32F, W411, 8),
    DIR(VUYA32F, W412, 8), DIR(VUYA32F, W413, 8), DIR(VUYA32F, W414, 8), DIR(VUYA32F, W415, 8),
    DIR(VUYA32F, W416, 8), FF(VUYA32F, PLXYZ8, 16, 4), DIR(VUYA32F, PLYUVA8, 16), DIR(VUYA32F, PLYUVA10, 8),
    DIR(VUYA32F, PLYUVA16, 8),
    // BGRA32F
    FLT(BGRA32F, YV24, 16), DIR(BGRA32F, R24P, 16), DIR(BGRA32F, R48P, 8), DIR(BGRA32F, R27P, 8),
    DIR(BGRA32F, R30P, 8), DIR(BGRA32F, R33P, 8), DIR(BGRA32F, R36P, 8), DIR(BGRA32F, R39P, 8),
    DIR(BGRA32F, R42P, 8), DIR(BGRA32F, R45P, 8), FF(BGRA32F, PLXYZ8, 8, 4), DIR(BGRA32F, PLRGBA8, 16),
    DIR(BGRA32F, PLRGBA10, 8), DIR(BGRA32F, PLRGBA16, 8), FLT(BGRA32F, PLYUVA8, 16),
    // XYZ8, XYZ12
    FF(XYZ8, YV24, 16, 4), FLT(XYZ8, BGRA, 4), FLT(XYZ8, BGR3, 4), FLT(XYZ8, BGR4, 4), FLT(XYZ8, R24P, 4),
    DIR(XYZ8, PLXYZ8, 8),
    DIR(XYZ12, PLXYZ12, 4),
    // PLXYZ8 .. PLXYZ16
    FF(PLXYZ8, VUYA, 16, 4), FF(PLXYZ8, AYUV, 16, 4), FF(PLXYZ8, YV24, 16, 4), FF(PLXYZ8, VUYA32F, 16, 4),
    FLT(PLXYZ8, BGRA, 4), FLT(PLXYZ8, ARGB, 4), FLT(PLXYZ8, R555, 4), FLT(PLXYZ8, R565, 4), FLT(PLXYZ8, BGR3, 4),
    FLT(PLXYZ8, BGR4, 4), FLT(PLXYZ8, R24P, 4), FLT(PLXYZ8, BGRA32F, 4), DIR(PLXYZ8, XYZ8, 16),
    FLT(PLXYZ9, W409, 4), FLT(PLXYZ9, R27P, 4),
    FLT(PLXYZ10, W410, 4), FLT(PLXYZ10, R30P, 4), FLT(PLXYZ10, DPX10, 4),
    FLT(PLXYZ11, W411, 4), FLT(PLXYZ11, R33P, 4),
    FLT(PLXYZ12, W412, 4), FLT(PLXYZ12, R36P, 4), DIR(PLXYZ12, XYZ12, 4),
    FLT(PLXYZ13, W413, 4), FLT(PLXYZ13, R39P, 4),
    FLT(PLXYZ14, W414, 4), FLT(PLXYZ14, R42P, 4),
    FLT(PLXYZ15, W415, 4), FLT(PLXYZ15, R45P, 4),
    FLT(PLXYZ16, W416, 4), FLT(PLXYZ16, R48P, 4),
    // R27P .. R45P
    FF(R27P, W409, 8, 8), DIR(R27P, BGRA32F, 4), FF(R27P, PLXYZ9, 8, 4),
    FF(R30P, W410, 8, 8), DIR(R30P, BGRA32F, 4), FF(R30P, PLXYZ10, 8, 4), DIR(R30P, AR10, 8), DIR(R30P, AB10, 8),
    DIR(R30P, DPX10, 8),
    FF(R33P, W411, 8, 8), DIR(R33P, BGRA32F, 4), FF(R33P, PLXYZ11, 8, 4),
    FF(R36P, W412, 8, 8), DIR(R36P, BGRA32F, 4), FF(R36P, PLXYZ12, 8, 4),
    FF(R39P, W413, 8, 8), DIR(R39P, BGRA32F, 4), FF(R39P, PLXYZ13, 8, 4),
    FF(R42P, W414, 8, 8), DIR(R42P, BGRA32F, 4), FF(R42P, PLXYZ14, 8, 4),
    FF(R45P, W415, 8, 8), DIR(R45P, BGRA32F, 4), FF(R45P, PLXYZ15, 8, 4),
    // W413 .. W415
    DIR(W413, VUYA32F, 8), FF(W413, R39P, 8, 8, 16, 16), FLT(W413, PLXYZ13, 4), DIR(W413, Y13),
    DIR(W414, VUYA32F, 8), FF(W414, R42P, 8, 8, 16, 16), FLT(W414, PLXYZ14, 4), DIR(W414, Y14),
    DIR(W415, VUYA32F, 8), FF(W415, R45P, 8, 8, 16, 16), FLT(W415, PLXYZ15, 4), DIR(W415, Y15),
    // AR10, AB10
    DIR(AR10, R30P, 8), DIR(AR10, PLRGBA10, 8),
    DIR(AB10, R30P, 8), DIR(AB10, PLRGBA10, 8),
    // RGBA
    FF(RGBA, YV24, 16, 16), DIR(RGBA, BGRA, 4), DIR(RGBA, ARGB, 4), DIR(RGBA, R555), DIR(RGBA, R565),
    DIR(RGBA, RGB3), DIR(RGBA, BGR3), DIR(RGBA, BGR4, 4), DIR(RGBA, R24P, 16), DIR(RGBA, PLRGBA8, 16),
    FF(RGBA, PLYUVA8, 16, 16),
    // DPX10, b64a, A64L, v216, GRAY
    FF(DPX10, W410, 4, 4), DIR(DPX10, R30P, 8),
    DIR(B64A, R48P, 8), DIR(B64A, PLRGBA16, 8),
    DIR(A64L, R48P, 8), DIR(A64L, PLRGBA16, 8),
    DIR(V216, W216, 8, 0, 2),
    DIR(GRAY, YV24),
    // Luma-only to planar 4:4:4
    DIR(Y09, W409), DIR(Y10, W410), DIR(Y11, W411), DIR(Y12, W412), DIR(Y13, W413), DIR(Y14, W414),
    DIR(Y15, W415), DIR(Y16, W416),
    // 010P, 210P
    DIR(010P, W010, 4),
    DIR(210P, W210, 4),
    // Planar RGB with alpha
    DIR(PLRGBA8, BGRA, 16), DIR(PLRGBA8, ARGB, 16), DIR(PLRGBA8, BGRA32F, 4), DIR(PLRGBA8, RGBA, 16),
    FF(PLRGBA8, PLYUVA8, 16, 16),
    DIR(PLRGBA10, BGRA32F), DIR(PLRGBA10, AR10, 8), DIR(PLRGBA10, AB10, 8), FF(PLRGBA10, PLYUVA10, 8, 8),
    DIR(PLRGBA16, BGRA32F, 4), DIR(PLRGBA16, B64A, 8), DIR(PLRGBA16, A64L, 8), FF(PLRGBA16, PLYUVA16, 8, 8),
    // Planar YUV with alpha
    DIR(PLYUVA8, VUYA, 16), DIR(PLYUVA8, AYUV, 16), FF(PLYUVA8, BGRA, 16, 16), FF(PLYUVA8, ARGB, 16, 16),
    DIR(PLYUVA8, VUYA32F, 16), FLT(PLYUVA8, BGRA32F, 16), FF(PLYUVA8, RGBA, 16, 16),
    FF(PLYUVA8, PLRGBA8, 16, 16, 32, 32),
    DIR(PLYUVA10, Y410, 8), DIR(PLYUVA10, VUYA32F, 8), FF(PLYUVA10, PLRGBA10, 8, 8, 16, 16),
    DIR(PLYUVA16, Y416, 8), DIR(PLYUVA16, VUYA32F, 8), FF(PLYUVA16, PLRGBA16, 8, 8, 16, 16),
    // Half-way codes
    DIR(I107, W010, 8), DIR(I107, P010, 8),
    DIR(I108, W210, 8), DIR(I108, P210, 8),
};
const size_t kt_grid_entry_count = sizeof kt_grid_entries / sizeof kt_grid_entries[0];

// The stage numbers have gaps, for example 4 and 5; those entries stay zeroed in the filled table.
// sdir_(42, 0, 1) has an AVX2 kernel but no SSE one, and stages 50 and 51 have the portable kernel
// alone. A new number must also fall into the right range in kt_family.
const kt_entry_data kt_stage_entries[] = {
    // Range and depth
    sff_(0, 16, 16, 32, 32), sff_(1, 8, 8, 16, 16), sff_(2, 16, 16, 32, 32), sff_(3, 8, 8, 16, 16),
    // Vertical chroma down, ratio 2 and 4
    sdir_(6, 16, 32), sdir_(7, 8, 16), sdir_(8, 16, 32), sdir_(9, 8, 16),
    // Deinterlacing filter of method 1
    sdir_(12, 16, 32), sdir_(13, 8, 16),
    // Vertical chroma up, ratio 2 (also methods 2 and 3) and 4
    sdir_(14, 16, 32), sdir_(15, 8, 16), sdir_(16, 16, 32), sdir_(17, 8, 16),
    // Horizontal chroma down
    sdir_(22, 1), sdir_(23, 1), sdir_(24, 1), sdir_(25, 1),
    // Horizontal chroma up
    sdir_(30, 1), sdir_(31, 1, 1), sdir_(32, 1), sdir_(33, 1, 1),
    // Vertical scaling
    sdir_(36, 16), sdir_(37, 8, 16), sdir_(38, 8, 16),
    // Horizontal scaling
    sdir_(39, 1), sdir_(40, 1, 1), sdir_(41, 1, 1),
    // Plain copy and reorder
    sdir_(42, 0, 1),
    // 3x3 plane matrix
    sff_(43, 16, 8), sff_(44, 8, 8),
    // HDR
    sdir_(45, 1, 1),
    // Brightness, sharpness, overlay
    sdir_(46, 8), sdir_(47, 4), sdir_(48, 1), sdir_(49, 1), sdir_(50), sdir_(51),
};
const size_t kt_stage_entry_count = sizeof kt_stage_entries / sizeof kt_stage_entries[0];

// SIMD slots that have a plain kernel but no non-temporal twin; any other SIMD slot with a step is
// expected to have both. Index and slot must both match, so stage 40 loses only its AVX2 twin and
// keeps the SSE one, whereas stage 45 is listed for both tiers.
const kt_slot_ref kt_no_nt_slots[] = {
    {grid_index(QLX_FORMAT_Y216, QLX_FORMAT_Y210), KT_AVX2_DIRECT},
    {grid_index(QLX_FORMAT_P216, QLX_FORMAT_P210), KT_AVX2_DIRECT},
    {stage_index(40), KT_AVX2_DIRECT},
    {stage_index(41), KT_AVX2_DIRECT},
    {stage_index(42), KT_AVX2_DIRECT},
    {stage_index(45), KT_AVX2_DIRECT},
    {stage_index(45), KT_SSE_DIRECT},
};
const size_t kt_no_nt_slot_count = sizeof kt_no_nt_slots / sizeof kt_no_nt_slots[0];

#undef DIR
#undef FF
#undef FLT

// Expands one compact row into expectations for all slots. The caller supplies room for
// KT_SLOT_COUNT elements; previous contents do not matter.
void kt_expected_slots(const kt_entry_data& e, kt_slot_expect out[KT_SLOT_COUNT]) {
    // Clearing first lets the cases below set only the slots they have, and everything else reads
    // as absent.
    for (int i = 0; i < KT_SLOT_COUNT; ++i) out[i] = {false, false, 0};
    // Marks a SIMD slot as present unless its step is 0. Portable slots bypass this helper because
    // they never have a non-temporal twin.
    auto simd = [&](int slot, uint8_t step) {
        if (!step) return;
        bool nt = true;
        // The search compares the slot as well as the entry, since one entry can lack the twin in
        // one tier only.
        for (size_t i = 0; i < kt_no_nt_slot_count; ++i)
            if (kt_no_nt_slots[i].index == e.index && kt_no_nt_slots[i].slot == slot) nt = false;
        out[slot] = {true, nt, step};
    };
    switch (e.kind) {
    case KT_DIRECT:
        out[KT_C_DIRECT] = {true, false, e.c_step};
        simd(KT_SSE_DIRECT, e.sse[0]);
        simd(KT_AVX2_DIRECT, e.avx2[0]);
        break;
    // Both portable kernels share the one c_step, while each SIMD slot has a step of its own.
    case KT_FIX_FLT:
        out[KT_C_FIX] = {true, false, e.c_step};
        out[KT_C_FLT] = {true, false, e.c_step};
        simd(KT_SSE_FIX, e.sse[0]);
        simd(KT_SSE_FLT, e.sse[1]);
        simd(KT_AVX2_FIX, e.avx2[0]);
        simd(KT_AVX2_FLT, e.avx2[1]);
        break;
    // Only element 1 of each pair is read. FLT(YV24, BGRA32F, 16) yields KT_C_FLT with step 1 and
    // KT_SSE_FLT with step 16 and a twin; KT_AVX2_FLT stays absent because flt_ stores 0 there.
    case KT_FLT_ONLY:
        out[KT_C_FLT] = {true, false, e.c_step};
        simd(KT_SSE_FLT, e.sse[1]);
        simd(KT_AVX2_FLT, e.avx2[1]);
        break;
    }
}

// Sorts format codes into three groups by colour model: 1 for the RGB formats, 2 for the XYZ
// formats and 0 for the rest. An unlisted code silently counts as 0, so a new RGB or XYZ format
// has to be added here or kt_family will treat it as YUV.
int kt_model_of(int32_t code) {
    switch (code) {
    case QLX_FORMAT_BGRA: case QLX_FORMAT_ARGB: case QLX_FORMAT_R555: case QLX_FORMAT_R565:
    case QLX_FORMAT_RGB3: case QLX_FORMAT_BGR3: case QLX_FORMAT_BGR4: case QLX_FORMAT_R24P:
    case QLX_FORMAT_R48P: case QLX_FORMAT_BGRA32F: case QLX_FORMAT_R27P: case QLX_FORMAT_R30P:
    case QLX_FORMAT_R33P: case QLX_FORMAT_R36P: case QLX_FORMAT_AR10: case QLX_FORMAT_AB10:
    case QLX_FORMAT_RGBA: case QLX_FORMAT_DPX10: case QLX_FORMAT_B64A: case QLX_FORMAT_A64L:
    case QLX_FORMAT_R42P: case QLX_FORMAT_R39P: case QLX_FORMAT_R45P: case QLX_FORMAT_PLRGBA8:
    case QLX_FORMAT_PLRGBA10: case QLX_FORMAT_PLRGBA16:
        return 1;
    case QLX_FORMAT_XYZ8: case QLX_FORMAT_XYZ12: case QLX_FORMAT_PLXYZ8: case QLX_FORMAT_PLXYZ9:
    case QLX_FORMAT_PLXYZ10: case QLX_FORMAT_PLXYZ11: case QLX_FORMAT_PLXYZ12: case QLX_FORMAT_PLXYZ13:
    case QLX_FORMAT_PLXYZ14: case QLX_FORMAT_PLXYZ15: case QLX_FORMAT_PLXYZ16:
        return 2;
    default:
        return 0;
    }
}

// Names the kernel family of an entry from its index alone. The result is a string literal, so the
// caller does not free it. The name "copy" also steers fill_entry, so changing it here alone would
// alter the filled table.
const char* kt_family(const kt_entry_data& e) {
    if (e.index >= QLX_STAGE_ENTRY_BASE) {
        const int aux = e.index - QLX_STAGE_ENTRY_BASE;
        // The limits are upper bounds tested in ascending order and the first match wins: 42 fails
        // the test against 41 and is then caught as "copy", 43 and 44 reach "plane-matrix", and 50
        // and 51 fall through to "overlay".
        if (aux <= 3) return "range-depth";
        if (aux <= 17) return "vertical-chroma";
        if (aux <= 33) return "horizontal-chroma";
        if (aux <= 38) return "vertical-scale";
        if (aux <= 41) return "horizontal-scale";
        if (aux == 42) return "copy";
        if (aux <= 44) return "plane-matrix";
        if (aux == 45) return "hdr";
        if (aux <= 47) return "brightness";
        if (aux <= 49) return "sharpness";
        return "overlay";
    }
    const int32_t src = e.index / QLX_GRID_SIZE;
    const int32_t dst = e.index % QLX_GRID_SIZE;
    // These two pairs have to be picked out before the models are compared: all four formats have
    // model 0, so they would otherwise be reported as "repack-yuv".
    if ((src == QLX_FORMAT_Y216 && dst == QLX_FORMAT_Y210) || (src == QLX_FORMAT_P216 && dst == QLX_FORMAT_P210))
        return "copy";
    const int ms = kt_model_of(src), md = kt_model_of(dst);
    // The test for two XYZ sides must come first, because the next one is true for them as well.
    // PLXYZ8 to XYZ8 is "xyz-repack", BGRA to PLXYZ8 is "xyz" and YV24 to BGRA, with models 0 and
    // 1, is "colour-matrix".
    if (ms == 2 && md == 2) return "xyz-repack";
    if (ms == 2 || md == 2) return "xyz";
    if (ms != md) return "colour-matrix";
    // Both models are equal here and neither is 2, so one of them decides between the two repack
    // families.
    return ms == 0 ? "repack-yuv" : "repack-rgb";
}

// Maps a slot number to the matching member of an entry. The slot must lie in 0 to KT_SLOT_COUNT -
// 1; it is not checked here.
qlx_kernel_slot_t& kt_slot_of(qlx_kernel_entry_t& e, int slot) {
    // The order of these addresses must follow the numeric order of the slot constants, or
    // expectations would be compared with and written to the wrong member.
    qlx_kernel_slot_t* slots[KT_SLOT_COUNT] = {&e.c_fix,   &e.c_flt,   &e.c_direct,   &e.sse_fix,   &e.sse_flt,
                                               &e.sse_direct, &e.avx2_fix, &e.avx2_flt, &e.avx2_direct};
    return *slots[slot];
}
const qlx_kernel_slot_t& kt_slot_of(const qlx_kernel_entry_t& e, int slot) {
    // The cast selects the non-const overload; without it this function would call itself without
    // end. Nothing is written, and the reference goes back to the caller as const.
    return kt_slot_of(const_cast<qlx_kernel_entry_t&>(e), slot);
}

namespace {

// Calls per slot, with column 0 for the plain kernel and column 1 for the non-temporal one. They
// are atomic so that calls from several threads are not lost.
std::atomic<int> g_calls[KT_SLOT_COUNT][2];

// Slot and Nt are template parameters because the function receives no arguments that could tell
// it which slot it was called through. Each instantiation has its own counter, and none of them
// touches a destination row.
template <int Slot, int Nt>
void fake_kernel() {
    // Relaxed order is enough, as the counter only has to be exact and does not publish other
    // data.
    g_calls[Slot][Nt].fetch_add(1, std::memory_order_relaxed);
}

// Turns a slot number known only at run time into one of the template instantiations, by expanding
// the sequence into two arrays indexed by slot. Slot 2 with nt set gives fake_kernel<2, 1>. The
// slot must already be in range, which kt_fake_kernel ensures.
template <int... S>
constexpr qlx_kernel_fn fakes_for(int slot, bool nt, std::integer_sequence<int, S...>) {
    constexpr qlx_kernel_fn plain[] = {&fake_kernel<S, 0>...};
    constexpr qlx_kernel_fn twin[] = {&fake_kernel<S, 1>...};
    return nt ? twin[slot] : plain[slot];
}

// Fills one entry and relies on the table having been zeroed, since absent slots are skipped and
// not cleared.
void fill_entry(qlx_kernel_entry_t* table, const kt_entry_data& e) {
    qlx_kernel_entry_t& t = table[e.index];
    kt_slot_expect ex[KT_SLOT_COUNT];
    kt_expected_slots(e, ex);
    for (int s = 0; s < KT_SLOT_COUNT; ++s) {
        if (!ex[s].present) continue;
        qlx_kernel_slot_t& slot = kt_slot_of(t, s);
        slot.fn = kt_fake_kernel(s, false);
        // A null twin marks a slot without a non-temporal kernel, in line with kt_no_nt_slots.
        slot.fn_nt = ex[s].has_nt ? kt_fake_kernel(s, true) : nullptr;
        slot.step = ex[s].step;
    }
    // Runs after the loop so that it replaces the counting functions; calls to these copy kernels
    // therefore do not show up in kt_fake_calls. Only fn changes: the steps of 1 stay, so width -
    // width % 1 gives the AVX2 kernel the whole row. The AVX2 slots of this family must remain in
    // kt_no_nt_slots, or a counting twin that copies nothing would sit beside the real kernel.
    if (std::strcmp(kt_family(e), "copy") == 0) {
        t.c_direct.fn = qlx_as_kernel(qlx_copy_c);
        t.avx2_direct.fn = qlx_as_kernel(&avx2::qlx_copy_avx2);
    }
    t.present = 1;
    // Taken from the kind and not from empty fixed-point slots, because direct entries have none
    // of those either.
    t.float_only = e.kind == KT_FLT_ONLY ? 1 : 0;
}

}  // namespace

// Gives the address that the filled table holds for a slot, so a test can compare pointers. An
// out-of-range slot yields null. It does not consult kt_no_nt_slots, so it returns a twin even for
// slots where the table has none.
qlx_kernel_fn kt_fake_kernel(int slot, bool nt) {
    if (slot < 0 || slot >= KT_SLOT_COUNT) return nullptr;
    return fakes_for(slot, nt, std::make_integer_sequence<int, KT_SLOT_COUNT>{});
}

// Sums the calls made through any entry for this slot since the last reset. Unlike kt_fake_kernel,
// it needs a slot that is already in range.
int kt_fake_calls(int slot, bool nt) { return g_calls[slot][nt ? 1 : 0].load(); }

// The counters are cleared one after another, so no counting kernel should be running meanwhile,
// or its call may land on either side of the reset.
void kt_reset_fake_calls() {
    for (auto& row : g_calls)
        for (auto& c : row) c.store(0);
}

// The table must have room for QLX_KERNEL_TABLE_SIZE entries, and its old contents are discarded.
// Call counters are left as they are.
void kt_fill_fake_table(qlx_kernel_entry_t* table) {
    // Zeroing leaves unlisted entries with present at 0 and no kernels, and gives fill_entry the
    // empty slots it depends on.
    std::memset(table, 0, sizeof(qlx_kernel_entry_t) * QLX_KERNEL_TABLE_SIZE);
    for (size_t i = 0; i < kt_grid_entry_count; ++i) fill_entry(table, kt_grid_entries[i]);
    for (size_t i = 0; i < kt_stage_entry_count; ++i) fill_entry(table, kt_stage_entries[i]);
}

}  // namespace qlx::test
