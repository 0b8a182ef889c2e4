/*
 * Converts the 4:1:1 layouts 16 pixels at a time. The run loop asks a reader for a units16 at
 * pixel offset k and hands it to a writer at the same offset, so any reader combines with any
 * writer. Writers that store whole 16-byte blocks take the store type St as a parameter, which is
 * the only difference between the plain and the _nt kernels.
 */
#include "kernels/repack/yuv411.h"
#include "kernels/simd/simd_sse.h"

namespace qlx::sse {
namespace {


// Sixteen pixels in registers: y holds the lumas of unit k (4 pixels) in
// bytes 4k..4k+3, u and v the unit's chroma bytes in 32-bit lane k.
struct units16 {
    // In u and v the upper three bytes of every lane must be zero. The writers pack, shift and OR
    // these lanes without clearing them first, so a stray bit would end up in another sample.
    __m128i y, u, v;
};

// Interleaves with zero twice, so the low four bytes 1, 2, 3, 4 become the 32-bit lanes 1, 2, 3,
// 4. The other twelve bytes are ignored.
__m128i widen_bytes_to_dwords(__m128i b) {
    const __m128i z = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(b, z), z);
}

struct planar_in {
    const uint8_t *y, *v, *u;
    // The offset k counts pixels, so chroma sits at k / 4: k = 32 reads lumas 32..47 and chroma
    // bytes 8..11.
    units16 get(int32_t k) const {
        return {load16(y + k), widen_bytes_to_dwords(load4(u + k / 4)), widen_bytes_to_dwords(load4(v + k / 4))};
    }
};
template <class St>
struct planar_out {
    uint8_t *y, *v, *u;
    void put(int32_t k, const units16& x) const {
        St::put(y + k, x.y);
        // Both packs narrow values of at most 255, so saturation never changes them. The low 8
        // bytes become U of units 0-3, then V of units 0-3; the shift by 4 bytes below brings V
        // down for its own store.
        const __m128i c = _mm_packus_epi16(_mm_packs_epi32(x.u, x.v), _mm_setzero_si128());
        store4(u + k / 4, c);
        store4(v + k / 4, _mm_srli_si128(c, 4));
    }
};

struct cljr_in {
    const uint8_t* s;
    units16 get(int32_t k) const {
        // CLJR takes one byte per pixel on average, so the pixel offset k is also the byte offset
        // of the four words.
        const __m128i w = load16(s + k);
        // Luma i starts at bit 12 + 5i and has to start at bit 8i + 3, which gives right shifts of
        // 9, 6, 3 and 0. Each mask keeps the five bits that land at the top of byte i.
        const __m128i y0 = _mm_and_si128(_mm_srli_epi32(w, 9), _mm_set1_epi32(0xF8));
        const __m128i y1 = _mm_and_si128(_mm_srli_epi32(w, 6), _mm_set1_epi32(0xF800));
        const __m128i y2 = _mm_and_si128(_mm_srli_epi32(w, 3), _mm_set1_epi32(0xF80000));
        const __m128i y3 = _mm_and_si128(w, _mm_set1_epi32(int32_t(0xF8000000u)));
        const __m128i y = _mm_or_si128(_mm_or_si128(y0, y1), _mm_or_si128(y2, y3));
        const __m128i c = _mm_set1_epi32(0xFC);
        return {y, _mm_and_si128(_mm_srli_epi32(w, 4), c), _mm_and_si128(_mm_slli_epi32(w, 2), c)};
    }
};
template <class St>
struct cljr_out {
    uint8_t* d;
    void put(int32_t k, const units16& x) const {
        // The shifts of cljr_in in reverse. The masks come first here, since the low three bits of
        // a luma byte would otherwise move into the field below it.
        const __m128i y0 = _mm_slli_epi32(_mm_and_si128(x.y, _mm_set1_epi32(0xF8)), 9);
        const __m128i y1 = _mm_slli_epi32(_mm_and_si128(x.y, _mm_set1_epi32(0xF800)), 6);
        const __m128i y2 = _mm_slli_epi32(_mm_and_si128(x.y, _mm_set1_epi32(0xF80000)), 3);
        const __m128i y3 = _mm_and_si128(x.y, _mm_set1_epi32(int32_t(0xF8000000u)));
        const __m128i u = _mm_slli_epi32(_mm_and_si128(x.u, _mm_set1_epi32(0xFC)), 4);
        // V needs no mask: the shift discards its low two bits, and the rest of the lane is
        // already zero.
        const __m128i v = _mm_srli_epi32(x.v, 2);
        St::put(d + k, _mm_or_si128(_mm_or_si128(_mm_or_si128(y0, y1), _mm_or_si128(y2, y3)),
                                    _mm_or_si128(u, v)));
    }
};

// Two 12-byte Y41P groups (24 bytes) per 16 pixels, read and written with
// 8- and 4-byte pieces.
struct y41p_in {
    const uint8_t* s;
    units16 get(int32_t k) const {
        // Evaluates as (k / 2) * 3, or 1.5 bytes per pixel, so k = 16 gives byte 24. The result is
        // exact because k is a multiple of 16.
        const uint8_t* g = s + k / 2 * 3;
        const __m128i l = _mm_unpacklo_epi64(load8(g), load8(g + 12));  // U0 Y0 V0 Y1 U4 Y2 V4 Y3 x2
        const __m128i h = _mm_unpacklo_epi32(load4(g + 8), load4(g + 20));  // Y4..Y7 x2
        const __m128i ylo = _mm_srli_epi16(l, 8);
        // The packed lumas belong to units 0 and 2, those in h to units 1 and 3. Interleaving them
        // as 32-bit lanes restores the order 0, 1, 2, 3.
        const __m128i y = _mm_unpacklo_epi32(_mm_packus_epi16(ylo, ylo), h);
        const __m128i c = _mm_and_si128(l, _mm_set1_epi16(0x00FF));  // (U, V) word pair per unit
        return {y, _mm_and_si128(c, _mm_set1_epi32(0xFFFF)), _mm_srli_epi32(c, 16)};
    }
};
struct y41p_out {
    uint8_t* d;
    void put(int32_t k, const units16& x) const {
        uint8_t* g = d + k / 2 * 3;
        const __m128i uv = _mm_or_si128(x.u, _mm_slli_epi32(x.v, 16));
        const __m128i c = _mm_packus_epi16(uv, uv);                   // U0 V0 U4 V4 per group
        const __m128i y = _mm_shuffle_epi32(x.y, _MM_SHUFFLE(3, 1, 2, 0));  // first halves, then second
        const __m128i lo = _mm_unpacklo_epi8(c, y);
        // The four stores cover bytes 0-7, 8-11, 12-19 and 20-23, so exactly 24 bytes are written
        // and nothing after the second group is touched.
        store8(g, lo);
        store4(g + 8, _mm_srli_si128(y, 8));
        store8(g + 12, _mm_srli_si128(lo, 8));
        store4(g + 20, _mm_srli_si128(y, 12));
    }
};

// Works in whole blocks: n = 20 makes two passes and touches 32 pixels. Callers need n to be a
// multiple of 16, or room for the rounded-up width in all buffers. Zero or negative n does
// nothing.
template <class In, class Out>
void run(const In& in, const Out& out, int32_t n) {
    for (int32_t k = 0; k < n; k += 16) out.put(k, in.get(k));
}

}  // namespace

void qlx_repack_y41p_to_411p_sse(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n,
                                 const void*) {
    run(y41p_in{s}, planar_out<store<false>>{y, v, u}, n);
}
// The luma offsets passed to St::put are multiples of 16, so a 16-byte aligned luma plane stays
// aligned for every block. Chroma goes through store4 in this variant too.
void qlx_repack_y41p_to_411p_sse_nt(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s,
                                    int32_t n, const void*) {
    run(y41p_in{s}, planar_out<store<true>>{y, v, u}, n);
}
void qlx_repack_cljr_to_411p_sse(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n,
                                 const void*) {
    run(cljr_in{s}, planar_out<store<false>>{y, v, u}, n);
}
void qlx_repack_cljr_to_411p_sse_nt(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s,
                                    int32_t n, const void*) {
    run(cljr_in{s}, planar_out<store<true>>{y, v, u}, n);
}
void qlx_repack_y41p_to_cljr_sse(uint8_t* d, const uint8_t* s, int32_t n, const void*) {
    run(y41p_in{s}, cljr_out<store<false>>{d}, n);
}
void qlx_repack_y41p_to_cljr_sse_nt(uint8_t* d, const uint8_t* s, int32_t n, const void*) {
    run(y41p_in{s}, cljr_out<store<true>>{d}, n);
}
void qlx_repack_cljr_to_y41p_sse(uint8_t* d, const uint8_t* s, int32_t n, const void*) {
    run(cljr_in{s}, y41p_out{d}, n);
}
void qlx_repack_411p_to_y41p_sse(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,
                                 int32_t n, const void*) {
    run(planar_in{y, v, u}, y41p_out{d}, n);
}
void qlx_repack_411p_to_cljr_sse(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,
                                 int32_t n, const void*) {
    run(planar_in{y, v, u}, cljr_out<store<false>>{d}, n);
}
void qlx_repack_411p_to_cljr_sse_nt(uint8_t* d, const uint8_t* y, const uint8_t* v,
                                    const uint8_t* u, int32_t n, const void*) {
    run(planar_in{y, v, u}, cljr_out<store<true>>{d}, n);
}

}  // namespace qlx::sse
