/*
 * Turns a planned chroma or deinterlacing stage into a filter request, passes that to the vertical
 * or horizontal builder, and finds the kernel entry of the built stage. The request joins the
 * plane's factors, depth and clip range with the phases of both frames and the configured filter.
 * Calls share the route's deinterlaced mark per plane: a vertical stage built with a method sets
 * it, and requests filled later for that plane then ask for no deinterlacing. The entry lookup
 * must follow the build, because it reads the taps and method kept in the stage.
 */
#include "stages/chroma_request.h"

#include "core/kernel_table/kernel_families.h"
#include "core/kernel_table/stage_entries.h"
#include "stages/hchroma.h"
#include "stages/vchroma.h"

namespace qlx {
namespace {

inline bool is_horizontal(stage_type_e t) { return t == STAGE_HCHROMA_UP || t == STAGE_HCHROMA_DOWN; }

inline bool holds_chroma(int32_t comp) {
    return comp == COMP_U || comp == COMP_V || comp == COMP_UV || comp == COMP_VU;
}

// A plane number outside 0..3 falls back to plane 0, which keeps the per-plane arrays indexed
// within range.
inline int32_t plane_of(const qlx_stage_t* st) { return st->plane < 0 || st->plane > 3 ? 0 : st->plane; }

}  // namespace

int32_t qlx_plan_vchroma_stage(qlx_stage_t* st, const qlx_stage_build_ctx_t* ctx) {
    qlx_chroma_filter_req_t req{};
    qlx_fill_chroma_request(&req, st, ctx);
    // Copied before the build, since the builder gets the request by pointer and may change it.
    const int32_t method = req.deinterlacing_method;
    if (int32_t s = qlx_build_vchroma_stage(st, ctx->allocate, ctx->user_data, &req)) return s;
    const int32_t p = plane_of(st);
    // A factor of 0 counts as 1. The row count rounds up, so height 5 with factor 2 gives (5 + 1)
    // / 2 = 3 rows.
    const int32_t vf = ctx->in_desc->factors[p][0] ? ctx->in_desc->factors[p][0] : 1;
    const int64_t rows = (int64_t(ctx->in_desc->heights[p]) + vf - 1) / vf;
    qlx_vchroma_set_input_rows(st, int32_t(rows));
    // The last vertical filter of a plane in route order (the first built)
    // carries the deinterlacing method; the plane counts as deinterlaced
    // for the stages before it.
    if (method != 0) ctx->route->deinterlaced[p] = 1;
    return QLX_STATUS_OK;
}

int32_t qlx_plan_hchroma_stage(qlx_stage_t* st, const qlx_stage_build_ctx_t* ctx) {
    qlx_chroma_filter_req_t req{};
    qlx_fill_chroma_request(&req, st, ctx);
    return qlx_build_hchroma_stage(st, ctx->allocate, ctx->user_data, &req);
}

void qlx_fill_chroma_request(qlx_chroma_filter_req_t* req, const qlx_stage_t* st, const qlx_stage_build_ctx_t* ctx) {
    const int32_t p = plane_of(st);
    const int32_t dir = is_horizontal(st->type) ? 1 : 0;
    const qlx_format_desc_t* in = ctx->in_desc;
    const qlx_format_desc_t* out = ctx->out_desc;
    const qlx_plan_input_t* input = ctx->input;
    req->in_factor = in->factors[p][dir];
    req->out_factor = out->factors[p][dir];
    req->taps = 4;
    const bool chroma = holds_chroma(in->comp[p]);
    const qlx_frame_s* s = input->source;
    const qlx_frame_s* t = input->target;
    req->phase_a = chroma ? s->phase_chroma[dir] : s->phase_luma[dir];
    req->phase_b = chroma ? t->phase_chroma[dir] : t->phase_luma[dir];
    const qlx_config_s* cfg = input->config;
    const qlx_stage_resources_t* res = input->resources;
    // A weight function in the resources wins over the configured filter; without a configuration,
    // Catmull-Rom is used.
    req->filter = res && res->weight ? res->weight
                                     : qlx_select_weight_fn(cfg ? cfg->resampling_filter : FILTER_CATMULL_ROM);
    // Depth comes from the input side but the clip range from the output side, so the builder has
    // to reconcile the two.
    req->depth = in->depth[p];
    req->min = out->clip_min[p];
    req->max = out->clip_max[p];
    const bool marked = ctx->route->deinterlaced[p] != 0;
    req->deinterlacing_method = (!marked && cfg) ? cfg->deinterlacing_method : 0;
    req->interlaced = (s->progressive == 0 && !marked) ? 1 : 0;
    req->user_phases = (input->config_flags & CONFIG_FLAG_USER_DEFINED_PHASES) ? 1 : 0;
}

const qlx_kernel_entry_t* qlx_chroma_stage_entry(const qlx_stage_t* st, const qlx_stage_build_ctx_t* ctx,
                                                 const qlx_kernel_entry_t* table) {
    // The vertical builder keeps its taps and deinterlacing method.
    const qlx_stage_entry_filter_t filter =
        is_horizontal(st->type) ? qlx_stage_entry_filter_t{0, 0}
                                : qlx_stage_entry_filter_t{st->filter_taps, st->deinterlace_method};
    return qlx_stage_entry(table, qlx_stage_entry_for(st->type, ctx->in_desc, ctx->out_desc, st->plane, filter));
}

void qlx_register_chroma_kernels(qlx_kernel_entry_t* table) {
    qlx_register_vchroma_kernels(table);
    qlx_register_hchroma_kernels(table);
}

}  // namespace qlx
