// Packed and planar YUV repacking end to end through QLX_Transform: the
// packed 4:2:2 byte orders, 4:1:1 and 2:1:1, v210, Y210/Y216/v216, the
// 4:4:4 packings with and without alpha, luma-only formats and VUYA32F.
// Expected frames come from the sample model (tests/support/sample_layouts)
// and, for the values that pin the model down, from literal bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "qlx.h"
#include "support/host_fixtures.h"
#include "support/repack_transform_check.h"
#include "support/sample_layouts.h"
#include "support/transform_harness.h"

using namespace qlx_test;

namespace {

using Pair = FormatPair;

// Entry i here and entry i of kLuma have the same bit depth, 9 for i = 0 up to 16 for i = 7. The
// tests pair the two arrays by index with a fixed count of 8, so both must keep this order and
// length.
constexpr int32_t kW4[] = {QLX_FORMAT_W409, QLX_FORMAT_W410, QLX_FORMAT_W411, QLX_FORMAT_W412,
                           QLX_FORMAT_W413, QLX_FORMAT_W414, QLX_FORMAT_W415, QLX_FORMAT_W416};
constexpr int32_t kLuma[] = {QLX_FORMAT_Y09, QLX_FORMAT_Y10, QLX_FORMAT_Y11, QLX_FORMAT_Y12,
                             QLX_FORMAT_Y13, QLX_FORMAT_Y14, QLX_FORMAT_Y15, QLX_FORMAT_Y16};
// The integer sides of VUYA32F.
constexpr int32_t kIntegerYuv[] = {QLX_FORMAT_YV24, QLX_FORMAT_PLYUVA8,  QLX_FORMAT_W409, QLX_FORMAT_W410,
                                   QLX_FORMAT_W411, QLX_FORMAT_W412,     QLX_FORMAT_W413, QLX_FORMAT_W414,
                                   QLX_FORMAT_W415, QLX_FORMAT_W416,     QLX_FORMAT_PLYUVA10,
                                   QLX_FORMAT_PLYUVA16};

}  // namespace

// ---- every entry against the sample model, every tier --------------------

TEST(RepackYuvTransform, PackedFourTwoTwoOrdersAndYv16) {
    const int32_t f[] = {QLX_FORMAT_YUY2, QLX_FORMAT_UYVY, QLX_FORMAT_YVYU, QLX_FORMAT_VYUY, QLX_FORMAT_YV16};
    std::vector<Pair> pairs;
    // Both loops run over the same list, so each conversion is tested in both directions. The five
    // formats give 5 * 4 = 20 ordered pairs once a format paired with itself is left out.
    for (int32_t a : f)
        for (int32_t b : f)
            if (a != b) pairs.push_back({a, b});
    ExpectModelForPairs(pairs);
}

// Y41P, 411P and CLJR are covered in all six directions. The 2:1:1 formats pair only with each
// other, since their luma is halved horizontally as well.
TEST(RepackYuvTransform, FourOneOneAndTwoOneOne) {
    ExpectModelForPairs({{QLX_FORMAT_Y41P, QLX_FORMAT_411P},
                         {QLX_FORMAT_Y41P, QLX_FORMAT_CLJR},
                         {QLX_FORMAT_CLJR, QLX_FORMAT_Y41P},
                         {QLX_FORMAT_CLJR, QLX_FORMAT_411P},
                         {QLX_FORMAT_411P, QLX_FORMAT_Y41P},
                         {QLX_FORMAT_411P, QLX_FORMAT_CLJR},
                         {QLX_FORMAT_Y211, QLX_FORMAT_211P},
                         {QLX_FORMAT_211P, QLX_FORMAT_Y211}});
}

// Y210 carries its samples in the top ten bits of each word while W210 holds them as plain values
// up to 1023, so these two directions shift by six bits as well as rearranging. The 16-bit pairs
// only rearrange.
TEST(RepackYuvTransform, TenAndSixteenBitFourTwoTwo) {
    ExpectModelForPairs({{QLX_FORMAT_Y210, QLX_FORMAT_W210},
                         {QLX_FORMAT_W210, QLX_FORMAT_Y210},
                         {QLX_FORMAT_Y216, QLX_FORMAT_W216},
                         {QLX_FORMAT_W216, QLX_FORMAT_Y216},
                         {QLX_FORMAT_V216, QLX_FORMAT_W216},
                         {QLX_FORMAT_W216, QLX_FORMAT_V216},
                         {QLX_FORMAT_V210, QLX_FORMAT_W210},
                         {QLX_FORMAT_W210, QLX_FORMAT_V210}});
}

TEST(RepackYuvTransform, EightBitFourFourFourAndGray) {
    const int32_t packed[] = {QLX_FORMAT_AYUV, QLX_FORMAT_VUYA};
    const int32_t planar[] = {QLX_FORMAT_YV24, QLX_FORMAT_PLYUVA8};
    std::vector<Pair> pairs = {{QLX_FORMAT_AYUV, QLX_FORMAT_VUYA},
                               {QLX_FORMAT_VUYA, QLX_FORMAT_AYUV},
                               {QLX_FORMAT_GRAY, QLX_FORMAT_YV24},
                               {QLX_FORMAT_YV24, QLX_FORMAT_GRAY}};
    // Crossing the two lists adds the eight packed-to-planar and planar-to-packed pairs to the
    // four fixed ones. YV24 has no alpha plane and PLYUVA8 has one, so both the dropped or filled
    // alpha and the carried alpha are reached.
    for (int32_t a : packed)
        for (int32_t b : planar) {
            pairs.push_back({a, b});
            pairs.push_back({b, a});
        }
    ExpectModelForPairs(pairs);
}

TEST(RepackYuvTransform, TenAndSixteenBitFourFourFourAndLumaOnly) {
    std::vector<Pair> pairs = {{QLX_FORMAT_Y410, QLX_FORMAT_W410},     {QLX_FORMAT_Y410, QLX_FORMAT_PLYUVA10},
                               {QLX_FORMAT_Y416, QLX_FORMAT_W416},     {QLX_FORMAT_Y416, QLX_FORMAT_PLYUVA16},
                               {QLX_FORMAT_W410, QLX_FORMAT_Y410},     {QLX_FORMAT_PLYUVA10, QLX_FORMAT_Y410},
                               {QLX_FORMAT_W416, QLX_FORMAT_Y416},     {QLX_FORMAT_PLYUVA16, QLX_FORMAT_Y416}};
    // Index i picks one depth, for example Y12 with W412 at i = 3. Luma to 4:4:4 has to invent
    // chroma, and the way back has to drop it.
    for (int i = 0; i < 8; ++i) {
        pairs.push_back({kLuma[i], kW4[i]});
        pairs.push_back({kW4[i], kLuma[i]});
    }
    ExpectModelForPairs(pairs);
}

// Float sources carry NaN, infinities, negative and out-of-range values.
TEST(RepackYuvTransform, FloatVuyaAndIntegerYuv) {
    std::vector<Pair> pairs;
    for (int32_t f : kIntegerYuv) {
        pairs.push_back({QLX_FORMAT_VUYA32F, f});
        pairs.push_back({f, QLX_FORMAT_VUYA32F});
    }
    ExpectModelForPairs(pairs);
}

// Padded rows, negative pitches and the vertical flip, one conversion of
// each family.
TEST(RepackYuvTransform, HostPitchesAndFlip) {
    RepackConverter c;
    const Pair pairs[] = {{QLX_FORMAT_UYVY, QLX_FORMAT_YV16}, {QLX_FORMAT_YV16, QLX_FORMAT_YUY2},
                          {QLX_FORMAT_V210, QLX_FORMAT_W210}, {QLX_FORMAT_W210, QLX_FORMAT_V210},
                          {QLX_FORMAT_Y41P, QLX_FORMAT_CLJR}, {QLX_FORMAT_CLJR, QLX_FORMAT_411P},
                          {QLX_FORMAT_Y211, QLX_FORMAT_211P}, {QLX_FORMAT_W216, QLX_FORMAT_Y216},
                          {QLX_FORMAT_Y410, QLX_FORMAT_PLYUVA10}, {QLX_FORMAT_AYUV, QLX_FORMAT_YV24},
                          {QLX_FORMAT_Y12, QLX_FORMAT_W412}, {QLX_FORMAT_VUYA32F, QLX_FORMAT_PLYUVA16}};
    // Each of the twelve pairs runs with both pitch signs, each with and without the flip, so 48
    // layouts in total. The sign and the flip are varied independently because either one alone
    // reverses the order in which rows are walked.
    for (const Pair& p : pairs)
        for (const int sign : {1, -1})
            for (const bool flip : {false, true}) ExpectModelRepackOnHostLayout(c, p.from, p.to, sign, flip);
}

// ---- round trips ---------------------------------------------------------

// The directions that lose nothing: back byte for byte, fill bits and
// padding (v210's 128-byte rows) included.
TEST(RepackYuvTransform, ExactRoundTrips) {
    RepackConverter c;
    const int32_t packed422[] = {QLX_FORMAT_YUY2, QLX_FORMAT_UYVY, QLX_FORMAT_YVYU, QLX_FORMAT_VYUY};
    for (int32_t a : packed422) {
        for (int32_t b : packed422)
            if (a != b) ExpectRoundTrip(c, a, b, true);
        ExpectRoundTrip(c, a, QLX_FORMAT_YV16, true);
        ExpectRoundTrip(c, QLX_FORMAT_YV16, a, true);
    }
    // The order inside a pair matters: the first format is the one that must come back unchanged.
    // W210 -> Y210 -> W210 belongs here, but Y210 -> W210 -> Y210 does not, because the first step
    // would drop six bits. Likewise CLJR survives a trip through 411P, but not the reverse.
    const Pair exact[] = {
        {QLX_FORMAT_W210, QLX_FORMAT_V210},     {QLX_FORMAT_V210, QLX_FORMAT_W210},
        {QLX_FORMAT_W216, QLX_FORMAT_V216},     {QLX_FORMAT_V216, QLX_FORMAT_W216},
        {QLX_FORMAT_W210, QLX_FORMAT_Y210},     {QLX_FORMAT_W216, QLX_FORMAT_Y216},
        {QLX_FORMAT_Y216, QLX_FORMAT_W216},     {QLX_FORMAT_411P, QLX_FORMAT_Y41P},
        {QLX_FORMAT_Y41P, QLX_FORMAT_411P},     {QLX_FORMAT_CLJR, QLX_FORMAT_411P},
        {QLX_FORMAT_CLJR, QLX_FORMAT_Y41P},     {QLX_FORMAT_211P, QLX_FORMAT_Y211},
        {QLX_FORMAT_Y211, QLX_FORMAT_211P},     {QLX_FORMAT_YV24, QLX_FORMAT_AYUV},
        {QLX_FORMAT_YV24, QLX_FORMAT_VUYA},     {QLX_FORMAT_PLYUVA8, QLX_FORMAT_AYUV},
        {QLX_FORMAT_PLYUVA8, QLX_FORMAT_VUYA},  {QLX_FORMAT_AYUV, QLX_FORMAT_VUYA},
        {QLX_FORMAT_AYUV, QLX_FORMAT_PLYUVA8},  {QLX_FORMAT_VUYA, QLX_FORMAT_PLYUVA8},
        {QLX_FORMAT_W410, QLX_FORMAT_Y410},     {QLX_FORMAT_Y410, QLX_FORMAT_PLYUVA10},
        {QLX_FORMAT_W416, QLX_FORMAT_Y416},     {QLX_FORMAT_PLYUVA16, QLX_FORMAT_Y416},
        {QLX_FORMAT_Y416, QLX_FORMAT_PLYUVA16}, {QLX_FORMAT_GRAY, QLX_FORMAT_YV24},
    };
    for (const Pair& p : exact) ExpectRoundTrip(c, p.from, p.to, true);
    for (int i = 0; i < 8; ++i) ExpectRoundTrip(c, kLuma[i], kW4[i], true);
    // Float has enough precision for this even at 16 bits. Dividing by 65535 and offsetting chroma
    // by one half leaves an error far below half an integer step, so scaling and rounding return
    // the starting value. Formats without alpha gain an opaque one on the way out and drop it on
    // the way back.
    for (int32_t f : kIntegerYuv) ExpectRoundTrip(c, f, QLX_FORMAT_VUYA32F, true);
}

// The directions that lose something, against the model of both steps:
// Y210's six low bits, alpha through alpha-less layouts (and the nearest of
// Y410's four alpha codes), CLJR's 5- and 6-bit fields, chroma through
// luma-only layouts, float samples through integers.
TEST(RepackYuvTransform, LossyRoundTrips) {
    RepackConverter c;
    const Pair lossy[] = {
        {QLX_FORMAT_Y210, QLX_FORMAT_W210},     {QLX_FORMAT_AYUV, QLX_FORMAT_YV24},
        {QLX_FORMAT_VUYA, QLX_FORMAT_YV24},     {QLX_FORMAT_Y410, QLX_FORMAT_W410},
        {QLX_FORMAT_Y416, QLX_FORMAT_W416},     {QLX_FORMAT_PLYUVA10, QLX_FORMAT_Y410},
        {QLX_FORMAT_411P, QLX_FORMAT_CLJR},     {QLX_FORMAT_Y41P, QLX_FORMAT_CLJR},
        {QLX_FORMAT_W410, QLX_FORMAT_Y10},      {QLX_FORMAT_W416, QLX_FORMAT_Y16},
        {QLX_FORMAT_YV24, QLX_FORMAT_GRAY},     {QLX_FORMAT_VUYA32F, QLX_FORMAT_PLYUVA16},
        {QLX_FORMAT_VUYA32F, QLX_FORMAT_YV24},
    };
    // Passing false selects the comparison with the two-step model in place of the byte-for-byte
    // comparison with the source that true asks for in ExactRoundTrips.
    for (const Pair& p : lossy) ExpectRoundTrip(c, p.from, p.to, false);
}

// A few of the lossy round trips spelled out, so that the model cannot hide
// what is lost.
TEST(RepackYuvTransform, WhatTheLossyDirectionsLose) {
    RepackConverter c;
    {
        // Y210 -> W210 -> Y210: every word keeps its top 10 bits.
        GuardedFrame y210(FourCCOfCode(QLX_FORMAT_Y210), 38, 2);
        y210.Randomize(5);
        // The inner frame is a temporary that lives until the end of this statement, long enough
        // for the second conversion to read it. Only the final frame is kept.
        auto back = c.Convert(*c.Convert(y210, QLX_FORMAT_W210), QLX_FORMAT_Y210);
        // A 4:2:2 row has two words per pixel, luma and chroma interleaved, so 38 pixels are 76
        // words and the mask applies to both kinds. A word 0xABCD comes back as 0xABC0.
        for (int y = 0; y < 2; ++y)
            for (int i = 0; i < 38 * 2; ++i)
                ASSERT_EQ(Le16(back->Row(0, y) + 2 * i), Le16(y210.Row(0, y) + 2 * i) & 0xFFC0) << y << " " << i;
    }
    {
        // 411P -> CLJR -> 411P: luma keeps 5 bits, chroma 6.
        GuardedFrame p411(FourCCOfCode(QLX_FORMAT_411P), 20, 2);
        p411.Randomize(6);
        auto back = c.Convert(*c.Convert(p411, QLX_FORMAT_CLJR), QLX_FORMAT_411P);
        for (int y = 0; y < 2; ++y) {
            // The dropped bits come back as zeros; they are neither rounded nor filled by
            // repeating the top bits. A byte 0x57 returns as 0x50 in luma and, with its six kept
            // bits, as 0x54 in chroma.
            for (int x = 0; x < 20; ++x) ASSERT_EQ(back->Row(0, y)[x], p411.Row(0, y)[x] & 0xF8) << x;
            // One chroma sample covers four pixels, so a row of 20 pixels has five samples in each
            // chroma plane.
            for (int p = 1; p < 3; ++p)
                for (int x = 0; x < 5; ++x) ASSERT_EQ(back->Row(p, y)[x], p411.Row(p, y)[x] & 0xFC) << p << " " << x;
        }
    }
    {
        // AYUV -> YV24 -> AYUV: alpha becomes opaque; Y410 -> W410 -> Y410: code 3.
        GuardedFrame ayuv(FourCCOfCode(QLX_FORMAT_AYUV), 21, 1), y410(FourCCOfCode(QLX_FORMAT_Y410), 21, 1);
        ayuv.Randomize(7);
        y410.Randomize(8);
        auto a = c.Convert(*c.Convert(ayuv, QLX_FORMAT_YV24), QLX_FORMAT_AYUV);
        auto b = c.Convert(*c.Convert(y410, QLX_FORMAT_W410), QLX_FORMAT_Y410);
        for (int x = 0; x < 21; ++x) {
            // Alpha is the lowest byte of an AYUV pixel read as a little-endian word, but the top
            // two bits of a Y410 word. Setting just those bits in the source value also proves
            // that luma and chroma came back untouched.
            EXPECT_EQ(Le32(a->Row(0, 0) + 4 * x), Le32(ayuv.Row(0, 0) + 4 * x) | 0xFFu) << x;
            EXPECT_EQ(Le32(b->Row(0, 0) + 4 * x), Le32(y410.Row(0, 0) + 4 * x) | 0xC0000000u) << x;
        }
    }
}

// ---- literal values ------------------------------------------------------

TEST(RepackYuvTransform, ByteOrdersOfPackedFourTwoTwo) {
    // Two pixels are the smallest 4:2:2 unit: two luma samples sharing one U and one V. The four
    // values differ, so a swap of U with V or of the two luma samples changes the bytes.
    RepackConverter c;
    GuardedFrame yv16(FourCCOfCode(QLX_FORMAT_YV16), 2, 1);  // host planes Y, V, U
    yv16.Row(0, 0)[0] = 10;
    yv16.Row(0, 0)[1] = 11;
    yv16.Row(1, 0)[0] = 20;  // V
    yv16.Row(2, 0)[0] = 30;  // U
    const struct {
        int32_t to;
        uint8_t bytes[4];
    } cases[] = {{QLX_FORMAT_YUY2, {10, 30, 11, 20}},
                 {QLX_FORMAT_UYVY, {30, 10, 20, 11}},
                 {QLX_FORMAT_YVYU, {10, 20, 11, 30}},
                 {QLX_FORMAT_VYUY, {20, 10, 30, 11}}};
    for (const auto& k : cases)
        ForEveryTier(c, yv16, k.to, [&](const GuardedFrame& d) {
            EXPECT_EQ(0, std::memcmp(d.Row(0, 0), k.bytes, 4)) << FormatName(FourCCOfCode(k.to));
        });
}

// W210 -> v210: the word table, bits 30-31 zero, a partial last group and
// zero bytes up to the row's multiple of 128 bytes.
TEST(RepackYuvTransform, V210WordsAndPadding) {
    RepackConverter c;
    // The three ranges do not overlap: at width 50 luma runs from 1 to 148, U from 600 to 624 and
    // V from 900 to 924. A sample in the wrong field therefore cannot match by chance, and all
    // values stay below 1024 as a ten-bit field needs.
    auto y = [](int i) { return uint32_t(3 * i + 1); };
    auto u = [](int k) { return uint32_t(600 + k); };
    auto v = [](int k) { return uint32_t(900 + k); };
    // Width 50 is eight full groups plus two pixels and also spills into a second 128-byte block.
    // Widths 4 and 2 have no full group, so the tail code has to work from the start of the row.
    for (const uint32_t width : {50u, 4u, 2u}) {
        SCOPED_TRACE("width " + std::to_string(width));
        GuardedFrame w210(FourCCOfCode(QLX_FORMAT_W210), width, 1);  // host planes Y, V, U
        for (uint32_t i = 0; i < width; ++i) PutLe16(w210.Row(0, 0) + 2 * i, y(int(i)));
        for (uint32_t k = 0; k < width / 2; ++k) {
            PutLe16(w210.Row(1, 0) + 2 * k, v(int(k)));
            PutLe16(w210.Row(2, 0) + 2 * k, u(int(k)));
        }
        // Packs three samples into bits 0-9, 10-19 and 20-29. Nothing is masked, so an argument of
        // 1024 or more would spill into the next field.
        auto f = [](uint32_t a, uint32_t b, uint32_t c3) { return a | b << 10 | c3 << 20; };
        std::vector<uint32_t> words;
        const uint32_t groups = width / 6;
        // Six pixels carry six luma and three U/V pairs, twelve samples in four words of three.
        // The sequence U Y V Y runs straight across the word boundaries, which is why each word
        // starts with a different component.
        for (uint32_t g = 0; g < groups; ++g) {
            const int i = int(6 * g), k = int(3 * g);
            words.push_back(f(u(k), y(i), v(k)));
            words.push_back(f(y(i + 1), u(k + 1), y(i + 2)));
            words.push_back(f(v(k + 1), y(i + 3), u(k + 2)));
            words.push_back(f(y(i + 4), v(k + 2), y(i + 5)));
        }
        // The tail starts after the last full group. At width 50 that is i = 48 and k = 24, giving
        // the words f(624, 145, 924), 148, 0, 0. A partial group still takes four words, and its
        // unused fields must be zero.
        const int i = int(6 * groups), k = int(3 * groups);
        if (width % 6 == 2) {
            words.insert(words.end(), {f(u(k), y(i), v(k)), y(i + 1), 0, 0});
        } else if (width % 6 == 4) {
            words.insert(words.end(),
                         {f(u(k), y(i), v(k)), f(y(i + 1), u(k + 1), y(i + 2)), f(v(k + 1), y(i + 3), 0), 0});
        }
        // Eight groups of 16 bytes make 128 bytes for 48 pixels, and a started block counts in
        // full. Width 50 gives 97 / 48 = 2 blocks or 256 bytes, width 4 gives one block.
        const size_t row_bytes = (width + 47) / 48 * 128;
        // The expected row is filled up with zero words, from 36 to 64 at width 50, so the
        // comparison also checks that the converter writes the padding.
        words.resize(row_bytes / 4, 0u);
        ForEveryTier(c, w210, QLX_FORMAT_V210, [&](const GuardedFrame& d) {
            // The size is asserted first because the loop below reads the row up to row_bytes. A
            // failed ASSERT leaves only this lambda, so the remaining tiers and widths may still
            // run.
            ASSERT_EQ(size_t(d.RowBytes(0)), row_bytes);
            for (size_t n = 0; n < words.size(); ++n) ASSERT_EQ(Le32(d.Row(0, 0) + 4 * n), words[n]) << "word " << n;
        });
    }
}

// v210 -> W210 reads only the fields of the row's pixels and ignores bits
// 30-31.
TEST(RepackYuvTransform, V210FieldsOfShortRows) {
    RepackConverter c;
    for (const uint32_t width : {2u, 4u}) {
        SCOPED_TRACE("width " + std::to_string(width));
        GuardedFrame v210(FourCCOfCode(QLX_FORMAT_V210), width, 1);
        // A reader that goes past the row's pixels, or forgets to mask, picks up ones from here
        // and gives 1023 or a larger value in place of an expected sample.
        v210.Fill(0xFF);  // every unused field and bit set
        uint8_t* r = v210.Row(0, 0);
        // U0 Y0 V0 | Y1 U1 Y2 | V1 Y3 (U2)
        PutLe32(r + 0, 0xC0000000u | 11u | 22u << 10 | 33u << 20);
        // At width 2 only the lowest field, Y1 = 44, belongs to the row. The constant sets bits
        // 10-29, so the two unused fields keep all their bits set like the rest of the fill.
        PutLe32(r + 4, 0xC0000000u | 44u | (width == 4 ? (55u << 10 | 66u << 20) : 0x3FFFFC00u));
        // The last two pixels need V1 = 77 and Y3 = 88 from the third word. Its bits 20-31, which
        // would hold U2 and the two spare bits, stay set and must not reach the output.
        if (width == 4) PutLe32(r + 8, 0xFFF00000u | 77u | 88u << 10);
        ForEveryTier(c, v210, QLX_FORMAT_W210, [&](const GuardedFrame& d) {
            const uint32_t ys[] = {22, 44, 66, 88}, us[] = {11, 55}, vs[] = {33, 77};
            for (uint32_t x = 0; x < width; ++x) EXPECT_EQ(Le16(d.Row(0, 0) + 2 * x), ys[x]) << "Y" << x;
            for (uint32_t x = 0; x < width / 2; ++x) {
                EXPECT_EQ(Le16(d.Row(2, 0) + 2 * x), us[x]) << "U" << x;
                EXPECT_EQ(Le16(d.Row(1, 0) + 2 * x), vs[x]) << "V" << x;
            }
        });
    }
}

// Y410 fields, opaque alpha from W410, and the nearest of the four alpha
// codes from PLYUVA10 and back.
TEST(RepackYuvTransform, Y410FieldsAndAlphaCodes) {
    RepackConverter c;
    // The four codes stand for 0, 341, 682 and 1023, so the switch points lie at 170.5, 511.5 and
    // 852.5. The list takes the values on both sides of each: 170 gives code 0 and 171 gives 1,
    // 511 gives 1 and 512 gives 2, 852 gives 2 and 853 gives 3.
    const uint32_t alpha[] = {0, 170, 171, 341, 511, 512, 682, 852, 853, 1023};
    const uint32_t code[] = {0, 0, 1, 1, 1, 2, 2, 2, 3, 3};
    GuardedFrame w410(FourCCOfCode(QLX_FORMAT_W410), 10, 1), plyuva(FourCCOfCode(QLX_FORMAT_PLYUVA10), 10, 1);
    for (int x = 0; x < 10; ++x) {
        // The three components follow different formulas that stay within ten bits for x up to 9.
        // The lambda word below repeats these formulas, so the two have to change together.
        const uint32_t yv = 1023 - uint32_t(x), uv = uint32_t(x) * 100, vv = 0x155u + uint32_t(x);
        PutLe16(w410.Row(0, 0) + 2 * x, yv);  // host planes Y, V, U
        PutLe16(w410.Row(1, 0) + 2 * x, vv);
        PutLe16(w410.Row(2, 0) + 2 * x, uv);
        PutLe16(plyuva.Row(0, 0) + 2 * x, yv);  // host planes Y, U, V, A
        PutLe16(plyuva.Row(1, 0) + 2 * x, uv);
        PutLe16(plyuva.Row(2, 0) + 2 * x, vv);
        PutLe16(plyuva.Row(3, 0) + 2 * x, alpha[x]);
    }
    // Y410 has U in bits 0-9, Y in 10-19, V in 20-29 and alpha in 30-31. For x = 1 that is 100 |
    // 1022 << 10 | 342 << 20, plus the alpha code.
    auto word = [](int x, uint32_t a2) { return uint32_t(x) * 100 | (1023u - uint32_t(x)) << 10 | (0x155u + uint32_t(x)) << 20 | a2 << 30; };
    ForEveryTier(c, w410, QLX_FORMAT_Y410, [&](const GuardedFrame& d) {
        for (int x = 0; x < 10; ++x) EXPECT_EQ(Le32(d.Row(0, 0) + 4 * x), word(x, 3)) << x;
    });
    ForEveryTier(c, plyuva, QLX_FORMAT_Y410, [&](const GuardedFrame& d) {
        for (int x = 0; x < 10; ++x) EXPECT_EQ(Le32(d.Row(0, 0) + 4 * x), word(x, code[x])) << "alpha " << alpha[x];
    });
    GuardedFrame y410(FourCCOfCode(QLX_FORMAT_Y410), 4, 1);
    // The constant fits in the low 17 bits, so it puts nonzero data into the colour fields without
    // touching the alpha code. A code a must expand to a * 341, which takes code 3 to exactly
    // 1023.
    for (uint32_t a = 0; a < 4; ++a) PutLe32(y410.Row(0, 0) + 4 * a, a << 30 | 0x12345u);
    ForEveryTier(c, y410, QLX_FORMAT_PLYUVA10, [&](const GuardedFrame& d) {
        for (int a = 0; a < 4; ++a) EXPECT_EQ(Le16(d.Row(3, 0) + 2 * a), a * 341) << a;
    });
}

// CLJR: Y0..Y3 in bits 12-31 by five bits each, U in bits 6-11, V in 0-5.
TEST(RepackYuvTransform, CljrFieldsKeepTheTopBits) {
    RepackConverter c;
    GuardedFrame p411(FourCCOfCode(QLX_FORMAT_411P), 4, 1);  // host planes Y, V, U
    const uint8_t ys[4] = {0xFF, 0x08, 0x10, 0x80};
    std::memcpy(p411.Row(0, 0), ys, 4);
    p411.Row(1, 0)[0] = 0x04;  // V
    p411.Row(2, 0)[0] = 0xFF;  // U
    std::unique_ptr<GuardedFrame> cljr;
    // The expected word is built from the top bits: Y3 = 16 at bit 27, Y2 = 2 at bit 22, Y1 = 1 at
    // bit 17, Y0 = 31 at bit 12, U = 63 at bit 6 and V = 0x04 >> 2 = 1 at bit 0. Y0 is thus the
    // lowest of the four luma fields.
    ForEveryTier(c, p411, QLX_FORMAT_CLJR, [&](const GuardedFrame& d) { EXPECT_EQ(Le32(d.Row(0, 0)), 0x8083FFC1u); });
    cljr = c.Convert(p411, QLX_FORMAT_CLJR);
    ForEveryTier(c, *cljr, QLX_FORMAT_411P, [&](const GuardedFrame& d) {
        const uint8_t back[4] = {0xF8, 0x08, 0x10, 0x80};
        EXPECT_EQ(0, std::memcmp(d.Row(0, 0), back, 4));
        EXPECT_EQ(d.Row(1, 0)[0], 0x04);
        EXPECT_EQ(d.Row(2, 0)[0], 0xFC);
    });
    // CLJR -> Y41P gives the bytes of CLJR -> 411P -> Y41P.
    GuardedFrame words(FourCCOfCode(QLX_FORMAT_CLJR), 24, 2);
    // The six fields fill all 32 bits of a CLJR word, so random words need no cleaning. Width 24
    // is a multiple of Y41P's eight-pixel group.
    words.Randomize(9);
    auto direct = c.Convert(words, QLX_FORMAT_Y41P);
    auto twice = c.Convert(*c.Convert(words, QLX_FORMAT_411P), QLX_FORMAT_Y41P);
    EXPECT_TRUE(SameFrameBytes(*twice, *direct));
}

// Y41P's 12-byte group of 8 pixels and Y211's 4-byte group of 4 pixels.
TEST(RepackYuvTransform, Y41pAndY211Groups) {
    RepackConverter c;
    GuardedFrame p411(FourCCOfCode(QLX_FORMAT_411P), 8, 1);
    for (int x = 0; x < 8; ++x) p411.Row(0, 0)[x] = uint8_t(1 + x);
    p411.Row(2, 0)[0] = 20;  // U0
    p411.Row(2, 0)[1] = 24;  // U4
    p411.Row(1, 0)[0] = 30;  // V0
    p411.Row(1, 0)[1] = 34;  // V4
    ForEveryTier(c, p411, QLX_FORMAT_Y41P, [&](const GuardedFrame& d) {
        // Chroma and luma alternate in the first eight bytes, U0 Y0 V0 Y1 U4 Y2 V4 Y3, and the
        // last four bytes are Y4 to Y7. Both chroma pairs therefore come before the second half of
        // the luma.
        const uint8_t group[12] = {20, 1, 30, 2, 24, 3, 34, 4, 5, 6, 7, 8};
        EXPECT_EQ(0, std::memcmp(d.Row(0, 0), group, 12));
    });
    GuardedFrame p211(FourCCOfCode(QLX_FORMAT_211P), 8, 1);  // 4 luma samples, 2 U, 2 V
    const uint8_t luma[4] = {1, 2, 3, 4};
    std::memcpy(p211.Row(0, 0), luma, 4);
    // Plane 1 is V and plane 2 is U here too: the expected groups have 20 and 21 in the U place
    // after the first luma byte, and 30 and 31 at the end.
    p211.Row(1, 0)[0] = 30;
    p211.Row(1, 0)[1] = 31;
    p211.Row(2, 0)[0] = 20;
    p211.Row(2, 0)[1] = 21;
    ForEveryTier(c, p211, QLX_FORMAT_Y211, [&](const GuardedFrame& d) {
        const uint8_t groups[8] = {1, 20, 2, 30, 3, 21, 4, 31};
        EXPECT_EQ(0, std::memcmp(d.Row(0, 0), groups, 8));
    });
}

// Luma-only sources get the neutral chroma of their depth.
TEST(RepackYuvTransform, NeutralChromaOfLumaOnlySources) {
    RepackConverter c;
    const struct {
        int32_t from, to;
        uint32_t neutral;
    } cases[] = {{QLX_FORMAT_GRAY, QLX_FORMAT_YV24, 128},  {QLX_FORMAT_Y09, QLX_FORMAT_W409, 256},
                 {QLX_FORMAT_Y10, QLX_FORMAT_W410, 512},   {QLX_FORMAT_Y12, QLX_FORMAT_W412, 2048},
                 {QLX_FORMAT_Y16, QLX_FORMAT_W416, 32768}};
    for (const auto& k : cases) {
        GuardedFrame src(FourCCOfCode(k.from), 19, 2);
        FillModelSamples(src, 3);
        ForEveryTier(c, src, k.to, [&](const GuardedFrame& d) {
            // Depths above 8 bits use two bytes per sample. Luma is compared as raw bytes, so it
            // must be copied without any shift or scaling, while each chroma sample must equal
            // half the range, such as 2048 for 12 bits.
            const int bytes = k.from == QLX_FORMAT_GRAY ? 1 : 2;
            for (int y = 0; y < 2; ++y) {
                EXPECT_EQ(0, std::memcmp(d.Row(0, y), src.Row(0, y), size_t(19 * bytes)));
                for (int p = 1; p < 3; ++p)
                    for (int x = 0; x < 19; ++x)
                        ASSERT_EQ(bytes == 1 ? d.Row(p, y)[x] : Le16(d.Row(p, y) + 2 * x), k.neutral)
                            << FormatName(FourCCOfCode(k.to)) << " plane " << p << " x " << x;
            }
        });
    }
}

// VUYA32F -> integer: chroma offset by one half, scaled, rounded to nearest
// even and clamped in float; NaN to 0.
TEST(RepackYuvTransform, FloatToIntegerRoundsAndClamps) {
    RepackConverter c;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // (float luma, float chroma, what each gives as a fraction of the maximum:
    // 0 low end, 1 top, 2 neutral chroma 2^(d-1)).
    const struct {
        float luma, chroma;
        int luma_is, chroma_is;
    } cases[] = {{1.0f, 0.0f, 1, 2},   {1.5f, 0.5f, 1, 1},   {1e10f, 0.6f, 1, 1}, {inf, inf, 1, 1},
                 {-0.1f, -0.5f, 0, 0}, {-inf, -inf, 0, 0},   {nan, nan, 0, 0},    {0.0f, -0.6f, 0, 0},
                 {-0.0f, 1e10f, 0, 1}, {-1e10f, -1e10f, 0, 0}};
    const int n = int(sizeof cases / sizeof cases[0]);
    GuardedFrame f(FourCCOfCode(QLX_FORMAT_VUYA32F), uint32_t(n), 1);
    // Each case feeds its chroma value to both V and U and its luma value to both Y and A. Alpha
    // follows the luma rule, without the offset of one half.
    for (int x = 0; x < n; ++x) {
        uint8_t* p = f.Row(0, 0) + 16 * x;  // V U Y A
        PutFloat(p + 0, cases[x].chroma);
        PutFloat(p + 4, cases[x].chroma);
        PutFloat(p + 8, cases[x].luma);
        PutFloat(p + 12, cases[x].luma);
    }
    for (const int32_t to : {QLX_FORMAT_YV24, QLX_FORMAT_W409, QLX_FORMAT_W410, QLX_FORMAT_W416, QLX_FORMAT_PLYUVA16}) {
        // Formats not named here count as 16 bits deep, which is right for W416 and PLYUVA16. A
        // format of another depth added to the loop needs its own branch.
        const int d = to == QLX_FORMAT_YV24 ? 8 : to == QLX_FORMAT_W409 ? 9 : to == QLX_FORMAT_W410 ? 10 : 16;
        const uint32_t values[3] = {0, (1u << d) - 1, 1u << (d - 1)};
        ForEveryTier(c, f, to, [&](const GuardedFrame& g) {
            auto at = [&](int plane, int x) { return d == 8 ? uint32_t(g.Row(plane, 0)[x]) : Le16(g.Row(plane, 0) + 2 * x); };
            for (int x = 0; x < n; ++x) {
                EXPECT_EQ(at(0, x), values[cases[x].luma_is]) << FormatName(FourCCOfCode(to)) << " luma " << cases[x].luma;
                // Planes 1 and 2 are V and U in YV24 and the W4 formats but U and V in PLYUVA16.
                // Both hold the same source value, so one expectation fits either order.
                EXPECT_EQ(at(1, x), values[cases[x].chroma_is]) << "chroma " << cases[x].chroma;
                EXPECT_EQ(at(2, x), values[cases[x].chroma_is]) << "chroma " << cases[x].chroma;
                if (to == QLX_FORMAT_PLYUVA16) {
                    EXPECT_EQ(at(3, x), values[cases[x].luma_is]) << "alpha " << cases[x].luma;
                }
            }
        });
    }
}

// Integer -> VUYA32F: divided by the maximum, chroma offset by one half,
// opaque alpha where the source has none.
TEST(RepackYuvTransform, IntegerToFloat) {
    RepackConverter c;
    GuardedFrame yv24(FourCCOfCode(QLX_FORMAT_YV24), 3, 1);  // host planes Y, V, U
    const uint8_t ys[3] = {0, 255, 128}, vs[3] = {128, 0, 255}, us[3] = {255, 128, 0};
    std::memcpy(yv24.Row(0, 0), ys, 3);
    std::memcpy(yv24.Row(1, 0), vs, 3);
    std::memcpy(yv24.Row(2, 0), us, 3);
    // An 8-bit neutral of 128 does not become exactly 0, because 255 has no integer midpoint. The
    // results are compared for exact equality, so this expression must divide first and subtract
    // afterwards in float.
    const float half_up = 128.0f / 255.0f - 0.5f;
    EXPECT_NEAR(half_up, 0.00196f, 1e-5f);
    ForEveryTier(c, yv24, QLX_FORMAT_VUYA32F, [&](const GuardedFrame& d) {
        // The inner order is V, U, Y, A. The first pixel has V = 128, U = 255 and Y = 0, which
        // gives half_up, 0.5 and 0, with alpha 1 because YV24 has none.
        const float expect[3][4] = {{half_up, 0.5f, 0.0f, 1.0f}, {-0.5f, half_up, 1.0f, 1.0f}, {0.5f, -0.5f, 128.0f / 255.0f, 1.0f}};
        for (int x = 0; x < 3; ++x)
            for (int k = 0; k < 4; ++k) EXPECT_EQ(LeFloat(d.Row(0, 0) + 16 * x + 4 * k), expect[x][k]) << x << " " << k;
    });
    // The two ends of the 16-bit range must map exactly to -0.5 and 0.5 for chroma and to 0 and 1
    // for luma.
    GuardedFrame w416(FourCCOfCode(QLX_FORMAT_W416), 2, 1);
    for (int p = 0; p < 3; ++p) {
        PutLe16(w416.Row(p, 0), 0);
        PutLe16(w416.Row(p, 0) + 2, 65535);
    }
    ForEveryTier(c, w416, QLX_FORMAT_VUYA32F, [&](const GuardedFrame& d) {
        const float expect[2][4] = {{-0.5f, -0.5f, 0.0f, 1.0f}, {0.5f, 0.5f, 1.0f, 1.0f}};
        for (int x = 0; x < 2; ++x)
            for (int k = 0; k < 4; ++k) EXPECT_EQ(LeFloat(d.Row(0, 0) + 16 * x + 4 * k), expect[x][k]) << x << " " << k;
    });
}

// ---- tiers and slices ----------------------------------------------------

// One entry of every family, at widths that leave tails for the portable
// kernel, with the sources of FillValidSamples: the same bytes in every tier
// and slice count.
TEST(RepackYuvTransform, EveryTierAndSliceCountForEveryFamily) {
    // Widths respect each format's group: even for 4:2:2, multiples of 8 for Y41P and of 4 for
    // CLJR and Y211, odd for 4:4:4. The v210 rows of 142 and 1366 pixels both end in a partial
    // group of four pixels, 142 = 23 * 6 + 4 and 1366 = 227 * 6 + 4.
    const struct {
        int32_t from, to;
        uint32_t width;
    } cases[] = {
        {QLX_FORMAT_YUY2, QLX_FORMAT_VYUY, 854},     {QLX_FORMAT_UYVY, QLX_FORMAT_YV16, 138},
        {QLX_FORMAT_YV16, QLX_FORMAT_YVYU, 138},     {QLX_FORMAT_Y41P, QLX_FORMAT_CLJR, 136},
        {QLX_FORMAT_411P, QLX_FORMAT_Y41P, 136},     {QLX_FORMAT_CLJR, QLX_FORMAT_411P, 132},
        {QLX_FORMAT_Y211, QLX_FORMAT_211P, 132},     {QLX_FORMAT_211P, QLX_FORMAT_Y211, 140},
        {QLX_FORMAT_V210, QLX_FORMAT_W210, 142},     {QLX_FORMAT_W210, QLX_FORMAT_V210, 1366},
        {QLX_FORMAT_Y210, QLX_FORMAT_W210, 138},     {QLX_FORMAT_W216, QLX_FORMAT_V216, 138},
        {QLX_FORMAT_VUYA, QLX_FORMAT_PLYUVA8, 141},  {QLX_FORMAT_YV24, QLX_FORMAT_AYUV, 141},
        {QLX_FORMAT_Y410, QLX_FORMAT_PLYUVA10, 141}, {QLX_FORMAT_PLYUVA10, QLX_FORMAT_Y410, 141},
        {QLX_FORMAT_W416, QLX_FORMAT_Y416, 141},     {QLX_FORMAT_Y10, QLX_FORMAT_W410, 141},
        {QLX_FORMAT_VUYA32F, QLX_FORMAT_W412, 141},  {QLX_FORMAT_VUYA32F, QLX_FORMAT_YV24, 141},
        {QLX_FORMAT_PLYUVA16, QLX_FORMAT_VUYA32F, 141},
    };
    for (const auto& k : cases)
        ExpectSameForEveryTierAndSliceCount(FourCCOfCode(k.from), FourCCOfCode(k.to), k.width, 70, FillValidSamples);
}
