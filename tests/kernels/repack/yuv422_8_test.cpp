/*
 * Checks row conversions between packed and planar YUV with 8-bit samples and subsampled chroma:
 * 4:2:2, 4:1:1 and 211. A test fills a source Row, converts it with run(tier, destination, source)
 * and compares the result with byte positions written out here or with a second route to the same
 * format. Round trips then compare whole rows, which also catches loss on the way back. In the
 * planar rows plane 0 is Y, plane 1 is V and plane 2 is U, so chroma indexes run opposite to the
 * letters. Guard checks look for writes outside a destination row.
 */
#include <gtest/gtest.h>

#include <random>

#include "tests/kernels/repack/yuv_rows.h"

using namespace yuvt;

namespace {

// Byte of Y0, Y1, U, V inside each 4-byte group of the packed orders.
struct Order {
    int code;
    // Offsets run from 0 to 3 inside one group, which carries two pixels. UYVY, for example, has U
    // at 0, Y0 at 1, V at 2 and Y1 at 3.
    int y0, y1, u, v;
};
const Order kOrders[] = {
    {QLX_FORMAT_YUY2, 0, 2, 1, 3},
    {QLX_FORMAT_UYVY, 1, 3, 0, 2},
    {QLX_FORMAT_YVYU, 0, 2, 3, 1},
    {QLX_FORMAT_VYUY, 1, 3, 2, 0},
};
// Widths must be even because two pixels share one U and one V. A row takes 2 * w bytes, so 16
// pixels fill 32 bytes and 18 leave one 4-byte group after them; 64 and 66 repeat this on longer
// rows.
const int kWidths[] = {2, 4, 6, 8, 10, 14, 16, 18, 30, 64, 66};

}  // namespace

// Every byte order into every other, and the way back, place each sample as
// the layouts say and return the input unchanged, in every tier.
TEST(RepackYuv422_8, PackedOrdersIntoEachOtherAndBack) {
    std::mt19937 rng(1);
    for (const Order& a : kOrders)
        for (const Order& b : kOrders) {
            // Only conversions between different orders are under test, which leaves 12 ordered
            // pairs.
            if (a.code == b.code) continue;
            for (int w : kWidths)
                for (Tier t : kTiers) {
                    SCOPED_TRACE(testing::Message() << a.code << "->" << b.code << " w " << w << " " << tier_name(t));
                    Row in(a.code, w), mid(b.code, w), back(a.code, w);
                    in.randomise(rng);
                    // Puts both extreme byte values side by side in the first group. Width 2 has
                    // no other group and stays fully random.
                    if (w >= 4) in.plane(0)[0] = 0, in.plane(0)[1] = 255, in.plane(0)[2] = 255, in.plane(0)[3] = 0;
                    run(t, mid, in);
                    for (int k = 0; k < w / 2; ++k) {
                        const uint8_t* s = in.plane(0) + 4 * k;
                        const uint8_t* d = mid.plane(0) + 4 * k;
                        ASSERT_EQ(d[b.y0], s[a.y0]);
                        ASSERT_EQ(d[b.y1], s[a.y1]);
                        ASSERT_EQ(d[b.u], s[a.u]);
                        ASSERT_EQ(d[b.v], s[a.v]);
                    }
                    run(t, back, mid);
                    // A round trip alone would also pass if both directions shared the same wrong
                    // swap, so the positions in mid are checked first.
                    EXPECT_TRUE(back.same_as(in));
                    EXPECT_TRUE(mid.guards_intact() && back.guards_intact());
                }
        }
}

// Splits a packed row into three planes and joins it again. With YUY2 bytes 10 20 30 40 in group
// 0, plane 0 must start 10 30, V in plane 1 is 40 and U in plane 2 is 20.
TEST(RepackYuv422_8, PackedThroughYv16AndBack) {
    std::mt19937 rng(2);
    for (const Order& a : kOrders)
        for (int w : kWidths)
            for (Tier t : kTiers) {
                SCOPED_TRACE(testing::Message() << a.code << " w " << w << " " << tier_name(t));
                Row in(a.code, w), pl(QLX_FORMAT_YV16, w), back(a.code, w);
                in.randomise(rng);
                run(t, pl, in);
                for (int k = 0; k < w / 2; ++k) {
                    const uint8_t* s = in.plane(0) + 4 * k;
                    ASSERT_EQ(pl.u8(0, 2 * k), s[a.y0]);
                    ASSERT_EQ(pl.u8(0, 2 * k + 1), s[a.y1]);
                    ASSERT_EQ(pl.u8(1, k), s[a.v]);
                    ASSERT_EQ(pl.u8(2, k), s[a.u]);
                }
                run(t, back, pl);
                EXPECT_TRUE(back.same_as(in));
                EXPECT_TRUE(pl.guards_intact() && back.guards_intact());
            }
}

// CLJR word: V top 6 bits at 0-5, U at 6-11, Y0..Y3 top 5 bits at 12, 17,
// 22, 27.
TEST(RepackYuv411, CljrFieldPositions) {
    for (Tier t : kTiers) {
        SCOPED_TRACE(tier_name(t));
        // One 32-bit CLJR word covers four pixels, so 20 pixels make five words.
        Row in(QLX_FORMAT_CLJR, 20), out(QLX_FORMAT_411P, 20);
        for (int k = 0; k < 5; ++k) {
            // The masks keep each value inside its field, so no field spills into its neighbour.
            // For k = 1 this gives V 14, U 12 and luma 3, 30, 7, 17, which must unpack to 56, 48
            // and 24, 240, 56, 136.
            const uint32_t v = (k * 13 + 1) & 63, u = (k * 7 + 5) & 63;
            const uint32_t y[4] = {uint32_t(k * 3) & 31, uint32_t(31 - k), uint32_t(k * 5 + 2) & 31, uint32_t(k + 16) & 31};
            in.set32(0, k, v | u << 6 | y[0] << 12 | y[1] << 17 | y[2] << 22 | y[3] << 27);
        }
        // Overwrites word 0 with a single set bit, the lowest of the Y0 field. That is why the
        // pattern comparison below starts at k = 1.
        in.set32(0, 0, 1u << 12);  // Y0 = 8 alone
        run(t, out, in);
        EXPECT_EQ(out.u8(0, 0), 8u);
        EXPECT_EQ(out.u8(0, 1), 0u);
        EXPECT_EQ(out.u8(1, 0), 0u);
        for (int k = 1; k < 5; ++k) {
            const uint32_t v = (k * 13 + 1) & 63, u = (k * 7 + 5) & 63;
            const uint32_t y[4] = {uint32_t(k * 3) & 31, uint32_t(31 - k), uint32_t(k * 5 + 2) & 31, uint32_t(k + 16) & 31};
            // Unpacking only shifts left and does not copy high bits into the low ones: a 5-bit 31
            // becomes 248, not 255.
            for (int j = 0; j < 4; ++j) EXPECT_EQ(out.u8(0, 4 * k + j), y[j] << 3) << k << " " << j;
            EXPECT_EQ(out.u8(1, k), v << 2);
            EXPECT_EQ(out.u8(2, k), u << 2);
        }
    }
}

// Packing into CLJR keeps the top 5 bits of luma and 6 of chroma, and the
// way back gives them with zero below; Y41P and 411P carry all bits.
TEST(RepackYuv411, RoundTripsAndTruncation) {
    std::mt19937 rng(3);
    for (Tier t : kTiers)
        for (int w : {4, 8, 12, 16, 20, 24, 36, 40, 68, 72}) {
            SCOPED_TRACE(testing::Message() << "w " << w << " " << tier_name(t));
            Row p(QLX_FORMAT_411P, w), c(QLX_FORMAT_CLJR, w), p2(QLX_FORMAT_411P, w), c2(QLX_FORMAT_CLJR, w);
            p.randomise(rng);
            // Full-scale samples show that packing truncates. Rounding 0xFF up to the next 5-bit
            // or 6-bit step would overflow the field.
            p.set8(0, 0, 0xFF), p.set8(1, 0, 0xFF), p.set8(2, 0, 0xFF);
            run(t, c, p);
            run(t, p2, c);
            for (int i = 0; i < w; ++i) ASSERT_EQ(p2.u8(0, i), p.u8(0, i) & 0xF8u);
            for (int i = 0; i < w / 4; ++i) {
                ASSERT_EQ(p2.u8(1, i), p.u8(1, i) & 0xFCu);
                ASSERT_EQ(p2.u8(2, i), p.u8(2, i) & 0xFCu);
            }
            EXPECT_EQ(p2.u8(0, 0), 0xF8u);
            EXPECT_EQ(p2.u8(1, 0), 0xFCu);
            // The low bits of p2 are already zero, so packing it a second time has nothing left to
            // drop.
            run(t, c2, p2);  // CLJR -> 411P -> CLJR is exact
            EXPECT_TRUE(c2.same_as(c));
            EXPECT_TRUE(c.guards_intact() && p2.guards_intact() && c2.guards_intact());
            // Widths 4, 12, 20, 36 and 68 stop here.
            if (w % 8) continue;  // Y41P rows hold whole 8-pixel groups
            Row y(QLX_FORMAT_Y41P, w), p3(QLX_FORMAT_411P, w);
            run(t, y, p);
            for (int g = 0; g < w / 8; ++g) {
                const uint8_t* b = y.plane(0) + 12 * g;
                // A 12-byte group interleaves the first four luma bytes with chroma at 0, 2, 4 and
                // 6, then stores the last four luma bytes in a run. Eight pixels bring two U and
                // two V, one pair for each four pixels.
                const int yi[8] = {1, 3, 5, 7, 8, 9, 10, 11};
                for (int j = 0; j < 8; ++j) ASSERT_EQ(b[yi[j]], p.u8(0, 8 * g + j));
                ASSERT_EQ(b[0], p.u8(2, 2 * g));
                ASSERT_EQ(b[4], p.u8(2, 2 * g + 1));
                ASSERT_EQ(b[2], p.u8(1, 2 * g));
                ASSERT_EQ(b[6], p.u8(1, 2 * g + 1));
            }
            run(t, p3, y);
            EXPECT_TRUE(p3.same_as(p));
        }
}

// Compares the direct kernels with the two-step route through 411P, whose layouts the tests above
// pin down, so no field positions are needed here.
TEST(RepackYuv411, Y41pCljrConversions) {
    std::mt19937 rng(4);
    for (Tier t : kTiers)
        for (int w : {8, 16, 24, 40, 72}) {
            SCOPED_TRACE(testing::Message() << "w " << w << " " << tier_name(t));
            Row y(QLX_FORMAT_Y41P, w), c(QLX_FORMAT_CLJR, w), p(QLX_FORMAT_411P, w);
            Row c_direct(QLX_FORMAT_CLJR, w), y_direct(QLX_FORMAT_Y41P, w), y_via(QLX_FORMAT_Y41P, w);
            y.randomise(rng);
            run(t, p, y);
            run(t, c, p);
            run(t, c_direct, y);
            EXPECT_TRUE(c_direct.same_as(c));  // Y41P -> CLJR = Y41P -> 411P -> CLJR
            // The second half starts from c, already cut to 5 and 6 bits, so the two results are
            // compared with each other and not with the random y.
            Row p2(QLX_FORMAT_411P, w);
            run(t, p2, c);
            run(t, y_via, p2);
            run(t, y_direct, c);
            EXPECT_TRUE(y_direct.same_as(y_via));  // CLJR -> Y41P = CLJR -> 411P -> Y41P
            EXPECT_TRUE(c_direct.guards_intact() && y_direct.guards_intact());
        }
}

// Y211 groups hold Y[2k], U[k], Y[2k+1], V[k] of the 211P planes; the count
// is the number of luma samples.
TEST(RepackYuv211, ThroughPlanarAndBack) {
    // Since n counts luma samples, n = 2 is one 4-byte group and each chroma plane holds n / 2
    // samples.
    std::mt19937 rng(5);
    for (Tier t : kTiers)
        for (int n : {2, 4, 6, 8, 10, 16, 18, 24, 34, 48}) {
            SCOPED_TRACE(testing::Message() << "n " << n << " " << tier_name(t));
            Row in(QLX_FORMAT_Y211, n), pl(QLX_FORMAT_211P, n), back(QLX_FORMAT_Y211, n);
            in.randomise(rng);
            run(t, pl, in);
            for (int k = 0; k < n / 2; ++k) {
                const uint8_t* g = in.plane(0) + 4 * k;
                ASSERT_EQ(pl.u8(0, 2 * k), g[0]);
                ASSERT_EQ(pl.u8(0, 2 * k + 1), g[2]);
                ASSERT_EQ(pl.u8(2, k), g[1]);
                ASSERT_EQ(pl.u8(1, k), g[3]);
            }
            run(t, back, pl);
            EXPECT_TRUE(back.same_as(in));
            EXPECT_TRUE(pl.guards_intact() && back.guards_intact());
        }
}
