// Numeric helpers of the coefficient builders: the fixed-point precision
// search, the determinant, the RGB to XYZ matrix of a set of chromaticities
// and row normalisation.  Pure functions; any thread.
#pragma once

#include <cstdint>

namespace qlx {

// The largest shift s for which trunc(2^s * x + 0.5) stays inside [lo, hi]:
// -1 when x itself does not fit, 127 when no shift up to 127 leaves the range
// (x = 0).  The power of two is a 64-bit value rotated left once per step.
// Stores the shift in *out (when not NULL) and returns it.
int32_t qlx_find_fixed_shift(int32_t* out, double x, int64_t hi, int64_t lo);

// Determinant of a row-major n x n matrix (n >= 1) by cofactor expansion
// along the first row, single precision, the terms summed left to right with
// alternating signs: ((t0 - t1) + t2) - ...
float qlx_determinant(const float* m, int n);

// The RGB to CIE XYZ matrix (rows X, Y, Z; columns R, G, B, row-major) of a
// set of chromaticities, in single precision.  A y of 0 or a singular set
// gives non-finite elements; callers validate the chromaticities first.
void qlx_primaries_matrix(float rx, float ry, float gx, float gy, float bx, float by, float wx, float wy,
                          float out[9]);

// Divides every row of `in` (rows x columns, row-major) by the sum of its
// elements (summed left to right) and writes it to `out`; single precision.
// `out` may equal `in`.
void qlx_normalize_rows(float* out, const float* in, int columns, int rows);

}  // namespace qlx
