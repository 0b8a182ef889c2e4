// The fields of the YUV to RGB lane-broadcast blocks as the SIMD kernels
// hold them in registers, shared by the 8-bit and the 9- to 16-bit bodies
// (yuv_to_rgb8_body.h, yuv_to_rgb_wide_body.h), which read the same fields
// in 16-bit or 32-bit lanes.  Shift counts sit in the low 64 bits.
#pragma once

#ifndef QLX_TIER
#error "include a tier vocabulary (kernels/simd/simd_*.h) first"
#endif

#include "kernels/matrix/matrix_params.h"

namespace qlx::QLX_TIER {
namespace y2r_blocks {

struct FixFields {
    using block_t = qlx_yuv_to_rgb_simd_fix_t;
    vec k_vr, k_ug, k_vg, k_ub, offset, rnd_r, rnd_g, rnd_b, lo, hi;
    __m128i pre_ug, pre_ub, pre_vg, pre_vr, post_r, post_g, post_b;
    explicit FixFields(const block_t* b)
        : k_vr(load(b->coef_fix[0].u8)), k_ug(load(b->coef_fix[1].u8)), k_vg(load(b->coef_fix[2].u8)),
          k_ub(load(b->coef_fix[3].u8)), offset(load(b->chroma_offset.u8)), rnd_r(load(b->rounding[0].u8)),
          rnd_g(load(b->rounding[1].u8)), rnd_b(load(b->rounding[2].u8)), lo(load(b->clamp_min.u8)),
          hi(load(b->clamp_max.u8)), pre_ug(load8(b->pre_shift[0].u8)), pre_ub(load8(b->pre_shift[1].u8)),
          pre_vg(load8(b->pre_shift[2].u8)), pre_vr(load8(b->pre_shift[3].u8)), post_r(load8(b->post_shift[0].u8)),
          post_g(load8(b->post_shift[1].u8)), post_b(load8(b->post_shift[2].u8)) {}
};

struct FltFields {
    using block_t = qlx_yuv_to_rgb_simd_flt_t;
    vecf k_vr, k_ug, k_vg, k_ub, offset, lo, hi;
    explicit FltFields(const block_t* b)
        : k_vr(loadf(b->coef_flt[0].f32)), k_ug(loadf(b->coef_flt[2].f32)), k_vg(loadf(b->coef_flt[3].f32)),
          k_ub(loadf(b->coef_flt[4].f32)), offset(loadf(b->chroma_offset.f32)), lo(loadf(b->clamp_min_flt.f32)),
          hi(loadf(b->clamp_max_flt.f32)) {}
};

}  // namespace y2r_blocks
}  // namespace qlx::QLX_TIER
