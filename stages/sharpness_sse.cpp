// SSE kernels of the sharpness stage: four outputs per step.  The three
// column sums of each step are formed once, in 32-bit lanes, from the
// samples at k - 1, k and k + 1 of the three rows; d = 9c - S and d x g are
// exact in 32 bits for every depth up to 16.  Results are packed with
// unsigned saturation and clamped at 2^depth - 1 by a saturating add and
// subtract of the bias lanes.  Both members write 4 or 8 bytes per step
// with ordinary stores, so the two members of each pair are the same code.
#include <cstddef>

#include "kernels/simd/simd_sse.h"
#include "stages/sharpness.h"

namespace qlx::sse {
namespace {

// Four samples from position k of a row.
template <int Bytes>
inline vec load4_samples(const uint8_t* row, int32_t k) {
    if constexpr (Bytes == 1)
        return widen_u8_32(load4(row + k));
    else
        return widen_u16_32(load8(row + 2 * ptrdiff_t(k)));
}

// Column sums V of the three rows over the sixteen positions p .. p + 15,
// split by parity into 16-bit lanes (lane i: position p + 2i in `e`, p + 2i
// + 1 in `o`), and the centre row's samples the same way.  A mask and a
// shift split the bytes, which leaves the shuffle units to the neighbours.
struct Columns {
    vec e, o;    // V
    vec ce, co;  // centre row
};

inline Columns column_sums(const uint8_t* r0, const uint8_t* r1, const uint8_t* r2, ptrdiff_t p) {
    const vec low = set16(0x00ff);
    const vec a = load16(r0 + p), b = load16(r1 + p), c = load16(r2 + p);
    Columns x;
    x.ce = _mm_and_si128(b, low);
    x.co = srli16<8>(b);
    x.e = add16(add16(_mm_and_si128(a, low), x.ce), _mm_and_si128(c, low));
    x.o = add16(add16(srli16<8>(a), x.co), srli16<8>(c));
    return x;
}

// Eight outputs of one parity c + ((9c - S) x g >> 8), S = t + side (t the
// column sums of the output's pair, `side` its remaining neighbour column),
// nine times the centre given.  |d| = |8c - (S - c)| <= 2040, so d x (g x
// 256) is exact in 32 bits for gains of -128 .. 127 (every configured one),
// and its high half is floor(d x g / 256), the arithmetic shift by 8; larger
// gains use (d x 8) x (g x 32).
template <bool Clamp, bool SmallGain>
inline vec sharpen8_lanes(vec c, vec c9, vec t, vec side, vec g, vec bias) {
    const vec dd = sub16(sub16(c9, t), side);
    const vec y = add16(c, mulhi_i16(SmallGain ? dd : slli16<3>(dd), g));
    return Clamp ? subs_u16(adds_u16(max_i16(y, zero()), bias), bias) : y;
}

// The sixteen outputs at k from the block's columns, the odd column sums of
// the block before (lane 7: V(k - 1)) and the even ones of the block after
// (lane 0: V(k + 16)); `centre` is the centre row at k.  At depth 8 the
// unsigned-saturating pack is the clamp itself; a byte shuffle puts the two
// parities back in order.
template <bool Clamp, bool SmallGain>
inline void sharpen_block(uint8_t* d, const uint8_t* centre, const Columns& x, vec before, vec after, vec g,
                          vec bias) {
    const vec b = load16(centre);
    const vec t = add16(x.e, x.o);
    const vec ye = sharpen8_lanes<Clamp, SmallGain>(x.ce, _mm_maddubs_epi16(b, set16(0x0009)), t,
                                                    alignr<14>(x.o, before), g, bias);
    const vec yo = sharpen8_lanes<Clamp, SmallGain>(x.co, _mm_maddubs_epi16(b, set16(0x0900)), t,
                                                    alignr<2>(after, x.e), g, bias);
    const vec order = _mm_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
    store16(d, _mm_shuffle_epi8(packus16(ye, yo), order));
}

// Sixteen 8-bit outputs per step, two steps per turn.  The column sums of
// each block of sixteen are formed once and serve as the neighbours of the
// blocks beside it; at the row's ends the neighbours come from positions -1
// and n, which the caller lets us read.  A last block that would pass n is
// moved back to end at n (it rewrites outputs with the values they already
// hold).  Returns the first position it did not reach: 0 (fewer than sixteen
// outputs) or n.
template <bool Clamp, bool SmallGain>
int32_t sharpen16_u8(uint8_t* d, const uint8_t* r0, const uint8_t* r1, const uint8_t* r2, int32_t n,
                     const qlx_sharpen_simd_t* b) {
    if (n < 16) return 0;
    const vec g = set16(int16_t(b->gain[0] * (SmallGain ? 256 : 32)));
    const vec bias = load16(b->bias);
    // Lane 7: V(k - 1); lane 0: V(k + 16).
    auto before = [&](int32_t k) { return _mm_slli_si128(column_sums(r0, r1, r2, k - 1).e, 14); };
    auto after = [&](int32_t k) { return _mm_srli_si128(column_sums(r0, r1, r2, k + 1).o, 14); };
    Columns a = column_sums(r0, r1, r2, 0);
    vec prev = before(0);
    int32_t k = 0;
    for (; k + 48 <= n; k += 32) {
        const Columns x = column_sums(r0, r1, r2, k + 16);
        sharpen_block<Clamp, SmallGain>(d + k, r1 + k, a, prev, x.e, g, bias);
        const Columns y = column_sums(r0, r1, r2, k + 32);
        sharpen_block<Clamp, SmallGain>(d + k + 16, r1 + k + 16, x, a.o, y.e, g, bias);
        prev = x.o;
        a = y;
    }
    if (k + 32 <= n) {
        const Columns x = column_sums(r0, r1, r2, k + 16);
        sharpen_block<Clamp, SmallGain>(d + k, r1 + k, a, prev, x.e, g, bias);
        prev = a.o;
        a = x;
        k += 16;
    }
    sharpen_block<Clamp, SmallGain>(d + k, r1 + k, a, prev, after(k), g, bias);
    k += 16;
    if (k < n) {
        k = n - 16;
        sharpen_block<Clamp, SmallGain>(d + k, r1 + k, column_sums(r0, r1, r2, k), before(k), after(k), g, bias);
    }
    return n;
}

template <int Bytes, bool NT>
void sharpen3x3(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto* b = static_cast<const qlx_sharpen_simd_t*>(ctx);
    const vec g = load16(b->gain);
    const vec bias = load16(b->bias);
    const vec nine = set32(9);
    int32_t k = 0;
    if constexpr (Bytes == 1) {
        // Depth 8 has the bias -256.
        const bool depth8 = b->bias[0] == int16_t(-256);
        const bool small = b->gain[0] >= -128 && b->gain[0] <= 127;
        const uint8_t *r0 = src[0], *r1 = src[1], *r2 = src[2];
        if (depth8 && small)
            k = sharpen16_u8<false, true>(dst[0], r0, r1, r2, n, b);
        else if (small)
            k = sharpen16_u8<true, true>(dst[0], r0, r1, r2, n, b);
        else
            k = sharpen16_u8<true, false>(dst[0], r0, r1, r2, n, b);
    }
    for (; k + 4 <= n; k += 4) {
        vec s = zero();
        for (int r = 0; r < 3; ++r) {
            const vec col = add32(add32(load4_samples<Bytes>(src[r], k - 1), load4_samples<Bytes>(src[r], k)),
                                  load4_samples<Bytes>(src[r], k + 1));
            s = add32(s, col);
        }
        const vec c = load4_samples<Bytes>(src[1], k);
        const vec d = sub32(mullo32(c, nine), s);
        const vec y = add32(c, srai32<8>(mullo32(d, g)));
        const vec w = subs_u16(adds_u16(packus32(y, y), bias), bias);
        if constexpr (Bytes == 1)
            store4(dst[0] + k, packus16(w, w));
        else
            store8(dst[0] + 2 * ptrdiff_t(k), w);
    }
}

// The registered row wrappers: the SSE inner kernel in the middle of the
// row, the portable one with the block's record at its edges.
template <int Bytes, bool NT>
void sharpen_row(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto* b = static_cast<const qlx_sharpen_simd_t*>(ctx);
    if constexpr (Bytes == 1)
        qlx_run_sharpen_row_8(dst, src, n, ctx, b->params, sharpen3x3<1, NT>, qlx_sharpen3x3_8bit_c);
    else
        qlx_run_sharpen_row_16(dst, src, n, ctx, b->params, sharpen3x3<2, NT>, qlx_sharpen3x3_16bit_c);
}

}  // namespace

QLX_TIER_ARRAYS_PAIR(qlx_sharpen3x3_8bit, sharpen3x3, 1)
QLX_TIER_ARRAYS_PAIR(qlx_sharpen3x3_16bit, sharpen3x3, 2)
QLX_TIER_ARRAYS_PAIR(qlx_sharpen_8bit, sharpen_row, 1)
QLX_TIER_ARRAYS_PAIR(qlx_sharpen_16bit, sharpen_row, 2)

}  // namespace qlx::sse
