// Double-precision models of the HDR transfers and the table applier's
// single-precision sequence, and an HDR stage record with its tables, shared
// by the HDR tests and benchmark.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "colorimetry/hdr_kind.h"
#include "colorimetry/hdr_lut.h"
#include "colorimetry/hdr_stage.h"
#include "colorimetry/standard_colorimetry.h"
#include "core/planning/format_desc.h"
#include "qlx.h"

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
    const double s = ys >= 0 ? std::pow(ys, t->range.system_gamma - 1) : 0.0;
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

// ---- An HDR stage on the 16-bit full-range YUV 4:4:4 intermediate ----

inline int32_t transfer_pair(int32_t kind, bool target) {
    switch (kind) {
        case QLX_HDR_PQ_TO_HLG: return target ? TRANSFER_ARIB_STD_B67 : TRANSFER_SMPTE2084;
        case QLX_HDR_HLG_TO_PQ: return target ? TRANSFER_SMPTE2084 : TRANSFER_ARIB_STD_B67;
        case QLX_HDR_PQ_TO_SDR: return target ? TRANSFER_BT709 : TRANSFER_SMPTE2084;
        default: return target ? TRANSFER_SMPTE2084 : TRANSFER_BT709;
    }
}

struct Stage {
    qlx_frame_s src{}, tgt{};
    qlx_hdr_req_t req{};
    qlx_hdr_params_t rec{};
    qlx_hdr_lut_t* luts = nullptr;

    // BT.2020 on both sides; `meta` sets the source's light levels.
    explicit Stage(int32_t kind, void (*meta)(qlx_colorimetry_s*) = nullptr) {
        for (qlx_frame_s* f : {&src, &tgt}) {
            f->colorimetry.matrix_coefficients = MATRIX_BT2020_NCL;
            f->colorimetry.color_primaries = COLOR_PRIMARIES_BT2020;
            f->colorimetry.signal_range = FULL;
            f->colorimetry.transfer_characteristics = transfer_pair(kind, f == &tgt);
            qlx_set_standard_colorimetry(f);
        }
        if (meta) meta(&src.colorimetry);
        qlx_color_conv_t& c = req.conv;
        c.src_model = c.dst_model = QLX_MODEL_YUV;
        c.src_planes = c.dst_planes = 3;
        c.src_format = c.dst_format = QLX_FORMAT_W416;
        c.src_frame = &src;
        c.tgt_frame = &tgt;
        c.depth = 16;
        for (int i = 0; i < 4; ++i) {
            c.int_max[i] = c.in_max[i] = 65535;
        }
        req.kind = qlx_hdr_conversion_kind(src.colorimetry.transfer_characteristics,
                                           tgt.colorimetry.transfer_characteristics);
    }
    Stage(const Stage&) = delete;
    ~Stage() { qlx_hdr_lut_destroy(nullptr, nullptr, nullptr, &luts); }
    int32_t fill(const CExtAllocator& a = CExtAllocator()) {
        return qlx_hdr_fill_params(&rec, &req, &luts, &src.colorimetry, a);
    }
};

inline void max_cll_1000(qlx_colorimetry_s* c) {
    c->content_light_level_present = 1;
    c->max_content_light_level = 1000;
}

}  // namespace hdr_test
