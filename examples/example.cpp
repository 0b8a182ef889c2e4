// A small host of the library.  It creates a converter with its own
// allocation and message callbacks, draws a test pattern (colour bars over a
// grey ramp) into a source frame laid out by the library, converts it and
// writes the result as a PNG image.
//
//   qlx_example [output.png]
#include <qlx.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "png_writer.h"

namespace {

struct Host {
    long allocations = 0;
    long frees = 0;
};

void* host_alloc(void* user, uint64_t size, int32_t) {
    static_cast<Host*>(user)->allocations++;
    return std::malloc(size_t(size));
}
void host_free(void* user, void* block) {
    if (block) static_cast<Host*>(user)->frees++;
    std::free(block);
}
void print_message(const char* kind, const char* fmt, va_list ap) {
    std::fprintf(stderr, "[qlx %s] ", kind);
    std::vfprintf(stderr, fmt, ap);
    std::fputc('\n', stderr);
}
void on_error(void*, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    print_message("error", fmt, ap);
    va_end(ap);
}
void on_warning(void*, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    print_message("warning", fmt, ap);
    va_end(ap);
}
void on_info(void*, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    print_message("info", fmt, ap);
    va_end(ap);
}

// A buffer laid out by the library for one FOURCC.
struct Picture {
    qlx_frame_color_space_info_s layout{};
    std::vector<uint8_t> bytes;
    qlx_frame_s frame{};
    bool make(uint32_t fourcc, uint32_t w, uint32_t h) {
        if (QLX_GetFrameColorSpaceInfo(&layout, w, h, fourcc, nullptr) != QLX_STATUS_OK) return false;
        bytes.assign(size_t(layout.size), 0);
        return QLX_InitFrameBuffer(&frame, bytes.data(), &layout) == QLX_STATUS_OK;
    }
};

// Colour bars over a grey ramp, in BGRA.
void draw_pattern(Picture& p) {
    static const uint8_t bars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                       {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
    const uint32_t w = p.frame.width, h = p.frame.height;
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = p.bytes.data() + size_t(y) * size_t(p.layout.pitches[0]);
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t r, g, b;
            if (y < h * 2 / 3) {
                const uint8_t* c = bars[x * 8 / w];
                r = c[0];
                g = c[1];
                b = c[2];
            } else {
                r = g = b = uint8_t(x * 255 / (w - 1));
            }
            row[4 * x + 0] = b;
            row[4 * x + 1] = g;
            row[4 * x + 2] = r;
            row[4 * x + 3] = 255;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* out_path = argc > 1 ? argv[1] : "qlx_example.png";
    Host host;
    qlx_callbacks_s cb{};
    cb.user_data = &host;
    cb.allocate = host_alloc;
    cb.deallocate = host_free;
    cb.error_printf = on_error;
    cb.warning_printf = on_warning;
    cb.info_printf = on_info;

    qlx_handle_t h = QLX_Create(&cb);
    if (!h) {
        std::fprintf(stderr, "could not create a converter\n");
        return 1;
    }

    // The target is 640x360 with black stripes of 32 pixels left and right and
    // 20 rows top and bottom; the source is the picture inside them.
    const uint32_t W = 640, H = 360, SL = 32, ST = 20;
    Picture src, dst;
    if (!src.make(QLX_FOURCC('B', 'G', 'R', 'A'), W - 2 * SL, H - 2 * ST) ||
        !dst.make(QLX_FOURCC('B', 'G', 'R', 'A'), W, H)) {
        std::fprintf(stderr, "could not lay out the frames\n");
        return 1;
    }
    draw_pattern(src);
    std::memset(dst.bytes.data(), 0x80, dst.bytes.size());

    qlx_config_s cfg{};
    cfg.flip = 1;  // the picture comes out upside down: the ramp at the top
    cfg.black_stripe_left = cfg.black_stripe_right = int32_t(SL);
    cfg.black_stripe_top = cfg.black_stripe_bottom = int32_t(ST);

    const int32_t status = QLX_Transform(h, &dst.frame, &src.frame, &cfg);
    std::printf("QLX_Transform BGRA %ux%u -> BGRA %ux%u (flip, black stripes): status %d\n", src.frame.width,
                src.frame.height, W, H, status);
    QLX_Destroy(h);
    std::printf("host allocations %ld, frees %ld\n", host.allocations, host.frees);
    if (status != QLX_STATUS_OK) return 1;

    std::vector<uint8_t> rgb(size_t(W) * H * 3);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            const uint8_t* px = dst.bytes.data() + size_t(y) * size_t(dst.layout.pitches[0]) + 4 * x;
            uint8_t* o = rgb.data() + (size_t(y) * W + x) * 3;
            o[0] = px[2];
            o[1] = px[1];
            o[2] = px[0];
        }
    if (!example::write_png(out_path, rgb.data(), int(W), int(H))) {
        std::fprintf(stderr, "could not write %s\n", out_path);
        return 1;
    }
    std::printf("wrote %s\n", out_path);
    return 0;
}
