// Definitions of the named RGB repacking kernels over the family templates.
// Every template takes all four planes of each side (absent planes null),
// the count and the record:
//   to planes:   impl(dst_r, dst_g, dst_b, dst_a, src, n, rec)
//   from planes: impl(dst, src_r, src_g, src_b, src_a, n, rec)
// The SSE forms take the store policy as first template argument and define
// the pair NAME_sse (plain stores) and NAME_sse_nt (non-temporal stores).
#pragma once

#include <cstdint>

#define QLX_RGB_C_1_3(NAME, ...)                                                                         \
    void NAME(uint8_t* r, uint8_t* g, uint8_t* b, const uint8_t* s, int32_t n, const void* rec) {        \
        __VA_ARGS__(r, g, b, nullptr, s, n, rec);                                                        \
    }
#define QLX_RGB_C_1_4(NAME, ...)                                                                         \
    void NAME(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a, const uint8_t* s, int32_t n,               \
              const void* rec) {                                                                         \
        __VA_ARGS__(r, g, b, a, s, n, rec);                                                              \
    }
#define QLX_RGB_C_3_1(NAME, ...)                                                                         \
    void NAME(uint8_t* d, const uint8_t* r, const uint8_t* g, const uint8_t* b, int32_t n,               \
              const void* rec) {                                                                         \
        __VA_ARGS__(d, r, g, b, nullptr, n, rec);                                                        \
    }
#define QLX_RGB_C_4_1(NAME, ...)                                                                         \
    void NAME(uint8_t* d, const uint8_t* r, const uint8_t* g, const uint8_t* b, const uint8_t* a,        \
              int32_t n, const void* rec) {                                                              \
        __VA_ARGS__(d, r, g, b, a, n, rec);                                                              \
    }

#define QLX_RGB_SSE_1_3(NAME, IMPL, ...)                                                                 \
    QLX_RGB_C_1_3(NAME##_sse, IMPL<store<false>, __VA_ARGS__>)                                            \
    QLX_RGB_C_1_3(NAME##_sse_nt, IMPL<store<true>, __VA_ARGS__>)
#define QLX_RGB_SSE_1_4(NAME, IMPL, ...)                                                                 \
    QLX_RGB_C_1_4(NAME##_sse, IMPL<store<false>, __VA_ARGS__>)                                            \
    QLX_RGB_C_1_4(NAME##_sse_nt, IMPL<store<true>, __VA_ARGS__>)
#define QLX_RGB_SSE_3_1(NAME, IMPL, ...)                                                                 \
    QLX_RGB_C_3_1(NAME##_sse, IMPL<store<false>, __VA_ARGS__>)                                            \
    QLX_RGB_C_3_1(NAME##_sse_nt, IMPL<store<true>, __VA_ARGS__>)
#define QLX_RGB_SSE_4_1(NAME, IMPL, ...)                                                                 \
    QLX_RGB_C_4_1(NAME##_sse, IMPL<store<false>, __VA_ARGS__>)                                            \
    QLX_RGB_C_4_1(NAME##_sse_nt, IMPL<store<true>, __VA_ARGS__>)
