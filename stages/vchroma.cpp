/*
 * Builds and runs a vertical filter that makes one output row of a plane from three or four input
 * rows. The builder turns a request into one coefficient block per phase, a set of row offsets and
 * a cycle that says when input rows are consumed. On each call the row driver runs the SIMD and
 * portable jobs at the same phase, then moves the outputs, the window and the phase on. Windows
 * over a single field also need the plane's row count, which is written into the blocks separately
 * after building.
 */
#include "stages/vchroma.h"

#include <cstring>
#include <type_traits>

#include "core/kernel_table/kernel_register.h"
#include "core/memory.h"
#include "core/planning/row_drivers.h"
#include "core/planning/plane_links.h"
#include "stages/chroma_filter.h"
#include "stages/field_window.h"
#include "kernels/sample_io.h"

namespace qlx {
namespace {

// out = clamp((sum_k c_k * r_k + rounding) >> shift, min, max); the sum is
// formed exactly (64-bit for deep samples, where 32 bits could only just
// hold it).
template <int Taps, typename T>
void vchroma_c(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto* b = static_cast<const qlx_vchroma_params_t*>(ctx);
    using Acc = std::conditional_t<sizeof(T) == 1, int32_t, int64_t>;
    Acc c[Taps];
    for (int k = 0; k < Taps; ++k) c[k] = b->coefficients[k];
    const Acc r = b->rounding;
    const int32_t s = b->shift, lo = b->min, hi = b->max;
    for (int32_t x = 0; x < n; ++x) {
        Acc sum = r;
        for (int k = 0; k < Taps; ++k) sum += c[k] * Acc(load_sample<T>(src[k], x));
        // The clamp has to come before the narrowing to T. With taps -4, 36, 36, -4, shift 6,
        // rounding 32 and rows 0, 255, 255, 0 the sum is 18392, which shifts to 287; a plain cast
        // to 8 bits would store 31 instead of the 255 limit.
        Acc v = sum >> s;
        if (v > hi) v = hi;
        if (v < lo) v = lo;
        store_sample<T>(dst[0], x, T(v));
    }
}

// Block `index` of a job's array: the SIMD job holds the portable blocks
// when the binding found no SIMD kernel.
inline const void* block_of(const qlx_stage_t* st, const qlx_row_job_t* job, int32_t index) {
    // The two block types differ in size, so stepping with the wrong one would read another
    // phase's data. Equal ctx pointers mean that the SIMD job borrows the portable array.
    const size_t stride = (job == &st->simd_job && st->simd_job.ctx != st->scalar_job.ctx)
                              ? sizeof(qlx_vchroma_simd_t)
                              : sizeof(qlx_vchroma_params_t);
    return static_cast<const uint8_t*>(job->ctx) + size_t(index) * stride;
}

// Produces one row. Either job may have a count of zero and is then skipped, steppers included.
// Window pointers are worked out before anything steps, so both jobs filter the same input rows.
template <bool Fields>
void run_vchroma(qlx_stage_t* st) {
    const int32_t p = st->phase;
    // In field mode the phase counts rows of both fields: phases 0 and 1 use block 0 for the first
    // and second field, phases 2 and 3 use block 1.
    const int32_t coef = Fields ? p / 2 : p;
    const bool one_field = st->rows_per_input_step == 2;
    const uint8_t* win[2][8] = {};
    if (one_field) {
        // Rows outside the plane repeat the first or last row of the same
        // field, so no tap reads another field's row at the edges or a row
        // past a plane with an odd number of rows.
        const auto* prm = static_cast<const qlx_vchroma_params_t*>(st->scalar_job.ctx);
        // The phase's low bit selects the field only when the fields alternate. Methods 2 and 3
        // pass 0, because their offsets already name rows of the wanted field.
        qlx_field_window(st, prm->taps, prm->offsets, prm->in_rows, Fields ? (p & 1) : 0, win);
    }
    qlx_row_job_t* sj = &st->simd_job;
    qlx_row_job_t* pj = &st->scalar_job;
    if (sj->count != 0) {
        const qlx_kernel_fn k = qlx_simd_kernel_for(st, sj);
        qlx_kernel_cast<qlx_kernel_arrays_t>(k)(sj->dst_rows, one_field ? win[0] : sj->src_rows, int32_t(sj->count),
                                                block_of(st, sj, coef));
        st->output_stepper(st, sj);
    }
    if (pj->count != 0) {
        qlx_kernel_cast<qlx_kernel_arrays_t>(st->kernel_scalar)(pj->dst_rows, one_field ? win[1] : pj->src_rows,
                                                                int32_t(pj->count), block_of(st, pj, coef));
        st->output_stepper(st, pj);
    }
    // Input moves only on cycle entries that consume rows; on the others the next output row
    // reuses this window with another phase or field.
    if (st->cycle[st->cycle_index].rows != 0) {
        if (sj->count != 0) st->input_stepper(st, 1);
        if (pj->count != 0) st->input_stepper(st, 0);
    }
    // The guard keeps a cycle length of zero out of the modulo.
    st->phase = st->cycle_length > 0 ? (p + 1) % st->cycle_length : 0;
}

void fill_simd(qlx_vchroma_simd_t* s, const qlx_vchroma_params_t* prm, int32_t depth) {
    // Clearing the block matters for the shift: the kernels load 64 bits from it, so the four
    // bytes after it must be zero for the count to be right.
    std::memset(s, 0, sizeof *s);
    for (int k = 0; k < 8; ++k)
        for (int i = 0; i < 16; ++i) s->taps[k][i] = k < prm->taps ? prm->coefficients[k] : 0;
    for (int i = 0; i < 16; ++i) s->rounding[i] = prm->rounding;
    s->shift = prm->shift;
    // The limits are compared per sample, so they are repeated as bytes up to 8 bits and as 16-bit
    // words above.
    if (depth <= 8) {
        std::memset(s->min, uint8_t(prm->min), 32);
        std::memset(s->max, uint8_t(prm->max), 32);
    } else {
        for (int i = 0; i < 16; ++i) {
            store_sample<uint16_t>(s->min, i, uint16_t(prm->min));
            store_sample<uint16_t>(s->max, i, uint16_t(prm->max));
        }
    }
}

}  // namespace

// Scratch decisions are written back to the request as well as to the stage. Zero or negative
// factors are refused first, as both become divisors or yield a meaningless ratio.
int32_t qlx_build_vchroma_stage(qlx_stage_t* st, qlx_allocate_fn allocate, void* user_data,
                                qlx_chroma_filter_req_t* req) {
    if (req->in_factor <= 0 || req->out_factor <= 0) return QLX_STATUS_NOT_SUPPORTED;
    float e = float(req->in_factor) / float(req->out_factor);
    const int32_t method = req->deinterlacing_method;
    const bool fields = method == 0 && req->interlaced == 1;
    const bool one_field = fields || method == 2 || method == 3;
    const int32_t v = one_field ? 2 : 1;
    float addend = 0.0f;
    if (method == 1) {
        // This method replaces even a filter supplied by the caller; the default further down
        // applies only where none is set.
        req->filter = qlx_filter_gauss_wide;
    } else if (method == 2 || method == 3) {
        // One field holds half the plane's rows, so the upsampling factor doubles: equal factors
        // of 1 and 1 become an upsampling by 2.
        e *= 2.0f;
        addend = method == 2 ? 0.5f : 1.0f;
    }
    const int32_t ratio = e > 1.0f ? int32_t(e) : int32_t(1.0f / e);
    if (ratio != 1 && ratio != 2 && ratio != 4 && ratio != 8) return QLX_STATUS_NOT_SUPPORTED;
    const bool up = e >= 1.0f;
    req->taps = ratio == 1 ? 3 : 4;
    const int32_t taps = req->taps;
    if (!req->user_phases) qlx_default_chroma_phases(&req->phase_a, &req->phase_b, up, ratio, taps);
    req->phase_a += addend;
    if (!req->filter) req->filter = qlx_filter_catmull_rom;

    // Upsampling by 4 needs four coefficient phases, while downsampling repeats a single one.
    // Field mode doubles the cycle but not the blocks, since both fields share coefficients.
    const int32_t phases = up ? ratio : 1;
    const int32_t cycle_length = fields ? 2 * phases : phases;
    if (int32_t s = qlx_stage_init(st, allocate, user_data, fields ? qlx_run_rows_vchroma_fields : qlx_run_rows_vchroma,
                                   qlx_step_output_rows_1, qlx_step_window_rows, 1, taps * v, 1, 1, cycle_length, 0,
                                   1))
        return s;
    st->may_pad = 1;
    // What the kernel entry depends on besides the factors: the taps and the
    // deinterlacing method.
    st->filter_taps = taps;
    st->deinterlace_method = method;

    // The offsets of the even-rows and odd-rows methods follow their phase
    // addend; the blend of method 1 samples where plain resampling does.
    int32_t offsets[4] = {};
    qlx_chroma_window_offsets(offsets, taps, up, ratio, (method == 2 || method == 3) ? 1 : 0);
    if (one_field) {
        st->rows_per_input_step = 2;
        st->window_rows = taps;
        // Offsets counted in field rows become plane rows: -1 turns into -2, or into -1 for method
        // 3, which reads the odd rows.
        for (int32_t k = 0; k < taps; ++k) offsets[k] = 2 * offsets[k] + (method == 3 ? 1 : 0);
    }
    for (int32_t k = 0; k < taps; ++k) st->window_offsets[k] = offsets[k];

    // Consumption cycle, one entry per output row of the cycle: the window
    // advances after phase ratio/2 - 1 of every input row (after both
    // fields' rows of that phase in field mode), where the design moves its
    // reference tap; a downsampling step consumes `ratio` window steps.
    const int32_t step_rows = st->rows_per_input_step;
    if (up) {
        const int32_t c = cycle_length;
        // For a cycle of 4 the advance falls on entry 1; for a cycle of 1 the inner guard keeps it
        // at entry 0 instead of -1.
        const int32_t advance = (c / 2 > 0 ? c / 2 : 1) - 1;
        for (int32_t i = 0; i < c; ++i) st->cycle[i] = {i == advance ? step_rows : 0, (i + 1) % c};
    } else if (fields) {
        // The first field's row consumes nothing, so the second still finds its rows; then both
        // fields' input goes at once, 4 rows for a ratio of 2.
        st->cycle[0] = {0, 1};
        st->cycle[1] = {2 * ratio, 0};
    } else {
        st->cycle[0] = {ratio * step_rows, 0};
    }

    int16_t table[QLX_CHROMA_MAX_PHASES * QLX_CHROMA_MAX_TAPS];
    int32_t shift = 0;
    qlx_design_chroma_taps(table, &shift, ratio, taps, req->phase_a, req->phase_b, up, req->filter,
                           req->depth > 8 ? 1 : 0);

    auto* blocks = static_cast<qlx_vchroma_params_t*>(
        qlx_aligned_alloc(allocate, user_data, sizeof(qlx_vchroma_params_t) * size_t(phases), 32));
    if (!blocks) return QLX_STATUS_OUT_OF_MEMORY;
    // Stored before the second allocation, so the array stays reachable through the stage if that
    // one fails.
    st->scalar_job.ctx = blocks;
    st->scalar_job.ctx_size = int32_t(sizeof(qlx_vchroma_params_t) * size_t(phases));
    qlx_vchroma_params_t& b0 = blocks[0];
    std::memset(&b0, 0, sizeof b0);
    b0.min = clamp_to_depth(req->min, req->depth);
    b0.max = clamp_to_depth(req->max, req->depth);
    // An inverted range collapses to min. The portable kernels apply the upper limit first and the
    // SIMD kernels the lower, so they would disagree if max stayed below min.
    if (b0.max < b0.min) b0.max = b0.min;
    b0.taps = taps;
    b0.ratio = ratio;
    b0.shift = shift;
    // Half of the divisor, such as 32 for a shift of 6; a shift of 0 needs no rounding and must
    // not reach the shift by -1.
    b0.rounding = int16_t(shift > 0 ? 1 << (shift - 1) : 0);
    b0.in_rows = 0;
    for (int32_t k = 0; k < taps; ++k) b0.offsets[k] = offsets[k];
    for (int32_t i = 0; i < phases; ++i) {
        if (i > 0) blocks[i] = b0;
        for (int32_t k = 0; k < taps; ++k) blocks[i].coefficients[k] = table[i * taps + k];
    }
    if (!up) st->simd_job.window_repeat = st->scalar_job.window_repeat = ratio;

    auto* simd = static_cast<qlx_vchroma_simd_t*>(
        qlx_aligned_alloc(allocate, user_data, sizeof(qlx_vchroma_simd_t) * size_t(phases), 32));
    if (!simd) return QLX_STATUS_OUT_OF_MEMORY;
    st->simd_job.ctx = simd;
    st->simd_job.ctx_size = int32_t(sizeof(qlx_vchroma_simd_t) * size_t(phases));
    // Derived from the finished portable blocks in the same phase order, so one index serves both
    // jobs.
    for (int32_t i = 0; i < phases; ++i) fill_simd(&simd[i], &blocks[i], req->depth);
    return QLX_STATUS_OK;
}

// Does nothing while no blocks exist. The SIMD blocks have no such field: the driver reads the
// portable block for both jobs' windows.
void qlx_vchroma_set_input_rows(qlx_stage_t* st, int32_t rows) {
    auto* blocks = static_cast<qlx_vchroma_params_t*>(st->scalar_job.ctx);
    if (!blocks) return;
    const size_t n = size_t(st->scalar_job.ctx_size) / sizeof(qlx_vchroma_params_t);
    for (size_t i = 0; i < n; ++i) blocks[i].in_rows = rows;
}

void qlx_run_rows_vchroma(qlx_stage_t* st) { run_vchroma<false>(st); }
void qlx_run_rows_vchroma_fields(qlx_stage_t* st) { run_vchroma<true>(st); }

void qlx_vchroma_4tap_8bit_c(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {
    vchroma_c<4, uint8_t>(d, s, n, c);
}
void qlx_vchroma_4tap_16bit_c(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {
    vchroma_c<4, uint16_t>(d, s, n, c);
}
void qlx_vchroma_3tap_8bit_c(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {
    vchroma_c<3, uint8_t>(d, s, n, c);
}
void qlx_vchroma_3tap_16bit_c(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {
    vchroma_c<3, uint16_t>(d, s, n, c);
}

// Kernels differ only by tap count and sample width, so up and down entries of either ratio share
// them; direction lives in the coefficients and the window. The paired numbers are pixels per step
// for SSE and AVX2.
void qlx_register_vchroma_kernels(qlx_kernel_entry_t* table) {
    const qlx_tier_kernels f4_8 = QLX_TIERED_KERNELS(qlx_vchroma_4tap_8bit, 16, 32);
    const qlx_tier_kernels f4_16 = QLX_TIERED_KERNELS(qlx_vchroma_4tap_16bit, 8, 16);
    const qlx_tier_kernels f3_8 = QLX_TIERED_KERNELS(qlx_vchroma_3tap_8bit, 16, 32);
    const qlx_tier_kernels f3_16 = QLX_TIERED_KERNELS(qlx_vchroma_3tap_16bit, 8, 16);
    const struct {
        qlx_stage_entry_e entry;
        const qlx_tier_kernels* k;
    } uses[] = {
        {QLX_STAGE_ENTRY_VCHROMA_DOWN2_8BIT, &f4_8}, {QLX_STAGE_ENTRY_VCHROMA_DOWN2_16BIT, &f4_16},
        {QLX_STAGE_ENTRY_VCHROMA_DOWN4_8BIT, &f4_8}, {QLX_STAGE_ENTRY_VCHROMA_DOWN4_16BIT, &f4_16},
        {QLX_STAGE_ENTRY_VCHROMA_3TAP_8BIT, &f3_8},  {QLX_STAGE_ENTRY_VCHROMA_3TAP_16BIT, &f3_16},
        {QLX_STAGE_ENTRY_VCHROMA_UP2_8BIT, &f4_8},   {QLX_STAGE_ENTRY_VCHROMA_UP2_16BIT, &f4_16},
        {QLX_STAGE_ENTRY_VCHROMA_UP4_8BIT, &f4_8},   {QLX_STAGE_ENTRY_VCHROMA_UP4_16BIT, &f4_16},
    };
    for (const auto& u : uses) qlx_put_direct(qlx_stage_entry(table, u.entry), *u.k);
}

}  // namespace qlx
