// AVX2 kernels of the vertical scaler above 8 bits: 16 columns per step;
// full 16-bit samples split as x >> 8 and x & 255.
#include "kernels/simd/simd_avx2.h"

#define QLX_VSCALE_SPLIT 8
#include "stages/vscale_body.h"
