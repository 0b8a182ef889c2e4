// Portable RGB to YUV 4:4:4 kernels.  Y = Kr'R + Kg'G + Kb'B on the RGB codes
// themselves (no gain, no offset), U = (B - Y) * Cb scale + offset,
// V = (R - Y) * Cr scale + offset; each clamped to the record's limits.
#include "kernels/matrix/matrix_arith.h"
#include "kernels/matrix/matrix_common.h"
#include "kernels/matrix/matrix_kernels.h"
#include "kernels/matrix/pixel_layouts.h"

namespace qlx {
namespace {

using matrix::clamp_i;
using matrix::round_clamped;
using params_t = qlx_rgb_to_yuv_params_t;

// The prepared weights and the 8-bit class are shared with the XYZ kernels
// (matrix_arith.h).
using fixed_weights = matrix::rgb_yuv_fixed_weights;
using fix8 = matrix::rgb_yuv_fix8;

// Wide class (9 to 16 bits): 32-bit lanes, high half of 64-bit products.
struct fix_wide : fixed_weights {
    // Code of zero chroma, taken from the record because it varies with the depth.
    int32_t offset;
    explicit fix_wide(const params_t* p) : fixed_weights(p), offset(p->chroma_offset) {}
    // Computes c * 2^pre * w / 2^32, rounded down. With c = 512, pre = 4 and w = 2^30, 8192 * 2^30
    // >> 32 gives 2048. The code is widened from unsigned, so a shifted value with its top bit set
    // still counts as positive.
    int32_t luma_term(int32_t c, int i) const {
        const uint32_t x = uint32_t(c) << pre[i];
        return int32_t((int64_t(x) * w[i]) >> 32);
    }
    // Unlike luma_term, the input may be negative, so the shifted value is turned back into a
    // signed one before widening. With diff = -100, pre = 2, w = 2^30, chroma_rnd = 2, chroma_post
    // = 2 and offset = 512: d = -400, q = -100, (-100 + 2) >> 2 = -25, result 487.
    int32_t chroma(int32_t diff, int i) const {
        const int32_t d = int32_t(uint32_t(diff) << pre[i]);
        const int32_t q = int32_t((int64_t(d) * w[i]) >> 32);
        return int32_t(uint32_t(int32_t(uint32_t(q) + uint32_t(chroma_rnd)) >> chroma_post) + uint32_t(offset));
    }
    void operator()(int32_t r, int32_t g, int32_t b, int32_t& y, int32_t& u, int32_t& v) const {
        // The terms are summed at their higher precision and rounded once; shifting each one
        // separately would add up three rounding errors.
        const uint32_t sum = uint32_t(luma_term(r, 0)) + uint32_t(luma_term(g, 1)) + uint32_t(luma_term(b, 2)) +
                             uint32_t(luma_rnd);
        const int32_t ys = int32_t(sum) >> luma_post;
        // Chroma is taken from ys before it is clamped, so limiting luma does not shift the
        // colour. Weights 0 to 2 are R, G and B; 3 scales U and 4 scales V.
        u = clamp_i(chroma(int32_t(uint32_t(b) - uint32_t(ys)), 3), lo, chroma_hi);
        v = clamp_i(chroma(int32_t(uint32_t(r) - uint32_t(ys)), 4), lo, chroma_hi);
        y = clamp_i(ys, lo, luma_hi);
    }
};

// Single precision, each operation rounded, in this order:
// y = (Kg*g + Kr*r) + Kb*b; u = (b - y)*Cb + o; v = (r - y)*Cr + o.
struct flt_core {
    float kr, kg, kb, cb, cr;
    explicit flt_core(const params_t* p)
        : kr(p->luma_weight_flt[0]), kg(p->luma_weight_flt[1]), kb(p->luma_weight_flt[2]), cb(p->cb_scale_flt),
          cr(p->cr_scale_flt) {}
    // With weights 0.25, 0.5, 0.25, both scales 0.5 and o = 128, the input r = 0, g = 0, b = 200
    // gives y = 50, u = 203, v = 103. Float addition is not associative, so regrouping the sum can
    // change the last bits.
    void unrounded(float r, float g, float b, float o, float& y, float& u, float& v) const {
        y = (kg * g + kr * r) + kb * b;
        u = (b - y) * cb + o;
        v = (r - y) * cr + o;
    }
};

template <bool Wide>
struct flt : flt_core {
    float offset, lo, luma_hi, chroma_hi;
    // The 8-bit form uses a fixed 128 and does not read chroma_offset; the limits come from the
    // record in both forms.
    explicit flt(const params_t* p)
        : flt_core(p), offset(Wide ? float(p->chroma_offset) : 128.0f), lo(float(p->clamp_min)),
          luma_hi(float(p->luma_max)), chroma_hi(float(p->chroma_max)) {}
    void operator()(int32_t r, int32_t g, int32_t b, int32_t& y, int32_t& u, int32_t& v) const {
        float fy, fu, fv;
        unrounded(float(r), float(g), float(b), offset, fy, fu, fv);
        y = round_clamped(fy, lo, luma_hi);
        u = round_clamped(fu, lo, chroma_hi);
        v = round_clamped(fv, lo, chroma_hi);
    }
};

// From BGRA32F: components times 255 (no rounding before the matrix), the
// results clamped to 0..255 whatever the record's limits.
struct flt_from_float : flt_core {
    using flt_core::flt_core;
    // A component of 0.5 enters the matrix as 127.5. Weights and scales still come from the
    // record.
    void operator()(float r, float g, float b, int32_t& y, int32_t& u, int32_t& v) const {
        float fy, fu, fv;
        unrounded(r * 255.0f, g * 255.0f, b * 255.0f, 128.0f, fy, fu, fv);
        y = round_clamped(fy, 0.0f, 255.0f);
        u = round_clamped(fu, 0.0f, 255.0f);
        v = round_clamped(fv, 0.0f, 255.0f);
    }
};

// Runs one row: load, matrix, store per pixel. ctx must point to a valid record even when n is 0,
// since fix_wide and flt_core read it on construction.
template <class Src, class Dst, class Arith>
void rgb_to_yuv(uint8_t* const* d, uint8_t* const* s, int32_t n, const void* ctx) {
    const Arith arith(static_cast<const params_t*>(ctx));
    const Src src(s);
    const Dst dst(d);
    for (int32_t i = 0; i < n; ++i) {
        int32_t y, u, v, a;
        if constexpr (Src::is_float) {
            float r, g, b, fa;
            src.load(i, r, g, b, fa);
            arith(r, g, b, y, u, v);
            // Alpha bypasses the matrix: 0.2 becomes 51 and 1.5 is limited to 255.
            a = round_clamped(fa * 255.0f, 0.0f, 255.0f);
        } else {
            int32_t r, g, b;
            // A source without alpha yields kNoAlpha here; the pairs instantiated below give such
            // sources targets that ignore it.
            src.load(i, r, g, b, a);
            arith(r, g, b, y, u, v);
        }
        dst.store(i, y, u, v, a);
    }
}

}  // namespace

#define QLX_R2Y(shape, src, dst, Src, Dst)                                                 \
    QLX_MATRIX_KERNEL_##shape(qlx_yuv444_##src##_to_##dst##_fix_c, rgb_to_yuv<Src, Dst, fix8>) \
    QLX_MATRIX_KERNEL_##shape(qlx_yuv444_##src##_to_##dst##_flt_c, rgb_to_yuv<Src, Dst, flt<false>>)
// For samples above 8 bits. QLX_R2Y would centre their chroma on 128 in floating point instead of
// on the record's offset.
#define QLX_R2Y_WIDE(shape, src, dst, Src, Dst)                                                 \
    QLX_MATRIX_KERNEL_##shape(qlx_yuv444_##src##_to_##dst##_fix_c, rgb_to_yuv<Src, Dst, fix_wide>) \
    QLX_MATRIX_KERNEL_##shape(qlx_yuv444_##src##_to_##dst##_flt_c, rgb_to_yuv<Src, Dst, flt<true>>)

// The shape gives the source and target plane counts and must cover the plane pointers that the
// two layout types read.
QLX_R2Y(1_1, argb, ayuv, px::rgb_argb, px::yuv_ayuv)
QLX_R2Y(1_1, argb, vuya, px::rgb_argb, px::yuv_vuya)
QLX_R2Y(1_1, bgra, ayuv, px::rgb_bgra, px::yuv_ayuv)
QLX_R2Y(1_1, bgra, vuya, px::rgb_bgra, px::yuv_vuya)

QLX_R2Y(1_3, argb, yv24, px::rgb_argb, px::yuv_yv24)
QLX_R2Y(1_3, bgra, yv24, px::rgb_bgra, px::yuv_yv24)
QLX_R2Y(1_3, rgba, yv24, px::rgb_rgba, px::yuv_yv24)
QLX_R2Y(1_3, rgb3, yv24, px::rgb_rgb3, px::yuv_yv24)
QLX_R2Y(1_3, bgr3, yv24, px::rgb_bgr3, px::yuv_yv24)
QLX_R2Y(1_3, r555, yv24, px::rgb_r555, px::yuv_yv24)
QLX_R2Y(1_3, r565, yv24, px::rgb_r565, px::yuv_yv24)
QLX_R2Y_WIDE(1_3, dpx10, w410, px::rgb_dpx10, px::yuv_w4nn)
QLX_MATRIX_KERNEL_1_3(qlx_yuv444_bgra32f_to_yv24_flt_c, rgb_to_yuv<px::rgb_bgra32f, px::yuv_yv24, flt_from_float>)

QLX_R2Y(1_4, argb, plyuva8, px::rgb_argb, px::yuv_plyuva8)
QLX_R2Y(1_4, bgra, plyuva8, px::rgb_bgra, px::yuv_plyuva8)
QLX_R2Y(1_4, rgba, plyuva8, px::rgb_rgba, px::yuv_plyuva8)
QLX_MATRIX_KERNEL_1_4(qlx_yuv444_bgra32f_to_plyuva8_flt_c,
                      rgb_to_yuv<px::rgb_bgra32f, px::yuv_plyuva8, flt_from_float>)

QLX_R2Y(3_3, r24p, yv24, px::rgb_r24p, px::yuv_yv24)
QLX_R2Y_WIDE(3_3, rnnp, w4nn, px::rgb_rnnp, px::yuv_w4nn)

QLX_R2Y(4_4, plrgba8, plyuva8, px::rgb_plrgba8, px::yuv_plyuva8)
QLX_R2Y_WIDE(4_4, plrgbann, plyuvann, px::rgb_plrgbann, px::yuv_plyuvann)

}  // namespace qlx
