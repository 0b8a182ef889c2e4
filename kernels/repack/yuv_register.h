// Registration helper of the YUV repacking families: one grid entry with its
// portable kernel and step and, where it has them, its SSE and AVX2 pairs.
#pragma once

#include "core/kernel_table/kernel_table.h"

namespace qlx {

struct qlx_yuv_pair {
    qlx_kernel_fn fn = nullptr;
    qlx_kernel_fn fn_nt = nullptr;
    int32_t step = 0;
};

template <class F>
inline qlx_yuv_pair qlx_yuv_simd(F* fn, F* fn_nt, int32_t step) {
    return {qlx_as_kernel(fn), qlx_as_kernel(fn_nt), step};
}

template <class F>
inline void qlx_put_yuv_entry(qlx_kernel_entry_t* table, int src, int dst, F* c, int32_t c_step,
                              qlx_yuv_pair sse = {}, qlx_yuv_pair avx2 = {}) {
    qlx_kernel_entry_t* e = qlx_grid_entry(table, src, dst);
    e->c_direct = {qlx_as_kernel(c), nullptr, c_step};
    if (sse.fn) e->sse_direct = {sse.fn, sse.fn_nt, sse.step};
    if (avx2.fn) e->avx2_direct = {avx2.fn, avx2.fn_nt, avx2.step};
    e->present = 1;
}

}  // namespace qlx
