// Names of a tier's kernels derived from one family name: QLX_TIER_KERNEL(f)
// is f_sse or f_avx2 and QLX_TIER_KERNEL_NT(f) its non-temporal twin, after
// the including tier header has defined QLX_TIER.
#pragma once

#define QLX_CAT3_(a, b, c) a##b##c
#define QLX_CAT3(a, b, c) QLX_CAT3_(a, b, c)
#define QLX_TIER_KERNEL(name) QLX_CAT3(name, _, QLX_TIER)
#define QLX_TIER_KERNEL_NT(name) QLX_CAT3(name, _, QLX_CAT3(QLX_TIER, _, nt))

// Defines the pair of a kernel over the row job's arrays (qlx_kernel_arrays_t)
// from a template whose last argument selects non-temporal stores.
#define QLX_TIER_ARRAYS_PAIR(name, impl, ...)                                                            \
    void QLX_TIER_KERNEL(name)(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) {    \
        impl<__VA_ARGS__, false>(d, s, n, c);                                                            \
    }                                                                                                    \
    void QLX_TIER_KERNEL_NT(name)(uint8_t* const* d, const uint8_t* const* s, int32_t n, const void* c) { \
        impl<__VA_ARGS__, true>(d, s, n, c);                                                             \
    }
