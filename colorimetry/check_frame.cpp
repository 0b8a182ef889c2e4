// A frame descriptor on its own: format, size, pitches, plane pointers,
// phases, signal range and the bit depth its colorimetry needs.
#include <cstdlib>

#include "colorimetry/checks.h"
#include "core/planning/format_registry.h"

namespace qlx {

namespace {

// Checks one frame at a time: qlx_check_frame looks up the format's description, warns about
// planes the format does not use, hands size and memory layout to qlx_check_frame_layout and then
// tests signal range, bit depth and the progressive flag. The frame is read but not changed, so
// there is no adjusting here and a problem is either a warning or a failure. The first failure
// ends the check with QLX_STATUS_INVALID_ARGUMENT.
constexpr uint32_t kMaxDimension = 65536;

bool phase_ok(float p) { return -0.5f <= p && p <= 0.5f; }  // NaN is out of range

// Widening comes before the absolute value, so -2147483648 gives 2147483648 instead of
// overflowing. Negative pitches are thereby measured by their size.
int64_t magnitude(int32_t pitch) { return std::llabs(int64_t(pitch)); }

// Smallest sample depth the colorimetry codes accept (0: any).
int required_depth(int32_t primaries, int32_t transfer, int32_t matrix) {
    int need = 0;
    // Keeps the strictest demand, whatever the order of the tests: primaries 9 and matrix 9 ask
    // for 10, and transfer 15 raises that to 12.
    auto at_least = [&need](int d) { need = need > d ? need : d; };
    if (primaries == 9 || primaries == 12) at_least(10);
    if (primaries == 11) at_least(12);
    if (matrix == 9 || matrix == 10 || matrix == 11 || matrix == 14) at_least(10);
    if (transfer == 14 || transfer == 16 || transfer == 18) at_least(10);
    if (transfer == 15) at_least(12);
    return need;
}

// Since required_depth asks for at most 12, depths 12 to 16 and 32 pass without a comparison.
// Depths outside the list, such as 7 or the 0 used for a format without a row, fail even when need
// is 0.
bool depth_compatible(uint32_t depth, int need) {
    if ((depth >= 12 && depth <= 16) || depth == 32) return true;
    switch (depth) {
    case 5: case 6: case 8: case 9: case 10: case 11: return int(depth) >= need;
    default: return false;
    }
}

}  // namespace

int32_t qlx_check_frame_layout(const qlx_msg_ctx_t* ctx, const qlx_format_desc_t* desc, const qlx_frame_s* frame,
                               bool check_buffers) {
    const uint32_t width = frame->width, height = frame->height;
    if (width == 0) {
        QLX_ERROR(ctx, "Width of frame must be greater than 0.");
        return QLX_STATUS_INVALID_ARGUMENT;
    }
    // The bound is inclusive: 65536 passes and 65537 fails.
    if (width > kMaxDimension) {
        QLX_ERROR(ctx, "Width of frame must be less than %d.", int32_t(kMaxDimension));
        return QLX_STATUS_INVALID_ARGUMENT;
    }
    if (height == 0) {
        QLX_ERROR(ctx, "Height of frame must be greater than 0.");
        return QLX_STATUS_INVALID_ARGUMENT;
    }
    if (height > kMaxDimension) {
        QLX_ERROR(ctx, "Height of frame must be less than %d.", int32_t(kMaxDimension));
        return QLX_STATUS_INVALID_ARGUMENT;
    }
    if (frame->format == QLX_FORMAT_V210) {
        if (width & 1u) {
            QLX_ERROR(ctx, "Width of frame with V210 pixel format must be multiple of 2, but width is equal to %d.",
                      int32_t(width));
            return QLX_STATUS_INVALID_ARGUMENT;
        }
        const int32_t p0 = frame->pitches[0];
        // A stride of 0 passes this remainder test and is caught by the plane loop below; -256
        // passes as a multiple.
        if (p0 % 128 != 0) {
            QLX_ERROR(ctx,
                      "Buffer stride for V210 pixel format must be multiple of 128(bytes), but a stride of %d(bytes) "
                      "was given.",
                      p0);
            return QLX_STATUS_INVALID_ARGUMENT;
        }
    }
    const int planes = desc->plane_count < 4 ? desc->plane_count : 4;
    for (int i = 0; i < planes; ++i) {
        if (frame->pitches[i] == 0) {
            QLX_ERROR(ctx, "Zero plane[%d] stride was given.", i);
            return QLX_STATUS_INVALID_ARGUMENT;
        }
        // Pointers are tested on request. QLX_CheckSettings passes false, so a frame can be
        // checked through it before its memory exists.
        if (check_buffers && frame->planes[i] == nullptr) {
            QLX_ERROR(ctx, "Null plane[%d] pointer was given.", i);
            return QLX_STATUS_INVALID_ARGUMENT;
        }
    }
    // The minimal pitches of the format.  They do not depend on the height,
    // so the layout is taken for a few rows: a frame whose total size would
    // not fit the layout record is still described.
    const uint32_t fc = qlx_format_to_fourcc(frame->format);
    qlx_frame_color_space_info_s layout;
    // The true height is judged by qlx_check_frame_size, as the layout call gets 4 rows. The size
    // check runs first, and a nonzero return skips the layout call.
    if (qlx_check_frame_size(width, height, fc) || QLX_GetFrameColorSpaceInfo(&layout, width, 4, fc, nullptr) != 0) {
        QLX_ERROR(ctx, "Either resolution or FOURCC of passed frame buffer is invalid.");
        return QLX_STATUS_INVALID_ARGUMENT;
    }
    // Every plane's row must hold the plane's minimal row bytes (the
    // library's plane order matches the layout's for a format's own FOURCC,
    // apart from swapped chroma planes of equal size).
    for (int i = 0; i < planes && i < layout.plane_count; ++i) {
        if (magnitude(frame->pitches[i]) < int64_t(layout.pitches[i])) {
            QLX_ERROR(ctx, "Stride size is not enough.");
            return QLX_STATUS_INVALID_ARGUMENT;
        }
    }
    for (int j = 0; j < 4; ++j) {
        if (!phase_ok(frame->phase_luma[j])) {
            QLX_ERROR(ctx, "Phase shift for luma is out of range [-0.5, 0.5].");
            return QLX_STATUS_INVALID_ARGUMENT;
        }
        if (!phase_ok(frame->phase_chroma[j])) {
            QLX_ERROR(ctx, "Phase shift for chroma is out of range [-0.5, 0.5].");
            return QLX_STATUS_INVALID_ARGUMENT;
        }
    }
    if (desc->group != 0) {
        const uint64_t g = uint64_t(desc->group), d = desc->depth[0];
        // The width is rounded up to whole groups, each taking d * g bits. For width 1921, g 2 and
        // d 16 that is 961 groups and 3844 bytes. Dividing by 8 last avoids losing a fraction of a
        // byte in each group.
        const uint64_t need = ((uint64_t(width) + g - 1) / g) * d * g / 8;
        if (uint64_t(magnitude(frame->pitches[0])) < need) {
            QLX_ERROR(ctx, "Stride is too short for specified bit depth.");
            return QLX_STATUS_INVALID_ARGUMENT;
        }
    }
    for (int k = 0; k < 4; ++k) {
        // Entry 0 is the vertical step and entry 1 the horizontal one. A step of 0 means no
        // restriction, and testing for it also prevents a division by zero. With h 2, width 1921
        // leaves 1 and is refused.
        const uint32_t v = desc->factors[k][0], h = desc->factors[k][1];
        if (h != 0 && width % h != 0) {
            QLX_ERROR(ctx, "Frame width (%u) is not multiple of horizontal sample's frequency.", width);
            return QLX_STATUS_INVALID_ARGUMENT;
        }
        if (v != 0 && height % v != 0) {
            QLX_ERROR(ctx, "Frame height (%u) is not multiple of vertical sample's frequency.", height);
            return QLX_STATUS_INVALID_ARGUMENT;
        }
    }
    return QLX_STATUS_OK;
}

int32_t qlx_check_frame(const qlx_msg_ctx_t* ctx, const qlx_frame_s* frame, bool strict, bool check_buffers,
                        bool is_source) {
    qlx_format_desc_t desc;
    if (qlx_describe_format(&desc, frame->format, frame->colorimetry.signal_range) != QLX_STATUS_OK) {
        QLX_ERROR(ctx, "Frame pixel format is not valid.");
        return QLX_STATUS_INVALID_ARGUMENT;
    }
    const char* which = is_source ? "src" : "dst";
    // Leftover pointers and pitches do not affect the status, and the layout check does not look
    // at them because its plane loops stop at plane_count.
    for (int i = desc.plane_count; i < 4; ++i) {
        if (frame->planes[i] != nullptr) QLX_WARNING(ctx, "Unused plane #%d of %s frame is specified.", i, which);
        if (frame->pitches[i] != 0) QLX_WARNING(ctx, "Unused stride #%d of %s frame is specified.", i, which);
    }
    if (qlx_check_frame_layout(ctx, &desc, frame, check_buffers) != QLX_STATUS_OK) return QLX_STATUS_INVALID_ARGUMENT;

    const qlx_colorimetry_s* c = &frame->colorimetry;
    const bool full_only = desc.model == QLX_MODEL_XYZ || frame->format == QLX_FORMAT_VUYA32F ||
                           frame->format == QLX_FORMAT_BGRA32F;
    if (full_only && c->signal_range != FULL) {
        QLX_ERROR(ctx, "Short range is not allowed for BGRA32F, VUYA32F and XYZ color spaces.");
        return QLX_STATUS_INVALID_ARGUMENT;
    }
    const qlx_color_space_base_info_s* row = qlx_format_descriptor(frame->format);
    const uint32_t depth = row ? row->bit_depth : 0;
    const int32_t p = c->color_primaries, t = c->transfer_characteristics, m = c->matrix_coefficients;
    if (!depth_compatible(depth, required_depth(p, t, m))) {
        // strict turns the mismatch into a failure. Otherwise it is just a warning and the status
        // stays QLX_STATUS_OK, so the return value does not reveal it.
        if (strict) {
            QLX_ERROR(ctx,
                      "Color primaries (%d), transfer characteristics (%d) and matrix coefficients (%d) are not "
                      "compatible with bit depth (%d).",
                      p, t, m, int32_t(depth));
            return QLX_STATUS_INVALID_ARGUMENT;
        }
        QLX_WARNING(ctx,
                    "Color primaries (%d), transfer characteristics (%d) and matrix coefficients (%d) are not "
                    "compatible with bit depth (%d).",
                    p, t, m, int32_t(depth));
    }
    // qlx_check_settings later compares this flag with exactly 0 and 1, so larger values have to
    // be stopped here.
    if (frame->progressive >= 2) {
        QLX_ERROR(ctx, "Invalid progressive flag value: %d", int32_t(frame->progressive));
        return QLX_STATUS_INVALID_ARGUMENT;
    }
    return QLX_STATUS_OK;
}

}  // namespace qlx
