// AVX2 row kernel of the HDR stage: the SSE kernel's sequence on eight
// pixels per group, with the colour conversions' fused multiply-adds as
// intrinsics (this file is compiled without FMA contraction; the functions
// that use FMA are marked for it and run only where the processor has it).
#include <immintrin.h>

#include "colorimetry/hdr_stage.h"

namespace qlx::avx2 {
namespace {

// An intrinsic can only be inlined into a function whose target enables its instructions, so the
// small helpers carry this mark as well as the kernels.
#define QLX_HDR_FMA __attribute__((target("avx2,fma")))

QLX_HDR_FMA __m256 load8(const uint16_t* p) {
    return _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
}
QLX_HDR_FMA __m256 lanes(const qlx_lanes32_t& l) { return _mm256_loadu_ps(l.f32); }
// Repeats the four-lane slot in both 128-bit halves, so one coefficient slot serves all eight
// pixels.
QLX_HDR_FMA __m256 lanes(const qlx_lanes16_t& l) { return _mm256_broadcast_ps(reinterpret_cast<const __m128*>(l.f32)); }

// rint(v) limited to [0, 65535], as eight 16-bit codes.
QLX_HDR_FMA void store8(uint16_t* p, __m256 v) {
    const __m256 r = _mm256_round_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    // The clamp has to precede the integer conversion: 3e9 would convert to 0x80000000, which the
    // pack saturates to 0 instead of 65535. Zero is the second operand of max, the one returned
    // for a NaN, so a NaN is stored as 0.
    const __m256 c = _mm256_min_ps(_mm256_max_ps(r, _mm256_setzero_ps()), _mm256_set1_ps(65535.0f));
    const __m256i i = _mm256_cvttps_epi32(c);
    // The pack works within each 128-bit half and yields the quadwords A A B B, A being pixels 0
    // to 3 and B pixels 4 to 7. Selector 0x08 picks quadwords 0 and 2, which puts A B in the low
    // half.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(i, i), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
}

}  // namespace

QLX_HDR_FMA void qlx_hdr_rows_avx2(uint16_t* const* dst, const uint16_t* const* src, int32_t count,
                                   const qlx_hdr_params_t* p) {
    const qlx_yuv_to_rgb_simd_flt_t& a = p->yuv_to_rgb_flt;
    const __m256 k_vr = lanes(a.coef_flt[0]), one = lanes(a.coef_flt[1]), k_ug = lanes(a.coef_flt[2]),
                 k_vg = lanes(a.coef_flt[3]), k_ub = lanes(a.coef_flt[4]), c = lanes(a.chroma_offset);
    // Whole groups are read and written: a count of 20 touches samples 0 to 23, so the rows need
    // room up to the next multiple of eight.
    for (int32_t i = 0; i < count; i += 8) {
        const __m256 y = load8(src[0] + i), v = _mm256_sub_ps(load8(src[1] + i), c),
                     u = _mm256_sub_ps(load8(src[2] + i), c);
        store8(dst[0] + i, _mm256_fmadd_ps(v, k_vr, y));
        store8(dst[1] + i, _mm256_fmadd_ps(u, k_ug, _mm256_fmadd_ps(y, one, _mm256_mul_ps(v, k_vg))));
        store8(dst[2] + i, _mm256_fmadd_ps(u, k_ub, y));
    }

    // The tables work in place on the RGB rows just written. With no applier the rows stay as they
    // are and the loop below still converts them.
    if (qlx_hdr_apply_fn* apply = p->luts->apply_avx2) apply(p->luts, dst, count);

    const qlx_rgb_to_yuv_simd_flt_t& b = p->rgb_to_yuv_flt;
    const __m256 kr = lanes(b.luma_weight_r), kg = lanes(b.luma_weight_g), kb = lanes(b.luma_weight_b),
                 cr = lanes(b.cr_scale), cb = lanes(b.cb_scale);
    const __m256 offset = _mm256_cvtepi32_ps(
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b.chroma_offset.i32))));
    for (int32_t i = 0; i < count; i += 8) {
        // All three rows are loaded before the first store, because the results overwrite R, G and
        // B in place.
        const __m256 r = load8(dst[0] + i), g = load8(dst[1] + i), bl = load8(dst[2] + i);
        const __m256 y = _mm256_fmadd_ps(bl, kb, _mm256_fmadd_ps(r, kr, _mm256_mul_ps(kg, g)));
        store8(dst[0] + i, y);
        // The difference uses the unrounded y, not the stored code. Rounding comes before the
        // whole-number offset is added, which leaves store8 only the clamp to do.
        const __m256 vr = _mm256_round_ps(_mm256_mul_ps(_mm256_sub_ps(r, y), cr),
                                          _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        const __m256 ub = _mm256_round_ps(_mm256_mul_ps(_mm256_sub_ps(bl, y), cb),
                                          _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        store8(dst[1] + i, _mm256_add_ps(vr, offset));
        store8(dst[2] + i, _mm256_add_ps(ub, offset));
    }
}

// ctx is cast without a check, so it must point to a qlx_hdr_params_t.
QLX_HDR_FMA void qlx_hdr_16bit_avx2(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    qlx_hdr_run_split(dst, src, n, static_cast<const qlx_hdr_params_t*>(ctx), qlx_hdr_rows_avx2, true);
}

#undef QLX_HDR_FMA

}  // namespace qlx::avx2
