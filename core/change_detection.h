// Change detection between the request of the last re-planning and the
// current one: reports the first difference through the info callback.
#pragma once

#include "qlx.h"

namespace qlx {

struct qlx_saved_request_t {
    const qlx_frame_s* target;
    const qlx_frame_s* source;
    const qlx_config_s* config;
    const qlx_overlay_config_s* overlays;  // head of the stored copy of the list
    int32_t last_error;
};

// True when the new request differs (the difference has been reported).
bool qlx_detect_changes(const qlx_callbacks_s* callbacks, const qlx_saved_request_t& saved,
                        const qlx_frame_s* target, const qlx_frame_s* source, const qlx_config_s* config);

// True when `now` differs from `saved` in anything a plan depends on; the
// difference is reported.  `name` is "target" or "source".
bool qlx_compare_frames(const qlx_callbacks_s* callbacks, const qlx_frame_s* now, const qlx_frame_s* saved,
                        const char* name);

}  // namespace qlx
