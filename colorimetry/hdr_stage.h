// The HDR conversion stage's parameter record, the pure part of its builder
// and its row kernels.
//
// The stage works on planes 0, 1, 2 of the 16-bit YUV 4:4:4 intermediate
// (library order Y, V, U): each row is converted to R, G, B at 16 bits, the
// instance's table object (colorimetry/hdr_lut.h) maps the three channels,
// and the result is converted back to YUV in place.  The one parameter
// record serves all tiers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "colorimetry/color_conv.h"
#include "colorimetry/hdr_lut.h"
#include "colorimetry/yuv_rgb_params.h"
#include "core/kernel_table/kernel_table.h"
#include "core/memory.h"
#include "core/planning/stage.h"
#include "core/planning/stage_builder.h"
#include "qlx.h"

namespace qlx {

// What the slice plan builder knows about one HDR stage: the colour
// conversion from the stage's input to its output description (both the
// 16-bit YUV intermediate, `use_float` 0) and the conversion kind of the
// two frames' transfers.
struct qlx_hdr_req_t {
    qlx_color_conv_t conv;
    int32_t kind;
};

// 1824 bytes, laid out to the byte: the portable colour-matrix kernels read
// the two records at offsets 0 and 76.
struct alignas(32) qlx_hdr_params_t {
    qlx_yuv_to_rgb_params_t yuv_to_rgb;
    qlx_rgb_to_yuv_params_t rgb_to_yuv;
    uint8_t zero0[20];
    qlx_yuv_to_rgb_simd_fix_t yuv_to_rgb_fix;  // filled, not read by the HDR kernels
    qlx_rgb_to_yuv_simd_fix_t rgb_to_yuv_fix;  // filled, not read by the HDR kernels
    uint8_t zero1[16];
    qlx_yuv_to_rgb_simd_flt_t yuv_to_rgb_flt;
    qlx_rgb_to_yuv_simd_flt_t rgb_to_yuv_flt;
    qlx_hdr_lut_t* luts;  // the instance's table object
    uint8_t zero2[8];
};

static_assert(sizeof(qlx_hdr_params_t) == 1824);
static_assert(alignof(qlx_hdr_params_t) == 32);
static_assert(offsetof(qlx_hdr_params_t, yuv_to_rgb) == 0);
static_assert(offsetof(qlx_hdr_params_t, rgb_to_yuv) == 76);
static_assert(offsetof(qlx_hdr_params_t, zero0) == 172);
static_assert(offsetof(qlx_hdr_params_t, yuv_to_rgb_fix) == 192);
static_assert(offsetof(qlx_hdr_params_t, rgb_to_yuv_fix) == 800);
static_assert(offsetof(qlx_hdr_params_t, zero1) == 1168);
static_assert(offsetof(qlx_hdr_params_t, yuv_to_rgb_flt) == 1184);
static_assert(offsetof(qlx_hdr_params_t, rgb_to_yuv_flt) == 1568);
static_assert(offsetof(qlx_hdr_params_t, luts) == 1808);
static_assert(offsetof(qlx_hdr_params_t, zero2) == 1816);

// The source's luminance range in cd/m2: from the content light level when
// present (min 0.0001), else from the mastering display, else [0.0001,
// 10000]; a range whose max is not above its min counts as absent.
void qlx_hdr_source_range(const qlx_colorimetry_s* source, double* min, double* max);

// The table decision for the shared object: stores the range and the
// weights, and rebuilds the tables of `kind` when the range, the depth or a
// weight changed or the tables are of another kind (or of none, after a
// failed build).  *built (may be null) tells whether a build ran.  Returns
// QLX_STATUS_OK or QLX_STATUS_OUT_OF_MEMORY.
int32_t qlx_hdr_update_tables(qlx_hdr_lut_t* lut, int32_t kind, double min, double max, double kr, double kg,
                              double kb, bool* built);

// Fills the (zeroed) record from the request: creates the instance's table
// object through `allocator` when *hdr_luts is NULL, derives the range from
// the source colorimetry, writes both colour records and their blocks for
// 16 bits, takes the weights from the RGB to YUV record and applies the
// table decision.  Returns QLX_STATUS_OK or QLX_STATUS_OUT_OF_MEMORY.
int32_t qlx_hdr_fill_params(qlx_hdr_params_t* rec, const qlx_hdr_req_t* req, qlx_hdr_lut_t** hdr_luts,
                            const qlx_colorimetry_s* source, const CExtAllocator& allocator);

// Builds an HDR stage: one row per step on three outputs and three inputs,
// the parameter record (32-byte aligned, through `allocate`) in the portable
// job, filled by qlx_hdr_fill_params with the host's callbacks (the
// library's heap when either is missing).  The SIMD job's record stays null:
// qlx_run_rows_hdr hands the portable job's record to both jobs.  Returns 0,
// the status of qlx_stage_init or QLX_STATUS_OUT_OF_MEMORY.
int32_t qlx_build_hdr_stage(qlx_stage_t* stage, qlx_allocate_fn allocate, qlx_deallocate_fn deallocate,
                            void* user_data, const qlx_hdr_req_t* req, qlx_hdr_lut_t** hdr_luts,
                            const qlx_colorimetry_s* source);
// The row driver: the SIMD job, then the portable job, as the common
// drivers run them, each with the portable job's record.
void qlx_run_rows_hdr(qlx_stage_t* stage);

// The STAGE_HDR builder of the slice plan: the request from the stage's two
// descriptions and the working frames, the table object from the
// instance's resources.
int32_t qlx_plan_hdr_stage(qlx_stage_t* stage, const qlx_stage_build_ctx_t* ctx);
// Its entry choice: the AVX2 kernel needs FMA as well, so without FMA the
// stage binds as with AVX2 disabled (an instance's copy of the entry
// without its AVX2 slots; the table keeps them).
const qlx_kernel_entry_t* qlx_hdr_stage_entry(const qlx_stage_t* stage, const qlx_stage_build_ctx_t* ctx,
                                              const qlx_kernel_entry_t* table);

// The portable sequence on n pixels: YUV to RGB with the fixed-point
// portable kernel, `apply` on the three RGB rows, RGB to YUV in place.
// dst and src hold three 16-bit rows each (dst distinct from src).
void qlx_hdr_portable_rows(uint16_t* const* dst, const uint16_t* const* src, int32_t n, const qlx_hdr_params_t* p,
                           qlx_hdr_apply_fn* apply);

// Row kernels (qlx_kernel_arrays_t): destination rows, source rows, pixel
// count, qlx_hdr_params_t.  The portable kernel runs the portable sequence
// with the exact applier on the whole row.  The SIMD kernels run their
// vector part on the bulk of the row and the portable sequence, with the
// scalar form of their table applier (kinds 1 and 2), on the last 4 to 7
// pixels or on a row shorter than 4.
void qlx_hdr_16bit_c(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx);
namespace sse {
void qlx_hdr_16bit_sse(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx);
// The vector part on `count` pixels, in whole groups of 4.
void qlx_hdr_rows_sse(uint16_t* const* dst, const uint16_t* const* src, int32_t count, const qlx_hdr_params_t* p);
}  // namespace sse
namespace avx2 {
// Need AVX2 and FMA.
void qlx_hdr_16bit_avx2(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx);
// The vector part on `count` pixels, in whole groups of 8.
void qlx_hdr_rows_avx2(uint16_t* const* dst, const uint16_t* const* src, int32_t count, const qlx_hdr_params_t* p);
}  // namespace avx2

// The split of a SIMD kernel: a row shorter than 4 takes the portable
// sequence whole; otherwise the last n mod 8 pixels (at least 4) take it and
// `vector_part` runs on the rest first.  The portable sequence applies the
// scalar form of the tier's table applier for kinds 1 and 2 (with fused
// multiply-adds when `fma`), so a row has no seam between the two parts.
using qlx_hdr_vector_fn = void(uint16_t* const* dst, const uint16_t* const* src, int32_t count,
                               const qlx_hdr_params_t* p);
void qlx_hdr_run_split(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const qlx_hdr_params_t* p,
                       qlx_hdr_vector_fn* vector_part, bool fma);

}  // namespace qlx
