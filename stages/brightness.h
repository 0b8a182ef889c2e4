// Brightness stage (STAGE_BRIGHTNESS): adds one signed constant to every
// sample of the luma plane and clamps the sum to the plane's code range
// 0 .. 2^depth - 1.
#pragma once

#include <cstdint>

#include "core/kernel_table/kernel_shapes.h"
#include "core/planning/stage.h"
#include "core/planning/stage_builder.h"

namespace qlx {

#pragma pack(push, 1)
struct qlx_brightness_req_t {
    int8_t brightness;  // the configuration's brightness clamped to -100 .. 100
    uint8_t depth;      // sample depth of the luma plane
    uint8_t plane;      // index of the first luma plane of the stage's input
};
#pragma pack(pop)
static_assert(sizeof(qlx_brightness_req_t) == 3);

struct qlx_brightness_params_t {
    int16_t offset;  // added to every sample
    uint8_t plane;
    // Portable record: the highest code 2^depth - 1.  SIMD record: the
    // saturation bias (255 or 65535) - (2^depth - 1) of the 16-bit kernels.
    uint16_t limit;
};

// The request of a brightness stage: the configured value clamped to
// -100 .. 100 (a host's 250 acts as 100), the luma plane and its depth.
qlx_brightness_req_t qlx_brightness_request(int32_t brightness, int32_t depth, int32_t plane);

// Fills the portable and the SIMD record from the request.
void qlx_fill_brightness_params(const qlx_brightness_req_t* req, qlx_brightness_params_t* scalar,
                                qlx_brightness_params_t* simd);

// Builds the stage from its request: one row per step through
// qlx_run_rows_arrays, the portable and the SIMD record.  0, the stage
// initialisation's status, or QLX_STATUS_OUT_OF_MEMORY.
int32_t qlx_build_brightness_stage(qlx_stage_t* stage, qlx_allocate_fn allocate, void* user_data,
                                   const qlx_brightness_req_t* req);

// The builder of STAGE_BRIGHTNESS: the request from the configuration and
// the stage's input description.
int32_t qlx_plan_brightness_stage(qlx_stage_t* stage, const qlx_stage_build_ctx_t* ctx);

// Kernels: (destination rows, source rows, sample count, record); entry 0
// of each array is the plane's row.
qlx_kernel_arrays_t qlx_brightness_8bit_c, qlx_brightness_16bit_c;
namespace sse {
qlx_kernel_arrays_t qlx_brightness_8bit_sse, qlx_brightness_8bit_sse_nt;
qlx_kernel_arrays_t qlx_brightness_16bit_sse, qlx_brightness_16bit_sse_nt;
}  // namespace sse

}  // namespace qlx
