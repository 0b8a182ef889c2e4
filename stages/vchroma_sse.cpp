// SSE kernels of the vertical chroma filter: 16 pixels per step at 8 bits
// (SSE2), 8 above (SSE4.1).
#include "kernels/simd/simd_sse.h"
#include "stages/vchroma_body.h"
