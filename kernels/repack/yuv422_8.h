// Kernels among the packed 8-bit 4:2:2 byte orders YUY2, UYVY, YVYU, VYUY
// and between each of them and planar YV16.  Every output byte is a copy of
// one input byte.  The YUY2 <-> YV16 portable kernels and two SSE kernels
// also serve Y211 <-> 211P, whose bytes are laid out the same way.
#pragma once

#include <cstdint>

#include "kernels/repack/yuv_kernel_shapes.h"

namespace qlx {

// Byte places of Y0, Y1, U and V inside one 4-byte group of two pixels.
struct qlx_pk422_layout {
    int y0, y1, u, v;
};
inline constexpr qlx_pk422_layout QLX_L_YUY2{0, 2, 1, 3};
inline constexpr qlx_pk422_layout QLX_L_UYVY{1, 3, 0, 2};
inline constexpr qlx_pk422_layout QLX_L_YVYU{0, 2, 3, 1};
inline constexpr qlx_pk422_layout QLX_L_VYUY{1, 3, 2, 0};

// The source byte that lands in each output byte of a group going from
// layout a to layout b.
struct qlx_pk422_perm {
    int p[4];
};
constexpr qlx_pk422_perm qlx_pk422_permutation(qlx_pk422_layout a, qlx_pk422_layout b) {
    qlx_pk422_perm r{};
    r.p[b.y0] = a.y0;
    r.p[b.y1] = a.y1;
    r.p[b.u] = a.u;
    r.p[b.v] = a.v;
    return r;
}

// Portable kernels (step 2).  The packed -> packed kernels serve every entry
// with the same byte permutation.
qlx_yuv_kernel_1_1 qlx_repack_uyvy_to_yuy2_c;  // bytes 1 0 3 2
qlx_yuv_kernel_1_1 qlx_repack_uyvy_to_vyuy_c;  // bytes 2 1 0 3
qlx_yuv_kernel_1_1 qlx_repack_uyvy_to_yvyu_c;  // bytes 1 2 3 0
qlx_yuv_kernel_1_1 qlx_repack_yuy2_to_vyuy_c;  // bytes 3 0 1 2
qlx_yuv_kernel_1_1 qlx_repack_yuy2_to_yvyu_c;  // bytes 0 3 2 1
qlx_yuv_kernel_1_3 qlx_repack_yuy2_to_yv16_c, qlx_repack_uyvy_to_yv16_c, qlx_repack_yvyu_to_yv16_c,
    qlx_repack_vyuy_to_yv16_c;
qlx_yuv_kernel_3_1 qlx_repack_yv16_to_yuy2_c, qlx_repack_yv16_to_uyvy_c, qlx_repack_yv16_to_yvyu_c,
    qlx_repack_yv16_to_vyuy_c;

namespace sse {
// SSE pairs, 8 pixels per step; every entry has its own pair.
qlx_yuv_kernel_1_1 qlx_repack_uyvy_to_yuy2_sse, qlx_repack_uyvy_to_yuy2_sse_nt;
qlx_yuv_kernel_1_1 qlx_repack_uyvy_to_yvyu_sse, qlx_repack_uyvy_to_yvyu_sse_nt;
qlx_yuv_kernel_1_1 qlx_repack_uyvy_to_vyuy_sse, qlx_repack_uyvy_to_vyuy_sse_nt;
qlx_yuv_kernel_1_1 qlx_repack_yuy2_to_uyvy_sse, qlx_repack_yuy2_to_uyvy_sse_nt;
qlx_yuv_kernel_1_1 qlx_repack_yuy2_to_yvyu_sse, qlx_repack_yuy2_to_yvyu_sse_nt;
qlx_yuv_kernel_1_1 qlx_repack_yuy2_to_vyuy_sse, qlx_repack_yuy2_to_vyuy_sse_nt;
qlx_yuv_kernel_1_1 qlx_repack_yvyu_to_uyvy_sse, qlx_repack_yvyu_to_uyvy_sse_nt;
qlx_yuv_kernel_1_1 qlx_repack_yvyu_to_yuy2_sse, qlx_repack_yvyu_to_yuy2_sse_nt;
qlx_yuv_kernel_1_1 qlx_repack_yvyu_to_vyuy_sse, qlx_repack_yvyu_to_vyuy_sse_nt;
qlx_yuv_kernel_1_1 qlx_repack_vyuy_to_uyvy_sse, qlx_repack_vyuy_to_uyvy_sse_nt;
qlx_yuv_kernel_1_1 qlx_repack_vyuy_to_yuy2_sse, qlx_repack_vyuy_to_yuy2_sse_nt;
qlx_yuv_kernel_1_1 qlx_repack_vyuy_to_yvyu_sse, qlx_repack_vyuy_to_yvyu_sse_nt;
// Packed -> YV16 store 8 and 4 bytes at a time: one code serves both
// members of the pair.
qlx_yuv_kernel_1_3 qlx_repack_yuy2_to_yv16_sse, qlx_repack_uyvy_to_yv16_sse,
    qlx_repack_yvyu_to_yv16_sse, qlx_repack_vyuy_to_yv16_sse;
qlx_yuv_kernel_3_1 qlx_repack_yv16_to_yuy2_sse, qlx_repack_yv16_to_yuy2_sse_nt;
qlx_yuv_kernel_3_1 qlx_repack_yv16_to_uyvy_sse, qlx_repack_yv16_to_uyvy_sse_nt;
qlx_yuv_kernel_3_1 qlx_repack_yv16_to_yvyu_sse, qlx_repack_yv16_to_yvyu_sse_nt;
qlx_yuv_kernel_3_1 qlx_repack_yv16_to_vyuy_sse, qlx_repack_yv16_to_vyuy_sse_nt;
// Y211 -> 211P: the YUY2 -> YV16 operation on 8 luma samples per step (one
// code for both members); 211P -> Y211: 16 luma samples per step.
qlx_yuv_kernel_1_3 qlx_repack_y211_to_211p_sse;
qlx_yuv_kernel_3_1 qlx_repack_211p_to_y211_sse, qlx_repack_211p_to_y211_sse_nt;
}  // namespace sse

}  // namespace qlx
