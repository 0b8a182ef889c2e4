// The arithmetic of the 8-bit YUV to RGB SIMD kernels and their planar
// kernels (YV24 to R24P, PLYUVA8 to PLRGBA8), written once over the tier
// vocabulary and included by yuv_to_rgb_sse.cpp and yuv_to_rgb_avx2.cpp,
// which compile them into their own tier namespace.  One step is one
// register of bytes per component (16 pixels SSE, 32 AVX2).
//
// Fixed point, in 16-bit lanes: each term is the centred chroma shifted left
// within the lane by its pre-shift (16 or more, so every negative count,
// clears it) times the coefficient, high half (pmulhw); R, G, B are the
// rounded and arithmetically shifted sums plus Y, clamped.  With the
// builder's 8-bit values no lane wraps, so this is the portable kernel's
// 32-bit arithmetic exactly.
//
// Floating point: the portable kernel's operations in the same order, no
// fused multiply-add; the sums are clamped in float (NaN to the low end)
// before the conversion to integers, rounding to nearest even.
#pragma once

#ifndef QLX_TIER
#error "include a tier vocabulary (kernels/simd/simd_*.h) first"
#endif

#include <type_traits>

#include "kernels/matrix/matrix_common.h"
#include "kernels/matrix/matrix_params.h"
#include "kernels/matrix/yuv_to_rgb_blocks_body.h"

namespace qlx::QLX_TIER {
namespace y2r8_body {

struct Fix : y2r_blocks::FixFields {
    using FixFields::FixFields;
    vec clamp(vec x) const { return min_i16(max_i16(x, lo), hi); }
    // Y, U, V codes in 16-bit lanes to clamped R, G, B codes.
    void words(vec y, vec u16, vec v16, vec& r, vec& g, vec& b) const {
        const vec u = sub16(u16, offset), v = sub16(v16, offset);
        const vec t_vr = mulhi_i16(sll16(v, pre_vr), k_vr);
        const vec t_ug = mulhi_i16(sll16(u, pre_ug), k_ug);
        const vec t_vg = mulhi_i16(sll16(v, pre_vg), k_vg);
        const vec t_ub = mulhi_i16(sll16(u, pre_ub), k_ub);
        r = clamp(add16(sra16(add16(t_vr, rnd_r), post_r), y));
        g = clamp(add16(sra16(add16(add16(t_ug, t_vg), rnd_g), post_g), y));
        b = clamp(add16(sra16(add16(t_ub, rnd_b), post_b), y));
    }
};

struct Flt : y2r_blocks::FltFields {
    // Chroma words widened with 0x4B00 as their high half read as the float
    // 2^23 + c, so one subtraction of 2^23 + offset gives c - offset exactly
    // (the offset is an integer code, 2^(d - 1)).
    vec magic;
    vecf magic_offset;
    explicit Flt(const block_t* b)
        : FltFields(b), magic(set16(0x4B00)), magic_offset(addf(offset, setf(8388608.0f))) {}

    // Y as floats, U, V centred, to unrounded R, G, B.
    void sums_f(vecf y, vecf u, vecf v, vecf& r, vecf& g, vecf& b) const {
        r = addf(mulf(v, k_vr), y);
        g = addf(addf(mulf(u, k_ug), y), mulf(v, k_vg));
        b = addf(mulf(u, k_ub), y);
    }
    // Y, U, V codes in 32-bit lanes to unrounded R, G, B.
    void sums(vec y32, vec u32, vec v32, vecf& r, vecf& g, vecf& b) const {
        sums_f(to_float(y32), subf(to_float(u32), offset), subf(to_float(v32), offset), r, g, b);
    }
    // x clamped to the block's limits (NaN to the low one) and rounded; the
    // upper limit is taken on the integer pipes (the builder's limits are
    // codes, not negative).
    vec code(vecf x) const { return to_int_nearest(min_nonneg_f(maxf(x, lo), hi)); }
    // Whether rounding first and clamping the bytes afterwards gives the
    // same codes as clamping in float: limits that are whole codes within
    // 0..255 and coefficients so bounded that, for 8-bit sources, every sum
    // is finite and below 2^15 in magnitude.  The rounding is monotonic and
    // leaves whole limits in place, so either order then gives one result;
    // the saturating packs (32 to unsigned 16 bits, then signed 16 to
    // unsigned 8) take out everything outside 0..255 for such sums.
    static bool byte_clamp_exact(const block_t* b) {
        const auto whole_code = [](float x) { return x >= 0.0f && x <= 255.0f && float(int32_t(x)) == x; };
        const double off = b->chroma_offset.f32[0];
        if (!whole_code(b->clamp_min_flt.f32[0]) || !whole_code(b->clamp_max_flt.f32[0]) || !(off >= -65536.0) ||
            !(off <= 65536.0))
            return false;
        const auto mag = [&](int i) { return double(b->coef_flt[i].f32[0] < 0 ? -b->coef_flt[i].f32[0] : b->coef_flt[i].f32[0]); };
        const double c = 2.0 * (256.0 + (off < 0 ? -off : off)), limit = 32767.0;
        return c * mag(0) + 256.0 < limit && c * (mag(2) + mag(3)) + 256.0 < limit && c * mag(4) + 256.0 < limit;
    }
    // Y, U, V codes in 16-bit lanes to R, G, B codes in 16-bit lanes.
    [[gnu::always_inline]] void words(vec y, vec u, vec v, vec& r, vec& g, vec& b) const {
        const vec z = zero();
        vecf r0, g0, b0, r1, g1, b1;
        sums_f(to_float(unpacklo16(y, z)), subf(as_floats(unpacklo16(u, magic)), magic_offset),
               subf(as_floats(unpacklo16(v, magic)), magic_offset), r0, g0, b0);
        sums_f(to_float(unpackhi16(y, z)), subf(as_floats(unpackhi16(u, magic)), magic_offset),
               subf(as_floats(unpackhi16(v, magic)), magic_offset), r1, g1, b1);
        r = packus32(code(r0), code(r1));
        g = packus32(code(g0), code(g1));
        b = packus32(code(b0), code(b1));
    }
};

// One register of Y, U, V bytes to R, G, B bytes through the 16-bit lanes
// of either arithmetic.
template <class Arith>
[[gnu::always_inline]] inline void bytes(const Arith& m, vec y, vec u, vec v, vec& r, vec& g, vec& b) {
    const vec z = zero();
    vec r0, g0, b0, r1, g1, b1;
    m.words(unpacklo8(y, z), unpacklo8(u, z), unpacklo8(v, z), r0, g0, b0);
    m.words(unpackhi8(y, z), unpackhi8(u, z), unpackhi8(v, z), r1, g1, b1);
    r = packus16(r0, r1);
    g = packus16(g0, g1);
    b = packus16(b0, b1);
}

// Planar sources and targets: rows Y, V, U[, A] and R, G, B[, A].
template <bool Alpha>
struct planar_src {
    static constexpr bool kAlpha = Alpha;
    static void gather(uint8_t* const* s, int32_t x, vec& y, vec& u, vec& v, vec& a) {
        y = load(s[0] + x);
        v = load(s[1] + x);
        u = load(s[2] + x);
        if constexpr (Alpha) a = load(s[3] + x);
        else a = set16(-1);
    }
};
template <bool Alpha>
struct planar_dst {
    template <bool NT>
    static void scatter(uint8_t* const* d, int32_t x, vec r, vec g, vec b, vec a) {
        store<NT>::put(d[0] + x, r);
        store<NT>::put(d[1] + x, g);
        store<NT>::put(d[2] + x, b);
        if constexpr (Alpha) store<NT>::put(d[3] + x, a);
    }
};

// Floating point from planar rows with 16-byte registers: each quarter's
// bytes widened to 32-bit lanes as they are loaded, chroma with 0x4B in the
// top byte (the float 2^23 + c, as in Flt::words), which keeps the
// constants in registers.  A target that takes four pixels of codes in
// 32-bit lanes at a time (packed 4-byte pixels without a source alpha)
// skips the packing to bytes.
//
// ByteClamp (see Flt::byte_clamp_exact): the sums are rounded as they are and
// the bytes clamped after the saturating packs.
template <class Src, class Dst, bool NT, bool ByteClamp>
void y2r_planar_flt(uint8_t* const* d, uint8_t* const* s, int32_t n, const Flt& m, const Flt::block_t* block) {
    constexpr bool kLanes = !Src::kAlpha && requires(vec c) { Dst::template put4<NT>(d, 0, c, c, c); };
    static_assert(!(kLanes && ByteClamp));
    const vec magic = set32(0x4B000000);
    const auto bytes_of = [](float code) { return set16(int16_t(uint16_t(0x0101u * uint32_t(code)))); };
    const vec lo8 = bytes_of(ByteClamp ? block->clamp_min_flt.f32[0] : 0.0f);
    const vec hi8 = bytes_of(ByteClamp ? block->clamp_max_flt.f32[0] : 255.0f);
    const uint8_t *sy = s[0], *sv = s[1], *su = s[2];
    for (int32_t x = 0; x < n; x += kRegisterBytes) {
        vec rw[2], gw[2], bw[2];
        for (int h = 0; h < 2; ++h) {
            vec rq[2], gq[2], bq[2];
            for (int l = 0; l < 2; ++l) {
                const int32_t o = x + 8 * h + 4 * l;
                const vecf y = to_float(widen_u8_32(load4(sy + o)));
                const vecf v = subf(as_floats(add32(widen_u8_32(load4(sv + o)), magic)), m.magic_offset);
                const vecf u = subf(as_floats(add32(widen_u8_32(load4(su + o)), magic)), m.magic_offset);
                vecf r, g, b;
                m.sums_f(y, u, v, r, g, b);
                if constexpr (ByteClamp) {
                    rq[l] = to_int_nearest(r);
                    gq[l] = to_int_nearest(g);
                    bq[l] = to_int_nearest(b);
                } else {
                    rq[l] = m.code(r);
                    gq[l] = m.code(g);
                    bq[l] = m.code(b);
                }
                if constexpr (kLanes) Dst::template put4<NT>(d, o, rq[l], gq[l], bq[l]);
            }
            if constexpr (kLanes) continue;
            rw[h] = packus32(rq[0], rq[1]);
            gw[h] = packus32(gq[0], gq[1]);
            bw[h] = packus32(bq[0], bq[1]);
        }
        if constexpr (kLanes) continue;
        const vec a = Src::kAlpha ? load(s[3] + x) : set16(-1);
        const auto finish = [&](vec w0, vec w1) {
            const vec c = packus16(w0, w1);
            return ByteClamp ? min_u8(max_u8(c, lo8), hi8) : c;
        };
        Dst::template scatter<NT>(d, x, finish(rw[0], rw[1]), finish(gw[0], gw[1]), finish(bw[0], bw[1]), a);
    }
}

// n pixels, a multiple of the register's bytes; nothing for n <= 0.
template <class Src, class Dst, class Arith, bool NT>
void y2r(uint8_t* const* d, uint8_t* const* s, int32_t n, const void* block) {
    const Arith m(static_cast<const typename Arith::block_t*>(block));
    if constexpr (kRegisterBytes == 16 && std::is_same_v<Arith, Flt> && requires { Src::kAlpha; }) {
        const auto* b = static_cast<const Flt::block_t*>(block);
        constexpr bool kLanes = !Src::kAlpha && requires(vec c) { Dst::template put4<NT>(d, 0, c, c, c); };
        if constexpr (!kLanes) {
            if (Flt::byte_clamp_exact(b)) return y2r_planar_flt<Src, Dst, NT, true>(d, s, n, m, b);
        }
        y2r_planar_flt<Src, Dst, NT, false>(d, s, n, m, b);
        return;
    }
    for (int32_t x = 0; x < n; x += kRegisterBytes) {
        vec y, u, v, a, r, g, b;
        Src::gather(s, x, y, u, v, a);
        bytes(m, y, u, v, r, g, b);
        Dst::template scatter<NT>(d, x, r, g, b, a);
    }
}

}  // namespace y2r8_body
}  // namespace qlx::QLX_TIER

// The plain and non-temporal members of the fixed- and floating-point
// kernels of one entry in the including tier.
#define QLX_Y2R8_QUAD(shape, name, Src, Dst)                                                                 \
    QLX_MATRIX_KERNEL_##shape(QLX_TIER_KERNEL(name##_fix), y2r8_body::y2r<Src, Dst, y2r8_body::Fix, false>)    \
    QLX_MATRIX_KERNEL_##shape(QLX_TIER_KERNEL_NT(name##_fix), y2r8_body::y2r<Src, Dst, y2r8_body::Fix, true>)  \
    QLX_MATRIX_KERNEL_##shape(QLX_TIER_KERNEL(name##_flt), y2r8_body::y2r<Src, Dst, y2r8_body::Flt, false>)    \
    QLX_MATRIX_KERNEL_##shape(QLX_TIER_KERNEL_NT(name##_flt), y2r8_body::y2r<Src, Dst, y2r8_body::Flt, true>)

namespace qlx::QLX_TIER {
QLX_Y2R8_QUAD(3_3, qlx_rgb_yv24_to_r24p, y2r8_body::planar_src<false>, y2r8_body::planar_dst<false>)
QLX_Y2R8_QUAD(4_4, qlx_rgb_plyuva8_to_plrgba8, y2r8_body::planar_src<true>, y2r8_body::planar_dst<true>)
}  // namespace qlx::QLX_TIER
