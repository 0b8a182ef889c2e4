#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "colorimetry/hdr_kind.h"
#include "colorimetry/hdr_lut.h"
#include "colorimetry/hdr_stage.h"
#include "colorimetry/hdr_test_models.h"
#include "support/recording_callbacks.h"

using namespace qlx;
using namespace hdr_test;

namespace {

// Counts the entries of a table outside tolerance of the model, and names
// the first one.
template <class T, class F>
::testing::AssertionResult TableMatches(const std::vector<T>& table, size_t written, F model, double tol,
                                        bool relative) {
    size_t bad = 0, first = 0;
    for (size_t i = 0; i < written; ++i) {
        const double want = model(i);
        const double allowed = relative ? tol * std::max(std::fabs(want), 1e-3) : tol;
        if (!(std::fabs(double(table[i]) - want) <= allowed) && bad++ == 0) first = i;
    }
    if (bad == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << bad << " entries off, first [" << first << "] = " << double(table[first])
                                         << " instead of " << model(first);
}

// The tables of kinds 1 and 2: `entries` + 1 and 2^20 + 1 elements, the
// last of each not written (0).
::testing::AssertionResult HasIndexTableShape(const qlx_hdr_lut_t* t) {
    if (t->linear.size() != 65537u || t->gain.size() != 1048577u || t->encode.size() != 1048577u)
        return ::testing::AssertionFailure() << "sizes " << t->linear.size() << ", " << t->gain.size() << ", "
                                             << t->encode.size();
    if (t->linear[65536] != 0.0f || t->gain[1048576] != 0.0f || t->encode[1048576] != 0)
        return ::testing::AssertionFailure() << "an element past the written ones is not 0";
    return ::testing::AssertionSuccess();
}

}  // namespace

// ---- Functions ----

TEST(HdrTransfer, SystemGammaOfTheRange) {
    struct C {
        double max, gamma;
    };
    // Below about 334 cd/m2 the formula would give less than 1, and 0
    // would give minus infinity: 1 instead.
    for (const C& c : {C{1000, 1.2}, C{4000, 1.4528651963577441}, C{10000, 1.62}, C{200, 1.0}, C{0, 1.0}}) {
        qlx_hdr_luminance_range_t r{};
        EXPECT_TRUE(qlx_hdr_set_luminance_range(&r, 0.0001, c.max));
        EXPECT_DOUBLE_EQ(r.system_gamma, c.gamma) << c.max;
        EXPECT_EQ(r.span, c.max - 0.0001);
        const qlx_hdr_luminance_range_t before = r;
        EXPECT_FALSE(qlx_hdr_set_luminance_range(&r, 0.0001, c.max));
        EXPECT_EQ(std::memcmp(&before, &r, sizeof r), 0);
    }
    qlx_hdr_luminance_range_t r{};
    qlx_hdr_set_luminance_range(&r, 0.0001, 1000);
    EXPECT_TRUE(qlx_hdr_set_luminance_range(&r, 0.005, 1000));  // only min differs
}

TEST(HdrTransfer, PqCodesOfKnownLuminances) {
    struct C {
        double nits;
        int code;
    };
    for (const C& c : {C{100, 33297}, C{203, 38055}, C{1000, 49271}, C{4000, 59150}})
        EXPECT_EQ(std::lround(qlx_pq_encode(c.nits / 10000) * 65535), c.code) << c.nits;
    EXPECT_EQ(qlx_pq_encode(-1e-8), 0.0);  // no real power of a negative value
    EXPECT_DOUBLE_EQ(qlx_pq_encode(0.0), pq(0.0));
    EXPECT_DOUBLE_EQ(qlx_pq_encode(1.0), 1.0);
}

TEST(HdrTransfer, PqToLuminanceStaysInTheRange) {
    qlx_hdr_luminance_range_t r{};
    qlx_hdr_set_luminance_range(&r, 0.0001, 1000);
    for (double nits : {0.01, 1.0, 100.0, 500.0, 999.0})
        EXPECT_NEAR(qlx_pq_to_luminance(&r, pq(nits / 10000)), 0.0001 + nits, 1e-9 * nits) << nits;
    EXPECT_EQ(qlx_pq_to_luminance(&r, 0.0), 0.0001);
    EXPECT_DOUBLE_EQ(qlx_pq_to_luminance(&r, pq(0.4)), 1000.0);
    EXPECT_DOUBLE_EQ(qlx_pq_to_luminance(&r, 1.0), 1000.0);
}

TEST(HdrTransfer, HlgCurveAndItsInverse) {
    EXPECT_DOUBLE_EQ(qlx_hlg_oetf(1.0 / 12), 0.5);
    EXPECT_NEAR(qlx_hlg_oetf(1.0), 1.0, 1e-7);
    EXPECT_EQ(qlx_hlg_oetf(0.0), 0.0);
    for (double e : {0.0, 0.01, 1.0 / 12, 0.2, 0.5, 1.0}) {
        EXPECT_NEAR(qlx_hlg_oetf(e), hlg(e), 1e-8) << e;
        EXPECT_NEAR(qlx_hlg_inverse_oetf(qlx_hlg_oetf(e)), e, 1e-12) << e;
    }
}

TEST(HdrTransfer, InverseOotfOfDarkPixelsIsNoLight) {
    qlx_hdr_luminance_range_t r{};
    qlx_hdr_set_luminance_range(&r, 0.0001, 1000);
    const double g = r.system_gamma;
    // Pixel luminance a rounding step below black (the default weights sum
    // to 1 - 3.4e-8), at black, and far below (negative custom weights).
    for (double ys : {0.0001 * (1 - 3.4e-8), 0.0001, -5.0}) EXPECT_EQ(qlx_hdr_inverse_ootf(&r, 0.0001, ys), 0.0) << ys;
    EXPECT_EQ(qlx_hdr_inverse_ootf(&r, 300.0, -5.0), 0.0);
    const double f = 300, ys = 200;
    const double y = (ys - 0.0001) / r.span;
    EXPECT_DOUBLE_EQ(qlx_hdr_inverse_ootf(&r, f, ys), (f - 0.0001) / r.span * std::pow(y, (1 - g) / g));
    EXPECT_EQ(qlx_hdr_inverse_ootf(&r, 1000, 10), 1.0);  // limited to 1
}

// ---- The object ----

TEST(HdrLut, CreatedWithDefaultsThroughTheHostAndDestroyed) {
    qlx_test::RecordingCallbacks host;
    const qlx_callbacks_s* cb = host.callbacks();
    qlx_hdr_lut_t* t = qlx_hdr_lut_create(CExtAllocator(cb));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(host.allocations.load(), 1);
    EXPECT_EQ(t->depth, 16u);
    EXPECT_EQ(t->entries, 65536u);
    EXPECT_EQ(t->range.min, 0.0001);
    EXPECT_EQ(t->range.max, 1000.0);
    EXPECT_EQ(t->range.span, 999.9999);
    EXPECT_EQ(t->range.system_gamma, 1.2);
    EXPECT_EQ(t->kr, 0.26269999146461487);
    EXPECT_EQ(t->kg, 0.6779999732971191);
    EXPECT_EQ(t->kb, 0.059300001710653305);
    EXPECT_EQ(t->kind, 0);
    EXPECT_EQ(t->apply_avx2, nullptr);
    EXPECT_EQ(t->apply_sse, nullptr);
    EXPECT_EQ(t->apply_exact, nullptr);
    EXPECT_TRUE(t->linear.empty() && t->gain.empty() && t->encode.empty());
    EXPECT_TRUE(t->pq_to_sdr.empty() && t->sdr_to_pq.empty());
    ASSERT_EQ(qlx_hdr_build_kind(t, QLX_HDR_PQ_TO_HLG), QLX_STATUS_OK);
    qlx_hdr_lut_destroy(cb->allocate, cb->deallocate, cb->user_data, &t);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(host.deallocations.load(), 1);
    qlx_hdr_lut_destroy(cb->allocate, cb->deallocate, cb->user_data, &t);  // never created: stays NULL
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(host.deallocations.load(), 1);

    host.fail_at = host.attempts.load() + 1;
    EXPECT_EQ(qlx_hdr_lut_create(CExtAllocator(cb)), nullptr);
}

TEST(HdrLut, KindInstallsItsAppliers) {
    struct C {
        int32_t kind;
        qlx_hdr_apply_fn *avx2, *sse, *exact;
    };
    const C cases[] = {
        {QLX_HDR_PQ_TO_HLG, avx2::qlx_hdr_apply_tables_avx2, sse::qlx_hdr_apply_tables_sse,
         qlx_hdr_apply_pq_to_hlg_exact},
        {QLX_HDR_HLG_TO_PQ, avx2::qlx_hdr_apply_tables_avx2, sse::qlx_hdr_apply_tables_sse,
         qlx_hdr_apply_hlg_to_pq_exact},
        {QLX_HDR_PQ_TO_SDR, qlx_hdr_apply_pq_to_sdr_lut, qlx_hdr_apply_pq_to_sdr_lut, qlx_hdr_apply_pq_to_sdr_lut},
        {QLX_HDR_SDR_TO_PQ, qlx_hdr_apply_sdr_to_pq_lut, qlx_hdr_apply_sdr_to_pq_lut, qlx_hdr_apply_sdr_to_pq_lut},
    };
    Lut t;
    for (const C& c : cases) {
        ASSERT_EQ(qlx_hdr_build_kind(t.t, c.kind), QLX_STATUS_OK);
        EXPECT_EQ(t->kind, c.kind);
        EXPECT_EQ(t->apply_avx2, c.avx2) << c.kind;
        EXPECT_EQ(t->apply_sse, c.sse) << c.kind;
        EXPECT_EQ(t->apply_exact, c.exact) << c.kind;
    }
}

// A failed table allocation leaves no kind and no appliers, reports out of
// memory, and the next decision builds again.  The failure is provoked in a
// child process with a low address-space limit.
TEST(HdrLutDeathTest, FailedBuildLeavesNoKindAndRebuildsNextTime) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators do not survive an address-space limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "the sanitizers' allocators do not survive an address-space limit";
#endif
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto child = [] {
        Lut t;
        rlimit old{};
        getrlimit(RLIMIT_AS, &old);
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        // Room for a little more than `linear` (256 KiB), not for `gain`.
        rlimit low = old;
        low.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (2u << 20);
        if (pages == 0 || setrlimit(RLIMIT_AS, &low) != 0) std::_Exit(3);
        bool built = false;
        const int32_t st = qlx_hdr_update_tables(t.t, QLX_HDR_PQ_TO_HLG, 0.0001, 4000, t->kr, t->kg, t->kb, &built);
        const bool failed_clean = st == QLX_STATUS_OUT_OF_MEMORY && built && t->kind == 0 && !t->apply_sse &&
                                  !t->apply_avx2 && !t->apply_exact;
        setrlimit(RLIMIT_AS, &old);
        const int32_t again = qlx_hdr_update_tables(t.t, QLX_HDR_PQ_TO_HLG, 0.0001, 4000, t->kr, t->kg, t->kb, &built);
        const bool rebuilt = again == QLX_STATUS_OK && built && t->kind == QLX_HDR_PQ_TO_HLG &&
                             t->apply_exact == qlx_hdr_apply_pq_to_hlg_exact && t->gain.size() == kHdrIndexTableSize;
        std::_Exit(failed_clean ? (rebuilt ? 0 : 2) : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

// ---- Tables ----

TEST(HdrTables, PqToHlgEntriesMatchTheirFormulas) {
    for (double max : {1000.0, 4000.0}) {
        Lut t(0.0001, max);
        qlx_hdr_build_pq_to_hlg_tables(t.t);
        ASSERT_TRUE(HasIndexTableShape(t.t));
        const double span = max - 0.0001, delta = span / 1048575, g = gamma_of(max), x = (1 - g) / g;
        const double a = std::floor(0.059300001710653305 * 1048575) / 1048575, c = std::pow(a, x);
        EXPECT_TRUE(TableMatches(t->linear, 65536, [&](size_t i) { return display(i / 65535.0, 0.0001, max) / delta; },
                                 1e-6, true));
        EXPECT_TRUE(TableMatches(
            t->gain, 1048576, [&](size_t i) { return i == 0 ? 0.0 : std::pow(i / 1048575.0, x) / c; }, 1e-6, true));
        EXPECT_TRUE(TableMatches(
            t->encode, 1048576, [&](size_t k) { return 65535 * std::min(hlg(k * c / 1048575), 1.0); }, 1.0, false));
    }
}

TEST(HdrTables, HlgToPqEntriesMatchTheirFormulas) {
    for (double lo : {0.0001, 0.05}) {
        Lut t(lo, 1000);
        qlx_hdr_build_hlg_to_pq_tables(t.t);
        ASSERT_TRUE(HasIndexTableShape(t.t));
        const double delta = (1000 - lo) / 1048575;
        EXPECT_TRUE(TableMatches(t->linear, 65536, [&](size_t i) { return hlg_inverse(i / 65535.0) * 1048575; }, 1e-6,
                                 true));
        EXPECT_TRUE(TableMatches(t->gain, 1048576, [&](size_t i) { return std::pow(i / 1048575.0, 0.2); }, 1e-6, true));
        EXPECT_TRUE(TableMatches(
            t->encode, 1048576,
            [&](size_t j) { return 65535 * pq(((j == 0 ? 0.153 : double(j)) * delta - lo) / 10000); }, 1.0, false));
        // Entries whose luminance lies below the range's black are 0: with a
        // black of 0.05 cd/m2 the first 52 (j * delta < 0.05).
        if (lo == 0.05) {
            EXPECT_EQ(t->encode[52], 0);
            EXPECT_GT(t->encode[53], 0);
        } else {
            EXPECT_GT(t->encode[0], 0);  // 0.153 * delta lies above 0.0001
        }
    }
}

namespace {

// The BT.2390 roll-off onto a 0.5 .. 100 cd/m2 display and the BT.709
// camera curve, with the normalised signal held in [0, 1].
std::vector<double> pq_to_sdr_model(double lo, double hi) {
    const double e1 = pq((lo - 0.0001) / 10000), e2 = pq((hi - 0.0001) / 10000), g = e2 - e1;
    const double min_lum = (pq((0.5 - 0.0001) / 10000) - e1) / g, max_lum = (pq((100 - 0.0001) / 10000) - e1) / g;
    const double ks = 1.5 * max_lum - 0.5;
    std::vector<double> out(65536);
    for (int i = 0; i < 65536; ++i) {
        double a = std::clamp((i / 65535.0 - e1) / g, 0.0, 1.0);
        if (a >= ks && ks != 1) {
            const double t = (a - ks) / (1 - ks);
            a = (t * t * t - 2 * t * t + t) * (1 - ks) + (2 * t * t * t - 3 * t * t + 1) * ks +
                (3 * t * t - 2 * t * t * t) * max_lum;
        }
        const double e = (std::pow(1 - a, 4) * min_lum + a) * g + e1;
        const double l = display(e, 0.0001, 10000);
        const double v = std::min(l, 100.0) / 100;
        out[i] = 65535 * (v < 0.0181 ? 4.5 * v : 1.099 * std::pow(v, 0.45) - 0.099);
    }
    return out;
}

std::vector<uint16_t> pq_to_sdr_table(double lo, double hi) {
    Lut t(lo, hi);
    qlx_hdr_build_pq_to_sdr_table(t.t);
    return t->pq_to_sdr;
}

}  // namespace

TEST(HdrTables, PqToSdrOfTheDefaultRange) {
    const std::vector<uint16_t> t = pq_to_sdr_table(0.0001, 1000);
    ASSERT_EQ(t.size(), 65536u);
    EXPECT_EQ(t[0], 1475);  // PQ black lifted to the display's 0.5 cd/m2
    EXPECT_TRUE(std::is_sorted(t.begin(), t.end()));
    EXPECT_LT(t[43959], 65535);
    EXPECT_TRUE(std::all_of(t.begin() + 43960, t.end(), [](uint16_t v) { return v == 65535; }));
    const std::vector<double> m = pq_to_sdr_model(0.0001, 1000);
    EXPECT_TRUE(TableMatches(t, 65536, [&](size_t i) { return m[i]; }, 1.0, false));
}

// Ranges the roll-off as written mishandles: a black of 0 (valid mastering
// metadata) made every entry 0; a peak at or below the display's white made
// codes above the peak fall back to black.
TEST(HdrTables, PqToSdrOfDegenerateRanges) {
    struct C {
        double lo, hi;
        double nits;  // a luminance above the peak ...
        double sdr;   // ... lands on the peak's SDR signal
    };
    const auto bt709 = [](double v) { return 65535 * (1.099 * std::pow(v, 0.45) - 0.099); };
    const C cases[] = {
        {0.0, 1000, 4000, 65535},
        {0.0001, 150, 4000, 65535},
        {0.0001, 80, 500, bt709(0.8)},
    };
    for (const C& c : cases) {
        const std::vector<uint16_t> t = pq_to_sdr_table(c.lo, c.hi);
        EXPECT_TRUE(std::is_sorted(t.begin(), t.end())) << c.hi;
        EXPECT_GT(t.back(), 0) << c.hi;
        EXPECT_NEAR(t[nearest(pq(c.nits / 10000) * 65535)], c.sdr, 1.0) << c.hi;
        EXPECT_EQ(t.back(), nearest(c.sdr)) << c.hi;
        const std::vector<double> m = pq_to_sdr_model(c.lo, c.hi);
        EXPECT_TRUE(TableMatches(t, 65536, [&](size_t i) { return m[i]; }, 1.0, false)) << c.hi;
    }
    // A peak of one unit above a black of 0 still has a span of signal:
    // black is lifted to the display's 0.5 cd/m2 as in the default range.
    EXPECT_EQ(pq_to_sdr_table(0.0, 0.0001)[0], 1475);
}

TEST(HdrTables, SdrToPqPutsSdrWhiteAt200Nits) {
    Lut t;
    qlx_hdr_build_sdr_to_pq_table(t.t);
    ASSERT_EQ(t->sdr_to_pq.size(), 65536u);
    EXPECT_EQ(t->sdr_to_pq[0], 0);
    EXPECT_EQ(t->sdr_to_pq[100], 8);
    EXPECT_EQ(t->sdr_to_pq[65535], 37953);
    EXPECT_EQ(t->sdr_to_pq[65535], nearest(pq(0.02) * 65535));
    // BT.1886 with a black of 0: 100 cd/m2 x V^2.6 above V = 0.35, and the
    // cubic that meets it there below.
    const auto model = [](size_t i) {
        const double v = i / 65535.0;
        const double l = v < 0.35 ? 100 * std::pow(0.35, 2.6 - 3) * v * v * v : 100 * std::pow(v, 2.6);
        return 65535 * pq(2 * l / 10000);
    };
    EXPECT_TRUE(TableMatches(t->sdr_to_pq, 65536, model, 1.0, false));
}

// With a peak below about 334 cd/m2 the gamma stays 1: black is no gain of
// infinity (peak white on the table path) but black.
TEST(HdrTables, HlgToPqOfADimDisplayKeepsBlackBlack) {
    Lut t(0.0001, 200);
    ASSERT_EQ(qlx_hdr_build_kind(t.t, QLX_HDR_HLG_TO_PQ), QLX_STATUS_OK);
    EXPECT_TRUE(std::all_of(t->gain.begin(), t->gain.end(), [](float g) { return std::isfinite(g); }));
    std::vector<uint16_t> r(8, 0), g(8, 0), b(8, 0);
    uint16_t* rows[3] = {r.data(), g.data(), b.data()};
    qlx_hdr_apply_tables_c(t.t, rows, 8);
    EXPECT_EQ(r, std::vector<uint16_t>(8, 0));
    EXPECT_EQ(b, std::vector<uint16_t>(8, 0));
}

// A zero (or negative) smallest weight counts as one index step: the gains
// stay finite and grey stays near the exact result.
TEST(HdrTables, PqToHlgWithAZeroWeight) {
    for (double kb : {0.0, -0.1}) {
        Lut t(0.0001, 1000);
        t->kr = 0.3;
        t->kb = kb;
        t->kg = 1 - 0.3 - kb;
        ASSERT_EQ(qlx_hdr_build_kind(t.t, QLX_HDR_PQ_TO_HLG), QLX_STATUS_OK);
        EXPECT_TRUE(std::all_of(t->gain.begin(), t->gain.end(), [](float g) { return std::isfinite(g); }));
        const double c = std::pow(1.0 / 1048575, (1 - 1.2) / 1.2);
        EXPECT_NEAR(t->gain[1048575], 1 / c, 1e-6 / c);
        std::vector<uint16_t> a(4, 40000), e(4, 40000);
        uint16_t* ra[3] = {a.data(), a.data() + 1, a.data() + 2};
        uint16_t* re[3] = {e.data(), e.data() + 1, e.data() + 2};
        qlx_hdr_apply_tables_c(t.t, ra, 1);
        qlx_hdr_apply_pq_to_hlg_exact(t.t, re, 1);
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(a[ch], e[ch], 3 * 64) << kb;
    }
}

// ---- Appliers ----

namespace {

std::vector<Pixel> random_pixels(int n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<Pixel> v;
    for (uint16_t x : {0, 1, 65534, 65535}) v.push_back({x, x, x});
    v.push_back({0, 65535, 0});
    v.push_back({65535, 0, 65535});
    while (int(v.size()) < n) {
        const uint16_t grey = uint16_t(rng());
        if (v.size() % 3 == 0)
            v.push_back({grey, grey, grey});
        else
            v.push_back({uint16_t(rng()), uint16_t(rng()), uint16_t(rng())});
    }
    return v;
}

template <class Model>
void ExpectExactApplierMatches(qlx_hdr_lut_t* t, qlx_hdr_apply_fn* apply, Model model) {
    const std::vector<Pixel> px = random_pixels(3000, 7);
    std::vector<uint16_t> rows[3];
    for (const Pixel& p : px) {
        rows[0].push_back(p.r);
        rows[1].push_back(p.g);
        rows[2].push_back(p.b);
    }
    uint16_t* r[3] = {rows[0].data(), rows[1].data(), rows[2].data()};
    apply(t, r, int32_t(px.size()));
    int off = 0;
    for (size_t i = 0; i < px.size(); ++i) {
        const Pixel m = model(t, px[i]);
        off += std::abs(rows[0][i] - m.r) > 1 || std::abs(rows[1][i] - m.g) > 1 || std::abs(rows[2][i] - m.b) > 1;
    }
    EXPECT_EQ(off, 0);
}

}  // namespace

TEST(HdrAppliers, ExactAppliersMatchTheDoubleModel) {
    for (double max : {1000.0, 4000.0}) {
        Lut t(0.0001, max);
        ExpectExactApplierMatches(t.t, qlx_hdr_apply_pq_to_hlg_exact, pq_to_hlg_model);
        ExpectExactApplierMatches(t.t, qlx_hdr_apply_hlg_to_pq_exact, hlg_to_pq_model);
    }
}

// Black with the default weights, and pixels whose luminance is negative
// under custom weights (Kr 0.7, Kb 0.5, so Kg -0.2), come out black and
// never go through an undefined conversion.
TEST(HdrAppliers, ExactAppliersOfPixelsWithoutLight) {
    struct C {
        double kr, kg, kb;
        Pixel in;
    };
    const C cases[] = {
        {kHdrDefaultKr, kHdrDefaultKg, kHdrDefaultKb, {0, 0, 0}},
        {0.7, -0.2, 0.5, {0, 60000, 0}},
    };
    for (qlx_hdr_apply_fn* apply : {qlx_hdr_apply_pq_to_hlg_exact, qlx_hdr_apply_hlg_to_pq_exact}) {
        for (const C& c : cases) {
            Lut t;
            t->kr = c.kr;
            t->kg = c.kg;
            t->kb = c.kb;
            uint16_t r = c.in.r, g = c.in.g, b = c.in.b;
            uint16_t* rows[3] = {&r, &g, &b};
            apply(t.t, rows, 1);
            EXPECT_EQ(r, 0);
            EXPECT_EQ(g, 0);
            EXPECT_EQ(b, 0);
        }
    }
}

TEST(HdrAppliers, HlgToPqPixelIsTheApplierOnOnePixel) {
    Lut t(0.0001, 1000);
    for (const Pixel& p : random_pixels(50, 3)) {
        uint16_t r = p.r, g = p.g, b = p.b;
        qlx_hdr_hlg_to_pq_pixel(t.t, &r, &g, &b);
        const Pixel m = hlg_to_pq_model(t.t, p);
        EXPECT_NEAR(r, m.r, 1);
        EXPECT_NEAR(g, m.g, 1);
        EXPECT_NEAR(b, m.b, 1);
    }
}

// Every table applier against the model on rows of many widths, unaligned,
// with extreme codes; the SIMD appliers touch their last group whole and
// nothing beyond it.
TEST(HdrAppliers, TableAppliersAgreeWithTheScalarSequence) {
    struct Tier {
        const char* name;
        qlx_hdr_apply_fn* fn;
        int group;
        bool fma;
        bool available;
    };
    const Tier tiers[] = {
        {"c", qlx_hdr_apply_tables_c, 1, false, true},
        {"fma_c", qlx_hdr_apply_tables_fma_c, 1, true, true},
        {"sse", sse::qlx_hdr_apply_tables_sse, 4, false, bool(__builtin_cpu_supports("sse4.1"))},
        {"avx2", avx2::qlx_hdr_apply_tables_avx2, 8, true, have_avx2_fma()},
    };
    std::mt19937 rng(11);
    for (int32_t kind : {QLX_HDR_PQ_TO_HLG, QLX_HDR_HLG_TO_PQ}) {
        for (double max : {1000.0, 10000.0}) {
            Lut t(0.0001, max);
            ASSERT_EQ(qlx_hdr_build_kind(t.t, kind), QLX_STATUS_OK);
            for (const Tier& tier : tiers) {
                if (!tier.available) continue;
                for (int32_t n = 1; n <= 70; ++n) {
                    const int32_t covered = (n + tier.group - 1) / tier.group * tier.group;
                    const int offset = n % 3;  // rows start 0, 1 or 2 samples into their buffers
                    std::vector<uint16_t> in[3], got[3], want[3];
                    for (int c = 0; c < 3; ++c) {
                        in[c].assign(covered + 16 + offset, 0xBEEF);
                        for (int32_t i = 0; i < covered; ++i) {
                            const uint32_t x = rng();
                            in[c][offset + i] = x % 7 == 0 ? uint16_t(x % 2 ? 65535 : 0) : uint16_t(x >> 8);
                        }
                        got[c] = want[c] = in[c];
                    }
                    uint16_t* g[3] = {got[0].data() + offset, got[1].data() + offset, got[2].data() + offset};
                    uint16_t* w[3] = {want[0].data() + offset, want[1].data() + offset, want[2].data() + offset};
                    tier.fn(t.t, g, n);
                    tables_model(t.t, w, covered, tier.fma);
                    for (int c = 0; c < 3; ++c) {
                        // Pixels of the last group past n may change (they
                        // lie in the row); everything else is the model's.
                        for (int32_t i = n; i < covered; ++i) w[c][i] = g[c][i];
                        ASSERT_EQ(got[c], want[c]) << tier.name << " kind " << kind << " n " << n << " row " << c;
                    }
                }
            }
        }
    }
}

// The table path against the exact path on grey and coloured pixels above
// the range's black: within three 10-bit codes.
TEST(HdrAppliers, TablesStayNearTheExactTransfer) {
    struct C {
        int32_t kind;
        qlx_hdr_apply_fn* exact;
        double max;
    };
    const C cases[] = {{QLX_HDR_PQ_TO_HLG, qlx_hdr_apply_pq_to_hlg_exact, 1000},
                       {QLX_HDR_PQ_TO_HLG, qlx_hdr_apply_pq_to_hlg_exact, 10000},
                       {QLX_HDR_HLG_TO_PQ, qlx_hdr_apply_hlg_to_pq_exact, 1000},
                       {QLX_HDR_HLG_TO_PQ, qlx_hdr_apply_hlg_to_pq_exact, 10000}};
    for (const C& c : cases) {
        Lut t(0.0001, c.max);
        ASSERT_EQ(qlx_hdr_build_kind(t.t, c.kind), QLX_STATUS_OK);
        // Codes from those of 0.05 cd/m2 on the display up (below, the
        // 20-bit tables of linear light are too coarse).
        const double g = t->range.system_gamma;
        const int lo = c.kind == QLX_HDR_PQ_TO_HLG ? nearest(pq(0.05 / 10000) * 65535)
                                                   : nearest(hlg(std::pow(0.05 / t->range.span, 1 / g)) * 65535);
        std::vector<uint16_t> a[3], e[3];
        std::mt19937 rng(5);
        for (int i = 0; i < 4000; ++i) {
            const int grey = lo + int(rng() % (65536 - lo));
            for (int ch = 0; ch < 3; ++ch) {
                const int v = i % 2 ? grey : std::clamp(grey + int(rng() % 8001) - 4000, lo, 65535);
                a[ch].push_back(uint16_t(v));
            }
        }
        for (int ch = 0; ch < 3; ++ch) e[ch] = a[ch];
        uint16_t* ra[3] = {a[0].data(), a[1].data(), a[2].data()};
        uint16_t* re[3] = {e[0].data(), e[1].data(), e[2].data()};
        qlx_hdr_apply_tables_c(t.t, ra, 4000);
        c.exact(t.t, re, 4000);
        int worst = 0;
        for (int ch = 0; ch < 3; ++ch)
            for (int i = 0; i < 4000; ++i) worst = std::max(worst, std::abs(a[ch][i] - e[ch][i]));
        EXPECT_LE(worst, 3 * 64) << "kind " << c.kind << " max " << c.max;
    }
}
