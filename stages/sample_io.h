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

// A code clamped to the range of a sample of `depth` bits' storage (bytes
// up to 8 bits, words above).
inline int32_t clamp_to_depth(int32_t v, int32_t depth) {
    const int32_t top = depth <= 8 ? 255 : 65535;
    return v < 0 ? 0 : (v > top ? top : v);
}

}  // namespace qlx
