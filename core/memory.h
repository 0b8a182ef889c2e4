// Memory services shared by the whole library: the host-callback allocator
// base, its adapter for standard containers, aligned blocks and row fills.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "qlx.h"

namespace qlx {

// The process heap, used when a host supplies no complete allocator pair.
void* qlx_default_alloc(void* user_data, uint64_t size, int32_t hint);
void qlx_default_free(void* user_data, void* block);

// Base of every allocating class: carries the host's allocate and free
// callbacks, the placement hint (always -1) and the user data.
class CExtAllocator {
public:
    CExtAllocator() noexcept;
    // Built by the one rule: both callbacks of the record when both are set,
    // otherwise the process heap for both.  A NULL record gives the heap.
    explicit CExtAllocator(const qlx_callbacks_s* callbacks) noexcept;
    CExtAllocator(void* user_data, qlx_allocate_fn allocate, qlx_deallocate_fn deallocate) noexcept;
    CExtAllocator(const CExtAllocator&) noexcept = default;
    CExtAllocator& operator=(const CExtAllocator&) noexcept = default;
    virtual ~CExtAllocator() = default;

    // Raw allocation through the host; NULL on failure.
    void* Alloc(size_t size) const noexcept;
    // Gives a block back; NULL does nothing.
    void Free(void* block) const noexcept;

    // Allocates and constructs a T through this allocator; throws
    // std::bad_alloc when the host's allocation fails.
    template <class T, class... Args>
    T* New(Args&&... args) const {
        void* p = Alloc(sizeof(T));
        if (!p) throw std::bad_alloc();
        try {
            return ::new (p) T(static_cast<Args&&>(args)...);
        } catch (...) {
            Free(p);
            throw;
        }
    }
    // Destroys an object made by New (or any object whose memory came from
    // an allocator with the same callbacks).
    template <class T>
    void Delete(T* obj) const noexcept {
        if (!obj) return;
        obj->~T();
        Free(const_cast<void*>(static_cast<const void*>(obj)));
    }

    qlx_allocate_fn allocate;
    qlx_deallocate_fn deallocate;
    int32_t hint;
    void* user_data;
};

// Adapts CExtAllocator to the standard containers.
template <class T>
class StlAllocatorT : public CExtAllocator {
public:
    using value_type = T;
    StlAllocatorT() noexcept = default;
    explicit StlAllocatorT(const CExtAllocator& a) noexcept : CExtAllocator(a) {}
    template <class U>
    StlAllocatorT(const StlAllocatorT<U>& o) noexcept : CExtAllocator(o) {}

    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        void* p = CExtAllocator::allocate(user_data, uint64_t(n) * sizeof(T), hint);
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) noexcept { CExtAllocator::deallocate(user_data, p); }

    template <class U>
    bool operator==(const StlAllocatorT<U>& o) const noexcept {
        return CExtAllocator::allocate == o.CExtAllocator::allocate &&
               CExtAllocator::deallocate == o.CExtAllocator::deallocate && user_data == o.user_data;
    }
    template <class U>
    bool operator!=(const StlAllocatorT<U>& o) const noexcept { return !(*this == o); }
};

// Aligned blocks: a 16-byte header below the block holds the raw pointer,
// the size (uint32) and the alignment (uint32).  Alignment 0 counts as 1.
void* qlx_aligned_alloc(qlx_allocate_fn allocate, void* user_data, size_t size, size_t alignment);
void qlx_aligned_free(qlx_deallocate_fn deallocate, void* user_data, void* block);

inline void* qlx_aligned_alloc(const CExtAllocator& a, size_t size, size_t alignment) {
    return qlx_aligned_alloc(a.allocate, a.user_data, size, alignment);
}
inline void qlx_aligned_free(const CExtAllocator& a, void* block) {
    qlx_aligned_free(a.deallocate, a.user_data, block);
}

// Fills `count` elements of 1, 2 or 4 bytes with the low bits of `value`;
// any other element size writes nothing.
void qlx_fill_row(void* dst, size_t count, uint32_t value, int element_size);

// The information callback returned by QLX_GetAPIExt(1).
int32_t qlx_api_ext_info(int32_t info_id, void* out);

}  // namespace qlx
