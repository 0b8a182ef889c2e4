/*
 * Pins the constants that numeric colorimetry codes select and the conversion kind chosen for a
 * pair of codes. Each table row sets its codes on a zeroed struct, calls the function and compares
 * exactly, since the results are stored constants rather than computed values. Matrix weights and
 * primaries are resolved separately, so a custom code in one part must not stop the other from
 * being filled.
 */
#include <gtest/gtest.h>

#include "colorimetry/hdr_kind.h"
#include "colorimetry/standard_colorimetry.h"

using namespace qlx;

TEST(StandardColorimetry, MatrixCodes) {
    struct C {
        int code;
        double kr, kb;
    };
    // Codes 4 to 7, 9 and 10 have weights of their own; the others tried here, negative included,
    // get those of code 1.
    const C cases[] = {{4, 0.30, 0.11},   {5, 0.299, 0.114},   {6, 0.299, 0.114},  {7, 0.212, 0.087},
                       {9, 0.2627, 0.0593}, {10, 0.2627, 0.0593}, {1, 0.2126, 0.0722}, {0, 0.2126, 0.0722},
                       {2, 0.2126, 0.0722}, {8, 0.2126, 0.0722}, {11, 0.2126, 0.0722}, {14, 0.2126, 0.0722},
                       {-1, 0.2126, 0.0722}};
    for (const C& c : cases) {
        qlx_colorimetry_s col{};
        col.matrix_coefficients = c.code;
        col.color_primaries = 1;
        qlx_set_standard_colorimetry(&col);
        // The table holds doubles; narrowing them gives the nearest float, so exact equality
        // holds. The check after the loop shows 0.2627 stored as 0.26269999146461487.
        EXPECT_EQ(col.kyr, float(c.kr)) << c.code;
        EXPECT_EQ(col.kyb, float(c.kb)) << c.code;
    }
    qlx_colorimetry_s col{};
    col.matrix_coefficients = 9;
    qlx_set_standard_colorimetry(&col);
    EXPECT_EQ(double(col.kyr), 0.26269999146461487);
}

// Code 256 keeps the caller's values: first the weights stay while code 9 writes the primaries,
// then the other way round. The first half goes through the frame overload.
TEST(StandardColorimetry, CustomPartsStayIndependent) {
    qlx_frame_s f{};
    f.colorimetry.matrix_coefficients = 256;
    f.colorimetry.kyr = 0.25f;
    f.colorimetry.kyb = 0.125f;
    f.colorimetry.color_primaries = 9;
    qlx_set_standard_colorimetry(&f);
    EXPECT_EQ(f.colorimetry.kyr, 0.25f);
    EXPECT_EQ(f.colorimetry.kyb, 0.125f);
    EXPECT_EQ(f.colorimetry.red_x, 0.708f);
    EXPECT_EQ(f.colorimetry.green_y, 0.797f);
    EXPECT_EQ(f.colorimetry.blue_y, 0.046f);

    qlx_colorimetry_s c{};
    c.color_primaries = 256;
    c.red_x = 0.5f;
    c.white_y = 0.4f;
    c.matrix_coefficients = 7;
    qlx_set_standard_colorimetry(&c);
    EXPECT_EQ(c.red_x, 0.5f);
    EXPECT_EQ(c.white_y, 0.4f);
    EXPECT_EQ(c.kyr, 0.212f);
}

TEST(StandardColorimetry, PrimariesCodes) {
    struct C {
        int code;
        float v[8];
    };
    // Values run red, green, blue, white, as x, y pairs. Codes 11 and 12 differ only in white; 10
    // and -1 take the fallback set.
    const C cases[] = {
        {4, {0.67f, 0.33f, 0.21f, 0.71f, 0.14f, 0.08f, 0.3101f, 0.3161f}},
        {5, {0.64f, 0.33f, 0.29f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.329f}},
        {6, {0.63f, 0.34f, 0.31f, 0.595f, 0.155f, 0.07f, 0.3127f, 0.329f}},
        {7, {0.63f, 0.34f, 0.31f, 0.595f, 0.155f, 0.07f, 0.3127f, 0.329f}},
        {8, {0.681f, 0.319f, 0.243f, 0.692f, 0.145f, 0.049f, 0.31f, 0.316f}},
        {11, {0.68f, 0.32f, 0.265f, 0.69f, 0.15f, 0.06f, 0.314f, 0.351f}},
        {12, {0.68f, 0.32f, 0.265f, 0.69f, 0.15f, 0.06f, 0.3127f, 0.329f}},
        {22, {0.63f, 0.34f, 0.295f, 0.605f, 0.155f, 0.077f, 0.3127f, 0.329f}},
        {10, {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.329f}},
        {-1, {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.329f}},
    };
    for (const C& k : cases) {
        qlx_colorimetry_s c{};
        c.color_primaries = k.code;
        qlx_set_standard_colorimetry(&c);
        const float got[8] = {c.red_x, c.red_y, c.green_x, c.green_y, c.blue_x, c.blue_y, c.white_x, c.white_y};
        for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], k.v[i]) << k.code << " " << i;
    }
}

TEST(HdrKind, Pairs) {
    struct C {
        int s, t, kind;
    };
    // Direction matters: 16 to 1 gives 3, but 1 to 16 gives 4. Equal codes give 0, yet so do
    // unequal pairs such as 18 to 1.
    const C cases[] = {{16, 1, 3},  {1, 16, 4},  {18, 1, 0},  {1, 18, 5},  {16, 18, 1}, {18, 16, 2},
                       {13, 13, 0}, {13, 1, 5},  {16, 16, 0}, {18, 18, 0}, {6, 14, 0},  {15, 16, 4},
                       {16, 13, 5}, {18, 13, 5}, {2, 2, 0},   {0, 1, 5},   {-1, -1, 0}, {16, 6, 3}};
    for (const C& c : cases) EXPECT_EQ(qlx_hdr_conversion_kind(c.s, c.t), c.kind) << c.s << "->" << c.t;
}
