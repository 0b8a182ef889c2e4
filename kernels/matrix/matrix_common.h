// Helpers shared by the portable colour-matrix kernels: float to integer
// conversion and the wrappers that give a row template the argument shape
// of its kernel-table entry.
#pragma once

#include <cstdint>

namespace qlx::matrix {

// x clamped to [lo, hi] (NaN to lo), then rounded to the nearest integer,
// ties to even.  lo and hi are integers within +-2^22, so adding and taking
// away 1.5 * 2^23 rounds in the default rounding mode.
inline int32_t round_clamped(float x, float lo, float hi) {
    // The operand order matters: any comparison with NaN is false, so a NaN x falls through to lo
    // here. Written as x < lo ? lo : x it would keep the NaN, and the integer cast at the end
    // would be undefined.
    x = x > lo ? x : lo;
    // x is an ordinary number or an infinity by now, and +infinity becomes hi. If lo were above
    // hi, the result would be hi.
    x = x < hi ? x : hi;
    // Floats from 2^23 up to 2^24 are spaced 1 apart, so the addition itself drops the fraction:
    // 2.5 gives 12582914 and returns 2, 3.5 gives 12582916 and returns 4. The 1.5 factor keeps the
    // sum in that range for negative x too. Compiler options that let floating-point terms be
    // reassociated would cancel the two constants and leave plain truncation.
    return int32_t((x + 12582912.0f) - 12582912.0f);
}

// x clamped to [lo, hi] (NaN to lo), then truncated toward zero.
inline int32_t trunc_clamped(float x, float lo, float hi) {
    // Same operand order as in round_clamped, so that NaN becomes lo.
    x = x > lo ? x : lo;
    x = x < hi ? x : hi;
    // 2.9 gives 2 and -2.9 gives -2. No constant is added here, so the bounds only have to fit
    // int32_t, not +-2^22.
    return int32_t(x);
}

// All three arguments must have the same width: an int64_t value with plain int bounds matches
// neither overload better and does not compile, hence the int64_t(-32768) casts in yuv_rgb_fix8.
inline int32_t clamp_i(int32_t x, int32_t lo, int32_t hi) { return x < lo ? lo : (x > hi ? hi : x); }
// Lets a 64-bit coefficient be saturated before it is narrowed, so 40000 becomes 32767 instead of
// wrapping to a negative 16-bit value.
inline int64_t clamp_i(int64_t x, int64_t lo, int64_t hi) { return x < lo ? lo : (x > hi ? hi : x); }

}  // namespace qlx::matrix

// Kernel definitions in the shapes of the kernel table; ROW is a row
// template taking (destination plane array, source plane array, n, record).
#define QLX_MATRIX_KERNEL_1_1(name, ...)                                               \
    void name(uint8_t* d0, const uint8_t* s0, int32_t n, const void* p) {              \
        uint8_t* d[4] = {d0, nullptr, nullptr, nullptr};                               \
        uint8_t* s[4] = {const_cast<uint8_t*>(s0), nullptr, nullptr, nullptr};         \
        __VA_ARGS__(d, s, n, p);                                                       \
    }
// ROW is taken as __VA_ARGS__ because the commas of a template argument list would otherwise split
// it into several macro arguments. The const_cast only gives both arrays one type; ROW must not
// write through s.
#define QLX_MATRIX_KERNEL_3_1(name, ...)                                                                   \
    void name(uint8_t* d0, const uint8_t* s0, const uint8_t* s1, const uint8_t* s2, int32_t n,            \
              const void* p) {                                                                             \
        uint8_t* d[4] = {d0, nullptr, nullptr, nullptr};                                                   \
        uint8_t* s[4] = {const_cast<uint8_t*>(s0), const_cast<uint8_t*>(s1), const_cast<uint8_t*>(s2),     \
                         nullptr};                                                                         \
        __VA_ARGS__(d, s, n, p);                                                                           \
    }
// The fourth source row, alpha in the planar layouts, arrives as s[3].
#define QLX_MATRIX_KERNEL_4_1(name, ...)                                                                   \
    void name(uint8_t* d0, const uint8_t* s0, const uint8_t* s1, const uint8_t* s2, const uint8_t* s3,    \
              int32_t n, const void* p) {                                                                  \
        uint8_t* d[4] = {d0, nullptr, nullptr, nullptr};                                                   \
        uint8_t* s[4] = {const_cast<uint8_t*>(s0), const_cast<uint8_t*>(s1), const_cast<uint8_t*>(s2),     \
                         const_cast<uint8_t*>(s3)};                                                        \
        __VA_ARGS__(d, s, n, p);                                                                           \
    }
// d[3] is null, so ROW must not store an alpha plane.
#define QLX_MATRIX_KERNEL_1_3(name, ...)                                                        \
    void name(uint8_t* d0, uint8_t* d1, uint8_t* d2, const uint8_t* s0, int32_t n, const void* p) { \
        uint8_t* d[4] = {d0, d1, d2, nullptr};                                                  \
        uint8_t* s[4] = {const_cast<uint8_t*>(s0), nullptr, nullptr, nullptr};                  \
        __VA_ARGS__(d, s, n, p);                                                                \
    }
#define QLX_MATRIX_KERNEL_1_4(name, ...)                                                                   \
    void name(uint8_t* d0, uint8_t* d1, uint8_t* d2, uint8_t* d3, const uint8_t* s0, int32_t n,           \
              const void* p) {                                                                             \
        uint8_t* d[4] = {d0, d1, d2, d3};                                                                  \
        uint8_t* s[4] = {const_cast<uint8_t*>(s0), nullptr, nullptr, nullptr};                             \
        __VA_ARGS__(d, s, n, p);                                                                           \
    }
// Pointers pass through unchanged, so with in-place rows d[i] equals s[i], and ROW must read all
// three samples of a pixel before storing any.
#define QLX_MATRIX_KERNEL_3_3(name, ...)                                                                   \
    void name(uint8_t* d0, uint8_t* d1, uint8_t* d2, const uint8_t* s0, const uint8_t* s1,                \
              const uint8_t* s2, int32_t n, const void* p) {                                               \
        uint8_t* d[4] = {d0, d1, d2, nullptr};                                                             \
        uint8_t* s[4] = {const_cast<uint8_t*>(s0), const_cast<uint8_t*>(s1), const_cast<uint8_t*>(s2),     \
                         nullptr};                                                                         \
        __VA_ARGS__(d, s, n, p);                                                                           \
    }
// Planes keep their argument order: for YUV rows index 1 is V and index 2 is U, unlike the Y, U, V
// order of c[] in the pixel layouts.
#define QLX_MATRIX_KERNEL_4_4(name, ...)                                                                   \
    void name(uint8_t* d0, uint8_t* d1, uint8_t* d2, uint8_t* d3, const uint8_t* s0, const uint8_t* s1,   \
              const uint8_t* s2, const uint8_t* s3, int32_t n, const void* p) {                            \
        uint8_t* d[4] = {d0, d1, d2, d3};                                                                  \
        uint8_t* s[4] = {const_cast<uint8_t*>(s0), const_cast<uint8_t*>(s1), const_cast<uint8_t*>(s2),     \
                         const_cast<uint8_t*>(s3)};                                                        \
        __VA_ARGS__(d, s, n, p);                                                                           \
    }
