/*
 * Converts rows among the four packed 4:2:2 byte orders, and between them and separate Y, V and U
 * planes, with SSE shuffles and interleaves. Three templates do the work and take the byte layout
 * as a compile-time argument; the public functions at the end are thin wrappers that fix the
 * layout and, where the stores differ, the store type. The loops work in whole steps and have no
 * scalar tail, so source and destination rows must stay accessible to the end of the last step.
 * Nothing is kept between calls.
 */
#include "kernels/repack/yuv422_8.h"
#include "kernels/simd/simd_sse.h"

namespace qlx::sse {
namespace {


// Word-shuffle immediate of a group permutation.
constexpr int shuffle_imm(qlx_pk422_perm p) { return p.p[0] | p.p[1] << 2 | p.p[2] << 4 | p.p[3] << 6; }

// Packed -> packed, 8 pixels (16 bytes) per iteration: widen to words,
// reorder the four words of every 64-bit half, narrow back losslessly.
template <qlx_pk422_layout A, qlx_pk422_layout B, class St>
void pk_to_pk(uint8_t* d, const uint8_t* s, int32_t n) {
    // For UYVY to YUY2 the permutation is 1 0 3 2, so imm is 1 | 0 << 2 | 3 << 4 | 2 << 6 = 0xB1.
    // It has to be a constant because the shuffle intrinsics take an immediate operand.
    constexpr int imm = shuffle_imm(qlx_pk422_permutation(A, B));
    const __m128i z = _mm_setzero_si128();
    // A count that is not a multiple of 8 still runs a full last step: n = 10 reads and writes 32
    // bytes, not 20. Zero or a negative n does nothing.
    for (; n > 0; n -= 8, s += 16, d += 16) {
        const __m128i x = load16(s);
        __m128i lo = _mm_unpacklo_epi8(x, z), hi = _mm_unpackhi_epi8(x, z);
        // Each shuffle reorders one 64-bit half and passes the other through, so both are needed
        // to cover the two pixel groups in a register.
        lo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, imm), imm);
        hi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, imm), imm);
        // Every word is a zero-extended byte, at most 255, so the saturating pack never clips.
        St::put(d, _mm_packus_epi16(lo, hi));
    }
}

// Packed -> YV16, 8 pixels per step: one byte shuffle sorts 8 pixels into
// 8 luma, 4 U and 4 V bytes; 16 pixels per pass while the count allows,
// then one 8-pixel pass.  Ordinary stores only (no member differs).
template <qlx_pk422_layout L>
void pk_to_planar(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n) {
    // Luma places fill control bytes 0 to 7, U places 8 to 11 and V places 12 to 15. For YUY2 that
    // is 0 2 4 6 8 10 12 14, then 1 5 9 13, then 3 7 11 15.
    int8_t c[16];
    for (int g = 0; g < 4; ++g) {
        c[2 * g] = int8_t(4 * g + L.y0);
        c[2 * g + 1] = int8_t(4 * g + L.y1);
        c[8 + g] = int8_t(4 * g + L.u);
        c[12 + g] = int8_t(4 * g + L.v);
    }
    const __m128i sort = shuffle_ctrl(c);
    int32_t k = 0;
    for (; k + 16 <= n; k += 16) {
        const __m128i a = _mm_shuffle_epi8(load16(s + 2 * k), sort);
        const __m128i b = _mm_shuffle_epi8(load16(s + 2 * k + 16), sort);
        store<false>::put(y + k, _mm_unpacklo_epi64(a, b));
        // The high halves join as U0-3, V0-3, U4-7, V4-7; swapping the middle two dwords puts all
        // eight U bytes low and all eight V bytes high, ready for two 8-byte stores.
        const __m128i uv = _mm_shuffle_epi32(_mm_unpackhi_epi64(a, b), _MM_SHUFFLE(3, 1, 2, 0));
        store8(u + k / 2, uv);
        store8(v + k / 2, _mm_srli_si128(uv, 8));
    }
    // Runs at most once: n = 24 takes one 16-pixel pass and then this one. It covers 8 pixels, so
    // n must leave no more than 8 past the last full sixteen, as any multiple of 8 does.
    if (k < n) {
        const __m128i a = _mm_shuffle_epi8(load16(s + 2 * k), sort);
        store8(y + k, a);
        store4(u + k / 2, _mm_srli_si128(a, 8));
        store4(v + k / 2, _mm_srli_si128(a, 12));
    }
}

// YV16 -> packed, Units pixels (8 or 16) per iteration.
template <qlx_pk422_layout L, int Units, class St>
void planar_to_pk(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u, int32_t n) {
    // Two facts settle the layout: whether luma sits on the even bytes and whether U comes before
    // V. For VYUY both are false, so cc starts V0 U0 V1 U1 and the output starts V0 Y0 U0 Y1.
    constexpr bool luma_first = L.y0 == 0;
    constexpr bool u_first = L.u < L.v;
    for (; n > 0; n -= Units, y += Units, u += Units / 2, v += Units / 2, d += 2 * Units) {
        __m128i yy, uu, vv;
        // Chroma has half as many samples as luma, so 8 pixels load 4 bytes each of U and V, and
        // 16 pixels load 8.
        if constexpr (Units == 8) {
            yy = load8(y);
            uu = load4(u);
            vv = load4(v);
        } else {
            yy = load16(y);
            uu = load8(u);
            vv = load8(v);
        }
        const __m128i cc = u_first ? _mm_unpacklo_epi8(uu, vv) : _mm_unpacklo_epi8(vv, uu);
        St::put(d, luma_first ? _mm_unpacklo_epi8(yy, cc) : _mm_unpacklo_epi8(cc, yy));
        // With 8 units the low interleave already holds all 16 output bytes; 16 units make 32, and
        // the upper half needs a second store.
        if constexpr (Units == 16)
            St::put(d + 16, luma_first ? _mm_unpackhi_epi8(yy, cc) : _mm_unpackhi_epi8(cc, yy));
    }
}

}  // namespace

// Each use defines the plain and the _nt entry of one conversion, which differ only in the store
// type. The unnamed last parameter completes the common kernel signature and is not used.
#define QLX_PK_PK(a, b, A, B)                                                                       \
    void qlx_repack_##a##_to_##b##_sse(uint8_t* d, const uint8_t* s, int32_t n, const void*) {    \
        pk_to_pk<A, B, store<false>>(d, s, n);                                                             \
    }                                                                                               \
    void qlx_repack_##a##_to_##b##_sse_nt(uint8_t* d, const uint8_t* s, int32_t n, const void*) { \
        pk_to_pk<A, B, store<true>>(d, s, n);                                                                \
    }
QLX_PK_PK(uyvy, yuy2, QLX_L_UYVY, QLX_L_YUY2)
QLX_PK_PK(uyvy, yvyu, QLX_L_UYVY, QLX_L_YVYU)
QLX_PK_PK(uyvy, vyuy, QLX_L_UYVY, QLX_L_VYUY)
QLX_PK_PK(yuy2, uyvy, QLX_L_YUY2, QLX_L_UYVY)
QLX_PK_PK(yuy2, yvyu, QLX_L_YUY2, QLX_L_YVYU)
QLX_PK_PK(yuy2, vyuy, QLX_L_YUY2, QLX_L_VYUY)
QLX_PK_PK(yvyu, uyvy, QLX_L_YVYU, QLX_L_UYVY)
QLX_PK_PK(yvyu, yuy2, QLX_L_YVYU, QLX_L_YUY2)
QLX_PK_PK(yvyu, vyuy, QLX_L_YVYU, QLX_L_VYUY)
QLX_PK_PK(vyuy, uyvy, QLX_L_VYUY, QLX_L_UYVY)
QLX_PK_PK(vyuy, yuy2, QLX_L_VYUY, QLX_L_YUY2)
QLX_PK_PK(vyuy, yvyu, QLX_L_VYUY, QLX_L_YVYU)
#undef QLX_PK_PK

#define QLX_PK_PL(a, A)                                                                            \
    void qlx_repack_##a##_to_yv16_sse(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s,      \
                                      int32_t n, const void*) {                                   \
        pk_to_planar<A>(y, v, u, s, n);                                                            \
    }
QLX_PK_PL(yuy2, QLX_L_YUY2)
QLX_PK_PL(uyvy, QLX_L_UYVY)
QLX_PK_PL(yvyu, QLX_L_YVYU)
QLX_PK_PL(vyuy, QLX_L_VYUY)
#undef QLX_PK_PL

#define QLX_PL_PK(b, B)                                                                            \
    void qlx_repack_yv16_to_##b##_sse(uint8_t* d, const uint8_t* y, const uint8_t* v,            \
                                      const uint8_t* u, int32_t n, const void*) {                 \
        planar_to_pk<B, 8, store<false>>(d, y, v, u, n);                                                  \
    }                                                                                              \
    void qlx_repack_yv16_to_##b##_sse_nt(uint8_t* d, const uint8_t* y, const uint8_t* v,         \
                                         const uint8_t* u, int32_t n, const void*) {              \
        planar_to_pk<B, 8, store<true>>(d, y, v, u, n);                                                     \
    }
QLX_PL_PK(yuy2, QLX_L_YUY2)
QLX_PL_PK(uyvy, QLX_L_UYVY)
QLX_PL_PK(yvyu, QLX_L_YVYU)
QLX_PL_PK(vyuy, QLX_L_VYUY)
#undef QLX_PL_PK

void qlx_repack_y211_to_211p_sse(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n,
                                 const void*) {
    // n counts luma samples here: 8 of them take 16 source bytes and give 4 bytes each of U and V.
    pk_to_planar<QLX_L_YUY2>(y, v, u, s, n);
}
// The 16-unit form reads 16 luma, 8 U and 8 V bytes per step and writes 32, so n = 24 runs two
// full steps and writes 64 bytes.
void qlx_repack_211p_to_y211_sse(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,
                                 int32_t n, const void*) {
    planar_to_pk<QLX_L_YUY2, 16, store<false>>(d, y, v, u, n);
}
void qlx_repack_211p_to_y211_sse_nt(uint8_t* d, const uint8_t* y, const uint8_t* v,
                                    const uint8_t* u, int32_t n, const void*) {
    planar_to_pk<QLX_L_YUY2, 16, store<true>>(d, y, v, u, n);
}

}  // namespace qlx::sse
