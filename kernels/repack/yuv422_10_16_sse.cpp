/*
 * Moves 4:2:2 words between packed rows and planes, 8 pixels per pass. Two templates do the work:
 * split gathers lumas and chroma with word shuffles, and merge interleaves them again. ChromaFirst
 * selects the packed order and St the kind of 16-byte store, while the shift is an ordinary
 * argument, so Y210 and Y216 run the same code with 6 and 0. Everything below the templates only
 * picks these parameters.
 */
#include "kernels/repack/yuv422_10_16.h"
#include "kernels/simd/simd_sse.h"

namespace qlx::sse {
namespace {


// Word shuffle that brings the two lumas of every pixel pair to the front
// of its 64-bit half, followed by the two chroma words.
template <bool ChromaFirst>
__m128i luma_front(__m128i x) {
    constexpr int imm = ChromaFirst ? 0x8D : 0xD8;  // words 1 3 0 2 / 0 2 1 3
    // After the two word shuffles the 32-bit lanes hold luma, chroma, luma, chroma. Swapping the
    // middle two leaves all four lumas in the low 64 bits and U V U V in the high 64.
    return _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_shufflelo_epi16(x, imm), imm), 0xD8);
}

// Packed 4:2:2 words (Y0 U Y1 V, or U Y0 V Y1) -> three planes, 8 pixels per
// iteration, each word shifted right by `shift`.
template <bool ChromaFirst, class St>
void split(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n, int shift) {
    // The shift intrinsics that take their count from a register accept a value known only at run
    // time. A count above 15 would turn every word into zero.
    const __m128i cnt = _mm_cvtsi32_si128(shift);
    // Each pass reads 32 bytes and writes 16 of luma and 8 to each chroma plane. A width of 12
    // makes two passes and touches 16 pixels, so buffers must cover n rounded up to a multiple of
    // 8.
    for (; n > 0; n -= 8, s += 32, y += 16, u += 8, v += 8) {
        // The shift is logical, so samples of 0x8000 and above stay positive. Shifting before the
        // shuffle lets one operation serve luma and chroma together.
        const __m128i a = luma_front<ChromaFirst>(_mm_srl_epi16(load16(s), cnt));
        const __m128i b = luma_front<ChromaFirst>(_mm_srl_epi16(load16(s + 16), cnt));
        St::put(y, _mm_unpacklo_epi64(a, b));
        // The joined high halves read U0 V0 U1 V1 and so on. The argument is false whatever
        // ChromaFirst is, because U comes before V in both packed orders and the even words are
        // wanted first.
        const __m128i c = luma_front<false>(_mm_unpackhi_epi64(a, b));  // U0 U1 U2 U3 V0 V1 V2 V3
        store8(u, c);
        store8(v, _mm_srli_si128(c, 8));
    }
}

// Three planes -> packed words, 8 pixels per iteration, shifted left.
template <bool ChromaFirst, class St>
void merge(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u, int32_t n, int shift) {
    const __m128i cnt = _mm_cvtsi32_si128(shift);
    for (; n > 0; n -= 8, d += 32, y += 16, u += 8, v += 8) {
        const __m128i yy = _mm_sll_epi16(load16(y), cnt);
        // Pairs the chroma into U0 V0 U1 V1 up to U3 V3, one word for each luma in yy. The unpacks
        // below can then alternate the two registers: the low halves give pixels 0-3, the high
        // halves pixels 4-7.
        const __m128i uv = _mm_sll_epi16(_mm_unpacklo_epi16(load8(u), load8(v)), cnt);
        St::put(d, ChromaFirst ? _mm_unpacklo_epi16(uv, yy) : _mm_unpacklo_epi16(yy, uv));
        St::put(d + 16, ChromaFirst ? _mm_unpackhi_epi16(uv, yy) : _mm_unpackhi_epi16(yy, uv));
    }
}

}  // namespace

// Takes the shift from the caller, unlike the kernels below, whose signature has no place for one.
// The packed order is fixed to luma first.
void qlx_repack_y216_to_w216_shr_sse(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* src,
                                     int32_t n, int shift) {
    split<false, store<false>>(y, v, u, src, n, shift);
}
void qlx_repack_y216_to_w216_shr_sse_nt(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* src,
                                        int32_t n, int shift) {
    split<false, store<true>>(y, v, u, src, n, shift);
}
void qlx_repack_w216_to_y216_shl_sse(uint8_t* dst, const uint8_t* y, const uint8_t* v,
                                     const uint8_t* u, int32_t n, int shift) {
    merge<false, store<false>>(dst, y, v, u, n, shift);
}
void qlx_repack_w216_to_y216_shl_sse_nt(uint8_t* dst, const uint8_t* y, const uint8_t* v,
                                        const uint8_t* u, int32_t n, int shift) {
    merge<false, store<true>>(dst, y, v, u, n, shift);
}

// Moves the 10 significant bits from the top of each word to the bottom, so 0xFFC0 becomes 0x3FF.
void qlx_repack_y210_to_w210_sse(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n,
                                 const void*) {
    qlx_repack_y216_to_w216_shr_sse(y, v, u, s, n, 6);
}
void qlx_repack_y210_to_w210_sse_nt(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s,
                                    int32_t n, const void*) {
    qlx_repack_y216_to_w216_shr_sse_nt(y, v, u, s, n, 6);
}
void qlx_repack_y216_to_w216_sse(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n,
                                 const void*) {
    qlx_repack_y216_to_w216_shr_sse(y, v, u, s, n, 0);
}
void qlx_repack_y216_to_w216_sse_nt(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s,
                                    int32_t n, const void*) {
    qlx_repack_y216_to_w216_shr_sse_nt(y, v, u, s, n, 0);
}
// Moves the samples back to the top of the word, leaving its low six bits zero.
void qlx_repack_w210_to_y210_sse(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,
                                 int32_t n, const void*) {
    qlx_repack_w216_to_y216_shl_sse(d, y, v, u, n, 6);
}
void qlx_repack_w210_to_y210_sse_nt(uint8_t* d, const uint8_t* y, const uint8_t* v,
                                    const uint8_t* u, int32_t n, const void*) {
    qlx_repack_w216_to_y216_shl_sse_nt(d, y, v, u, n, 6);
}
void qlx_repack_w216_to_y216_sse(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,
                                 int32_t n, const void*) {
    qlx_repack_w216_to_y216_shl_sse(d, y, v, u, n, 0);
}
void qlx_repack_w216_to_y216_sse_nt(uint8_t* d, const uint8_t* y, const uint8_t* v,
                                    const uint8_t* u, int32_t n, const void*) {
    qlx_repack_w216_to_y216_shl_sse_nt(d, y, v, u, n, 0);
}

// Calls the template directly, since the shift functions above are tied to the luma-first order.
void qlx_repack_v216_to_w216_sse(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n,
                                 const void*) {
    split<true, store<false>>(y, v, u, s, n, 0);
}
void qlx_repack_v216_to_w216_sse_nt(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s,
                                    int32_t n, const void*) {
    split<true, store<true>>(y, v, u, s, n, 0);
}
void qlx_repack_w216_to_v216_sse(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,
                                 int32_t n, const void*) {
    merge<true, store<false>>(d, y, v, u, n, 0);
}
// Both 16-byte stores of a pass go through St, at d and d + 16, so a 16-byte aligned destination
// stays aligned for the whole row.
void qlx_repack_w216_to_v216_sse_nt(uint8_t* d, const uint8_t* y, const uint8_t* v,
                                    const uint8_t* u, int32_t n, const void*) {
    merge<true, store<true>>(d, y, v, u, n, 0);
}

}  // namespace qlx::sse
