/*
 * Portable conversions between packed 4:4:4 pixels, separate planes and luma-only rows, plus the
 * function that enters them in the kernel table. The formats made of four whole 8-bit or 16-bit
 * samples share two templates driven by a layout constant, while the packed 10-bit word has its
 * own split and merge pair. Named wrappers bind a layout and pass either an alpha plane or null,
 * which is how one body serves formats with and without alpha. Registration lists the portable
 * functions, for many conversions together with an SSE pair. The kernels keep no state, and a
 * count of zero or less writes nothing.
 */
#include "kernels/repack/yuv444.h"

#include <cstring>

#include "core/kernel_table/kernel_families.h"
#include "core/kernel_table/kernel_register.h"
#include "kernels/sample_io.h"
#include "qlx.h"

namespace qlx {
namespace {


// Sample places of Y, V, U and A inside one packed pixel of four samples of
// `bytes` bytes each.
struct pk444 {
    // The fields follow the order of the plane parameters, not of memory, so the initialisers
    // below read y, v, u, a, bytes.
    int y, v, u, a;
    int bytes;
};
// In memory order these three are A Y U V, V U Y A and U Y V A. The first two have one-byte
// samples, the last two-byte ones.
constexpr pk444 L_AYUV{1, 3, 2, 0, 1};
constexpr pk444 L_VUYA{2, 0, 1, 3, 1};
constexpr pk444 L_Y416{1, 2, 0, 3, 2};


// Packed -> planar; a null alpha plane drops alpha.
template <pk444 L>
void to_planar(uint8_t* y, uint8_t* v, uint8_t* u, uint8_t* a, const uint8_t* s, int32_t n) {
    constexpr int B = L.bytes;
    for (int32_t i = 0; i < n; ++i) {
        // p counts samples, not bytes, so one formula serves both sample sizes. i is widened
        // before the multiplication because 4 * i would overflow int32_t from i = 2^29 on.
        const intptr_t p = 4 * intptr_t(i);
        store_code<B>(y, i, load_code<B>(s, p + L.y));
        store_code<B>(v, i, load_code<B>(s, p + L.v));
        store_code<B>(u, i, load_code<B>(s, p + L.u));
        if (a) store_code<B>(a, i, load_code<B>(s, p + L.a));
    }
}

// Planar -> packed; a null alpha plane gives opaque alpha.
template <pk444 L>
void from_planar(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u, const uint8_t* a,
                 int32_t n) {
    constexpr int B = L.bytes;
    // All bits set at the sample's own width; written to every pixel when there is no alpha plane.
    constexpr uint32_t opaque = B == 1 ? 0xFF : 0xFFFF;
    for (int32_t i = 0; i < n; ++i) {
        const intptr_t p = 4 * intptr_t(i);
        store_code<B>(d, p + L.y, load_code<B>(y, i));
        store_code<B>(d, p + L.v, load_code<B>(v, i));
        store_code<B>(d, p + L.u, load_code<B>(u, i));
        store_code<B>(d, p + L.a, a ? load_code<B>(a, i) : opaque);
    }
}

// Splits 32-bit pixels with U in bits 0 to 9, Y in 10 to 19, V in 20 to 29 and alpha in 30 to 31
// into 16-bit samples. For example 0xE0080040 gives U = 64, Y = 512, V = 512 and alpha code 3. A
// null alpha plane drops alpha.
void y410_split(uint8_t* y, uint8_t* v, uint8_t* u, uint8_t* a, const uint8_t* s, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t w = load_word32(s, i);
        store_word16(u, i, w & 0x3FF);
        store_word16(y, i, (w >> 10) & 0x3FF);
        store_word16(v, i, (w >> 20) & 0x3FF);
        // w is unsigned, so the shift leaves just the two alpha bits and no mask is needed. 341 is
        // 1023 / 3, which spreads the codes evenly and takes code 3 exactly to full scale.
        if (a) store_word16(a, i, (w >> 30) * 341);
    }
}

// Inverse of y410_split. The samples are not masked before they are joined, so each must fit in 10
// bits: a U of 1024 would set the lowest bit of Y. A null alpha plane gives code 3, which is
// opaque.
void y410_merge(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u, const uint8_t* a,
                int32_t n) {
    // Alpha is rounded by adding 170, half of 341 rounded down, before the division: 511 gives 681
    // / 341 = 1 and 512 gives 682 / 341 = 2. The four values written by y410_split therefore
    // return to their own codes.
    for (int32_t i = 0; i < n; ++i) {
        // The nearest of the four alpha codes 0, 341, 682, 1023.
        const uint32_t alpha = a ? (uint32_t(load_word16(a, i)) + 170) / 341 : 3;
        store_word32(d, i,
                     uint32_t(load_word16(u, i)) | uint32_t(load_word16(y, i)) << 10 |
                         uint32_t(load_word16(v, i)) << 20 | alpha << 30);
    }
}

// Turns a row of 16-bit luma samples into three planes: the luma is copied and both chroma rows
// are filled with the neutral value for Depth.
template <int Depth>
void luma_to_444(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n) {
    // A negative count converted to size_t would become a huge length for memcpy, so it has to
    // stop here.
    if (n <= 0) return;
    std::memcpy(y, s, 2 * size_t(n));
    // Depth 10 writes 512; depth 16 writes 32768, which still fits a 16-bit sample.
    for (int32_t i = 0; i < n; ++i) store_word16(u, i, 1u << (Depth - 1));
    // V is copied from the finished U row, so this must stay after the loop, and the two rows must
    // not overlap.
    std::memcpy(v, u, 2 * size_t(n));
}

}  // namespace

// The destination has no alpha plane, so nullptr makes to_planar skip the A sample of each pixel.
void qlx_repack_ayuv_to_yv24_c(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n,
                               const void*) {
    to_planar<L_AYUV>(y, v, u, nullptr, s, n);
}
void qlx_repack_vuya_to_yv24_c(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n,
                               const void*) {
    to_planar<L_VUYA>(y, v, u, nullptr, s, n);
}
void qlx_repack_ayuv_to_plyuva8_c(uint8_t* y, uint8_t* v, uint8_t* u, uint8_t* a, const uint8_t* s,
                                  int32_t n, const void*) {
    to_planar<L_AYUV>(y, v, u, a, s, n);
}
void qlx_repack_vuya_to_plyuva8_c(uint8_t* y, uint8_t* v, uint8_t* u, uint8_t* a, const uint8_t* s,
                                  int32_t n, const void*) {
    to_planar<L_VUYA>(y, v, u, a, s, n);
}
// There is no alpha to read, so the null plane makes every A byte 0xFF.
void qlx_repack_yv24_to_ayuv_c(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,
                               int32_t n, const void*) {
    from_planar<L_AYUV>(d, y, v, u, nullptr, n);
}
void qlx_repack_yv24_to_vuya_c(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,
                               int32_t n, const void*) {
    from_planar<L_VUYA>(d, y, v, u, nullptr, n);
}
void qlx_repack_plyuva8_to_ayuv_c(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,
                                  const uint8_t* a, int32_t n, const void*) {
    from_planar<L_AYUV>(d, y, v, u, a, n);
}
void qlx_repack_plyuva8_to_vuya_c(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,
                                  const uint8_t* a, int32_t n, const void*) {
    from_planar<L_VUYA>(d, y, v, u, a, n);
}

// 128 is the neutral chroma 1 << 7 of 8-bit samples. As a single byte it can be set with memset,
// unlike the 16-bit neutrals in luma_to_444, whose two bytes differ (512 is 0x0200).
void qlx_repack_gray_to_yv24_c(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n,
                               const void*) {
    if (n <= 0) return;
    std::memcpy(y, s, size_t(n));
    std::memset(v, 128, size_t(n));
    std::memset(u, 128, size_t(n));
}
// The chroma pointers are unnamed and never read; the luma row alone is the result. The test keeps
// a negative count from becoming a huge size_t.
void qlx_repack_yv24_to_gray_c(uint8_t* d, const uint8_t* y, const uint8_t*, const uint8_t*,
                               int32_t n, const void*) {
    if (n > 0) std::memcpy(d, y, size_t(n));
}

void qlx_repack_y410_to_w410_c(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n,
                               const void*) {
    y410_split(y, v, u, nullptr, s, n);
}
void qlx_repack_y410_to_plyuva10_c(uint8_t* y, uint8_t* v, uint8_t* u, uint8_t* a,
                                   const uint8_t* s, int32_t n, const void*) {
    y410_split(y, v, u, a, s, n);
}
// Every pixel gets alpha code 3, so a row sent through qlx_repack_y410_to_w410_c and back comes
// out opaque whatever its alpha was.
void qlx_repack_w410_to_y410_c(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,
                               int32_t n, const void*) {
    y410_merge(d, y, v, u, nullptr, n);
}
void qlx_repack_plyuva10_to_y410_c(uint8_t* d, const uint8_t* y, const uint8_t* v,
                                   const uint8_t* u, const uint8_t* a, int32_t n, const void*) {
    y410_merge(d, y, v, u, a, n);
}
// Y416 samples are whole 16-bit words, so the general templates serve it and no bit-field code is
// needed.
void qlx_repack_y416_to_w416_c(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n,
                               const void*) {
    to_planar<L_Y416>(y, v, u, nullptr, s, n);
}
void qlx_repack_y416_to_plyuva16_c(uint8_t* y, uint8_t* v, uint8_t* u, uint8_t* a,
                                   const uint8_t* s, int32_t n, const void*) {
    to_planar<L_Y416>(y, v, u, a, s, n);
}
// L_Y416 has two-byte samples, so the alpha filled in here is 0xFFFF.
void qlx_repack_w416_to_y416_c(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,
                               int32_t n, const void*) {
    from_planar<L_Y416>(d, y, v, u, nullptr, n);
}
void qlx_repack_plyuva16_to_y416_c(uint8_t* d, const uint8_t* y, const uint8_t* v,
                                   const uint8_t* u, const uint8_t* a, int32_t n, const void*) {
    from_planar<L_Y416>(d, y, v, u, a, n);
}

// The depth is given twice because nn is pasted into the names with its leading zero, while D is
// used as a number, and 09 is not a valid C++ integer literal. The pair (09, 9) defines
// qlx_repack_y09_to_w409_c with neutral chroma 256.
#define QLX_LUMA_TO_444(nn, D)                                                                  \
    void qlx_repack_y##nn##_to_w4##nn##_c(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, \
                                          int32_t n, const void*) {                             \
        luma_to_444<D>(y, v, u, s, n);                                                          \
    }
QLX_LUMA_TO_444(09, 9)
QLX_LUMA_TO_444(10, 10)
QLX_LUMA_TO_444(11, 11)
QLX_LUMA_TO_444(12, 12)
QLX_LUMA_TO_444(13, 13)
QLX_LUMA_TO_444(14, 14)
QLX_LUMA_TO_444(15, 15)
QLX_LUMA_TO_444(16, 16)
#undef QLX_LUMA_TO_444

void qlx_repack_w4nn_to_ynn_c(uint8_t* d, const uint8_t* y, const uint8_t*, const uint8_t*,
                              int32_t n, const void*) {
    // Both sides hold two-byte samples of the same depth, so the depth does not affect the copy
    // and one function serves every format from W409 to W416.
    if (n > 0) std::memcpy(d, y, 2 * size_t(n));
}

// Fills entries of the table t, each addressed by source format and then destination format. An
// entry gets a list of slots: the portable function first, then, where there is one, the plain and
// _nt SSE pair. The number in a slot is the kernel's step in pixels, so it must change together
// with the loop step of the function it describes.
void qlx_register_yuv444_kernels(qlx_kernel_entry_t* t) {
    using namespace sse;
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_AYUV, QLX_FORMAT_YV24),
                   {qlx_slot(qlx_repack_ayuv_to_yv24_c, 1),
                    qlx_slot(qlx_repack_ayuv_to_yv24_sse, qlx_repack_ayuv_to_yv24_sse_nt, 16)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_AYUV, QLX_FORMAT_PLYUVA8),
                   {qlx_slot(qlx_repack_ayuv_to_plyuva8_c, 1),
                    qlx_slot(qlx_repack_ayuv_to_plyuva8_sse, qlx_repack_ayuv_to_plyuva8_sse_nt, 16)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_VUYA, QLX_FORMAT_YV24),
                   {qlx_slot(qlx_repack_vuya_to_yv24_c, 1),
                    qlx_slot(qlx_repack_vuya_to_yv24_sse, qlx_repack_vuya_to_yv24_sse_nt, 16)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_VUYA, QLX_FORMAT_PLYUVA8),
                   {qlx_slot(qlx_repack_vuya_to_plyuva8_c, 1),
                    qlx_slot(qlx_repack_vuya_to_plyuva8_sse, qlx_repack_vuya_to_plyuva8_sse_nt, 16)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_YV24, QLX_FORMAT_AYUV),
                   {qlx_slot(qlx_repack_yv24_to_ayuv_c, 1),
                    qlx_slot(qlx_repack_yv24_to_ayuv_sse, qlx_repack_yv24_to_ayuv_sse_nt, 16)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_YV24, QLX_FORMAT_VUYA),
                   {qlx_slot(qlx_repack_yv24_to_vuya_c, 1),
                    qlx_slot(qlx_repack_yv24_to_vuya_sse, qlx_repack_yv24_to_vuya_sse_nt, 16)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_PLYUVA8, QLX_FORMAT_AYUV),
                   {qlx_slot(qlx_repack_plyuva8_to_ayuv_c, 1),
                    qlx_slot(qlx_repack_plyuva8_to_ayuv_sse, qlx_repack_plyuva8_to_ayuv_sse_nt, 16)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_PLYUVA8, QLX_FORMAT_VUYA),
                   {qlx_slot(qlx_repack_plyuva8_to_vuya_c, 1),
                    qlx_slot(qlx_repack_plyuva8_to_vuya_sse, qlx_repack_plyuva8_to_vuya_sse_nt, 16)});
    // Gray and YV24 have a portable slot only; those two functions are already whole-row memcpy
    // and memset calls.
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_GRAY, QLX_FORMAT_YV24), {qlx_slot(qlx_repack_gray_to_yv24_c, 1)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_YV24, QLX_FORMAT_GRAY), {qlx_slot(qlx_repack_yv24_to_gray_c, 1)});

    // From here the SSE step is 8 pixels instead of 16: the planes hold two-byte samples, so 8 of
    // them fill a 16-byte register.
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_Y410, QLX_FORMAT_W410),
                   {qlx_slot(qlx_repack_y410_to_w410_c, 1),
                    qlx_slot(qlx_repack_y410_to_w410_sse, qlx_repack_y410_to_w410_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_Y410, QLX_FORMAT_PLYUVA10),
                   {qlx_slot(qlx_repack_y410_to_plyuva10_c, 1),
                    qlx_slot(qlx_repack_y410_to_plyuva10_sse, qlx_repack_y410_to_plyuva10_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_Y416, QLX_FORMAT_W416),
                   {qlx_slot(qlx_repack_y416_to_w416_c, 1),
                    qlx_slot(qlx_repack_y416_to_w416_sse, qlx_repack_y416_to_w416_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_Y416, QLX_FORMAT_PLYUVA16),
                   {qlx_slot(qlx_repack_y416_to_plyuva16_c, 1),
                    qlx_slot(qlx_repack_y416_to_plyuva16_sse, qlx_repack_y416_to_plyuva16_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_W410, QLX_FORMAT_Y410),
                   {qlx_slot(qlx_repack_w410_to_y410_c, 1),
                    qlx_slot(qlx_repack_w410_to_y410_sse, qlx_repack_w410_to_y410_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_PLYUVA10, QLX_FORMAT_Y410),
                   {qlx_slot(qlx_repack_plyuva10_to_y410_c, 1),
                    qlx_slot(qlx_repack_plyuva10_to_y410_sse, qlx_repack_plyuva10_to_y410_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_W416, QLX_FORMAT_Y416),
                   {qlx_slot(qlx_repack_w416_to_y416_c, 1),
                    qlx_slot(qlx_repack_w416_to_y416_sse, qlx_repack_w416_to_y416_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_PLYUVA16, QLX_FORMAT_Y416),
                   {qlx_slot(qlx_repack_plyuva16_to_y416_c, 1),
                    qlx_slot(qlx_repack_plyuva16_to_y416_sse, qlx_repack_plyuva16_to_y416_sse_nt, 8)});

    // One row of the table below: a luma-only format, its 4:4:4 counterpart and the kernel that
    // adds chroma. The way back needs no field because it is the same function at every depth.
    struct luma {
        int y, w;
        qlx_yuv_kernel_1_3* up;
    };
    const luma series[] = {
        {QLX_FORMAT_Y09, QLX_FORMAT_W409, qlx_repack_y09_to_w409_c},
        {QLX_FORMAT_Y10, QLX_FORMAT_W410, qlx_repack_y10_to_w410_c},
        {QLX_FORMAT_Y11, QLX_FORMAT_W411, qlx_repack_y11_to_w411_c},
        {QLX_FORMAT_Y12, QLX_FORMAT_W412, qlx_repack_y12_to_w412_c},
        {QLX_FORMAT_Y13, QLX_FORMAT_W413, qlx_repack_y13_to_w413_c},
        {QLX_FORMAT_Y14, QLX_FORMAT_W414, qlx_repack_y14_to_w414_c},
        {QLX_FORMAT_Y15, QLX_FORMAT_W415, qlx_repack_y15_to_w415_c},
        {QLX_FORMAT_Y16, QLX_FORMAT_W416, qlx_repack_y16_to_w416_c},
    };
    // Each row fills two entries, one per direction. Both formats of a row must have the same
    // depth, since the kernels copy luma without scaling: Y10 paired with W412 would leave luma at
    // 0 to 1023 in a 12-bit range.
    for (const luma& l : series) {
        qlx_put_direct(qlx_grid_entry(t, l.y, l.w), {qlx_slot(l.up, 1)});
        qlx_put_direct(qlx_grid_entry(t, l.w, l.y), {qlx_slot(qlx_repack_w4nn_to_ynn_c, 1)});
    }
}

}  // namespace qlx
