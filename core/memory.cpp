/*
 * Supplies the heap fallback for a host's callbacks, aligned blocks that remember their raw
 * address, and row fills. An allocator takes the host's callbacks as a pair or not at all, which
 * keeps allocation and release matched. The last functions answer information queries with fixed
 * values.
 */
#include "core/memory.h"

#include <cstdlib>
#include <cstring>

namespace qlx {

void* qlx_default_alloc(void*, uint64_t size, int32_t) {
    if (size > SIZE_MAX) return nullptr;
    // A zero size asks for one byte, because malloc(0) may return null and that would read as a
    // failure.
    return std::malloc(size ? size_t(size) : 1);
}

void qlx_default_free(void*, void* block) { std::free(block); }

CExtAllocator::CExtAllocator() noexcept
    : allocate(qlx_default_alloc), deallocate(qlx_default_free), hint(-1), user_data(nullptr) {}

CExtAllocator::CExtAllocator(const qlx_callbacks_s* cb) noexcept : CExtAllocator() {
    if (cb && cb->allocate && cb->deallocate) {
        allocate = cb->allocate;
        deallocate = cb->deallocate;
    }
    // The user data is kept even when the pair was incomplete; the heap functions ignore it.
    if (cb) user_data = cb->user_data;
}

CExtAllocator::CExtAllocator(void* ud, qlx_allocate_fn a, qlx_deallocate_fn d) noexcept : CExtAllocator() {
    if (a && d) {
        allocate = a;
        deallocate = d;
    }
    user_data = ud;
}

void* CExtAllocator::Alloc(size_t size) const noexcept { return allocate(user_data, size, hint); }

void CExtAllocator::Free(void* block) const noexcept {
    if (block) deallocate(user_data, block);
}

namespace {
struct AlignedHeader {
    void* raw;
    uint32_t size;
    uint32_t alignment;
};
// Allocation writes the header and release reads it at a fixed 16 bytes below the block, so its
// size must not change.
static_assert(sizeof(AlignedHeader) == 16);
}  // namespace

void* qlx_aligned_alloc(qlx_allocate_fn allocate, void* user_data, size_t size, size_t alignment) {
    if (!allocate) return nullptr;
    if (alignment == 0) alignment = 1;
    // The header records the size and alignment as 32-bit values, and the raw
    // request must not wrap around.
    if (size > UINT32_MAX || alignment > UINT32_MAX) return nullptr;
    if (size > SIZE_MAX - alignment - 16) return nullptr;
    uint8_t* raw = static_cast<uint8_t*>(allocate(user_data, uint64_t(size + alignment + 16), -1));
    if (!raw) return nullptr;
    uintptr_t start = reinterpret_cast<uintptr_t>(raw) + 16;
    // Rounds up by division, so the alignment need not be a power of two. With raw at 1000 and
    // alignment 64, start is 1016, the block lies at 1024 and the header at 1008, still inside the
    // raw request.
    uintptr_t block = (start + alignment - 1) / alignment * alignment;
    AlignedHeader h{raw, uint32_t(size), uint32_t(alignment)};
    // A small alignment can leave the header at an odd address, hence memcpy instead of a store
    // through a struct pointer.
    std::memcpy(reinterpret_cast<void*>(block - 16), &h, sizeof h);
    return reinterpret_cast<void*>(block);
}

void qlx_aligned_free(qlx_deallocate_fn deallocate, void* user_data, void* block) {
    if (!block || !deallocate) return;
    AlignedHeader h;
    std::memcpy(&h, static_cast<uint8_t*>(block) - 16, sizeof h);
    deallocate(user_data, h.raw);
}

void qlx_fill_row(void* dst, size_t count, uint32_t value, int element_size) {
    if (!dst || count == 0) return;
    switch (element_size) {
    case 1:
        std::memset(dst, int(value & 0xFF), count);
        break;
    case 2: {
        uint16_t v = uint16_t(value);
        if (v == 0) {
            std::memset(dst, 0, count * 2);
            break;
        }
        uint8_t* p = static_cast<uint8_t*>(dst);
        // Copying bytes lets dst be unaligned for the element size.
        for (size_t i = 0; i < count; ++i) std::memcpy(p + 2 * i, &v, 2);
        break;
    }
    case 4: {
        if (value == 0) {
            std::memset(dst, 0, count * 4);
            break;
        }
        uint8_t* p = static_cast<uint8_t*>(dst);
        for (size_t i = 0; i < count; ++i) std::memcpy(p + 4 * i, &value, 4);
        break;
    }
    default:
        break;
    }
}

// Version text: four decimal numbers joined by dots, 12 characters.
static const char kVersionText[] = "01.00.00.000";
static_assert(sizeof(kVersionText) - 1 == 12);
static const char kPlatformText[] = "RIRADUVIDI_R64";
static_assert(sizeof(kPlatformText) - 1 == 14);

int32_t qlx_api_ext_info(int32_t info_id, void* out) {
    if (!out) return 1;
    switch (info_id) {
    case QLX_EXT_INFO_INT: {
        int32_t one = 1;
        std::memcpy(out, &one, 4);
        return 0;
    }
    case QLX_EXT_INFO_VERSION:
        // No terminating zero is written; out needs room for 12 bytes here, 14 for the platform
        // text and 4 for the integer.
        std::memcpy(out, kVersionText, 12);
        return 0;
    case QLX_EXT_INFO_PLATFORM:
        std::memcpy(out, kPlatformText, 14);
        return 0;
    default:
        return 1;
    }
}

}  // namespace qlx

extern "C" QLX_API qlx_api_ext_info_fn QLX_GetAPIExt(int32_t interface_id) {
    return interface_id == 1 ? &qlx::qlx_api_ext_info : nullptr;
}
