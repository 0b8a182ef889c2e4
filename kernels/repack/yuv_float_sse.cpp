/*
 * Converts between VUYA32F and planar integer YUV with SSE, 16 pixels per iteration for one-byte
 * samples and 8 for two-byte ones. from_float transposes pixels into component registers, scales
 * them through scaler and packs the codes down; to_float widens the codes, runs them through
 * normaliser and transposes back into pixels. Both take the maximum code from the record through
 * block_max. Iterations are always whole, so buffers must have room up to the next multiple of the
 * step.
 */
#include "kernels/repack/max_code_params.h"
#include "kernels/repack/yuv_float.h"
#include "kernels/simd/simd_sse.h"

namespace qlx::sse {
namespace {


// rec must point at the SIMD block, which starts with an integer. The portable kernels read a
// float from their record, so the two pointers are not interchangeable.
int32_t block_max(const void* rec) {
    int32_t m;
    std::memcpy(&m, rec, sizeof m);  // qlx_max_code_simd_t::code_i32
    return m;
}

// Four pixels of V U Y A floats -> one register per component.
struct comps {
    __m128 v, u, y, a;
};
// Before the transpose each register is one pixel, V U Y A; afterwards r0 holds four V, r1 four U,
// r2 four Y and r3 four A, matching the field order of comps.
inline comps load4px(const uint8_t* s) {
    __m128 r0 = loadf(s), r1 = loadf(s + 16);
    __m128 r2 = loadf(s + 32), r3 = loadf(s + 48);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    return {r0, r1, r2, r3};
}

// Scaled, clamped in float to 0..M (the maximum's first operand is the
// sample, so NaN gives 0) and rounded to nearest even.
struct scaler {
    __m128 m, top, half, zero;
    // The clamp must come before the conversion: an out-of-range float converts to the most
    // negative integer, which the unsigned packs would turn into 0, so +inf would end up black
    // instead of at M.
    __m128i code(__m128 x) const {
        return _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(_mm_mul_ps(x, m), zero), top));
    }
    __m128i chroma(__m128 x) const { return code(_mm_add_ps(x, half)); }
};

struct codes8 {
    __m128i y, v, u, a;
};
inline codes8 convert4(const uint8_t* s, const scaler& k) {
    const comps c = load4px(s);
    // The order changes here from V U Y A to the y, v, u, a of codes8; both structs are filled by
    // position.
    return {k.code(c.y), k.chroma(c.v), k.chroma(c.u), k.code(c.a)};
}

// VUYA32F -> integer planes: Bytes = 1 (16 pixels per iteration) or 2 (8).
template <int Bytes, class St>
void from_float(uint8_t* y, uint8_t* v, uint8_t* u, uint8_t* a, const uint8_t* s, int32_t n,
                const void* rec) {
    const int32_t mx = block_max(rec);
    const scaler k{_mm_set1_ps(float(mx)), _mm_set1_ps(float(mx)), _mm_set1_ps(0.5f), _mm_setzero_ps()};
    constexpr int px = 16 / Bytes;
    // For Bytes = 2, n = 10 runs twice: 16 pixels, 256 source bytes read and 32 bytes written to
    // each plane.
    for (; n > 0; n -= px, s += 16 * px, y += 16, v += 16, u += 16) {
        const codes8 c0 = convert4(s, k), c1 = convert4(s + 64, k);
        // The unsigned pack is needed for 16-bit depths: a signed one would cap codes at 32767.
        // Codes are already within 0..M, so it changes none of them.
        __m128i py = _mm_packus_epi32(c0.y, c1.y), pv = _mm_packus_epi32(c0.v, c1.v);
        __m128i pu = _mm_packus_epi32(c0.u, c1.u), pa = _mm_packus_epi32(c0.a, c1.a);
        if constexpr (Bytes == 1) {
            const codes8 c2 = convert4(s + 128, k), c3 = convert4(s + 192, k);
            // Packs pixels 0 to 7 and 8 to 15 into 16 bytes in order. This step reads its words as
            // signed, which does no harm while M is 255.
            py = _mm_packus_epi16(py, _mm_packus_epi32(c2.y, c3.y));
            pv = _mm_packus_epi16(pv, _mm_packus_epi32(c2.v, c3.v));
            pu = _mm_packus_epi16(pu, _mm_packus_epi32(c2.u, c3.u));
            pa = _mm_packus_epi16(pa, _mm_packus_epi32(c2.a, c3.a));
        }
        St::put(y, py);
        St::put(v, pv);
        St::put(u, pu);
        if (a) {
            St::put(a, pa);
            a += 16;
        }
    }
}

// Integer samples (as 32-bit lanes) of four pixels -> VUYA32F.
struct normaliser {
    __m128 m, half, nhalf, zero, one;
    // Codes of up to 16 bits convert to float exactly. The steps and their order are those of
    // pixel_to_float in the portable kernels; change both together or their results drift apart.
    __m128 luma(__m128i x) const {
        return _mm_min_ps(_mm_max_ps(_mm_div_ps(_mm_cvtepi32_ps(x), m), zero), one);
    }
    __m128 chroma(__m128i x) const {
        return _mm_min_ps(_mm_max_ps(_mm_sub_ps(_mm_div_ps(_mm_cvtepi32_ps(x), m), half), nhalf), half);
    }
};

template <class St>
inline void store4px(uint8_t* d, __m128 v, __m128 u, __m128 y, __m128 a) {
    // After the transpose the names no longer fit: v holds the whole of pixel 0, u pixel 1, y
    // pixel 2 and a pixel 3.
    _MM_TRANSPOSE4_PS(v, u, y, a);
    St::put(d, v);
    St::put(d + 16, u);
    St::put(d + 32, y);
    St::put(d + 48, a);
}

// Widens 16 bytes or 8 words to four or two registers of 32-bit lanes.
template <int Bytes>
inline void widen(__m128i x, __m128i out[4]) {
    // Interleaving with zero extends without sign, so byte 200 stays 200. For Bytes = 2 only
    // out[0] and out[1] are set, and to_float reads no more, as quads is 2.
    const __m128i z = _mm_setzero_si128();
    if constexpr (Bytes == 1) {
        const __m128i lo = _mm_unpacklo_epi8(x, z), hi = _mm_unpackhi_epi8(x, z);
        out[0] = _mm_unpacklo_epi16(lo, z), out[1] = _mm_unpackhi_epi16(lo, z);
        out[2] = _mm_unpacklo_epi16(hi, z), out[3] = _mm_unpackhi_epi16(hi, z);
    } else {
        out[0] = _mm_unpacklo_epi16(x, z), out[1] = _mm_unpackhi_epi16(x, z);
    }
}

template <int Bytes, class St>
void to_float(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u, const uint8_t* a,
              int32_t n, const void* rec) {
    const normaliser k{_mm_set1_ps(float(block_max(rec))), _mm_set1_ps(0.5f), _mm_set1_ps(-0.5f),
                       _mm_setzero_ps(), _mm_set1_ps(1.0f)};
    constexpr int px = 16 / Bytes, quads = px / 4;
    for (; n > 0; n -= px, d += 16 * px, y += 16, v += 16, u += 16) {
        __m128i yy[4], vv[4], uu[4], aa[4];
        widen<Bytes>(load16(y), yy);
        widen<Bytes>(load16(v), vv);
        widen<Bytes>(load16(u), uu);
        if (a) {
            widen<Bytes>(load16(a), aa);
            a += 16;
        }
        // aa is left unset when a is null, so it may be read only behind this test; otherwise
        // alpha is 1.0.
        for (int q = 0; q < quads; ++q)
            store4px<St>(d + 64 * q, k.chroma(vv[q]), k.chroma(uu[q]), k.luma(yy[q]),
                         a ? k.luma(aa[q]) : k.one);
    }
}

}  // namespace

// B is the size of an integer sample in bytes. Each use defines a pair that differs only in the
// store policy; the F3 forms pass a null alpha plane, the F4 forms the caller's.
#define QLX_FROM_F3(name, B)                                                                   \
    void name##_sse(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n,          \
                    const void* rec) {                                                         \
        from_float<B, store<false>>(y, v, u, nullptr, s, n, rec);                                     \
    }                                                                                          \
    void name##_sse_nt(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n,       \
                       const void* rec) {                                                      \
        from_float<B, store<true>>(y, v, u, nullptr, s, n, rec);                                        \
    }
#define QLX_FROM_F4(name, B)                                                                   \
    void name##_sse(uint8_t* y, uint8_t* v, uint8_t* u, uint8_t* a, const uint8_t* s,         \
                    int32_t n, const void* rec) {                                              \
        from_float<B, store<false>>(y, v, u, a, s, n, rec);                                           \
    }                                                                                          \
    void name##_sse_nt(uint8_t* y, uint8_t* v, uint8_t* u, uint8_t* a, const uint8_t* s,      \
                       int32_t n, const void* rec) {                                           \
        from_float<B, store<true>>(y, v, u, a, s, n, rec);                                              \
    }
#define QLX_TO_F3(name, B)                                                                     \
    void name##_sse(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,         \
                    int32_t n, const void* rec) {                                              \
        to_float<B, store<false>>(d, y, v, u, nullptr, n, rec);                                       \
    }                                                                                          \
    void name##_sse_nt(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,      \
                       int32_t n, const void* rec) {                                           \
        to_float<B, store<true>>(d, y, v, u, nullptr, n, rec);                                          \
    }
#define QLX_TO_F4(name, B)                                                                     \
    void name##_sse(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,         \
                    const uint8_t* a, int32_t n, const void* rec) {                            \
        to_float<B, store<false>>(d, y, v, u, a, n, rec);                                             \
    }                                                                                          \
    void name##_sse_nt(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,      \
                       const uint8_t* a, int32_t n, const void* rec) {                         \
        to_float<B, store<true>>(d, y, v, u, a, n, rec);                                                \
    }
// The suffixes _sse and _sse_nt are pasted onto these names, and the results must match the
// declarations in yuv_float.h that the registration uses.
QLX_FROM_F3(qlx_repack_vuya32f_to_yv24, 1)
QLX_FROM_F4(qlx_repack_vuya32f_to_plyuva8, 1)
QLX_FROM_F3(qlx_repack_vuya32f_to_w4nn, 2)
QLX_FROM_F4(qlx_repack_vuya32f_to_plyuvann, 2)
QLX_TO_F3(qlx_repack_yv24_to_vuya32f, 1)
QLX_TO_F4(qlx_repack_plyuva8_to_vuya32f, 1)
QLX_TO_F3(qlx_repack_w4nn_to_vuya32f, 2)
QLX_TO_F4(qlx_repack_plyuvann_to_vuya32f, 2)
#undef QLX_FROM_F3
#undef QLX_FROM_F4
#undef QLX_TO_F3
#undef QLX_TO_F4

}  // namespace qlx::sse
