// The plane matrix kernels: the portable kernels against an independent
// model, every SSE member against its portable twin, and the values that
// matter (identity, rounding, clamps, greys, the lane bound).
#include <gtest/gtest.h>

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "colorimetry/matrix3_params.h"
#include "colorimetry/standard_colorimetry.h"
#include "core/kernel_table/stage_entries.h"
#include "core/planning/format_desc.h"
#include "stages/matrix3.h"
#include "kernels/sample_io.h"
#include "support/kernel_harness.h"
#include "tests/colorimetry/matrix3_fixtures.h"

using namespace qlx;
using namespace qlx_matrix3_test;
using qlx::test::GuardedRows;
using qlx::test::KernelTier;
using qlx::test::PlaneSpan;

namespace {

// The portable kernel takes the parameter record and both SSE kernels take the SIMD block. step is
// the number of pixels an SSE kernel converts at a time; it leaves a remainder smaller than that
// untouched.
struct Kit {
    const char* name;
    qlx_kernel_arrays_t *c, *sse, *sse_nt;
    int32_t step;
    int bytes;  // per sample
    bool flt;
};
const Kit kKits[] = {
    {"8bit_fix", qlx_matrix3_8bit_fix_c, sse::qlx_matrix3_8bit_fix_sse, sse::qlx_matrix3_8bit_fix_sse_nt, 16, 1, false},
    {"8bit_flt", qlx_matrix3_8bit_flt_c, sse::qlx_matrix3_8bit_flt_sse, sse::qlx_matrix3_8bit_flt_sse_nt, 8, 1, true},
    {"16bit_fix", qlx_matrix3_16bit_fix_c, sse::qlx_matrix3_16bit_fix_sse, sse::qlx_matrix3_16bit_fix_sse_nt, 8, 2,
     false},
    {"16bit_flt", qlx_matrix3_16bit_flt_c, sse::qlx_matrix3_16bit_flt_sse, sse::qlx_matrix3_16bit_flt_sse_nt, 8, 2,
     true},
};
// Looks a kit up by sample size and arithmetic. The table holds all four combinations of 1 or 2
// bytes with fixed or floating point, so the last return serves only other arguments.
const Kit& kit(int bytes, bool flt) {
    for (const Kit& k : kKits)
        if (k.bytes == bytes && k.flt == flt) return k;
    return kKits[0];
}
bool sse_available() { return test::tier_available(KernelTier::sse); }

// Record and block, as the stage builder allocates them.
struct Records {
    // rec feeds the portable kernel and block the SSE ones. Both are filled by the same call, so
    // they describe the same matrix and may be used on two parts of one row.
    qlx_matrix3_params_t rec;
    alignas(32) qlx_matrix3_simd_t block;
};
using RecordsPtr = std::unique_ptr<Records>;

// Builds the records straight from nine row-major coefficients and each plane's offset and limits,
// without going through colorimetry, so that a test can choose exact values, even NaN or infinity.
RecordsPtr from_matrix(const float coef[9], const int32_t off[3], const int32_t lo[3], const int32_t hi[3], int32_t d,
                       bool flt) {
    auto r = std::make_unique<Records>();
    // Clears padding and every field first, so that whatever the fill leaves unset is zero instead
    // of leftover heap contents.
    std::memset(static_cast<void*>(r.get()), 0, sizeof *r);
    qlx_matrix3_fill(&r->rec, &r->block, coef, off, lo, hi, d, flt);
    return r;
}

// A stage's records from two frames' colorimetry.
RecordsPtr from_frames(int32_t model, const qlx_frame_s& s, const qlx_frame_s& t, int32_t d, bool flt, bool short_range,
                       const int32_t comps[3]) {
    const qlx_matrix3_req_t q = request(model, s, t, d, flt, comps, short_range);
    auto r = std::make_unique<Records>();
    std::memset(static_cast<void*>(r.get()), 0, sizeof *r);
    qlx_matrix3_params(&r->rec, &r->block, &q);
    return r;
}

// The stage records the comparisons run on, for depth d and a variant.
struct Scenario {
    const char* name;
    RecordsPtr r;
};
// Six matrices for one depth and variant: YUV and RGB, short and full range, and two from nearly
// singular primaries. The names matter, because FixedPointWithinOneCodeOfExact leaves out those
// containing "singular".
std::vector<Scenario> scenarios(int32_t d, bool flt) {
    const qlx_frame_s f601 = frame(COLOR_PRIMARIES_SMPTE170M, MATRIX_SMPTE170M);
    const qlx_frame_s f709 = frame(COLOR_PRIMARIES_BT709, MATRIX_BT709);
    const qlx_frame_s f2020 = frame(COLOR_PRIMARIES_BT2020, MATRIX_BT2020_NCL);
    const qlx_frame_s dcip3 = frame(COLOR_PRIMARIES_SMPTE431, MATRIX_BT709);
    const qlx_frame_s bad = nearly_singular();
    std::vector<Scenario> v;
    v.push_back({"yuv_601_709_short", from_frames(QLX_MODEL_YUV, f601, f709, d, flt, true, kYvu)});
    v.push_back({"yuv_2020_709_full", from_frames(QLX_MODEL_YUV, f2020, f709, d, flt, false, kYvu)});
    v.push_back({"rgb_2020_709", from_frames(QLX_MODEL_RGB, f2020, f709, d, flt, false, kRgb)});
    v.push_back({"rgb_dcip3_709_short", from_frames(QLX_MODEL_RGB, dcip3, f709, d, flt, true, kRgb)});
    v.push_back({"rgb_nearly_singular", from_frames(QLX_MODEL_RGB, bad, f709, d, flt, false, kRgb)});
    v.push_back({"yuv_nearly_singular", from_frames(QLX_MODEL_YUV, bad, f709, d, flt, false, kYvu)});
    return v;
}

// ---- Running kernels ----

struct Planes {
    std::vector<std::vector<uint8_t>> rows;
    // Allocates at least one pixel per plane, so a width of 0 still gives valid pointers.
    explicit Planes(int32_t n, int bytes) : rows(3, std::vector<uint8_t>(size_t(std::max(n, 1)) * bytes)) {}
    // Refreshes the pointers on each call, so they follow the vectors even if the object was
    // moved. The result points into this object and must not outlive it.
    uint8_t* const* ptrs() {
        for (int i = 0; i < 3; ++i) p[i] = rows[i].data();
        return p;
    }
    uint8_t* p[3];
};

// One row as the row driver converts it: the SSE kernel on n - n % step
// pixels, the portable kernel on the rest; the portable kernel alone when
// `simd` is false.
void run_row(const Kit& k, const Records& r, uint8_t* const* dst, const uint8_t* const* src, int32_t n, bool simd,
             bool nt = false) {
    // Stays 0 for the portable run, which then converts the whole row in the last call.
    int32_t head = 0;
    if (simd) {
        // With 35 pixels and a step of 16 the SSE kernel converts 32 and the portable one the last
        // 3. Below one step the SSE kernel is called with 0 pixels and the portable kernel does
        // all the work.
        head = n - n % k.step;
        (nt ? k.sse_nt : k.sse)(dst, src, head, &r.block);
    }
    uint8_t* d[3];
    const uint8_t* s[3];
    for (int i = 0; i < 3; ++i) {
        // head counts pixels while the pointers count bytes, hence the factor: 32 pixels are 64
        // bytes in a 16-bit plane.
        d[i] = dst[i] + ptrdiff_t(head) * k.bytes;
        s[i] = src[i] + ptrdiff_t(head) * k.bytes;
    }
    k.c(d, s, n - head, &r.rec);
}

// Converts three input rows given as sample values and returns the outputs.
std::vector<std::vector<int32_t>> convert(const Kit& k, const Records& r, const std::vector<int32_t> (&in)[3],
                                          bool simd) {
    // The first row sets the width; the other two must be at least as long.
    const int32_t n = int32_t(in[0].size());
    Planes src(n, k.bytes), dst(n, k.bytes);
    for (int p = 0; p < 3; ++p)
        for (int32_t x = 0; x < n; ++x) {
            // The sample size follows the kit, not the depth, so 10-bit codes are stored in 16
            // bits like 16-bit ones.
            if (k.bytes == 1)
                store_sample<uint8_t>(src.ptrs()[p], x, uint8_t(in[p][x]));
            else
                store_sample<uint16_t>(src.ptrs()[p], x, uint16_t(in[p][x]));
        }
    run_row(k, r, dst.ptrs(), src.ptrs(), n, simd);
    std::vector<std::vector<int32_t>> out(3, std::vector<int32_t>(n));
    for (int p = 0; p < 3; ++p)
        for (int32_t x = 0; x < n; ++x)
            out[p][x] = k.bytes == 1 ? load_sample<uint8_t>(dst.ptrs()[p], x) : load_sample<uint16_t>(dst.ptrs()[p], x);
    return out;
}

// Both tiers (the SSE one when the processor has it), each giving `want`.
template <typename Want>
void expect_every_tier(const Kit& k, const Records& r, const std::vector<int32_t> (&in)[3], Want want) {
    // want(p, x) gives the expected code for plane p and pixel x. The portable tier is checked
    // first and on every machine, so an expected value that is wrong itself shows up even without
    // SSE4.1.
    for (bool simd : {false, true}) {
        if (simd && !sse_available()) continue;
        const auto out = convert(k, r, in, simd);
        for (int p = 0; p < 3; ++p)
            for (size_t x = 0; x < in[0].size(); ++x)
                ASSERT_EQ(out[p][x], want(p, x)) << k.name << (simd ? " sse" : " portable") << " plane " << p
                                                  << " pixel " << x << " in " << in[0][x] << " " << in[1][x] << " "
                                                  << in[2][x];
    }
}

// ---- An independent model of the kernels ----

int64_t wrap(int64_t v, int bits) {
    // Keeps the low bits of v and reads them as a signed number, as a SIMD lane of that width
    // does: wrap(40000, 16) is 40000 - 65536 = -25536, while values that fit come back unchanged.
    const uint64_t m = (uint64_t(1) << bits) - 1;
    const uint64_t u = uint64_t(v) & m;
    return (u >> (bits - 1)) ? int64_t(u) - (int64_t(1) << bits) : int64_t(u);
}

// Computes one output sample of plane p from the record alone. s holds the three input samples in
// the record's plane order, and the input offsets are the same ones the output planes get back.
int32_t model_sample(const qlx_matrix3_params_t& r, bool flt, int p, const int32_t s[3]) {
    const bool narrow = r.depth <= 8;
    // This is the limit of the storage type, not of the depth: 65535 also at 10 bits. The tighter
    // limits come from the record's min and max.
    const int64_t top = narrow ? 255 : 65535;
    if (flt) {
        float x[3];
        for (int k = 0; k < 3; ++k) x[k] = float(s[k] - r.offset[k]);
        const float* c = &r.coef[3 * p];
        // The order of the additions is part of the expected result. Float addition is not
        // associative, so adding plane 0 before plane 1 and 2 in another grouping, or the offset
        // before the half, could change the last bit and with it the truncated code.
        const float v = ((c[1] * x[1] + c[0] * x[0]) + c[2] * x[2]) + 0.5f + float(r.offset[p]);
        // Every comparison with NaN is false, so NaN needs its own test; otherwise it would pass
        // both limits and reach the integer conversion, which is undefined for it.
        if (std::isnan(v) || v <= float(r.min[p])) return r.min[p];
        if (v >= float(r.max[p])) return r.max[p];
        return int32_t(std::clamp<int64_t>(int64_t(std::trunc(v)), 0, top));
    }
    // Fixed point works in 16-bit lanes up to 8 bits of depth and in 32-bit lanes above.
    const int bits = narrow ? 16 : 32;
    int q = 64;
    // q becomes the smallest post_shift of the row. The three terms are brought to this common
    // scale, added, and shifted down by q once, so an output is rounded once and not once per
    // term.
    for (int k = 0; k < 3; ++k) q = std::min(q, int(r.post_shift[3 * p + k]));
    // Half a code at scale q, which must be at least 1. With q = 3 the sum starts at 4, so terms
    // adding up to 20, or 2.5 codes, give 24 >> 3 = 3.
    int64_t sum = int64_t(1) << (q - 1);
    for (int k = 0; k < 3; ++k) {
        const int e = 3 * p + k;
        // Multiplies instead of shifting, since the centred sample may be negative. With an offset
        // of 128 and a pre_shift of 8, sample 0 gives -128 * 256 = -32768, which just fits a
        // 16-bit lane; one more bit would wrap.
        const int64_t a = wrap(int64_t(s[k] - r.offset[k]) * (int64_t(1) << r.pre_shift[e]), bits);
        const int64_t coef = wrap(r.coef_fix[e], bits);
        // Keeps the high half of the product. The shift rounds towards minus infinity, so a
        // product of -1 gives -1, not 0.
        const int64_t m = (a * coef) >> bits;  // floor
        sum += m >> (r.post_shift[e] - q);
    }
    // The sum is wrapped before the shift and again after the offset is added, so an overflow in
    // either place gives the lane's value and not the exact one.
    const int64_t y = wrap((wrap(sum, bits) >> q) + r.offset[p], bits);
    // Limits to the storage range first, then to the minimum, then to the maximum. The maximum is
    // applied last and would win if the two crossed.
    return int32_t(std::min<int64_t>(std::max<int64_t>(std::clamp<int64_t>(y, 0, top), r.min[p]), r.max[p]));
}

void fill_row(std::vector<int32_t>& row, int32_t top, std::mt19937& rng, int pattern) {
    std::uniform_int_distribution<int32_t> any(0, top), pick(0, 3);
    // Both ends of the range and the two middle codes, for example 0, 255, 127 and 128. They give
    // the largest centred samples and the change of sign around a chroma offset of 128.
    const int32_t ext[4] = {0, top, top / 2, top / 2 + 1};
    for (auto& v : row) v = pattern == 0 ? any(rng) : ext[pick(rng)];
}

TEST(Matrix3Kernels, PortableMatchesModel) {
    std::mt19937 rng(11);
    for (const Kit& k : kKits)
        for (int32_t d : k.bytes == 1 ? std::vector<int32_t>{8} : std::vector<int32_t>{10, 16})
            for (const Scenario& sc : scenarios(d, k.flt)) {
                SCOPED_TRACE(testing::Message() << k.name << " " << sc.name << " depth " << d);
                std::vector<int32_t> in[3];
                for (int pattern = 0; pattern < 2; ++pattern) {
                    for (auto& row : in) {
                        // 701 pixels per row give each matrix 2103 output samples per pattern.
                        row.resize(701);
                        // The samples span the storage type, not the depth. At 10 bits codes up to
                        // 65535 reach the kernel, and it must still agree with the model, wrapped
                        // lanes included.
                        fill_row(row, k.bytes == 1 ? 255 : 65535, rng, pattern);
                    }
                    const auto out = convert(k, *sc.r, in, false);
                    for (int p = 0; p < 3; ++p)
                        for (size_t x = 0; x < in[0].size(); ++x) {
                            const int32_t s[3] = {in[0][x], in[1][x], in[2][x]};
                            ASSERT_EQ(out[p][x], model_sample(sc.r->rec, k.flt, p, s)) << "plane " << p << " pixel " << x;
                        }
                }
            }
}

// ---- SSE against portable ----

bool same_rows(GuardedRows& a, GuardedRows& b) {
    // Compares the planes byte for byte, so the floating-point variants have to agree exactly as
    // well, without a tolerance.
    for (int p = 0; p < 3; ++p)
        if (a.plane(p) != b.plane(p)) return false;
    return true;
}

TEST(Matrix3Kernels, SseMatchesPortable) {
    if (!sse_available()) GTEST_SKIP() << "no SSE4.1";
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> src_off(0, 31);
    for (const Kit& k : kKits)
        for (int32_t d : k.bytes == 1 ? std::vector<int32_t>{8} : std::vector<int32_t>{10, 16})
            for (const Scenario& sc : scenarios(d, k.flt)) {
                SCOPED_TRACE(testing::Message() << k.name << " " << sc.name << " depth " << d);
                const PlaneSpan span{k.bytes, 1, 1};
                const PlaneSpan spans[3] = {span, span, span};
                std::vector<int32_t> widths;
                // Reaches every remainder of the step several times, from the empty row on: 0 to
                // 67 for a step of 16 and 0 to 35 for a step of 8.
                for (int32_t n = 0; n <= 4 * k.step + 3; ++n) widths.push_back(n);
                // The long rows leave a remainder too: 257 is one pixel past a multiple of 16, and
                // 1927 leaves 7 for either step.
                for (int32_t n : {257, 1920 + 7}) widths.push_back(n);
                for (int32_t n : widths)
                    for (int pattern = 0; pattern < test::kPatternCount; ++pattern) {
                        // The source starts at a random offset of 0 to 31 bytes, so the kernels
                        // may not rely on aligned loads.
                        GuardedRows src(spans, 3, n, size_t(src_off(rng)));
                        for (int p = 0; p < 3; ++p) test::fill_pattern(src.planes()[p], src.bytes(p), pattern, rng);
                        // Each set of output rows has its own fill value, 0x11 here and 0x22 to
                        // 0x44 below, so bytes that neither kernel wrote do not compare equal.
                        GuardedRows want(spans, 3, n, 0, 0x11);
                        k.c(want.planes(), src.cplanes(), n, &sc.r->rec);
                        // The driver's split at every destination offset, plain member.
                        for (size_t off = 0; off < 32; off += (n > 64 ? 7 : 1)) {
                            GuardedRows got(spans, 3, n, off, 0x22);
                            run_row(k, *sc.r, got.planes(), src.cplanes(), n, true);
                            ASSERT_TRUE(same_rows(got, want)) << "width " << n << " offset " << off << " pattern " << pattern;
                            ASSERT_TRUE(got.guards_intact()) << "width " << n;
                        }
                        // The non-temporal member on aligned rows.
                        GuardedRows got(spans, 3, n, 0, 0x33);
                        run_row(k, *sc.r, got.planes(), src.cplanes(), n, true, true);
                        // Orders the non-temporal stores before the rows are compared.
                        _mm_sfence();
                        ASSERT_TRUE(same_rows(got, want)) << "nt width " << n << " pattern " << pattern;
                        ASSERT_TRUE(got.guards_intact()) << "nt width " << n;
                        // The SSE kernel writes whole steps only.
                        GuardedRows part(spans, 3, n, 0, 0x44);
                        // Gets the full width, not the multiple of step that run_row passes, so
                        // the kernel itself has to leave the remainder alone.
                        k.sse(part.planes(), src.cplanes(), n, &sc.r->block);
                        // Bytes in the whole steps: 35 pixels give 32 bytes with the 8-bit
                        // fixed-point kit and 32 * 2 = 64 with the 16-bit ones. From there on the
                        // fill value must be unchanged.
                        const size_t done = size_t(n - n % k.step) * k.bytes;
                        for (int p = 0; p < 3; ++p) {
                            const std::vector<uint8_t> g = part.plane(p), w = want.plane(p);
                            ASSERT_TRUE(std::equal(g.begin(), g.begin() + done, w.begin()));
                            ASSERT_TRUE(std::all_of(g.begin() + done, g.end(), [](uint8_t v) { return v == 0x44; }));
                        }
                    }
            }
}

// ---- Values ----

std::vector<int32_t> ramp(int32_t top) {
    // Every code from 0 to top once, so a test on a ramp is exhaustive for one plane: 256 or 65536
    // pixels.
    std::vector<int32_t> v(size_t(top) + 1);
    for (int32_t i = 0; i <= top; ++i) v[i] = i;
    return v;
}

// An identity matrix keeps every sample, chroma planes with their offset
// too; so does the near-identity of an RGB pair that differs only in its
// matrix code.
TEST(Matrix3Kernels, IdentityKeepsEverySample) {
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const qlx_frame_s a = frame(COLOR_PRIMARIES_BT709, MATRIX_BT709), b = frame(COLOR_PRIMARIES_BT709, MATRIX_BT2020_NCL);
    for (const Kit& k : kKits) {
        // half is the chroma offset, 128 at 8 bits and 32768 at 16.
        const int32_t d = k.bytes == 1 ? 8 : 16, top = (1 << d) - 1, half = 1 << (d - 1);
        const int32_t off[3] = {0, half, half}, lo[3] = {0, 0, 0}, hi[3] = {top, top, top};
        const std::vector<int32_t> all = ramp(top);
        // The middle plane runs backwards, so a kernel that mixes it up with a neighbour cannot
        // pass.
        std::vector<int32_t> rev(all.rbegin(), all.rend());
        const std::vector<int32_t> in[3] = {all, rev, all};
        auto same = [&](int p, size_t x) { return in[p][x]; };
        expect_every_tier(k, *from_matrix(identity, off, lo, hi, d, k.flt), in, same);
        expect_every_tier(k, *from_frames(QLX_MODEL_RGB, a, b, d, k.flt, false, kRgb), in, same);
    }
}

// Floating point adds one half and drops the fraction: a sum plus offset of
// 10.5 gives 11, of 10.49 gives 10.
TEST(Matrix3Kernels, FloatRoundsByHalfAndTruncation) {
    // Negative products show that the offset is added before the fraction is dropped: -0.5 * 21 +
    // 0.5 + 128 = 118, which is 10 below the offset, and -0.5 * 23 + 0.5 + 128 = 117, which is 11
    // below.
    struct Case {
        int plane;  // 1 carries an offset of 2^(d-1)
        float coef;
        int32_t x;     // centred input
        int32_t want;  // minus the plane's offset
    } cases[] = {{0, 0.5f, 21, 11}, {0, 10.49f, 1, 10}, {1, 0.5f, 21, 11}, {1, 10.49f, 1, 10},
                 {0, 0.5f, 20, 10}, {1, -0.5f, 21, -10}, {1, -0.5f, 23, -11}};
    for (int bytes : {1, 2}) {
        const Kit& k = kit(bytes, true);
        const int32_t d = bytes == 1 ? 8 : 16, top = (1 << d) - 1, half = 1 << (d - 1);
        for (const Case& c : cases) {
            float coef[9] = {};
            // Index 4 * plane is the diagonal, 0 or 4 here; all other coefficients stay zero, so
            // only the tested plane depends on its input.
            coef[4 * c.plane] = c.coef;
            const int32_t off[3] = {0, half, half}, lo[3] = {0, 0, 0}, hi[3] = {top, top, top};
            const int32_t o = c.plane ? half : 0;
            // 19 pixels are two SSE steps of 8 and 3 pixels for the portable kernel, so one row
            // checks both. The other planes have zero coefficients and must return just their
            // offset, since adding one half to it is truncated away.
            std::vector<int32_t> in[3] = {std::vector<int32_t>(19, half), std::vector<int32_t>(19, half),
                                          std::vector<int32_t>(19, half)};
            for (auto& v : in[c.plane]) v = c.x + o;
            expect_every_tier(k, *from_matrix(coef, off, lo, hi, d, true), in, [&](int p, size_t) {
                return p == c.plane ? c.want + o : off[p];
            });
        }
    }
}

// Sums below the minimum give the minimum, above the maximum the maximum, in
// both variants; float NaN sums give the minimum, infinite ones the limit
// of their sign.
TEST(Matrix3Kernels, SumsOutsideTheLimitsClamp) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The values are on the 8-bit scale with limits 16 and 235: 0.5 * 20 = 10 is too low, 2 * 200
    // = 400 too high, and 1.5 * 100 = 150 passes. Infinity times a zero sample is NaN and
    // therefore gives the minimum.
    struct Case {
        float c0;
        int32_t s0;
        bool flt_only;
        int32_t want;  // -1: the minimum, -2: the maximum, else the code
    } cases[] = {{-1.0f, 200, false, -1}, {2.0f, 200, false, -2}, {0.5f, 20, false, -1}, {1.5f, 100, false, 150},
                 {nan, 100, true, -1},    {inf, 100, true, -2},  {-inf, 100, true, -1}, {inf, 0, true, -1}};
    for (const Kit& k : kKits) {
        // Scales samples and limits to the depth: 1 at 8 bits and 256 at 16, where the limits
        // become 4096 and 60160.
        const int32_t d = k.bytes == 1 ? 8 : 16, sc = 1 << (d - 8);
        const int32_t off[3] = {0, 0, 0}, lo[3] = {16 * sc, 16 * sc, 16 * sc}, hi[3] = {235 * sc, 235 * sc, 235 * sc};
        for (const Case& c : cases) {
            // NaN and infinity have no fixed-point form, so these cases run on the floating-point
            // kits alone.
            if (c.flt_only && !k.flt) continue;
            const float coef[9] = {c.c0, 0, 0, 0, 1, 0, 0, 0, 1};
            // Planes 1 and 2 pass through the identity with input 0 and the highest code, so each
            // case also checks that they stop at their own minimum and maximum, whatever plane 0
            // does.
            const std::vector<int32_t> in[3] = {std::vector<int32_t>(21, c.s0 * sc), std::vector<int32_t>(21, 0),
                                                std::vector<int32_t>(21, 65535 & ((1 << d) - 1))};
            expect_every_tier(k, *from_matrix(coef, off, lo, hi, d, k.flt), in, [&](int p, size_t) {
                if (p == 1) return lo[1];
                if (p == 2) return hi[2];
                return c.want == -1 ? lo[0] : c.want == -2 ? hi[0] : c.want * sc;
            });
        }
    }
}

// BT.2020 into BT.709 RGB: rows normalised, so white and every grey stay
// exact, at 8 and 16 bits, in both variants.
TEST(Matrix3Kernels, RgbGreysAndWhiteStayExact) {
    const qlx_frame_s s = frame(COLOR_PRIMARIES_BT2020, MATRIX_BT2020_NCL), t = frame(COLOR_PRIMARIES_BT709, MATRIX_BT709);
    for (const Kit& k : kKits) {
        const int32_t d = k.bytes == 1 ? 8 : 16;
        // The same ramp on all three planes makes every pixel a grey, so each code of the depth is
        // tested.
        const std::vector<int32_t> all = ramp((1 << d) - 1);
        const std::vector<int32_t> in[3] = {all, all, all};
        expect_every_tier(k, *from_frames(QLX_MODEL_RGB, s, t, d, k.flt, false, kRgb), in,
                          [&](int, size_t x) { return all[x]; });
    }
}

// Fixed point rounds once per output sample: within one code of the exactly
// rounded product of the record's matrix, for RGB and YUV alike.
TEST(Matrix3Kernels, FixedPointWithinOneCodeOfExact) {
    std::mt19937 rng(3);
    for (int bytes : {1, 2}) {
        const Kit& k = kit(bytes, false);
        const int32_t d = bytes == 1 ? 8 : 16;
        for (const Scenario& sc : scenarios(d, false)) {
            // The nearly singular matrices are left out of the accuracy bound only; the
            // comparisons with the model and between the tiers still cover them.
            if (std::string(sc.name).find("singular") != std::string::npos) continue;
            const qlx_matrix3_params_t& r = sc.r->rec;
            std::vector<int32_t> in[3];
            for (auto& row : in) {
                row.resize(4000);
                fill_row(row, (1 << d) - 1, rng, 0);
            }
            const auto out = convert(k, *sc.r, in, false);
            // Counts samples that differ from the exact code at all. The limit below is 5 %: with
            // 3 * 4000 = 12000 samples, count * 20 < 12000 allows fewer than 600.
            int64_t off_by_one = 0;
            for (int p = 0; p < 3; ++p)
                for (size_t x = 0; x < in[0].size(); ++x) {
                    // The reference uses the record's own float coefficients in double precision.
                    // It therefore measures the fixed-point arithmetic, not how well the matrix
                    // follows the colorimetry.
                    double v = r.offset[p];
                    for (int j = 0; j < 3; ++j) v += double(r.coef[3 * p + j]) * (in[j][x] - r.offset[j]);
                    const double want = std::clamp(std::floor(v + 0.5), double(r.min[p]), double(r.max[p]));
                    ASSERT_LE(std::fabs(out[p][x] - want), 1.0) << sc.name << " plane " << p << " pixel " << x;
                    off_by_one += out[p][x] != want;
                }
            // About 3 % of the 8-bit samples are one code off; rounding each
            // term instead misses 12 to 27 %.
            EXPECT_LT(off_by_one * 20, int64_t(in[0].size()) * 3) << sc.name;
        }
    }
}

// At the lane bound: every element 0.99 on a YUV row turns all-maximum and
// all-zero pixels into the maximum and zero on every plane.
TEST(Matrix3Kernels, YuvRowAtTheLaneBound) {
    // At 8 bits an all-maximum pixel sums to 0.99 * (255 + 127 + 127), about 504, and an all-zero
    // one to 0.99 * (0 - 128 - 128), about -253. Both stay outside the range on every plane even
    // with the chroma offset of 128, so a lane that wrapped to the other sign would give the
    // opposite limit.
    float coef[9];
    std::fill(coef, coef + 9, 0.99f);
    for (int bytes : {1, 2}) {
        const Kit& k = kit(bytes, false);
        const int32_t d = bytes == 1 ? 8 : 16, top = (1 << d) - 1, half = 1 << (d - 1);
        const int32_t off[3] = {0, half, half}, lo[3] = {0, 0, 0}, hi[3] = {top, top, top};
        const auto r = from_matrix(coef, off, lo, hi, d, false);
        for (int32_t v : {top, 0}) {
            // 35 pixels leave 3 for the portable kernel with a step of 16 as well as 8.
            const std::vector<int32_t> in[3] = {std::vector<int32_t>(35, v), std::vector<int32_t>(35, v),
                                                std::vector<int32_t>(35, v)};
            expect_every_tier(k, *r, in, [&](int, size_t) { return v; });
        }
    }
}

// ---- Entries 43 and 44 through the shared kernel harness ----

// The fixed-point records (read by the portable kernels of both variants)
// and the floating-point block of one stage, alive for the test program.
std::vector<test::KernelCase> entry_cases() {
    // The returned cases hold raw pointers into these records, so the records must outlive the
    // call. Growing the vector moves only the unique_ptrs, not what they own, which is why fix
    // stays valid when the next record is added.
    static std::vector<RecordsPtr> keep;
    const qlx_frame_s f601 = frame(COLOR_PRIMARIES_SMPTE170M, MATRIX_SMPTE170M);
    const qlx_frame_s f709 = frame(COLOR_PRIMARIES_BT709, MATRIX_BT709);
    const qlx_frame_s f2020 = frame(COLOR_PRIMARIES_BT2020, MATRIX_BT2020_NCL);
    // s and t point to the local frames above, so a Spec is usable only inside this function; the
    // records built from it keep no need for them.
    struct Spec {
        const char* label;
        int32_t model;
        const qlx_frame_s *s, *t;
        int32_t d;
        bool short_range;
    };
    const Spec specs[] = {
        {"yuv_601_to_709_8bit_short", QLX_MODEL_YUV, &f601, &f709, 8, true},
        {"rgb_2020_to_709_8bit", QLX_MODEL_RGB, &f2020, &f709, 8, false},
        {"yuv_2020_to_709_10bit_short", QLX_MODEL_YUV, &f2020, &f709, 10, true},
        {"rgb_2020_to_709_16bit", QLX_MODEL_RGB, &f2020, &f709, 16, false},
    };
    std::vector<test::KernelCase> v;
    for (const Spec& sp : specs) {
        // The plane order has to match the model: one order for YUV and another for RGB.
        const int32_t* comps = sp.model == QLX_MODEL_YUV ? kYvu : kRgb;
        keep.push_back(from_frames(sp.model, *sp.s, *sp.t, sp.d, false, sp.short_range, comps));
        const Records& fix = *keep.back();
        keep.push_back(from_frames(sp.model, *sp.s, *sp.t, sp.d, true, sp.short_range, comps));
        const Records& flt = *keep.back();
        test::KernelCase c;
        c.src = 109;  // the stage entries' row
        // The depth selects the entry and, below, the bytes per sample; the two must agree, so 10
        // bits take the 16-bit entry with 2 bytes.
        c.dst = sp.d > 8 ? QLX_STAGE_ENTRY_PLANE_MATRIX_16BIT : QLX_STAGE_ENTRY_PLANE_MATRIX_8BIT;
        const int bytes = sp.d > 8 ? 2 : 1;
        c.layout.arrays = true;
        c.layout.dst_count = c.layout.src_count = 3;
        for (int i = 0; i < 3; ++i) c.layout.dst[i] = c.layout.src[i] = {bytes, 1};
        c.record_c = &fix.rec;
        c.record_simd = &fix.block;
        c.record_simd_flt = &flt.block;
        c.label = sp.label;
        v.push_back(c);
    }
    return v;
}

}  // namespace

namespace qlx::test {
// The cases are built when the tests are registered and used later, when they run, which is why
// the records are kept in a static vector.
INSTANTIATE_TEST_SUITE_P(PlaneMatrix, KernelEntryTest, ::testing::ValuesIn(entry_cases()), kernel_case_name);
}  // namespace qlx::test
