/*
 * Supplies the arithmetic beneath the colour coefficients: how far a value can be scaled up before
 * it leaves an integer range, and the matrix of a set of primaries, which is solved through the
 * determinant and a 3 x 3 inverse. The order of the single-precision operations decides the last
 * bits, so regrouping a sum or product changes the results.
 */
#include "colorimetry/fixed_point.h"

#include <cmath>

namespace qlx {

int32_t qlx_find_fixed_shift(int32_t* out, double x, int64_t hi, int64_t lo) {
    const double dhi = double(hi), dlo = double(lo);
    uint64_t power = 1;
    int32_t shift = 127;
    for (int32_t s = 0; s <= 127; ++s) {
        const double v = std::trunc(double(power) * x + 0.5);
        // With x = 1.5 and hi = 127, s = 6 gives 96 and s = 7 gives 192, so the result is 6. The
        // negated test also stops on NaN, giving -1.
        if (!(dlo <= v && v <= dhi)) {
            shift = s - 1;
            break;
        }
        // After 63 steps the rotation returns to 1, so later steps repeat values that already
        // fitted.
        power = (power << 1) | (power >> 63);
    }
    if (out) *out = shift;
    return shift;
}

float qlx_determinant(const float* m, int n) {
    if (n <= 1) return n == 1 ? m[0] : 1.0f;
    if (n == 2) return m[0] * m[3] - m[1] * m[2];
    float minor[64];
    float sum = 0.0f;
    // The minor of a 9 x 9 matrix is 8 x 8, exactly the 64 elements of the buffer.
    if (n > 9) return std::nanf("");  // larger matrices are not used
    for (int j = 0; j < n; ++j) {
        int k = 0;
        for (int r = 1; r < n; ++r)
            for (int c = 0; c < n; ++c)
                if (c != j) minor[k++] = m[r * n + c];
        const float t = m[j] * qlx_determinant(minor, n - 1);
        if (j == 0) sum = t;
        else if (j & 1) sum = sum - t;
        else sum = sum + t;
    }
    return sum;
}

namespace {

// Inverse of a 3 x 3 matrix: the adjugate (transposed cofactors) times the
// single-precision reciprocal of the determinant.
void invert3(const float m[9], float inv[9]) {
    const float rdet = 1.0f / qlx_determinant(m, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float minor[4];
            int k = 0;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    if (r != i && c != j) minor[k++] = m[r * 3 + c];
            const float d = qlx_determinant(minor, 2);
            const float cof = ((i + j) & 1) ? -d : d;
            // Swapped indices do the transposing: the cofactor of row 0, column 2 lands in inv[6].
            inv[j * 3 + i] = cof * rdet;
        }
}

}  // namespace

void qlx_primaries_matrix(float rx, float ry, float gx, float gy, float bx, float by, float wx, float wy,
                          float out[9]) {
    const float xs[3] = {rx, gx, bx}, ys[3] = {ry, gy, by};
    float c[9];
    for (int k = 0; k < 3; ++k) {
        c[0 * 3 + k] = xs[k] / ys[k];
        c[1 * 3 + k] = 1.0f;
        c[2 * 3 + k] = ((1.0f - xs[k]) - ys[k]) / ys[k];
    }
    const float w[3] = {wx / wy, 1.0f, ((1.0f - wx) - wy) / wy};
    float inv[9];
    invert3(c, inv);
    float s[3];
    // Scales the primaries so that R = G = B = 1 adds up to the white point.
    for (int k = 0; k < 3; ++k) s[k] = (inv[k * 3 + 0] * w[0] + inv[k * 3 + 1] * w[1]) + inv[k * 3 + 2] * w[2];
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) out[r * 3 + k] = c[r * 3 + k] * s[k];
}

void qlx_normalize_rows(float* out, const float* in, int columns, int rows) {
    for (int r = 0; r < rows; ++r) {
        float sum = 0.0f;
        for (int c = 0; c < columns; ++c) sum = sum + in[r * columns + c];
        // The sum is complete before the row is overwritten, which is what permits in-place use.
        for (int c = 0; c < columns; ++c) out[r * columns + c] = in[r * columns + c] / sum;
    }
}

}  // namespace qlx
