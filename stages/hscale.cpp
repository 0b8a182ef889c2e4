/*
 * Resamples a row with eight taps per output, the coefficients and start offsets repeating every
 * out_cycle outputs while the input moves on by in_cycle samples. The row kernels share one path:
 * the head is filtered from a padded copy, the middle straight from the source, and the tail from
 * a second padded copy in the same buffer. The context's phase and edge buffer link these steps,
 * so phase is set before each filter call and the head must finish before the tail overwrites the
 * buffer.
 */
#include "stages/hscale.h"

#include <cstring>
#include <type_traits>

#include "kernels/sample_io.h"

namespace qlx {
namespace {

template <typename T>
void filter_c(uint8_t* dst, const uint8_t* origin, int32_t count, const void* record) {
    const auto* ctx = static_cast<const qlx_scaler_ctx_t*>(record);
    using Acc = std::conditional_t<sizeof(T) == 1, int32_t, int64_t>;
    const int32_t P = ctx->out_cycle;
    const ptrdiff_t advance = ptrdiff_t(ctx->in_cycle) * ptrdiff_t(sizeof(T));
    // Locals: byte stores may alias the context.
    const int16_t* const coefficients = ctx->coefficients;
    const int32_t* const starts = ctx->starts;
    const Acc rounding = ctx->rounding;
    const int32_t s = ctx->shift, lo = ctx->min, hi = ctx->max;
    int32_t p = ctx->phase;
    for (int32_t n = 0; n < count; ++n) {
        const int16_t* c = coefficients + 8 * p;
        const uint8_t* tap = origin + ptrdiff_t(starts[p]) * ptrdiff_t(sizeof(T));
        // Eight products of 16-bit taps and 8-bit samples stay within 2^26 in magnitude, so 32
        // bits are enough; with 16-bit samples they can approach 2^34, hence the wider
        // accumulator.
        Acc sum = rounding;
        for (int32_t t = 0; t < 8; ++t) sum += Acc(c[t]) * Acc(load_sample<T>(tap, t));
        Acc v = sum >> s;
        if (v > hi) v = hi;
        if (v < lo) v = lo;
        store_sample<T>(dst, n, T(v));
        // With out_cycle 3 and in_cycle 2, outputs 0 to 2 share one origin, and output 3 returns
        // to phase 0 with the origin two samples further on.
        if (++p == P) {
            p = 0;
            origin += advance;
        }
    }
}

template <typename T>
void fill(T* p, int64_t count, T v) {
    for (int64_t i = 0; i < count; ++i) p[i] = v;
}

template <typename T>
void row(uint8_t* const* dst, const uint8_t* const* src, int32_t count, const void* middle_record, int32_t pad,
         int32_t P, int32_t I, qlx_hscale_filter_fn middle, qlx_hscale_filter_fn edge, qlx_scaler_ctx_t* ctx,
         int32_t multiple) {
    if (count < 1) return;
    constexpr int64_t kLead = 16;  // copies of the first sample before the row's head
    // The product is formed in 64 bits and rounded down: 10 outputs at I = 2, P = 3 give 6
    // samples. The floor of 1 keeps the read of the last sample inside the row.
    int64_t span = int64_t(count) * I / P;
    if (span < 1) span = 1;
    const uint8_t* x = src[0];
    uint8_t* d = dst[0];
    T* e = reinterpret_cast<T*>(ctx->edge);
    const T last = load_sample<T>(x, int32_t(span - 1));
    fill(e, kLead, load_sample<T>(x, 0));
    ctx->phase = 0;
    // A row shorter than the eight taps has no window that fits in the source, so all of it goes
    // through the edge buffer.
    if (span < 8) {
        std::memcpy(e + kLead, x, size_t(span) * sizeof(T));
        fill(e + kLead + span, pad, last);
        edge(d, reinterpret_cast<uint8_t*>(e + kLead), count, ctx);
        return;
    }
    int64_t h = qlx_hscale_head(ctx->starts[0], I, P);
    if (h > count) h = count;
    // A window that starts before sample 0 ends by sample 6, so the head needs no more of the row
    // than this.
    std::memcpy(e + kLead, x, 8 * sizeof(T));
    if (h > 0) edge(d, reinterpret_cast<uint8_t*>(e + kLead), int32_t(h), ctx);
    // Counts the outputs whose windows end inside the row, less the head. For count 60, P = 3, I =
    // 2 and h = 6, span is 40 and m is 48 - 6 = 42; a multiple of 8 cuts it to 40. A negative
    // result means no middle.
    int64_t m = (span - 8) * P / I - h;
    if (m > count - h) m = count - h;
    if (multiple > 1) m -= m % multiple;
    if (m > 0) {
        ctx->phase = int32_t(h % P);
        middle(d + h * int64_t(sizeof(T)), x + (h / P) * I * int64_t(sizeof(T)), int32_t(m), middle_record);
    }
    const int64_t r = h + (m > 0 ? m : 0);
    if (r >= count) return;
    const int32_t p = int32_t(r % P);
    // Input index of the tail's first tap. Continuing the example, r = 46 gives p = 1 and cycle
    // 15; with starts[1] = -2, first is 28 and 12 real samples are copied.
    const int64_t first = (r - p) / P * I + ctx->starts[p];
    std::memcpy(e, x + first * int64_t(sizeof(T)), size_t(span - first) * sizeof(T));
    fill(e + (span - first), pad, last);
    ctx->phase = p;
    // Subtracting starts[p] makes the first window begin at e[0]. Later windows must not start
    // earlier, since the copy holds nothing before first.
    edge(d + r * int64_t(sizeof(T)), reinterpret_cast<uint8_t*>(e - ctx->starts[p]), int32_t(count - r), ctx);
}

}  // namespace

void qlx_hscale_filter_8bit_c(uint8_t* dst, const uint8_t* origin, int32_t count, const void* ctx) {
    filter_c<uint8_t>(dst, origin, count, ctx);
}

void qlx_hscale_filter_16bit_c(uint8_t* dst, const uint8_t* origin, int32_t count, const void* ctx) {
    filter_c<uint16_t>(dst, origin, count, ctx);
}

uint16_t* qlx_fill_row16(uint16_t* dst, int32_t count, uint16_t sample) {
    // A count of zero or less writes nothing and returns dst itself.
    for (int32_t i = 0; i < count; ++i) dst[i] = sample;
    return dst + (count > 0 ? count : 0);
}

void qlx_hscale_row_8(uint8_t* const* dst, const uint8_t* const* src, int32_t count, const void* middle_record,
                      int32_t pad, int32_t out_cycle, int32_t in_cycle, qlx_hscale_filter_fn middle,
                      qlx_hscale_filter_fn edge, qlx_scaler_ctx_t* ctx) {
    row<uint8_t>(dst, src, count, middle_record, pad, out_cycle, in_cycle, middle, edge, ctx, 8);
}

void qlx_hscale_row_16(uint8_t* const* dst, const uint8_t* const* src, int32_t count, const void* middle_record,
                       int32_t pad, int32_t out_cycle, int32_t in_cycle, qlx_hscale_filter_fn middle,
                       qlx_hscale_filter_fn edge, qlx_scaler_ctx_t* ctx, int32_t multiple) {
    row<uint16_t>(dst, src, count, middle_record, pad, out_cycle, in_cycle, middle, edge, ctx, multiple);
}

void qlx_hscale_8bit_c(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* record) {
    // The cast is needed because the row driver writes the context's phase and edge buffer, so one
    // context cannot serve two rows at the same time.
    auto* ctx = static_cast<qlx_scaler_ctx_t*>(const_cast<void*>(record));
    qlx_hscale_row_8(dst, src, n, ctx, 8, ctx->out_cycle, ctx->in_cycle, qlx_hscale_filter_8bit_c,
                     qlx_hscale_filter_8bit_c, ctx);
}

void qlx_hscale_15bit_c(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* record) {
    auto* ctx = static_cast<qlx_scaler_ctx_t*>(const_cast<void*>(record));
    // The multiple of 1 leaves the middle uncut, as the portable filter takes any count.
    qlx_hscale_row_16(dst, src, n, ctx, 8, ctx->out_cycle, ctx->in_cycle, qlx_hscale_filter_15bit_c,
                      qlx_hscale_filter_15bit_c, ctx, 1);
}

void qlx_hscale_16bit_c(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* record) {
    auto* ctx = static_cast<qlx_scaler_ctx_t*>(const_cast<void*>(record));
    qlx_hscale_row_16(dst, src, n, ctx, 8, ctx->out_cycle, ctx->in_cycle, qlx_hscale_filter_16bit_c,
                      qlx_hscale_filter_16bit_c, ctx, 1);
}

}  // namespace qlx
