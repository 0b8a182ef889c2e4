/*
 * Checks conversions in which every pixel has its own chroma, with and without alpha, plus the
 * luma-only formats. Sources are filled with random samples or chosen field values, converted with
 * run(tier, destination, source), compared position by position and, in most tests, converted
 * back. Planar rows hold Y, V, U and, where present, alpha in planes 0 to 3. The rules for alpha
 * run through the tests: a source without it yields the opaque maximum, and a destination without
 * it discards it. The luma-only tests use just the portable tier.
 */
#include <gtest/gtest.h>

#include <random>

#include "tests/kernels/repack/yuv_rows.h"

using namespace yuvt;

namespace {

// Odd widths are valid here because no chroma is shared between pixels. Values next to 16 and 32
// give rows that end just before, at or just after a multiple of 16.
const int kWidths[] = {1, 3, 8, 15, 16, 17, 20, 31, 33, 64, 70};

// Byte places of Y, V, U, A in the 8-bit packed pixels.
struct Pixel8 {
    int code;
    int y, v, u, a;
};
// The two byte orders mirror each other: A Y U V against V U Y A.
const Pixel8 kPixels8[] = {{QLX_FORMAT_AYUV, 1, 3, 2, 0}, {QLX_FORMAT_VUYA, 2, 0, 1, 3}};

// Fills all planes, alpha included, with 16-bit samples below limit, because unused high bits
// would not survive a trip through a narrower field. A limit of 1024 gives 0 to 1023, and 65536
// gives the full range.
void random_samples(Row& r, std::mt19937& rng, uint32_t limit) {
    for (int p = 0; p < r.count(); ++p)
        for (size_t i = 0; i < r.bytes(p) / 2; ++i) r.set16(p, int32_t(i), rng() % limit);
}

}  // namespace

// YV24 and PLYUVA8 -> AYUV / VUYA -> back; a source without alpha gives 255,
// a destination without alpha ignores it.
TEST(RepackYuv444_8, PackedPixelsAndBack) {
    std::mt19937 rng(21);
    for (const Pixel8& f : kPixels8)
        for (int planar : {QLX_FORMAT_YV24, QLX_FORMAT_PLYUVA8})
            for (Tier t : kTiers)
                for (int w : kWidths) {
                    SCOPED_TRACE(testing::Message() << f.code << " " << planar << " w " << w << " " << tier_name(t));
                    Row pl(planar, w), pk(f.code, w), back(planar, w);
                    pl.randomise(rng);
                    run(t, pk, pl);
                    // Guards the read of plane 3 below, since YV24 has only three planes.
                    const bool alpha = planar == QLX_FORMAT_PLYUVA8;
                    for (int i = 0; i < w; ++i) {
                        const uint8_t* p = pk.plane(0) + 4 * i;
                        ASSERT_EQ(p[f.y], pl.u8(0, i));
                        ASSERT_EQ(p[f.v], pl.u8(1, i));
                        ASSERT_EQ(p[f.u], pl.u8(2, i));
                        ASSERT_EQ(p[f.a], alpha ? pl.u8(3, i) : 255u);
                    }
                    run(t, back, pk);
                    // For YV24 the filled-in 255 has no plane to return to, so the comparison
                    // covers just Y, V and U.
                    EXPECT_TRUE(back.same_as(pl));
                    EXPECT_TRUE(pk.guards_intact() && back.guards_intact());
                }
}

// Gray carries no colour, so both chroma planes must receive 128, the middle code of 8 bits.
TEST(RepackYuv444_8, GrayAndYv24) {
    std::mt19937 rng(22);
    for (int w : kWidths) {
        Row g(QLX_FORMAT_GRAY, w), pl(QLX_FORMAT_YV24, w), back(QLX_FORMAT_GRAY, w);
        g.randomise(rng);
        run(Tier::c, pl, g);
        EXPECT_EQ(pl.bytes_of(0), g.bytes_of(0));
        EXPECT_EQ(pl.bytes_of(1), std::vector<uint8_t>(size_t(w), 128));
        EXPECT_EQ(pl.bytes_of(2), std::vector<uint8_t>(size_t(w), 128));
        // Refilling also replaces luma, so the result must be compared with pl and no longer with
        // g.
        pl.randomise(rng);  // planar -> luma-only keeps Y whatever the chroma
        run(Tier::c, back, pl);
        EXPECT_EQ(back.bytes_of(0), pl.bytes_of(0));
        EXPECT_TRUE(pl.guards_intact() && back.guards_intact());
    }
}

// Y410: U at bits 0-9, Y at 10-19, V at 20-29, a 2-bit alpha at 30-31.
TEST(RepackY410, FieldPositionsAndAlpha) {
    for (Tier t : kTiers) {
        SCOPED_TRACE(tier_name(t));
        const int w = 12;
        // The same packed row is unpacked with alpha into pl and without it into w410; the three
        // shared planes must agree.
        Row pk(QLX_FORMAT_Y410, w), pl(QLX_FORMAT_PLYUVA10, w), w410(QLX_FORMAT_W410, w);
        for (int i = 0; i < w; ++i)
            pk.set32(0, i, uint32_t(i * 3) | uint32_t(500 + i) << 10 | uint32_t(1000 + i) << 20 | uint32_t(i % 4) << 30);
        run(t, pl, pk);
        run(t, w410, pk);
        for (int i = 0; i < w; ++i) {
            ASSERT_EQ(pl.u16(2, i), uint32_t(i * 3));
            ASSERT_EQ(pl.u16(0, i), uint32_t(500 + i));
            ASSERT_EQ(pl.u16(1, i), uint32_t(1000 + i));
            // Two alpha bits expand to ten by a factor of 1023 / 3 = 341, so codes 0 to 3 become
            // 0, 341, 682 and 1023.
            ASSERT_EQ(pl.u16(3, i), uint32_t(i % 4) * 341);
            for (int p = 0; p < 3; ++p) ASSERT_EQ(w410.u16(p, i), pl.u16(p, i));
        }
        Row back(QLX_FORMAT_Y410, w);
        run(t, back, w410);
        // W410 has no alpha, so packing writes code 3. The OR gives that expectation whatever
        // alpha the source word held.
        for (int i = 0; i < w; ++i) ASSERT_EQ(back.u32(0, i), pk.u32(0, i) | 0xC0000000u);  // opaque

        // The nearest alpha code, the same in every tier.
        const uint32_t alpha[] = {0, 170, 171, 511, 512, 852, 853, 1023, 341, 682, 85, 86, 255, 256, 767, 768};
        // The cut points lie midway between multiples of 341, at 170.5, 511.5 and 852.5. So 170
        // gives 0 and 171 gives 1, 511 gives 1 and 512 gives 2, 852 gives 2 and 853 gives 3.
        const uint32_t code[] = {0, 0, 1, 1, 2, 2, 3, 3, 1, 2, 0, 0, 1, 1, 2, 2};
        Row a(QLX_FORMAT_PLYUVA10, 16), y(QLX_FORMAT_Y410, 16);
        // One alpha value per pixel, which is why the rows are 16 wide. Luma stays at 1023 to show
        // that rounding alpha leaves that field alone.
        for (int i = 0; i < 16; ++i) a.set16(3, i, alpha[i]), a.set16(0, i, 1023), a.set16(1, i, 0), a.set16(2, i, 0);
        run(t, y, a);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(y.u32(0, i) >> 30, code[i]) << alpha[i];
            EXPECT_EQ((y.u32(0, i) >> 10) & 0x3FF, 1023u);
        }
    }
}

TEST(RepackY410, RoundTrips) {
    std::mt19937 rng(23);
    for (Tier t : kTiers)
        for (int w : kWidths) {
            SCOPED_TRACE(testing::Message() << "w " << w << " " << tier_name(t));
            for (int planar : {QLX_FORMAT_W410, QLX_FORMAT_PLYUVA10}) {
                Row pl(planar, w), pk(QLX_FORMAT_Y410, w), back(planar, w);
                random_samples(pl, rng, 1024);
                // Any alpha that is not a multiple of 341 would come back changed: 100, for
                // instance, packs to code 0 and returns as 0.
                if (planar == QLX_FORMAT_PLYUVA10)  // alpha through 2 bits: the four codes survive
                    for (int i = 0; i < w; ++i) pl.set16(3, i, 341 * (rng() % 4));
                run(t, pk, pl);
                run(t, back, pk);
                EXPECT_TRUE(back.same_as(pl));
                Row pk2(QLX_FORMAT_Y410, w);
                run(t, pk2, back);
                EXPECT_TRUE(pk2.same_as(pk));
                EXPECT_TRUE(pk.guards_intact() && back.guards_intact());
            }
        }
}

// Y416 words U, Y, V, A; W416 gives alpha 0xFFFF.
TEST(RepackY416, WordsAndRoundTrips) {
    std::mt19937 rng(24);
    for (Tier t : kTiers)
        for (int w : kWidths)
            for (int planar : {QLX_FORMAT_W416, QLX_FORMAT_PLYUVA16}) {
                SCOPED_TRACE(testing::Message() << planar << " w " << w << " " << tier_name(t));
                Row pl(planar, w), pk(QLX_FORMAT_Y416, w), back(planar, w);
                pl.randomise(rng);
                run(t, pk, pl);
                for (int i = 0; i < w; ++i) {
                    ASSERT_EQ(pk.u16(0, 4 * i), pl.u16(2, i));
                    ASSERT_EQ(pk.u16(0, 4 * i + 1), pl.u16(0, i));
                    ASSERT_EQ(pk.u16(0, 4 * i + 2), pl.u16(1, i));
                    // 0xFFFF is full opacity in 16 bits. The test on the format also keeps plane 3
                    // from being read when it does not exist.
                    ASSERT_EQ(pk.u16(0, 4 * i + 3), planar == QLX_FORMAT_W416 ? 0xFFFFu : pl.u16(3, i));
                }
                run(t, back, pk);
                EXPECT_TRUE(back.same_as(pl));
                EXPECT_TRUE(pk.guards_intact() && back.guards_intact());
            }
}

// Ynn -> W4nn fills both chroma rows with 1 << (nn - 1); W4nn -> Ynn keeps
// the Y plane and ignores chroma.
TEST(RepackLumaOnly, NeutralChromaAndBack) {
    // Entry d of luma pairs with entry d of full, and both have depth 9 + d. The two tables must
    // keep the same order, or the limits and neutral codes below no longer fit.
    std::mt19937 rng(25);
    const int luma[] = {QLX_FORMAT_Y09, QLX_FORMAT_Y10, QLX_FORMAT_Y11, QLX_FORMAT_Y12,
                        QLX_FORMAT_Y13, QLX_FORMAT_Y14, QLX_FORMAT_Y15, QLX_FORMAT_Y16};
    const int full[] = {QLX_FORMAT_W409, QLX_FORMAT_W410, QLX_FORMAT_W411, QLX_FORMAT_W412,
                        QLX_FORMAT_W413, QLX_FORMAT_W414, QLX_FORMAT_W415, QLX_FORMAT_W416};
    for (int d = 0; d < 8; ++d)
        for (int w : kWidths) {
            Row y(luma[d], w), pl(full[d], w), back(luma[d], w);
            random_samples(y, rng, 1u << (9 + d));
            run(Tier::c, pl, y);
            EXPECT_EQ(pl.bytes_of(0), y.bytes_of(0));
            for (int i = 0; i < w; ++i) {
                // The middle code is half the range: 256 for 9 bits at d = 0 and 32768 for 16 bits
                // at d = 7.
                ASSERT_EQ(pl.u16(1, i), 1u << (8 + d));
                ASSERT_EQ(pl.u16(2, i), 1u << (8 + d));
            }
            run(Tier::c, back, pl);
            EXPECT_TRUE(back.same_as(y));
            // The first way back saw only neutral chroma. New random planes show that the luma
            // result does not depend on it.
            random_samples(pl, rng, 1u << (9 + d));
            run(Tier::c, back, pl);
            EXPECT_EQ(back.bytes_of(0), pl.bytes_of(0));
            EXPECT_TRUE(pl.guards_intact() && back.guards_intact());
        }
}

// Destinations without alpha drop the source's alpha, whatever it holds.
TEST(RepackYuv444, AlphaDroppedByDestinationsWithoutIt) {
    // Unpacks one random row twice, with and without an alpha plane, and requires equal Y, V and
    // U. Random bits in the packed row give arbitrary alpha values.
    std::mt19937 rng(26);
    struct Case {
        int packed, with_alpha, without_alpha;
    };
    for (const Case& c : {Case{QLX_FORMAT_AYUV, QLX_FORMAT_PLYUVA8, QLX_FORMAT_YV24},
                          Case{QLX_FORMAT_VUYA, QLX_FORMAT_PLYUVA8, QLX_FORMAT_YV24},
                          Case{QLX_FORMAT_Y416, QLX_FORMAT_PLYUVA16, QLX_FORMAT_W416},
                          Case{QLX_FORMAT_Y410, QLX_FORMAT_PLYUVA10, QLX_FORMAT_W410}})
        for (Tier t : kTiers) {
            SCOPED_TRACE(testing::Message() << c.packed << " " << tier_name(t));
            // Width 37 is odd, so it cannot be divided into equal steps of 2, 4, 8 or 16 pixels.
            Row pk(c.packed, 37), a(c.with_alpha, 37), noa(c.without_alpha, 37);
            pk.randomise(rng);
            run(t, a, pk);
            run(t, noa, pk);
            // Stops at plane 2 because only a has a fourth plane.
            for (int p = 0; p < 3; ++p) EXPECT_EQ(noa.bytes_of(p), a.bytes_of(p));
            EXPECT_TRUE(noa.guards_intact());
        }
}
