// HDR transfer conversions through QLX_Transform: PQ -> SDR with the
// BT.2390 tone mapping from the source's metadata, SDR -> PQ, PQ <-> HLG,
// against a double-precision model of BT.2100 and the tone curve, in every
// tier and slice count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "colorimetry/hdr_stage.h"
#include "colorimetry/hdr_test_models.h"
#include "core/instance.h"
#include "core/kernel_table/stage_entries.h"
#include "core/threads/cpu.h"
#include "qlx.h"
#include "support/host_fixtures.h"
#include "support/recording_callbacks.h"
#include "support/transform_harness.h"

using namespace qlx_test;

namespace {

namespace m = hdr_test;

// ---- the model ----------------------------------------------------------------

// The source's luminance range as the metadata gives it.
struct Meta {
    int cll;            // MaxCLL in cd/m2; 0: no light levels
    double mdl_lo, mdl_hi;  // mastering display in cd/m2; hi 0: none
};

void RangeOf(const Meta& md, double& lo, double& hi) {
    lo = 0.0001;
    hi = 10000.0;
    if (md.cll > 0) {
        hi = md.cll;
    } else if (md.mdl_hi > md.mdl_lo) {
        lo = md.mdl_lo;
        hi = md.mdl_hi;
    }
}

// Luminance of a PQ signal in [lo, lo + span].
double PqLuminance(double e, double lo, double span) {
    const double x = std::pow(e, 1.0 / m::m2);
    if (x <= m::c1) return lo;
    return lo + span * std::min(m::pq_inverse(e) * 10000.0 / span, 1.0);
}

// PQ signal -> SDR signal (0 ... 1): BT.2390's EETF onto a 0.5 ... 100 cd/m2
// display (the normalised signal held in [0, 1]), then the BT.709 curve.
double PqToSdr(double e, double lo, double hi) {
    const double e1 = m::pq((lo - 0.0001) / 10000), e2 = m::pq((hi - 0.0001) / 10000), g = e2 - e1;
    const double min_lum = (m::pq((0.5 - 0.0001) / 10000) - e1) / g;
    const double max_lum = (m::pq((100 - 0.0001) / 10000) - e1) / g;
    const double ks = 1.5 * max_lum - 0.5;
    double a = std::clamp((e - e1) / g, 0.0, 1.0);
    if (a >= ks && ks != 1) {
        const double t = (a - ks) / (1 - ks);
        a = (t * t * t - 2 * t * t + t) * (1 - ks) + (2 * t * t * t - 3 * t * t + 1) * ks +
            (3 * t * t - 2 * t * t * t) * max_lum;
    }
    const double out = (std::pow(1 - a, 4) * min_lum + a) * g + e1;
    const double gl = std::min(PqLuminance(out, 0.0001, 9999.9999), 100.0) / 100.0;
    return gl < 0.0181 ? 4.5 * gl : 1.099 * std::pow(gl, 0.45) - 0.099;
}

// SDR signal -> PQ signal: BT.1886 onto 100 cd/m2, SDR white at 200 cd/m2.
double SdrToPq(double v) {
    const double l = v < 0.35 ? 100 * std::pow(0.35, -0.4) * v * v * v : 100 * std::pow(v, 2.6);
    return m::pq(2 * l / 10000);
}

// Neutral PQ -> HLG: scene light of the display luminance through the
// inverse OOTF of a display of peak hi.
double PqToHlg(double e, double lo, double hi) {
    const double f = PqLuminance(e, lo, hi - lo);
    const double y = (f - lo) / (hi - lo);
    return m::hlg(std::min(y > 0 ? std::pow(y, 1 / m::gamma_of(hi)) : 0.0, 1.0));
}

// Neutral HLG -> PQ.
double HlgToPq(double s, double lo, double hi) {
    const double f = std::min(std::pow(m::hlg_inverse(s), m::gamma_of(hi)), 1.0);
    return m::pq(f * (hi - lo) / 10000);
}

enum Transfer { PQ, HLG, SDR };

double Model(Transfer from, Transfer to, double e, const Meta& md) {
    double lo, hi;
    RangeOf(md, lo, hi);
    if (from == PQ && to == SDR) return PqToSdr(e, lo, hi);
    if (from == SDR) return SdrToPq(e);
    if (from == PQ) return PqToHlg(e, lo, hi);
    return HlgToPq(e, lo, hi);
}

int32_t TransferCode(Transfer t) {
    return t == PQ ? TRANSFER_SMPTE2084 : t == HLG ? TRANSFER_ARIB_STD_B67 : TRANSFER_BT709;
}

// ---- frames ---------------------------------------------------------------------

uint32_t FC(const char* s) { return QLX_FOURCC(s[0], s[1], s[2], s[3]); }

// Bits of the formats used here, and where their samples sit in a word.
int DepthOf(const char* f) { return std::strcmp(f, "NV12") == 0 ? 8 : std::strcmp(f, "P016") == 0 ? 16 : 10; }

// Nominal black and white of short-range luma at `depth` bits.
double Black(int depth) { return double(16 << (depth - 8)); }
double Span(int depth) { return double(219 << (depth - 8)); }

// One flat colour in every pixel of a 4:2:0 frame (NV12, P010, P016):
// short-range codes at the format's depth.
void WriteFlat(GuardedFrame& f, const char* fmt, int y, int u, int v) {
    const int d = DepthOf(fmt);
    const int shift = d == 10 ? 6 : 0;
    for (int p = 0; p < 2; ++p)
        for (int r = 0; r < f.Rows(p); ++r) {
            uint8_t* row = f.Row(p, r);
            const int samples = d == 8 ? f.RowBytes(p) : f.RowBytes(p) / 2;
            for (int i = 0; i < samples; ++i) {
                const int val = (p == 0 ? y : (i % 2 == 0 ? u : v)) << shift;
                if (d == 8) {
                    row[i] = uint8_t(val);
                } else {
                    row[2 * i] = uint8_t(val);
                    row[2 * i + 1] = uint8_t(val >> 8);
                }
            }
        }
}

// Sample i of row r of plane p, at the format's depth.
int Sample(const GuardedFrame& f, const char* fmt, int p, int r, int i) {
    const int d = DepthOf(fmt);
    const uint8_t* row = f.Row(p, r);
    if (d == 8) return row[i];
    const int w = row[2 * i] | (row[2 * i + 1] << 8);
    return d == 10 ? w >> 6 : w;
}

struct Frames {
    Transfer from, to;
    Meta meta;
    int32_t src_primaries = COLOR_PRIMARIES_BT2020, dst_primaries = COLOR_PRIMARIES_BT709;
};

void SetUp(qlx_frame_s& f, Transfer t, int32_t primaries, const Meta* md) {
    qlx_colorimetry_s& c = f.colorimetry;
    c.transfer_characteristics = TransferCode(t);
    c.color_primaries = primaries;
    c.matrix_coefficients = primaries == COLOR_PRIMARIES_BT2020 ? MATRIX_BT2020_NCL : MATRIX_BT709;
    c.signal_range = SHORT;
    if (md && md->cll > 0) {
        c.content_light_level_present = 1;
        c.max_content_light_level = uint32_t(md->cll);
    } else if (md && md->mdl_hi > 0) {
        c.display_metadata_present = 1;
        c.mastering_display.min_luminance = uint32_t(std::lround(md->mdl_lo * 10000));
        c.mastering_display.max_luminance = uint32_t(std::lround(md->mdl_hi * 10000));
    }
}

::testing::AssertionResult Convert(GuardedFrame& dst, GuardedFrame& src, const Frames& fr, uint32_t flags) {
    RecordingCallbacks rec;
    ScopedHandle handle(rec.callbacks());
    if (!handle.h) return ::testing::AssertionFailure() << "no handle";
    SetUp(src.frame, fr.from, fr.src_primaries, &fr.meta);
    SetUp(dst.frame, fr.to, fr.dst_primaries, nullptr);
    qlx_config_s cfg = SyncConfig(flags | CONFIG_FLAG_DISABLE_MULTITHREADING);
    const int32_t st = QLX_Transform(handle.h, &dst.frame, &src.frame, &cfg);
    if (st != QLX_STATUS_OK)
        return ::testing::AssertionFailure() << "status " << st << "\n" << to_string(rec.messages());
    if (!dst.GuardsIntact() || !src.GuardsIntact()) return ::testing::AssertionFailure() << "guard bytes changed";
    return ::testing::AssertionSuccess();
}

constexpr uint32_t kTiers[] = {0u, CONFIG_FLAG_DISABLE_AVX2, CONFIG_FLAG_DISABLE_AVX2 | CONFIG_FLAG_DISABLE_SSE4};

const char* TierName(uint32_t f) {
    return f == 0 ? "AVX2" : (f & CONFIG_FLAG_DISABLE_SSE4) ? "portable" : "SSE4.1";
}

// ---- neutral greys --------------------------------------------------------------

struct Grey {
    const char* src;
    const char* dst;
    Transfer from, to;
    Meta meta;
    int in;           // source luma code
    double expected;  // target luma as the model gives it (-1: only the model)
    double tolerance; // SIMD tiers against the model, in target codes
    double portable;  // the portable tier against the model
};

constexpr Meta kNone{0, 0, 0}, kCll1000{1000, 0, 0}, kCll150{150, 0, 0}, kCll80{80, 0, 0},
    kMastering0To1000{0, 0, 1000};

// Kinds 1 and 2: the SIMD tiers' 20-bit tables within 3 codes, the exact
// portable path within 1; kinds 3 and 4 (one table lookup) within 2.
const Grey kGreys[] = {
    {"P010", "NV12", PQ, SDR, kCll1000, 64, 20.9, 2, 2},
    {"P010", "NV12", PQ, SDR, kCll1000, 509, 200.7, 2, 2},
    {"P010", "NV12", PQ, SDR, kCll1000, 573, 223.5, 2, 2},
    {"P010", "NV12", PQ, SDR, kCll1000, 657, 235, 2, 2},
    {"P010", "NV12", PQ, SDR, kCll1000, 940, 235, 2, 2},
    {"P010", "NV12", PQ, SDR, kNone, 509, 176.3, 2, 2},
    {"P010", "NV12", PQ, SDR, kNone, 573, 199.4, 2, 2},
    {"P010", "NV12", PQ, SDR, kNone, 723, 233.0, 2, 2},
    {"P010", "NV12", PQ, SDR, kNone, 855, 235, 2, 2},
    // Mastering black 0 is a valid range (not a black picture).
    {"P010", "NV12", PQ, SDR, kMastering0To1000, 64, 20.9, 2, 2},
    {"P010", "NV12", PQ, SDR, kMastering0To1000, 509, 200.7, 2, 2},
    {"P010", "NV12", PQ, SDR, kMastering0To1000, 573, 223.5, 2, 2},
    // Light levels low enough to put the knee's start at or past the top of
    // the signal: the signal is held in range, so the top stays white.
    {"P010", "NV12", PQ, SDR, kCll150, 855, 235, 2, 2},
    {"P010", "NV12", PQ, SDR, kCll80, 657, 212.0, 2, 2},
    {"NV12", "P010", SDR, PQ, kNone, 235, 571.3, 2, 2},
    {"NV12", "P010", SDR, PQ, kNone, 126, 416.7, 2, 2},
    {"NV12", "P010", SDR, PQ, kNone, 64, 254.6, 2, 2},
    {"NV12", "P010", SDR, PQ, kNone, 16, 64, 2, 2},
    {"P010", "P010", HLG, PQ, kCll1000, 721, 572.75, 3, 1},
    {"P010", "P010", HLG, PQ, kCll1000, 940, 722.6, 3, 1},
    {"P010", "P010", HLG, PQ, kNone, 721, 737.0, 3, 1},
    {"P010", "P010", PQ, HLG, kCll1000, 64, 64, 0, 0},  // black stays black exactly
    {"P010", "P010", PQ, HLG, kCll1000, 509, 615.4, 3, 1},
    {"P010", "P010", PQ, HLG, kCll1000, 573, 721.4, 3, 1},
    {"P010", "P010", PQ, HLG, kCll1000, 723, 940, 3, 1},
    {"P010", "P010", PQ, HLG, kNone, 509, -1, 3, 1},
    {"P010", "P010", PQ, HLG, kNone, 573, -1, 3, 1},
    {"P010", "P010", HLG, PQ, kNone, 573, -1, 3, 1},
    // A 16-bit short-range source reaches the tables in full range too.
    {"P016", "NV12", PQ, SDR, kCll1000, 509 << 6, 200.7, 2, 2},
    {"P016", "NV12", PQ, SDR, kNone, 723 << 6, 233.0, 2, 2},
};

std::string Describe(const Grey& g) {
    return std::string(g.src) + " -> " + g.dst + " in " + std::to_string(g.in) + " cll " + std::to_string(g.meta.cll) +
           " mastering " + std::to_string(g.meta.mdl_hi);
}

// The target luma the model gives a flat grey of source luma `in`.
double ModelLuma(const Grey& g) {
    const int ds = DepthOf(g.src), dt = DepthOf(g.dst);
    const double e = std::clamp((g.in - Black(ds)) / Span(ds), 0.0, 1.0);
    return Black(dt) + Span(dt) * Model(g.from, g.to, e, g.meta);
}

TEST(HdrTransform, ModelGivesTheStatedGreys) {
    for (const Grey& g : kGreys)
        if (g.expected >= 0) {
            EXPECT_NEAR(ModelLuma(g), g.expected, 0.06) << Describe(g);
        }
}

// Flat greys stay flat greys at every width (4:2:0 frames are even: the
// SIMD rows end in portable tails of 6 and 4 pixels), in every tier: luma
// within the case's codes of the model, chroma neutral within 1.
TEST(HdrTransform, GreysFollowTheModelInEveryTier) {
    for (const Grey& g : kGreys)
        for (uint32_t w : {14u, 16u})
            for (uint32_t tier : kTiers) {
                GuardedFrame src(FC(g.src), w, 4), dst(FC(g.dst), w, 4);
                ASSERT_TRUE(src.valid && dst.valid);
                const int ds = DepthOf(g.src), dt = DepthOf(g.dst);
                WriteFlat(src, g.src, g.in, 1 << (ds - 1), 1 << (ds - 1));
                dst.Fill(0x5A);
                ASSERT_TRUE(Convert(dst, src, {g.from, g.to, g.meta}, tier)) << Describe(g);
                const double model = ModelLuma(g);
                const double tol = (tier & CONFIG_FLAG_DISABLE_SSE4) ? g.portable : g.tolerance;
                const std::string what = Describe(g) + ", width " + std::to_string(w) + ", " + TierName(tier);
                const int y0 = Sample(dst, g.dst, 0, 0, 0);
                EXPECT_NEAR(y0, model, tol) << what;
                for (int r = 0; r < 4; ++r)
                    for (int x = 0; x < int(w); ++x)
                        ASSERT_NEAR(Sample(dst, g.dst, 0, r, x), y0, 1) << what << " at " << x << ", " << r;
                for (int r = 0; r < 2; ++r)
                    for (int x = 0; x < 2 * int((w + 1) / 2); ++x)
                        ASSERT_NEAR(Sample(dst, g.dst, 1, r, x), 1 << (dt - 1), 1) << what << " chroma " << x;
            }
}

}  // namespace

namespace {

// ---- tiers and slices on random pictures ----------------------------------------

// The same 16-bit words read as P016 and as P010 (short range at 16 and 10
// bits put black and white on the same words) give the same picture within
// a code.
TEST(HdrTransform, P016ShortRangeMatchesP010) {
    GuardedFrame p010(FC("P010"), 38, 8), p016(FC("P016"), 38, 8);
    std::mt19937 rng(11);
    for (int p = 0; p < 2; ++p)
        for (int r = 0; r < p010.Rows(p); ++r)
            for (int i = 0; i < p010.RowBytes(p) / 2; ++i) {
                const int v = (64 + int(rng() % 877)) << 6;
                for (GuardedFrame* f : {&p010, &p016}) {
                    f->Row(p, r)[2 * i] = uint8_t(v);
                    f->Row(p, r)[2 * i + 1] = uint8_t(v >> 8);
                }
            }
    for (uint32_t tier : kTiers) {
        GuardedFrame a(FC("NV12"), 38, 8), b(FC("NV12"), 38, 8);
        const Frames fr{PQ, SDR, kCll1000};
        ASSERT_TRUE(Convert(a, p010, fr, tier));
        ASSERT_TRUE(Convert(b, p016, fr, tier));
        for (int p = 0; p < 2; ++p)
            for (int r = 0; r < a.Rows(p); ++r)
                for (int i = 0; i < a.RowBytes(p); ++i)
                    ASSERT_NEAR(a.Row(p, r)[i], b.Row(p, r)[i], 1) << TierName(tier) << " plane " << p << " at " << i;
    }
}

// The two frames' colorimetry of a route: BT.2020 on the HDR side, BT.709
// on the SDR side, the source's metadata.
template <Transfer From, Transfer To, const Meta* M>
void Set(qlx_frame_s* src, qlx_frame_s* dst) {
    SetUp(*src, From, From == SDR ? COLOR_PRIMARIES_BT709 : COLOR_PRIMARIES_BT2020, M);
    SetUp(*dst, To, To == SDR ? COLOR_PRIMARIES_BT709 : COLOR_PRIMARIES_BT2020, nullptr);
}

struct Route {
    const char* src;
    const char* dst;
    void (*frames)(qlx_frame_s*, qlx_frame_s*);
    int tolerance;  // tiers apart, in target words
    uint32_t flags = 0;
};

// Kinds 3 and 4: one lookup, so the tiers differ only by the float colour
// conversion (1 code).  Kinds 1 and 2: the SIMD tiers' 20-bit tables against
// the exact portable path; on random pictures a saturated colour puts one
// channel near black, where the tables' steps are coarsest in PQ codes
// (6 codes apart measured; greys keep the 3 and 1 codes above).
const Route kRoutes[] = {
    {"P010", "NV12", Set<PQ, SDR, &kCll1000>, 1},
    {"P010", "NV12", Set<PQ, SDR, &kNone>, 1},
    {"P016", "NV12", Set<PQ, SDR, &kCll1000>, 1},
    {"NV12", "P010", Set<SDR, PQ, &kNone>, 64},
    {"P010", "P010", Set<PQ, HLG, &kCll1000>, 7 * 64},
    {"P010", "P010", Set<HLG, PQ, &kNone>, 7 * 64},
    {"P010", "P016", Set<HLG, PQ, &kNone>, 7 * 64 + 63},
    // The stages around the HDR stage in floating point.
    {"P010", "NV12", Set<PQ, SDR, &kCll1000>, 1, CONFIG_FLAG_FLOATING_POINT},
    {"P010", "P010", Set<PQ, HLG, &kCll1000>, 7 * 64, CONFIG_FLAG_FLOATING_POINT},
};

TEST(HdrTransform, TiersAgreeAndSlicesAreByteIdentical) {
    for (const Route& r : kRoutes) {
        SCOPED_TRACE(std::string(r.src) + " -> " + r.dst);
        TransformCase c;
        c.frames = r.frames;
        c.tier_tolerance = r.tolerance;
        c.flags = r.flags;
        ExpectSameForEveryTierAndSliceCount(FC(r.src), FC(r.dst), 38, 64, nullptr, c);
    }
}

}  // namespace

namespace {

// ---- the AVX2 kernel needs FMA ---------------------------------------------------

// The processor as it is, without FMA.
class WithoutFma : public qlx::CpuQuery {
public:
    int32_t CpuidAvailable() const override { return qlx::qlx_hardware_cpu().CpuidAvailable(); }
    void Cpuid(uint32_t* eax, uint32_t* ebx, uint32_t* ecx, uint32_t* edx) const override {
        const uint32_t leaf = *eax;
        qlx::qlx_hardware_cpu().Cpuid(eax, ebx, ecx, edx);
        if (leaf == 1) *ecx &= ~(1u << 12);
    }
    uint64_t Xgetbv(uint32_t index) const override { return qlx::qlx_hardware_cpu().Xgetbv(index); }
};

TEST(HdrTransform, WithoutFmaTheStageBindsAsWithoutAvx2) {
    ASSERT_TRUE(qlx::qlx_process_init());  // the kernel table
    qlx::qlx_stage_resources_t res{};
    qlx::qlx_plan_input_t in{};
    in.resources = &res;
    qlx::qlx_stage_build_ctx_t ctx{};
    ctx.input = &in;
    const qlx::qlx_kernel_entry_t* e = qlx::qlx_stage_entry(qlx::qlx_kernel_table, qlx::QLX_STAGE_ENTRY_HDR);
    ASSERT_NE(e->avx2_direct.fn, nullptr);
    res.hdr.fma = true;
    EXPECT_EQ(qlx::qlx_hdr_stage_entry(nullptr, &ctx, qlx::qlx_kernel_table), e);
    res.hdr.fma = false;
    const qlx::qlx_kernel_entry_t* b = qlx::qlx_hdr_stage_entry(nullptr, &ctx, qlx::qlx_kernel_table);
    EXPECT_EQ(b->avx2_direct.fn, nullptr);
    EXPECT_EQ(b->sse_direct.fn, e->sse_direct.fn);
    EXPECT_EQ(b->c_direct.fn, e->c_direct.fn);
    EXPECT_NE(e->avx2_direct.fn, nullptr) << "the table keeps its AVX2 slot";

    // Through QLX_Transform on a processor with AVX2 but without FMA: the
    // bytes of the SSE4.1 tier, which differ from the AVX2 tier's here.
    qlx::qlx_cpu_info_t info{0, 0};
    qlx::qlx_detect_cpu(&info, ~0u, WithoutFma());
    if (!(info.features & qlx::CPU_AVX2) || !m::have_avx2_fma()) GTEST_SKIP() << "needs AVX2 and FMA";
    GuardedFrame src(FC("P010"), 64, 16);
    src.Randomize(7);
    const Frames fr{HLG, PQ, kNone, COLOR_PRIMARIES_BT2020, COLOR_PRIMARIES_BT2020};
    auto convert = [&](uint32_t flags) {
        GuardedFrame dst(FC("P016"), 64, 16);
        EXPECT_TRUE(Convert(dst, src, fr, flags));
        std::vector<uint8_t> bytes;
        for (int p = 0; p < dst.Planes(); ++p)
            for (int r = 0; r < dst.Rows(p); ++r)
                bytes.insert(bytes.end(), dst.Row(p, r), dst.Row(p, r) + dst.RowBytes(p));
        return bytes;
    };
    const std::vector<uint8_t> avx2 = convert(0), sse = convert(CONFIG_FLAG_DISABLE_AVX2);
    ASSERT_TRUE(avx2 != sse);
    const qlx::qlx_cpu_info_t saved = qlx::qlx_cpu_info;
    qlx::qlx_cpu_info.features = info.features;
    const std::vector<uint8_t> no_fma = convert(0);
    qlx::qlx_cpu_info = saved;
    EXPECT_TRUE(no_fma == sse);
}

}  // namespace

namespace {

// ---- flat colours ---------------------------------------------------------------

// BT.2020 luma weights, as the records hold them.
constexpr double kKr = 0.2627, kKb = 0.0593, kKg = 1 - kKr - kKb;

// One pixel's transfer conversion on non-linear R, G, B in [0, 1].
void ModelRgb(Transfer from, Transfer to, const Meta& md, double c[3]) {
    double lo, hi;
    RangeOf(md, lo, hi);
    const double span = hi - lo, g = m::gamma_of(hi);
    if (from == PQ && to == HLG) {
        double f[3];
        for (int k = 0; k < 3; ++k) f[k] = PqLuminance(c[k], lo, span);
        const double y = (kKr * f[0] + kKg * f[1] + kKb * f[2] - lo) / span;
        const double e = y > 0 ? std::pow(y, (1 - g) / g) : 0.0;
        for (int k = 0; k < 3; ++k) c[k] = m::hlg(std::min((f[k] - lo) / span * e, 1.0));
    } else if (from == HLG) {
        double e[3];
        for (int k = 0; k < 3; ++k) e[k] = m::hlg_inverse(c[k]);
        const double ys = kKr * e[0] + kKg * e[1] + kKb * e[2];
        for (int k = 0; k < 3; ++k) c[k] = m::pq(std::min(e[k] * std::pow(ys, g - 1), 1.0) * span / 10000);
    } else {
        for (int k = 0; k < 3; ++k) c[k] = Model(from, to, c[k], md);
    }
}

struct Colour {
    Transfer from, to;
    Meta meta;
    int y, u, v;   // source codes
    double tolerance;  // target codes, every tier
};

// The target's Y, U, V of a flat colour: the BT.2020 matrix both ways
// (both frames BT.2020, so no change of primaries), the transfer per pixel.
void ModelYuv(const Colour& c, const char* src, const char* dst, double out[3]) {
    const int ds = DepthOf(src), dt = DepthOf(dst);
    const double s = double(1 << (ds - 8)), t = double(1 << (dt - 8));
    const double y = (c.y - 16 * s) / (219 * s), cb = (c.u - 128 * s) / (224 * s), cr = (c.v - 128 * s) / (224 * s);
    double rgb[3] = {y + 2 * (1 - kKr) * cr, 0, y + 2 * (1 - kKb) * cb};
    rgb[1] = (y - kKr * rgb[0] - kKb * rgb[2]) / kKg;
    for (double& k : rgb) k = std::clamp(k, 0.0, 1.0);
    ModelRgb(c.from, c.to, c.meta, rgb);
    const double yy = kKr * rgb[0] + kKg * rgb[1] + kKb * rgb[2];
    out[0] = 16 * t + 219 * t * yy;
    out[1] = 128 * t + 224 * t * (rgb[2] - yy) / (2 * (1 - kKb));
    out[2] = 128 * t + 224 * t * (rgb[0] - yy) / (2 * (1 - kKr));
}

const Colour kColours[] = {
    {PQ, SDR, kCll1000, 400, 350, 640, 2}, {PQ, SDR, kCll1000, 560, 600, 470, 2},
    {PQ, SDR, kNone, 620, 450, 560, 2},    {SDR, PQ, kNone, 120, 100, 170, 2},
    {SDR, PQ, kNone, 180, 150, 120, 2},    {PQ, HLG, kCll1000, 500, 440, 580, 3},
    {PQ, HLG, kNone, 600, 560, 470, 3},    {HLG, PQ, kCll1000, 600, 450, 560, 3},
    {HLG, PQ, kNone, 500, 560, 440, 3},
};

TEST(HdrTransform, FlatColoursFollowTheModel) {
    for (const Colour& c : kColours) {
        const char* src = c.from == SDR ? "NV12" : "P010";
        const char* dst = c.to == SDR ? "NV12" : "P010";
        double want[3];
        ModelYuv(c, src, dst, want);
        for (uint32_t tier : kTiers) {
            GuardedFrame s(FC(src), 22, 4), d(FC(dst), 22, 4);
            WriteFlat(s, src, c.y, c.u, c.v);
            Frames fr{c.from, c.to, c.meta, COLOR_PRIMARIES_BT2020, COLOR_PRIMARIES_BT2020};
            ASSERT_TRUE(Convert(d, s, fr, tier));
            const std::string what = std::string(src) + " (" + std::to_string(c.y) + ", " + std::to_string(c.u) +
                                     ", " + std::to_string(c.v) + ") -> " + dst + ", " + TierName(tier);
            EXPECT_NEAR(Sample(d, dst, 0, 1, 21), want[0], c.tolerance) << what << " Y";
            EXPECT_NEAR(Sample(d, dst, 1, 1, 20), want[1], c.tolerance) << what << " U";
            EXPECT_NEAR(Sample(d, dst, 1, 1, 21), want[2], c.tolerance) << what << " V";
        }
    }
}

}  // namespace

namespace {

// A flat 4:4:4 row has no transfer seam where the SIMD part of a row meets
// its portable tail: widths 13 (8 + 5) and 16 (12 + 4), every tier, a dark
// PQ grey without metadata into HLG, where the 20-bit tables and the exact
// path differ most.
TEST(HdrTransform, FlatRowsHaveNoSeam) {
    const uint32_t w410 = FourCCOf(QLX_FORMAT_W410);
    for (uint32_t w : {13u, 16u})
        for (uint32_t tier : kTiers) {
            GuardedFrame src(w410, w, 2), dst(w410, w, 2);
            ASSERT_TRUE(src.valid && dst.valid);
            for (int p = 0; p < 3; ++p)
                for (int r = 0; r < 2; ++r)
                    for (int i = 0; i < int(w); ++i) {
                        const int v = p == 0 ? 76 : 512;
                        src.Row(p, r)[2 * i] = uint8_t(v);
                        src.Row(p, r)[2 * i + 1] = uint8_t(v >> 8);
                    }
            ASSERT_TRUE(Convert(dst, src, {PQ, HLG, kNone, COLOR_PRIMARIES_BT2020, COLOR_PRIMARIES_BT2020}, tier));
            auto at = [&](int p, int r, int i) { return dst.Row(p, r)[2 * i] | (dst.Row(p, r)[2 * i + 1] << 8); };
            const int y0 = at(0, 0, 0);
            for (int p = 0; p < 3; ++p)
                for (int r = 0; r < 2; ++r)
                    for (int i = 0; i < int(w); ++i)
                        ASSERT_NEAR(at(p, r, i), p == 0 ? y0 : 512, 1)
                            << "width " << w << ", " << TierName(tier) << ", plane " << p << " at " << i;
        }
}

}  // namespace
