// The process-wide kernel table: a 109 x 109 grid of format-to-format
// conversions followed by 52 entries for the other stage types.  Filled once
// by qlx_register_kernels under the one-time initialisation, read-only after.
#pragma once

#include <cstdint>

namespace qlx {

// Kernels are stored untyped; each row driver casts to its family's shape.
using qlx_kernel_fn = void (*)();

template <class F>
inline qlx_kernel_fn qlx_as_kernel(F* f) {
    return reinterpret_cast<qlx_kernel_fn>(f);
}
template <class F>
inline F* qlx_kernel_cast(qlx_kernel_fn f) {
    return reinterpret_cast<F*>(f);
}

struct qlx_kernel_slot_t {
    qlx_kernel_fn fn;     // ordinary stores; null = empty slot
    qlx_kernel_fn fn_nt;  // non-temporal twin, or null
    int32_t step;         // pixels per kernel step
};

struct qlx_kernel_entry_t {
    qlx_kernel_slot_t c_fix;
    qlx_kernel_slot_t c_flt;
    qlx_kernel_slot_t c_direct;
    qlx_kernel_slot_t sse_fix;
    qlx_kernel_slot_t sse_flt;
    qlx_kernel_slot_t sse_direct;
    qlx_kernel_slot_t avx2_fix;
    qlx_kernel_slot_t avx2_flt;
    qlx_kernel_slot_t avx2_direct;
    uint8_t present;
    uint8_t float_only;
};

constexpr int QLX_GRID_SIZE = 109;
constexpr int QLX_STAGE_ENTRY_BASE = 11881;  // 109 * 109
constexpr int QLX_STAGE_ENTRY_COUNT = 52;
constexpr int QLX_KERNEL_TABLE_SIZE = QLX_STAGE_ENTRY_BASE + QLX_STAGE_ENTRY_COUNT;  // 11933

extern qlx_kernel_entry_t qlx_kernel_table[QLX_KERNEL_TABLE_SIZE];

// Fills the table (one registration function per kernel family).
void qlx_register_kernels(qlx_kernel_entry_t* table);

// The grid entry of a conversion from format code `in` to `out`; the stage
// entries are found through qlx_stage_entry (stage_entries.h).
inline qlx_kernel_entry_t* qlx_grid_entry(qlx_kernel_entry_t* table, int in, int out) {
    return &table[in * QLX_GRID_SIZE + out];
}
inline const qlx_kernel_entry_t* qlx_grid_entry(const qlx_kernel_entry_t* table, int in, int out) {
    return &table[in * QLX_GRID_SIZE + out];
}

}  // namespace qlx
