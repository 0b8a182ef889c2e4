/*
 * Turns a configured brightness into a signed code offset and adds it to a row of samples.
 * Planning condenses the configuration and input description into a small request, and the builder
 * allocates two records and fills both from it. The row kernels at the end read the portable
 * record through an untyped pointer. The records share offset and plane but give limit different
 * meanings, so they are not interchangeable.
 */
#include "stages/brightness.h"

#include "core/planning/row_drivers.h"
#include "kernels/sample_io.h"
#include "stages/effects.h"

namespace qlx {

qlx_brightness_req_t qlx_brightness_request(int32_t brightness, int32_t depth, int32_t plane) {
    qlx_brightness_req_t r;
    // Clamping comes before the narrowing, since 200 cast straight to int8_t would wrap to -56.
    r.brightness = int8_t(brightness < -100 ? -100 : (brightness > 100 ? 100 : brightness));
    r.depth = uint8_t(depth);
    r.plane = uint8_t(plane);
    return r;
}

void qlx_fill_brightness_params(const qlx_brightness_req_t* req, qlx_brightness_params_t* scalar,
                                qlx_brightness_params_t* simd) {
    // Keeps the shift in range and the offset within int16_t: at depth 16 it reaches at most 32767
    // either way.
    const int32_t depth = req->depth < 1 ? 1 : (req->depth > 16 ? 16 : req->depth);
    const int32_t m = (1 << depth) - 1;
    // Half the code range scaled by brightness / 100 in single precision,
    // truncated toward zero: -127 .. 127 at 8 bits, -511 .. 511 at 10.
    const float scale = float(req->brightness) / 100.0f;
    // At 8 bits, brightness 50 gives 127 * 0.5 = 63.5, stored as 63, and -50 gives -63.
    const float off = float(m >> 1) * scale;
    const int16_t offset = int16_t(int32_t(off));
    scalar->offset = simd->offset = offset;
    scalar->plane = simd->plane = req->plane;
    scalar->limit = uint16_t(m);
    // At 10 bits the bias is 64512: a sum of 1100 saturates at 65535 when it is added, and
    // subtracting it again leaves 1023.
    simd->limit = uint16_t((depth <= 8 ? 255 : 65535) - m);
}

int32_t qlx_build_brightness_stage(qlx_stage_t* st, qlx_allocate_fn allocate, void* user_data,
                                   const qlx_brightness_req_t* req) {
    if (int32_t s = qlx_stage_init(st, allocate, user_data, qlx_run_rows_arrays, qlx_step_output_rows_1,
                                   qlx_step_input_rows_1, 1, 1, 1, 1, 1, 1, 1))
        return s;
    auto* scalar = static_cast<qlx_brightness_params_t*>(
        qlx_effect_record(&st->scalar_job, allocate, user_data, sizeof(qlx_brightness_params_t)));
    if (!scalar) return QLX_STATUS_OUT_OF_MEMORY;
    auto* simd = static_cast<qlx_brightness_params_t*>(
        qlx_effect_record(&st->simd_job, allocate, user_data, sizeof(qlx_brightness_params_t)));
    if (!simd) return QLX_STATUS_OUT_OF_MEMORY;
    qlx_fill_brightness_params(req, scalar, simd);
    return QLX_STATUS_OK;
}

int32_t qlx_plan_brightness_stage(qlx_stage_t* st, const qlx_stage_build_ctx_t* ctx) {
    const int32_t plane = qlx_first_luma_plane(ctx->in_desc);
    // Without an input or configuration the brightness is 0, so the stage is still built, with
    // offset 0.
    const qlx_config_s* cfg = ctx->input ? ctx->input->config : nullptr;
    const qlx_brightness_req_t req = qlx_brightness_request(cfg ? cfg->brightness : 0, ctx->in_desc->depth[plane], plane);
    return qlx_build_brightness_stage(st, ctx->allocate, ctx->user_data, &req);
}

namespace {

template <typename T>
void brightness_c(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto* p = static_cast<const qlx_brightness_params_t*>(ctx);
    const int32_t m = p->limit, off = p->offset;
    const uint8_t* s = src[0];
    uint8_t* d = dst[0];
    for (int32_t x = 0; x < n; ++x) {
        // The sum is formed in 32 bits so it cannot wrap before the clamp: 250 + 63 = 313 becomes
        // 255, and 5 - 63 = -58 becomes 0.
        const int32_t v = int32_t(load_sample<T>(s, x)) + off;
        store_sample<T>(d, x, T(v > m ? m : (v < 0 ? 0 : v)));
    }
}

}  // namespace

void qlx_brightness_8bit_c(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    brightness_c<uint8_t>(dst, src, n, ctx);
}
void qlx_brightness_16bit_c(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    brightness_c<uint16_t>(dst, src, n, ctx);
}

}  // namespace qlx
