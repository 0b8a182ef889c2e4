// SSE pairs of the XYZ repacking kernels.  XYZ8 <-> PLXYZ8 have the byte
// layout of RGB3 <-> R24P and run those kernels (8 and 16 pixels per step);
// XYZ12 <-> PLXYZ12 move four pixels of 16-bit words per step with byte
// shuffles.  Only PLXYZ8 -> XYZ8 stores whole aligned registers, so only
// its non-temporal member differs from the plain one.
#include "kernels/repack/rgb8.h"
#include "kernels/simd/simd_sse.h"
#include "kernels/xyz/xyz_kernels.h"

namespace qlx::sse {
namespace {

// Words w of the 24 bytes of four XYZ12 pixels (register a: words 0..7,
// register b: words 8..11) gathered into one plane's four words: the
// control for a and for b (-1 bytes give zero).
struct gather {
    int8_t a[16], b[16];
};
constexpr gather plane_of_packed(int k) {
    gather g{};
    for (int i = 0; i < 16; ++i) g.a[i] = g.b[i] = -1;
    for (int p = 0; p < 4; ++p) {
        const int w = 3 * p + k;
        for (int byte = 0; byte < 2; ++byte) {
            if (w < 8) g.a[2 * p + byte] = int8_t(2 * w + byte);
            else g.b[2 * p + byte] = int8_t(2 * (w - 8) + byte);
        }
    }
    return g;
}
// Packed word w (0..11) from the planes: register xy holds X0..X3, Y0..Y3,
// register z holds Z0..Z3; out0 takes words 0..7, out1 words 8..11.
struct scatter {
    int8_t xy0[16], z0[16], xy1[16], z1[16];
};
constexpr scatter packed_of_planes() {
    scatter s{};
    for (int i = 0; i < 16; ++i) s.xy0[i] = s.z0[i] = s.xy1[i] = s.z1[i] = -1;
    for (int w = 0; w < 12; ++w) {
        const int p = w / 3, k = w % 3;
        for (int byte = 0; byte < 2; ++byte) {
            const int8_t from = int8_t(2 * (k == 2 ? p : 4 * k + p) + byte);
            int8_t* dst = w < 8 ? (k == 2 ? s.z0 : s.xy0) : (k == 2 ? s.z1 : s.xy1);
            dst[2 * (w % 8) + byte] = from;
        }
    }
    return s;
}

constexpr gather kX = plane_of_packed(0), kY = plane_of_packed(1), kZ = plane_of_packed(2);
constexpr scatter kPack = packed_of_planes();

inline __m128i ctrl(const int8_t (&c)[16]) { return shuffle_ctrl(c); }

void unpack12(uint8_t* x, uint8_t* y, uint8_t* z, const uint8_t* s, int32_t n) {
    const __m128i xa = ctrl(kX.a), xb = ctrl(kX.b), ya = ctrl(kY.a), yb = ctrl(kY.b), za = ctrl(kZ.a),
                  zb = ctrl(kZ.b);
    for (; n > 0; n -= 4, s += 24, x += 8, y += 8, z += 8) {
        const __m128i a = load16(s), b = load8(s + 16);
        store8(x, _mm_or_si128(_mm_shuffle_epi8(a, xa), _mm_shuffle_epi8(b, xb)));
        store8(y, _mm_or_si128(_mm_shuffle_epi8(a, ya), _mm_shuffle_epi8(b, yb)));
        store8(z, _mm_or_si128(_mm_shuffle_epi8(a, za), _mm_shuffle_epi8(b, zb)));
    }
}

void pack12(uint8_t* d, const uint8_t* x, const uint8_t* y, const uint8_t* z, int32_t n) {
    const __m128i c0 = ctrl(kPack.xy0), c1 = ctrl(kPack.z0), c2 = ctrl(kPack.xy1), c3 = ctrl(kPack.z1);
    for (; n > 0; n -= 4, d += 24, x += 8, y += 8, z += 8) {
        const __m128i xy = _mm_unpacklo_epi64(load8(x), load8(y)), zz = load8(z);
        store16(d, _mm_or_si128(_mm_shuffle_epi8(xy, c0), _mm_shuffle_epi8(zz, c1)));
        store8(d + 16, _mm_or_si128(_mm_shuffle_epi8(xy, c2), _mm_shuffle_epi8(zz, c3)));
    }
}

}  // namespace

void qlx_repack_xyz8_to_plxyz8_sse(uint8_t* x, uint8_t* y, uint8_t* z, const uint8_t* s, int32_t n, const void* p) {
    qlx_repack_rgb3_to_r24p_sse(x, y, z, s, n, p);
}
void qlx_repack_xyz8_to_plxyz8_sse_nt(uint8_t* x, uint8_t* y, uint8_t* z, const uint8_t* s, int32_t n,
                                      const void* p) {
    qlx_repack_rgb3_to_r24p_sse(x, y, z, s, n, p);
}
void qlx_repack_plxyz8_to_xyz8_sse(uint8_t* d, const uint8_t* x, const uint8_t* y, const uint8_t* z, int32_t n,
                                   const void* p) {
    qlx_repack_r24p_to_rgb3_sse(d, x, y, z, n, p);
}
void qlx_repack_plxyz8_to_xyz8_sse_nt(uint8_t* d, const uint8_t* x, const uint8_t* y, const uint8_t* z, int32_t n,
                                      const void* p) {
    qlx_repack_r24p_to_rgb3_sse_nt(d, x, y, z, n, p);
}
void qlx_repack_xyz12_to_plxyz12_sse(uint8_t* x, uint8_t* y, uint8_t* z, const uint8_t* s, int32_t n, const void*) {
    unpack12(x, y, z, s, n);
}
void qlx_repack_xyz12_to_plxyz12_sse_nt(uint8_t* x, uint8_t* y, uint8_t* z, const uint8_t* s, int32_t n,
                                        const void*) {
    unpack12(x, y, z, s, n);
}
void qlx_repack_plxyz12_to_xyz12_sse(uint8_t* d, const uint8_t* x, const uint8_t* y, const uint8_t* z, int32_t n,
                                     const void*) {
    pack12(d, x, y, z, n);
}
void qlx_repack_plxyz12_to_xyz12_sse_nt(uint8_t* d, const uint8_t* x, const uint8_t* y, const uint8_t* z, int32_t n,
                                        const void*) {
    pack12(d, x, y, z, n);
}

}  // namespace qlx::sse
