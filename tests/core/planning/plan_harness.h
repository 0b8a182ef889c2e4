// Test harness for slice plans without a converter handle: a counting
// allocator with failure injection, guarded frames (guard bytes around every
// plane and in every row's padding), and a runner that builds, refreshes and
// runs all slices of a plan.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/kernel_table/kernel_table.h"
#include "core/memory.h"
#include "core/planning/format_desc.h"
#include "core/planning/format_registry.h"
#include "core/planning/route_planner.h"
#include "core/planning/row_ranges.h"
#include "core/planning/slice_plan.h"
#include "qlx.h"

namespace qlx_plan_test {

using namespace qlx;

// Allocation callbacks that count live blocks and can fail the n-th call.
struct CountingAllocator {
    long live = 0;
    long calls = 0;
    long fail_at = -1;  // 0-based index of the call that fails

    static void* alloc(void* user, uint64_t size, int32_t) {
        auto* a = static_cast<CountingAllocator*>(user);
        if (a->fail_at >= 0 && a->calls++ == a->fail_at) return nullptr;
        if (a->fail_at < 0) ++a->calls;
        void* p = std::malloc(size_t(size));
        if (p) ++a->live;
        return p;
    }
    static void free(void* user, void* p) {
        if (!p) return;
        --static_cast<CountingAllocator*>(user)->live;
        std::free(p);
    }
};

constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardBytes = 256;

// One plane in a block with guard bytes before and after; rows are
// `row_bytes` long and `pitch` apart (negative: row 0 is the last row in
// memory).  Everything outside the rows' bytes holds kGuard.
struct GuardedPlane {
    std::vector<uint8_t> block;
    int32_t pitch = 0;
    int32_t rows = 0;
    int64_t row_bytes = 0;
    uint8_t* row0 = nullptr;

    void make(int32_t rows_, int64_t row_bytes_, int32_t abs_pitch, bool negative) {
        rows = rows_;
        row_bytes = row_bytes_;
        pitch = negative ? -abs_pitch : abs_pitch;
        block.assign(kGuardBytes * 2 + size_t(abs_pitch) * size_t(rows), kGuard);
        uint8_t* first = block.data() + kGuardBytes;
        row0 = negative ? first + size_t(abs_pitch) * size_t(rows - 1) : first;
    }
    uint8_t* row(int32_t r) { return row0 + ptrdiff_t(r) * pitch; }
    const uint8_t* row(int32_t r) const { return row0 + ptrdiff_t(r) * pitch; }
    bool is_row_byte(size_t off) const {
        if (off < kGuardBytes) return false;
        const size_t rel = off - kGuardBytes;
        const size_t ap = size_t(pitch < 0 ? -pitch : pitch);
        if (rel >= ap * size_t(rows)) return false;
        return int64_t(rel % ap) < row_bytes;
    }
    // Bytes outside the rows that lost the guard value.
    long damaged() const {
        long n = 0;
        for (size_t i = 0; i < block.size(); ++i)
            if (!is_row_byte(i) && block[i] != kGuard) ++n;
        return n;
    }
};

// A frame of one format with guarded planes, its description filled as the
// conversion driver fills it.
struct TestFrame {
    qlx_frame_s frame{};
    qlx_format_desc_t desc{};
    GuardedPlane planes[4];

    // extra: bytes of padding per row beyond the row (pitch = row + extra).
    bool make(int32_t code, uint32_t w, uint32_t h, bool negative, int32_t extra = 24, int32_t range = FULL) {
        std::memset(&frame, 0, sizeof frame);
        if (qlx_describe_format(&desc, code, range) != 0) return false;
        for (int i = 0; i < 4; ++i) {
            desc.widths[i] = int32_t(w);
            desc.heights[i] = int32_t(h);
        }
        frame.format = code;
        frame.width = w;
        frame.height = h;
        frame.colorimetry.signal_range = range;
        frame.colorimetry.color_primaries = 1;
        frame.colorimetry.transfer_characteristics = 1;
        frame.colorimetry.matrix_coefficients = 1;
        for (int p = 0; p < desc.plane_count; ++p) {
            const int32_t vf = desc.factors[p][0] ? desc.factors[p][0] : 1;
            const int32_t hf = desc.factors[p][1] ? desc.factors[p][1] : 1;
            const int32_t rows = int32_t((h + vf - 1) / vf);
            const int64_t bytes = qlx_plane_row_bytes(&desc, p, int64_t(w) / hf);
            planes[p].make(rows, bytes, int32_t(bytes) + extra, negative);
            frame.planes[p] = planes[p].row0;
            frame.pitches[p] = planes[p].pitch;
        }
        return true;
    }
    void fill_random(uint32_t seed) {
        std::mt19937 rng(seed);
        for (int p = 0; p < desc.plane_count; ++p)
            for (int32_t r = 0; r < planes[p].rows; ++r)
                for (int64_t x = 0; x < planes[p].row_bytes; ++x) planes[p].row(r)[x] = uint8_t(rng());
    }
    long damaged() const {
        long n = 0;
        for (int p = 0; p < desc.plane_count; ++p) n += planes[p].damaged();
        return n;
    }
};

// True when plane p of both frames holds the same row bytes.
inline bool same_plane(const TestFrame& a, const TestFrame& b, int p) {
    const GuardedPlane& x = a.planes[p];
    const GuardedPlane& y = b.planes[p];
    if (x.rows != y.rows || x.row_bytes != y.row_bytes) return false;
    for (int32_t r = 0; r < x.rows; ++r)
        if (std::memcmp(x.row(r), y.row(r), size_t(x.row_bytes)) != 0) return false;
    return true;
}

// A zeroed, 32-byte aligned array of slice plans.
struct PlanArray {
    qlx_slice_plan_t* plans = nullptr;
    int32_t count = 0;
    explicit PlanArray(int32_t n) : count(n) {
        plans = static_cast<qlx_slice_plan_t*>(std::aligned_alloc(32, sizeof(qlx_slice_plan_t) * size_t(n)));
        std::memset(static_cast<void*>(plans), 0, sizeof(qlx_slice_plan_t) * size_t(n));
    }
    ~PlanArray() {
        qlx_release_plans(plans, count);
        std::free(plans);
    }
    PlanArray(const PlanArray&) = delete;
    PlanArray& operator=(const PlanArray&) = delete;
};

// A request between two test frames along a route (no route stage: an
// identity copy).
struct Request {
    qlx_route_t route{};
    stage_type_e stages[QLX_MAX_STAGES];
    CountingAllocator alloc;
    qlx_plan_input_t input{};

    Request() {
        for (auto& s : stages) s = STAGE_END;
        for (auto& row : route.map_in)
            for (auto& v : row) v = -1;
        for (auto& row : route.map_out)
            for (auto& v : row) v = -1;
    }
    void set(const TestFrame& src, const TestFrame& dst, uint32_t flags, const qlx_kernel_entry_t* table,
             const qlx_stage_builder_table_t* builders = nullptr) {
        input.route = &route;
        input.stages = stages;
        input.source = &src.frame;
        input.target = &dst.frame;
        input.source_desc = &src.desc;
        input.target_desc = &dst.desc;
        input.config_flags = flags;
        input.allocate = &CountingAllocator::alloc;
        input.deallocate = &CountingAllocator::free;
        input.user_data = &alloc;
        input.kernel_table = table;
        input.builders = builders;
        if (input.stage_count == 0) route.descs[0] = src.desc;
    }
    // Routes the request with the route planner, then sets it up as above.
    int32_t plan(const TestFrame& src, const TestFrame& dst, uint32_t flags, const qlx_kernel_entry_t* table) {
        qlx_config_s cfg{};
        cfg.flags = flags;
        qlx_plan_request_t req{};
        req.source = &src.frame;
        req.target = &dst.frame;
        req.source_width = src.frame.width;
        req.source_height = src.frame.height;
        req.target_width = dst.frame.width;
        req.target_height = dst.frame.height;
        req.source_desc = &src.desc;
        req.target_desc = &dst.desc;
        req.config = &cfg;
        req.table = table;
        req.stages = stages;
        req.route = &route;
        req.stage_count = &input.stage_count;
        const int32_t status = qlx_plan_stages(req);
        set(src, dst, flags, table);
        return status;
    }
    // Appends a stage with its maps and output description.
    void add(stage_type_e type, std::initializer_list<int32_t> in, std::initializer_list<int32_t> out,
             const qlx_format_desc_t& out_desc) {
        const int32_t k = input.stage_count++;
        stages[k] = type;
        int i = 0;
        for (int32_t v : in) route.map_in[k][i++] = v;
        i = 0;
        for (int32_t v : out) route.map_out[k][i++] = v;
        route.descs[k + 1] = out_desc;
    }
};

// Per call: plane addresses and refresh for every slice, then the slices in
// the given order (default: last to first, as a pool might finish them).
inline int32_t run_all(PlanArray& pa, const TestFrame& src, const TestFrame& dst, bool reverse = true) {
    for (int32_t s = 0; s < pa.count; ++s) {
        if (int32_t st = qlx_slice_plan_set_frames(&pa.plans[s], &src.frame, &dst.frame)) return st;
        qlx_refresh_slice_plan(&pa.plans[s]);
        pa.plans[s].run.slice_index = s;
    }
    for (int32_t i = 0; i < pa.count; ++i) qlx_run_slice(&pa.plans[reverse ? pa.count - 1 - i : i].run);
    return 0;
}

// A process-wide kernel table filled once by the library's registration.
inline const qlx_kernel_entry_t* registered_table() {
    static qlx_kernel_entry_t* table = [] {
        auto* t = new qlx_kernel_entry_t[QLX_KERNEL_TABLE_SIZE]();
        qlx_register_kernels(t);
        return t;
    }();
    return table;
}

// A frame size valid for the format near (w, h).
inline bool valid_size(int32_t code, uint32_t& w, uint32_t h) {
    const uint32_t fc = qlx_format_to_fourcc(code);
    for (uint32_t i = 0; i < 64; ++i, ++w)
        if (!qlx_check_frame_size(w, h, fc)) return true;
    return false;
}

}  // namespace qlx_plan_test
