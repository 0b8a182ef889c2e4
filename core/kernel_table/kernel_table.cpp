/*
 * Defines the table as a zero-initialised global, so unregistered slots read as null, and fills it
 * family by family in list order.
 */
#include "core/kernel_table/kernel_table.h"

#include "core/kernel_table/kernel_families.h"

namespace qlx {

qlx_kernel_entry_t qlx_kernel_table[QLX_KERNEL_TABLE_SIZE];

void qlx_register_kernels(qlx_kernel_entry_t* table) {
#define QLX_REGISTER_KERNEL_FAMILY(name) qlx_register_##name##_kernels(table);
    QLX_KERNEL_FAMILIES(QLX_REGISTER_KERNEL_FAMILY)
#undef QLX_REGISTER_KERNEL_FAMILY
}

}  // namespace qlx
