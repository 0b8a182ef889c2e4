/*
 * Turns a scaling request into the numbers the scaling kernels read: the ratio reduced to in_cycle
 * : out_cycle, the clamp limits, the rounding constant and the coefficient rows per position or
 * phase. Nothing here allocates; the functions write into memory the caller hands over. The ratio
 * comes first, because the design and the table sizes depend on it. A horizontal block must have
 * its constants before its position tables, which read its position count, first phase and
 * context. The vertical SIMD blocks are derived from the portable records.
 */
#include "stages/scale_params.h"

#include <cstring>

#include "core/memory.h"
#include "kernels/sample_io.h"
#include "stages/scaler_design.h"

namespace qlx {
namespace {

// Half of 2^shift, so that adding it before the right shift rounds to nearest; a shift of 0 gives
// 0 instead of shifting by -1.
inline int32_t rounding_of(int32_t shift) { return shift > 0 ? int32_t(1) << (shift - 1) : 0; }

// Rounding in 16 lanes of 16 bits (8 bits or less) or 8 lanes of 32 bits.
void fill_rounding(uint8_t* row, int32_t shift, bool narrow) {
    if (narrow) qlx_fill_row(row, 16, uint32_t(rounding_of(shift)), 2);
    else qlx_fill_row(row, 8, uint32_t(rounding_of(shift)), 4);
}

}  // namespace

int32_t qlx_scale_ratio(const qlx_scale_req_t* req, qlx_scale_ratio_t* ratio) {
    if (req->in_size < 1 || req->out_size < 1 || req->taps != QLX_SCALER_TAPS) return QLX_STATUS_NOT_SUPPORTED;
    // Sizes 1920 and 1280 share the divisor 640 and reduce to 3 inputs per 2 outputs, so two
    // phases describe the whole row.
    const int64_t g = qlx_gcd(req->in_size, req->out_size);
    ratio->in_cycle = int32_t(req->in_size / g);
    ratio->out_cycle = int32_t(req->out_size / g);
    ratio->precision = req->depth <= 8 ? 8 : 16;
    ratio->bytes_per_sample = req->depth <= 8 ? 1 : 2;
    return QLX_STATUS_OK;
}

int32_t qlx_scale_design(const qlx_scale_ratio_t* ratio, int32_t* starts, int16_t* coefficients, float* weights) {
    int32_t shift = 0;
    qlx_design_scaler_taps(ratio->out_cycle, ratio->in_cycle, QLX_SCALER_TAPS, starts, &shift, coefficients, weights,
                           ratio->precision);
    return shift;
}

void qlx_scale_clamp(const qlx_scale_req_t* req, int32_t* min, int32_t* max) {
    *min = clamp_to_depth(req->min, req->depth);
    *max = clamp_to_depth(req->max, req->depth);
    // Limits in the wrong order collapse onto min.
    if (*max < *min) *max = *min;
}

size_t qlx_hscale_edge_bytes(int32_t in_cycle, int32_t out_cycle) {
    // Rounds up: at 3 : 2 the reach is (24 + 1) / 2 = 12 samples, which makes 88 bytes.
    const int64_t reach = (int64_t(8) * in_cycle + out_cycle - 1) / out_cycle;
    return size_t(2 * reach + 64);
}

int32_t qlx_hscale_head(int32_t start_0, int32_t in_cycle, int32_t out_cycle) {
    // Adding in_cycle - 1 turns the division into a ceiling: start_0 = -2 at 3 : 2 gives (3 + 4 -
    // 1) / 3 = 2.
    return int32_t((int64_t(in_cycle) - int64_t(out_cycle) * start_0 - 1) / in_cycle);
}

int64_t qlx_hscale_positions(int32_t out_cycle) { return int64_t(8) * out_cycle / qlx_gcd(8, out_cycle); }

void qlx_fill_scaler_ctx(qlx_scaler_ctx_t* ctx, const qlx_scale_req_t* req, const qlx_scale_ratio_t* ratio,
                         const int16_t* coefficients, const int32_t* starts, int32_t shift, uint8_t* edge) {
    std::memset(ctx, 0, sizeof *ctx);
    ctx->coefficients = coefficients;
    ctx->starts = starts;
    ctx->shift = shift;
    ctx->rounding = rounding_of(shift);
    ctx->in_cycle = ratio->in_cycle;
    ctx->out_cycle = ratio->out_cycle;
    ctx->taps = QLX_SCALER_TAPS;
    ctx->phase = 0;
    qlx_scale_clamp(req, &ctx->min, &ctx->max);
    ctx->edge = edge;
}

void qlx_fill_hscale_block(qlx_hscale_block_t* b, qlx_scaler_ctx_t* ctx, const qlx_scale_ratio_t* ratio) {
    const bool narrow = ratio->bytes_per_sample == 1;
    const int64_t positions = qlx_hscale_positions(ctx->out_cycle);
    // The division is exact because positions is a multiple of out_cycle: at 3 : 2, 8 positions
    // advance by 12 samples, or 24 bytes when a sample takes two.
    const int64_t advance = int64_t(ctx->in_cycle) * positions / ctx->out_cycle;
    const int32_t head = qlx_hscale_head(ctx->starts[0], ctx->in_cycle, ctx->out_cycle);
    fill_rounding(b->rounding, ctx->shift, narrow);
    b->shift = ctx->shift;
    b->cycle_advance = advance * ratio->bytes_per_sample;
    b->positions = positions;
    b->taps = QLX_SCALER_TAPS;
    // Position 0 stands for the first output after the head, so the tables begin at that output's
    // phase and not at phase 0.
    b->first_phase = head % ctx->out_cycle;
    qlx_fill_row(b->min16, 16, uint32_t(ctx->min), 2);
    if (narrow) {
        qlx_fill_row(b->min8, 8, uint32_t(ctx->min), 1);
        qlx_fill_row(b->top8, 8, uint32_t(255 - ctx->max), 1);
        qlx_fill_row(b->max_lanes, 32, uint32_t(ctx->max), 1);
    } else {
        qlx_fill_row(b->top16, 16, uint32_t(65535 - ctx->max), 2);
        qlx_fill_row(b->max_lanes, 16, uint32_t(ctx->max), 2);
        b->cycle_advance_samples = advance;
    }
    b->ctx = ctx;
}

void qlx_fill_hscale_positions(qlx_hscale_block_t* b, int32_t bytes_per_sample) {
    static constexpr int32_t kPerm[8] = {0, 4, 1, 5, 2, 6, 3, 7};
    const qlx_scaler_ctx_t* ctx = b->ctx;
    const int64_t P = ctx->out_cycle, I = ctx->in_cycle, first = b->first_phase;
    for (int64_t k = 0; k < b->positions; ++k) {
        const int64_t at = first + k;
        const int64_t idx = ctx->starts[at % P] + I * (at / P);
        b->index_by_position[k] = idx;
        b->offset_by_position[k] = idx * bytes_per_sample;
        std::memcpy(b->coef_by_position + 8 * k, ctx->coefficients + 8 * (at % P), 8 * sizeof(int16_t));
        // Permutes within each group of 8 and then adds the first phase: k = 9 takes position 4 +
        // 8 = 12. The groups are complete because the position count is a multiple of 8.
        const int64_t mixed = (kPerm[k % 8] + 8 * (k / 8) + first) % P;
        std::memcpy(b->coef_interleaved + 8 * k, ctx->coefficients + 8 * mixed, 8 * sizeof(int16_t));
    }
}

void qlx_fill_vscale_params(qlx_vscale_params_t* records, const qlx_scale_req_t* req,
                            const qlx_scale_ratio_t* ratio, const int16_t* coefficients, int32_t shift) {
    // The template holds what the phases share. Its start_0 and in_rows stay 0 here and have to be
    // set by the caller afterwards.
    qlx_vscale_params_t r0{};
    r0.taps = QLX_SCALER_TAPS;
    qlx_scale_clamp(req, &r0.min, &r0.max);
    r0.shift = shift;
    r0.rounding = int16_t(rounding_of(shift));
    for (int32_t p = 0; p < ratio->out_cycle; ++p) {
        records[p] = r0;
        std::memcpy(records[p].coefficients, coefficients + 8 * p, 8 * sizeof(int16_t));
    }
}

void qlx_fill_vscale_simd(qlx_vscale_simd_t* blocks, const qlx_vscale_params_t* records, int32_t phases,
                          int32_t depth) {
    const bool narrow = depth <= 8;
    qlx_vscale_simd_t b0;
    std::memset(&b0, 0, sizeof b0);
    // Record 0 can stand for all phases, as they differ only in their coefficients; there must be
    // at least one record.
    fill_rounding(b0.rounding, records[0].shift, narrow);
    b0.shift = records[0].shift;
    if (narrow) {
        qlx_fill_row(b0.min8, 32, uint32_t(records[0].min), 1);
        qlx_fill_row(b0.top8, 32, uint32_t(255 - records[0].max), 1);
    } else {
        qlx_fill_row(b0.min16, 16, uint32_t(records[0].min), 2);
        qlx_fill_row(b0.top16, 16, uint32_t(65535 - records[0].max), 2);
        qlx_fill_row(b0.max16, 16, uint32_t(records[0].max), 2);
    }
    for (int32_t p = 0; p < phases; ++p) {
        qlx_vscale_simd_t& b = blocks[p];
        b = b0;
        const int16_t* c = records[p].coefficients;
        for (int lane = 0; lane < 16; ++lane) {
            if (narrow) {
                for (int t = 0; t < 8; ++t) b.taps[t][lane] = c[t];
            } else {
                // Even lanes take the first tap of the pair and odd lanes the second, so lane 5 of
                // row 2 holds c[5].
                for (int i = 0; i < 4; ++i) b.taps[i][lane] = c[2 * i + (lane & 1)];
            }
        }
    }
}

void qlx_vscale_window(qlx_vscale_window_t* w, int32_t start_0, int32_t fields, int32_t out_cycle) {
    const int32_t step = fields ? 2 : 1;
    for (int32_t t = 0; t < 8; ++t) w->offsets[t] = step * (start_0 + t);
    w->rows_per_input_step = step;
    w->window_rows = 8;
    // A positive start_0 lengthens the span by the rows skipped before tap 0: start_0 = 1 needs 9
    // rows, or 18 in field mode. A negative one does not shorten it.
    w->window_rows_copy = 8 * step + (start_0 > 0 ? start_0 * step : 0);
    w->rows_needed = w->window_rows_copy;
    w->cycle_length = out_cycle * step;
}

void qlx_vscale_cycle(qlx_cycle_entry_t* cycle, const int32_t* starts, const qlx_scale_ratio_t* ratio,
                      int32_t fields) {
    const int32_t P = ratio->out_cycle, I = ratio->in_cycle;
    for (int32_t p = 0; p < P; ++p) {
        // The last phase steps to the first start of the next cycle, so the sum is I: starts -3
        // and -1 with I = 3 give 2 and then 1.
        const int32_t rows = p + 1 < P ? starts[p + 1] - starts[p] : I + starts[0] - starts[P - 1];
        if (fields) {
            // Both fields use the same phase, so the first line of a pair consumes nothing and the
            // second consumes the rows of both fields.
            cycle[2 * p] = {0, 2 * p + 1};
            cycle[2 * p + 1] = {2 * rows, p + 1 < P ? 2 * p + 2 : 0};
        } else {
            cycle[p] = {rows, p + 1 < P ? p + 1 : 0};
        }
    }
}

}  // namespace qlx
