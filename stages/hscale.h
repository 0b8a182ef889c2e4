// Horizontal scaling kernels: the 8-tap polyphase filter of one row of a
// plane.  A row wrapper runs the padded row driver of its depth, which
// filters the middle of the row in place and the two ends from the
// context's edge buffer, where taps beyond the row read copies of its first
// or last sample.
#pragma once

#include <cstdint>

#include "core/kernel_table/kernel_shapes.h"
#include "stages/scale_params.h"

namespace qlx {

// An inner filter: writes `count` outputs from `dst` on, reading the input
// cycle that starts at `origin` (input sample I*c for the cycle c of the
// first output).  Output n of phase p and cycle offset q reads the 8
// samples from origin + q*I + start_p.  The portable filters take the
// context and start at its `phase`; neither changes the caller's state.
using qlx_hscale_filter_fn = void (*)(uint8_t* dst, const uint8_t* origin, int32_t count, const void* record);

// Portable inner filters; sums are exact (64-bit above 8 bits).  The
// 15-bit filter is the 16-bit one.
void qlx_hscale_filter_8bit_c(uint8_t* dst, const uint8_t* origin, int32_t count, const void* ctx);
void qlx_hscale_filter_16bit_c(uint8_t* dst, const uint8_t* origin, int32_t count, const void* ctx);
inline constexpr qlx_hscale_filter_fn qlx_hscale_filter_15bit_c = qlx_hscale_filter_16bit_c;

// Writes `count` copies of `sample`; returns the position after them.
uint16_t* qlx_fill_row16(uint16_t* dst, int32_t count, uint16_t sample);

// Padded row drivers for one row of `count` outputs (at least 1) from the
// count * I / P input samples of src[0] (at least 1): outputs whose taps
// reach before the row through the edge buffer, then the middle in place
// with `middle` (a multiple of 8 outputs, or of `multiple` at 16 bits),
// then the rest through the edge buffer again; `pad` copies of the last
// sample follow the row's end there.  The edge filter always gets the
// context; the context's `phase` is left at the last part's first phase.
void qlx_hscale_row_8(uint8_t* const* dst, const uint8_t* const* src, int32_t count, const void* middle_record,
                      int32_t pad, int32_t out_cycle, int32_t in_cycle, qlx_hscale_filter_fn middle,
                      qlx_hscale_filter_fn edge, qlx_scaler_ctx_t* ctx);
void qlx_hscale_row_16(uint8_t* const* dst, const uint8_t* const* src, int32_t count, const void* middle_record,
                       int32_t pad, int32_t out_cycle, int32_t in_cycle, qlx_hscale_filter_fn middle,
                       qlx_hscale_filter_fn edge, qlx_scaler_ctx_t* ctx, int32_t multiple);

// The portable kernels: (destination row, source row, output count,
// context); one row per call.
qlx_kernel_arrays_t qlx_hscale_8bit_c, qlx_hscale_15bit_c, qlx_hscale_16bit_c;

// The SIMD wrappers take the SIMD block (its context for the ends); each
// SSE pair is one code.  Inner filters give the portable filter's values.
namespace sse {
void qlx_hscale_filter_8bit_sse(uint8_t* dst, const uint8_t* origin, int32_t count, const void* block);
void qlx_hscale_filter_8bit_sse_nt(uint8_t* dst, const uint8_t* origin, int32_t count, const void* block);
void qlx_hscale_filter_15bit_sse(uint8_t* dst, const uint8_t* origin, int32_t count, const void* block);
void qlx_hscale_filter_15bit_sse_nt(uint8_t* dst, const uint8_t* origin, int32_t count, const void* block);
void qlx_hscale_filter_16bit_sse(uint8_t* dst, const uint8_t* origin, int32_t count, const void* block);
void qlx_hscale_filter_16bit_sse_nt(uint8_t* dst, const uint8_t* origin, int32_t count, const void* block);
qlx_kernel_arrays_t qlx_hscale_8bit_sse, qlx_hscale_8bit_sse_nt;
qlx_kernel_arrays_t qlx_hscale_15bit_sse, qlx_hscale_15bit_sse_nt;
qlx_kernel_arrays_t qlx_hscale_16bit_sse, qlx_hscale_16bit_sse_nt;
}  // namespace sse
namespace avx2 {
void qlx_hscale_filter_15bit_avx2(uint8_t* dst, const uint8_t* origin, int32_t count, const void* block);
void qlx_hscale_filter_16bit_avx2(uint8_t* dst, const uint8_t* origin, int32_t count, const void* block);
qlx_kernel_arrays_t qlx_hscale_15bit_avx2, qlx_hscale_16bit_avx2;
}  // namespace avx2

}  // namespace qlx
