// Rows of the colour-matrix formats for kernel-level tests: pixel access by
// format code, written from the layout tables independently of the
// kernels' own accessors, and one-row conversion through the kernel table.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "qlx.h"
#include "support/kernel_harness.h"

namespace mxt {

enum class Kind { packed8, planar8, planar16, word555, word565, dpx10, float32 };

struct Layout {
    int32_t code;
    Kind kind;
    int planes;
    int bytes;   // per pixel (packed) or per sample (planar)
    int off[4];  // packed: byte of components 0, 1, 2 (Y, U, V or R, G, B) and alpha, -1 absent
    int fill;    // packed: value of a fourth byte without alpha (-1: none)
    bool alpha;
};

inline Layout layout_of(int32_t code) {
    switch (code) {
    case QLX_FORMAT_VUYA: return {code, Kind::packed8, 1, 4, {2, 1, 0, 3}, -1, true};
    case QLX_FORMAT_AYUV: return {code, Kind::packed8, 1, 4, {1, 2, 3, 0}, -1, true};
    case QLX_FORMAT_BGRA: return {code, Kind::packed8, 1, 4, {2, 1, 0, 3}, -1, true};
    case QLX_FORMAT_ARGB: return {code, Kind::packed8, 1, 4, {1, 2, 3, 0}, -1, true};
    case QLX_FORMAT_RGBA: return {code, Kind::packed8, 1, 4, {0, 1, 2, 3}, -1, true};
    case QLX_FORMAT_BGR4: return {code, Kind::packed8, 1, 4, {2, 1, 0, -1}, 0, false};
    case QLX_FORMAT_BGR3: return {code, Kind::packed8, 1, 3, {2, 1, 0, -1}, -1, false};
    case QLX_FORMAT_RGB3: return {code, Kind::packed8, 1, 3, {0, 1, 2, -1}, -1, false};
    case QLX_FORMAT_R555: return {code, Kind::word555, 1, 2, {}, -1, false};
    case QLX_FORMAT_R565: return {code, Kind::word565, 1, 2, {}, -1, false};
    case QLX_FORMAT_DPX10: return {code, Kind::dpx10, 1, 4, {}, -1, false};
    case QLX_FORMAT_BGRA32F: return {code, Kind::float32, 1, 16, {}, -1, true};
    case QLX_FORMAT_YV24:
    case QLX_FORMAT_R24P: return {code, Kind::planar8, 3, 1, {}, -1, false};
    case QLX_FORMAT_PLYUVA8:
    case QLX_FORMAT_PLRGBA8: return {code, Kind::planar8, 4, 1, {}, -1, true};
    case QLX_FORMAT_PLYUVA10:
    case QLX_FORMAT_PLYUVA16:
    case QLX_FORMAT_PLRGBA10:
    case QLX_FORMAT_PLRGBA16: return {code, Kind::planar16, 4, 2, {}, -1, true};
    default: return {code, Kind::planar16, 3, 2, {}, -1, false};  // W4nn, RnnP
    }
}

inline bool is_yuv(int32_t code) {
    switch (code) {
    case QLX_FORMAT_VUYA:
    case QLX_FORMAT_AYUV:
    case QLX_FORMAT_YV24:
    case QLX_FORMAT_PLYUVA8:
    case QLX_FORMAT_PLYUVA10:
    case QLX_FORMAT_PLYUVA16:
    case QLX_FORMAT_W409:
    case QLX_FORMAT_W410:
    case QLX_FORMAT_W411:
    case QLX_FORMAT_W412:
    case QLX_FORMAT_W413:
    case QLX_FORMAT_W414:
    case QLX_FORMAT_W415:
    case QLX_FORMAT_W416: return true;
    default: return false;
    }
}

// Integer pixel: components 0..2 are (Y, U, V) or (R, G, B).
struct Pixel {
    int32_t c[3];
    int32_t a;
};

// One row of n pixels; planes in the library's internal order, so planar
// YUV sample slots map components (Y, U, V) to planes (0, 2, 1).
class Row {
public:
    Row(int32_t code, int32_t n, uint8_t prefill = 0) : l_(layout_of(code)), n_(n) {
        for (int p = 0; p < l_.planes; ++p) planes_.emplace_back(size_t(n) * size_t(l_.bytes), prefill);
        for (int p = 0; p < l_.planes; ++p) ptrs_[p] = planes_[size_t(p)].data();
    }
    int32_t code() const { return l_.code; }
    int32_t size() const { return n_; }
    uint8_t* const* planes() { return ptrs_; }
    const uint8_t* const* cplanes() const { return const_cast<const uint8_t* const*>(ptrs_); }
    std::vector<uint8_t>& plane(int p) { return planes_[size_t(p)]; }

    void set(int32_t i, const Pixel& px) {
        switch (l_.kind) {
        case Kind::packed8: {
            uint8_t* q = ptrs_[0] + l_.bytes * i;
            for (int c = 0; c < 3; ++c) q[l_.off[c]] = uint8_t(px.c[c]);
            if (l_.alpha) q[l_.off[3]] = uint8_t(px.a);
            else if (l_.bytes == 4) q[3] = uint8_t(px.a);  // a fourth byte that is not alpha
            break;
        }
        case Kind::planar8:
        case Kind::planar16:
            for (int c = 0; c < 3; ++c) put(slot(c), i, px.c[c]);
            if (l_.alpha) put(3, i, px.a);
            break;
        case Kind::word555:
        case Kind::word565: put(0, i, px.c[0]); break;  // the raw word in c[0]
        case Kind::dpx10: {
            const uint32_t v = uint32_t(px.c[0]);  // the raw word in c[0]
            uint8_t* q = ptrs_[0] + 4 * i;
            q[0] = uint8_t(v >> 24);
            q[1] = uint8_t(v >> 16);
            q[2] = uint8_t(v >> 8);
            q[3] = uint8_t(v);
            break;
        }
        case Kind::float32: break;
        }
    }
    // Components as codes (packed 16-bit RGB and DPX10 unpacked into codes
    // by their field layouts).
    Pixel get(int32_t i) const {
        Pixel px{{0, 0, 0}, -1};
        switch (l_.kind) {
        case Kind::packed8: {
            const uint8_t* q = ptrs_[0] + l_.bytes * i;
            for (int c = 0; c < 3; ++c) px.c[c] = q[l_.off[c]];
            px.a = l_.alpha ? q[l_.off[3]] : (l_.bytes == 4 ? q[3] : -1);
            break;
        }
        case Kind::planar8:
        case Kind::planar16:
            for (int c = 0; c < 3; ++c) px.c[c] = fetch(slot(c), i);
            if (l_.alpha) px.a = fetch(3, i);
            break;
        case Kind::word555:
        case Kind::word565:
        case Kind::dpx10: px.c[0] = int32_t(raw(i)); break;
        case Kind::float32: break;
        }
        return px;
    }
    uint32_t raw(int32_t i) const {
        const uint8_t* q = ptrs_[0] + l_.bytes * i;
        if (l_.kind == Kind::dpx10) return (uint32_t(q[0]) << 24) | (uint32_t(q[1]) << 16) | (uint32_t(q[2]) << 8) | q[3];
        return uint32_t(q[0]) | (uint32_t(q[1]) << 8);
    }
    void set_f(int32_t i, float r, float g, float b, float a) {
        const float q[4] = {b, g, r, a};
        std::memcpy(ptrs_[0] + 16 * i, q, 16);
    }
    void get_f(int32_t i, float out[4]) const {  // B, G, R, A
        std::memcpy(out, ptrs_[0] + 16 * i, 16);
    }

private:
    // Plane of component c: YUV planes are Y, V, U.
    int slot(int c) const { return is_yuv(l_.code) ? (c == 0 ? 0 : (c == 1 ? 2 : 1)) : c; }
    void put(int p, int32_t i, int32_t v) {
        uint8_t* q = ptrs_[p] + l_.bytes * i;
        q[0] = uint8_t(v);
        if (l_.bytes == 2) q[1] = uint8_t(v >> 8);
    }
    int32_t fetch(int p, int32_t i) const {
        const uint8_t* q = ptrs_[p] + l_.bytes * i;
        return l_.bytes == 2 ? int32_t(q[0] | (q[1] << 8)) : int32_t(q[0]);
    }

    Layout l_;
    int32_t n_;
    std::vector<std::vector<uint8_t>> planes_;
    uint8_t* ptrs_[4] = {};
};

// Converts `in` into `out` with the portable kernel of the entry's variant.
inline void convert(const Row& in, Row& out, const void* record, bool fixed) {
    qlx::test::KernelCase c{};
    c.src = in.code();
    c.dst = out.code();
    c.record_c = record;
    const qlx::qlx_kernel_entry_t& e = qlx::test::kernel_entry(c.src, c.dst);
    ASSERT_TRUE(e.present);
    ASSERT_NE(fixed ? e.c_fix.fn : e.c_flt.fn, nullptr);
    qlx::test::run_row(c, qlx::test::KernelTier::portable, out.planes(), in.cplanes(), in.size(),
                       fixed ? qlx::test::KernelVariant::fix : qlx::test::KernelVariant::flt);
}

}  // namespace mxt
