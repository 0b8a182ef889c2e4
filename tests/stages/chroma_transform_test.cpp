// Chroma resampling, deinterlacing and range/depth conversion through
// QLX_Transform: flat fields through every chroma path and filter, round
// trips on smooth ramps, the known filter values of the vertical and
// deinterlacing filters, range endpoints and neutral chroma, interlaced
// planes with an odd number of rows, and the same output in every tier and
// for one and many slices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "qlx.h"
#include "support/host_fixtures.h"
#include "support/plane_samples.h"

using namespace qlx_test;

namespace {

uint32_t FC(const char* s) { return QLX_FOURCC(s[0], s[1], s[2], s[3]); }

// The tiers: everything, SSE without AVX2, portable only.
const uint32_t kTiers[] = {0, CONFIG_FLAG_DISABLE_AVX2, CONFIG_FLAG_DISABLE_AVX2 | CONFIG_FLAG_DISABLE_SSE4};

struct Handle {
    qlx_handle_t h = QLX_Create(nullptr);
    ~Handle() { QLX_Destroy(h); }
};

struct Options {
    uint32_t flags = 0;
    int32_t filter = FILTER_CATMULL_ROM;
    int32_t method = DEINTERLACING_NONE;
    int32_t threads = 0;  // 0: one slice
    int32_t src_range = FULL;
    int32_t dst_range = FULL;
    bool interlaced = false;
};

int32_t Convert(GuardedFrame& dst, GuardedFrame& src, const Options& o) {
    Handle q;
    qlx_config_s c{};
    c.reference_white_custom = 48.0f;
    c.flags = o.flags | (o.threads == 0 ? CONFIG_FLAG_DISABLE_MULTITHREADING : 0);
    c.threads_count = o.threads;
    c.resampling_filter = o.filter;
    c.deinterlacing_method = o.method;
    src.frame.colorimetry.signal_range = o.src_range;
    dst.frame.colorimetry.signal_range = o.dst_range;
    src.frame.progressive = o.interlaced ? 0 : 1;
    dst.frame.progressive = o.interlaced ? 0 : 1;
    return QLX_Transform(q.h, &dst.frame, &src.frame, &c);
}

::testing::AssertionResult Flat(const GuardedFrame& f, int p, int value) {
    for (int y = 0; y < f.Rows(p); ++y)
        for (int x = 0; x < Width(f, p); ++x)
            if (Get(f, p, y, x) != value)
                return ::testing::AssertionFailure()
                       << "plane " << p << " (" << x << ", " << y << ") = " << Get(f, p, y, x) << ", not " << value;
    return ::testing::AssertionSuccess();
}

bool SamePlanes(const GuardedFrame& a, const GuardedFrame& b) {
    for (int p = 0; p < a.Planes(); ++p)
        for (int y = 0; y < a.Rows(p); ++y)
            if (std::memcmp(a.Row(p, y), b.Row(p, y), size_t(a.RowBytes(p))) != 0) return false;
    return true;
}


// A vertical 4-tap (or 3-tap) filter: output row r reads input rows
// first(r) + k * step for tap k with the taps of phase(r); rows outside the
// plane repeat its first or last row of the same parity when step is 2.
struct VerticalModel {
    std::vector<std::vector<int>> phases;
    int shift;
    std::function<int(int)> first;
    std::function<int(int)> phase;
    int step = 1;
    int lo = 0, hi = 255;

    Plane Apply(const Plane& in, int out_rows) const {
        const int h = int(in.size());
        Plane out(size_t(out_rows), std::vector<int>(in[0].size()));
        for (int r = 0; r < out_rows; ++r) {
            const std::vector<int>& c = phases[size_t(phase(r))];
            for (size_t x = 0; x < in[0].size(); ++x) {
                int sum = 1 << (shift - 1);
                for (size_t k = 0; k < c.size(); ++k) {
                    int row = first(r) + int(k) * step;
                    if (step == 1) {
                        row = std::clamp(row, 0, h - 1);
                    } else {
                        const int parity = row & 1;
                        if (row < 0) row = parity;
                        if (row > h - 1) row = ((h - 1) & 1) == parity ? h - 1 : h - 2;
                    }
                    sum += c[k] * in[size_t(row)][x];
                }
                out[size_t(r)][x] = std::clamp(sum >> shift, lo, hi);
            }
        }
        return out;
    }
};

const std::vector<std::vector<int>> kUp2 = {{-2, 15, 56, -5}, {-5, 56, 15, -2}};
const std::vector<std::vector<int>> kDown2 = {{-4, 36, 36, -4}};

// 4:2:0 -> 4:2:2: output rows 2j, 2j + 1 read input rows j - 2 .. j + 1 and
// j - 1 .. j + 2.
VerticalModel Up2() { return {kUp2, 6, [](int r) { return r / 2 - 2 + (r & 1); }, [](int r) { return r & 1; }}; }
// 4:2:2 -> 4:2:0: output row j reads input rows 2j - 1 .. 2j + 2.
VerticalModel Down2() { return {kDown2, 6, [](int r) { return 2 * r - 1; }, [](int) { return 0; }}; }

struct Format {
    const char* fourcc;
    int depth;
};

}  // namespace

// Every chroma structure to every other, with every filter: flat planes stay
// flat (every phase of every design sums to one), with interlaced sources
// and every deinterlacing method as well.
TEST(ChromaTransform, FlatFieldsStayFlat) {
    const std::vector<std::vector<Format>> families = {
        {{"YV12", 8}, {"YV16", 8}, {"YV24", 8}, {"411P", 8}, {"YVU9", 8}, {"410P", 8}, {"211P", 8}},
        {{"W010", 10}, {"W210", 10}, {"W410", 10}},
        {{"W016", 16}, {"W216", 16}, {"W416", 16}},
    };
    for (const auto& family : families)
        for (const Format& s : family)
            for (const Format& t : family) {
                if (s.fourcc == t.fourcc) continue;
                const int scale = s.depth == 8 ? 1 : s.depth == 10 ? 4 : 256;
                const int y = 100 * scale, v = 60 * scale, u = 190 * scale;
                for (int filter = 0; filter < 6; ++filter)
                    for (int method = 0; method < 4; ++method)
                        for (bool interlaced : {false, true}) {
                            if ((method != 0 || interlaced) && filter != 0) continue;
                            GuardedFrame src(FC(s.fourcc), 64, 32), dst(FC(t.fourcc), 64, 32);
                            ASSERT_TRUE(src.valid && dst.valid) << s.fourcc << " " << t.fourcc;
                            FillPlane(src, 0, [&](int, int) { return y; });
                            FillPlane(src, 1, [&](int, int) { return v; });
                            FillPlane(src, 2, [&](int, int) { return u; });
                            dst.Fill(0x11);
                            Options o;
                            o.filter = filter;
                            o.method = method;
                            o.interlaced = interlaced;
                            ASSERT_EQ(Convert(dst, src, o), QLX_STATUS_OK) << s.fourcc << " -> " << t.fourcc;
                            const std::string what = std::string(s.fourcc) + " -> " + t.fourcc + ", filter " +
                                                     std::to_string(filter) + ", method " + std::to_string(method) +
                                                     (interlaced ? ", interlaced" : "");
                            EXPECT_TRUE(Flat(dst, 0, y)) << what;
                            EXPECT_TRUE(Flat(dst, 1, v)) << what;
                            EXPECT_TRUE(Flat(dst, 2, u)) << what;
                            EXPECT_TRUE(dst.GuardsIntact()) << what;
                        }
            }
}

// Round trips on smooth ramps come back within one code.
TEST(ChromaTransform, RoundTripsOnRamps) {
    for (uint32_t flags : kTiers) {
        Options o;
        o.flags = flags;
        {
            GuardedFrame a(FC("I420"), 96, 64), b(FC("I444"), 96, 64), c(FC("I420"), 96, 64);
            FillPlane(a, 0, [](int x, int y) { return 16 + x + y; });
            FillPlane(a, 1, [](int x, int y) { return 40 + 2 * x + y; });
            FillPlane(a, 2, [](int x, int y) { return 200 - x - 2 * y; });
            ASSERT_EQ(Convert(b, a, o), QLX_STATUS_OK);
            ASSERT_EQ(Convert(c, b, o), QLX_STATUS_OK);
            for (int p = 0; p < 3; ++p)
                for (int y = 0; y < a.Rows(p); ++y)
                    for (int x = 0; x < Width(a, p); ++x)
                        ASSERT_NEAR(Get(c, p, y, x), Get(a, p, y, x), 1) << "I420 plane " << p << " " << x << "," << y;
        }
        {
            // YUY2: Y0 U Y1 V; chroma ramps over rows and pairs of pixels.
            GuardedFrame a(FC("YUY2"), 96, 64), b(FC("I420"), 96, 64), c(FC("YUY2"), 96, 64);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 96; ++x) {
                    uint8_t* r = a.Row(0, y) + 2 * x;
                    r[0] = uint8_t(16 + x + y);
                    r[1] = uint8_t((x & 1) ? 190 - (x / 2) - y : 50 + (x / 2) + 2 * y);
                }
            ASSERT_EQ(Convert(b, a, o), QLX_STATUS_OK);
            ASSERT_EQ(Convert(c, b, o), QLX_STATUS_OK);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 2 * 96; ++x)
                    ASSERT_NEAR(int(c.Row(0, y)[x]), int(a.Row(0, y)[x]), 1) << "YUY2 byte " << x << " row " << y;
        }
    }
}

// Semi-planar and packed 4:2:x formats, 8 and 10 bits.
TEST(ChromaTransform, SemiPlanarAndPackedRoutes) {
    for (uint32_t flags : kTiers) {
        Options o;
        o.flags = flags;
        GuardedFrame nv12(FC("NV12"), 64, 32), yuy2(FC("YUY2"), 64, 32), back(FC("NV12"), 64, 32);
        FillPlane(nv12, 0, [](int, int) { return 100; });
        for (int y = 0; y < nv12.Rows(1); ++y)
            for (int x = 0; x < 64; ++x) nv12.Row(1, y)[x] = uint8_t(x & 1 ? 190 : 60);  // U, V
        ASSERT_EQ(Convert(yuy2, nv12, o), QLX_STATUS_OK);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 128; ++x)
                ASSERT_EQ(yuy2.Row(0, y)[x], (x & 1) == 0 ? 100 : ((x & 3) == 1 ? 60 : 190)) << x << "," << y;
        ASSERT_EQ(Convert(back, yuy2, o), QLX_STATUS_OK);
        EXPECT_TRUE(SamePlanes(back, nv12));

        GuardedFrame p010(FC("P010"), 64, 32), nv(FC("NV12"), 64, 32), p010b(FC("P010"), 64, 32);
        FillPlane(p010, 0, [](int, int) { return 400 << 6; });
        for (int y = 0; y < p010.Rows(1); ++y)
            for (int x = 0; x < 64; ++x) Put(p010, 1, y, x, (x & 1 ? 760 : 240) << 6);
        ASSERT_EQ(Convert(nv, p010, o), QLX_STATUS_OK);
        // 400 * 255 / 1023 = 99.7; chroma (240 - 512) * 255 / 1023 + 128 = 60.2 and 189.8.
        EXPECT_TRUE(Flat(nv, 0, 100));
        for (int x = 0; x < 64; ++x) EXPECT_EQ(nv.Row(1, 5)[x], x & 1 ? 190 : 60) << x;
        ASSERT_EQ(Convert(p010b, nv, o), QLX_STATUS_OK);
        for (int x = 0; x < 64; ++x) {
            EXPECT_EQ(Get(p010b, 0, 3, x) & 63, 0);
            EXPECT_NEAR(Get(p010b, 0, 3, x) >> 6, 400, 2);
            EXPECT_NEAR(Get(p010b, 1, 3, x) >> 6, x & 1 ? 760 : 240, 2);
        }
    }
}

// Luma endpoints map exactly between the ranges; chroma keeps its neutral
// code and maps its own excursion.
TEST(ChromaTransform, RangeEndpointsAndNeutralChroma) {
    struct Case {
        const char *from, *to;
        int32_t from_range, to_range;
        std::vector<int> luma_in, luma_out, chroma_in, chroma_out;
    };
    const Case cases[] = {
        {"YV12", "YV12", SHORT, FULL, {16, 235}, {0, 255}, {16, 128, 240}, {1, 128, 255}},
        {"YV12", "YV12", FULL, SHORT, {0, 255}, {16, 235}, {0, 128, 255}, {16, 128, 240}},
        {"W010", "W010", SHORT, FULL, {64, 940}, {0, 1023}, {512}, {512}},
        {"W010", "W010", FULL, SHORT, {0, 1023}, {64, 940}, {512}, {512}},
        {"YV12", "W010", FULL, FULL, {0, 255}, {0, 1023}, {0, 128, 255}, {0, 512, 1021}},
        {"YV12", "W010", SHORT, SHORT, {16, 235}, {64, 940}, {16, 128, 240}, {64, 512, 960}},
        {"W010", "YV12", SHORT, SHORT, {64, 940}, {16, 235}, {64, 512, 960}, {16, 128, 240}},
    };
    for (const Case& c : cases)
        for (uint32_t flags : kTiers) {
            GuardedFrame src(FC(c.from), 64, 16), dst(FC(c.to), 64, 16);
            FillPlane(src, 0, [&](int x, int) { return c.luma_in[size_t(x) % c.luma_in.size()]; });
            for (int p = 1; p <= 2; ++p)
                FillPlane(src, p, [&](int x, int) { return c.chroma_in[size_t(x) % c.chroma_in.size()]; });
            Options o;
            o.flags = flags;
            o.src_range = c.from_range;
            o.dst_range = c.to_range;
            ASSERT_EQ(Convert(dst, src, o), QLX_STATUS_OK) << c.from << " -> " << c.to;
            for (int x = 0; x < 64; ++x) {
                ASSERT_EQ(Get(dst, 0, 7, x), c.luma_out[size_t(x) % c.luma_out.size()])
                    << c.from << " -> " << c.to << " luma " << x << " flags " << flags;
                for (int p = 1; p <= 2; ++p)
                    ASSERT_EQ(Get(dst, p, 3, x / 1), c.chroma_out[size_t(x) % c.chroma_out.size()])
                        << c.from << " -> " << c.to << " chroma " << x << " flags " << flags;
                if (x + 1 >= Width(dst, 1)) break;
            }
        }
}

// The vertical filters' known values: 4:2:0 -> 4:2:2 and 4:2:2 -> 4:2:0
// with Catmull-Rom and the default phases, in every tier.
TEST(ChromaTransform, VerticalKnownValues) {
    for (uint32_t flags : kTiers) {
        Options o;
        o.flags = flags;
        GuardedFrame a(FC("YV12"), 64, 48), b(FC("YV16"), 64, 48), c(FC("YV12"), 64, 48);
        a.Randomize(3);
        ASSERT_EQ(Convert(b, a, o), QLX_STATUS_OK);
        ASSERT_EQ(Convert(c, b, o), QLX_STATUS_OK);
        for (int p = 1; p <= 2; ++p) {
            EXPECT_EQ(Read(b, p), Up2().Apply(Read(a, p), b.Rows(p))) << "4:2:0 -> 4:2:2, flags " << flags;
            EXPECT_EQ(Read(c, p), Down2().Apply(Read(b, p), c.Rows(p))) << "4:2:2 -> 4:2:0, flags " << flags;
        }
        EXPECT_EQ(Read(b, 0), Read(a, 0));
    }
}

// Deinterlacing: the blend is [1 2 1] / 4 on every plane; the even-rows
// and odd-rows methods rebuild every row from one field with the known
// taps; both sample every row at nearly the same position.
TEST(ChromaTransform, DeinterlacingKnownValues) {
    for (uint32_t flags : kTiers) {
        GuardedFrame src(FC("YV12"), 64, 32), dst(FC("YV12"), 64, 32);
        src.Randomize(11);
        Options o;
        o.flags = flags;
        o.method = DEINTERLACING_METHOD_1;
        ASSERT_EQ(Convert(dst, src, o), QLX_STATUS_OK);
        const VerticalModel blend{{{1, 2, 1}}, 2, [](int r) { return r - 1; }, [](int) { return 0; }};
        for (int p = 0; p < 3; ++p) EXPECT_EQ(Read(dst, p), blend.Apply(Read(src, p), dst.Rows(p))) << "plane " << p;

        GuardedFrame s24(FC("YV24"), 64, 32), d2(FC("YV24"), 64, 32), d3(FC("YV24"), 64, 32);
        s24.Randomize(12);
        o.method = DEINTERLACING_METHOD_2;
        ASSERT_EQ(Convert(d2, s24, o), QLX_STATUS_OK);
        o.method = DEINTERLACING_METHOD_3;
        ASSERT_EQ(Convert(d3, s24, o), QLX_STATUS_OK);
        // Output row r reads rows R - 2, R, R + 2, R + 4 (even rows; odd rows
        // R - 1 ..) with R = 2 * ceil(r / 2).
        const VerticalModel even{{{-5, 56, 15, -2}, {14, 54, -4, 0}}, 6, [](int r) { return 2 * ((r + 1) / 2) - 2; },
                                 [](int r) { return r & 1; }, 2};
        const VerticalModel odd{{{14, 54, -4, 0}, {51, 14, -1, 0}}, 6, [](int r) { return 2 * ((r + 1) / 2) - 1; },
                                [](int r) { return r & 1; }, 2};
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(Read(d2, p), even.Apply(Read(s24, p), 32)) << "even rows, plane " << p << ", flags " << flags;
            EXPECT_EQ(Read(d3, p), odd.Apply(Read(s24, p), 32)) << "odd rows, plane " << p << ", flags " << flags;
        }

        // A flat frame stays flat, a linear ramp gives the same rows (away
        // from the edges, within a code) with both methods.
        FillPlane(s24, 0, [](int x, int y) { return 20 + 5 * y + (x & 3); });
        o.method = DEINTERLACING_METHOD_2;
        ASSERT_EQ(Convert(d2, s24, o), QLX_STATUS_OK);
        o.method = DEINTERLACING_METHOD_3;
        ASSERT_EQ(Convert(d3, s24, o), QLX_STATUS_OK);
        for (int y = 2; y < 28; ++y)
            for (int x = 0; x < 64; ++x) ASSERT_NEAR(Get(d2, 0, y, x), Get(d3, 0, y, x), 1) << x << "," << y;
    }
}

// An interlaced 720 x 486 4:2:0 frame has 243 chroma rows: each field is
// resampled on its own and no filter reads past the plane.
TEST(ChromaTransform, InterlacedFieldsWithAnOddRowCount) {
    for (uint32_t flags : kTiers) {
        Options o;
        o.flags = flags;
        o.interlaced = true;
        GuardedFrame a(FC("YV12"), 720, 486), b(FC("YV16"), 720, 486), c(FC("YV12"), 720, 486);
        ASSERT_EQ(a.Rows(1), 243);
        for (int p = 1; p <= 2; ++p) FillPlane(a, p, [](int, int y) { return y & 1 ? 200 : 50; });
        ASSERT_EQ(Convert(b, a, o), QLX_STATUS_OK);
        for (int p = 1; p <= 2; ++p)
            for (int y = 0; y < b.Rows(p); ++y)
                for (int x = 0; x < Width(b, p); x += 37) ASSERT_EQ(Get(b, p, y, x), y & 1 ? 200 : 50) << x << "," << y;
        ASSERT_EQ(Convert(c, b, o), QLX_STATUS_OK);
        for (int p = 1; p <= 2; ++p)
            for (int y = 0; y < c.Rows(p); ++y)
                for (int x = 0; x < Width(c, p); x += 37) ASSERT_EQ(Get(c, p, y, x), y & 1 ? 200 : 50) << x << "," << y;

        // The same through the rings of colour stages: NV12 -> YUY2 -> NV12.
        GuardedFrame nv(FC("NV12"), 720, 486), yuy2(FC("YUY2"), 720, 486), nv_back(FC("NV12"), 720, 486);
        FillPlane(nv, 0, [](int, int) { return 90; });
        for (int y = 0; y < nv.Rows(1); ++y)
            for (int x = 0; x < 720; ++x) nv.Row(1, y)[x] = uint8_t(y & 1 ? 200 : 50);
        ASSERT_EQ(Convert(yuy2, nv, o), QLX_STATUS_OK);
        for (int y = 0; y < 486; ++y)
            for (int x = 1; x < 1440; x += 2 * 37) ASSERT_EQ(yuy2.Row(0, y)[x], y & 1 ? 200 : 50) << x << "," << y;
        ASSERT_EQ(Convert(nv_back, yuy2, o), QLX_STATUS_OK);
        EXPECT_TRUE(SamePlanes(nv_back, nv));

        // Random chroma: the plain resampling of each field.
        a.Randomize(21);
        ASSERT_EQ(Convert(b, a, o), QLX_STATUS_OK);
        for (int p = 1; p <= 2; ++p) {
            const Plane in = Read(a, p), out = Read(b, p);
            for (int f = 0; f < 2; ++f) {
                Plane field_in, field_out;
                for (size_t y = size_t(f); y < in.size(); y += 2) field_in.push_back(in[y]);
                for (size_t y = size_t(f); y < out.size(); y += 2) field_out.push_back(out[y]);
                EXPECT_EQ(field_out, Up2().Apply(field_in, int(field_out.size()))) << "field " << f;
            }
        }
    }
}

// Nearest-tap fallback: with user phases 0 and -0.5 a 4:1 Catmull-Rom
// design has all weights at zeros of the filter; each output takes the
// first sample of its group.
TEST(ChromaTransform, ZeroSumPhasesTakeTheNearestSample) {
    for (uint32_t flags : kTiers) {
        GuardedFrame src(FC("YV24"), 64, 8), dst(FC("411P"), 64, 8);
        src.Randomize(31);
        for (int i = 0; i < 4; ++i) {
            src.frame.phase_chroma[i] = 0.0f;
            dst.frame.phase_chroma[i] = -0.5f;
        }
        Options o;
        o.flags = flags | CONFIG_FLAG_USER_DEFINED_PHASES;
        ASSERT_EQ(Convert(dst, src, o), QLX_STATUS_OK);
        for (int p = 1; p <= 2; ++p)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 16; ++x) ASSERT_EQ(Get(dst, p, y, x), Get(src, p, y, 4 * x)) << p << " " << x;
    }
}

// The blend of method 1 resamples chroma at the positions of plain
// resampling: a ramp over chroma rows comes out at the same rows.
TEST(ChromaTransform, BlendKeepsTheChromaRows) {
    for (uint32_t flags : kTiers) {
        Options o;
        o.flags = flags;
        o.method = DEINTERLACING_METHOD_1;
        GuardedFrame a(FC("YV12"), 64, 64), b(FC("YV16"), 64, 64);
        FillPlane(a, 1, [](int, int y) { return 20 + 6 * y; });
        FillPlane(a, 2, [](int, int y) { return 20 + 6 * y; });
        ASSERT_EQ(Convert(b, a, o), QLX_STATUS_OK);
        // Output rows 2j and 2j + 1 sit a quarter chroma row before and after row j.
        for (int r = 4; r < 60; ++r)
            ASSERT_NEAR(Get(b, 1, r, 5), 20 + 6 * (r / 2.0 - 0.25), 1.0) << "4:2:0 -> 4:2:2 row " << r;

        GuardedFrame s(FC("YV24"), 64, 64), d(FC("YVU9"), 64, 64);
        FillPlane(s, 1, [](int, int y) { return 20 + 3 * y; });
        FillPlane(s, 2, [](int, int y) { return 20 + 3 * y; });
        ASSERT_EQ(Convert(d, s, o), QLX_STATUS_OK);
        // A 4:1 output sits at input row 4i + 1.5.
        for (int i = 1; i < 15; ++i) ASSERT_NEAR(Get(d, 1, i, 3), 20 + 3 * (4 * i + 1.5), 1.0) << "4:1 row " << i;
    }
}

// The even-rows and odd-rows methods read their field only, also for the
// 3-tap design of a 2:1 reduction and for a 4:1 reduction, whose window
// advances four rows per output row.
TEST(ChromaTransform, FieldMethodsReadTheirFieldOnly) {
    struct Case {
        const char* to;
        int rows_per_output;
    };
    for (const Case& c : {Case{"YV12", 2}, Case{"YVU9", 4}})
        for (int32_t method : {DEINTERLACING_METHOD_2, DEINTERLACING_METHOD_3})
            for (uint32_t flags : kTiers) {
                const int keep = method == DEINTERLACING_METHOD_2 ? 0 : 1;
                GuardedFrame a(FC("YV24"), 64, 128), b(FC("YV24"), 64, 128);
                GuardedFrame da(FC(c.to), 64, 128), db(FC(c.to), 64, 128);
                a.Randomize(41);
                b.Randomize(42);
                for (int p = 0; p < 3; ++p)
                    for (GuardedFrame* f : {&a, &b})
                        for (int y = keep; y < 128; y += 2)
                            for (int x = 0; x < 64; ++x) Put(*f, p, y, x, 30 + y + (p == 0 ? x : 0));
                Options o;
                o.flags = flags;
                o.method = method;
                ASSERT_EQ(Convert(da, a, o), QLX_STATUS_OK);
                ASSERT_EQ(Convert(db, b, o), QLX_STATUS_OK);
                EXPECT_TRUE(SamePlanes(da, db)) << c.to << " method " << method << ": the other field shows";
                // The chroma ramp of the kept field advances rows_per_output
                // input rows per output row.
                for (int y = 2; y + 2 < da.Rows(1); ++y)
                    ASSERT_NEAR(Get(da, 1, y + 1, 2) - Get(da, 1, y, 2), c.rows_per_output, 1)
                        << c.to << " method " << method << " row " << y;
            }
}

// Slices: the same bytes with one slice and with many, in every route with
// a vertical filter.
TEST(ChromaTransform, OneAndManySlicesAgree) {
    struct Case {
        const char *from, *to;
        int32_t method;
        bool interlaced;
        int32_t from_range;
        uint32_t height;
    };
    const Case cases[] = {
        {"YV12", "YV16", 0, false, FULL, 488}, {"YV16", "YV12", 0, false, FULL, 488},
        {"YV12", "YV16", 0, true, FULL, 486},  {"YV16", "YV12", 0, true, FULL, 486},
        {"YV12", "YV12", 1, false, FULL, 488}, {"YV24", "YV24", 2, false, FULL, 486},
        {"YV24", "YV12", 3, false, FULL, 486}, {"YV24", "YVU9", 2, false, FULL, 488},
        {"YVU9", "YV24", 0, false, FULL, 488}, {"I420", "I444", 0, false, FULL, 488},
        {"YV12", "YV12", 0, false, SHORT, 488}, {"W010", "W410", 1, true, FULL, 486},
        // Vertical filters reading the rings of a colour stage.
        {"YUY2", "I420", 0, true, FULL, 486},  {"NV12", "YUY2", 0, true, FULL, 486},
        {"NV12", "YV24", 3, false, FULL, 486}, {"YUY2", "NV12", 2, true, SHORT, 486},
    };
    for (const Case& c : cases)
        for (uint32_t flags : kTiers) {
            GuardedFrame src(FC(c.from), 256, c.height), one(FC(c.to), 256, c.height), many(FC(c.to), 256, c.height);
            ASSERT_TRUE(src.valid && one.valid) << c.from << " -> " << c.to;
            src.Randomize(51);
            one.Fill(0);
            many.Fill(0xFF);
            Options o;
            o.flags = flags;
            o.method = c.method;
            o.interlaced = c.interlaced;
            o.src_range = c.from_range;
            ASSERT_EQ(Convert(one, src, o), QLX_STATUS_OK);
            for (int32_t threads : {3, 8, 13}) {
                o.threads = threads;
                ASSERT_EQ(Convert(many, src, o), QLX_STATUS_OK);
                EXPECT_TRUE(SamePlanes(one, many))
                    << c.from << " -> " << c.to << " method " << c.method << " threads " << threads;
                EXPECT_TRUE(many.GuardsIntact());
            }
        }
}

// Every tier gives the same bytes on random frames of widths that are not
// a multiple of any SIMD step.
TEST(ChromaTransform, EveryTierAgrees) {
    const char* pairs[][2] = {{"YV12", "YV24"}, {"YV24", "YV12"}, {"411P", "YV24"}, {"YV24", "410P"},
                              {"W010", "W410"}, {"W410", "W010"}, {"YV12", "W010"}, {"W216", "YV12"}};
    for (const auto& pr : pairs)
        for (int32_t filter : {0, 3})
            for (bool flt : {false, true}) {
                GuardedFrame src(FC(pr[0]), 232, 40), ref(FC(pr[1]), 232, 40), got(FC(pr[1]), 232, 40);
                src.Randomize(61);
                Options o;
                o.filter = filter;
                o.src_range = SHORT;
                o.dst_range = FULL;
                o.flags = kTiers[2] | (flt ? CONFIG_FLAG_FLOATING_POINT : 0);
                ASSERT_EQ(Convert(ref, src, o), QLX_STATUS_OK) << pr[0] << " -> " << pr[1];
                for (uint32_t flags : {kTiers[0], kTiers[1]}) {
                    o.flags = flags | (flt ? CONFIG_FLAG_FLOATING_POINT : 0);
                    ASSERT_EQ(Convert(got, src, o), QLX_STATUS_OK);
                    EXPECT_TRUE(SamePlanes(ref, got)) << pr[0] << " -> " << pr[1] << " flags " << flags;
                }
            }
}
