/*
 * Checks the conversions between planar 10-bit rows (R30P, PLRGBA10) and packed 32-bit words
 * (AR10, AB10, DPX10) for the tiers in kTiers. The tests fill an input Row, run a kernel into a
 * fresh Row and compare the result with values worked out from the Packed10 table or written as
 * constants. The same shifts therefore serve packing, where samples are ORed into a word, and
 * unpacking, where they are shifted and masked out again. Random input comes from fixed seeds, so
 * a failure repeats.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "kernels/repack/rgb_repack_rows.h"

using namespace rgbt;

namespace {

// Shifts of the planes R, G, B inside the word; DPX10 words are big-endian
// and have fill bits in place of alpha.
struct Packed10 {
    int code;
    int shift[3];
    bool big_endian;
    // When true, the two lowest bits of the word hold alpha, and packing from R30P must set them
    // to 3. When false, packing must leave them 0 and unpacking must ignore them.
    bool alpha;
};
// Red alone at 1023 gives 1023 << 2 = 0xFFC here, and opaque alpha makes it 0xFFF. AB10 swaps the
// places of R and B, so the same pixel becomes 0xFFC00003.
const Packed10 kAR10{QLX_FORMAT_AR10, {2, 12, 22}, false, true};
const Packed10 kAB10{QLX_FORMAT_AB10, {22, 12, 2}, false, true};
const Packed10 kDPX10{QLX_FORMAT_DPX10, {2, 12, 22}, true, false};
const Packed10 kPacked[] = {kAR10, kAB10, kDPX10};

// Builds the word from single bytes, so the result depends neither on the host's byte order nor on
// alignment. The casts come before the shifts because a byte of 0x80 or more shifted by 24 would
// not fit a signed int.
uint32_t word_at(const Row& row, const Packed10& f, int i) {
    const uint8_t* p = row.plane(0) + 4 * i;
    return f.big_endian ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
                        : uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void set_word(Row& row, const Packed10& f, int i, uint32_t w) {
    uint8_t* p = row.plane(0) + 4 * i;
    // Inverse of word_at: the shifts run 24, 16, 8, 0 for big-endian words and 0, 8, 16, 24
    // otherwise, and the cast keeps the low byte of each.
    for (int k = 0; k < 4; ++k) p[k] = uint8_t(w >> (f.big_endian ? 24 - 8 * k : 8 * k));
}

// Multiples of 8 stand beside widths that are not, so a kernel working in blocks of pixels also
// meets rows with a remainder, and rows shorter than a block.
const int kWidths[] = {1, 5, 8, 13, 29, 64, 71};

}  // namespace

TEST(RepackRgb10, PackingPlacesFieldsAndByteOrder) {
    std::mt19937 rng(21);
    for (const Packed10& f : kPacked) {
        for (int width : kWidths) {
            Row in(QLX_FORMAT_R30P, width);
            // Pixel 0 is pure full-scale red, which lets the fixed words below be checked at each
            // width. The other pixels are random within 0..1023, so no sample reaches into a
            // neighbouring field.
            for (int i = 0; i < width; ++i)
                for (int p = 0; p < 3; ++p) in.set_sample(p, i, i == 0 ? (p == 0 ? 1023 : 0) : rng() % 1024);
            for (Tier t : kTiers) {
                Row out(f.code, width);
                // The formats are passed source first, but the rows destination first.
                run(QLX_FORMAT_R30P, f.code, t, out, in);
                SCOPED_TRACE(testing::Message() << "dst " << f.code << " width " << width << " tier " << tier_name(t));
                for (int i = 0; i < width; ++i) {
                    uint32_t want = f.alpha ? 3 : 0;
                    for (int p = 0; p < 3; ++p) want |= in.sample(p, i) << f.shift[p];
                    ASSERT_EQ(word_at(out, f, i), want) << "pixel " << i;
                }
                EXPECT_TRUE(out.guards_intact());
                const uint8_t* px = out.plane(0);
                if (f.code == QLX_FORMAT_AR10) {
                    EXPECT_EQ(word_at(out, f, 0), 0xFFFu);
                }
                if (f.code == QLX_FORMAT_AB10) {
                    EXPECT_EQ(word_at(out, f, 0), 0xFFC00003u);
                }
                // 1023 << 2 is 0x00000FFC with zero fill bits, stored high byte first. Comparing
                // raw bytes checks the byte order without going through word_at.
                if (f.code == QLX_FORMAT_DPX10) {
                    EXPECT_EQ(std::vector<uint8_t>(px, px + 4), (std::vector<uint8_t>{0x00, 0x00, 0x0F, 0xFC}));
                }
            }
        }
    }
}

// Unpacking reads every bit pattern, ignoring the DPX10 fill bits; from
// AR10 and AB10 the 2-bit alpha becomes A2 * 341.
TEST(RepackRgb10, UnpackingExtractsFieldsAndScalesAlpha) {
    std::mt19937 rng(22);
    for (const Packed10& f : kPacked) {
        for (int dst : {QLX_FORMAT_R30P, QLX_FORMAT_PLRGBA10}) {
            if (!f.alpha && dst == QLX_FORMAT_PLRGBA10) continue;  // no DPX10 -> PLRGBA10 entry
            for (int width : kWidths) {
                Row in(f.code, width);
                std::vector<uint32_t> w(width);
                for (int i = 0; i < width; ++i) {
                    w[i] = rng();
                    // The two low bits are cleared and set to i, giving codes 0 to 3 in the first
                    // four pixels. Width 1 reaches only code 0; the other widths are at least 5
                    // and cover all four.
                    if (i < 4) w[i] = (w[i] & ~3u) | uint32_t(i);  // every alpha / fill value
                    set_word(in, f, i, w[i]);
                }
                for (Tier t : kTiers) {
                    Row out(dst, width);
                    run(f.code, dst, t, out, in);
                    SCOPED_TRACE(testing::Message() << "src " << f.code << " dst " << dst << " width " << width << " tier " << tier_name(t));
                    for (int i = 0; i < width; ++i) {
                        // The shift of at least 2 drops the alpha or fill bits, and the mask drops
                        // the fields above.
                        for (int p = 0; p < 3; ++p) ASSERT_EQ(out.sample(p, i), (w[i] >> f.shift[p]) & 1023) << i;
                        if (dst == QLX_FORMAT_PLRGBA10) {
                            const uint32_t want[4] = {0, 341, 682, 1023};
                            ASSERT_EQ(out.sample(3, i), want[w[i] & 3]) << i;
                        }
                    }
                    EXPECT_TRUE(out.guards_intact());
                }
            }
        }
    }
    // The DPX10 example: bytes 00 00 0F FC are R = 1023, G = B = 0, whatever
    // the fill bits.
    for (uint8_t last : {uint8_t(0xFC), uint8_t(0xFF), uint8_t(0xFD)}) {
        // The three last bytes differ only in the two lowest bits: 0xFFC, 0xFFF and 0xFFD all give
        // 1023 after >> 2.
        Row in(QLX_FORMAT_DPX10, 1);
        const uint8_t bytes[4] = {0x00, 0x00, 0x0F, last};
        std::memcpy(in.plane(0), bytes, 4);
        for (Tier t : kTiers) {
            Row out(QLX_FORMAT_R30P, 1);
            run(QLX_FORMAT_DPX10, QLX_FORMAT_R30P, t, out, in);
            EXPECT_EQ(out.sample(0, 0), 1023u);
            EXPECT_EQ(out.sample(1, 0), 0u);
            EXPECT_EQ(out.sample(2, 0), 0u);
        }
    }
}

// PLRGBA10 alpha packs to A10 * 3 / 1023 rounded to nearest (170 -> 0,
// 171 -> 1, 682 -> 2, 853 -> 3); samples above 1023 count as 1023 in every
// tier.
TEST(RepackRgb10, AlphaPacksToNearestTwoBitCode) {
    // The first 1024 pixels hold each alpha from 0 to 1023 once. The 13 after them hold 1024, 6024
    // and so on up to 61024, which still fits 16 bits; from 36024 on the values would be negative
    // as signed 16-bit numbers, so a signed clamp to 1023 would miss them.
    const int width = 1024 + 13;
    Row in(QLX_FORMAT_PLRGBA10, width);
    for (int i = 0; i < width; ++i) {
        // Colours stay in range and differ between planes, so a swapped or spilled field shows up
        // beside the alpha.
        for (int p = 0; p < 3; ++p) in.set_sample(p, i, (i * 7 + p * 100) % 1024);
        in.set_sample(3, i, i < 1024 ? i : 1024 + (i - 1024) * 5000);
    }
    for (const Packed10& f : {kAR10, kAB10}) {
        for (Tier t : kTiers) {
            Row out(f.code, width);
            run(QLX_FORMAT_PLRGBA10, f.code, t, out, in);
            SCOPED_TRACE(testing::Message() << "dst " << f.code << " tier " << tier_name(t));
            for (int i = 0; i < width; ++i) {
                const uint32_t a10 = in.sample(3, i);
                // A tie would need an alpha of 170.5, 511.5 or 852.5, so no integer input depends
                // on which way halves round.
                const uint32_t want_a = a10 > 1023 ? 3 : uint32_t(std::floor(3.0 * a10 / 1023.0 + 0.5));
                uint32_t want = want_a;
                for (int p = 0; p < 3; ++p) want |= in.sample(p, i) << f.shift[p];
                ASSERT_EQ(word_at(out, f, i), want) << "alpha " << a10;
            }
            // These constants sit on both sides of the first rounding step and do not rely on the
            // formula above.
            EXPECT_EQ(word_at(out, f, 170) & 3, 0u);
            EXPECT_EQ(word_at(out, f, 171) & 3, 1u);
            EXPECT_EQ(word_at(out, f, 682) & 3, 2u);
            EXPECT_TRUE(out.guards_intact());
        }
    }
}

// Colour samples are not masked: a bit above bit 9 runs into the next field
// up, and bits beyond bit 31 are lost, the same way in every tier.
TEST(RepackRgb10, OversizedSamplesSpillIntoTheNextField) {
    const int width = 11;
    Row in(QLX_FORMAT_R30P, width);
    for (int i = 0; i < width; ++i) {
        in.set_sample(0, i, 1024);    // R: bit 10 of R is bit 12 of AR10, G's lowest
        in.set_sample(1, i, 0);
        in.set_sample(2, i, 0xFFFF);  // B at bit 22: only its low 10 bits remain
    }
    for (Tier t : kTiers) {
        Row out(QLX_FORMAT_AR10, width);
        run(QLX_FORMAT_R30P, QLX_FORMAT_AR10, t, out, in);
        // R gives 1024 << 2 = 0x1000, B gives 0xFFFF << 22 cut to 32 bits = 0xFFC00000, and alpha
        // adds 3, so the sum is 0xFFC01003.
        for (int i = 0; i < width; ++i) ASSERT_EQ(word_at(out, kAR10, i), 0xFFC01003u) << tier_name(t);
    }
}

TEST(RepackRgb10, PlanarRoundTripsAreExact) {
    std::mt19937 rng(23);
    for (int width : {13, 29, 1000}) {
        Row rgb(QLX_FORMAT_R30P, width), rgba(QLX_FORMAT_PLRGBA10, width);
        for (int i = 0; i < width; ++i) {
            for (int p = 0; p < 3; ++p) {
                rgb.set_sample(p, i, rng() % 1024);
                rgba.set_sample(p, i, rng() % 1024);
            }
            // Only multiples of 341 survive two bits of alpha: 341 * k packs to k and unpacks to k
            // * 341 again. Any other value would come back rounded.
            rgba.set_sample(3, i, 341 * (rng() % 4));
        }
        for (Tier t : kTiers) {
            for (const Packed10& f : kPacked) {
                Row packed(f.code, width), back(QLX_FORMAT_R30P, width);
                run(QLX_FORMAT_R30P, f.code, t, packed, rgb);
                run(f.code, QLX_FORMAT_R30P, t, back, packed);
                for (int p = 0; p < 3; ++p) EXPECT_EQ(back.bytes(p), rgb.bytes(p)) << f.code << tier_name(t);
                // DPX10 has no alpha to carry, so its round trip ends with the three colour
                // planes.
                if (!f.alpha) continue;
                Row packed_a(f.code, width), back_a(QLX_FORMAT_PLRGBA10, width);
                run(QLX_FORMAT_PLRGBA10, f.code, t, packed_a, rgba);
                run(f.code, QLX_FORMAT_PLRGBA10, t, back_a, packed_a);
                for (int p = 0; p < 4; ++p) EXPECT_EQ(back_a.bytes(p), rgba.bytes(p)) << f.code << tier_name(t);
            }
        }
    }
}
