// Diagnostics: the normalised message context and the helpers that send one
// printf-style message through the host's error, warning or info callback.
#pragma once

#include <cstdint>
#include <cstdio>

#include "qlx.h"

namespace qlx {

// The message context is a normalised copy of the host's callbacks record:
// only user_data, allocate, deallocate and the three message callbacks are
// copied, every other byte is zero, and no member is ever NULL afterwards.
using qlx_msg_ctx_t = qlx_callbacks_s;

// A message callback that ignores everything it is given.
void qlx_message_noop(void* user_data, const char* format, ...);

// Fills `ctx` from `source` (NULL: defaults for everything).  A missing
// allocate or deallocate replaces both by the process heap; a missing message
// callback becomes qlx_message_noop.  Normalising a normalised context gives
// the same context, so a caller may pass its stored context again.
void qlx_init_callbacks(const qlx_callbacks_s* source, qlx_msg_ctx_t* ctx);

// Result folding of the checks: 0 leaves `result` as it is, 4 is remembered,
// anything else must be returned at once (the fold then returns true).
inline bool qlx_check_fails(int32_t step, int32_t& result) {
    if (step == QLX_STATUS_OK) return false;
    if (step == QLX_STATUS_ADJUSTED) {
        result = QLX_STATUS_ADJUSTED;
        return false;
    }
    result = step;
    return true;
}

}  // namespace qlx

// Sends one message: the host's user data, the format, then its arguments.
// The format must be a literal; the unevaluated printf lets the compiler check
// every argument against it.
#define QLX_SEND_(ctx, member, ...) \
    ((void)sizeof(std::printf(__VA_ARGS__)), (ctx)->member((ctx)->user_data, __VA_ARGS__))
#define QLX_ERROR(ctx, ...) QLX_SEND_(ctx, error_printf, __VA_ARGS__)
#define QLX_WARNING(ctx, ...) QLX_SEND_(ctx, warning_printf, __VA_ARGS__)
#define QLX_INFO(ctx, ...) QLX_SEND_(ctx, info_printf, __VA_ARGS__)
