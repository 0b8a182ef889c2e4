// Pixel layouts of the formats that the colour-model kernels read and
// write, as small accessor types for the portable kernels.  Each type is
// built from the kernel's plane pointers (internal plane order) and reads or
// writes pixel i of one row.  Rows carry no alignment guarantee: 16- and
// 32-bit samples are accessed through bytes.
//
// YUV side: load(i, y, u, v, a) / store(i, y, u, v, a) with integer codes.
// RGB side: load(i, r, g, b, a) / store(i, r, g, b, a) with integer codes,
// except the float layout, which moves normalised floats.  An alpha that a
// layout does not carry reads as `kNoAlpha` and is ignored on writing;
// writers of an alpha field store the maximum when handed kNoAlpha.
#pragma once

#include <cstdint>
#include <cstring>

#include "kernels/format_layouts.h"
#include "kernels/sample_io.h"

namespace qlx::px {

constexpr int32_t kNoAlpha = -1;

// ---- YUV 4:4:4 ----

// VUYA and AYUV: four bytes, placed by the format's layout.
template <qlx_pixel_layout_t L>
struct yuv_packed8 {
    static constexpr bool wide = false;
    static constexpr bool has_alpha = true;
    uint8_t* p;
    explicit yuv_packed8(uint8_t* const* planes) : p(planes[0]) {}
    void load(int32_t i, int32_t& y, int32_t& u, int32_t& v, int32_t& a) const {
        const uint8_t* q = p + L.count * i;
        y = q[L.c[0]];
        u = q[L.c[1]];
        v = q[L.c[2]];
        a = q[L.a];
    }
    void store(int32_t i, int32_t y, int32_t u, int32_t v, int32_t a) const {
        uint8_t* q = p + L.count * i;
        q[L.c[0]] = uint8_t(y);
        q[L.c[1]] = uint8_t(u);
        q[L.c[2]] = uint8_t(v);
        q[L.a] = uint8_t(a == kNoAlpha ? 255 : a);
    }
};
using yuv_vuya = yuv_packed8<QLX_LAYOUT_VUYA>;
using yuv_ayuv = yuv_packed8<QLX_LAYOUT_AYUV>;

// Planar Y, V, U[, A]: one byte (Bytes 1) or one 16-bit word (Bytes 2) per sample.
template <int Bytes, bool Alpha>
struct yuv_planar {
    static constexpr bool wide = Bytes == 2;
    static constexpr bool has_alpha = Alpha;
    uint8_t *y_, *v_, *u_, *a_;
    explicit yuv_planar(uint8_t* const* planes)
        : y_(planes[0]), v_(planes[1]), u_(planes[2]), a_(Alpha ? planes[3] : nullptr) {}
    static int32_t get(const uint8_t* row, int32_t i) {
        if constexpr (Bytes == 1) return row[i];
        else return int32_t(load_word16(row, i));
    }
    static void put(uint8_t* row, int32_t i, int32_t x) {
        if constexpr (Bytes == 1) row[i] = uint8_t(x);
        else store_word16(row, i, uint32_t(x));
    }
    void load(int32_t i, int32_t& y, int32_t& u, int32_t& v, int32_t& a) const {
        y = get(y_, i);
        v = get(v_, i);
        u = get(u_, i);
        a = Alpha ? get(a_, i) : kNoAlpha;
    }
    void store(int32_t i, int32_t y, int32_t u, int32_t v, int32_t a) const {
        put(y_, i, y);
        put(v_, i, v);
        put(u_, i, u);
        if constexpr (Alpha) put(a_, i, a == kNoAlpha ? (Bytes == 1 ? 255 : 65535) : a);
    }
};
using yuv_yv24 = yuv_planar<1, false>;
using yuv_plyuva8 = yuv_planar<1, true>;
using yuv_w4nn = yuv_planar<2, false>;
using yuv_plyuvann = yuv_planar<2, true>;

// ---- RGB ----

// 8-bit packed RGB: BGRA, ARGB, RGBA, BGR4 (fourth byte zero), BGR3, RGB3,
// placed by the format's layout.
template <qlx_pixel_layout_t L>
struct rgb_packed8 {
    static constexpr bool is_float = false;
    static constexpr bool has_alpha = L.a >= 0;
    uint8_t* p;
    explicit rgb_packed8(uint8_t* const* planes) : p(planes[0]) {}
    void load(int32_t i, int32_t& r, int32_t& g, int32_t& b, int32_t& a) const {
        const uint8_t* q = p + L.count * i;
        r = q[L.c[0]];
        g = q[L.c[1]];
        b = q[L.c[2]];
        if constexpr (L.a >= 0) a = q[L.a];
        else a = kNoAlpha;
    }
    void store(int32_t i, int32_t r, int32_t g, int32_t b, int32_t a) const {
        uint8_t* q = p + L.count * i;
        q[L.c[0]] = uint8_t(r);
        q[L.c[1]] = uint8_t(g);
        q[L.c[2]] = uint8_t(b);
        if constexpr (L.a >= 0) q[L.a] = uint8_t(a == kNoAlpha ? 255 : a);
        if constexpr (L.fill >= 0) q[L.fill] = 0;
    }
};
using rgb_bgra = rgb_packed8<QLX_LAYOUT_BGRA>;
using rgb_argb = rgb_packed8<QLX_LAYOUT_ARGB>;
using rgb_rgba = rgb_packed8<QLX_LAYOUT_RGBA>;
using rgb_bgr4 = rgb_packed8<QLX_LAYOUT_BGR4>;
using rgb_bgr3 = rgb_packed8<QLX_LAYOUT_BGR3>;
using rgb_rgb3 = rgb_packed8<QLX_LAYOUT_RGB3>;

// R555 (bit 15 ignored, written 0) and R565 as little-endian words; fields
// map to 8-bit codes by position (no replication) and take the top bits of
// a code on writing.
template <bool Is565>
struct rgb_word16 {
    static constexpr bool is_float = false;
    static constexpr bool has_alpha = false;
    uint8_t* p;
    explicit rgb_word16(uint8_t* const* planes) : p(planes[0]) {}
    void load(int32_t i, int32_t& r, int32_t& g, int32_t& b, int32_t& a) const {
        const uint32_t w = load_word16(p, i);
        if constexpr (Is565) {
            r = int32_t(((w >> 11) & 31) << 3);
            g = int32_t(((w >> 5) & 63) << 2);
        } else {
            r = int32_t(((w >> 10) & 31) << 3);
            g = int32_t(((w >> 5) & 31) << 3);
        }
        b = int32_t((w & 31) << 3);
        a = kNoAlpha;
    }
    void store(int32_t i, int32_t r, int32_t g, int32_t b, int32_t) const {
        const uint32_t ur = uint32_t(r), ug = uint32_t(g), ub = uint32_t(b) & 0xFF;
        if constexpr (Is565) store_word16(p, i, ((ur & 0xF8) << 8) | ((ug & 0xFC) << 3) | (ub >> 3));
        else store_word16(p, i, ((ur & 0xF8) << 7) | ((ug & 0xF8) << 2) | (ub >> 3));
    }
};
using rgb_r555 = rgb_word16<false>;
using rgb_r565 = rgb_word16<true>;

// Planar R, G, B[, A]: bytes (Bytes 1) or 16-bit words (Bytes 2).
template <int Bytes, bool Alpha>
struct rgb_planar {
    static constexpr bool is_float = false;
    static constexpr bool has_alpha = Alpha;
    uint8_t *r_, *g_, *b_, *a_;
    explicit rgb_planar(uint8_t* const* planes)
        : r_(planes[0]), g_(planes[1]), b_(planes[2]), a_(Alpha ? planes[3] : nullptr) {}
    void load(int32_t i, int32_t& r, int32_t& g, int32_t& b, int32_t& a) const {
        r = yuv_planar<Bytes, Alpha>::get(r_, i);
        g = yuv_planar<Bytes, Alpha>::get(g_, i);
        b = yuv_planar<Bytes, Alpha>::get(b_, i);
        a = Alpha ? yuv_planar<Bytes, Alpha>::get(a_, i) : kNoAlpha;
    }
    void store(int32_t i, int32_t r, int32_t g, int32_t b, int32_t a) const {
        yuv_planar<Bytes, Alpha>::put(r_, i, r);
        yuv_planar<Bytes, Alpha>::put(g_, i, g);
        yuv_planar<Bytes, Alpha>::put(b_, i, b);
        if constexpr (Alpha) yuv_planar<Bytes, Alpha>::put(a_, i, a == kNoAlpha ? (Bytes == 1 ? 255 : 65535) : a);
    }
};
using rgb_r24p = rgb_planar<1, false>;
using rgb_plrgba8 = rgb_planar<1, true>;
using rgb_rnnp = rgb_planar<2, false>;
using rgb_plrgbann = rgb_planar<2, true>;

// DPX10: the fields of one 32-bit word placed by the format's layout; the
// fill bits are ignored on reading and written 0.
template <qlx_pixel_layout_t L>
struct rgb_word10 {
    static_assert(L.word && L.a < 0, "a 10-bit word layout without alpha");
    static constexpr bool is_float = false;
    static constexpr bool has_alpha = false;
    static constexpr uint32_t kMask = (1u << L.bits) - 1u;
    uint8_t* p;
    explicit rgb_word10(uint8_t* const* planes) : p(planes[0]) {}
    void load(int32_t i, int32_t& r, int32_t& g, int32_t& b, int32_t& a) const {
        const uint32_t v = L.big_endian ? load_be32(p + 4 * i) : load_le32(p + 4 * i);
        r = int32_t((v >> L.c[0]) & kMask);
        g = int32_t((v >> L.c[1]) & kMask);
        b = int32_t((v >> L.c[2]) & kMask);
        a = kNoAlpha;
    }
    void store(int32_t i, int32_t r, int32_t g, int32_t b, int32_t) const {
        const uint32_t v = ((uint32_t(r) & kMask) << L.c[0]) | ((uint32_t(g) & kMask) << L.c[1]) |
                           ((uint32_t(b) & kMask) << L.c[2]);
        if constexpr (L.big_endian) store_be32(p + 4 * i, v);
        else store_le32(p + 4 * i, v);
    }
};
using rgb_dpx10 = rgb_word10<QLX_LAYOUT_DPX10>;

// BGRA32F: four floats B, G, R, A.  Moves floats as they are stored.
struct rgb_bgra32f {
    static constexpr bool is_float = true;
    static constexpr bool has_alpha = true;
    uint8_t* p;
    explicit rgb_bgra32f(uint8_t* const* planes) : p(planes[0]) {}
    void load(int32_t i, float& r, float& g, float& b, float& a) const {
        float q[4];
        std::memcpy(q, p + 16 * i, 16);
        b = q[0];
        g = q[1];
        r = q[2];
        a = q[3];
    }
    void store(int32_t i, float r, float g, float b, float a) const {
        const float q[4] = {b, g, r, a};
        std::memcpy(p + 16 * i, q, 16);
    }
};

}  // namespace qlx::px
