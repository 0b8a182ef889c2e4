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
#include "kernels/matrix/matrix_common.h"
#include "kernels/xyz/xyz_kernels.h"
#include "kernels/matrix/matrix_sse.h"
#include "kernels/xyz/xyz_sse.h"

namespace qlx::sse {
namespace {

using namespace xyz_sse;

// Integer sources: Y, U, V codes of pixels i .. i + 3 in 32-bit lanes.
template <int YShift, int UShift, int VShift>
struct src_packed8 {
    static constexpr bool is_float = false;
    // Sixteen pixels: Y, U, V bytes.
    static void load_step(const uint8_t* const* s, int32_t i, vec yuv[3]) {
        vec bytes[4];
        matrix_sse::transpose_in(s[0] + 4 * i, bytes);
        yuv[0] = bytes[YShift / 8];
        yuv[1] = bytes[UShift / 8];
        yuv[2] = bytes[VShift / 8];
    }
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
    static void load_step(const uint8_t* const* s, int32_t i, vec yuv[3]) {
        yuv[0] = load16(s[0] + i);
        yuv[1] = load16(s[2] + i);
        yuv[2] = load16(s[1] + i);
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
    // Sixteen pixels as 8-bit codes: Y * 255, U * 255 + 128, V alike,
    // clamped to 0 .. 255 in float and rounded.
    static void load_step(const uint8_t* const* s, int32_t i, vec yuv[3]) {
        const vecf zero = _mm_setzero_ps(), top = setf(255.0f), k128 = setf(128.0f);
        vec q[3][4];
        for (int g = 0; g < 4; ++g) {
            vecf y, u, v;
            load(s, i + 4 * g, y, u, v);
            q[0][g] = round_clamped(mulf(y, top), zero, top);
            q[1][g] = round_clamped(addf(mulf(u, top), k128), zero, top);
            q[2][g] = round_clamped(addf(mulf(v, top), k128), zero, top);
        }
        for (int c = 0; c < 3; ++c) yuv[c] = bytes16(q[c]);
    }
};

enum class dst_kind { xyz8, plxyz8, plxyznn };

// Four pixels of codes 0 .. 255 as twelve XYZ8 bytes (bytes 12..15 zero).
inline vec xyz8_bytes(vec x, vec y, vec z) {
    return compact12(_mm_or_si128(_mm_or_si128(x, _mm_slli_epi32(y, 8)), _mm_slli_epi32(z, 16)));
}

// Float, G groups of four pixels at a time: every table read of a stage
// is issued before the next stage needs it, so the reads of several
// pixels overlap.
template <class Src, dst_kind D, int G>
struct yuv_to_xyz_flt_groups {
    vecf c0, c1, c2, c3, o, scale, top;
    vecf m[9];
    const float* dec;
    const float* enc;
    explicit yuv_to_xyz_flt_groups(const qlx_yuv_to_xyz_simd_flt_t* b)
        : c0(_mm_loadu_ps(b->yuv.coef_flt[0].f32)),
          c1(_mm_loadu_ps(b->yuv.coef_flt[2].f32)),
          c2(_mm_loadu_ps(b->yuv.coef_flt[3].f32)),
          c3(_mm_loadu_ps(b->yuv.coef_flt[4].f32)),
          o(Src::is_float ? _mm_setzero_ps()
                          : (D == dst_kind::plxyznn ? _mm_loadu_ps(b->yuv.chroma_offset.f32) : setf(128.0f))),
          scale(_mm_loadu_ps(b->scale16.f32)),
          top(setf(D == dst_kind::plxyznn ? 65535.0f : 255.0f)),
          dec(b->xyz.rgb_decode),
          enc(b->xyz.xyz_encode) {
        for (int k = 0; k < 9; ++k) m[k] = _mm_loadu_ps(b->xyz.matrix[k].f32);
    }
    void operator()(uint8_t* const* d, const uint8_t* const* s, int32_t i0) const {
        const vecf zero = _mm_setzero_ps(), last16 = setf(65535.0f), last = setf(float(QLX_XYZ_LUT_ENTRIES - 1));
        alignas(16) int32_t idx[3][4 * G];
        alignas(16) float val[3][4 * G];
        for (int g = 0; g < G; ++g) {
            vecf y, u, v;
            if constexpr (Src::is_float) {
                Src::load(s, i0 + 4 * g, y, u, v);
            } else {
                vec yc, uc, vc;
                Src::load(s, i0 + 4 * g, yc, uc, vc);
                y = to_float(yc);
                u = to_float(uc);
                v = to_float(vc);
            }
            u = subf(u, o);
            v = subf(v, o);
            const vecf rgb[3] = {addf(mulf(v, c0), y), addf(addf(mulf(u, c1), y), mulf(v, c2)), addf(mulf(u, c3), y)};
            for (int k = 0; k < 3; ++k)
                _mm_store_si128(reinterpret_cast<vec*>(idx[k] + 4 * g), round_clamped(mulf(rgb[k], scale), zero, last16));
        }
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 4 * G; ++j) val[k][j] = dec[idx[k][j]];
        for (int g = 0; g < G; ++g) {
            const vecf lr = _mm_load_ps(val[0] + 4 * g), lg = _mm_load_ps(val[1] + 4 * g), lb = _mm_load_ps(val[2] + 4 * g);
            for (int k = 0; k < 3; ++k)
                _mm_store_si128(reinterpret_cast<vec*>(idx[k] + 4 * g), round_clamped(dot3(m + 3 * k, lr, lg, lb), zero, last));
        }
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 4 * G; ++j) val[k][j] = enc[idx[k][j]];
        for (int g = 0; g < G; ++g) {
            const int32_t i = i0 + 4 * g;
            vec out[3];
            for (int k = 0; k < 3; ++k) out[k] = round_clamped(_mm_load_ps(val[k] + 4 * g), zero, top);
            if constexpr (D == dst_kind::xyz8) {
                store12(d[0] + 3 * i, xyz8_bytes(out[0], out[1], out[2]));
            } else if constexpr (D == dst_kind::plxyz8) {
                for (int k = 0; k < 3; ++k) store4(d[k] + i, bytes4(out[k]));
            } else {
                for (int k = 0; k < 3; ++k) store8(d[k] + 2 * i, packus32(out[k], out[k]));
            }
        }
    }
};

// NT is not used: the stores are narrower than a register.
template <class Src, dst_kind D, bool NT>
void yuv_to_xyz_flt(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* ctx) {
    const auto* b = static_cast<const qlx_yuv_to_xyz_simd_flt_t*>(ctx);
    const yuv_to_xyz_flt_groups<Src, D, 4> sixteen(b);
    const yuv_to_xyz_flt_groups<Src, D, 1> four(b);
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) sixteen(d, s, i);
    for (; i < n; i += 4) four(d, s, i);
}

// Fixed point, sixteen pixels per step: Y, U, V bytes to R, G, B bytes,
// the decode table read by code, the matrix in 16-bit lanes, the encode
// table read by index, the codes limited to 255.
template <class Src, dst_kind D, bool NT>
void yuv_to_xyz_fix(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* ctx) {
    const auto* b = static_cast<const qlx_yuv_to_xyz_simd_fix_t*>(ctx);
    const yuv_rgb_fix16 front(b->yuv);
    const matrix_fix16 mat(b->xyz);
    const uint16_t* dec = b->xyz.rgb_decode16;
    const uint16_t* enc = b->xyz.xyz_encode16;
    const vec top = set16(255);
    alignas(16) uint8_t code[3][16];
    alignas(16) uint16_t lin[3][16], idx[3][16], val[3][16];
    for (int32_t base = 0; base < n; base += 16) {
        vec yuv[3];
        Src::load_step(s, base, yuv);
        vec rgb[3];
        front(yuv[0], yuv[1], yuv[2], rgb);
        for (int c = 0; c < 3; ++c) _mm_store_si128(reinterpret_cast<vec*>(code[c]), rgb[c]);
        for (int c = 0; c < 3; ++c)
            for (int j = 0; j < 16; ++j) lin[c][j] = dec[code[c][j]];
        for (int h = 0; h < 16; h += 8) {
            const vec lr = load16(lin[0] + h), lg = load16(lin[1] + h), lb = load16(lin[2] + h);
            for (int k = 0; k < 3; ++k) _mm_store_si128(reinterpret_cast<vec*>(idx[k] + h), mat.row(k, lr, lg, lb));
        }
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 16; ++j) val[k][j] = enc[idx[k][j]];
        vec out[3];
        for (int k = 0; k < 3; ++k) out[k] = packus16(min_u16(load16(val[k]), top), min_u16(load16(val[k] + 8), top));
        if constexpr (D == dst_kind::xyz8) {
            interleave3<NT>(d[0] + 3 * base, out);
        } else {
            for (int k = 0; k < 3; ++k) store<NT>::put(d[k] + base, out[k]);
        }
    }
}

}  // namespace

// The row-kernel shapes around the row templates.
#define QLX_YUV_XYZ_MEMBER(shape, name, variant, Src, D, NT) \
    QLX_MATRIX_KERNEL_##shape(name, yuv_to_xyz_##variant<Src, dst_kind::D, NT>)
#define QLX_YUV_XYZ_PAIR(shape, name, variant, Src, D, NT)               \
    QLX_YUV_XYZ_MEMBER(shape, name##_##variant##_sse, variant, Src, D, false) \
    QLX_YUV_XYZ_MEMBER(shape, name##_##variant##_sse_nt, variant, Src, D, NT)
#define QLX_YUV_XYZ_PAIRS(shape, name, Src, D) \
    QLX_YUV_XYZ_PAIR(shape, name, fix, Src, D, true) QLX_YUV_XYZ_PAIR(shape, name, flt, Src, D, false)

QLX_YUV_XYZ_PAIRS(1_1, qlx_xyz_vuya_to_xyz8, src_vuya, xyz8)
QLX_YUV_XYZ_PAIRS(3_1, qlx_xyz_yv24_to_xyz8, src_planar<1>, xyz8)
QLX_YUV_XYZ_PAIRS(1_3, qlx_xyz_vuya_to_plxyz8, src_vuya, plxyz8)
QLX_YUV_XYZ_PAIRS(1_3, qlx_xyz_ayuv_to_plxyz8, src_ayuv, plxyz8)
QLX_YUV_XYZ_PAIRS(1_3, qlx_xyz_vuya32f_to_plxyz8, src_vuya32f, plxyz8)
QLX_YUV_XYZ_PAIRS(3_3, qlx_xyz_yv24_to_plxyz8, src_planar<1>, plxyz8)
QLX_YUV_XYZ_PAIR(3_3, qlx_xyz_w4nn_to_plxyznn, flt, src_planar<2>, plxyznn, false)

#undef QLX_YUV_XYZ_PAIRS
#undef QLX_YUV_XYZ_PAIR
#undef QLX_YUV_XYZ_MEMBER

}  // namespace qlx::sse
