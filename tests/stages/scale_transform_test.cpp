// Resizing through QLX_Transform: flat fields stay flat, the filter's taps
// on a lone sample, the 4:1 sums that leave their lanes, the speed level's
// cascade, random pictures against a model of the separable filter (with
// the two fields of an interlaced plane scaled apart), and the same bytes in
// every tier and for one and many slices.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "qlx.h"
#include "stages/scaler_design.h"
#include "support/host_fixtures.h"
#include "support/transform_harness.h"

using namespace qlx_test;

namespace {

// Checks frame resizing by comparing QLX_Transform with a plain scalar model. Typically a test
// fills a guarded source with FillPlanes, Convert runs the transform, and Read widens the planes
// to 64-bit samples for comparison with what Scale computes. Scale picks the pass order, Cascade
// the intermediate sizes, Rows and Columns cut a plane into lines, and Pass filters one line. Pass
// gets its taps from qlx_design_scaler_taps, so the model tests how taps are applied; the literal
// outputs in EveryTapOnMidGrey pin the tap values themselves.
uint32_t FC(const char* s) { return QLX_FOURCC(s[0], s[1], s[2], s[3]); }

// Ordered from nothing disabled to both AVX2 and SSE4 off. A test that loops over these flags must
// get the same samples from each entry.
const uint32_t kTiers[] = {0, CONFIG_FLAG_DISABLE_AVX2, CONFIG_FLAG_DISABLE_AVX2 | CONFIG_FLAG_DISABLE_SSE4};

// The defaults ask for progressive frames and, at level 10, a single pass per direction, so a test
// sets just the field it is about.
struct Options {
    uint32_t flags = 0;
    int32_t level = 10;
    int32_t filter = FILTER_CATMULL_ROM;
    bool interlaced = false;
};

// Uses a fresh handle per call, so no state carries over between conversions, and returns the
// transform's status for the caller to assert on. Multithreading is switched off whatever flags
// the caller passes.
int32_t Convert(GuardedFrame& dst, GuardedFrame& src, const Options& o) {
    qlx_handle_t h = QLX_Create(nullptr);
    qlx_config_s c = SyncConfig(o.flags | CONFIG_FLAG_DISABLE_MULTITHREADING);
    c.scaling_speed_level = o.level;
    c.resampling_filter = o.filter;
    // Both frames get the same range, so no range conversion is mixed into the sample values. Both
    // also get the same progressive flag, which is what selects field-wise scaling in the
    // interlaced tests.
    src.frame.colorimetry.signal_range = FULL;
    dst.frame.colorimetry.signal_range = FULL;
    src.frame.progressive = o.interlaced ? 0 : 1;
    dst.frame.progressive = o.interlaced ? 0 : 1;
    const int32_t s = QLX_Transform(h, &dst.frame, &src.frame, &c);
    QLX_Destroy(h);
    return s;
}

// A plane as samples, whatever their storage.
struct Plane {
    int w = 0, h = 0;
    std::vector<int64_t> v;
    // Storage is row by row without padding: in a plane of width 64, sample (3, 2) is element 131.
    // Indices are not checked.
    int64_t& at(int x, int y) { return v[size_t(y) * size_t(w) + size_t(x)]; }
    int64_t at(int x, int y) const { return v[size_t(y) * size_t(w) + size_t(x)]; }
};

// Sample x of row y of plane p: `bytes` per sample, `comps` interleaved
// components of which `comp` is read.
int64_t Get(const GuardedFrame& f, int p, int x, int y, int bytes, int comps = 1, int comp = 0) {
    // x counts pixels, so it is multiplied by comps before the component is added. For interleaved
    // chroma with comps 2, x = 5 and comp = 1 read element 11 of the row.
    const uint8_t* r = f.Row(p, y) + size_t(x * comps + comp) * size_t(bytes);
    // Two-byte samples are little-endian and taken as stored, without a shift, so a 10-bit sample
    // is a number from 0 to 1023.
    return bytes == 1 ? r[0] : int64_t(r[0] | (r[1] << 8));
}
// The mirror of Get, with the same addressing and byte order. Bits of v above the sample's storage
// are dropped, so callers keep v in range.
void Put(GuardedFrame& f, int p, int x, int y, int bytes, int64_t v, int comps = 1, int comp = 0) {
    uint8_t* r = f.Row(p, y) + size_t(x * comps + comp) * size_t(bytes);
    r[0] = uint8_t(v);
    if (bytes == 2) r[1] = uint8_t(v >> 8);
}

Plane Read(const GuardedFrame& f, int p, int w, int h, int bytes, int comps = 1, int comp = 0) {
    Plane q{w, h, std::vector<int64_t>(size_t(w) * size_t(h))};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) q.at(x, y) = Get(f, p, x, y, bytes, comps, comp);
    return q;
}

// The filter of one 1-D pass from the designed table: output n of phase
// p = n mod P reads the 8 samples from (n div P) * I + start_p, positions
// outside [0, n_in) clamped to the ends; exact 64-bit sum, rounding, shift,
// clamp to [0, top].
// `ratio_in` : `ratio_out` gives the table (the line count of the field
// and the frame's ratio in field mode); 0: the row's own sizes.
std::vector<int64_t> Pass(const std::vector<int64_t>& x, int out, int depth, int64_t ratio_in = 0,
                          int64_t ratio_out = 0) {
    const int64_t in = int64_t(x.size());
    // A zero ratio_in means a progressive line, whose own lengths define the ratio. Columns passes
    // frame heights instead: 243 rows split into fields of 122 and 121, and 122 to 243 would need
    // 243 phases where the frame's 243 to 486 reduces to 1:2 with two.
    if (ratio_in == 0) {
        ratio_in = in;
        ratio_out = out;
    }
    // Dividing by the common factor gives the shortest repeating pattern. For 1920 to 1280 the
    // factor is 640, so I = 3 and P = 2: two sets of eight taps, and every two outputs advance the
    // input by three samples.
    const int64_t g = qlx::qlx_gcd(ratio_in, ratio_out);
    const int32_t I = int32_t(ratio_in / g), P = int32_t(ratio_out / g);
    std::vector<int32_t> starts(static_cast<size_t>(P));
    std::vector<int16_t> c(size_t(P) * 8);
    std::vector<float> w(size_t(P) * 8);
    int32_t shift = 0;
    qlx::qlx_design_scaler_taps(P, I, 8, starts.data(), &shift, c.data(), w.data(), depth <= 8 ? 8 : 16);
    // Samples up to 8 bits deep clamp to 255, deeper ones to their own depth, such as 1023 for 10
    // bits, although the taps for those are designed with 16.
    const int64_t top = depth <= 8 ? 255 : (int64_t(1) << depth) - 1;
    std::vector<int64_t> y(static_cast<size_t>(out));
    for (int64_t n = 0; n < out; ++n) {
        // With I = 3 and P = 2, output 5 has phase 1 and lies two full patterns in, so it reads
        // from 2 * 3 + starts[1]. The start can be negative or run past the end, which the clamp
        // in the tap loop absorbs by repeating the end samples.
        const int64_t p = n % P, first = (n / P) * I + starts[size_t(p)];
        // Starting from half of the divisor makes the final shift round to nearest; a shift of 0
        // needs no rounding term.
        int64_t sum = shift > 0 ? int64_t(1) << (shift - 1) : 0;
        for (int t = 0; t < 8; ++t) sum += c[size_t(p * 8 + t)] * x[size_t(std::clamp<int64_t>(first + t, 0, in - 1))];
        // Negative taps can push the sum below zero or above full scale, so the clamp comes after
        // the shift, on the 64-bit result.
        y[size_t(n)] = std::clamp<int64_t>(sum >> shift, 0, top);
    }
    return y;
}

// Filters the rows independently and leaves the height alone. The output is rounded and clamped to
// integers, so a following pass works on stored samples rather than on exact sums.
Plane Rows(const Plane& a, int out_w, int depth) {
    Plane b{out_w, a.h, std::vector<int64_t>(size_t(out_w) * size_t(a.h))};
    for (int y = 0; y < a.h; ++y) {
        std::vector<int64_t> r(a.v.begin() + ptrdiff_t(y) * a.w, a.v.begin() + ptrdiff_t(y + 1) * a.w);
        const auto o = Pass(r, out_w, depth);
        for (int x = 0; x < out_w; ++x) b.at(x, y) = o[size_t(x)];
    }
    return b;
}

// Columns; in field mode each field (every second row) is scaled apart.
Plane Columns(const Plane& a, int out_h, int depth, bool fields = false) {
    Plane b{a.w, out_h, std::vector<int64_t>(size_t(a.w) * size_t(out_h))};
    for (int x = 0; x < a.w; ++x) {
        for (int f = 0; f < (fields ? 2 : 1); ++f) {
            std::vector<int64_t> c;
            for (int y = f; y < a.h; y += fields ? 2 : 1) c.push_back(a.at(x, y));
            // The rounding gives the first field the extra row when out_h is odd: 7 rows split
            // into 4 and 3. With an even height both fields get half.
            const int n = fields ? (out_h - f + 1) / 2 : out_h;
            // Both fields use the frame's table.
            const auto o = Pass(c, n, depth, a.h, out_h);
            // Puts the field's rows back on their own parity: line k of field 1 lands on row 2k +
            // 1.
            for (int k = 0; k < n; ++k) b.at(x, fields ? 2 * k + f : k) = o[size_t(k)];
        }
    }
    return b;
}

// The cascade of one direction: steps of at most 2:1 at level 0 (sizes
// rounded down to a multiple of 4), one pass at level 10.
std::vector<int> Cascade(int in, int out, int level) {
    std::vector<int> sizes;
    // Enlargements and equal sizes skip this block. Inside it out < in, so the loop below leaves s
    // at 1 or more and the division 1.0 / s is defined.
    if (out < in && level == 0) {
        const double r = double(out) / in;
        int s = 0;
        while (std::ldexp(1.0, s) < 1.0 / r) ++s;
        // s is the smallest count of halvings that covers the reduction, and the total ratio is
        // spread evenly over s steps. For 320 to 64 the reduction is 5, so s = 3 and each step
        // multiplies by about 0.585.
        const double step = std::pow(r, 1.0 / s);
        for (int m = 1; m < s; ++m) {
            // For 320 to 64, 187 rounds down to 184 and 109 to 108, giving 184, 108, 64. Multiples
            // of 4 also divide exactly by a chroma factor of 2, giving 92, 54, 32.
            const int v = int(in * std::pow(step, m) + 0.5) & ~3;
            // A size must stay at 4 or more, not fall below the target, and be smaller than the
            // one before. For 16 to 1 the sizes 8 and 4 are kept, but 2 rounds down to 0 and is
            // dropped, leaving 8, 4, 1.
            if (v >= 4 && v >= out && v < (sizes.empty() ? in : sizes.back())) sizes.push_back(v);
        }
    }
    sizes.push_back(out);
    return sizes;
}

// A plane subsampled by (fx, fy) follows the frame's cascade, each size
// divided by its factor.
Plane Scale(Plane a, int out_w, int out_h, int depth, int level = 10, bool fields = false, int fx = 1, int fy = 1) {
    // Frame sizes are taken before any pass, because the passes replace a and its dimensions while
    // the cascade and the order test still need the originals.
    const int frame_w = a.w * fx, frame_h = a.h * fy;
    auto horizontal = [&] {
        if (out_w != a.w)
            for (int s : Cascade(frame_w, out_w * fx, level)) a = Rows(a, s / fx, depth);
    };
    auto vertical = [&] {
        if (out_h != a.h)
            for (int s : Cascade(frame_h, out_h * fy, level)) a = Columns(a, s / fy, depth, fields);
    };
    // Reducing the height runs columns first; otherwise rows go first. The order shows in the
    // result because the first pass rounds and clamps its output before the second reads it. A
    // direction whose size does not change is skipped altogether.
    if (frame_h > out_h * fy) {
        vertical();
        horizontal();
    } else {
        horizontal();
        vertical();
    }
    return a;
}

// depth sets the value range and bytes the storage: W010 holds 10-bit values in 2 bytes. name is a
// borrowed pointer, so its string must outlive the Fmt.
struct Fmt {
    const char* name;
    int depth;
    int bytes;
    int cx, cy;  // chroma subsampling
};
const Fmt kYV24{"YV24", 8, 1, 1, 1}, kYV12{"YV12", 8, 1, 2, 2}, kW010{"W010", 10, 2, 2, 2},
    kW016{"W016", 16, 2, 2, 2};

// Calls v once per sample in plane, row, column order, with coordinates in the plane's own units.
// That fixed order lets a seeded generator reproduce the same picture on each run. The format must
// have three separate planes.
void FillPlanes(GuardedFrame& f, const Fmt& m, int w, int h, const std::function<int64_t(int, int, int)>& v) {
    for (int p = 0; p < 3; ++p) {
        const int pw = p ? w / m.cx : w, ph = p ? h / m.cy : h;
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x) Put(f, p, x, y, m.bytes, v(p, x, y));
    }
}

// Every plane of `dst` against the model scaling of every plane of `src`.
void ExpectModel(const GuardedFrame& src, const GuardedFrame& dst, const Fmt& m, int w, int h, int tw, int th,
                 int level, bool fields = false) {
    for (int p = 0; p < 3; ++p) {
        const int d = p ? m.cx : 1, e = p ? m.cy : 1;
        // Chroma is read at its own size, and d and e are passed on so that Scale can recover the
        // frame size and follow the frame's cascade instead of one worked out from the chroma
        // size.
        const Plane in = Read(src, p, w / d, h / e, m.bytes);
        const Plane want = Scale(in, tw / d, th / e, m.depth, level, fields, d, e);
        const Plane got = Read(dst, p, tw / d, th / e, m.bytes);
        // Stops after five mismatches per plane, so a broken filter does not flood the log with a
        // failure for every sample.
        int bad = 0;
        for (size_t i = 0; i < want.v.size() && bad < 5; ++i)
            if (want.v[i] != got.v[i]) {
                ++bad;
                ADD_FAILURE() << m.name << " plane " << p << " sample (" << i % size_t(want.w) << ", "
                              << i / size_t(want.w) << "): " << got.v[i] << ", model " << want.v[i];
            }
    }
}

}  // namespace

TEST(ScaleTransform, FlatFieldsStayFlat) {
    // The sizes cover awkward ratios as well as plain ones. 1920 to 1281 reduces to 640:427, so it
    // needs 427 phases; 7 to 1000 has fewer inputs than the eight taps, so every output in that
    // direction repeats an end sample; 800 to 8 is a 100:1 reduction.
    const struct {
        Fmt f;
        int w, h, tw, th, level;
    } cases[] = {
        {kYV12, 1920, 1080, 1280, 720, 10}, {kW010, 1920, 1080, 1280, 720, 10}, {kW016, 1920, 1080, 1280, 720, 10},
        {kYV12, 256, 64, 64, 16, 10},       {kW016, 256, 64, 64, 16, 10},       {kYV12, 800, 200, 8, 2, 10},
        {kW010, 800, 200, 8, 2, 10},        {kYV24, 1920, 8, 1281, 8, 0},       {kYV24, 7, 1000, 1000, 7, 0},
        {kYV24, 1000, 7, 7, 1000, 0},       {kYV24, 16, 16, 1, 1, 0},
    };
    for (const auto& c : cases) {
        const int64_t top = c.f.depth <= 8 ? 255 : (int64_t(1) << c.f.depth) - 1;
        // Tests black, full scale and a middle value, which is 128 at 8 bits, 512 at 10 and 32768
        // at 16. The ends would reveal a missing clamp, the middle a set of taps that does not sum
        // to one.
        for (int64_t v : {int64_t(0), top, top / 2 + 1}) {
            SCOPED_TRACE(::testing::Message() << c.f.name << " " << c.w << "x" << c.h << " -> " << c.tw << "x"
                                              << c.th << " level " << c.level << " value " << v);
            GuardedFrame src(FC(c.f.name), uint32_t(c.w), uint32_t(c.h)), dst(FC(c.f.name), uint32_t(c.tw),
                                                                               uint32_t(c.th));
            FillPlanes(src, c.f, c.w, c.h, [&](int, int, int) { return v; });
            // The fill differs from all tested values in both sample widths, so an output sample
            // left unwritten fails the comparison.
            dst.Fill(0x5A);
            Options o;
            o.level = c.level;
            ASSERT_EQ(Convert(dst, src, o), QLX_STATUS_OK);
            int bad = 0;
            for (int p = 0; p < 3 && bad < 3; ++p) {
                const int pw = p ? c.tw / c.f.cx : c.tw, ph = p ? c.th / c.f.cy : c.th;
                for (int y = 0; y < ph && bad < 3; ++y)
                    for (int x = 0; x < pw && bad < 3; ++x)
                        if (Get(dst, p, x, y, c.f.bytes) != v) {
                            ++bad;
                            ADD_FAILURE() << "plane " << p << " (" << x << ", " << y << ") = "
                                          << Get(dst, p, x, y, c.f.bytes);
                        }
            }
            EXPECT_TRUE(dst.GuardsIntact());
        }
    }
}

TEST(ScaleTransform, FlatBgraStaysFlat) {
    for (uint8_t v : {uint8_t(0), uint8_t(255), uint8_t(129)}) {
        for (const auto& s : {std::array<int, 4>{1920, 8, 1281, 8}, std::array<int, 4>{16, 16, 1, 1}}) {
            GuardedFrame src(FC("BGRA"), uint32_t(s[0]), uint32_t(s[1])), dst(FC("BGRA"), uint32_t(s[2]),
                                                                               uint32_t(s[3]));
            // Fill sets all bytes of the pixel, alpha included, so the loop below can expect the
            // same byte in all four components.
            src.Fill(v);
            dst.Fill(0x5A);
            Options o;
            o.level = 0;
            ASSERT_EQ(Convert(dst, src, o), QLX_STATUS_OK);
            for (int y = 0; y < s[3]; ++y)
                for (int x = 0; x < s[2] * 4; ++x) ASSERT_EQ(dst.Row(0, y)[x], v) << s[2] << " " << x << "," << y;
        }
    }
}

// A lone 192 on a field of 64 shows every tap of the filter, along rows and
// along columns.
TEST(ScaleTransform, EveryTapOnMidGrey) {
    // An output is 64 + 128 * tap weight. In the first case 176 means a weight of 0.875 and 48
    // means -0.125; the even outputs differ from 64 by 4, -16, 112, 36 and -8, which add up to
    // 128, a full set of taps. At 2:1 the eight taps move two samples per output, so four outputs
    // reach the lone sample.
    const struct {
        int in, out, at;
        std::vector<std::pair<int, int>> want;  // (output, value); 64 elsewhere
    } cases[] = {
        {960, 1920, 480,
         {{956, 68}, {957, 56}, {958, 48}, {959, 100}, {960, 176}, {961, 176}, {962, 100}, {963, 48}, {964, 56},
          {965, 68}}},
        {1920, 960, 960, {{478, 60}, {479, 82}, {480, 118}, {481, 56}}},
    };
    for (const auto& c : cases) {
        for (bool rows : {true, false}) {
            for (uint32_t tier : kTiers) {
                SCOPED_TRACE(::testing::Message() << c.in << " -> " << c.out << (rows ? " rows" : " columns")
                                                  << " tier " << tier);
                const int w = rows ? c.in : 8, h = rows ? 8 : c.in, tw = rows ? c.out : 8, th = rows ? 8 : c.out;
                GuardedFrame src(FC("YV24"), uint32_t(w), uint32_t(h)), dst(FC("YV24"), uint32_t(tw), uint32_t(th));
                FillPlanes(src, kYV24, w, h, [&](int p, int x, int y) {
                    // The bright sample is put in luma, as a full line across the other direction;
                    // both chroma planes stay flat at 64.
                    return (p == 0 && (rows ? x : y) == c.at) ? 192 : 64;
                });
                Options o;
                o.flags = tier;
                ASSERT_EQ(Convert(dst, src, o), QLX_STATUS_OK);
                for (int n = 0; n < c.out; ++n) {
                    int want = 64;
                    for (const auto& e : c.want)
                        if (e.first == n) want = e.second;
                    // Checks positions 0 and 7, the two ends of the unscaled direction, so a
                    // vector path that treats the first and last element differently is caught.
                    for (int k = 0; k < 8; k += 7) {
                        const int64_t got = rows ? Get(dst, 0, n, k, 1) : Get(dst, 0, k, n, 1);
                        ASSERT_EQ(got, want) << "output " << n;
                    }
                }
            }
        }
    }
}

// At 4:1 the positive taps sum past the lanes' range: seven full-scale
// samples under the positive taps and 0 under the negative one give full
// scale in every tier, along rows and columns, at 8 and 16 bits.
TEST(ScaleTransform, FourToOneTraps) {
    for (const Fmt& f : {kYV24, kW016}) {
        const bool deep = f.depth > 8;
        const std::string name = deep ? "W416" : "YV24";
        // W416 stands in for the subsampled W016 so that all three planes have full size, hence
        // the factors of 1. m keeps a pointer into name, which therefore has to stay alive through
        // the loops.
        const Fmt m{name.c_str(), f.depth, f.bytes, 1, 1};
        const int64_t top = deep ? 65535 : 255;
        // The taps of output 10: from 40 + start_0, the last one negative.
        int32_t start0 = 0, shift = 0;
        int16_t c[8];
        float wts[8];
        qlx::qlx_design_scaler_taps(1, 4, 8, &start0, &shift, c, wts, deep ? 16 : 8);
        // The picture below depends on the last tap being the negative one. If the design changed,
        // this stops the test instead of letting it check an ordinary sum.
        ASSERT_LT(c[7], 0);
        // At 4:1 there is one phase and I = 4, so output 10 starts reading at 10 * 4 + start0.
        const int first = 40 + start0;
        for (bool rows : {true, false}) {
            for (uint32_t tier : kTiers) {
                SCOPED_TRACE(::testing::Message() << name << (rows ? " rows" : " columns") << " tier " << tier);
                const int w = rows ? 256 : 16, h = rows ? 16 : 256, tw = rows ? 64 : 16, th = rows ? 16 : 64;
                GuardedFrame src(FC(m.name), uint32_t(w), uint32_t(h)), dst(FC(m.name), uint32_t(tw), uint32_t(th));
                FillPlanes(src, m, w, h, [&](int, int x, int y) {
                    const int i = rows ? x : y;
                    // The eighth sample is 0, so the negative tap contributes nothing and the
                    // other seven add up to more than one. The exact sum exceeds full scale and
                    // must clamp to top; a sum that wrapped would come out different.
                    return (i >= first && i < first + 7) ? top : 0;
                });
                Options o;
                o.flags = tier;
                ASSERT_EQ(Convert(dst, src, o), QLX_STATUS_OK);
                EXPECT_EQ(rows ? Get(dst, 0, 10, 3, f.bytes) : Get(dst, 0, 3, 10, f.bytes), top);
                ExpectModel(src, dst, m, w, h, tw, th, 10);
            }
        }
    }
}

// 1920 -> 480: level 0 runs 1920 -> 960 -> 480, level 10 one 4:1 pass.
TEST(ScaleTransform, SpeedLevelChoosesTheCascade) {
    std::mt19937 rng(7);
    GuardedFrame src(FC("YV24"), 1920, 8);
    FillPlanes(src, kYV24, 1920, 8, [&](int, int, int) { return int64_t(rng() & 255); });
    std::vector<int64_t> got[2];
    for (int level : {0, 10}) {
        GuardedFrame dst(FC("YV24"), 480, 8);
        Options o;
        o.level = level;
        ASSERT_EQ(Convert(dst, src, o), QLX_STATUS_OK);
        ExpectModel(src, dst, kYV24, 1920, 8, 480, 8, level);
        // Slot 0 keeps the cascade's luma and slot 1 the single pass's. The inequality after the
        // loop shows that the level really changes the samples, which agreement with the model
        // alone would not prove.
        got[level ? 1 : 0] = Read(dst, 0, 480, 8, 1).v;
    }
    EXPECT_NE(got[0], got[1]);
    EXPECT_EQ(Cascade(1920, 480, 0), (std::vector<int>{960, 480}));
}

TEST(ScaleTransform, RandomPicturesFollowTheModel) {
    const struct {
        Fmt f;
        int w, h, tw, th, level;
    } cases[] = {
        {kYV24, 200, 120, 150, 90, 10}, {kYV12, 96, 64, 200, 130, 10}, {kW010, 320, 180, 64, 36, 0},
        {kW016, 128, 96, 100, 300, 10}, {kYV12, 300, 8, 24, 16, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.f.name << " " << c.w << "x" << c.h << " -> " << c.tw << "x" << c.th);
        // The seed comes from the case's sizes, so a case keeps its picture when others are added
        // or reordered. The 200x120 reduction runs columns first, while 128x96 to 100x300 grows in
        // height and runs rows first.
        std::mt19937 rng(uint32_t(c.w * 31 + c.th));
        const int64_t top = c.f.depth <= 8 ? 255 : (int64_t(1) << c.f.depth) - 1;
        GuardedFrame src(FC(c.f.name), uint32_t(c.w), uint32_t(c.h)), dst(FC(c.f.name), uint32_t(c.tw),
                                                                           uint32_t(c.th));
        FillPlanes(src, c.f, c.w, c.h, [&](int, int, int) { return int64_t(rng() % uint32_t(top + 1)); });
        Options o;
        o.level = c.level;
        ASSERT_EQ(Convert(dst, src, o), QLX_STATUS_OK);
        ExpectModel(src, dst, c.f, c.w, c.h, c.tw, c.th, c.level);
        EXPECT_TRUE(dst.GuardsIntact());
    }
}

TEST(ScaleTransform, ResamplingFilterDoesNotMatter) {
    std::mt19937 rng(3);
    GuardedFrame src(FC("YV24"), 96, 40);
    FillPlanes(src, kYV24, 96, 40, [&](int, int, int) { return int64_t(rng() & 255); });
    std::vector<int64_t> first;
    for (int32_t filter : {FILTER_CATMULL_ROM, FILTER_LANCZOS2, FILTER_MITCHELL, FILTER_GAUSS_WIDE}) {
        GuardedFrame dst(FC("YV24"), 64, 60);
        Options o;
        o.filter = filter;
        ASSERT_EQ(Convert(dst, src, o), QLX_STATUS_OK);
        std::vector<int64_t> all;
        for (int p = 0; p < 3; ++p) {
            const auto v = Read(dst, p, 64, 60, 1).v;
            all.insert(all.end(), v.begin(), v.end());
        }
        // The first filter's output becomes the reference, with all three planes joined so that a
        // difference in chroma counts too.
        if (first.empty()) first = all;
        EXPECT_EQ(all, first) << "filter " << filter;
    }
}

// Without a deinterlacing method each field is scaled on its own.
TEST(ScaleTransform, InterlacedFieldsScaleApart) {
    std::mt19937 rng(11);
    GuardedFrame src(FC("YV24"), 64, 540);
    FillPlanes(src, kYV24, 64, 540, [&](int, int, int) { return int64_t(rng() & 255); });
    Options o;
    o.interlaced = true;
    GuardedFrame a(FC("YV24"), 64, 1080), b(FC("YV24"), 64, 1080);
    ASSERT_EQ(Convert(a, src, o), QLX_STATUS_OK);
    ExpectModel(src, a, kYV24, 64, 540, 64, 1080, 10, true);
    // Row 301 belongs to the second field, and flipping the top bit moves its samples by 128. If
    // fields are scaled apart, the edit can reach odd output rows but no even ones.
    for (int x = 0; x < 64; ++x) src.Row(0, 301)[x] ^= 0x80;
    ASSERT_EQ(Convert(b, src, o), QLX_STATUS_OK);
    int changed = 0;
    for (int y = 0; y < 1080; ++y) {
        const bool same = std::memcmp(a.Row(0, y), b.Row(0, y), 64) == 0;
        if (y % 2 == 0) {
            EXPECT_TRUE(same) << "even output row " << y;
        }
        changed += same ? 0 : 1;
    }
    // Without this, the test would also pass if the edited row had no effect on the output at all.
    EXPECT_GT(changed, 0);
}

// 720x486 4:2:0: 243 chroma rows, so one field has a line fewer; the bottom
// rows repeat each field's own last line.
TEST(ScaleTransform, InterlacedOddChromaRows) {
    std::mt19937 rng(5);
    for (const char* name : {"YV12", "NV12"}) {
        SCOPED_TRACE(name);
        const bool nv = name[0] == 'N';
        GuardedFrame src(FC(name), 720, 486), dst(FC(name), 720, 972);
        // Fills by bytes through the frame's own plane layout, so one loop serves both three-plane
        // YV12 and two-plane NV12.
        for (int p = 0; p < src.Planes(); ++p)
            for (int y = 0; y < src.Rows(p); ++y)
                for (int x = 0; x < src.RowBytes(p); ++x) src.Row(p, y)[x] = uint8_t(rng());
        Options o;
        o.interlaced = true;
        ASSERT_EQ(Convert(dst, src, o), QLX_STATUS_OK);
        const Plane y0 = Scale(Read(src, 0, 720, 486, 1), 720, 972, 8, 10, true);
        EXPECT_EQ(Read(dst, 0, 720, 972, 1).v, y0.v);
        for (int c = 0; c < 2; ++c) {
            // NV12 keeps both chroma components in plane 1, so c selects the component; in YV12 it
            // selects the plane. Both give a 360x243 plane for the same model.
            const Plane in = nv ? Read(src, 1, 360, 243, 1, 2, c) : Read(src, 1 + c, 360, 243, 1);
            // The factors of 2 recover the 720x486 frame. The 243 rows split into 122 and 121,
            // both fields grow to 243 rows, and the shared ratio is 1:2.
            const Plane want = Scale(in, 360, 486, 8, 10, true, 2, 2);
            const Plane got = nv ? Read(dst, 1, 360, 486, 1, 2, c) : Read(dst, 1 + c, 360, 486, 1);
            EXPECT_EQ(got.v, want.v) << "chroma " << c;
        }
        EXPECT_TRUE(dst.GuardsIntact());
    }
}

TEST(ScaleTransform, SameInEveryTierAndSliceCount) {
    // The cases run from doubling to a 100:1 reduction of 6400 lines, over planar, interleaved and
    // packed formats. Small sizes such as 10 to 6 columns leave little room for full vectors.
    const struct {
        const char* from;
        const char* to;
        uint32_t w, h, tw, th;
        bool interlaced;
    } cases[] = {
        {"YV12", "YV12", 192, 192, 128, 128, false}, {"W010", "W010", 400, 400, 40, 40, false},
        {"YV12", "YV12", 32, 6400, 16, 64, false},   {"W016", "W016", 96, 96, 192, 192, false},
        {"NV12", "NV12", 96, 128, 96, 256, true},    {"YV24", "YV24", 10, 200, 6, 96, false},
        {"BGRA", "BGRA", 64, 96, 48, 64, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " " << c.w << "x" << c.h << " -> " << c.tw << "x" << c.th);
        TransformCase t;
        t.target_width = c.tw;
        t.target_height = c.th;
        if (c.interlaced)
            t.frames = [](qlx_frame_s* s, qlx_frame_s* d) {
                s->progressive = 0;
                d->progressive = 0;
            };
        ExpectSameForEveryTierAndSliceCount(FC(c.from), FC(c.to), c.w, c.h, nullptr, t);
    }
}
