// A small host of the library: asks for format information and the buffer
// layout of a 1920x1080 NV12 frame and prints what it gets.
#include <qlx.h>

#include <cstdio>
#include <cstring>

static void print_fourcc(uint32_t fc) {
    for (int i = 0; i < 4; ++i) {
        unsigned char c = (unsigned char)(fc >> (8 * i));
        if (c >= 32 && c < 127) std::printf("%c", c);
        else std::printf("(%u)", c);
    }
}

int main() {
    const int formats[] = {QLX_FORMAT_NV12, QLX_FORMAT_YUY2, QLX_FORMAT_V210, QLX_FORMAT_BGRA,
                           QLX_FORMAT_P010, QLX_FORMAT_PLXYZ16};
    std::printf("%-8s %-10s %-6s %4s %6s %5s %4s %4s\n", "FOURCC", "name", "family", "bits", "chroma",
                "alpha", "bpp", "gran");
    for (int code : formats) {
        uint32_t fc = QLX_GetFourCCFromQLXFormat(code);
        qlx_color_space_base_info_s info;
        if (QLX_GetColorSpaceBaseInfo(&info, fc) != QLX_STATUS_OK) return 1;
        static const char* families[] = {"?", "YUV", "RGB", "XYZ"};
        print_fourcc(fc);
        std::printf("%*s %-10s %-6s %4u %6u %5u %4u %4u\n", 4, "", info.name,
                    families[info.color_family & 3], info.bit_depth, info.chroma_format, info.alpha,
                    info.bits_per_pixel, info.h_granularity);
    }

    qlx_frame_color_space_info_s layout;
    if (QLX_GetFrameColorSpaceInfo(&layout, 1920, 1080, QLX_FOURCC('N', 'V', '1', '2'), nullptr) != QLX_STATUS_OK)
        return 1;
    std::printf("\nNV12 1920x1080: %d planes, %d bytes\n", layout.plane_count, layout.size);
    for (int i = 0; i < layout.plane_count; ++i)
        std::printf("  plane %d: offset %8d  pitch %5d  %4d x %4d samples\n", i, layout.offsets[i],
                    layout.pitches[i], layout.plane_widths[i], layout.plane_heights[i]);
    return 0;
}
