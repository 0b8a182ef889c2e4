// 8-bit RGB byte-order and planar kernels, and the VUYA <-> AYUV reversal.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "qlx.h"
#include "support/kernel_harness.h"

namespace {

using namespace qlx::test;

// Component places of each layout: R, G, B (Y, U, V) and alpha as byte
// offsets of a packed pixel or plane indices; -1 for no alpha.  `fill` is
// the fill byte of BGR4.
struct Layout {
    // Chooses how pos is read: as plane indices when true, as byte offsets within a pixel when
    // false.
    bool planar;
    // Step from one pixel to the next in a packed row. The planar entries hold 1, but the model
    // does not use it for them.
    int bytes;
    int pos[4];
    // Byte offset, or -1 for none. BGR4 has its fourth byte here and -1 as its alpha place, which
    // is why the model never takes that byte for alpha.
    int fill;
};

// For VUYA and AYUV the components are Y, U, V, A, so their rows equal those of BGRA and ARGB, and
// one model serves both. An unknown code gets no places at all, so as a destination nothing is
// written.
Layout layout_of(int code) {
    switch (code) {
    case QLX_FORMAT_BGRA: return {false, 4, {2, 1, 0, 3}, -1};
    case QLX_FORMAT_ARGB: return {false, 4, {1, 2, 3, 0}, -1};
    case QLX_FORMAT_RGBA: return {false, 4, {0, 1, 2, 3}, -1};
    case QLX_FORMAT_BGR4: return {false, 4, {2, 1, 0, -1}, 3};
    case QLX_FORMAT_BGR3: return {false, 3, {2, 1, 0, -1}, -1};
    case QLX_FORMAT_RGB3: return {false, 3, {0, 1, 2, -1}, -1};
    case QLX_FORMAT_R24P: return {true, 1, {0, 1, 2, -1}, -1};
    case QLX_FORMAT_PLRGBA8: return {true, 1, {0, 1, 2, 3}, -1};
    case QLX_FORMAT_VUYA: return {false, 4, {2, 1, 0, 3}, -1};  // V U Y A
    case QLX_FORMAT_AYUV: return {false, 4, {1, 2, 3, 0}, -1};  // A Y U V
    default: return {false, 0, {-1, -1, -1, -1}, -1};
    }
}

// Reads the three components and alpha (255 when absent), writes them to
// the destination's places, 0 to its fill byte.
void rgb8_model(const KernelCase& c, uint8_t* const* dst, const uint8_t* const* src, int32_t n) {
    const Layout s = layout_of(c.src), d = layout_of(c.dst);
    // (plane, byte offset) of component k of pixel i.
    auto place = [](const Layout& l, int32_t i, int k) {
        // Component 0 of pixel 5 in BGRA lies in plane 0 at 5 * 4 + 2 = 22; in R24P it lies in
        // plane 0 at offset 5.
        return l.planar ? std::pair<int, size_t>(l.pos[k], size_t(i))
                        : std::pair<int, size_t>(0, size_t(i) * l.bytes + l.pos[k]);
    };
    for (int32_t i = 0; i < n; ++i) {
        // Alpha starts at 255 and keeps that value when the source has no place for it.
        uint8_t v[4] = {0, 0, 0, 255};
        for (int k = 0; k < 4; ++k)
            if (s.pos[k] >= 0) {
                const auto [p, o] = place(s, i, k);
                v[k] = src[p][o];
            }
        // A destination without alpha skips k = 3, so the source alpha is dropped.
        for (int k = 0; k < 4; ++k)
            if (d.pos[k] >= 0) {
                const auto [p, o] = place(d, i, k);
                dst[p][o] = v[k];
            }
        if (d.fill >= 0) dst[0][size_t(i) * d.bytes + d.fill] = 0;
    }
}

// Ties each pair of formats to the same model, so adding a case needs only its two codes; the
// members not named here keep their defaults.
constexpr KernelCase rgb(int src, int dst) { return {.src = src, .dst = dst, .reference = &rgb8_model}; }

// BGRA, ARGB, RGBA, BGR4, BGR3, RGB3 and R24P appear in every ordered pair. PLRGBA8 is paired only
// with the three RGB layouts that carry alpha, and VUYA and AYUV only with each other.
const KernelCase kRgb8Cases[] = {
    rgb(QLX_FORMAT_BGRA, QLX_FORMAT_ARGB),    rgb(QLX_FORMAT_BGRA, QLX_FORMAT_RGB3),
    rgb(QLX_FORMAT_BGRA, QLX_FORMAT_BGR3),    rgb(QLX_FORMAT_BGRA, QLX_FORMAT_BGR4),
    rgb(QLX_FORMAT_BGRA, QLX_FORMAT_R24P),    rgb(QLX_FORMAT_BGRA, QLX_FORMAT_RGBA),
    rgb(QLX_FORMAT_BGRA, QLX_FORMAT_PLRGBA8), rgb(QLX_FORMAT_ARGB, QLX_FORMAT_BGRA),
    rgb(QLX_FORMAT_ARGB, QLX_FORMAT_RGB3),    rgb(QLX_FORMAT_ARGB, QLX_FORMAT_BGR3),
    rgb(QLX_FORMAT_ARGB, QLX_FORMAT_BGR4),    rgb(QLX_FORMAT_ARGB, QLX_FORMAT_R24P),
    rgb(QLX_FORMAT_ARGB, QLX_FORMAT_RGBA),    rgb(QLX_FORMAT_ARGB, QLX_FORMAT_PLRGBA8),
    rgb(QLX_FORMAT_RGBA, QLX_FORMAT_BGRA),    rgb(QLX_FORMAT_RGBA, QLX_FORMAT_ARGB),
    rgb(QLX_FORMAT_RGBA, QLX_FORMAT_RGB3),    rgb(QLX_FORMAT_RGBA, QLX_FORMAT_BGR3),
    rgb(QLX_FORMAT_RGBA, QLX_FORMAT_BGR4),    rgb(QLX_FORMAT_RGBA, QLX_FORMAT_R24P),
    rgb(QLX_FORMAT_RGBA, QLX_FORMAT_PLRGBA8), rgb(QLX_FORMAT_BGR4, QLX_FORMAT_BGRA),
    rgb(QLX_FORMAT_BGR4, QLX_FORMAT_ARGB),    rgb(QLX_FORMAT_BGR4, QLX_FORMAT_RGBA),
    rgb(QLX_FORMAT_BGR4, QLX_FORMAT_RGB3),    rgb(QLX_FORMAT_BGR4, QLX_FORMAT_BGR3),
    rgb(QLX_FORMAT_BGR4, QLX_FORMAT_R24P),    rgb(QLX_FORMAT_BGR3, QLX_FORMAT_BGRA),
    rgb(QLX_FORMAT_BGR3, QLX_FORMAT_ARGB),    rgb(QLX_FORMAT_BGR3, QLX_FORMAT_RGBA),
    rgb(QLX_FORMAT_BGR3, QLX_FORMAT_BGR4),    rgb(QLX_FORMAT_BGR3, QLX_FORMAT_RGB3),
    rgb(QLX_FORMAT_BGR3, QLX_FORMAT_R24P),    rgb(QLX_FORMAT_RGB3, QLX_FORMAT_BGRA),
    rgb(QLX_FORMAT_RGB3, QLX_FORMAT_ARGB),    rgb(QLX_FORMAT_RGB3, QLX_FORMAT_RGBA),
    rgb(QLX_FORMAT_RGB3, QLX_FORMAT_BGR4),    rgb(QLX_FORMAT_RGB3, QLX_FORMAT_BGR3),
    rgb(QLX_FORMAT_RGB3, QLX_FORMAT_R24P),    rgb(QLX_FORMAT_R24P, QLX_FORMAT_BGRA),
    rgb(QLX_FORMAT_R24P, QLX_FORMAT_ARGB),    rgb(QLX_FORMAT_R24P, QLX_FORMAT_RGBA),
    rgb(QLX_FORMAT_R24P, QLX_FORMAT_BGR4),    rgb(QLX_FORMAT_R24P, QLX_FORMAT_BGR3),
    rgb(QLX_FORMAT_R24P, QLX_FORMAT_RGB3),    rgb(QLX_FORMAT_PLRGBA8, QLX_FORMAT_BGRA),
    rgb(QLX_FORMAT_PLRGBA8, QLX_FORMAT_ARGB), rgb(QLX_FORMAT_PLRGBA8, QLX_FORMAT_RGBA),
    rgb(QLX_FORMAT_VUYA, QLX_FORMAT_AYUV),    rgb(QLX_FORMAT_AYUV, QLX_FORMAT_VUYA),
};

// Makes the table entries parameters of KernelEntryTest. Googletest needs the generated names to
// be unique, so list a pair only once.
INSTANTIATE_TEST_SUITE_P(Rgb8, KernelEntryTest, ::testing::ValuesIn(kRgb8Cases), kernel_case_name);

constexpr KernelTier kTiers[] = {KernelTier::portable, KernelTier::sse};
// None of these is a multiple of 4, so a kernel that works in blocks of 4, 8 or 16 pixels is left
// with a remainder.
constexpr int32_t kWidths[] = {18, 854, 1366};

// Converts `from` through `via` and back in one tier; the result must equal
// the input, and the half-way row the model.
void round_trip(int from, int via, KernelTier tier, int32_t n) {
    SCOPED_TRACE(testing::Message() << "width " << n << ", tier " << int(tier));
    // An exact return needs a `via` that keeps all that `from` holds. R24P through BGRA qualifies;
    // BGRA through R24P would lose its alpha.
    const KernelCase there = rgb(from, via), back = rgb(via, from);
    // Resolved for the way there only. Its source side also describes `out`, since the way back
    // ends in the format it started from.
    const KernelLayout l = resolve_layout(there);
    GuardedRows src(l.src, l.src_count, n), mid(l.dst, l.dst_count, n), model(l.dst, l.dst_count, n);
    GuardedRows out(l.src, l.src_count, n);
    // Seeding with the width gives both tiers the same input and makes failures repeat.
    std::mt19937 rng{uint32_t(n)};
    for (int p = 0; p < src.count(); ++p) fill_pattern(src.planes()[p], src.bytes(p), 0, rng);
    run_row(there, tier, mid.planes(), src.cplanes(), n);
    rgb8_model(there, model.planes(), src.cplanes(), n);
    // Without this check, two errors that cancel out, such as the same wrong swap in both
    // directions, would pass the comparison at the end.
    for (int p = 0; p < mid.count(); ++p) EXPECT_EQ(mid.plane(p), model.plane(p)) << "plane " << p;
    run_row(back, tier, out.planes(), mid.cplanes(), n);
    for (int p = 0; p < src.count(); ++p) EXPECT_EQ(out.plane(p), src.plane(p)) << "plane " << p;
    EXPECT_TRUE(mid.guards_intact() && out.guards_intact());
}

TEST(Rgb8Kernels, RoundTripsAreExactInEveryTier) {
    // The order within a pair matters: the first format is the one that must come back unchanged,
    // so the layout with less to carry stands first, as in R24P to BGRA.
    const int pairs[][2] = {{QLX_FORMAT_R24P, QLX_FORMAT_BGRA},
                            {QLX_FORMAT_BGRA, QLX_FORMAT_ARGB},
                            {QLX_FORMAT_VUYA, QLX_FORMAT_AYUV},
                            {QLX_FORMAT_BGRA, QLX_FORMAT_RGBA},
                            {QLX_FORMAT_RGB3, QLX_FORMAT_BGR3},
                            {QLX_FORMAT_PLRGBA8, QLX_FORMAT_ARGB}};
    for (const auto& pr : pairs)
        for (KernelTier t : kTiers)
            for (int32_t n : kWidths) round_trip(pr[0], pr[1], t, n);
}

// One packed source pixel repeated over a row of 18, converted in a tier.
std::vector<uint8_t> convert_pixel(int from, int to, std::vector<uint8_t> pixel, KernelTier tier) {
    const int32_t n = 18;
    const KernelCase c = rgb(from, to);
    const KernelLayout l = resolve_layout(c);
    GuardedRows src(l.src, l.src_count, n), dst(l.dst, l.dst_count, n);
    for (int32_t i = 0; i < n; ++i) {
        // A packed pixel is copied whole at i times its size. For planar sources pixel[p] is the
        // sample for plane p, so `pixel` needs one entry per plane.
        if (l.src_count == 1)
            std::copy(pixel.begin(), pixel.end(), src.planes()[0] + i * pixel.size());
        else
            for (int p = 0; p < l.src_count; ++p) src.planes()[p][i] = pixel[size_t(p)];
    }
    run_row(c, tier, dst.planes(), src.cplanes(), n);
    std::vector<uint8_t> last;  // the last pixel, which the portable tail writes
    std::vector<uint8_t> first;
    if (l.dst_count == 1) {
        // Bytes per destination pixel, derived from the row size: 72 bytes for 18 pixels give 4.
        // This holds only while bytes(0) covers exactly n pixels.
        const size_t b = dst.bytes(0) / n;
        first.assign(dst.planes()[0], dst.planes()[0] + b);
        last.assign(dst.planes()[0] + (n - 1) * b, dst.planes()[0] + n * b);
    } else {
        for (int p = 0; p < l.dst_count; ++p) {
            first.push_back(dst.planes()[p][0]);
            last.push_back(dst.planes()[p][n - 1]);
        }
    }
    // Every source pixel is the same, so the start and the end of the row must agree even if
    // different code wrote them. The pixels between are not compared.
    EXPECT_EQ(first, last);
    return first;
}

// The expected bytes are written by hand, so this test does not depend on rgb8_model and would
// reveal a wrong place in layout_of that kernels and model shared.
TEST(Rgb8Kernels, KnownPixels) {
    using V = std::vector<uint8_t>;
    struct Known {
        int from, to;
        // One pixel each, in memory order for packed formats and in plane order for planar ones.
        V in, out;
    } const known[] = {
        // The four-byte reversal, both models.
        {QLX_FORMAT_BGRA, QLX_FORMAT_ARGB, {1, 2, 3, 4}, {4, 3, 2, 1}},
        {QLX_FORMAT_VUYA, QLX_FORMAT_AYUV, {0x10, 0x20, 0x30, 0x40}, {0x40, 0x30, 0x20, 0x10}},
        // BGR4's fill byte is written as 0 and never read as alpha.
        {QLX_FORMAT_BGRA, QLX_FORMAT_BGR4, {10, 20, 30, 40}, {10, 20, 30, 0}},
        {QLX_FORMAT_BGR4, QLX_FORMAT_BGRA, {10, 20, 30, 0x77}, {10, 20, 30, 255}},
        {QLX_FORMAT_BGR4, QLX_FORMAT_ARGB, {10, 20, 30, 0x77}, {255, 30, 20, 10}},
        {QLX_FORMAT_BGR4, QLX_FORMAT_RGBA, {10, 20, 30, 0x77}, {30, 20, 10, 255}},
        // Planes: the alpha plane goes to byte 3, R24P gives 255 there.
        {QLX_FORMAT_PLRGBA8, QLX_FORMAT_BGRA, {1, 2, 3, 9}, {3, 2, 1, 9}},
        {QLX_FORMAT_R24P, QLX_FORMAT_BGRA, {1, 2, 3}, {3, 2, 1, 255}},
        {QLX_FORMAT_ARGB, QLX_FORMAT_PLRGBA8, {9, 1, 2, 3}, {1, 2, 3, 9}},
        {QLX_FORMAT_BGR3, QLX_FORMAT_R24P, {3, 2, 1}, {1, 2, 3}},
        {QLX_FORMAT_RGB3, QLX_FORMAT_ARGB, {1, 2, 3}, {255, 1, 2, 3}},
        {QLX_FORMAT_R24P, QLX_FORMAT_RGB3, {1, 2, 3}, {1, 2, 3}},
    };
    for (const Known& k : known)
        for (KernelTier t : kTiers)
            EXPECT_EQ(convert_pixel(k.from, k.to, k.in, t), k.out) << k.from << " -> " << k.to << " tier " << int(t);
}

}  // namespace
