/*
 * Converts rows of 4:4:4 YUV pixels between packed and planar layouts with SSE. A pk constant
 * passed as a template argument selects the layout in to_planar and from_planar, while y410_split
 * and y410_merge take apart and build the 32-bit Y410 words with shifts and masks. Macros and
 * hand-written wrappers give each conversion two named functions that differ only in the store
 * policy, store<false> or store<true>. The loops run whole iterations only, so when n is no
 * multiple of the step, source and destination must have room up to the next multiple.
 */
#include "kernels/repack/yuv444.h"
#include "kernels/simd/simd_sse.h"

namespace qlx::sse {
namespace {


// Sample places of Y, V, U and A inside a packed pixel, and the sample size.
struct pk {
    // Positions count samples, not bytes. They must be a permutation of 0..3, because from_planar
    // uses them as indices into an array that they have to fill completely.
    int y, v, u, a;
    int bytes;
};
// Read by position as y, v, u, a, bytes: here A is byte 0, Y byte 1, U byte 2 and V byte 3.
constexpr pk L_AYUV{1, 3, 2, 0, 1};
constexpr pk L_VUYA{2, 0, 1, 3, 1};
constexpr pk L_Y416{1, 2, 0, 3, 2};

// Byte shuffle that sorts the samples of each 16-byte block into four
// 32-bit lanes in the plane order Y, V, U, A (4 pixels of 8-bit samples or 2
// pixels of 16-bit samples per block).
template <pk L>
__m128i sort_ctrl() {
    int8_t c[16] = {};
    // The order of this list fixes the lane of each component, and to_planar relies on it when it
    // writes lanes 0 to 3 to y, v, u and a.
    const int comp[4] = {L.y, L.v, L.u, L.a};
    constexpr int per_lane = 4 / L.bytes;  // pixels whose samples share a lane
    // k picks the lane, p the pixel and b the byte within a sample. For L_AYUV lane 0 gets source
    // bytes 1, 5, 9, 13; for L_Y416 it gets 2, 3, 10, 11. Together the loops set all 16 entries.
    for (int k = 0; k < 4; ++k)
        for (int p = 0; p < per_lane; ++p)
            for (int b = 0; b < L.bytes; ++b)
                c[4 * k + p * L.bytes + b] = int8_t(p * 4 * L.bytes + comp[k] * L.bytes + b);
    return shuffle_ctrl(c);
}

// Packed -> planar, 64 source bytes per iteration: sort each block, then
// transpose the four 32-bit lanes of the four blocks.  A null alpha plane
// drops alpha.
template <pk L, class St>
void to_planar(uint8_t* y, uint8_t* v, uint8_t* u, uint8_t* a, const uint8_t* s, int32_t n) {
    const __m128i k = sort_ctrl<L>();
    constexpr int px = 16 / L.bytes;  // pixels per iteration
    // With 8-bit samples n = 17 runs twice and touches 32 pixels: 128 source bytes and 32 bytes of
    // each plane.
    for (; n > 0; n -= px, s += 64, y += 16, v += 16, u += 16) {
        const __m128i r0 = _mm_shuffle_epi8(load16(s), k), r1 = _mm_shuffle_epi8(load16(s + 16), k);
        const __m128i r2 = _mm_shuffle_epi8(load16(s + 32), k), r3 = _mm_shuffle_epi8(load16(s + 48), k);
        // t0 becomes Y0 Y1 V0 V1 and t1 becomes U0 U1 A0 A1, numbered by block; t2 and t3 hold
        // blocks 2 and 3. Joining the low halves of t0 and t2 then gives Y0 Y1 Y2 Y3, in pixel
        // order.
        const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpackhi_epi32(r0, r1);
        const __m128i t2 = _mm_unpacklo_epi32(r2, r3), t3 = _mm_unpackhi_epi32(r2, r3);
        St::put(y, _mm_unpacklo_epi64(t0, t2));
        St::put(v, _mm_unpackhi_epi64(t0, t2));
        St::put(u, _mm_unpacklo_epi64(t1, t3));
        if (a) {
            St::put(a, _mm_unpackhi_epi64(t1, t3));
            a += 16;
        }
    }
}

// Planar -> packed, 16 bytes of each plane per iteration: interleave the
// samples pairwise, then the pairs.  A null alpha plane gives opaque alpha.
template <pk L, class St>
void from_planar(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u, const uint8_t* a,
                 int32_t n) {
    constexpr int px = 16 / L.bytes;
    const __m128i opaque = _mm_set1_epi8(-1);
    for (; n > 0; n -= px, d += 64, y += 16, v += 16, u += 16) {
        __m128i c[4];
        // Storing each plane at its sample position puts c in the pixel's memory order, so the
        // interleaving below needs no layout cases. For L_AYUV c is A, Y, U, V.
        c[L.y] = load16(y);
        c[L.v] = load16(v);
        c[L.u] = load16(u);
        c[L.a] = a ? load16(a) : opaque;
        if (a) a += 16;
        __m128i p01l, p01h, p23l, p23h;
        if constexpr (L.bytes == 1) {
            // p01 pairs the first two samples of a pixel, p23 the last two; the l registers cover
            // pixels 0 to 7, the h registers 8 to 15. Merging the pairs gives four whole pixels
            // per store, in rising order.
            p01l = _mm_unpacklo_epi8(c[0], c[1]), p01h = _mm_unpackhi_epi8(c[0], c[1]);
            p23l = _mm_unpacklo_epi8(c[2], c[3]), p23h = _mm_unpackhi_epi8(c[2], c[3]);
            St::put(d, _mm_unpacklo_epi16(p01l, p23l));
            St::put(d + 16, _mm_unpackhi_epi16(p01l, p23l));
            St::put(d + 32, _mm_unpacklo_epi16(p01h, p23h));
            St::put(d + 48, _mm_unpackhi_epi16(p01h, p23h));
        } else {
            p01l = _mm_unpacklo_epi16(c[0], c[1]), p01h = _mm_unpackhi_epi16(c[0], c[1]);
            p23l = _mm_unpacklo_epi16(c[2], c[3]), p23h = _mm_unpackhi_epi16(c[2], c[3]);
            St::put(d, _mm_unpacklo_epi32(p01l, p23l));
            St::put(d + 16, _mm_unpackhi_epi32(p01l, p23l));
            St::put(d + 32, _mm_unpacklo_epi32(p01h, p23h));
            St::put(d + 48, _mm_unpackhi_epi32(p01h, p23h));
        }
    }
}

// Y410 -> planar, 8 pixels per iteration; alpha codes times 341.
template <class St>
void y410_split(uint8_t* y, uint8_t* v, uint8_t* u, uint8_t* a, const uint8_t* s, int32_t n) {
    // Each 32-bit word holds U in bits 0 to 9, Y in 10 to 19, V in 20 to 29 and alpha in the top
    // two.
    const __m128i m = _mm_set1_epi32(0x3FF);
    for (; n > 0; n -= 8, s += 32, y += 16, v += 16, u += 16) {
        const __m128i w0 = load16(s), w1 = load16(s + 16);
        // The pack narrows 32-bit lanes to 16 bits with unsigned saturation. Masked values are at
        // most 1023, so none is changed, and pixels 0 to 3 from w0 stay ahead of w1.
        St::put(u, _mm_packus_epi32(_mm_and_si128(w0, m), _mm_and_si128(w1, m)));
        St::put(y, _mm_packus_epi32(_mm_and_si128(_mm_srli_epi32(w0, 10), m),
                                    _mm_and_si128(_mm_srli_epi32(w1, 10), m)));
        St::put(v, _mm_packus_epi32(_mm_and_si128(_mm_srli_epi32(w0, 20), m),
                                    _mm_and_si128(_mm_srli_epi32(w1, 20), m)));
        if (a) {
            // The logical shift leaves just the two alpha bits, so no mask is needed. Codes 0, 1,
            // 2, 3 become 0, 341, 682, 1023.
            const __m128i codes = _mm_packus_epi32(_mm_srli_epi32(w0, 30), _mm_srli_epi32(w1, 30));
            St::put(a, _mm_mullo_epi16(codes, _mm_set1_epi16(341)));
            a += 16;
        }
    }
}

// Planar -> Y410, 8 pixels per iteration.  The nearest alpha code is
// ((A + 171) * 3) >> 10, equal to (A + 170) / 341 for A up to 1023.
template <class St>
void y410_merge(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u, const uint8_t* a,
                int32_t n) {
    const __m128i z = _mm_setzero_si128();
    for (; n > 0; n -= 8, d += 32, y += 16, v += 16, u += 16) {
        // Samples are not masked before they are shifted into place, so Y, V and U must be at most
        // 1023: a U of 1024 would set bit 10, which belongs to Y.
        const __m128i yy = load16(y), vv = load16(v), uu = load16(u);
        // Without an alpha plane both alpha bits are set, code 3, which is opaque.
        __m128i al = _mm_set1_epi32(int32_t(3u << 30)), ah = al;
        if (a) {
            // The product fits 16 bits, as (1023 + 171) * 3 = 3582. Rounding turns over between
            // 511 and 512: 682 * 3 = 2046 gives code 1, 683 * 3 = 2049 gives code 2.
            const __m128i code = _mm_srli_epi16(
                _mm_mullo_epi16(_mm_add_epi16(load16(a), _mm_set1_epi16(171)), _mm_set1_epi16(3)), 10);
            al = _mm_slli_epi32(_mm_unpacklo_epi16(code, z), 30);
            ah = _mm_slli_epi32(_mm_unpackhi_epi16(code, z), 30);
            a += 16;
        }
        // Interleaving with zero widens each sample to a 32-bit lane, which leaves room for the
        // shifts. lo takes pixels 0 to 3, hi takes 4 to 7.
        const __m128i lo = _mm_or_si128(
            _mm_or_si128(_mm_unpacklo_epi16(uu, z), _mm_slli_epi32(_mm_unpacklo_epi16(yy, z), 10)),
            _mm_or_si128(_mm_slli_epi32(_mm_unpacklo_epi16(vv, z), 20), al));
        const __m128i hi = _mm_or_si128(
            _mm_or_si128(_mm_unpackhi_epi16(uu, z), _mm_slli_epi32(_mm_unpackhi_epi16(yy, z), 10)),
            _mm_or_si128(_mm_slli_epi32(_mm_unpackhi_epi16(vv, z), 20), ah));
        St::put(d, lo);
        St::put(d + 16, hi);
    }
}

}  // namespace

// a_ and b_ only build the function names; L sets layout and sample size. The null alpha pointer
// makes to_planar drop alpha, and the unnamed last parameter just keeps the common kernel
// signature.
#define QLX_TO_PLANAR3(a_, b_, L)                                                                 \
    void qlx_repack_##a_##_to_##b_##_sse(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s,   \
                                         int32_t n, const void*) {                               \
        to_planar<L, store<false>>(y, v, u, nullptr, s, n);                                              \
    }                                                                                             \
    void qlx_repack_##a_##_to_##b_##_sse_nt(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s,\
                                            int32_t n, const void*) {                            \
        to_planar<L, store<true>>(y, v, u, nullptr, s, n);                                                 \
    }
#define QLX_TO_PLANAR4(a_, b_, L)                                                                 \
    void qlx_repack_##a_##_to_##b_##_sse(uint8_t* y, uint8_t* v, uint8_t* u, uint8_t* a,         \
                                         const uint8_t* s, int32_t n, const void*) {             \
        to_planar<L, store<false>>(y, v, u, a, s, n);                                                    \
    }                                                                                             \
    void qlx_repack_##a_##_to_##b_##_sse_nt(uint8_t* y, uint8_t* v, uint8_t* u, uint8_t* a,      \
                                            const uint8_t* s, int32_t n, const void*) {          \
        to_planar<L, store<true>>(y, v, u, a, s, n);                                                       \
    }
#define QLX_FROM_PLANAR3(a_, b_, L)                                                               \
    void qlx_repack_##a_##_to_##b_##_sse(uint8_t* d, const uint8_t* y, const uint8_t* v,         \
                                         const uint8_t* u, int32_t n, const void*) {             \
        from_planar<L, store<false>>(d, y, v, u, nullptr, n);                                            \
    }                                                                                             \
    void qlx_repack_##a_##_to_##b_##_sse_nt(uint8_t* d, const uint8_t* y, const uint8_t* v,      \
                                            const uint8_t* u, int32_t n, const void*) {          \
        from_planar<L, store<true>>(d, y, v, u, nullptr, n);                                               \
    }
#define QLX_FROM_PLANAR4(a_, b_, L)                                                               \
    void qlx_repack_##a_##_to_##b_##_sse(uint8_t* d, const uint8_t* y, const uint8_t* v,         \
                                         const uint8_t* u, const uint8_t* a, int32_t n,          \
                                         const void*) {                                          \
        from_planar<L, store<false>>(d, y, v, u, a, n);                                                  \
    }                                                                                             \
    void qlx_repack_##a_##_to_##b_##_sse_nt(uint8_t* d, const uint8_t* y, const uint8_t* v,      \
                                            const uint8_t* u, const uint8_t* a, int32_t n,       \
                                            const void*) {                                       \
        from_planar<L, store<true>>(d, y, v, u, a, n);                                                     \
    }
// Both directions of a format pair share one layout constant, so a change to it alters splitting
// and merging alike and they stay inverse to each other.
QLX_TO_PLANAR3(ayuv, yv24, L_AYUV)
QLX_TO_PLANAR3(vuya, yv24, L_VUYA)
QLX_TO_PLANAR3(y416, w416, L_Y416)
QLX_TO_PLANAR4(ayuv, plyuva8, L_AYUV)
QLX_TO_PLANAR4(vuya, plyuva8, L_VUYA)
QLX_TO_PLANAR4(y416, plyuva16, L_Y416)
QLX_FROM_PLANAR3(yv24, ayuv, L_AYUV)
QLX_FROM_PLANAR3(yv24, vuya, L_VUYA)
QLX_FROM_PLANAR3(w416, y416, L_Y416)
QLX_FROM_PLANAR4(plyuva8, ayuv, L_AYUV)
QLX_FROM_PLANAR4(plyuva8, vuya, L_VUYA)
QLX_FROM_PLANAR4(plyuva16, y416, L_Y416)
#undef QLX_TO_PLANAR3
#undef QLX_TO_PLANAR4
#undef QLX_FROM_PLANAR3
#undef QLX_FROM_PLANAR4

void qlx_repack_y410_to_w410_sse(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n,
                                 const void*) {
    y410_split<store<false>>(y, v, u, nullptr, s, n);
}
void qlx_repack_y410_to_w410_sse_nt(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s,
                                    int32_t n, const void*) {
    y410_split<store<true>>(y, v, u, nullptr, s, n);
}
void qlx_repack_y410_to_plyuva10_sse(uint8_t* y, uint8_t* v, uint8_t* u, uint8_t* a,
                                     const uint8_t* s, int32_t n, const void*) {
    y410_split<store<false>>(y, v, u, a, s, n);
}
void qlx_repack_y410_to_plyuva10_sse_nt(uint8_t* y, uint8_t* v, uint8_t* u, uint8_t* a,
                                        const uint8_t* s, int32_t n, const void*) {
    y410_split<store<true>>(y, v, u, a, s, n);
}
void qlx_repack_w410_to_y410_sse(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,
                                 int32_t n, const void*) {
    y410_merge<store<false>>(d, y, v, u, nullptr, n);
}
void qlx_repack_w410_to_y410_sse_nt(uint8_t* d, const uint8_t* y, const uint8_t* v,
                                    const uint8_t* u, int32_t n, const void*) {
    y410_merge<store<true>>(d, y, v, u, nullptr, n);
}
void qlx_repack_plyuva10_to_y410_sse(uint8_t* d, const uint8_t* y, const uint8_t* v,
                                     const uint8_t* u, const uint8_t* a, int32_t n, const void*) {
    // Alpha written by y410_split comes back as the same code: 341 gives (341 + 171) * 3 = 1536,
    // and 1536 >> 10 is 1.
    y410_merge<store<false>>(d, y, v, u, a, n);
}
void qlx_repack_plyuva10_to_y410_sse_nt(uint8_t* d, const uint8_t* y, const uint8_t* v,
                                        const uint8_t* u, const uint8_t* a, int32_t n,
                                        const void*) {
    y410_merge<store<true>>(d, y, v, u, a, n);
}

}  // namespace qlx::sse
