// Kernels between the packed 16-bit RGB formats with alpha, b64a and A64L,
// and the planar 16-bit formats R48P and PLRGBA16.  Samples never change;
// components are reordered and, for b64a, byte-swapped.
#pragma once

#include <cstdint>

#include "core/kernel_table/kernel_table.h"
#include "core/kernel_table/kernel_shapes.h"
#include "kernels/format_layouts.h"

namespace qlx {

qlx_kernel_1_3_t qlx_repack_b64a_to_r48p_c, qlx_repack_a64l_to_r48p_c;
qlx_kernel_1_4_t qlx_repack_b64a_to_plrgba16_c, qlx_repack_a64l_to_plrgba16_c;
qlx_kernel_3_1_t qlx_repack_r48p_to_b64a_c, qlx_repack_r48p_to_a64l_c;
qlx_kernel_4_1_t qlx_repack_plrgba16_to_b64a_c, qlx_repack_plrgba16_to_a64l_c;

namespace sse {
// SSE pairs, step 8.
qlx_kernel_1_3_t qlx_repack_b64a_to_r48p_sse, qlx_repack_b64a_to_r48p_sse_nt;
qlx_kernel_1_3_t qlx_repack_a64l_to_r48p_sse, qlx_repack_a64l_to_r48p_sse_nt;
qlx_kernel_1_4_t qlx_repack_b64a_to_plrgba16_sse, qlx_repack_b64a_to_plrgba16_sse_nt;
qlx_kernel_1_4_t qlx_repack_a64l_to_plrgba16_sse, qlx_repack_a64l_to_plrgba16_sse_nt;
qlx_kernel_3_1_t qlx_repack_r48p_to_b64a_sse, qlx_repack_r48p_to_b64a_sse_nt;
qlx_kernel_3_1_t qlx_repack_r48p_to_a64l_sse, qlx_repack_r48p_to_a64l_sse_nt;
qlx_kernel_4_1_t qlx_repack_plrgba16_to_b64a_sse, qlx_repack_plrgba16_to_b64a_sse_nt;
qlx_kernel_4_1_t qlx_repack_plrgba16_to_a64l_sse, qlx_repack_plrgba16_to_a64l_sse_nt;
}  // namespace sse

// Registers the 8 grid entries of the family.
void qlx_register_rgb16_kernels(qlx_kernel_entry_t* table);

}  // namespace qlx
