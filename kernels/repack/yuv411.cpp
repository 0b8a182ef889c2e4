/*
 * Converts 4-pixel units among the three 4:1:1 layouts, one unit per loop pass. A source side's
 * get(k) decodes unit k into a unit411 and a destination side's put(k) encodes it, so each kernel
 * is just a pairing of two sides and a unit count. The sides keep no state between units. The
 * registration function at the end stores these loops in the kernel table beside their SSE
 * counterparts, and borrows the 4:2:2 byte kernels for the 2:1:1 pair.
 */
#include "kernels/repack/yuv411.h"

#include "core/kernel_table/kernel_families.h"
#include "kernels/repack/yuv422_8.h"
#include "core/kernel_table/kernel_register.h"
#include "kernels/sample_io.h"
#include "qlx.h"

namespace qlx {
namespace {


// One 4-pixel unit: four lumas and the chroma pair they share.
struct unit411 {
    uint8_t y[4];
    uint8_t u, v;
};

// Unit k of a Y41P row: the first or the second half of 12-byte group k/2.
struct y41p_side {
    // Units 2j and 2j+1 share one group, whose first 8 bytes alternate chroma and luma and whose
    // last 4 are luma only. For k = 3 the group starts at s + 12, so the lumas are s[20..23] and
    // the chroma pair is s[16] and s[18].
    static unit411 get(const uint8_t* s, int32_t k) {
        const uint8_t* g = s + 12 * (k >> 1);
        if ((k & 1) == 0) return {{g[1], g[3], g[5], g[7]}, g[0], g[2]};
        return {{g[8], g[9], g[10], g[11]}, g[4], g[6]};
    }
    // An even unit fills bytes 0-3, 5 and 7, an odd one bytes 4, 6 and 8-11. A group is complete
    // only after both calls, which is why the unit count must be even.
    static void put(uint8_t* d, int32_t k, const unit411& x) {
        uint8_t* g = d + 12 * (k >> 1);
        if ((k & 1) == 0) {
            g[0] = x.u, g[1] = x.y[0], g[2] = x.v, g[3] = x.y[1], g[5] = x.y[2], g[7] = x.y[3];
        } else {
            g[4] = x.u, g[6] = x.v, g[8] = x.y[0], g[9] = x.y[1], g[10] = x.y[2], g[11] = x.y[3];
        }
    }
};

// Word layout from bit 0 up: V in 6 bits, U in 6 bits, then the four lumas in 5 bits each, the
// last one ending at bit 31.
struct cljr_side {
    static unit411 get(const uint8_t* s, int32_t k) {
        const uint32_t w = load_word32(s, k);
        return {{uint8_t((w >> 9) & 0xF8), uint8_t((w >> 14) & 0xF8), uint8_t((w >> 19) & 0xF8),
                 uint8_t((w >> 24) & 0xF8)},
                uint8_t((w >> 4) & 0xFC), uint8_t((w << 2) & 0xFC)};
    }
    // The right shifts drop the low bits before a field is placed, so no field spills into its
    // neighbour. A luma of 0xFF is stored as 31 and read back by get as 0xF8; a U of 0x83 is
    // stored as 0x20 and read back as 0x80.
    static void put(uint8_t* d, int32_t k, const unit411& x) {
        const uint32_t w = uint32_t(x.y[3] >> 3) << 27 | uint32_t(x.y[2] >> 3) << 22 |
                           uint32_t(x.y[1] >> 3) << 17 | uint32_t(x.y[0] >> 3) << 12 |
                           uint32_t(x.u >> 2) << 6 | uint32_t(x.v >> 2);
        store_word32(d, k, w);
    }
};

// 411P planes in the order Y, V, U.
struct planar_src {
    // The kernels fill this struct by position from their own y, v, u parameters. Reordering the
    // members would still compile but swap the two chroma planes.
    const uint8_t *y, *v, *u;
    unit411 get(int32_t k) const {
        const uint8_t* p = y + 4 * k;
        return {{p[0], p[1], p[2], p[3]}, u[k], v[k]};
    }
};
struct planar_dst {
    uint8_t *y, *v, *u;
    void put(int32_t k, const unit411& x) const {
        uint8_t* p = y + 4 * k;
        p[0] = x.y[0], p[1] = x.y[1], p[2] = x.y[2], p[3] = x.y[3];
        u[k] = x.u;
        v[k] = x.v;
    }
};

// Units a conversion runs on: whole Y41P groups when Y41P is on a side.
constexpr int32_t y41p_units(int32_t n) { return n > 0 ? (n / 8) * 2 : 0; }
// For n = 13 this gives 3 units (12 pixels), while y41p_units gives 2 (8 pixels). Pixels beyond
// the last unit are neither read nor written.
constexpr int32_t word_units(int32_t n) { return n > 0 ? n / 4 : 0; }

}  // namespace

void qlx_repack_y41p_to_411p_c(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n,
                               const void*) {
    const planar_dst d{y, v, u};
    for (int32_t k = 0; k < y41p_units(n); ++k) d.put(k, y41p_side::get(s, k));
}
void qlx_repack_cljr_to_411p_c(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n,
                               const void*) {
    const planar_dst d{y, v, u};
    for (int32_t k = 0; k < word_units(n); ++k) d.put(k, cljr_side::get(s, k));
}
void qlx_repack_y41p_to_cljr_c(uint8_t* d, const uint8_t* s, int32_t n, const void*) {
    for (int32_t k = 0; k < y41p_units(n); ++k) cljr_side::put(d, k, y41p_side::get(s, k));
}
// With n = 12 only two of the three source words are converted, because a third would leave half
// of a 12-byte group unwritten.
void qlx_repack_cljr_to_y41p_c(uint8_t* d, const uint8_t* s, int32_t n, const void*) {
    for (int32_t k = 0; k < y41p_units(n); ++k) y41p_side::put(d, k, cljr_side::get(s, k));
}
void qlx_repack_411p_to_y41p_c(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,
                               int32_t n, const void*) {
    const planar_src s{y, v, u};
    for (int32_t k = 0; k < y41p_units(n); ++k) y41p_side::put(d, k, s.get(k));
}
void qlx_repack_411p_to_cljr_c(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,
                               int32_t n, const void*) {
    const planar_src s{y, v, u};
    for (int32_t k = 0; k < word_units(n); ++k) cljr_side::put(d, k, s.get(k));
}

// Every conversion has one grid entry holding a portable slot and an SSE slot. Where a single SSE
// function exists, it is passed for both members of its pair.
void qlx_register_yuv411_kernels(qlx_kernel_entry_t* t) {
    using namespace sse;
    // The table records step 8 for every 4:1:1 portable kernel.
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_Y41P, QLX_FORMAT_411P),
                   {qlx_slot(qlx_repack_y41p_to_411p_c, 8),
                    qlx_slot(qlx_repack_y41p_to_411p_sse, qlx_repack_y41p_to_411p_sse_nt, 16)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_Y41P, QLX_FORMAT_CLJR),
                   {qlx_slot(qlx_repack_y41p_to_cljr_c, 8),
                    qlx_slot(qlx_repack_y41p_to_cljr_sse, qlx_repack_y41p_to_cljr_sse_nt, 16)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_CLJR, QLX_FORMAT_Y41P),
                   {qlx_slot(qlx_repack_cljr_to_y41p_c, 8),
                    qlx_slot(qlx_repack_cljr_to_y41p_sse, qlx_repack_cljr_to_y41p_sse, 16)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_CLJR, QLX_FORMAT_411P),
                   {qlx_slot(qlx_repack_cljr_to_411p_c, 8),
                    qlx_slot(qlx_repack_cljr_to_411p_sse, qlx_repack_cljr_to_411p_sse_nt, 16)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_411P, QLX_FORMAT_Y41P),
                   {qlx_slot(qlx_repack_411p_to_y41p_c, 8),
                    qlx_slot(qlx_repack_411p_to_y41p_sse, qlx_repack_411p_to_y41p_sse, 16)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_411P, QLX_FORMAT_CLJR),
                   {qlx_slot(qlx_repack_411p_to_cljr_c, 8),
                    qlx_slot(qlx_repack_411p_to_cljr_sse, qlx_repack_411p_to_cljr_sse_nt, 16)});
    // 2:1:1: the YUY2 <-> YV16 byte operation on a row of luma samples.
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_Y211, QLX_FORMAT_211P),
                   {qlx_slot(qlx_repack_yuy2_to_yv16_c, 4),
                    qlx_slot(qlx_repack_y211_to_211p_sse, qlx_repack_y211_to_211p_sse, 8)});
    // The portable functions of this pair are registered with step 2 in yuv422_8.cpp and with step
    // 4 here, so the step belongs to the table entry and not to the function.
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_211P, QLX_FORMAT_Y211),
                   {qlx_slot(qlx_repack_yv16_to_yuy2_c, 4),
                    qlx_slot(qlx_repack_211p_to_y211_sse, qlx_repack_211p_to_y211_sse_nt, 16)});
}

}  // namespace qlx
