#include "stages/chroma_filter.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "colorimetry/fixed_point.h"

namespace qlx {
namespace {

// Tap range of one design: every 8-bit tap fits a signed byte and the 8-bit
// kernels' sums stay inside signed 16-bit lanes; deep kernels sum in 32 bits.
inline int64_t tap_hi(int32_t deep) { return deep ? 16383 : 63; }
inline int64_t tap_lo(int32_t deep) { return deep ? -16384 : -64; }

// The shift of a phase whose only weight is 1 (5 at 8 bits, 13 above).
int32_t unit_shift(int32_t deep) { return qlx_find_fixed_shift(nullptr, 1.0, tap_hi(deep), tap_lo(deep)); }

// Rounding half away from zero in single precision, clamped to 16 bits.
int16_t quantise(float w, int32_t shift) {
    const float p = std::ldexp(1.0f, shift);
    float v = std::trunc(p * w + (w >= 0.0f ? 0.5f : -0.5f));
    if (!(v >= -32768.0f)) v = -32768.0f;  // NaN to the low end
    if (v > 32767.0f) v = 32767.0f;
    return int16_t(v);
}

void quantise_phase(int16_t* c, const float* w, int32_t taps, int32_t shift) {
    int32_t sum = 0;
    for (int32_t k = 0; k < taps; ++k) {
        c[k] = quantise(w[k], shift);
        sum += c[k];
    }
    qlx_repair_taps(c, sum, int32_t(1) << shift, taps, 0);
}

}  // namespace

int32_t qlx_normalize_phase_taps(int16_t* coefficients, float* weights, int32_t* shift, int32_t taps,
                                 int32_t phase, double x0, double step, qlx_weight_fn filter, int32_t deep) {
    if (taps < 1 || taps > QLX_CHROMA_MAX_TAPS) return 0;
    float q[QLX_CHROMA_MAX_TAPS];
    double xs[QLX_CHROMA_MAX_TAPS];
    const float z = float(filter(0.0));
    double x = x0;
    for (int32_t k = 0; k < taps; ++k) {
        xs[k] = x;
        q[k] = float(filter(std::fabs(x))) / z;
        x += step;
    }
    float sum = 0.0f;
    for (int32_t k = 0; k < taps; ++k) sum += q[k];
    bool ok = std::isfinite(sum) && sum != 0.0f;
    int32_t s = -1;
    if (ok) {
        float lo = z, hi = 0.0f;
        for (int32_t k = 0; k < taps; ++k) {
            q[k] = q[k] / sum;
            if (!std::isfinite(q[k])) ok = false;
            if (q[k] < lo) lo = q[k];
            if (q[k] > hi) hi = q[k];
        }
        const float m = std::fabs(lo) > hi ? lo : hi;
        if (ok) s = qlx_find_fixed_shift(nullptr, double(m), tap_hi(deep), tap_lo(deep));
    }
    const int32_t fallback = (!ok || s < 0 || s > 30) ? 1 : 0;
    if (fallback) {
        // Nearest tap: all weight on the tap closest to the sampling position
        // (the centre tap when no distance compares).
        int32_t best = -1;
        double best_abs = INFINITY;
        for (int32_t k = 0; k < taps; ++k)
            if (std::fabs(xs[k]) < best_abs) {
                best_abs = std::fabs(xs[k]);
                best = k;
            }
        if (best < 0) best = (taps - 1) / 2;
        for (int32_t k = 0; k < taps; ++k) q[k] = k == best ? 1.0f : 0.0f;
        s = unit_shift(deep);
    }
    *shift = s;
    if (weights) {
        std::memcpy(weights, q, sizeof(float) * size_t(taps));
    } else {
        quantise_phase(coefficients + phase * taps, q, taps, s);
    }
    return fallback;
}

void qlx_repair_taps(int16_t* coefficients, int32_t sum, int32_t target, int32_t taps, int32_t phase) {
    if (taps < 1 || taps > 64) return;
    int16_t* c = coefficients + phase * taps;
    bool taken[64] = {};
    int32_t prev_first = -1, prev_last = -1;
    int64_t d = int64_t(sum) - target;
    while (d != 0) {
        if (d & 1) {
            // The largest tap, ties to the lowest index; tap 0 is always a
            // candidate, the others while free.
            int32_t best = 0;
            for (int32_t k = 1; k < taps; ++k)
                if (!taken[k] && c[k] > c[best]) best = k;
            c[best] = int16_t(c[best] - 1);
            d -= 1;
            continue;
        }
        int32_t first = -1, last = -1;
        for (int32_t k = 0; k < taps; ++k)
            if (!taken[k] && c[k] != 0) {
                if (first < 0) first = k;
                last = k;
            }
        if (first >= 0) {
            taken[first] = taken[last] = true;
            prev_first = first;
            prev_last = last;
        } else if (prev_first >= 0) {
            first = prev_first;
            last = prev_last;
        } else {
            // Nothing free and no earlier pair (an all-zero phase): the
            // largest tap takes both steps.
            first = 0;
            for (int32_t k = 1; k < taps; ++k)
                if (c[k] > c[first]) first = k;
            last = first;
        }
        const int16_t delta = d < 0 ? 1 : -1;
        c[first] = int16_t(c[first] + delta);
        c[last] = int16_t(c[last] + delta);
        d += 2 * delta;
    }
}

void qlx_design_chroma_taps(int16_t* coefficients, int32_t* shift, int32_t ratio, int32_t taps, float phase_a,
                            float phase_b, int32_t upsampling, qlx_weight_fn filter, int32_t deep) {
    const bool valid = ratio >= 1 && ratio <= QLX_CHROMA_MAX_PHASES && taps >= 1 && taps <= QLX_CHROMA_MAX_TAPS;
    const int32_t count = valid ? (upsampling ? ratio * taps : taps) : 0;
    if (count > 0) std::memset(coefficients, 0, sizeof(int16_t) * size_t(count));
    *shift = 0;
    if (!valid) return;
    if (!filter) filter = qlx_filter_catmull_rom;

    // Taps at the centres of `taps` equal cells covering the support [-2, 2].
    const double support = 2.0;
    const double step = 2.0 * support / taps;
    auto pos = [&](int32_t k) { return -support + (k + 0.5) * step; };
    const float df = float(ratio) * phase_b - phase_a;
    const double d = double(df);

    if (!upsampling) {
        qlx_normalize_phase_taps(coefficients, nullptr, shift, taps, 0, pos(0) - (d + pos(1)), step, filter, deep);
        return;
    }
    float w[QLX_CHROMA_MAX_PHASES * QLX_CHROMA_MAX_TAPS];
    int32_t common = 16;
    bool normal = false, fallback = false;
    for (int32_t i = 0; i < ratio; ++i) {
        // The reference tap moves one cell down in the second half of the
        // phases, where the window has advanced by one input row.
        const int32_t m = taps == 3 ? 1 : (i < ratio / 2 ? taps / 2 : taps / 2 - 1);
        const double c = double(i) / ratio + pos(m);
        int32_t s = 0;
        if (qlx_normalize_phase_taps(nullptr, w + i * taps, &s, taps, i, pos(0) - (d + c), step, filter, deep)) {
            fallback = true;
        } else {
            normal = true;
            if (s < common) common = s;
        }
    }
    // A nearest-tap phase takes the design's shift rather than lowering it.
    if (!normal) common = unit_shift(deep);
    const int32_t single = deep ? 14 : 7;  // 2^shift must fit one tap
    if (fallback && common > single) common = single;
    for (int32_t i = 0; i < ratio; ++i) quantise_phase(coefficients + i * taps, w + i * taps, taps, common);
    *shift = common;
}

void qlx_default_chroma_phases(float* phase_a, float* phase_b, int32_t upsampling, int32_t ratio, int32_t taps) {
    if (taps != 3 && taps != 4) return;
    if (upsampling) {
        switch (ratio) {
        case 1: *phase_a = 0.0f; break;
        case 2: *phase_a = 0.25f; break;
        case 4: *phase_a = 0.375f; break;
        case 8: *phase_a = 0.4375f; break;
        default: return;
        }
        *phase_b = 0.0f;
        return;
    }
    switch (ratio) {
    case 1:
    case 2: *phase_a = 0.5f; *phase_b = 0.5f; break;
    case 4: *phase_a = 0.5f; *phase_b = 0.25f; break;
    default: break;
    }
}

void qlx_chroma_window_offsets(int32_t* offsets, int32_t taps, int32_t upsampling, int32_t ratio,
                               int32_t deinterlacing) {
    auto set = [&](std::initializer_list<int32_t> v) {
        int32_t i = 0;
        for (int32_t o : v) offsets[i++] = o;
    };
    if (deinterlacing) {
        if (taps == 3) set({-1, 0, 1});
        else if (taps == 4) set({-1, 0, 1, 2});
        return;
    }
    if (!upsampling) {
        if (taps == 4) {
            if (ratio == 4) set({0, 1, 2, 3});
            else set({-1, 0, 1, 2});
        }
        return;
    }
    if (ratio == 1) set({-1, 0, 1});
    else if (ratio == 2 || ratio == 4 || ratio == 8) set({-2, -1, 0, 1});
}

}  // namespace qlx
