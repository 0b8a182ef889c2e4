#include "core/planning/copy_kernels.h"

namespace qlx::avx2 {

void* qlx_copy_avx2(void* dst, const void* src, size_t bytes) {
    void* d = dst;
    asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(bytes) : : "memory");
    return dst;
}

}  // namespace qlx::avx2
