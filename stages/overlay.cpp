#include "stages/overlay.h"

#include <cstring>
#include <initializer_list>

#include "core/planning/row_drivers.h"
#include "kernels/sample_io.h"
#include "stages/effects.h"

namespace qlx {
namespace {

template <typename T>
void overlay_c(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto* p = static_cast<const qlx_overlay_params_t*>(ctx);
    uint8_t* d = dst[0];
    if (n <= 0) return;
    if (d != src[0]) std::memmove(d, src[0], size_t(n) * sizeof(T));
    const int32_t hf = p->h_factor ? p->h_factor : 1, vf = p->v_factor ? p->v_factor : 1;
    const int32_t up = p->depth > 8 ? p->depth - 8 : 0;
    const int32_t mid = 1 << ((p->depth ? p->depth : 8) - 1);
    const int32_t r = p->row;
    for (const qlx_overlay_config_s* o = p->overlays; o != nullptr; o = o->next) {
        const int32_t top = o->y / vf, rows = o->height / vf;
        if (r < top || r >= top + rows || o->luma == nullptr) continue;
        const int32_t w = o->width / hf, left = o->x / hf;
        // Sample i of this plane row covers the overlay's full-resolution
        // sample at the top-left of its block: every plane indexes the
        // picture alike, whatever its factors.
        const uint8_t* pic = o->luma + ptrdiff_t(r - top) * vf * o->width;
        for (int32_t i = 0; i < w; ++i) {
            const int32_t x = left + i;
            if (x < 0 || x >= n) continue;
            const int32_t l = pic[ptrdiff_t(i) * hf];
            if (l == 0) continue;
            if (p->is_alpha) {
                const int32_t v = l << up, b = load_sample<T>(d, x);
                if (v > b) store_sample<T>(d, x, T(v));
            } else if (!p->is_luma) {
                store_sample<T>(d, x, T(mid));
            } else if (o->type == OVERLAY_LOGO) {
                const int32_t b = load_sample<T>(d, x);
                const int32_t v = ((l * l * l) / 65025 << up) + ((255 - l) * b) / 255;
                store_sample<T>(d, x, T(v));
            } else if (o->type == OVERLAY_OSD) {
                store_sample<T>(d, x, T(l << up));
            }
        }
    }
}

}  // namespace

int32_t qlx_build_overlay_stage(qlx_stage_t* st, qlx_allocate_fn allocate, void* user_data,
                                const qlx_overlay_params_t* record) {
    if (int32_t s = qlx_stage_init(st, allocate, user_data, qlx_run_rows_overlay, qlx_step_output_rows_1,
                                   qlx_step_input_rows_1, 1, 1, 1, 1, 1, 1, 1))
        return s;
    auto* scalar = static_cast<qlx_overlay_params_t*>(
        qlx_effect_record(&st->scalar_job, allocate, user_data, sizeof(qlx_overlay_params_t)));
    if (!scalar) return QLX_STATUS_OUT_OF_MEMORY;
    auto* simd = static_cast<qlx_overlay_params_t*>(
        qlx_effect_record(&st->simd_job, allocate, user_data, sizeof(qlx_overlay_params_t)));
    if (!simd) return QLX_STATUS_OUT_OF_MEMORY;
    st->window_offsets[0] = 0;
    st->out_skip[0] = 0;
    st->may_pad = 0;
    *scalar = *record;
    *simd = *record;
    return QLX_STATUS_OK;
}

int32_t qlx_plan_overlay_stage(qlx_stage_t* st, const qlx_stage_build_ctx_t* ctx) {
    const qlx_format_desc_t* d = ctx->in_desc;
    const int32_t p = st->plane < 0 || st->plane > 3 ? 0 : st->plane;
    const qlx_config_s* cfg = ctx->input ? ctx->input->config : nullptr;
    qlx_overlay_params_t r{};
    r.stage = st;
    r.overlays = cfg ? cfg->overlays : nullptr;
    r.depth = d->depth[p];
    r.is_luma = d->comp[p] == COMP_Y ? 1 : 0;
    r.is_alpha = d->comp[p] == COMP_A ? 1 : 0;
    r.row = 0;
    r.h_factor = d->factors[p][1] ? d->factors[p][1] : 1;
    r.v_factor = d->factors[p][0] ? d->factors[p][0] : 1;
    return qlx_build_overlay_stage(st, ctx->allocate, ctx->user_data, &r);
}

void qlx_run_rows_overlay(qlx_stage_t* st) {
    // Both jobs paint the same plane row: the one about to be produced.
    const int32_t row = st->rows_out;
    for (qlx_row_job_t* job : {&st->simd_job, &st->scalar_job}) {
        if (job->count == 0) continue;
        static_cast<qlx_overlay_params_t*>(job->ctx)->row = row;
        qlx_kernel_cast<qlx_kernel_arrays_t>(qlx_job_kernel(st, job))(job->dst_rows, job->src_rows,
                                                                      int32_t(job->count), job->ctx);
        st->output_stepper(st, job);
        st->input_stepper(st, job == &st->simd_job ? 1 : 0);
    }
}

void qlx_overlay_8bit_c(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    overlay_c<uint8_t>(dst, src, n, ctx);
}
void qlx_overlay_16bit_c(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    overlay_c<uint16_t>(dst, src, n, ctx);
}

}  // namespace qlx
