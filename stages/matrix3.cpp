/*
 * Applies a 3x3 matrix with offsets to three planes of samples, in a fixed-point and a float form,
 * each for 8-bit and 16-bit storage. The exported kernels pick the sample type for two templates,
 * which take their coefficients, offsets and limits from the parameter record. Both templates
 * finish one output plane before starting the next and read all three inputs for each, so an
 * output plane must not overlap an input that a later plane still reads.
 */
#include "stages/matrix3.h"

#include <algorithm>

#include "colorimetry/matrix3_params.h"
#include "core/kernel_table/kernel_families.h"
#include "core/kernel_table/kernel_register.h"
#include "kernels/sample_io.h"

namespace qlx {

namespace {

// The smallest post-shift of output plane p and the element that has it.
int smallest_post(const int32_t* post, int p) {
    int k = 0;
    // A tie keeps the lower index: shifts 6, 5, 5 give element 1.
    for (int j = 1; j < 3; ++j)
        if (post[3 * p + j] < post[3 * p + k]) k = j;
    return k;
}

// 8-bit samples in 16-bit lanes, 16- (9 to 16-) bit samples in 32-bit lanes;
// U is the unsigned lane, S the signed one, W the product.
template <typename T>
struct Lanes;
template <>
struct Lanes<uint8_t> {
    using U = uint16_t;
    using S = int16_t;
    using W = int32_t;
    static constexpr int bits = 16;
    static constexpr int32_t top = 255;
};
template <>
struct Lanes<uint16_t> {
    using U = uint32_t;
    using S = int32_t;
    using W = int64_t;
    static constexpr int bits = 32;
    static constexpr int32_t top = 65535;
};

template <typename T>
void matrix_fix(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    using L = Lanes<T>;
    using U = typename L::U;
    using S = typename L::S;
    using W = typename L::W;
    const auto* r = static_cast<const qlx_matrix3_params_t*>(ctx);
    for (int p = 0; p < 3; ++p) {
        const int q = r->post_shift[3 * p + smallest_post(r->post_shift, p)];
        // The rounding is added once, before the common shift q, so it comes from the element that
        // q belongs to.
        const U round = U(r->rounding[3 * p + smallest_post(r->post_shift, p)]);
        int pre[3], down[3];
        W coef[3];
        U off[3];
        for (int k = 0; k < 3; ++k) {
            pre[k] = r->pre_shift[3 * p + k];
            // Terms with a larger post-shift are first brought to the scale of q: shifts 5, 7, 6
            // give q = 5 and 0, 2, 1 here, never a negative count.
            down[k] = r->post_shift[3 * p + k] - q;
            coef[k] = W(S(r->coef_fix[3 * p + k]));
            off[k] = U(r->offset[k]);
        }
        const U off_p = U(r->offset[p]);
        const int32_t lo = r->min[p], hi = r->max[p];
        const uint8_t* const s[3] = {src[0], src[1], src[2]};
        uint8_t* const d = dst[p];
        for (int32_t x = 0; x < n; ++x) {
            U sum = round;
            for (int k = 0; k < 3; ++k) {
                // The subtraction and shift wrap in the unsigned lane and are then read as signed:
                // at 8 bits, sample 10, offset 16 and shift 7 give 64768, which is -768 = -6 *
                // 128. A shift that pushes the difference out of the lane can flip its sign.
                const S a = S(U(U(U(load_sample<T>(s[k], x)) - off[k]) << pre[k]));
                // Keeps the high half of the product: at 8 bits, 10752 * 16384 >> 16 is 2688.
                const S m = S((W(a) * coef[k]) >> L::bits);
                sum = U(sum + U(S(m >> down[k])));
            }
            // Read as signed, so that a negative result clamps to 0 and not to the top.
            const int32_t y = int32_t(S(U(U(S(sum) >> q) + off_p)));
            const int32_t v = std::clamp<int32_t>(y, 0, L::top);
            store_sample<T>(d, x, T(std::min(std::max(v, lo), hi)));
        }
    }
}

template <typename T>
void matrix_flt(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto* r = static_cast<const qlx_matrix3_params_t*>(ctx);
    for (int p = 0; p < 3; ++p) {
        const float c[3] = {r->coef[3 * p], r->coef[3 * p + 1], r->coef[3 * p + 2]};
        const float off_p = float(r->offset[p]);
        const float lo = float(r->min[p]), hi = float(r->max[p]);
        const int32_t off[3] = {r->offset[0], r->offset[1], r->offset[2]};
        const uint8_t* const s[3] = {src[0], src[1], src[2]};
        uint8_t* const d = dst[p];
        for (int32_t x = 0; x < n; ++x) {
            float xs[3];
            for (int k = 0; k < 3; ++k) xs[k] = float(int32_t(load_sample<T>(s[k], x)) - off[k]);
            // The 0.5 makes the later truncation round to nearest: 99.6 becomes 100.1, then 100.
            // Float sums depend on their order, so regrouping the terms can change results.
            float v = ((c[1] * xs[1] + c[0] * xs[0]) + c[2] * xs[2]) + 0.5f + off_p;
            // The limits are applied before the conversion, because casting a float outside the
            // int range is undefined.
            if (!(v >= lo)) v = lo;  // NaN goes to the low end
            if (v > hi) v = hi;
            const int32_t y = std::clamp<int32_t>(int32_t(v), 0, Lanes<T>::top);
            store_sample<T>(d, x, T(y));
        }
    }
}

}  // namespace

void qlx_matrix3_8bit_fix_c(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {
    matrix_fix<uint8_t>(d, s, n, c);
}
void qlx_matrix3_8bit_flt_c(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {
    matrix_flt<uint8_t>(d, s, n, c);
}
void qlx_matrix3_16bit_fix_c(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {
    matrix_fix<uint16_t>(d, s, n, c);
}
void qlx_matrix3_16bit_flt_c(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {
    matrix_flt<uint16_t>(d, s, n, c);
}

// Entries 43 (samples of up to 8 bits) and 44 (9 to 16 bits); SSE only.
void qlx_register_matrix3_kernels(qlx_kernel_entry_t* table) {
    qlx_put_fix_flt(qlx_stage_entry(table, QLX_STAGE_ENTRY_PLANE_MATRIX_8BIT),
                    QLX_SSE_KERNELS(qlx_matrix3_8bit_fix, kMatrix3Step8Fix),
                    QLX_SSE_KERNELS(qlx_matrix3_8bit_flt, kMatrix3Step));
    qlx_put_fix_flt(qlx_stage_entry(table, QLX_STAGE_ENTRY_PLANE_MATRIX_16BIT),
                    QLX_SSE_KERNELS(qlx_matrix3_16bit_fix, kMatrix3Step),
                    QLX_SSE_KERNELS(qlx_matrix3_16bit_flt, kMatrix3Step));
}

}  // namespace qlx
