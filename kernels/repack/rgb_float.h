// Kernels between the packed floating-point format BGRA32F and the planar
// integer RGB formats R24P, PLRGBA8, R27P to R48P, PLRGBA10 and PLRGBA16.
// Integer codes map onto 0.0 .. 1.0 through the maximum code M of the integer
// side: integer to float divides by M, float to integer multiplies by M,
// clamps in float (NaN to 0) and rounds to nearest, ties to even.
//
// M: the 8-bit portable kernels and the 8-bit SSE float-to-integer kernels
// use the constant 255; every other kernel reads it from its record
// (qlx_max_code_params_t for the portable kernels, the four-float
// qlx_max_code_simd_t block for the SSE kernels).
#pragma once

#include <cstdint>

#include "core/kernel_table/kernel_table.h"
#include "kernels/repack/max_code_params.h"
#include "core/kernel_table/kernel_shapes.h"

namespace qlx {

qlx_kernel_1_3_t qlx_repack_bgra32f_to_r24p_c, qlx_repack_bgra32f_to_rnnp_c;
qlx_kernel_1_4_t qlx_repack_bgra32f_to_plrgba8_c, qlx_repack_bgra32f_to_plrgbann_c;
qlx_kernel_3_1_t qlx_repack_r24p_to_bgra32f_c, qlx_repack_rnnp_to_bgra32f_c;
qlx_kernel_4_1_t qlx_repack_plrgba8_to_bgra32f_c, qlx_repack_plrgbann_to_bgra32f_c;

namespace sse {
// SSE pairs.  Steps: 16 into R24P and PLRGBA8, 8 into the 16-bit planes, 4
// from planes to BGRA32F.
qlx_kernel_1_3_t qlx_repack_bgra32f_to_r24p_sse, qlx_repack_bgra32f_to_r24p_sse_nt;
qlx_kernel_1_4_t qlx_repack_bgra32f_to_plrgba8_sse, qlx_repack_bgra32f_to_plrgba8_sse_nt;
qlx_kernel_1_3_t qlx_repack_bgra32f_to_rnnp_sse, qlx_repack_bgra32f_to_rnnp_sse_nt;
qlx_kernel_1_4_t qlx_repack_bgra32f_to_plrgbann_sse, qlx_repack_bgra32f_to_plrgbann_sse_nt;
qlx_kernel_3_1_t qlx_repack_r24p_to_bgra32f_sse, qlx_repack_r24p_to_bgra32f_sse_nt;
qlx_kernel_4_1_t qlx_repack_plrgba8_to_bgra32f_sse, qlx_repack_plrgba8_to_bgra32f_sse_nt;
qlx_kernel_3_1_t qlx_repack_rnnp_to_bgra32f_sse, qlx_repack_rnnp_to_bgra32f_sse_nt;
qlx_kernel_4_1_t qlx_repack_plrgba16_to_bgra32f_sse, qlx_repack_plrgba16_to_bgra32f_sse_nt;
}  // namespace sse

// Registers the 24 grid entries of the family.
void qlx_register_rgb_float_kernels(qlx_kernel_entry_t* table);

}  // namespace qlx
