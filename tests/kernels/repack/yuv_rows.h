// Test helpers of the YUV repacking families: rows of planes with guard
// bytes, the plane sizes of each format, and a runner that converts a row
// the way a row driver does (the SIMD member on whole steps, the portable
// kernel on the rest with every pointer advanced).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/kernel_table/kernel_families.h"
#include "core/kernel_table/kernel_table.h"
#include "kernels/repack/max_code_params.h"
#include "kernels/repack/yuv_kernel_shapes.h"
#include "qlx.h"

namespace yuvt {

using namespace qlx;

enum class Tier { c, sse, sse_nt, avx2, avx2_nt };
inline const char* tier_name(Tier t) {
    static const char* const names[] = {"c", "sse", "sse_nt", "avx2", "avx2_nt"};
    return names[int(t)];
}
inline constexpr Tier kTiers[] = {Tier::c, Tier::sse, Tier::sse_nt, Tier::avx2, Tier::avx2_nt};

inline bool cpu_has(Tier t) {
    if (t == Tier::avx2 || t == Tier::avx2_nt) return __builtin_cpu_supports("avx2");
    if (t == Tier::sse || t == Tier::sse_nt) return __builtin_cpu_supports("sse4.1");
    return true;
}

// The YUV families' entries in a table of their own.
inline qlx_kernel_entry_t* table() {
    static qlx_kernel_entry_t* t = [] {
        auto* p = new qlx_kernel_entry_t[QLX_KERNEL_TABLE_SIZE]();
        qlx_register_yuv422_8_kernels(p);
        qlx_register_yuv411_kernels(p);
        qlx_register_yuv422_10_16_kernels(p);
        qlx_register_yuv444_kernels(p);
        qlx_register_yuv_float_kernels(p);
        return p;
    }();
    return t;
}
inline const qlx_kernel_entry_t& entry(int src, int dst) { return *qlx_grid_entry(table(), src, dst); }

// Bytes of each plane for a row of n units (pixels; luma samples for Y211
// and 211P).  v210 rows are padded to whole 128-byte units.
inline int plane_count(int code) {
    switch (code) {
        case QLX_FORMAT_YV16: case QLX_FORMAT_411P: case QLX_FORMAT_211P: case QLX_FORMAT_W210:
        case QLX_FORMAT_W216: case QLX_FORMAT_YV24: case QLX_FORMAT_W409: case QLX_FORMAT_W410:
        case QLX_FORMAT_W411: case QLX_FORMAT_W412: case QLX_FORMAT_W413: case QLX_FORMAT_W414:
        case QLX_FORMAT_W415: case QLX_FORMAT_W416:
            return 3;
        case QLX_FORMAT_PLYUVA8: case QLX_FORMAT_PLYUVA10: case QLX_FORMAT_PLYUVA16: return 4;
        default: return 1;
    }
}
inline size_t plane_bytes(int code, int plane, int32_t n) {
    const size_t un = size_t(n);
    switch (code) {
        case QLX_FORMAT_YUY2: case QLX_FORMAT_UYVY: case QLX_FORMAT_YVYU: case QLX_FORMAT_VYUY:
        case QLX_FORMAT_Y211:
            return 2 * un;
        case QLX_FORMAT_YV16: case QLX_FORMAT_211P: return plane == 0 ? un : un / 2;
        case QLX_FORMAT_Y41P: return un * 3 / 2;
        case QLX_FORMAT_CLJR: return un;
        case QLX_FORMAT_411P: return plane == 0 ? un : un / 4;
        case QLX_FORMAT_Y210: case QLX_FORMAT_Y216: case QLX_FORMAT_V216: return 4 * un;
        case QLX_FORMAT_W210: case QLX_FORMAT_W216: return plane == 0 ? 2 * un : un;
        case QLX_FORMAT_V210: return (un + 47) / 48 * 128;
        case QLX_FORMAT_AYUV: case QLX_FORMAT_VUYA: case QLX_FORMAT_Y410: return 4 * un;
        case QLX_FORMAT_Y416: return 8 * un;
        case QLX_FORMAT_YV24: case QLX_FORMAT_PLYUVA8: case QLX_FORMAT_GRAY: return un;
        case QLX_FORMAT_VUYA32F: return 16 * un;
        default: return 2 * un;  // 16-bit planes: W4nn, PLYUVA10/16, Ynn
    }
}
// Where pixel n starts, for the counts a row driver splits at.
inline size_t plane_offset(int code, int plane, int32_t n) {
    return code == QLX_FORMAT_V210 ? size_t(n) / 6 * 16 : plane_bytes(code, plane, n);
}

// One row of a format, each plane with 64 guard bytes on both sides and its
// first byte `offset` bytes past a 64-byte boundary.
class Row {
public:
    static constexpr uint8_t kGuard = 0xA5;
    Row(int code, int32_t n, size_t offset = 0, uint8_t prefill = 0x5A) : code_(code), n_(n) {
        count_ = plane_count(code);
        for (int p = 0; p < count_; ++p) {
            bytes_[p] = plane_bytes(code, p, n);
            store_[p].assign(bytes_[p] + 256 + offset, kGuard);
            uint8_t* base = store_[p].data() + 64;
            base += (64 - reinterpret_cast<uintptr_t>(base) % 64) % 64;
            ptr_[p] = base + offset;
            std::memset(ptr_[p], prefill, bytes_[p]);
            lo_[p] = ptr_[p] - store_[p].data();
        }
    }
    Row(const Row&) = delete;
    int code() const { return code_; }
    int32_t n() const { return n_; }
    int count() const { return count_; }
    size_t bytes(int p) const { return bytes_[p]; }
    uint8_t* plane(int p) { return ptr_[p]; }
    const uint8_t* plane(int p) const { return ptr_[p]; }
    std::vector<uint8_t> bytes_of(int p) const { return {ptr_[p], ptr_[p] + bytes_[p]}; }
    bool guards_intact() const {
        for (int p = 0; p < count_; ++p) {
            for (size_t i = 0; i < lo_[p]; ++i)
                if (store_[p][i] != kGuard) return false;
            for (size_t i = lo_[p] + bytes_[p]; i < store_[p].size(); ++i)
                if (store_[p][i] != kGuard) return false;
        }
        return true;
    }
    void randomise(std::mt19937& rng) {
        for (int p = 0; p < count_; ++p)
            for (size_t i = 0; i < bytes_[p]; ++i) ptr_[p][i] = uint8_t(rng());
    }
    bool same_as(const Row& o) const {
        if (o.count_ != count_) return false;
        for (int p = 0; p < count_; ++p)
            if (bytes_of(p) != o.bytes_of(p)) return false;
        return true;
    }
    // 8-, 16- or 32-bit little-endian sample i of plane p.
    uint32_t u8(int p, int32_t i) const { return ptr_[p][i]; }
    uint32_t u16(int p, int32_t i) const {
        uint16_t v;
        std::memcpy(&v, ptr_[p] + 2 * i, 2);
        return v;
    }
    uint32_t u32(int p, int32_t i) const {
        uint32_t v;
        std::memcpy(&v, ptr_[p] + 4 * i, 4);
        return v;
    }
    float f32(int p, int32_t i) const {
        float v;
        std::memcpy(&v, ptr_[p] + 4 * i, 4);
        return v;
    }
    void set8(int p, int32_t i, uint32_t v) { ptr_[p][i] = uint8_t(v); }
    void set16(int p, int32_t i, uint32_t v) {
        const uint16_t w = uint16_t(v);
        std::memcpy(ptr_[p] + 2 * i, &w, 2);
    }
    void set32(int p, int32_t i, uint32_t v) { std::memcpy(ptr_[p] + 4 * i, &v, 4); }
    void setf(int p, int32_t i, float v) { std::memcpy(ptr_[p] + 4 * i, &v, 4); }

private:
    int code_, count_ = 0;
    int32_t n_;
    std::vector<uint8_t> store_[4];
    uint8_t* ptr_[4] = {};
    size_t bytes_[4] = {};
    size_t lo_[4] = {};
};

// The maximum-code records of depth d, both forms.
struct MaxCode {
    qlx_max_code_params_t rec;
    qlx_max_code_simd_t simd;
    explicit MaxCode(int depth) { qlx_fill_max_code_yuv(&rec, &simd, depth); }
};

inline void call(qlx_kernel_fn fn, Row& out, const Row& in, int32_t n, size_t out_off, size_t in_off,
                 const void* rec) {
    uint8_t* d[4] = {};
    const uint8_t* s[4] = {};
    for (int p = 0; p < out.count(); ++p) d[p] = out.plane(p) + plane_offset(out.code(), p, int32_t(out_off));
    for (int p = 0; p < in.count(); ++p) s[p] = in.plane(p) + plane_offset(in.code(), p, int32_t(in_off));
    const int a = in.count(), b = out.count();
    if (a == 1 && b == 1) qlx_kernel_cast<qlx_yuv_kernel_1_1>(fn)(d[0], s[0], n, rec);
    else if (a == 1 && b == 3) qlx_kernel_cast<qlx_yuv_kernel_1_3>(fn)(d[0], d[1], d[2], s[0], n, rec);
    else if (a == 1 && b == 4) qlx_kernel_cast<qlx_yuv_kernel_1_4>(fn)(d[0], d[1], d[2], d[3], s[0], n, rec);
    else if (a == 3 && b == 1) qlx_kernel_cast<qlx_yuv_kernel_3_1>(fn)(d[0], s[0], s[1], s[2], n, rec);
    else if (a == 4 && b == 1) qlx_kernel_cast<qlx_yuv_kernel_4_1>(fn)(d[0], s[0], s[1], s[2], s[3], n, rec);
    else ADD_FAILURE() << "no kernel shape " << a << " -> " << b;
}

// Converts the whole row of `in` into `out` in tier t, as the row driver
// does; a tier the entry or the processor lacks runs the portable kernel.
// Returns false when the tier has no SIMD member here.
inline bool run(Tier t, Row& out, const Row& in, const MaxCode* mc = nullptr) {
    const qlx_kernel_entry_t& e = entry(in.code(), out.code());
    EXPECT_TRUE(e.present) << in.code() << " -> " << out.code();
    const int32_t n = in.n();
    const qlx_kernel_slot_t* s = nullptr;
    if (t == Tier::sse || t == Tier::sse_nt) s = &e.sse_direct;
    if (t == Tier::avx2 || t == Tier::avx2_nt) s = &e.avx2_direct;
    int32_t done = 0;
    bool simd = false;
    if (s && s->fn && cpu_has(t)) {
        done = n - n % s->step;
        const bool nt = t == Tier::sse_nt || t == Tier::avx2_nt;
        if (done > 0) call(nt ? s->fn_nt : s->fn, out, in, done, 0, 0, mc ? &mc->simd : nullptr);
        simd = true;
    }
    if (n - done > 0) call(e.c_direct.fn, out, in, n - done, done, done, mc ? &mc->rec : nullptr);
    return simd;
}

}  // namespace yuvt
