#include <cstdint>
#include <cstring>

#include "core/planning/copy_kernels.h"
#include "kernels/simd/simd_avx2.h"

namespace qlx::avx2 {
namespace {

// Rows up to this length copy faster with vector moves than with a string
// move, whose start-up cost only pays off on long rows.
constexpr size_t kStringMoveFrom = 4096;

inline void copy_short(uint8_t* d, const uint8_t* s, size_t n) {
    if (n >= 16) {
        const __m128i a = load16(s);
        const __m128i b = load16(s + n - 16);
        store16(d, a);
        store16(d + n - 16, b);
    } else if (n >= 8) {
        uint64_t a, b;
        std::memcpy(&a, s, 8);
        std::memcpy(&b, s + n - 8, 8);
        std::memcpy(d, &a, 8);
        std::memcpy(d + n - 8, &b, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, s, 4);
        std::memcpy(&b, s + n - 4, 4);
        std::memcpy(d, &a, 4);
        std::memcpy(d + n - 4, &b, 4);
    } else {
        for (size_t i = 0; i < n; ++i) d[i] = s[i];
    }
}

}  // namespace

// Copies `bytes` bytes forward.  Short rows: overlapping moves; medium rows:
// 32-byte vectors with aligned stores between an unaligned first and last
// vector; long rows: one string-move instruction.
void* qlx_copy_avx2(void* dst, const void* src, size_t bytes) {
    auto* d = static_cast<uint8_t*>(dst);
    const auto* s = static_cast<const uint8_t*>(src);
    if (bytes < 32) {
        copy_short(d, s, bytes);
        return dst;
    }
    if (bytes >= kStringMoveFrom) {
        void* dd = dst;
        asm volatile("rep movsb" : "+D"(dd), "+S"(src), "+c"(bytes) : : "memory");
        return dst;
    }
    const __m256i first = load(s);
    const __m256i last = load(s + bytes - 32);
    const size_t skip = 32 - (reinterpret_cast<uintptr_t>(d) & 31);
    uint8_t* dd = d + skip;
    const uint8_t* ss = s + skip;
    size_t left = bytes - skip;
    while (left >= 128) {
        const __m256i a = load(ss);
        const __m256i b = load(ss + 32);
        const __m256i c = load(ss + 64);
        const __m256i e = load(ss + 96);
        store_aligned(dd, a);
        store_aligned(dd + 32, b);
        store_aligned(dd + 64, c);
        store_aligned(dd + 96, e);
        dd += 128;
        ss += 128;
        left -= 128;
    }
    while (left >= 32) {
        store_aligned(dd, load(ss));
        dd += 32;
        ss += 32;
        left -= 32;
    }
    store<false>::put(d, first);
    store<false>::put(d + bytes - 32, last);
    return dst;
}

}  // namespace qlx::avx2
