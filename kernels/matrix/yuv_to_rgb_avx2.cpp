// AVX2 YUV to RGB kernels for 8-bit planar sources, 32 pixels per step.
#include "kernels/simd/simd_avx2.h"
#include "kernels/matrix/matrix_simd.h"
#include "kernels/matrix/yuv_to_rgb8_body.h"
