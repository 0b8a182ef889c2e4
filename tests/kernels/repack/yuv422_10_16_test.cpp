#include <gtest/gtest.h>

#include <random>

#include "tests/kernels/repack/yuv_rows.h"

using namespace yuvt;

namespace {

const int kWidths[] = {2, 4, 6, 8, 10, 12, 16, 18, 24, 26, 30, 46, 48, 50, 52, 94, 96, 98, 100, 146};

void random_samples(Row& r, std::mt19937& rng, uint32_t limit) {
    for (int p = 0; p < r.count(); ++p)
        for (size_t i = 0; i < r.bytes(p) / 2; ++i) r.set16(p, int32_t(i), rng() % limit);
}

// One v210 word from its three fields.
uint32_t w3(uint32_t a, uint32_t b, uint32_t c) { return a | b << 10 | c << 20; }

}  // namespace

// W210 -> Y210 -> W210 is exact; Y210 words carry the sample in their top
// 10 bits, and Y210 -> W210 -> Y210 clears the low 6 bits.
TEST(RepackYuv422_16, Y210AndW210) {
    std::mt19937 rng(11);
    for (Tier t : kTiers)
        for (int w : kWidths) {
            SCOPED_TRACE(testing::Message() << "w " << w << " " << tier_name(t));
            Row pl(QLX_FORMAT_W210, w), pk(QLX_FORMAT_Y210, w), back(QLX_FORMAT_W210, w);
            random_samples(pl, rng, 1024);
            pl.set16(0, 0, 1023);
            run(t, pk, pl);
            for (int k = 0; k < w / 2; ++k) {
                ASSERT_EQ(pk.u16(0, 4 * k), pl.u16(0, 2 * k) << 6);
                ASSERT_EQ(pk.u16(0, 4 * k + 1), pl.u16(2, k) << 6);
                ASSERT_EQ(pk.u16(0, 4 * k + 2), pl.u16(0, 2 * k + 1) << 6);
                ASSERT_EQ(pk.u16(0, 4 * k + 3), pl.u16(1, k) << 6);
            }
            EXPECT_EQ(pk.u16(0, 0), 0xFFC0u);
            run(t, back, pk);
            EXPECT_TRUE(back.same_as(pl));

            Row raw(QLX_FORMAT_Y210, w), mid(QLX_FORMAT_W210, w), again(QLX_FORMAT_Y210, w);
            raw.randomise(rng);
            run(t, mid, raw);
            run(t, again, mid);
            for (int i = 0; i < 2 * w; ++i) ASSERT_EQ(again.u16(0, i), raw.u16(0, i) & 0xFFC0u);
            EXPECT_TRUE(pk.guards_intact() && back.guards_intact() && again.guards_intact());
        }
}

// W216 through Y216 (Y0 U Y1 V) and through v216 (U Y0 V Y1) and back.
TEST(RepackYuv422_16, Y216AndV216) {
    std::mt19937 rng(12);
    struct Packed {
        int code, y0, u, y1, v;
    };
    for (const Packed& f : {Packed{QLX_FORMAT_Y216, 0, 1, 2, 3}, Packed{QLX_FORMAT_V216, 1, 0, 3, 2}})
        for (Tier t : kTiers)
            for (int w : kWidths) {
                SCOPED_TRACE(testing::Message() << f.code << " w " << w << " " << tier_name(t));
                Row pl(QLX_FORMAT_W216, w), pk(f.code, w), back(QLX_FORMAT_W216, w);
                pl.randomise(rng);
                pl.set16(0, 0, 0xFFFF);
                run(t, pk, pl);
                for (int k = 0; k < w / 2; ++k) {
                    ASSERT_EQ(pk.u16(0, 4 * k + f.y0), pl.u16(0, 2 * k));
                    ASSERT_EQ(pk.u16(0, 4 * k + f.y1), pl.u16(0, 2 * k + 1));
                    ASSERT_EQ(pk.u16(0, 4 * k + f.u), pl.u16(2, k));
                    ASSERT_EQ(pk.u16(0, 4 * k + f.v), pl.u16(1, k));
                }
                run(t, back, pk);
                EXPECT_TRUE(back.same_as(pl));
                EXPECT_TRUE(pk.guards_intact() && back.guards_intact());
            }
}

// The fields of a v210 group land where the group table puts them, for
// whole and partial groups; the fields past the row and bits 30-31 are
// ignored.
TEST(RepackV210, UnpackFieldPositions) {
    for (Tier t : kTiers)
        for (int w : {2, 4, 6, 24, 26, 28, 48, 50}) {
            SCOPED_TRACE(testing::Message() << "w " << w << " " << tier_name(t));
            Row in(QLX_FORMAT_V210, w, 0, 0), out(QLX_FORMAT_W210, w);
            // Sample values: Y i = 100 + i, U k = 600 + k, V k = 900 + k; bits 30-31 set.
            const int groups = (w + 5) / 6;
            for (int g = 0; g < groups; ++g) {
                auto Y = [&](int i) { return uint32_t(100 + 6 * g + i); };
                auto U = [&](int i) { return uint32_t(600 + 3 * g + i); };
                auto V = [&](int i) { return uint32_t(900 + 3 * g + i); };
                in.set32(0, 4 * g + 0, w3(U(0), Y(0), V(0)) | 0xC0000000u);
                in.set32(0, 4 * g + 1, w3(Y(1), U(1), Y(2)) | 0xC0000000u);
                in.set32(0, 4 * g + 2, w3(V(1), Y(3), U(2)) | 0xC0000000u);
                in.set32(0, 4 * g + 3, w3(Y(4), V(2), Y(5)) | 0xC0000000u);
            }
            run(t, out, in);
            for (int i = 0; i < w; ++i) ASSERT_EQ(out.u16(0, i), 100u + i) << i;
            for (int k = 0; k < w / 2; ++k) {
                ASSERT_EQ(out.u16(2, k), 600u + k) << k;
                ASSERT_EQ(out.u16(1, k), 900u + k) << k;
            }
            EXPECT_TRUE(out.guards_intact());  // nothing past the row's samples
        }
}

// The packer's words, the zero fill of a partial group and the padding to
// 128 bytes; a 50-pixel row gives 128 bytes from the whole step, a group for
// pixels 48 and 49 and 112 zero bytes.
TEST(RepackV210, PackWordsAndPadding) {
    for (Tier t : kTiers)
        for (int w : {2, 4, 6, 48, 50, 52, 54, 96}) {
            SCOPED_TRACE(testing::Message() << "w " << w << " " << tier_name(t));
            Row in(QLX_FORMAT_W210, w), out(QLX_FORMAT_V210, w, 0, 0xEE);
            for (int i = 0; i < w; ++i) in.set16(0, i, 100 + i);
            for (int k = 0; k < w / 2; ++k) in.set16(2, k, 600 + k), in.set16(1, k, 900 + k);
            run(t, out, in);
            ASSERT_EQ(out.bytes(0), size_t((w + 47) / 48 * 128));
            const int groups = (w + 5) / 6;
            for (int g = 0; g < groups; ++g) {
                const int px = std::min(6, w - 6 * g);
                auto Y = [&](int i) { return 6 * g + i < w ? uint32_t(100 + 6 * g + i) : 0u; };
                auto U = [&](int i) { return 6 * g + 2 * i < w ? uint32_t(600 + 3 * g + i) : 0u; };
                auto V = [&](int i) { return 6 * g + 2 * i < w ? uint32_t(900 + 3 * g + i) : 0u; };
                EXPECT_EQ(out.u32(0, 4 * g + 0), w3(U(0), Y(0), V(0))) << g;
                EXPECT_EQ(out.u32(0, 4 * g + 1), w3(Y(1), U(1), Y(2))) << g;
                EXPECT_EQ(out.u32(0, 4 * g + 2), w3(V(1), Y(3), U(2))) << g;
                EXPECT_EQ(out.u32(0, 4 * g + 3), px == 6 ? w3(Y(4), V(2), Y(5)) : 0u) << g;
            }
            for (size_t b = size_t(groups) * 16; b < out.bytes(0); ++b) ASSERT_EQ(out.plane(0)[b], 0) << b;
            EXPECT_TRUE(out.guards_intact());
        }
    // The example of a 50-pixel row: words for pixels 48, 49 are U | Y << 10 | V << 20 and Y1.
    Row in(QLX_FORMAT_W210, 50), out(QLX_FORMAT_V210, 50);
    in.set16(0, 48, 1), in.set16(0, 49, 2), in.set16(2, 24, 3), in.set16(1, 24, 4);
    run(Tier::sse, out, in);
    EXPECT_EQ(out.bytes(0), 256u);
    EXPECT_EQ(out.u32(0, 32), 3u | 1u << 10 | 4u << 20);
    EXPECT_EQ(out.u32(0, 33), 2u);
    EXPECT_EQ(out.u32(0, 34), 0u);
    EXPECT_EQ(out.u32(0, 35), 0u);
}

// W210 -> v210 -> W210 returns the samples; v210 -> W210 -> v210 returns
// the bytes when unused bits and padding are zero.
TEST(RepackV210, RoundTrips) {
    std::mt19937 rng(13);
    for (Tier t : kTiers)
        for (int w : kWidths) {
            SCOPED_TRACE(testing::Message() << "w " << w << " " << tier_name(t));
            Row pl(QLX_FORMAT_W210, w), pk(QLX_FORMAT_V210, w), back(QLX_FORMAT_W210, w);
            random_samples(pl, rng, 1024);
            run(t, pk, pl);
            run(t, back, pk);
            EXPECT_TRUE(back.same_as(pl));

            Row v(QLX_FORMAT_V210, w, 0, 0), mid(QLX_FORMAT_W210, w), again(QLX_FORMAT_V210, w);
            const int groups = (w + 5) / 6, rest = w % 6;
            for (int g = 0; g < groups; ++g)
                for (int j = 0; j < 4; ++j) {
                    uint32_t word = rng() & 0x3FFFFFFFu;
                    if (g == groups - 1 && rest) {  // fields past the row are zero
                        if (j == 3 || (rest == 2 && j == 2)) word = 0;
                        if (rest == 2 && j == 1) word &= 0x3FF;
                        if (rest == 4 && j == 2) word &= 0xFFFFF;
                    }
                    v.set32(0, 4 * g + j, word);
                }
            run(t, mid, v);
            run(t, again, mid);
            EXPECT_TRUE(again.same_as(v));
            EXPECT_TRUE(pk.guards_intact() && back.guards_intact() && again.guards_intact());
        }
}

// Every SIMD member of the v210 entries writes the portable kernel's bytes,
// at every width, on unaligned rows and on any input bits.
TEST(RepackV210, TiersMatchPortable) {
    std::mt19937 rng(14);
    for (int w = 2; w <= 200; w += 2)
        for (size_t off : {size_t(0), size_t(4), size_t(17)}) {
            Row v(QLX_FORMAT_V210, w, off), pl(QLX_FORMAT_W210, w, off);
            v.randomise(rng);
            pl.randomise(rng);
            Row ref_pl(QLX_FORMAT_W210, w), ref_v(QLX_FORMAT_V210, w);
            run(Tier::c, ref_pl, v);
            run(Tier::c, ref_v, pl);
            for (Tier t : kTiers) {
                const bool nt = t == Tier::sse_nt || t == Tier::avx2_nt;
                Row got_pl(QLX_FORMAT_W210, w, nt ? 0 : off + 3), got_v(QLX_FORMAT_V210, w, nt ? 0 : off + 5);
                run(t, got_pl, v);
                run(t, got_v, pl);
                ASSERT_TRUE(got_pl.same_as(ref_pl)) << "w " << w << " " << tier_name(t);
                ASSERT_TRUE(got_v.same_as(ref_v)) << "w " << w << " " << tier_name(t);
                ASSERT_TRUE(got_pl.guards_intact() && got_v.guards_intact());
            }
        }
}
