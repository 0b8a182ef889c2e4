/*
 * These GoogleTest cases check the HDR stage from both ends. The builder tests look at the
 * luminance range, weights and tables made from a source's metadata, and the kernel tests push
 * rows of 16-bit Y, V, U samples through the portable, SSE and AVX2 kernels. A Stage supplies the
 * parameter record and owns the table object it points to, so it must be filled before a kernel
 * runs. Kernel results are then held against recording appliers, a single-precision model that
 * must match bit for bit, or a double-precision model with a tolerance. Tiers the CPU cannot run
 * are skipped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "colorimetry/hdr_stage.h"
#include "colorimetry/hdr_test_models.h"
#include "support/recording_callbacks.h"

using namespace qlx;
using namespace hdr_test;

namespace {

// Three planes of n 16-bit samples, `offset` samples into buffers with
// guard words on both sides.
struct Planes {
    // Sixteen samples are 32 bytes, so a full 256-bit store that starts right at the end of a row
    // still lands in guard words and is detected instead of leaving the buffer.
    static constexpr int kGuard = 16;
    static constexpr uint16_t kGuardWord = 0xA5C3;
    std::vector<uint16_t> buf[3];
    int offset, n;
    // The samples themselves also start as the guard word, so one that a kernel forgets to write
    // reads 42435 rather than a plausible 0.
    Planes(int n_, int offset_) : offset(offset_), n(n_) {
        // With n = 1 and offset = 3 this gives 36 words: 0 to 18 in front, the sample at 19, and
        // 20 to 35 behind.
        for (auto& b : buf) b.assign(size_t(2 * kGuard + offset + n), kGuardWord);
    }
    uint16_t* row(int c) { return buf[c].data() + kGuard + offset; }
    const uint16_t* row(int c) const { return buf[c].data() + kGuard + offset; }
    uint16_t& at(int c, int i) { return row(c)[i]; }
    uint16_t at(int c, int i) const { return row(c)[i]; }
    bool guards_intact() const {
        for (const auto& b : buf) {
            for (int i = 0; i < kGuard + offset; ++i)
                if (b[size_t(i)] != kGuardWord) return false;
            // The n samples between the two guards are skipped, since kernels are expected to
            // write them.
            for (size_t i = size_t(kGuard + offset + n); i < b.size(); ++i)
                if (b[i] != kGuardWord) return false;
        }
        return true;
    }
};

using Kernel = void(uint8_t* const*, const uint8_t* const*, int32_t, const void*);

// Handles one row: the planes go in as byte pointers in the order Y, V, U, and the pixel count
// comes from dst, so src must hold at least that many samples.
void run(Kernel* k, Planes& dst, const Planes& src, const qlx_hdr_params_t* p) {
    uint8_t* d[3];
    const uint8_t* s[3];
    for (int c = 0; c < 3; ++c) {
        d[c] = reinterpret_cast<uint8_t*>(dst.row(c));
        s[c] = reinterpret_cast<const uint8_t*>(src.row(c));
    }
    k(d, s, dst.n, p);
}

struct Tier {
    const char* name;
    Kernel* kernel;
    // Selects the multiply-add order in the models. A fused operation rounds once where a separate
    // multiply and add round twice, so the wrong setting breaks the bit-exact comparison.
    bool fma;
    // Must be tested before the kernel is called, because running it on a CPU without the
    // instructions ends the whole test program.
    bool available;
};
const Tier kPortable{"c", qlx_hdr_16bit_c, false, true};
const Tier kSse{"sse", sse::qlx_hdr_16bit_sse, false, bool(__builtin_cpu_supports("sse4.1"))};
const Tier kAvx2{"avx2", avx2::qlx_hdr_16bit_avx2, true, have_avx2_fma()};

// ---- Models ----

// The vector part of a SIMD kernel on one pixel, in single precision from
// the two portable records (plain or fused multiply-add order).
void vector_model(const qlx_hdr_params_t& p, bool fma, uint16_t* y, uint16_t* v, uint16_t* u) {
    // Clamping comes before the cast because converting an out-of-range float to uint16_t is
    // undefined. In the default rounding mode nearbyint takes ties to even, so 2.5 gives 2 and 3.5
    // gives 4.
    const auto code = [](float x) { return uint16_t(std::clamp(std::nearbyint(x), 0.0f, 65535.0f)); };
    const float* k = p.yuv_to_rgb.coef_flt;  // kVR, kUG, kVG, kUB
    const float c = p.yuv_to_rgb.chroma_offset;
    const float fy = *y, fv = *v - c, fu = *u - c;
    uint16_t r = code(fma ? std::fma(fv, k[0], fy) : k[0] * fv + fy);
    // The order of the additions is part of the expected result. The fused form rounds only the V
    // product on its own, then adds luma and then U; the plain form rounds every product and every
    // sum.
    uint16_t g = code(fma ? std::fma(fu, k[1], std::fma(fy, 1.0f, fv * k[2])) : k[2] * fv + 1.0f * fy + k[1] * fu);
    uint16_t b = code(fma ? std::fma(fu, k[3], fy) : fy + k[3] * fu);
    uint16_t* rows[3] = {&r, &g, &b};
    const qlx_hdr_lut_t* t = p.luts;
    // The two HLG kinds mix the channels through a luminance gain, so they need all three rows at
    // once. The SDR kinds look up each channel alone, with no arithmetic that could depend on the
    // tier.
    if (t->kind == QLX_HDR_PQ_TO_HLG || t->kind == QLX_HDR_HLG_TO_PQ)
        tables_model(t, rows, 1, fma);
    else
        for (uint16_t* x : rows) *x = (t->kind == QLX_HDR_PQ_TO_SDR ? t->pq_to_sdr : t->sdr_to_pq)[*x];
    const float* w = p.rgb_to_yuv.luma_weight_flt;  // Kr', Kg', Kb'
    const float fr = r, fg = g, fb = b;
    // Kept unrounded in ly, because the chroma differences below are taken from this value and not
    // from the stored luma code.
    const float ly = fma ? std::fma(fb, w[2], std::fma(fr, w[0], w[1] * fg)) : w[1] * fg + w[0] * fr + w[2] * fb;
    // The scaled difference is rounded before this offset is added. Near 32768 floats are 1/256
    // apart, so 0.501 added first would become 32768.5 and round to 32768, while rounding first
    // gives 32769.
    const float off = float(p.rgb_to_yuv.chroma_offset);
    *y = code(ly);
    *v = code(std::nearbyint((fr - ly) * p.rgb_to_yuv.cr_scale_flt) + off);
    *u = code(std::nearbyint((fb - ly) * p.rgb_to_yuv.cb_scale_flt) + off);
}

// The whole stage on one pixel in double precision: BT.2020 YUV (full
// range, 16 bits) to R, G, B codes, the transfer, back to YUV.
void stage_model(const qlx_hdr_lut_t* t, uint16_t* y, uint16_t* v, uint16_t* u) {
    // The weights are floats widened to double, so kr is 0.26269999146..., the same value the
    // table object holds, and not the decimal 0.2627.
    const double kr = double(0.2627f), kb = double(0.0593f), kg = 1 - kr - kb;
    // Chroma is centred on 32768 but scaled by 65535, so code 0 lies just beyond -0.5 and code
    // 65535 just short of +0.5.
    const double fy = *y / 65535.0, cr = (*v - 32768.0) / 65535, cb = (*u - 32768.0) / 65535;
    // Green has no chroma plane of its own; it is solved from the luma equation once R and B are
    // known.
    const double r = fy + 2 * (1 - kr) * cr, b = fy + 2 * (1 - kb) * cb, g = (fy - kr * r - kb * b) / kg;
    // R, G and B are rounded to codes here because the transfers take 16-bit codes as input, and
    // nearest() clamps colours that fall outside the range.
    Pixel p{nearest(r * 65535), nearest(g * 65535), nearest(b * 65535)};
    switch (t->kind) {
        case QLX_HDR_PQ_TO_HLG: p = pq_to_hlg_model(t, p); break;
        case QLX_HDR_HLG_TO_PQ: p = hlg_to_pq_model(t, p); break;
        // The SDR kinds read the stage's own tables, so for them this model checks the colour
        // conversions around the lookup and not the table contents.
        case QLX_HDR_PQ_TO_SDR: p = {t->pq_to_sdr[p.r], t->pq_to_sdr[p.g], t->pq_to_sdr[p.b]}; break;
        default: p = {t->sdr_to_pq[p.r], t->sdr_to_pq[p.g], t->sdr_to_pq[p.b]}; break;
    }
    const double lr = p.r / 65535.0, lg = p.g / 65535.0, lb = p.b / 65535.0;
    const double ly = kr * lr + kg * lg + kb * lb;
    *y = nearest(ly * 65535);
    *v = nearest((lr - ly) / (2 * (1 - kr)) * 65535 + 32768);
    *u = nearest((lb - ly) / (2 * (1 - kb)) * 65535 + 32768);
}

// The generator is passed by reference and keeps advancing, so the samples of a call depend on all
// the calls before it; adding a width to a test changes the data of the later ones.
Planes random_planes(int n, int offset, std::mt19937& rng, bool extremes) {
    Planes p(n, offset);
    for (int i = 0; i < n; ++i) {
        const uint32_t x = rng();
        // About a fifth of the pixels get 0 or 65535 in each plane. Y = V = 65535, for instance,
        // puts R near 113850, which makes the kernels clamp.
        if (extremes && x % 5 == 0) {
            for (int c = 0; c < 3; ++c) p.at(c, i) = (rng() & 1) ? 65535 : 0;
        } else {
            p.at(0, i) = uint16_t(rng());
            p.at(1, i) = uint16_t(rng());
            p.at(2, i) = uint16_t(rng());
        }
    }
    return p;
}

}  // namespace

// ---- Builder ----

TEST(HdrStageBuilder, LuminanceRangeOfTheSourceMetadata) {
    struct C {
        const char* name;
        uint8_t cll_present;
        uint32_t max_cll;
        uint8_t mastering_present;
        // In units of 0.0001 cd/m2: 50 stands for 0.005 and 10000000 for 1000.
        int64_t min_lum, max_lum;
        double min, max;
    };
    // A usable MaxCLL sets only the maximum and wins over the mastering data, even for the
    // minimum. Mastering values count by their low 32 bits, so (3 << 32) + 10000000 still means
    // 1000.
    const C cases[] = {
        {"no metadata", 0, 0, 0, 0, 0, 0.0001, 10000},
        {"MaxCLL 1000", 1, 1000, 0, 0, 0, 0.0001, 1000},
        {"MaxCLL 0", 1, 0, 0, 0, 0, 0.0001, 10000},
        {"MaxCLL negative as int32", 1, 0x80000000u, 0, 0, 0, 0.0001, 10000},
        {"MaxCLL before mastering", 1, 400, 1, 50, 10000000, 0.0001, 400},
        {"mastering [0.005, 1000]", 0, 0, 1, 50, 10000000, 0.005, 1000},
        {"mastering with black 0", 0, 0, 1, 0, 10000000, 0, 1000},
        {"mastering low 32 bits", 0, 0, 1, (int64_t(1) << 32) + 50, (int64_t(3) << 32) + 10000000, 0.005, 1000},
        // No span, or a maximum of 0: as without metadata.
        {"mastering min = max", 0, 0, 1, 5000000, 5000000, 0.0001, 10000},
        {"mastering max 0", 0, 0, 1, 0, 0, 0.0001, 10000},
        {"mastering min > max", 0, 0, 1, 600, 500, 0.0001, 10000},
    };
    for (const C& c : cases) {
        qlx_colorimetry_s col{};
        col.content_light_level_present = c.cll_present;
        col.max_content_light_level = c.max_cll;
        col.display_metadata_present = c.mastering_present;
        col.mastering_display.min_luminance = c.min_lum;
        col.mastering_display.max_luminance = c.max_lum;
        // Neither value is a valid result, so an output that the call leaves unwritten fails the
        // comparison.
        double lo = -1, hi = -1;
        qlx_hdr_source_range(&col, &lo, &hi);
        EXPECT_NEAR(lo, c.min, 1e-15) << c.name;
        EXPECT_NEAR(hi, c.max, 1e-9) << c.name;
    }
    Stage s(QLX_HDR_PQ_TO_HLG, max_cll_1000);
    ASSERT_EQ(s.fill(), QLX_STATUS_OK);
    // The gamma is 1.2 + 0.42 * log10(max / 1000), and the logarithm is 0 at a maximum of 1000.
    EXPECT_DOUBLE_EQ(s.luts->range.system_gamma, 1.2);
}

TEST(HdrStageBuilder, WeightsComeFromTheRgbToYuvRecord) {
    Stage s(QLX_HDR_PQ_TO_HLG);
    qlx_test::RecordingCallbacks host;
    ASSERT_EQ(s.fill(CExtAllocator(host.callbacks())), QLX_STATUS_OK);
    ASSERT_NE(s.luts, nullptr);
    EXPECT_EQ(host.allocations.load(), 1);  // the object; its tables are on the standard heap
    EXPECT_EQ(s.rec.luts, s.luts);
    // Exact comparison is intended. The weights are single-precision values widened to double; kg
    // in particular is 0.67800003, whereas 1 - kr - kb worked out in double would be
    // 0.67799999937.
    EXPECT_EQ(s.luts->kr, 0.26269999146461487);
    EXPECT_EQ(s.luts->kb, 0.0593000091612339);
    EXPECT_EQ(s.luts->kg, 0.6780000329017639);
    EXPECT_EQ(s.luts->kind, QLX_HDR_PQ_TO_HLG);
    EXPECT_EQ(s.luts->range.max, 10000.0);
    EXPECT_EQ(s.luts->apply_sse, sse::qlx_hdr_apply_tables_sse);
    // The blocks hold the records' values; the gaps stay zero.
    EXPECT_EQ(s.rec.yuv_to_rgb_flt.coef_flt[0].f32[7], s.rec.yuv_to_rgb.coef_flt[0]);
    // Block and coefficient indices differ: block 4 takes coefficient 3. The lanes read in these
    // checks vary because a value is repeated across its block.
    EXPECT_EQ(s.rec.yuv_to_rgb_flt.coef_flt[4].f32[0], s.rec.yuv_to_rgb.coef_flt[3]);
    EXPECT_EQ(s.rec.rgb_to_yuv_flt.cr_scale.f32[3], s.rec.rgb_to_yuv.cr_scale_flt);
    EXPECT_EQ(s.rec.rgb_to_yuv_flt.chroma_offset.i32[2], 32768);
    EXPECT_EQ(s.rec.yuv_to_rgb_fix.clamp_max.i32[5], 65535);
    EXPECT_EQ(s.rec.rgb_to_yuv_fix.luma_weight_r.i32[1], s.rec.rgb_to_yuv.luma_weight_fix[0]);
    for (const uint8_t* z : {s.rec.zero0, s.rec.zero1, s.rec.zero2})
        EXPECT_TRUE(std::all_of(z, z + 8, [](uint8_t b) { return b == 0; }));
    // The object came from the host's callbacks and has to go back through them; the Stage
    // destructor passes null callbacks.
    qlx_hdr_lut_destroy(host.callbacks()->allocate, host.callbacks()->deallocate, host.callbacks()->user_data,
                        &s.luts);

    Stage failing(QLX_HDR_PQ_TO_HLG);
    // Makes the very next allocation attempt fail, which is the one for the table object, as this
    // stage does not have one yet.
    host.fail_at = host.attempts.load() + 1;
    EXPECT_EQ(failing.fill(CExtAllocator(host.callbacks())), QLX_STATUS_OUT_OF_MEMORY);
    EXPECT_EQ(failing.luts, nullptr);
}

// Later builds (the other slices, the next plan) reuse the tables while
// range, weights and kind stay; a new kind, range, weight or depth rebuilds.
TEST(HdrStageBuilder, TablesAreRebuiltOnlyWhenSomethingChanged) {
    Stage s(QLX_HDR_PQ_TO_HLG, max_cll_1000);
    ASSERT_EQ(s.fill(), QLX_STATUS_OK);
    // A computed gain is never negative, so -1 survives only if the second fill leaves the tables
    // alone.
    s.luts->gain[5] = -1.0f;  // marks this build's tables
    ASSERT_EQ(s.fill(), QLX_STATUS_OK);
    EXPECT_EQ(s.luts->gain[5], -1.0f);

    Stage sdr(QLX_HDR_PQ_TO_SDR, max_cll_1000);
    // Hands the HLG table object to the SDR stage and leaves s with null, so the object still has
    // exactly one owner to free it.
    std::swap(sdr.luts, s.luts);
    ASSERT_EQ(sdr.fill(), QLX_STATUS_OK);
    EXPECT_EQ(sdr.luts->kind, QLX_HDR_PQ_TO_SDR);
    EXPECT_EQ(sdr.luts->apply_sse, qlx_hdr_apply_pq_to_sdr_lut);
    EXPECT_EQ(sdr.luts->apply_avx2, qlx_hdr_apply_pq_to_sdr_lut);
    EXPECT_EQ(sdr.luts->apply_exact, qlx_hdr_apply_pq_to_sdr_lut);
    // One entry for each 16-bit code, which lets a sample index the table without a bounds check.
    EXPECT_EQ(sdr.luts->pq_to_sdr.size(), 65536u);

    qlx_hdr_lut_t* t = sdr.luts;
    const double kr = t->kr, kg = t->kg, kb = t->kb;
    // Starts as true so that the EXPECT_FALSE below proves the call wrote it.
    bool built = true;
    // Same range as the fill above: MaxCLL 1000 with the default minimum of 0.0001.
    ASSERT_EQ(qlx_hdr_update_tables(t, QLX_HDR_PQ_TO_SDR, 0.0001, 1000, kr, kg, kb, &built), QLX_STATUS_OK);
    EXPECT_FALSE(built);
    struct C {
        const char* what;
        double min, max, kr;
        uint32_t depth;
    };
    // The rows build on each other: each differs in one respect from the state the previous row
    // left, so the order matters. The weight row, for example, keeps the new minimum of 0.005 and
    // changes only kr.
    const C changes[] = {
        {"range", 0.005, 1000, kr, 16},
        {"weight", 0.005, 1000, 0.25, 16},
        {"depth", 0.005, 1000, 0.25, 10},
    };
    for (const C& c : changes) {
        // Depth is not an argument of the update, so tables of another depth are imitated by
        // writing the field; the rebuild then has to set it back to 16.
        t->depth = c.depth;
        ASSERT_EQ(qlx_hdr_update_tables(t, QLX_HDR_PQ_TO_SDR, c.min, c.max, c.kr, kg, kb, &built), QLX_STATUS_OK);
        EXPECT_TRUE(built) << c.what;
        EXPECT_EQ(t->depth, 16u);
        EXPECT_EQ(t->kr, c.kr);
        EXPECT_EQ(t->kind, QLX_HDR_PQ_TO_SDR);
    }
}

// ---- Row kernels ----

namespace {

struct Call {
    int32_t n;
    std::vector<uint16_t> rgb[3];
};
// Appliers are plain function pointers without a user argument, so the recordings go to globals.
// They must be cleared before each kernel run.
std::vector<Call> g_vector_calls, g_tail_calls;

// Copies the R, G, B rows the kernel passes, since the pointers are not kept past the call. The
// rows stay unchanged, so a recorder acts as an identity transfer and the kernel's output should
// equal its input.
void record(std::vector<Call>& calls, uint16_t* const* rows, int32_t n) {
    Call c{n, {}};
    for (int ch = 0; ch < 3; ++ch) c.rgb[ch].assign(rows[ch], rows[ch] + n);
    calls.push_back(std::move(c));
}
void record_vector(const qlx_hdr_lut_t*, uint16_t* const* rows, int32_t n) { record(g_vector_calls, rows, n); }
void record_tail(const qlx_hdr_lut_t*, uint16_t* const* rows, int32_t n) { record(g_tail_calls, rows, n); }

}  // namespace

// Which pixels of a row the vector part and the portable sequence get, and
// that a neutral pixel stays neutral on both paths: R = G = B = Y before
// the applier and the same Y with neutral chroma after.
TEST(HdrStageKernels, RowSplitAndNeutralPixels) {
    struct C {
        int32_t n, vector_count, tail;
    };
    // From 4 pixels up, the tail is n % 8 but at least 4. So 13 splits into 8 + 5, while 9 would
    // leave only 1 and splits into 5 + 4; up to 7 pixels everything is tail.
    const C cases[] = {{1, 0, 1},  {3, 0, 3},  {4, 0, 4},   {7, 0, 7},   {8, 4, 4},
                       {9, 5, 4},  {12, 8, 4}, {13, 8, 5},  {16, 12, 4}, {17, 13, 4}};
    Stage s(QLX_HDR_PQ_TO_SDR);
    ASSERT_EQ(s.fill(), QLX_STATUS_OK);
    // Replaces the appliers after fill(), which would otherwise install its own.
    s.luts->apply_sse = s.luts->apply_avx2 = record_vector;
    s.luts->apply_exact = record_tail;
    std::mt19937 rng(1);
    for (const Tier& tier : {kPortable, kSse, kAvx2}) {
        if (!tier.available) continue;
        for (const C& c : cases) {
            g_vector_calls.clear();
            g_tail_calls.clear();
            // Different offsets leave source and destination misaligned in different ways.
            Planes src(c.n, 1), dst(c.n, 3);
            for (int i = 0; i < c.n; ++i) {
                src.at(0, i) = uint16_t(rng());
                // 32768 is the zero point of chroma, so the conversion adds nothing to Y and all
                // three channels must equal it exactly.
                src.at(1, i) = src.at(2, i) = 32768;
            }
            run(tier.kernel, dst, src, &s.rec);
            const bool portable = tier.kernel == kPortable.kernel;
            const int32_t vector_count = portable ? 0 : c.vector_count, tail = portable ? c.n : c.tail;
            // A fatal assertion, because the checks below index the first recorded call.
            ASSERT_EQ(g_vector_calls.size(), vector_count ? 1u : 0u) << tier.name << " n " << c.n;
            ASSERT_EQ(g_tail_calls.size(), 1u) << tier.name << " n " << c.n;
            if (vector_count) {
                EXPECT_EQ(g_vector_calls[0].n, vector_count) << tier.name << " n " << c.n;
            }
            EXPECT_EQ(g_tail_calls[0].n, tail) << tier.name << " n " << c.n;
            for (const Call& call : g_vector_calls)
                for (int i = 0; i < call.n; ++i)
                    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(call.rgb[ch][i], src.at(0, i)) << tier.name << " " << i;
            // The tail is the end of the row, so its pixel i is source pixel n - tail + i.
            for (int i = 0; i < tail; ++i)
                for (int ch = 0; ch < 3; ++ch)
                    EXPECT_EQ(g_tail_calls[0].rgb[ch][i], src.at(0, c.n - tail + i)) << tier.name << " " << i;
            for (int i = 0; i < c.n; ++i) {
                EXPECT_EQ(dst.at(0, i), src.at(0, i)) << tier.name << " n " << c.n << " at " << i;
                EXPECT_EQ(dst.at(1, i), 32768);
                EXPECT_EQ(dst.at(2, i), 32768);
            }
            EXPECT_TRUE(dst.guards_intact());
        }
    }
}

// The SIMD kernels bit for bit: the vector part is the single-precision
// sequence, the rest of the row the portable sequence with the scalar form
// of the tier's applier; widths 1 to 17 and longer, unaligned rows, extreme
// samples, nothing written outside the destination rows, sources kept.
TEST(HdrStageKernels, SimdKernelsFollowTheirSequences) {
    std::mt19937 rng(2);
    for (int32_t kind : {QLX_HDR_PQ_TO_HLG, QLX_HDR_HLG_TO_PQ, QLX_HDR_PQ_TO_SDR, QLX_HDR_SDR_TO_PQ}) {
        Stage s(kind, max_cll_1000);
        ASSERT_EQ(s.fill(), QLX_STATUS_OK);
        for (const Tier& tier : {kSse, kAvx2}) {
            if (!tier.available) continue;
            // Relies on the two HLG kinds being numbered below the SDR ones. For them the rest of
            // the row must use the same tables and multiply-add order as the vector part; the
            // exact applier would give slightly different codes within one row.
            qlx_hdr_apply_fn* tail_apply = kind > QLX_HDR_HLG_TO_PQ ? s.luts->apply_exact
                                           : tier.fma               ? qlx_hdr_apply_tables_fma_c
                                                                    : qlx_hdr_apply_tables_c;
            for (int32_t n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 31, 64, 101}) {
                // The two offsets always differ, and over the widths each runs through 0 to 3; n =
                // 7 gives 3 for the source and 0 for the destination.
                const Planes src = random_planes(n, n % 4, rng, true);
                const Planes before = src;
                Planes dst(n, (n + 1) % 4), want(n, 0);
                run(tier.kernel, dst, src, &s.rec);

                int32_t count = 0;
                // For example 31 gives 24, 64 gives 60 and 101 gives 96. Below 4 the formula would
                // turn negative, as with 3 - 4, hence the condition.
                if (n >= 4) count = n - std::max(n % 8, 4);
                for (int i = 0; i < n; ++i)
                    for (int c = 0; c < 3; ++c) want.at(c, i) = src.at(c, i);
                // The model works in place, which is why want first receives a copy of the source.
                for (int i = 0; i < count; ++i) vector_model(s.rec, tier.fma, &want.at(0, i), &want.at(1, i), &want.at(2, i));
                uint16_t* w[3] = {want.row(0) + count, want.row(1) + count, want.row(2) + count};
                const uint16_t* ws[3] = {src.row(0) + count, src.row(1) + count, src.row(2) + count};
                // Picks up where the vector part ends, reading the untouched source and writing
                // the rest of want. At least one pixel is left at every width.
                qlx_hdr_portable_rows(w, ws, n - count, &s.rec, tail_apply);

                for (int c = 0; c < 3; ++c)
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ(dst.at(c, i), want.at(c, i))
                            << tier.name << " kind " << kind << " n " << n << " plane " << c << " at " << i;
                EXPECT_TRUE(dst.guards_intact());
                for (int c = 0; c < 3; ++c) EXPECT_EQ(src.buf[c], before.buf[c]);
            }
        }
    }
}

// Every tier against the double-precision model of the stage, on pixels
// from 0.05 cd/m2 up: within 2 codes of 16 bits (the rounding of the two
// colour conversions), except that the SIMD tiers' 20-bit tables for kinds
// 1 and 2 may be three 10-bit codes off the exact transfer.
TEST(HdrStageKernels, TiersStayNearTheDoubleModel) {
    for (int32_t kind : {QLX_HDR_PQ_TO_HLG, QLX_HDR_HLG_TO_PQ, QLX_HDR_PQ_TO_SDR, QLX_HDR_SDR_TO_PQ}) {
        for (bool metadata : {false, true}) {
            Stage s(kind, metadata ? max_cll_1000 : nullptr);
            ASSERT_EQ(s.fill(), QLX_STATUS_OK);
            const double g = s.luts->range.system_gamma;
            // The 16-bit code for 0.05 cd/m2 in the source's own signal. For HLG the display light
            // is first taken back through the system gamma; PQ is absolute, so it is only divided
            // by 10000. SDR to PQ has no dark limit.
            const int lo = kind == QLX_HDR_HLG_TO_PQ ? nearest(hlg(std::pow(0.05 / s.luts->range.span, 1 / g)) * 65535)
                           : kind == QLX_HDR_SDR_TO_PQ ? 0
                                                       : nearest(pq(0.05 / 10000) * 65535);
            std::mt19937 rng(3);
            const int n = 509;
            Planes src(n, 0);
            for (int i = 0; i < n; ++i) {
                // Luma above the dark limit, chroma up to a fifth of the
                // span off neutral, every R, G, B at or above the limit.
                do {
                    src.at(0, i) = uint16_t(lo + rng() % (65536 - lo));
                    // Every fourth pixel is an exact grey; the others spread by up to 13000 codes
                    // either way.
                    const int spread = i % 4 == 0 ? 0 : 13000;
                    src.at(1, i) = uint16_t(32768 + (spread ? int(rng() % (2 * spread + 1)) - spread : 0));
                    src.at(2, i) = uint16_t(32768 + (spread ? int(rng() % (2 * spread + 1)) - spread : 0));
                    const double y = src.at(0, i), v = src.at(1, i) - 32768.0, u = src.at(2, i) - 32768.0;
                    const double r = y + 1.4746 * v, b = y + 1.8814 * u, gg = y - 0.16455 * u - 0.57135 * v;
                    // The margin of 64 codes, one 10-bit step, keeps rounding from taking a
                    // channel below the limit, and the upper bound avoids clipping. A rejected
                    // pixel is drawn again in full, luma included.
                    if (std::min({r, gg, b}) >= lo + 64 && std::max({r, gg, b}) <= 65535) break;
                } while (true);
            }
            Planes want = src;
            for (int i = 0; i < n; ++i) stage_model(s.luts, &want.at(0, i), &want.at(1, i), &want.at(2, i));
            for (const Tier& tier : {kPortable, kSse, kAvx2}) {
                if (!tier.available) continue;
                // One 10-bit code is 64 codes of 16 bits, so the table tiers may be off by 192.
                // The portable kernel uses the exact applier and keeps the limit of 2.
                const int limit = kind <= QLX_HDR_HLG_TO_PQ && tier.kernel != kPortable.kernel ? 3 * 64 : 2;
                Planes dst(n, 0);
                run(tier.kernel, dst, src, &s.rec);
                // Only the largest difference is reported, with its pixel, so a bad tier gives one
                // message instead of hundreds.
                int worst = 0, at = 0;
                for (int c = 0; c < 3; ++c)
                    for (int i = 0; i < n; ++i)
                        if (std::abs(dst.at(c, i) - want.at(c, i)) > worst) {
                            worst = std::abs(dst.at(c, i) - want.at(c, i));
                            at = i;
                        }
                EXPECT_LE(worst, limit) << tier.name << " kind " << kind << " metadata " << metadata << " pixel "
                                        << src.at(0, at) << "," << src.at(1, at) << "," << src.at(2, at);
            }
        }
    }
}

// A flat row stays flat in every tier (the vector part and the portable
// rest use the same tables): among them the dark neutral PQ row that two
// different transfers once split into 64 and 80 (10-bit HLG).
TEST(HdrStageKernels, FlatRowsStayFlat) {
    struct C {
        int32_t kind;
        uint16_t y, v, u;
    };
    const C cases[] = {
        {QLX_HDR_PQ_TO_HLG, 898, 32768, 32768},  // 10-bit PQ 76, short range, no metadata
        {QLX_HDR_PQ_TO_HLG, 20000, 36000, 30000},
        {QLX_HDR_HLG_TO_PQ, 3000, 32768, 32768},
        {QLX_HDR_HLG_TO_PQ, 30000, 29000, 35000},
    };
    for (const C& c : cases) {
        Stage s(c.kind);
        ASSERT_EQ(s.fill(), QLX_STATUS_OK);
        for (const Tier& tier : {kPortable, kSse, kAvx2}) {
            if (!tier.available) continue;
            // Both widths mix the two paths on the SIMD tiers: 13 pixels split into 8 + 5 and 16
            // into 12 + 4.
            for (int n : {13, 16}) {
                Planes src(n, 0), dst(n, 0);
                for (int i = 0; i < n; ++i) {
                    src.at(0, i) = c.y;
                    src.at(1, i) = c.v;
                    src.at(2, i) = c.u;
                }
                run(tier.kernel, dst, src, &s.rec);
                for (int p = 0; p < 3; ++p) {
                    const auto [lo, hi] = std::minmax_element(dst.row(p), dst.row(p) + n);
                    // One code of difference is accepted because the vector part and the portable
                    // rest round their colour conversions differently.
                    EXPECT_LE(*hi - *lo, 1) << tier.name << " kind " << c.kind << " Y " << c.y << " n " << n
                                            << " plane " << p;
                }
            }
        }
    }
}
