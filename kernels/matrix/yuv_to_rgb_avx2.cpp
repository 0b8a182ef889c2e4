// AVX2 YUV to RGB kernels for planar sources: 8-bit 32 pixels per step,
// 9- to 16-bit 16 pixels per step.
#include "kernels/simd/simd_avx2.h"
#include "kernels/matrix/matrix_simd.h"
#include "kernels/matrix/yuv_to_rgb8_body.h"
#include "kernels/matrix/yuv_to_rgb_wide_body.h"
