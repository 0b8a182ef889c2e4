/*
 * Turns one colour step of a plan into a stage that can run. qlx_plan_color_stage describes the
 * conversion from the build context, then qlx_build_color_stage looks up a writer by input and
 * output model, initialises the stage, lets the writer prepare its tables and finally has it fill
 * freshly zeroed records. The writer table is shared by the whole process: it starts with the
 * same-model pairs, so qlx_register_color_writers has to run before a stage between two different
 * models can be built. Once attached to a job, a record belongs to the stage.
 */
#include "colorimetry/color_stage.h"
#include "colorimetry/yuv_rgb_params.h"
#include "colorimetry/xyz_writers.h"

#include <cstring>

#include "core/planning/row_drivers.h"
#include "kernels/repack/max_code_params.h"

namespace qlx {
namespace {

// The integer side's depth as the max-code record uses it: integer samples
// have 1 to 16 bits.
int32_t max_code_depth(const qlx_color_conv_t* conv) {
    // When both descriptions are floating point, qlx_fill_color_conv takes the depth from a
    // floating-point one, so a value beyond the integer range can arrive here: 32 counts as 16,
    // and 0 counts as 1.
    const int32_t d = conv->depth;
    return d < 1 ? 1 : (d > 16 ? 16 : d);
}

void write_rgb_max_code(const qlx_color_conv_t* conv, void* record, void* simd) {
    qlx_fill_max_code_rgb(static_cast<qlx_max_code_params_t*>(record), static_cast<qlx_max_code_simd_t*>(simd),
                          max_code_depth(conv));
}

void write_yuv_max_code(const qlx_color_conv_t* conv, void* record, void* simd) {
    qlx_fill_max_code_yuv(static_cast<qlx_max_code_params_t*>(record), static_cast<qlx_max_code_simd_t*>(simd),
                          max_code_depth(conv));
}

// Both variants use the same block type, so conv->use_float makes no difference to the size
// allocated for these pairs.
constexpr qlx_color_writer_t max_code_writer(void (*write)(const qlx_color_conv_t*, void*, void*)) {
    return {1, int32_t(sizeof(qlx_max_code_params_t)), int32_t(sizeof(qlx_max_code_simd_t)),
            int32_t(sizeof(qlx_max_code_simd_t)), nullptr, write};
}

// Layout changes between XYZ formats read no record.
constexpr qlx_color_writer_t kNoRecords{1, 0, 0, 0, nullptr, nullptr};

// The six cross-model pairs stay zero, and present = 0 is what makes the stage builder refuse them
// until a writer is registered.
constexpr qlx_color_writer_table_t same_model_writers() {
    qlx_color_writer_table_t t{};
    t.pairs[QLX_MODEL_RGB][QLX_MODEL_RGB] = max_code_writer(&write_rgb_max_code);
    t.pairs[QLX_MODEL_YUV][QLX_MODEL_YUV] = max_code_writer(&write_yuv_max_code);
    t.pairs[QLX_MODEL_XYZ][QLX_MODEL_XYZ] = kNoRecords;
    return t;
}

// Guards the index into pairs[3][3]. It relies on the three model codes being consecutive from YUV
// to XYZ, as does the loop in qlx_register_color_writers.
bool valid_model(int32_t m) { return m >= QLX_MODEL_YUV && m <= QLX_MODEL_XYZ; }

// A zero-filled block of `size` bytes on a 32-byte boundary.
void* zeroed_block(qlx_allocate_fn allocate, void* user_data, int32_t size) {
    // The size must be positive, which the callers test first: a negative one would turn into a
    // huge size_t.
    void* p = qlx_aligned_alloc(allocate, user_data, size_t(size), 32);
    if (p) std::memset(p, 0, size_t(size));
    return p;
}

// A slot of -1 is unused, wherever it stands: {0, 1, -1, -1} counts 2 planes.
int32_t count_planes(const int32_t map[4]) {
    int32_t n = 0;
    for (int i = 0; i < 4; ++i)
        if (map[i] != -1) ++n;
    return n;
}

}  // namespace

// The description lives on this stack frame, so a writer may copy values and pointers out of it
// but must not store its address in a record.
int32_t qlx_plan_color_stage(qlx_stage_t* stage, const qlx_stage_build_ctx_t* ctx) {
    qlx_color_conv_t conv;
    qlx_fill_color_conv(&conv, ctx);
    return qlx_build_color_stage(stage, ctx->allocate, ctx->user_data, &conv, ctx->input->resources);
}

// constinit has the table filled at compile time, so it is usable even from static initialisers
// that run early.
constinit qlx_color_writer_table_t qlx_color_writers = same_model_writers();

// A null table or a bad model is ignored without a report; otherwise the entry is replaced. No
// lock is taken, so registration has to be finished before other threads build stages.
void qlx_register_color_writer(qlx_color_writer_table_t* table, int32_t src_model, int32_t dst_model,
                               const qlx_color_writer_t& writer) {
    if (!table || !valid_model(src_model) || !valid_model(dst_model)) return;
    table->pairs[src_model][dst_model] = writer;
}

void qlx_register_color_writers(qlx_color_writer_table_t* table) {
    // Same-model pairs.
    const qlx_color_writer_table_t same = same_model_writers();
    // Writing these again lets a caller's own zero-filled table receive the same-model writers
    // too.
    for (int32_t m = QLX_MODEL_YUV; m <= QLX_MODEL_XYZ; ++m)
        qlx_register_color_writer(table, m, m, same.pairs[m][m]);
    // YUV <-> RGB: the colour-matrix records and their lane-broadcast blocks.
    qlx_register_color_writer(table, QLX_MODEL_YUV, QLX_MODEL_RGB,
                              {1, int32_t(sizeof(qlx_yuv_to_rgb_params_t)), int32_t(sizeof(qlx_yuv_to_rgb_simd_fix_t)),
                               int32_t(sizeof(qlx_yuv_to_rgb_simd_flt_t)), nullptr, qlx_write_yuv_to_rgb_records});
    qlx_register_color_writer(table, QLX_MODEL_RGB, QLX_MODEL_YUV,
                              {1, int32_t(sizeof(qlx_rgb_to_yuv_params_t)), int32_t(sizeof(qlx_rgb_to_yuv_simd_fix_t)),
                               int32_t(sizeof(qlx_rgb_to_yuv_simd_flt_t)), nullptr, qlx_write_rgb_to_yuv_records});
    // RGB and YUV <-> XYZ, with the instance's transfer tables.
    qlx_register_xyz_color_writers(table);
}

void qlx_fill_color_conv(qlx_color_conv_t* conv, const qlx_stage_build_ctx_t* ctx) {
    std::memset(static_cast<void*>(conv), 0, sizeof *conv);
    const qlx_format_desc_t* in = ctx->in_desc;
    const qlx_format_desc_t* out = ctx->out_desc;
    const qlx_plan_input_t* input = ctx->input;
    conv->src_model = in->model;
    conv->dst_model = out->model;
    // Without a route, or with an index outside it, both plane counts stay 0 from the memset, and
    // qlx_build_color_stage then answers QLX_STATUS_NOT_SUPPORTED.
    const int32_t k = ctx->route_index;
    if (ctx->route && k >= 0 && k < QLX_MAX_STAGES) {
        conv->src_planes = count_planes(ctx->route->map_in[k]);
        conv->dst_planes = count_planes(ctx->route->map_out[k]);
    }
    conv->src_format = in->code;
    conv->dst_format = out->code;
    // The frames are borrowed, not copied, so they must outlive the use of conv.
    conv->src_frame = input->source;
    conv->tgt_frame = input->target;
    conv->use_float = ctx->use_float ? 1 : 0;
    // The integer side: the output, unless the output is floating point.
    const qlx_format_desc_t* side = out->is_float ? in : out;
    // The first component's depth stands for all of them. An 8-bit input with a floating-point
    // output gives 8; with two integer sides the output's depth wins.
    conv->depth = side->depth[0];
    for (int i = 0; i < 4; ++i) {
        conv->int_min[i] = side->clip_min[i];
        conv->int_max[i] = side->clip_max[i];
        conv->in_min[i] = in->clip_min[i];
        conv->in_max[i] = in->clip_max[i];
    }
    if (const qlx_config_s* cfg = input->config) {
        conv->srgb_companding = cfg->srgb_companding;
        conv->ref_luminance_set = cfg->reference_white_index;
        conv->ref_luminance = cfg->reference_white_custom;
    }
}

int32_t qlx_build_color_stage(qlx_stage_t* stage, qlx_allocate_fn allocate, void* user_data,
                              qlx_color_conv_t* conv, qlx_stage_resources_t* resources,
                              const qlx_color_writer_table_t* writers) {
    // The argument checks and the writer lookup come before the first write to the stage, so a
    // refusal here leaves it as it was.
    if (!stage || !allocate || !conv) return QLX_STATUS_INVALID_ARGUMENT;
    const int32_t a = conv->src_planes, b = conv->dst_planes;
    if (a < 1 || a > 4 || b < 1 || b > 4) return QLX_STATUS_NOT_SUPPORTED;
    if (!valid_model(conv->src_model) || !valid_model(conv->dst_model)) return QLX_STATUS_NOT_SUPPORTED;
    const qlx_color_writer_table_t* t = writers ? writers : &qlx_color_writers;
    const qlx_color_writer_t& w = t->pairs[conv->src_model][conv->dst_model];
    // A stage whose records nobody can write must not run: its kernels
    // would read a record of zeros.
    if (!w.present || (w.record_size > 0 && !w.write)) return QLX_STATUS_NOT_SUPPORTED;

    // One plane takes the single-row stepper, two to four take the general one. The counts go in
    // output first (b, a), the reverse of the row driver call.
    if (int32_t s = qlx_stage_init(stage, allocate, user_data, qlx_color_row_driver(a, b),
                                   b < 2 ? qlx_step_output_rows_1 : qlx_step_output_rows_n,
                                   a < 2 ? qlx_step_input_rows_1 : qlx_step_input_rows_n, 1, 1, b, a, 1, 1, 1))
        return s;
    // Cleared before anything below can fail, so that a release after an early return meets null
    // contexts, not stale pointers. A pair without records also runs with these nulls.
    stage->simd_job.ctx = stage->scalar_job.ctx = nullptr;
    stage->simd_job.ctx_size = stage->scalar_job.ctx_size = 0;
    // This must precede the write, which may store the table pointers that the hook puts into
    // conv.
    if (w.prepare)
        if (int32_t s = w.prepare(conv, resources, allocate, user_data)) return s;
    if (w.record_size <= 0) return QLX_STATUS_OK;

    // Each block goes into its job as soon as it exists, so that the
    // stage's release frees it whatever fails later.
    void* record = zeroed_block(allocate, user_data, w.record_size);
    if (!record) return QLX_STATUS_OUT_OF_MEMORY;
    stage->scalar_job.ctx = record;
    stage->scalar_job.ctx_size = w.record_size;
    const int32_t simd_size = conv->use_float ? w.simd_flt_size : w.simd_fix_size;
    void* simd = nullptr;
    if (simd_size > 0) {
        simd = zeroed_block(allocate, user_data, simd_size);
        if (!simd) return QLX_STATUS_OUT_OF_MEMORY;
        stage->simd_job.ctx = simd;
        stage->simd_job.ctx_size = simd_size;
    } else {
        // Both jobs now share one allocation, so whatever frees the contexts must treat equal
        // pointers as a single block.
        stage->simd_job.ctx = record;
        stage->simd_job.ctx_size = w.record_size;
    }
    // The writer returns no status: whatever can fail has to happen before this call.
    w.write(conv, record, simd);
    return QLX_STATUS_OK;
}

}  // namespace qlx
