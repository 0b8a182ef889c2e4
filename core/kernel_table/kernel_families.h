// Registration functions of the kernel families; each family registers its
// kernels from its own source file, next to the kernels.
#pragma once

#include "core/kernel_table/kernel_table.h"

namespace qlx {

// The plain copy: stage entry 42, Y216 -> Y210 and P216 -> P210.
void qlx_register_copy_kernels(qlx_kernel_entry_t* table);

// Packed RGB repacking: R555/R565, 10-bit and 16-bit packed RGB, BGRA32F.
void qlx_register_rgb555_565_kernels(qlx_kernel_entry_t* table);
void qlx_register_rgb10_kernels(qlx_kernel_entry_t* table);
void qlx_register_rgb16_kernels(qlx_kernel_entry_t* table);
void qlx_register_rgb_float_kernels(qlx_kernel_entry_t* table);

// 8-bit RGB byte orders and planes (with the VUYA <-> AYUV reversal), and the
// chroma interleaves with the i107 / i108 steps.
void qlx_register_rgb8_kernels(qlx_kernel_entry_t* table);
void qlx_register_chroma_interleave_kernels(qlx_kernel_entry_t* table);

// YUV repacking: packed 8-bit 4:2:2; 4:1:1, 2:1:1 and CLJR; 10- and 16-bit
// packed 4:2:2 with v210; 4:4:4 and luma-only; VUYA32F <-> integer YUV.
void qlx_register_yuv422_8_kernels(qlx_kernel_entry_t* table);
void qlx_register_yuv411_kernels(qlx_kernel_entry_t* table);
void qlx_register_yuv422_10_16_kernels(qlx_kernel_entry_t* table);
void qlx_register_yuv444_kernels(qlx_kernel_entry_t* table);
void qlx_register_yuv_float_kernels(qlx_kernel_entry_t* table);

// Colour-matrix kernels: YUV 4:4:4 <-> RGB through a 3 x 3 matrix.
void qlx_register_matrix_kernels(qlx_kernel_entry_t* table);

// Image-processing stages: range and depth (stage entries 0 to 3), vertical
// and horizontal chroma resampling (6 to 9, 12 to 17, 22 to 25, 30 to 33).
void qlx_register_range_kernels(qlx_kernel_entry_t* table);
void qlx_register_chroma_kernels(qlx_kernel_entry_t* table);

}  // namespace qlx
