// Scalar sample access of the portable kernels.  Rows carry no alignment
// guarantee, so every access goes through bytes: samples of a row by index
// (little-endian words of the host), codes of an 8- or 16-bit plane, and
// little- and big-endian words at a byte address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qlx {

// Sample i of a row of T.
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

// Word i of a row of 16- or 32-bit words; a stored 16-bit word keeps the
// low bits of v.
inline uint16_t load_word16(const uint8_t* row, int32_t i) { return load_sample<uint16_t>(row, i); }
inline void store_word16(uint8_t* row, int32_t i, uint32_t v) { store_sample<uint16_t>(row, i, uint16_t(v)); }
inline uint32_t load_word32(const uint8_t* row, int32_t i) { return load_sample<uint32_t>(row, i); }
inline void store_word32(uint8_t* row, int32_t i, uint32_t v) { store_sample<uint32_t>(row, i, v); }

// Code i of a plane of 8-bit (Bytes 1) or 16-bit (Bytes 2) samples.
template <int Bytes>
inline uint32_t load_code(const uint8_t* row, intptr_t i) {
    if constexpr (Bytes == 1)
        return row[i];
    else
        return load_sample<uint16_t>(row, int32_t(i));
}
template <int Bytes>
inline void store_code(uint8_t* row, intptr_t i, uint32_t v) {
    if constexpr (Bytes == 1)
        row[i] = uint8_t(v);
    else
        store_sample<uint16_t>(row, int32_t(i), uint16_t(v));
}

// Words at a byte address, in the named byte order.
inline uint32_t load_le16(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
inline uint32_t load_be16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | uint32_t(p[1]); }
inline void store_le16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void store_be16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline uint32_t load_le32(const uint8_t* p) { return load_le16(p) | (load_le16(p + 2) << 16); }
inline uint32_t load_be32(const uint8_t* p) { return (load_be16(p) << 16) | load_be16(p + 2); }
inline void store_le32(uint8_t* p, uint32_t v) {
    store_le16(p, v & 0xFFFF);
    store_le16(p + 2, v >> 16);
}
inline void store_be32(uint8_t* p, uint32_t v) {
    store_be16(p, v >> 16);
    store_be16(p + 2, v & 0xFFFF);
}

// A code clamped to the range of a sample of `depth` bits' storage (bytes
// up to 8 bits, words above).
inline int32_t clamp_to_depth(int32_t v, int32_t depth) {
    const int32_t top = depth <= 8 ? 255 : 65535;
    return v < 0 ? 0 : (v > top ? top : v);
}

}  // namespace qlx
