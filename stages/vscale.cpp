#include "stages/vscale.h"

#include <type_traits>

#include "stages/sample_io.h"

namespace qlx {
namespace {

template <typename T>
void vscale_c(uint8_t* const* dst, const uint8_t* const* win, int32_t n, const void* record) {
    const auto* r = static_cast<const qlx_vscale_params_t*>(record);
    using Acc = std::conditional_t<sizeof(T) == 1, int32_t, int64_t>;
    Acc c[8];
    for (int t = 0; t < 8; ++t) c[t] = r->coefficients[t];
    const int32_t s = r->shift, lo = r->min, hi = r->max;
    for (int32_t x = 0; x < n; ++x) {
        Acc sum = r->rounding;
        for (int t = 0; t < 8; ++t) sum += c[t] * Acc(load_sample<T>(win[t], x));
        Acc v = sum >> s;
        if (v > hi) v = hi;
        if (v < lo) v = lo;
        store_sample<T>(dst[0], x, T(v));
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
