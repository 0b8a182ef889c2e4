/*
 * Converts rows between packed VUYA32F floats and planar integer YUV in portable C++, and enters
 * these kernels and their SSE counterparts in the kernel table. from_float and to_float do the
 * work for one-byte or two-byte samples and take the maximum code from the record, so the same
 * function serves several bit depths. The named functions around them only fix the sample size,
 * pass on or leave out the alpha plane, and reorder arguments.
 */
#include "kernels/repack/yuv_float.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/kernel_table/kernel_families.h"
#include "kernels/repack/max_code_params.h"
#include "core/kernel_table/kernel_register.h"
#include "kernels/sample_io.h"
#include "qlx.h"

namespace qlx {
namespace {


float record_max(const void* rec) {
    float m;
    std::memcpy(&m, rec, sizeof m);  // qlx_max_code_params_t::code_f32
    return m;
}

// The comparisons of the vector tiers' float maximum and minimum: a NaN in
// x gives the bound.
inline float at_least(float x, float lo) { return x > lo ? x : lo; }
// Here a NaN would give the upper bound, so callers apply at_least first: it has already turned
// NaN into the lower bound by the time this runs. Swapping the two would send NaN to the maximum.
inline float at_most(float x, float hi) { return x < hi ? x : hi; }

// Clamp in float to 0..M (NaN to 0), then round to nearest, ties to even.
inline uint32_t to_code(float x, float top) {
    // Clamping comes before the conversion because lrintf has no defined result for infinities or
    // values outside the range of long. Ties to even relies on the default rounding mode: 2.5
    // gives 2, 3.5 gives 4.
    return uint32_t(std::lrintf(at_most(at_least(x, 0.0f), top)));
}

// The index counts floats, not bytes or pixels. Copying through memcpy lets p have any alignment.
inline float ld_f(const uint8_t* p, intptr_t i) {
    float f;
    std::memcpy(&f, p + 4 * i, 4);
    return f;
}
inline void st_f(uint8_t* p, intptr_t i, float f) { std::memcpy(p + 4 * i, &f, 4); }


template <int Bytes>
void from_float(uint8_t* y, uint8_t* v, uint8_t* u, uint8_t* a, const uint8_t* s, int32_t n,
                const void* rec) {
    const float m = record_max(rec);
    // Dropping any fraction makes the clamp bound a whole code, so rounding cannot go above it.
    // For a maximum such as 255 or 1023 it equals m.
    const float top = float(int32_t(m));
    for (int32_t i = 0; i < n; ++i) {
        // Index of the pixel's first float, widened before multiplying so that 4 * i is computed
        // at pointer width.
        const intptr_t p = 4 * intptr_t(i);
        // Adding 0.5 moves chroma from -0.5..0.5 to 0..1 before scaling. With M = 255 a neutral
        // 0.0 gives 127.5, a tie that rounds to 128; -0.5 gives 0 and 0.5 gives 255.
        store_code<Bytes>(v, i, to_code((ld_f(s, p) + 0.5f) * m, top));
        store_code<Bytes>(u, i, to_code((ld_f(s, p + 1) + 0.5f) * m, top));
        store_code<Bytes>(y, i, to_code(ld_f(s, p + 2) * m, top));
        if (a) store_code<Bytes>(a, i, to_code(ld_f(s, p + 3) * m, top));
    }
}

template <int Bytes>
inline void pixel_to_float(uint8_t* d, intptr_t i, const uint8_t* y, const uint8_t* v,
                           const uint8_t* u, const uint8_t* a, float m) {
    const int32_t k = int32_t(i);
    // The clamp matters when a two-byte sample exceeds M: code 1100 with M = 1023 would give about
    // 0.575 and is held at 0.5. Neutral chroma does not return as exactly zero: 128 / 255 - 0.5 is
    // about 0.002.
    const float fv = at_most(at_least(float(load_code<Bytes>(v, k)) / m - 0.5f, -0.5f), 0.5f);
    const float fu = at_most(at_least(float(load_code<Bytes>(u, k)) / m - 0.5f, -0.5f), 0.5f);
    const float fy = at_most(at_least(float(load_code<Bytes>(y, k)) / m, 0.0f), 1.0f);
    // The null test is made for each pixel, so sources without alpha need no separate loop.
    const float fa = a ? at_most(at_least(float(load_code<Bytes>(a, k)) / m, 0.0f), 1.0f) : 1.0f;
    st_f(d, 4 * i, fv);
    st_f(d, 4 * i + 1, fu);
    st_f(d, 4 * i + 2, fy);
    st_f(d, 4 * i + 3, fa);
}

template <int Bytes>
void to_float(const void* rec, int32_t n, uint8_t* d, const uint8_t* y, const uint8_t* v,
              const uint8_t* u, const uint8_t* a) {
    const float m = record_max(rec);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        pixel_to_float<Bytes>(d, i, y, v, u, a, m);
        pixel_to_float<Bytes>(d, i + 1, y, v, u, a, m);
        pixel_to_float<Bytes>(d, i + 2, y, v, u, a, m);
        pixel_to_float<Bytes>(d, i + 3, y, v, u, a, m);
    }
    // Takes the up to three pixels left by the loop above: for n = 10 that loop covers 0 to 7 and
    // this one 8 and 9. No pixel beyond n is touched.
    for (; i < n; ++i) pixel_to_float<Bytes>(d, i, y, v, u, a, m);
}

}  // namespace

void qlx_repack_vuya32f_to_yv24_c(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n,
                                  const void* rec) {
    from_float<1>(y, v, u, nullptr, s, n, rec);
}
void qlx_repack_vuya32f_to_plyuva8_c(uint8_t* y, uint8_t* v, uint8_t* u, uint8_t* a,
                                     const uint8_t* s, int32_t n, const void* rec) {
    from_float<1>(y, v, u, a, s, n, rec);
}
void qlx_repack_vuya32f_to_w4nn_c(uint8_t* y, uint8_t* v, uint8_t* u, const uint8_t* s, int32_t n,
                                  const void* rec) {
    from_float<2>(y, v, u, nullptr, s, n, rec);
}
void qlx_repack_vuya32f_to_plyuvann_c(uint8_t* y, uint8_t* v, uint8_t* u, uint8_t* a,
                                      const uint8_t* s, int32_t n, const void* rec) {
    from_float<2>(y, v, u, a, s, n, rec);
}

// The unnamed last parameter is ignored and null is passed on, so alpha becomes 1.0 whatever the
// caller gives. It is there so that all four bodies share one signature.
void qlx_repack_yv24_to_vuya32f_c_impl(const void* rec, int32_t n, uint8_t* d, const uint8_t* y,
                                       const uint8_t* v, const uint8_t* u, const uint8_t*) {
    to_float<1>(rec, n, d, y, v, u, nullptr);
}
void qlx_repack_plyuva8_to_vuya32f_c_impl(const void* rec, int32_t n, uint8_t* d, const uint8_t* y,
                                          const uint8_t* v, const uint8_t* u, const uint8_t* a) {
    to_float<1>(rec, n, d, y, v, u, a);
}
void qlx_repack_w4nn_to_vuya32f_c_impl(const void* rec, int32_t n, uint8_t* d, const uint8_t* y,
                                       const uint8_t* v, const uint8_t* u, const uint8_t*) {
    to_float<2>(rec, n, d, y, v, u, nullptr);
}
void qlx_repack_plyuvann_to_vuya32f_c_impl(const void* rec, int32_t n, uint8_t* d,
                                           const uint8_t* y, const uint8_t* v, const uint8_t* u,
                                           const uint8_t* a) {
    to_float<2>(rec, n, d, y, v, u, a);
}

void qlx_repack_yv24_to_vuya32f_c(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,
                                  int32_t n, const void* rec) {
    qlx_repack_yv24_to_vuya32f_c_impl(rec, n, d, y, v, u, nullptr);
}
void qlx_repack_plyuva8_to_vuya32f_c(uint8_t* d, const uint8_t* y, const uint8_t* v,
                                     const uint8_t* u, const uint8_t* a, int32_t n, const void* rec) {
    qlx_repack_plyuva8_to_vuya32f_c_impl(rec, n, d, y, v, u, a);
}
void qlx_repack_w4nn_to_vuya32f_c(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u,
                                  int32_t n, const void* rec) {
    qlx_repack_w4nn_to_vuya32f_c_impl(rec, n, d, y, v, u, nullptr);
}
void qlx_repack_plyuvann_to_vuya32f_c(uint8_t* d, const uint8_t* y, const uint8_t* v,
                                      const uint8_t* u, const uint8_t* a, int32_t n,
                                      const void* rec) {
    qlx_repack_plyuvann_to_vuya32f_c_impl(rec, n, d, y, v, u, a);
}

void qlx_register_yuv_float_kernels(qlx_kernel_entry_t* t) {
    using namespace sse;
    constexpr int F = QLX_FORMAT_VUYA32F;
    // The grid is addressed by source format, then destination. The number given with each SSE
    // pair, 16 or 8, equals the pixels its loop handles per iteration; the portable kernels, which
    // work to the exact pixel, have 1.
    qlx_put_direct(qlx_grid_entry(t, F, QLX_FORMAT_YV24),
                   {qlx_slot(qlx_repack_vuya32f_to_yv24_c, 1),
                    qlx_slot(qlx_repack_vuya32f_to_yv24_sse, qlx_repack_vuya32f_to_yv24_sse_nt, 16)});
    qlx_put_direct(qlx_grid_entry(t, F, QLX_FORMAT_PLYUVA8),
                   {qlx_slot(qlx_repack_vuya32f_to_plyuva8_c, 1),
                    qlx_slot(qlx_repack_vuya32f_to_plyuva8_sse, qlx_repack_vuya32f_to_plyuva8_sse_nt, 16)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_YV24, F),
                   {qlx_slot(qlx_repack_yv24_to_vuya32f_c, 1),
                    qlx_slot(qlx_repack_yv24_to_vuya32f_sse, qlx_repack_yv24_to_vuya32f_sse_nt, 16)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_PLYUVA8, F),
                   {qlx_slot(qlx_repack_plyuva8_to_vuya32f_c, 1),
                    qlx_slot(qlx_repack_plyuva8_to_vuya32f_sse, qlx_repack_plyuva8_to_vuya32f_sse_nt, 16)});
    // All eight depths get the same functions, since the samples are two bytes wide in each and
    // the depth enters only through the record's maximum.
    for (int w : {QLX_FORMAT_W409, QLX_FORMAT_W410, QLX_FORMAT_W411, QLX_FORMAT_W412, QLX_FORMAT_W413,
                  QLX_FORMAT_W414, QLX_FORMAT_W415, QLX_FORMAT_W416}) {
        qlx_put_direct(qlx_grid_entry(t, F, w),
                       {qlx_slot(qlx_repack_vuya32f_to_w4nn_c, 1),
                        qlx_slot(qlx_repack_vuya32f_to_w4nn_sse, qlx_repack_vuya32f_to_w4nn_sse_nt, 8)});
        qlx_put_direct(qlx_grid_entry(t, w, F),
                       {qlx_slot(qlx_repack_w4nn_to_vuya32f_c, 1),
                        qlx_slot(qlx_repack_w4nn_to_vuya32f_sse, qlx_repack_w4nn_to_vuya32f_sse_nt, 8)});
    }
    for (int p : {QLX_FORMAT_PLYUVA10, QLX_FORMAT_PLYUVA16}) {
        qlx_put_direct(qlx_grid_entry(t, F, p),
                       {qlx_slot(qlx_repack_vuya32f_to_plyuvann_c, 1),
                        qlx_slot(qlx_repack_vuya32f_to_plyuvann_sse, qlx_repack_vuya32f_to_plyuvann_sse_nt, 8)});
        qlx_put_direct(qlx_grid_entry(t, p, F),
                       {qlx_slot(qlx_repack_plyuvann_to_vuya32f_c, 1),
                        qlx_slot(qlx_repack_plyuvann_to_vuya32f_sse, qlx_repack_plyuvann_to_vuya32f_sse_nt, 8)});
    }
}

}  // namespace qlx
