// Row templates of the portable CIE XYZ kernels, on a rounding policy.
// RGB -> XYZ: decode table to linear light, the fixed BT.709 / D65 matrix,
// encode table to the XYZ code.  XYZ -> RGB: the same backwards, always in
// single precision.  XYZ <-> YUV pass through RGB inside each pixel with
// the colour-matrix arithmetic of the YUV <-> RGB kernels.
//
// A float becomes an integer only after a clamp in float (NaN to the low
// end).  The registered kernels round half up (+0.5, truncation); the
// nearest-even policy rounds like the SIMD tier and serves as its reference.
#pragma once

#include <cstdint>
#include <cstring>

#include "colorimetry/xyz_params.h"
#include "colorimetry/xyz_tables.h"
#include "kernels/matrix/matrix_arith.h"
#include "kernels/matrix/pixel_layouts.h"

namespace qlx::xyz {

// ---- rounding policies (x already clamped to a range starting at >= 0) ----

struct half_up {
    static int32_t round(float x) { return int32_t(x + 0.5f); }
};
struct nearest_even {
    static int32_t round(float x) { return int32_t((x + 12582912.0f) - 12582912.0f); }
};

template <class R>
inline int32_t round_clamped(float x, float lo, float hi) {
    x = x > lo ? x : lo;  // NaN to lo
    x = x < hi ? x : hi;
    return R::round(x);
}
inline float clamp_f(float x, float lo, float hi) {
    x = x > lo ? x : lo;
    return x < hi ? x : hi;
}

// The last index of every transfer table's storage.
constexpr float kLastIndex = float(QLX_XYZ_LUT_ENTRIES - 1);
constexpr uint32_t kLastIndexU = uint32_t(QLX_XYZ_LUT_ENTRIES - 1);

// ---- layouts ----

// XYZ formats have the byte and plane order of RGB3, R24P and RnnP.
using xyz8 = px::rgb_rgb3;
using plxyz8 = px::rgb_r24p;
using plxyznn = px::rgb_rnnp;

// VUYA32F: four floats V, U, Y, A; A written 1.0.
struct yuv_vuya32f {
    uint8_t* p;
    explicit yuv_vuya32f(uint8_t* const* planes) : p(planes[0]) {}
    void load(int32_t i, float& y, float& u, float& v) const {
        float q[4];
        std::memcpy(q, p + 16 * i, 16);
        v = q[0];
        u = q[1];
        y = q[2];
    }
    void store(int32_t i, float y, float u, float v) const {
        const float q[4] = {v, u, y, 1.0f};
        std::memcpy(p + 16 * i, q, 16);
    }
};

// Layouts of float samples.
template <class L>
inline constexpr bool kIsFloat = false;
template <>
inline constexpr bool kIsFloat<px::rgb_bgra32f> = true;
template <>
inline constexpr bool kIsFloat<yuv_vuya32f> = true;

// Largest code a layout's sample container holds.
template <class L>
inline constexpr float kTop = 255.0f;
template <>
inline constexpr float kTop<px::rgb_rnnp> = 65535.0f;
template <>
inline constexpr float kTop<px::yuv_w4nn> = 65535.0f;
template <>
inline constexpr float kTop<px::rgb_dpx10> = 1023.0f;

// ---- the matrix steps ----

// s = (a*m0 + b*m1) + c*m2, each operation rounded to single precision.
inline float dot3(const float* m, float a, float b, float c) { return (a * m[0] + b * m[1]) + c * m[2]; }

// Linear RGB (decode-table values) to the three XYZ codes, float variant.
template <class R>
inline void linear_to_xyz_flt(const qlx_rgb_to_xyz_params_t* p, float lr, float lg, float lb, float top,
                              int32_t out[3]) {
    for (int k = 0; k < 3; ++k) {
        const int32_t i = round_clamped<R>(dot3(p->matrix + 3 * k, lr, lg, lb), 0.0f, kLastIndex);
        out[k] = round_clamped<R>(p->xyz_encode[i], 0.0f, top);
    }
}

// 16-bit linear RGB to the three XYZ codes, fixed point: high halves of the
// unsigned 16 x 16 products, summed without rounding, then the row shift.
inline void linear_to_xyz_fix(const qlx_rgb_to_xyz_params_t* p, uint32_t lr, uint32_t lg, uint32_t lb,
                              uint32_t top, int32_t out[3]) {
    for (int k = 0; k < 3; ++k) {
        const uint16_t* m = reinterpret_cast<const uint16_t*>(p->matrix_fix) + 3 * k;
        uint32_t i = (((uint32_t(m[0]) * lr) >> 16) + ((uint32_t(m[1]) * lg) >> 16) + ((uint32_t(m[2]) * lb) >> 16))
                     << (uint32_t(p->row_shift[k]) & 15);
        i = i < kLastIndexU ? i : kLastIndexU;
        const uint32_t v = p->xyz_encode16[i];
        out[k] = int32_t(v < top ? v : top);
    }
}

// XYZ codes to the three RGB encode-table values (front end of XYZ -> RGB
// and XYZ -> YUV).
template <class R>
inline void xyz_to_encoded(const qlx_xyz_to_rgb_params_t* p, int32_t x, int32_t y, int32_t z, float out[3]) {
    const float lx = p->xyz_decode[x], ly = p->xyz_decode[y], lz = p->xyz_decode[z];
    for (int k = 0; k < 3; ++k) {
        const int32_t i = round_clamped<R>(dot3(p->matrix + 3 * k, lx, ly, lz), 0.0f, 65535.0f);
        out[k] = p->rgb_encode[i];
    }
}

// ---- RGB -> XYZ ----

// The RGB codes of pixel i: integer samples as they are (R555 and R565
// fields by position), float samples times `full` and rounded within
// 0 .. full.
template <class R, class Src>
inline void rgb_codes(const Src& src, int32_t i, float full, int32_t c[3]) {
    if constexpr (kIsFloat<Src>) {
        float r, g, b, a;
        src.load(i, r, g, b, a);
        c[0] = round_clamped<R>(r * full, 0.0f, full);
        c[1] = round_clamped<R>(g * full, 0.0f, full);
        c[2] = round_clamped<R>(b * full, 0.0f, full);
    } else {
        int32_t a;
        src.load(i, c[0], c[1], c[2], a);
    }
}

// Float: a 16-bit decode index from float samples; fixed point: an 8-bit one.
template <class Src, class Dst, class R>
void rgb_to_xyz_flt(uint8_t* const* d, uint8_t* const* s, int32_t n, const void* ctx) {
    const auto* p = static_cast<const qlx_rgb_to_xyz_params_t*>(ctx);
    const Src src(s);
    const Dst dst(d);
    const float* dec = p->rgb_decode;
    for (int32_t i = 0; i < n; ++i) {
        int32_t c[3], o[3];
        rgb_codes<R>(src, i, 65535.0f, c);
        linear_to_xyz_flt<R>(p, dec[c[0]], dec[c[1]], dec[c[2]], kTop<Dst>, o);
        dst.store(i, o[0], o[1], o[2], px::kNoAlpha);
    }
}

template <class Src, class Dst, class R>
void rgb_to_xyz_fix(uint8_t* const* d, uint8_t* const* s, int32_t n, const void* ctx) {
    const auto* p = static_cast<const qlx_rgb_to_xyz_params_t*>(ctx);
    const Src src(s);
    const Dst dst(d);
    const uint16_t* dec = p->rgb_decode16;
    for (int32_t i = 0; i < n; ++i) {
        int32_t c[3], o[3];
        rgb_codes<R>(src, i, 255.0f, c);
        linear_to_xyz_fix(p, dec[c[0]], dec[c[1]], dec[c[2]], uint32_t(kTop<Dst>), o);
        dst.store(i, o[0], o[1], o[2], px::kNoAlpha);
    }
}

// ---- XYZ -> RGB (float only) ----

template <class Src, class Dst, class R>
void xyz_to_rgb_flt(uint8_t* const* d, uint8_t* const* s, int32_t n, const void* ctx) {
    const auto* p = static_cast<const qlx_xyz_to_rgb_params_t*>(ctx);
    const Src src(s);
    const Dst dst(d);
    for (int32_t i = 0; i < n; ++i) {
        int32_t x, y, z, a;
        src.load(i, x, y, z, a);
        float e[3];
        xyz_to_encoded<R>(p, x, y, z, e);
        if constexpr (kIsFloat<Dst>) {
            dst.store(i, e[0], e[1], e[2], 1.0f);
        } else {
            dst.store(i, round_clamped<R>(e[0], 0.0f, kTop<Dst>), round_clamped<R>(e[1], 0.0f, kTop<Dst>),
                      round_clamped<R>(e[2], 0.0f, kTop<Dst>), px::kNoAlpha);
        }
    }
}

// ---- XYZ -> YUV ----

// Float back end on normalised R', G', B': Y = rnd(M*y), U = rnd(o + M*u),
// V = rnd(o + M*v) with M = 255 for 8-bit targets, the record's luma and
// chroma maxima for wider ones, and o = 2^(d - 1); VUYA32F keeps y, u, v.
template <class Src, class Dst, class R>
void xyz_to_yuv_flt(uint8_t* const* d, uint8_t* const* s, int32_t n, const void* ctx) {
    const auto* p = static_cast<const qlx_xyz_to_yuv_params_t*>(ctx);
    const qlx_rgb_to_yuv_params_t& q = p->yuv;
    const Src src(s);
    const Dst dst(d);
    constexpr bool wide = kTop<Dst> > 255.0f;
    const float lo = float(q.clamp_min), luma_hi = float(q.luma_max), chroma_hi = float(q.chroma_max);
    const float my = wide ? luma_hi : 255.0f, mc = wide ? chroma_hi : 255.0f;
    const float o = wide ? float(q.chroma_offset) : 128.0f;
    for (int32_t i = 0; i < n; ++i) {
        int32_t x, yy, z, a;
        src.load(i, x, yy, z, a);
        float e[3];
        xyz_to_encoded<R>(&p->xyz, x, yy, z, e);
        const float y = (q.luma_weight_flt[1] * e[1] + q.luma_weight_flt[0] * e[0]) + q.luma_weight_flt[2] * e[2];
        const float u = (e[2] - y) * q.cb_scale_flt;
        const float v = (e[0] - y) * q.cr_scale_flt;
        if constexpr (kIsFloat<Dst>) {
            dst.store(i, clamp_f(y, 0.0f, 1.0f), clamp_f(u, -0.5f, 0.5f), clamp_f(v, -0.5f, 0.5f));
        } else {
            dst.store(i, round_clamped<R>(my * y, lo, luma_hi), round_clamped<R>(o + mc * u, lo, chroma_hi),
                      round_clamped<R>(o + mc * v, lo, chroma_hi), px::kNoAlpha);
        }
    }
}

// Fixed-point back end: R', G', B' (0 .. 255) rounded to codes, then the
// 8-bit fixed-point RGB to YUV class; VUYA32F gets the codes as floats.
template <class Src, class Dst, class R>
void xyz_to_yuv_fix(uint8_t* const* d, uint8_t* const* s, int32_t n, const void* ctx) {
    const auto* p = static_cast<const qlx_xyz_to_yuv_params_t*>(ctx);
    const Src src(s);
    const Dst dst(d);
    const matrix::rgb_yuv_fix8 back(&p->yuv);
    for (int32_t i = 0; i < n; ++i) {
        int32_t x, yy, z, a;
        src.load(i, x, yy, z, a);
        float e[3];
        xyz_to_encoded<R>(&p->xyz, x, yy, z, e);
        int32_t y, u, v;
        back(round_clamped<R>(e[0], 0.0f, 255.0f), round_clamped<R>(e[1], 0.0f, 255.0f),
             round_clamped<R>(e[2], 0.0f, 255.0f), y, u, v);
        if constexpr (kIsFloat<Dst>) {
            dst.store(i, clamp_f(float(y) / 255.0f, 0.0f, 1.0f), clamp_f(float(u) / 255.0f - 0.5f, -0.5f, 0.5f),
                      clamp_f(float(v) / 255.0f - 0.5f, -0.5f, 0.5f));
        } else {
            dst.store(i, y, u, v, px::kNoAlpha);
        }
    }
}

// ---- YUV -> XYZ ----

// Float: R = v*c0 + Y; G = (u*c1 + Y) + v*c2; B = u*c3 + Y on the centred
// chroma, scaled to a 16-bit decode index without forming an RGB code.
template <class Src, class Dst, class R>
void yuv_to_xyz_flt(uint8_t* const* d, uint8_t* const* s, int32_t n, const void* ctx) {
    const auto* p = static_cast<const qlx_yuv_to_xyz_params_t*>(ctx);
    const float* c = p->yuv.coef_flt;
    const Src src(s);
    const Dst dst(d);
    const float o = kIsFloat<Src> ? 0.0f : (kTop<Dst> > 255.0f ? p->yuv.chroma_offset : 128.0f);
    const float scale = p->scale16;
    for (int32_t i = 0; i < n; ++i) {
        float y, u, v;
        if constexpr (kIsFloat<Src>) {
            src.load(i, y, u, v);
        } else {
            int32_t yc, uc, vc, a;
            src.load(i, yc, uc, vc, a);
            y = float(yc);
            u = float(uc);
            v = float(vc);
        }
        u = u - o;
        v = v - o;
        const float rgb[3] = {v * c[0] + y, (u * c[1] + y) + v * c[2], u * c[3] + y};
        float l[3];
        for (int k = 0; k < 3; ++k) l[k] = p->xyz.rgb_decode[round_clamped<R>(rgb[k] * scale, 0.0f, 65535.0f)];
        int32_t out[3];
        linear_to_xyz_flt<R>(&p->xyz, l[0], l[1], l[2], kTop<Dst>, out);
        dst.store(i, out[0], out[1], out[2], px::kNoAlpha);
    }
}

// Fixed point (8-bit sources): the 8-bit YUV to RGB class to RGB codes
// (0 .. 255), then the 16-bit decode table and the fixed-point matrix.
template <class Src, class Dst, class R>
void yuv_to_xyz_fix(uint8_t* const* d, uint8_t* const* s, int32_t n, const void* ctx) {
    const auto* p = static_cast<const qlx_yuv_to_xyz_params_t*>(ctx);
    const Src src(s);
    const Dst dst(d);
    const matrix::yuv_rgb_fix8 front(&p->yuv);
    for (int32_t i = 0; i < n; ++i) {
        int32_t yc, uc, vc;
        if constexpr (kIsFloat<Src>) {
            float y, u, v;
            src.load(i, y, u, v);
            yc = round_clamped<R>(y * 255.0f, 0.0f, 255.0f);
            uc = round_clamped<R>(u * 255.0f + 128.0f, 0.0f, 255.0f);
            vc = round_clamped<R>(v * 255.0f + 128.0f, 0.0f, 255.0f);
        } else {
            int32_t a;
            src.load(i, yc, uc, vc, a);
        }
        int32_t r, g, b;
        front(yc, uc, vc, r, g, b);
        // The record limits the codes to 0 .. 255; the table has no more.
        r = matrix::clamp_i(r, 0, 255);
        g = matrix::clamp_i(g, 0, 255);
        b = matrix::clamp_i(b, 0, 255);
        const uint16_t* dec = p->xyz.rgb_decode16;
        int32_t out[3];
        linear_to_xyz_fix(&p->xyz, dec[r], dec[g], dec[b], 255u, out);
        dst.store(i, out[0], out[1], out[2], px::kNoAlpha);
    }
}

// ---- repacking (no record) ----

// XYZ8 <-> PLXYZ8 bytes, XYZ12 <-> PLXYZ12 words, copied unchanged.
template <int Bytes>
void unpack_xyz(uint8_t* const* d, uint8_t* const* s, int32_t n, const void*) {
    const uint8_t* src = s[0];
    for (int32_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) std::memcpy(d[k] + Bytes * i, src + Bytes * (3 * i + k), Bytes);
}
template <int Bytes>
void pack_xyz(uint8_t* const* d, uint8_t* const* s, int32_t n, const void*) {
    uint8_t* dst = d[0];
    for (int32_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) std::memcpy(dst + Bytes * (3 * i + k), s[k] + Bytes * i, Bytes);
}

}  // namespace qlx::xyz
