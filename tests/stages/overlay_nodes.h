// One overlay of a configuration's list, for the overlay tests.
#pragma once

#include "qlx.h"

namespace qlx_overlay_test {

inline qlx_overlay_config_s node(int type, const uint8_t* pic, int x, int y, int w, int h) {
    qlx_overlay_config_s o{};
    o.type = type;
    o.luma = pic;
    o.x = x;
    o.y = y;
    o.width = w;
    o.height = h;
    return o;
}

}  // namespace qlx_overlay_test
