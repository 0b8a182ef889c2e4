// SSE kernels of the brightness stage.  8 bits (SSE2): widen to 16-bit
// lanes, add the offset, pack with unsigned saturation.  16 bits (SSE4.1):
// widen to 32-bit lanes, add, pack with unsigned saturation, then clamp at
// 2^depth - 1 by a saturating add and subtract of the bias.  Both write
// whole registers while they can, then 8 bytes per step, with ordinary
// stores, so the two members of each pair are the same code.
#include "kernels/simd/simd_sse.h"
#include "stages/brightness.h"

namespace qlx::sse {
namespace {

template <int Bytes, bool NT>
void brightness(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto* p = static_cast<const qlx_brightness_params_t*>(ctx);
    const uint8_t* s = src[0];
    uint8_t* d = dst[0];
    if constexpr (Bytes == 1) {
        // The offset always fits a byte: its low byte, sign-extended.
        const vec off = set16(int16_t(int8_t(p->offset & 0xff)));
        const vec z = zero();
        int32_t x = 0;
        for (; x + 16 <= n; x += 16) {
            const vec v = load16(s + x);
            store16(d + x, packus16(add16(unpacklo8(v, z), off), add16(unpackhi8(v, z), off)));
        }
        for (; x + 8 <= n; x += 8) {
            const vec v = add16(widen_u8(load8(s + x)), off);
            store8(d + x, packus16(v, v));
        }
    } else {
        const vec off = set32(p->offset);
        const vec bias = set16(int16_t(p->limit));
        const vec z = zero();
        int32_t x = 0;
        for (; x + 8 <= n; x += 8) {
            const vec v = load16(s + 2 * x);
            const vec w = packus32(add32(unpacklo16(v, z), off), add32(unpackhi16(v, z), off));
            store16(d + 2 * x, subs_u16(adds_u16(w, bias), bias));
        }
        for (; x + 4 <= n; x += 4) {
            const vec v = add32(widen_u16_32(load8(s + 2 * x)), off);
            store8(d + 2 * x, subs_u16(adds_u16(packus32(v, v), bias), bias));
        }
    }
}

}  // namespace

QLX_TIER_ARRAYS_PAIR(qlx_brightness_8bit, brightness, 1)
QLX_TIER_ARRAYS_PAIR(qlx_brightness_16bit, brightness, 2)

}  // namespace qlx::sse
