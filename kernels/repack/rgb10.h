// Kernels between the packed 10-bit RGB formats AR10, AB10 and DPX10 (one
// 32-bit word per pixel) and the planar 10-bit formats R30P and PLRGBA10.
#pragma once

#include <cstdint>

#include "core/kernel_table/kernel_table.h"
#include "core/kernel_table/kernel_shapes.h"
#include "kernels/format_layouts.h"

namespace qlx {

// 2-bit alpha from a 10-bit alpha sample, rounded to nearest; samples above
// 1023 count as 1023.
inline constexpr uint32_t qlx_alpha10_to_alpha2(uint32_t a10) {
    return ((a10 > 1023 ? 1023 : a10) + 170) / 341;
}

qlx_kernel_1_3_t qlx_repack_ar10_to_r30p_c, qlx_repack_ab10_to_r30p_c, qlx_repack_dpx10_to_r30p_c;
qlx_kernel_1_4_t qlx_repack_ar10_to_plrgba10_c, qlx_repack_ab10_to_plrgba10_c;
qlx_kernel_3_1_t qlx_repack_r30p_to_ar10_c, qlx_repack_r30p_to_ab10_c, qlx_repack_r30p_to_dpx10_c;
qlx_kernel_4_1_t qlx_repack_plrgba10_to_ar10_c, qlx_repack_plrgba10_to_ab10_c;

namespace sse {
// SSE pairs, step 8.
qlx_kernel_1_3_t qlx_repack_ar10_to_r30p_sse, qlx_repack_ar10_to_r30p_sse_nt;
qlx_kernel_1_3_t qlx_repack_ab10_to_r30p_sse, qlx_repack_ab10_to_r30p_sse_nt;
qlx_kernel_1_3_t qlx_repack_dpx10_to_r30p_sse, qlx_repack_dpx10_to_r30p_sse_nt;
qlx_kernel_1_4_t qlx_repack_ar10_to_plrgba10_sse, qlx_repack_ar10_to_plrgba10_sse_nt;
qlx_kernel_1_4_t qlx_repack_ab10_to_plrgba10_sse, qlx_repack_ab10_to_plrgba10_sse_nt;
qlx_kernel_3_1_t qlx_repack_r30p_to_ar10_sse, qlx_repack_r30p_to_ar10_sse_nt;
qlx_kernel_3_1_t qlx_repack_r30p_to_ab10_sse, qlx_repack_r30p_to_ab10_sse_nt;
qlx_kernel_3_1_t qlx_repack_r30p_to_dpx10_sse, qlx_repack_r30p_to_dpx10_sse_nt;
qlx_kernel_4_1_t qlx_repack_plrgba10_to_ar10_sse, qlx_repack_plrgba10_to_ar10_sse_nt;
qlx_kernel_4_1_t qlx_repack_plrgba10_to_ab10_sse, qlx_repack_plrgba10_to_ab10_sse_nt;
}  // namespace sse

// Registers the 10 grid entries of the family.
void qlx_register_rgb10_kernels(qlx_kernel_entry_t* table);

}  // namespace qlx
