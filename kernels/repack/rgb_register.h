// Registration helper of the repacking families: one grid entry with its
// portable kernel (step 1) and, where it has one, its SSE pair.
#pragma once

#include "core/kernel_table/kernel_table.h"

namespace qlx {

template <class F>
inline void qlx_put_direct_entry(qlx_kernel_entry_t* table, int src, int dst, F* c, F* sse,
                                 F* sse_nt, int32_t step) {
    qlx_kernel_entry_t* e = qlx_grid_entry(table, src, dst);
    e->c_direct = {qlx_as_kernel(c), nullptr, 1};
    if (sse) e->sse_direct = {qlx_as_kernel(sse), qlx_as_kernel(sse_nt), step};
    e->present = 1;
}

}  // namespace qlx
