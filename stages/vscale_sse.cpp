// SSE kernels of the vertical scaler: 16 columns per step at 8 bits (SSE2),
// 8 above (SSE4.1; full 16-bit samples split as x >> 1 and x & 1).
#include <cstring>

#include "kernels/simd/simd_sse.h"

#define QLX_VSCALE_SPLIT 1
#include "stages/vscale_body.h"

namespace qlx::sse {
namespace {

// 16 columns per step, one tap pair at a time: the two rows' bytes
// widened to 16 bits, interleaved and multiplied-and-added with the pair
// into four 32-bit sums of 4 columns each.  A phase's positive taps can sum
// past 128, so the sum plus rounding may leave the signed 16-bit range.
template <bool NT>
void vscale_8bit_wide(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* record) {
    const auto* b = static_cast<const qlx_vscale_simd_t*>(record);
    __m128i pairs[4];
    for (int i = 0; i < 4; ++i) pairs[i] = _mm_unpacklo_epi16(load(b->taps[2 * i]), load(b->taps[2 * i + 1]));
    const __m128i rnd = _mm_unpacklo_epi16(load(b->rounding), _mm_setzero_si128());
    const __m128i sh = load8(&b->shift);
    const __m128i mn = load(b->min8), top = load(b->top8);
    const __m128i z = _mm_setzero_si128();
    uint8_t* const d = dst[0];
    // Locals: the stores may alias the row list.
    const uint8_t* row[8];
    for (int t = 0; t < 8; ++t) row[t] = src[t];
    for (int32_t x = 0; x < n; x += 16) {
        __m128i s0 = rnd, s1 = rnd, s2 = rnd, s3 = rnd;
        for (int i = 0; i < 4; ++i) {
            const __m128i a = load(row[2 * i] + x), c = load(row[2 * i + 1] + x);
            const __m128i lo = _mm_unpacklo_epi8(a, c), hi = _mm_unpackhi_epi8(a, c);  // a0 c0 a1 c1 ...
            s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, z), pairs[i]));
            s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, z), pairs[i]));
            s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, z), pairs[i]));
            s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, z), pairs[i]));
        }
        const __m128i w0 = _mm_packs_epi32(_mm_sra_epi32(s0, sh), _mm_sra_epi32(s1, sh));
        const __m128i w1 = _mm_packs_epi32(_mm_sra_epi32(s2, sh), _mm_sra_epi32(s3, sh));
        __m128i r = _mm_packus_epi16(w0, w1);
        r = _mm_subs_epu8(_mm_adds_epu8(_mm_max_epu8(r, mn), top), top);
        store<NT>::put(d + x, r);
    }
}

// Narrow sums: when every tap fits a signed byte and 255 times the taps'
// positive (negative) part plus the rounding stays inside int16, every
// exact sum fits a 16-bit lane.  The bytes of two rows are interleaved and
// multiplied-and-added with the signed-byte tap pair (no pair can
// saturate), the four pair sums added in 16 bits.  The value is the wide
// path's.
struct narrow_taps {
    __m128i pairs[4];
    bool ok;
};

inline narrow_taps narrow_of(const qlx_vscale_simd_t* b) {
    narrow_taps r{};
    int32_t pos = 0, neg = 0;
    int8_t c[8];
    for (int t = 0; t < 8; ++t) {
        const int32_t v = b->taps[t][0];
        if (v < -128 || v > 127) return r;
        if (v > 0) pos += v;
        else neg -= v;
        c[t] = int8_t(v);
    }
    const int32_t shift = b->shift;
    int16_t rounding;
    std::memcpy(&rounding, b->rounding, sizeof rounding);
    if (shift < 0 || shift > 15 || rounding < 0) return r;
    if (255 * pos + int32_t(rounding) > 32767 || 255 * neg > 32768) return r;
    for (int i = 0; i < 4; ++i)
        r.pairs[i] = _mm_set1_epi16(int16_t(uint16_t(uint8_t(c[2 * i])) | uint16_t(uint8_t(c[2 * i + 1])) << 8));
    r.ok = true;
    return r;
}

template <bool NT>
void vscale_8bit_narrow(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const qlx_vscale_simd_t* b,
                        const narrow_taps& k) {
    const __m128i p0 = k.pairs[0], p1 = k.pairs[1], p2 = k.pairs[2], p3 = k.pairs[3];
    const __m128i rnd = load(b->rounding);
    const __m128i sh = load8(&b->shift);
    const __m128i mn = load(b->min8), top = load(b->top8);
    uint8_t* const d = dst[0];
    const uint8_t* const r0 = src[0], *const r1 = src[1], *const r2 = src[2], *const r3 = src[3];
    const uint8_t* const r4 = src[4], *const r5 = src[5], *const r6 = src[6], *const r7 = src[7];
    for (int32_t x = 0; x < n; x += 16) {
        const __m128i a0 = load(r0 + x), a1 = load(r1 + x), a2 = load(r2 + x), a3 = load(r3 + x);
        const __m128i a4 = load(r4 + x), a5 = load(r5 + x), a6 = load(r6 + x), a7 = load(r7 + x);
        __m128i lo = _mm_add_epi16(rnd, _mm_maddubs_epi16(_mm_unpacklo_epi8(a0, a1), p0));
        __m128i hi = _mm_add_epi16(rnd, _mm_maddubs_epi16(_mm_unpackhi_epi8(a0, a1), p0));
        lo = _mm_add_epi16(lo, _mm_maddubs_epi16(_mm_unpacklo_epi8(a2, a3), p1));
        hi = _mm_add_epi16(hi, _mm_maddubs_epi16(_mm_unpackhi_epi8(a2, a3), p1));
        lo = _mm_add_epi16(lo, _mm_maddubs_epi16(_mm_unpacklo_epi8(a4, a5), p2));
        hi = _mm_add_epi16(hi, _mm_maddubs_epi16(_mm_unpackhi_epi8(a4, a5), p2));
        lo = _mm_add_epi16(lo, _mm_maddubs_epi16(_mm_unpacklo_epi8(a6, a7), p3));
        hi = _mm_add_epi16(hi, _mm_maddubs_epi16(_mm_unpackhi_epi8(a6, a7), p3));
        __m128i v = _mm_packus_epi16(_mm_sra_epi16(lo, sh), _mm_sra_epi16(hi, sh));
        v = _mm_subs_epu8(_mm_adds_epu8(_mm_max_epu8(v, mn), top), top);
        store<NT>::put(d + x, v);
    }
}

template <bool NT>
void vscale_8bit(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* record) {
    const auto* b = static_cast<const qlx_vscale_simd_t*>(record);
    const narrow_taps k = narrow_of(b);
    if (k.ok) vscale_8bit_narrow<NT>(dst, src, n, b, k);
    else vscale_8bit_wide<NT>(dst, src, n, record);
}

}  // namespace

void qlx_vscale_8bit_sse(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {
    vscale_8bit<false>(d, s, n, c);
}
void qlx_vscale_8bit_sse_nt(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {
    vscale_8bit<true>(d, s, n, c);
}

}  // namespace qlx::sse
