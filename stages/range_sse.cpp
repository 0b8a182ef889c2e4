// SSE kernels of the range and depth stage: 16 samples per step for 8-bit
// output, 8 for deeper output (the 8-bit to 8-bit fixed-point kernels need
// SSE2 only).
#include "kernels/simd/simd_sse.h"
#include "stages/range_body.h"
