// Vertical chroma resampling and deinterlacing stage (STAGE_VCHROMA_UP,
// STAGE_VCHROMA_DOWN, STAGE_DEINTERLACE): a 3- or 4-tap polyphase filter
// over a window of input rows of one plane.  The deinterlacing method is
// folded into the filter; an interlaced source without one is filtered per
// field.
#pragma once

#include <cstdint>

#include "core/kernel_table/kernel_shapes.h"
#include "core/planning/stage.h"
#include "stages/chroma_request.h"

namespace qlx {

// The portable kernels' block, one per coefficient phase (one array, every
// block equal but for its coefficients).
struct alignas(32) qlx_vchroma_params_t {
    int16_t coefficients[32];  // the phase's taps (first 3 or 4 used)
    int16_t rounding;          // 2^(shift - 1)
    int32_t shift;
    int32_t ratio;             // L
    int32_t taps;              // 3 or 4
    int32_t min;               // lowest output code
    int32_t max;               // highest output code
    // Windows of one field (two input rows per step): the input plane's
    // rows and the taps' row offsets, from which the drivers place every
    // tap on a row of the right field, inside the plane.
    int32_t in_rows;
    int32_t offsets[4];
};

// The SSE and AVX2 kernels' block, one per phase: twelve rows of 32 bytes.
struct alignas(32) qlx_vchroma_simd_t {
    int16_t taps[8][16];  // tap k in every lane of row k
    int16_t rounding[16];
    int32_t shift;        // loaded as a 64-bit shift count
    uint8_t zero[28];
    uint8_t min[32];      // 32 bytes (8-bit) or 16 words (deeper)
    uint8_t max[32];
};
static_assert(sizeof(qlx_vchroma_simd_t) == 384, "twelve rows of 32 bytes");

// Builds the stage; may rewrite the request's taps, phases and filter.
// 0, QLX_STATUS_OUT_OF_MEMORY, or QLX_STATUS_NOT_SUPPORTED for a factor
// ratio outside 1, 2, 4 and 8.
int32_t qlx_build_vchroma_stage(qlx_stage_t* stage, qlx_allocate_fn allocate, void* user_data,
                                qlx_chroma_filter_req_t* req);

// Writes the input plane's row count into the stage's blocks (the drivers
// of windows over one field keep their taps inside it).
void qlx_vchroma_set_input_rows(qlx_stage_t* stage, int32_t rows);

// Row drivers: one output row per call; the field driver alternates the two
// fields of an interlaced plane, each pair of rows sharing a coefficient phase.
void qlx_run_rows_vchroma(qlx_stage_t* stage);
void qlx_run_rows_vchroma_fields(qlx_stage_t* stage);

// Kernels: (destination row, window of 3 or 4 input rows in tap order, pixel
// count, block of the current phase).
qlx_kernel_arrays_t qlx_vchroma_4tap_8bit_c, qlx_vchroma_4tap_16bit_c;
qlx_kernel_arrays_t qlx_vchroma_3tap_8bit_c, qlx_vchroma_3tap_16bit_c;

namespace sse {
qlx_kernel_arrays_t qlx_vchroma_4tap_8bit_sse, qlx_vchroma_4tap_8bit_sse_nt;
qlx_kernel_arrays_t qlx_vchroma_4tap_16bit_sse, qlx_vchroma_4tap_16bit_sse_nt;
qlx_kernel_arrays_t qlx_vchroma_3tap_8bit_sse, qlx_vchroma_3tap_8bit_sse_nt;
qlx_kernel_arrays_t qlx_vchroma_3tap_16bit_sse, qlx_vchroma_3tap_16bit_sse_nt;
}  // namespace sse

namespace avx2 {
qlx_kernel_arrays_t qlx_vchroma_4tap_8bit_avx2, qlx_vchroma_4tap_8bit_avx2_nt;
qlx_kernel_arrays_t qlx_vchroma_4tap_16bit_avx2, qlx_vchroma_4tap_16bit_avx2_nt;
qlx_kernel_arrays_t qlx_vchroma_3tap_8bit_avx2, qlx_vchroma_3tap_8bit_avx2_nt;
qlx_kernel_arrays_t qlx_vchroma_3tap_16bit_avx2, qlx_vchroma_3tap_16bit_avx2_nt;
}  // namespace avx2

// Fills stage entries 6 to 9 and 12 to 17.
void qlx_register_vchroma_kernels(qlx_kernel_entry_t* table);

}  // namespace qlx
