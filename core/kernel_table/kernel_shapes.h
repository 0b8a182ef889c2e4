// Argument shapes of the row kernels held in the kernel table.  A kernel is
// stored untyped (qlx_kernel_fn); the row driver of its stage casts it to the
// shape below that matches the stage's plane counts and calls it once per
// row piece.  Destination row pointers come first, then source row pointers,
// each in the library's internal plane order, then the count and the stage's
// parameter record (null for kernels without one).  Pointers of absent planes
// are null.
#pragma once

#include <cstdint>

namespace qlx {

// One input plane, one output plane.
using qlx_kernel_1_1_t = void(uint8_t* d0, const uint8_t* s0, int32_t n, const void* ctx);
// Two or three input planes, one output plane.
using qlx_kernel_3_1_t = void(uint8_t* d0, const uint8_t* s0, const uint8_t* s1, const uint8_t* s2, int32_t n,
                              const void* ctx);
// Four input planes, one output plane.
using qlx_kernel_4_1_t = void(uint8_t* d0, const uint8_t* s0, const uint8_t* s1, const uint8_t* s2,
                              const uint8_t* s3, int32_t n, const void* ctx);
// One input plane, two or three output planes.
using qlx_kernel_1_3_t = void(uint8_t* d0, uint8_t* d1, uint8_t* d2, const uint8_t* s0, int32_t n,
                              const void* ctx);
// Two or three input planes, two or three output planes.
using qlx_kernel_3_3_t = void(uint8_t* d0, uint8_t* d1, uint8_t* d2, const uint8_t* s0, const uint8_t* s1,
                              const uint8_t* s2, int32_t n, const void* ctx);
// One input plane, four output planes.
using qlx_kernel_1_4_t = void(uint8_t* d0, uint8_t* d1, uint8_t* d2, uint8_t* d3, const uint8_t* s0, int32_t n,
                              const void* ctx);
// Four input planes (or two to four outputs with four inputs).
using qlx_kernel_4_4_t = void(uint8_t* d0, uint8_t* d1, uint8_t* d2, uint8_t* d3, const uint8_t* s0,
                              const uint8_t* s1, const uint8_t* s2, const uint8_t* s3, int32_t n, const void* ctx);
// Stage kernels that take the row job's arrays of destination and source rows.
using qlx_kernel_arrays_t = void(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx);

// The shape a colour stage uses for a inputs and b outputs.
enum class qlx_kernel_shape : int32_t { s1_1, s3_1, s4_1, s1_3, s3_3, s1_4, s4_4, arrays };

constexpr qlx_kernel_shape qlx_color_stage_shape(int inputs, int outputs) {
    if (inputs == 1) {
        return outputs == 1 ? qlx_kernel_shape::s1_1
                            : (outputs < 4 ? qlx_kernel_shape::s1_3 : qlx_kernel_shape::s1_4);
    }
    if (outputs == 1) return inputs < 4 ? qlx_kernel_shape::s3_1 : qlx_kernel_shape::s4_1;
    return inputs < 4 ? qlx_kernel_shape::s3_3 : qlx_kernel_shape::s4_4;
}

}  // namespace qlx
