// The settings check: frames, configuration and colorimetry in their fixed
// order, and the two check exports.
#include <new>

#include "colorimetry/black_stripes.h"
#include "colorimetry/checks.h"

namespace qlx {

// Runs the checks over whatever combination of target, source and configuration is given and stops
// at the first failure. The colorimetry pair goes first, followed by the frames, the configuration
// with its overlays and black stripes, and last the rules that need both frames. With
// CHECK_FLAG_ADJUST the records are edited in place, so later steps see the adjusted values.
// QLX_CheckSettings wraps this for C callers, while QLX_CheckColorimetry runs the colorimetry
// steps without frames.
int32_t qlx_check_settings(const void* /*instance*/, const qlx_callbacks_s* callbacks, qlx_frame_s* target,
                           qlx_frame_s* source, qlx_config_s* config, uint32_t flags, bool check_buffers) {
    qlx_msg_ctx_t ctx;
    qlx_init_callbacks(callbacks, &ctx);
    const bool adjust = (flags & CHECK_FLAG_ADJUST) != 0;
    const bool strict = (flags & CHECK_FLAG_STRICT_BIT_DEPTH) != 0;

    if (!target && !source && !config) {
        QLX_ERROR(&ctx, "Either config or frame must be given.");
        return QLX_STATUS_INVALID_ARGUMENT;
    }

    bool conversion_needed = false;
    if (target && source) {
        qlx_format_desc_t td, sd;
        int32_t st = qlx_describe_format(&td, target->format, target->colorimetry.signal_range);
        if (st != QLX_STATUS_OK) return st;
        st = qlx_describe_format(&sd, source->format, source->colorimetry.signal_range);
        if (st != QLX_STATUS_OK) return st;
        // Different models need a conversion. Within one model, YUV frames do not set the flag,
        // while others do once brightness, sharpness or an overlay is in use: brightness 10 sets
        // it, and all three neutral leave it false.
        if (td.model != sd.model) {
            conversion_needed = true;
        } else if (td.model != QLX_MODEL_YUV && config) {
            conversion_needed = config->brightness != 0 || config->sharpness != 0 || config->overlays != nullptr;
        }
    }

    int32_t result = QLX_STATUS_OK;
    if (qlx_check_fails(qlx_check_colorimetry_pair(&ctx, target ? &target->colorimetry : nullptr,
                                                   source ? &source->colorimetry : nullptr, flags, conversion_needed),
                        result))
        return result;

    if (source && qlx_check_fails(qlx_check_frame(&ctx, source, strict, check_buffers, true), result)) return result;
    if (target && qlx_check_fails(qlx_check_frame(&ctx, target, strict, check_buffers, false), result)) return result;

    if (config) {
        if (qlx_check_fails(qlx_check_config(&ctx, config, adjust), result)) return result;
        if (source) {
            // Overlays are fitted to the source, so they are checked after its size has passed. A
            // failure at one overlay leaves the adjustments made to earlier ones in place.
            for (qlx_overlay_config_s* ov = config->overlays; ov; ov = ov->next)
                if (qlx_check_fails(qlx_check_overlay(&ctx, ov, source, adjust), result)) return result;
        }
        if (target && (config->black_stripe_left != 0 || config->black_stripe_right != 0 ||
                       config->black_stripe_top != 0 || config->black_stripe_bottom != 0)) {
            if (qlx_check_fails(qlx_check_black_stripes(&ctx, config, target, adjust), result)) return result;
        }
    }

    if (!target || !source) return result;

    // Refused with or without the adjust flag; the opposite direction and equal flags pass.
    if (source->progressive == 1 && target->progressive == 0) {
        QLX_ERROR(&ctx, "Progressive to interlaced frame conversion is not supported.");
        return QLX_STATUS_INVALID_ARGUMENT;
    }

    int32_t kind = 0;
    // This may rewrite the transfer codes, and kind reflects the result. The depth test below is
    // skipped when kind stays 0.
    if (qlx_check_fails(
            qlx_check_colorimetry_conversion(&ctx, &target->colorimetry, &source->colorimetry, &kind, adjust), result))
        return result;
    if (kind != 0 && qlx_check_fails(qlx_check_hdr_bit_depth(&ctx, target, source, kind), result)) return result;
    return result;
}

}  // namespace qlx

using namespace qlx;

extern "C" QLX_API int32_t QLX_CheckSettings(const qlx_callbacks_s* callbacks, qlx_frame_s* target,
                                             qlx_frame_s* source, qlx_config_s* config, uint32_t flags) {
    try {
        // The last argument leaves the plane pointers untested. The handlers turn exceptions into
        // status codes so that none crosses the C boundary.
        return qlx_check_settings(nullptr, callbacks, target, source, config, flags, false);
    } catch (const std::bad_alloc&) {
        return QLX_STATUS_OUT_OF_MEMORY;
    } catch (...) {
        return QLX_STATUS_INVALID_ARGUMENT;
    }
}

extern "C" QLX_API int32_t QLX_CheckColorimetry(const qlx_callbacks_s* callbacks, qlx_colorimetry_s* destination,
                                                qlx_colorimetry_s* source, uint32_t flags) {
    try {
        qlx_msg_ctx_t ctx;
        qlx_init_callbacks(callbacks, &ctx);
        if (!destination && !source) {
            QLX_ERROR(&ctx, "Either source or destination colorimetry must be given.");
            return QLX_STATUS_INVALID_ARGUMENT;
        }
        const int32_t result = qlx_check_colorimetry_pair(&ctx, destination, source, flags, false);
        if (result != QLX_STATUS_OK && result != QLX_STATUS_ADJUSTED) return result;
        if (!destination || !source) return result;
        int32_t kind = 0;
        const int32_t conv = qlx_check_colorimetry_conversion(&ctx, destination, source, &kind,
                                                              (flags & CHECK_FLAG_ADJUST) != 0);
        // The later status wins unless it is QLX_STATUS_OK: an adjustment from the pair check
        // survives a conversion check that changed nothing, and a conversion failure overrides it.
        return conv != QLX_STATUS_OK ? conv : result;
    } catch (const std::bad_alloc&) {
        return QLX_STATUS_OUT_OF_MEMORY;
    } catch (...) {
        return QLX_STATUS_INVALID_ARGUMENT;
    }
}
