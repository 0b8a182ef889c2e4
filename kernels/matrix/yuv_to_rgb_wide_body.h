// The arithmetic of the 9- to 16-bit YUV to RGB SIMD kernels and their
// planar kernels (W4nn to RnnP, PLYUVAnn to PLRGBAnn), written once over the
// tier vocabulary and included by yuv_to_rgb_sse.cpp and yuv_to_rgb_avx2.cpp.
// One step is one register of 16-bit samples per plane (8 pixels SSE, 16
// AVX2), worked on in two halves of 32-bit lanes.
//
// Fixed point: the centred chroma shifted left within 32 bits (a count of
// 32 or more, so every negative count, clears it), the high 32 bits of its
// signed 64-bit product with the coefficient, rounded and arithmetically
// shifted sums plus Y, clamped as signed 32-bit values.  With the builder's
// pre-shifts of at most 15 no 32-bit sum wraps, so this is the portable
// kernel's 64-bit arithmetic exactly.  Floating point: the portable kernel's
// operations in the same order, clamped in float (NaN to the low end) before
// the conversion to integers.
#pragma once

#ifndef QLX_TIER
#error "include a tier vocabulary (kernels/simd/simd_*.h) first"
#endif

#include "kernels/matrix/matrix_common.h"
#include "kernels/matrix/matrix_params.h"
#include "kernels/matrix/yuv_to_rgb_blocks_body.h"

namespace qlx::QLX_TIER {
namespace y2r_wide_body {

struct Fix : y2r_blocks::FixFields {
    using FixFields::FixFields;
    vec clamp(vec x) const { return min_i32(max_i32(x, lo), hi); }
    // Y, U, V codes in 32-bit lanes to clamped R, G, B codes.
    void codes(vec y, vec u32, vec v32, vec& r, vec& g, vec& b) const {
        const vec u = sub32(u32, offset), v = sub32(v32, offset);
        const vec t_vr = mulhi_i32(sll32(v, pre_vr), k_vr);
        const vec t_ug = mulhi_i32(sll32(u, pre_ug), k_ug);
        const vec t_vg = mulhi_i32(sll32(v, pre_vg), k_vg);
        const vec t_ub = mulhi_i32(sll32(u, pre_ub), k_ub);
        r = clamp(add32(sra32(add32(t_vr, rnd_r), post_r), y));
        g = clamp(add32(sra32(add32(add32(t_ug, t_vg), rnd_g), post_g), y));
        b = clamp(add32(sra32(add32(t_ub, rnd_b), post_b), y));
    }
};

struct Flt : y2r_blocks::FltFields {
    using FltFields::FltFields;
    vec code(vecf x) const { return to_int_nearest(minf(maxf(x, lo), hi)); }
    void codes(vec y32, vec u32, vec v32, vec& r, vec& g, vec& b) const {
        const vecf y = to_float(y32), u = subf(to_float(u32), offset), v = subf(to_float(v32), offset);
        r = code(addf(mulf(v, k_vr), y));
        g = code(addf(addf(mulf(u, k_ug), y), mulf(v, k_vg)));
        b = code(addf(mulf(u, k_ub), y));
    }
};

// One register of 16-bit Y, U, V samples to R, G, B samples.
template <class Arith>
void words(const Arith& m, vec y, vec u, vec v, vec& r, vec& g, vec& b) {
    const vec z = zero();
    vec r0, g0, b0, r1, g1, b1;
    m.codes(unpacklo16(y, z), unpacklo16(u, z), unpacklo16(v, z), r0, g0, b0);
    m.codes(unpackhi16(y, z), unpackhi16(u, z), unpackhi16(v, z), r1, g1, b1);
    r = packus32(r0, r1);
    g = packus32(g0, g1);
    b = packus32(b0, b1);
}

// Planar rows Y, V, U[, A] to R, G, B[, A]; the alpha row is copied.
template <class Arith, bool Alpha, bool NT>
void planar(uint8_t* const* d, uint8_t* const* s, int32_t n, const void* block) {
    const Arith m(static_cast<const typename Arith::block_t*>(block));
    for (int32_t x = 0; x < n; x += kRegisterBytes / 2) {
        const ptrdiff_t o = 2 * ptrdiff_t(x);
        vec r, g, b;
        words(m, load(s[0] + o), load(s[2] + o), load(s[1] + o), r, g, b);
        store<NT>::put(d[0] + o, r);
        store<NT>::put(d[1] + o, g);
        store<NT>::put(d[2] + o, b);
        if constexpr (Alpha) store<NT>::put(d[3] + o, load(s[3] + o));
    }
}

}  // namespace y2r_wide_body
}  // namespace qlx::QLX_TIER

#define QLX_Y2R_WIDE_QUAD(shape, name, Alpha)                                                            \
    QLX_MATRIX_KERNEL_##shape(QLX_TIER_KERNEL(name##_fix), y2r_wide_body::planar<y2r_wide_body::Fix, Alpha, false>) \
    QLX_MATRIX_KERNEL_##shape(QLX_TIER_KERNEL_NT(name##_fix), y2r_wide_body::planar<y2r_wide_body::Fix, Alpha, true>) \
    QLX_MATRIX_KERNEL_##shape(QLX_TIER_KERNEL(name##_flt), y2r_wide_body::planar<y2r_wide_body::Flt, Alpha, false>) \
    QLX_MATRIX_KERNEL_##shape(QLX_TIER_KERNEL_NT(name##_flt), y2r_wide_body::planar<y2r_wide_body::Flt, Alpha, true>)

namespace qlx::QLX_TIER {
QLX_Y2R_WIDE_QUAD(3_3, qlx_rgb_w4nn_to_rnnp, false)
QLX_Y2R_WIDE_QUAD(4_4, qlx_rgb_plyuvann_to_plrgbann, true)
}  // namespace qlx::QLX_TIER
