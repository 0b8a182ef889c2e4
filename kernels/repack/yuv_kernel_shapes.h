// Function types of the YUV repacking row kernels, named like the row
// drivers that call them: <input planes>_<output planes>.  Arguments are the
// destination planes, the source planes (both in the library's plane order
// Y, V, U[, A]), the count and the stage record; only the integer/float
// kernels read the record.
#pragma once

#include <cstdint>

#include "core/kernel_table/kernel_shapes.h"

namespace qlx {

// The row-kernel shapes of the kernel table, by plane counts.
using qlx_yuv_kernel_1_1 = qlx_kernel_1_1_t;
using qlx_yuv_kernel_1_3 = qlx_kernel_1_3_t;
using qlx_yuv_kernel_1_4 = qlx_kernel_1_4_t;
using qlx_yuv_kernel_3_1 = qlx_kernel_3_1_t;
using qlx_yuv_kernel_4_1 = qlx_kernel_4_1_t;

}  // namespace qlx
