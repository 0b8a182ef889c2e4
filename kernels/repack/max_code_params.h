// The record of the same-model conversions between integer and
// floating-point samples: the maximum code M = 2^d - 1 of the integer side's
// depth d.  The colour-stage builder writes both forms once per stage; the
// portable kernel receives the record, the SIMD kernels the block.
//
//   side                      record (4 bytes)     SIMD block (16 bytes)
//   RGB (BGRA32F <-> RGB)     M as int32           M as float in all four lanes
//   YUV (VUYA32F <-> YUV)     M as float           M as int32 in the first lane
#pragma once

#include <cstdint>

namespace qlx {

struct qlx_max_code_params_t {
    union {
        int32_t code_i32;  // RGB side
        float code_f32;    // YUV side
    };
};
static_assert(sizeof(qlx_max_code_params_t) == 4);

struct alignas(16) qlx_max_code_simd_t {
    union {
        float lanes_f32[4];  // RGB side: M in every lane
        int32_t code_i32;    // YUV side: M in the first lane, the rest unwritten
    };
};
static_assert(sizeof(qlx_max_code_simd_t) == 16);

inline int32_t qlx_max_code_of_depth(int depth) { return int32_t((1u << depth) - 1u); }

// Both forms for an RGB-side conversion of depth d.
inline void qlx_fill_max_code_rgb(qlx_max_code_params_t* rec, qlx_max_code_simd_t* simd, int depth) {
    const int32_t m = qlx_max_code_of_depth(depth);
    rec->code_i32 = m;
    for (float& f : simd->lanes_f32) f = float(m);
}

// Both forms for a YUV-side conversion of depth d.
inline void qlx_fill_max_code_yuv(qlx_max_code_params_t* rec, qlx_max_code_simd_t* simd, int depth) {
    const int32_t m = qlx_max_code_of_depth(depth);
    rec->code_f32 = float(m);
    simd->code_i32 = m;
}

}  // namespace qlx
