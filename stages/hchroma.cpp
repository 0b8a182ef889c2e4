/*
 * Resamples rows horizontally by 2 or 4 with four-tap fixed-point filters and builds the stage
 * that runs them. The builder designs the taps into the portable block, then spreads the same
 * values over vector lanes in the SIMD block, which points back to the portable one. At run time a
 * portable kernel calls a padded driver, which feeds the inner filter the row's head and tail from
 * a stack buffer and the middle straight from the source. Inner filters read neighbours outside
 * their range without checks, so they rely on the driver for valid context.
 */
#include "stages/hchroma.h"

#include <cstring>
#include <type_traits>

#include "core/kernel_table/kernel_register.h"
#include "core/memory.h"
#include "core/planning/row_drivers.h"
#include "stages/chroma_filter.h"
#include "kernels/sample_io.h"

namespace qlx {
namespace {

// The rounding term is already in the sum, so the shift rounds to nearest: with shift 14, a
// weighted value of 100.5 is 1646592, plus 8192 gives 1654784, and the shift yields 101. Clamping
// is needed because negative taps can push a result past either end of the code range.
template <typename T>
inline T clamp_out(int64_t sum, const qlx_hchroma_params_t* b) {
    int64_t v = sum >> b->shift;
    if (v > b->max) v = b->max;
    if (v < b->min) v = b->min;
    return T(v);
}

// Down by L: output i from x[L*i + offset_t] (2:1 reads x[2i-1 .. 2i+2],
// 4:1 the group x[4i .. 4i+3]); up by L: output L*j + p from x[j - 2 ..
// j + 1] for the first half of the phases and x[j - 1 .. j + 2] for the
// second.  Sums are exact (64-bit for deep samples).
template <typename T, int L, bool Up>
void hfilter_c(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto* b = static_cast<const qlx_hchroma_params_t*>(ctx);
    using Acc = std::conditional_t<sizeof(T) == 1, int32_t, int64_t>;
    const uint8_t* x = src[0];
    uint8_t* d = dst[0];
    if constexpr (!Up) {
        const Acc c0 = b->coefficients[0], c1 = b->coefficients[1], c2 = b->coefficients[2], c3 = b->coefficients[3];
        // The 2:1 window is centred on its pair and starts one sample before it, so output 0 reads
        // x[-1]; the 4:1 window covers exactly its own group.
        const int32_t first = L == 2 ? -1 : 0;
        for (int32_t i = 0; i < n / L; ++i) {
            const int32_t p = L * i + first;
            const Acc sum = Acc(b->rounding) + c0 * Acc(load_sample<T>(x, p)) + c1 * Acc(load_sample<T>(x, p + 1)) +
                            c2 * Acc(load_sample<T>(x, p + 2)) + c3 * Acc(load_sample<T>(x, p + 3));
            store_sample<T>(d, i, clamp_out<T>(sum, b));
        }
    } else {
        for (int32_t j = 0; j < n; ++j)
            for (int32_t ph = 0; ph < L; ++ph) {
                const int16_t* c = b->coefficients + 4 * ph;
                // The window moves one sample right for the later half of the phases, which lie
                // nearer the next input. For L = 4 and j = 5, phases 0 and 1 read x[3 .. 6],
                // phases 2 and 3 read x[4 .. 7].
                const int32_t p = j - 2 + (ph >= L / 2 ? 1 : 0);
                Acc sum = b->rounding;
                for (int32_t t = 0; t < 4; ++t) sum += Acc(c[t]) * Acc(load_sample<T>(x, p + t));
                store_sample<T>(d, L * j + ph, clamp_out<T>(sum, b));
            }
    }
}

// Splits a row into head, tail and middle so that only the two ends need copying. With n = 9, g =
// 2 and group = 2, whole is 8: the head covers samples 0..1, the tail 6..7, the middle 2..5, and
// x[8] is context for the tail. The granule g must be a multiple of group, or the parts would not
// start on output boundaries.
template <typename T>
void run_padded(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* block, int32_t reach,
                int32_t s1, int32_t s2, qlx_hchroma_filter_fn main, qlx_hchroma_filter_fn short_row,
                const void* short_block, int32_t g, int32_t group) {
    if (n <= 0) return;
    // Raises g to the next multiple that is at least reach, so g = 1 with reach 2 becomes 2. The
    // middle then starts at least reach samples into the row and can read its left context in
    // place.
    if (g < reach) g = (reach + g - 1) / g * g;
    constexpr int32_t kPad = 16;
    // Holds a short row of up to 2 * 64 samples between two pads of 16, so the raised g may be at
    // most 64 and reach at most 16.
    T buf[kPad + 2 * 64 + 8 + kPad + 8];
    const uint8_t* x = src[0];
    const T first = load_sample<T>(x, 0);
    const T last = load_sample<T>(x, n - 1);
    uint8_t* const row = reinterpret_cast<uint8_t*>(buf + kPad);
    // The index `from` counts from the start of buf, not from row, hence the kPad terms in the
    // calls.
    auto fill = [&](int32_t from, int32_t count, T v) {
        for (int32_t i = 0; i < count; ++i) buf[from + i] = v;
    };
    // Adapts single row pointers to the pointer-array signature of the filters; entries 1 to 7 are
    // null.
    auto call = [](qlx_hchroma_filter_fn f, uint8_t* d, const uint8_t* s, int32_t count, const void* b) {
        uint8_t* dp[8] = {d};
        const uint8_t* sp[8] = {s};
        f(dp, sp, count, b);
    };
    // A row this short cannot be cut into a separate head and tail, so all of it goes through the
    // buffer and the short-row filter with that filter's own block.
    if (n <= 2 * g) {
        fill(0, kPad, first);
        std::memcpy(row, x, sizeof(T) * size_t(n));
        fill(kPad + n, kPad, last);
        call(short_row, dst[0], row, n, short_block);
        return;
    }
    // Outputs exist for whole groups only; the samples past them are right
    // context of the last output.
    const int32_t whole = n - n % group;
    // Converts an input position to an output byte address. For 1:4 upsampling of 16-bit samples
    // s1 is 3, so position 5 maps to byte 40: 5 * 4 outputs of 2 bytes.
    auto out_at = [&](int32_t pos) { return dst[0] + ((ptrdiff_t(pos) << s1) >> s2); };
    // Head: x[0 .. g + reach - 1] after copies of x[0].
    fill(0, kPad, first);
    // This copy stays inside the row, because n > 2 * g and g >= reach.
    std::memcpy(row, x, sizeof(T) * size_t(g + reach));
    fill(kPad + g + reach, kPad, load_sample<T>(x, g + reach - 1));
    call(main, dst[0], row, g, block);
    // Tail: the last g samples of the whole groups, x[whole - g] at the same
    // buffer position, with `reach` samples before them and everything after
    // them to the row's end, then copies of x[n - 1].
    const int32_t tail = whole - g;
    // Counts g plus the samples left over after the last whole group.
    const int32_t after = n - tail;
    // Real samples replace the end of the left pad here, so the tail's first outputs see true
    // neighbours and not edge copies.
    std::memcpy(row - sizeof(T) * size_t(reach), x + sizeof(T) * size_t(tail - reach),
                sizeof(T) * size_t(reach + after));
    fill(kPad + after, kPad, last);
    call(main, out_at(tail), row, g, block);
    // Middle, in place.
    if (whole - 2 * g > 0) call(main, out_at(g), x + sizeof(T) * size_t(g), whole - 2 * g, block);
}

}  // namespace

void qlx_run_padded_row_8(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* block, int32_t reach,
                          int32_t s1, int32_t s2, qlx_hchroma_filter_fn main, qlx_hchroma_filter_fn short_row,
                          const void* short_block, int32_t g, int32_t group) {
    run_padded<uint8_t>(dst, src, n, block, reach, s1, s2, main, short_row, short_block, g, group);
}

void qlx_run_padded_row_16(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* block,
                           int32_t reach, int32_t s1, int32_t s2, qlx_hchroma_filter_fn main,
                           qlx_hchroma_filter_fn short_row, const void* short_block, int32_t g, int32_t group) {
    run_padded<uint16_t>(dst, src, n, block, reach, s1, s2, main, short_row, short_block, g, group);
}

// Gives each template instance a plain function with the name and signature declared in the
// header.
#define QLX_HFILTER_C(name, T, L, up)                                                  \
    void name(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) { \
        hfilter_c<T, L, up>(d, s, n, c);                                               \
    }
QLX_HFILTER_C(qlx_hchroma_filter_down2_8bit_c, uint8_t, 2, false)
QLX_HFILTER_C(qlx_hchroma_filter_down2_16bit_c, uint16_t, 2, false)
QLX_HFILTER_C(qlx_hchroma_filter_down4_8bit_c, uint8_t, 4, false)
QLX_HFILTER_C(qlx_hchroma_filter_down4_16bit_c, uint16_t, 4, false)
QLX_HFILTER_C(qlx_hchroma_filter_up2_8bit_c, uint8_t, 2, true)
QLX_HFILTER_C(qlx_hchroma_filter_up2_16bit_c, uint16_t, 2, true)
QLX_HFILTER_C(qlx_hchroma_filter_up4_8bit_c, uint8_t, 4, true)
QLX_HFILTER_C(qlx_hchroma_filter_up4_16bit_c, uint16_t, 4, true)
#undef QLX_HFILTER_C

// Portable wrappers: reach, output scaling, filter and granule of each family.
#define QLX_HCHROMA_C(name, driver, reach, s1, s2, filter, g, group)                        \
    void name(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {      \
        driver(d, s, n, c, reach, s1, s2, filter, filter, c, g, group);                    \
    }
QLX_HCHROMA_C(qlx_hchroma_down2_8bit_c, qlx_run_padded_row_8, 2, 0, 1, qlx_hchroma_filter_down2_8bit_c, 2, 2)
QLX_HCHROMA_C(qlx_hchroma_down2_16bit_c, qlx_run_padded_row_16, 1, 0, 0, qlx_hchroma_filter_down2_16bit_c, 2, 2)
QLX_HCHROMA_C(qlx_hchroma_down4_8bit_c, qlx_run_padded_row_8, 4, 0, 2, qlx_hchroma_filter_down4_8bit_c, 4, 4)
QLX_HCHROMA_C(qlx_hchroma_down4_16bit_c, qlx_run_padded_row_16, 4, 0, 1, qlx_hchroma_filter_down4_16bit_c, 4, 4)
QLX_HCHROMA_C(qlx_hchroma_up2_8bit_c, qlx_run_padded_row_8, 2, 1, 0, qlx_hchroma_filter_up2_8bit_c, 1, 1)
QLX_HCHROMA_C(qlx_hchroma_up2_16bit_c, qlx_run_padded_row_16, 2, 2, 0, qlx_hchroma_filter_up2_16bit_c, 1, 1)
QLX_HCHROMA_C(qlx_hchroma_up4_8bit_c, qlx_run_padded_row_8, 2, 2, 0, qlx_hchroma_filter_up4_8bit_c, 1, 1)
QLX_HCHROMA_C(qlx_hchroma_up4_16bit_c, qlx_run_padded_row_16, 2, 3, 0, qlx_hchroma_filter_up4_16bit_c, 1, 1)
#undef QLX_HCHROMA_C

void qlx_pack_hchroma_simd(const qlx_hchroma_params_t* p, qlx_hchroma_simd_t* s, const qlx_chroma_filter_req_t* req,
                           int32_t upsampling) {
    std::memset(s, 0, sizeof *s);
    // Keeps the modulo below defined when the ratio is not positive.
    const int32_t l = p->ratio > 0 ? p->ratio : 1;
    // For ratio 2, lane 5 belongs to phase 5 % 2 = 1, so its tap 3 is coefficients[4 * 1 + 3].
    // Both ratios divide 16, so the phase pattern fills the lanes in whole cycles.
    for (int t = 0; t < 4; ++t)
        for (int k = 0; k < 16; ++k) s->taps[t][k] = upsampling ? p->coefficients[4 * (k % l) + t] : p->coefficients[t];
    for (int k = 0; k < 16; ++k) s->rounding[k] = p->rounding;
    s->shift = p->shift;
    // The limits are stored in the sample width the filter compares: 32 equal bytes up to 8 bits,
    // 16 equal words above.
    if (req->depth <= 8) {
        std::memset(s->max, uint8_t(p->max), 32);
        std::memset(s->min, uint8_t(p->min), 32);
    } else {
        for (int k = 0; k < 16; ++k) {
            store_sample<uint16_t>(s->max, k, uint16_t(p->max));
            store_sample<uint16_t>(s->min, k, uint16_t(p->min));
        }
    }
    // Borrowed pointer: the portable block belongs to the scalar job and must live as long as this
    // one.
    s->portable = p;
}

// Rejects unsupported ratios before touching the stage. Each block is attached to its job as soon
// as it is allocated, so if the second allocation fails the first is still reachable through the
// stage.
int32_t qlx_build_hchroma_stage(qlx_stage_t* st, qlx_allocate_fn allocate, void* user_data,
                                qlx_chroma_filter_req_t* req) {
    if (req->in_factor <= 0 || req->out_factor <= 0) return QLX_STATUS_NOT_SUPPORTED;
    const float e = float(req->in_factor) / float(req->out_factor);
    // Makes the ratio at least 1 in either direction: factors 4 to 1 give 4, and factors 1 to 2
    // give 1 / 0.5 = 2. Equal factors give 1 and are refused.
    const int32_t ratio = e > 1.0f ? int32_t(e) : int32_t(1.0f / e);
    if (ratio != 2 && ratio != 4) return QLX_STATUS_NOT_SUPPORTED;
    // A larger input factor means the input is the more subsampled side, so samples must be added.
    const int32_t up = req->in_factor > req->out_factor ? 1 : 0;
    if (!req->user_phases) qlx_default_chroma_phases(&req->phase_a, &req->phase_b, up, ratio, 4);
    if (!req->filter) req->filter = qlx_filter_catmull_rom;
    if (int32_t s = qlx_stage_init(st, allocate, user_data, qlx_run_rows_arrays, qlx_step_output_rows_1,
                                   qlx_step_input_rows_1, 1, 1, 1, 1, 1, 1, 1))
        return s;
    st->filter_taps = 4;
    st->deinterlace_method = 0;

    auto* p =
        static_cast<qlx_hchroma_params_t*>(qlx_aligned_alloc(allocate, user_data, sizeof(qlx_hchroma_params_t), 32));
    if (!p) return QLX_STATUS_OUT_OF_MEMORY;
    std::memset(p, 0, sizeof *p);
    st->scalar_job.ctx = p;
    st->scalar_job.ctx_size = int32_t(sizeof *p);
    p->min = clamp_to_depth(req->min, req->depth);
    p->max = clamp_to_depth(req->max, req->depth);
    // An inverted range collapses to the single code min, keeping the clamp limits ordered.
    if (p->max < p->min) p->max = p->min;
    p->taps = 4;
    p->ratio = ratio;
    qlx_design_chroma_taps(p->coefficients, &p->shift, ratio, 4, req->phase_a, req->phase_b, up, req->filter,
                           req->depth > 8 ? 1 : 0);
    // Half of the divisor 2^shift, for example 8192 for shift 14. A shift of 0 needs no rounding,
    // and the test avoids shifting by -1. The value fits 16 bits for shifts up to 15.
    p->rounding = int16_t(p->shift > 0 ? 1 << (p->shift - 1) : 0);

    auto* s =
        static_cast<qlx_hchroma_simd_t*>(qlx_aligned_alloc(allocate, user_data, sizeof(qlx_hchroma_simd_t), 32));
    if (!s) return QLX_STATUS_OUT_OF_MEMORY;
    st->simd_job.ctx = s;
    st->simd_job.ctx_size = int32_t(sizeof *s);
    // Must follow the tap design and the rounding, since it copies the finished values.
    qlx_pack_hchroma_simd(p, s, req, up);
    return QLX_STATUS_OK;
}

void qlx_register_hchroma_kernels(qlx_kernel_entry_t* table) {
    // Every SIMD kernel takes one pixel per step; AVX2 has the deep
    // upsamplers only.
    const struct {
        // Each row pairs a stage entry with its kernel set; the loop below writes the pairs into
        // the caller's table.
        qlx_stage_entry_e entry;
        qlx_tier_kernels k;
    } uses[] = {
        {QLX_STAGE_ENTRY_HCHROMA_DOWN2_8BIT, QLX_SSE_KERNELS(qlx_hchroma_down2_8bit, 1)},
        {QLX_STAGE_ENTRY_HCHROMA_DOWN2_16BIT, QLX_SSE_KERNELS(qlx_hchroma_down2_16bit, 1)},
        {QLX_STAGE_ENTRY_HCHROMA_DOWN4_8BIT, QLX_SSE_KERNELS(qlx_hchroma_down4_8bit, 1)},
        {QLX_STAGE_ENTRY_HCHROMA_DOWN4_16BIT, QLX_SSE_KERNELS(qlx_hchroma_down4_16bit, 1)},
        {QLX_STAGE_ENTRY_HCHROMA_UP2_8BIT, QLX_SSE_KERNELS(qlx_hchroma_up2_8bit, 1)},
        {QLX_STAGE_ENTRY_HCHROMA_UP2_16BIT, QLX_TIERED_KERNELS(qlx_hchroma_up2_16bit, 1, 1)},
        {QLX_STAGE_ENTRY_HCHROMA_UP4_8BIT, QLX_SSE_KERNELS(qlx_hchroma_up4_8bit, 1)},
        {QLX_STAGE_ENTRY_HCHROMA_UP4_16BIT, QLX_TIERED_KERNELS(qlx_hchroma_up4_16bit, 1, 1)},
    };
    for (const auto& u : uses) qlx_put_direct(qlx_stage_entry(table, u.entry), u.k);
}

}  // namespace qlx
