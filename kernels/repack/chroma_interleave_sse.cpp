// SSE pairs of the chroma interleave kernels and the i107 / i108 shifts.
#include "kernels/repack/chroma_interleave.h"
#include "kernels/simd/simd_sse.h"

namespace qlx::sse {
namespace {

// 8-bit interleave, 8 samples per plane per iteration.
template <bool NT>
inline void interleave8(uint8_t* c, const uint8_t* a, const uint8_t* b, int32_t n) {
    for (; n > 0; n -= 8, a += 8, b += 8, c += 16) store<NT>::put(c, _mm_unpacklo_epi8(load8(a), load8(b)));
}

// 16-bit interleave, 4 samples per plane per iteration.
template <bool NT>
inline void interleave16(uint8_t* c, const uint8_t* a, const uint8_t* b, int32_t n) {
    for (; n > 0; n -= 4, a += 8, b += 8, c += 16) store<NT>::put(c, _mm_unpacklo_epi16(load8(a), load8(b)));
}

// 16-bit interleave with a left shift by 6, 8 samples per plane.
template <bool NT>
inline void interleave16_shl6(uint8_t* c, const uint8_t* a, const uint8_t* b, int32_t n) {
    for (; n > 0; n -= 8, a += 16, b += 16, c += 32) {
        const __m128i x = _mm_slli_epi16(load16(a), 6);
        const __m128i y = _mm_slli_epi16(load16(b), 6);
        store<NT>::put(c, _mm_unpacklo_epi16(x, y));
        store<NT>::put(c + 16, _mm_unpackhi_epi16(x, y));
    }
}

// 8-bit de-interleave: even bytes by a mask, odd bytes by a shift, both
// narrowed by unsigned-saturating packs.
inline void deinterleave8(uint8_t* a, uint8_t* b, const uint8_t* c, int32_t n) {
    const __m128i low = _mm_set1_epi16(0x00FF);
    for (; n > 0; n -= 8, a += 8, b += 8, c += 16) {
        const __m128i v = load16(c);
        const __m128i even = _mm_and_si128(v, low);
        const __m128i odd = _mm_srli_epi16(v, 8);
        store8(a, _mm_packus_epi16(even, even));
        store8(b, _mm_packus_epi16(odd, odd));
    }
}

// 16-bit de-interleave: word shuffles gather the even words into the low
// half and the odd words into the high half.
inline void deinterleave16(uint8_t* a, uint8_t* b, const uint8_t* c, int32_t n) {
    for (; n > 0; n -= 4, a += 8, b += 8, c += 16) {
        __m128i v = _mm_shufflelo_epi16(load16(c), 0xD8);
        v = _mm_shufflehi_epi16(v, 0xD8);
        v = _mm_shuffle_epi32(v, 0xD8);
        store8(a, v);
        store8(b, _mm_unpackhi_epi64(v, v));
    }
}

// 16-bit de-interleave with a right shift by 6, 8 samples per plane: a byte
// shuffle (SSSE3) splits each 16 bytes into even and odd words.
template <bool NT>
inline void deinterleave16_shr6(uint8_t* a, uint8_t* b, const uint8_t* c, int32_t n) {
    const __m128i ctrl = _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
    for (; n > 0; n -= 8, a += 16, b += 16, c += 32) {
        const __m128i t0 = _mm_shuffle_epi8(load16(c), ctrl);
        const __m128i t1 = _mm_shuffle_epi8(load16(c + 16), ctrl);
        store<NT>::put(a, _mm_srli_epi16(_mm_unpacklo_epi64(t0, t1), 6));
        store<NT>::put(b, _mm_srli_epi16(_mm_unpackhi_epi64(t0, t1), 6));
    }
}

// One plane of 16-bit samples shifted by 6, 8 samples per iteration.
template <bool Left, bool NT>
inline void shift_plane6(uint8_t* d, const uint8_t* s, int32_t n) {
    for (; n > 0; n -= 8, s += 16, d += 16) {
        const __m128i v = load16(s);
        store<NT>::put(d, Left ? _mm_slli_epi16(v, 6) : _mm_srli_epi16(v, 6));
    }
}

}  // namespace

void qlx_repack_yv24_to_nv24_sse(uint8_t* c, const uint8_t* a, const uint8_t* b, const uint8_t*, int32_t n,
                                 const void*) {
    interleave8<false>(c, a, b, n);
}
void qlx_repack_yv24_to_nv24_sse_nt(uint8_t* c, const uint8_t* a, const uint8_t* b, const uint8_t*, int32_t n,
                                    const void*) {
    interleave8<true>(c, a, b, n);
}
void qlx_repack_nv12_to_yv12_sse(uint8_t* a, uint8_t* b, uint8_t*, const uint8_t* c, int32_t n, const void*) {
    deinterleave8(a, b, c, n);
}
void qlx_repack_w210_to_210p_sse(uint8_t* c, const uint8_t* a, const uint8_t* b, const uint8_t*, int32_t n,
                                 const void*) {
    interleave16<false>(c, a, b, n);
}
void qlx_repack_w210_to_210p_sse_nt(uint8_t* c, const uint8_t* a, const uint8_t* b, const uint8_t*, int32_t n,
                                    const void*) {
    interleave16<true>(c, a, b, n);
}
void qlx_repack_p216_to_w216_sse(uint8_t* a, uint8_t* b, uint8_t*, const uint8_t* c, int32_t n, const void*) {
    deinterleave16(a, b, c, n);
}
void qlx_repack_p210_to_i108_sse(uint8_t* a, uint8_t* b, uint8_t*, const uint8_t* c, int32_t n, const void*) {
    deinterleave16_shr6<false>(a, b, c, n);
}
void qlx_repack_p210_to_i108_sse_nt(uint8_t* a, uint8_t* b, uint8_t*, const uint8_t* c, int32_t n, const void*) {
    deinterleave16_shr6<true>(a, b, c, n);
}
void qlx_repack_w210_to_i108_sse(uint8_t* c, const uint8_t* a, const uint8_t* b, const uint8_t*, int32_t n,
                                 const void*) {
    interleave16_shl6<false>(c, a, b, n);
}
void qlx_repack_w210_to_i108_sse_nt(uint8_t* c, const uint8_t* a, const uint8_t* b, const uint8_t*, int32_t n,
                                    const void*) {
    interleave16_shl6<true>(c, a, b, n);
}
void qlx_repack_i107_to_w010_sse(uint8_t* d, const uint8_t* s, int32_t n, const void*) {
    shift_plane6<false, false>(d, s, n);
}
void qlx_repack_i107_to_w010_sse_nt(uint8_t* d, const uint8_t* s, int32_t n, const void*) {
    shift_plane6<false, true>(d, s, n);
}
void qlx_repack_i107_to_p010_sse(uint8_t* d, const uint8_t* s, int32_t n, const void*) {
    shift_plane6<true, false>(d, s, n);
}
void qlx_repack_i107_to_p010_sse_nt(uint8_t* d, const uint8_t* s, int32_t n, const void*) {
    shift_plane6<true, true>(d, s, n);
}

}  // namespace qlx::sse
