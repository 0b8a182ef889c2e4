// Brightness, sharpness and overlay: the builders' numbers, the kernels
// against models written here (clamp(c + offset); c + ((9c - S) x g >> 8)
// on edge-extended rows; the overlay blend), every SSE kernel against its
// portable twin on random and extreme rows of many widths and offsets.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "stages/brightness.h"
#include "stages/overlay.h"
#include "stages/sharpness.h"
#include "tests/stages/overlay_nodes.h"

using namespace qlx;

namespace {

// SSE4.1 is detected at run time, so the SSE halves of the tests are left out on a processor
// without it while the portable kernels are still tested there.
bool have_sse41() { return __builtin_cpu_supports("sse4.1"); }

// A row of samples of `bytes` each, with room around it so that a kernel
// that touches anything outside [0, n) is seen.
struct Row {
    // Bytes of 0xA5 kept on each side of the samples. The buffer holds 32 bytes more than two
    // guards, which absorb `off`: for a shift of up to 32 the rear guard is still at least kGuard
    // bytes long.
    static constexpr int kGuard = 32;
    std::vector<uint8_t> mem;
    int bytes, n, off;
    // The buffer is sized from the parameters, not from the members: `mem` is declared first and
    // so initialised first, when `bytes` and `n` have no value yet. `off` shifts the first sample
    // away from the guard's end, which lets a test give a kernel any alignment.
    Row(int bytes_, int n_, int off_ = 0) : mem(size_t(n_ * bytes_ + 2 * kGuard + 32), 0xA5), bytes(bytes_), n(n_), off(off_) {}
    uint8_t* p() { return mem.data() + kGuard + off; }
    // Two-byte samples are put together low byte first from single bytes, so an odd `off` never
    // leads to a misaligned 16-bit access in the test itself.
    int get(int i) const {
        const uint8_t* q = mem.data() + kGuard + off + i * bytes;
        return bytes == 1 ? q[0] : q[0] | q[1] << 8;
    }
    // Writes the low 8 or 16 bits of v only; callers must pass values that fit the sample size.
    void set(int i, int v) {
        uint8_t* q = p() + i * bytes;
        q[0] = uint8_t(v);
        if (bytes == 2) q[1] = uint8_t(v >> 8);
    }
    // The `off` bytes in front of the samples count as guard too, and everything behind sample n -
    // 1 does. Both ranges were filled with 0xA5 by the constructor and set() never reaches them
    // for i in [0, n), so any other value there was written by a kernel.
    bool guards_intact() const {
        for (int i = 0; i < kGuard + off; ++i) {
            if (mem[size_t(i)] != 0xA5) return false;
        }
        for (size_t i = size_t(kGuard + off + n * bytes); i < mem.size(); ++i) {
            if (mem[i] != 0xA5) return false;
        }
        return true;
    }
};

// Each call picks one of three patterns for the whole row: uniform over 0 .. top, only 0 and top,
// or values within 2 of either end. The last two make clamping happen often; at top 1023 the third
// gives 0 .. 2 and 1021 .. 1023, where an error of one in a limit shows.
std::vector<int> random_samples(std::mt19937& rng, int n, int top) {
    std::vector<int> v(static_cast<size_t>(n));
    const int pattern = int(rng() % 3);
    for (int& x : v) {
        if (pattern == 0) {
            x = int(rng() % uint32_t(top + 1));
        } else if (pattern == 1) {
            x = (rng() & 1) ? top : 0;  // extremes
        } else {
            x = (rng() & 1) ? top - int(rng() % 3) : int(rng() % 3);
        }
    }
    return v;
}

// ---------------------------------------------------------------- brightness

struct BrightnessCase {
    // One setting with the offset both parameter sets must hold, and the limit expected in each.
    // The portable limit is the top code. The SIMD limit is 65535 - 1023 = 64512 at 10 bits and 0
    // at 8 and 16 bits, where the top code is also the largest value of the sample's type.
    int brightness, depth, offset, scalar_limit, simd_limit;
};

TEST(BrightnessParams, OffsetsAndLimits) {
    // The offset is top x brightness / 200 cut towards zero: 1023 x 50 / 200 = 255.75 gives 255,
    // and -50 gives -255, not -256. Settings beyond 100 act as 100, so 250 at 8 bits gives 127 and
    // -250 at 10 bits gives -511.
    const BrightnessCase cases[] = {
        {100, 8, 127, 255, 0},    {-100, 8, -127, 255, 0},     {1, 8, 1, 255, 0},
        {-1, 8, -1, 255, 0},      {50, 10, 255, 1023, 64512},  {-50, 10, -255, 1023, 64512},
        {100, 16, 32767, 65535, 0}, {250, 8, 127, 255, 0},     {-250, 10, -511, 1023, 64512},
    };
    for (const BrightnessCase& c : cases) {
        const qlx_brightness_req_t req = qlx_brightness_request(c.brightness, c.depth, 0);
        // The request fills two sets at once, `s` for the portable kernel and `v` for the SSE one.
        // They share the offset but not the limit, so they can't be exchanged.
        qlx_brightness_params_t s{}, v{};
        qlx_fill_brightness_params(&req, &s, &v);
        EXPECT_EQ(s.offset, c.offset) << c.brightness << " at " << c.depth;
        EXPECT_EQ(v.offset, c.offset);
        EXPECT_EQ(s.limit, c.scalar_limit);
        EXPECT_EQ(v.limit, c.simd_limit);
    }
}

// Runs one kernel on eight equal samples and returns the last. Eight is a whole number of SSE
// steps at both sample sizes (one step of 8 bytes, two of 4 words), so no portable remainder is
// needed here.
int run_brightness(int brightness, int depth, int sample, bool simd) {
    const qlx_brightness_req_t req = qlx_brightness_request(brightness, depth, 0);
    qlx_brightness_params_t s{}, v{};
    qlx_fill_brightness_params(&req, &s, &v);
    const int bytes = depth > 8 ? 2 : 1;
    Row in(bytes, 8), out(bytes, 8);
    for (int i = 0; i < 8; ++i) in.set(i, sample);
    uint8_t* d[1] = {out.p()};
    const uint8_t* sp[1] = {in.p()};
    if (simd) {
        (depth > 8 ? sse::qlx_brightness_16bit_sse : sse::qlx_brightness_8bit_sse)(d, sp, 8, &v);
    } else {
        (depth > 8 ? qlx_brightness_16bit_c : qlx_brightness_8bit_c)(d, sp, 8, &s);
    }
    return out.get(7);
}

// Values worked out by hand, with clamping at both ends: 900 + 255 = 1155 stops at 1023, 100 - 127
// stops at 0, while 1023 - 255 = 768 and 40000 - 32767 = 7233 pass through unclamped.
TEST(BrightnessKernels, KnownValuesInEveryTier) {
    struct K { int brightness, depth, in, out; };
    const K cases[] = {{100, 8, 128, 255}, {100, 8, 200, 255}, {100, 8, 0, 127}, {-100, 8, 100, 0},
                       {-100, 8, 255, 128}, {50, 10, 900, 1023}, {-50, 10, 100, 0}, {-50, 10, 1023, 768},
                       {100, 16, 65535, 65535}, {100, 16, 40000, 65535}, {-100, 16, 40000, 7233}};
    for (const K& c : cases) {
        EXPECT_EQ(run_brightness(c.brightness, c.depth, c.in, false), c.out) << c.in;
        if (have_sse41()) {
            EXPECT_EQ(run_brightness(c.brightness, c.depth, c.in, true), c.out) << c.in;
        }
    }
}

TEST(BrightnessKernels, SseEqualsModelOnRandomRows) {
    if (!have_sse41()) GTEST_SKIP();
    // A fixed seed repeats the same rows in every run, so a failure can be reproduced from its
    // message.
    std::mt19937 rng(7);
    for (int depth : {8, 10, 12, 16}) {
        // `step` is the number of samples the SSE kernel is given at a time, 8 of one byte or 4 of
        // two. The SSE kernel is only ever called here with a multiple of it.
        const int top = (1 << depth) - 1, bytes = depth > 8 ? 2 : 1, step = depth > 8 ? 4 : 8;
        for (int brightness : {-100, -37, 0, 1, 64, 100}) {
            const qlx_brightness_req_t req = qlx_brightness_request(brightness, depth, 0);
            qlx_brightness_params_t s{}, v{};
            qlx_fill_brightness_params(&req, &s, &v);
            // Widths 1 .. 45 cover rows shorter than one step, where the SSE call gets width 0, as
            // well as every possible remainder after one or more steps.
            for (int n = 1; n <= 45; ++n) {
                const std::vector<int> x = random_samples(rng, n, top);
                // Input and both outputs get independent shifts of 0 .. 15 bytes, so a kernel that
                // counts on 16-byte alignment, or on source and destination being aligned alike,
                // is caught.
                Row in(bytes, n, int(rng() % 16)), a(bytes, n, int(rng() % 16)), b(bytes, n, int(rng() % 16));
                for (int i = 0; i < n; ++i) in.set(i, x[size_t(i)]);
                uint8_t* da[1] = {a.p()};
                uint8_t* db[1] = {b.p()};
                const uint8_t* sp[1] = {in.p()};
                // The row driver's split: SIMD on whole steps, portable on the rest.
                const int whole = n - n % step;
                (depth > 8 ? qlx_brightness_16bit_c : qlx_brightness_8bit_c)(da, sp, n, &s);
                (depth > 8 ? sse::qlx_brightness_16bit_sse : sse::qlx_brightness_8bit_sse)(db, sp, whole, &v);
                // The remainder starts `whole` samples in, scaled to bytes because the pointers
                // are byte pointers. For 13 samples at 8 bits the SSE kernel does 8 and the
                // portable one the last 5, with parameters `s`.
                uint8_t* dt[1] = {b.p() + whole * bytes};
                const uint8_t* st[1] = {in.p() + whole * bytes};
                (depth > 8 ? qlx_brightness_16bit_c : qlx_brightness_8bit_c)(dt, st, n - whole, &s);
                for (int i = 0; i < n; ++i) {
                    // The model takes its offset from the filled parameters, so this test is about
                    // the kernels alone; the offsets themselves are checked in OffsetsAndLimits.
                    int want = x[size_t(i)] + s.offset;
                    want = want < 0 ? 0 : (want > top ? top : want);
                    ASSERT_EQ(a.get(i), want) << depth << " " << brightness << " n " << n << " i " << i;
                    ASSERT_EQ(b.get(i), want) << depth << " " << brightness << " n " << n << " i " << i;
                }
                ASSERT_TRUE(a.guards_intact() && b.guards_intact());
            }
        }
    }
}

// ---------------------------------------------------------------- sharpness

TEST(SharpenParams, Gains) {
    // A positive setting is tripled, then the gain is 0.32 x s + 0.5 cut towards zero: 100 gives
    // 96.5, so 96, and -100 gives -31.5, so -31. For -1 .. -4 the sum lies between -1 and 1 (-4
    // gives -0.78), so the gain is 0 and the filter does nothing; -5 gives -1.1, so -1. Settings
    // beyond 100 in size act as 100.
    const int settings[] = {100, 50, 25, 1, -1, -2, -3, -4, -5, -50, -100, 250, -250};
    const int gains[] = {96, 48, 24, 1, 0, 0, 0, 0, -1, -15, -31, 96, -31};
    for (size_t i = 0; i < std::size(settings); ++i) {
        const qlx_sharpen_req_t req = qlx_sharpen_request(settings[i], 8, 0);
        qlx_sharpen_params_t p{};
        qlx_sharpen_simd_t b{};
        qlx_fill_sharpen_params(&req, &p, &b);
        EXPECT_EQ(p.gain, gains[i]) << settings[i];
        EXPECT_EQ(p.shift, 8);
        EXPECT_EQ(p.max, 255);
        // One element of each SIMD array is checked. The SIMD set also holds a pointer to the
        // portable set, so `p` has to live as long as `b` is in use.
        EXPECT_EQ(b.gain[3], gains[i]);
        EXPECT_EQ(b.bias[7], int16_t(-256));
        EXPECT_EQ(b.params, &p);
    }
}

// The filter on a window of three rows, edges extended, written here.
std::vector<int> sharpen_model(const std::vector<std::vector<int>>& rows, int g, int top) {
    const int n = int(rows[1].size());
    std::vector<int> out(static_cast<size_t>(n));
    // Columns left of 0 read column 0 and columns past the end read n - 1. In a row of one sample
    // all three columns of the window are that sample.
    auto at = [&](int r, int k) { return rows[size_t(r)][size_t(k < 0 ? 0 : (k >= n ? n - 1 : k))]; };
    for (int k = 0; k < n; ++k) {
        long long s = 0;
        for (int r = 0; r < 3; ++r) {
            for (int i = -1; i <= 1; ++i) s += at(r, k + i);
        }
        // S includes the centre, so 9c - S is the sum of the eight differences between the centre
        // and its neighbours; it is 0 wherever the window is flat.
        const long long c = at(1, k), d = 9 * c - s;
        // The shift rounds down, also for negative products: -24800 >> 8 is -97, where a division
        // by 256 would give -96. The kernels have to round the same way to match.
        long long y = c + ((d * g) >> 8);
        out[size_t(k)] = int(y < 0 ? 0 : (y > top ? top : y));
    }
    return out;
}

// The results of one run in each tier. `sse` stays empty when the processor lacks SSE4.1, so
// callers test empty() before they compare or index it.
struct SharpenRun {
    std::vector<int> portable, sse;
};

// Filters the middle of three rows with both tiers from the same input. Unlike brightness, the SSE
// kernel gets the full width n with no portable remainder, so it has to handle the first and last
// samples and any tail itself.
SharpenRun run_sharpen(const std::vector<std::vector<int>>& rows, int sharpness, int depth, std::mt19937& rng) {
    const int n = int(rows[1].size()), bytes = depth > 8 ? 2 : 1;
    const qlx_sharpen_req_t req = qlx_sharpen_request(sharpness, depth, 0);
    qlx_sharpen_params_t p{};
    qlx_sharpen_simd_t b{};
    qlx_fill_sharpen_params(&req, &p, &b);
    std::vector<Row> in;
    // The kernels are handed four row pointers. The fourth row repeats the third one's samples in
    // a buffer of its own, with its own shift and guards.
    for (int r = 0; r < 4; ++r) {
        in.emplace_back(bytes, n, int(rng() % 16));
        for (int i = 0; i < n; ++i) in.back().set(i, rows[size_t(r < 3 ? r : 2)][size_t(i)]);
    }
    // The pointers are taken only after all four rows are in the vector, since emplace_back may
    // move the Row objects as it grows.
    const uint8_t* sp[4] = {in[0].p(), in[1].p(), in[2].p(), in[3].p()};
    SharpenRun res;
    for (int tier = 0; tier < 2; ++tier) {
        if (tier == 1 && !have_sse41()) break;
        Row out(bytes, n, int(rng() % 16));
        uint8_t* d[1] = {out.p()};
        if (tier == 0) {
            (depth > 8 ? qlx_sharpen_16bit_c : qlx_sharpen_8bit_c)(d, sp, n, &p);
        } else {
            (depth > 8 ? sse::qlx_sharpen_16bit_sse : sse::qlx_sharpen_8bit_sse)(d, sp, n, &b);
        }
        // EXPECT and not ASSERT: the function returns a value, and a fatal gtest assertion can
        // only be used in a function returning void.
        EXPECT_TRUE(out.guards_intact()) << "n " << n;
        for (Row& r : in) EXPECT_TRUE(r.guards_intact());
        std::vector<int>& v = tier == 0 ? res.portable : res.sse;
        for (int i = 0; i < n; ++i) v.push_back(out.get(i));
    }
    return res;
}

TEST(SharpenKernels, DotAmongNeighbours) {
    std::mt19937 rng(1);
    // 200 among 100: d = 800; +100 gives 200 + 300 clamped to 255, -100
    // gives 200 + floor(800 x -31 / 256) = 103; 100 among 200 at +100 gives 0.
    struct K { int centre, around, sharpness, want; };
    // In the third case S = 100 + 8 x 200 = 1700 and d = 900 - 1700 = -800, so the result is 100 -
    // 300, clamped to 0. In the last the setting -3 has gain 0 and the dot keeps its 200.
    const K cases[] = {{200, 100, 100, 255}, {200, 100, -100, 103}, {100, 200, 100, 0}, {200, 100, -3, 200}};
    for (const K& c : cases) {
        std::vector<std::vector<int>> rows(3, std::vector<int>(9, c.around));
        // Column 4 of nine is far enough from both ends that no edge extension enters the window.
        rows[1][4] = c.centre;
        const SharpenRun r = run_sharpen(rows, c.sharpness, 8, rng);
        EXPECT_EQ(r.portable[4], c.want);
        if (!r.sse.empty()) {
            EXPECT_EQ(r.sse[4], c.want);
        }
    }
}

// On equal samples S = 9c, so d is 0 and the gain doesn't matter. The values include both ends of
// the code range, where a wrong intermediate in a kernel would be most likely to wrap or clamp.
TEST(SharpenKernels, FlatRowsStayFlat) {
    std::mt19937 rng(2);
    for (int depth : {8, 10, 16}) {
        for (int sharpness : {100, 13, -4, -100}) {
            for (int v : {0, 1, (1 << depth) - 1, 1 << (depth - 1)}) {
                const std::vector<std::vector<int>> rows(3, std::vector<int>(23, v));
                const SharpenRun r = run_sharpen(rows, sharpness, depth, rng);
                for (int x : r.portable) ASSERT_EQ(x, v);
                for (int x : r.sse) ASSERT_EQ(x, v);
            }
        }
    }
}

TEST(SharpenKernels, EveryTierEqualsModelAtEveryWidth) {
    std::mt19937 rng(3);
    // Depth 7 takes the 8-bit kernels' clamped path; 34 .. 50 samples end
    // the SSE middle on its single blocks and on an overlapped last block.
    for (int depth : {7, 8, 10, 16}) {
        const int top = (1 << depth) - 1;
        for (int sharpness : {100, 37, -5, -100}) {
            // These parameters serve only to give the model its gain; run_sharpen fills its own
            // from the same setting.
            const qlx_sharpen_req_t req = qlx_sharpen_request(sharpness, depth, 0);
            qlx_sharpen_params_t p{};
            qlx_sharpen_simd_t b{};
            qlx_fill_sharpen_params(&req, &p, &b);
            for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 34, 47, 50, 64,
                          333}) {
                std::vector<std::vector<int>> rows;
                // Each row draws its own pattern, so a row of extremes can lie next to a smooth or
                // random one and the differences reach their largest size.
                for (int r = 0; r < 3; ++r) rows.push_back(random_samples(rng, n, top));
                const std::vector<int> want = sharpen_model(rows, p.gain, top);
                const SharpenRun got = run_sharpen(rows, sharpness, depth, rng);
                ASSERT_EQ(got.portable, want) << depth << " " << sharpness << " n " << n;
                if (!got.sse.empty()) {
                    ASSERT_EQ(got.sse, want) << depth << " " << sharpness << " n " << n;
                }
            }
        }
    }
}

// ---------------------------------------------------------------- overlay

struct OverlayPlane {
    int depth = 8, hf = 1, vf = 1;
    bool luma = true, alpha = false;
};

// One plane row r of n samples, every sample `background`, through the
// overlay kernel.
std::vector<int> overlay_row(const OverlayPlane& pl, const qlx_overlay_config_s* list, int r, int n,
                             int background) {
    const int bytes = pl.depth > 8 ? 2 : 1;
    Row in(bytes, n), out(bytes, n);
    for (int i = 0; i < n; ++i) in.set(i, background);
    qlx_overlay_params_t p{};
    p.overlays = list;
    p.depth = uint8_t(pl.depth);
    p.is_luma = pl.luma;
    p.is_alpha = pl.alpha;
    p.row = r;
    p.h_factor = uint8_t(pl.hf);
    p.v_factor = uint8_t(pl.vf);
    uint8_t* d[1] = {out.p()};
    const uint8_t* s[1] = {in.p()};
    (pl.depth > 8 ? qlx_overlay_16bit_c : qlx_overlay_8bit_c)(d, s, n, &p);
    EXPECT_TRUE(out.guards_intact());
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(out.get(i));
    return v;
}

using qlx_overlay_test::node;

TEST(OverlayKernels, BlendValues) {
    struct K { int type, depth, value, background, want; bool alpha; };
    // Logo 128 over 100: 128^3 / 65025 = 32 plus 127 x 100 / 255 = 49 gives 81. At 10 bits the
    // picture's part is shifted up by 2, so 255 gives 1020, and an OSD 200 gives 800. On alpha the
    // larger of picture and background wins for both types: 60 under 90 stays 90, 200 over 90
    // gives 200.
    const K cases[] = {
        {OVERLAY_LOGO, 8, 128, 100, 81, false}, {OVERLAY_LOGO, 8, 255, 37, 255, false},
        {OVERLAY_LOGO, 8, 0, 77, 77, false},    {OVERLAY_LOGO, 10, 255, 0, 1020, false},
        {OVERLAY_OSD, 8, 200, 13, 200, false},  {OVERLAY_OSD, 10, 200, 13, 800, false},
        {OVERLAY_OSD, 8, 60, 90, 90, true},     {OVERLAY_LOGO, 8, 200, 90, 200, true},
    };
    for (const K& c : cases) {
        const uint8_t pic[4] = {uint8_t(c.value), uint8_t(c.value), uint8_t(c.value), uint8_t(c.value)};
        // The picture lies at x 3, y 1 and is 2 x 2, so it covers columns 3 and 4 of rows 1 and 2.
        // Row 2 is its last row, and rows 0 and 3 are the nearest ones outside.
        const qlx_overlay_config_s o = node(c.type, pic, 3, 1, 2, 2);
        OverlayPlane pl;
        pl.depth = c.depth;
        pl.alpha = c.alpha;
        pl.luma = !c.alpha;
        const std::vector<int> row = overlay_row(pl, &o, 2, 8, c.background);
        EXPECT_EQ(row[3], c.want) << c.value << " over " << c.background;
        EXPECT_EQ(row[4], c.want);
        EXPECT_EQ(row[2], c.background);  // outside the overlay's columns
        EXPECT_EQ(row[5], c.background);
        EXPECT_EQ(overlay_row(pl, &o, 0, 8, c.background)[3], c.background);  // above it
        EXPECT_EQ(overlay_row(pl, &o, 3, 8, c.background)[3], c.background);  // below it
    }
}

TEST(OverlayKernels, EightBitLogoBlendOfEveryPair) {
    // Picture values 0 .. 255 across one row over every background, on a
    // full-width luma plane and on a half-width one (every other column).
    for (int hf : {1, 2}) {
        std::vector<uint8_t> pic(size_t(256 * hf));
        // With hf 2 the odd columns stay 0, which means "leave the background". A kernel that read
        // column l instead of 2l would therefore give wrong samples.
        for (int i = 0; i < 256; ++i) pic[size_t(i * hf)] = uint8_t(i);
        const qlx_overlay_config_s o = node(OVERLAY_LOGO, pic.data(), 0, 0, 256 * hf, 1);
        OverlayPlane pl;
        pl.hf = hf;
        for (int b = 0; b < 256; ++b) {
            const std::vector<int> row = overlay_row(pl, &o, 0, 256, b);
            for (int l = 0; l < 256; ++l) {
                // The two quotients are cut separately: 128 over 100 gives 32 + 49 = 81, while a
                // single division of the summed terms would give 82.
                const int want = l ? (l * l * l) / 65025 + ((255 - l) * b) / 255 : b;
                ASSERT_EQ(row[size_t(l)], want) << l << " over " << b << " hf " << hf;
            }
        }
    }
}

TEST(OverlayKernels, ChromaUnderA420Overlay) {
    // x 10, y 6, 8 x 4: chroma rows 3 and 4, columns 5 .. 8; chroma row 4,
    // column 5 + i follows overlay sample 16 + 2i (row 2, column 2i).
    uint8_t pic[32] = {};
    pic[16 + 2 * 1] = 9;  // i = 1
    pic[16 + 2 * 3] = 1;  // i = 3
    pic[17] = 200;        // an odd column, never the top-left of a block
    const qlx_overlay_config_s o = node(OVERLAY_LOGO, pic, 10, 6, 8, 4);
    for (int depth : {8, 10}) {
        OverlayPlane pl;
        pl.depth = depth;
        pl.luma = false;
        pl.hf = pl.vf = 2;
        const int mid = 1 << (depth - 1);
        std::vector<int> want(12, 33);
        // Under a picture sample that isn't 0, chroma turns neutral (128 at 8 bits, 512 at 10)
        // whatever that sample's value is, so 9 and 1 act alike. Columns 5 and 7 see a 0 at the
        // top-left of their block and keep 33, even though the block of column 5 holds the 200.
        want[6] = want[8] = mid;
        EXPECT_EQ(overlay_row(pl, &o, 4, 12, 33), want) << depth;
        EXPECT_EQ(overlay_row(pl, &o, 5, 12, 33), std::vector<int>(12, 33));
    }
}

// Each overlay blends over the result of the one before, so order matters. 128 over 100 gives 81,
// then 200 over 81 gives 123 + 17 = 140; the other way round 200 over 100 gives 144, then 128 over
// 144 gives 32 + 71 = 103.
TEST(OverlayKernels, LaterOverlaysPaintOverEarlierOnes) {
    const uint8_t a[1] = {128}, b[1] = {200};
    qlx_overlay_config_s first = node(OVERLAY_LOGO, a, 0, 0, 1, 1), second = node(OVERLAY_LOGO, b, 0, 0, 1, 1);
    first.next = &second;
    EXPECT_EQ(overlay_row({}, &first, 0, 1, 100)[0], 140);
    qlx_overlay_config_s first2 = node(OVERLAY_LOGO, b, 0, 0, 1, 1), second2 = node(OVERLAY_LOGO, a, 0, 0, 1, 1);
    first2.next = &second2;
    EXPECT_EQ(overlay_row({}, &first2, 0, 1, 100)[0], 103);
}

TEST(OverlayKernels, HalfWidthLumaTakesEveryOtherPictureColumn) {
    // A luma plane of half width (2:1:1): sample left + i shows column 2i of
    // its picture row, as chroma planes do.
    uint8_t pic[2 * 8];
    for (int i = 0; i < 16; ++i) pic[i] = uint8_t(10 + i);
    // With hf 2 the picture at x 4, 8 wide, covers plane columns 2 .. 5. Row 1 starts at picture
    // sample 8, so the expected values are 18, 20, 22 and 24; columns 1 and 6 are the first ones
    // outside.
    const qlx_overlay_config_s o = node(OVERLAY_OSD, pic, 4, 0, 8, 2);
    OverlayPlane pl;
    pl.hf = 2;
    const std::vector<int> row = overlay_row(pl, &o, 1, 10, 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(row[size_t(2 + i)], 10 + 8 + 2 * i) << i;
    EXPECT_EQ(row[1], 0);
    EXPECT_EQ(row[6], 0);
}

}  // namespace
