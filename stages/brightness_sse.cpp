// SSE kernels of the brightness stage: the offset as a saturating add of
// its positive part and a saturating subtract of its negative part (one of
// them 0), which is the sum clamped to the lane's range; 16 bits then clamp
// at 2^depth - 1 by a saturating add and subtract of the bias.  Both write
// four registers per step while they can (all loads first, which keeps more
// of the row in flight), then one, then 8 bytes, with ordinary stores, so
// the two members of each pair are the same code.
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
        const int32_t o = int8_t(p->offset & 0xff);
        const vec up = set16(int16_t((o > 0 ? o : 0) * 0x0101));
        const vec down = set16(int16_t((o < 0 ? -o : 0) * 0x0101));
        auto one = [&](vec v) { return subs_u8(adds_u8(v, up), down); };
        int32_t x = 0;
        for (; x + 64 <= n; x += 64) {
            const vec a = load16(s + x), b = load16(s + x + 16), c = load16(s + x + 32), e = load16(s + x + 48);
            store16(d + x, one(a));
            store16(d + x + 16, one(b));
            store16(d + x + 32, one(c));
            store16(d + x + 48, one(e));
        }
        for (; x + 16 <= n; x += 16) store16(d + x, one(load16(s + x)));
        for (; x + 8 <= n; x += 8) store8(d + x, one(load8(s + x)));
    } else {
        const int32_t o = p->offset;
        const vec up = set16(int16_t(uint16_t(o > 0 ? o : 0)));
        const vec down = set16(int16_t(uint16_t(o < 0 ? -o : 0)));
        const vec bias = set16(int16_t(p->limit));
        auto one = [&](vec v) { return subs_u16(adds_u16(subs_u16(adds_u16(v, up), down), bias), bias); };
        int32_t x = 0;
        for (; x + 32 <= n; x += 32) {
            const uint8_t* q = s + 2 * x;
            const vec a = load16(q), b = load16(q + 16), c = load16(q + 32), e = load16(q + 48);
            store16(d + 2 * x, one(a));
            store16(d + 2 * x + 16, one(b));
            store16(d + 2 * x + 32, one(c));
            store16(d + 2 * x + 48, one(e));
        }
        for (; x + 8 <= n; x += 8) store16(d + 2 * x, one(load16(s + 2 * x)));
        for (; x + 4 <= n; x += 4) store8(d + 2 * x, one(load8(s + 2 * x)));
    }
}

}  // namespace

QLX_TIER_ARRAYS_PAIR(qlx_brightness_8bit, brightness, 1)
QLX_TIER_ARRAYS_PAIR(qlx_brightness_16bit, brightness, 2)

}  // namespace qlx::sse
