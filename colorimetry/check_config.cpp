// The configuration record, its overlays, and the rules that relate the
// source and the destination colorimetry.
#include "colorimetry/checks.h"
#include "colorimetry/hdr_kind.h"
#include "core/planning/format_registry.h"

namespace qlx {

// Range-checks the configuration and its overlays, then relates source and destination colorimetry
// and tests the bit depth that HDR conversions need. With adjust set, a bad value that has a
// fallback is replaced in the caller's record and the check goes on, ending in
// QLX_STATUS_ADJUSTED; without it the first bad value ends the check. Primaries, matrix and
// transfer codes go in that order through qlx_reconcile_code, and the resulting transfer codes
// give the HDR kind. That kind decides which frames qlx_check_hdr_bit_depth tests.
int32_t qlx_check_config(const qlx_msg_ctx_t* ctx, qlx_config_s* c, bool adjust) {
    int32_t result = QLX_STATUS_OK;
    if (!(c->brightness >= -100 && c->brightness <= 100)) {
        QLX_ERROR(ctx, "Brightness change coefficient is out of range.");
        if (!adjust) return QLX_STATUS_INVALID_ARGUMENT;
        c->brightness = 0;
        QLX_WARNING(ctx, "Brightness change coefficient was adjusted to %d value.", 0);
        result = QLX_STATUS_ADJUSTED;
    }
    if (!(c->sharpness >= -100 && c->sharpness <= 100)) {
        QLX_ERROR(ctx, "Sharpness change coefficient is out of range.");
        if (!adjust) return QLX_STATUS_INVALID_ARGUMENT;
        c->sharpness = 0;
        QLX_WARNING(ctx, "Sharpness change coefficient was adjusted to %d value.", 0);
        result = QLX_STATUS_ADJUSTED;
    }
    // The unsigned cast folds both bounds into one test: -1 becomes 4294967295 and fails along
    // with 4 and above, leaving 0 to 3. The filter, companding and speed tests below use the same
    // cast.
    if (uint32_t(c->deinterlacing_method) > 3u) {
        QLX_ERROR(ctx, "Wrong deinterlacing method index: %d is given.", c->deinterlacing_method);
        if (!adjust) return QLX_STATUS_INVALID_ARGUMENT;
        c->deinterlacing_method = DEINTERLACING_NONE;
        QLX_WARNING(ctx, "Adjusted to None.");
        result = QLX_STATUS_ADJUSTED;
    }
    if (uint32_t(c->resampling_filter) > 5u) {
        QLX_ERROR(ctx, "Wrong resampling filter type: %d is given.", c->resampling_filter);
        if (!adjust) return QLX_STATUS_INVALID_ARGUMENT;
        c->resampling_filter = FILTER_CATMULL_ROM;
        QLX_WARNING(ctx, "Adjusted to Catmull-Rom type: %d.", 0);
        result = QLX_STATUS_ADJUSTED;
    }
    if (uint32_t(c->srgb_companding) > 1u) {
        QLX_ERROR(ctx, "Wrong sRGB companding type: %d is given.", c->srgb_companding);
        if (!adjust) return QLX_STATUS_INVALID_ARGUMENT;
        c->srgb_companding = 0;
        QLX_WARNING(ctx, "Adjusted to default: %d.", 0);
        result = QLX_STATUS_ADJUSTED;
    }
    if (c->reference_white_index == 1) {
        const float v = c->reference_white_custom;
        // Both bounds are inclusive, and the negated form also catches NaN, for which the
        // comparisons are false. Adjusting resets the index along with the value, so 60.0 ends as
        // index 0 with 48.0.
        if (!(43.0f <= v && v <= 53.0f)) {
            QLX_ERROR(ctx, "Reference luminance ranges from 43.0 to 53.0. %f is given.", double(v));
            if (!adjust) return QLX_STATUS_INVALID_ARGUMENT;
            QLX_WARNING(ctx, "Reference luminance ranges from 43.0 to 53.0. %f is given.", double(v));
            QLX_WARNING(ctx, "Reference luminance was adjusted to default value %f.", 48.0);
            c->reference_white_index = 0;
            c->reference_white_custom = 48.0f;
            result = QLX_STATUS_ADJUSTED;
        }
    }
    // An adjusted level goes to the top of its range: 11 becomes 10, and so does -1, which the
    // cast makes large.
    if (uint32_t(c->scaling_speed_level) > 10u) {
        QLX_ERROR(ctx, "Scaling speed level must be in range [0..%d], %d is given.", 10, c->scaling_speed_level);
        if (!adjust) return QLX_STATUS_INVALID_ARGUMENT;
        QLX_WARNING(ctx, "Scaling speed level must be in range [0..%d], %d is given.", 10, c->scaling_speed_level);
        QLX_WARNING(ctx, "Scaling speed level is adjusted to: %d.", 10);
        c->scaling_speed_level = 10;
        result = QLX_STATUS_ADJUSTED;
    }
    return result;
}

// Fits one overlay into the source frame, settling the size before the position because the
// position limits depend on it. A null luma plane, an unknown type, a zero size or an excess width
// fails even with adjust; height and position can be repaired.
int32_t qlx_check_overlay(const qlx_msg_ctx_t* ctx, qlx_overlay_config_s* ov, const qlx_frame_s* source,
                          bool adjust) {
    const uint32_t W = source->width, H = source->height;
    if (ov->luma == nullptr) {
        QLX_ERROR(ctx, "Overlay configuration must have luma plane.");
        return QLX_STATUS_INVALID_ARGUMENT;
    }
    if (uint32_t(ov->type) > 1u) {
        QLX_ERROR(ctx, "Unacceptable type of overlay. Overlay may be either OVERLAY_LOGO or OVERLAY_OSD.");
        return QLX_STATUS_INVALID_ARGUMENT;
    }
    const uint32_t w = uint32_t(ov->width);
    uint32_t h = uint32_t(ov->height);
    if (h == 0) {
        QLX_ERROR(ctx, "Overlay luma plane height cannot be 0.");
        return QLX_STATUS_INVALID_ARGUMENT;
    }
    if (w == 0) {
        QLX_ERROR(ctx, "Overlay luma plane width cannot be 0.");
        return QLX_STATUS_INVALID_ARGUMENT;
    }
    // This must precede the x test: W - w is unsigned and would wrap to a huge limit if w exceeded
    // W. A negative width is refused here too.
    if (w > W) {
        QLX_ERROR(ctx, "Overlay width more than width of frame.");
        if (adjust) QLX_ERROR(ctx, "Unable to adjust overlay width.");
        return QLX_STATUS_INVALID_ARGUMENT;
    }
    int32_t result = QLX_STATUS_OK;
    if (h > H) {
        QLX_ERROR(ctx, "Overlay height more than height of frame.");
        if (!adjust) return QLX_STATUS_INVALID_ARGUMENT;
        QLX_WARNING(ctx, "Overlay height was adjusted from %d to %d.", ov->height, int32_t(H));
        ov->height = int32_t(H);
        // The local copy has to follow, since the y limit uses h. With H 1080, a height of 1200 at
        // y 10 becomes 1080, the limit drops to 0 and y moves to 0.
        h = H;
        result = QLX_STATUS_ADJUSTED;
    }
    // The largest x that keeps the overlay inside is W - w: for W 1920 and w 200, x 1800 moves to
    // 1720. A negative x counts as large and lands on the same limit.
    if (uint32_t(ov->x) > W - w) {
        QLX_ERROR(ctx, "Overlay x-position is out of range.");
        if (!adjust) return QLX_STATUS_INVALID_ARGUMENT;
        QLX_WARNING(ctx, "Overlay x-position was adjusted from %d to %d.", ov->x, int32_t(W - w));
        ov->x = int32_t(W - w);
        result = QLX_STATUS_ADJUSTED;
    }
    if (uint32_t(ov->y) > H - h) {
        QLX_ERROR(ctx, "Overlay y-position is out of range.");
        if (!adjust) return QLX_STATUS_INVALID_ARGUMENT;
        QLX_WARNING(ctx, "Overlay y-position was adjusted from %d to %d.", ov->y, int32_t(H - h));
        ov->y = int32_t(H - h);
        result = QLX_STATUS_ADJUSTED;
    }
    return result;
}

// Settles one code on which the two sides may differ. Equal codes pass even if unsupported, and so
// do two supported ones. Otherwise a single unsupported code takes the other side's value, and two
// unsupported ones both become -1. The pointers are written on the adjusting paths alone, so a
// failed call leaves the codes unchanged.
int32_t qlx_reconcile_code(const qlx_msg_ctx_t* ctx, const char* what, bool (*is_unsupported)(int32_t),
                           const char* (*name_of)(int32_t), int32_t* src, int32_t* dst, bool adjust) {
    const int32_t s = *src, d = *dst;
    if (s == d) return QLX_STATUS_OK;
    const bool us = is_unsupported(s), ud = is_unsupported(d);
    if (!us && !ud) return QLX_STATUS_OK;
    // When the mismatch will be repaired, its description goes to the warning callback instead of
    // the error one. The swap is made in a copy, so ctx keeps its own error callback.
    const qlx_printf_fn report = adjust ? ctx->warning_printf : ctx->error_printf;
    const qlx_msg_ctx_t reporter = [&] {
        qlx_msg_ctx_t r = *ctx;
        r.error_printf = report;
        return r;
    }();
    if (us && ud) {
        QLX_ERROR(&reporter, "Conversion of '%s' (%d) %s to '%s' (%d) %s is unsupported.", name_of(s), s, what,
                  name_of(d), d, what);
        if (!adjust) return QLX_STATUS_INVALID_ARGUMENT;
        *src = *dst = -1;
        QLX_WARNING(ctx, "Both the source and the destination %s were adjusted to '%s' (%d).", what, name_of(-1), -1);
        return QLX_STATUS_ADJUSTED;
    }
    const char* u_side = us ? "source" : "destination";
    const char* k_side = us ? "destination" : "source";
    const int32_t u = us ? s : d, k = us ? d : s;
    QLX_ERROR(&reporter, "The %s %s '%s' (%d) is unsupported.", u_side, what, name_of(u), u);
    if (!adjust) return QLX_STATUS_INVALID_ARGUMENT;
    QLX_WARNING(ctx, "The %s %s value was adjusted from '%s' (%d) to '%s' (%d) (taken from %s).", u_side, what,
                name_of(u), u, name_of(k), k, k_side);
    if (us) *src = k;
    else *dst = k;
    return QLX_STATUS_ADJUSTED;
}

// Takes the destination first, then the source, and may rewrite codes in both. Reconciling works
// on the locals sc and dc, so the records still hold the old codes when the custom copy is
// decided: a difference shows that the code was replaced.
int32_t qlx_check_colorimetry_conversion(const qlx_msg_ctx_t* ctx, qlx_colorimetry_s* d, qlx_colorimetry_s* s,
                                         int32_t* hdr_kind, bool adjust) {
    int32_t result = QLX_STATUS_OK;
    int32_t sc = s->color_primaries, dc = d->color_primaries;
    int32_t st = qlx_reconcile_code(ctx, "color primaries", qlx_primaries_unsupported, qlx_primaries_name, &sc, &dc,
                                    adjust);
    // A custom code taken from the other side brings the other side's
    // numbers with it: this side's own numbers were never validated.
    if (sc == COLOR_PRIMARIES_CUSTOM && s->color_primaries != sc) qlx_copy_custom_primaries(s, d);
    if (dc == COLOR_PRIMARIES_CUSTOM && d->color_primaries != dc) qlx_copy_custom_primaries(d, s);
    s->color_primaries = sc;
    d->color_primaries = dc;
    if (qlx_check_fails(st, result)) return result;

    sc = s->matrix_coefficients;
    dc = d->matrix_coefficients;
    st = qlx_reconcile_code(ctx, "matrix coefficients", qlx_matrix_unsupported, qlx_matrix_name, &sc, &dc, adjust);
    if (sc == MATRIX_CUSTOM && s->matrix_coefficients != sc) qlx_copy_custom_matrix(s, d);
    if (dc == MATRIX_CUSTOM && d->matrix_coefficients != dc) qlx_copy_custom_matrix(d, s);
    s->matrix_coefficients = sc;
    d->matrix_coefficients = dc;
    if (qlx_check_fails(st, result)) return result;

    sc = s->transfer_characteristics;
    dc = d->transfer_characteristics;
    st = qlx_reconcile_code(ctx, "transfer characteristics", qlx_transfer_unsupported, qlx_transfer_name, &sc, &dc,
                            adjust);
    s->transfer_characteristics = sc;
    d->transfer_characteristics = dc;
    if (qlx_check_fails(st, result)) return result;

    // The kind has to come from the stored codes, after reconciling, because an adjusted pair is
    // equal where the original was not. An incompatible pair fails even with adjust.
    const int32_t kind = qlx_hdr_conversion_kind(s->transfer_characteristics, d->transfer_characteristics);
    if (hdr_kind) *hdr_kind = kind;
    if (kind == QLX_HDR_UNSUPPORTED) {
        QLX_ERROR(ctx, "The source '%s' (%d) and the destination '%s' (%d) transfer characteristics are incompatible.",
                  qlx_transfer_name(s->transfer_characteristics), s->transfer_characteristics,
                  qlx_transfer_name(d->transfer_characteristics), d->transfer_characteristics);
        return QLX_STATUS_INVALID_ARGUMENT;
    }
    return result;
}

namespace {

// Bit depth of a format's own descriptor row; 0 when it has none.
uint32_t format_depth(int32_t code) {
    const qlx_color_space_base_info_s* row = qlx_find_descriptor(qlx_format_to_fourcc(code));
    return row ? row->bit_depth : 0;
}

}  // namespace

int32_t qlx_check_hdr_bit_depth(const qlx_msg_ctx_t* ctx, const qlx_frame_s* target, const qlx_frame_s* source,
                                int32_t kind) {
    // The source needs 10 bits when it is PQ, and also for HLG to PQ. A format without a
    // descriptor row counts as depth 0 and fails.
    if (kind == QLX_HDR_PQ_TO_HLG || kind == QLX_HDR_HLG_TO_PQ || kind == QLX_HDR_PQ_TO_SDR) {
        if (format_depth(source->format) < 10) {
            QLX_ERROR(ctx, "HDR conversion is not available if source frame bit depth is less than 10-bit.");
            return QLX_STATUS_INVALID_ARGUMENT;
        }
    }
    // The destination needs 10 bits when it is PQ, and also for PQ to HLG. An 8-bit destination
    // therefore passes for PQ to SDR, as does an 8-bit source for SDR to PQ.
    if (kind == QLX_HDR_PQ_TO_HLG || kind == QLX_HDR_HLG_TO_PQ || kind == QLX_HDR_SDR_TO_PQ) {
        if (format_depth(target->format) < 10) {
            QLX_ERROR(ctx, "HDR conversion is not available if destination frame bit depth is less than 10-bit.");
            return QLX_STATUS_INVALID_ARGUMENT;
        }
    }
    return QLX_STATUS_OK;
}

}  // namespace qlx
