/*
 * Converts rows of 16-bit R, G and B codes in place between PQ, HLG and SDR. qlx_hdr_build_kind
 * computes the tables of one kind and then sets the matching appliers. PQ <-> HLG needs the whole
 * pixel: codes become linear light, their weighted sum selects a gain, and the scaled light is
 * encoded again, either through tables or exactly in double precision. The SDR kinds send each
 * channel through a single table. The tables have the luminance range, weights and entry count
 * built in, so a change to one of these calls for a new build.
 */
#include "colorimetry/hdr_lut.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "colorimetry/hdr_kind.h"
#include "qlx.h"

namespace qlx {

namespace {

// SMPTE ST 2084.
constexpr double kM1 = 0.1593017578125;
constexpr double kM2 = 78.84375;
// c1 + c2 equals 1 + c3 (both 19.6875), so y = 1 encodes to exactly full scale.
constexpr double kC1 = 0.8359375;
constexpr double kC2 = 18.8515625;
constexpr double kC3 = 18.6875;
// The reciprocals of m2 and m1, used by the decoding direction; they must change together with
// those.
constexpr double kInvM2 = 0.012683313515655966;
constexpr double kInvM1 = 6.277394636015326;
// BT.2100 HLG.
constexpr double kHlgA = 0.17883277;
constexpr double kHlgB = 0.28466892;
constexpr double kHlgC = 0.55991073;

constexpr double kIndexMax = double(kHdrIndexMax);

// v to the nearest code of [0, top], halves away from zero; NaN gives 0.
uint16_t round_code(double v, double top) {
    // The negated comparison catches NaN along with zero and negative values. Both limits are
    // tested before the cast because converting an out-of-range double to uint16_t is undefined.
    if (!(v > 0.0)) return 0;
    if (v >= top) return uint16_t(top);
    return uint16_t(std::round(v));
}
// v toward zero, limited to [0, top]; NaN gives 0.
uint16_t trunc_code(double v, double top) {
    if (!(v > 0.0)) return 0;
    if (v >= top) return uint16_t(top);
    return uint16_t(v);
}

// min(x, 1) that turns an undefined x into 0.
double at_most_one(double x) {
    // Without this test NaN would fail the comparison below and come out as 1, full light in place
    // of none.
    if (std::isnan(x)) return 0.0;
    return x < 1.0 ? x : 1.0;
}

}  // namespace

// The result tells the caller whether anything changed, and so whether tables built from the range
// are out of date. max must lie above min, since the span is a divisor in the conversions.
bool qlx_hdr_set_luminance_range(qlx_hdr_luminance_range_t* r, double min, double max) {
    if (min == r->min && max == r->max) return false;
    r->min = min;
    r->max = max;
    r->span = max - min;
    // Below a display peak of about 334 cd/m2 the formula gives a gamma below
    // 1, which would make black pixels brighter than white ones.
    double gamma = 1.2 + 0.42 * std::log10(max / 1000.0);
    // A peak of 1000 gives 1.2 and 10000 gives 1.62, while 100 would give 0.78 and is raised to 1.
    // The negated test also replaces the NaN of a negative peak.
    if (!(gamma >= 1.0)) gamma = 1.0;
    r->system_gamma = gamma;
    return true;
}

double qlx_pq_encode(double y) {
    // A negative base with a fractional exponent would give NaN. Zero is let through and encodes
    // to about 7e-7, which rounds to code 0 at 16 bits.
    if (y < 0.0) return 0.0;
    const double p = std::pow(y, kM1);
    return std::pow((kC1 + kC2 * p) / (1.0 + kC3 * p), kM2);
}

double qlx_pq_to_luminance(const qlx_hdr_luminance_range_t* r, double e) {
    const double x = std::pow(e, kInvM2);
    // At or below c1 the base of the next power would be zero or negative, so these codes are
    // taken as the range's black.
    if (x <= kC1) return r->min;
    const double p = std::pow((x - kC1) / (kC2 - kC3 * x), kInvM1);
    // p * 10000 is absolute light. Capping its ratio to the span clips highlights: with a 1000
    // cd/m2 range, a code for 4000 decodes to 1000.
    return r->min + r->span * std::min(p * 10000.0 / r->span, 1.0);
}

double qlx_hlg_oetf(double e) {
    // At 1/12 this branch gives sqrt(0.25) = 0.5, the point where qlx_hlg_inverse_oetf switches,
    // so the two limits must stay paired.
    if (e <= 0.08333333333333333) return std::sqrt(3.0 * e);
    return kHlgA * std::log(12.0 * e - kHlgB) + kHlgC;
}

double qlx_hlg_inverse_oetf(double s) {
    if (s <= 0.5) return s * s / 3.0;
    return (std::exp((s - kHlgC) / kHlgA) + kHlgB) / 12.0;
}

// Turns display light f of one channel into scene light, using the luminance ys of the whole
// pixel. The exponent is zero or negative: for gamma 1.2 it is -1/6, so a pixel at half luminance
// is multiplied by about 1.12. Zero luminance would give an infinite factor, hence the guard.
double qlx_hdr_inverse_ootf(const qlx_hdr_luminance_range_t* r, double f, double ys) {
    const double g = r->system_gamma;
    const double y = (ys - r->min) / r->span;
    // A black pixel can come out a rounding step below the range's black
    // (the default weights sum to slightly less than 1): no light.
    const double e = y > 0.0 ? std::pow(y, (1.0 - g) / g) : 0.0;
    return at_most_one((f - r->min) / r->span * e);
}

// ---------------------------------------------------------------------------
// The object.
// ---------------------------------------------------------------------------

qlx_hdr_lut_t* qlx_hdr_lut_create(const CExtAllocator& allocator) {
    // Allocation failure is reported as null; the bad_alloc does not reach the caller.
    qlx_hdr_lut_t* t;
    try {
        t = allocator.New<qlx_hdr_lut_t>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    t->range = {0.0001, 1000.0, 999.9999, 1.2};
    qlx_hdr_set_luminance_range(&t->range, 0.0001, 1000.0);
    // Kind 0 with null appliers marks an object without tables; qlx_hdr_build_kind has to succeed
    // before there is anything to apply.
    t->kind = 0;
    t->apply_avx2 = t->apply_sse = t->apply_exact = nullptr;
    t->depth = 16;
    t->entries = 65536;
    t->kr = kHdrDefaultKr;
    t->kg = kHdrDefaultKg;
    t->kb = kHdrDefaultKb;
    return t;
}

// The callbacks must belong to the allocator that qlx_hdr_lut_create used, since they free the
// object itself. The tables are ordinary std::vector storage and do not go through them. Clearing
// *lut makes a second call harmless.
void qlx_hdr_lut_destroy(qlx_allocate_fn allocate, qlx_deallocate_fn deallocate, void* user_data,
                         qlx_hdr_lut_t** lut) {
    if (!lut) return;
    if (qlx_hdr_lut_t* t = *lut) {
        std::vector<uint16_t>().swap(t->sdr_to_pq);
        std::vector<uint16_t>().swap(t->pq_to_sdr);
        std::vector<uint16_t>().swap(t->encode);
        std::vector<float>().swap(t->gain);
        std::vector<float>().swap(t->linear);
        CExtAllocator(user_data, allocate, deallocate).Delete(t);
    }
    *lut = nullptr;
}

// The pointers lead into the vectors, so a rebuild or the destruction of the object invalidates
// the view.
qlx_hdr_table_view_t qlx_hdr_table_view(const qlx_hdr_lut_t* t) {
    return {t->linear.data(), t->gain.data(), t->encode.data()};
}

// ---------------------------------------------------------------------------
// Table builders.
// ---------------------------------------------------------------------------

void qlx_hdr_build_hlg_to_pq_tables(qlx_hdr_lut_t* t) {
    const uint32_t entries = t->entries;
    const double n = double(entries - 1);
    const double gamma = t->range.system_gamma;
    // Light per index step, about 0.00095 cd/m2 for the default range.
    const double delta = t->range.span / kIndexMax;
    t->linear.resize(size_t(entries) + 1);
    t->gain.resize(kHdrIndexTableSize);
    t->encode.resize(kHdrIndexTableSize);
    // Light is stored on the index scale, 0 to kIndexMax, so that the weighted sum of three
    // entries can serve as a gain index without further scaling.
    for (uint32_t i = 0; i < entries; ++i) t->linear[i] = float(qlx_hlg_inverse_oetf(i / n) * kIndexMax);
    for (uint32_t i = 0; i <= kHdrIndexMax; ++i) t->gain[i] = float(std::pow(i / 1048575.0, gamma - 1.0));
    for (uint32_t j = 0; j <= kHdrIndexMax; ++j) {
        // Entry 0 stands for 0.153 of a step. In the default range that is about 0.000146 cd/m2,
        // just above the black of 0.0001, where a plain 0 would make y negative.
        const double y = ((j == 0 ? 0.153 : double(j)) * delta - t->range.min) / 10000.0;
        // Truncation here, against rounding in the exact applier, means the two paths need not
        // agree to the last code.
        t->encode[j] = trunc_code(qlx_pq_encode(y) * n, n);
    }
}

void qlx_hdr_build_pq_to_hlg_tables(qlx_hdr_lut_t* t) {
    const uint32_t entries = t->entries;
    const double n = double(entries - 1);
    const double gamma = t->range.system_gamma;
    const double expo = (1.0 - gamma) / gamma;
    const double delta = t->range.span / kIndexMax;
    // The smallest weight bounds the gains; one index step is the least it
    // may count for (zero or negative custom weights would make C zero).
    const double w = std::min({t->kr, t->kg, t->kb});
    double a = std::floor(w * kIndexMax) / kIndexMax;
    if (!(a >= 1.0 / kIndexMax)) a = 1.0 / kIndexMax;
    // The largest gain a fully saturated pixel can need: a smallest weight of 0.06 at gamma 1.2
    // gives about 1.6. Gains are divided by c so that gain times light stays within the index
    // range, and the encode table multiplies by c again. Both loops must use the same c.
    const double c = std::pow(a, expo);
    t->linear.resize(size_t(entries) + 1);
    t->gain.resize(kHdrIndexTableSize);
    t->encode.resize(kHdrIndexTableSize);
    for (uint32_t i = 0; i < entries; ++i) t->linear[i] = float(qlx_pq_to_luminance(&t->range, i / n) / delta);
    // The exponent below is negative when gamma exceeds 1, so index 0 would be infinite. Zero
    // makes such a pixel black, as qlx_hdr_inverse_ootf does.
    t->gain[0] = float(0.0 / c);
    for (uint32_t i = 1; i <= kHdrIndexMax; ++i) t->gain[i] = float(std::pow(i / 1048575.0, expo) / c);
    for (uint32_t k = 0; k <= kHdrIndexMax; ++k)
        t->encode[k] = trunc_code(n * std::min(qlx_hlg_oetf(k * c / kIndexMax), 1.0), n);
}

void qlx_hdr_build_pq_to_sdr_table(qlx_hdr_lut_t* t) {
    const uint32_t entries = t->entries;
    const double n = double(entries - 1);
    qlx_hdr_luminance_range_t working{0.0001, 1000.0, 999.9999, 1.2};
    // Decoding uses a range up to 10000, not the source's own, so that it adds no clipping of its
    // own before the cap at 100 below.
    qlx_hdr_set_luminance_range(&working, 0.0001, 10000.0);

    const double e1 = qlx_pq_encode((t->range.min - 0.0001) / 10000.0);
    const double e2 = qlx_pq_encode((t->range.max - 0.0001) / 10000.0);
    const double g = e2 - e1;
    const double min_lum = (qlx_pq_encode((0.5 - 0.0001) / 10000.0) - e1) / g;
    const double max_lum = (qlx_pq_encode((100.0 - 0.0001) / 10000.0) - e1) / g;
    // The roll-off starts at ks. For the default range, 1000 encodes to about 0.752 and 100 to
    // about 0.508, so max_lum is about 0.676 and ks about 0.514.
    const double ks = 1.5 * max_lum - 0.5;

    t->pq_to_sdr.resize(entries);
    for (uint32_t i = 0; i < entries; ++i) {
        double a = (i / 65535.0 - e1) / g;
        // Codes above the source's peak stay at the peak (and those below its
        // black at black): outside [0, 1] the roll-off polynomial turns back.
        a = a > 0.0 ? (a < 1.0 ? a : 1.0) : 0.0;
        // A source peak of 100 gives max_lum = 1 and ks = 1, which would divide by zero. A darker
        // source puts ks above 1, which the clamped a cannot reach.
        if (a >= ks && ks != 1.0) {
            const double s = (a - ks) / (1.0 - ks);
            const double s2 = s * s, s3 = s2 * s;
            // A cubic that leaves (ks, ks) with slope 1 and arrives flat at (1, max_lum), so the
            // curve has no kink where the roll-off begins.
            a = (s3 - 2.0 * s2 + s) * (1.0 - ks) + (2.0 * s3 - 3.0 * s2 + 1.0) * ks + (3.0 * s2 - 2.0 * s3) * max_lum;
        }
        const double one_minus = 1.0 - a;
        // The black lift fades with the fourth power of 1 - a. At a = 0 the result is 0.5 cd/m2,
        // which becomes 0.0225 of full scale, so PQ black does not map to SDR code 0.
        const double e = (one_minus * one_minus * one_minus * one_minus * min_lum + a) * g + e1;
        const double l = qlx_pq_to_luminance(&working, e);
        const double gg = std::min(l, 100.0) / 100.0;
        const double v = gg < 0.0181 ? 4.5 * gg : 1.099 * std::pow(gg, 0.45) - 0.09899999999999998;
        t->pq_to_sdr[i] = round_code(v * n, 65535.0);
    }
}

void qlx_hdr_build_sdr_to_pq_table(qlx_hdr_lut_t* t) {
    const uint32_t entries = t->entries;
    const double n = double(entries - 1);
    constexpr double lw = 100.0, lb = 0.0, inv_gamma = 0.4166666666666667;
    const double b = std::pow(lb, inv_gamma) / (std::pow(lw, inv_gamma) - std::pow(lb, inv_gamma));
    const double k = lw / std::pow(1.0 + b, 2.6);
    // Makes the two branches meet at v = 0.35: the cubic times (0.35 + b)^-0.4 equals the 2.6
    // power there. With lb = 0, b is 0 and k is 100.
    const double knee = k * std::pow(0.35 + b, -0.3999999999999999);
    t->sdr_to_pq.resize(entries);
    for (uint32_t i = 0; i < entries; ++i) {
        const double v = i / 65535.0;
        const double l = v < 0.35 ? knee * (v + b) * (v + b) * (v + b) : k * std::pow(v + b, 2.6);
        // Light is doubled before encoding: SDR white has l = 100 and is encoded as 200 cd/m2, y =
        // 0.02.
        t->sdr_to_pq[i] = round_code(qlx_pq_encode(2.0 * l / 10000.0) * n, 65535.0);
    }
}

int32_t qlx_hdr_build_kind(qlx_hdr_lut_t* t, int32_t kind) {
    // Cleared before building, so that a failed allocation leaves no applier pointing at
    // half-built tables.
    t->kind = 0;
    t->apply_avx2 = t->apply_sse = t->apply_exact = nullptr;
    try {
        switch (kind) {
            case QLX_HDR_PQ_TO_HLG: qlx_hdr_build_pq_to_hlg_tables(t); break;
            case QLX_HDR_HLG_TO_PQ: qlx_hdr_build_hlg_to_pq_tables(t); break;
            case QLX_HDR_PQ_TO_SDR: qlx_hdr_build_pq_to_sdr_table(t); break;
            case QLX_HDR_SDR_TO_PQ: qlx_hdr_build_sdr_to_pq_table(t); break;
            // Kinds that need no tables, the unsupported one included, succeed with null appliers,
            // so callers have to test for those before applying.
            default: return QLX_STATUS_OK;
        }
    } catch (const std::bad_alloc&) {
        return QLX_STATUS_OUT_OF_MEMORY;
    }
    switch (kind) {
        case QLX_HDR_PQ_TO_HLG:
        case QLX_HDR_HLG_TO_PQ:
            // One table applier serves both directions because the direction lies in the table
            // contents; the exact forms differ in their formulas.
            t->apply_avx2 = avx2::qlx_hdr_apply_tables_avx2;
            t->apply_sse = sse::qlx_hdr_apply_tables_sse;
            t->apply_exact = kind == QLX_HDR_PQ_TO_HLG ? qlx_hdr_apply_pq_to_hlg_exact : qlx_hdr_apply_hlg_to_pq_exact;
            break;
        // A plain lookup is already exact, so the three pointers share one function.
        case QLX_HDR_PQ_TO_SDR: t->apply_avx2 = t->apply_sse = t->apply_exact = qlx_hdr_apply_pq_to_sdr_lut; break;
        default: t->apply_avx2 = t->apply_sse = t->apply_exact = qlx_hdr_apply_sdr_to_pq_lut; break;
    }
    t->kind = kind;
    return QLX_STATUS_OK;
}

// ---------------------------------------------------------------------------
// Appliers.
// ---------------------------------------------------------------------------

void qlx_hdr_apply_pq_to_hlg_exact(const qlx_hdr_lut_t* t, uint16_t* const* rows, int32_t n) {
    const double top = double(t->entries - 1);
    for (int32_t i = 0; i < n; ++i) {
        double f[3];
        // The three channels are decoded before one is overwritten, since the luminance needs them
        // all.
        for (int c = 0; c < 3; ++c) f[c] = qlx_pq_to_luminance(&t->range, rows[c][i] / top);
        const double ys = t->kr * f[0] + t->kg * f[1] + t->kb * f[2];
        for (int c = 0; c < 3; ++c)
            rows[c][i] = round_code(qlx_hlg_oetf(qlx_hdr_inverse_ootf(&t->range, f[c], ys)) * top, top);
    }
}

void qlx_hdr_hlg_to_pq_pixel(const qlx_hdr_lut_t* t, uint16_t* r, uint16_t* g, uint16_t* b) {
    const double top = double(t->entries - 1);
    uint16_t* px[3] = {r, g, b};
    double e[3];
    for (int c = 0; c < 3; ++c) e[c] = qlx_hlg_inverse_oetf(*px[c] / top);
    const double ys = t->kr * e[0] + t->kg * e[1] + t->kb * e[2];
    // Negative light (custom weights) has no real power: black.
    const double scale = ys >= 0.0 ? std::pow(ys, t->range.system_gamma - 1.0) : 0.0;
    const double lo = t->range.min, span = t->range.span;
    for (int c = 0; c < 3; ++c) {
        const double f = at_most_one(e[c] * scale);
        *px[c] = round_code(qlx_pq_encode(((lo + span * f) - lo) / 10000.0) * top, top);
    }
}

void qlx_hdr_apply_hlg_to_pq_exact(const qlx_hdr_lut_t* t, uint16_t* const* rows, int32_t n) {
    for (int32_t i = 0; i < n; ++i) qlx_hdr_hlg_to_pq_pixel(t, &rows[0][i], &rows[1][i], &rows[2][i]);
}

namespace {

// A 20-bit table index of a single-precision value: rounded to nearest even
// and limited to [0, 0xFFFFF] in float, NaN going to 0.
uint32_t index_of(float v) {
    // Halves go to even (2.5 becomes 2) under the default rounding mode, which nearbyint follows.
    v = std::nearbyint(v);
    if (!(v > 0.0f)) return 0;
    if (v > float(kHdrIndexMax)) return kHdrIndexMax;
    return uint32_t(v);
}

// The two variants differ in how y is rounded, which can select a neighbouring gain entry.
template <bool Fma>
void apply_tables(const qlx_hdr_lut_t* t, uint16_t* const* rows, int32_t n) {
    const float kr = float(t->kr), kg = float(t->kg), kb = float(t->kb);
    const float* linear = t->linear.data();
    const float* gain = t->gain.data();
    const uint16_t* encode = t->encode.data();
    for (int32_t i = 0; i < n; ++i) {
        // Codes index the table unchecked, so they must be below t->entries.
        const float l[3] = {linear[rows[0][i]], linear[rows[1][i]], linear[rows[2][i]]};
        const float y = Fma ? std::fma(l[2], kb, std::fma(l[1], kg, l[0] * kr)) : (kr * l[0] + kg * l[1]) + kb * l[2];
        const float g = gain[index_of(y)];
        for (int c = 0; c < 3; ++c) rows[c][i] = encode[index_of(g * l[c])];
    }
}

// The table is a template argument, so one loop serves both SDR directions. Channels are
// independent here, which allows going through one row after another.
template <const std::vector<uint16_t> qlx_hdr_lut_t::*Table>
void apply_lookup(const qlx_hdr_lut_t* t, uint16_t* const* rows, int32_t n) {
    const uint16_t* table = (t->*Table).data();
    for (int c = 0; c < 3; ++c)
        for (int32_t i = 0; i < n; ++i) rows[c][i] = table[rows[c][i]];
}

}  // namespace

void qlx_hdr_apply_tables_c(const qlx_hdr_lut_t* t, uint16_t* const* rows, int32_t n) {
    apply_tables<false>(t, rows, n);
}
void qlx_hdr_apply_tables_fma_c(const qlx_hdr_lut_t* t, uint16_t* const* rows, int32_t n) {
    apply_tables<true>(t, rows, n);
}

void qlx_hdr_apply_pq_to_sdr_lut(const qlx_hdr_lut_t* t, uint16_t* const* rows, int32_t n) {
    apply_lookup<&qlx_hdr_lut_t::pq_to_sdr>(t, rows, n);
}
void qlx_hdr_apply_sdr_to_pq_lut(const qlx_hdr_lut_t* t, uint16_t* const* rows, int32_t n) {
    apply_lookup<&qlx_hdr_lut_t::sdr_to_pq>(t, rows, n);
}

}  // namespace qlx
