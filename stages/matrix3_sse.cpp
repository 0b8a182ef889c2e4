// SSE kernels of the 3 x 3 plane matrix stage.  Each step loads, widens and
// centres the three input vectors once and computes all three output planes
// from them.
//
// Fixed point with 8-bit samples in 16-bit lanes (SSE2): 16 pixels per
// step.  Fixed point above 8 bits in 32-bit lanes (SSE4.1): the high halves
// of the signed 32 x 32 products, two lanes at a time, 8 pixels per step.
// The builder's pre-shifts lie in 0..T (T = 7 for 16-bit lanes, 15 for
// 32-bit ones) and a centred sample shifted left by T stays inside its lane,
// so each input is shifted by T once for all three outputs and the rest of
// a term's pre-shift joins its remaining post-shift (B the lane bits):
//     floor(floor(x 2^T c / 2^B) / 2^(T - pre + post - Q))
//         = floor(floor(x 2^pre c / 2^B) / 2^(post - Q)),
// one arithmetic shift per term, the same value as the portable kernel's.
// Floating point: four f32 lanes, the terms added in the portable order,
// 16-byte stores.  The flags of a call (any input offset, any limit inside
// the sample range) pick a specialisation once per call; the operations it
// skips would add or subtract zero or clamp to the sample range.
#include <type_traits>

#include "colorimetry/matrix3_params.h"
#include "kernels/simd/simd_sse.h"
#include "stages/matrix3.h"

namespace qlx::sse {
namespace {

vec slot(const qlx_lanes16_t& l) { return load(l.u8); }
vecf slotf(const qlx_lanes16_t& l) { return loadf(l.f32); }
bool nonzero(const qlx_lanes16_t& l) { return _mm_movemask_epi8(_mm_cmpeq_epi8(slot(l), zero())) != 0xFFFF; }

// Whether any input offset is non-zero and whether any output plane's
// limits are narrower than the sample range (a minimum above 0 or a maximum,
// whose NOT is stored, below the top code).
struct Flags {
    bool centred = false, limits = false;
    template <typename Block>
    explicit Flags(const Block& b) {
        for (int p = 0; p < 3; ++p) {
            centred = centred || nonzero(b.offset[p]);
            limits = limits || nonzero(b.min[3 * p]) || nonzero(b.not_max[3 * p]);
        }
    }
};

// The specialisation of Body<centred, limits> for the flags of a block;
// without Limits only the limit-free bodies exist.
template <template <bool, bool> class Body, bool Limits, typename... Args>
void dispatch(const Flags& f, Args&&... args) {
    if constexpr (Limits) {
        if (f.limits) return f.centred ? Body<true, true>::run(args...) : Body<false, true>::run(args...);
    }
    f.centred ? Body<true, false>::run(args...) : Body<false, false>::run(args...);
}

// ---- The row loop ----

// Calls step(x, out) at every whole step of Px pixels and stores out[p], a
// register of output plane p, at pixel x.  The non-temporal member computes
// eight steps before storing them, so that each output plane's streaming
// stores go out in bursts of 128 bytes rather than interleaved with the
// other planes' (interleaved, they run at less than half the speed).
template <bool NT, int32_t Px, int32_t Bytes, typename Step>
inline int32_t each_step(uint8_t* const* dst, int32_t n, const Step& step) {
    uint8_t* const d[3] = {dst[0], dst[1], dst[2]};
    int32_t x = 0;
    if constexpr (NT) {
        constexpr int32_t burst = 8;
        for (; x + burst * Px <= n; x += burst * Px) {
            vec out[burst][3];
            for (int j = 0; j < burst; ++j) step(x + j * Px, out[j]);
            for (int p = 0; p < 3; ++p)
                for (int j = 0; j < burst; ++j) store<true>::put(d[p] + (x + j * Px) * Bytes, out[j][p]);
        }
    }
    for (; x + Px <= n; x += Px) {
        vec out[3];
        step(x, out);
        for (int p = 0; p < 3; ++p) store<NT>::put(d[p] + x * Bytes, out[p]);
    }
    return x;
}

// ---- Fixed point ----

// The constants of one call: per element its multiplier and combined right
// shift (T - pre) + (post - Q); per output plane Q, 2^(Q - 1), its offset and
// limits.  T is 7 for 16-bit lanes, 15 for 32-bit ones.
struct FixConsts {
    vec coef[9], shift[9], q[3], round[3], off[3], min[3], max[3];
    FixConsts(const qlx_matrix3_simd_fix_t& b, int32_t t) {
        for (int p = 0; p < 3; ++p) {
            int kq = 0;
            for (int k = 1; k < 3; ++k)
                if (b.post_shift[3 * p + k].i32[0] < b.post_shift[3 * p + kq].i32[0]) kq = k;
            const int32_t qs = b.post_shift[3 * p + kq].i32[0];
            for (int k = 0; k < 3; ++k) {
                const int e = 3 * p + k;
                coef[e] = slot(b.coef[e]);
                shift[e] = _mm_cvtsi32_si128(t - b.pre_shift[e].i32[0] + b.post_shift[e].i32[0] - qs);
            }
            q[p] = _mm_cvtsi32_si128(qs);
            round[p] = slot(b.rounding[3 * p + kq]);
            off[p] = slot(b.offset[p]);
            min[p] = slot(b.min[3 * p]);
            max[p] = bxor(slot(b.not_max[3 * p]), _mm_set1_epi32(-1));
        }
    }
};

// Samples of up to 8 bits in 16-bit lanes: two groups of eight per step.
struct Lanes16 {
    static constexpr int32_t pixels = 16, bytes = 1, pre_top = 7;
    struct In {
        vec x;
    };
    // Group h of the 16 bytes v, centred and shifted left by T.
    template <bool Centred>
    static In widen(vec v, int h, vec off) {
        vec w = h ? unpackhi8(v, zero()) : unpacklo8(v, zero());
        if constexpr (Centred) w = sub16(w, off);
        return {slli16<pre_top>(w)};
    }
    static vec term(const In& in, vec coef, vec shift) { return sra16(mulhi_i16(in.x, coef), shift); }
    static vec add(vec a, vec b) { return add16(a, b); }
    static vec sra(vec a, vec count) { return sra16(a, count); }
    static vec pack(vec a, vec b) { return packus16(a, b); }
    static vec clamp(vec v, vec lo, vec hi) { return min_u8(max_u8(v, lo), hi); }
};

// Samples of 9 to 16 bits in 32-bit lanes: two groups of four per step.
// Widening puts pixels (0, 2, 1, 3) of a group into lanes 0..3: the even
// products (lanes 0, 2) then hold pixels 0 and 1, the odd ones pixels 2 and
// 3, and gathering their high halves gives the pixels in order.
struct Lanes32 {
    static constexpr int32_t pixels = 8, bytes = 2, pre_top = 15;
    struct In {
        vec even, odd;
    };
    template <bool Centred>
    static In widen(vec v, int h, vec off) {
        vec w = _mm_shuffle_epi8(v, h ? _mm_setr_epi8(8, 9, -1, -1, 12, 13, -1, -1, 10, 11, -1, -1, 14, 15, -1, -1)
                                      : _mm_setr_epi8(0, 1, -1, -1, 4, 5, -1, -1, 2, 3, -1, -1, 6, 7, -1, -1));
        if constexpr (Centred) w = sub32(w, off);
        const vec even = _mm_slli_epi32(w, pre_top);
        return {even, _mm_srli_epi64(even, 32)};
    }
    static vec term(const In& in, vec coef, vec shift) {
        const __m128 e = _mm_castsi128_ps(_mm_mul_epi32(in.even, coef));
        const __m128 o = _mm_castsi128_ps(_mm_mul_epi32(in.odd, coef));
        return sra32(_mm_castps_si128(_mm_shuffle_ps(e, o, _MM_SHUFFLE(3, 1, 3, 1))), shift);
    }
    static vec add(vec a, vec b) { return add32(a, b); }
    static vec sra(vec a, vec count) { return sra32(a, count); }
    static vec pack(vec a, vec b) { return packus32(a, b); }
    static vec clamp(vec v, vec lo, vec hi) { return min_u16(max_u16(v, lo), hi); }
};

// One step of L::pixels pixels: both groups of the three inputs widened
// once, then every output plane, each element's multiplier and shift loaded
// once for both groups.
template <typename L, bool NT>
struct Fix {
    template <bool Centred, bool Limits>
    struct Body {
        static void run(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const qlx_matrix3_simd_fix_t& b) {
            const FixConsts c(b, L::pre_top);
            const uint8_t* const s[3] = {src[0], src[1], src[2]};
            each_step<NT, L::pixels, L::bytes>(dst, n, [&](int32_t x, vec* out) {
                const vec v[3] = {load(s[0] + x * L::bytes), load(s[1] + x * L::bytes), load(s[2] + x * L::bytes)};
                typename L::In in[2][3];
                for (int h = 0; h < 2; ++h)
                    for (int k = 0; k < 3; ++k) in[h][k] = L::template widen<Centred>(v[k], h, c.off[k]);
                for (int p = 0; p < 3; ++p) {
                    vec sum[2] = {c.round[p], c.round[p]};
                    for (int k = 0; k < 3; ++k) {
                        const vec cf = c.coef[3 * p + k], sh = c.shift[3 * p + k];
                        for (int h = 0; h < 2; ++h) sum[h] = L::add(sum[h], L::term(in[h][k], cf, sh));
                    }
                    for (int h = 0; h < 2; ++h) {
                        sum[h] = L::sra(sum[h], c.q[p]);
                        if constexpr (Centred) sum[h] = L::add(sum[h], c.off[p]);
                    }
                    out[p] = L::pack(sum[0], sum[1]);
                    if constexpr (Limits) out[p] = L::clamp(out[p], c.min[p], c.max[p]);
                }
            });
        }
    };
};
template <bool NT>
using Fix8 = Fix<Lanes16, NT>;
template <bool NT>
using Fix16 = Fix<Lanes32, NT>;

// ---- Floating point ----

// The constants of one call; the limits come from the first limit slot of
// each output plane, as floats.
struct FltConsts {
    vecf coef[9], off[3], half, lo[3], hi[3];
    FltConsts(const qlx_matrix3_simd_flt_t& b, bool narrow) {
        for (int e = 0; e < 9; ++e) coef[e] = slotf(b.coef[e]);
        half = setf(0.5f);
        for (int p = 0; p < 3; ++p) {
            off[p] = slotf(b.offset[p]);
            const int32_t mn = narrow ? b.min[3 * p].u8[0] : b.min[3 * p].u16[0];
            const int32_t mx = narrow ? uint8_t(~b.not_max[3 * p].u8[0]) : uint16_t(~b.not_max[3 * p].u16[0]);
            lo[p] = setf(float(mn));
            hi[p] = setf(float(mx));
        }
    }
    // Four samples of each input plane (as floats, centred) to four codes
    // of output plane p, clamped to its limits in float.
    template <bool Centred>
    vec four(int p, const vecf x[3]) const {
        vecf v = addf(mulf(coef[3 * p + 1], x[1]), mulf(coef[3 * p], x[0]));
        v = addf(addf(v, mulf(coef[3 * p + 2], x[2])), half);
        if constexpr (Centred) v = addf(v, off[p]);
        // maxf gives its second operand for a NaN first one.
        return to_int_trunc(minf(maxf(v, lo[p]), hi[p]));
    }
};

template <bool Centred>
vecf centred(vec w, const FltConsts& c, int k) {
    const vecf f = to_float(w);
    if constexpr (Centred) return subf(f, c.off[k]);
    return f;
}

// 8-bit samples: 16 pixels per step, then a last 8-pixel group when the
// count is an odd multiple of 8 (stored 8 bytes wide, ordinarily).
template <bool NT>
struct Flt8 {
    // G groups of four pixels at pixel x of the three planes (G 4 or 2) to
    // 4 G bytes of each output, in the low bytes of out[p].
    template <bool Centred, int G>
    static void groups(const uint8_t* const s[3], int32_t x, vec out[3], const FltConsts& c) {
        vecf f[4][3];
        for (int g = 0; g < G; ++g)
            for (int k = 0; k < 3; ++k) f[g][k] = centred<Centred>(widen_u8_32(load4(s[k] + x + 4 * g)), c, k);
        for (int p = 0; p < 3; ++p) {
            const vec a = packs32(c.four<Centred>(p, f[0]), c.four<Centred>(p, f[1]));
            const vec b = G == 4 ? packs32(c.four<Centred>(p, f[2]), c.four<Centred>(p, f[3])) : zero();
            out[p] = packus16(a, b);
        }
    }
    template <bool Centred, bool>
    struct Body {
        static void run(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const qlx_matrix3_simd_flt_t& b) {
            const FltConsts c(b, true);
            const uint8_t* const s[3] = {src[0], src[1], src[2]};
            const int32_t x = each_step<NT, 16, 1>(dst, n, [&](int32_t x, vec* out) { groups<Centred, 4>(s, x, out, c); });
            if (x + 8 <= n) {
                vec out[3];
                groups<Centred, 2>(s, x, out, c);
                for (int p = 0; p < 3; ++p) store8(dst[p] + x, out[p]);
            }
        }
    };
};

// 16-bit samples: 8 pixels per step; saturating to words, the limits
// already applied in float.
template <bool NT>
struct Flt16 {
    template <bool Centred, bool>
    struct Body {
        static void run(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const qlx_matrix3_simd_flt_t& b) {
            const FltConsts c(b, false);
            const uint8_t* const s[3] = {src[0], src[1], src[2]};
            each_step<NT, 8, 2>(dst, n, [&](int32_t x, vec* out) {
                vecf f[2][3];
                for (int k = 0; k < 3; ++k) {
                    const vec v = load(s[k] + 2 * x);
                    f[0][k] = centred<Centred>(unpacklo16(v, zero()), c, k);
                    f[1][k] = centred<Centred>(unpackhi16(v, zero()), c, k);
                }
                for (int p = 0; p < 3; ++p) out[p] = packus32(c.four<Centred>(p, f[0]), c.four<Centred>(p, f[1]));
            });
        }
    };
};

// The floating-point kernels apply the limits in float whatever the flags
// say; only the offsets pick their specialisation.
template <template <bool> class Kernel, bool NT, typename Block>
void run(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const Block& b) {
    constexpr bool limits = std::is_same_v<Block, qlx_matrix3_simd_fix_t>;
    dispatch<Kernel<NT>::template Body, limits>(Flags(b), dst, src, n, b);
}

const qlx_matrix3_simd_t& block(const void* ctx) { return *static_cast<const qlx_matrix3_simd_t*>(ctx); }

}  // namespace

void qlx_matrix3_8bit_fix_sse(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {
    run<Fix8, false>(d, s, n, block(c).fix);
}
void qlx_matrix3_8bit_fix_sse_nt(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {
    run<Fix8, true>(d, s, n, block(c).fix);
}
void qlx_matrix3_8bit_flt_sse(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {
    run<Flt8, false>(d, s, n, block(c).flt);
}
void qlx_matrix3_8bit_flt_sse_nt(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {
    run<Flt8, true>(d, s, n, block(c).flt);
}
void qlx_matrix3_16bit_fix_sse(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {
    run<Fix16, false>(d, s, n, block(c).fix);
}
void qlx_matrix3_16bit_fix_sse_nt(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {
    run<Fix16, true>(d, s, n, block(c).fix);
}
void qlx_matrix3_16bit_flt_sse(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {
    run<Flt16, false>(d, s, n, block(c).flt);
}
void qlx_matrix3_16bit_flt_sse_nt(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {
    run<Flt16, true>(d, s, n, block(c).flt);
}

}  // namespace qlx::sse
