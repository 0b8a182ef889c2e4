/*
 * Rearranges the bytes of 8-bit 4:2:2 rows and registers the results. Packed to packed is a fixed
 * permutation of each 4-byte group, worked out at compile time from the two layouts; conversions
 * to and from the YV16 planes index the group through a single layout. The twelve packed pairs
 * need only five portable permutations, so several table entries share a function, and the
 * static_asserts prove that each sharing is valid. Registration goes through one lambda per kernel
 * shape.
 */
#include "kernels/repack/yuv422_8.h"

#include "core/kernel_table/kernel_families.h"
#include "core/kernel_table/kernel_register.h"
#include "qlx.h"

namespace qlx {
namespace {

// P.p[i] is the source position of destination byte i. For UYVY to YUY2 that is 1, 0, 3, 2. An odd
// last pixel is left out, because a group covers two.
template <qlx_pk422_perm P>
void perm_groups(uint8_t* d, const uint8_t* s, int32_t n) {
    for (int32_t k = 0; k < n / 2; ++k, d += 4, s += 4) {
        // All four bytes are read before any is written, so a row can be converted in place with d
        // equal to s. Copying byte by byte would overwrite sources that are still needed.
        const uint8_t b0 = s[P.p[0]], b1 = s[P.p[1]], b2 = s[P.p[2]], b3 = s[P.p[3]];
        d[0] = b0;
        d[1] = b1;
        d[2] = b2;
        d[3] = b3;
    }
}

// Each 4-byte group supplies two lumas and one sample for either chroma plane. The planes arrive
// in the order Y, V, U, and a mix-up would compile, as all three have the same type.
template <qlx_pk422_layout L>
void to_planar(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n) {
    for (int32_t k = 0; k < n / 2; ++k, s += 4) {
        y[2 * k] = s[L.y0];
        y[2 * k + 1] = s[L.y1];
        u[k] = s[L.u];
        v[k] = s[L.v];
    }
}

// The inverse of to_planar for the same layout. L's four positions are distinct, so every byte of
// the group is written once.
template <qlx_pk422_layout L>
void from_planar(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u, int32_t n) {
    for (int32_t k = 0; k < n / 2; ++k, d += 4) {
        d[L.y0] = y[2 * k];
        d[L.y1] = y[2 * k + 1];
        d[L.u] = u[k];
        d[L.v] = v[k];
    }
}

// Compares element by element in a constant expression, which the static_asserts below require.
constexpr bool same_perm(qlx_pk422_perm a, qlx_pk422_perm b) {
    return a.p[0] == b.p[0] && a.p[1] == b.p[1] && a.p[2] == b.p[2] && a.p[3] == b.p[3];
}
constexpr qlx_pk422_perm perm_of(qlx_pk422_layout a, qlx_pk422_layout b) {
    return qlx_pk422_permutation(a, b);
}

}  // namespace

// A is the source layout and B the destination. The permutation is a template argument, so its
// indices are constants inside the loop instead of table reads at run time.
#define QLX_PK422_PERM_KERNEL(name, A, B)                                            \
    void name(uint8_t* d, const uint8_t* s, int32_t n, const void*) {                \
        perm_groups<perm_of(A, B)>(d, s, n);                                         \
    }
QLX_PK422_PERM_KERNEL(qlx_repack_uyvy_to_yuy2_c, QLX_L_UYVY, QLX_L_YUY2)
QLX_PK422_PERM_KERNEL(qlx_repack_uyvy_to_vyuy_c, QLX_L_UYVY, QLX_L_VYUY)
QLX_PK422_PERM_KERNEL(qlx_repack_uyvy_to_yvyu_c, QLX_L_UYVY, QLX_L_YVYU)
QLX_PK422_PERM_KERNEL(qlx_repack_yuy2_to_vyuy_c, QLX_L_YUY2, QLX_L_VYUY)
QLX_PK422_PERM_KERNEL(qlx_repack_yuy2_to_yvyu_c, QLX_L_YUY2, QLX_L_YVYU)
#undef QLX_PK422_PERM_KERNEL

// The shared kernels really are the same permutation for every entry they serve.
static_assert(same_perm(perm_of(QLX_L_UYVY, QLX_L_YUY2), perm_of(QLX_L_YUY2, QLX_L_UYVY)));
// Swapping the two bytes of each couple is its own inverse and also maps YVYU and VYUY onto each
// other, so one function serves four directions.
static_assert(same_perm(perm_of(QLX_L_UYVY, QLX_L_YUY2), perm_of(QLX_L_YVYU, QLX_L_VYUY)));
static_assert(same_perm(perm_of(QLX_L_UYVY, QLX_L_YUY2), perm_of(QLX_L_VYUY, QLX_L_YVYU)));
// Exchanges bytes 0 and 2, the two chroma samples, and is likewise its own inverse.
static_assert(same_perm(perm_of(QLX_L_UYVY, QLX_L_VYUY), perm_of(QLX_L_VYUY, QLX_L_UYVY)));
// This one rotates the group: destination bytes come from 1, 2, 3, 0. Its inverse is a different
// permutation, 3, 0, 1, 2, checked on the next line and provided by qlx_repack_yuy2_to_vyuy_c.
static_assert(same_perm(perm_of(QLX_L_UYVY, QLX_L_YVYU), perm_of(QLX_L_VYUY, QLX_L_YUY2)));
static_assert(same_perm(perm_of(QLX_L_YUY2, QLX_L_VYUY), perm_of(QLX_L_YVYU, QLX_L_UYVY)));
// Exchanges bytes 1 and 3, which swaps U and V when luma comes first.
static_assert(same_perm(perm_of(QLX_L_YUY2, QLX_L_YVYU), perm_of(QLX_L_YVYU, QLX_L_YUY2)));

// Also registered in yuv411.cpp for Y211 to 211P, so a change here affects that conversion too.
void qlx_repack_yuy2_to_yv16_c(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n,
                               const void*) {
    to_planar<QLX_L_YUY2>(y, v, u, s, n);
}
void qlx_repack_uyvy_to_yv16_c(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n,
                               const void*) {
    to_planar<QLX_L_UYVY>(y, v, u, s, n);
}
void qlx_repack_yvyu_to_yv16_c(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n,
                               const void*) {
    to_planar<QLX_L_YVYU>(y, v, u, s, n);
}
void qlx_repack_vyuy_to_yv16_c(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n,
                               const void*) {
    to_planar<QLX_L_VYUY>(y, v, u, s, n);
}
// Serves 211P to Y211 as well, through the table entry in yuv411.cpp.
void qlx_repack_yv16_to_yuy2_c(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,
                               int32_t n, const void*) {
    from_planar<QLX_L_YUY2>(d, y, v, u, n);
}
void qlx_repack_yv16_to_uyvy_c(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,
                               int32_t n, const void*) {
    from_planar<QLX_L_UYVY>(d, y, v, u, n);
}
void qlx_repack_yv16_to_yvyu_c(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,
                               int32_t n, const void*) {
    from_planar<QLX_L_YVYU>(d, y, v, u, n);
}
void qlx_repack_yv16_to_vyuy_c(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,
                               int32_t n, const void*) {
    from_planar<QLX_L_VYUY>(d, y, v, u, n);
}

void qlx_register_yuv422_8_kernels(qlx_kernel_entry_t* t) {
    using namespace sse;
    // The three function parameters share one type, so a wrong function or order would compile
    // unnoticed. The portable step is one pixel pair, the SSE step 8 pixels.
    auto pk = [&](int a, int b, qlx_yuv_kernel_1_1* c, qlx_yuv_kernel_1_1* s, qlx_yuv_kernel_1_1* s_nt) {
        qlx_put_direct(qlx_grid_entry(t, a, b), {qlx_slot(c, 2), qlx_slot(s, s_nt, 8)});
    };
    pk(QLX_FORMAT_UYVY, QLX_FORMAT_YUY2, qlx_repack_uyvy_to_yuy2_c, qlx_repack_uyvy_to_yuy2_sse,
       qlx_repack_uyvy_to_yuy2_sse_nt);
    pk(QLX_FORMAT_UYVY, QLX_FORMAT_YVYU, qlx_repack_uyvy_to_yvyu_c, qlx_repack_uyvy_to_yvyu_sse,
       qlx_repack_uyvy_to_yvyu_sse_nt);
    pk(QLX_FORMAT_UYVY, QLX_FORMAT_VYUY, qlx_repack_uyvy_to_vyuy_c, qlx_repack_uyvy_to_vyuy_sse,
       qlx_repack_uyvy_to_vyuy_sse_nt);
    // The portable function is named for the opposite direction, which is correct because the
    // permutation is its own inverse. The SSE functions are separate for each direction.
    pk(QLX_FORMAT_YUY2, QLX_FORMAT_UYVY, qlx_repack_uyvy_to_yuy2_c, qlx_repack_yuy2_to_uyvy_sse,
       qlx_repack_yuy2_to_uyvy_sse_nt);
    pk(QLX_FORMAT_YUY2, QLX_FORMAT_YVYU, qlx_repack_yuy2_to_yvyu_c, qlx_repack_yuy2_to_yvyu_sse,
       qlx_repack_yuy2_to_yvyu_sse_nt);
    pk(QLX_FORMAT_YUY2, QLX_FORMAT_VYUY, qlx_repack_yuy2_to_vyuy_c, qlx_repack_yuy2_to_vyuy_sse,
       qlx_repack_yuy2_to_vyuy_sse_nt);
    // YVYU to UYVY takes source bytes 3, 0, 1, 2, the same as YUY2 to VYUY. When changing such an
    // entry, check that a static_assert above covers the pair.
    pk(QLX_FORMAT_YVYU, QLX_FORMAT_UYVY, qlx_repack_yuy2_to_vyuy_c, qlx_repack_yvyu_to_uyvy_sse,
       qlx_repack_yvyu_to_uyvy_sse_nt);
    pk(QLX_FORMAT_YVYU, QLX_FORMAT_YUY2, qlx_repack_yuy2_to_yvyu_c, qlx_repack_yvyu_to_yuy2_sse,
       qlx_repack_yvyu_to_yuy2_sse_nt);
    pk(QLX_FORMAT_YVYU, QLX_FORMAT_VYUY, qlx_repack_uyvy_to_yuy2_c, qlx_repack_yvyu_to_vyuy_sse,
       qlx_repack_yvyu_to_vyuy_sse_nt);
    pk(QLX_FORMAT_VYUY, QLX_FORMAT_UYVY, qlx_repack_uyvy_to_vyuy_c, qlx_repack_vyuy_to_uyvy_sse,
       qlx_repack_vyuy_to_uyvy_sse_nt);
    pk(QLX_FORMAT_VYUY, QLX_FORMAT_YUY2, qlx_repack_uyvy_to_yvyu_c, qlx_repack_vyuy_to_yuy2_sse,
       qlx_repack_vyuy_to_yuy2_sse_nt);
    pk(QLX_FORMAT_VYUY, QLX_FORMAT_YVYU, qlx_repack_uyvy_to_yuy2_c, qlx_repack_vyuy_to_yvyu_sse,
       qlx_repack_vyuy_to_yvyu_sse_nt);

    // Takes one SSE function and enters it for both members of the pair, whereas from_pl below
    // expects two different ones.
    auto to_pl = [&](int a, qlx_yuv_kernel_1_3* c, qlx_yuv_kernel_1_3* s) {
        qlx_put_direct(qlx_grid_entry(t, a, QLX_FORMAT_YV16), {qlx_slot(c, 2), qlx_slot(s, s, 8)});
    };
    to_pl(QLX_FORMAT_YUY2, qlx_repack_yuy2_to_yv16_c, qlx_repack_yuy2_to_yv16_sse);
    to_pl(QLX_FORMAT_UYVY, qlx_repack_uyvy_to_yv16_c, qlx_repack_uyvy_to_yv16_sse);
    to_pl(QLX_FORMAT_YVYU, qlx_repack_yvyu_to_yv16_c, qlx_repack_yvyu_to_yv16_sse);
    to_pl(QLX_FORMAT_VYUY, qlx_repack_vyuy_to_yv16_c, qlx_repack_vyuy_to_yv16_sse);

    auto from_pl = [&](int b, qlx_yuv_kernel_3_1* c, qlx_yuv_kernel_3_1* s, qlx_yuv_kernel_3_1* s_nt) {
        qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_YV16, b), {qlx_slot(c, 2), qlx_slot(s, s_nt, 8)});
    };
    from_pl(QLX_FORMAT_YUY2, qlx_repack_yv16_to_yuy2_c, qlx_repack_yv16_to_yuy2_sse,
            qlx_repack_yv16_to_yuy2_sse_nt);
    from_pl(QLX_FORMAT_UYVY, qlx_repack_yv16_to_uyvy_c, qlx_repack_yv16_to_uyvy_sse,
            qlx_repack_yv16_to_uyvy_sse_nt);
    from_pl(QLX_FORMAT_YVYU, qlx_repack_yv16_to_yvyu_c, qlx_repack_yv16_to_yvyu_sse,
            qlx_repack_yv16_to_yvyu_sse_nt);
    from_pl(QLX_FORMAT_VYUY, qlx_repack_yv16_to_vyuy_c, qlx_repack_yv16_to_vyuy_sse,
            qlx_repack_yv16_to_vyuy_sse_nt);
}

}  // namespace qlx
