/*
 * Decides whether a conversion request differs from the saved previous one in a way that calls for
 * reinitializing the converter, and tells the host the reason through its info callback.
 * qlx_detect_changes is the entry: it checks plane presence and the saved error, hands the target
 * and then the source frame to qlx_compare_frames, and goes on to the configuration and the
 * overlay list. The first difference ends the whole comparison, so a call that returns true has
 * logged one message and a call that returns false has logged none. Nothing is kept between calls
 * and the saved request is left as it is; storing the new one is up to the caller.
 */
#include "core/change_detection.h"

#include <cmath>
#include <cstring>

namespace qlx {
namespace {

constexpr const char* kPrefix = "The color space converter is reinitialized.";

// Plus and minus zero count as equal here, while a NaN differs even from itself, so a NaN left in
// a compared field reports a change on each call that gets that far.
bool float_differs(float a, float b) { return !(a == b); }  // unequal or unordered

// Puts kPrefix in front of the caller's arguments, so a format has to start with a %s for it;
// without that, the later arguments would be read by the wrong conversions. The template does not
// check types against the format, which is why callers pass double for %f and long long for %lld.
// Neither cb nor info_printf is tested for null, so both must be set.
template <class... A>
void info(const qlx_callbacks_s* cb, const char* fmt, A... args) {
    cb->info_printf(cb->user_data, fmt, kPrefix, args...);
}

}  // namespace

// `n` is the new frame and `s` the saved one; `name` is the word that the messages use for the
// frame. Messages give the saved value first, then the new one. Plane pointers are not looked at
// here, as the caller has handled them. The order of the checks matters for the custom colour
// values, which rely on an earlier check having found the selecting code equal.
bool qlx_compare_frames(const qlx_callbacks_s* cb, const qlx_frame_s* n, const qlx_frame_s* s, const char* name) {
    if (n->format != s->format) {
        info(cb, "%s The pixel format of the %s frame has changed from the previous conversion call from %d to %d.",
             name, int(s->format), int(n->format));
        return true;
    }
    if (n->width != s->width) {
        info(cb, "%s The width of the %s frame has changed from the previous conversion call from %d to %d.", name,
             int(s->width), int(n->width));
        return true;
    }
    if (n->height != s->height) {
        info(cb, "%s The height of the %s frame has changed from the previous conversion call from %d to %d.", name,
             int(s->height), int(n->height));
        return true;
    }
    // The four strides are compared as one block of 16 bytes, whatever the pixel format, so the
    // entry of an unused plane counts too: [1920;960;960;0] against [1920;960;960;64] is a change.
    // Callers should therefore fill unused entries consistently.
    int32_t np[4], sp[4];
    std::memcpy(np, n->pitches, sizeof np);
    std::memcpy(sp, s->pitches, sizeof sp);
    if (std::memcmp(np, sp, sizeof np) != 0) {
        info(cb,
             "%s The stride of the %s frame has changed from the previous conversion call from [%d;%d;%d;%d] to "
             "[%d;%d;%d;%d].",
             name, sp[0], sp[1], sp[2], sp[3], np[0], np[1], np[2], np[3]);
        return true;
    }
    // Takes the new values first, unlike the helpers further down, which take the saved ones
    // first; the message still prints saved before new. The four floats are compared by their
    // bytes, not by value: 0.0 against -0.0 is a change, while a NaN with the same bits is not.
    // This is the reverse of float_differs in both cases.
    auto phases = [&](const float* nv, const float* sv, const char* fmt) {
        float a[4], b[4];
        std::memcpy(a, sv, sizeof a);
        std::memcpy(b, nv, sizeof b);
        if (std::memcmp(a, b, sizeof a) == 0) return false;
        info(cb, fmt, name, double(a[0]), double(a[1]), double(a[2]), double(a[3]), double(b[0]), double(b[1]),
             double(b[2]), double(b[3]));
        return true;
    };
    // Both phase sets are compared whether or not user defined phases are enabled, since the
    // configuration is not passed to this function.
    if (phases(n->phase_luma, s->phase_luma,
               "%s The phase luma of the %s frame has changed from the previous conversion call from "
               "[%f;%f][%f;%f] to [%f;%f][%f;%f]."))
        return true;
    if (phases(n->phase_chroma, s->phase_chroma,
               "%s The phase chroma of the %s frame has changed from the previous conversion call from "
               "[%f;%f][%f;%f] to [%f;%f][%f;%f]."))
        return true;

    const qlx_colorimetry_s& nc = n->colorimetry;
    const qlx_colorimetry_s& sc = s->colorimetry;
    if (nc.color_primaries != sc.color_primaries) {
        info(cb, "%s The color primaries of the %s frame have changed from the previous conversion call from %d to %d.",
             name, int(sc.color_primaries), int(nc.color_primaries));
        return true;
    }
    // Compares exactly, with no tolerance, but %f prints six decimals. A step from 0.3127 to the
    // next larger float is reported as a change although both numbers print as 0.312700.
    auto fl = [&](float sv, float nv, const char* fmt) {
        if (!float_differs(sv, nv)) return false;
        info(cb, fmt, name, double(sv), double(nv));
        return true;
    };
    // Testing the new frame is enough: the check above has returned if the two codes differ, so
    // here both frames use custom primaries or neither does. For other codes the coordinates are
    // ignored, and stale values in them cause no reinitialization.
    if (nc.color_primaries == COLOR_PRIMARIES_CUSTOM) {
        if (fl(sc.red_x, nc.red_x,
               "%s The coordinate of red X of the %s frame has changed from the previous conversion call from %f to %f."))
            return true;
        if (fl(sc.red_y, nc.red_y,
               "%s The coordinate of red Y of the %s frame has changed from the previous conversion call from %f to %f."))
            return true;
        if (fl(sc.green_x, nc.green_x,
               "%s The coordinate of green X of the %s frame has changed from the previous conversion call from %f to "
               "%f."))
            return true;
        if (fl(sc.green_y, nc.green_y,
               "%s The coordinate of green Y of the %s frame has changed from the previous conversion call from %f to "
               "%f."))
            return true;
        if (fl(sc.blue_x, nc.blue_x,
               "%s The coordinate of blue X of the %s frame has changed from the previous conversion call from %f to "
               "%f."))
            return true;
        if (fl(sc.blue_y, nc.blue_y,
               "%s The Y value of blue coordinates of the %s frame has changed from the previous conversion call from "
               "%f to %f."))
            return true;
        if (fl(sc.white_x, nc.white_x,
               "%s The coordinate of reference white X of the %s frame has changed from the previous conversion call "
               "from %f to %f."))
            return true;
        if (fl(sc.white_y, nc.white_y,
               "%s The coordinate of reference white Y of the %s frame has changed from the previous conversion call "
               "from %f to %f."))
            return true;
    }
    // Narrower integer fields widen to int on the way in, so one helper serves them and the
    // arguments match %d.
    auto in = [&](int sv, int nv, const char* fmt) {
        if (sv == nv) return false;
        info(cb, fmt, name, sv, nv);
        return true;
    };
    if (in(sc.transfer_characteristics, nc.transfer_characteristics,
           "%s The transfer characteristics of the %s frame have changed from the previous conversion call from %d to "
           "%d."))
        return true;
    if (in(sc.matrix_coefficients, nc.matrix_coefficients,
           "%s The matrix coefficients of the %s frame have changed from the previous conversion call from %d to %d."))
        return true;
    // Works like the custom primaries: the codes are known to be equal at this point, and the two
    // coefficients count only when the matrix is custom.
    if (nc.matrix_coefficients == MATRIX_CUSTOM) {
        if (fl(sc.kyr, nc.kyr,
               "%s The coefficient of R signal of the %s frame has changed from the previous conversion call from %f "
               "to %f."))
            return true;
        if (fl(sc.kyb, nc.kyb,
               "%s The coefficient of B signal of the %s frame has changed from the previous conversion call from %f "
               "to %f."))
            return true;
    }
    if (in(sc.signal_range, nc.signal_range,
           "%s The signal range of the %s frame has changed from the previous conversion call from %d to %d."))
        return true;
    // The mastering display values and light levels are compared without regard to the two present
    // flags, which are checked after them. With both flags 0 in both frames, a different luminance
    // still returns true.
    const qlx_mastering_display_s& nm = nc.mastering_display;
    const qlx_mastering_display_s& sm = sc.mastering_display;
    // The comparison uses the full 32 bits; the casts to int serve the %d conversions only. A
    // value above 2147483647 is therefore compared correctly but printed as negative, for example
    // 4294967295 as -1.
    auto tri = [&](const uint32_t* sv, const uint32_t* nv, const char* fmt) {
        uint32_t a[3], b[3];
        std::memcpy(a, sv, sizeof a);
        std::memcpy(b, nv, sizeof b);
        if (std::memcmp(a, b, sizeof a) == 0) return false;
        info(cb, fmt, name, int(a[0]), int(a[1]), int(a[2]), int(b[0]), int(b[1]), int(b[2]));
        return true;
    };
    if (tri(sm.display_primaries_x, nm.display_primaries_x,
            "%s The normalized X-coordinate chromaticity of the mastering display of the %s frame has changed from the "
            "previous conversion call from [%d %d %d] to [%d %d %d]."))
        return true;
    if (tri(sm.display_primaries_y, nm.display_primaries_y,
            "%s The normalized Y-coordinate chromaticity of the mastering display of the %s frame has changed from the "
            "previous conversion call from [%d %d %d] to [%d %d %d]."))
        return true;
    if (in(int(sm.white_point_x), int(nm.white_point_x),
           "%s The normalized X-coordinate chromaticity of the white point of the mastering display of the %s frame "
           "has changed from the previous conversion call from %d to %d."))
        return true;
    if (in(int(sm.white_point_y), int(nm.white_point_y),
           "%s The normalized Y-coordinate chromaticity of the white point of the mastering display of the %s frame "
           "has changed from the previous conversion call from %d to %d."))
        return true;
    // Luminances need their own 64-bit helper. Passed through the int one, 4294967297 and 1 would
    // both typically become 1 and the change would be missed. The cast to long long makes the
    // arguments fit %lld on platforms where int64_t is a plain long.
    auto lum = [&](int64_t sv, int64_t nv, const char* fmt) {
        if (sv == nv) return false;
        info(cb, fmt, name, (long long)sv, (long long)nv);
        return true;
    };
    if (lum(sm.max_luminance, nm.max_luminance,
            "%s The nominal maximum display luminance of the mastering display of the %s frame has changed from the "
            "previous conversion call from %lld to %lld."))
        return true;
    if (lum(sm.min_luminance, nm.min_luminance,
            "%s The nominal minimum display luminance of the mastering display of the %s frame has changed from the "
            "previous conversion call from %lld to %lld."))
        return true;
    if (in(int(sc.max_content_light_level), int(nc.max_content_light_level),
           "%s The maximum content light level of the %s frame has changed from the previous conversion call from %d "
           "to %d."))
        return true;
    if (in(int(sc.max_pic_average_light_level), int(nc.max_pic_average_light_level),
           "%s The maximum picture-average light level of the %s frame has changed from the previous conversion call "
           "from %d to %d."))
        return true;
    if (in(sc.content_light_level_present, nc.content_light_level_present,
           "%s The content light level present flag of the %s frame has changed from the previous conversion call "
           "from %d to %d."))
        return true;
    if (in(sc.display_metadata_present, nc.display_metadata_present,
           "%s The display metadata present flag of the %s frame has changed from the previous conversion call from "
           "%d to %d."))
        return true;
    if (in(s->progressive, n->progressive,
           "%s The progressive frame flag of the %s frame has changed from the previous conversion call from %d to "
           "%d."))
        return true;
    return false;
}

// Needs a complete earlier request: saved.source, saved.target and saved.config are dereferenced
// without a null test, as are the new frames and configuration. Only the overlay lists may be
// null. Note that the target comes before the source in the parameter list.
bool qlx_detect_changes(const qlx_callbacks_s* cb, const qlx_saved_request_t& saved, const qlx_frame_s* target,
                        const qlx_frame_s* source, const qlx_config_s* config) {
    // Only the presence of a plane counts, not its address, so a host may pass a fresh buffer for
    // each frame. Plane 0 moving from one buffer to another is no change; plane 3 going from null
    // to a buffer is one.
    for (int i = 0; i < 4; ++i) {
        const void* ns = source->planes[i];
        const void* ss = saved.source->planes[i];
        if ((ns == nullptr) != (ss == nullptr)) {
            info(cb, "%s The source plane has changed from the previous conversion call.");
            return true;
        }
        const void* nt = target->planes[i];
        const void* st = saved.target->planes[i];
        if ((nt == nullptr) != (st == nullptr)) {
            info(cb, "%s The target plane has changed from the previous conversion call.");
            return true;
        }
    }
    // A nonzero error saved from the earlier conversion forces a reinitialization even when the
    // new request is identical.
    if (saved.last_error != 0) {
        info(cb, "%s Retrieving the last error code for the convert frame process was not successful.");
        return true;
    }
    // When both frames have changed, for instance to a new width, the message names the target
    // alone, because the source is then not compared.
    if (qlx_compare_frames(cb, target, saved.target, "target")) return true;
    if (qlx_compare_frames(cb, source, saved.source, "source")) return true;

    const qlx_config_s* n = config;
    const qlx_config_s* s = saved.config;
    // Just the bits in this table are compared; a difference in another bit of `flags`, such as 2
    // or 5, does not return true. A new flag that affects the converter's setup needs a row here,
    // and its message needs two %d after the prefix.
    static const struct {
        int bit;
        const char* msg;
    } kFlags[] = {
        {0, "%s The floating point arithmetic flag of the converter configuration has changed from the previous "
            "conversion call from %d to %d."},
        {1, "%s The reordering flag of the converter configuration has changed from the previous conversion call from "
            "%d to %d."},
        {3, "%s The disable SSE4 flag of the converter configuration has changed from the previous conversion call "
            "from %d to %d."},
        {4, "%s The disable multithreading flag of the converter configuration has changed from the previous "
            "conversion call from %d to %d."},
        {6, "%s The enable user defined phases flag of the converter configuration has changed from the previous "
            "conversion call from %d to %d."},
        {7, "%s The disable NEON flag of the converter configuration has changed from the previous conversion call "
            "from %d to %d."},
        {8, "%s The disable AVX2 flag of the converter configuration has changed from the previous conversion call "
            "from %d to %d."},
    };
    for (const auto& f : kFlags) {
        // Reduces each bit to 0 or 1 for comparing and printing. With saved flags 0x10 and new
        // flags 0, the rows for bits 0, 1 and 3 match, then bit 4 gives a = 1 and b = 0, logged as
        // a change from 1 to 0.
        const int a = int((s->flags >> f.bit) & 1u), b = int((n->flags >> f.bit) & 1u);
        if (a != b) {
            info(cb, f.msg, a, b);
            return true;
        }
    }
    // Unlike the helper of the same name in qlx_compare_frames, this one passes no frame name, so
    // its formats have one %s, for the prefix.
    auto in = [&](int sv, int nv, const char* fmt) {
        if (sv == nv) return false;
        info(cb, fmt, sv, nv);
        return true;
    };
    // The settings are compared field by field, so a configuration field that is not listed goes
    // unnoticed. Add a check here when a new field influences how the converter is set up.
    if (in(s->resampling_filter, n->resampling_filter,
           "%s The resampling filter of the converter configuration has changed from the previous conversion call "
           "from %d to %d."))
        return true;
    if (in(s->deinterlacing_method, n->deinterlacing_method,
           "%s The deinterlacing method of the converter configuration has changed from the previous conversion call "
           "from %d to %d."))
        return true;
    if (in(s->brightness, n->brightness,
           "%s The brightness change coefficient of the converter configuration has changed from the previous "
           "conversion call from %d to %d."))
        return true;
    if (in(s->flip, n->flip,
           "%s The flip flag of the converter configuration has changed from the previous conversion call from %d to "
           "%d."))
        return true;
    if (in(s->threads_count, n->threads_count,
           "%s The threads count of the converter configuration has changed from the previous conversion call from "
           "%d to %d."))
        return true;
    if (in(s->sharpness, n->sharpness,
           "%s The sharpness change coefficient of the converter configuration has changed from the previous "
           "conversion call from %d to %d."))
        return true;
    if (in(s->srgb_companding, n->srgb_companding,
           "%s The sRGB companding index of the converter configuration has changed from the previous conversion "
           "call from %d to %d."))
        return true;
    if (in(s->reference_white_index, n->reference_white_index,
           "%s The reference luminance index of white color of the converter configuration has changed from the "
           "previous conversion call from %d to %d."))
        return true;
    // Compared whatever reference_white_index selects, in contrast to the custom primaries, which
    // count only when their code is in use.
    if (float_differs(s->reference_white_custom, n->reference_white_custom)) {
        info(cb,
             "%s The custom reference luminance of white color of the converter configuration has changed from the "
             "previous conversion call from %f to %f.",
             double(s->reference_white_custom), double(n->reference_white_custom));
        return true;
    }
    if (in(s->black_stripe_left, n->black_stripe_left,
           "%s The black stripe count at the left of the converter configuration has changed from the previous "
           "conversion call from %d to %d."))
        return true;
    if (in(s->black_stripe_top, n->black_stripe_top,
           "%s The black stripe count at the top of the converter configuration has changed from the previous "
           "conversion call from %d to %d."))
        return true;
    if (in(s->black_stripe_right, n->black_stripe_right,
           "%s The black stripe count at the right of the converter configuration has changed from the previous "
           "conversion call from %d to %d."))
        return true;
    if (in(s->black_stripe_bottom, n->black_stripe_bottom,
           "%s The black stripe count at the bottom of the converter configuration has changed from the previous "
           "conversion call from %d to %d."))
        return true;
    if (in(s->scaling_speed_level, n->scaling_speed_level,
           "%s The scaling speed level of the converter configuration has changed from the previous conversion call "
           "from %d to %d."))
        return true;
    // The pool is identified by its address alone and is not dereferenced, so the saved pointer
    // may refer to a pool that no longer exists.
    const void* np = n->thread_pool;
    const void* sp = s->thread_pool;
    if (np != sp) {
        info(cb, "%s The thread pool of the converter configuration has changed from the previous conversion call.");
        return true;
    }
    // The old list comes from saved.overlays and not from the `overlays` pointer in the saved
    // configuration, whereas the new list is taken from the configuration itself.
    const qlx_overlay_config_s* a = saved.overlays;
    const qlx_overlay_config_s* b = n->overlays;
    // Walks both lists in step, so position matters: the same two differing overlays in swapped
    // order are a change. Two empty lists skip the loop. The lists must end in null, since two
    // equal circular ones would keep it running.
    while (a || b) {
        // One list has ended before the other. With two saved overlays and one new, the first pair
        // is compared in full; if it matches, the second round finds `b` null and reports the
        // change.
        if (!a || !b) {
            info(cb, "%s The overlay of the converter configuration has changed from the previous conversion call.");
            return true;
        }
        if (in(a->type, b->type,
               "%s The overlay type of the converter configuration has changed from the previous conversion call from "
               "%d to %d."))
            return true;
        // The luma plane is compared by address, so new pixels written into the same buffer are
        // not seen as a change.
        const void* la = a->luma;
        const void* lb = b->luma;
        if (la != lb) {
            info(cb, "%s The overlay luma of the converter configuration has changed from the previous conversion call.");
            return true;
        }
        if (in(a->x, b->x,
               "%s The overlay X-position of the converter configuration has changed from the previous conversion call "
               "from %d to %d."))
            return true;
        if (in(a->y, b->y,
               "%s The overlay Y-position of the converter configuration has changed from the previous conversion call "
               "from %d to %d."))
            return true;
        if (in(a->width, b->width,
               "%s The overlay width of the converter configuration has changed from the previous conversion call from "
               "%d to %d."))
            return true;
        if (in(a->height, b->height,
               "%s The overlay height of the converter configuration has changed from the previous conversion call "
               "from %d to %d."))
            return true;
        a = a->next;
        b = b->next;
    }
    return false;
}

}  // namespace qlx
