/*
 * Turns a resampling ratio into a fixed-point filter table in two passes. The first samples and
 * normalises each phase's weights in the float scratch and finds one shift that suits all phases.
 * The second quantises those weights, so the scratch must stay intact between passes. The gcd
 * shares no state with this.
 */
#include "stages/scaler_design.h"

#include <cmath>

#include "colorimetry/fixed_point.h"
#include "stages/chroma_filter.h"
#include "stages/weights.h"

namespace qlx {

int64_t qlx_gcd(int64_t a, int64_t b) {
    // Negating after the cast keeps INT64_MIN defined: its magnitude 2^63 fits uint64_t only.
    uint64_t u = a < 0 ? 0 - uint64_t(a) : uint64_t(a);
    uint64_t v = b < 0 ? 0 - uint64_t(b) : uint64_t(b);
    if (u == 0) return int64_t(v);
    if (v == 0) return int64_t(u);
    int twos = 0;
    while (((u | v) & 1) == 0) {
        u >>= 1;
        v >>= 1;
        ++twos;
    }
    while ((u & 1) == 0) u >>= 1;
    // u stays odd, so each difference is even and v shrinks. For 12 and 18: twos = 1, u = 3, v
    // goes 9, 3, 0, giving 3 << 1 = 6.
    do {
        while ((v & 1) == 0) v >>= 1;
        if (u > v) {
            const uint64_t t = u;
            u = v;
            v = t;
        }
        v -= u;
    } while (v != 0);
    return int64_t(u << twos);
}

int32_t qlx_design_scaler_taps(int32_t phases, int32_t in_cycle, int32_t taps, int32_t* starts, int32_t* shift,
                               int16_t* coefficients, float* weights, int32_t precision) {
    if (phases < 1 || in_cycle < 1 || taps < 1 || taps > QLX_SCALER_TAPS) {
        if (shift) *shift = 0;
        return 0;
    }
    const double P = phases, I = in_cycle;
    const double offset = (I - P) * 0.5;
    // Distances count input samples when enlarging, output samples when reducing, which widens the
    // kernel by I / P.
    const double stretch = P > I ? P : I;
    const int32_t bits = precision > 8 ? 16 : 8;
    const int64_t hi = (int64_t(1) << (bits - 3)) - 1, lo = -(int64_t(1) << (bits - 3));
    int32_t common = 16;
    for (int32_t i = 0; i < phases; ++i) {
        // Centre of output sample i on the input grid, and the first tap
        // (truncated toward zero, not floored).
        const double centre = (double(i) * I + offset) / P;
        // With P = 1, I = 2 and 8 taps, -2.5 gives -2: starts can be negative.
        const int32_t start = int32_t(std::trunc(centre - double(taps / 2) + 1.0));
        starts[i] = start;
        float* w = weights + size_t(i) * size_t(taps);
        float sum = 0.0f;
        for (int32_t k = 0; k < taps; ++k) {
            const double d = std::fabs(double(start + k) * P - double(i) * I - offset) / stretch;
            w[k] = float(qlx_filter_lanczos3(d));
        }
        for (int32_t k = 0; k < taps; ++k) sum += w[k];
        float wmax = 0.0f, wmin = w[0] / sum;
        for (int32_t k = 0; k < taps; ++k) {
            w[k] = w[k] / sum;
            if (w[k] > wmax) wmax = w[k];
            if (w[k] < wmin) wmin = w[k];
        }
        const float m = std::fabs(wmin) > wmax ? wmin : wmax;
        const int32_t s = qlx_find_fixed_shift(nullptr, double(m), hi, lo);
        if (s < common) common = s;
    }
    // A negative count would make the shift of 1 below undefined.
    if (common < 0) common = 0;
    const float scale = std::ldexp(1.0f, common);
    for (int32_t i = 0; i < phases; ++i) {
        const float* w = weights + size_t(i) * size_t(taps);
        int16_t* c = coefficients + size_t(i) * size_t(taps);
        int32_t sum = 0;
        for (int32_t k = 0; k < taps; ++k) {
            float v = std::trunc(scale * w[k] + (w[k] < 0.0f ? -0.5f : 0.5f));
            if (!(v >= -32768.0f)) v = -32768.0f;  // NaN to the low end
            if (v > 32767.0f) v = 32767.0f;
            c[k] = int16_t(v);
            sum += c[k];
        }
        // Rounding taps separately can leave the row's sum off 2^common, hence the sum and target
        // passed here.
        qlx_repair_taps(coefficients, sum, int32_t(1) << common, taps, i);
    }
    *shift = common;
    return common;
}

}  // namespace qlx
