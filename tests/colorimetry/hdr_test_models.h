// Double-precision models of the HDR transfers and the table applier's
// single-precision sequence, shared by the HDR tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "colorimetry/hdr_lut.h"

namespace hdr_test {

using namespace qlx;

// ---- The transfers, written out again in double precision ----

constexpr double m1 = 2610.0 / 16384.0, m2 = 2523.0 / 4096.0 * 128.0;
constexpr double c1 = 3424.0 / 4096.0, c2 = 2413.0 / 4096.0 * 32.0, c3 = 2392.0 / 4096.0 * 32.0;
constexpr double ha = 0.17883277, hb = 1.0 - 4.0 * ha;
inline const double hc = 0.5 - ha * std::log(4.0 * ha);

// Linear light (1 = 10000 cd/m2) to PQ; no light below 0.
inline double pq(double y) {
    if (y <= 0.0) return y < 0.0 ? 0.0 : std::pow(c1, m2);
    const double p = std::pow(y, m1);
    return std::pow((c1 + c2 * p) / (1.0 + c3 * p), m2);
}
// PQ to linear light (1 = 10000 cd/m2).
inline double pq_inverse(double e) {
    const double x = std::pow(e, 1.0 / m2);
    return std::pow(std::max(x - c1, 0.0) / (c2 - c3 * x), 1.0 / m1);
}
inline double hlg(double e) { return e <= 1.0 / 12.0 ? std::sqrt(3.0 * e) : ha * std::log(12.0 * e - hb) + hc; }
inline double hlg_inverse(double s) { return s <= 0.5 ? s * s / 3.0 : (std::exp((s - hc) / ha) + hb) / 12.0; }
inline double gamma_of(double max) { return std::max(1.0, 1.2 + 0.42 * std::log10(max / 1000.0)); }
// Display luminance of a PQ signal in the table object's range [lo, hi].
inline double display(double e, double lo, double hi) { return lo + std::min(pq_inverse(e) * 10000.0, hi - lo); }

// A table object with a range; freed with the test.
struct Lut {
    qlx_hdr_lut_t* t = qlx_hdr_lut_create(CExtAllocator());
    Lut(double lo, double hi) { qlx_hdr_set_luminance_range(&t->range, lo, hi); }
    Lut() = default;
    ~Lut() { qlx_hdr_lut_destroy(nullptr, nullptr, nullptr, &t); }
    qlx_hdr_lut_t* operator->() const { return t; }
};

inline uint16_t nearest(double v) { return uint16_t(std::clamp(std::round(v), 0.0, 65535.0)); }

struct Pixel {
    uint16_t r, g, b;
};

// Exact PQ -> HLG of one pixel in double, the model of the exact applier.
inline Pixel pq_to_hlg_model(const qlx_hdr_lut_t* t, Pixel p) {
    const double lo = t->range.min, span = t->range.span, g = t->range.system_gamma;
    const double f[3] = {display(p.r / 65535.0, lo, t->range.max), display(p.g / 65535.0, lo, t->range.max),
                         display(p.b / 65535.0, lo, t->range.max)};
    const double y = (t->kr * f[0] + t->kg * f[1] + t->kb * f[2] - lo) / span;
    const double e = y > 0 ? std::pow(y, (1 - g) / g) : 0.0;
    uint16_t out[3];
    for (int c = 0; c < 3; ++c) out[c] = nearest(65535 * hlg(std::min((f[c] - lo) / span * e, 1.0)));
    return {out[0], out[1], out[2]};
}

// Exact HLG -> PQ of one pixel in double.
inline Pixel hlg_to_pq_model(const qlx_hdr_lut_t* t, Pixel p) {
    const double e[3] = {hlg_inverse(p.r / 65535.0), hlg_inverse(p.g / 65535.0), hlg_inverse(p.b / 65535.0)};
    const double ys = t->kr * e[0] + t->kg * e[1] + t->kb * e[2];
    const double s = ys > 0 ? std::pow(ys, t->range.system_gamma - 1) : 0.0;
    uint16_t out[3];
    for (int c = 0; c < 3; ++c) out[c] = nearest(65535 * pq(std::min(e[c] * s, 1.0) * t->range.span / 10000));
    return {out[0], out[1], out[2]};
}

// The table applier's single-precision sequence, in the plain and in the
// fused multiply-add order.
inline void tables_model(const qlx_hdr_lut_t* t, uint16_t* const* rows, int32_t n, bool fma) {
    const float kr = float(t->kr), kg = float(t->kg), kb = float(t->kb);
    const auto index = [](float v) -> uint32_t {
        if (std::isnan(v)) return 0;
        return uint32_t(std::clamp(std::nearbyint(v), 0.0f, 1048575.0f));
    };
    for (int32_t i = 0; i < n; ++i) {
        float l[3];
        for (int c = 0; c < 3; ++c) l[c] = t->linear[rows[c][i]];
        const float y = fma ? std::fma(l[2], kb, std::fma(l[1], kg, l[0] * kr)) : kr * l[0] + kg * l[1] + kb * l[2];
        const float g = t->gain[index(y)];
        for (int c = 0; c < 3; ++c) rows[c][i] = t->encode[index(g * l[c])];
    }
}

inline bool have_avx2_fma() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }

}  // namespace hdr_test
