// Colorimetry records: code tables, display names, the check of one record
// and of a destination/source pair.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "colorimetry/checks.h"
#include "colorimetry/fixed_point.h"
#include "colorimetry/hdr_kind.h"

namespace qlx {

namespace {

// Placeholder meaning "take it from the other record"; qlx_resolve_automatic replaces it.
constexpr int32_t kAuto = -1;
// The values belonging to this code travel in the record's own fields, so copying the code alone
// is not enough.
constexpr int32_t kCustom = 256;

// The two names shared by all three tables. NULL tells the caller to look in its own table.
const char* common_name(int32_t code) {
    if (code == kAuto) return "Automatic";
    if (code == kCustom) return "Custom";
    return nullptr;
}

}  // namespace

// Valid means that the code is known, not that it can be converted. 0, 3 and the gap from 13 to 21
// are refused.
bool qlx_primaries_valid(int32_t c) {
    return c == kAuto || c == 1 || c == 2 || (c >= 4 && c <= 12) || c == 22 || c == kCustom;
}
bool qlx_transfer_valid(int32_t c) { return c == kAuto || c == 1 || c == 2 || (c >= 4 && c <= 18) || c == kCustom; }
// Unlike the other two lists, this one accepts 0, the identity matrix.
bool qlx_matrix_valid(int32_t c) { return c == kAuto || c == 0 || c == 1 || c == 2 || (c >= 4 && c <= 14) || c == kCustom; }

// Both codes pass qlx_primaries_valid, so a record holding them survives the record check and has
// to be tested here separately.
bool qlx_primaries_unsupported(int32_t c) { return c == 2 || c == 10; }
// Of the valid codes this leaves 1, 4 to 7, 9 and 10, plus automatic and custom. An invalid code
// such as 3 also yields false, so validity has to be tested on its own.
bool qlx_matrix_unsupported(int32_t c) {
    return c == 0 || c == 2 || c == 8 || c == 11 || c == 12 || c == 13 || c == 14;
}
// Of the valid codes, 1, 6, 14, 15, 16 and 18 remain, plus automatic and custom. As with the
// matrix, false does not prove that a code is valid.
bool qlx_transfer_unsupported(int32_t c) {
    switch (c) {
    case 2: case 4: case 5: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 17: return true;
    default: return false;
    }
}

// Never returns NULL, so the messages can print the name of an invalid code directly.
const char* qlx_primaries_name(int32_t c) {
    if (const char* n = common_name(c)) return n;
    switch (c) {
    case 1: return "Rec. ITU-R BT.709";
    case 2: return "Unspecified";
    case 4: return "Rec. ITU-R BT.470 System M";
    case 5: return "Rec. ITU-R BT.470 System B, G, also used for ITU-R BT.601-7 625";
    case 6: return "SMPTE 170M, also used in Rec. ITU-R BT.601-7 525";
    case 7: return "SMPTE 240M";
    case 8: return "Generic film";
    case 9: return "Rec. ITU-R BT.2020";
    case 10: return "SMPTE ST 428-1";
    case 11: return "SMPTE RP 431-2";
    case 12: return "SMPTE EG 432-1";
    case 22: return "EBU Tech. 3213-E";
    default: return "Unknown";
    }
}

const char* qlx_matrix_name(int32_t c) {
    if (const char* n = common_name(c)) return n;
    switch (c) {
    case 0: return "ITU-T H.273 (identity)";
    case 1: return "Rec. ITU-R BT.709";
    case 2: return "Unspecified";
    case 4: return "ITU-T H.273 (FCC)";
    case 5: return "Rec. ITU-R BT.470 System B, G, also used for Rec. ITU-R BT.601-7 625";
    case 6: return "Rec. ITU-R BT.601 (525)";
    case 7: return "SMPTE 240M";
    case 8: return "ITU-T H.273 (YCgCo)";
    case 9: return "ITU-R BT.2020 Non-constant luminance";
    case 10: return "ITU-R BT.2020 Constant luminance";
    case 11: return "SMPTE ST 2085 (Y'D'zD'x)";
    case 12: return "Rec. ITU-T H.273 (Chromaticity-derived non-constant luminance system)";
    case 13: return "Rec. ITU-T H.273 (Chromaticity-derived constant luminance system)";
    case 14: return "Rec. ITU-R BT.2100 (ICtCp)";
    default: return "Unknown";
    }
}

// Some codes share a text, such as 9 with 10 and 14 with 15, so a name alone does not identify the
// code. The messages print the number beside it.
const char* qlx_transfer_name(int32_t c) {
    if (const char* n = common_name(c)) return n;
    switch (c) {
    case 1: return "Rec. ITU-R BT.709";
    case 2: return "Unspecified";
    case 4: return "Rec. ITU-R BT.470 System M";
    case 5: return "Rec. ITU-R BT.470 System B, G";
    case 6: return "Rec. ITU-R BT.601";
    case 7: return "SMPTE 240M";
    case 8: return "Linear";
    case 9: return "Logarithmic";
    case 10: return "Logarithmic";
    case 11: return "IEC 61966-2-4";
    case 12: return "Rec. ITU-R BT.1361";
    case 13: return "IEC 61966-2-1";
    case 14: return "Rec. ITU-R BT.2020";
    case 15: return "Rec. ITU-R BT.2020";
    case 16: return "Rec. ITU-R BT.2100 (PQ)";
    case 17: return "SMPTE ST 428-1";
    case 18: return "Rec. ITU-R BT.2100 (HLG)";
    default: return "Unknown";
    }
}

// Returns the text by value, so one message can hold many formatted numbers without them sharing a
// buffer.
qlx_fixed3_text qlx_format_fixed3(float x) {
    qlx_fixed3_text t;
    std::memset(&t, 0, sizeof t);
    if (std::isnan(x)) {
        std::snprintf(t.text, sizeof t.text, "nan");
        return t;
    }
    // Both infinities print as "inf", without a sign.
    if (std::isinf(x)) {
        std::snprintf(t.text, sizeof t.text, "inf");
        return t;
    }
    // The sign is taken before rounding, so -0.0001 prints as "-0.000", while negative zero prints
    // without a sign.
    const char* sign = x < 0.0f ? "-" : "";
    const double m = std::fabs(double(x));
    // This branch also keeps the integer conversion below in range: a float near 3e38 times 1000
    // would not fit in 64 bits.
    if (m >= 8388608.0) {
        // From 2^23 on every float is a whole number: no fraction to round.
        std::snprintf(t.text, sizeof t.text, "%s%.0f.000", sign, m);
        return t;
    }
    // m has at most 24 significant bits, so m * 1000 is exact in a double and
    // round() rounds exact halves away from zero.
    const uint64_t r = uint64_t(std::round(m * 1000.0));
    // Whole part and thousandths are printed as integers, the latter padded to three digits.
    // 2.0625 gives 2062.5, rounded to 2063, and prints as "2.063".
    std::snprintf(t.text, sizeof t.text, "%s%llu.%03llu", sign, (unsigned long long)(r / 1000),
                  (unsigned long long)(r % 1000));
    return t;
}

// ---- mastering display ----------------------------------------------------

int32_t qlx_check_mastering_display(const qlx_msg_ctx_t* ctx, qlx_mastering_display_s* md, bool adjust,
                                    const char* w) {
    // Coordinates are checked first, then each luminance, then the order of the two luminances.
    // Without `adjust` the first fault returns before anything in the record has been changed.
    // With it, each bad value is replaced alone and the check goes on.
    constexpr uint32_t kMaxCoord = 50000;
    constexpr int64_t kMaxLum = 100000000;
    int32_t result = QLX_STATUS_OK;
    // Array index 0 is green, 1 blue and 2 red. The replacement tables below follow the same
    // order.
    static const char* const colour[3] = {"green", "blue", "red"};
    static const uint32_t repl_x[3] = {8500, 6550, 35400};
    static const uint32_t repl_y[3] = {39850, 2300, 14600};
    for (int i = 0; i < 3; ++i) {
        for (int axis = 0; axis < 2; ++axis) {
            // The reference lets the replacement further down write straight into the record. The
            // value is unsigned, so only the upper limit needs a test; a huge one may show as
            // negative in the message.
            uint32_t& v = axis == 0 ? md->display_primaries_x[i] : md->display_primaries_y[i];
            const char* an = axis == 0 ? "X" : "Y";
            if (v <= kMaxCoord) continue;
            QLX_ERROR(ctx,
                      "The %s mastering display primaries's %s color's %s coordinate is out of range: %i. "
                      "Valid range: [%d, %d].",
                      w, colour[i], an, int32_t(v), 0, int32_t(kMaxCoord));
            if (!adjust) return QLX_STATUS_INVALID_ARGUMENT;
            // Only the coordinate that is out of range is replaced; its partner on the other axis
            // stays as given.
            const uint32_t nv = axis == 0 ? repl_x[i] : repl_y[i];
            QLX_WARNING(ctx, "The %s mastering display primaries's %s color's %s coordinate was adjusted from %i to %i.",
                        w, colour[i], an, int32_t(v), int32_t(nv));
            v = nv;
            result = QLX_STATUS_ADJUSTED;
        }
    }
    for (int axis = 0; axis < 2; ++axis) {
        uint32_t& v = axis == 0 ? md->white_point_x : md->white_point_y;
        const char* an = axis == 0 ? "X" : "Y";
        if (v <= kMaxCoord) continue;
        QLX_ERROR(ctx,
                  "The %s mastering display metadata's white point's %s coordinate is out of range: %i. "
                  "Valid range: [%d, %d].",
                  w, an, int32_t(v), 0, int32_t(kMaxCoord));
        if (!adjust) return QLX_STATUS_INVALID_ARGUMENT;
        const uint32_t nv = axis == 0 ? 15635u : 16450u;
        QLX_WARNING(ctx, "The %s mastering display metadata's white point's %s coordinate was adjusted from %d to %d.",
                    w, an, int32_t(v), int32_t(nv));
        v = nv;
        result = QLX_STATUS_ADJUSTED;
    }
    for (int k = 0; k < 2; ++k) {
        // Read and written by member: the 64-bit fields are only 4-byte aligned.
        const int64_t v = k == 0 ? md->min_luminance : md->max_luminance;
        const char* word = k == 0 ? "minimum" : "maximum";
        // One unsigned comparison catches both ends, because a negative value turns into a very
        // large one.
        if (uint64_t(v) <= uint64_t(kMaxLum)) continue;
        QLX_ERROR(ctx,
                  "The %s nominal %s mastering display luminance is out of range: %lli. Valid range: [%d, %d].", w,
                  word, (long long)v, 0, int32_t(kMaxLum));
        if (!adjust) return QLX_STATUS_INVALID_ARGUMENT;
        // Clamps to the nearer end: -5 becomes 0 and 200000000 becomes 100000000.
        const int64_t nv = v < 0 ? 0 : kMaxLum;
        QLX_WARNING(ctx, "The %s nominal %s mastering display luminance was adjusted from %lli to %lli.", w, word,
                    (long long)v, (long long)nv);
        if (k == 0) md->min_luminance = nv;
        else md->max_luminance = nv;
        result = QLX_STATUS_ADJUSTED;
    }
    // Runs after the range checks, so it compares values that have already been clamped. Equal
    // values are accepted.
    if (md->min_luminance > md->max_luminance) {
        QLX_ERROR(ctx,
                  "The %s nominal minimum mastering display luminance (%lli) is greater than the nominal maximum "
                  "mastering display luminance (%lli).",
                  w, (long long)md->min_luminance, (long long)md->max_luminance);
        if (!adjust) return QLX_STATUS_INVALID_ARGUMENT;
        const int64_t old_min = md->min_luminance, old_max = md->max_luminance;
        md->min_luminance = 0;
        // Lowering the minimum to 0 is enough unless the maximum is 0 as well, which would leave
        // an empty range. So [500, 200] becomes [0, 200], and [500, 0] becomes [0, 65535].
        if (md->max_luminance == 0) md->max_luminance = 65535;
        QLX_WARNING(ctx,
                    "The nominal luminance range of the %s mastering display metadata was adjusted from [%lli, %lli] "
                    "to [%lli, %lli].",
                    w, (long long)old_min, (long long)old_max, 0LL, (long long)md->max_luminance);
        return QLX_STATUS_ADJUSTED;
    }
    return result;
}

// ---- one record -----------------------------------------------------------

namespace {

// Custom chromaticities: finite coordinates, non-zero y and a finite,
// invertible RGB to XYZ matrix.  0 when valid, else the rule broken (1, 2).
int custom_primaries_fault(const qlx_colorimetry_s* r) {
    const float v[8] = {r->red_x, r->red_y, r->green_x, r->green_y, r->blue_x, r->blue_y, r->white_x, r->white_y};
    // Odd indexes are the y coordinates. They must not be zero because going from chromaticities
    // to XYZ divides by y.
    for (int i = 0; i < 8; ++i)
        if (!std::isfinite(v[i]) || ((i & 1) && v[i] == 0.0f)) return 1;
    float m[9];
    qlx_primaries_matrix(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], m);
    // Finite coordinates can still overflow, for example when a y is tiny, so the finished matrix
    // is tested too.
    for (float e : m)
        if (!std::isfinite(e)) return 2;
    const float det = qlx_determinant(m, 3);
    // Primaries lying on one line give a matrix without an inverse. The comparison is exact, so a
    // nearly singular matrix still passes.
    if (!std::isfinite(det) || det == 0.0f) return 2;
    return 0;
}

void report_custom_primaries(const qlx_msg_ctx_t* ctx, const qlx_colorimetry_s* r, const char* w, int fault) {
    // The texts are named locals because the c_str() pointers must stay valid until the message
    // has been written.
    const qlx_fixed3_text rx = qlx_format_fixed3(r->red_x), ry = qlx_format_fixed3(r->red_y),
                          gx = qlx_format_fixed3(r->green_x), gy = qlx_format_fixed3(r->green_y),
                          bx = qlx_format_fixed3(r->blue_x), by = qlx_format_fixed3(r->blue_y),
                          wx = qlx_format_fixed3(r->white_x), wy = qlx_format_fixed3(r->white_y);
    // Both messages list all eight coordinates; only the closing sentence differs, according to
    // the rule broken.
    if (fault == 1) {
        QLX_ERROR(ctx,
                  "The %s custom color primaries are invalid: Rx = %s, Ry = %s, Gx = %s, Gy = %s, Bx = %s, By = %s, "
                  "Wx = %s, Wy = %s. Every coordinate must be finite and every y coordinate non-zero.",
                  w, rx.c_str(), ry.c_str(), gx.c_str(), gy.c_str(), bx.c_str(), by.c_str(), wx.c_str(), wy.c_str());
    } else {
        QLX_ERROR(ctx,
                  "The %s custom color primaries are invalid: Rx = %s, Ry = %s, Gx = %s, Gy = %s, Bx = %s, By = %s, "
                  "Wx = %s, Wy = %s. Their primaries matrix must be finite and invertible.",
                  w, rx.c_str(), ry.c_str(), gx.c_str(), gy.c_str(), bx.c_str(), by.c_str(), wx.c_str(), wy.c_str());
    }
}

// The name function comes in as a parameter, so primaries, matrix and transfer codes share one
// wording.
void report_invalid_code(const qlx_msg_ctx_t* ctx, const char* w, const char* what, const char* (*name_of)(int32_t),
                         int32_t code) {
    QLX_ERROR(ctx, "The %s %s '%s' (%d) is invalid.", w, what, name_of(code), code);
}

void report_set_automatic(const qlx_msg_ctx_t* ctx, const char* w, const char* what, const char* (*name_of)(int32_t),
                          int32_t code) {
    // Call this before the field is overwritten or pass the saved code, since the message needs
    // the old value.
    QLX_WARNING(ctx, "The %s %s value was adjusted from '%s' (%d) to '%s' (%d).", w, what, name_of(code), code,
                name_of(kAuto), kAuto);
}

}  // namespace

// Goes through the record field by field. Without `adjust` the first fault ends it. With it, a bad
// code becomes automatic, the walk continues and the final status says that something changed. The
// automatic code is only a placeholder here; the pair check later fills it from the other record
// or with 1.
int32_t qlx_check_colorimetry_side(const qlx_msg_ctx_t* ctx, qlx_colorimetry_s* r, bool adjust, bool no_hdr,
                                   const char* w) {
    int32_t result = QLX_STATUS_OK;

    const int32_t p = r->color_primaries;
    if (!qlx_primaries_valid(p)) {
        report_invalid_code(ctx, w, "color primaries", qlx_primaries_name, p);
        if (!adjust) return QLX_STATUS_INVALID_ARGUMENT;
        report_set_automatic(ctx, w, "color primaries", qlx_primaries_name, p);
        r->color_primaries = kAuto;
        result = QLX_STATUS_ADJUSTED;
    } else if (p == kCustom) {
        // The coordinates are examined only for the custom code; for any other code they may hold
        // anything.
        if (const int fault = custom_primaries_fault(r)) {
            report_custom_primaries(ctx, r, w, fault);
            if (!adjust) return QLX_STATUS_INVALID_ARGUMENT;
            report_set_automatic(ctx, w, "color primaries", qlx_primaries_name, p);
            // The faulty coordinates stay in the record but no longer count, because the code is
            // not custom any more.
            r->color_primaries = kAuto;
            result = QLX_STATUS_ADJUSTED;
        }
    }

    const int32_t m = r->matrix_coefficients;
    if (!qlx_matrix_valid(m)) {
        report_invalid_code(ctx, w, "matrix coefficients", qlx_matrix_name, m);
        if (!adjust) return QLX_STATUS_INVALID_ARGUMENT;
        report_set_automatic(ctx, w, "matrix coefficients", qlx_matrix_name, m);
        r->matrix_coefficients = kAuto;
        result = QLX_STATUS_ADJUSTED;
    } else if (m == kCustom) {
        const float kr = r->kyr, kb = r->kyb;
        // Written as positive comparisons so that NaN fails: every comparison with it is false,
        // and the record is reported as out of range.
        const bool in_range = (0.0f <= kr && kr <= 1.0f) && (0.0f <= kb && kb <= 1.0f);
        // Kg = 1 - Kr - Kb as the matrix builders compute it; at 0 the matrix
        // is singular.
        const bool below_one = in_range && (1.0f - kr) - kb > 0.0f;
        if (!below_one) {
            const qlx_fixed3_text tr = qlx_format_fixed3(kr), tb = qlx_format_fixed3(kb);
            // Picks the message for the rule that failed: a single value out of range, or a sum
            // that is too large.
            if (!in_range) {
                QLX_ERROR(ctx,
                          "The %s custom matrix coefficients are invalid: Kyr = %s, Kyb = %s. Valid range for both "
                          "values: [0.0, 1.0].",
                          w, tr.c_str(), tb.c_str());
            } else {
                QLX_ERROR(ctx,
                          "The %s custom matrix coefficients are invalid: Kyr = %s, Kyb = %s. Kyr + Kyb must be less "
                          "than 1.0.",
                          w, tr.c_str(), tb.c_str());
            }
            if (!adjust) return QLX_STATUS_INVALID_ARGUMENT;
            report_set_automatic(ctx, w, "matrix coefficients", qlx_matrix_name, m);
            r->matrix_coefficients = kAuto;
            result = QLX_STATUS_ADJUSTED;
        }
    }

    const int32_t t = r->transfer_characteristics;
    // The custom code passes here with no further test, unlike custom primaries and matrix.
    if (!qlx_transfer_valid(t)) {
        report_invalid_code(ctx, w, "transfer characteristics", qlx_transfer_name, t);
        if (!adjust) return QLX_STATUS_INVALID_ARGUMENT;
        report_set_automatic(ctx, w, "transfer characteristics", qlx_transfer_name, t);
        r->transfer_characteristics = kAuto;
        result = QLX_STATUS_ADJUSTED;
    }

    // The light levels are skipped when the pair needs no HDR conversion, so unusual values in an
    // unused field do not reject the record.
    if (r->content_light_level_present != 0 && !no_hdr) {
        constexpr uint32_t kMaxLevel = 10000;
        // Read and written by value: the record is only 2-byte aligned.
        auto level = [&](uint32_t value, const char* what, bool& replaced) {
            // Cleared on entry so that the outcome of the first level cannot leak into the second.
            // The return value says only whether the check may go on; `replaced` tells the caller
            // to store the limit itself.
            replaced = false;
            if (value <= kMaxLevel) return true;
            QLX_ERROR(ctx, "The %s %s is out of range: %i. Valid range: [%i, %i].", w, what, int32_t(value), 0,
                      int32_t(kMaxLevel));
            if (!adjust) return false;
            QLX_WARNING(ctx, "The %s %s was adjusted from %i to %i.", w, what, int32_t(value), int32_t(kMaxLevel));
            replaced = true;
            result = QLX_STATUS_ADJUSTED;
            return true;
        };
        bool replaced = false;
        if (!level(r->max_content_light_level, "maximum content light level", replaced))
            return QLX_STATUS_INVALID_ARGUMENT;
        if (replaced) r->max_content_light_level = kMaxLevel;
        if (!level(r->max_pic_average_light_level, "maximum picture-average light level", replaced))
            return QLX_STATUS_INVALID_ARGUMENT;
        if (replaced) r->max_pic_average_light_level = kMaxLevel;
    }

    // Tested whenever it is present, even when the light levels above were skipped.
    if (r->display_metadata_present != 0) {
        // The record is only 2-byte aligned: work on an aligned copy.
        char* at = reinterpret_cast<char*>(r) + offsetof(qlx_colorimetry_s, mastering_display);
        qlx_mastering_display_s md;
        std::memcpy(&md, at, sizeof md);
        const int32_t s = qlx_check_mastering_display(ctx, &md, adjust, w);
        // Copied back before the status is examined, so that adjustments reach the record. On a
        // failure the copy is still unchanged, as failures occur only without `adjust`.
        std::memcpy(at, &md, sizeof md);
        if (qlx_check_fails(s, result)) return result;
    }

    const int32_t range = r->signal_range;
    // The unsigned cast makes negative codes large, leaving 0 to 3 as the accepted values. There
    // is no replacement for a bad range: it fails even when adjusting is allowed.
    if (uint32_t(range) > 3u) {
        QLX_ERROR(ctx, "The signal range '%s' (%d) is invalid.", "Unknown", range);
        return QLX_STATUS_INVALID_ARGUMENT;
    }
    return result;
}

// ---- a pair of records ----------------------------------------------------

namespace {

// Signal range, light levels and mastering display are not compared. A match can let the pair
// check return early, before resolving anything, so codes that are automatic on both sides then
// stay automatic.
bool same_colorimetry(const qlx_colorimetry_s* d, const qlx_colorimetry_s* s) {
    if (d->color_primaries != s->color_primaries || d->transfer_characteristics != s->transfer_characteristics ||
        d->matrix_coefficients != s->matrix_coefficients)
        return false;
    // Coordinates matter only under the custom code. Comparison is exact, and a NaN makes the
    // records differ, which sends them on to the full check.
    if (d->color_primaries == kCustom &&
        !(d->red_x == s->red_x && d->red_y == s->red_y && d->green_x == s->green_x && d->green_y == s->green_y &&
          d->blue_x == s->blue_x && d->blue_y == s->blue_y && d->white_x == s->white_x && d->white_y == s->white_y))
        return false;
    if (d->matrix_coefficients == kCustom && !(d->kyr == s->kyr && d->kyb == s->kyb)) return false;
    return true;
}

}  // namespace

int32_t qlx_check_colorimetry_pair(const qlx_msg_ctx_t* ctx, qlx_colorimetry_s* d, qlx_colorimetry_s* s,
                                   uint32_t flags, bool conversion_needed) {
    // Either record may be NULL. The one present is then checked alone, and its automatic codes
    // are left unresolved, as there is no partner to take values from.
    const bool adjust = (flags & CHECK_FLAG_ADJUST) != 0;
    const bool both = d && s;
    if (both) {
        const int32_t sr = s->signal_range, dr = d->signal_range;
        // Tested in both directions, before anything else. No adjustment is offered, so the
        // conflict fails regardless of the flags.
        if ((sr == SHORT_NON_CLIPPED && dr != AUTO && dr != SHORT_NON_CLIPPED) ||
            (dr == SHORT_NON_CLIPPED && sr != AUTO && sr != SHORT_NON_CLIPPED)) {
            QLX_ERROR(ctx,
                      "When one of the signal ranges (src or dst) is equal to SHORT_NON_CLIPPED, the other one must "
                      "be SHORT_NON_CLIPPED or AUTO.");
            return QLX_STATUS_INVALID_ARGUMENT;
        }
        // Identical colorimetry needs no examination, as long as neither
        // signal range is invalid (an invalid range is never accepted).
        if (!conversion_needed && uint32_t(sr) <= 3u && uint32_t(dr) <= 3u && same_colorimetry(d, s))
            return QLX_STATUS_OK;
    }
    // Uses the transfer codes as they came in, before the checks can turn a bad one into
    // automatic. With a single record this is false, so its light levels are checked.
    const bool no_hdr = both && qlx_hdr_conversion_kind(s->transfer_characteristics, d->transfer_characteristics) ==
                                    QLX_HDR_NONE;
    int32_t result = QLX_STATUS_OK;
    // The source goes first; if it fails, the destination is not examined at all.
    if (s && qlx_check_fails(qlx_check_colorimetry_side(ctx, s, adjust, no_hdr, "source"), result)) return result;
    if (d && qlx_check_fails(qlx_check_colorimetry_side(ctx, d, adjust, no_hdr, "destination"), result))
        return result;
    if (both) {
        // Must follow the checks, which may have set codes to automatic. The first call fills gaps
        // in the destination, the second those in the source. With destination primaries automatic
        // and source 9, the destination gets 9; with source matrix automatic and destination 1,
        // the source gets 1. No automatic code is left afterwards.
        qlx_resolve_automatic(d, s);
        qlx_resolve_automatic(s, d);
    }
    return result;
}

// All eight coordinates move together, since a mixture of two sets would describe a different
// colour space from either.
void qlx_copy_custom_primaries(qlx_colorimetry_s* to, const qlx_colorimetry_s* from) {
    to->red_x = from->red_x;
    to->red_y = from->red_y;
    to->green_x = from->green_x;
    to->green_y = from->green_y;
    to->blue_x = from->blue_x;
    to->blue_y = from->blue_y;
    to->white_x = from->white_x;
    to->white_y = from->white_y;
}

void qlx_copy_custom_matrix(qlx_colorimetry_s* to, const qlx_colorimetry_s* from) {
    to->kyr = from->kyr;
    to->kyb = from->kyb;
}

// Handles each of the three codes on its own, so one record may take its primaries from the other
// while keeping its own matrix. It fills `self`, and changes `other` only where both are
// automatic.
void qlx_resolve_automatic(qlx_colorimetry_s* self, qlx_colorimetry_s* other) {
    if (self->color_primaries == kAuto) {
        if (other->color_primaries == kAuto) {
            // Neither side states a preference, so both get 1, the BT.709 code, and no conversion
            // arises from this field.
            self->color_primaries = other->color_primaries = 1;
        } else {
            self->color_primaries = other->color_primaries;
            // The code 256 says only that the values are in the record, so they have to come along
            // with it.
            if (other->color_primaries == kCustom) qlx_copy_custom_primaries(self, other);
        }
    }
    if (self->transfer_characteristics == kAuto) {
        if (other->transfer_characteristics == kAuto) {
            self->transfer_characteristics = other->transfer_characteristics = 1;
        } else {
            // The code is all there is to copy: no transfer parameters go with it, even for the
            // custom code.
            self->transfer_characteristics = other->transfer_characteristics;
        }
    }
    if (self->matrix_coefficients == kAuto) {
        if (other->matrix_coefficients == kAuto) {
            self->matrix_coefficients = other->matrix_coefficients = 1;
        } else {
            self->matrix_coefficients = other->matrix_coefficients;
            // Brings over the two weights for the same reason as the coordinates above. Primaries
            // and matrix can be custom independently, so each copies only its own fields.
            if (other->matrix_coefficients == kCustom) qlx_copy_custom_matrix(self, other);
        }
    }
}

}  // namespace qlx
