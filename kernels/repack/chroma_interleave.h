// Chroma interleave and de-interleave kernels, and the luma shifts of the
// internal half-way layouts i107 (P010 <-> W010) and i108 (P210 <-> W210).
//
// These kernels receive only the planes they convert, and n counts the
// samples of one separate plane row:
//   de-interleave (first, second, ignored, interleaved row, n, record)
//   interleave    (interleaved row, first, second, ignored, n, record)
//   one plane     (destination row, source row, n, record)
// `first` holds the samples at even positions of the interleaved row,
// `second` those at odd positions.  None reads its record.
#pragma once

#include "core/kernel_table/kernel_shapes.h"

namespace qlx {

// 8-bit: YV24 -> NV24, YV12 -> NV12, YV12 -> NV21 and back.
qlx_kernel_3_1_t qlx_repack_yv24_to_nv24_c;
qlx_kernel_1_3_t qlx_repack_nv12_to_yv12_c;
// 16-bit without shift: W210 -> 210P, W216 -> P216, W010 -> 010P, W016 -> P016
// and back.
qlx_kernel_3_1_t qlx_repack_w210_to_210p_c;
qlx_kernel_1_3_t qlx_repack_p216_to_w216_c;
// Chroma steps through i107 / i108: leaving P010 / P210 (shift right 6),
// leaving W010 / W210 (shift left 6).
qlx_kernel_1_3_t qlx_repack_p210_to_i108_c;
qlx_kernel_3_1_t qlx_repack_w210_to_i108_c;
// Luma steps out of i107 / i108: arriving at W010 / W210 (right 6), at
// P010 / P210 (left 6).
qlx_kernel_1_1_t qlx_repack_i107_to_w010_c, qlx_repack_i107_to_p010_c;

namespace sse {
// The de-interleaving pairs store 8 bytes per plane: one code for both
// members.
qlx_kernel_3_1_t qlx_repack_yv24_to_nv24_sse, qlx_repack_yv24_to_nv24_sse_nt;
qlx_kernel_1_3_t qlx_repack_nv12_to_yv12_sse;
qlx_kernel_3_1_t qlx_repack_w210_to_210p_sse, qlx_repack_w210_to_210p_sse_nt;
qlx_kernel_1_3_t qlx_repack_p216_to_w216_sse;
qlx_kernel_1_3_t qlx_repack_p210_to_i108_sse, qlx_repack_p210_to_i108_sse_nt;
qlx_kernel_3_1_t qlx_repack_w210_to_i108_sse, qlx_repack_w210_to_i108_sse_nt;
qlx_kernel_1_1_t qlx_repack_i107_to_w010_sse, qlx_repack_i107_to_w010_sse_nt;
qlx_kernel_1_1_t qlx_repack_i107_to_p010_sse, qlx_repack_i107_to_p010_sse_nt;
}  // namespace sse

}  // namespace qlx
