// SSE pairs of the YUV 4:4:4 -> XYZ kernels.  Float (step 4): the centred
// chroma through the YUV to RGB coefficients to a 16-bit decode index, the
// RGB to XYZ matrix and the encode table, every conversion after a float
// clamp and rounding to nearest with ties to even (the portable kernels
// instantiated with that rounding give the same bytes).  Fixed point (step
// 16, 8-bit sources): the 8-bit fixed-point YUV to RGB class, the 16-bit
// decode table and the fixed-point matrix, integer for integer the portable
// arithmetic.  Table reads are scalar.  The non-temporal members stream the
// 16-byte stores of the fixed-point kernels; the float kernels store 4, 8
// or 12 bytes per step, so both members of a float pair are the same code.
#include "kernels/xyz/xyz_kernels.h"
#include "kernels/xyz/xyz_sse.h"

namespace qlx::sse {
namespace {

using namespace xyz_sse;

// Integer sources: Y, U, V codes of pixels i .. i + 3 in 32-bit lanes.
template <int YShift, int UShift, int VShift>
struct src_packed8 {
    static constexpr bool is_float = false;
    static void load(const uint8_t* const* s, int32_t i, vec& y, vec& u, vec& v) {
        const vec w = load16(s[0] + 4 * i), ff = set32(0xFF);
        y = _mm_and_si128(_mm_srli_epi32(w, YShift), ff);
        u = _mm_and_si128(_mm_srli_epi32(w, UShift), ff);
        v = _mm_and_si128(_mm_srli_epi32(w, VShift), ff);
    }
};
using src_vuya = src_packed8<16, 8, 0>;
using src_ayuv = src_packed8<8, 16, 24>;
template <int Bytes>
struct src_planar {
    static constexpr bool is_float = false;
    static vec get(const uint8_t* row, int32_t i) {
        if constexpr (Bytes == 1)
            return widen_u8_32(load4(row + i));
        else
            return widen_u16_32(load8(row + 2 * i));
    }
    // Planes Y, V, U.
    static void load(const uint8_t* const* s, int32_t i, vec& y, vec& u, vec& v) {
        y = get(s[0], i);
        v = get(s[1], i);
        u = get(s[2], i);
    }
};
// VUYA32F: four floats V, U, Y, A per pixel (A not read).
struct src_vuya32f {
    static constexpr bool is_float = true;
    static void load(const uint8_t* const* s, int32_t i, vecf& y, vecf& u, vecf& v) {
        const uint8_t* p = s[0] + 16 * i;
        vecf a = loadf(p), b = loadf(p + 16), c = loadf(p + 32), d = loadf(p + 48);
        _MM_TRANSPOSE4_PS(a, b, c, d);
        v = a;
        u = b;
        y = c;
    }
};

enum class dst_kind { xyz8, plxyz8, plxyznn };

// Four pixels of codes 0 .. 255 as twelve XYZ8 bytes (bytes 12..15 zero).
inline vec xyz8_bytes(vec x, vec y, vec z) {
    return compact12(_mm_or_si128(_mm_or_si128(x, _mm_slli_epi32(y, 8)), _mm_slli_epi32(z, 16)));
}

// NT is not used: the stores are narrower than a register.
template <class Src, dst_kind D, bool NT>
void yuv_to_xyz_flt(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* ctx) {
    const auto* b = static_cast<const qlx_yuv_to_xyz_simd_flt_t*>(ctx);
    const vecf c0 = _mm_loadu_ps(b->yuv.coef_flt[0].f32), c1 = _mm_loadu_ps(b->yuv.coef_flt[2].f32);
    const vecf c2 = _mm_loadu_ps(b->yuv.coef_flt[3].f32), c3 = _mm_loadu_ps(b->yuv.coef_flt[4].f32);
    const vecf o = Src::is_float ? _mm_setzero_ps()
                                 : (D == dst_kind::plxyznn ? _mm_loadu_ps(b->yuv.chroma_offset.f32) : setf(128.0f));
    const vecf scale = _mm_loadu_ps(b->scale16.f32);
    const vecf zero = _mm_setzero_ps(), last = setf(65535.0f);
    const vecf top = setf(D == dst_kind::plxyznn ? 65535.0f : 255.0f);
    const float* dec = b->xyz.rgb_decode;
    const linear_to_xyz_flt back(b->xyz);
    for (int32_t i = 0; i < n; i += 4) {
        vecf y, u, v;
        if constexpr (Src::is_float) {
            Src::load(s, i, y, u, v);
        } else {
            vec yc, uc, vc;
            Src::load(s, i, yc, uc, vc);
            y = to_float(yc);
            u = to_float(uc);
            v = to_float(vc);
        }
        u = subf(u, o);
        v = subf(v, o);
        const vecf r = addf(mulf(v, c0), y);
        const vecf g = addf(addf(mulf(u, c1), y), mulf(v, c2));
        const vecf bl = addf(mulf(u, c3), y);
        const vecf lr = fetch(dec, round_clamped(mulf(r, scale), zero, last));
        const vecf lg = fetch(dec, round_clamped(mulf(g, scale), zero, last));
        const vecf lb = fetch(dec, round_clamped(mulf(bl, scale), zero, last));
        vec out[3];
        back(lr, lg, lb, top, out);
        if constexpr (D == dst_kind::xyz8) {
            store12(d[0] + 3 * i, xyz8_bytes(out[0], out[1], out[2]));
        } else if constexpr (D == dst_kind::plxyz8) {
            for (int k = 0; k < 3; ++k) store4(d[k] + i, bytes4(out[k]));
        } else {
            for (int k = 0; k < 3; ++k) store8(d[k] + 2 * i, packus32(out[k], out[k]));
        }
    }
}

template <class Src, dst_kind D, bool NT>
void yuv_to_xyz_fix(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* ctx) {
    const auto* b = static_cast<const qlx_yuv_to_xyz_simd_fix_t*>(ctx);
    const yuv_rgb_fix8 front(b->yuv);
    const linear_to_xyz_fix back(b->xyz);
    const uint16_t* dec = b->xyz.rgb_decode16;
    const vecf zero = _mm_setzero_ps(), top = setf(255.0f), k255 = setf(255.0f), k128 = setf(128.0f);
    for (int32_t base = 0; base < n; base += 16) {
        vec X[4], Y[4], Z[4];
        for (int g = 0; g < 4; ++g) {
            const int32_t i = base + 4 * g;
            vec yc, uc, vc;
            if constexpr (Src::is_float) {
                vecf y, u, v;
                Src::load(s, i, y, u, v);
                yc = round_clamped(mulf(y, k255), zero, top);
                uc = round_clamped(addf(mulf(u, k255), k128), zero, top);
                vc = round_clamped(addf(mulf(v, k255), k128), zero, top);
            } else {
                Src::load(s, i, yc, uc, vc);
            }
            vec rgb[3];
            front(yc, uc, vc, rgb);
            vec out[3];
            back(fetch(dec, rgb[0]), fetch(dec, rgb[1]), fetch(dec, rgb[2]), out);
            X[g] = out[0];
            Y[g] = out[1];
            Z[g] = out[2];
        }
        if constexpr (D == dst_kind::xyz8) {
            vec c[4];
            for (int g = 0; g < 4; ++g) c[g] = xyz8_bytes(X[g], Y[g], Z[g]);
            uint8_t* p = d[0] + 3 * base;
            store<NT>::put(p, _mm_or_si128(c[0], _mm_slli_si128(c[1], 12)));
            store<NT>::put(p + 16, _mm_or_si128(_mm_srli_si128(c[1], 4), _mm_slli_si128(c[2], 8)));
            store<NT>::put(p + 32, _mm_or_si128(_mm_srli_si128(c[2], 8), _mm_slli_si128(c[3], 4)));
        } else {
            store<NT>::put(d[0] + base, bytes16(X));
            store<NT>::put(d[1] + base, bytes16(Y));
            store<NT>::put(d[2] + base, bytes16(Z));
        }
    }
}

}  // namespace

#define QLX_YUV_XYZ_11(name, variant, Src, D, NT)                                     \
    void name(uint8_t* d0, const uint8_t* s0, int32_t n, const void* p) {             \
        uint8_t* const dd[3] = {d0, nullptr, nullptr};                                 \
        const uint8_t* const ss[3] = {s0, nullptr, nullptr};                           \
        yuv_to_xyz_##variant<Src, dst_kind::D, NT>(dd, ss, n, p);                      \
    }
#define QLX_YUV_XYZ_13(name, variant, Src, D, NT)                                                  \
    void name(uint8_t* d0, uint8_t* d1, uint8_t* d2, const uint8_t* s0, int32_t n, const void* p) { \
        uint8_t* const dd[3] = {d0, d1, d2};                                                        \
        const uint8_t* const ss[3] = {s0, nullptr, nullptr};                                        \
        yuv_to_xyz_##variant<Src, dst_kind::D, NT>(dd, ss, n, p);                                   \
    }
#define QLX_YUV_XYZ_31(name, variant, Src, D, NT)                                                                 \
    void name(uint8_t* d0, const uint8_t* s0, const uint8_t* s1, const uint8_t* s2, int32_t n, const void* p) {   \
        uint8_t* const dd[3] = {d0, nullptr, nullptr};                                                             \
        const uint8_t* const ss[3] = {s0, s1, s2};                                                                 \
        yuv_to_xyz_##variant<Src, dst_kind::D, NT>(dd, ss, n, p);                                                  \
    }
#define QLX_YUV_XYZ_33(name, variant, Src, D, NT)                                                             \
    void name(uint8_t* d0, uint8_t* d1, uint8_t* d2, const uint8_t* s0, const uint8_t* s1, const uint8_t* s2, \
              int32_t n, const void* p) {                                                                      \
        uint8_t* const dd[3] = {d0, d1, d2};                                                                   \
        const uint8_t* const ss[3] = {s0, s1, s2};                                                             \
        yuv_to_xyz_##variant<Src, dst_kind::D, NT>(dd, ss, n, p);                                              \
    }
// Plain and non-temporal member; the float members are one instantiation.
#define QLX_YUV_XYZ_PAIR(shape, name, variant, Src, D, NT)               \
    QLX_YUV_XYZ_##shape(name##_##variant##_sse, variant, Src, D, false) \
    QLX_YUV_XYZ_##shape(name##_##variant##_sse_nt, variant, Src, D, NT)
#define QLX_YUV_XYZ_PAIRS(shape, name, Src, D) \
    QLX_YUV_XYZ_PAIR(shape, name, fix, Src, D, true) QLX_YUV_XYZ_PAIR(shape, name, flt, Src, D, false)

QLX_YUV_XYZ_PAIRS(11, qlx_xyz_vuya_to_xyz8, src_vuya, xyz8)
QLX_YUV_XYZ_PAIRS(31, qlx_xyz_yv24_to_xyz8, src_planar<1>, xyz8)
QLX_YUV_XYZ_PAIRS(13, qlx_xyz_vuya_to_plxyz8, src_vuya, plxyz8)
QLX_YUV_XYZ_PAIRS(13, qlx_xyz_ayuv_to_plxyz8, src_ayuv, plxyz8)
QLX_YUV_XYZ_PAIRS(13, qlx_xyz_vuya32f_to_plxyz8, src_vuya32f, plxyz8)
QLX_YUV_XYZ_PAIRS(33, qlx_xyz_yv24_to_plxyz8, src_planar<1>, plxyz8)
QLX_YUV_XYZ_PAIR(33, qlx_xyz_w4nn_to_plxyznn, flt, src_planar<2>, plxyznn, false)

#undef QLX_YUV_XYZ_PAIRS
#undef QLX_YUV_XYZ_PAIR
#undef QLX_YUV_XYZ_11
#undef QLX_YUV_XYZ_13
#undef QLX_YUV_XYZ_31
#undef QLX_YUV_XYZ_33

}  // namespace qlx::sse
