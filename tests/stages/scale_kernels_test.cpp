// The portable scaling kernels against a model of the filter (a 64-bit
// 8-tap sum over the edge-extended row or window, shift and clamp): every
// ratio family, rows of 1 to 64 outputs and full rows, extreme samples,
// sources and edge buffers that end or start at an inaccessible page; the
// known values of a lone sample on a flat field, and the 4:1 sums that
// leave the 16-bit and 32-bit ranges.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "stages/hscale.h"
#include "kernels/sample_io.h"
#include "stages/vscale.h"
#include "tests/stages/scale_tables.h"

using namespace qlx;
using namespace qlx_scale_test;

namespace {

// Memory whose first and last pages are inaccessible: a block of `bytes`
// placed against either fence faults on any access past its ends.
class Fenced {
public:
    explicit Fenced(size_t bytes) {
        page_ = size_t(sysconf(_SC_PAGESIZE));
        // Rounds the request up to whole pages and adds one fence page on each side: with
        // 4096-byte pages, 5000 bytes become 8192 usable and 16384 mapped.
        size_ = (bytes + page_ - 1) / page_ * page_ + 2 * page_;
        base_ = static_cast<uint8_t*>(mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base_, page_, PROT_NONE);
        mprotect(base_ + size_ - page_, page_, PROT_NONE);
    }
    ~Fenced() { munmap(base_, size_); }
    // The object owns its mapping; a copy would unmap the same range a second time.
    Fenced(const Fenced&) = delete;
    Fenced& operator=(const Fenced&) = delete;
    // Catches reads and writes before the block. An overrun shows only once it leaves the usable
    // pages, so at_end() is needed for the other side.
    uint8_t* at_start() { return base_ + page_; }
    // The block's last byte touches the fence, so running over by a single byte faults. `bytes`
    // must not exceed the size given to the constructor, or the block would begin in the lower
    // fence.
    uint8_t* at_end(size_t bytes) { return base_ + size_ - page_ - bytes; }

private:
    size_t page_ = 0, size_ = 0;
    uint8_t* base_ = nullptr;
};

struct Ratio {
    const char* name;
    int32_t in, out;  // a full row
};
const Ratio kRatios[] = {{"up2", 960, 1920},    {"down3to2", 1920, 1280}, {"down2", 1920, 960},
                         {"down4", 1920, 480},  {"down8to3", 1920, 720},  {"down100", 1900, 19},
                         {"up1919to1920", 1919, 1920}};

struct Depth {
    int32_t depth, min, max;
    qlx_kernel_arrays_t* kernel;
    const char* name;
};
// Depth and kernel are chosen separately: 12-bit samples go through the 16-bit kernel and 16-bit
// samples through both two-byte kernels. The clipped entries have limits narrower than the depth,
// so the clamp must come from min and max, not from the sample width.
const Depth kDepths[] = {{8, 0, 255, qlx_hscale_8bit_c, "8bit"},
                         {8, 16, 235, qlx_hscale_8bit_c, "8bit_clipped"},
                         {10, 64, 940, qlx_hscale_15bit_c, "10bit_clipped"},
                         {12, 0, 4095, qlx_hscale_16bit_c, "12bit_on_16bit"},
                         {16, 0, 65535, qlx_hscale_16bit_c, "16bit"},
                         {16, 0, 65535, qlx_hscale_15bit_c, "16bit_on_15bit"}};

// Adds half a unit before the shift, so shift must be at least 1. With a shift of 7, a sum of
// 33150 gives 259 and is clamped to 255, while -100 gives -1 and is clamped to 0 when lo is 0. The
// 64-bit sum keeps the model exact where narrower lanes would wrap.
int64_t clamp_sum(int64_t sum, int32_t shift, int32_t lo, int32_t hi) {
    return std::clamp<int64_t>((sum + (int64_t(1) << (shift - 1))) >> shift, lo, hi);
}

// Output j = q*P + p of a row of `span` samples from the design's tables.
std::vector<int64_t> hmodel(const Scaler& s, const std::vector<int64_t>& x, int32_t count) {
    const int64_t span = int64_t(x.size());
    std::vector<int64_t> y;
    for (int64_t j = 0; j < count; ++j) {
        const int64_t q = j / s.P(), p = j % s.P();
        int64_t sum = 0;
        for (int64_t t = 0; t < 8; ++t) {
            // Clamping the index repeats the first or last sample beyond the row. In the 4:1 case
            // phase 0 starts at -1, so output 0 reads sample 0 for both of its first two taps.
            const int64_t at = std::clamp<int64_t>(q * s.I() + s.starts[size_t(p)] + t, 0, span - 1);
            sum += int64_t(s.coefficients[size_t(8 * p + t)]) * x[size_t(at)];
        }
        y.push_back(clamp_sum(sum, s.shift, s.ctx.min, s.ctx.max));
    }
    return y;
}

// Pattern 5, the flat one, has its own check in HorizontalFollowsTheModel, so a new pattern must
// not take its number. Any number without a case of its own also yields the flat code.
constexpr int kPatterns = 6;
int64_t pattern_sample(int pattern, size_t i, int32_t top, std::mt19937& rng) {
    switch (pattern) {
    case 0: return int64_t(rng() % uint32_t(top + 1));
    case 1: return 0;
    case 2: return top;
    case 3: return (rng() & 1) ? top : 0;
    case 4: return (i & 1) ? top : 0;
    default: return top / 3;  // a flat middle code
    }
}

// One row through a horizontal kernel: source against the fence at either
// end, the edge buffer against the end fence, guards around the output.
std::vector<int64_t> run_hscale(Scaler& s, const Depth& d, const std::vector<int64_t>& x, int32_t count,
                                bool source_at_end, Fenced& src_mem, Fenced& edge_mem) {
    const size_t bps = d.depth <= 8 ? 1 : 2;
    const size_t in_bytes = x.size() * bps, out_bytes = size_t(count) * bps;
    uint8_t* src = source_at_end ? src_mem.at_end(in_bytes) : src_mem.at_start();
    for (size_t i = 0; i < x.size(); ++i) {
        if (bps == 1) src[i] = uint8_t(x[i]);
        else store_sample<uint16_t>(src, int32_t(i), uint16_t(x[i]));
    }
    // Swaps the scaler's own edge buffer for fenced memory of the same size. The pointer is left
    // in place on return, so edge_mem must outlive any later use of this context.
    s.ctx.edge = edge_mem.at_end(s.edge.size());
    // 64 guard bytes on each side of the row hold 0xA5. The output is guarded rather than fenced,
    // so a stray write is reported as a failed expectation instead of a fault.
    std::vector<uint8_t> out(out_bytes + 128, 0xA5);
    uint8_t* dst[8] = {out.data() + 64};
    const uint8_t* srcs[8] = {src};
    s.ctx.phase = 5;  // whatever a previous row left
    // The length passed is the number of outputs, not of source samples; the kernel has to work
    // out from the context how far it may read.
    d.kernel(dst, srcs, count, &s.ctx);
    for (size_t i = 0; i < 64; ++i) {
        EXPECT_EQ(out[i], 0xA5) << "written before the row";
        EXPECT_EQ(out[64 + out_bytes + i], 0xA5) << "written past the row";
    }
    std::vector<int64_t> y(static_cast<size_t>(count));
    for (int32_t j = 0; j < count; ++j)
        y[size_t(j)] = bps == 1 ? dst[0][j] : load_sample<uint16_t>(dst[0], j);
    return y;
}

}  // namespace

TEST(ScaleKernels, HorizontalFollowsTheModel) {
    for (const Ratio& r : kRatios) {
        for (const Depth& d : kDepths) {
            auto s = make_scaler(scale_request(r.in, r.out, d.depth, d.min, d.max));
            ASSERT_TRUE(s);
            const int32_t top = (1 << d.depth) - 1;
            // Must hold the longest source of either kind: the full row, or the span of 64
            // outputs. For down100 the latter is larger, 6400 samples against 1900.
            Fenced src_mem(size_t(r.in) * 2 + size_t(64) * size_t(s->I()) * 2 / size_t(s->P()) + 64);
            Fenced edge_mem(s->edge.size());
            // A fixed seed per ratio and depth makes a failure repeat with the same samples.
            std::mt19937 rng(uint32_t(r.in * 31 + r.out + d.depth));
            std::vector<int32_t> counts;
            // On short rows both ends fall within one 8-tap window, so left and right edge
            // handling overlap; each length up to 64 is tried because that overlap changes with
            // the count.
            for (int32_t n = 1; n <= 64; ++n) counts.push_back(n);
            counts.push_back(r.out);
            for (int32_t count : counts) {
                // Source samples for `count` outputs, rounded down. One output of the 1:2
                // enlargement gives 0 and is skipped, as there would be no sample to repeat at the
                // edges.
                const int64_t span = int64_t(count) * s->I() / s->P();
                if (span < 1) continue;
                for (int pattern = 0; pattern < kPatterns; ++pattern) {
                    std::vector<int64_t> x(static_cast<size_t>(span));
                    for (size_t i = 0; i < x.size(); ++i) x[i] = pattern_sample(pattern, i, top, rng);
                    const std::vector<int64_t> want = hmodel(*s, x, count);
                    // The two placements catch different faults: a read past the last sample hits
                    // the upper fence, a read before the first hits the lower one. Edge samples
                    // must therefore come from the edge buffer, not from beyond the row.
                    for (bool at_end : {true, false}) {
                        const std::vector<int64_t> got = run_hscale(*s, d, x, count, at_end, src_mem, edge_mem);
                        ASSERT_EQ(got, want) << r.name << " " << d.name << " outputs " << count << " pattern "
                                             << pattern << (at_end ? " source at the end fence" : "");
                        if (pattern == 5) {
                            // The taps of a phase add up to 1 << shift, so a flat row must come
                            // back unchanged apart from the limits: 85 at 8 bits, also when
                            // clipped to 16..235. This check does not depend on hmodel().
                            const int64_t flat = std::clamp<int64_t>(top / 3, s->ctx.min, s->ctx.max);
                            ASSERT_EQ(got, std::vector<int64_t>(size_t(count), flat)) << r.name << " " << d.name;
                        }
                    }
                }
            }
        }
    }
}

TEST(ScaleKernels, VerticalFollowsTheModel) {
    const struct {
        int32_t depth, min, max;
        qlx_kernel_arrays_t* kernel;
    } depths[] = {{8, 0, 255, qlx_vscale_8bit_c},
                  {8, 16, 235, qlx_vscale_8bit_c},
                  {10, 64, 940, qlx_vscale_16bit_c},
                  {16, 0, 65535, qlx_vscale_16bit_c}};
    for (const Ratio& r : kRatios) {
        for (const auto& d : depths) {
            auto s = make_scaler(scale_request(r.in, r.out, d.depth, d.min, d.max));
            const int32_t top = (1 << d.depth) - 1;
            const size_t bps = d.depth <= 8 ? 1 : 2;
            std::mt19937 rng(uint32_t(r.in + 7 * r.out + d.depth));
            // Five phases at most keep the run short, since a ratio such as 1919:1920 has as many
            // phases as outputs.
            for (int32_t p = 0; p < std::min(s->P(), 5); ++p) {
                const qlx_vscale_params_t& rec = s->vparams[size_t(p)];
                // Widths on and around powers of two exercise full blocks as well as leftovers of
                // one or more columns.
                for (int32_t n : {1, 2, 3, 7, 8, 15, 16, 17, 31, 33, 63, 64, 1920}) {
                    for (int pattern = 0; pattern < kPatterns; ++pattern) {
                        std::vector<std::vector<uint8_t>> rows(8, std::vector<uint8_t>(size_t(n) * bps));
                        std::vector<std::vector<int64_t>> v(8, std::vector<int64_t>(size_t(n)));
                        const uint8_t* win[8];
                        for (int t = 0; t < 8; ++t) {
                            for (int32_t x = 0; x < n; ++x) {
                                // Adding t staggers the alternating pattern from row to row. With
                                // x alone, all eight samples of a column would be equal and
                                // swapped taps would go unnoticed.
                                v[size_t(t)][size_t(x)] = pattern_sample(pattern, size_t(x + t), top, rng);
                                if (bps == 1) rows[size_t(t)][size_t(x)] = uint8_t(v[size_t(t)][size_t(x)]);
                                else store_sample<uint16_t>(rows[size_t(t)].data(), x, uint16_t(v[size_t(t)][size_t(x)]));
                            }
                            win[t] = rows[size_t(t)].data();
                        }
                        std::vector<uint8_t> out(size_t(n) * bps + 128, 0xA5);
                        uint8_t* dst[8] = {out.data() + 64};
                        // One record holds the taps and limits of a single phase, and n counts
                        // columns. The caller picks the eight rows, so no edge handling takes
                        // place here.
                        d.kernel(dst, win, n, &rec);
                        for (int32_t x = 0; x < n; ++x) {
                            int64_t sum = 0;
                            for (int t = 0; t < 8; ++t) sum += int64_t(rec.coefficients[t]) * v[size_t(t)][size_t(x)];
                            const int64_t want = clamp_sum(sum, s->shift, rec.min, rec.max);
                            const int64_t got = bps == 1 ? dst[0][x] : load_sample<uint16_t>(dst[0], x);
                            ASSERT_EQ(got, want) << r.name << " " << d.depth << "-bit phase " << p << " width " << n
                                                 << " pattern " << pattern << " column " << x;
                        }
                        for (size_t i = 0; i < 64; ++i) {
                            ASSERT_EQ(out[i], 0xA5);
                            ASSERT_EQ(out[64 + size_t(n) * bps + i], 0xA5);
                        }
                    }
                }
            }
        }
    }
}

// A lone 192 on a field of 64: every tap shows, in rows and in columns.
TEST(ScaleKernels, LoneSampleOnAFlatField) {
    // `at` is the input position of the lone sample and `first` the output position of around[0].
    // The sample stands 128 above the field, so an output differs from 64 by 128 times the weight
    // of the tap that meets it: 176 means a weight of 0.875, and 48 a negative one of -0.125.
    const struct {
        int32_t in, out, at, first;
        std::vector<int64_t> around;
    } cases[] = {{960, 1920, 480, 956, {68, 56, 48, 100, 176, 176, 100, 48, 56, 68}},
                 {1920, 960, 960, 478, {60, 82, 118, 56}}};
    for (const auto& c : cases) {
        auto s = make_scaler(scale_request(c.in, c.out, 8));
        // Outputs whose window misses the lone sample must stay at 64, so the whole row is
        // compared, not just the neighbourhood.
        std::vector<int64_t> want(size_t(c.out), 64);
        std::copy(c.around.begin(), c.around.end(), want.begin() + c.first);

        std::vector<uint8_t> x(size_t(c.in), 64), y(size_t(c.out));
        x[size_t(c.at)] = 192;
        uint8_t* dst[8] = {y.data()};
        const uint8_t* src[8] = {x.data()};
        qlx_hscale_8bit_c(dst, src, c.out, &s->ctx);
        EXPECT_EQ(std::vector<int64_t>(y.begin(), y.end()), want) << c.in << " -> " << c.out << " in a row";

        // Output row j = q*P + p has its taps on input rows q*I + start_p + t.
        const uint8_t flat[1] = {64}, lone[1] = {192};
        for (int32_t j = 0; j < c.out; ++j) {
            const int32_t q = j / s->P(), p = j % s->P();
            const uint8_t* win[8];
            for (int t = 0; t < 8; ++t) {
                // Same index rule as in hmodel(), applied to rows. One-sample rows are enough
                // because the kernel is called with a width of 1.
                const int32_t row = std::clamp(q * s->I() + s->starts[size_t(p)] + t, 0, c.in - 1);
                win[t] = row == c.at ? lone : flat;
            }
            uint8_t out[1] = {0};
            uint8_t* d[8] = {out};
            qlx_vscale_8bit_c(d, win, 1, &s->vparams[size_t(p)]);
            // Compared with the same list as the row result, so both directions have to agree on
            // taps, phases and rounding.
            ASSERT_EQ(out[0], want[size_t(j)]) << c.in << " -> " << c.out << " row " << j;
        }
    }
}

// 4:1 reduction: (13, 22, 28, 28, 22, 13, 4, -2) >> 7 at 8 bits and
// (3272, 5714, 7265, 7265, 5714, 3272, 901, -635) >> 15 at 16 bits.  The
// maximum under the seven positive taps and 0 under the negative one sums
// past the signed 16-bit range (8 bits) and past the signed 32-bit range
// (16 bits: 2,189,065,605); the exact filter value is the maximum.
TEST(ScaleKernels, FourToOneSumsBeyondTheirLanes) {
    for (int32_t depth : {8, 16}) {
        auto s = make_scaler(scale_request(1920, 480, depth));
        const int32_t top = (1 << depth) - 1;
        int64_t positive = 0;
        for (int t = 0; t < 7; ++t) positive += s->coefficients[size_t(t)];
        // Confirms that the trap is real: 130 * 255 = 33150 exceeds 32767. Wrapped to 16 bits it
        // would be -32386 and clamp to 0 instead of 255.
        ASSERT_EQ(positive, depth == 8 ? 130 : 33403);
        // The sample positions below are built on this start: output j reads inputs 4j - 1 to 4j +
        // 6.
        ASSERT_EQ(s->starts[0], -1);
        const size_t bps = depth == 8 ? 1 : 2;
        // Rows: outputs 0, 100 and 478 (head, middle, tail) each see the trap.
        std::vector<uint8_t> x(1920 * bps, 0);
        // Output 478 is the last whose window lies wholly inside the row, inputs 1911 to 1918;
        // output 479 would reach 1922 and repeat the final sample. The eighth input of each window
        // stays 0 from the initial fill, so the negative tap takes nothing off the sum.
        for (int32_t j : {0, 100, 478})
            for (int t = 0; t < 7; ++t) {
                const int32_t at = 4 * j - 1 + t;
                if (at < 0) continue;  // output 0's first tap is a copy of sample 0
                if (bps == 1) x[size_t(at)] = uint8_t(top);
                else store_sample<uint16_t>(x.data(), at, uint16_t(top));
            }
        std::vector<uint8_t> y(480 * bps);
        uint8_t* dst[8] = {y.data()};
        const uint8_t* src[8] = {x.data()};
        (depth == 8 ? qlx_hscale_8bit_c : qlx_hscale_16bit_c)(dst, src, 480, &s->ctx);
        for (int32_t j : {0, 100, 478}) {
            const int64_t got = bps == 1 ? y[size_t(j)] : load_sample<uint16_t>(y.data(), j);
            EXPECT_EQ(got, top) << depth << "-bit output " << j;
        }
        // Columns.
        std::vector<uint8_t> hi(4 * bps), lo(4 * bps, 0), out(4 * bps);
        for (int32_t i = 0; i < 4; ++i) {
            if (bps == 1) hi[size_t(i)] = uint8_t(top);
            else store_sample<uint16_t>(hi.data(), i, uint16_t(top));
        }
        // The same trap in columns: seven rows at the maximum and a zero row under the negative
        // tap.
        const uint8_t* win[8] = {hi.data(), hi.data(), hi.data(), hi.data(), hi.data(), hi.data(), hi.data(), lo.data()};
        uint8_t* d[8] = {out.data()};
        (depth == 8 ? qlx_vscale_8bit_c : qlx_vscale_16bit_c)(d, win, 4, &s->vparams[0]);
        for (int32_t i = 0; i < 4; ++i) {
            const int64_t got = bps == 1 ? out[size_t(i)] : load_sample<uint16_t>(out.data(), i);
            EXPECT_EQ(got, top) << depth << "-bit column " << i;
        }
    }
}

TEST(ScaleKernels, FillRow16) {
    uint16_t row[12];
    std::fill(std::begin(row), std::end(row), uint16_t(7));
    uint16_t* end = qlx_fill_row16(row + 2, 8, 0xBEEF);
    // The return value points just past the last sample written, and the length counts 16-bit
    // samples, not bytes. The 7s on either side show that nothing else was touched.
    EXPECT_EQ(end, row + 10);
    const uint16_t want[12] = {7, 7, 0xBEEF, 0xBEEF, 0xBEEF, 0xBEEF, 0xBEEF, 0xBEEF, 0xBEEF, 0xBEEF, 7, 7};
    EXPECT_TRUE(std::equal(row, row + 12, want));
    // A length of zero returns the start pointer and leaves the row alone.
    EXPECT_EQ(qlx_fill_row16(row, 0, 1), row);
    EXPECT_EQ(row[0], 7);
}
