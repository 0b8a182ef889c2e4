/*
 * Moves 8-bit components between packed and planar pixel formats one byte at a time, and registers
 * these portable kernels beside their SSE counterparts. Macros stamp out one function per
 * permutation; each hands its pointers to a small adapter, which wraps them in arrays for
 * permute_c, and permute_c asks source_byte for every output byte. The map built by make_map
 * carries the whole difference between conversions of the same plane shape.
 * qlx_register_rgb8_kernels then walks a local list of format pairs and puts one grid entry for
 * each, sharing a portable kernel where the byte movement is identical. The kernels keep no state
 * between calls.
 */
#include "kernels/repack/rgb8.h"

#include "core/kernel_table/kernel_families.h"
#include "core/kernel_table/kernel_register.h"
#include "qlx.h"

namespace qlx {
namespace {

using repack::byte_map;
using repack::make_map;

// One byte of destination slot k for pixel i.
template <byte_map M>
inline uint8_t source_byte(const uint8_t* const* s, int32_t i, int k) {
    // from[k] is either the index of a source component or one of two fill markers. The markers
    // must be tested before f is used as an index, since they name no byte of the source.
    const int8_t f = M.from[k];
    if (f == repack::kFill0) return 0;
    if (f == repack::kFill255) return 255;
    // A planar source selects the plane by f and the pixel by i. A packed source has just s[0],
    // where a pixel starts every src_count bytes: with src_count 4, f 2 and i 5 the byte read is
    // s[0][22].
    return M.src_planar ? s[f][i] : s[0][i * M.src_count + f];
}

// The permutation M, pixel by pixel.
template <byte_map M>
inline void permute_c(uint8_t* const* d, const uint8_t* const* s, int32_t n) {
    // A zero or negative n writes nothing. Each output byte is stored before the next is read, so
    // source and destination must not overlap: in an in-place four-byte reversal, slot 0 would
    // take byte 3, and slot 3 would then read that new value instead of the old byte 0.
    for (int32_t i = 0; i < n; ++i) {
        // k counts destination components, so source bytes that no slot names are dropped. With a
        // packed dst_count of 3, pixel 4 fills bytes 12, 13 and 14.
        for (int k = 0; k < M.dst_count; ++k) {
            const uint8_t v = source_byte<M>(s, i, k);
            if constexpr (M.dst_planar)
                d[k][i] = v;
            else
                d[0][i * M.dst_count + k] = v;
        }
    }
}

// Adapter for maps that are packed on both sides. permute_c and source_byte then index element 0
// of each pointer array and nothing else; a planar map here would read past the one-element
// arrays.
template <byte_map M>
inline void packed_c(uint8_t* d, const uint8_t* s, int32_t n) {
    uint8_t* dp[1] = {d};
    const uint8_t* sp[1] = {s};
    permute_c<M>(dp, sp, n);
}

// Adapter for a planar destination of three or four planes. dst_count bounds the plane index, so
// with three planes d3 is never dereferenced and the R24P kernels pass nullptr for it.
template <byte_map M>
inline void to_planar_c(uint8_t* d0, uint8_t* d1, uint8_t* d2, uint8_t* d3, const uint8_t* s, int32_t n) {
    uint8_t* dp[4] = {d0, d1, d2, d3};
    const uint8_t* sp[1] = {s};
    permute_c<M>(dp, sp, n);
}

// Adapter for a planar source. Here the map, not a loop bound, protects the unused plane: no
// from[k] may be 3 when s3 is null, so a fourth destination byte has to come from a fill marker
// when the source has three planes.
template <byte_map M>
inline void from_planar_c(uint8_t* d, const uint8_t* s0, const uint8_t* s1, const uint8_t* s2,
                          const uint8_t* s3, int32_t n) {
    uint8_t* dp[1] = {d};
    const uint8_t* sp[4] = {s0, s1, s2, s3};
    permute_c<M>(dp, sp, n);
}

}  // namespace

using namespace repack;

// The unnamed last parameter matches the kernel type declared in the header. With a different
// parameter list the macro would define an overload and leave the declared function without a
// body.
#define QLX_PACKED_C(name, from, to)                                                   \
    void qlx_repack_##name##_c(uint8_t* d, const uint8_t* s, int32_t n, const void*) { \
        packed_c<make_map(from, to)>(d, s, n);                                          \
    }
// This list is shorter than the registration table because a kernel depends on byte positions, not
// on format names. The first one is the full reversal, which is its own inverse: bytes 10 20 30 40
// become 40 30 20 10, and a second pass restores them. It therefore serves BGRA to ARGB, ARGB to
// BGRA and both directions between VUYA and AYUV.
QLX_PACKED_C(vuya_to_ayuv, QLX_LAYOUT_VUYA, QLX_LAYOUT_AYUV)
QLX_PACKED_C(bgra_to_rgb3, QLX_LAYOUT_BGRA, QLX_LAYOUT_RGB3)
QLX_PACKED_C(bgra_to_bgr3, QLX_LAYOUT_BGRA, QLX_LAYOUT_BGR3)
QLX_PACKED_C(bgra_to_bgr4, QLX_LAYOUT_BGRA, QLX_LAYOUT_BGR4)
QLX_PACKED_C(bgra_to_rgba, QLX_LAYOUT_BGRA, QLX_LAYOUT_RGBA)
QLX_PACKED_C(argb_to_rgb3, QLX_LAYOUT_ARGB, QLX_LAYOUT_RGB3)
QLX_PACKED_C(argb_to_bgr3, QLX_LAYOUT_ARGB, QLX_LAYOUT_BGR3)
QLX_PACKED_C(argb_to_bgr4, QLX_LAYOUT_ARGB, QLX_LAYOUT_BGR4)
QLX_PACKED_C(argb_to_rgba, QLX_LAYOUT_ARGB, QLX_LAYOUT_RGBA)
QLX_PACKED_C(rgba_to_argb, QLX_LAYOUT_RGBA, QLX_LAYOUT_ARGB)
QLX_PACKED_C(rgba_to_bgr4, QLX_LAYOUT_RGBA, QLX_LAYOUT_BGR4)
QLX_PACKED_C(bgr4_to_bgra, QLX_LAYOUT_BGR4, QLX_LAYOUT_BGRA)
QLX_PACKED_C(bgr4_to_argb, QLX_LAYOUT_BGR4, QLX_LAYOUT_ARGB)
QLX_PACKED_C(bgr4_to_rgba, QLX_LAYOUT_BGR4, QLX_LAYOUT_RGBA)
QLX_PACKED_C(rgb3_to_rgba, QLX_LAYOUT_RGB3, QLX_LAYOUT_RGBA)
QLX_PACKED_C(bgr3_to_argb, QLX_LAYOUT_BGR3, QLX_LAYOUT_ARGB)
QLX_PACKED_C(rgb3_to_bgra, QLX_LAYOUT_RGB3, QLX_LAYOUT_BGRA)
QLX_PACKED_C(bgr3_to_bgr4, QLX_LAYOUT_BGR3, QLX_LAYOUT_BGR4)
QLX_PACKED_C(rgb3_to_bgr3, QLX_LAYOUT_RGB3, QLX_LAYOUT_BGR3)
QLX_PACKED_C(rgb3_to_argb, QLX_LAYOUT_RGB3, QLX_LAYOUT_ARGB)
QLX_PACKED_C(rgb3_to_bgr4, QLX_LAYOUT_RGB3, QLX_LAYOUT_BGR4)
#undef QLX_PACKED_C

#define QLX_TO_R24P_C(name, from)                                                                          \
    void qlx_repack_##name##_c(uint8_t* r, uint8_t* g, uint8_t* b, const uint8_t* s, int32_t n, const void*) { \
        to_planar_c<make_map(from, QLX_LAYOUT_R24P)>(r, g, b, nullptr, s, n);                                          \
    }
QLX_TO_R24P_C(bgra_to_r24p, QLX_LAYOUT_BGRA)
QLX_TO_R24P_C(argb_to_r24p, QLX_LAYOUT_ARGB)
QLX_TO_R24P_C(rgba_to_r24p, QLX_LAYOUT_RGBA)
QLX_TO_R24P_C(bgr4_to_r24p, QLX_LAYOUT_BGR4)
QLX_TO_R24P_C(bgr3_to_r24p, QLX_LAYOUT_BGR3)
QLX_TO_R24P_C(rgb3_to_r24p, QLX_LAYOUT_RGB3)
#undef QLX_TO_R24P_C

#define QLX_TO_PLRGBA8_C(name, from)                                                               \
    void qlx_repack_##name##_c(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a, const uint8_t* s, int32_t n, \
                               const void*) {                                                        \
        to_planar_c<make_map(from, QLX_LAYOUT_PLRGBA8)>(r, g, b, a, s, n);                                     \
    }
QLX_TO_PLRGBA8_C(bgra_to_plrgba8, QLX_LAYOUT_BGRA)
QLX_TO_PLRGBA8_C(argb_to_plrgba8, QLX_LAYOUT_ARGB)
QLX_TO_PLRGBA8_C(rgba_to_plrgba8, QLX_LAYOUT_RGBA)
#undef QLX_TO_PLRGBA8_C

#define QLX_FROM_R24P_C(name, to)                                                                          \
    void qlx_repack_##name##_c(uint8_t* d, const uint8_t* r, const uint8_t* g, const uint8_t* b, int32_t n, \
                               const void*) {                                                             \
        from_planar_c<make_map(QLX_LAYOUT_R24P, to)>(d, r, g, b, nullptr, n);                                       \
    }
QLX_FROM_R24P_C(r24p_to_bgra, QLX_LAYOUT_BGRA)
QLX_FROM_R24P_C(r24p_to_argb, QLX_LAYOUT_ARGB)
QLX_FROM_R24P_C(r24p_to_rgba, QLX_LAYOUT_RGBA)
QLX_FROM_R24P_C(r24p_to_bgr4, QLX_LAYOUT_BGR4)
QLX_FROM_R24P_C(r24p_to_bgr3, QLX_LAYOUT_BGR3)
QLX_FROM_R24P_C(r24p_to_rgb3, QLX_LAYOUT_RGB3)
#undef QLX_FROM_R24P_C

#define QLX_FROM_PLRGBA8_C(name, to)                                                                        \
    void qlx_repack_##name##_c(uint8_t* d, const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* a, \
                               int32_t n, const void*) {                                                     \
        from_planar_c<make_map(QLX_LAYOUT_PLRGBA8, to)>(d, r, g, b, a, n);                                             \
    }
QLX_FROM_PLRGBA8_C(plrgba8_to_bgra, QLX_LAYOUT_BGRA)
QLX_FROM_PLRGBA8_C(plrgba8_to_argb, QLX_LAYOUT_ARGB)
QLX_FROM_PLRGBA8_C(plrgba8_to_rgba, QLX_LAYOUT_RGBA)
#undef QLX_FROM_PLRGBA8_C

void qlx_register_rgb8_kernels(qlx_kernel_entry_t* table) {
    // One conversion. The loop at the end finds the grid entry from src and dst, then passes two
    // filled kernel groups and an empty third. The portable kernel goes in with step 1, as it
    // handles any pixel count, and without a non-temporal member.
    struct row {
        // This pair chooses the table entry and may differ from the formats in the kernel's name:
        // RGBA to RGB3 runs qlx_repack_bgra_to_bgr3_c, because both conversions move bytes between
        // the same positions.
        int32_t src, dst;
        // All three share one type although the kernels' parameter lists vary with the plane
        // counts. Where the SSE stores are narrower than 16 bytes, sse_nt repeats the sse pointer.
        // RGBA to RGB3, RGBA to BGR3, BGR3 to RGBA and RGB3 to RGBA have null in both and offer
        // just the portable kernel.
        qlx_kernel_fn c, sse, sse_nt;
        // Pixels per iteration of the SSE kernels, or 0 where there are none. It must equal what
        // the kernel subtracts from its count, because a partial step runs in full: with step 16,
        // a count of 20 would take two iterations and touch 32 pixels. A new block size in a
        // kernel has to be repeated here.
        int32_t step;
    };
    // Converts a kernel of any shape to the common type. auto* deduces the exact function type,
    // which works as long as the name is not overloaded. The column no longer shows the shape, so
    // a call has to go through the type that fits the pair's plane counts.
    auto k = [](auto* f) { return qlx_as_kernel(f); };
    using namespace sse;
    // clang-format off
    const row rows[] = {
        {QLX_FORMAT_BGRA, QLX_FORMAT_ARGB, k(qlx_repack_vuya_to_ayuv_c), k(qlx_repack_bgra_to_argb_sse), k(qlx_repack_bgra_to_argb_sse_nt), 4},
        {QLX_FORMAT_BGRA, QLX_FORMAT_RGB3, k(qlx_repack_bgra_to_rgb3_c), k(qlx_repack_bgra_to_rgb3_sse), k(qlx_repack_bgra_to_rgb3_sse), 4},
        {QLX_FORMAT_BGRA, QLX_FORMAT_BGR3, k(qlx_repack_bgra_to_bgr3_c), k(qlx_repack_bgra_to_bgr3_sse), k(qlx_repack_bgra_to_bgr3_sse), 4},
        {QLX_FORMAT_BGRA, QLX_FORMAT_BGR4, k(qlx_repack_bgra_to_bgr4_c), k(qlx_repack_bgra_to_bgr4_sse), k(qlx_repack_bgra_to_bgr4_sse_nt), 4},
        {QLX_FORMAT_BGRA, QLX_FORMAT_R24P, k(qlx_repack_bgra_to_r24p_c), k(qlx_repack_bgra_to_r24p_sse), k(qlx_repack_bgra_to_r24p_sse_nt), 16},
        {QLX_FORMAT_BGRA, QLX_FORMAT_RGBA, k(qlx_repack_bgra_to_rgba_c), k(qlx_repack_bgra_to_rgba_sse), k(qlx_repack_bgra_to_rgba_sse_nt), 4},
        {QLX_FORMAT_BGRA, QLX_FORMAT_PLRGBA8, k(qlx_repack_bgra_to_plrgba8_c), k(qlx_repack_bgra_to_plrgba8_sse), k(qlx_repack_bgra_to_plrgba8_sse_nt), 16},
        {QLX_FORMAT_ARGB, QLX_FORMAT_BGRA, k(qlx_repack_vuya_to_ayuv_c), k(qlx_repack_bgra_to_argb_sse), k(qlx_repack_bgra_to_argb_sse_nt), 4},
        {QLX_FORMAT_ARGB, QLX_FORMAT_RGB3, k(qlx_repack_argb_to_rgb3_c), k(qlx_repack_argb_to_rgb3_sse), k(qlx_repack_argb_to_rgb3_sse), 4},
        {QLX_FORMAT_ARGB, QLX_FORMAT_BGR3, k(qlx_repack_argb_to_bgr3_c), k(qlx_repack_argb_to_bgr3_sse), k(qlx_repack_argb_to_bgr3_sse), 4},
        {QLX_FORMAT_ARGB, QLX_FORMAT_BGR4, k(qlx_repack_argb_to_bgr4_c), k(qlx_repack_argb_to_bgr4_sse), k(qlx_repack_argb_to_bgr4_sse_nt), 4},
        {QLX_FORMAT_ARGB, QLX_FORMAT_R24P, k(qlx_repack_argb_to_r24p_c), k(qlx_repack_argb_to_r24p_sse), k(qlx_repack_argb_to_r24p_sse_nt), 16},
        {QLX_FORMAT_ARGB, QLX_FORMAT_RGBA, k(qlx_repack_argb_to_rgba_c), k(qlx_repack_argb_to_rgba_sse), k(qlx_repack_argb_to_rgba_sse_nt), 4},
        {QLX_FORMAT_ARGB, QLX_FORMAT_PLRGBA8, k(qlx_repack_argb_to_plrgba8_c), k(qlx_repack_argb_to_plrgba8_sse), k(qlx_repack_argb_to_plrgba8_sse_nt), 16},
        {QLX_FORMAT_RGBA, QLX_FORMAT_BGRA, k(qlx_repack_bgra_to_rgba_c), k(qlx_repack_bgra_to_rgba_sse), k(qlx_repack_bgra_to_rgba_sse_nt), 4},
        {QLX_FORMAT_RGBA, QLX_FORMAT_ARGB, k(qlx_repack_rgba_to_argb_c), k(qlx_repack_rgba_to_argb_sse), k(qlx_repack_rgba_to_argb_sse_nt), 4},
        {QLX_FORMAT_RGBA, QLX_FORMAT_RGB3, k(qlx_repack_bgra_to_bgr3_c), nullptr, nullptr, 0},
        {QLX_FORMAT_RGBA, QLX_FORMAT_BGR3, k(qlx_repack_bgra_to_rgb3_c), nullptr, nullptr, 0},
        {QLX_FORMAT_RGBA, QLX_FORMAT_BGR4, k(qlx_repack_rgba_to_bgr4_c), k(qlx_repack_rgba_to_bgr4_sse), k(qlx_repack_rgba_to_bgr4_sse_nt), 4},
        {QLX_FORMAT_RGBA, QLX_FORMAT_R24P, k(qlx_repack_rgba_to_r24p_c), k(qlx_repack_rgba_to_r24p_sse), k(qlx_repack_rgba_to_r24p_sse_nt), 16},
        {QLX_FORMAT_RGBA, QLX_FORMAT_PLRGBA8, k(qlx_repack_rgba_to_plrgba8_c), k(qlx_repack_rgba_to_plrgba8_sse), k(qlx_repack_rgba_to_plrgba8_sse_nt), 16},
        {QLX_FORMAT_BGR4, QLX_FORMAT_BGRA, k(qlx_repack_bgr4_to_bgra_c), k(qlx_repack_bgr4_to_bgra_sse), k(qlx_repack_bgr4_to_bgra_sse_nt), 4},
        {QLX_FORMAT_BGR4, QLX_FORMAT_ARGB, k(qlx_repack_bgr4_to_argb_c), k(qlx_repack_bgr4_to_argb_sse), k(qlx_repack_bgr4_to_argb_sse_nt), 4},
        {QLX_FORMAT_BGR4, QLX_FORMAT_RGBA, k(qlx_repack_bgr4_to_rgba_c), k(qlx_repack_bgr4_to_rgba_sse), k(qlx_repack_bgr4_to_rgba_sse_nt), 4},
        {QLX_FORMAT_BGR4, QLX_FORMAT_RGB3, k(qlx_repack_bgra_to_rgb3_c), k(qlx_repack_bgr4_to_rgb3_sse), k(qlx_repack_bgr4_to_rgb3_sse), 4},
        {QLX_FORMAT_BGR4, QLX_FORMAT_BGR3, k(qlx_repack_bgra_to_bgr3_c), k(qlx_repack_bgr4_to_bgr3_sse), k(qlx_repack_bgr4_to_bgr3_sse), 4},
        {QLX_FORMAT_BGR4, QLX_FORMAT_R24P, k(qlx_repack_bgr4_to_r24p_c), k(qlx_repack_bgr4_to_r24p_sse), k(qlx_repack_bgr4_to_r24p_sse), 4},
        {QLX_FORMAT_BGR3, QLX_FORMAT_BGRA, k(qlx_repack_rgb3_to_rgba_c), k(qlx_repack_bgr3_to_bgra_sse), k(qlx_repack_bgr3_to_bgra_sse_nt), 4},
        {QLX_FORMAT_BGR3, QLX_FORMAT_ARGB, k(qlx_repack_bgr3_to_argb_c), k(qlx_repack_bgr3_to_argb_sse), k(qlx_repack_bgr3_to_argb_sse_nt), 4},
        {QLX_FORMAT_BGR3, QLX_FORMAT_RGBA, k(qlx_repack_rgb3_to_bgra_c), nullptr, nullptr, 0},
        {QLX_FORMAT_BGR3, QLX_FORMAT_BGR4, k(qlx_repack_bgr3_to_bgr4_c), k(qlx_repack_bgr3_to_bgr4_sse), k(qlx_repack_bgr3_to_bgr4_sse_nt), 4},
        {QLX_FORMAT_BGR3, QLX_FORMAT_RGB3, k(qlx_repack_rgb3_to_bgr3_c), k(qlx_repack_bgr3_to_rgb3_sse), k(qlx_repack_bgr3_to_rgb3_sse), 4},
        {QLX_FORMAT_BGR3, QLX_FORMAT_R24P, k(qlx_repack_bgr3_to_r24p_c), k(qlx_repack_bgr3_to_r24p_sse), k(qlx_repack_bgr3_to_r24p_sse), 8},
        {QLX_FORMAT_RGB3, QLX_FORMAT_BGRA, k(qlx_repack_rgb3_to_bgra_c), k(qlx_repack_rgb3_to_bgra_sse), k(qlx_repack_rgb3_to_bgra_sse_nt), 4},
        {QLX_FORMAT_RGB3, QLX_FORMAT_ARGB, k(qlx_repack_rgb3_to_argb_c), k(qlx_repack_rgb3_to_argb_sse), k(qlx_repack_rgb3_to_argb_sse_nt), 4},
        {QLX_FORMAT_RGB3, QLX_FORMAT_RGBA, k(qlx_repack_rgb3_to_rgba_c), nullptr, nullptr, 0},
        {QLX_FORMAT_RGB3, QLX_FORMAT_BGR4, k(qlx_repack_rgb3_to_bgr4_c), k(qlx_repack_rgb3_to_bgr4_sse), k(qlx_repack_rgb3_to_bgr4_sse_nt), 4},
        {QLX_FORMAT_RGB3, QLX_FORMAT_BGR3, k(qlx_repack_rgb3_to_bgr3_c), k(qlx_repack_rgb3_to_bgr3_sse), k(qlx_repack_rgb3_to_bgr3_sse), 4},
        {QLX_FORMAT_RGB3, QLX_FORMAT_R24P, k(qlx_repack_rgb3_to_r24p_c), k(qlx_repack_rgb3_to_r24p_sse), k(qlx_repack_rgb3_to_r24p_sse), 8},
        {QLX_FORMAT_R24P, QLX_FORMAT_BGRA, k(qlx_repack_r24p_to_bgra_c), k(qlx_repack_r24p_to_bgra_sse), k(qlx_repack_r24p_to_bgra_sse_nt), 16},
        {QLX_FORMAT_R24P, QLX_FORMAT_ARGB, k(qlx_repack_r24p_to_argb_c), k(qlx_repack_r24p_to_argb_sse), k(qlx_repack_r24p_to_argb_sse_nt), 16},
        {QLX_FORMAT_R24P, QLX_FORMAT_RGBA, k(qlx_repack_r24p_to_rgba_c), k(qlx_repack_r24p_to_rgba_sse), k(qlx_repack_r24p_to_rgba_sse_nt), 16},
        {QLX_FORMAT_R24P, QLX_FORMAT_BGR4, k(qlx_repack_r24p_to_bgr4_c), k(qlx_repack_r24p_to_bgr4_sse), k(qlx_repack_r24p_to_bgr4_sse_nt), 4},
        {QLX_FORMAT_R24P, QLX_FORMAT_BGR3, k(qlx_repack_r24p_to_bgr3_c), k(qlx_repack_r24p_to_bgr3_sse), k(qlx_repack_r24p_to_bgr3_sse_nt), 16},
        {QLX_FORMAT_R24P, QLX_FORMAT_RGB3, k(qlx_repack_r24p_to_rgb3_c), k(qlx_repack_r24p_to_rgb3_sse), k(qlx_repack_r24p_to_rgb3_sse_nt), 16},
        {QLX_FORMAT_PLRGBA8, QLX_FORMAT_BGRA, k(qlx_repack_plrgba8_to_bgra_c), k(qlx_repack_plrgba8_to_bgra_sse), k(qlx_repack_plrgba8_to_bgra_sse_nt), 16},
        {QLX_FORMAT_PLRGBA8, QLX_FORMAT_ARGB, k(qlx_repack_plrgba8_to_argb_c), k(qlx_repack_plrgba8_to_argb_sse), k(qlx_repack_plrgba8_to_argb_sse_nt), 16},
        {QLX_FORMAT_PLRGBA8, QLX_FORMAT_RGBA, k(qlx_repack_plrgba8_to_rgba_c), k(qlx_repack_plrgba8_to_rgba_sse), k(qlx_repack_plrgba8_to_rgba_sse_nt), 16},
        {QLX_FORMAT_VUYA, QLX_FORMAT_AYUV, k(qlx_repack_vuya_to_ayuv_c), k(qlx_repack_vuya_to_ayuv_sse), k(qlx_repack_vuya_to_ayuv_sse_nt), 4},
        {QLX_FORMAT_AYUV, QLX_FORMAT_VUYA, k(qlx_repack_vuya_to_ayuv_c), k(qlx_repack_ayuv_to_vuya_sse), k(qlx_repack_ayuv_to_vuya_sse_nt), 4},
    };
    // clang-format on
    for (const row& r : rows)
        qlx_put_direct(qlx_grid_entry(table, r.src, r.dst), {{r.c, nullptr, 1}, {r.sse, r.sse_nt, r.step}, {}});
}

}  // namespace qlx
