/*
 * Converts rows between packed BGRA32F pixels and planar integer RGB one pixel at a time, and
 * enters these kernels and their SSE counterparts in the kernel table. There is one loop template
 * per direction; sample width and the presence of alpha are template arguments, so the same body
 * serves 8-bit and 16-bit planes. A loop takes M once per call and scales every color component by
 * it. Macros give the instantiations the external names that the registration function puts into
 * slots.
 */
#include "kernels/repack/rgb_float.h"

#include <cstring>

#include "kernels/repack/rgb_kernel_defs.h"
#include "core/kernel_table/kernel_register.h"
#include "kernels/sample_io.h"
#include "qlx.h"

namespace qlx {
namespace {

// Bytes per integer sample: 1 (M = 255, the record is not read) or 2 (M from
// the record).
template <int kBytes>
inline float max_code(const void* rec) {
    if constexpr (kBytes == 1) return 255.0f;
    else return float(static_cast<const qlx_max_code_params_t*>(rec)->code_i32);
}

template <int kBytes>
inline uint32_t get_sample(const uint8_t* plane, int32_t i) {
    if constexpr (kBytes == 1) return plane[i];
    else return load_le16(plane + 2 * i);
}
template <int kBytes>
inline void put_sample(uint8_t* plane, int32_t i, uint32_t v) {
    if constexpr (kBytes == 1) plane[i] = uint8_t(v);
    else store_le16(plane + 2 * i, v);
}

// Copying through memcpy allows a pixel at any byte address; reading through a float pointer would
// need alignment.
inline float get_f32(const uint8_t* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}
inline void put_f32(uint8_t* p, float f) { std::memcpy(p, &f, 4); }

// x * M clamped in float to 0 .. M (NaN and negatives to 0, +inf and every
// product above M to M), then rounded to nearest with ties to even.  Written
// without branches: the inputs of a row are not predictable.
inline uint32_t to_code(float x, float m) {
    float p = x * m;
    // The comparison is false for NaN, which so becomes 0. Written as p < 0 ? 0 : p, it would let
    // NaN through, and the next line would turn it into M.
    p = p > 0.0f ? p : 0.0f;
    // Has to precede the integer conversion, which is undefined for infinity and values beyond
    // uint32_t.
    p = p < m ? p : m;
    const uint32_t i = uint32_t(p);    // p >= 0: truncation is the floor
    const float frac = p - float(i);   // exact: p <= 65535
    // With x = 0.5 and M = 255, p is 127.5 and i is 127, which is odd, so the tie goes up to 128;
    // 128.5 would stay at 128. At p = M the fraction is 0, so the result cannot pass M.
    return i + uint32_t((frac > 0.5f) | ((frac == 0.5f) & ((i & 1u) != 0)));
}

template <int kBytes, bool kAlpha>
void from_float(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a, const uint8_t* s, int32_t n, const void* rec) {
    if (n <= 0) return;
    const float m = max_code<kBytes>(rec);
    for (int32_t i = 0; i < n; ++i, s += 16) {
        // A pixel holds B, G, R, A at bytes 0, 4, 8 and 12, while the planes are passed in the
        // order R, G, B, A.
        put_sample<kBytes>(b, i, to_code(get_f32(s), m));
        put_sample<kBytes>(g, i, to_code(get_f32(s + 4), m));
        put_sample<kBytes>(r, i, to_code(get_f32(s + 8), m));
        if constexpr (kAlpha) put_sample<kBytes>(a, i, to_code(get_f32(s + 12), m));
    }
}

// Samples above M are not clamped; they give values above 1.0.
template <int kBytes, bool kAlpha>
void to_float(uint8_t* d, const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* a, int32_t n,
              const void* rec) {
    if (n <= 0) return;
    const float m = max_code<kBytes>(rec);
    for (int32_t i = 0; i < n; ++i, d += 16) {
        // Division makes a sample equal to M exactly 1.0. M must not be 0. With M = 1023, sample
        // 1100 gives about 1.075.
        put_f32(d, float(get_sample<kBytes>(b, i)) / m);
        put_f32(d + 4, float(get_sample<kBytes>(g, i)) / m);
        put_f32(d + 8, float(get_sample<kBytes>(r, i)) / m);
        // Without alpha the plane pointer is null and is not read.
        put_f32(d + 12, kAlpha ? float(get_sample<kBytes>(a, i)) / m : 1.0f);
    }
}

}  // namespace

// The rnnp and plrgbann kernels serve several bit depths, since depth reaches them only through M
// in the record.
QLX_RGB_C_1_3(qlx_repack_bgra32f_to_r24p_c, from_float<1, false>)
QLX_RGB_C_1_3(qlx_repack_bgra32f_to_rnnp_c, from_float<2, false>)
QLX_RGB_C_1_4(qlx_repack_bgra32f_to_plrgba8_c, from_float<1, true>)
QLX_RGB_C_1_4(qlx_repack_bgra32f_to_plrgbann_c, from_float<2, true>)
QLX_RGB_C_3_1(qlx_repack_r24p_to_bgra32f_c, to_float<1, false>)
QLX_RGB_C_3_1(qlx_repack_rnnp_to_bgra32f_c, to_float<2, false>)
QLX_RGB_C_4_1(qlx_repack_plrgba8_to_bgra32f_c, to_float<1, true>)
QLX_RGB_C_4_1(qlx_repack_plrgbann_to_bgra32f_c, to_float<2, true>)

void qlx_register_rgb_float_kernels(qlx_kernel_entry_t* t) {
    using namespace sse;
    static constexpr int kSeries[] = {QLX_FORMAT_R27P, QLX_FORMAT_R30P, QLX_FORMAT_R33P, QLX_FORMAT_R36P,
                                      QLX_FORMAT_R39P, QLX_FORMAT_R42P, QLX_FORMAT_R45P, QLX_FORMAT_R48P};
    const int f = QLX_FORMAT_BGRA32F;
    // The last argument of the SSE slot is the pixel count of one loop step and must change
    // together with that loop.
    qlx_put_direct(qlx_grid_entry(t, f, QLX_FORMAT_R24P),
                   {qlx_slot(qlx_repack_bgra32f_to_r24p_c, 1),
                    qlx_slot(qlx_repack_bgra32f_to_r24p_sse, qlx_repack_bgra32f_to_r24p_sse_nt, 16)});
    qlx_put_direct(qlx_grid_entry(t, f, QLX_FORMAT_PLRGBA8),
                   {qlx_slot(qlx_repack_bgra32f_to_plrgba8_c, 1),
                    qlx_slot(qlx_repack_bgra32f_to_plrgba8_sse, qlx_repack_bgra32f_to_plrgba8_sse_nt, 16)});
    for (int code : kSeries) {
        qlx_put_direct(qlx_grid_entry(t, f, code),
                       {qlx_slot(qlx_repack_bgra32f_to_rnnp_c, 1),
                        qlx_slot(qlx_repack_bgra32f_to_rnnp_sse, qlx_repack_bgra32f_to_rnnp_sse_nt, 8)});
        qlx_put_direct(qlx_grid_entry(t, code, f),
                       {qlx_slot(qlx_repack_rnnp_to_bgra32f_c, 1),
                        qlx_slot(qlx_repack_rnnp_to_bgra32f_sse, qlx_repack_rnnp_to_bgra32f_sse_nt, 4)});
    }
    qlx_put_direct(qlx_grid_entry(t, f, QLX_FORMAT_PLRGBA10),
                   {qlx_slot(qlx_repack_bgra32f_to_plrgbann_c, 1),
                    qlx_slot(qlx_repack_bgra32f_to_plrgbann_sse, qlx_repack_bgra32f_to_plrgbann_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, f, QLX_FORMAT_PLRGBA16),
                   {qlx_slot(qlx_repack_bgra32f_to_plrgbann_c, 1),
                    qlx_slot(qlx_repack_bgra32f_to_plrgbann_sse, qlx_repack_bgra32f_to_plrgbann_sse_nt, 8)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_R24P, f),
                   {qlx_slot(qlx_repack_r24p_to_bgra32f_c, 1),
                    qlx_slot(qlx_repack_r24p_to_bgra32f_sse, qlx_repack_r24p_to_bgra32f_sse_nt, 4)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_PLRGBA8, f),
                   {qlx_slot(qlx_repack_plrgba8_to_bgra32f_c, 1),
                    qlx_slot(qlx_repack_plrgba8_to_bgra32f_sse, qlx_repack_plrgba8_to_bgra32f_sse_nt, 4)});
    // The only entry without an SSE slot.
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_PLRGBA10, f), {qlx_slot(qlx_repack_plrgbann_to_bgra32f_c, 1)});
    qlx_put_direct(qlx_grid_entry(t, QLX_FORMAT_PLRGBA16, f),
                   {qlx_slot(qlx_repack_plrgbann_to_bgra32f_c, 1),
                    qlx_slot(qlx_repack_plrgba16_to_bgra32f_sse, qlx_repack_plrgba16_to_bgra32f_sse_nt, 4)});
}

}  // namespace qlx
