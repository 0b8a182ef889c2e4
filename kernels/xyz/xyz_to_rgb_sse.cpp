// SSE pairs of the XYZ -> RGB kernels (floating point only), four pixels
// per step.  The table reads are scalar loads per lane; the matrix runs on
// four pixels in single precision in the portable kernels' order of
// operations.  Linear indices and output codes are clamped in float and
// rounded to nearest with ties to even, so these kernels equal the
// nearest-even instantiation of the portable row template; the registered
// portable kernels round halves up.  Only targets with full 16-byte stores
// (BGRA, BGR4, ARGB, BGRA32F, DPX10) have a non-temporal member that
// differs from the plain one.
#include <cstdint>
#include <cstring>

#include "colorimetry/xyz_params.h"
#include "kernels/format_layouts.h"
#include "kernels/matrix/matrix_common.h"
#include "kernels/simd/simd_sse.h"
#include "kernels/xyz/xyz_kernels.h"

namespace qlx::sse {
namespace {

// ---- sources: the decoded X, Y, Z of pixels i .. i + 3 ----

inline __m128 lookup4(const float* t, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return _mm_setr_ps(t[a], t[b], t[c], t[d]);
}

// XYZ8: 12 bytes X, Y, Z per group, read byte by byte (nothing past them).
struct src_xyz8 {
    static void decode(uint8_t* const* s, int32_t i, const float* dec, __m128 l[3]) {
        const uint8_t* p = s[0] + 3 * i;
        for (int k = 0; k < 3; ++k) l[k] = lookup4(dec, p[k], p[3 + k], p[6 + k], p[9 + k]);
    }
};
// PLXYZ8: four bytes of each plane.
struct src_plxyz8 {
    static void decode(uint8_t* const* s, int32_t i, const float* dec, __m128 l[3]) {
        for (int k = 0; k < 3; ++k) {
            const uint8_t* p = s[k] + i;
            l[k] = lookup4(dec, p[0], p[1], p[2], p[3]);
        }
    }
};
// PLXYZnn: four 16-bit words of each plane, used whole as indices.
struct src_plxyznn {
    static void decode(uint8_t* const* s, int32_t i, const float* dec, __m128 l[3]) {
        for (int k = 0; k < 3; ++k) {
            uint64_t q;
            std::memcpy(&q, s[k] + 2 * i, 8);
            l[k] = lookup4(dec, uint32_t(q & 0xFFFF), uint32_t(q >> 16 & 0xFFFF), uint32_t(q >> 32 & 0xFFFF),
                           uint32_t(q >> 48));
        }
    }
};

// The table entries at four 32-bit indices.
inline __m128 gather(const float* t, __m128i idx) {
    const uint64_t lo = uint64_t(_mm_cvtsi128_si64(idx)), hi = uint64_t(_mm_extract_epi64(idx, 1));
    return lookup4(t, uint32_t(lo), uint32_t(lo >> 32), uint32_t(hi), uint32_t(hi >> 32));
}

// ---- targets: four pixels from the codes in 32-bit lanes ----

// r << A | g << B | b << C in every 32-bit lane.
template <int A, int B, int C>
inline __m128i place3(__m128i r, __m128i g, __m128i b) {
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(r, A), _mm_slli_epi32(g, B)), _mm_slli_epi32(b, C));
}

// 8-bit packed RGB placed by its layout: BGRA, BGR4, ARGB (one 16-byte
// store; the alpha byte 255, the fill byte 0) and BGR3 (twelve bytes).
template <qlx_pixel_layout_t L>
struct dst_packed8 {
    static constexpr float kTop = 255.0f;
    static constexpr bool kFloat = false;
    template <bool NT>
    static void put(uint8_t* const* d, int32_t i, __m128i r, __m128i g, __m128i b) {
        __m128i px = place3<8 * L.c[0], 8 * L.c[1], 8 * L.c[2]>(r, g, b);
        if constexpr (L.a >= 0) px = _mm_or_si128(px, _mm_set1_epi32(int32_t(0xFFu << (8 * L.a))));
        if constexpr (L.count == 4)
            store<NT>::put(d[0] + 4 * i, px);
        else
            store12(d[0] + 3 * i, compact12(px));
    }
};
// R24P: four bytes to each plane.
struct dst_r24p {
    static constexpr float kTop = 255.0f;
    static constexpr bool kFloat = false;
    template <bool>
    static void put(uint8_t* const* d, int32_t i, __m128i r, __m128i g, __m128i b) {
        const __m128i c[3] = {r, g, b};
        for (int k = 0; k < 3; ++k) {
            const __m128i w = _mm_packus_epi32(c[k], c[k]);
            store4(d[k] + i, _mm_packus_epi16(w, w));
        }
    }
};
// RnnP: four 16-bit words to each plane.
struct dst_rnnp {
    static constexpr float kTop = 65535.0f;
    static constexpr bool kFloat = false;
    template <bool>
    static void put(uint8_t* const* d, int32_t i, __m128i r, __m128i g, __m128i b) {
        const __m128i c[3] = {r, g, b};
        for (int k = 0; k < 3; ++k) store8(d[k] + 2 * i, _mm_packus_epi32(c[k], c[k]));
    }
};
// R555 (bit 15 zero) and R565: the top bits of the 8-bit codes, four words.
template <bool Is565>
struct dst_word16 {
    static constexpr float kTop = 255.0f;
    static constexpr bool kFloat = false;
    template <bool>
    static void put(uint8_t* const* d, int32_t i, __m128i r, __m128i g, __m128i b) {
        const __m128i r5 = _mm_srli_epi32(r, 3), b5 = _mm_srli_epi32(b, 3);
        const __m128i w = Is565 ? place3<11, 5, 0>(r5, _mm_srli_epi32(g, 2), b5)
                                : place3<10, 5, 0>(r5, _mm_srli_epi32(g, 3), b5);
        store8(d[0] + 2 * i, _mm_packus_epi32(w, w));
    }
};
// DPX10: 10-bit fields of one word placed by the layout, bytes most
// significant first; one 16-byte store.
template <qlx_pixel_layout_t L>
struct dst_word10 {
    static constexpr float kTop = 1023.0f;
    static constexpr bool kFloat = false;
    template <bool NT>
    static void put(uint8_t* const* d, int32_t i, __m128i r, __m128i g, __m128i b) {
        __m128i w = place3<L.c[0], L.c[1], L.c[2]>(r, g, b);
        if constexpr (L.big_endian != 0)
            w = _mm_shuffle_epi8(w, _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12));
        store<NT>::put(d[0] + 4 * i, w);
    }
};
// BGRA32F: the encode values themselves, alpha 1.0; four 16-byte stores.
struct dst_bgra32f {
    static constexpr bool kFloat = true;
    template <bool NT>
    static void put(uint8_t* const* d, int32_t i, __m128 r, __m128 g, __m128 b) {
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 bg_lo = _mm_unpacklo_ps(b, g), bg_hi = _mm_unpackhi_ps(b, g);
        const __m128 ra_lo = _mm_unpacklo_ps(r, one), ra_hi = _mm_unpackhi_ps(r, one);
        uint8_t* p = d[0] + 16 * i;
        store<NT>::put(p, _mm_movelh_ps(bg_lo, ra_lo));
        store<NT>::put(p + 16, _mm_movehl_ps(ra_lo, bg_lo));
        store<NT>::put(p + 32, _mm_movelh_ps(bg_hi, ra_hi));
        store<NT>::put(p + 48, _mm_movehl_ps(ra_hi, bg_hi));
    }
};

// ---- the row ----

template <class Src, class Dst, bool NT>
void xyz_to_rgb(uint8_t* const* d, uint8_t* const* s, int32_t n, const void* ctx) {
    const auto* blk = static_cast<const qlx_xyz_to_rgb_simd_t*>(ctx);
    const float* dec = blk->xyz_decode;
    const float* enc = blk->rgb_encode;
    __m128 m[9];
    for (int k = 0; k < 9; ++k) m[k] = _mm_load_ps(blk->matrix[k].f32);
    const __m128 zero = _mm_setzero_ps(), last = _mm_set1_ps(65535.0f);
    for (int32_t i = 0; n > 0; n -= 4, i += 4) {
        __m128 l[3];
        Src::decode(s, i, dec, l);
        __m128 e[3];
        for (int k = 0; k < 3; ++k) {
            const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(l[0], m[3 * k]), _mm_mul_ps(l[1], m[3 * k + 1])),
                                          _mm_mul_ps(l[2], m[3 * k + 2]));
            // Clamped in float first (a NaN takes the low end), then rounded.
            e[k] = gather(enc, _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(sum, zero), last)));
        }
        if constexpr (Dst::kFloat) {
            Dst::template put<NT>(d, i, e[0], e[1], e[2]);
        } else {
            const __m128 top = _mm_set1_ps(Dst::kTop);
            __m128i c[3];
            for (int k = 0; k < 3; ++k) c[k] = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(e[k], zero), top));
            Dst::template put<NT>(d, i, c[0], c[1], c[2]);
        }
    }
}

using bgra = dst_packed8<QLX_LAYOUT_BGRA>;
using bgr4 = dst_packed8<QLX_LAYOUT_BGR4>;
using argb = dst_packed8<QLX_LAYOUT_ARGB>;
using bgr3 = dst_packed8<QLX_LAYOUT_BGR3>;
using dpx10 = dst_word10<QLX_LAYOUT_DPX10>;

}  // namespace

// The plain and the non-temporal member of one entry.
#define QLX_XYZ_RGB_PAIR(shape, name, Src, Dst)                                        \
    QLX_MATRIX_KERNEL_##shape(name##_flt_sse, xyz_to_rgb<Src, Dst, false>)             \
    QLX_MATRIX_KERNEL_##shape(name##_flt_sse_nt, xyz_to_rgb<Src, Dst, true>)

QLX_XYZ_RGB_PAIR(1_1, qlx_rgb_xyz8_to_bgr3, src_xyz8, bgr3)
QLX_XYZ_RGB_PAIR(1_1, qlx_rgb_xyz8_to_bgra, src_xyz8, bgra)
QLX_XYZ_RGB_PAIR(1_1, qlx_rgb_xyz8_to_bgr4, src_xyz8, bgr4)
QLX_XYZ_RGB_PAIR(1_3, qlx_rgb_xyz8_to_r24p, src_xyz8, dst_r24p)
QLX_XYZ_RGB_PAIR(3_1, qlx_rgb_plxyz8_to_r555, src_plxyz8, dst_word16<false>)
QLX_XYZ_RGB_PAIR(3_1, qlx_rgb_plxyz8_to_r565, src_plxyz8, dst_word16<true>)
QLX_XYZ_RGB_PAIR(3_1, qlx_rgb_plxyz8_to_bgr3, src_plxyz8, bgr3)
QLX_XYZ_RGB_PAIR(3_1, qlx_rgb_plxyz8_to_argb, src_plxyz8, argb)
QLX_XYZ_RGB_PAIR(3_1, qlx_rgb_plxyz8_to_bgra, src_plxyz8, bgra)
QLX_XYZ_RGB_PAIR(3_1, qlx_rgb_plxyz8_to_bgr4, src_plxyz8, bgr4)
QLX_XYZ_RGB_PAIR(3_1, qlx_rgb_plxyz8_to_bgra32f, src_plxyz8, dst_bgra32f)
QLX_XYZ_RGB_PAIR(3_3, qlx_rgb_plxyz8_to_r24p, src_plxyz8, dst_r24p)
QLX_XYZ_RGB_PAIR(3_3, qlx_rgb_plxyznn_to_rnnp, src_plxyznn, dst_rnnp)
QLX_XYZ_RGB_PAIR(3_1, qlx_rgb_plxyz10_to_dpx10, src_plxyznn, dpx10)
#undef QLX_XYZ_RGB_PAIR

}  // namespace qlx::sse
