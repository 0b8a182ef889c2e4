// Horizontal chroma resampling stage (STAGE_HCHROMA_UP, STAGE_HCHROMA_DOWN):
// a 4-tap polyphase filter along each row of one plane, 2:1 and 4:1 down,
// 1:2 and 1:4 up.  Rows are extended by their edge samples: the padded row
// drivers filter the head and the tail of a row from a small buffer and the
// middle in place.
#pragma once

#include <cstdint>

#include "core/kernel_table/kernel_shapes.h"
#include "core/planning/stage.h"
#include "stages/chroma_request.h"

namespace qlx {

// The portable filters' block.
struct alignas(32) qlx_hchroma_params_t {
    int16_t coefficients[64];  // L phases x 4 taps when upsampling, 4 taps when downsampling
    int16_t rounding;          // 2^(shift - 1)
    int32_t shift;
    int32_t ratio;             // L (2 or 4)
    int32_t taps;              // 4
    int32_t min;               // lowest output code
    int32_t max;               // highest output code
};

// The SSE and AVX2 filters' block.
struct alignas(32) qlx_hchroma_simd_t {
    // Downsampling: tap t in every lane of row t.  Upsampling: lane k of row
    // t holds tap t of phase k mod L (output lanes run through the phases).
    int16_t taps[4][16];
    int16_t rounding[16];
    int32_t shift;             // loaded as a 64-bit shift count
    uint8_t zero[12];
    uint8_t max[32];           // 32 bytes (8-bit) or 16 words (deeper)
    uint8_t min[32];
    const qlx_hchroma_params_t* portable;  // for rows too short for the SIMD path
};

// Builds the stage; rewrites the request's phases unless they are the
// user's.  0, QLX_STATUS_OUT_OF_MEMORY, or QLX_STATUS_NOT_SUPPORTED for a
// factor ratio other than 2 or 4.
int32_t qlx_build_hchroma_stage(qlx_stage_t* stage, qlx_allocate_fn allocate, void* user_data,
                                qlx_chroma_filter_req_t* req);

// Fills the SIMD block from the portable one.
void qlx_pack_hchroma_simd(const qlx_hchroma_params_t* portable, qlx_hchroma_simd_t* simd,
                           const qlx_chroma_filter_req_t* req, int32_t upsampling);

// An inner filter: reads the samples from src[0] on (and up to the filter's
// reach around them) and writes the outputs of `n` input samples to dst[0].
using qlx_hchroma_filter_fn = void (*)(uint8_t* const* dst, const uint8_t* const* src, int32_t n,
                                       const void* block);

// Padded row drivers: the row's head and tail through a buffer extended by
// the edge samples, the middle in place.  `reach` input samples of real
// context lie beyond each part; output byte offset = (input position << s1)
// >> s2; `g` input samples per main-filter step; `group` input samples per
// output group (the ratio when downsampling, 1 when upsampling): a
// downsampled row of n samples has n / group outputs, and the samples past
// the last whole group only serve as right context.
void qlx_run_padded_row_8(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* block, int32_t reach,
                          int32_t s1, int32_t s2, qlx_hchroma_filter_fn main, qlx_hchroma_filter_fn short_row,
                          const void* short_block, int32_t g, int32_t group);
void qlx_run_padded_row_16(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* block,
                           int32_t reach, int32_t s1, int32_t s2, qlx_hchroma_filter_fn main,
                           qlx_hchroma_filter_fn short_row, const void* short_block, int32_t g, int32_t group);

// Portable inner filters (the short-row filters of every tier).
qlx_kernel_arrays_t qlx_hchroma_filter_down2_8bit_c, qlx_hchroma_filter_down2_16bit_c;
qlx_kernel_arrays_t qlx_hchroma_filter_down4_8bit_c, qlx_hchroma_filter_down4_16bit_c;
qlx_kernel_arrays_t qlx_hchroma_filter_up2_8bit_c, qlx_hchroma_filter_up2_16bit_c;
qlx_kernel_arrays_t qlx_hchroma_filter_up4_8bit_c, qlx_hchroma_filter_up4_16bit_c;

// The registered kernels: (destination row, source row, input sample count,
// block); one row per call.
qlx_kernel_arrays_t qlx_hchroma_down2_8bit_c, qlx_hchroma_down2_16bit_c;
qlx_kernel_arrays_t qlx_hchroma_down4_8bit_c, qlx_hchroma_down4_16bit_c;
qlx_kernel_arrays_t qlx_hchroma_up2_8bit_c, qlx_hchroma_up2_16bit_c;
qlx_kernel_arrays_t qlx_hchroma_up4_8bit_c, qlx_hchroma_up4_16bit_c;

namespace sse {
qlx_kernel_arrays_t qlx_hchroma_filter_down2_8bit_sse, qlx_hchroma_filter_down2_8bit_sse_nt;
qlx_kernel_arrays_t qlx_hchroma_filter_down2_16bit_sse, qlx_hchroma_filter_down2_16bit_sse_nt;
qlx_kernel_arrays_t qlx_hchroma_filter_down4_8bit_sse, qlx_hchroma_filter_down4_8bit_sse_nt;
qlx_kernel_arrays_t qlx_hchroma_filter_down4_16bit_sse, qlx_hchroma_filter_down4_16bit_sse_nt;
qlx_kernel_arrays_t qlx_hchroma_filter_up2_8bit_sse, qlx_hchroma_filter_up2_8bit_sse_nt;
qlx_kernel_arrays_t qlx_hchroma_filter_up2_16bit_sse, qlx_hchroma_filter_up2_16bit_sse_nt;
qlx_kernel_arrays_t qlx_hchroma_filter_up4_8bit_sse, qlx_hchroma_filter_up4_8bit_sse_nt;
qlx_kernel_arrays_t qlx_hchroma_filter_up4_16bit_sse, qlx_hchroma_filter_up4_16bit_sse_nt;

qlx_kernel_arrays_t qlx_hchroma_down2_8bit_sse, qlx_hchroma_down2_8bit_sse_nt;
qlx_kernel_arrays_t qlx_hchroma_down2_16bit_sse, qlx_hchroma_down2_16bit_sse_nt;
qlx_kernel_arrays_t qlx_hchroma_down4_8bit_sse, qlx_hchroma_down4_8bit_sse_nt;
qlx_kernel_arrays_t qlx_hchroma_down4_16bit_sse, qlx_hchroma_down4_16bit_sse_nt;
qlx_kernel_arrays_t qlx_hchroma_up2_8bit_sse, qlx_hchroma_up2_8bit_sse_nt;
qlx_kernel_arrays_t qlx_hchroma_up2_16bit_sse, qlx_hchroma_up2_16bit_sse_nt;
qlx_kernel_arrays_t qlx_hchroma_up4_8bit_sse, qlx_hchroma_up4_8bit_sse_nt;
qlx_kernel_arrays_t qlx_hchroma_up4_16bit_sse, qlx_hchroma_up4_16bit_sse_nt;
}  // namespace sse

namespace avx2 {
qlx_kernel_arrays_t qlx_hchroma_filter_up2_16bit_avx2, qlx_hchroma_filter_up2_16bit_avx2_nt;
qlx_kernel_arrays_t qlx_hchroma_filter_up4_16bit_avx2, qlx_hchroma_filter_up4_16bit_avx2_nt;
qlx_kernel_arrays_t qlx_hchroma_up2_16bit_avx2, qlx_hchroma_up2_16bit_avx2_nt;
qlx_kernel_arrays_t qlx_hchroma_up4_16bit_avx2, qlx_hchroma_up4_16bit_avx2_nt;
}  // namespace avx2

// Fills stage entries 22 to 25 and 30 to 33.
void qlx_register_hchroma_kernels(qlx_kernel_entry_t* table);

}  // namespace qlx
