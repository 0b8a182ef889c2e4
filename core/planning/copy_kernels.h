// The plain byte-copy kernels.
#pragma once

#include <cstddef>

namespace qlx {

// The portable copy kernel is the run-time library's byte copy itself; the
// planner recognises the copy entries by this address.
using qlx_copy_fn = void* (*)(void* dst, const void* src, size_t bytes);
extern const qlx_copy_fn qlx_copy_c;

namespace avx2 {
// Copies `bytes` bytes forward with one string-move instruction.
void* qlx_copy_avx2(void* dst, const void* src, size_t bytes);
}  // namespace avx2

}  // namespace qlx
