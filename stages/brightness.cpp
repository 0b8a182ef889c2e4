#include "stages/brightness.h"

#include "kernels/sample_io.h"

namespace qlx {

qlx_brightness_req_t qlx_brightness_request(int32_t brightness, int32_t depth, int32_t plane) {
    qlx_brightness_req_t r;
    r.brightness = int8_t(brightness < -100 ? -100 : (brightness > 100 ? 100 : brightness));
    r.depth = uint8_t(depth);
    r.plane = uint8_t(plane);
    return r;
}

void qlx_fill_brightness_params(const qlx_brightness_req_t* req, qlx_brightness_params_t* scalar,
                                qlx_brightness_params_t* simd) {
    const int32_t depth = req->depth < 1 ? 1 : (req->depth > 16 ? 16 : req->depth);
    const int32_t m = (1 << depth) - 1;
    // Half the code range scaled by brightness / 100 in single precision,
    // truncated toward zero: -127 .. 127 at 8 bits, -511 .. 511 at 10.
    const float scale = float(req->brightness) / 100.0f;
    const float off = float(m >> 1) * scale;
    const int16_t offset = int16_t(int32_t(off));
    scalar->offset = simd->offset = offset;
    scalar->plane = simd->plane = req->plane;
    scalar->limit = uint16_t(m);
    simd->limit = uint16_t((depth <= 8 ? 255 : 65535) - m);
}

namespace {

template <typename T>
void brightness_c(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto* p = static_cast<const qlx_brightness_params_t*>(ctx);
    const int32_t m = p->limit, off = p->offset;
    const uint8_t* s = src[0];
    uint8_t* d = dst[0];
    for (int32_t x = 0; x < n; ++x) {
        const int32_t v = int32_t(load_sample<T>(s, x)) + off;
        store_sample<T>(d, x, T(v > m ? m : (v < 0 ? 0 : v)));
    }
}

}  // namespace

void qlx_brightness_8bit_c(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    brightness_c<uint8_t>(dst, src, n, ctx);
}
void qlx_brightness_16bit_c(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    brightness_c<uint16_t>(dst, src, n, ctx);
}

}  // namespace qlx
