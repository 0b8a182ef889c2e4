/*
 * Builds, runs and releases the horizontal and vertical scaling stages and registers their
 * kernels. A planner derives the request from the plane's input and output descriptions, and the
 * builder allocates the records, has the filter designed and sets up the stage. Slice 0 designs
 * the tables and later slices borrow them through `first`, so slice 0's stage has to outlive their
 * use. Horizontal stages run through a general row driver, while vertical ones run through
 * run_vscale, which picks the phase's record, corrects the tap rows at the plane's end, runs the
 * SIMD and scalar jobs and then moves the window on.
 */
#include "stages/scale_stage.h"

#include <cstring>

#include "core/kernel_table/kernel_register.h"
#include "core/memory.h"
#include "core/planning/plane_links.h"
#include "core/planning/row_drivers.h"
#include "core/planning/row_ranges.h"
#include "stages/field_window.h"
#include "stages/hscale.h"
#include "stages/scaler_design.h"
#include "stages/vscale.h"

namespace qlx {
namespace {

// A plane number outside 0 to 3 is treated as plane 0, which keeps the description arrays from
// being indexed out of range.
inline int32_t plane_of(const qlx_stage_t* st) { return st->plane < 0 || st->plane > 3 ? 0 : st->plane; }

// Memory from here has to go back through qlx_aligned_free, not through the host's deallocate
// directly.
template <typename T>
T* alloc32(qlx_allocate_fn allocate, void* user_data, size_t bytes) {
    return static_cast<T*>(qlx_aligned_alloc(allocate, user_data, bytes, 32));
}

// The designed tables of one request: start and coefficient tables written
// through the caller's pointers (each handed over as soon as it exists, so
// that a failure later frees it with the stage), the weight scratch taken
// from the host directly and given back on every path.
int32_t design_tables(qlx_allocate_fn allocate, qlx_deallocate_fn deallocate, void* user_data,
                      const qlx_scale_ratio_t* ratio, int32_t** starts, int16_t** coefficients, int32_t* shift) {
    const int32_t P = ratio->out_cycle;
    *coefficients = alloc32<int16_t>(allocate, user_data, qlx_scale_coefficient_bytes(P));
    if (!*coefficients) return QLX_STATUS_OUT_OF_MEMORY;
    *starts = alloc32<int32_t>(allocate, user_data, qlx_scale_start_bytes(P));
    if (!*starts) return QLX_STATUS_OUT_OF_MEMORY;
    // The weights are needed only while the design runs, so they come straight from the host and
    // must go back through the plain deallocate.
    auto* weights = static_cast<float*>(allocate(user_data, qlx_scale_weight_bytes(P), -1));
    if (!weights) return QLX_STATUS_OUT_OF_MEMORY;
    *shift = qlx_scale_design(ratio, *starts, *coefficients, weights);
    deallocate(user_data, weights);
    return QLX_STATUS_OK;
}

// --- Horizontal stage ---

// The SIMD block of a horizontal stage while it has one (the binding
// replaces it by the context when no SIMD kernel runs).
inline qlx_hscale_block_t* hscale_block(const qlx_stage_t* st) {
    // Equal context pointers mean that the SIMD job has no block of its own; casting the pointer
    // then would read a scaler context as a block.
    return st->simd_job.ctx != st->scalar_job.ctx ? static_cast<qlx_hscale_block_t*>(st->simd_job.ctx) : nullptr;
}

void free_positions(qlx_hscale_block_t* b, qlx_deallocate_fn deallocate, void* user_data) {
    qlx_aligned_free(deallocate, user_data, b->coef_by_position);
    qlx_aligned_free(deallocate, user_data, b->offset_by_position);
    qlx_aligned_free(deallocate, user_data, b->coef_interleaved);
    qlx_aligned_free(deallocate, user_data, b->index_by_position);
    // Cleared so that the block keeps no pointers to freed memory; blocks of other slices that
    // copied these pointers are not updated.
    b->coef_by_position = b->coef_interleaved = nullptr;
    b->offset_by_position = b->index_by_position = nullptr;
}

// Gives back the tables a horizontal stage owns.  `builder_state` is the
// block whose position tables the stage built itself; the design tables
// belong to slice 0's stage; the edge buffer to every stage.
void release_hscale(qlx_stage_t* st, qlx_deallocate_fn deallocate, void* user_data, int32_t simd_only) {
    qlx_hscale_block_t* b = hscale_block(st);
    // A stage that borrowed its position tables has no builder_state, so slice 0's tables are not
    // freed a second time here.
    if (b && st->builder_state == b) free_positions(b, deallocate, user_data);
    if (b) st->builder_state = nullptr;
    // The context, edge buffer and design tables stay, because the scalar kernel still needs them
    // when only the SIMD side is given up.
    if (simd_only) return;
    st->builder_state = nullptr;
    auto* ctx = static_cast<qlx_scaler_ctx_t*>(st->scalar_job.ctx);
    if (!ctx) return;
    qlx_aligned_free(deallocate, user_data, ctx->edge);
    ctx->edge = nullptr;
    // Later slices took these two pointers from slice 0's context, so they only drop them below.
    // The context and block memory itself is not freed in this function.
    if (st->slice == 0) {
        qlx_aligned_free(deallocate, user_data, const_cast<int16_t*>(ctx->coefficients));
        qlx_aligned_free(deallocate, user_data, const_cast<int32_t*>(ctx->starts));
    }
    ctx->coefficients = nullptr;
    ctx->starts = nullptr;
}

// Needs a block whose constants and context are already filled, since the table sizes come from
// its position count.
int32_t build_positions(qlx_hscale_block_t* b, qlx_allocate_fn allocate, void* user_data, int32_t bytes_per_sample) {
    const size_t coef = qlx_hscale_coef_table_bytes(b->positions);
    const size_t index = qlx_hscale_index_table_bytes(b->positions);
    b->coef_by_position = alloc32<int16_t>(allocate, user_data, coef);
    b->offset_by_position = alloc32<int64_t>(allocate, user_data, index);
    b->coef_interleaved = alloc32<int16_t>(allocate, user_data, coef);
    b->index_by_position = alloc32<int64_t>(allocate, user_data, index);
    // Checked only after all four pointers are stored, so the release finds whichever allocations
    // succeeded.
    if (!b->coef_by_position || !b->offset_by_position || !b->coef_interleaved || !b->index_by_position)
        return QLX_STATUS_OUT_OF_MEMORY;
    // The coefficient tables have room for one row more than there are positions; the fill does
    // not write that row, so it stays zero.
    std::memset(b->coef_by_position, 0, coef);
    std::memset(b->coef_interleaved, 0, coef);
    qlx_fill_hscale_positions(b, bytes_per_sample);
    return QLX_STATUS_OK;
}

// --- Vertical stage ---

// Record `phase` of a job: the SIMD job holds the portable records when the
// binding found no SIMD kernel.
inline const void* vscale_record(const qlx_stage_t* st, const qlx_row_job_t* job, int32_t phase) {
    // The two record types differ in size, so the stride has to follow what the job really points
    // at: phase 2 lies 960 bytes in for SIMD blocks.
    const size_t stride = (job == &st->simd_job && st->simd_job.ctx != st->scalar_job.ctx)
                              ? sizeof(qlx_vscale_simd_t)
                              : sizeof(qlx_vscale_params_t);
    return static_cast<const uint8_t*>(job->ctx) + size_t(phase) * stride;
}

// Produces one output row per call. The SIMD job covers the first part of the row and the scalar
// job the rest, each with its own row pointers and its own input steps.
template <bool Fields>
void run_vscale(qlx_stage_t* st) {
    const int32_t p = st->phase;
    const int32_t coef = Fields ? p / 2 : p;
    const uint8_t* win[2][8] = {};
    if (Fields) {
        // Each tap reads a row of its own field inside the plane; past an
        // end it repeats that field's first or last row.
        const auto* r0 = static_cast<const qlx_vscale_params_t*>(st->scalar_job.ctx);
        int32_t offsets[8];
        // Tap offsets are counted in field lines, and neighbouring lines of one field lie two
        // plane rows apart: start_0 = -3 gives -6, -4, up to 8.
        for (int32_t t = 0; t < 8; ++t) offsets[t] = 2 * (r0->start_0 + t);
        qlx_field_window(st, 8, offsets, r0->in_rows, p & 1, win);
    }
    qlx_row_job_t* sj = &st->simd_job;
    qlx_row_job_t* pj = &st->scalar_job;
    if (!Fields) {
        // A producer upstream may deliver rows past the plane's end: taps
        // below the last row read the window line that holds it.
        const auto* r0 = static_cast<const qlx_vscale_params_t*>(st->scalar_job.ctx);
        // `top` is the plane row of tap 0 for this output, and `keep` is the last tap that still
        // lies inside the plane.
        const int64_t top = qlx_cycle_rows(st, st->rows_out) + r0->start_0;
        const int64_t keep = int64_t(r0->in_rows) - 1 - top;
        // With 1080 rows and tap 0 on row 1075, keep is 4 and taps 5 to 7 read the line of tap 4.
        // From 7 upwards every tap is inside; in_rows of 0 means that the height was not set and
        // turns this off.
        if (r0->in_rows > 0 && keep >= 0 && keep < 7) {
            for (int32_t t = int32_t(keep) + 1; t < 8; ++t) {
                sj->src_rows[t] = sj->src_rows[keep];
                pj->src_rows[t] = pj->src_rows[keep];
            }
        }
        // Rows asked for past the plane's end (which no consumer reads)
        // never read outside the ring.
        const qlx_plane_buffer_t* b = st->src_buffers[0];
        if (keep < 0 && b && b->ring) {
            const uint8_t* end = b->data + ptrdiff_t(b->rows) * ptrdiff_t(b->pitch);
            for (int32_t t = 0; t < 8; ++t) {
                // Going upwards, a tap outside the ring takes the line of the tap before it, which
                // has already been brought inside; tap 0 falls back to the start of the ring.
                if (sj->src_rows[t] >= b->data && sj->src_rows[t] < end) continue;
                sj->src_rows[t] = t > 0 ? sj->src_rows[t - 1] : b->data;
                // The scalar job starts where the SIMD part of the row ends, so its pointer is the
                // SIMD one plus that part's byte width.
                pj->src_rows[t] = sj->src_rows[t] + st->src_byte_widths[0];
            }
        }
    }
    // Cycle entries count plane rows while one input step may cover two of them, so an entry of 4
    // rows in field mode makes 2 steps. When enlarging, an entry can be 0 and the window then
    // stays where it is. The count is taken before the steppers run, so both jobs advance equally.
    const int32_t steps = st->cycle[st->cycle_index].rows / (st->rows_per_input_step > 0 ? st->rows_per_input_step : 1);
    if (sj->count != 0) {
        const qlx_kernel_fn k = qlx_simd_kernel_for(st, sj);
        qlx_kernel_cast<qlx_kernel_arrays_t>(k)(sj->dst_rows, Fields ? win[0] : sj->src_rows, int32_t(sj->count),
                                                vscale_record(st, sj, coef));
        st->output_stepper(st, sj);
        for (int32_t i = 0; i < steps; ++i) st->input_stepper(st, 1);
    }
    if (pj->count != 0) {
        qlx_kernel_cast<qlx_kernel_arrays_t>(st->kernel_scalar)(pj->dst_rows, Fields ? win[1] : pj->src_rows,
                                                                int32_t(pj->count), vscale_record(st, pj, coef));
        st->output_stepper(st, pj);
        for (int32_t i = 0; i < steps; ++i) st->input_stepper(st, 0);
    }
    // The cycle length is P, or 2P in field mode, so a wrap always falls on coefficient phase 0
    // and, with fields, on the first field.
    st->phase = p + 1 < st->cycle_length ? p + 1 : 0;
}

}  // namespace

// With `first` given, the request must reduce to the same ratio and sample size as slice 0's,
// because the borrowed tables are indexed with this stage's own cycle lengths.
int32_t qlx_build_hscale_stage(qlx_stage_t* st, qlx_allocate_fn allocate, qlx_deallocate_fn deallocate,
                               void* user_data, const qlx_scale_req_t* req, const qlx_stage_t* first) {
    qlx_scale_ratio_t ratio{};
    if (int32_t s = qlx_scale_ratio(req, &ratio)) return s;
    if (int32_t s = qlx_stage_init(st, allocate, user_data, qlx_run_rows_arrays, qlx_step_output_rows_1,
                                   qlx_step_input_rows_1, 1, 1, 1, 1, 1, 1, 1))
        return s;
    // Set before the first table is allocated, so that a stage left half built by a failure below
    // can still give back what it holds.
    st->builder_release = release_hscale;

    auto* ctx = alloc32<qlx_scaler_ctx_t>(allocate, user_data, sizeof(qlx_scaler_ctx_t));
    if (!ctx) return QLX_STATUS_OUT_OF_MEMORY;
    // The release reads the table pointers from this context even after an early failure, so they
    // must be null until they are set.
    std::memset(ctx, 0, sizeof *ctx);
    st->scalar_job.ctx = ctx;
    st->scalar_job.ctx_size = int32_t(sizeof *ctx);

    int16_t* coefficients = nullptr;
    int32_t* starts = nullptr;
    int32_t shift = 0;
    if (first) {
        const auto* c0 = static_cast<const qlx_scaler_ctx_t*>(first->scalar_job.ctx);
        // Without slice 0's context there are no tables to borrow, and the build stops instead of
        // designing a second set.
        if (!c0) return QLX_STATUS_NOT_SUPPORTED;
        coefficients = const_cast<int16_t*>(c0->coefficients);
        starts = const_cast<int32_t*>(c0->starts);
        shift = c0->shift;
    } else {
        const int32_t s = design_tables(allocate, deallocate, user_data, &ratio, &starts, &coefficients, &shift);
        // Stored before the status is checked: if the design fails halfway, the table that does
        // exist is then reachable for the release.
        ctx->coefficients = coefficients;
        ctx->starts = starts;
        if (s) return s;
    }
    // The edge buffer is allocated for each stage and not shared, unlike the filter tables.
    auto* edge = alloc32<uint8_t>(allocate, user_data, qlx_hscale_edge_bytes(ratio.in_cycle, ratio.out_cycle));
    if (!edge) return QLX_STATUS_OUT_OF_MEMORY;
    qlx_fill_scaler_ctx(ctx, req, &ratio, coefficients, starts, shift, edge);

    auto* block = alloc32<qlx_hscale_block_t>(allocate, user_data, sizeof(qlx_hscale_block_t));
    if (!block) return QLX_STATUS_OUT_OF_MEMORY;
    // The constants fill leaves out the fields of the other sample depth and the table pointers,
    // so these rely on the zeros written here.
    std::memset(block, 0, sizeof *block);
    st->simd_job.ctx = block;
    st->simd_job.ctx_size = int32_t(sizeof *block);
    qlx_fill_hscale_block(block, ctx, &ratio);

    // Null as well when slice 0 no longer has a SIMD block; this stage then builds position tables
    // of its own.
    const qlx_hscale_block_t* b0 = first ? hscale_block(first) : nullptr;
    if (b0) {
        block->coef_by_position = b0->coef_by_position;
        block->offset_by_position = b0->offset_by_position;
        block->coef_interleaved = b0->coef_interleaved;
        block->index_by_position = b0->index_by_position;
    } else {
        // Marks this stage as owner of the tables, and does so before they are allocated so that a
        // partly built set is still freed.
        st->builder_state = block;
        if (int32_t s = build_positions(block, allocate, user_data, ratio.bytes_per_sample)) return s;
    }
    block->ctx = ctx;
    return QLX_STATUS_OK;
}

int32_t qlx_build_vscale_stage(qlx_stage_t* st, qlx_allocate_fn allocate, qlx_deallocate_fn deallocate,
                               void* user_data, const qlx_scale_req_t* req, const qlx_stage_t* first) {
    qlx_scale_ratio_t ratio{};
    if (int32_t s = qlx_scale_ratio(req, &ratio)) return s;
    const int32_t fields = req->interlaced ? 1 : 0;
    const int32_t P = ratio.out_cycle;
    // The driver has to match the cycle built below: the field driver halves the phase to find its
    // coefficients, the other uses it as it is.
    const qlx_row_driver_fn driver = fields ? qlx_run_rows_vscale_fields : qlx_run_rows_vscale;
    if (first) {
        if (!first->scalar_job.ctx || !first->cycle) return QLX_STATUS_NOT_SUPPORTED;
        qlx_stage_init_shared(st, driver, qlx_step_output_rows_1, qlx_step_window_rows, 1, 8 * (fields + 1), 1, 1,
                              P, 1);
        // The cycle and both record sets belong to slice 0. Copying both context pointers also
        // keeps their equality, by which vscale_record chooses its stride.
        st->cycle = first->cycle;
        st->params_shared = 1;
        st->scalar_job.ctx = first->scalar_job.ctx;
        st->scalar_job.ctx_size = first->scalar_job.ctx_size;
        st->simd_job.ctx = first->simd_job.ctx;
        st->simd_job.ctx_size = first->simd_job.ctx_size;
    } else {
        if (int32_t s = qlx_stage_init(st, allocate, user_data, driver, qlx_step_output_rows_1, qlx_step_window_rows,
                                       1, 8 * (fields + 1), 1, 1, P * (fields + 1), 0, 1))
            return s;
    }
    st->may_pad = 1;

    int32_t start_0 = 0;
    if (first) {
        start_0 = static_cast<const qlx_vscale_params_t*>(first->scalar_job.ctx)->start_0;
    } else {
        const size_t record_bytes = sizeof(qlx_vscale_params_t) * size_t(P);
        auto* records = alloc32<qlx_vscale_params_t>(allocate, user_data, record_bytes);
        if (!records) return QLX_STATUS_OUT_OF_MEMORY;
        std::memset(records, 0, record_bytes);
        st->scalar_job.ctx = records;
        st->scalar_job.ctx_size = int32_t(record_bytes);
        int16_t* coefficients = nullptr;
        int32_t* starts = nullptr;
        int32_t shift = 0;
        int32_t s = design_tables(allocate, deallocate, user_data, &ratio, &starts, &coefficients, &shift);
        if (s == QLX_STATUS_OK) {
            start_0 = starts[0];
            qlx_fill_vscale_params(records, req, &ratio, coefficients, shift);
            // The record fill leaves start_0 at 0, while the row driver and later slices read it
            // from the records.
            for (int32_t p = 0; p < P; ++p) records[p].start_0 = start_0;
            qlx_vscale_cycle(st->cycle, starts, &ratio, fields);
        }
        // The records hold copies of the coefficients and the cycle already accounts for the
        // starts, so both tables go back here, whether or not the design succeeded.
        qlx_aligned_free(deallocate, user_data, coefficients);
        qlx_aligned_free(deallocate, user_data, starts);
        if (s) return s;
        const size_t block_bytes = sizeof(qlx_vscale_simd_t) * size_t(P);
        auto* blocks = alloc32<qlx_vscale_simd_t>(allocate, user_data, block_bytes);
        if (!blocks) return QLX_STATUS_OUT_OF_MEMORY;
        st->simd_job.ctx = blocks;
        st->simd_job.ctx_size = int32_t(block_bytes);
        // Reads the portable records, so it can only run after they are filled. start_0 and
        // in_rows have no place in the blocks, and the driver takes them from the scalar job.
        qlx_fill_vscale_simd(blocks, records, P, req->depth);
    }

    qlx_vscale_window_t w{};
    qlx_vscale_window(&w, start_0, fields, P);
    st->rows_per_input_step = w.rows_per_input_step;
    st->window_rows = w.window_rows;
    st->window_rows_copy = w.window_rows_copy;
    for (int32_t t = 0; t < 8; ++t) st->window_offsets[t] = w.offsets[t];
    // An input link has to hold the whole window before the first output row, so each linked input
    // gets the same requirement.
    for (int i = 0; i < 4; ++i)
        if (st->inputs[i]) st->inputs[i]->rows_needed = w.rows_needed;
    st->cycle_length = w.cycle_length;
    return QLX_STATUS_OK;
}

void qlx_fill_scale_request(qlx_scale_req_t* req, const qlx_stage_t* st, const qlx_stage_build_ctx_t* ctx) {
    const int32_t p = plane_of(st);
    // Index 1 of the factors is the horizontal one and index 0 the vertical.
    const int32_t dir = st->type == STAGE_HSCALE ? 1 : 0;
    const qlx_format_desc_t* in = ctx->in_desc;
    const qlx_format_desc_t* out = ctx->out_desc;
    const int32_t fi = in->factors[p][dir] > 0 ? in->factors[p][dir] : 1;
    const int32_t fo = out->factors[p][dir] > 0 ? out->factors[p][dir] : 1;
    // Sizes are divided by the plane's subsampling factor: a width of 1920 with factor 2 gives 960
    // samples. A factor of 0 or less counts as 1.
    req->in_size = (dir ? in->widths[p] : in->heights[p]) / fi;
    req->out_size = (dir ? out->widths[p] : out->heights[p]) / fo;
    req->taps = QLX_SCALER_TAPS;
    req->depth = in->depth[p];
    // The clip limits come from the output description although the depth is the input's; the
    // clamp later confines them to that depth's storage.
    req->min = out->clip_min[p];
    req->max = out->clip_max[p];
    const qlx_config_s* cfg = ctx->input->config;
    const bool method = cfg && cfg->deinterlacing_method != 0;
    // Fields are scaled apart only if the source is not progressive, no deinterlacing method is
    // set and the route has not deinterlaced this plane; a missing configuration counts as no
    // method. The horizontal builder ignores the flag.
    req->interlaced = (ctx->input->source->progressive == 0 && !method && !ctx->route->deinterlaced[p]) ? 1 : 0;
}

int32_t qlx_plan_hscale_stage(qlx_stage_t* st, const qlx_stage_build_ctx_t* ctx) {
    qlx_scale_req_t req{};
    qlx_fill_scale_request(&req, st, ctx);
    return qlx_build_hscale_stage(st, ctx->allocate, ctx->deallocate, ctx->user_data, &req, ctx->slice0_stage);
}

int32_t qlx_plan_vscale_stage(qlx_stage_t* st, const qlx_stage_build_ctx_t* ctx) {
    qlx_scale_req_t req{};
    qlx_fill_scale_request(&req, st, ctx);
    if (int32_t s =
            qlx_build_vscale_stage(st, ctx->allocate, ctx->deallocate, ctx->user_data, &req, ctx->slice0_stage))
        return s;
    // Later slices point at the same records, so the height is written once, by slice 0.
    if (!ctx->slice0_stage) {
        // The field driver keeps its taps inside the input plane's rows.
        const int32_t p = plane_of(st);
        const int32_t vf = ctx->in_desc->factors[p][0] ? ctx->in_desc->factors[p][0] : 1;
        // Rounds up, so 1081 lines with factor 2 make 541 rows.
        const int64_t rows = (int64_t(ctx->in_desc->heights[p]) + vf - 1) / vf;
        auto* records = static_cast<qlx_vscale_params_t*>(st->scalar_job.ctx);
        // The context size covers all P records, which gives their count back without the ratio.
        const size_t n = size_t(st->scalar_job.ctx_size) / sizeof(qlx_vscale_params_t);
        for (size_t i = 0; i < n; ++i) records[i].in_rows = int32_t(rows);
    }
    return QLX_STATUS_OK;
}

void qlx_run_rows_vscale(qlx_stage_t* st) { run_vscale<false>(st); }
void qlx_run_rows_vscale_fields(qlx_stage_t* st) { run_vscale<true>(st); }

void qlx_register_scale_kernels(qlx_kernel_entry_t* table) {
    // The numbers are samples per kernel step: one for the portable kernels, 16 for SSE on bytes.
    // No AVX2 kernel is registered for 8 bits.
    const qlx_tier_kernels v8{qlx_slot(&qlx_vscale_8bit_c, 1), QLX_TIER_PAIR(sse, qlx_vscale_8bit, 16), {}};
    // The 15-bit and 16-bit vertical entries differ in their SIMD kernels but share one portable
    // kernel.
    const qlx_tier_kernels v15{qlx_slot(&qlx_vscale_16bit_c, 1), QLX_TIER_PAIR(sse, qlx_vscale_15bit, 8),
                               QLX_TIER_PAIR(avx2, qlx_vscale_15bit, 16)};
    const qlx_tier_kernels v16{qlx_slot(&qlx_vscale_16bit_c, 1), QLX_TIER_PAIR(sse, qlx_vscale_16bit, 8),
                               QLX_TIER_PAIR(avx2, qlx_vscale_16bit, 16)};
    // Horizontal kernels split the row themselves: step 1 in every slot.
    const qlx_tier_kernels h8{qlx_slot(&qlx_hscale_8bit_c, 1), QLX_TIER_PAIR(sse, qlx_hscale_8bit, 1), {}};
    const qlx_tier_kernels h15{qlx_slot(&qlx_hscale_15bit_c, 1), QLX_TIER_PAIR(sse, qlx_hscale_15bit, 1),
                               qlx_slot(&avx2::qlx_hscale_15bit_avx2, 1)};
    const qlx_tier_kernels h16{qlx_slot(&qlx_hscale_16bit_c, 1), QLX_TIER_PAIR(sse, qlx_hscale_16bit, 1),
                               qlx_slot(&avx2::qlx_hscale_16bit_avx2, 1)};
    qlx_put_direct(qlx_stage_entry(table, QLX_STAGE_ENTRY_VSCALE_8BIT), v8);
    qlx_put_direct(qlx_stage_entry(table, QLX_STAGE_ENTRY_VSCALE_15BIT), v15);
    qlx_put_direct(qlx_stage_entry(table, QLX_STAGE_ENTRY_VSCALE_16BIT), v16);
    qlx_put_direct(qlx_stage_entry(table, QLX_STAGE_ENTRY_HSCALE_8BIT), h8);
    qlx_put_direct(qlx_stage_entry(table, QLX_STAGE_ENTRY_HSCALE_15BIT), h15);
    qlx_put_direct(qlx_stage_entry(table, QLX_STAGE_ENTRY_HSCALE_16BIT), h16);
}

}  // namespace qlx
