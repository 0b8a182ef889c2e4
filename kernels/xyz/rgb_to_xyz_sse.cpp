// SSE pairs of the RGB -> XYZ kernels (packed and planar 8-bit RGB, R555,
// R565, RnnP, BGRA32F).  The table reads are scalar; the matrix runs
// on eight pixels in unsigned 16-bit lanes (fixed point, the same integers
// as the portable kernels) or on four in single precision (float, rounding
// to nearest with ties to even).  The non-temporal members are the plain
// ones.
#include <cstring>

#include "colorimetry/xyz_params.h"
#include "colorimetry/xyz_tables.h"
#include "kernels/simd/simd_sse.h"
#include "kernels/xyz/xyz_kernels.h"

namespace qlx::sse {
namespace {

// Sources: the RGB codes of pixel i.  Planar bytes or 16-bit words
// (Bytes 1, 2), packed bytes with R, G, B at offsets of a pixel of Size
// bytes, and the 5- and 6-bit fields of R555 and R565 by position.
template <int Bytes>
struct planar_src {
    static void codes(const uint8_t* const* s, int32_t i, uint32_t c[3]) {
        for (int k = 0; k < 3; ++k) {
            if constexpr (Bytes == 1) {
                c[k] = s[k][i];
            } else {
                // The word goes through memcpy because a byte pointer carries no promise of 2-byte
                // alignment. It is not masked, so the decode table must cover the highest code the
                // source can hold.
                uint16_t v;
                std::memcpy(&v, s[k] + 2 * i, 2);
                c[k] = v;
            }
        }
    }
};
template <int Size, int R, int G, int B>
struct packed_src {
    static void codes(const uint8_t* const* s, int32_t i, uint32_t c[3]) {
        // Only bytes R, G and B of the pixel are read: packed_src<4, 1, 2, 3> takes bytes 5, 6 and
        // 7 for pixel 1 and skips byte 4.
        const uint8_t* q = s[0] + Size * i;
        c[0] = q[R];
        c[1] = q[G];
        c[2] = q[B];
    }
};
template <bool Is565>
struct word_src {
    static void codes(const uint8_t* const* s, int32_t i, uint32_t c[3]) {
        // Built from two bytes, low one first, so the row needs no alignment.
        const uint32_t w = uint32_t(s[0][2 * i]) | uint32_t(s[0][2 * i + 1]) << 8;
        // Each field moves to the top of an 8-bit code and the low bits stay zero instead of
        // repeating the high ones. For R565, 0x8410 has fields 16, 32, 16 and gives 128, 128, 128,
        // while 0xFFFF gives 248, 252, 248.
        c[0] = Is565 ? (w >> 11 & 31) << 3 : (w >> 10 & 31) << 3;
        c[1] = Is565 ? (w >> 5 & 63) << 2 : (w >> 5 & 31) << 3;
        c[2] = (w & 31) << 3;
    }
};

// BGRA32F: the float samples times Full (255 for the fixed-point 8-bit
// index, 65535 for the float variant's 16-bit one), clamped in float to
// 0 .. Full (NaN to 0) and rounded to nearest, ties to even.
template <int Full>
struct float_src {
    static void codes(const uint8_t* const* s, int32_t i, uint32_t c[3]) {
        const __m128 full = _mm_set1_ps(float(Full));
        const __m128 v = _mm_mul_ps(_mm_loadu_ps(reinterpret_cast<const float*>(s[0] + 16 * i)), full);
        // The operand order matters: _mm_max_ps returns its second operand for a NaN, so zero
        // comes second. Swapped, the NaN would survive to _mm_min_ps and come out as Full. The
        // clamp also has to precede the conversion, which turns values beyond int32 into
        // 0x80000000.
        const __m128i q = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), full));  // B, G, R, A
        c[0] = uint32_t(_mm_extract_epi32(q, 2));
        c[1] = uint32_t(_mm_extract_epi32(q, 1));
        c[2] = uint32_t(_mm_cvtsi128_si32(q));
    }
};

// Dst: 0 planar bytes, 1 planar words, 2 packed XYZ8.
template <int Dst>
void put_xyz(uint8_t* const* d, int32_t i, int k, uint32_t v) {
    // Packed pixels interleave the three results, so sample k of pixel i lands at byte 3 * i + k;
    // planar targets take k as the plane number instead.
    if constexpr (Dst == 0) {
        d[k][i] = uint8_t(v);
    } else if constexpr (Dst == 1) {
        const uint16_t w = uint16_t(v);
        std::memcpy(d[k] + 2 * i, &w, 2);
    } else {
        d[0][3 * i + k] = uint8_t(v);
    }
}

// Planar targets get the eight samples of a plane in one store.
template <class Src, int Dst>
void rgb_to_xyz_fix(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* ctx) {
    // Each block of eight pixels goes through Src::codes and the decode table into lin, through
    // the matrix into idx, and from there through the encode table to the target. This mirrors
    // rgb_to_xyz_fix and linear_to_xyz_fix in xyz_rows.h, so a change to the arithmetic belongs in
    // both.
    const auto* b = static_cast<const qlx_rgb_to_xyz_simd_fix_t*>(ctx);
    const uint16_t* dec = b->rgb_decode16;
    const uint16_t* enc = b->xyz_encode16;
    constexpr uint32_t top = Dst == 1 ? 65535u : 255u;
    __m128i m[9];
    // Each lane multiplies a different pixel, so every matrix entry has to hold its coefficient
    // repeated in all eight 16-bit lanes.
    for (int k = 0; k < 9; ++k) m[k] = load16(b->matrix[k].u8);
    __m128i shift[3];
    // The shift intrinsic takes its count from the low 64 bits of a register. The mask is the same
    // as in the portable code; a count above 15 would otherwise clear the lanes.
    for (int k = 0; k < 3; ++k) shift[k] = _mm_cvtsi32_si128(b->row_shift[k] & 15);
    alignas(16) uint16_t lin[3][8], idx[3][8];
    // Whole blocks are read and written, with no scalar tail. For n = 10 the loop runs at base 0
    // and 8 and touches 16 pixels, so the rows need room for n rounded up to a multiple of 8. For
    // n <= 0 nothing is touched.
    for (int32_t base = 0; base < n; base += 8) {
        for (int j = 0; j < 8; ++j) {
            uint32_t c[3];
            Src::codes(s, base + j, c);
            for (int k = 0; k < 3; ++k) lin[k][j] = dec[c[k]];
        }
        const __m128i r = load16(lin[0]), g = load16(lin[1]), bl = load16(lin[2]);
        for (int k = 0; k < 3; ++k) {
            // Each product loses its low 16 bits before the sum, as in the portable kernel;
            // summing first would change results. With all inputs 20000 and coefficients 16384,
            // 32768, 8192 the terms are 5000, 10000, 2500, the sum 17500, and a row shift of 1
            // makes index 35000. Sum and shifted value must fit 16 bits.
            __m128i u = add16(add16(mulhi_u16(r, m[3 * k]), mulhi_u16(g, m[3 * k + 1])), mulhi_u16(bl, m[3 * k + 2]));
            store16(idx[k], _mm_sll_epi16(u, shift[k]));
        }
        // Packed output interleaves X, Y and Z, so it is written byte by byte, with the limit
        // applied to each table value in scalar code.
        if constexpr (Dst == 2) {
            for (int j = 0; j < 8; ++j)
                for (int k = 0; k < 3; ++k) {
                    const uint32_t v = enc[idx[k][j]];
                    put_xyz<Dst>(d, base + j, k, v < top ? v : top);
                }
        } else {
            for (int k = 0; k < 3; ++k) {
                const uint16_t* q = idx[k];
                // The casts to short only satisfy the intrinsic's signature; the 16 bits are kept,
                // so table values above 32767 survive.
                const __m128i v = _mm_setr_epi16(short(enc[q[0]]), short(enc[q[1]]), short(enc[q[2]]), short(enc[q[3]]),
                                                 short(enc[q[4]]), short(enc[q[5]]), short(enc[q[6]]), short(enc[q[7]]));
                // Words are stored as the table gives them. For bytes the unsigned minimum comes
                // first because _mm_packus_epi16 reads its input as signed: 40000 would count as
                // negative and become 0 instead of 255. Only the low eight bytes of the pack are
                // stored.
                if constexpr (Dst == 1)
                    store16(d[k] + 2 * base, v);
                else
                    store8(d[k] + base, _mm_packus_epi16(_mm_min_epu16(v, _mm_set1_epi16(255)), v));
            }
        }
    }
}


// The same path in single precision, four pixels per step: decode to linear floats, matrix, clamp
// and round to a table index, encode, clamp and round to the code. Unlike the fixed-point path it
// rounds twice, both times in the current SSE rounding mode, which is nearest-even by default.
template <class Src, int Dst>
void rgb_to_xyz_flt(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* ctx) {
    const auto* b = static_cast<const qlx_rgb_to_xyz_simd_flt_t*>(ctx);
    const float* dec = b->rgb_decode;
    const float* enc = b->xyz_encode;
    const __m128 zero = _mm_setzero_ps(), last = _mm_set1_ps(float(QLX_XYZ_LUT_ENTRIES - 1));
    const __m128 top = _mm_set1_ps(Dst == 1 ? 65535.0f : 255.0f);
    __m128 m[9];
    // Four copies of each coefficient, one per pixel lane.
    for (int k = 0; k < 9; ++k) m[k] = _mm_loadu_ps(b->matrix[k].f32);
    // The aligned loads and stores below fault on addresses that are not multiples of 16, so these
    // arrays need their alignas.
    alignas(16) float lin[3][4];
    alignas(16) int32_t idx[3][4], out[4];
    // As in the fixed-point loop, the last block is processed whole: n = 5 touches 8 pixels in the
    // source and the target.
    for (int32_t base = 0; base < n; base += 4) {
        for (int j = 0; j < 4; ++j) {
            uint32_t c[3];
            Src::codes(s, base + j, c);
            for (int k = 0; k < 3; ++k) lin[k][j] = dec[c[k]];
        }
        const __m128 r = _mm_load_ps(lin[0]), g = _mm_load_ps(lin[1]), bl = _mm_load_ps(lin[2]);
        for (int k = 0; k < 3; ++k) {
            // Float addition is not associative, so this keeps the order of dot3 in xyz_rows.h;
            // regrouping the terms could change the last bit and move an index.
            const __m128 sum =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(r, m[3 * k]), _mm_mul_ps(g, m[3 * k + 1])), _mm_mul_ps(bl, m[3 * k + 2]));
            // Clamped in float first (a NaN takes the low end), then rounded.
            _mm_store_si128(reinterpret_cast<__m128i*>(idx[k]), _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(sum, zero), last)));
        }
        for (int k = 0; k < 3; ++k) {
            const int32_t* q = idx[k];
            const __m128 e = _mm_setr_ps(enc[q[0]], enc[q[1]], enc[q[2]], enc[q[3]]);
            const __m128i v = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(e, zero), top));
            if constexpr (Dst == 2) {
                _mm_store_si128(reinterpret_cast<__m128i*>(out), v);
                for (int j = 0; j < 4; ++j) put_xyz<Dst>(d, base + j, k, uint32_t(out[j]));
            } else if constexpr (Dst == 1) {
                // The unsigned pack keeps codes up to 65535, where a signed one would stop at
                // 32767. The low eight bytes hold the four words of this step.
                store8(d[k] + 2 * base, _mm_packus_epi32(v, v));
            } else {
                // Two packs narrow 32 bits to 16 and then to 8. Both are lossless, since v is
                // already within 0 .. 255.
                const __m128i w = _mm_packus_epi32(v, v);
                store4(d[k] + base, _mm_packus_epi16(w, w));
            }
        }
    }
}

}  // namespace

namespace {
// These adapters turn the separate row pointers of a kernel entry into the arrays of three that
// the templates index. The arrays live on the stack, so f must not keep them after it returns.
template <class F>
void planar3_to3(F f, uint8_t* d0, uint8_t* d1, uint8_t* d2, const uint8_t* s0, const uint8_t* s1,
                 const uint8_t* s2, int32_t n, const void* p) {
    uint8_t* dd[3] = {d0, d1, d2};
    const uint8_t* ss[3] = {s0, s1, s2};
    f(dd, ss, n, p);
}
template <class F>
void packed_to3(F f, uint8_t* d0, uint8_t* d1, uint8_t* d2, const uint8_t* s0, int32_t n, const void* p) {
    uint8_t* dd[3] = {d0, d1, d2};
    const uint8_t* ss[3] = {s0, nullptr, nullptr};
    f(dd, ss, n, p);
}
// The unused entries are null, so only a Src that reads s[0] alone and a Dst of 2, which writes
// d[0] alone, may come through here.
template <class F>
void packed_to1(F f, uint8_t* d0, const uint8_t* s0, int32_t n, const void* p) {
    uint8_t* dd[3] = {d0, nullptr, nullptr};
    const uint8_t* ss[3] = {s0, nullptr, nullptr};
    f(dd, ss, n, p);
}
template <class F>
void planar3_to1(F f, uint8_t* d0, const uint8_t* s0, const uint8_t* s1, const uint8_t* s2, int32_t n,
                 const void* p) {
    uint8_t* dd[3] = {d0, nullptr, nullptr};
    const uint8_t* ss[3] = {s0, s1, s2};
    f(dd, ss, n, p);
}
}  // namespace

// One pair per entry shape; both members are the same code.
#define QLX_XYZ_PAIR_13(name, variant, Src, Dst)                                                                   \
    void name##_##variant##_sse(uint8_t* d0, uint8_t* d1, uint8_t* d2, const uint8_t* s0, int32_t n,               \
                                const void* p) {                                                                   \
        packed_to3(&rgb_to_xyz_##variant<Src, Dst>, d0, d1, d2, s0, n, p);                                         \
    }                                                                                                              \
    void name##_##variant##_sse_nt(uint8_t* d0, uint8_t* d1, uint8_t* d2, const uint8_t* s0, int32_t n,            \
                                   const void* p) {                                                                \
        packed_to3(&rgb_to_xyz_##variant<Src, Dst>, d0, d1, d2, s0, n, p);                                         \
    }
// The digits count source rows, then destination rows.
#define QLX_XYZ_PAIR_11(name, variant, Src, Dst)                                                                   \
    void name##_##variant##_sse(uint8_t* d0, const uint8_t* s0, int32_t n, const void* p) {                        \
        packed_to1(&rgb_to_xyz_##variant<Src, Dst>, d0, s0, n, p);                                                 \
    }                                                                                                              \
    void name##_##variant##_sse_nt(uint8_t* d0, const uint8_t* s0, int32_t n, const void* p) {                     \
        packed_to1(&rgb_to_xyz_##variant<Src, Dst>, d0, s0, n, p);                                                 \
    }
#define QLX_XYZ_PAIR_33(name, variant, Src, Dst)                                                              \
    void name##_##variant##_sse(uint8_t* d0, uint8_t* d1, uint8_t* d2, const uint8_t* s0, const uint8_t* s1,       \
                                const uint8_t* s2, int32_t n, const void* p) {                                     \
        planar3_to3(&rgb_to_xyz_##variant<Src, Dst>, d0, d1, d2, s0, s1, s2, n, p);                           \
    }                                                                                                              \
    void name##_##variant##_sse_nt(uint8_t* d0, uint8_t* d1, uint8_t* d2, const uint8_t* s0, const uint8_t* s1,    \
                                   const uint8_t* s2, int32_t n, const void* p) {                                  \
        planar3_to3(&rgb_to_xyz_##variant<Src, Dst>, d0, d1, d2, s0, s1, s2, n, p);                           \
    }
// Three source planes and one packed row, so Dst has to be 2 here too.
#define QLX_XYZ_PAIR_31(name, variant, Src, Dst)                                                              \
    void name##_##variant##_sse(uint8_t* d0, const uint8_t* s0, const uint8_t* s1, const uint8_t* s2, int32_t n,   \
                                const void* p) {                                                                   \
        planar3_to1(&rgb_to_xyz_##variant<Src, Dst>, d0, s0, s1, s2, n, p);                                   \
    }                                                                                                              \
    void name##_##variant##_sse_nt(uint8_t* d0, const uint8_t* s0, const uint8_t* s1, const uint8_t* s2,           \
                                   int32_t n, const void* p) {                                                     \
        planar3_to1(&rgb_to_xyz_##variant<Src, Dst>, d0, s0, s1, s2, n, p);                                   \
    }

// Both variants of one entry.
#define QLX_XYZ_PAIRS(shape, name, Src, Dst) \
    QLX_XYZ_PAIR_##shape(name, fix, Src, Dst) QLX_XYZ_PAIR_##shape(name, flt, Src, Dst)

using p8 = planar_src<1>;
using p16 = planar_src<2>;
using bgr3 = packed_src<3, 2, 1, 0>;
using rgb3 = packed_src<3, 0, 1, 2>;
using bgra = packed_src<4, 2, 1, 0>;  // BGR4 too: byte 3 is not read
using argb = packed_src<4, 1, 2, 3>;
using r555 = word_src<false>;
using r565 = word_src<true>;
// Each line defines four functions, whose pasted names must match the declarations in
// xyz_kernels.h. The layouts go in as aliases because the commas of packed_src<3, 2, 1, 0> would
// split the macro argument. BGRA32F stands outside QLX_XYZ_PAIRS since its two variants need
// different sources: scale 255 for fix, 65535 for flt.
QLX_XYZ_PAIRS(33, qlx_xyz_r24p_to_plxyz8, p8, 0)
QLX_XYZ_PAIRS(33, qlx_xyz_rnnp_to_plxyznn, p16, 1)
QLX_XYZ_PAIRS(31, qlx_xyz_r24p_to_xyz8, p8, 2)
QLX_XYZ_PAIRS(11, qlx_xyz_bgr3_to_xyz8, bgr3, 2)
QLX_XYZ_PAIRS(13, qlx_xyz_bgr3_to_plxyz8, bgr3, 0)
QLX_XYZ_PAIRS(13, qlx_xyz_rgb3_to_plxyz8, rgb3, 0)
QLX_XYZ_PAIRS(13, qlx_xyz_bgra_to_plxyz8, bgra, 0)
QLX_XYZ_PAIRS(13, qlx_xyz_bgr4_to_plxyz8, bgra, 0)
QLX_XYZ_PAIRS(13, qlx_xyz_argb_to_plxyz8, argb, 0)
QLX_XYZ_PAIRS(13, qlx_xyz_r555_to_plxyz8, r555, 0)
QLX_XYZ_PAIRS(13, qlx_xyz_r565_to_plxyz8, r565, 0)
QLX_XYZ_PAIR_13(qlx_xyz_bgra32f_to_plxyz8, fix, float_src<255>, 0)
QLX_XYZ_PAIR_13(qlx_xyz_bgra32f_to_plxyz8, flt, float_src<65535>, 0)
#undef QLX_XYZ_PAIRS
#undef QLX_XYZ_PAIR_11
#undef QLX_XYZ_PAIR_13
#undef QLX_XYZ_PAIR_33
#undef QLX_XYZ_PAIR_31

}  // namespace qlx::sse
