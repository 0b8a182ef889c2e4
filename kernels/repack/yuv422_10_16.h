// Kernels between the packed 4:2:2 formats of more than 8 bits (Y210, Y216,
// v216 and v210) and the planar 16-bit working layouts W210 and W216.  Bits
// move and shift between the two ends of a 16-bit word; nothing is rounded.
// (Y216 -> Y210 is a plain byte copy, registered with the copy kernels.)
#pragma once

#include <cstdint>

#include "kernels/repack/yuv_kernel_shapes.h"

namespace qlx {

// Portable kernels, two pixels per step.
qlx_yuv_kernel_1_3 qlx_repack_y210_to_w210_c, qlx_repack_y216_to_w216_c, qlx_repack_v216_to_w216_c;
qlx_yuv_kernel_3_1 qlx_repack_w210_to_y210_c, qlx_repack_w216_to_y216_c, qlx_repack_w216_to_v216_c;
// v210: 6 pixels in a 16-byte group of three 10-bit fields per word; rows
// are padded with zero bytes to a multiple of 128 bytes (48 pixels).  The
// packer ends its output with that padding, counted from its first byte.
qlx_yuv_kernel_1_3 qlx_repack_v210_to_w210_c;
qlx_yuv_kernel_3_1 qlx_repack_w210_to_v210_c;

namespace sse {
// The two shift kernels behind the Y210/Y216 pairs: split Y0 U Y1 V words
// into the planes shifting each word right, and merge shifting left.
void qlx_repack_y216_to_w216_shr_sse(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* src,
                                     int32_t n, int shift);
void qlx_repack_y216_to_w216_shr_sse_nt(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* src,
                                        int32_t n, int shift);
void qlx_repack_w216_to_y216_shl_sse(uint8_t* dst, const uint8_t* y, const uint8_t* v,
                                     const uint8_t* u, int32_t n, int shift);
void qlx_repack_w216_to_y216_shl_sse_nt(uint8_t* dst, const uint8_t* y, const uint8_t* v,
                                        const uint8_t* u, int32_t n, int shift);

// SSE pairs, 8 pixels per step (6 for the v210 unpacker, 48 for the packer).
qlx_yuv_kernel_1_3 qlx_repack_y210_to_w210_sse, qlx_repack_y210_to_w210_sse_nt;
qlx_yuv_kernel_1_3 qlx_repack_y216_to_w216_sse, qlx_repack_y216_to_w216_sse_nt;
qlx_yuv_kernel_1_3 qlx_repack_v216_to_w216_sse, qlx_repack_v216_to_w216_sse_nt;
qlx_yuv_kernel_3_1 qlx_repack_w210_to_y210_sse, qlx_repack_w210_to_y210_sse_nt;
qlx_yuv_kernel_3_1 qlx_repack_w216_to_y216_sse, qlx_repack_w216_to_y216_sse_nt;
qlx_yuv_kernel_3_1 qlx_repack_w216_to_v216_sse, qlx_repack_w216_to_v216_sse_nt;
// The unpacker stores 8-, 4- and 2-byte pieces: one code for both members.
qlx_yuv_kernel_1_3 qlx_repack_v210_to_w210_sse;
qlx_yuv_kernel_3_1 qlx_repack_w210_to_v210_sse, qlx_repack_w210_to_v210_sse_nt;
}  // namespace sse

namespace avx2 {
// 24 pixels (four groups) per step, ordinary stores in both members.
qlx_yuv_kernel_1_3 qlx_repack_v210_to_w210_avx2;
}  // namespace avx2

}  // namespace qlx
