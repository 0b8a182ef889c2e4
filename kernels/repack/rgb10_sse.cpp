/*
 * Does the 10-bit packing and unpacking eight pixels at a time, with results meant to equal those
 * of the portable kernels. Words are brought to numeric order first when unpacking and turned back
 * last when packing, so the field shifts are the same for either byte order. The template
 * parameter S supplies the store, which lets one loop body serve both the regular and the
 * non-temporal kernels.
 */
#include "kernels/repack/rgb10.h"
#include "kernels/repack/rgb_kernel_defs.h"
#include "kernels/simd/simd_sse.h"

namespace qlx::sse {
namespace {

// Reverses the bytes inside each 32-bit lane, 0 1 2 3 becoming 3 2 1 0, and leaves the lane order
// alone.
inline __m128i bswap32(__m128i v) {
    return _mm_shuffle_epi8(v, shuffle_ctrl({3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12}));
}

// Extracts one colour of eight pixels, w0 giving samples 0..3 and w1 samples 4..7. After the mask
// no lane exceeds 1023, so the saturating pack changes no value.
template <int Shift>
inline __m128i field(__m128i w0, __m128i w1) {
    const __m128i m = _mm_set1_epi32(1023);
    return _mm_packus_epi32(_mm_and_si128(_mm_srli_epi32(w0, Shift), m), _mm_and_si128(_mm_srli_epi32(w1, Shift), m));
}

// Eight packed pixels per step into 16-byte stores of each plane.
template <class S, qlx_pixel_layout_t L, bool kAlpha>
inline void unpack(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a, const uint8_t* s, int32_t n, const void*) {
    const __m128i three = _mm_set1_epi32(3);
    const __m128i k341 = _mm_set1_epi16(341);
    // Each pass reads 32 bytes and writes 16 per plane even if fewer than eight pixels remain, so
    // the buffers must have room up to the next multiple of eight.
    for (; n > 0; n -= 8, s += 32, r += 16, g += 16, b += 16) {
        __m128i w0 = load16(s), w1 = load16(s + 16);
        if constexpr (L.big_endian) {
            w0 = bswap32(w0);
            w1 = bswap32(w1);
        }
        S::put(r, field<L.c[0]>(w0, w1));
        S::put(g, field<L.c[1]>(w0, w1));
        S::put(b, field<L.c[2]>(w0, w1));
        if constexpr (kAlpha) {
            const __m128i a2 = _mm_packus_epi32(_mm_and_si128(w0, three), _mm_and_si128(w1, three));
            // The largest product is 3 * 341 = 1023, so the low 16 bits hold it whole.
            S::put(a, _mm_mullo_epi16(a2, k341));
            // Advanced only in this branch, since the pointer is not used without an alpha plane.
            a += 16;
        }
    }
}

// Eight pixels from 16-byte loads of each plane into two word stores.
template <class S, qlx_pixel_layout_t L, bool kAlpha>
inline void pack(uint8_t* d, const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* a, int32_t n,
                 const void*) {
    const __m128i zero = _mm_setzero_si128();
    for (; n > 0; n -= 8, d += 32, r += 16, g += 16, b += 16) {
        const __m128i vr = load16(r), vg = load16(g), vb = load16(b);
        // Unpacking against zero widens samples to 32 bits unsigned. They are not masked, so
        // oversized samples spill upward just as in the portable kernel.
        __m128i lo = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_unpacklo_epi16(vr, zero), L.c[0]),
                                               _mm_slli_epi32(_mm_unpacklo_epi16(vg, zero), L.c[1])),
                                  _mm_slli_epi32(_mm_unpacklo_epi16(vb, zero), L.c[2]));
        __m128i hi = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_unpackhi_epi16(vr, zero), L.c[0]),
                                               _mm_slli_epi32(_mm_unpackhi_epi16(vg, zero), L.c[1])),
                                  _mm_slli_epi32(_mm_unpackhi_epi16(vb, zero), L.c[2]));
        if constexpr (kAlpha) {
            // A2 = ((min(A10, 1023) + 171) * 3) >> 10, exact in 16-bit lanes.
            const __m128i va = _mm_min_epu16(load16(a), _mm_set1_epi16(1023));
            // Replaces the division by 341: 170 gives 341 * 3 = 1023, shifted to 0, and 171 gives
            // 1026, shifted to 1. The clamp before it keeps the product at 3582 or less; without
            // it, 65535 + 171 would wrap to 170 and yield alpha 0.
            const __m128i a2 = _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(va, _mm_set1_epi16(171)), _mm_set1_epi16(3)), 10);
            lo = _mm_or_si128(lo, _mm_unpacklo_epi16(a2, zero));
            hi = _mm_or_si128(hi, _mm_unpackhi_epi16(a2, zero));
            a += 16;
        } else if constexpr (L.a >= 0) {
            lo = _mm_or_si128(lo, _mm_set1_epi32(3));
            hi = _mm_or_si128(hi, _mm_set1_epi32(3));
        }
        // Must follow the alpha step, which sets bits 0 and 1 of the numeric word.
        if constexpr (L.big_endian) {
            lo = bswap32(lo);
            hi = bswap32(hi);
        }
        S::put(d, lo);
        S::put(d + 16, hi);
    }
}

}  // namespace

// Layout and alpha flag must match the portable kernel of the same name, because both go into one
// grid entry.
QLX_RGB_SSE_1_3(qlx_repack_ar10_to_r30p, unpack, QLX_LAYOUT_AR10, false)
QLX_RGB_SSE_1_3(qlx_repack_ab10_to_r30p, unpack, QLX_LAYOUT_AB10, false)
QLX_RGB_SSE_1_3(qlx_repack_dpx10_to_r30p, unpack, QLX_LAYOUT_DPX10, false)
QLX_RGB_SSE_1_4(qlx_repack_ar10_to_plrgba10, unpack, QLX_LAYOUT_AR10, true)
QLX_RGB_SSE_1_4(qlx_repack_ab10_to_plrgba10, unpack, QLX_LAYOUT_AB10, true)
QLX_RGB_SSE_3_1(qlx_repack_r30p_to_ar10, pack, QLX_LAYOUT_AR10, false)
QLX_RGB_SSE_3_1(qlx_repack_r30p_to_ab10, pack, QLX_LAYOUT_AB10, false)
QLX_RGB_SSE_3_1(qlx_repack_r30p_to_dpx10, pack, QLX_LAYOUT_DPX10, false)
QLX_RGB_SSE_4_1(qlx_repack_plrgba10_to_ar10, pack, QLX_LAYOUT_AR10, true)
QLX_RGB_SSE_4_1(qlx_repack_plrgba10_to_ab10, pack, QLX_LAYOUT_AB10, true)

}  // namespace qlx::sse
