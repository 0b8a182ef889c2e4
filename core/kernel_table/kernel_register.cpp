/*
 * Copies the kernels a family names into the slots of one table entry and marks that entry
 * present. A tier without a kernel leaves its slot as it was, so a table zeroed beforehand keeps
 * null there.
 */
#include "core/kernel_table/kernel_register.h"

namespace qlx {
namespace {

void put(qlx_kernel_slot_t& slot, const qlx_slot_kernels& k) {
    if (k.fn) slot = {k.fn, k.fn_nt, k.step};
}

}  // namespace

void qlx_put_direct(qlx_kernel_entry_t* e, const qlx_tier_kernels& k) {
    put(e->c_direct, k.c);
    put(e->sse_direct, k.sse);
    put(e->avx2_direct, k.avx2);
    e->present = 1;
}

void qlx_put_fix_flt(qlx_kernel_entry_t* e, const qlx_tier_kernels& fix, const qlx_tier_kernels& flt) {
    put(e->c_fix, fix.c);
    put(e->sse_fix, fix.sse);
    put(e->avx2_fix, fix.avx2);
    put(e->c_flt, flt.c);
    put(e->sse_flt, flt.sse);
    put(e->avx2_flt, flt.avx2);
    e->present = 1;
    if (!fix.c.fn) e->float_only = 1;
}

}  // namespace qlx
