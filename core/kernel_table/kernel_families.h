// The kernel families, one line each: every family registers its kernels
// from its own source file, next to the kernels, in a function
// qlx_register_<name>_kernels(table).  Adding a family is its own files plus
// one line here.
#pragma once

#include "core/kernel_table/kernel_table.h"

// X(name) for every family, in registration order:
//   copy                the plain copy: stage entry 42, Y216 -> Y210, P216 -> P210
//   yuv422_8 ...        YUV repacking: packed 8-bit 4:2:2; 4:1:1, 2:1:1 and CLJR;
//                       10- and 16-bit 4:2:2 with v210; 4:4:4 and luma-only;
//                       VUYA32F <-> integer YUV
//   rgb555_565 ...      packed RGB repacking: R555/R565, 10- and 16-bit packed
//                       RGB, BGRA32F
//   rgb8                8-bit RGB byte orders and planes (with VUYA <-> AYUV)
//   chroma_interleave   the chroma interleaves with the i107 / i108 steps
//   matrix              colour-matrix kernels, YUV 4:4:4 <-> RGB
//   xyz                 CIE XYZ: RGB and YUV 4:4:4 <-> XYZ, XYZ repacking
//   range, chroma       stages: range and depth, vertical and horizontal chroma
//   matrix3             stages: the 3 x 3 plane matrix
//   scale               stages: vertical and horizontal scaling
//   hdr                 the HDR transfer stage: stage entry 45
//   effects             stages: brightness, sharpness, overlay
#define QLX_KERNEL_FAMILIES(X) \
    X(copy)                    \
    X(yuv422_8)                \
    X(yuv411)                  \
    X(yuv422_10_16)            \
    X(yuv444)                  \
    X(yuv_float)               \
    X(rgb555_565)              \
    X(rgb10)                   \
    X(rgb16)                   \
    X(rgb_float)               \
    X(rgb8)                    \
    X(chroma_interleave)       \
    X(matrix)                  \
    X(xyz)                     \
    X(range)                   \
    X(chroma)                  \
    X(matrix3)                 \
    X(scale)                   \
    X(hdr)                     \
    X(effects)

namespace qlx {

#define QLX_DECLARE_KERNEL_FAMILY(name) void qlx_register_##name##_kernels(qlx_kernel_entry_t* table);
QLX_KERNEL_FAMILIES(QLX_DECLARE_KERNEL_FAMILY)
#undef QLX_DECLARE_KERNEL_FAMILY

}  // namespace qlx
