// SSE pairs of the 8-bit RGB byte-order and planar kernels.  Each kernel
// converts `step` pixels per iteration and runs while the count is positive;
// loads and stores stay inside the pixels of the call.
#include "kernels/simd/simd_sse.h"
#include "kernels/repack/rgb8.h"

namespace qlx::sse {
namespace {

using repack::byte_map;
using repack::make_map;

// Four 4-byte pixels to four 4-byte pixels: a byte shuffle (SSSE3) or SSE2
// shifts and masks.
template <byte_map M, bool Ssse3, bool NT>
inline void packed4_to_packed4(uint8_t* d, const uint8_t* s, int32_t n) {
    // A shuffle control byte with its top bit set yields zero. Fill slots need that zero, so that
    // the OR below can turn them into 255 or leave them at 0.
    static constexpr auto control = lane_shuffle<M>();
    const __m128i ctrl = load_control(control);
    // One 32-bit pattern repeated for the four pixels. A 255 fill in byte 3 needs 0xFF000000,
    // since byte 3 is the highest of a little-endian lane; the cast is there because the intrinsic
    // takes a signed int. Without such a fill the mask has to be zero, which makes the OR neutral.
    const __m128i alpha = _mm_set1_epi32(int32_t(repack::constant_mask(M, repack::kFill255)));
    // The count is tested only between blocks, so n has to be a multiple of 4: n = 6 would run
    // twice and read and write 8 pixels.
    for (; n > 0; n -= 4, s += 16, d += 16) {
        const __m128i x = load16(s);
        // alpha is applied on the shuffle path alone. On the other path permute_lanes_sse2 has to
        // supply the fill bytes itself, so a change to fills concerns both.
        if constexpr (Ssse3)
            store<NT>::put(d, _mm_or_si128(_mm_shuffle_epi8(x, ctrl), alpha));
        else
            store<NT>::put(d, permute_lanes_sse2<M>(x));
    }
}

// The four-byte reversal with SSE2 only: bytes widened to words, each group
// of four words reversed, packed back.
template <bool NT>
inline void reverse4_sse2(uint8_t* d, const uint8_t* s, int32_t n) {
    const __m128i zero = _mm_setzero_si128();
    for (; n > 0; n -= 4, s += 16, d += 16) {
        const __m128i x = load16(s);
        // lo receives pixels 0 and 1, hi pixels 2 and 3, with one component per word and one pixel
        // per half register.
        __m128i lo = _mm_unpacklo_epi8(x, zero);
        __m128i hi = _mm_unpackhi_epi8(x, zero);
        // 0x1B is 00 01 10 11 in binary and selects words 3, 2, 1, 0. One shuffle reverses the
        // pixel in the low half, the other the pixel in the high half: words 10 20 30 40 become 40
        // 30 20 10, and no word crosses into the neighbouring pixel.
        lo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, 0x1B), 0x1B);
        hi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, 0x1B), 0x1B);
        // Packing saturates to 0..255, but words widened with zero never leave that range, so the
        // values come back exactly.
        store<NT>::put(d, _mm_packus_epi16(lo, hi));
    }
}

// Four 4-byte pixels to four 3-byte pixels (12-byte stores).
template <byte_map M>
inline void packed4_to_packed3(uint8_t* d, const uint8_t* s, int32_t n) {
    // The permutation runs while each pixel still fills a 32-bit lane; compact12 then closes the
    // gaps. The store must be 12 bytes wide, as a 16-byte one would write 4 bytes beyond the
    // pixels of the last block.
    for (; n > 0; n -= 4, s += 16, d += 12) store12(d, compact12(permute_lanes_sse2<M>(load16(s))));
}

// Four 3-byte pixels to four 4-byte pixels.
template <byte_map M, bool NT>
inline void packed3_to_packed4(uint8_t* d, const uint8_t* s, int32_t n) {
    // load12 keeps the last block from reading 4 bytes past the source. Once expanded, each pixel
    // has a lane with no source for its fourth byte, so M must mark the slot left over as a fill.
    for (; n > 0; n -= 4, s += 12, d += 16) store<NT>::put(d, permute_lanes_sse2<M>(expand12(load12(s))));
}

// Four 3-byte pixels to four 3-byte pixels.
template <byte_map M>
inline void packed3_to_packed3(uint8_t* d, const uint8_t* s, int32_t n) {
    // Goes through 4-byte lanes so that the same permutation helper applies; the fourth byte of
    // each lane is scratch that compact12 removes.
    for (; n > 0; n -= 4, s += 12, d += 12) store12(d, compact12(permute_lanes_sse2<M>(expand12(load12(s)))));
}

// Byte-shuffle control gathering component c of four 4-byte pixels into
// bytes 4c..4c+3 (planar destination).
template <byte_map M>
constexpr std::array<int8_t, 16> gather_shuffle() {
    // M.from[k] goes straight into the index, with no case for fill markers, so every destination
    // plane needs a real source byte. The dst_count test keeps the unused slot of a three-plane
    // map out of the sum; its -128 has the top bit set, so the shuffle writes zero there.
    std::array<int8_t, 16> c{};
    // k is the plane and p the pixel. With M.from starting 2, 1, 0 and three planes, the control
    // is 2 6 10 14, 1 5 9 13, 0 4 8 12, then four times -128.
    for (int k = 0; k < 4; ++k)
        for (int p = 0; p < 4; ++p)
            c[k * 4 + p] = k < M.dst_count ? int8_t(p * 4 + M.from[k]) : int8_t(-128);
    return c;
}

// Sixteen 4-byte pixels to three or four planes: a gathering shuffle per
// register (SSSE3), then a 4 x 4 transpose of 32-bit lanes.
template <byte_map M, bool NT>
inline void packed4_to_planar(uint8_t* const* d, const uint8_t* s, int32_t n) {
    static constexpr auto control = gather_shuffle<M>();
    const __m128i ctrl = load_control(control);
    // n must be a multiple of 16. s moves 64 bytes per block, while i is the offset shared by all
    // planes and moves 16.
    for (int32_t i = 0; n > 0; n -= 16, s += 64, i += 16) {
        // Each shuffled register holds four 32-bit groups, one per component. a covers pixels 0 to
        // 3, b 4 to 7, c 8 to 11 and e 12 to 15.
        const __m128i a = _mm_shuffle_epi8(load16(s), ctrl);
        const __m128i b = _mm_shuffle_epi8(load16(s + 16), ctrl);
        const __m128i c = _mm_shuffle_epi8(load16(s + 32), ctrl);
        const __m128i e = _mm_shuffle_epi8(load16(s + 48), ctrl);
        // Writing a1 for the component 1 group of a, ab01 is a0 b0 a1 b1 and ab23 is a2 b2 a3 b3.
        const __m128i ab01 = _mm_unpacklo_epi32(a, b), ce01 = _mm_unpacklo_epi32(c, e);
        const __m128i ab23 = _mm_unpackhi_epi32(a, b), ce23 = _mm_unpackhi_epi32(c, e);
        // The low halves join into a0 b0 c0 e0, sixteen bytes of plane 0 in pixel order; the high
        // halves give plane 1.
        store<NT>::put(d[0] + i, _mm_unpacklo_epi64(ab01, ce01));
        store<NT>::put(d[1] + i, _mm_unpackhi_epi64(ab01, ce01));
        store<NT>::put(d[2] + i, _mm_unpacklo_epi64(ab23, ce23));
        // With three planes d[3] is null, so this store must not be compiled in at all.
        if constexpr (M.dst_count == 4) store<NT>::put(d[3] + i, _mm_unpackhi_epi64(ab23, ce23));
    }
}

// Plane k's bytes of pixel lanes, as 32-bit values 0..255.
template <byte_map M, int K>
inline __m128i lane_component(__m128i x) {
    // Byte 0 of a pixel is the lowest byte of its lane, so the shift brings the wanted byte to the
    // bottom. With M.from[K] = 2 the lane 0x44332211 becomes 0x4433, and the mask leaves 0x33. A
    // fill marker is not handled here.
    return _mm_and_si128(_mm_srli_epi32(x, 8 * M.from[K]), _mm_set1_epi32(0xFF));
}

// Four 4-byte pixels to three planes with SSE2 (4-byte stores).
template <byte_map M>
inline void bgr4_to_planar(uint8_t* const* d, const uint8_t* s, int32_t n) {
    // Both packs saturate, and the first is signed, yet 0..255 passes unchanged. v is given twice
    // because just the low 4 bytes of the result are stored.
    auto put = [](uint8_t* p, __m128i v) {
        v = _mm_packs_epi32(v, v);
        store4(p, _mm_packus_epi16(v, v));
    };
    // Here n need only be a multiple of 4, against 16 in packed4_to_planar, at the price of 4-byte
    // stores.
    for (int32_t i = 0; n > 0; n -= 4, s += 16, i += 4) {
        const __m128i x = load16(s);
        put(d[0] + i, lane_component<M, 0>(x));
        put(d[1] + i, lane_component<M, 1>(x));
        put(d[2] + i, lane_component<M, 2>(x));
    }
}

// Eight 3-byte pixels to three planes with SSE2 (8-byte stores).
template <byte_map M>
inline void packed3_to_planar(uint8_t* const* d, const uint8_t* s, int32_t n) {
    // lo carries pixels 0 to 3 and hi pixels 4 to 7, so the first pack yields eight words in pixel
    // order.
    auto put = [](uint8_t* p, __m128i lo, __m128i hi) {
        const __m128i w = _mm_packs_epi32(lo, hi);
        store8(p, _mm_packus_epi16(w, w));
    };
    for (int32_t i = 0; n > 0; n -= 8, s += 24, i += 8) {
        const __m128i v0 = load16(s);
        // Pixels 4 to 7 occupy bytes 12 to 23 and straddle the two loads. The right shift moves
        // bytes 12 to 15 down to 0 to 3, and the left shift places bytes 16 to 23 at 4 to 11, so
        // v1 starts with pixel 4 as v0 starts with pixel 0. Loading 16 and then 8 bytes reads
        // exactly the 24 of the block.
        const __m128i v1 = _mm_or_si128(_mm_srli_si128(v0, 12), _mm_slli_si128(load8(s + 16), 4));
        const __m128i x0 = expand12(v0), x1 = expand12(v1);
        put(d[0] + i, lane_component<M, 0>(x0), lane_component<M, 0>(x1));
        put(d[1] + i, lane_component<M, 1>(x0), lane_component<M, 1>(x1));
        put(d[2] + i, lane_component<M, 2>(x0), lane_component<M, 2>(x1));
    }
}

// Register of destination byte k: a loaded plane or a constant.
template <byte_map M, int K>
inline __m128i byte_source(const __m128i* planes) {
    // Slot 3 of a 3-byte pixel counts as zero. Both fill markers must be caught before the last
    // branch, where from[K] indexes the loaded planes. Setting every byte to -1 gives 255.
    if constexpr (K >= M.dst_count || M.from[K] == repack::kFill0) return _mm_setzero_si128();
    else if constexpr (M.from[K] == repack::kFill255) return _mm_set1_epi8(-1);
    else return planes[M.from[K]];
}

// Planes to 4-byte pixels by byte and word unpacks: Step 16 (four 16-byte
// stores) or Step 4 (one).  With a 3-byte destination the four registers are
// compacted and merged into three 16-byte stores.
template <byte_map M, int Step, bool NT>
inline void planar_to_packed(uint8_t* d, const uint8_t* const* s, int32_t n) {
    // Comes to 64, 48 or 16 bytes. The Step 4 branch stores 16 bytes whatever dst_count is, so
    // Step 4 belongs with a 4-byte destination.
    constexpr int out_bytes = M.dst_count * Step;
    for (int32_t i = 0; n > 0; n -= Step, i += Step, d += out_bytes) {
        // With three source planes p[3] stays unset, which holds as long as no slot of M names
        // plane 3.
        __m128i p[4];
        for (int c = 0; c < M.src_count; ++c) p[c] = Step == 16 ? load16(s[c] + i) : load4(s[c] + i);
        const __m128i b0 = byte_source<M, 0>(p), b1 = byte_source<M, 1>(p);
        const __m128i b2 = byte_source<M, 2>(p), b3 = byte_source<M, 3>(p);
        // Interleaving bytes makes pairs b0 b1 and b2 b3; interleaving those pairs as words makes
        // whole pixels. If the first bytes of b0 to b3 are 10, 20, 30 and 255, the output starts
        // 10 20 30 255.
        const __m128i lo01 = _mm_unpacklo_epi8(b0, b1), lo23 = _mm_unpacklo_epi8(b2, b3);
        if constexpr (Step == 4) {
            store<NT>::put(d, _mm_unpacklo_epi16(lo01, lo23));
        } else {
            const __m128i hi01 = _mm_unpackhi_epi8(b0, b1), hi23 = _mm_unpackhi_epi8(b2, b3);
            // In order, these hold pixels 0 to 3, 4 to 7, 8 to 11 and 12 to 15.
            __m128i o[4] = {_mm_unpacklo_epi16(lo01, lo23), _mm_unpackhi_epi16(lo01, lo23),
                            _mm_unpacklo_epi16(hi01, hi23), _mm_unpackhi_epi16(hi01, hi23)};
            if constexpr (M.dst_count == 4) {
                for (int k = 0; k < 4; ++k) store<NT>::put(d + 16 * k, o[k]);
            } else {
                // The top 4 bytes of each compacted register must be zero, or the ORs below would
                // mix them into neighbouring pixels.
                for (auto& v : o) v = compact12(v);
                // The 48 bytes are cut as 12 + 4, 8 + 8 and 4 + 12, so o[1] and o[2] are each
                // split over two stores. All three are full 16-byte stores, which is why these
                // 3-byte destinations have a non-temporal member.
                store<NT>::put(d, _mm_or_si128(o[0], _mm_slli_si128(o[1], 12)));
                store<NT>::put(d + 16, _mm_or_si128(_mm_srli_si128(o[1], 4), _mm_slli_si128(o[2], 8)));
                store<NT>::put(d + 32, _mm_or_si128(_mm_srli_si128(o[2], 8), _mm_slli_si128(o[3], 4)));
            }
        }
    }
}

}  // namespace

using namespace repack;

// Packed to packed, 4-byte pixels.
#define QLX_P4_PAIR(name, from, to, ssse3)                                                       \
    void qlx_repack_##name##_sse(uint8_t* d, const uint8_t* s, int32_t n, const void*) {        \
        packed4_to_packed4<make_map(from, to), ssse3, false>(d, s, n);                           \
    }                                                                                            \
    void qlx_repack_##name##_sse_nt(uint8_t* d, const uint8_t* s, int32_t n, const void*) {     \
        packed4_to_packed4<make_map(from, to), ssse3, true>(d, s, n);                            \
    }
// The last argument picks the byte shuffle (true) or shifts and masks (false) for both members.
// BGRA to ARGB is the same reversal as VUYA to AYUV below, but in separate code, so a change to
// one does not reach the other.
QLX_P4_PAIR(bgra_to_argb, QLX_LAYOUT_BGRA, QLX_LAYOUT_ARGB, true)
QLX_P4_PAIR(bgra_to_bgr4, QLX_LAYOUT_BGRA, QLX_LAYOUT_BGR4, false)
QLX_P4_PAIR(bgra_to_rgba, QLX_LAYOUT_BGRA, QLX_LAYOUT_RGBA, true)
QLX_P4_PAIR(argb_to_bgr4, QLX_LAYOUT_ARGB, QLX_LAYOUT_BGR4, true)
QLX_P4_PAIR(argb_to_rgba, QLX_LAYOUT_ARGB, QLX_LAYOUT_RGBA, true)
QLX_P4_PAIR(rgba_to_argb, QLX_LAYOUT_RGBA, QLX_LAYOUT_ARGB, true)
QLX_P4_PAIR(rgba_to_bgr4, QLX_LAYOUT_RGBA, QLX_LAYOUT_BGR4, true)
QLX_P4_PAIR(bgr4_to_bgra, QLX_LAYOUT_BGR4, QLX_LAYOUT_BGRA, false)
QLX_P4_PAIR(bgr4_to_argb, QLX_LAYOUT_BGR4, QLX_LAYOUT_ARGB, false)
QLX_P4_PAIR(bgr4_to_rgba, QLX_LAYOUT_BGR4, QLX_LAYOUT_RGBA, true)
#undef QLX_P4_PAIR

void qlx_repack_vuya_to_ayuv_sse(uint8_t* d, const uint8_t* s, int32_t n, const void*) { reverse4_sse2<false>(d, s, n); }
void qlx_repack_vuya_to_ayuv_sse_nt(uint8_t* d, const uint8_t* s, int32_t n, const void*) { reverse4_sse2<true>(d, s, n); }
// The reversal undoes itself, so this direction runs the same code as VUYA to AYUV.
void qlx_repack_ayuv_to_vuya_sse(uint8_t* d, const uint8_t* s, int32_t n, const void*) { reverse4_sse2<false>(d, s, n); }
void qlx_repack_ayuv_to_vuya_sse_nt(uint8_t* d, const uint8_t* s, int32_t n, const void*) { reverse4_sse2<true>(d, s, n); }

// Packed to packed with a 3-byte side.  Only the 16-byte stores of a 4-byte
// destination have a non-temporal member.
#define QLX_P43(name, from, to)                                                            \
    void qlx_repack_##name##_sse(uint8_t* d, const uint8_t* s, int32_t n, const void*) {  \
        packed4_to_packed3<make_map(from, to)>(d, s, n);                                   \
    }
QLX_P43(bgra_to_rgb3, QLX_LAYOUT_BGRA, QLX_LAYOUT_RGB3)
QLX_P43(bgra_to_bgr3, QLX_LAYOUT_BGRA, QLX_LAYOUT_BGR3)
QLX_P43(argb_to_rgb3, QLX_LAYOUT_ARGB, QLX_LAYOUT_RGB3)
QLX_P43(argb_to_bgr3, QLX_LAYOUT_ARGB, QLX_LAYOUT_BGR3)
QLX_P43(bgr4_to_rgb3, QLX_LAYOUT_BGR4, QLX_LAYOUT_RGB3)
QLX_P43(bgr4_to_bgr3, QLX_LAYOUT_BGR4, QLX_LAYOUT_BGR3)
#undef QLX_P43

#define QLX_P34_PAIR(name, from, to)                                                          \
    void qlx_repack_##name##_sse(uint8_t* d, const uint8_t* s, int32_t n, const void*) {     \
        packed3_to_packed4<make_map(from, to), false>(d, s, n);                               \
    }                                                                                         \
    void qlx_repack_##name##_sse_nt(uint8_t* d, const uint8_t* s, int32_t n, const void*) {  \
        packed3_to_packed4<make_map(from, to), true>(d, s, n);                                \
    }
QLX_P34_PAIR(bgr3_to_bgra, QLX_LAYOUT_BGR3, QLX_LAYOUT_BGRA)
QLX_P34_PAIR(bgr3_to_argb, QLX_LAYOUT_BGR3, QLX_LAYOUT_ARGB)
QLX_P34_PAIR(bgr3_to_bgr4, QLX_LAYOUT_BGR3, QLX_LAYOUT_BGR4)
QLX_P34_PAIR(rgb3_to_bgra, QLX_LAYOUT_RGB3, QLX_LAYOUT_BGRA)
QLX_P34_PAIR(rgb3_to_argb, QLX_LAYOUT_RGB3, QLX_LAYOUT_ARGB)
QLX_P34_PAIR(rgb3_to_bgr4, QLX_LAYOUT_RGB3, QLX_LAYOUT_BGR4)
#undef QLX_P34_PAIR

void qlx_repack_bgr3_to_rgb3_sse(uint8_t* d, const uint8_t* s, int32_t n, const void*) {
    packed3_to_packed3<make_map(QLX_LAYOUT_BGR3, QLX_LAYOUT_RGB3)>(d, s, n);
}
void qlx_repack_rgb3_to_bgr3_sse(uint8_t* d, const uint8_t* s, int32_t n, const void*) {
    packed3_to_packed3<make_map(QLX_LAYOUT_RGB3, QLX_LAYOUT_BGR3)>(d, s, n);
}

// Packed to planar.
#define QLX_TO_R24P_PAIR(name, from)                                                                           \
    void qlx_repack_##name##_sse(uint8_t* r, uint8_t* g, uint8_t* b, const uint8_t* s, int32_t n, const void*) {  \
        uint8_t* d[4] = {r, g, b, nullptr};                                                                    \
        packed4_to_planar<make_map(from, QLX_LAYOUT_R24P), false>(d, s, n);                                            \
    }                                                                                                          \
    void qlx_repack_##name##_sse_nt(uint8_t* r, uint8_t* g, uint8_t* b, const uint8_t* s, int32_t n,          \
                                    const void*) {                                                             \
        uint8_t* d[4] = {r, g, b, nullptr};                                                                    \
        packed4_to_planar<make_map(from, QLX_LAYOUT_R24P), true>(d, s, n);                                             \
    }
QLX_TO_R24P_PAIR(bgra_to_r24p, QLX_LAYOUT_BGRA)
QLX_TO_R24P_PAIR(argb_to_r24p, QLX_LAYOUT_ARGB)
QLX_TO_R24P_PAIR(rgba_to_r24p, QLX_LAYOUT_RGBA)
#undef QLX_TO_R24P_PAIR

#define QLX_TO_PLRGBA8_PAIR(name, from)                                                                    \
    void qlx_repack_##name##_sse(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a, const uint8_t* s, int32_t n, \
                                 const void*) {                                                            \
        uint8_t* d[4] = {r, g, b, a};                                                                      \
        packed4_to_planar<make_map(from, QLX_LAYOUT_PLRGBA8), false>(d, s, n);                                       \
    }                                                                                                      \
    void qlx_repack_##name##_sse_nt(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a, const uint8_t* s,     \
                                    int32_t n, const void*) {                                              \
        uint8_t* d[4] = {r, g, b, a};                                                                      \
        packed4_to_planar<make_map(from, QLX_LAYOUT_PLRGBA8), true>(d, s, n);                                        \
    }
QLX_TO_PLRGBA8_PAIR(bgra_to_plrgba8, QLX_LAYOUT_BGRA)
QLX_TO_PLRGBA8_PAIR(argb_to_plrgba8, QLX_LAYOUT_ARGB)
QLX_TO_PLRGBA8_PAIR(rgba_to_plrgba8, QLX_LAYOUT_RGBA)
#undef QLX_TO_PLRGBA8_PAIR

void qlx_repack_bgr4_to_r24p_sse(uint8_t* r, uint8_t* g, uint8_t* b, const uint8_t* s, int32_t n, const void*) {
    // Three elements suffice, as bgr4_to_planar has no fourth store.
    uint8_t* d[3] = {r, g, b};
    bgr4_to_planar<make_map(QLX_LAYOUT_BGR4, QLX_LAYOUT_R24P)>(d, s, n);
}
void qlx_repack_bgr3_to_r24p_sse(uint8_t* r, uint8_t* g, uint8_t* b, const uint8_t* s, int32_t n, const void*) {
    // packed3_to_planar takes eight pixels per block, hence step 8 in the registration row, where
    // BGR4 to R24P has 4.
    uint8_t* d[3] = {r, g, b};
    packed3_to_planar<make_map(QLX_LAYOUT_BGR3, QLX_LAYOUT_R24P)>(d, s, n);
}
void qlx_repack_rgb3_to_r24p_sse(uint8_t* r, uint8_t* g, uint8_t* b, const uint8_t* s, int32_t n, const void*) {
    uint8_t* d[3] = {r, g, b};
    packed3_to_planar<make_map(QLX_LAYOUT_RGB3, QLX_LAYOUT_R24P)>(d, s, n);
}

// Planar to packed.
#define QLX_FROM_R24P_PAIR(name, to, step)                                                                       \
    void qlx_repack_##name##_sse(uint8_t* d, const uint8_t* r, const uint8_t* g, const uint8_t* b, int32_t n,    \
                                 const void*) {                                                                  \
        const uint8_t* s[3] = {r, g, b};                                                                         \
        planar_to_packed<make_map(QLX_LAYOUT_R24P, to), step, false>(d, s, n);                                         \
    }                                                                                                            \
    void qlx_repack_##name##_sse_nt(uint8_t* d, const uint8_t* r, const uint8_t* g, const uint8_t* b, int32_t n, \
                                    const void*) {                                                               \
        const uint8_t* s[3] = {r, g, b};                                                                         \
        planar_to_packed<make_map(QLX_LAYOUT_R24P, to), step, true>(d, s, n);                                          \
    }
// The last argument is the block size and must agree with the step registered for the pair. BGR4
// is the one row with 4 and takes the single-store branch.
QLX_FROM_R24P_PAIR(r24p_to_bgra, QLX_LAYOUT_BGRA, 16)
QLX_FROM_R24P_PAIR(r24p_to_argb, QLX_LAYOUT_ARGB, 16)
QLX_FROM_R24P_PAIR(r24p_to_rgba, QLX_LAYOUT_RGBA, 16)
QLX_FROM_R24P_PAIR(r24p_to_bgr4, QLX_LAYOUT_BGR4, 4)
QLX_FROM_R24P_PAIR(r24p_to_bgr3, QLX_LAYOUT_BGR3, 16)
QLX_FROM_R24P_PAIR(r24p_to_rgb3, QLX_LAYOUT_RGB3, 16)
#undef QLX_FROM_R24P_PAIR

#define QLX_FROM_PLRGBA8_PAIR(name, to)                                                                          \
    void qlx_repack_##name##_sse(uint8_t* d, const uint8_t* r, const uint8_t* g, const uint8_t* b,               \
                                 const uint8_t* a, int32_t n, const void*) {                                     \
        const uint8_t* s[4] = {r, g, b, a};                                                                      \
        planar_to_packed<make_map(QLX_LAYOUT_PLRGBA8, to), 16, false>(d, s, n);                                        \
    }                                                                                                            \
    void qlx_repack_##name##_sse_nt(uint8_t* d, const uint8_t* r, const uint8_t* g, const uint8_t* b,            \
                                    const uint8_t* a, int32_t n, const void*) {                                  \
        const uint8_t* s[4] = {r, g, b, a};                                                                      \
        planar_to_packed<make_map(QLX_LAYOUT_PLRGBA8, to), 16, true>(d, s, n);                                         \
    }
QLX_FROM_PLRGBA8_PAIR(plrgba8_to_bgra, QLX_LAYOUT_BGRA)
QLX_FROM_PLRGBA8_PAIR(plrgba8_to_argb, QLX_LAYOUT_ARGB)
QLX_FROM_PLRGBA8_PAIR(plrgba8_to_rgba, QLX_LAYOUT_RGBA)
#undef QLX_FROM_PLRGBA8_PAIR

}  // namespace qlx::sse
