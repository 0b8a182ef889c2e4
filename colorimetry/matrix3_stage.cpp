/*
 * Turns the plan's build context into a matrix stage with its parameters filled in.
 * qlx_plan_matrix_stage gathers a request on the stack and hands it to qlx_build_matrix_stage,
 * which initialises the stage, allocates two blocks and has qlx_matrix3_params fill them. The
 * request is needed only during that call, but the blocks stay attached to the stage's jobs.
 */
#include "colorimetry/matrix3_stage.h"

#include <cstring>

#include "core/memory.h"
#include "core/planning/row_drivers.h"

namespace qlx {

namespace {

void* zeroed_block(qlx_allocate_fn allocate, void* user_data) {
    // One size does for both blocks, since the SIMD union is no larger than the record.
    void* p = qlx_aligned_alloc(allocate, user_data, kMatrix3RecordBytes, 32);
    if (p) std::memset(p, 0, kMatrix3RecordBytes);
    return p;
}

}  // namespace

int32_t qlx_build_matrix_stage(qlx_stage_t* stage, qlx_allocate_fn allocate, void* user_data,
                               const qlx_matrix3_req_t* req) {
    // These checks come before the stage is touched, so a rejected call leaves it as it was.
    if (!stage || !allocate || !req || !req->src_frame || !req->tgt_frame) return QLX_STATUS_INVALID_ARGUMENT;
    if (int32_t s = qlx_stage_init(stage, allocate, user_data, qlx_run_rows_arrays, qlx_step_output_rows_n,
                                   qlx_step_input_rows_n, 1, 1, 3, 3, 1, 1, 1))
        return s;
    // Null contexts first, so a failed allocation below leaves no stale pointer for the release to
    // find.
    stage->simd_job.ctx = stage->scalar_job.ctx = nullptr;
    stage->simd_job.ctx_size = stage->scalar_job.ctx_size = 0;
    // Each block goes into its job as soon as it exists, so that the
    // stage's release frees it whatever fails later.
    auto* rec = static_cast<qlx_matrix3_params_t*>(zeroed_block(allocate, user_data));
    if (!rec) return QLX_STATUS_OUT_OF_MEMORY;
    stage->scalar_job.ctx = rec;
    stage->scalar_job.ctx_size = int32_t(kMatrix3RecordBytes);
    auto* block = static_cast<qlx_matrix3_simd_t*>(zeroed_block(allocate, user_data));
    if (!block) return QLX_STATUS_OUT_OF_MEMORY;
    stage->simd_job.ctx = block;
    stage->simd_job.ctx_size = int32_t(kMatrix3RecordBytes);
    qlx_matrix3_params(rec, block, req);
    return QLX_STATUS_OK;
}

void qlx_fill_matrix_request(qlx_matrix3_req_t* req, const qlx_stage_build_ctx_t* ctx) {
    std::memset(req, 0, sizeof *req);
    const qlx_format_desc_t* in = ctx->in_desc;
    const qlx_format_desc_t* out = ctx->out_desc;
    req->model = in->model;
    req->src_frame = ctx->input->source;
    req->tgt_frame = ctx->input->target;
    // Plane 0's depth stands for all three planes.
    req->depth = in->depth[0];
    for (int i = 0; i < 3; ++i) req->components[i] = in->comp[i];
    for (int i = 0; i < 4; ++i) {
        // Four limits are copied, but filling the record reads the first three.
        req->minima[i] = out->clip_min[i];
        req->maxima[i] = out->clip_max[i];
    }
    req->use_float = ctx->use_float;
}

int32_t qlx_plan_matrix_stage(qlx_stage_t* stage, const qlx_stage_build_ctx_t* ctx) {
    qlx_matrix3_req_t req;
    qlx_fill_matrix_request(&req, ctx);
    return qlx_build_matrix_stage(stage, ctx->allocate, ctx->user_data, &req);
}

}  // namespace qlx
