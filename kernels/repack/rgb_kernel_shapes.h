// Function types of the RGB repacking row kernels, named like the row
// drivers that call them: <input planes>_<output planes>.  Arguments are the
// destination planes, the source planes, the pixel count and the stage
// record; only the integer/float kernels read the record.
#pragma once

#include <cstdint>

namespace qlx {

// packed -> packed
using qlx_rgb_kernel_1_1 = void(uint8_t* dst, const uint8_t* src, int32_t n, const void* rec);
// three planes -> packed
using qlx_rgb_kernel_3_1 = void(uint8_t* dst, const uint8_t* src_r, const uint8_t* src_g,
                                const uint8_t* src_b, int32_t n, const void* rec);
// four planes -> packed
using qlx_rgb_kernel_4_1 = void(uint8_t* dst, const uint8_t* src_r, const uint8_t* src_g,
                                const uint8_t* src_b, const uint8_t* src_a, int32_t n,
                                const void* rec);
// packed -> three planes
using qlx_rgb_kernel_1_3 = void(uint8_t* dst_r, uint8_t* dst_g, uint8_t* dst_b, const uint8_t* src,
                                int32_t n, const void* rec);
// packed -> four planes
using qlx_rgb_kernel_1_4 = void(uint8_t* dst_r, uint8_t* dst_g, uint8_t* dst_b, uint8_t* dst_a,
                                const uint8_t* src, int32_t n, const void* rec);

}  // namespace qlx
