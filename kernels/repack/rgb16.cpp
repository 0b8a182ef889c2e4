/*
 * Moves 16-bit RGB samples between packed pixels of four words and separate little-endian planes,
 * one pixel at a time, and enters these portable loops and their SSE counterparts in the kernel
 * table. One unpack and one pack template cover the eight conversions: the layout argument fixes
 * word order and byte order at compile time, and the alpha flag decides whether a fourth plane
 * takes part. Each sample passes through a native integer, so a byte swap is simply a load in one
 * order followed by a store in the other.
 */
#include "kernels/repack/rgb16.h"

#include "kernels/repack/rgb_kernel_defs.h"
#include "core/kernel_table/kernel_register.h"
#include "kernels/sample_io.h"
#include "qlx.h"

namespace qlx {
namespace {

// The place counts 16-bit words, not bytes: place 3 starts at byte 6 of the pixel.
template <qlx_pixel_layout_t L>
inline uint32_t get_word(const uint8_t* px, int place) {
    return L.big_endian ? load_be16(px + 2 * place) : load_le16(px + 2 * place);
}
template <qlx_pixel_layout_t L>
inline void put_word(uint8_t* px, int place, uint32_t v) {
    if constexpr (L.big_endian) store_be16(px + 2 * place, v);
    else store_le16(px + 2 * place, v);
}

// Without kAlpha the alpha pointer is not touched and the alpha word of the source is skipped, but
// the stride stays 8 bytes.
template <qlx_pixel_layout_t L, bool kAlpha>
void unpack(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a, const uint8_t* s, int32_t n, const void*) {
    for (int32_t i = 0; i < n; ++i, s += 8) {
        store_le16(r + 2 * i, get_word<L>(s, L.c[0]));
        store_le16(g + 2 * i, get_word<L>(s, L.c[1]));
        store_le16(b + 2 * i, get_word<L>(s, L.c[2]));
        if constexpr (kAlpha) store_le16(a + 2 * i, get_word<L>(s, L.a));
    }
}

template <qlx_pixel_layout_t L, bool kAlpha>
void pack(uint8_t* d, const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* a, int32_t n,
          const void*) {
    for (int32_t i = 0; i < n; ++i, d += 8) {
        put_word<L>(d, L.c[0], load_le16(r + 2 * i));
        put_word<L>(d, L.c[1], load_le16(g + 2 * i));
        put_word<L>(d, L.c[2], load_le16(b + 2 * i));
        // With three source planes the alpha word becomes 0xFFFF, the largest sample value, and
        // the alpha pointer is not read.
        put_word<L>(d, L.a, kAlpha ? load_le16(a + 2 * i) : 0xFFFFu);
    }
}

}  // namespace

// The flag has to agree with the plane count of the shape: false for R48P, true for PLRGBA16.
QLX_RGB_C_1_3(qlx_repack_b64a_to_r48p_c, unpack<QLX_LAYOUT_B64A, false>)
QLX_RGB_C_1_3(qlx_repack_a64l_to_r48p_c, unpack<QLX_LAYOUT_A64L, false>)
QLX_RGB_C_1_4(qlx_repack_b64a_to_plrgba16_c, unpack<QLX_LAYOUT_B64A, true>)
QLX_RGB_C_1_4(qlx_repack_a64l_to_plrgba16_c, unpack<QLX_LAYOUT_A64L, true>)
QLX_RGB_C_3_1(qlx_repack_r48p_to_b64a_c, pack<QLX_LAYOUT_B64A, false>)
QLX_RGB_C_3_1(qlx_repack_r48p_to_a64l_c, pack<QLX_LAYOUT_A64L, false>)
QLX_RGB_C_4_1(qlx_repack_plrgba16_to_b64a_c, pack<QLX_LAYOUT_B64A, true>)
QLX_RGB_C_4_1(qlx_repack_plrgba16_to_a64l_c, pack<QLX_LAYOUT_A64L, true>)

void qlx_register_rgb16_kernels(qlx_kernel_entry_t* t) {
    using namespace sse;
    // Each entry gets the portable kernel with step 1 and the SSE pair with step 8, plain stores
    // before non-temporal ones. The 8 must equal the pixels handled by one pass of the SSE loops,
    // which cannot do less than a whole pass.
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_B64A, QLX_FORMAT_R48P),
                   {qlx_slot(qlx_repack_b64a_to_r48p_c, 1),
                    qlx_slot(qlx_repack_b64a_to_r48p_sse, qlx_repack_b64a_to_r48p_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_B64A, QLX_FORMAT_PLRGBA16),
                   {qlx_slot(qlx_repack_b64a_to_plrgba16_c, 1),
                    qlx_slot(qlx_repack_b64a_to_plrgba16_sse, qlx_repack_b64a_to_plrgba16_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_A64L, QLX_FORMAT_R48P),
                   {qlx_slot(qlx_repack_a64l_to_r48p_c, 1),
                    qlx_slot(qlx_repack_a64l_to_r48p_sse, qlx_repack_a64l_to_r48p_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_A64L, QLX_FORMAT_PLRGBA16),
                   {qlx_slot(qlx_repack_a64l_to_plrgba16_c, 1),
                    qlx_slot(qlx_repack_a64l_to_plrgba16_sse, qlx_repack_a64l_to_plrgba16_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_R48P, QLX_FORMAT_B64A),
                   {qlx_slot(qlx_repack_r48p_to_b64a_c, 1),
                    qlx_slot(qlx_repack_r48p_to_b64a_sse, qlx_repack_r48p_to_b64a_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_R48P, QLX_FORMAT_A64L),
                   {qlx_slot(qlx_repack_r48p_to_a64l_c, 1),
                    qlx_slot(qlx_repack_r48p_to_a64l_sse, qlx_repack_r48p_to_a64l_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_PLRGBA16, QLX_FORMAT_B64A),
                   {qlx_slot(qlx_repack_plrgba16_to_b64a_c, 1),
                    qlx_slot(qlx_repack_plrgba16_to_b64a_sse, qlx_repack_plrgba16_to_b64a_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_PLRGBA16, QLX_FORMAT_A64L),
                   {qlx_slot(qlx_repack_plrgba16_to_a64l_c, 1),
                    qlx_slot(qlx_repack_plrgba16_to_a64l_sse, qlx_repack_plrgba16_to_a64l_sse_nt, 8)});
}

}  // namespace qlx
