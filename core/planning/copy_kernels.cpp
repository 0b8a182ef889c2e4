/*
 * Registers memcpy as the portable tier and the string-move copy as the AVX2 tier of three direct
 * entries: the copy stage and two grid conversions. The SSE tier stays empty.
 */
#include "core/planning/copy_kernels.h"

#include <cstring>

#include "core/kernel_table/kernel_families.h"
#include "core/kernel_table/kernel_register.h"
#include "qlx.h"

namespace qlx {

const qlx_copy_fn qlx_copy_c = &std::memcpy;

void qlx_register_copy_kernels(qlx_kernel_entry_t* table) {
    // The AVX2 copy has no non-temporal twin.
    const qlx_tier_kernels copy{qlx_slot(qlx_copy_c, 1), {}, qlx_slot(&avx2::qlx_copy_avx2, 1)};
    qlx_put_direct(qlx_stage_entry(table, QLX_STAGE_ENTRY_COPY), copy);
    qlx_put_direct(qlx_grid_entry(table, QLX_FORMAT_Y216, QLX_FORMAT_Y210), copy);
    qlx_put_direct(qlx_grid_entry(table, QLX_FORMAT_P216, QLX_FORMAT_P210), copy);
}

}  // namespace qlx
