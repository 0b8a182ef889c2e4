// Little- and big-endian sample access for the portable repacking kernels;
// rows carry no alignment guarantee, so every access goes through bytes.
#pragma once

#include <cstdint>

namespace qlx {

inline uint32_t qlx_get_le16(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
inline uint32_t qlx_get_be16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | uint32_t(p[1]); }
inline void qlx_put_le16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void qlx_put_be16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline uint32_t qlx_get_le32(const uint8_t* p) { return qlx_get_le16(p) | (qlx_get_le16(p + 2) << 16); }
inline uint32_t qlx_get_be32(const uint8_t* p) { return (qlx_get_be16(p) << 16) | qlx_get_be16(p + 2); }
inline void qlx_put_le32(uint8_t* p, uint32_t v) {
    qlx_put_le16(p, v & 0xFFFF);
    qlx_put_le16(p + 2, v >> 16);
}
inline void qlx_put_be32(uint8_t* p, uint32_t v) {
    qlx_put_be16(p, v >> 16);
    qlx_put_be16(p + 2, v & 0xFFFF);
}

}  // namespace qlx
