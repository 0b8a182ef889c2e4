#include "stages/overlay.h"

#include <cstring>
#include <initializer_list>

#include "core/planning/row_drivers.h"
#include "kernels/sample_io.h"
#include "stages/effects.h"

namespace qlx {
namespace {

enum PaintKind { kPaintLogo, kPaintOsd, kPaintChroma, kPaintAlpha };

// The 8-bit logo blend of picture value l over background b in 16-bit
// arithmetic, exact for every pair: l^3 / 65025 as t = (l^2 x 257 l) >> 16
// then (t + 2 + (t >> 8)) >> 8, and (255 - l) b / 255 as
// (x + 1 + (x >> 8)) >> 8 of x = (255 - l) b.  l = 0 leaves b.
inline uint8_t logo_blend_8bit(uint16_t l, uint16_t b) {
    const uint16_t s = uint16_t(l * l);
    const uint16_t t = uint16_t((uint32_t(s) * uint16_t(l * 257u)) >> 16);
    const uint16_t cube = uint16_t((t + 2u + (t >> 8)) >> 8);
    const uint16_t m = uint16_t((255u - l) * b);
    const uint16_t rest = uint16_t((m + 1u + (m >> 8)) >> 8);
    return l != 0 ? uint8_t(cube + rest) : uint8_t(b);
}

// Samples d[0 .. count) under picture samples pic[0], pic[hf], ... of one
// overlay; written without branches on the samples so that the compiler
// can vectorise it.  `Step` is hf when it is known here (1 or 2), else 0.
template <typename T, int Kind, int Step>
void paint_step(uint8_t* __restrict d, const uint8_t* __restrict pic, int32_t hf, int32_t count, int32_t up,
                int32_t mid) {
    const ptrdiff_t step = Step ? Step : hf;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t l = pic[ptrdiff_t(i) * step];
        const uint32_t b = load_sample<T>(d, i);
        if constexpr (Kind == kPaintLogo && sizeof(T) == 1) {
            d[i] = logo_blend_8bit(uint16_t(l), uint16_t(b));
            continue;
        }
        uint32_t v;
        if constexpr (Kind == kPaintAlpha)
            v = (l << up) > b ? (l << up) : b;
        else if constexpr (Kind == kPaintChroma)
            v = uint32_t(mid);
        else if constexpr (Kind == kPaintLogo)
            v = (((l * l * l) / 65025u) << up) + ((255u - l) * b) / 255u;
        else
            v = l << up;
        store_sample<T>(d, i, T(l != 0 ? v : b));
    }
}

// Full-resolution planes (hf 1) and halved chroma (hf 2) get loops with a
// fixed picture step.
template <typename T, int Kind>
void paint(uint8_t* d, const uint8_t* pic, int32_t hf, int32_t count, int32_t up, int32_t mid) {
    if (hf == 1)
        paint_step<T, Kind, 1>(d, pic, hf, count, up, mid);
    else if (hf == 2)
        paint_step<T, Kind, 2>(d, pic, hf, count, up, mid);
    else
        paint_step<T, Kind, 0>(d, pic, hf, count, up, mid);
}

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
        // picture alike, whatever its factors.  Only the columns inside the
        // row are painted.
        const int32_t first = left < 0 ? -left : 0;
        const int32_t end = int32_t(int64_t(left) + w > n ? int64_t(n) - left : w);
        if (end <= first) continue;
        const uint8_t* pic = o->luma + ptrdiff_t(r - top) * vf * o->width + ptrdiff_t(first) * hf;
        uint8_t* row = d + (ptrdiff_t(left) + first) * ptrdiff_t(sizeof(T));
        const int32_t count = end - first;
        if (p->is_alpha)
            paint<T, kPaintAlpha>(row, pic, hf, count, up, mid);
        else if (!p->is_luma)
            paint<T, kPaintChroma>(row, pic, hf, count, up, mid);
        else if (o->type == OVERLAY_LOGO)
            paint<T, kPaintLogo>(row, pic, hf, count, up, mid);
        else if (o->type == OVERLAY_OSD)
            paint<T, kPaintOsd>(row, pic, hf, count, up, mid);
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
