// Sample access of the image-processing kernels: 8-bit samples are bytes,
// deeper ones little-endian 16-bit words at any byte alignment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qlx {

template <typename T>
inline T load_sample(const uint8_t* row, int32_t i) {
    T v;
    std::memcpy(&v, row + ptrdiff_t(i) * ptrdiff_t(sizeof(T)), sizeof(T));
    return v;
}

template <typename T>
inline void store_sample(uint8_t* row, int32_t i, T v) {
    std::memcpy(row + ptrdiff_t(i) * ptrdiff_t(sizeof(T)), &v, sizeof(T));
}

}  // namespace qlx
