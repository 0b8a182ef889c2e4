// Portable YUV 4:4:4 to RGB kernels.  R = Y + kVR*V', G = Y + kUG*U' + kVG*V',
// B = Y + kUB*U' with the centred chroma U', V'; luma has gain 1.
#include "kernels/matrix/matrix_arith.h"
#include "kernels/matrix/matrix_common.h"
#include "kernels/matrix/matrix_kernels.h"
#include "kernels/matrix/pixel_layouts.h"

namespace qlx {
namespace {

using matrix::clamp_i;
using matrix::round_clamped;
using params_t = qlx_yuv_to_rgb_params_t;

// The prepared coefficients and the 8-bit class are shared with the XYZ
// kernels (matrix_arith.h).
using fixed_terms = matrix::yuv_rgb_fixed_terms;
using fix8 = matrix::yuv_rgb_fix8;

// 9- to 16-bit sources: 32-bit chroma shifted within 32 bits, high half of
// the 64-bit product; the shifted sums are cut to 32 bits before Y is added.
struct fix_wide : fixed_terms {
    // The whole-number chroma zero point. It is subtracted from the samples as integers, so a
    // sample equal to it contributes only the rounding term.
    int32_t offset;
    explicit fix_wide(const params_t* p) : fixed_terms(p), offset(matrix::trunc_clamped(p->chroma_offset, 0.0f, 65536.0f)) {}
    // Index i picks the product: 0 is U into G, 1 is U into B, 2 is V into G, 3 is V into R. This
    // differs from the order of coef_flt.
    int64_t term(int32_t x, int i) const {
        // x is negative below the chroma offset; shifting it as unsigned drops the high bits
        // without signed overflow. pre[i] must stay below 32.
        const int32_t s = int32_t(uint32_t(x) << pre[i]);
        // With x = -512, a pre-shift of 4 and k = 2^28, s is -8192, the product -2^41 and the
        // result -512. The 64-bit return type leaves headroom for adding two terms and the
        // rounding.
        return int32_t((int64_t(s) * k[i]) >> 32);
    }
    void operator()(int32_t y, int32_t uc, int32_t vc, int32_t& r, int32_t& g, int32_t& b) const {
        const int32_t u = uc - offset, v = vc - offset;
        // Y joins after the post shift because it is already in output codes. The sum is widened
        // again so that adding Y cannot overflow before the clamp.
        r = int32_t(clamp_i(int64_t(int32_t((term(v, 3) + rnd[0]) >> post[0])) + y, int64_t(lo), int64_t(hi)));
        // Both products are summed first, so G is rounded once.
        g = int32_t(clamp_i(int64_t(int32_t((term(u, 0) + term(v, 2) + rnd[1]) >> post[1])) + y, int64_t(lo),
                            int64_t(hi)));
        b = int32_t(clamp_i(int64_t(int32_t((term(u, 1) + rnd[2]) >> post[2])) + y, int64_t(lo), int64_t(hi)));
    }
};

// Single precision, each operation rounded, no fused multiply-add:
// R = v*kVR + y; G = (u*kUG + y) + v*kVG; B = u*kUB + y.
template <bool Wide>
struct flt {
    float k_vr, k_ug, k_vg, k_ub, offset, lo, hi;
    explicit flt(const params_t* p)
        : k_vr(p->coef_flt[0]), k_ug(p->coef_flt[1]), k_vg(p->coef_flt[2]), k_ub(p->coef_flt[3]),
          offset(p->chroma_offset), lo(float(p->clamp_min)), hi(float(p->clamp_max)) {}
    // Results are neither rounded nor limited to lo..hi; operator() does that for integer targets,
    // while float targets take them as they are.
    void unrounded(int32_t yc, int32_t uc, int32_t vc, float& r, float& g, float& b) const {
        float u, v;
        if constexpr (Wide) {
            u = float(uc) - offset;
            v = float(vc) - offset;
        } else {
            // The 8-bit form always centres on 128 and ignores the block's chroma offset.
            u = float(uc - 128);
            v = float(vc - 128);
        }
        const float y = float(yc);
        r = v * k_vr + y;
        // Keep this grouping: float addition is not associative, so another order can change the
        // last bit.
        g = (u * k_ug + y) + v * k_vg;
        b = u * k_ub + y;
    }
    void operator()(int32_t y, int32_t u, int32_t v, int32_t& r, int32_t& g, int32_t& b) const {
        float fr, fg, fb;
        unrounded(y, u, v, fr, fg, fb);
        r = round_clamped(fr, lo, hi);
        g = round_clamped(fg, lo, hi);
        b = round_clamped(fb, lo, hi);
    }
};

// Maps the 0..255 scale to 0..1 and limits it: 510 gives 1, -51 gives 0. NaN fails both
// comparisons and passes through.
inline float unit(float x) {
    x = x / 255.0f;
    return x > 1.0f ? 1.0f : (x < 0.0f ? 0.0f : x);
}

// Arith is built once per call and Src and Dst hold the plane pointers, so the loop carries no
// state between pixels. Nothing is written for n <= 0.
template <class Src, class Dst, class Arith>
void yuv_to_rgb(uint8_t* const* d, uint8_t* const* s, int32_t n, const void* ctx) {
    const Arith arith(static_cast<const params_t*>(ctx));
    const Src src(s);
    const Dst dst(d);
    for (int32_t i = 0; i < n; ++i) {
        int32_t y, u, v, a;
        src.load(i, y, u, v, a);
        // An Arith paired with a float target must provide unrounded(), which fix_wide does not.
        if constexpr (Dst::is_float) {
            float r, g, b;
            arith.unrounded(y, u, v, r, g, b);
            // A source without alpha becomes opaque; otherwise 8-bit alpha is scaled, 51 giving
            // 0.2.
            dst.store(i, unit(r), unit(g), unit(b), a == px::kNoAlpha ? 1.0f : float(a) / 255.0f);
        } else {
            int32_t r, g, b;
            arith(y, u, v, r, g, b);
            // Alpha goes on unchanged, kNoAlpha included, so the target's store has to accept that
            // marker.
            dst.store(i, r, g, b, a);
        }
    }
}

}  // namespace

#define QLX_Y2R(shape, src, dst, Src, Dst)                                              \
    QLX_MATRIX_KERNEL_##shape(qlx_rgb_##src##_to_##dst##_fix_c, yuv_to_rgb<Src, Dst, fix8>) \
    QLX_MATRIX_KERNEL_##shape(qlx_rgb_##src##_to_##dst##_flt_c, yuv_to_rgb<Src, Dst, flt<false>>)
#define QLX_Y2R_WIDE(shape, src, dst, Src, Dst)                                              \
    QLX_MATRIX_KERNEL_##shape(qlx_rgb_##src##_to_##dst##_fix_c, yuv_to_rgb<Src, Dst, fix_wide>) \
    QLX_MATRIX_KERNEL_##shape(qlx_rgb_##src##_to_##dst##_flt_c, yuv_to_rgb<Src, Dst, flt<true>>)

// The bgra32f rows name flt<false> directly, so they get a _flt_c kernel and no _fix_c one.
QLX_Y2R(1_1, vuya, bgra, px::yuv_vuya, px::rgb_bgra)
QLX_Y2R(1_1, vuya, argb, px::yuv_vuya, px::rgb_argb)
QLX_Y2R(1_1, ayuv, bgra, px::yuv_ayuv, px::rgb_bgra)
QLX_Y2R(1_1, ayuv, argb, px::yuv_ayuv, px::rgb_argb)

QLX_Y2R(3_1, yv24, bgra, px::yuv_yv24, px::rgb_bgra)
QLX_Y2R(3_1, yv24, argb, px::yuv_yv24, px::rgb_argb)
QLX_Y2R(3_1, yv24, rgba, px::yuv_yv24, px::rgb_rgba)
QLX_Y2R(3_1, yv24, bgr4, px::yuv_yv24, px::rgb_bgr4)
QLX_Y2R(3_1, yv24, bgr3, px::yuv_yv24, px::rgb_bgr3)
QLX_Y2R(3_1, yv24, rgb3, px::yuv_yv24, px::rgb_rgb3)
QLX_Y2R(3_1, yv24, r555, px::yuv_yv24, px::rgb_r555)
QLX_Y2R(3_1, yv24, r565, px::yuv_yv24, px::rgb_r565)
QLX_MATRIX_KERNEL_3_1(qlx_rgb_yv24_to_bgra32f_flt_c, yuv_to_rgb<px::yuv_yv24, px::rgb_bgra32f, flt<false>>)
QLX_Y2R_WIDE(3_1, w410, dpx10, px::yuv_w4nn, px::rgb_dpx10)

QLX_Y2R(3_3, yv24, r24p, px::yuv_yv24, px::rgb_r24p)
QLX_Y2R_WIDE(3_3, w4nn, rnnp, px::yuv_w4nn, px::rgb_rnnp)

QLX_Y2R(4_1, plyuva8, bgra, px::yuv_plyuva8, px::rgb_bgra)
QLX_Y2R(4_1, plyuva8, argb, px::yuv_plyuva8, px::rgb_argb)
QLX_Y2R(4_1, plyuva8, rgba, px::yuv_plyuva8, px::rgb_rgba)
QLX_MATRIX_KERNEL_4_1(qlx_rgb_plyuva8_to_bgra32f_flt_c, yuv_to_rgb<px::yuv_plyuva8, px::rgb_bgra32f, flt<false>>)

QLX_Y2R(4_4, plyuva8, plrgba8, px::yuv_plyuva8, px::rgb_plrgba8)
QLX_Y2R_WIDE(4_4, plyuvann, plrgbann, px::yuv_plyuvann, px::rgb_plrgbann)

}  // namespace qlx
