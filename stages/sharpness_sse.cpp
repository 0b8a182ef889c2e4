// SSE kernels of the sharpness stage: four outputs per step.  The three
// column sums of each step are formed once, in 32-bit lanes, from the
// samples at k - 1, k and k + 1 of the three rows; d = 9c - S and d x g are
// exact in 32 bits for every depth up to 16.  Results are packed with
// unsigned saturation and clamped at 2^depth - 1 by a saturating add and
// subtract of the bias lanes.  Both members write 4 or 8 bytes per step
// with ordinary stores, so the two members of each pair are the same code.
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

template <int Bytes, bool NT>
void sharpen3x3(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto* b = static_cast<const qlx_sharpen_simd_t*>(ctx);
    const vec g = load16(b->gain);
    const vec bias = load16(b->bias);
    const vec nine = set32(9);
    for (int32_t k = 0; k + 4 <= n; k += 4) {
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
