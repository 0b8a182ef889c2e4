/*
 * Plans, fills and runs the stage that converts rows of 16-bit Y, V, U to R, G, B, maps the
 * channels through a table object and converts them back. Planning turns the two frames' transfers
 * and the source metadata into a request, and building fills one parameter record from it,
 * creating the table object or rebuilding its tables when needed. The row driver then passes that
 * record to a SIMD kernel and to the portable one. The tables outlive a stage, because the
 * instance's resources hold the pointer to them, so a later stage with the same range, weights and
 * kind reuses them. Building must finish before rows run, since the kernels take the appliers and
 * tables from that object.
 */
#include "colorimetry/hdr_stage.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "colorimetry/color_stage.h"
#include "colorimetry/hdr_kind.h"
#include "core/kernel_table/kernel_register.h"
#include "core/kernel_table/kernel_shapes.h"
#include "core/kernel_table/stage_entries.h"
#include "core/planning/row_drivers.h"
#include "kernels/matrix/matrix_kernels.h"

namespace qlx {

// The row kernels have the shape of the stage kernels that take row arrays.
static_assert(std::is_same_v<decltype(qlx_hdr_16bit_c), qlx_kernel_arrays_t>);
static_assert(std::is_same_v<decltype(sse::qlx_hdr_16bit_sse), qlx_kernel_arrays_t>);
static_assert(std::is_same_v<decltype(avx2::qlx_hdr_16bit_avx2), qlx_kernel_arrays_t>);

// Content light level wins over the mastering display even when both are present, and the two are
// never mixed.
void qlx_hdr_source_range(const qlx_colorimetry_s* c, double* min, double* max) {
    double lo = 0.0001, hi = 100000000 * 0.0001;
    if (c->content_light_level_present) {
        // The level is counted in steps of 0.0001 and scaled back, so 1000 gives 10000000 steps
        // and a maximum of 1000 cd/m2. A level that is zero, or negative as a signed 32-bit value,
        // gives 10000 cd/m2.
        const int64_t m = int32_t(c->max_content_light_level) <= 0
                              ? int64_t(100000000)
                              : int64_t(std::trunc(double(c->max_content_light_level) / 0.0001));
        lo = 1 * 0.0001;
        hi = double(m) * 0.0001;
    } else if (c->display_metadata_present) {
        // Mastering luminances are in units of 0.0001 cd/m2: a maximum of 10000000 becomes 1000.
        // If both fields are zero, the test below replaces them with the default range.
        lo = double(uint32_t(c->mastering_display.min_luminance)) * 0.0001;
        hi = double(uint32_t(c->mastering_display.max_luminance)) * 0.0001;
    }
    // An empty or inverted range says nothing about the content (and would
    // leave the tables without a span): as without metadata.
    if (!(hi > lo)) {
        lo = 0.0001;
        hi = 100000000 * 0.0001;
    }
    *min = lo;
    *max = hi;
}

int32_t qlx_hdr_update_tables(qlx_hdr_lut_t* t, int32_t kind, double min, double max, double kr, double kg,
                              double kb, bool* built) {
    if (built) *built = false;
    // Called on its own line because it also stores the range; inside the || chain below, a short
    // circuit could skip that.
    const bool range_changed = qlx_hdr_set_luminance_range(&t->range, min, max);
    const bool changed = range_changed || t->depth != 16 || kr != t->kr || kg != t->kg || kb != t->kb;
    if (changed) {
        t->depth = 16;
        t->entries = 65536;
        t->kr = kr;
        t->kg = kg;
        t->kb = kb;
    }
    // A failed build leaves kind 0, so a repeated request for kinds 1 to 4 does not stop here but
    // builds again, although range and weights are already stored.
    if (!changed && kind == t->kind) return QLX_STATUS_OK;
    if (built) *built = true;
    return qlx_hdr_build_kind(t, kind);
}

int32_t qlx_hdr_fill_params(qlx_hdr_params_t* rec, const qlx_hdr_req_t* req, qlx_hdr_lut_t** hdr_luts,
                            const qlx_colorimetry_s* source, const CExtAllocator& allocator) {
    std::memset(static_cast<void*>(rec), 0, sizeof *rec);
    if (!*hdr_luts) {
        *hdr_luts = qlx_hdr_lut_create(allocator);
        if (!*hdr_luts) return QLX_STATUS_OUT_OF_MEMORY;
    }
    // A new object is already stored in the caller's pointer, so it stays there for the next
    // attempt if a later step fails.
    qlx_hdr_lut_t* t = *hdr_luts;
    rec->luts = t;

    double min, max;
    qlx_hdr_source_range(source, &min, &max);
    qlx_yuv_to_rgb_params(&rec->yuv_to_rgb, &req->conv);
    qlx_rgb_to_yuv_params(&rec->rgb_to_yuv, &req->conv);

    // The weights are read back from the record just filled, so the tables form luminance with the
    // same weights as the matrix. Green is the remainder: 0.2627 and 0.0593 leave about 0.678.
    const float kr = rec->rgb_to_yuv.luma_weight_flt[0], kb = rec->rgb_to_yuv.luma_weight_flt[2];
    const float kg = (1.0f - kr) - kb;
    const int32_t st = qlx_hdr_update_tables(t, req->kind, min, max, double(kr), double(kg), double(kb), nullptr);
    if (st != QLX_STATUS_OK) return st;

    qlx_yuv_to_rgb_blocks(&rec->yuv_to_rgb, &rec->yuv_to_rgb_flt, &rec->yuv_to_rgb_fix, 16);
    qlx_rgb_to_yuv_blocks(&rec->rgb_to_yuv, &rec->rgb_to_yuv_flt, &rec->rgb_to_yuv_fix, 16);
    return QLX_STATUS_OK;
}

int32_t qlx_build_hdr_stage(qlx_stage_t* st, qlx_allocate_fn allocate, qlx_deallocate_fn deallocate,
                            void* user_data, const qlx_hdr_req_t* req, qlx_hdr_lut_t** hdr_luts,
                            const qlx_colorimetry_s* source) {
    if (int32_t s = qlx_stage_init(st, allocate, user_data, qlx_run_rows_hdr, qlx_step_output_rows_n,
                                   qlx_step_input_rows_n, 1, 1, 3, 3, 1, 1, 1))
        return s;
    auto* p = static_cast<qlx_hdr_params_t*>(qlx_aligned_alloc(allocate, user_data, sizeof(qlx_hdr_params_t), 32));
    if (!p) return QLX_STATUS_OUT_OF_MEMORY;
    // The record is attached before it is filled, so the stage still refers to it when filling
    // fails.
    st->scalar_job.ctx = p;
    st->scalar_job.ctx_size = int32_t(sizeof *p);
    return qlx_hdr_fill_params(p, req, hdr_luts, source, CExtAllocator(user_data, allocate, deallocate));
}

void qlx_run_rows_hdr(qlx_stage_t* st) {
    const void* rec = st->scalar_job.ctx;
    qlx_row_job_t* simd = &st->simd_job;
    // A job with a zero count is skipped together with its steppers; otherwise the rows advance
    // only after the kernel has used them.
    if (simd->count != 0) {
        qlx_kernel_cast<qlx_kernel_arrays_t>(qlx_simd_kernel_for(st, simd))(
            simd->dst_rows, simd->src_rows, int32_t(simd->count), rec);
        st->output_stepper(st, simd);
        st->input_stepper(st, 1);
    }
    qlx_row_job_t* scalar = &st->scalar_job;
    if (scalar->count != 0) {
        qlx_kernel_cast<qlx_kernel_arrays_t>(st->kernel_scalar)(scalar->dst_rows, scalar->src_rows,
                                                                int32_t(scalar->count), rec);
        st->output_stepper(st, scalar);
        st->input_stepper(st, 0);
    }
}

int32_t qlx_plan_hdr_stage(qlx_stage_t* st, const qlx_stage_build_ctx_t* ctx) {
    qlx_stage_resources_t* res = ctx->input->resources;
    // This tests the place where the table pointer is kept, not the object: that pointer may still
    // be NULL, and filling the record then creates the object.
    if (!res || !res->hdr.luts) return QLX_STATUS_NOT_SUPPORTED;  // no instance to keep the tables
    // The context is const, so the integer setting is made in a local copy and the caller's choice
    // for other stages is untouched.
    qlx_stage_build_ctx_t fixed = *ctx;
    fixed.use_float = 0;
    qlx_hdr_req_t req;
    qlx_fill_color_conv(&req.conv, &fixed);
    const qlx_frame_s* src = ctx->input->source;
    const qlx_frame_s* tgt = ctx->input->target;
    req.kind = qlx_hdr_conversion_kind(src->colorimetry.transfer_characteristics,
                                       tgt->colorimetry.transfer_characteristics);
    return qlx_build_hdr_stage(st, ctx->allocate, ctx->deallocate, ctx->user_data, &req, res->hdr.luts,
                               &src->colorimetry);
}

const qlx_kernel_entry_t* qlx_hdr_stage_entry(const qlx_stage_t*, const qlx_stage_build_ctx_t* ctx,
                                              const qlx_kernel_entry_t* table) {
    const qlx_kernel_entry_t* e = qlx_stage_entry(table, QLX_STAGE_ENTRY_HDR);
    qlx_stage_resources_t* res = ctx->input->resources;
    if (!res || res->hdr.fma) return e;
    // The copy lives in the instance's resources, so the returned pointer stays valid after this
    // call and the shared table is not modified.
    qlx_kernel_entry_t& copy = res->hdr.entry_without_avx2;
    copy = *e;
    copy.avx2_fix = copy.avx2_flt = copy.avx2_direct = qlx_kernel_slot_t{};
    return &copy;
}

void qlx_register_hdr_kernels(qlx_kernel_entry_t* table) {
    qlx_put_direct(qlx_stage_entry(table, QLX_STAGE_ENTRY_HDR),
                   {qlx_slot(&qlx_hdr_16bit_c, 1), qlx_slot(&sse::qlx_hdr_16bit_sse, 1),
                    qlx_slot(&avx2::qlx_hdr_16bit_avx2, 1)});
}

// After the first kernel dst holds R, G, B, and the other two steps work there, so src stays
// unchanged. A null `apply` leaves only the two matrix conversions.
void qlx_hdr_portable_rows(uint16_t* const* dst, const uint16_t* const* src, int32_t n, const qlx_hdr_params_t* p,
                           qlx_hdr_apply_fn* apply) {
    if (n <= 0) return;
    qlx_rgb_w4nn_to_rnnp_fix_c(dst[0], dst[1], dst[2], src[0], src[1], src[2], n, &p->yuv_to_rgb);
    if (apply) apply(p->luts, dst, n);
    // In place: Y over R, V over G, U over B.
    qlx_yuv444_rnnp_to_w4nn_fix_c(dst[0], dst[1], dst[2], dst[0], dst[1], dst[2], n, &p->rgb_to_yuv);
}

namespace {

struct rows16 {
    uint16_t* d[3];
    const uint16_t* s[3];
    // The offset is added after the cast, so it counts pixels: 8 moves each pointer by 16 bytes.
    rows16(uint8_t* const* dst, const uint8_t* const* src, int32_t offset) {
        for (int c = 0; c < 3; ++c) {
            d[c] = reinterpret_cast<uint16_t*>(dst[c]) + offset;
            s[c] = reinterpret_cast<const uint16_t*>(src[c]) + offset;
        }
    }
};

}  // namespace

void qlx_hdr_16bit_c(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto* p = static_cast<const qlx_hdr_params_t*>(ctx);
    const rows16 r(dst, src, 0);
    qlx_hdr_portable_rows(r.d, r.s, n, p, p->luts->apply_exact);
}

void qlx_hdr_run_split(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const qlx_hdr_params_t* p,
                       qlx_hdr_vector_fn* vector_part, bool fma) {
    const qlx_hdr_lut_t* t = p->luts;
    // Kinds 1 and 2 take the scalar table applier here, as the exact one could round differently
    // from the vector part and show a seam. The other kinds use the installed applier.
    qlx_hdr_apply_fn* tail_apply = t->kind == QLX_HDR_PQ_TO_HLG || t->kind == QLX_HDR_HLG_TO_PQ
                                       ? (fma ? qlx_hdr_apply_tables_fma_c : qlx_hdr_apply_tables_c)
                                       : t->apply_exact;
    if (n < 4) {
        const rows16 r(dst, src, 0);
        qlx_hdr_portable_rows(r.d, r.s, n, p, tail_apply);
        return;
    }
    // The tail is 4 to 7 pixels: n = 21 gives 5 and count 16, while n = 17 gives 1, raised to 4,
    // and count 13.
    int32_t tail = n % 8;
    if (tail < 4) tail = 4;
    const int32_t count = n - tail;
    if (count > 0) {
        const rows16 r(dst, src, 0);
        // Whole groups may write past `count` but not past the row: for n = 17, count 13 is
        // rounded up to 16. The tail must therefore run afterwards, rewriting pixels 13 to 16 from
        // the unchanged source.
        vector_part(r.d, r.s, count, p);
    }
    const rows16 r(dst, src, count);
    qlx_hdr_portable_rows(r.d, r.s, tail, p, tail_apply);
}

}  // namespace qlx
