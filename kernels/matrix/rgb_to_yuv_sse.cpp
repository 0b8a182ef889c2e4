// SSE RGB to YUV 4:4:4 kernels: 4-byte packed and planar 8-bit sources
// (fixed point 16 pixels per step; floating point 16, or 4 into AYUV and
// VUYA), 3-byte and 16-bit packed sources (fixed point 16, floating point
// 4), BGRA32F (floating point, 16 pixels), the 9- to 16-bit planar sources
// (8 pixels) and DPX10 (4 pixels).
//
// Fixed point in 16-bit lanes: Y is the sum of the signed high halves of
// the pre-shifted components times their weights, rounded and shifted
// arithmetically; U and V scale B - Y and R - Y the same way and add the
// offset; the results are packed with unsigned saturation and clamped to the
// block's limits.  With the builder's 8-bit values no lane wraps, so these
// are the portable kernel's values.  Floating point: the portable kernel's
// operations in the same order, clamped in float (NaN to the low end) before
// the conversion to integers.
#include <array>
#include <type_traits>

#include "kernels/format_layouts.h"
#include "kernels/matrix/matrix_common.h"
#include "kernels/matrix/matrix_params.h"
#include "kernels/matrix/matrix_simd.h"
#include "kernels/matrix/matrix_sse.h"
#include "kernels/simd/simd_sse.h"

namespace qlx::sse {
namespace {

using matrix_sse::pack_quarters;
using matrix_sse::quarter;

// The fixed-point block as held in registers (16-bit lanes for 8-bit
// samples, 32-bit lanes above).
struct FixFields {
    using block_t = qlx_rgb_to_yuv_simd_fix_t;
    vec w_r, w_g, w_b, cb, cr, luma_rnd, chroma_rnd, offset, lo, luma_hi, chroma_hi;
    __m128i pre_r, pre_g, pre_b, luma_post, pre_cb, pre_cr, chroma_post;
    explicit FixFields(const block_t* k)
        : w_r(load(k->luma_weight_r.u8)), w_g(load(k->luma_weight_g.u8)), w_b(load(k->luma_weight_b.u8)),
          cb(load(k->cb_scale.u8)), cr(load(k->cr_scale.u8)), luma_rnd(load(k->luma_rounding.u8)),
          chroma_rnd(load(k->chroma_rounding.u8)), offset(load(k->chroma_offset.u8)), lo(load(k->clamp_min.u8)),
          luma_hi(load(k->luma_max.u8)), chroma_hi(load(k->chroma_max.u8)), pre_r(load8(k->pre_shift_r.u8)),
          pre_g(load8(k->pre_shift_g.u8)), pre_b(load8(k->pre_shift_b.u8)), luma_post(load8(k->luma_post_shift.u8)),
          pre_cb(load8(k->pre_shift_cb.u8)), pre_cr(load8(k->pre_shift_cr.u8)),
          chroma_post(load8(k->chroma_post_shift.u8)) {}
};

struct Fix : FixFields {
    using FixFields::FixFields;

    vec chroma(vec diff, __m128i pre, vec scale) const {
        return add16(sra16(add16(mulhi_i16(sll16(diff, pre), scale), chroma_rnd), chroma_post), offset);
    }
    // R, G, B codes in 16-bit lanes to signed Y, U, V words.
    void words(vec r, vec g, vec b, vec& y, vec& u, vec& v) const {
        const vec t = add16(add16(mulhi_i16(sll16(r, pre_r), w_r), mulhi_i16(sll16(g, pre_g), w_g)),
                            mulhi_i16(sll16(b, pre_b), w_b));
        y = sra16(add16(t, luma_rnd), luma_post);
        u = chroma(sub16(b, y), pre_cb, cb);
        v = chroma(sub16(r, y), pre_cr, cr);
    }
    // Sixteen pixels of R, G, B bytes to clamped Y, U, V bytes.
    void bytes(vec r, vec g, vec b, vec& y, vec& u, vec& v) const {
        const vec z = zero();
        vec y0, u0, v0, y1, u1, v1;
        words(unpacklo8(r, z), unpacklo8(g, z), unpacklo8(b, z), y0, u0, v0);
        words(unpackhi8(r, z), unpackhi8(g, z), unpackhi8(b, z), y1, u1, v1);
        y = min_u8(max_u8(packus16(y0, y1), lo), luma_hi);
        u = min_u8(max_u8(packus16(u0, u1), lo), chroma_hi);
        v = min_u8(max_u8(packus16(v0, v1), lo), chroma_hi);
    }
};

struct Flt {
    using block_t = qlx_rgb_to_yuv_simd_flt_t;
    vecf k_r, k_g, k_b, cb, cr, offset, lo, luma_hi, chroma_hi;
    static vecf limit(const qlx_lanes16_t& l) { return to_float(_mm_cvtepu8_epi32(load4(l.u8))); }
    explicit Flt(const block_t* k)
        : k_r(loadf(k->luma_weight_r.f32)), k_g(loadf(k->luma_weight_g.f32)), k_b(loadf(k->luma_weight_b.f32)),
          cb(loadf(k->cb_scale.f32)), cr(loadf(k->cr_scale.f32)), offset(to_float(load(k->chroma_offset.u8))),
          lo(limit(k->clamp_min)), luma_hi(limit(k->luma_max)), chroma_hi(limit(k->chroma_max)) {}
    // The BGRA32F form: offset 128 and every result limited to 0..255.
    struct unit_source {};
    Flt(const block_t* k, unit_source) : Flt(k) {
        offset = setf(128.0f);
        lo = _mm_setzero_ps();
        luma_hi = chroma_hi = setf(255.0f);
    }

    // The upper limit taken on the integer pipes (limits are codes, not
    // negative; NaN has gone to the lower one).
    vec code(vecf x, vecf hi) const { return to_int_nearest(min_nonneg_f(maxf(x, lo), hi)); }
    // Four pixels of float components to clamped Y, U, V in 32-bit lanes;
    // with Unclamped, rounded only (see byte_clamp_exact).
    template <bool Unclamped = false>
    void codes(vecf r, vecf g, vecf b, vec& y, vec& u, vec& v) const {
        const vecf fy = addf(addf(mulf(k_g, g), mulf(k_r, r)), mulf(k_b, b));
        const vecf fu = addf(mulf(subf(b, fy), cb), offset), fv = addf(mulf(subf(r, fy), cr), offset);
        if constexpr (Unclamped) {
            y = to_int_nearest(fy);
            u = to_int_nearest(fu);
            v = to_int_nearest(fv);
        } else {
            y = code(fy, luma_hi);
            u = code(fu, chroma_hi);
            v = code(fv, chroma_hi);
        }
    }
    // Whether, for 8-bit components, rounding first and clamping the bytes
    // afterwards gives the codes of clamping in float: the limits are whole
    // codes within 0..255, and with these weights every Y, U and V is finite
    // and below 2^15 in magnitude.  The rounding is monotonic and leaves
    // whole limits in place, so either order gives one result; the
    // saturating packs (32 to unsigned 16 bits, then signed 16 to unsigned
    // 8) take out everything outside 0..255 for such values.
    static bool byte_clamp_exact(const block_t* k) {
        const auto mag = [](const qlx_lanes16_t& l) { return double(l.f32[0] < 0 ? -l.f32[0] : l.f32[0]); };
        const double off = double(int32_t(k->chroma_offset.i32[0]));
        const double fy = 255.0 * (mag(k->luma_weight_r) + mag(k->luma_weight_g) + mag(k->luma_weight_b));
        const double c = (2.0 * fy + 256.0) * (mag(k->cb_scale) + mag(k->cr_scale)) + (off < 0 ? -off : off);
        return fy < 32767.0 && c < 32767.0;
    }
    void bytes(vec r, vec g, vec b, vec& y, vec& u, vec& v) const {
        vec qy[4], qu[4], qv[4];
        for (int q = 0; q < 4; ++q)
            codes(to_float(quarter(r, q)), to_float(quarter(g, q)), to_float(quarter(b, q)), qy[q], qu[q], qv[q]);
        y = pack_quarters(qy[0], qy[1], qy[2], qy[3]);
        u = pack_quarters(qu[0], qu[1], qu[2], qu[3]);
        v = pack_quarters(qv[0], qv[1], qv[2], qv[3]);
    }
};

// 9 to 16 bits, in 32-bit lanes: the pre-shifted components (a count of 32
// or more clears them) times their weights, high 32 bits of the signed
// 64-bit products; B - Y and R - Y the same way; results packed to 16 bits
// with unsigned saturation and clamped.  With the builder's pre-shifts of at
// most 15 these are the portable kernel's values.
struct FixWide : FixFields {
    using FixFields::FixFields;

    vec chroma(vec diff, __m128i pre, vec scale) const {
        return add32(sra32(add32(mulhi_i32(sll32(diff, pre), scale), chroma_rnd), chroma_post), offset);
    }
    void codes(vec r, vec g, vec b, vec& y, vec& u, vec& v) const {
        const vec t = add32(add32(mulhi_i32(sll32(r, pre_r), w_r), mulhi_i32(sll32(g, pre_g), w_g)),
                            mulhi_i32(sll32(b, pre_b), w_b));
        y = sra32(add32(t, luma_rnd), luma_post);
        u = chroma(sub32(b, y), pre_cb, cb);
        v = chroma(sub32(r, y), pre_cr, cr);
    }
    // Codes of one or two halves packed to clamped 16-bit samples.
    void finish(vec& y, vec& u, vec& v, vec y1, vec u1, vec v1) const {
        y = min_u16(max_u16(packus32(y, y1), lo), luma_hi);
        u = min_u16(max_u16(packus32(u, u1), lo), chroma_hi);
        v = min_u16(max_u16(packus32(v, v1), lo), chroma_hi);
    }
    // One register of eight 16-bit R, G, B samples to clamped Y, U, V samples.
    void samples(vec r, vec g, vec b, vec& y, vec& u, vec& v) const {
        const vec z = zero();
        vec y0, u0, v0, y1, u1, v1;
        codes(unpacklo16(r, z), unpacklo16(g, z), unpacklo16(b, z), y0, u0, v0);
        codes(unpackhi16(r, z), unpackhi16(g, z), unpackhi16(b, z), y1, u1, v1);
        y = y0, u = u0, v = v0;
        finish(y, u, v, y1, u1, v1);
    }
};

struct FltWide {
    using block_t = qlx_rgb_to_yuv_simd_flt_t;
    vecf k_r, k_g, k_b, cb, cr, offset, lo, luma_hi, chroma_hi;
    static vecf limit(const qlx_lanes16_t& l) { return to_float(_mm_cvtepu16_epi32(load8(l.u8))); }
    explicit FltWide(const block_t* k)
        : k_r(loadf(k->luma_weight_r.f32)), k_g(loadf(k->luma_weight_g.f32)), k_b(loadf(k->luma_weight_b.f32)),
          cb(loadf(k->cb_scale.f32)), cr(loadf(k->cr_scale.f32)), offset(to_float(load(k->chroma_offset.u8))),
          lo(limit(k->clamp_min)), luma_hi(limit(k->luma_max)), chroma_hi(limit(k->chroma_max)) {}
    vec code(vecf x, vecf hi) const { return to_int_nearest(minf(maxf(x, lo), hi)); }
    void codes(vec r32, vec g32, vec b32, vec& y, vec& u, vec& v) const {
        const vecf r = to_float(r32), g = to_float(g32), b = to_float(b32);
        const vecf fy = addf(addf(mulf(k_g, g), mulf(k_r, r)), mulf(k_b, b));
        y = code(fy, luma_hi);
        u = code(addf(mulf(subf(b, fy), cb), offset), chroma_hi);
        v = code(addf(mulf(subf(r, fy), cr), offset), chroma_hi);
    }
    void finish(vec& y, vec& u, vec& v, vec y1, vec u1, vec v1) const {
        y = packus32(y, y1);
        u = packus32(u, u1);
        v = packus32(v, v1);
    }
    void samples(vec r, vec g, vec b, vec& y, vec& u, vec& v) const {
        const vec z = zero();
        vec y0, u0, v0, y1, u1, v1;
        codes(unpacklo16(r, z), unpacklo16(g, z), unpacklo16(b, z), y0, u0, v0);
        codes(unpackhi16(r, z), unpackhi16(g, z), unpackhi16(b, z), y1, u1, v1);
        y = y0, u = u0, v = v0;
        finish(y, u, v, y1, u1, v1);
    }
};

// Planar 16-bit rows R, G, B[, A] to Y, V, U[, A], eight pixels per step;
// the alpha row is copied.
template <class Arith, bool Alpha, bool NT>
void r2y_wide(uint8_t* const* d, uint8_t* const* s, int32_t n, const void* block) {
    const Arith m(static_cast<const typename Arith::block_t*>(block));
    for (int32_t x = 0; x < n; x += 8) {
        const ptrdiff_t o = 2 * ptrdiff_t(x);
        vec y, u, v;
        m.samples(load(s[0] + o), load(s[1] + o), load(s[2] + o), y, u, v);
        store<NT>::put(d[0] + o, y);
        store<NT>::put(d[1] + o, v);
        store<NT>::put(d[2] + o, u);
        if constexpr (Alpha) store<NT>::put(d[3] + o, load(s[3] + o));
    }
}

// ---- Sources (sixteen pixels of R, G, B, A bytes) and targets ----

template <qlx_pixel_layout_t L>
struct packed_src {
    // Byte K of each of four 4-byte pixels in 32-bit lanes.
    template <int K>
    static vec field(vec p) {
        if constexpr (K == 0) {
            return _mm_and_si128(p, set32(0xFF));
        } else if constexpr (K == 3) {
            return _mm_srli_epi32(p, 24);
        } else {
            static constexpr std::array<int8_t, 16> c = {K, -128, -128, -128, 4 + K,  -128, -128, -128,
                                                         8 + K, -128, -128, -128, 12 + K, -128, -128, -128};
            return _mm_shuffle_epi8(p, load_control(c));
        }
    }
    // Quarter q of sixteen pixels from x: R, G, B and alpha in 32-bit lanes.
    static void quarter(uint8_t* const* s, int32_t x, int q, vec& r, vec& g, vec& b, vec& a) {
        const vec p = load(s[0] + 4 * (x + 4 * q));
        r = field<L.c[0]>(p);
        g = field<L.c[1]>(p);
        b = field<L.c[2]>(p);
        a = field<L.a >= 0 ? L.a : 3>(p);
    }
    static void gather(uint8_t* const* s, int32_t x, vec& r, vec& g, vec& b, vec& a) {
        vec c[4];
        matrix_sse::transpose_in(s[0] + 4 * x, c);
        r = c[L.c[0]];
        g = c[L.c[1]];
        b = c[L.c[2]];
        a = c[L.a >= 0 ? L.a : 3];
    }
};
template <bool Alpha>
struct planar_src {
    static void gather(uint8_t* const* s, int32_t x, vec& r, vec& g, vec& b, vec& a) {
        r = load(s[0] + x);
        g = load(s[1] + x);
        b = load(s[2] + x);
        if constexpr (Alpha) a = load(s[3] + x);
        else a = set16(-1);
    }
};
// 3-byte pixels: sixteen pixels read as four 12-byte pieces.
template <qlx_pixel_layout_t L>
struct packed3_src {
    static void gather(uint8_t* const* s, int32_t x, vec& r, vec& g, vec& b, vec& a) {
        const uint8_t* p = s[0] + 3 * x;
        const vec in[4] = {expand12(load12(p)), expand12(load12(p + 12)), expand12(load12(p + 24)),
                           expand12(load12(p + 36))};
        vec c[4];
        matrix_sse::transpose_regs(in, c);
        r = c[L.c[0]];
        g = c[L.c[1]];
        b = c[L.c[2]];
        a = c[3];
    }
};

// R555 and R565 fields as 8-bit codes by position, in 16- or 32-bit lanes
// of the words w.
template <bool Is565, bool Lanes32>
inline void word_fields(vec w, vec& r, vec& g, vec& b) {
    const vec top5 = set32(0x00F800F8), top6 = set32(Is565 ? 0x00FC00FC : 0x00F800F8);
    if constexpr (Lanes32) {
        r = _mm_and_si128(_mm_srli_epi32(w, Is565 ? 8 : 7), top5);
        g = _mm_and_si128(_mm_srli_epi32(w, Is565 ? 3 : 2), top6);
        b = _mm_and_si128(_mm_slli_epi32(w, 3), top5);
    } else {
        r = _mm_and_si128(_mm_srli_epi16(w, Is565 ? 8 : 7), top5);
        g = _mm_and_si128(_mm_srli_epi16(w, Is565 ? 3 : 2), top6);
        b = _mm_and_si128(_mm_slli_epi16(w, 3), top5);
    }
}
template <bool Is565>
struct word16_src {
    static void gather(uint8_t* const* s, int32_t x, vec& r, vec& g, vec& b, vec& a) {
        vec r0, g0, b0, r1, g1, b1;
        word_fields<Is565, false>(load(s[0] + 2 * x), r0, g0, b0);
        word_fields<Is565, false>(load(s[0] + 2 * x + 16), r1, g1, b1);
        r = packus16(r0, r1);
        g = packus16(g0, g1);
        b = packus16(b0, b1);
        a = zero();
    }
};

template <qlx_pixel_layout_t L>
struct packed_dst {
    template <bool NT>
    static void scatter(uint8_t* const* d, int32_t x, vec y, vec u, vec v, vec a) {
        vec out[4];
        out[L.c[0]] = y;
        out[L.c[1]] = u;
        out[L.c[2]] = v;
        out[L.a] = a;
        matrix_sse::transpose_out<NT>(d[0] + 4 * x, out);
    }
};
template <bool Alpha>
struct planar_dst {
    static constexpr bool kAlpha = Alpha;
    template <bool NT>
    static void scatter(uint8_t* const* d, int32_t x, vec y, vec u, vec v, vec a) {
        store<NT>::put(d[0] + x, y);
        store<NT>::put(d[1] + x, v);
        store<NT>::put(d[2] + x, u);
        if constexpr (Alpha) store<NT>::put(d[3] + x, a);
    }
};

// Floating point from 4-byte pixels: each quarter's components taken from
// its pixels straight into 32-bit lanes (no byte transpose).
// ByteClamp: the codes rounded unclamped and the bytes clamped after the
// packs (Flt::byte_clamp_exact).
template <class Src, class Dst, bool NT, bool ByteClamp>
void r2y_packed_flt(uint8_t* const* d, uint8_t* const* s, int32_t n, const Flt& m, const Flt::block_t* k) {
    const vec lo = _mm_set1_epi8(int8_t(k->clamp_min.u8[0]));
    const vec luma_hi = _mm_set1_epi8(int8_t(k->luma_max.u8[0])), chroma_hi = _mm_set1_epi8(int8_t(k->chroma_max.u8[0]));
    const auto finish = [&](const vec* q, vec hi) {
        const vec c = pack_quarters(q[0], q[1], q[2], q[3]);
        return ByteClamp ? min_u8(max_u8(c, lo), hi) : c;
    };
    for (int32_t x = 0; x < n; x += 16) {
        vec qy[4], qu[4], qv[4], qa[4];
        for (int q = 0; q < 4; ++q) {
            vec r, g, b;
            Src::quarter(s, x, q, r, g, b, qa[q]);
            m.codes<ByteClamp>(to_float(r), to_float(g), to_float(b), qy[q], qu[q], qv[q]);
        }
        const vec a = Dst::kAlpha ? pack_quarters(qa[0], qa[1], qa[2], qa[3]) : zero();
        Dst::template scatter<NT>(d, x, finish(qy, luma_hi), finish(qu, chroma_hi), finish(qv, chroma_hi), a);
    }
}

// n pixels, a multiple of 16; nothing for n <= 0.
template <class Src, class Dst, class Arith, bool NT>
void r2y(uint8_t* const* d, uint8_t* const* s, int32_t n, const void* block) {
    const Arith m(static_cast<const typename Arith::block_t*>(block));
    if constexpr (std::is_same_v<Arith, Flt> && requires(vec c) { Src::quarter(s, 0, 0, c, c, c, c); }) {
        const auto* k = static_cast<const Flt::block_t*>(block);
        if (Flt::byte_clamp_exact(k)) return r2y_packed_flt<Src, Dst, NT, true>(d, s, n, m, k);
        r2y_packed_flt<Src, Dst, NT, false>(d, s, n, m, k);
        return;
    }
    for (int32_t x = 0; x < n; x += 16) {
        vec r, g, b, a, y, u, v;
        Src::gather(s, x, r, g, b, a);
        m.bytes(r, g, b, y, u, v);
        Dst::template scatter<NT>(d, x, y, u, v, a);
    }
}

// Floating point into AYUV or VUYA, four pixels per step: components and
// alpha taken from each 32-bit pixel by shifts and masks, results shifted
// into their bytes.  The 16-byte stores are full-width, so the two members
// differ in their stores.
template <qlx_pixel_layout_t S, qlx_pixel_layout_t D, bool NT>
void r2y_packed4(uint8_t* const* d, uint8_t* const* s, int32_t n, const void* block) {
    const Flt m(static_cast<const Flt::block_t*>(block));
    const vec byte = set32(0xFF);
    const auto field = [&](vec p, int at) { return _mm_and_si128(_mm_srl_epi32(p, _mm_cvtsi32_si128(8 * at)), byte); };
    const auto place = [](vec c, int at) { return _mm_sll_epi32(c, _mm_cvtsi32_si128(8 * at)); };
    for (int32_t x = 0; x < n; x += 4) {
        const vec p = load(s[0] + 4 * x);
        vec y, u, v;
        m.codes(to_float(field(p, S.c[0])), to_float(field(p, S.c[1])), to_float(field(p, S.c[2])), y, u, v);
        const vec out = _mm_or_si128(_mm_or_si128(place(y, D.c[0]), place(u, D.c[1])),
                                     _mm_or_si128(place(v, D.c[2]), place(field(p, S.a), D.a)));
        store<NT>::put(d[0] + 4 * x, out);
    }
}

// Floating point from R555, R565, RGB3 and BGR3 into YV24, four pixels per
// step (stores narrower than a register: both members store alike).
template <qlx_pixel_layout_t L>
struct packed3_fields {
    static void get(const uint8_t* p, int32_t x, vec& r, vec& g, vec& b) {
        const vec w = expand12(load12(p + 3 * x)), byte = set32(0xFF);
        r = _mm_and_si128(_mm_srli_epi32(w, 8 * L.c[0]), byte);
        g = _mm_and_si128(_mm_srli_epi32(w, 8 * L.c[1]), byte);
        b = _mm_and_si128(_mm_srli_epi32(w, 8 * L.c[2]), byte);
    }
};
template <bool Is565>
struct word16_fields {
    static void get(const uint8_t* p, int32_t x, vec& r, vec& g, vec& b) {
        word_fields<Is565, true>(_mm_cvtepu16_epi32(load8(p + 2 * x)), r, g, b);
    }
};
template <class Fields, bool NT>
void r2y_flt4(uint8_t* const* d, uint8_t* const* s, int32_t n, const void* block) {
    const Flt m(static_cast<const Flt::block_t*>(block));
    for (int32_t x = 0; x < n; x += 4) {
        vec r, g, b, y, u, v;
        Fields::get(s[0], x, r, g, b);
        m.codes(to_float(r), to_float(g), to_float(b), y, u, v);
        store4(d[0] + x, pack_quarters(y, y, y, y));
        store4(d[1] + x, pack_quarters(v, v, v, v));
        store4(d[2] + x, pack_quarters(u, u, u, u));
    }
}

// DPX10 to W410, four pixels per step in both variants: each big-endian
// word's fields placed by the layout.
template <class Arith, bool NT>
void r2y_dpx10(uint8_t* const* d, uint8_t* const* s, int32_t n, const void* block) {
    constexpr qlx_pixel_layout_t L = QLX_LAYOUT_DPX10;
    const Arith m(static_cast<const typename Arith::block_t*>(block));
    const vec swap = _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    const vec mask = set32((1 << L.bits) - 1);
    for (int32_t x = 0; x < n; x += 4) {
        const vec w = _mm_shuffle_epi8(load(s[0] + 4 * x), swap);
        vec y, u, v;
        m.codes(_mm_and_si128(_mm_srli_epi32(w, L.c[0]), mask), _mm_and_si128(_mm_srli_epi32(w, L.c[1]), mask),
                _mm_and_si128(_mm_srli_epi32(w, L.c[2]), mask), y, u, v);
        m.finish(y, u, v, y, u, v);
        store8(d[0] + 2 * x, y);
        store8(d[1] + 2 * x, v);
        store8(d[2] + 2 * x, u);
    }
}

// BGRA32F, sixteen pixels per step: components times 255, Y, U, V limited
// to 0..255 whatever the block's limits; alpha times 255, rounded, 0..255.
template <bool Alpha, bool NT>
void r2y_bgra32f(uint8_t* const* d, uint8_t* const* s, int32_t n, const void* block) {
    const Flt m(static_cast<const Flt::block_t*>(block), Flt::unit_source{});
    const vecf full = setf(255.0f), nil = _mm_setzero_ps();
    for (int32_t x = 0; x < n; x += 16) {
        vec qy[4], qu[4], qv[4], qa[4];
        for (int q = 0; q < 4; ++q) {
            const uint8_t* p = s[0] + 16 * (x + 4 * q);
            __m128 b = loadf(p), g = loadf(p + 16), r = loadf(p + 32), a = loadf(p + 48);
            _MM_TRANSPOSE4_PS(b, g, r, a);
            m.codes(mulf(r, full), mulf(g, full), mulf(b, full), qy[q], qu[q], qv[q]);
            qa[q] = to_int_nearest(minf(maxf(mulf(a, full), nil), full));
        }
        const vec y = pack_quarters(qy[0], qy[1], qy[2], qy[3]);
        const vec u = pack_quarters(qu[0], qu[1], qu[2], qu[3]);
        const vec v = pack_quarters(qv[0], qv[1], qv[2], qv[3]);
        store<NT>::put(d[0] + x, y);
        store<NT>::put(d[1] + x, v);
        store<NT>::put(d[2] + x, u);
        if constexpr (Alpha) store<NT>::put(d[3] + x, pack_quarters(qa[0], qa[1], qa[2], qa[3]));
    }
}

using argb = packed_src<QLX_LAYOUT_ARGB>;
using bgra = packed_src<QLX_LAYOUT_BGRA>;
using rgba = packed_src<QLX_LAYOUT_RGBA>;
using rgb3 = packed3_src<QLX_LAYOUT_RGB3>;
using bgr3 = packed3_src<QLX_LAYOUT_BGR3>;
using r555 = word16_src<false>;
using r565 = word16_src<true>;
using r24p = planar_src<false>;
using plrgba8 = planar_src<true>;
using ayuv = packed_dst<QLX_LAYOUT_AYUV>;
using vuya = packed_dst<QLX_LAYOUT_VUYA>;
using yv24 = planar_dst<false>;
using plyuva8 = planar_dst<true>;

}  // namespace

#define QLX_R2Y_SSE(shape, name, Src, Dst)                                                \
    QLX_MATRIX_KERNEL_##shape(name##_fix_sse, r2y<Src, Dst, Fix, false>)                  \
    QLX_MATRIX_KERNEL_##shape(name##_fix_sse_nt, r2y<Src, Dst, Fix, true>)                \
    QLX_MATRIX_KERNEL_##shape(name##_flt_sse, r2y<Src, Dst, Flt, false>)                  \
    QLX_MATRIX_KERNEL_##shape(name##_flt_sse_nt, r2y<Src, Dst, Flt, true>)
#define QLX_R2Y_SSE_PACKED4(name, Src, Dst, S, D)                                       \
    QLX_MATRIX_KERNEL_1_1(name##_fix_sse, r2y<Src, Dst, Fix, false>)                    \
    QLX_MATRIX_KERNEL_1_1(name##_fix_sse_nt, r2y<Src, Dst, Fix, true>)                  \
    QLX_MATRIX_KERNEL_1_1(name##_flt_sse, r2y_packed4<S, D, false>)                     \
    QLX_MATRIX_KERNEL_1_1(name##_flt_sse_nt, r2y_packed4<S, D, true>)

QLX_R2Y_SSE_PACKED4(qlx_yuv444_argb_to_ayuv, argb, ayuv, QLX_LAYOUT_ARGB, QLX_LAYOUT_AYUV)
QLX_R2Y_SSE_PACKED4(qlx_yuv444_argb_to_vuya, argb, vuya, QLX_LAYOUT_ARGB, QLX_LAYOUT_VUYA)
QLX_R2Y_SSE_PACKED4(qlx_yuv444_bgra_to_ayuv, bgra, ayuv, QLX_LAYOUT_BGRA, QLX_LAYOUT_AYUV)
QLX_R2Y_SSE_PACKED4(qlx_yuv444_bgra_to_vuya, bgra, vuya, QLX_LAYOUT_BGRA, QLX_LAYOUT_VUYA)
QLX_R2Y_SSE(1_3, qlx_yuv444_argb_to_yv24, argb, yv24)
QLX_R2Y_SSE(1_3, qlx_yuv444_bgra_to_yv24, bgra, yv24)
QLX_R2Y_SSE(1_3, qlx_yuv444_rgba_to_yv24, rgba, yv24)
QLX_R2Y_SSE(1_4, qlx_yuv444_argb_to_plyuva8, argb, plyuva8)
QLX_R2Y_SSE(1_4, qlx_yuv444_bgra_to_plyuva8, bgra, plyuva8)
QLX_R2Y_SSE(1_4, qlx_yuv444_rgba_to_plyuva8, rgba, plyuva8)
QLX_R2Y_SSE(3_3, qlx_yuv444_r24p_to_yv24, r24p, yv24)
QLX_R2Y_SSE(4_4, qlx_yuv444_plrgba8_to_plyuva8, plrgba8, plyuva8)
#define QLX_R2Y_SSE_FLT4(name, Src, Fields)                                 \
    QLX_MATRIX_KERNEL_1_3(name##_fix_sse, r2y<Src, yv24, Fix, false>)      \
    QLX_MATRIX_KERNEL_1_3(name##_fix_sse_nt, r2y<Src, yv24, Fix, true>)    \
    QLX_MATRIX_KERNEL_1_3(name##_flt_sse, r2y_flt4<Fields, false>)         \
    QLX_MATRIX_KERNEL_1_3(name##_flt_sse_nt, r2y_flt4<Fields, true>)
QLX_R2Y_SSE_FLT4(qlx_yuv444_rgb3_to_yv24, rgb3, packed3_fields<QLX_LAYOUT_RGB3>)
QLX_R2Y_SSE_FLT4(qlx_yuv444_bgr3_to_yv24, bgr3, packed3_fields<QLX_LAYOUT_BGR3>)
QLX_R2Y_SSE_FLT4(qlx_yuv444_r555_to_yv24, r555, word16_fields<false>)
QLX_R2Y_SSE_FLT4(qlx_yuv444_r565_to_yv24, r565, word16_fields<true>)
QLX_MATRIX_KERNEL_1_3(qlx_yuv444_dpx10_to_w410_fix_sse, r2y_dpx10<FixWide, false>)
QLX_MATRIX_KERNEL_1_3(qlx_yuv444_dpx10_to_w410_fix_sse_nt, r2y_dpx10<FixWide, true>)
QLX_MATRIX_KERNEL_1_3(qlx_yuv444_dpx10_to_w410_flt_sse, r2y_dpx10<FltWide, false>)
QLX_MATRIX_KERNEL_1_3(qlx_yuv444_dpx10_to_w410_flt_sse_nt, r2y_dpx10<FltWide, true>)
QLX_MATRIX_KERNEL_3_3(qlx_yuv444_rnnp_to_w4nn_fix_sse, r2y_wide<FixWide, false, false>)
QLX_MATRIX_KERNEL_3_3(qlx_yuv444_rnnp_to_w4nn_fix_sse_nt, r2y_wide<FixWide, false, true>)
QLX_MATRIX_KERNEL_3_3(qlx_yuv444_rnnp_to_w4nn_flt_sse, r2y_wide<FltWide, false, false>)
QLX_MATRIX_KERNEL_3_3(qlx_yuv444_rnnp_to_w4nn_flt_sse_nt, r2y_wide<FltWide, false, true>)
QLX_MATRIX_KERNEL_4_4(qlx_yuv444_plrgbann_to_plyuvann_fix_sse, r2y_wide<FixWide, true, false>)
QLX_MATRIX_KERNEL_4_4(qlx_yuv444_plrgbann_to_plyuvann_fix_sse_nt, r2y_wide<FixWide, true, true>)
QLX_MATRIX_KERNEL_4_4(qlx_yuv444_plrgbann_to_plyuvann_flt_sse, r2y_wide<FltWide, true, false>)
QLX_MATRIX_KERNEL_4_4(qlx_yuv444_plrgbann_to_plyuvann_flt_sse_nt, r2y_wide<FltWide, true, true>)
QLX_MATRIX_KERNEL_1_3(qlx_yuv444_bgra32f_to_yv24_flt_sse, r2y_bgra32f<false, false>)
QLX_MATRIX_KERNEL_1_3(qlx_yuv444_bgra32f_to_yv24_flt_sse_nt, r2y_bgra32f<false, true>)
QLX_MATRIX_KERNEL_1_4(qlx_yuv444_bgra32f_to_plyuva8_flt_sse, r2y_bgra32f<true, false>)
QLX_MATRIX_KERNEL_1_4(qlx_yuv444_bgra32f_to_plyuva8_flt_sse_nt, r2y_bgra32f<true, true>)

}  // namespace qlx::sse
