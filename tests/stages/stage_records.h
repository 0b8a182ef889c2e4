// Stage records built by the real builders for kernel-level tests of the
// chroma, deinterlacing and range stages: the blocks a stage hands its
// portable and SIMD kernels, alive as long as the object.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/kernel_table/kernel_table.h"
#include "core/kernel_table/stage_entries.h"
#include "core/planning/stage.h"
#include "stages/chroma_request.h"
#include "stages/hchroma.h"
#include "stages/range.h"
#include "stages/vchroma.h"
#include "stages/weights.h"

namespace qlx_stage_test {

using namespace qlx;

// Stage entry `aux` of a kernel table filled once by the library's
// registration.
inline const qlx_kernel_entry_t& stage_entry(int aux) {
    static qlx_kernel_entry_t* table = [] {
        auto* t = new qlx_kernel_entry_t[QLX_KERNEL_TABLE_SIZE]();
        qlx_register_kernels(t);
        return t;
    }();
    return *qlx_stage_entry(table, qlx_stage_entry_e(aux));
}

inline void* test_alloc(void*, uint64_t size, int32_t) { return std::malloc(size_t(size)); }
inline void test_free(void*, void* p) { std::free(p); }

// A stage record built without links: its blocks and settings.
struct BuiltStage {
    qlx_stage_t st{};
    int32_t status = -1;
    BuiltStage() = default;
    BuiltStage(const BuiltStage&) = delete;
    BuiltStage& operator=(const BuiltStage&) = delete;
    ~BuiltStage() { qlx_stage_release(&st, &test_free, nullptr); }
    const void* portable() const { return st.scalar_job.ctx; }
    const void* simd() const { return st.simd_job.ctx; }
};

inline qlx_chroma_filter_req_t chroma_request(int32_t in_factor, int32_t out_factor, int32_t depth,
                                              qlx_weight_fn filter = qlx_filter_catmull_rom) {
    qlx_chroma_filter_req_t r{};
    r.in_factor = in_factor;
    r.out_factor = out_factor;
    r.taps = 4;
    r.phase_a = r.phase_b = 0.5f;
    r.filter = filter;
    r.depth = depth;
    r.min = 0;
    r.max = depth <= 8 ? 255 : (1 << depth) - 1;
    return r;
}

inline std::unique_ptr<BuiltStage> build_vertical(qlx_chroma_filter_req_t req) {
    auto b = std::make_unique<BuiltStage>();
    b->st.type = req.in_factor < req.out_factor ? STAGE_VCHROMA_DOWN : STAGE_VCHROMA_UP;
    b->status = qlx_build_vchroma_stage(&b->st, &test_alloc, nullptr, &req);
    return b;
}

inline std::unique_ptr<BuiltStage> build_horizontal(qlx_chroma_filter_req_t req) {
    auto b = std::make_unique<BuiltStage>();
    b->st.type = req.in_factor < req.out_factor ? STAGE_HCHROMA_DOWN : STAGE_HCHROMA_UP;
    b->status = qlx_build_hchroma_stage(&b->st, &test_alloc, nullptr, &req);
    return b;
}

inline std::unique_ptr<BuiltStage> build_range(const qlx_range_req_t& req) {
    auto b = std::make_unique<BuiltStage>();
    b->st.type = STAGE_DEPTH_DOWN;
    b->status = qlx_build_range_stage(&b->st, &test_alloc, nullptr, &req);
    return b;
}

// A range request between two levels.
inline qlx_range_req_t range_request(int32_t in_depth, int32_t in_black, int32_t in_white, int32_t out_depth,
                                     int32_t out_black, int32_t out_white, int32_t clip_min, int32_t clip_max,
                                     bool use_float, bool chroma = false) {
    qlx_range_req_t r{};
    r.in_black = in_black;
    r.in_white = in_white;
    r.in_depth = in_depth;
    r.out_black = out_black;
    r.out_white = out_white;
    r.clip_min = clip_min;
    r.clip_max = clip_max;
    r.out_depth = out_depth;
    r.use_float = use_float ? 1 : 0;
    r.chroma = chroma ? 1 : 0;
    return r;
}

}  // namespace qlx_stage_test
