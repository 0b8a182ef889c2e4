// Chroma interleave and de-interleave kernels and the i107 / i108 steps.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/planning/format_registry.h"
#include "qlx.h"
#include "support/kernel_harness.h"

namespace {

using namespace qlx::test;
using qlx::QLX_FORMAT_I107;
using qlx::QLX_FORMAT_I108;

// The kernels see only the planes they convert and count the samples of one
// separate plane row.
constexpr KernelLayout interleave(int sample) {
    // Spans are bytes per counted sample: one sample from each source plane makes one pair in the
    // target. With 2-byte samples, n = 683 reads two rows of 1366 bytes and writes one of 2732.
    return {.dst_count = 1, .src_count = 2, .dst = {{2 * sample, 1}}, .src = {{sample, 1}, {sample, 1}}};
}
constexpr KernelLayout deinterleave(int sample) {
    // The mirror image of interleave: n counts pairs in the source and samples in each target
    // plane.
    return {.dst_count = 2, .src_count = 1, .dst = {{sample, 1}, {sample, 1}}, .src = {{2 * sample, 1}}};
}
// Used for the steps out of i107 and i108, which shift a single row of 16-bit words without
// rearranging it.
constexpr KernelLayout one_plane() { return {.dst_count = 1, .src_count = 1, .dst = {{2, 1}}, .src = {{2, 1}}}; }

// Shift of the entry's 16-bit samples: left positive, right negative.
int shift_of(int src, int dst) {
    // P010 and P210 hold their ten bits at the top of the word, W010 and W210 at the bottom, so
    // the move is six bits. On the way into i107 or i108 the source tells the direction; on the
    // way out, below, the target does.
    if (dst == QLX_FORMAT_I107 || dst == QLX_FORMAT_I108)
        return src == QLX_FORMAT_P010 || src == QLX_FORMAT_P210 ? -6 : 6;
    if (src == QLX_FORMAT_I107 || src == QLX_FORMAT_I108)
        return dst == QLX_FORMAT_W010 || dst == QLX_FORMAT_W210 ? -6 : 6;
    // The remaining entries, 8-bit ones included, only rearrange samples.
    return 0;
}

// Reads one or two bytes into a zeroed word. A single byte lands in the low half on a
// little-endian host, and memcpy keeps an unaligned address valid.
uint32_t get(const uint8_t* p, size_t i, int size) {
    uint16_t w = 0;
    std::memcpy(&w, p + i * size, size_t(size));
    return w;
}
// The cast keeps the low 16 bits, and with size 1 the low byte of those is stored.
void put(uint8_t* p, size_t i, int size, uint32_t v) {
    const uint16_t w = uint16_t(v);
    std::memcpy(p + i * size, &w, size_t(size));
}

// c[2i] = first[i], c[2i+1] = second[i], with the entry's 16-bit shift.
void chroma_model(const KernelCase& c, uint8_t* const* dst, const uint8_t* const* src, int32_t n) {
    // The plane counts of the layout choose the operation below, and the format codes matter only
    // for the shift. This is why one model can serve all the entries in the table.
    const int sh = shift_of(c.src, c.dst);
    // The shift is done in 32 bits and then cut to 16, so bits pushed out at the top are lost:
    // 0x0401 << 6 is 0x10040 and becomes 0x0040. A shift of 0 takes the right-hand branch and
    // changes nothing.
    auto shift = [sh](uint32_t v) { return uint16_t(sh > 0 ? v << sh : v >> -sh); };
    const KernelLayout& l = c.layout;
    for (int32_t i = 0; i < n; ++i) {
        if (l.src_count == 2) {
            const int size = l.src[0].bytes;
            put(dst[0], 2 * size_t(i), size, shift(get(src[0], size_t(i), size)));
            put(dst[0], 2 * size_t(i) + 1, size, shift(get(src[1], size_t(i), size)));
        } else if (l.dst_count == 2) {
            const int size = l.dst[0].bytes;
            put(dst[0], size_t(i), size, shift(get(src[0], 2 * size_t(i), size)));
            put(dst[1], size_t(i), size, shift(get(src[0], 2 * size_t(i) + 1, size)));
        } else {
            // The size is fixed at 2 because the one_plane() entries hold 16-bit words.
            put(dst[0], size_t(i), 2, shift(get(src[0], size_t(i), 2)));
        }
    }
}

constexpr KernelCase chroma(int src, int dst, KernelLayout l) {
    return {.src = src, .dst = dst, .layout = l, .reference = &chroma_model};
}

// Feeds the parameterised suite and also the lookups through case_of, so the tests below fail if a
// pair they name is removed.
const KernelCase kChromaCases[] = {
    chroma(QLX_FORMAT_YV24, QLX_FORMAT_NV24, interleave(1)),   chroma(QLX_FORMAT_YV12, QLX_FORMAT_NV12, interleave(1)),
    chroma(QLX_FORMAT_YV12, QLX_FORMAT_NV21, interleave(1)),   chroma(QLX_FORMAT_NV12, QLX_FORMAT_YV12, deinterleave(1)),
    chroma(QLX_FORMAT_NV21, QLX_FORMAT_YV12, deinterleave(1)), chroma(QLX_FORMAT_NV24, QLX_FORMAT_YV24, deinterleave(1)),
    chroma(QLX_FORMAT_W210, QLX_FORMAT_210P, interleave(2)),   chroma(QLX_FORMAT_W216, QLX_FORMAT_P216, interleave(2)),
    chroma(QLX_FORMAT_W010, QLX_FORMAT_010P, interleave(2)),   chroma(QLX_FORMAT_W016, QLX_FORMAT_P016, interleave(2)),
    chroma(QLX_FORMAT_P216, QLX_FORMAT_W216, deinterleave(2)), chroma(QLX_FORMAT_P016, QLX_FORMAT_W016, deinterleave(2)),
    chroma(QLX_FORMAT_010P, QLX_FORMAT_W010, deinterleave(2)), chroma(QLX_FORMAT_210P, QLX_FORMAT_W210, deinterleave(2)),
    chroma(QLX_FORMAT_P010, QLX_FORMAT_I107, deinterleave(2)), chroma(QLX_FORMAT_P210, QLX_FORMAT_I108, deinterleave(2)),
    chroma(QLX_FORMAT_W010, QLX_FORMAT_I107, interleave(2)),   chroma(QLX_FORMAT_W210, QLX_FORMAT_I108, interleave(2)),
    chroma(QLX_FORMAT_I107, QLX_FORMAT_W010, one_plane()),     chroma(QLX_FORMAT_I108, QLX_FORMAT_W210, one_plane()),
    chroma(QLX_FORMAT_I107, QLX_FORMAT_P010, one_plane()),     chroma(QLX_FORMAT_I108, QLX_FORMAT_P210, one_plane()),
};

INSTANTIATE_TEST_SUITE_P(ChromaInterleave, KernelEntryTest, ::testing::ValuesIn(kChromaCases), kernel_case_name);

// An unknown pair marks the test as failed and returns the first case, so that the caller still
// has a valid reference to go on with.
const KernelCase& case_of(int src, int dst) {
    for (const KernelCase& c : kChromaCases)
        if (c.src == src && c.dst == dst) return c;
    ADD_FAILURE() << "no case " << src << " -> " << dst;
    return kChromaCases[0];
}

constexpr KernelTier kTiers[] = {KernelTier::portable, KernelTier::sse};
// Halved for chroma these are 9, 427 and 683, all odd, so a kernel with an even step cannot finish
// a row without handling a remainder.
constexpr int32_t kWidths[] = {18, 854, 1366};

// Separate plane rows, one GuardedRows each.
struct Planes {
    std::vector<GuardedRows> rows;
    Planes(const PlaneSpan* spans, int count, int32_t n) {
        // Each plane is its own GuardedRows with a single span, so that the guards are checked
        // plane by plane.
        for (int p = 0; p < count; ++p) rows.emplace_back(&spans[p], 1, n);
    }
    // The pointers are collected again on each call and not in the constructor, where rows may
    // still move its elements as it grows. The returned array is a member and is valid as long as
    // the object.
    uint8_t* const* ptrs() {
        for (size_t p = 0; p < rows.size(); ++p) ptrs_[p] = rows[p].planes()[0];
        return ptrs_;
    }
    const uint8_t* const* cptrs() { return const_cast<const uint8_t* const*>(ptrs()); }
    // Bounds the number of planes: ptrs() does not check the count against 8.
    uint8_t* ptrs_[8] = {};
};

// The default mask keeps all 16 bits, so P010 words get arbitrary low bits that the shifts have to
// drop.
std::vector<uint16_t> random_words(size_t n, uint32_t seed, uint16_t mask = 0xFFFF) {
    std::mt19937 rng(seed);
    std::vector<uint16_t> w(n);
    for (uint16_t& v : w) v = uint16_t(rng() & mask);
    return w;
}
// Copies the row out as words in host byte order; changing the result does not touch the row.
std::vector<uint16_t> words(const GuardedRows& r) {
    const std::vector<uint8_t> b = r.plane(0);
    std::vector<uint16_t> w(b.size() / 2);
    std::memcpy(w.data(), b.data(), w.size() * 2);
    return w;
}
// The length comes from the vector and is not checked, so w must not be longer than the row.
void set_words(GuardedRows& r, const std::vector<uint16_t>& w) { std::memcpy(r.planes()[0], w.data(), w.size() * 2); }

// Takes its argument by value, so the caller's words stay as they were. sh has the sign convention
// of shift_of, and the cast drops bits above 16.
std::vector<uint16_t> shifted(std::vector<uint16_t> w, int sh) {
    for (uint16_t& v : w) v = uint16_t(sh > 0 ? v << sh : v >> -sh);
    return w;
}

TEST(ChromaInterleaveKernels, Nv12ToYv12AndBackIsExact) {
    for (KernelTier t : kTiers)
        for (int32_t width : kWidths) {
            const int32_t n = width / 2;  // chroma samples per row
            SCOPED_TRACE(testing::Message() << "width " << width << ", tier " << int(t));
            const KernelCase& de = case_of(QLX_FORMAT_NV12, QLX_FORMAT_YV12);
            const KernelCase& in = case_of(QLX_FORMAT_YV12, QLX_FORMAT_NV12);
            // back can use the source layout of the de-interleave because it equals the target
            // layout of the interleave, two bytes per pair.
            GuardedRows uv(de.layout.src, 1, n), back(de.layout.src, 1, n);
            Planes sep(de.layout.dst, 2, n);
            // Braces are needed: with parentheses this line would declare a function.
            std::mt19937 rng{uint32_t(width)};
            fill_pattern(uv.planes()[0], uv.bytes(0), 0, rng);
            run_row(de, t, sep.ptrs(), uv.cplanes(), n);
            for (int32_t i = 0; i < n; ++i) {
                // The round trip below would still pass if both kernels swapped U and V, because
                // the two swaps cancel out. Checking the separate planes here pins the order.
                ASSERT_EQ(sep.ptrs()[0][i], uv.planes()[0][2 * i]) << "U at " << i;
                ASSERT_EQ(sep.ptrs()[1][i], uv.planes()[0][2 * i + 1]) << "V at " << i;
            }
            run_row(in, t, back.planes(), sep.cptrs(), n);
            EXPECT_EQ(back.plane(0), uv.plane(0));
            EXPECT_TRUE(back.guards_intact() && sep.rows[0].guards_intact() && sep.rows[1].guards_intact());
        }
}

// The stage passes V first for NV21, so one kernel serves both orders.
TEST(ChromaInterleaveKernels, Nv21HoldsVAtEvenBytes) {
    for (KernelTier t : kTiers) {
        const int32_t n = 427;
        const KernelCase& in = case_of(QLX_FORMAT_YV12, QLX_FORMAT_NV21);
        const KernelCase& de = case_of(QLX_FORMAT_NV21, QLX_FORMAT_YV12);
        Planes vu(in.layout.src, 2, n), back(in.layout.src, 2, n);
        GuardedRows c(in.layout.dst, 1, n);
        // Both ramps wrap at 256. V and U at the same i are never equal, since 3 * i = 255 - i
        // would need 4 * i to be odd modulo 256, so a swapped pair fails at any position.
        for (int32_t i = 0; i < n; ++i) {
            vu.ptrs()[0][i] = uint8_t(3 * i);       // V
            vu.ptrs()[1][i] = uint8_t(255 - i);     // U
        }
        run_row(in, t, c.planes(), vu.cptrs(), n);
        for (int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(c.planes()[0][2 * i], uint8_t(3 * i));
            ASSERT_EQ(c.planes()[0][2 * i + 1], uint8_t(255 - i));
        }
        // The first target plane receives the even bytes, so back holds V first, just as vu does.
        run_row(de, t, back.ptrs(), c.cplanes(), n);
        EXPECT_EQ(back.rows[0].plane(0), vu.rows[0].plane(0));
        EXPECT_EQ(back.rows[1].plane(0), vu.rows[1].plane(0));
    }
}

// One picture row of P010 through i107 to W010 and back: luma Y of `width`
// samples, interleaved chroma of width / 2 pairs.
TEST(ChromaInterleaveKernels, P010ToW010ThroughI107AndBack) {
    for (KernelTier t : kTiers)
        for (int32_t width : kWidths) {
            SCOPED_TRACE(testing::Message() << "width " << width << ", tier " << int(t));
            const int32_t n = width / 2;
            // Luma is counted in words and interleaved chroma in pairs of words, so puv has n
            // spans of four bytes and takes 2 * n words.
            const PlaneSpan w16{2, 1}, pair{4, 1};
            GuardedRows py(&w16, 1, width), puv(&pair, 1, n);
            const std::vector<uint16_t> y = random_words(size_t(width), uint32_t(width));
            // A different seed from luma, so that mixing up the two rows shows.
            const std::vector<uint16_t> uv = random_words(size_t(2 * n), uint32_t(width) + 1);
            set_words(py, y);
            set_words(puv, uv);
            // The static_cast keeps this a variable definition; u(size_t(n)) would declare a
            // function.
            std::vector<uint16_t> u(static_cast<size_t>(n)), v(static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i) {
                u[size_t(i)] = uv[2 * size_t(i)];
                v[size_t(i)] = uv[2 * size_t(i) + 1];
            }

            // P010 -> i107: chroma to W010's layout; i107 -> W010: luma.
            GuardedRows wy(&w16, 1, width), wu(&w16, 1, n), wv(&w16, 1, n);
            uint8_t* wuv[2] = {wu.planes()[0], wv.planes()[0]};
            // The chroma call counts pairs and the luma call counts samples, hence n here and
            // width in the next call.
            run_row(case_of(QLX_FORMAT_P010, QLX_FORMAT_I107), t, wuv, puv.cplanes(), n);
            run_row(case_of(QLX_FORMAT_I107, QLX_FORMAT_W010), t, wy.planes(), py.cplanes(), width);
            // A word of 0xABCD must arrive as 0x02AF, its top ten bits moved to the bottom.
            EXPECT_EQ(words(wy), shifted(y, -6));
            EXPECT_EQ(words(wu), shifted(u, -6));
            EXPECT_EQ(words(wv), shifted(v, -6));

            // W010 -> i107: chroma to P010's layout; i107 -> P010: luma.  The
            // low six bits of the original P010 words are gone.
            GuardedRows by(&w16, 1, width), buv(&pair, 1, n);
            // The way back reads the rows that the kernels have just written, wu, wv and wy, not
            // fresh data, so both directions run as one chain.
            const uint8_t* wsep[2] = {wu.planes()[0], wv.planes()[0]};
            run_row(case_of(QLX_FORMAT_W010, QLX_FORMAT_I107), t, buv.planes(), wsep, n);
            run_row(case_of(QLX_FORMAT_I107, QLX_FORMAT_P010), t, by.planes(), wy.cplanes(), width);
            // The expected words are the originals with the low six bits cleared: 0xABCD went out
            // as 0x02AF and returns as 0xABC0.
            std::vector<uint16_t> y_top = y, uv_top = uv;
            for (uint16_t& s : y_top) s &= 0xFFC0;
            for (uint16_t& s : uv_top) s &= 0xFFC0;
            EXPECT_EQ(words(by), y_top);
            EXPECT_EQ(words(buv), uv_top);
            EXPECT_TRUE(wy.guards_intact() && wu.guards_intact() && wv.guards_intact() && by.guards_intact() &&
                        buv.guards_intact());
        }
}

// Known words: shifts are logical and drop what they shift out, nothing is
// rounded or masked.
TEST(ChromaInterleaveKernels, ShiftsDropBits) {
    // The inputs tell the shift apart from its likely variants. 0xFFFF to 0x03FF rules out an
    // arithmetic shift, which would keep the sign bits. 0x003F to 0 rules out rounding, which
    // would give 1. 0x0401 to 0x0040 rules out saturation, because bit 10 is simply lost.
    struct Known {
        int src, dst;
        uint16_t in, out;
    } const known[] = {
        {QLX_FORMAT_I107, QLX_FORMAT_W010, 0xFFFF, 0x03FF}, {QLX_FORMAT_I108, QLX_FORMAT_W210, 0x003F, 0x0000},
        {QLX_FORMAT_I107, QLX_FORMAT_P010, 0x03FF, 0xFFC0}, {QLX_FORMAT_I108, QLX_FORMAT_P210, 0x0401, 0x0040},
    };
    for (const Known& k : known)
        for (KernelTier t : kTiers) {
            // 13 words fill one 128-bit register and leave five over, so a vector loop and a
            // remainder must agree on the result.
            const int32_t n = 13;
            const PlaneSpan w16{2, 1};
            GuardedRows s(&w16, 1, n), d(&w16, 1, n);
            set_words(s, std::vector<uint16_t>(size_t(n), k.in));
            run_row(case_of(k.src, k.dst), t, d.planes(), s.cplanes(), n);
            EXPECT_EQ(words(d), std::vector<uint16_t>(size_t(n), k.out)) << k.src << " -> " << k.dst;
        }
}

// Plain 16-bit interleaves carry every bit: W010 -> 010P -> W010 and
// P216 -> W216 -> P216; NV24 chroma rows are as wide as the picture.
TEST(ChromaInterleaveKernels, PlainRoundTripsAreExact) {
    // Separate format first, interleaved format second. Both directions are looked up with
    // case_of, so each pair needs two entries in kChromaCases.
    const int pairs[][2] = {{QLX_FORMAT_W010, QLX_FORMAT_010P},
                            {QLX_FORMAT_W216, QLX_FORMAT_P216},
                            {QLX_FORMAT_YV24, QLX_FORMAT_NV24}};
    for (const auto& pr : pairs)
        for (KernelTier t : kTiers)
            for (int32_t n : kWidths) {
                SCOPED_TRACE(testing::Message() << pr[0] << " -> " << pr[1] << ", n " << n << ", tier " << int(t));
                const KernelCase& in = case_of(pr[0], pr[1]);
                const KernelCase& de = case_of(pr[1], pr[0]);
                Planes sep(in.layout.src, 2, n), back(in.layout.src, 2, n);
                GuardedRows c(in.layout.dst, 1, n);
                std::mt19937 rng{uint32_t(n)};
                // One generator serves both planes and is seeded from n, so a failing width can be
                // repeated with the same data.
                for (auto& r : sep.rows) fill_pattern(r.planes()[0], r.bytes(0), 0, rng);
                run_row(in, t, c.planes(), sep.cptrs(), n);
                run_row(de, t, back.ptrs(), c.cplanes(), n);
                // Equality over whole rows works because these entries have a shift of 0; the i107
                // and i108 steps would lose bits here.
                EXPECT_EQ(back.rows[0].plane(0), sep.rows[0].plane(0));
                EXPECT_EQ(back.rows[1].plane(0), sep.rows[1].plane(0));
            }
}

}  // namespace
