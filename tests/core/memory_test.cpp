/*
 * Exercises the allocation helpers, the row fill and the extension query through direct calls. Two
 * callbacks log requests in a Recorder passed as user data, so a test can tell whether a block
 * came from the host's callbacks or from the default heap. Filler bytes around plain buffers show
 * how far a write reached.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/memory.h"

using namespace qlx;

namespace {
// Both vectors keep call order, so back() is the latest call and an empty vector means the
// callback was never reached.
struct Recorder {
    std::vector<std::pair<void*, uint64_t>> allocs;
    std::vector<void*> frees;
    int32_t last_hint = 0;
};
void* rec_alloc(void* ud, uint64_t size, int32_t hint) {
    auto* r = static_cast<Recorder*>(ud);
    r->last_hint = hint;
    void* p = std::malloc(size);
    r->allocs.push_back({p, size});
    return p;
}
void rec_free(void* ud, void* p) {
    static_cast<Recorder*>(ud)->frees.push_back(p);
    std::free(p);
}
void* failing_alloc(void*, uint64_t, int32_t) { return nullptr; }
}  // namespace

TEST(Memory, AlignedBlockHeader) {
    Recorder r;
    for (size_t align : {0, 1, 16, 32, 64, 4096}) {
        void* b = qlx_aligned_alloc(rec_alloc, &r, 100, align);
        ASSERT_NE(b, nullptr);
        size_t a = align ? align : 1;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % a, 0u);
        auto [raw, rawsize] = r.allocs.back();
        // With align 64 the raw request is 100 + 64 + 16 = 180 bytes: the payload, room to slide
        // it to a boundary, and a 16-byte header.
        EXPECT_EQ(rawsize, 100 + a + 16);
        EXPECT_GE(static_cast<uint8_t*>(b), static_cast<uint8_t*>(raw) + 16);
        EXPECT_LE(static_cast<uint8_t*>(b) + 100, static_cast<uint8_t*>(raw) + rawsize);
        void* hraw;
        uint32_t hsize, halign;
        // The header ends right at the returned pointer: raw pointer at -16, size at -8, alignment
        // at -4. The free call needs the raw pointer, because the returned one lies inside the
        // block and is not what malloc gave out.
        std::memcpy(&hraw, static_cast<uint8_t*>(b) - 16, 8);
        std::memcpy(&hsize, static_cast<uint8_t*>(b) - 8, 4);
        std::memcpy(&halign, static_cast<uint8_t*>(b) - 4, 4);
        EXPECT_EQ(hraw, raw);
        EXPECT_EQ(hsize, 100u);
        EXPECT_EQ(halign, a);
        EXPECT_EQ(r.last_hint, -1);
        qlx_aligned_free(rec_free, &r, b);
        EXPECT_EQ(r.frees.back(), raw);
    }
}

TEST(Memory, AlignedAllocOverflowAndFailure) {
    Recorder r;
    // Adding the alignment and the header to these values would wrap past SIZE_MAX to a small
    // request, so the call must give up before it reaches the callback.
    EXPECT_EQ(qlx_aligned_alloc(rec_alloc, &r, SIZE_MAX - 8, 16), nullptr);
    EXPECT_EQ(qlx_aligned_alloc(rec_alloc, &r, 64, SIZE_MAX), nullptr);
    EXPECT_TRUE(r.allocs.empty());
    EXPECT_EQ(qlx_aligned_alloc(failing_alloc, nullptr, 64, 16), nullptr);
    qlx_aligned_free(rec_free, &r, nullptr);
    EXPECT_TRUE(r.frees.empty());
}

TEST(Memory, AllocatorRuleTakesBothCallbacksOrNeither) {
    Recorder r;
    qlx_callbacks_s cb{};
    cb.user_data = &r;
    cb.allocate = rec_alloc;  // no deallocate: the heap for both
    CExtAllocator a(&cb);
    EXPECT_EQ(a.allocate, &qlx_default_alloc);
    EXPECT_EQ(a.deallocate, &qlx_default_free);
    void* p = a.Alloc(10);
    a.Free(p);
    EXPECT_TRUE(r.allocs.empty());
    cb.deallocate = rec_free;
    CExtAllocator b(&cb);
    p = b.Alloc(10);
    b.Free(p);
    b.Free(nullptr);
    EXPECT_EQ(r.allocs.size(), 1u);
    EXPECT_EQ(r.frees.size(), 1u);
    EXPECT_EQ(b.hint, -1);
    CExtAllocator c(nullptr);
    EXPECT_EQ(c.allocate, &qlx_default_alloc);
}

TEST(Memory, StlAllocatorUsesHostCallbacks) {
    Recorder r;
    qlx_callbacks_s cb{};
    cb.user_data = &r;
    cb.allocate = rec_alloc;
    cb.deallocate = rec_free;
    {
        // The vector dies at the closing brace, so that its last buffer is freed before the counts
        // are compared.
        std::vector<int, StlAllocatorT<int>> v{StlAllocatorT<int>(CExtAllocator(&cb))};
        for (int i = 0; i < 100; ++i) v.push_back(i);
    }
    EXPECT_FALSE(r.allocs.empty());
    EXPECT_EQ(r.allocs.size(), r.frees.size());
    cb.allocate = failing_alloc;
    std::vector<int, StlAllocatorT<int>> w{StlAllocatorT<int>(CExtAllocator(&cb))};
    // A null from the callback must become std::bad_alloc, because a standard container takes a
    // normal return as usable memory.
    EXPECT_THROW(w.push_back(1), std::bad_alloc);
}

TEST(Memory, FillRow) {
    uint8_t buf[20];
    std::memset(buf, 0xEE, sizeof buf);
    qlx_fill_row(buf + 1, 3, 0x12345678u, 1);
    EXPECT_EQ(buf[0], 0xEE);
    EXPECT_EQ(buf[1], 0x78);
    EXPECT_EQ(buf[3], 0x78);
    EXPECT_EQ(buf[4], 0xEE);
    std::memset(buf, 0xEE, sizeof buf);
    qlx_fill_row(buf + 1, 3, 0x12345678u, 2);
    // Elements take the low bytes of the value, lowest first: size 2 writes 78 56 three times and
    // drops 0x1234.
    const uint8_t e2[] = {0xEE, 0x78, 0x56, 0x78, 0x56, 0x78, 0x56, 0xEE};
    EXPECT_EQ(0, std::memcmp(buf, e2, sizeof e2));
    std::memset(buf, 0xEE, sizeof buf);
    qlx_fill_row(buf + 2, 2, 0x12345678u, 4);
    const uint8_t e4[] = {0xEE, 0xEE, 0x78, 0x56, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xEE};
    EXPECT_EQ(0, std::memcmp(buf, e4, sizeof e4));
    std::memset(buf, 0xEE, sizeof buf);
    qlx_fill_row(buf, 4, 0, 4);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(buf[i], 0);
    EXPECT_EQ(buf[16], 0xEE);
    std::memset(buf, 0xEE, sizeof buf);
    qlx_fill_row(buf, 4, 7, 3);
    for (uint8_t b : buf) EXPECT_EQ(b, 0xEE);
}

TEST(Memory, ExtensionInfo) {
    EXPECT_EQ(QLX_GetAPIExt(2), nullptr);
    EXPECT_EQ(QLX_GetAPIExt(0), nullptr);
    qlx_api_ext_info_fn fn = QLX_GetAPIExt(1);
    ASSERT_NE(fn, nullptr);
    char out[32];
    std::memset(out, '#', sizeof out);
    ASSERT_EQ(fn(QLX_EXT_INFO_PLATFORM, out), 0);
    EXPECT_EQ(0, std::memcmp(out, "RIRADUVIDI_R64", 14));
    // The text is 14 characters without a terminator, so the next byte must keep its filler.
    EXPECT_EQ(out[14], '#');
    std::memset(out, '#', sizeof out);
    ASSERT_EQ(fn(QLX_EXT_INFO_VERSION, out), 0);
    EXPECT_EQ(out[12], '#');
    int dots = 0;
    for (int i = 0; i < 12; ++i) {
        if (out[i] == '.') ++dots;
        else EXPECT_TRUE(out[i] >= '0' && out[i] <= '9');
    }
    EXPECT_EQ(dots, 3);
    int32_t v = 0;
    ASSERT_EQ(fn(QLX_EXT_INFO_INT, &v), 0);
    EXPECT_EQ(v, 1);
    // A null target and an unknown key such as 2 both yield 1.
    EXPECT_EQ(fn(QLX_EXT_INFO_INT, nullptr), 1);
    EXPECT_EQ(fn(2, out), 1);
}
