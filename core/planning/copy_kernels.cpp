#include "core/planning/copy_kernels.h"

#include <cstring>

#include "core/kernel_table/kernel_families.h"
#include "qlx.h"

namespace qlx {

const qlx_copy_fn qlx_copy_c = &std::memcpy;

void qlx_register_copy_kernels(qlx_kernel_entry_t* table) {
    auto fill = [&](qlx_kernel_entry_t* e) {
        e->c_direct.fn = qlx_as_kernel(qlx_copy_c);
        e->c_direct.step = 1;
        e->avx2_direct.fn = qlx_as_kernel(&avx2::qlx_copy_avx2);
        e->avx2_direct.fn_nt = nullptr;
        e->avx2_direct.step = 1;
        e->present = 1;
    };
    fill(qlx_stage_entry(table, 42));
    fill(qlx_grid_entry(table, QLX_FORMAT_Y216, QLX_FORMAT_Y210));
    fill(qlx_grid_entry(table, QLX_FORMAT_P216, QLX_FORMAT_P210));
}

}  // namespace qlx
