// AVX2 kernels of the vertical chroma filter: 32 pixels per step at 8 bits,
// 16 above.
#include "kernels/simd/simd_avx2.h"
#include "stages/vchroma_body.h"
