// Scaler records built from a request the way the scaling stage builders
// build them (design, context, SIMD block, position tables, vertical
// records, window and cycle), in memory owned by the object.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "stages/scale_params.h"

namespace qlx_scale_test {

using namespace qlx;

// Turns one scaling request into the tables and records that scaling works from, and keeps their
// storage alive. make_scaler runs the fill calls in dependency order: ratio, filter design,
// context, block, position tables, vertical records, then window and cycle. The context and block
// are handed pointers into the vectors beside them, so those vectors must not be resized
// afterwards, and a copied Scaler would leave its block pointing at the source's tables.
struct Scaler {
    qlx_scale_req_t req{};
    qlx_scale_ratio_t ratio{};
    int32_t shift = 0;
    std::vector<int32_t> starts;
    std::vector<int16_t> coefficients;
    std::vector<uint8_t> edge;
    qlx_scaler_ctx_t ctx{};
    alignas(32) qlx_hscale_block_t block{};
    std::vector<int16_t> coef_by_position, coef_interleaved;
    std::vector<int64_t> offset_by_position, index_by_position;
    std::vector<qlx_vscale_params_t> vparams;
    std::vector<qlx_vscale_simd_t> vsimd;
    qlx_vscale_window_t window{};
    std::vector<qlx_cycle_entry_t> cycle;

    int32_t P() const { return ratio.out_cycle; }
    int32_t I() const { return ratio.in_cycle; }
};

inline qlx_scale_req_t scale_request(int32_t in, int32_t out, int32_t depth, int32_t min = 0, int32_t max = -1,
                                     int32_t interlaced = 0) {
    // A negative max selects full range: depth 8 gives 255, depth 10 gives (1 << 10) - 1 = 1023.
    return {in, out, 8, depth, min, max < 0 ? (depth <= 8 ? 255 : (1 << depth) - 1) : max, interlaced};
}

// Null when the request is refused.
inline std::unique_ptr<Scaler> make_scaler(const qlx_scale_req_t& req) {
    auto s = std::make_unique<Scaler>();
    s->req = req;
    if (qlx_scale_ratio(&req, &s->ratio) != 0) return nullptr;
    const int32_t P = s->ratio.out_cycle;
    s->starts.resize(size_t(P));
    s->coefficients.resize(size_t(P) * 8);
    // The float weights are scratch for the design call; no later step takes them, so they are not
    // kept.
    std::vector<float> weights(size_t(P) * 8);
    s->shift = qlx_scale_design(&s->ratio, s->starts.data(), s->coefficients.data(), weights.data());
    s->edge.resize(qlx_hscale_edge_bytes(s->ratio.in_cycle, P));
    qlx_fill_scaler_ctx(&s->ctx, &req, &s->ratio, s->coefficients.data(), s->starts.data(), s->shift,
                        s->edge.data());
    qlx_fill_hscale_block(&s->block, &s->ctx, &s->ratio);
    // The table lengths depend on block.positions, read once the block is filled. The size
    // functions return bytes, hence the divisions, and the four pointers must be set before
    // qlx_fill_hscale_positions runs.
    const int64_t L = s->block.positions;
    s->coef_by_position.resize(qlx_hscale_coef_table_bytes(L) / sizeof(int16_t));
    s->coef_interleaved.resize(qlx_hscale_coef_table_bytes(L) / sizeof(int16_t));
    s->offset_by_position.resize(qlx_hscale_index_table_bytes(L) / sizeof(int64_t));
    s->index_by_position.resize(qlx_hscale_index_table_bytes(L) / sizeof(int64_t));
    s->block.coef_by_position = s->coef_by_position.data();
    s->block.coef_interleaved = s->coef_interleaved.data();
    s->block.offset_by_position = s->offset_by_position.data();
    s->block.index_by_position = s->index_by_position.data();
    qlx_fill_hscale_positions(&s->block, s->ratio.bytes_per_sample);
    s->vparams.resize(size_t(P));
    qlx_fill_vscale_params(s->vparams.data(), &req, &s->ratio, s->coefficients.data(), s->shift);
    s->vsimd.resize(size_t(P));
    qlx_fill_vscale_simd(s->vsimd.data(), s->vparams.data(), P, req.depth);
    qlx_vscale_window(&s->window, s->starts[0], req.interlaced, P);
    // The window supplies cycle_length, so it has to be computed before the cycle can be sized and
    // filled.
    s->cycle.resize(size_t(s->window.cycle_length));
    qlx_vscale_cycle(s->cycle.data(), s->starts.data(), &s->ratio, req.interlaced);
    return s;
}

}  // namespace qlx_scale_test
