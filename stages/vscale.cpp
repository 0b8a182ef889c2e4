/*
 * Computes one output row as a weighted sum of eight input rows, rounded, shifted and clamped,
 * through one template instantiated for 8-bit and 16-bit samples.
 */
#include "stages/vscale.h"

#include <type_traits>

#include "kernels/sample_io.h"

namespace qlx {
namespace {

template <typename T>
void vscale_c(uint8_t* const* dst, const uint8_t* const* win, int32_t n, const void* record) {
    const auto* r = static_cast<const qlx_vscale_params_t*>(record);
    using Acc = std::conditional_t<sizeof(T) == 1, int32_t, int64_t>;
    // Locals, so that the stores (which may alias anything) leave them be.
    Acc c[8];
    const uint8_t* row[8];
    // All eight row pointers are read for every column, even under a zero coefficient, so each
    // must point to at least n samples.
    for (int t = 0; t < 8; ++t) {
        c[t] = r->coefficients[t];
        row[t] = win[t];
    }
    uint8_t* const out = dst[0];
    const Acc rounding = r->rounding;
    const int32_t s = r->shift, lo = r->min, hi = r->max;
    for (int32_t x = 0; x < n; ++x) {
        Acc sum = rounding;
        for (int t = 0; t < 8; ++t) sum += c[t] * Acc(load_sample<T>(row[t], x));
        Acc v = sum >> s;
        // Negative taps can push the result past either limit, so it is clamped while still in the
        // wide type.
        if (v > hi) v = hi;
        if (v < lo) v = lo;
        store_sample<T>(out, x, T(v));
    }
}

}  // namespace

void qlx_vscale_8bit_c(uint8_t* const* dst, const uint8_t* const* win, int32_t n, const void* record) {
    vscale_c<uint8_t>(dst, win, n, record);
}

void qlx_vscale_16bit_c(uint8_t* const* dst, const uint8_t* const* win, int32_t n, const void* record) {
    vscale_c<uint16_t>(dst, win, n, record);
}

}  // namespace qlx
