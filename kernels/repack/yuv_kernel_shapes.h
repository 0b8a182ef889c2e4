// Function types of the YUV repacking row kernels, named like the row
// drivers that call them: <input planes>_<output planes>.  Arguments are the
// destination planes, the source planes (both in the library's plane order
// Y, V, U[, A]), the count and the stage record; only the integer/float
// kernels read the record.  The portable helpers below read and write
// little-endian 16- and 32-bit samples at any address.
#pragma once

#include <cstdint>
#include <cstring>

namespace qlx {

using qlx_yuv_kernel_1_1 = void(uint8_t* dst, const uint8_t* src, int32_t n, const void* rec);
using qlx_yuv_kernel_1_3 = void(uint8_t* dst_y, uint8_t* dst_v, uint8_t* dst_u, const uint8_t* src,
                                int32_t n, const void* rec);
using qlx_yuv_kernel_1_4 = void(uint8_t* dst_y, uint8_t* dst_v, uint8_t* dst_u, uint8_t* dst_a,
                                const uint8_t* src, int32_t n, const void* rec);
using qlx_yuv_kernel_3_1 = void(uint8_t* dst, const uint8_t* src_y, const uint8_t* src_v,
                                const uint8_t* src_u, int32_t n, const void* rec);
using qlx_yuv_kernel_4_1 = void(uint8_t* dst, const uint8_t* src_y, const uint8_t* src_v,
                                const uint8_t* src_u, const uint8_t* src_a, int32_t n,
                                const void* rec);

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

}  // namespace yuvp
}  // namespace qlx
