// Test-only stage builders and kernels in private tables: a row stage of any
// plane counts (colour-type), a 4-row vertical window, a one-row "add one"
// stage, and the kernels they call.  The window and the add-one stage take
// the types of a vertical chroma and a brightness stage; their kernels sit in
// private stage entries chosen by the builders' entry hooks.
#pragma once

#include <algorithm>
#include <memory>

#include "core/kernel_table/kernel_families.h"
#include "core/planning/row_drivers.h"
#include "tests/core/planning/plan_harness.h"

namespace qlx_plan_test {

// Window weights of the test filter and its offsets.
constexpr int32_t kWindowOffsets[4] = {-1, 0, 1, 2};
constexpr uint32_t kWindowWeights[4] = {1, 3, 5, 7};

inline uint8_t window_value(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return uint8_t(a * kWindowWeights[0] + b * kWindowWeights[1] + c * kWindowWeights[2] + d * kWindowWeights[3]);
}

// Kernels (8-bit samples, one byte per pixel).  Distinct SIMD twins let
// tests see which member ran; they compute the same bytes.
template <int Id>
void window_kernel(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void*) {
    for (int32_t x = 0; x < n; ++x) dst[0][x] = window_value(src[0][x], src[1][x], src[2][x], src[3][x]);
}
template <int Id>
void add_one_kernel(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void*) {
    for (int32_t x = 0; x < n; ++x) dst[0][x] = uint8_t(src[0][x] + 1 + Id * 0);
}
// One plane in, plane 0 out unchanged and plane 1 out as x ^ 0x5A (and plane
// 2, when present, as x ^ 0x33).
template <int Id>
void fork_kernel(uint8_t* d0, uint8_t* d1, uint8_t* d2, const uint8_t* s0, int32_t n, const void*) {
    for (int32_t x = 0; x < n; ++x) {
        d0[x] = s0[x];
        d1[x] = uint8_t(s0[x] ^ 0x5A);
        if (d2) d2[x] = uint8_t(s0[x] ^ 0x33);
    }
}

// A private kernel table and builder table holding nothing but the plain
// copy, whatever the process-wide tables hold by now.
struct PrivateTables {
    std::unique_ptr<qlx_kernel_entry_t[]> kernels{new qlx_kernel_entry_t[QLX_KERNEL_TABLE_SIZE]()};
    qlx_stage_builder_table_t builders{};

    PrivateTables() {
        qlx_register_copy_kernels(kernels.get());
        builders.types[STAGE_COPY] = qlx_stage_builders.types[STAGE_COPY];
    }
    qlx_kernel_entry_t* entry(int aux) { return &kernels[QLX_STAGE_ENTRY_BASE + aux]; }
    qlx_kernel_entry_t* grid(int in, int out) { return &kernels[in * QLX_GRID_SIZE + out]; }
};

inline int32_t link_count(qlx_plane_link_t* const links[4]) {
    int32_t n = 0;
    while (n < 4 && links[n]) ++n;
    return n;
}

// A colour-type row stage of the route's plane counts.
inline int32_t build_row_stage(qlx_stage_t* st, const qlx_stage_build_ctx_t* ctx) {
    const int32_t a = link_count(st->inputs), b = link_count(st->outputs);
    return qlx_stage_init(st, ctx->allocate, ctx->user_data, qlx_color_row_driver(a, b),
                          b < 2 ? qlx_step_output_rows_1 : qlx_step_output_rows_n,
                          a < 2 ? qlx_step_input_rows_1 : qlx_step_input_rows_n, 1, 1, b, a, 1, 1, 1);
}

// The 4-row window on one plane, padding at the bottom.
inline int32_t build_window_stage(qlx_stage_t* st, const qlx_stage_build_ctx_t* ctx) {
    const int32_t s = qlx_stage_init(st, ctx->allocate, ctx->user_data, qlx_run_rows_arrays,
                                     qlx_step_output_rows_1, qlx_step_window_rows, 1, 4, 1, 1, 1, 1, 1);
    if (s) return s;
    std::copy(kWindowOffsets, kWindowOffsets + 4, st->window_offsets);
    st->may_pad = 1;
    return 0;
}

inline int32_t build_add_one_stage(qlx_stage_t* st, const qlx_stage_build_ctx_t* ctx) {
    return qlx_stage_init(st, ctx->allocate, ctx->user_data, qlx_run_rows_arrays, qlx_step_output_rows_1,
                          qlx_step_input_rows_1, 1, 1, 1, 1, 1, 1, 1);
}

constexpr int kWindowAux = 14;
constexpr int kAddOneAux = 46;

inline const qlx_kernel_entry_t* window_entry(const qlx_stage_t*, const qlx_stage_build_ctx_t*,
                                              const qlx_kernel_entry_t* t) {
    return &t[QLX_STAGE_ENTRY_BASE + kWindowAux];
}
inline const qlx_kernel_entry_t* add_one_entry(const qlx_stage_t*, const qlx_stage_build_ctx_t*,
                                               const qlx_kernel_entry_t* t) {
    return &t[QLX_STAGE_ENTRY_BASE + kAddOneAux];
}

// Registers the test stages: window as STAGE_VCHROMA_UP, add-one as
// STAGE_BRIGHTNESS, row stages as STAGE_COLOR with the fork kernel in the
// YV24 -> YV24 grid entry.  SIMD twins with steps 16 (SSE) and 32 (AVX2).
inline void register_test_stages(PrivateTables& t) {
    qlx_register_stage_builder(&t.builders, STAGE_VCHROMA_UP, build_window_stage, window_entry);
    qlx_register_stage_builder(&t.builders, STAGE_BRIGHTNESS, build_add_one_stage, add_one_entry);
    qlx_register_stage_builder(&t.builders, STAGE_COLOR, build_row_stage);
    qlx_kernel_entry_t* w = t.entry(kWindowAux);
    w->c_direct = {qlx_as_kernel(&window_kernel<0>), nullptr, 1};
    w->sse_direct = {qlx_as_kernel(&window_kernel<1>), qlx_as_kernel(&window_kernel<2>), 16};
    w->avx2_direct = {qlx_as_kernel(&window_kernel<3>), qlx_as_kernel(&window_kernel<4>), 32};
    qlx_kernel_entry_t* a = t.entry(kAddOneAux);
    a->c_direct = {qlx_as_kernel(&add_one_kernel<0>), nullptr, 1};
    a->sse_direct = {qlx_as_kernel(&add_one_kernel<1>), qlx_as_kernel(&add_one_kernel<2>), 16};
    qlx_kernel_entry_t* f = t.grid(QLX_FORMAT_YV24, QLX_FORMAT_YV24);
    f->c_direct = {qlx_as_kernel(&fork_kernel<0>), nullptr, 1};
    f->sse_direct = {qlx_as_kernel(&fork_kernel<1>), qlx_as_kernel(&fork_kernel<2>), 16};
    f->present = 1;
}

}  // namespace qlx_plan_test
