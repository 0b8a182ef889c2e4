/*
 * Splits packed 4:2:2 rows into three planes of 16-bit words and merges them back. Formats with
 * one word per sample share the split and merge templates, which a compile-time layout steers
 * through word positions and a shift. The v210 format packs three samples into a 32-bit word and
 * has its own pair of functions, built on field and word3, that handle 6-pixel groups and then a
 * short tail. The registration function stores each conversion with its vector versions.
 */
#include "kernels/repack/yuv422_10_16.h"

#include "core/kernel_table/kernel_families.h"
#include "core/kernel_table/kernel_register.h"
#include "kernels/sample_io.h"
#include "qlx.h"

namespace qlx {
namespace {


// Word places of Y0, U, Y1, V inside a 4-word pixel pair, and the shift
// between the packed word and the planar sample.
struct pk422w_layout {
    int y0, u, y1, v;
    int shift;
};
// Y210 keeps its 10 bits at the top of the word, hence the shift of 6: the packed word 0xABC0 is
// the planar sample 0x2AF.
constexpr pk422w_layout L_Y210{0, 1, 2, 3, 6};
constexpr pk422w_layout L_Y216{0, 1, 2, 3, 0};
// The chroma word comes first in each couple here: U Y0 V Y1.
constexpr pk422w_layout L_V216{1, 0, 3, 2, 0};

// Pointers count bytes, while the index given to load_word16 and store_word16 counts 16-bit words;
// that is why p advances by 8 per pair and y is indexed by 2k. An odd last pixel is skipped, so n
// = 5 converts 4 pixels.
template <pk422w_layout L>
void split(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n) {
    for (int32_t k = 0; k < n / 2; ++k) {
        const uint8_t* p = s + 8 * k;
        store_word16(y, 2 * k, load_word16(p, L.y0) >> L.shift);
        store_word16(y, 2 * k + 1, load_word16(p, L.y1) >> L.shift);
        store_word16(u, k, load_word16(p, L.u) >> L.shift);
        store_word16(v, k, load_word16(p, L.v) >> L.shift);
    }
}

// Undoes split for the same layout. With a shift of 6 the planar samples have to fit in 10 bits,
// as higher bits would move past bit 15, and the low six bits of every packed word become zero.
template <pk422w_layout L>
void merge(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u, int32_t n) {
    for (int32_t k = 0; k < n / 2; ++k) {
        uint8_t* p = d + 8 * k;
        store_word16(p, L.y0, uint32_t(load_word16(y, 2 * k)) << L.shift);
        store_word16(p, L.y1, uint32_t(load_word16(y, 2 * k + 1)) << L.shift);
        store_word16(p, L.u, uint32_t(load_word16(u, k)) << L.shift);
        store_word16(p, L.v, uint32_t(load_word16(v, k)) << L.shift);
    }
}

// Takes i from 0 to 2. Bits 30 and 31 belong to no field and are dropped.
constexpr uint32_t field(uint32_t w, int i) { return (w >> (10 * i)) & 0x3FF; }
// Joins without masking, so each argument must be at most 0x3FF or it runs into the next field.
// For example, word3(1, 2, 3) is 0x300801.
constexpr uint32_t word3(uint32_t a, uint32_t b, uint32_t c) { return a | b << 10 | c << 20; }

}  // namespace

void qlx_repack_y210_to_w210_c(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n,
                               const void*) {
    split<L_Y210>(y, v, u, s, n);
}
void qlx_repack_y216_to_w216_c(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n,
                               const void*) {
    split<L_Y216>(y, v, u, s, n);
}
void qlx_repack_v216_to_w216_c(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n,
                               const void*) {
    split<L_V216>(y, v, u, s, n);
}
void qlx_repack_w210_to_y210_c(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,
                               int32_t n, const void*) {
    merge<L_Y210>(d, y, v, u, n);
}
// A shift of 0 makes this a pure reordering of words, so all 16 bits of a sample survive the trip
// in both directions.
void qlx_repack_w216_to_y216_c(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,
                               int32_t n, const void*) {
    merge<L_Y216>(d, y, v, u, n);
}
void qlx_repack_w216_to_v216_c(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,
                               int32_t n, const void*) {
    merge<L_V216>(d, y, v, u, n);
}

// Group layout (fields at bits 0, 10, 20 of each word):
//   word 0: U0 Y0 V0   word 1: Y1 U1 Y2   word 2: V1 Y3 U2   word 3: Y4 V2 Y5
void qlx_repack_v210_to_w210_c(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n,
                               const void*) {
    if (n <= 0) return;
    const int32_t groups = n / 6, rest = n % 6;
    // One group is 16 packed bytes and yields six lumas (12 bytes) and three samples for each
    // chroma plane (6 bytes). After the loop the pointers stand at the tail.
    for (int32_t g = 0; g < groups; ++g, s += 16, y += 12, u += 6, v += 6) {
        const uint32_t w0 = load_word32(s, 0), w1 = load_word32(s, 1), w2 = load_word32(s, 2), w3 = load_word32(s, 3);
        store_word16(u, 0, field(w0, 0)), store_word16(y, 0, field(w0, 1)), store_word16(v, 0, field(w0, 2));
        store_word16(y, 1, field(w1, 0)), store_word16(u, 1, field(w1, 1)), store_word16(y, 2, field(w1, 2));
        store_word16(v, 1, field(w2, 0)), store_word16(y, 3, field(w2, 1)), store_word16(u, 2, field(w2, 2));
        store_word16(y, 4, field(w3, 0)), store_word16(v, 2, field(w3, 1)), store_word16(y, 5, field(w3, 2));
    }
    // The tail holds complete pixel pairs only: a rest of 3 is treated as 2, a rest of 5 as 4, and
    // a rest of 1 writes nothing. Words are loaded only when the tail needs them, so two pixels
    // read just 8 bytes of the group.
    if (rest >= 2) {
        const uint32_t w0 = load_word32(s, 0), w1 = load_word32(s, 1);
        store_word16(u, 0, field(w0, 0)), store_word16(y, 0, field(w0, 1)), store_word16(v, 0, field(w0, 2));
        store_word16(y, 1, field(w1, 0));
        if (rest >= 4) {
            const uint32_t w2 = load_word32(s, 2);
            store_word16(u, 1, field(w1, 1)), store_word16(y, 2, field(w1, 2));
            // The third field of word 2 is left alone, because it is the U of pixels 4 and 5,
            // which this tail does not have.
            store_word16(v, 1, field(w2, 0)), store_word16(y, 3, field(w2, 1));
        }
    }
}

void qlx_repack_w210_to_v210_c(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,
                               int32_t n, const void*) {
    if (n <= 0) return;
    // The padding is measured from this address after d has moved on. A call should therefore
    // start at the beginning of a row, or at a multiple of 48 pixels into it, for the 128-byte
    // boundaries to match.
    uint8_t* const first = d;
    const int32_t groups = n / 6, rest = n % 6;
    for (int32_t g = 0; g < groups; ++g, d += 16, y += 12, u += 6, v += 6) {
        store_word32(d, 0, word3(load_word16(u, 0), load_word16(y, 0), load_word16(v, 0)));
        store_word32(d, 1, word3(load_word16(y, 1), load_word16(u, 1), load_word16(y, 2)));
        store_word32(d, 2, word3(load_word16(v, 1), load_word16(y, 3), load_word16(u, 2)));
        store_word32(d, 3, word3(load_word16(y, 4), load_word16(v, 2), load_word16(y, 5)));
    }
    // A tail still occupies a full 16-byte group, with zero in the fields it has no sample for.
    // The conditional expressions also keep a 2-pixel tail from reading u[1], v[1], y[2] and y[3],
    // which lie beyond its samples.
    if (rest >= 2) {
        const bool four = rest >= 4;
        store_word32(d, 0, word3(load_word16(u, 0), load_word16(y, 0), load_word16(v, 0)));
        store_word32(d, 1, four ? word3(load_word16(y, 1), load_word16(u, 1), load_word16(y, 2)) : load_word16(y, 1));
        store_word32(d, 2, four ? word3(load_word16(v, 1), load_word16(y, 3), 0) : 0);
        store_word32(d, 3, 0);
        d += 16;
    }
    // Zero padding up to the next multiple of 128 bytes.
    const intptr_t written = d - first;
    // Rounds up to a multiple of 128. For n = 50 there are eight full groups and one tail group,
    // 144 bytes, so 112 zero bytes follow up to 256. For n = 48 the 128 bytes are already complete
    // and nothing is added.
    const intptr_t padded = (written + 127) / 128 * 128;
    for (intptr_t i = written; i < padded; ++i) first[i] = 0;
}

// The number closing each slot is its pixel step, and the vector functions require widths that are
// multiples of it. The portable step is 2 throughout, including v210, whose functions accept tails
// of 2 and 4 pixels.
void qlx_register_yuv422_10_16_kernels(qlx_kernel_entry_t* t) {
    using namespace sse;
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_Y210, QLX_FORMAT_W210),
                   {qlx_slot(qlx_repack_y210_to_w210_c, 2),
                    qlx_slot(qlx_repack_y210_to_w210_sse, qlx_repack_y210_to_w210_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_W210, QLX_FORMAT_Y210),
                   {qlx_slot(qlx_repack_w210_to_y210_c, 2),
                    qlx_slot(qlx_repack_w210_to_y210_sse, qlx_repack_w210_to_y210_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_Y216, QLX_FORMAT_W216),
                   {qlx_slot(qlx_repack_y216_to_w216_c, 2),
                    qlx_slot(qlx_repack_y216_to_w216_sse, qlx_repack_y216_to_w216_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_W216, QLX_FORMAT_Y216),
                   {qlx_slot(qlx_repack_w216_to_y216_c, 2),
                    qlx_slot(qlx_repack_w216_to_y216_sse, qlx_repack_w216_to_y216_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_V216, QLX_FORMAT_W216),
                   {qlx_slot(qlx_repack_v216_to_w216_c, 2),
                    qlx_slot(qlx_repack_v216_to_w216_sse, qlx_repack_v216_to_w216_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_W216, QLX_FORMAT_V216),
                   {qlx_slot(qlx_repack_w216_to_v216_c, 2),
                    qlx_slot(qlx_repack_w216_to_v216_sse, qlx_repack_w216_to_v216_sse_nt, 8)});
    // The only entry here with a third slot. Both of its vector slots name one function twice, as
    // neither unpacker has a separate _nt version.
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_V210, QLX_FORMAT_W210),
                   {qlx_slot(qlx_repack_v210_to_w210_c, 2),
                    qlx_slot(qlx_repack_v210_to_w210_sse, qlx_repack_v210_to_w210_sse, 6),
                    qlx_slot(avx2::qlx_repack_v210_to_w210_avx2, avx2::qlx_repack_v210_to_w210_avx2, 24)});
    // A step of 48 pixels is eight groups, exactly 128 bytes, so whole steps always end on a
    // padding boundary.
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_W210, QLX_FORMAT_V210),
                   {qlx_slot(qlx_repack_w210_to_v210_c, 2),
                    qlx_slot(qlx_repack_w210_to_v210_sse, qlx_repack_w210_to_v210_sse_nt, 48)});
}

}  // namespace qlx
