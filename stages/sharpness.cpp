#include "stages/sharpness.h"

#include <cstring>

#include "core/planning/row_drivers.h"
#include "kernels/sample_io.h"
#include "stages/effects.h"

namespace qlx {

qlx_sharpen_req_t qlx_sharpen_request(int32_t sharpness, int32_t depth, int32_t plane) {
    const int32_t s = sharpness < -100 ? -100 : (sharpness > 100 ? 100 : sharpness);
    qlx_sharpen_req_t r;
    r.sharpness = int16_t(s > 0 ? 3 * s : s);
    r.depth = uint8_t(depth);
    r.plane = uint8_t(plane);
    return r;
}

void qlx_fill_sharpen_params(const qlx_sharpen_req_t* req, qlx_sharpen_params_t* params,
                             qlx_sharpen_simd_t* simd) {
    const int32_t depth = req->depth < 1 ? 1 : (req->depth > 16 ? 16 : req->depth);
    // g = 0.32 x sharpness + 0.5 in single precision, truncated toward
    // zero: 300 -> 96, 150 -> 48, 3 -> 1, -1 .. -4 -> 0, -100 -> -31.
    const float prod = 0.32f * float(req->sharpness);
    const float g = prod + 0.5f;
    params->gain = int16_t(int32_t(g));
    params->shift = 8;
    params->plane = req->plane;
    params->max = uint16_t((1 << depth) - 1);
    for (int32_t& v : simd->gain) v = params->gain;
    for (int16_t& v : simd->bias) v = int16_t(uint16_t(65536 - (1 << depth)));
    simd->params = params;
}

int32_t qlx_build_sharpness_stage(qlx_stage_t* st, qlx_allocate_fn allocate, void* user_data,
                                  const qlx_sharpen_req_t* req) {
    if (int32_t s = qlx_stage_init(st, allocate, user_data, qlx_run_rows_sharpen, qlx_step_output_rows_1,
                                   qlx_step_window_rows, 1, 4, 1, 1, 1, 1, 1))
        return s;
    auto* params = static_cast<qlx_sharpen_params_t*>(
        qlx_effect_record(&st->scalar_job, allocate, user_data, sizeof(qlx_sharpen_params_t)));
    if (!params) return QLX_STATUS_OUT_OF_MEMORY;
    auto* simd = static_cast<qlx_sharpen_simd_t*>(
        qlx_effect_record(&st->simd_job, allocate, user_data, sizeof(qlx_sharpen_simd_t)));
    if (!simd) return QLX_STATUS_OUT_OF_MEMORY;
    // The rows above and below the output row; the framework repeats the
    // first row above the frame and the last one below it.
    const int32_t offsets[4] = {-1, 0, 1, 2};
    for (int i = 0; i < 4; ++i) st->window_offsets[i] = offsets[i];
    st->out_skip[0] = 0;
    st->may_pad = 1;
    qlx_fill_sharpen_params(req, params, simd);
    return QLX_STATUS_OK;
}

int32_t qlx_plan_sharpness_stage(qlx_stage_t* st, const qlx_stage_build_ctx_t* ctx) {
    const int32_t plane = qlx_first_luma_plane(ctx->in_desc);
    const qlx_config_s* cfg = ctx->input ? ctx->input->config : nullptr;
    const qlx_sharpen_req_t req = qlx_sharpen_request(cfg ? cfg->sharpness : 0, ctx->in_desc->depth[plane], plane);
    return qlx_build_sharpness_stage(st, ctx->allocate, ctx->user_data, &req);
}

// The arrays driver does exactly this: kernel, output stepper, then the
// window stepper as the input stepper.
void qlx_run_rows_sharpen(qlx_stage_t* st) { qlx_run_rows_arrays(st); }

namespace {

template <typename T>
void sharpen3x3_c(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto* p = static_cast<const qlx_sharpen_params_t*>(ctx);
    const int32_t g = p->gain, top = p->max;
    for (int32_t k = 0; k < n; ++k) {
        int32_t s = 0;
        for (int32_t r = 0; r < 3; ++r) {
            for (int32_t i = -1; i <= 1; ++i) s += load_sample<T>(src[r], k + i);
        }
        const int32_t c = load_sample<T>(src[1], k);
        const int32_t d = 9 * c - s;
        const int32_t y = c + ((d * g) >> 8);
        store_sample<T>(dst[0], k, T(y > top ? top : (y < 0 ? 0 : y)));
    }
}

// The row split shared by both sample sizes: padded copies of at most seven
// samples for the edges, the rows themselves for the middle.  `mid` and
// `edge` are called as (destination rows, source rows, count).
template <typename T, class Mid, class Edge>
inline void split_sharpen_row(uint8_t* const* dst, const uint8_t* const* src, int32_t n, Mid mid, Edge edge) {
    if (n <= 0) return;
    constexpr int32_t kRows = 4, kPad = 8;
    T pad[kRows][kPad];
    const uint8_t* prow[kRows];
    uint8_t* out[1];
    // Pads samples [first, first + len) of every window row with `before`
    // and `after` copies of the row's own edge samples.
    auto fill = [&](int32_t first, int32_t len, bool left_edge, bool right_edge) {
        for (int32_t r = 0; r < kRows; ++r) {
            int32_t j = 0;
            if (src[r] == nullptr) {
                prow[r] = nullptr;
                continue;
            }
            if (left_edge) pad[r][j++] = load_sample<T>(src[r], 0);
            for (int32_t i = 0; i < len; ++i) pad[r][j++] = load_sample<T>(src[r], first + i);
            if (right_edge) pad[r][j++] = load_sample<T>(src[r], n - 1);
            prow[r] = reinterpret_cast<const uint8_t*>(&pad[r][1]);
        }
    };
    if (n < 6) {
        fill(0, n, true, true);
        edge(dst, prow, n);
        return;
    }
    // Outputs 1 .. m on the rows themselves, first: the edges then read
    // samples the middle has brought in.
    const int32_t m = (n - 2) & ~3;
    if (m > 0) {
        const uint8_t* mrow[kRows];
        for (int32_t r = 0; r < kRows; ++r) mrow[r] = src[r] ? src[r] + sizeof(T) : nullptr;
        out[0] = dst[0] + sizeof(T);
        mid(out, mrow, m);
    }
    // Output 0: the first sample is its own left neighbour.
    fill(0, 2, true, false);
    edge(dst, prow, 1);
    // Outputs m + 1 .. n - 1: the last sample is its own right neighbour.
    // Padded rows hold samples m .. n - 1 and the last sample again.
    fill(m, n - m, false, true);
    out[0] = dst[0] + ptrdiff_t(m + 1) * ptrdiff_t(sizeof(T));
    edge(out, prow, n - m - 1);
}

// The portable inner kernel of a sample size, in line.
template <typename T>
struct portable_inner {
    const void* ctx;
    void operator()(uint8_t* const* d, const uint8_t* const* s, int32_t count) const {
        sharpen3x3_c<T>(d, s, count, ctx);
    }
};

// The split over kernels given by address; the portable inner kernel, the
// usual edge kernel, runs in line on the few edge samples.
template <typename T>
void run_sharpen_row(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* mid_ctx,
                     const void* edge_ctx, qlx_kernel_arrays_t* mid, qlx_kernel_arrays_t* edge) {
    qlx_kernel_arrays_t* const portable = sizeof(T) == 1 ? &qlx_sharpen3x3_8bit_c : &qlx_sharpen3x3_16bit_c;
    split_sharpen_row<T>(
        dst, src, n, [&](uint8_t* const* d, const uint8_t* const* s, int32_t c) { mid(d, s, c, mid_ctx); },
        [&](uint8_t* const* d, const uint8_t* const* s, int32_t c) {
            if (edge == portable)
                portable_inner<T>{edge_ctx}(d, s, c);
            else
                edge(d, s, c, edge_ctx);
        });
}

}  // namespace

void qlx_sharpen3x3_8bit_c(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    sharpen3x3_c<uint8_t>(dst, src, n, ctx);
}
void qlx_sharpen3x3_16bit_c(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    sharpen3x3_c<uint16_t>(dst, src, n, ctx);
}

void qlx_run_sharpen_row_8(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* mid_ctx,
                           const void* edge_ctx, qlx_kernel_arrays_t* mid, qlx_kernel_arrays_t* edge) {
    run_sharpen_row<uint8_t>(dst, src, n, mid_ctx, edge_ctx, mid, edge);
}
void qlx_run_sharpen_row_16(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* mid_ctx,
                            const void* edge_ctx, qlx_kernel_arrays_t* mid, qlx_kernel_arrays_t* edge) {
    run_sharpen_row<uint16_t>(dst, src, n, mid_ctx, edge_ctx, mid, edge);
}

// The portable wrappers run both parts through the portable inner kernel,
// in line.
void qlx_sharpen_8bit_c(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    split_sharpen_row<uint8_t>(dst, src, n, portable_inner<uint8_t>{ctx}, portable_inner<uint8_t>{ctx});
}
void qlx_sharpen_16bit_c(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    split_sharpen_row<uint16_t>(dst, src, n, portable_inner<uint16_t>{ctx}, portable_inner<uint16_t>{ctx});
}

}  // namespace qlx
