// Kernels between the 16-bit packed formats R555 and R565 and the 8-bit RGB
// formats, and between R555 and R565.  Components are narrowed by dropping
// low bits and widened by shifting left with zero low bits.
#pragma once

#include <cstdint>

#include "core/kernel_table/kernel_table.h"
#include "core/kernel_table/kernel_shapes.h"
#include "kernels/format_layouts.h"

namespace qlx {

// Portable kernels.  The BGRA narrowers also serve BGR4 (they read bytes 0 to
// 2 only).
qlx_kernel_1_1_t qlx_repack_bgra_to_r555_c, qlx_repack_bgra_to_r565_c;
qlx_kernel_1_1_t qlx_repack_argb_to_r555_c, qlx_repack_argb_to_r565_c;
qlx_kernel_1_1_t qlx_repack_rgba_to_r555_c, qlx_repack_rgba_to_r565_c;
qlx_kernel_1_1_t qlx_repack_rgb3_to_r555_c, qlx_repack_rgb3_to_r565_c;
qlx_kernel_1_1_t qlx_repack_bgr3_to_r555_c, qlx_repack_bgr3_to_r565_c;
qlx_kernel_3_1_t qlx_repack_r24p_to_r555_c, qlx_repack_r24p_to_r565_c;
qlx_kernel_1_1_t qlx_repack_r555_to_bgra_c, qlx_repack_r555_to_argb_c, qlx_repack_r555_to_rgba_c;
qlx_kernel_1_1_t qlx_repack_r555_to_bgr4_c, qlx_repack_r555_to_bgr3_c, qlx_repack_r555_to_rgb3_c;
qlx_kernel_1_3_t qlx_repack_r555_to_r24p_c;
qlx_kernel_1_1_t qlx_repack_r555_to_r565_c;
qlx_kernel_1_1_t qlx_repack_r565_to_bgra_c, qlx_repack_r565_to_argb_c, qlx_repack_r565_to_rgba_c;
qlx_kernel_1_1_t qlx_repack_r565_to_bgr4_c, qlx_repack_r565_to_bgr3_c, qlx_repack_r565_to_rgb3_c;
qlx_kernel_1_3_t qlx_repack_r565_to_r24p_c;
qlx_kernel_1_1_t qlx_repack_r565_to_r555_c;

namespace sse {
// SSE pairs (plain stores, non-temporal stores).  Steps: 4 for the BGR4 and
// BGR3 narrowers, 8 for all others.
qlx_kernel_1_1_t qlx_repack_bgra_to_r555_sse, qlx_repack_bgra_to_r555_sse_nt;
qlx_kernel_1_1_t qlx_repack_bgra_to_r565_sse, qlx_repack_bgra_to_r565_sse_nt;
qlx_kernel_1_1_t qlx_repack_bgr4_to_r555_sse, qlx_repack_bgr4_to_r555_sse_nt;
qlx_kernel_1_1_t qlx_repack_bgr4_to_r565_sse, qlx_repack_bgr4_to_r565_sse_nt;
qlx_kernel_1_1_t qlx_repack_argb_to_r555_sse, qlx_repack_argb_to_r555_sse_nt;
qlx_kernel_1_1_t qlx_repack_argb_to_r565_sse, qlx_repack_argb_to_r565_sse_nt;
qlx_kernel_1_1_t qlx_repack_rgb3_to_r555_sse, qlx_repack_rgb3_to_r555_sse_nt;
qlx_kernel_1_1_t qlx_repack_rgb3_to_r565_sse, qlx_repack_rgb3_to_r565_sse_nt;
qlx_kernel_1_1_t qlx_repack_bgr3_to_r555_sse, qlx_repack_bgr3_to_r555_sse_nt;
qlx_kernel_1_1_t qlx_repack_bgr3_to_r565_sse, qlx_repack_bgr3_to_r565_sse_nt;
qlx_kernel_3_1_t qlx_repack_r24p_to_r555_sse, qlx_repack_r24p_to_r555_sse_nt;
qlx_kernel_3_1_t qlx_repack_r24p_to_r565_sse, qlx_repack_r24p_to_r565_sse_nt;
qlx_kernel_1_1_t qlx_repack_r555_to_bgra_sse, qlx_repack_r555_to_bgra_sse_nt;
qlx_kernel_1_1_t qlx_repack_r555_to_argb_sse, qlx_repack_r555_to_argb_sse_nt;
qlx_kernel_1_1_t qlx_repack_r555_to_bgr4_sse, qlx_repack_r555_to_bgr4_sse_nt;
qlx_kernel_1_1_t qlx_repack_r555_to_bgr3_sse, qlx_repack_r555_to_bgr3_sse_nt;
qlx_kernel_1_1_t qlx_repack_r555_to_rgb3_sse, qlx_repack_r555_to_rgb3_sse_nt;
qlx_kernel_1_3_t qlx_repack_r555_to_r24p_sse, qlx_repack_r555_to_r24p_sse_nt;
qlx_kernel_1_1_t qlx_repack_r555_to_r565_sse, qlx_repack_r555_to_r565_sse_nt;
qlx_kernel_1_1_t qlx_repack_r565_to_bgra_sse, qlx_repack_r565_to_bgra_sse_nt;
qlx_kernel_1_1_t qlx_repack_r565_to_argb_sse, qlx_repack_r565_to_argb_sse_nt;
qlx_kernel_1_1_t qlx_repack_r565_to_bgr4_sse, qlx_repack_r565_to_bgr4_sse_nt;
qlx_kernel_1_1_t qlx_repack_r565_to_bgr3_sse, qlx_repack_r565_to_bgr3_sse_nt;
qlx_kernel_1_1_t qlx_repack_r565_to_rgb3_sse, qlx_repack_r565_to_rgb3_sse_nt;
qlx_kernel_1_3_t qlx_repack_r565_to_r24p_sse, qlx_repack_r565_to_r24p_sse_nt;
qlx_kernel_1_1_t qlx_repack_r565_to_r555_sse, qlx_repack_r565_to_r555_sse_nt;
}  // namespace sse

// Registers the 30 grid entries of the family.
void qlx_register_rgb555_565_kernels(qlx_kernel_entry_t* table);

}  // namespace qlx
