/*
 * Each function maps a tap's distance to an unnormalised weight, and qlx_select_weight_fn hands
 * one of them back as a plain pointer, so no state is shared. The cubics, the quadratic and the
 * Lanczos windows drop to zero at their radius, while the two Gaussians have no cut-off.
 */
#include "stages/weights.h"

#include <cmath>

namespace qlx {

namespace {
constexpr double kPi = 3.141592653589793;
}

double qlx_filter_catmull_rom(double x) {
    if (x < 1.0) return 1.5 * x * x * x - 2.5 * x * x + 1.0;
    if (x < 2.0) return -0.5 * x * x * x + 2.5 * x * x - 4.0 * x + 2.0;
    return 0.0;  // also for NaN
}

double qlx_filter_lanczos2(double x) {
    if (x == 0.0) return 1.0;
    // Written as a negated test so that NaN and negative distances also give 0.
    if (!(x > 0.0 && x < 2.0)) return 0.0;
    const double a = x * kPi;
    const double b = a / 2.0;
    return (std::sin(a) / a) * (std::sin(b) / b);
}

// Not interpolating: the weight is 8/9 at 0 and 1/18 at 1, where both pieces meet, so even a tap
// at distance 0 is blended with its neighbours.
double qlx_filter_mitchell(double x) {
    if (x < 1.0) return (7.0 / 6.0) * x * x * x - 2.0 * x * x + 8.0 / 9.0;
    if (x < 2.0) return -(7.0 / 18.0) * x * x * x + 2.0 * x * x - (10.0 / 3.0) * x + 16.0 / 9.0;
    return 0.0;
}

double qlx_filter_quadratic(double x) {
    if (x < 1.0) return 0.5 - 0.25 * x * x;
    if (x < 2.0) return 0.25 * x * x - x + 1.0;
    return 0.0;
}

double qlx_filter_gauss_narrow(double x) { return std::pow(2.0, -2.0 * x * x); }

double qlx_filter_gauss_wide(double x) { return std::pow(2.0, -0.5625 * x * x); }

double qlx_filter_lanczos3(double x) {
    if (x == 0.0) return 1.0;
    if (!(x > 0.0 && x < 3.0)) return 0.0;
    const double a = x * kPi;
    const double b = a / 3.0;
    return (std::sin(a) / a) * (std::sin(b) / b);
}

qlx_weight_fn qlx_select_weight_fn(int32_t f) {
    switch (f) {
    case 1: return qlx_filter_lanczos2;
    case 2: return qlx_filter_mitchell;
    case 3: return qlx_filter_quadratic;
    case 4: return qlx_filter_gauss_narrow;
    case 5: return qlx_filter_gauss_wide;
    default: return qlx_filter_catmull_rom;
    }
}

}  // namespace qlx
