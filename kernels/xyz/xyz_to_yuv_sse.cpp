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

// Sources: the X, Y or Z code (k = 0, 1, 2) of pixel i.
struct src_xyz8 {
    static uint32_t code(const uint8_t* const* s, int32_t i, int k) { return s[0][3 * i + k]; }
};
struct src_plxyz8 {
    static uint32_t code(const uint8_t* const* s, int32_t i, int k) { return s[k][i]; }
};
struct src_plxyznn {
    static uint32_t code(const uint8_t* const* s, int32_t i, int k) {
        return uint32_t(s[k][2 * i]) | uint32_t(s[k][2 * i + 1]) << 8;
    }
};

// The front end on 4G pixels from i0: the RGB encode-table values R', G',
// B' in e[0..2].  Each stage's table reads are all issued before the next
// stage needs them, so the reads of the pixels overlap.
template <class Src, int G>
struct front_end {
    vecf m[9];
    const float* dec;
    const float* enc;
    explicit front_end(const qlx_xyz_to_rgb_simd_t& b) : dec(b.xyz_decode), enc(b.rgb_encode) {
        for (int k = 0; k < 9; ++k) m[k] = _mm_loadu_ps(b.matrix[k].f32);
    }
    void operator()(const uint8_t* const* s, int32_t i0, float e[3][4 * G]) const {
        const vecf zero = _mm_setzero_ps(), last = setf(65535.0f);
        alignas(16) float lin[3][4 * G];
        alignas(16) int32_t idx[3][4 * G];
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 4 * G; ++j) lin[k][j] = dec[Src::code(s, i0 + j, k)];
        for (int g = 0; g < 4 * G; g += 4) {
            const vecf lx = _mm_load_ps(lin[0] + g), ly = _mm_load_ps(lin[1] + g), lz = _mm_load_ps(lin[2] + g);
            for (int k = 0; k < 3; ++k)
                _mm_store_si128(reinterpret_cast<vec*>(idx[k] + g), round_clamped(dot3(m + 3 * k, lx, ly, lz), zero, last));
        }
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 4 * G; ++j) e[k][j] = enc[idx[k][j]];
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
struct flt_back_end {
    vecf kr, kg, kb, cr, cb, lo, luma_hi, chroma_hi, my, mc, o;
    explicit flt_back_end(const qlx_rgb_to_yuv_simd_flt_t& q)
        : kr(_mm_loadu_ps(q.luma_weight_r.f32)),
          kg(_mm_loadu_ps(q.luma_weight_g.f32)),
          kb(_mm_loadu_ps(q.luma_weight_b.f32)),
          cr(_mm_loadu_ps(q.cr_scale.f32)),
          cb(_mm_loadu_ps(q.cb_scale.f32)) {
        constexpr bool wide = D == dst_kind::w4nn;
        const float lo_s = wide ? float(q.clamp_min.u16[0]) : float(q.clamp_min.u8[0]);
        const float luma_hi_s = wide ? float(q.luma_max.u16[0]) : float(q.luma_max.u8[0]);
        const float chroma_hi_s = wide ? float(q.chroma_max.u16[0]) : float(q.chroma_max.u8[0]);
        lo = setf(lo_s);
        luma_hi = setf(luma_hi_s);
        chroma_hi = setf(chroma_hi_s);
        my = setf(wide ? luma_hi_s : 255.0f);
        mc = setf(wide ? chroma_hi_s : 255.0f);
        o = setf(wide ? float(q.chroma_offset.i32[0]) : 128.0f);
    }
    // Pixels i .. i + 3 from their R', G', B'.
    void operator()(uint8_t* const* d, int32_t i, vecf r, vecf g, vecf b) const {
        const vecf y = addf(addf(mulf(kg, g), mulf(kr, r)), mulf(kb, b));
        const vecf u = mulf(subf(b, y), cb);
        const vecf v = mulf(subf(r, y), cr);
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
};

// Sixteen pixels at a time while they last, then four.
template <class Src, dst_kind D, bool NT, int G>
void flt_groups(const front_end<Src, G>& front, const flt_back_end<Src, D, NT>& back, uint8_t* const* d,
                const uint8_t* const* s, int32_t i0) {
    alignas(16) float e[3][4 * G];
    front(s, i0, e);
    for (int g = 0; g < 4 * G; g += 4) back(d, i0 + g, _mm_load_ps(e[0] + g), _mm_load_ps(e[1] + g), _mm_load_ps(e[2] + g));
}
template <class Src, dst_kind D, bool NT>
void xyz_to_yuv_flt(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* ctx) {
    const auto* b = static_cast<const qlx_xyz_to_yuv_simd_flt_t*>(ctx);
    const front_end<Src, 4> sixteen(b->xyz);
    const front_end<Src, 1> four(b->xyz);
    const flt_back_end<Src, D, NT> back(b->yuv);
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) flt_groups(sixteen, back, d, s, i);
    for (; i < n; i += 4) flt_groups(four, back, d, s, i);
}

// Fixed-point back end: R', G', B' (0 .. 255) rounded to codes, the 8-bit
// fixed-point RGB to YUV class; VUYA32F gets the codes divided by 255.
template <class Src, dst_kind D, bool NT>
void xyz_to_yuv_fix(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* ctx) {
    const auto* b = static_cast<const qlx_xyz_to_yuv_simd_fix_t*>(ctx);
    const front_end<Src, 4> front(b->xyz);
    const rgb_yuv_fix8 back(b->yuv);
    const vecf zero = _mm_setzero_ps(), top = setf(255.0f);
    alignas(16) float e[3][16];
    for (int32_t base = 0; base < n; base += 16) {
        front(s, base, e);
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
