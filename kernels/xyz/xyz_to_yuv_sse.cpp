// SSE pairs of the XYZ -> YUV 4:4:4 kernels: the float front end (decode
// table, matrix, RGB encode table; scalar table reads) on four pixels per
// register, then the float back end on four pixels (step 4) or the 8-bit
// fixed-point class on sixteen (step 16).  Every float becomes an integer
// after a float clamp, rounding to nearest with ties to even: the results
// are those of the portable kernels instantiated with that rounding.  The
// non-temporal members stream their full 16-byte stores (all of them land
// on 16-byte boundaries of a 32-byte aligned row); the 4- and 8-byte stores
// of the float planar targets stay ordinary.
#include <type_traits>

#include "kernels/matrix/matrix_common.h"
#include "kernels/xyz/xyz_kernels.h"
#include "kernels/xyz/xyz_sse.h"

namespace qlx::sse {
namespace {

using namespace xyz_sse;

namespace xyz_to_yuv_detail {
// The decode-table values of sixteen pixels from their codes.
template <class Codes>
void decode(const float* dec, Codes code, float lin[3][16]) {
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 16; ++j) lin[k][j] = dec[code(k, j)];
}
}  // namespace xyz_to_yuv_detail

// Sources: the X, Y, Z codes of pixels i .. i + 3 in 32-bit lanes, or the
// decode values of sixteen pixels.
struct src_xyz8 {
    static void decode_step(const uint8_t* const* s, int32_t i, const float* dec, float lin[3][16]) {
        xyz_to_yuv_detail::decode(dec, [&](int k, int j) { return s[0][3 * (i + j) + k]; }, lin);
    }
    static void load(const uint8_t* const* s, int32_t i, vec& x, vec& y, vec& z) {
        const vec l = expand12(load12(s[0] + 3 * i));
        const vec ff = set32(0xFF);
        x = _mm_and_si128(l, ff);
        y = _mm_and_si128(_mm_srli_epi32(l, 8), ff);
        z = _mm_srli_epi32(l, 16);
    }
};

struct src_plxyz8 {
    static void decode_step(const uint8_t* const* s, int32_t i, const float* dec, float lin[3][16]) {
        xyz_to_yuv_detail::decode(dec, [&](int k, int j) { return s[k][i + j]; }, lin);
    }
    static void load(const uint8_t* const* s, int32_t i, vec& x, vec& y, vec& z) {
        x = widen_u8_32(load4(s[0] + i));
        y = widen_u8_32(load4(s[1] + i));
        z = widen_u8_32(load4(s[2] + i));
    }
};
struct src_plxyznn {
    static void load(const uint8_t* const* s, int32_t i, vec& x, vec& y, vec& z) {
        x = widen_u16_32(load8(s[0] + 2 * i));
        y = widen_u16_32(load8(s[1] + 2 * i));
        z = widen_u16_32(load8(s[2] + 2 * i));
    }
};

enum class dst_kind { yv24, vuya, ayuv, vuya32f, w4nn };

// Four pixels of V, U, Y and alpha 1.0 as four 16-byte VUYA32F pixels.
template <bool NT>
void put_vuya32f(uint8_t* p, vecf y, vecf u, vecf v) {
    vecf a = v, b = u, c = y, one = setf(1.0f);
    _MM_TRANSPOSE4_PS(a, b, c, one);
    store<NT>::put(p, a);
    store<NT>::put(p + 16, b);
    store<NT>::put(p + 32, c);
    store<NT>::put(p + 48, one);
}

// Four pixels of 8-bit codes to VUYA or AYUV, alpha 255.
template <dst_kind D, bool NT>
void put_packed(uint8_t* p, vec y, vec u, vec v) {
    vec w;
    if constexpr (D == dst_kind::vuya)
        w = _mm_or_si128(_mm_or_si128(v, _mm_slli_epi32(u, 8)), _mm_slli_epi32(y, 16));
    else
        w = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(y, 8), _mm_slli_epi32(u, 16)), _mm_slli_epi32(v, 24));
    store<NT>::put(p, _mm_or_si128(w, set32(D == dst_kind::vuya ? int32_t(0xFF000000u) : 0xFF)));
}

// Float back end on normalised R', G', B': Y = rnd(M*y), U = rnd(o + M*u),
// V alike (M = 255 and o = 128 for 8-bit targets; the luma and chroma
// maxima and 2^(d - 1) for W4nn); VUYA32F keeps y, u, v.
template <class Src, dst_kind D, bool NT>
void xyz_to_yuv_flt(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* ctx) {
    const auto* b = static_cast<const qlx_xyz_to_yuv_simd_flt_t*>(ctx);
    const qlx_rgb_to_yuv_simd_flt_t& q = b->yuv;
    const xyz_front front(b->xyz);
    const vecf kr = _mm_loadu_ps(q.luma_weight_r.f32), kg = _mm_loadu_ps(q.luma_weight_g.f32);
    const vecf kb = _mm_loadu_ps(q.luma_weight_b.f32);
    const vecf cr = _mm_loadu_ps(q.cr_scale.f32), cb = _mm_loadu_ps(q.cb_scale.f32);
    constexpr bool wide = D == dst_kind::w4nn;
    const float lo_s = wide ? float(q.clamp_min.u16[0]) : float(q.clamp_min.u8[0]);
    const float luma_hi_s = wide ? float(q.luma_max.u16[0]) : float(q.luma_max.u8[0]);
    const float chroma_hi_s = wide ? float(q.chroma_max.u16[0]) : float(q.chroma_max.u8[0]);
    const vecf lo = setf(lo_s), luma_hi = setf(luma_hi_s), chroma_hi = setf(chroma_hi_s);
    const vecf my = setf(wide ? luma_hi_s : 255.0f), mc = setf(wide ? chroma_hi_s : 255.0f);
    const vecf o = setf(wide ? float(q.chroma_offset.i32[0]) : 128.0f);
    for (int32_t i = 0; i < n; i += 4) {
        vec x, yy, z;
        Src::load(s, i, x, yy, z);
        vecf e[3];
        front(x, yy, z, e);
        const vecf y = addf(addf(mulf(kg, e[1]), mulf(kr, e[0])), mulf(kb, e[2]));
        const vecf u = mulf(subf(e[2], y), cb);
        const vecf v = mulf(subf(e[0], y), cr);
        if constexpr (D == dst_kind::vuya32f) {
            const vecf half = setf(0.5f), mhalf = setf(-0.5f);
            put_vuya32f<NT>(d[0] + 16 * i, clamp(y, _mm_setzero_ps(), setf(1.0f)), clamp(u, mhalf, half),
                            clamp(v, mhalf, half));
        } else {
            const vec Y = round_clamped(mulf(my, y), lo, luma_hi);
            const vec U = round_clamped(addf(o, mulf(mc, u)), lo, chroma_hi);
            const vec V = round_clamped(addf(o, mulf(mc, v)), lo, chroma_hi);
            if constexpr (D == dst_kind::yv24) {
                store4(d[0] + i, bytes4(Y));
                store4(d[1] + i, bytes4(V));
                store4(d[2] + i, bytes4(U));
            } else if constexpr (D == dst_kind::w4nn) {
                store8(d[0] + 2 * i, packus32(Y, Y));
                store8(d[1] + 2 * i, packus32(V, V));
                store8(d[2] + 2 * i, packus32(U, U));
            } else {
                put_packed<D, NT>(d[0] + 4 * i, Y, U, V);
            }
        }
    }
}

// Fixed-point back end: R', G', B' (0 .. 255) rounded to codes, the 8-bit
// fixed-point RGB to YUV class; VUYA32F gets the codes divided by 255.
template <class Src, dst_kind D, bool NT>
void xyz_to_yuv_fix(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* ctx) {
    const auto* b = static_cast<const qlx_xyz_to_yuv_simd_fix_t*>(ctx);
    const rgb_yuv_fix8 back(b->yuv);
    vecf m[9];
    for (int k = 0; k < 9; ++k) m[k] = _mm_loadu_ps(b->xyz.matrix[k].f32);
    const float* dec = b->xyz.xyz_decode;
    const float* enc = b->xyz.rgb_encode;
    const vecf zero = _mm_setzero_ps(), top = setf(255.0f), last = setf(65535.0f);
    alignas(16) float lin[3][16], e[3][16];
    alignas(16) int32_t idx[3][16];
    for (int32_t base = 0; base < n; base += 16) {
        Src::decode_step(s, base, dec, lin);
        for (int g = 0; g < 16; g += 4) {
            const vecf lx = _mm_load_ps(lin[0] + g), ly = _mm_load_ps(lin[1] + g), lz = _mm_load_ps(lin[2] + g);
            for (int k = 0; k < 3; ++k)
                _mm_store_si128(reinterpret_cast<vec*>(idx[k] + g),
                                round_clamped(dot3(m + 3 * k, lx, ly, lz), zero, last));
        }
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 16; ++j) e[k][j] = enc[idx[k][j]];
        vec Y[4], U[4], V[4];
        for (int g = 0; g < 4; ++g) {
            const int32_t i = base + 4 * g;
            back(round_clamped(_mm_load_ps(e[0] + 4 * g), zero, top), round_clamped(_mm_load_ps(e[1] + 4 * g), zero, top),
                 round_clamped(_mm_load_ps(e[2] + 4 * g), zero, top), Y[g], U[g], V[g]);
            if constexpr (D == dst_kind::vuya32f) {
                const vecf half = setf(0.5f), mhalf = setf(-0.5f);
                put_vuya32f<NT>(d[0] + 16 * i, clamp(divf(to_float(Y[g]), top), zero, setf(1.0f)),
                                clamp(subf(divf(to_float(U[g]), top), half), mhalf, half),
                                clamp(subf(divf(to_float(V[g]), top), half), mhalf, half));
            } else if constexpr (D == dst_kind::vuya || D == dst_kind::ayuv) {
                put_packed<D, NT>(d[0] + 4 * i, Y[g], U[g], V[g]);
            }
        }
        if constexpr (D == dst_kind::yv24) {
            store<NT>::put(d[0] + base, bytes16(Y));
            store<NT>::put(d[1] + base, bytes16(V));
            store<NT>::put(d[2] + base, bytes16(U));
        }
    }
}

}  // namespace

// The row-kernel shapes around the row templates.
#define QLX_XYZ_YUV_MEMBER(shape, name, variant, Src, D, NT) \
    QLX_MATRIX_KERNEL_##shape(name, xyz_to_yuv_##variant<Src, dst_kind::D, NT>)
#define QLX_XYZ_YUV_PAIR(shape, name, variant, Src, D)                 \
    QLX_XYZ_YUV_MEMBER(shape, name##_##variant##_sse, variant, Src, D, false) \
    QLX_XYZ_YUV_MEMBER(shape, name##_##variant##_sse_nt, variant, Src, D, true)
#define QLX_XYZ_YUV_PAIRS(shape, name, Src, D) \
    QLX_XYZ_YUV_PAIR(shape, name, fix, Src, D) QLX_XYZ_YUV_PAIR(shape, name, flt, Src, D)

QLX_XYZ_YUV_PAIRS(1_3, qlx_yuv444_xyz8_to_yv24, src_xyz8, yv24)
QLX_XYZ_YUV_PAIRS(3_3, qlx_yuv444_plxyz8_to_yv24, src_plxyz8, yv24)
QLX_XYZ_YUV_PAIRS(3_1, qlx_yuv444_plxyz8_to_vuya, src_plxyz8, vuya)
QLX_XYZ_YUV_PAIRS(3_1, qlx_yuv444_plxyz8_to_ayuv, src_plxyz8, ayuv)
QLX_XYZ_YUV_PAIRS(3_1, qlx_yuv444_plxyz8_to_vuya32f, src_plxyz8, vuya32f)
QLX_XYZ_YUV_PAIR(3_3, qlx_yuv444_plxyznn_to_w4nn, flt, src_plxyznn, w4nn)

#undef QLX_XYZ_YUV_PAIRS
#undef QLX_XYZ_YUV_PAIR
#undef QLX_XYZ_YUV_MEMBER

}  // namespace qlx::sse
