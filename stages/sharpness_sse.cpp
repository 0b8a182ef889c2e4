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

// Column sums of the three rows at positions p .. p + 15 in 16-bit lanes
// (low and high eight), and the centre row's samples there.
inline void column_sums(const uint8_t* r0, const uint8_t* r1, const uint8_t* r2, ptrdiff_t p, vec v[2], vec c[2]) {
    // Eight samples widened straight from memory per half.
    c[0] = widen_u8(load8(r1 + p));
    c[1] = widen_u8(load8(r1 + p + 8));
    v[0] = add16(add16(widen_u8(load8(r0 + p)), c[0]), widen_u8(load8(r2 + p)));
    v[1] = add16(add16(widen_u8(load8(r0 + p + 8)), c[1]), widen_u8(load8(r2 + p + 8)));
}

// Sixteen 8-bit outputs at once in 16-bit lanes.  The column sums V of each
// block of sixteen are formed once and carried to the next block; the
// neighbours V(k - 1) and V(k + 16) come from the blocks beside it (from
// positions -1 and k + 1 at the row's ends, which the caller lets us read).
// |d| = |8c - (S - c)| <= 2040, so d x (g x 256) is exact in 32 bits for
// gains of -128 .. 127 (every configured one), and its high half is
// floor(d x g / 256), the arithmetic shift by 8; larger gains use
// (d x 8) x (g x 32).  At depth 8 the unsigned-saturating pack is the clamp
// itself.  Returns the
// first position it did not reach.
template <bool Clamp, bool SmallGain>
int32_t sharpen16_u8(uint8_t* d, const uint8_t* r0, const uint8_t* r1, const uint8_t* r2, int32_t n,
                     const qlx_sharpen_simd_t* b) {
    if (n < 16) return 0;
    const vec g = set16(int16_t(b->gain[0] * (SmallGain ? 256 : 32)));
    const vec bias = load16(b->bias);
    const vec z = zero();
    vec cur[2], cc[2], t[2], tc[2];
    column_sums(r0, r1, r2, -1, t, tc);
    vec prev = alignr<2>(t[0], z);  // lane 7: V(-1)
    column_sums(r0, r1, r2, 0, cur, cc);
    int32_t k = 0;
    for (; k + 16 <= n; k += 16) {
        vec nxt[2] = {cur[0], cur[1]}, nc[2] = {cc[0], cc[1]};
        vec next;  // lane 0: V(k + 16)
        if (k + 32 <= n) {
            column_sums(r0, r1, r2, k + 16, nxt, nc);
            next = nxt[0];
        } else {
            column_sums(r0, r1, r2, k + 1, t, tc);
            next = alignr<14>(z, t[1]);
        }
        // V one lane to the left and one to the right of each output.
        const vec vl[2] = {alignr<14>(cur[0], prev), alignr<14>(cur[1], cur[0])};
        const vec vr[2] = {alignr<2>(cur[1], cur[0]), alignr<2>(next, cur[1])};
        vec half[2];
        for (int h = 0; h < 2; ++h) {
            const vec dd = sub16(add16(slli16<3>(cc[h]), cc[h]), add16(add16(vl[h], cur[h]), vr[h]));
            const vec y = add16(cc[h], mulhi_i16(SmallGain ? dd : slli16<3>(dd), g));
            half[h] = Clamp ? subs_u16(adds_u16(max_i16(y, z), bias), bias) : y;
        }
        store16(d + k, packus16(half[0], half[1]));
        prev = cur[1];
        cur[0] = nxt[0];
        cur[1] = nxt[1];
        cc[0] = nc[0];
        cc[1] = nc[1];
    }
    return k;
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
