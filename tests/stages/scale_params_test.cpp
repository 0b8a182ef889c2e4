// The scaling builders' tables from a request: the horizontal context,
// SIMD block and position tables, the padded row driver's split of a row,
// and the vertical records, window and consumption cycle.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "stages/hscale.h"
#include "tests/stages/scale_tables.h"

using namespace qlx;
using namespace qlx_scale_test;

namespace {

// Holds one horizontal request with its expected tables. positions is L, a multiple of 8 that is
// also a whole number of phase cycles: for 8:3 it is 24, the least common multiple of 8 and 3.
struct HCase {
    const char* name;
    int32_t in, out, depth;
    // head counts the outputs left to the edge filter at the row's start. For 1:2 it is 6: output
    // 6 opens cycle 3, so its first tap is 3 * 1 - 3 = 0, the first real sample. first_phase is
    // head mod P.
    int32_t head, first_phase, positions;
    std::vector<int64_t> index;  // the first positions (all of them when L = 8)
    int64_t cycle_samples;       // I * L / P
    // interleaved pairs position k with position k + 4. With 8:3 the first phases are 1 2 0 1 2 0
    // 1 2, so the rows come out as 1,2 2,0 0,1 1,2.
    std::vector<int32_t> by_position, interleaved;  // phase of each row, first positions
    size_t edge_bytes;
};

// The deep 3:2 case repeats the 8-bit one with the same indices, because they count samples; the
// byte offsets derived from them double. The 100:1 case starts at 46, so it needs no head and has
// a single phase.
const HCase kHCases[] = {
    {"down3to2", 1920, 1280, 8, 2, 0, 8, {-2, -1, 1, 2, 4, 5, 7, 8}, 12, {0, 1, 0, 1, 0, 1, 0, 1},
     {0, 0, 1, 1, 0, 0, 1, 1}, 88},
    {"down3to2_deep", 1920, 1280, 10, 2, 0, 8, {-2, -1, 1, 2, 4, 5, 7, 8}, 12, {0, 1, 0, 1, 0, 1, 0, 1},
     {0, 0, 1, 1, 0, 0, 1, 1}, 88},
    {"up2", 960, 1920, 8, 6, 0, 8, {-3, -2, -2, -1, -1, 0, 0, 1}, 4, {0, 1, 0, 1, 0, 1, 0, 1},
     {0, 0, 1, 1, 0, 0, 1, 1}, 72},
    // Starts -2, 0, 3: the middle begins at output 1, phase 1.
    {"down8to3", 1920, 720, 16, 1, 1, 24, {0, 3, 6, 8, 11, 14, 16, 19}, 64, {1, 2, 0, 1, 2, 0, 1, 2},
     {1, 2, 2, 0, 0, 1, 1, 2}, 108},
    {"down100", 1900, 19, 8, 0, 0, 8, {46, 146, 246, 346, 446, 546, 646, 746}, 800, {0, 0, 0, 0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0, 0, 0, 0}, 1664},
};

class HorizontalTables : public ::testing::TestWithParam<HCase> {};

// Copies n values of T from raw bytes, whatever type the field was declared with. A count larger
// than the named field reads on into the fields after it, which some checks below do on purpose,
// so p must have n * sizeof(T) bytes behind it within the block.
template <typename T>
std::vector<T> lanes(const void* p, size_t n) {
    std::vector<T> v(n);
    std::memcpy(v.data(), p, n * sizeof(T));
    return v;
}

}  // namespace

TEST_P(HorizontalTables, ContextBlockAndPositions) {
    const HCase& c = GetParam();
    const bool narrow = c.depth <= 8;
    // Neither pair of limits equals the full range of its storage, so a table filled with default
    // limits would not match.
    const int32_t lo = narrow ? 16 : 64, hi = narrow ? 235 : 940;
    auto s = make_scaler(scale_request(c.in, c.out, c.depth, lo, hi));
    ASSERT_TRUE(s);
    const qlx_scaler_ctx_t& x = s->ctx;
    // The context points into the scaler's own vectors instead of holding copies, so the scaler
    // must outlive every use of its context.
    EXPECT_EQ(x.coefficients, s->coefficients.data());
    EXPECT_EQ(x.starts, s->starts.data());
    EXPECT_EQ(x.shift, s->shift);
    // Half of the divisor 1 << shift, so the right shift rounds to nearest.
    EXPECT_EQ(x.rounding, 1 << (s->shift - 1));
    EXPECT_EQ(x.in_cycle, s->I());
    EXPECT_EQ(x.out_cycle, s->P());
    EXPECT_EQ(x.taps, 8);
    EXPECT_EQ(x.phase, 0);
    EXPECT_EQ(x.min, lo);
    EXPECT_EQ(x.max, hi);
    EXPECT_EQ(x.edge, s->edge.data());
    EXPECT_EQ(s->edge.size(), c.edge_bytes);
    // Only the start of phase 0 goes in. For 3:2 it is -2 and the head is 2, since output 2 then
    // starts at 3 - 2 = 1, inside the row.
    EXPECT_EQ(qlx_hscale_head(s->starts[0], s->I(), s->P()), c.head);

    const qlx_hscale_block_t& b = s->block;
    const int32_t bps = narrow ? 1 : 2;
    EXPECT_EQ(b.positions, c.positions);
    EXPECT_EQ(b.taps, 8);
    EXPECT_EQ(b.first_phase, c.first_phase);
    // This advance is in bytes, so the deep 3:2 case expects 24 where the 8-bit one expects 12.
    // The advance in samples is set only for deep formats and stays 0 at 8 bits.
    EXPECT_EQ(b.cycle_advance, c.cycle_samples * bps);
    EXPECT_EQ(b.cycle_advance_samples, narrow ? 0 : c.cycle_samples);
    EXPECT_EQ(b.shift, s->shift);
    // Reads the 32 bytes from shift as four 64-bit numbers: the count comes first and the rest
    // must be zero.
    EXPECT_EQ(lanes<int64_t>(&b.shift, 4), (std::vector<int64_t>{s->shift, 0, 0, 0}));
    const int32_t r = 1 << (s->shift - 1);
    if (narrow) {
        // Narrow blocks round in sixteen 16-bit lanes, deep ones in eight 32-bit lanes. Both fill
        // the same 32 bytes, so the depth decides how the field must be read.
        EXPECT_EQ(lanes<int16_t>(b.rounding, 16), std::vector<int16_t>(16, int16_t(r)));
        EXPECT_EQ(lanes<uint8_t>(b.min8, 8), std::vector<uint8_t>(8, uint8_t(lo)));
        // The distance from the upper limit to the top of the type: 255 - 235 = 20. A byte plus 20
        // passes 255 exactly when it is above 235. The 16-bit form below uses 65535 - 940 = 64595.
        EXPECT_EQ(lanes<uint8_t>(b.top8, 8), std::vector<uint8_t>(8, uint8_t(255 - hi)));
        EXPECT_EQ(lanes<uint16_t>(b.top16, 16), std::vector<uint16_t>(16, 0));
        EXPECT_EQ(lanes<uint8_t>(b.max_lanes, 32), std::vector<uint8_t>(32, uint8_t(hi)));
    } else {
        EXPECT_EQ(lanes<int32_t>(b.rounding, 8), std::vector<int32_t>(8, r));
        EXPECT_EQ(lanes<uint8_t>(b.min8, 16), std::vector<uint8_t>(16, 0));
        EXPECT_EQ(lanes<uint16_t>(b.top16, 16), std::vector<uint16_t>(16, uint16_t(65535 - hi)));
        EXPECT_EQ(lanes<uint16_t>(b.max_lanes, 16), std::vector<uint16_t>(16, uint16_t(hi)));
    }
    EXPECT_EQ(lanes<uint16_t>(b.min16, 16), std::vector<uint16_t>(16, uint16_t(lo)));
    EXPECT_EQ(b.ctx, &s->ctx);

    for (size_t k = 0; k < c.index.size(); ++k) {
        EXPECT_EQ(b.index_by_position[k], c.index[k]) << "position " << k;
        EXPECT_EQ(b.offset_by_position[k], c.index[k] * bps) << "position " << k;
        // Compares 16 bytes, the eight 16-bit taps of one phase.
        EXPECT_EQ(0, std::memcmp(b.coef_by_position + 8 * k, s->coefficients.data() + 8 * c.by_position[k], 16))
            << "position " << k;
        EXPECT_EQ(0, std::memcmp(b.coef_interleaved + 8 * k, s->coefficients.data() + 8 * c.interleaved[k], 16))
            << "position " << k;
    }
    // Output h + k reads from idx(k mod L) + (k div L) * I * L / P past input
    // sample I * (h div P): the first tap of its phase in its cycle.
    const int64_t P = s->P(), I = s->I(), h = c.head;
    // Three rounds of the position table test the step from one round to the next, and also the
    // positions beyond the listed eight when L is 24. With 8:3, k = 24 is output 25: the table
    // gives 0 + 64, and phase 1 of cycle 8 starts at 0 + 8 * 8 = 64.
    for (int64_t k = 0; k < 3 * b.positions; ++k) {
        const int64_t j = h + k;
        EXPECT_EQ(b.index_by_position[k % b.positions] + (k / b.positions) * c.cycle_samples + I * (h / P),
                  s->starts[size_t(j % P)] + I * (j / P))
            << "output " << j;
    }
}

INSTANTIATE_TEST_SUITE_P(ScaleParams, HorizontalTables, ::testing::ValuesIn(kHCases),
                         [](const ::testing::TestParamInfo<HCase>& i) { return std::string(i.param.name); });

// A stage of no samples, or a tap count the kernels do not have, is refused.
TEST(ScaleParams, SizesBelowOneAreRefused) {
    // The first three have an output or input size below 1; the last has valid sizes but asks for
    // 4 taps.
    const qlx_scale_req_t bad[] = {scale_request(16, 0, 8), scale_request(0, 16, 8), scale_request(-4, 16, 8),
                                   {16, 8, 4, 8, 0, 255, 0}};
    qlx_scale_ratio_t r{};
    for (const qlx_scale_req_t& q : bad) EXPECT_EQ(qlx_scale_ratio(&q, &r), QLX_STATUS_NOT_SUPPORTED) << q.in_size;
    // A single output sample is still valid, and 16:1 is already in lowest terms.
    const qlx_scale_req_t one = scale_request(16, 1, 8);
    ASSERT_EQ(qlx_scale_ratio(&one, &r), 0);
    EXPECT_EQ(r.in_cycle, 16);
    EXPECT_EQ(r.out_cycle, 1);
}

// Clamp limits outside the storage of the depth, or crossed, are pulled in.
TEST(ScaleParams, ClampStaysInsideTheStorage) {
    // A 10-bit sample is stored in 16 bits, so 64 to 940 passes unchanged. In the crossed case the
    // lower limit wins: 200 and 100 become 200 and 200.
    const struct {
        int32_t depth, min, max, want_min, want_max;
    } cases[] = {{8, -5, 300, 0, 255}, {10, 64, 940, 64, 940}, {16, -1, 70000, 0, 65535}, {8, 200, 100, 200, 200}};
    for (const auto& c : cases) {
        const qlx_scale_req_t q = scale_request(4, 2, c.depth, c.min, c.max);
        int32_t lo = 0, hi = 0;
        qlx_scale_clamp(&q, &lo, &hi);
        EXPECT_EQ(lo, c.want_min);
        EXPECT_EQ(hi, c.want_max);
    }
}

namespace {

// What the padded row driver handed to its filters.
struct Call {
    bool middle;
    ptrdiff_t dst;  // output index
    int32_t count, phase;
    const uint8_t* origin;
    // Copied during the call, so the later check does not depend on the edge buffer keeping its
    // contents after the filter returns.
    std::vector<uint16_t> taps;  // what the first output's taps read at the call
};
// The spies have plain function signatures, so the state they need sits in these globals. The test
// must set all of them before it runs the driver for a case.
std::vector<Call> g_calls;
const uint8_t* g_dst = nullptr;
const qlx_scaler_ctx_t* g_ctx = nullptr;
int g_bytes = 1;

// Notes one filter call without writing any output. The phase comes from the shared context, which
// the driver must have set before it calls the filter.
void record(bool middle, uint8_t* dst, const uint8_t* origin, int32_t count) {
    Call c{middle, (dst - g_dst) / g_bytes, count, g_ctx->phase, origin, {}};
    // starts can be negative, so this may point before origin: with a start of -2, the first tap
    // lies two samples ahead of it.
    const uint8_t* tap = origin + g_ctx->starts[g_ctx->phase] * g_bytes;
    // Deep samples are put together from two bytes, low byte first.
    for (int t = 0; t < 8; ++t)
        c.taps.push_back(g_bytes == 1 ? tap[t] : uint16_t(tap[2 * t] | tap[2 * t + 1] << 8));
    g_calls.push_back(c);
}
void spy_middle(uint8_t* d, const uint8_t* o, int32_t n, const void*) { record(true, d, o, n); }
void spy_edge(uint8_t* d, const uint8_t* o, int32_t n, const void*) { record(false, d, o, n); }

}  // namespace

// The split of a row between the edge filter and the middle filter.
TEST(ScaleParams, RowDriverSplit) {
    // For 1:2 with a multiple of 1 the middle takes 1898 outputs. Multiples of 4 or 8 round that
    // down to 1896, and the two left over move to the tail, 18 instead of 16. A 7-sample row is
    // shorter than the 8 taps, so the edge filter does it all. The multiple is passed to the
    // 16-bit driver alone.
    const struct {
        const char* name;
        int32_t in, out, depth, multiple;
        std::vector<std::vector<int32_t>> parts;  // {middle, first output, count, phase}
    } cases[] = {
        {"down3to2", 1920, 1280, 8, 8, {{0, 0, 2, 0}, {1, 2, 1272, 0}, {0, 1274, 6, 0}}},
        {"up2", 960, 1920, 8, 8, {{0, 0, 6, 0}, {1, 6, 1896, 0}, {0, 1902, 18, 0}}},
        {"up2_deep_sse", 960, 1920, 16, 4, {{0, 0, 6, 0}, {1, 6, 1896, 0}, {0, 1902, 18, 0}}},
        {"up2_deep_portable", 960, 1920, 16, 1, {{0, 0, 6, 0}, {1, 6, 1898, 0}, {0, 1904, 16, 0}}},
        {"down8to3", 1920, 720, 16, 1, {{0, 0, 1, 0}, {1, 1, 716, 1}, {0, 717, 3, 0}}},
        {"short", 7, 14, 8, 8, {{0, 0, 14, 0}}},
    };
    for (const auto& c : cases) {
        auto s = make_scaler(scale_request(c.in, c.out, c.depth));
        ASSERT_TRUE(s);
        g_bytes = c.depth <= 8 ? 1 : 2;
        std::vector<uint8_t> src(size_t(c.in) * size_t(g_bytes)), dst(size_t(c.out) * size_t(g_bytes));
        // Neighbouring bytes differ by 7 and the pattern repeats only after 256 bytes, so a tap
        // read from a slightly wrong place shows up.
        for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 7 + 3);
        uint8_t* d[8] = {dst.data()};
        const uint8_t* x[8] = {src.data()};
        g_calls.clear();
        g_dst = dst.data();
        g_ctx = &s->ctx;
        if (c.depth <= 8)
            qlx_hscale_row_8(d, x, c.out, &s->block, 8, s->P(), s->I(), spy_middle, spy_edge, &s->ctx);
        else
            qlx_hscale_row_16(d, x, c.out, &s->block, 8, s->P(), s->I(), spy_middle, spy_edge, &s->ctx,
                              c.multiple);
        // Stops here on a wrong number of calls, because the loop below indexes g_calls by
        // expected part.
        ASSERT_EQ(g_calls.size(), c.parts.size()) << c.name;
        // The model of an edge-extended row: indices before 0 read the first sample, indices past
        // the end read the last.
        auto sample = [&](int64_t i) {
            i = i < 0 ? 0 : (i >= c.in ? c.in - 1 : i);
            return g_bytes == 1 ? uint16_t(src[size_t(i)]) : uint16_t(src[size_t(2 * i)] | src[size_t(2 * i + 1)] << 8);
        };
        for (size_t k = 0; k < c.parts.size(); ++k) {
            const Call& got = g_calls[k];
            const auto& want = c.parts[k];
            EXPECT_EQ(got.middle, want[0] != 0) << c.name << " part " << k;
            EXPECT_EQ(got.dst, want[1]) << c.name << " part " << k;
            EXPECT_EQ(got.count, want[2]) << c.name << " part " << k;
            EXPECT_EQ(got.phase, want[3]) << c.name << " part " << k;
            // Splits the first output into its cycle q and phase p. Output 2 of 3:2 gives q = 1
            // and p = 0, so the middle's origin is input sample 3 and its first tap is sample 1.
            const int64_t first = want[1], q = first / s->P(), p = first % s->P();
            if (got.middle) {
                // In place, from the first input of the output's cycle.
                EXPECT_EQ(got.origin, src.data() + q * s->I() * g_bytes) << c.name;
                continue;
            }
            // Through the edge buffer: the origin's taps read the row's samples,
            // copies of the first before it and of the last after it.
            for (int64_t t = 0; t < 8; ++t)
                EXPECT_EQ(got.taps[size_t(t)], sample(q * s->I() + s->starts[size_t(p)] + t))
                    << c.name << " part " << k << " tap " << t;
        }
    }
}

namespace {

// offsets are the rows the 8 taps read relative to the current one. cycle holds pairs: the input
// rows to consume after an output row, then the entry to use next.
struct VCase {
    const char* name;
    int32_t in, out, fields;
    std::vector<int32_t> offsets;
    int32_t step, copy, cycle_length;
    std::vector<int32_t> cycle;  // rows, next of each entry
};

// For 3:2 the phases start at -2 and -1, so the window moves 1 row, then 3 - 1 = 2 to reach the
// next cycle. With fields, offsets double and each phase has two entries, the first consuming
// nothing. For 10:1 the taps read rows 1 to 8, but the window must also span row 0: 9 rows, or 18
// for two fields.
const VCase kVCases[] = {
    {"down3to2", 1080, 720, 0, {-2, -1, 0, 1, 2, 3, 4, 5}, 1, 8, 2, {1, 1, 2, 0}},
    {"up2", 540, 1080, 0, {-3, -2, -1, 0, 1, 2, 3, 4}, 1, 8, 2, {1, 1, 0, 0}},
    {"up2_fields", 540, 1080, 1, {-6, -4, -2, 0, 2, 4, 6, 8}, 2, 16, 4, {0, 1, 2, 2, 0, 3, 0, 0}},
    {"down10", 1080, 108, 0, {1, 2, 3, 4, 5, 6, 7, 8}, 1, 9, 1, {10, 0}},
    {"down10_fields", 1080, 108, 1, {2, 4, 6, 8, 10, 12, 14, 16}, 2, 18, 2, {0, 1, 20, 0}},
    {"down4", 1080, 270, 0, {-1, 0, 1, 2, 3, 4, 5, 6}, 1, 8, 1, {4, 0}},
};

class VerticalTables : public ::testing::TestWithParam<VCase> {};

}  // namespace

TEST_P(VerticalTables, WindowAndCycle) {
    const VCase& c = GetParam();
    auto s = make_scaler(scale_request(c.in, c.out, 8, 0, 255, c.fields));
    ASSERT_TRUE(s);
    const qlx_vscale_window_t& w = s->window;
    EXPECT_EQ(std::vector<int32_t>(w.offsets, w.offsets + 8), c.offsets);
    EXPECT_EQ(w.rows_per_input_step, c.step);
    EXPECT_EQ(w.window_rows, 8);
    EXPECT_EQ(w.window_rows_copy, c.copy);
    EXPECT_EQ(w.rows_needed, c.copy);
    EXPECT_EQ(w.cycle_length, c.cycle_length);
    std::vector<int32_t> cycle;
    for (const qlx_cycle_entry_t& e : s->cycle) {
        cycle.push_back(e.rows);
        cycle.push_back(e.next);
    }
    EXPECT_EQ(cycle, c.cycle);
}

// The generator turns each case's name into the test's name, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(ScaleParams, VerticalTables, ::testing::ValuesIn(kVCases),
                         [](const ::testing::TestParamInfo<VCase>& i) { return std::string(i.param.name); });

// One cycle consumes I input rows (2I per field pair) for every ratio.
TEST(ScaleParams, CycleConsumesTheInputCycle) {
    // Covers ratios that reduce as well: 24 to 12 has I = 2, so its cycle must consume 2 rows, or
    // 4 with fields.
    for (int32_t fields : {0, 1})
        for (int32_t in = 1; in <= 24; ++in)
            for (int32_t out = 1; out <= 24; ++out) {
                auto s = make_scaler(scale_request(in, out, 8, 0, 255, fields));
                int64_t rows = 0;
                for (const qlx_cycle_entry_t& e : s->cycle) {
                    // The window only moves forward or stays in place; an enlargement consumes 0
                    // rows where two outputs share the same input rows.
                    EXPECT_GE(e.rows, 0) << in << ":" << out;
                    rows += e.rows;
                }
                EXPECT_EQ(rows, int64_t(s->I()) * (fields ? 2 : 1)) << in << ":" << out;
            }
}

// The vertical records and SIMD blocks of each phase.
TEST(ScaleParams, VerticalRecords) {
    {
        auto s = make_scaler(scale_request(1080, 720, 8, 16, 235));
        // Each phase sums to 32 = 1 << 5, so flat input keeps its value: 100 gives (3200 + 16) >>
        // 5 = 100. The second row is not an exact mirror of the first, because the taps start on
        // different samples.
        const int16_t rows[2][8] = {{-3, 4, 20, 13, -2, -1, 1, 0}, {-1, -2, 13, 20, 4, -3, 1, 0}};
        for (int p = 0; p < 2; ++p) {
            const qlx_vscale_params_t& r = s->vparams[size_t(p)];
            EXPECT_EQ(std::vector<int16_t>(r.coefficients, r.coefficients + 8), std::vector<int16_t>(rows[p], rows[p] + 8));
            EXPECT_EQ(r.rounding, 16);
            EXPECT_EQ(r.shift, 5);
            EXPECT_EQ(r.taps, 8);
            EXPECT_EQ(r.min, 16);
            EXPECT_EQ(r.max, 235);
            const qlx_vscale_simd_t& b = s->vsimd[size_t(p)];
            // At 8 bits each tap has a row of its own, repeated in all sixteen lanes.
            for (int t = 0; t < 8; ++t)
                EXPECT_EQ(lanes<int16_t>(b.taps[t], 16), std::vector<int16_t>(16, rows[p][t])) << "tap " << t;
            EXPECT_EQ(lanes<int16_t>(b.rounding, 16), std::vector<int16_t>(16, 16));
            EXPECT_EQ(lanes<int64_t>(&b.shift, 4), (std::vector<int64_t>{5, 0, 0, 0}));
            EXPECT_EQ(lanes<uint8_t>(b.min8, 32), std::vector<uint8_t>(32, 16));
            EXPECT_EQ(lanes<uint8_t>(b.top8, 32), std::vector<uint8_t>(32, 20));
            // Reads 96 bytes from min16, three 32-byte rows in one go: the 16-bit limits must stay
            // zero in an 8-bit block.
            EXPECT_EQ(lanes<uint8_t>(b.min16, 96), std::vector<uint8_t>(96, 0)) << "rows 12 to 14";
        }
    }
    {
        // 4:1 has one phase, so record 0 is the only one. Its taps sum to 32768 = 1 << 15.
        auto s = make_scaler(scale_request(1920, 480, 10, 64, 940));
        const int16_t row[8] = {3272, 5714, 7265, 7265, 5714, 3272, 901, -635};
        const qlx_vscale_params_t& r = s->vparams[0];
        EXPECT_EQ(std::vector<int16_t>(r.coefficients, r.coefficients + 8), std::vector<int16_t>(row, row + 8));
        EXPECT_EQ(r.rounding, 1 << 14);
        EXPECT_EQ(r.shift, 15);
        const qlx_vscale_simd_t& b = s->vsimd[0];
        // Deep blocks keep two taps per row, alternating across the lanes, the layout a pairwise
        // multiply-add into 32-bit sums needs. Eight taps thus fill four rows; the last one
        // repeats 901, -635.
        for (int i = 0; i < 4; ++i) {
            std::vector<int16_t> pair;
            for (int lane = 0; lane < 8; ++lane) {
                pair.push_back(row[2 * i]);
                pair.push_back(row[2 * i + 1]);
            }
            EXPECT_EQ(lanes<int16_t>(b.taps[i], 16), pair) << "pair row " << i;
        }
        // Four rows of 32 bytes, left zero because the paired layout needs only the first four.
        EXPECT_EQ(lanes<uint8_t>(b.taps[4], 128), std::vector<uint8_t>(128, 0)) << "rows 4 to 7";
        EXPECT_EQ(lanes<int32_t>(b.rounding, 8), std::vector<int32_t>(8, 1 << 14));
        EXPECT_EQ(lanes<uint8_t>(b.min8, 64), std::vector<uint8_t>(64, 0)) << "rows 10 and 11";
        EXPECT_EQ(lanes<uint16_t>(b.min16, 16), std::vector<uint16_t>(16, 64));
        EXPECT_EQ(lanes<uint16_t>(b.top16, 16), std::vector<uint16_t>(16, 65535 - 940));
        EXPECT_EQ(lanes<uint16_t>(b.max16, 16), std::vector<uint16_t>(16, 940));
    }
}
