/*
 * Prepares the stage records that qlx_stage_pull later runs, and gives their memory back. An init
 * call sets the stepping state of a record whose inputs are already linked, because it writes the
 * window size into those links. qlx_fill_kernel_args then turns links and format descriptions into
 * kernel arguments, and qlx_stage_bind_kernels uses these to choose the kernels and to split each
 * row between the SIMD job and the scalar job. Binding expects the stage type and both job
 * contexts to be in place, since it reads the type and may drop the SIMD context. The flags
 * cycle_shared and params_shared decide what the record owns and release may free.
 */
#include "core/planning/stage.h"

#include <cstring>

#include "core/kernel_table/stage_entries.h"
#include "core/memory.h"
#include "core/planning/slice_plan.h"

namespace qlx {

int32_t qlx_stage_init(qlx_stage_t* stage, qlx_allocate_fn allocate, void* user_data, qlx_row_driver_fn row_driver,
                       qlx_output_stepper_fn output_stepper, qlx_input_stepper_fn input_stepper,
                       int32_t rows_per_step, int32_t window_rows, int32_t output_count, int32_t input_count,
                       int32_t cycle_length, int32_t first_cycle_rows, int32_t rows_produced) {
    qlx_stage_init_shared(stage, row_driver, output_stepper, input_stepper, rows_per_step, window_rows,
                          output_count, input_count, cycle_length, rows_produced);
    // Must follow the shared init, which sets this to 1; with 0 the release frees the cycle
    // allocated below.
    stage->cycle_shared = 0;
    if (cycle_length < 1) return QLX_STATUS_OUT_OF_MEMORY;
    const size_t bytes = size_t(cycle_length) * sizeof(qlx_cycle_entry_t);
    auto* cycle = static_cast<qlx_cycle_entry_t*>(qlx_aligned_alloc(allocate, user_data, bytes, 32));
    if (!cycle) return QLX_STATUS_OUT_OF_MEMORY;
    std::memset(cycle, 0, bytes);
    stage->cycle = cycle;
    // Zeroed entries consume no rows and lead back to entry 0, so this one write completes a cycle
    // of length 1. A longer cycle needs its other entries and the next indices filled in
    // afterwards.
    if (first_cycle_rows != 0) cycle[0] = {first_cycle_rows, 0};
    return QLX_STATUS_OK;
}

// Leaves stage->cycle alone: the caller points it at a table owned elsewhere, which must outlive
// the stage and hold cycle_length entries.
void qlx_stage_init_shared(qlx_stage_t* stage, qlx_row_driver_fn row_driver, qlx_output_stepper_fn output_stepper,
                           qlx_input_stepper_fn input_stepper, int32_t rows_per_step, int32_t window_rows,
                           int32_t output_count, int32_t input_count, int32_t cycle_length, int32_t rows_produced) {
    stage->row_driver = row_driver;
    stage->output_stepper = output_stepper;
    stage->input_stepper = input_stepper;
    stage->rows_per_step = rows_per_step;
    stage->window_rows = stage->window_rows_copy = window_rows;
    stage->output_count = output_count;
    stage->input_count = input_count;
    stage->cycle_length = cycle_length;
    stage->rows_produced = rows_produced;
    stage->rows_per_input_step = 1;
    stage->filter_taps = stage->deinterlace_method = 1;
    stage->simd_job.window_repeat = stage->scalar_job.window_repeat = 1;
    stage->cycle_shared = 1;
    for (int i = 0; i < 4 && i < input_count; ++i) {
        if (!stage->inputs[i]) continue;
        // qlx_stage_pull fetches the difference between this and rows_available. With a window of
        // 4 rows, 1 available and a producer making 2 rows per step, 3 are missing and the
        // producer runs (3 + 2 - 1) / 2 = 2 steps.
        stage->inputs[i]->rows_needed = window_rows;
        stage->inputs[i]->rows_offset = 0;
    }
}

void qlx_stage_release(qlx_stage_t* stage, qlx_deallocate_fn deallocate, void* user_data) {
    if (!stage->cycle_shared) qlx_aligned_free(deallocate, user_data, stage->cycle);
    stage->cycle = nullptr;
    for (int i = 0; i < 4; ++i) {
        qlx_aligned_free(deallocate, user_data, stage->scratch_blocks[i]);
        stage->scratch_blocks[i] = nullptr;
        stage->scratch_rows[i] = nullptr;
    }
    // Runs before the contexts are freed, so the builder's hook can still reach them. The last
    // argument is 0 for a full release and 1 when binding drops only the SIMD context.
    if (stage->builder_release) stage->builder_release(stage, deallocate, user_data, 0);
    stage->builder_release = nullptr;
    if (!stage->params_shared) {
        // Both jobs may point at one context, which must be freed once only.
        if (stage->simd_job.ctx != stage->scalar_job.ctx) qlx_aligned_free(deallocate, user_data, stage->simd_job.ctx);
        qlx_aligned_free(deallocate, user_data, stage->scalar_job.ctx);
    }
    stage->simd_job.ctx = stage->scalar_job.ctx = nullptr;
    stage->simd_job.ctx_size = stage->scalar_job.ctx_size = 0;
}

namespace {

// Bytes per full-resolution pixel of plane `p` of a description.
float plane_bpp(const qlx_format_desc_t* d, int32_t p) {
    if (!d || p < 0 || p > 3) return 0.0f;
    const uint8_t pixels = d->bpp[p][1];
    if (pixels == 0) return 0.0f;
    // A plane with 1 byte per sample and a horizontal factor of 2 gives 1 / 1 / 2 = 0.5 bytes per
    // full-resolution pixel.
    float bpp = float(d->bpp[p][0]) / float(pixels);
    const uint8_t hf = d->factors[p][1];
    if (hf != 0) bpp /= float(hf);
    return bpp;
}

// Float wins if both variant flags are set. With neither flag, or when the chosen slot is empty,
// the direct slot is used; null means that one is empty too.
const qlx_kernel_slot_t* pick(const qlx_kernel_slot_t& fix, const qlx_kernel_slot_t& flt,
                              const qlx_kernel_slot_t& direct, uint32_t flags) {
    const qlx_kernel_slot_t* s = nullptr;
    if (flags & KERNEL_FLOAT)
        s = &flt;
    else if (flags & KERNEL_FIXED)
        s = &fix;
    if (!s || !s->fn) s = &direct;
    return s->fn ? s : nullptr;
}

}  // namespace

void qlx_fill_kernel_args(qlx_kernel_args_t* args, uint32_t config_flags, const qlx_format_desc_t* in_desc,
                          const qlx_format_desc_t* out_desc, qlx_plane_link_t* const inputs[4],
                          qlx_plane_link_t* const outputs[4], const int32_t in_planes[4],
                          const int32_t out_planes[4], int32_t plane) {
    for (int p = 0; p < 4; ++p) {
        args->dst_bpp[p] = plane_bpp(out_desc, out_planes[p]);
        args->src_bpp[p] = plane_bpp(in_desc, in_planes[p]);
        args->dst_planes[p] = nullptr;
        args->dst_pitch[p] = 0;
        args->src_planes[p] = nullptr;
        args->src_pitch[p] = 0;
        if (outputs[p] && outputs[p]->buffer) {
            // Stores the buffer record, not a pixel address, because the plane addresses change
            // from call to call.
            args->dst_planes[p] = outputs[p]->buffer;
            args->dst_pitch[p] = outputs[p]->buffer->pitch;
        }
        if (inputs[p] && inputs[p]->buffer) {
            args->src_planes[p] = inputs[p]->buffer;
            args->src_pitch[p] = inputs[p]->buffer->pitch;
        }
    }
    // Binding copies eight sources, so the four that no link fills are cleared.
    for (int p = 4; p < 8; ++p) {
        args->src_planes[p] = nullptr;
        args->src_pitch[p] = 0;
        args->src_bpp[p] = 0.0f;
    }
    // Only the variant bits survive from the caller, who must set them beforehand; the instruction
    // set bits are rebuilt from the configuration.
    uint32_t flags = args->flags & (KERNEL_FIXED | KERNEL_FLOAT);
    if (config_flags & CONFIG_FLAG_DISABLE_SSE4) flags |= KERNEL_NO_SSE4;
    if (config_flags & CONFIG_FLAG_DISABLE_AVX2) flags |= KERNEL_NO_AVX2;
    if (config_flags & CONFIG_FLAG_DISABLE_NEON) flags |= KERNEL_NO_NEON;
    args->flags = flags;
    const int32_t h = (plane < 0 || plane > 3) ? 0 : plane;
    // The factor comes from the input description but the width from the output's. A width of 1920
    // with factor 2 gives 960 units per row; a factor of 0 becomes 1 to keep the division valid.
    int32_t hf = in_desc ? in_desc->factors[h][1] : 1;
    if (hf <= 0) hf = 1;
    args->h_factor = hf;
    args->width = out_desc ? out_desc->widths[h] / hf : 0;
}

int32_t qlx_stage_bind_kernels(qlx_stage_t* stage, const qlx_kernel_args_t* args, qlx_deallocate_fn deallocate,
                               void* user_data, int32_t cached) {
    for (int i = 0; i < 8; ++i) {
        stage->src_buffers[i] = args->src_planes[i];
        stage->src_pitch[i] = args->src_pitch[i];
    }
    for (int i = 0; i < 4; ++i) {
        stage->dst_buffers[i] = args->dst_planes[i];
        stage->dst_pitch[i] = args->dst_pitch[i];
    }
    const qlx_kernel_entry_t* e = args->entry;
    const uint32_t flags = args->flags;
    const qlx_kernel_slot_t* portable = e ? pick(e->c_fix, e->c_flt, e->c_direct, flags) : nullptr;
    // A stage must never call an empty slot: without a portable kernel for
    // its variant it cannot run at all.
    if (!portable) return QLX_STATUS_NOT_SUPPORTED;

    const qlx_kernel_slot_t* simd = nullptr;
    // AVX2 is tried first, including its direct slot, so SSE is considered only when AVX2 is
    // disabled or offers neither slot. A non-null portable kernel already proves that e is not
    // null.
    if (!(flags & KERNEL_NO_AVX2)) simd = pick(e->avx2_fix, e->avx2_flt, e->avx2_direct, flags);
    if (!simd && !(flags & KERNEL_NO_SSE4)) simd = pick(e->sse_fix, e->sse_flt, e->sse_direct, flags);

    const uint32_t width = args->width > 0 ? uint32_t(args->width) : 0u;
    uint32_t simd_count = 0;
    if (simd) {
        const uint32_t step = simd->step > 0 ? uint32_t(simd->step) : 1u;
        // A width of 1925 with a step of 32 gives 1920 for the SIMD job and leaves 5 for the
        // scalar job.
        simd_count = width - width % step;
    }
    // A row narrower than one SIMD step runs portably through the SIMD job,
    // so that the SIMD job always carries the row's bookkeeping.
    if (simd && simd_count == 0 && width != 0) simd = nullptr;

    if (simd) {
        // Uncached output takes the non-temporal kernel if there is one; its stores rely on the
        // fence at the end of the slice. kernel_unaligned keeps the ordinary version.
        stage->kernel = (cached == 0 && simd->fn_nt) ? simd->fn_nt : simd->fn;
        stage->kernel_unaligned = simd->fn;
        stage->simd_job.count = simd_count;
        // For these two types the count is already in bytes. Otherwise h_factor undoes the
        // division in plane_bpp: 32 units at 0.5 bytes with factor 2 make 32 bytes.
        const bool bytes = stage->type == STAGE_COPY || stage->type == STAGE_REORDER;
        for (int p = 0; p < 4; ++p)
            stage->dst_byte_widths[p] =
                bytes ? int32_t(simd_count) : int32_t(float(simd_count) * args->dst_bpp[p] * float(args->h_factor));
        for (int p = 0; p < 8; ++p)
            stage->src_byte_widths[p] =
                bytes ? int32_t(simd_count) : int32_t(float(simd_count) * args->src_bpp[p] * float(args->h_factor));
    } else {
        stage->kernel = stage->kernel_unaligned = portable->fn;
        stage->simd_job.count = width;
        simd_count = width;
        // The portable kernel now runs the SIMD job too, so that job must use the scalar context.
        // The SIMD context is freed first if the stage owns it; afterwards both pointers are equal
        // and release frees a single block.
        if (stage->simd_job.ctx != stage->scalar_job.ctx) {
            if (!stage->params_shared) {
                if (stage->builder_release) stage->builder_release(stage, deallocate, user_data, 1);
                qlx_aligned_free(deallocate, user_data, stage->simd_job.ctx);
            }
            stage->simd_job.ctx = stage->scalar_job.ctx;
            stage->simd_job.ctx_size = stage->scalar_job.ctx_size;
        }
    }
    stage->kernel_scalar = portable->fn;
    stage->scalar_job.count = width - simd_count;
    return QLX_STATUS_OK;
}

bool qlx_stage_has_variants(stage_type_e type) {
    return type == STAGE_COLOR || type == STAGE_MATRIX || type == STAGE_DEPTH_UP || type == STAGE_DEPTH_DOWN ||
           type == STAGE_HDR;
}

// Colour stages are looked up by the pair of format codes, which are range-checked before they
// index the grid, so both descriptions must be non-null there. A null result makes
// qlx_stage_bind_kernels return QLX_STATUS_NOT_SUPPORTED.
const qlx_kernel_entry_t* qlx_default_stage_entry(const qlx_kernel_entry_t* table, stage_type_e type,
                                                  const qlx_format_desc_t* in, const qlx_format_desc_t* out,
                                                  int32_t plane) {
    if (type == STAGE_COLOR) {
        if (in->code < 0 || in->code >= QLX_GRID_SIZE || out->code < 0 || out->code >= QLX_GRID_SIZE) return nullptr;
        return qlx_grid_entry(table, in->code, out->code);
    }
    const qlx_stage_entry_e e = qlx_stage_entry_for(type, in, out, plane);
    return e == QLX_STAGE_ENTRY_NONE ? nullptr : qlx_stage_entry(table, e);
}

}  // namespace qlx
