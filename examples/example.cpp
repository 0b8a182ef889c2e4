// A small host of the library.  It creates a converter with its own
// allocation and message callbacks, draws a test pattern (colour bars over a
// grey ramp) as BT.709 short-range NV12 into a source frame laid out by the
// library, converts it into full-range BGRA (upside down, inside black
// stripes) and writes the result as a PNG image.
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

// The BT.709 short-range (studio swing) code values of one 8-bit RGB colour:
// Y' = 0.2126 R' + 0.7152 G' + 0.0722 B' on 16..235, Cb and Cr the scaled
// colour differences (B' - Y') / 1.8556 and (R' - Y') / 1.5748 on 16..240
// around 128.
struct YCbCr {
    double y, cb, cr;
};
YCbCr bt709_short(const uint8_t rgb[3]) {
    const double r = rgb[0] / 255.0, g = rgb[1] / 255.0, b = rgb[2] / 255.0;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    return {16.0 + 219.0 * y, 128.0 + 224.0 * (b - y) / 1.8556, 128.0 + 224.0 * (r - y) / 1.5748};
}
uint8_t code(double v) { return uint8_t(v < 0.0 ? 0 : (v > 255.0 ? 255 : int(v + 0.5))); }

// Colour bars (white, yellow, cyan, green, magenta, red, blue, black) over a
// grey ramp from black to white, in RGB.  The bars take the upper two thirds
// rounded down to an even row, so that no 2 x 2 chroma block spans both.
void pattern_rgb(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t rgb[3]) {
    static const uint8_t bars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                       {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
    if (y < h * 2 / 3 / 2 * 2) {
        std::memcpy(rgb, bars[x * 8 / w], 3);
    } else {
        rgb[0] = rgb[1] = rgb[2] = uint8_t(x * 255 / (w - 1));
    }
}

// The pattern as NV12: a luma plane, then one plane of Cb, Cr pairs for every
// 2 x 2 pixels, each pair the mean of the four pixels' colour differences.
void draw_pattern_nv12(Picture& p) {
    const uint32_t w = p.frame.width, h = p.frame.height;
    uint8_t* luma = static_cast<uint8_t*>(p.frame.planes[0]);
    uint8_t* chroma = static_cast<uint8_t*>(p.frame.planes[1]);
    const int32_t luma_pitch = p.frame.pitches[0], chroma_pitch = p.frame.pitches[1];
    for (uint32_t y = 0; y < h; y += 2)
        for (uint32_t x = 0; x < w; x += 2) {
            double cb = 0.0, cr = 0.0;
            for (uint32_t dy = 0; dy < 2; ++dy)
                for (uint32_t dx = 0; dx < 2; ++dx) {
                    uint8_t rgb[3];
                    pattern_rgb(x + dx, y + dy, w, h, rgb);
                    const YCbCr c = bt709_short(rgb);
                    luma[size_t(y + dy) * size_t(luma_pitch) + x + dx] = code(c.y);
                    cb += c.cb / 4.0;
                    cr += c.cr / 4.0;
                }
            uint8_t* pair = chroma + size_t(y / 2) * size_t(chroma_pitch) + x;
            pair[0] = code(cb);
            pair[1] = code(cr);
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
    if (!src.make(QLX_FOURCC('N', 'V', '1', '2'), W - 2 * SL, H - 2 * ST) ||
        !dst.make(QLX_FOURCC('B', 'G', 'R', 'A'), W, H)) {
        std::fprintf(stderr, "could not lay out the frames\n");
        return 1;
    }
    draw_pattern_nv12(src);
    std::memset(dst.bytes.data(), 0x80, dst.bytes.size());
    // BT.709 YCbCr in short range (16..235) in, full-range (0..255) RGB out.
    src.frame.colorimetry.matrix_coefficients = MATRIX_BT709;
    src.frame.colorimetry.signal_range = SHORT;
    dst.frame.colorimetry.matrix_coefficients = MATRIX_BT709;
    dst.frame.colorimetry.signal_range = FULL;

    qlx_config_s cfg{};
    cfg.flip = 1;  // the picture comes out upside down: the ramp at the top
    cfg.black_stripe_left = cfg.black_stripe_right = int32_t(SL);
    cfg.black_stripe_top = cfg.black_stripe_bottom = int32_t(ST);

    const int32_t status = QLX_Transform(h, &dst.frame, &src.frame, &cfg);
    std::printf("QLX_Transform NV12 %ux%u (BT.709, short range) -> BGRA %ux%u (full range, flip, black stripes): "
                "status %d\n",
                src.frame.width, src.frame.height, W, H, status);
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
