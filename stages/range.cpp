/*
 * Remaps each sample of a plane linearly from the input's black-to-white range to the output's,
 * then clamps it to the output's clip limits. Planning turns the two format descriptions into a
 * request, and the builder derives from it one scalar record plus one SIMD block, fixed point or
 * float. The kernels here only read the scalar record, so every choice about gain, shift, pivot
 * and rounding is settled before the first row. Registration pairs each sample-size shape with its
 * fixed and float kernels.
 */
#include "stages/range.h"

#include <cmath>
#include <cstring>

#include "colorimetry/fixed_point.h"
#include "core/kernel_table/kernel_families.h"
#include "core/kernel_table/kernel_register.h"
#include "core/memory.h"
#include "core/planning/row_drivers.h"
#include "kernels/sample_io.h"

namespace qlx {
namespace {

inline int32_t clamp_out(int32_t y, const qlx_range_params_t* p) {
    if (y > p->clip_max) return p->clip_max;
    if (y < p->clip_min) return p->clip_min;
    return y;
}

// Two integer forms share one record. The 8-to-8 form subtracts in_black first and uses rounding;
// the other shapes fold both black levels and the rounding into offset and never read in_black,
// out_black or rounding.
template <typename In, typename Out>
void range_fix_c(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto* p = static_cast<const qlx_range_params_t*>(ctx);
    const uint8_t* s = src[0];
    uint8_t* d = dst[0];
    if constexpr (sizeof(In) == 1 && sizeof(Out) == 1) {
        // Every sample at or below the input black level maps to the output
        // black level: d saturates at 0 (codes below black do not survive
        // this shape, even without clipping).
        const uint32_t k = p->scale, r = uint32_t(p->rounding), sh = p->shift;
        for (int32_t x = 0; x < n; ++x) {
            const int32_t c = load_sample<In>(s, x);
            const uint32_t dd = c > p->in_black ? uint32_t(c - p->in_black) : 0u;
            const uint32_t y = uint32_t(p->out_black) + ((dd * k + r) >> sh);
            store_sample<Out>(d, x, Out(clamp_out(y > 65535u ? 65535 : int32_t(y), p)));
        }
    } else {
        // t = c * K + O in wrapping 32-bit arithmetic, as the SIMD lanes.
        const uint32_t k = p->scale, o = uint32_t(p->offset);
        const int32_t sh = p->shift;
        for (int32_t x = 0; x < n; ++x) {
            const int32_t t = int32_t(uint32_t(load_sample<In>(s, x)) * k + o);
            // A negative t lies below code 0 and becomes 0 before the shift; clip_min may still
            // raise it afterwards.
            const int32_t y = t < 0 ? 0 : t >> sh;
            store_sample<Out>(d, x, Out(clamp_out(y, p)));
        }
    }
}

template <typename In, typename Out>
void range_flt_c(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto* p = static_cast<const qlx_range_params_t*>(ctx);
    const float gain = p->gain;
    // For chroma the record's black levels hold the neutral codes, so this one formula serves luma
    // and chroma. It must stay equal to the bias the builder stores in the SIMD block.
    const float bias = float(p->out_black) - float(p->in_black) * gain;
    const float lo = float(p->clip_min), hi = float(p->clip_max);
    const uint8_t* s = src[0];
    uint8_t* d = dst[0];
    for (int32_t x = 0; x < n; ++x) {
        const float prod = float(load_sample<In>(s, x)) * gain;
        float v = prod + bias;
        // Clamped in float first (NaN to the low end); rounding to nearest,
        // ties to even.
        if (!(v >= lo)) v = lo;
        // Both limits are whole codes, so rounding after the clamp cannot leave the range and the
        // integer conversion cannot overflow.
        if (v > hi) v = hi;
        store_sample<Out>(d, x, Out(int32_t(std::nearbyint(v))));
    }
}

inline uint16_t low16(int32_t v) { return uint16_t(v & 0xFFFF); }

}  // namespace

// Defines the fixed and float entry points of one shape. The names are pasted from the shape, and
// the registration below pastes the same ones, so the two must change together.
#define QLX_RANGE_C(shape, In, Out)                                                                   \
    void qlx_range_##shape##_fix_c(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) { \
        range_fix_c<In, Out>(d, s, n, c);                                                             \
    }                                                                                                 \
    void qlx_range_##shape##_flt_c(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) { \
        range_flt_c<In, Out>(d, s, n, c);                                                             \
    }
QLX_RANGE_C(8to8, uint8_t, uint8_t)
QLX_RANGE_C(8to16, uint8_t, uint16_t)
QLX_RANGE_C(16to8, uint16_t, uint8_t)
QLX_RANGE_C(16to16, uint16_t, uint16_t)
#undef QLX_RANGE_C

int32_t qlx_build_range_stage(qlx_stage_t* st, qlx_allocate_fn allocate, void* user_data, const qlx_range_req_t* req) {
    if (int32_t s = qlx_stage_init(st, allocate, user_data, qlx_run_rows_arrays, qlx_step_output_rows_1,
                                   qlx_step_window_rows, 1, 1, 1, 1, 1, 1, 1))
        return s;
    st->window_offsets[0] = 0;
    // The scalar record is filled for fixed and float alike. Nothing is freed here when a later
    // allocation fails; the record is then already attached to scalar_job.
    auto* p = static_cast<qlx_range_params_t*>(qlx_aligned_alloc(allocate, user_data, sizeof(qlx_range_params_t), 32));
    if (!p) return QLX_STATUS_OUT_OF_MEMORY;
    std::memset(p, 0, sizeof *p);
    st->scalar_job.ctx = p;
    st->scalar_job.ctx_size = int32_t(sizeof *p);

    const double den = double(req->in_white - req->in_black);
    double x = double(req->out_white - req->out_black) / den;
    // Equal input levels divide by zero and give an infinity or NaN, and inverted ranges give a
    // negative gain; each becomes gain 1.
    if (!std::isfinite(x) || x < 0.0) x = 1.0;  // a degenerate description keeps the codes
    int32_t s = qlx_find_fixed_shift(nullptr, x, 32767, 0);
    if (s < 0) s = 0;
    // K is x 2^s rounded to nearest. For 16..235 to 0..255, x = 255/219, and with s = 14 the
    // product 19077.26 gives K = 19077.
    const double kd = std::floor(x * std::ldexp(1.0, s) + 0.5);
    // The cap keeps K within the 16-bit scale field.
    const int64_t k = kd > 65535.0 ? 65535 : int64_t(kd);
    // Half an output unit; s = 0 needs none and would otherwise shift by -1.
    const int64_t r = s > 0 ? int64_t(1) << (s - 1) : 0;
    const int64_t one = int64_t(1) << s;

    int64_t in_black = req->in_black, out_black = req->out_black, rounding = r, offset;
    const bool eight = req->in_depth <= 8 && req->out_depth <= 8;
    if (!req->chroma) {
        // Chosen so that (c K + O) >> s equals out_black + (((c - in_black) K + r) >> s). For
        // 16..235 to 0..1023 with s = 12, K = 19133 and O = -304080: c = 235 gives 4192175 >> 12 =
        // 1023, and c = 16 gives 2048 >> 12 = 0.
        offset = out_black * one - int64_t(low16(req->in_black)) * k + r;
    } else {
        // Chroma pivots on the neutral codes 2^(d-1): y = (c - pin) x + pout.
        const int64_t pin = int64_t(1) << (req->in_depth > 0 ? req->in_depth - 1 : 0);
        const int64_t pout = int64_t(1) << (req->out_depth > 0 ? req->out_depth - 1 : 0);
        offset = pout * one - pin * k + r;
        if (eight && !req->use_float) {
            // The 8-bit shape saturates c - in_black at 0, so it keeps the
            // input black and carries the pivot in its output level and
            // rounding: y = out_black + ((d K + R) >> s) with d = c - in_black.
            // R keeps whole multiples of 256 so that the 16-bit SIMD form
            // (R >> 8 after a multiply-high) is exact.
            int64_t o = pout * one - (pin - in_black) * k + r;
            // The level and rounding are applied as unsigned values, so a negative start is held
            // at 0.
            if (o < 0) o = 0;
            out_black = o >> s;
            rounding = (o - (out_black << s)) & ~int64_t(255);
        } else {
            // The pivots replace the black levels, which lets the float bias formula map neutral
            // to neutral.
            in_black = pin;
            out_black = pout;
        }
    }
    p->in_black = low16(int32_t(in_black));
    p->out_black = low16(int32_t(out_black));
    p->clip_min = low16(req->clip_min);
    p->clip_max = low16(req->clip_max);
    p->scale = uint16_t(k);
    p->rounding = int32_t(rounding);
    p->shift = uint16_t(s);
    // Computed in 64 bits and cut to 32. The kernel adds modulo 2^32, so the result is right
    // whenever the final sum fits, even if a partial term does not.
    p->offset = int32_t(offset);
    p->gain = float(x);

    // The block's type must match the kernel family that will read it, since the job carries only
    // an untyped pointer and a size.
    if (req->use_float) {
        auto* b = static_cast<qlx_range_simd_flt_t*>(
            qlx_aligned_alloc(allocate, user_data, sizeof(qlx_range_simd_flt_t), 32));
        if (!b) return QLX_STATUS_OUT_OF_MEMORY;
        std::memset(b, 0, sizeof *b);
        const float prod = float(p->in_black) * p->gain;
        const float bias = float(p->out_black) - prod;
        for (int i = 0; i < 16; ++i) {
            b->clip_min[i] = p->clip_min;
            b->clip_max[i] = p->clip_max;
        }
        for (int i = 0; i < 8; ++i) {
            b->gain[i] = p->gain;
            b->bias[i] = bias;
        }
        st->simd_job.ctx = b;
        st->simd_job.ctx_size = int32_t(sizeof *b);
    } else {
        auto* b = static_cast<qlx_range_simd_fix_t*>(
            qlx_aligned_alloc(allocate, user_data, sizeof(qlx_range_simd_fix_t), 32));
        if (!b) return QLX_STATUS_OUT_OF_MEMORY;
        std::memset(b, 0, sizeof *b);
        for (int i = 0; i < 16; ++i) {
            b->in_black[i] = p->in_black;
            b->out_black[i] = p->out_black;
            b->clip_min[i] = p->clip_min;
            b->clip_max[i] = p->clip_max;
            b->scale[i] = p->scale;
            // The rounding is below 2^s, so 16 bits hold it whole for shifts up to 16.
            b->rounding[i] = low16(p->rounding);
        }
        // Only the first element carries the count; the rest stay zero from the memset.
        b->shift[0] = p->shift;
        for (int i = 0; i < 8; ++i) b->offset[i] = p->offset;
        st->simd_job.ctx = b;
        st->simd_job.ctx_size = int32_t(sizeof *b);
    }
    return QLX_STATUS_OK;
}

void qlx_fill_range_request(qlx_range_req_t* req, const qlx_stage_t* st, const qlx_stage_build_ctx_t* ctx) {
    // A plane index outside 0..3 falls back to plane 0.
    const int32_t p = st->plane < 0 || st->plane > 3 ? 0 : st->plane;
    const qlx_format_desc_t* in = ctx->in_desc;
    const qlx_format_desc_t* out = ctx->out_desc;
    req->in_black = in->black[p];
    req->in_white = in->white[p];
    req->in_depth = in->depth[p];
    req->out_black = out->black[p];
    req->out_white = out->white[p];
    req->clip_min = out->clip_min[p];
    req->clip_max = out->clip_max[p];
    req->out_depth = out->depth[p];
    req->use_float = ctx->use_float;
    const int32_t comp = in->comp[p];
    // Interleaved chroma counts as chroma too, since both of its components pivot on the neutral
    // code. The input's component decides, not the output's.
    req->chroma = (comp == COMP_U || comp == COMP_V || comp == COMP_UV || comp == COMP_VU) ? 1 : 0;
}

int32_t qlx_plan_range_stage(qlx_stage_t* st, const qlx_stage_build_ctx_t* ctx) {
    qlx_range_req_t req{};
    qlx_fill_range_request(&req, st, ctx);
    return qlx_build_range_stage(st, ctx->allocate, ctx->user_data, &req);
}

void qlx_register_range_kernels(qlx_kernel_entry_t* table) {
#define QLX_RANGE_ENTRY(entry, shape, sse_step, avx2_step)                                  \
    qlx_put_fix_flt(qlx_stage_entry(table, entry), QLX_TIERED_KERNELS(qlx_range_##shape##_fix, sse_step, avx2_step), \
                    QLX_TIERED_KERNELS(qlx_range_##shape##_flt, sse_step, avx2_step))
    // The steps follow the output sample size: 16 and 32 samples for 8-bit output, 8 and 16 for
    // 16-bit output, which is 16 or 32 output bytes per step.
    QLX_RANGE_ENTRY(QLX_STAGE_ENTRY_RANGE_8TO8, 8to8, 16, 32);
    QLX_RANGE_ENTRY(QLX_STAGE_ENTRY_RANGE_8TO16, 8to16, 8, 16);
    QLX_RANGE_ENTRY(QLX_STAGE_ENTRY_RANGE_16TO8, 16to8, 16, 32);
    QLX_RANGE_ENTRY(QLX_STAGE_ENTRY_RANGE_16TO16, 16to16, 8, 16);
#undef QLX_RANGE_ENTRY
}

}  // namespace qlx
