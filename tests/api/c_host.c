/* A plain C11 host: the header compiles as C and the exports link. */
#include <qlx.h>
#include <stdio.h>
#include <string.h>

/* Each failed check returns its own exit code, 1 to 7, so the status alone names the step. */
int main(void) {
    qlx_frame_color_space_info_s layout;
    qlx_color_space_base_info_s info;
    qlx_frame_s frame;
    /* Static, since about 3 MB could overflow the stack. */
    static unsigned char buffer[1920 * 1080 * 3 / 2];
    if (QLX_GetFrameColorSpaceInfo(&layout, 1920, 1080, QLX_FOURCC('N', 'V', '1', '2'), NULL) != QLX_STATUS_OK)
        return 1;
    if (layout.size != (int32_t)sizeof buffer || layout.plane_count != 2) return 2;
    if (QLX_InitFrameBuffer(&frame, buffer, &layout) != QLX_STATUS_OK) return 3;
    /* The chroma plane must start 2,073,600 bytes in, straight after 1080 luma rows of 1920 bytes. */
    if (frame.format != QLX_FORMAT_NV12 || frame.planes[1] != buffer + 1920 * 1080) return 4;
    if (QLX_GetColorSpaceBaseInfo(&info, QLX_FOURCC('I', '4', '2', '0')) != QLX_STATUS_OK) return 5;
    if (strcmp(info.name, "I420") != 0) return 6;
    if (QLX_GetAPIExt(1) == NULL || QLX_GetAPIExt(2) != NULL) return 7;
    printf("C host OK\n");
    return 0;
}
