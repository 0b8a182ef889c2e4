// Function types of the YUV repacking row kernels, named like the row
// drivers that call them: <input planes>_<output planes>.  Arguments are the
// destination planes, the source planes (both in the library's plane order
// Y, V, U[, A]), the count and the stage record; only the integer/float
// kernels read the record.  The portable helpers below read and write
// little-endian 16- and 32-bit samples at any address.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/kernel_table/kernel_shapes.h"

namespace qlx {

// The row-kernel shapes of the kernel table, by plane counts.
using qlx_yuv_kernel_1_1 = qlx_kernel_1_1_t;
using qlx_yuv_kernel_1_3 = qlx_kernel_1_3_t;
using qlx_yuv_kernel_1_4 = qlx_kernel_1_4_t;
using qlx_yuv_kernel_3_1 = qlx_kernel_3_1_t;
using qlx_yuv_kernel_4_1 = qlx_kernel_4_1_t;

namespace yuvp {

inline uint16_t ld16(const uint8_t* p, int32_t i) {
    uint16_t v;
    std::memcpy(&v, p + 2 * static_cast<intptr_t>(i), 2);
    return v;
}
inline void st16(uint8_t* p, int32_t i, uint32_t v) {
    const uint16_t w = static_cast<uint16_t>(v);
    std::memcpy(p + 2 * static_cast<intptr_t>(i), &w, 2);
}
inline uint32_t ld32(const uint8_t* p, int32_t i) {
    uint32_t v;
    std::memcpy(&v, p + 4 * static_cast<intptr_t>(i), 4);
    return v;
}
inline void st32(uint8_t* p, int32_t i, uint32_t v) {
    std::memcpy(p + 4 * static_cast<intptr_t>(i), &v, 4);
}
// Sample i of an 8-bit (Bytes = 1) or 16-bit (Bytes = 2) plane.
template <int Bytes>
inline uint32_t get(const uint8_t* p, intptr_t i) {
    if constexpr (Bytes == 1) return p[i];
    else return ld16(p, int32_t(i));
}
template <int Bytes>
inline void put(uint8_t* p, intptr_t i, uint32_t x) {
    if constexpr (Bytes == 1) p[i] = uint8_t(x);
    else st16(p, int32_t(i), x);
}

}  // namespace yuvp
}  // namespace qlx
