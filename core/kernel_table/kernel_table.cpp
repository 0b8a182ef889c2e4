#include "core/kernel_table/kernel_table.h"

#include "core/kernel_table/kernel_families.h"

namespace qlx {

qlx_kernel_entry_t qlx_kernel_table[QLX_KERNEL_TABLE_SIZE];

void qlx_register_kernels(qlx_kernel_entry_t* table) {
    qlx_register_copy_kernels(table);
    qlx_register_yuv422_8_kernels(table);
    qlx_register_yuv411_kernels(table);
    qlx_register_yuv422_10_16_kernels(table);
    qlx_register_yuv444_kernels(table);
    qlx_register_yuv_float_kernels(table);
    qlx_register_rgb555_565_kernels(table);
    qlx_register_rgb10_kernels(table);
    qlx_register_rgb16_kernels(table);
    qlx_register_rgb_float_kernels(table);
    qlx_register_rgb8_kernels(table);
    qlx_register_chroma_interleave_kernels(table);
    qlx_register_matrix_kernels(table);
    qlx_register_range_kernels(table);
    qlx_register_chroma_kernels(table);
}

}  // namespace qlx
