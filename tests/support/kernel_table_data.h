// The complete list of kernel-table entries the library registers (which
// slots, steps, float-only flag, which SIMD slots lack a non-temporal twin),
// written down once as data, and a private table filled from it with
// recording fake kernels.  Planner and binding tests run against such a
// table, so they do not depend on which kernel families have landed; the
// audit test compares the library's own registration with the same data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kernel_table/kernel_table.h"

namespace qlx::test {

enum kt_kind : uint8_t {
    KT_DIRECT = 0,   // direct slots only
    KT_FIX_FLT = 1,  // fixed-point and floating-point slots
    KT_FLT_ONLY = 2, // floating-point slots only, entry marked float-only
};

// Slot numbers in the order of qlx_kernel_entry_t.
enum kt_slot : int {
    KT_C_FIX = 0,
    KT_C_FLT,
    KT_C_DIRECT,
    KT_SSE_FIX,
    KT_SSE_FLT,
    KT_SSE_DIRECT,
    KT_AVX2_FIX,
    KT_AVX2_FLT,
    KT_AVX2_DIRECT,
    KT_SLOT_COUNT
};

struct kt_entry_data {
    int32_t index;   // src * 109 + dst for the grid, 11881 + aux for stage entries
    kt_kind kind;
    uint8_t sse[2];  // SSE steps: [0] direct or fixed point, [1] floating point; 0 = none
    uint8_t avx2[2]; // AVX2 steps, same layout
    uint8_t c_step;  // pixel granularity recorded in the portable slot(s)
};

// Grid entries (371) and stage entries (38).
extern const kt_entry_data kt_grid_entries[];
extern const size_t kt_grid_entry_count;
extern const kt_entry_data kt_stage_entries[];
extern const size_t kt_stage_entry_count;

// The SIMD slots registered without a non-temporal member.
struct kt_slot_ref {
    int32_t index;
    int slot;
};
extern const kt_slot_ref kt_no_nt_slots[];
extern const size_t kt_no_nt_slot_count;

struct kt_slot_expect {
    bool present;
    bool has_nt;
    int32_t step;
};

// The nine slots an entry is to have.
void kt_expected_slots(const kt_entry_data& e, kt_slot_expect out[KT_SLOT_COUNT]);

// The family whose kernels fill an entry ("copy", "repack-yuv",
// "repack-rgb", "colour-matrix", "xyz", "xyz-repack", or a stage family such as
// "range-depth").
const char* kt_family(const kt_entry_data& e);

// Colour model of a format code (0 YUV, 1 RGB, 2 XYZ), as the descriptor
// table lists it.
int kt_model_of(int32_t code);

// The slot of an entry by number.
qlx_kernel_slot_t& kt_slot_of(qlx_kernel_entry_t& e, int slot);
const qlx_kernel_slot_t& kt_slot_of(const qlx_kernel_entry_t& e, int slot);

// Zeroes `table` (QLX_KERNEL_TABLE_SIZE entries) and fills every listed
// entry with fake kernels: steps, flags and non-temporal members as the
// library registers them; the plain-copy entries get the real copy kernels
// (the run-time byte copy and the AVX2 copy), exactly like the library, since
// the planner recognises them by address.
void kt_fill_fake_table(qlx_kernel_entry_t* table);

// The fake kernels ignore their arguments and count their calls per slot
// and store kind (plain or non-temporal).
qlx_kernel_fn kt_fake_kernel(int slot, bool nt);
int kt_fake_calls(int slot, bool nt);
void kt_reset_fake_calls();

}  // namespace qlx::test
