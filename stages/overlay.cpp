#include "stages/overlay.h"

#include <cstring>

#include "kernels/sample_io.h"

namespace qlx {
namespace {

template <typename T>
void overlay_c(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    const auto* p = static_cast<const qlx_overlay_params_t*>(ctx);
    uint8_t* d = dst[0];
    if (n <= 0) return;
    if (d != src[0]) std::memmove(d, src[0], size_t(n) * sizeof(T));
    const int32_t hf = p->h_factor ? p->h_factor : 1, vf = p->v_factor ? p->v_factor : 1;
    const int32_t up = p->depth > 8 ? p->depth - 8 : 0;
    const int32_t mid = 1 << ((p->depth ? p->depth : 8) - 1);
    const int32_t r = p->row;
    for (const qlx_overlay_config_s* o = p->overlays; o != nullptr; o = o->next) {
        const int32_t top = o->y / vf, rows = o->height / vf;
        if (r < top || r >= top + rows || o->luma == nullptr) continue;
        const int32_t w = o->width / hf, left = o->x / hf;
        // Sample i of this plane row covers the overlay's full-resolution
        // sample at the top-left of its block: every plane indexes the
        // picture alike, whatever its factors.
        const uint8_t* pic = o->luma + ptrdiff_t(r - top) * vf * o->width;
        for (int32_t i = 0; i < w; ++i) {
            const int32_t x = left + i;
            if (x < 0 || x >= n) continue;
            const int32_t l = pic[ptrdiff_t(i) * hf];
            if (l == 0) continue;
            if (p->is_alpha) {
                const int32_t v = l << up, b = load_sample<T>(d, x);
                if (v > b) store_sample<T>(d, x, T(v));
            } else if (!p->is_luma) {
                store_sample<T>(d, x, T(mid));
            } else if (o->type == OVERLAY_LOGO) {
                const int32_t b = load_sample<T>(d, x);
                const int32_t v = ((l * l * l) / 65025 << up) + ((255 - l) * b) / 255;
                store_sample<T>(d, x, T(v));
            } else if (o->type == OVERLAY_OSD) {
                store_sample<T>(d, x, T(l << up));
            }
        }
    }
}

}  // namespace

void qlx_overlay_8bit_c(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    overlay_c<uint8_t>(dst, src, n, ctx);
}
void qlx_overlay_16bit_c(uint8_t* const* dst, const uint8_t* const* src, int32_t n, const void* ctx) {
    overlay_c<uint16_t>(dst, src, n, ctx);
}

}  // namespace qlx
