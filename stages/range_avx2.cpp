// AVX2 kernels of the range and depth stage: 32 samples per step for 8-bit
// output, 16 for deeper output.
#include "kernels/simd/simd_avx2.h"
#include "stages/range_body.h"
