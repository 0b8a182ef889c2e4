// The one way a kernel family fills a kernel-table entry: the kernels of a
// variant in each tier, then one call per entry.  A family names each of its
// kernels once per tier; QLX_TIERED_KERNELS derives the portable, SSE and
// AVX2 names and the non-temporal twins from that one name.
#pragma once

#include <cstdint>

#include "core/kernel_table/kernel_table.h"
#include "core/kernel_table/stage_entries.h"

namespace qlx {

// One slot's kernels: plain stores, the non-temporal twin (or null), step.
struct qlx_slot_kernels {
    qlx_kernel_fn fn = nullptr;
    qlx_kernel_fn fn_nt = nullptr;
    int32_t step = 0;
};

template <class F>
inline qlx_slot_kernels qlx_slot(F* fn, int32_t step) {
    return {qlx_as_kernel(fn), nullptr, step};
}
template <class F>
inline qlx_slot_kernels qlx_slot(F* fn, F* fn_nt, int32_t step) {
    return {qlx_as_kernel(fn), qlx_as_kernel(fn_nt), step};
}

// The kernels of one variant (direct, fixed point or floating point) in the
// three tiers; a tier without a kernel stays empty.
struct qlx_tier_kernels {
    qlx_slot_kernels c = {};
    qlx_slot_kernels sse = {};
    qlx_slot_kernels avx2 = {};
};

// Fills the direct slots of an entry and marks it present.
void qlx_put_direct(qlx_kernel_entry_t* e, const qlx_tier_kernels& k);
// Fills the fixed-point and floating-point slots of an entry and marks it
// present; an entry without a portable fixed-point kernel is float-only.
void qlx_put_fix_flt(qlx_kernel_entry_t* e, const qlx_tier_kernels& fix, const qlx_tier_kernels& flt);

}  // namespace qlx

// The pair NAME_TIER / NAME_TIER_nt of tier namespace TIER with its step.
#define QLX_TIER_PAIR(tier, name, step) \
    ::qlx::qlx_slot(&::qlx::tier::name##_##tier, &::qlx::tier::name##_##tier##_nt, step)
// NAME_c (step 1) with the SSE pair and, when avx2_step is not 0, the AVX2 pair.
#define QLX_SSE_KERNELS(name, sse_step) \
    ::qlx::qlx_tier_kernels { ::qlx::qlx_slot(&::qlx::name##_c, 1), QLX_TIER_PAIR(sse, name, sse_step), {} }
#define QLX_TIERED_KERNELS(name, sse_step, avx2_step)                                              \
    ::qlx::qlx_tier_kernels {                                                                      \
        ::qlx::qlx_slot(&::qlx::name##_c, 1), QLX_TIER_PAIR(sse, name, sse_step),                  \
            QLX_TIER_PAIR(avx2, name, avx2_step)                                                   \
    }
