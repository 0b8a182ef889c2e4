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

// Sixteen 8-bit outputs at once in 16-bit lanes.  The column sums V come
// from the rows loaded at k - 1 and k + 1; V and the centre samples at k
// are those moved by one lane (byte alignment, SSSE3).  |d| = |8c - (S - c)| <= 2040, so
// (d x 8) x (g x 32) is exact in 32 bits, and its high half is
// floor(d x g / 256), the arithmetic shift by 8.  Returns the first
// position it did not reach.
int32_t sharpen16_u8(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const qlx_sharpen_simd_t* b) {
    const vec g32 = set16(int16_t(b->gain[0] * 32));
    const vec bias = load16(b->bias);
    const vec z = zero();
    int32_t k = 0;
    for (; k + 16 <= n; k += 16) {
        // Low and high halves: V at k - 1 .. k + 14 and at k + 1 .. k + 16,
        // the centre row at the same positions.
        vec vb[2] = {z, z}, va[2] = {z, z}, cb[2] = {z, z}, ca[2] = {z, z};
        for (int r = 0; r < 3; ++r) {
            const vec before = load16(src[r] + k - 1), after = load16(src[r] + k + 1);
            const vec b0 = unpacklo8(before, z), b1 = unpackhi8(before, z);
            const vec a0 = unpacklo8(after, z), a1 = unpackhi8(after, z);
            vb[0] = add16(vb[0], b0);
            vb[1] = add16(vb[1], b1);
            va[0] = add16(va[0], a0);
            va[1] = add16(va[1], a1);
            if (r == 1) {
                cb[0] = b0;
                cb[1] = b1;
                ca[0] = a0;
                ca[1] = a1;
            }
        }
        // Outputs k .. k + 7, then k + 8 .. k + 15: V one lane to the left,
        // at, and one lane to the right of each output; its centre sample.
        const vec vl[2] = {vb[0], vb[1]};
        const vec vm[2] = {alignr<2>(vb[1], vb[0]), alignr<14>(va[1], va[0])};
        const vec vr[2] = {va[0], va[1]};
        const vec ch[2] = {alignr<2>(cb[1], cb[0]), alignr<14>(ca[1], ca[0])};
        vec half[2];
        for (int h = 0; h < 2; ++h) {
            const vec d = sub16(add16(slli16<3>(ch[h]), ch[h]), add16(add16(vl[h], vm[h]), vr[h]));
            const vec y = add16(ch[h], mulhi_i16(slli16<3>(d), g32));
            half[h] = subs_u16(adds_u16(max_i16(y, z), bias), bias);
        }
        store16(dst[0] + k, packus16(half[0], half[1]));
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
    if constexpr (Bytes == 1) k = sharpen16_u8(dst, src, n, b);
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
