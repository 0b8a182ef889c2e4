/*
 * Makes a callback record whose functions can be called without null checks, by copying the host's
 * entries and putting defaults where they are missing.
 */
#include "colorimetry/messages.h"

#include <cstring>

#include "core/memory.h"

namespace qlx {

void qlx_message_noop(void*, const char*, ...) {}

void qlx_init_callbacks(const qlx_callbacks_s* source, qlx_msg_ctx_t* ctx) {
    qlx_callbacks_s in;
    if (source) {
        std::memcpy(&in, source, sizeof in);  // source and ctx may be one record
    } else {
        std::memset(&in, 0, sizeof in);
    }
    std::memset(ctx, 0, sizeof *ctx);
    ctx->user_data = in.user_data;
    // The two are taken only as a pair, because memory from one allocator must go back to its own
    // release function.
    if (in.allocate && in.deallocate) {
        ctx->allocate = in.allocate;
        ctx->deallocate = in.deallocate;
    } else {
        ctx->allocate = qlx_default_alloc;
        ctx->deallocate = qlx_default_free;
    }
    ctx->error_printf = in.error_printf ? in.error_printf : qlx_message_noop;
    ctx->warning_printf = in.warning_printf ? in.warning_printf : qlx_message_noop;
    ctx->info_printf = in.info_printf ? in.info_printf : qlx_message_noop;
}

}  // namespace qlx
