// Standard numbers behind the colour-primaries and matrix-coefficients codes.
#pragma once

#include "qlx.h"

namespace qlx {

// Writes kyr/kyb from the matrix code (unless custom), then the eight
// chromaticities from the primaries code (unless custom).
void qlx_set_standard_colorimetry(qlx_frame_s* frame);
void qlx_set_standard_colorimetry(qlx_colorimetry_s* c);

}  // namespace qlx
