// SSE4.1 row kernel of the HDR stage: YUV to RGB in single precision from
// the record's float block, the table object's SSE applier, RGB to YUV in
// place; four pixels per group, results rounded to nearest even and clamped
// to 0 ... 65535 in float before they become integers.
#include <smmintrin.h>

#include "colorimetry/hdr_stage.h"

namespace qlx::sse {
namespace {

__m128 load4(const uint16_t* p) {
    return _mm_cvtepi32_ps(_mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}
__m128 lanes(const qlx_lanes32_t& l) { return _mm_loadu_ps(l.f32); }
__m128 lanes(const qlx_lanes16_t& l) { return _mm_loadu_ps(l.f32); }

// rint(v) limited to [0, 65535], as four 16-bit codes.
void store4(uint16_t* p, __m128 v) {
    const __m128 r = _mm_round_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m128 c = _mm_min_ps(_mm_max_ps(r, _mm_setzero_ps()), _mm_set1_ps(65535.0f));
    const __m128i i = _mm_cvttps_epi32(c);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi32(i, i));
}

}  // namespace

void qlx_hdr_rows_sse(uint16_t* const* dst, const uint16_t* const* src, int32_t count, const qlx_hdr_params_t* p) {
    const qlx_yuv_to_rgb_simd_flt_t& a = p->yuv_to_rgb_flt;
    const __m128 k_vr = lanes(a.coef_flt[0]), one = lanes(a.coef_flt[1]), k_ug = lanes(a.coef_flt[2]),
                 k_vg = lanes(a.coef_flt[3]), k_ub = lanes(a.coef_flt[4]), c = lanes(a.chroma_offset);
    for (int32_t i = 0; i < count; i += 4) {
        const __m128 y = load4(src[0] + i), v = _mm_sub_ps(load4(src[1] + i), c), u = _mm_sub_ps(load4(src[2] + i), c);
        store4(dst[0] + i, _mm_add_ps(_mm_mul_ps(k_vr, v), y));
        store4(dst[1] + i, _mm_add_ps(_mm_add_ps(_mm_mul_ps(k_vg, v), _mm_mul_ps(one, y)), _mm_mul_ps(k_ug, u)));
        store4(dst[2] + i, _mm_add_ps(y, _mm_mul_ps(k_ub, u)));
    }

    if (qlx_hdr_apply_fn* apply = p->luts->apply_sse) apply(p->luts, dst, count);

    const qlx_rgb_to_yuv_simd_flt_t& b = p->rgb_to_yuv_flt;
    const __m128 kr = lanes(b.luma_weight_r), kg = lanes(b.luma_weight_g), kb = lanes(b.luma_weight_b),
                 cr = lanes(b.cr_scale), cb = lanes(b.cb_scale);
    const __m128 offset = _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b.chroma_offset.i32)));
    auto chroma = [&](__m128 diff, __m128 scale) {
        return _mm_add_ps(_mm_round_ps(_mm_mul_ps(diff, scale), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC),
                          offset);
    };
    for (int32_t i = 0; i < count; i += 4) {
        const __m128 r = load4(dst[0] + i), g = load4(dst[1] + i), bl = load4(dst[2] + i);
        const __m128 y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(kg, g), _mm_mul_ps(kr, r)), _mm_mul_ps(kb, bl));
        store4(dst[0] + i, y);
        store4(dst[1] + i, chroma(_mm_sub_ps(r, y), cr));
        store4(dst[2] + i, chroma(_mm_sub_ps(bl, y), cb));
    }
}

void qlx_hdr_16bit_sse(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    qlx_hdr_run_split(dst, src, n, static_cast<const qlx_hdr_params_t*>(ctx), qlx_hdr_rows_sse, false);
}

}  // namespace qlx::sse
