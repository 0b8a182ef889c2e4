// Test helpers of the packed RGB repacking families: rows of planes with
// guard bytes, and a runner that calls a grid entry's kernels on a row the
// way a row driver does (SIMD member on whole steps, portable kernel on the
// rest).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/kernel_table/kernel_table.h"
#include "kernels/repack/max_code_params.h"
#include "core/kernel_table/kernel_shapes.h"
#include "kernels/repack/rgb10.h"
#include "kernels/repack/rgb16.h"
#include "kernels/repack/rgb555_565.h"
#include "kernels/repack/rgb_float.h"
#include "qlx.h"

namespace rgbt {

enum class Tier { c, sse, sse_nt };
inline const char* tier_name(Tier t) { return t == Tier::c ? "c" : t == Tier::sse ? "sse" : "sse_nt"; }
inline constexpr Tier kTiers[] = {Tier::c, Tier::sse, Tier::sse_nt};

// The families' grid entries in a table of their own.
inline qlx::qlx_kernel_entry_t* table() {
    static qlx::qlx_kernel_entry_t* t = [] {
        auto* p = new qlx::qlx_kernel_entry_t[qlx::QLX_KERNEL_TABLE_SIZE]();
        qlx::qlx_register_rgb555_565_kernels(p);
        qlx::qlx_register_rgb10_kernels(p);
        qlx::qlx_register_rgb16_kernels(p);
        qlx::qlx_register_rgb_float_kernels(p);
        return p;
    }();
    return t;
}
inline const qlx::qlx_kernel_entry_t& entry(int src, int dst) { return *qlx::qlx_grid_entry(table(), src, dst); }

// Planes and bytes per pixel of each plane, as the formats define them.
struct PlaneLayout {
    int count;
    int bytes;  // every plane of these formats has the same sample size
};
inline PlaneLayout layout_of(int code) {
    switch (code) {
        case QLX_FORMAT_BGRA: case QLX_FORMAT_ARGB: case QLX_FORMAT_RGBA: case QLX_FORMAT_BGR4:
        case QLX_FORMAT_AR10: case QLX_FORMAT_AB10: case QLX_FORMAT_DPX10:
            return {1, 4};
        case QLX_FORMAT_BGR3: case QLX_FORMAT_RGB3: return {1, 3};
        case QLX_FORMAT_R555: case QLX_FORMAT_R565: return {1, 2};
        case QLX_FORMAT_B64A: case QLX_FORMAT_A64L: return {1, 8};
        case QLX_FORMAT_BGRA32F: return {1, 16};
        case QLX_FORMAT_R24P: return {3, 1};
        case QLX_FORMAT_PLRGBA8: return {4, 1};
        case QLX_FORMAT_R27P: case QLX_FORMAT_R30P: case QLX_FORMAT_R33P: case QLX_FORMAT_R36P:
        case QLX_FORMAT_R39P: case QLX_FORMAT_R42P: case QLX_FORMAT_R45P: case QLX_FORMAT_R48P:
            return {3, 2};
        case QLX_FORMAT_PLRGBA10: case QLX_FORMAT_PLRGBA16: return {4, 2};
        default: return {0, 0};
    }
}

// Sample depth of a planar integer format.
inline int depth_of(int code) {
    switch (code) {
        case QLX_FORMAT_R24P: case QLX_FORMAT_PLRGBA8: return 8;
        case QLX_FORMAT_R27P: return 9;
        case QLX_FORMAT_R30P: case QLX_FORMAT_PLRGBA10: return 10;
        case QLX_FORMAT_R33P: return 11;
        case QLX_FORMAT_R36P: return 12;
        case QLX_FORMAT_R39P: return 13;
        case QLX_FORMAT_R42P: return 14;
        case QLX_FORMAT_R45P: return 15;
        case QLX_FORMAT_R48P: case QLX_FORMAT_PLRGBA16: return 16;
        default: return 0;
    }
}

// The two forms of the max-code record, written here from their byte layout.
struct MaxCode {
    qlx::qlx_max_code_params_t rec;
    qlx::qlx_max_code_simd_t simd;
    explicit MaxCode(int depth) {
        const int32_t m = (int32_t(1) << depth) - 1;
        std::memcpy(&rec, &m, 4);
        const float f = float(m);
        for (int i = 0; i < 4; ++i) std::memcpy(reinterpret_cast<uint8_t*>(&simd) + 4 * i, &f, 4);
    }
};

// One row of a format: each plane 64-byte aligned at `offset` bytes past
// the alignment, followed by guard bytes.
class Row {
public:
    static constexpr int kGuard = 64;
    static constexpr uint8_t kGuardByte = 0xA5;

    Row(int code, int width, int offset = 0) : layout_(layout_of(code)), width_(width) {
        for (int p = 0; p < layout_.count; ++p) {
            store_[p].assign(size_t(width) * layout_.bytes + kGuard + 128, kGuardByte);
            const uintptr_t base = reinterpret_cast<uintptr_t>(store_[p].data());
            ptr_[p] = store_[p].data() + ((64 - base % 64) % 64) + offset;
        }
    }
    int planes() const { return layout_.count; }
    int width() const { return width_; }
    size_t plane_bytes() const { return size_t(width_) * layout_.bytes; }
    uint8_t* plane(int p) { return ptr_[p]; }
    const uint8_t* plane(int p) const { return ptr_[p]; }
    std::vector<uint8_t> bytes(int p) const { return {ptr_[p], ptr_[p] + plane_bytes()}; }
    void set_bytes(int p, const std::vector<uint8_t>& v) { std::memcpy(ptr_[p], v.data(), plane_bytes()); }

    // Samples of planar formats.
    uint32_t sample(int p, int i) const {
        return layout_.bytes == 1 ? ptr_[p][i] : uint32_t(ptr_[p][2 * i]) | (uint32_t(ptr_[p][2 * i + 1]) << 8);
    }
    void set_sample(int p, int i, uint32_t v) {
        if (layout_.bytes == 1) {
            ptr_[p][i] = uint8_t(v);
        } else {
            ptr_[p][2 * i] = uint8_t(v);
            ptr_[p][2 * i + 1] = uint8_t(v >> 8);
        }
    }
    // Floats of BGRA32F (component c of pixel i).
    float f32(int i, int c) const {
        float f;
        std::memcpy(&f, ptr_[0] + 16 * i + 4 * c, 4);
        return f;
    }
    void set_f32(int i, int c, float f) { std::memcpy(ptr_[0] + 16 * i + 4 * c, &f, 4); }

    // True when no byte after the row and before the plane start changed.
    bool guards_intact() const {
        for (int p = 0; p < layout_.count; ++p) {
            const uint8_t* begin = store_[p].data();
            for (const uint8_t* q = begin; q < ptr_[p]; ++q)
                if (*q != kGuardByte) return false;
            for (const uint8_t* q = ptr_[p] + plane_bytes(); q < begin + store_[p].size(); ++q)
                if (*q != kGuardByte) return false;
        }
        return true;
    }

private:
    PlaneLayout layout_;
    int width_;
    std::vector<uint8_t> store_[4];
    uint8_t* ptr_[4] = {};
};

// Calls one kernel of the given shape on n pixels starting at pixel `first`.
inline void call(qlx::qlx_kernel_fn f, Row& out, const Row& in, int first, int n, const void* rec) {
    uint8_t* d[4] = {};
    const uint8_t* s[4] = {};
    for (int p = 0; p < out.planes(); ++p) d[p] = out.plane(p) + size_t(first) * (out.plane_bytes() / out.width());
    for (int p = 0; p < in.planes(); ++p) s[p] = in.plane(p) + size_t(first) * (in.plane_bytes() / in.width());
    using namespace qlx;
    const int a = in.planes(), b = out.planes();
    if (a == 1 && b == 1) qlx_kernel_cast<qlx_kernel_1_1_t>(f)(d[0], s[0], n, rec);
    else if (a == 1 && b == 3) qlx_kernel_cast<qlx_kernel_1_3_t>(f)(d[0], d[1], d[2], s[0], n, rec);
    else if (a == 1 && b == 4) qlx_kernel_cast<qlx_kernel_1_4_t>(f)(d[0], d[1], d[2], d[3], s[0], n, rec);
    else if (a == 3 && b == 1) qlx_kernel_cast<qlx_kernel_3_1_t>(f)(d[0], s[0], s[1], s[2], n, rec);
    else if (a == 4 && b == 1) qlx_kernel_cast<qlx_kernel_4_1_t>(f)(d[0], s[0], s[1], s[2], s[3], n, rec);
}

// Converts the whole row with entry (src, dst) in tier t.  The SIMD tiers
// fall back to the portable kernel for entries without an SSE pair.
inline void run(int src, int dst, Tier t, Row& out, const Row& in, const MaxCode* m = nullptr) {
    const qlx::qlx_kernel_entry_t& e = entry(src, dst);
    const int width = in.width();
    int done = 0;
    if (t != Tier::c && e.sse_direct.fn) {
        const int n = width - width % e.sse_direct.step;
        if (n > 0) call(t == Tier::sse ? e.sse_direct.fn : e.sse_direct.fn_nt, out, in, 0, n, m ? &m->simd : nullptr);
        done = n;
    }
    if (width > done) call(e.c_direct.fn, out, in, done, width - done, m ? &m->rec : nullptr);
}

}  // namespace rgbt
