/*
 * Converts between separate and interleaved chroma rows and shifts 16-bit rows by six bits, then
 * enters these kernels and their SSE counterparts in the kernel table. Three loop templates do the
 * portable work; the exported functions fix the sample type and shift and drop the arguments they
 * do not use. Registration groups kernels by the operation on the samples rather than by format,
 * so one group can serve several format pairs, and a table maps each source and destination pair
 * to its group. The portable kernels keep no state between calls.
 */
#include "kernels/repack/chroma_interleave.h"

#include <cstring>

#include "core/kernel_table/kernel_families.h"
#include "core/kernel_table/kernel_register.h"
#include "core/planning/format_registry.h"
#include "qlx.h"

namespace qlx {
namespace {

// Samples are bytes or little-endian 16-bit words; shifts are 16-bit logical
// shifts that drop the bits shifted out.
template <typename T>
inline T get(const uint8_t* p, int32_t i) {
    // Copying through memcpy lets p have any alignment and avoids reading bytes through a pointer
    // of another type.
    T v;
    std::memcpy(&v, p + i * int32_t(sizeof(T)), sizeof(T));
    return v;
}
template <typename T>
inline void put(uint8_t* p, int32_t i, T v) {
    std::memcpy(p + i * int32_t(sizeof(T)), &v, sizeof(T));
}
// The sign of Shift picks the direction. A 16-bit v is promoted to int before the shift, and the
// cast back to T cuts off what passed bit 15: 1023 << 6 gives 65472 and fits, while 1024 << 6
// gives 65536 and becomes 0.
template <int Shift, typename T>
inline T shifted(T v) {
    if constexpr (Shift > 0) return T(v << Shift);
    if constexpr (Shift < 0) return T(v >> -Shift);
    return v;
}

// Reads n samples from each plane and writes 2 * n: with n = 2, first {1, 2} and second {3, 4}
// give {1, 3, 2, 4}. An n of zero or less writes nothing.
template <typename T, int Shift>
inline void interleave_c(uint8_t* c, const uint8_t* first, const uint8_t* second, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        put<T>(c, 2 * i, shifted<Shift>(get<T>(first, i)));
        put<T>(c, 2 * i + 1, shifted<Shift>(get<T>(second, i)));
    }
}

// Inverse of interleave_c when both use shift 0. With a shift, the bits dropped on the way are
// lost for good.
template <typename T, int Shift>
inline void deinterleave_c(uint8_t* first, uint8_t* second, const uint8_t* c, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        put<T>(first, i, shifted<Shift>(get<T>(c, 2 * i)));
        put<T>(second, i, shifted<Shift>(get<T>(c, 2 * i + 1)));
    }
}

// n counts 16-bit samples, so a row covers 2 * n bytes.
template <int Shift>
inline void shift_plane_c(uint8_t* d, const uint8_t* s, int32_t n) {
    for (int32_t i = 0; i < n; ++i) put<uint16_t>(d, i, shifted<Shift>(get<uint16_t>(s, i)));
}

}  // namespace

// Also serves YV12 to NV12 and NV21. The kernel cannot tell these apart, so the caller sets the
// chroma order by which plane it passes as first.
void qlx_repack_yv24_to_nv24_c(uint8_t* c, const uint8_t* first, const uint8_t* second, const uint8_t*, int32_t n,
                               const void*) {
    interleave_c<uint8_t, 0>(c, first, second, n);
}
void qlx_repack_nv12_to_yv12_c(uint8_t* first, uint8_t* second, uint8_t*, const uint8_t* c, int32_t n,
                               const void*) {
    deinterleave_c<uint8_t, 0>(first, second, c, n);
}
void qlx_repack_w210_to_210p_c(uint8_t* c, const uint8_t* first, const uint8_t* second, const uint8_t*, int32_t n,
                               const void*) {
    interleave_c<uint16_t, 0>(c, first, second, n);
}
void qlx_repack_p216_to_w216_c(uint8_t* first, uint8_t* second, uint8_t*, const uint8_t* c, int32_t n,
                               const void*) {
    deinterleave_c<uint16_t, 0>(first, second, c, n);
}
// Moves a 10-bit value from bits 15..6 down to bits 9..0, so 0xFFC0 becomes 0x03FF.
void qlx_repack_p210_to_i108_c(uint8_t* first, uint8_t* second, uint8_t*, const uint8_t* c, int32_t n,
                               const void*) {
    deinterleave_c<uint16_t, -6>(first, second, c, n);
}
void qlx_repack_w210_to_i108_c(uint8_t* c, const uint8_t* first, const uint8_t* second, const uint8_t*, int32_t n,
                               const void*) {
    interleave_c<uint16_t, 6>(c, first, second, n);
}
// The chroma was already shifted on the step into i107, so these two finish the conversion by
// shifting the luma the same way.
void qlx_repack_i107_to_w010_c(uint8_t* d, const uint8_t* s, int32_t n, const void*) { shift_plane_c<-6>(d, s, n); }
void qlx_repack_i107_to_p010_c(uint8_t* d, const uint8_t* s, int32_t n, const void*) { shift_plane_c<6>(d, s, n); }

void qlx_register_chroma_interleave_kernels(qlx_kernel_entry_t* table) {
    // Brings kernels of different signatures to the one function type the arrays hold.
    auto k = [](auto* f) { return qlx_as_kernel(f); };
    using namespace sse;
    // Every array keeps the order portable, SSE, non-temporal SSE, because the loop at the end
    // picks members by index.
    const qlx_kernel_fn interleave8[] = {k(qlx_repack_yv24_to_nv24_c), k(qlx_repack_yv24_to_nv24_sse),
                                         k(qlx_repack_yv24_to_nv24_sse_nt)};
    // The SSE kernel fills both SIMD places, as it has no separate non-temporal form.
    const qlx_kernel_fn deinterleave8[] = {k(qlx_repack_nv12_to_yv12_c), k(qlx_repack_nv12_to_yv12_sse),
                                           k(qlx_repack_nv12_to_yv12_sse)};
    const qlx_kernel_fn interleave16[] = {k(qlx_repack_w210_to_210p_c), k(qlx_repack_w210_to_210p_sse),
                                          k(qlx_repack_w210_to_210p_sse_nt)};
    const qlx_kernel_fn deinterleave16[] = {k(qlx_repack_p216_to_w216_c), k(qlx_repack_p216_to_w216_sse),
                                            k(qlx_repack_p216_to_w216_sse)};
    const qlx_kernel_fn from_msb[] = {k(qlx_repack_p210_to_i108_c), k(qlx_repack_p210_to_i108_sse),
                                      k(qlx_repack_p210_to_i108_sse_nt)};
    const qlx_kernel_fn from_lsb[] = {k(qlx_repack_w210_to_i108_c), k(qlx_repack_w210_to_i108_sse),
                                      k(qlx_repack_w210_to_i108_sse_nt)};
    const qlx_kernel_fn to_lsb[] = {k(qlx_repack_i107_to_w010_c), k(qlx_repack_i107_to_w010_sse),
                                    k(qlx_repack_i107_to_w010_sse_nt)};
    const qlx_kernel_fn to_msb[] = {k(qlx_repack_i107_to_p010_c), k(qlx_repack_i107_to_p010_sse),
                                    k(qlx_repack_i107_to_p010_sse_nt)};
    struct use {
        int32_t src, dst;
        const qlx_kernel_fn* kernels;
        // Samples per plane that one SIMD iteration handles. It must match the decrement in the
        // SSE loop, which always processes a whole block: n = 10 with step 8 touches 16 samples.
        int32_t step;
    };
    // Two pairs share a group only if their sample width, direction and shift agree.
    const use uses[] = {
        {QLX_FORMAT_YV24, QLX_FORMAT_NV24, interleave8, 8},     {QLX_FORMAT_YV12, QLX_FORMAT_NV12, interleave8, 8},
        {QLX_FORMAT_YV12, QLX_FORMAT_NV21, interleave8, 8},     {QLX_FORMAT_NV12, QLX_FORMAT_YV12, deinterleave8, 8},
        {QLX_FORMAT_NV21, QLX_FORMAT_YV12, deinterleave8, 8},   {QLX_FORMAT_NV24, QLX_FORMAT_YV24, deinterleave8, 8},
        {QLX_FORMAT_W210, QLX_FORMAT_210P, interleave16, 4},    {QLX_FORMAT_W216, QLX_FORMAT_P216, interleave16, 4},
        {QLX_FORMAT_W010, QLX_FORMAT_010P, interleave16, 4},    {QLX_FORMAT_W016, QLX_FORMAT_P016, interleave16, 4},
        {QLX_FORMAT_P216, QLX_FORMAT_W216, deinterleave16, 4},  {QLX_FORMAT_P016, QLX_FORMAT_W016, deinterleave16, 4},
        {QLX_FORMAT_010P, QLX_FORMAT_W010, deinterleave16, 4},  {QLX_FORMAT_210P, QLX_FORMAT_W210, deinterleave16, 4},
        {QLX_FORMAT_P010, QLX_FORMAT_I107, from_msb, 8},        {QLX_FORMAT_P210, QLX_FORMAT_I108, from_msb, 8},
        {QLX_FORMAT_W010, QLX_FORMAT_I107, from_lsb, 8},        {QLX_FORMAT_W210, QLX_FORMAT_I108, from_lsb, 8},
        {QLX_FORMAT_I107, QLX_FORMAT_W010, to_lsb, 8},          {QLX_FORMAT_I108, QLX_FORMAT_W210, to_lsb, 8},
        {QLX_FORMAT_I107, QLX_FORMAT_P010, to_msb, 8},          {QLX_FORMAT_I108, QLX_FORMAT_P210, to_msb, 8},
    };
    // The portable slot has no second form and takes step 1, since its loop goes sample by sample.
    for (const use& u : uses)
        qlx_put_direct(qlx_grid_entry(table, u.src, u.dst),
                       {{u.kernels[0], nullptr, 1}, {u.kernels[1], u.kernels[2], u.step}, {}});
}

}  // namespace qlx
