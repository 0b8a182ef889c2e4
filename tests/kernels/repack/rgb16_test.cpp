/*
 * Checks that 16-bit components move unchanged between packed 64-bit pixels (B64A, A64L) and
 * planar rows (PLRGBA16, R48P). A Packed16 entry says where a component sits and in which byte
 * order, and sample_at uses it to read packed rows independently of the kernels. The tests go from
 * fixed bytes, through random rows in both directions, to full round trips. Where the planar side
 * has no alpha, packing must fill in 0xFFFF and unpacking drops it.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kernels/repack/rgb_repack_rows.h"

using namespace rgbt;

namespace {

// Word places of R, G, B, A; b64a words are big-endian, A64L little-endian.
struct Packed16 {
    int code;
    // Indexed by R, G, B, A; the value counts 16-bit words within the 8-byte pixel, not bytes.
    int place[4];
    bool big_endian;
};
const Packed16 kB64A{QLX_FORMAT_B64A, {1, 2, 3, 0}, true};
const Packed16 kA64L{QLX_FORMAT_A64L, {2, 1, 0, 3}, false};

// For R of B64A, place 1 selects bytes 2 and 3 of the pixel, so 12 34 reads as 0x1234. For R of
// A64L, place 2 selects bytes 4 and 5, and 34 12 gives the same value.
uint32_t sample_at(const Row& row, const Packed16& f, int i, int comp) {
    const uint8_t* w = row.plane(0) + 8 * i + 2 * f.place[comp];
    return f.big_endian ? (uint32_t(w[0]) << 8) | w[1] : uint32_t(w[0]) | (uint32_t(w[1]) << 8);
}

// Apart from 8 and 64 these are not multiples of 8, so both whole blocks and remainders are
// exercised.
const int kWidths[] = {1, 7, 8, 13, 30, 64};

}  // namespace

TEST(RepackRgb16, ExampleBytes) {
    // b64a: A = 00FF, R = 1234, G = 5678, B = 9ABC, high byte first.
    const std::vector<uint8_t> b64a{0x00, 0xFF, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    // The same four samples in the order B, G, R, A with the low byte first, which is the b64a
    // pixel reversed byte by byte.
    const std::vector<uint8_t> a64l{0xBC, 0x9A, 0x78, 0x56, 0x34, 0x12, 0xFF, 0x00};
    for (Tier t : kTiers) {
        for (const Packed16& f : {kB64A, kA64L}) {
            Row in(f.code, 1);
            in.set_bytes(0, f.big_endian ? b64a : a64l);
            Row planes(QLX_FORMAT_PLRGBA16, 1);
            run(f.code, QLX_FORMAT_PLRGBA16, t, planes, in);
            EXPECT_EQ(planes.sample(0, 0), 0x1234u);
            EXPECT_EQ(planes.sample(1, 0), 0x5678u);
            EXPECT_EQ(planes.sample(2, 0), 0x9ABCu);
            EXPECT_EQ(planes.sample(3, 0), 0x00FFu);
            // The same samples into the other format.
            const Packed16& g = f.big_endian ? kA64L : kB64A;
            // The planes just unpacked are the input here, so this step also links the two packed
            // formats: b64a bytes must end as the a64l bytes, and the reverse.
            Row out(g.code, 1);
            run(QLX_FORMAT_PLRGBA16, g.code, t, out, planes);
            EXPECT_EQ(out.bytes(0), g.big_endian ? b64a : a64l) << tier_name(t);
        }
    }
}

TEST(RepackRgb16, ComponentsMoveUnchangedBothWays) {
    std::mt19937 rng(31);
    for (const Packed16& f : {kB64A, kA64L}) {
        for (int width : kWidths) {
            Row packed(f.code, width), rgba(QLX_FORMAT_PLRGBA16, width), rgb(QLX_FORMAT_R48P, width);
            // Random bytes fill all 8 bytes of each pixel, alpha included, so unpacking to R48P
            // must really skip the alpha word.
            for (int i = 0; i < 8 * width; ++i) packed.plane(0)[i] = uint8_t(rng());
            for (int p = 0; p < 4; ++p)
                for (int i = 0; i < width; ++i) {
                    rgba.set_sample(p, i, rng() & 0xFFFF);
                    // R48P has three planes, so the fourth pass fills only the alpha of PLRGBA16.
                    if (p < 3) rgb.set_sample(p, i, rng() & 0xFFFF);
                }
            for (Tier t : kTiers) {
                SCOPED_TRACE(testing::Message() << "format " << f.code << " width " << width << " tier " << tier_name(t));
                Row to_rgba(QLX_FORMAT_PLRGBA16, width), to_rgb(QLX_FORMAT_R48P, width);
                run(f.code, QLX_FORMAT_PLRGBA16, t, to_rgba, packed);
                run(f.code, QLX_FORMAT_R48P, t, to_rgb, packed);
                Row from_rgba(f.code, width), from_rgb(f.code, width);
                run(QLX_FORMAT_PLRGBA16, f.code, t, from_rgba, rgba);
                run(QLX_FORMAT_R48P, f.code, t, from_rgb, rgb);
                for (int i = 0; i < width; ++i) {
                    for (int c = 0; c < 4; ++c) {
                        ASSERT_EQ(to_rgba.sample(c, i), sample_at(packed, f, i, c)) << i;
                        if (c < 3) {
                            ASSERT_EQ(to_rgb.sample(c, i), sample_at(packed, f, i, c)) << i;
                        }
                        ASSERT_EQ(sample_at(from_rgba, f, i, c), rgba.sample(c, i)) << i;
                        // With no alpha plane to read, packing from R48P must write an opaque
                        // 0xFFFF in the alpha word.
                        ASSERT_EQ(sample_at(from_rgb, f, i, c), c < 3 ? rgb.sample(c, i) : 0xFFFFu) << i;
                    }
                }
                // R48P -> b64a writes FF FF first, R48P -> A64L last.
                const uint8_t* a = from_rgb.plane(0) + (f.big_endian ? 0 : 6);
                EXPECT_TRUE(a[0] == 0xFF && a[1] == 0xFF);
                EXPECT_TRUE(to_rgba.guards_intact() && to_rgb.guards_intact());
                EXPECT_TRUE(from_rgba.guards_intact() && from_rgb.guards_intact());
            }
        }
    }
}

TEST(RepackRgb16, RoundTripsAreExact) {
    std::mt19937 rng(32);
    for (int width : {13, 37, 1000}) {
        Row rgb(QLX_FORMAT_R48P, width), b64a(QLX_FORMAT_B64A, width);
        for (int p = 0; p < 3; ++p)
            for (int i = 0; i < width; ++i) rgb.set_sample(p, i, rng() & 0xFFFF);
        for (int i = 0; i < 8 * width; ++i) b64a.plane(0)[i] = uint8_t(rng());
        for (Tier t : kTiers) {
            Row packed(QLX_FORMAT_B64A, width), back(QLX_FORMAT_R48P, width);
            // This trip starts from R48P because the added alpha is dropped again on the way back.
            // Starting from random B64A bytes would lose their alpha, so the trip below goes
            // through PLRGBA16, which keeps it.
            run(QLX_FORMAT_R48P, QLX_FORMAT_B64A, t, packed, rgb);
            run(QLX_FORMAT_B64A, QLX_FORMAT_R48P, t, back, packed);
            for (int p = 0; p < 3; ++p) EXPECT_EQ(back.bytes(p), rgb.bytes(p)) << tier_name(t);
            Row planes(QLX_FORMAT_PLRGBA16, width), again(QLX_FORMAT_B64A, width);
            run(QLX_FORMAT_B64A, QLX_FORMAT_PLRGBA16, t, planes, b64a);
            run(QLX_FORMAT_PLRGBA16, QLX_FORMAT_B64A, t, again, planes);
            EXPECT_EQ(again.bytes(0), b64a.bytes(0)) << tier_name(t);
        }
    }
}
