// Registration helper of the packed RGB families: one grid entry with its
// portable kernel (step 1) and, where it has one, its SSE pair.
#pragma once

#include "core/kernel_table/kernel_table.h"
#include "kernels/repack/repack_common.h"

namespace qlx {

template <class F>
inline void qlx_put_direct_entry(qlx_kernel_entry_t* table, int src, int dst, F* c, F* sse, F* sse_nt,
                                 int32_t step) {
    repack::set_direct(qlx_grid_entry(table, src, dst), qlx_as_kernel(c), 1, sse ? qlx_as_kernel(sse) : nullptr,
                       sse_nt ? qlx_as_kernel(sse_nt) : nullptr, step);
}

}  // namespace qlx
