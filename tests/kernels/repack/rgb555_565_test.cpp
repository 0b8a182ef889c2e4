/*
 * Checks the conversions between 16-bit R555/R565 words and the 8-bit RGB layouts, and between the
 * two word formats. The Layout8 table with put_rgb and get_rgb hides whether a pixel is packed or
 * planar, so one loop covers the whole list of layouts. Expected values are computed with shifts
 * alone: narrowing truncates and widening leaves the low bits zero. The word-to-word test uses the
 * pixel index as the word, which makes the input exhaustive.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kernels/repack/rgb_repack_rows.h"

using namespace rgbt;

namespace {

// The 8-bit layouts: byte of R, G, B and of the fourth byte with its value
// (-1: three-byte pixel); R24P is planar.
struct Layout8 {
    int code;
    // Byte offsets within a packed pixel. For R24P the zeros are not used, because the helpers
    // branch on the code first. x_value is what a widening kernel must write at x, not what the
    // input holds.
    int r, g, b, x, x_value;
};
const Layout8 kLayouts8[] = {
    {QLX_FORMAT_BGRA, 2, 1, 0, 3, 255}, {QLX_FORMAT_ARGB, 1, 2, 3, 0, 255}, {QLX_FORMAT_RGBA, 0, 1, 2, 3, 255},
    {QLX_FORMAT_BGR4, 2, 1, 0, 3, 0},   {QLX_FORMAT_BGR3, 2, 1, 0, -1, 0},  {QLX_FORMAT_RGB3, 0, 1, 2, -1, 0},
    {QLX_FORMAT_R24P, 0, 0, 0, -1, 0},
};

struct Rgb {
    unsigned r, g, b;
};

// `fourth` goes into the alpha or fill byte as given and is dropped for layouts without one.
void put_rgb(Row& row, const Layout8& l, int i, Rgb c, uint8_t fourth) {
    // This test must come before the pixel size is derived: R24P also has x = -1 and would
    // otherwise be written as three-byte pixels in plane 0.
    if (l.code == QLX_FORMAT_R24P) {
        row.plane(0)[i] = uint8_t(c.r);
        row.plane(1)[i] = uint8_t(c.g);
        row.plane(2)[i] = uint8_t(c.b);
        return;
    }
    const int bpp = l.x < 0 ? 3 : 4;
    uint8_t* px = row.plane(0) + bpp * i;
    px[l.r] = uint8_t(c.r);
    px[l.g] = uint8_t(c.g);
    px[l.b] = uint8_t(c.b);
    if (l.x >= 0) px[l.x] = fourth;
}

// Components and the fourth byte of pixel i (fourth = -1 when absent).
Rgb get_rgb(const Row& row, const Layout8& l, int i, int& fourth) {
    // Set before the early return, so that planar and three-byte layouts both report -1.
    fourth = -1;
    if (l.code == QLX_FORMAT_R24P) return {row.plane(0)[i], row.plane(1)[i], row.plane(2)[i]};
    const int bpp = l.x < 0 ? 3 : 4;
    const uint8_t* px = row.plane(0) + bpp * i;
    if (l.x >= 0) fourth = px[l.x];
    return {px[l.r], px[l.g], px[l.b]};
}

// Words are read low byte first, whatever the host's byte order; set_word below writes them the
// same way.
unsigned word_at(const Row& row, int i) { return row.plane(0)[2 * i] | (row.plane(0)[2 * i + 1] << 8); }
void set_word(Row& row, int i, unsigned w) {
    row.plane(0)[2 * i] = uint8_t(w);
    row.plane(0)[2 * i + 1] = uint8_t(w >> 8);
}

// The small and odd widths leave remainders of different sizes after blocks of 4, 8 or 16 pixels,
// and some rows are shorter than a block.
const int kWidths[] = {1, 3, 4, 7, 13, 21, 40, 67};

}  // namespace

// Narrowing drops the low bits: R5 = R >> 3, B5 = B >> 3, G5 = G >> 3 or
// G6 = G >> 2; bit 15 of R555 is zero; alpha and fill bytes are not read.
TEST(RepackRgb565, NarrowingWritesTruncatedFields) {
    std::mt19937 rng(11);
    for (const Layout8& l : kLayouts8) {
        for (int dst : {QLX_FORMAT_R555, QLX_FORMAT_R565}) {
            const bool k565 = dst == QLX_FORMAT_R565;
            for (int width : kWidths) {
                Row in(l.code, width);
                std::vector<Rgb> px(width);
                for (int i = 0; i < width; ++i) {
                    // White in pixel 0 sets all field bits, so the result must be 0xFFFF in R565
                    // and 0x7FFF in R555, where bit 15 stays clear.
                    px[i] = i == 0 ? Rgb{255, 255, 255} : Rgb{unsigned(rng() & 255), unsigned(rng() & 255), unsigned(rng() & 255)};
                    // The fourth byte is random, so a kernel that let it leak into the word would
                    // fail the comparison.
                    put_rgb(in, l, i, px[i], uint8_t(rng()));
                }
                for (Tier t : kTiers) {
                    Row out(dst, width);
                    run(l.code, dst, t, out, in);
                    SCOPED_TRACE(testing::Message() << "src " << l.code << " dst " << dst << " width " << width << " tier " << tier_name(t));
                    EXPECT_EQ(word_at(out, 0), k565 ? 0xFFFFu : 0x7FFFu);
                    for (int i = 0; i < width; ++i) {
                        // For R, G, B = 200, 100, 50, R565 gets 25, 25, 6, which is 0xCB26, and
                        // R555 gets 25, 12, 6, which is 0x6586.
                        const unsigned want = k565 ? ((px[i].r >> 3) << 11) | ((px[i].g >> 2) << 5) | (px[i].b >> 3)
                                                   : ((px[i].r >> 3) << 10) | ((px[i].g >> 3) << 5) | (px[i].b >> 3);
                        ASSERT_EQ(word_at(out, i), want) << "pixel " << i;
                    }
                    EXPECT_TRUE(out.guards_intact());
                }
            }
        }
    }
}

// Widening shifts left with zero low bits (no replication): white becomes
// 248/248/248 from R555 and 248/252/248 from R565; alpha 255, BGR4 fill 0;
// bit 15 of R555 is ignored.
TEST(RepackRgb565, WideningShiftsFieldsWithZeroLowBits) {
    std::mt19937 rng(12);
    for (int src : {QLX_FORMAT_R555, QLX_FORMAT_R565}) {
        const bool k565 = src == QLX_FORMAT_R565;
        for (const Layout8& l : kLayouts8) {
            for (int width : kWidths) {
                Row in(src, width);
                std::vector<unsigned> w(width);
                for (int i = 0; i < width; ++i) {
                    // Pixels 0 and 1 are both white in R555 and differ in bit 15; the rest take
                    // any 16-bit value, so bit 15 is random there too.
                    w[i] = i == 0 ? 0xFFFFu : (i == 1 ? 0x7FFFu : rng() & 0xFFFF);
                    set_word(in, i, w[i]);
                }
                for (Tier t : kTiers) {
                    Row out(l.code, width);
                    run(src, l.code, t, out, in);
                    SCOPED_TRACE(testing::Message() << "src " << src << " dst " << l.code << " width " << width << " tier " << tier_name(t));
                    for (int i = 0; i < width; ++i) {
                        int fourth;
                        const Rgb got = get_rgb(out, l, i, fourth);
                        // The word 0x1234 holds 2, 17, 20 as R565 and widens to 16, 68, 160; as
                        // R555 it holds 4, 17, 20 and widens to 32, 136, 160.
                        const Rgb want = k565 ? Rgb{((w[i] >> 11) & 31) << 3, ((w[i] >> 5) & 63) << 2, (w[i] & 31) << 3}
                                              : Rgb{((w[i] >> 10) & 31) << 3, ((w[i] >> 5) & 31) << 3, (w[i] & 31) << 3};
                        ASSERT_EQ(got.r, want.r) << "pixel " << i;
                        ASSERT_EQ(got.g, want.g) << "pixel " << i;
                        ASSERT_EQ(got.b, want.b) << "pixel " << i;
                        // For layouts without a fourth byte get_rgb reports -1, so one comparison
                        // serves both kinds.
                        ASSERT_EQ(fourth, l.x < 0 ? -1 : l.x_value) << "pixel " << i;
                    }
                    int f;
                    const Rgb white = get_rgb(out, l, 0, f);
                    EXPECT_EQ(white.r, 248u);
                    EXPECT_EQ(white.g, k565 ? 252u : 248u);
                    EXPECT_EQ(white.b, 248u);
                    if (!k565 && width > 1) {  // 0xFFFF and 0x7FFF differ only in bit 15
                        const Rgb clear = get_rgb(out, l, 1, f);
                        EXPECT_TRUE(clear.r == white.r && clear.g == white.g && clear.b == white.b);
                    }
                    EXPECT_TRUE(out.guards_intact());
                }
            }
        }
    }
}

// R555 -> R565 doubles green (low bit 0) and drops bit 15; R565 -> R555
// halves green.  Every word, in every tier.
TEST(RepackRgb565, WordConversionsCoverEveryWord) {
    for (int width : {65536, 65533}) {
        // Pixel i holds the word i, so width 65536 covers all 16-bit values. Width 65533 is odd
        // and leaves a remainder after blocks; its last word is 0xFFFC.
        Row in(QLX_FORMAT_R555, width);
        for (int i = 0; i < width; ++i) set_word(in, i, unsigned(i));
        for (Tier t : kTiers) {
            Row to565(QLX_FORMAT_R565, width), to555(QLX_FORMAT_R555, width);
            run(QLX_FORMAT_R555, QLX_FORMAT_R565, t, to565, in);
            // The same row is read again, now as R565. That works because both formats have one
            // 16-bit word per pixel; the bits are just split into other fields.
            run(QLX_FORMAT_R565, QLX_FORMAT_R555, t, to555, in);
            SCOPED_TRACE(testing::Message() << "width " << width << " tier " << tier_name(t));
            for (unsigned w = 0; w < unsigned(width); ++w) {
                const unsigned r5 = (w >> 10) & 31, g5 = (w >> 5) & 31, b5 = w & 31;
                ASSERT_EQ(word_at(to565, int(w)), (r5 << 11) | ((g5 << 1) << 5) | b5) << w;
                // Red needs no mask, since w stays below 65536 and has nothing above bit 15.
                const unsigned r = w >> 11, g6 = (w >> 5) & 63, b = w & 31;
                ASSERT_EQ(word_at(to555, int(w)), (r << 10) | ((g6 >> 1) << 5) | b) << w;
            }
            // Full green 31 becomes 62 and not 63, so R555 white turns into 0xFFDF.
            EXPECT_EQ(word_at(to565, 0x7FFF), (31u << 11) | (62u << 5) | 31u);
            // Index 0xFFFF exists only in the wider row.
            if (width == 65536) {
                EXPECT_EQ(word_at(to555, 0xFFFF), 0x7FFFu);
            }
            EXPECT_TRUE(to565.guards_intact());
            EXPECT_TRUE(to555.guards_intact());
        }
    }
}
