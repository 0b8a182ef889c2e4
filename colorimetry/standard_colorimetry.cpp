/*
 * Overwrites a frame's colorimetry numbers with the ones its codes stand for. The matrix code sets
 * the luma weights and the primaries code sets the chromaticities, independently of each other. A
 * custom code keeps the caller's numbers, and a code without a case of its own gets the BT.709
 * values.
 */
#include "colorimetry/standard_colorimetry.h"

namespace qlx {

void qlx_set_standard_colorimetry(qlx_colorimetry_s* c) {
    if (c->matrix_coefficients != MATRIX_CUSTOM) {
        // The green weight is not stored; it follows as 1 - kr - kb, here 0.7152.
        float kr = 0.2126f, kb = 0.0722f;
        switch (c->matrix_coefficients) {
        case MATRIX_FCC: kr = 0.30f; kb = 0.11f; break;
        case MATRIX_BT470BG:
        case MATRIX_SMPTE170M: kr = 0.299f; kb = 0.114f; break;
        case MATRIX_SMPTE240M: kr = 0.212f; kb = 0.087f; break;
        case MATRIX_BT2020_NCL:
        case MATRIX_BT2020_CL: kr = 0.2627f; kb = 0.0593f; break;
        default: break;
        }
        c->kyr = kr;
        c->kyb = kb;
    }
    if (c->color_primaries != COLOR_PRIMARIES_CUSTOM) {
        struct P {
            float rx, ry, gx, gy, bx, by, wx, wy;
        };
        // BT.709 primaries with the D65 white point, kept when no case below matches.
        P p{0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.329f};
        switch (c->color_primaries) {
        case COLOR_PRIMARIES_BT470M: p = {0.67f, 0.33f, 0.21f, 0.71f, 0.14f, 0.08f, 0.3101f, 0.3161f}; break;
        case COLOR_PRIMARIES_BT470BG: p = {0.64f, 0.33f, 0.29f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.329f}; break;
        case COLOR_PRIMARIES_SMPTE170M:
        case COLOR_PRIMARIES_SMPTE240M: p = {0.63f, 0.34f, 0.31f, 0.595f, 0.155f, 0.07f, 0.3127f, 0.329f}; break;
        case COLOR_PRIMARIES_FILM: p = {0.681f, 0.319f, 0.243f, 0.692f, 0.145f, 0.049f, 0.31f, 0.316f}; break;
        case COLOR_PRIMARIES_BT2020: p = {0.708f, 0.292f, 0.17f, 0.797f, 0.131f, 0.046f, 0.3127f, 0.329f}; break;
        // This set and the next share their primaries and differ only in the white point.
        case COLOR_PRIMARIES_SMPTE431: p = {0.68f, 0.32f, 0.265f, 0.69f, 0.15f, 0.06f, 0.314f, 0.351f}; break;
        case COLOR_PRIMARIES_SMPTE432: p = {0.68f, 0.32f, 0.265f, 0.69f, 0.15f, 0.06f, 0.3127f, 0.329f}; break;
        case COLOR_PRIMARIES_EBU3213: p = {0.63f, 0.34f, 0.295f, 0.605f, 0.155f, 0.077f, 0.3127f, 0.329f}; break;
        default: break;
        }
        // Reached for every code but the custom one, so numbers the caller had set are lost.
        c->red_x = p.rx;
        c->red_y = p.ry;
        c->green_x = p.gx;
        c->green_y = p.gy;
        c->blue_x = p.bx;
        c->blue_y = p.by;
        c->white_x = p.wx;
        c->white_y = p.wy;
    }
}

void qlx_set_standard_colorimetry(qlx_frame_s* frame) { qlx_set_standard_colorimetry(&frame->colorimetry); }

}  // namespace qlx
