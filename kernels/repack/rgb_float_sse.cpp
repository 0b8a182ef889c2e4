/*
 * Converts between the same formats with SSE, 16, 8 or 4 pixels per loop step. Float pixels are
 * transposed into one register per component, scaled to integer codes and packed down to the plane
 * width; the other direction widens samples, divides by M and transposes back into pixels. The
 * loops run whole steps only: a count of 10 with step 8 handles 16 pixels, so source and
 * destination must have room up to the next multiple.
 */
#include "kernels/repack/rgb_float.h"
#include "kernels/repack/rgb_kernel_defs.h"
#include "kernels/simd/simd_sse.h"

namespace qlx::sse {
namespace {

inline __m128 block_max_code(const void* rec) {
    return loadf(static_cast<const qlx_max_code_simd_t*>(rec)->lanes_f32);
}

// Float to integer code in 32-bit lanes: clamp x * M to 0 .. M in float
// (max against 0 first, so NaN lanes become 0), then round to nearest even.
inline __m128i to_codes(__m128 x, __m128 m) {
    // _mm_max_ps returns its second operand when either one is NaN, so zero has to stay second.
    // Swapped, NaN would get through and the min below would turn it into M.
    __m128 p = _mm_max_ps(_mm_mul_ps(x, m), _mm_setzero_ps());
    p = _mm_min_ps(p, m);
    // The rounding mode is given in the instruction, so the result does not depend on MXCSR. The
    // value is then whole, and truncation changes nothing.
    return _mm_cvttps_epi32(_mm_round_ps(p, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
}

// Four BGRA32F pixels as one register per component.
struct bgra4 {
    __m128 b, g, r, a;
};
inline bgra4 load_bgra4(const uint8_t* s) {
    bgra4 v{loadf(s), loadf(s + 16),
            loadf(s + 32), loadf(s + 48)};
    // Until here each register holds one whole pixel; afterwards v.b holds the four B values in
    // pixel order, and likewise for the others.
    _MM_TRANSPOSE4_PS(v.b, v.g, v.r, v.a);
    return v;
}

// BGRA32F to 16-bit planes, eight pixels per step (M from the block).
template <class S, bool kAlpha>
inline void from_float16(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a, const uint8_t* s, int32_t n,
                         const void* rec) {
    const __m128 m = block_max_code(rec);
    for (; n > 0; n -= 8, s += 128, r += 16, g += 16, b += 16) {
        const bgra4 p0 = load_bgra4(s), p1 = load_bgra4(s + 64);
        // Unsigned saturation keeps codes up to 65535 intact; a signed pack would cut them off at
        // 32767.
        S::put(r, _mm_packus_epi32(to_codes(p0.r, m), to_codes(p1.r, m)));
        S::put(g, _mm_packus_epi32(to_codes(p0.g, m), to_codes(p1.g, m)));
        S::put(b, _mm_packus_epi32(to_codes(p0.b, m), to_codes(p1.b, m)));
        if constexpr (kAlpha) {
            S::put(a, _mm_packus_epi32(to_codes(p0.a, m), to_codes(p1.a, m)));
            // Advanced here and not in the loop header because a is null in the three-plane form.
            a += 16;
        }
    }
}

// BGRA32F to 8-bit planes, sixteen pixels per step (M = 255).
template <class S, bool kAlpha>
inline void from_float8(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a, const uint8_t* s, int32_t n, const void*) {
    const __m128 m = _mm_set1_ps(255.0f);
    for (; n > 0; n -= 16, s += 256, r += 16, g += 16, b += 16) {
        const bgra4 p0 = load_bgra4(s), p1 = load_bgra4(s + 64), p2 = load_bgra4(s + 128), p3 = load_bgra4(s + 192);
        auto bytes = [&](__m128 bgra4::*c) {
            const __m128i lo = _mm_packus_epi32(to_codes(p0.*c, m), to_codes(p1.*c, m));
            const __m128i hi = _mm_packus_epi32(to_codes(p2.*c, m), to_codes(p3.*c, m));
            // Codes are at most 255, so neither pack saturates, and bytes 0 to 15 follow pixels 0
            // to 15.
            return _mm_packus_epi16(lo, hi);
        };
        S::put(r, bytes(&bgra4::r));
        S::put(g, bytes(&bgra4::g));
        S::put(b, bytes(&bgra4::b));
        if constexpr (kAlpha) {
            S::put(a, bytes(&bgra4::a));
            a += 16;
        }
    }
}

// Four samples of one plane, widened to 32-bit lanes.
template <int kBytes>
inline __m128 load_samples(const uint8_t* p) {
    if constexpr (kBytes == 1) return _mm_cvtepi32_ps(_mm_cvtepu8_epi32(load4(p)));
    else return _mm_cvtepi32_ps(_mm_cvtepu16_epi32(load8(p)));
}

// Planes to BGRA32F, four pixels per step (M from the block).
template <class S, int kBytes, bool kAlpha>
inline void to_float(uint8_t* d, const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* a, int32_t n,
                     const void* rec) {
    const __m128 m = block_max_code(rec);
    for (; n > 0; n -= 4, d += 64, r += 4 * kBytes, g += 4 * kBytes, b += 4 * kBytes) {
        __m128 vb = _mm_div_ps(load_samples<kBytes>(b), m);
        __m128 vg = _mm_div_ps(load_samples<kBytes>(g), m);
        __m128 vr = _mm_div_ps(load_samples<kBytes>(r), m);
        __m128 va;
        if constexpr (kAlpha) {
            va = _mm_div_ps(load_samples<kBytes>(a), m);
            a += 4 * kBytes;
        } else {
            va = _mm_set1_ps(1.0f);
        }
        // Turns component registers back into pixels: vb now holds B, G, R, A of the first pixel,
        // va those of the fourth.
        _MM_TRANSPOSE4_PS(vb, vg, vr, va);
        S::put(d, vb);
        S::put(d + 16, vg);
        S::put(d + 32, vr);
        S::put(d + 48, va);
    }
}

}  // namespace

// Each line defines a plain and a non-temporal kernel from the same template body.
QLX_RGB_SSE_1_3(qlx_repack_bgra32f_to_r24p, from_float8, false)
QLX_RGB_SSE_1_4(qlx_repack_bgra32f_to_plrgba8, from_float8, true)
QLX_RGB_SSE_1_3(qlx_repack_bgra32f_to_rnnp, from_float16, false)
QLX_RGB_SSE_1_4(qlx_repack_bgra32f_to_plrgbann, from_float16, true)
QLX_RGB_SSE_3_1(qlx_repack_r24p_to_bgra32f, to_float, 1, false)
QLX_RGB_SSE_3_1(qlx_repack_rnnp_to_bgra32f, to_float, 2, false)
QLX_RGB_SSE_4_1(qlx_repack_plrgba8_to_bgra32f, to_float, 1, true)
QLX_RGB_SSE_4_1(qlx_repack_plrgba16_to_bgra32f, to_float, 2, true)

}  // namespace qlx::sse
