// Every stage entry of the chroma, deinterlacing and range families through
// the shared kernel harness, with the blocks their builders make and an
// independent model of each kernel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "kernels/sample_io.h"
#include "support/kernel_harness.h"
#include "tests/stages/stage_records.h"

using namespace qlx;
using namespace qlx::test;
using namespace qlx_stage_test;

namespace {

constexpr int32_t kStageRow = 109;  // grid row 109 is the stage entries

template <typename T>
int64_t at(const uint8_t* row, int64_t i) {
    return load_sample<T>(row, int32_t(i));
}

// out = clamp((sum c_k r_k + 2^(s-1)) >> s, min, max) over the window rows.
template <typename T>
void vertical_model(const KernelCase& c, uint8_t* const* dst, const uint8_t* const* src, int32_t n) {
    // The record is the block of a single phase: vertical_case has already stepped the pointer to
    // it, so the taps are read from index 0.
    const auto* b = static_cast<const qlx_vchroma_params_t*>(c.record_c);
    for (int32_t x = 0; x < n; ++x) {
        // Half of 2^shift makes the final shift round to nearest, and it needs a shift of at least
        // 1. With taps 16, 32, 16, shift 6 and rows 10, 20, 31 the sum is 1296 + 32 = 1328, and
        // 1328 >> 6 gives 20 for the exact 20.25.
        int64_t sum = int64_t(1) << (b->shift - 1);
        for (int k = 0; k < b->taps; ++k) sum += int64_t(b->coefficients[k]) * at<T>(src[k], x);
        // The clamp comes before the narrowing to T: negative taps can push the sum below zero or
        // above the sample range, and the cast would wrap it.
        store_sample<T>(dst[0], x, T(std::clamp<int64_t>(sum >> b->shift, b->min, b->max)));
    }
}

// The filters on the row extended by its first and last samples.
template <typename T>
void horizontal_model(const KernelCase& c, uint8_t* const* dst, const uint8_t* const* src, int32_t n) {
    const auto* b = static_cast<const qlx_hchroma_params_t*>(c.record_c);
    // The entry number tells the direction: the cases use 22 to 25 for reduction and 30 to 33 for
    // enlargement.
    const bool up = c.dst >= 30;
    const int32_t l = b->ratio;
    // Indexes outside the row repeat its end samples, so the row must hold at least one sample.
    auto x = [&](int64_t i) { return at<T>(src[0], std::clamp<int64_t>(i, 0, n - 1)); };
    auto out = [&](int64_t sum) {
        return T(std::clamp<int64_t>((sum + (int64_t(1) << (b->shift - 1))) >> b->shift, b->min, b->max));
    };
    if (!up) {
        for (int32_t i = 0; i < n / l; ++i) {
            // The four taps lie evenly around the group being reduced. For i = 3 a ratio of 2
            // reads samples 5 to 8 around the pair 6, 7, while a ratio of 4 reads just its own
            // group, 12 to 15.
            const int64_t first = l == 2 ? 2 * i - 1 : 4 * i;
            int64_t sum = 0;
            for (int t = 0; t < 4; ++t) sum += b->coefficients[t] * x(first + t);
            store_sample<T>(dst[0], i, out(sum));
        }
        return;
    }
    for (int32_t j = 0; j < n; ++j)
        for (int32_t p = 0; p < l; ++p) {
            // Outputs in the first half of an input sample's span lie left of its centre and use
            // the window from j - 2; the second half starts one sample later. At ratio 4 and j =
            // 5, phases 0 and 1 read samples 3 to 6, phases 2 and 3 read 4 to 7.
            const int64_t first = j - 2 + (p >= l / 2 ? 1 : 0);
            int64_t sum = 0;
            for (int t = 0; t < 4; ++t) sum += b->coefficients[4 * p + t] * x(first + t);
            store_sample<T>(dst[0], l * j + p, out(sum));
        }
}

// floor(x (c - black) + black' + 1/2) in the fixed-point form.
template <typename In, typename Out>
void range_model(const KernelCase& c, uint8_t* const* dst, const uint8_t* const* src, int32_t n) {
    const auto* p = static_cast<const qlx_range_params_t*>(c.record_c);
    for (int32_t i = 0; i < n; ++i) {
        const int64_t v = at<In>(src[0], i);
        int64_t y;
        // Only the 8-bit to 8-bit form subtracts the input black first. Samples below black count
        // as black there, so they come out as out_black before the final clamp.
        if (sizeof(In) == 1 && sizeof(Out) == 1) {
            const int64_t d = std::max<int64_t>(v - p->in_black, 0);
            y = p->out_black + ((d * p->scale + p->rounding) >> p->shift);
        } else {
            // The other forms work in 32-bit lanes, so the sum is wrapped to 32 bits on purpose
            // and then read as signed. The offset has to carry the black levels and the rounding,
            // since nothing else is added before the shift.
            const int64_t t = int64_t(int32_t(uint32_t(v * p->scale + p->offset)));
            y = t < 0 ? 0 : t >> p->shift;
        }
        store_sample<Out>(dst[0], i, Out(std::clamp<int64_t>(y, p->clip_min, p->clip_max)));
    }
}

// A destination entry pairs a byte count with the number of input samples those bytes stand for;
// each source row has one sample per unit.
KernelLayout arrays(int dst_bytes, int dst_units, int src_rows, int src_bytes) {
    KernelLayout l;
    l.arrays = true;
    l.dst_count = 1;
    l.dst[0] = {dst_bytes, dst_units};
    l.src_count = src_rows;
    for (int i = 0; i < src_rows; ++i) l.src[i] = {src_bytes, 1};
    return l;
}

// Built stages stay alive for the test program.
std::vector<std::unique_ptr<BuiltStage>>& keep() {
    static std::vector<std::unique_ptr<BuiltStage>> v;
    return v;
}

// Builds the stage and points the case at one phase's blocks. The caller must pass an aux that
// fits the ratio, the depth and the resulting tap count, and a phase the stage has; neither is
// checked here.
KernelCase vertical_case(int aux, int32_t in_f, int32_t out_f, int32_t depth, qlx_weight_fn f, int phase,
                         int32_t method, const char* label) {
    qlx_chroma_filter_req_t r = chroma_request(in_f, out_f, depth, f);
    r.deinterlacing_method = method;
    // Limits narrower than the 0 to 1023 of the depth make the clamp matter for this case.
    if (depth == 10) {
        r.min = 64;
        r.max = 960;
    }
    keep().push_back(build_vertical(r));
    const BuiltStage& b = *keep().back();
    // The tap count comes from the built block, not from the request: a request for 4 taps with
    // method 1 yields 3, and the layout needs one source row per tap.
    const int taps = static_cast<const qlx_vchroma_params_t*>(b.portable())->taps;
    KernelCase c;
    c.src = kStageRow;
    c.dst = aux;
    const int bytes = depth > 8 ? 2 : 1;
    c.layout = arrays(bytes, 1, taps, bytes);
    c.reference = depth > 8 ? &vertical_model<uint16_t> : &vertical_model<uint8_t>;
    // The portable and SIMD blocks are parallel arrays indexed by phase, so both pointers must
    // move by the same step.
    c.record_c = static_cast<const qlx_vchroma_params_t*>(b.portable()) + phase;
    c.record_simd = static_cast<const qlx_vchroma_simd_t*>(b.simd()) + phase;
    c.label = label;
    return c;
}

KernelCase horizontal_case(int aux, int32_t in_f, int32_t out_f, int32_t depth, qlx_weight_fn f, const char* label) {
    keep().push_back(build_horizontal(chroma_request(in_f, out_f, depth, f)));
    const BuiltStage& b = *keep().back();
    KernelCase c;
    c.src = kStageRow;
    c.dst = aux;
    const int bytes = depth > 8 ? 2 : 1;
    // The factors are subsampling factors, so a larger input factor means enlarging: 4 to 1 gives
    // l = 4 output samples for each input sample.
    const bool up = in_f > out_f;
    const int l = up ? in_f / out_f : out_f / in_f;
    // Enlarging writes l samples per input sample; reducing writes one sample per l input samples,
    // and the group set below keeps those l together.
    c.layout = up ? arrays(bytes * l, 1, 1, bytes) : arrays(bytes, l, 1, bytes);
    c.layout.dst[0].group = up ? 1 : l;
    c.reference = depth > 8 ? &horizontal_model<uint16_t> : &horizontal_model<uint8_t>;
    c.record_c = b.portable();
    c.record_simd = b.simd();
    // The end samples are repeated at the row's real ends, so a piece of a row filtered alone
    // would differ near its borders from the same piece within the full row.
    c.whole_rows = true;
    c.label = label;
    return c;
}

// Builds the same request twice, in fixed-point and in floating-point form, because one case
// carries the SIMD records of both variants.
template <typename In, typename Out>
KernelCase range_case(int aux, qlx_range_req_t r, const char* label) {
    r.use_float = 0;
    keep().push_back(build_range(r));
    const BuiltStage& fix = *keep().back();
    r.use_float = 1;
    keep().push_back(build_range(r));
    const BuiltStage& flt = *keep().back();
    KernelCase c;
    c.src = kStageRow;
    c.dst = aux;
    c.layout = arrays(int(sizeof(Out)), 1, 1, int(sizeof(In)));
    c.record_c = fix.portable();
    c.record_simd = fix.simd();
    c.record_simd_flt = flt.simd();
    c.label = label;
    // The model is the fixed-point form; the floating-point kernels are
    // compared with their portable twin.
    c.reference = nullptr;
    return c;
}

// In the chroma and deinterlacing groups even entries take 8-bit samples and the odd entry after
// each takes 16-bit storage, which also serves 10 and 12 bits. Entries 0 to 3 are the four range
// conversions by input and output size.
std::vector<KernelCase> cases() {
    std::vector<KernelCase> v;
    v.push_back(vertical_case(6, 1, 2, 8, qlx_filter_catmull_rom, 0, 0, "vchroma_down2_8bit"));
    v.push_back(vertical_case(7, 1, 2, 10, qlx_filter_lanczos2, 0, 0, "vchroma_down2_10bit_clipped"));
    v.push_back(vertical_case(8, 1, 4, 8, qlx_filter_quadratic, 0, 0, "vchroma_down4_8bit"));
    v.push_back(vertical_case(9, 1, 4, 16, qlx_filter_catmull_rom, 0, 0, "vchroma_down4_16bit"));
    v.push_back(vertical_case(12, 1, 1, 8, qlx_filter_catmull_rom, 0, 1, "deinterlace_blend_8bit"));
    v.push_back(vertical_case(13, 1, 1, 12, qlx_filter_catmull_rom, 0, 1, "deinterlace_blend_12bit"));
    v.push_back(vertical_case(14, 2, 1, 8, qlx_filter_quadratic, 1, 0, "vchroma_up2_8bit_quadratic"));
    v.push_back(vertical_case(15, 2, 1, 16, qlx_filter_catmull_rom, 1, 0, "vchroma_up2_16bit"));
    v.push_back(vertical_case(16, 4, 1, 8, qlx_filter_lanczos2, 2, 0, "vchroma_up4_8bit"));
    v.push_back(vertical_case(17, 4, 1, 16, qlx_filter_mitchell, 3, 0, "vchroma_up4_16bit"));
    // Methods 2 and 3 on a plane whose factor stays 1 (4-tap up entry).
    v.push_back(vertical_case(14, 1, 1, 8, qlx_filter_catmull_rom, 1, 3, "deinterlace_odd_rows_8bit"));

    v.push_back(horizontal_case(22, 1, 2, 8, qlx_filter_catmull_rom, "hchroma_down2_8bit"));
    v.push_back(horizontal_case(23, 1, 2, 10, qlx_filter_catmull_rom, "hchroma_down2_10bit"));
    v.push_back(horizontal_case(24, 1, 4, 8, qlx_filter_gauss_narrow, "hchroma_down4_8bit"));
    v.push_back(horizontal_case(25, 1, 4, 16, qlx_filter_catmull_rom, "hchroma_down4_16bit"));
    v.push_back(horizontal_case(30, 2, 1, 8, qlx_filter_quadratic, "hchroma_up2_8bit"));
    v.push_back(horizontal_case(31, 2, 1, 16, qlx_filter_catmull_rom, "hchroma_up2_16bit"));
    v.push_back(horizontal_case(32, 4, 1, 8, qlx_filter_lanczos2, "hchroma_up4_8bit"));
    v.push_back(horizontal_case(33, 4, 1, 16, qlx_filter_mitchell, "hchroma_up4_16bit"));

    v.push_back(range_case<uint8_t, uint8_t>(0, range_request(8, 0, 255, 8, 16, 235, 16, 235, false), "range_8to8"));
    v.push_back(range_case<uint8_t, uint16_t>(1, range_request(8, 16, 235, 10, 0, 1023, 0, 1023, false),
                                              "range_8to16"));
    v.push_back(range_case<uint16_t, uint8_t>(2, range_request(16, 0, 65535, 8, 16, 235, 0, 255, false),
                                              "range_16to8"));
    // The levels give a factor of (3760 - 256) / (940 - 64) = 4, so input 65 maps to 260.
    v.push_back(range_case<uint16_t, uint16_t>(3, range_request(10, 64, 940, 12, 256, 3760, 0, 4095, false),
                                               "range_16to16"));
    return v;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(ImageStages, KernelEntryTest, ::testing::ValuesIn(cases()), kernel_case_name);

// The fixed-point range kernels also against the model (the harness takes
// one model for every variant of an entry).
TEST(RangeKernels, FixedPointFollowsTheModel) {
    for (const KernelCase& c : cases()) {
        // Entries 0 to 3 are the range kernels; the test relies on no other family using these
        // numbers.
        if (c.dst > 3) continue;
        KernelCase m = c;
        const KernelLayout l = resolve_layout(c);
        std::mt19937 rng(uint32_t(c.dst));
        // The widths mix rows shorter than 16 samples, exact multiples of 16, and 33 and 97, which
        // leave one sample after a multiple of 32.
        for (int32_t n : {1, 7, 16, 33, 64, 97}) {
            GuardedRows src(l.src, 1, n), dst(l.dst, 1, n), ref(l.dst, 1, n);
            fill_pattern(src.planes()[0], src.bytes(0), 0, rng);
            // A case does not carry its sample types, so the entry number selects the model's
            // instantiation.
            switch (c.dst) {
            case 0: range_model<uint8_t, uint8_t>(m, ref.planes(), src.cplanes(), n); break;
            case 1: range_model<uint8_t, uint16_t>(m, ref.planes(), src.cplanes(), n); break;
            case 2: range_model<uint16_t, uint8_t>(m, ref.planes(), src.cplanes(), n); break;
            default: range_model<uint16_t, uint16_t>(m, ref.planes(), src.cplanes(), n); break;
            }
            for (KernelTier t : {KernelTier::portable, KernelTier::sse, KernelTier::avx2}) {
                run_row(c, t, dst.planes(), src.cplanes(), n, KernelVariant::fix);
                EXPECT_EQ(dst.plane(0), ref.plane(0)) << case_name(c) << " width " << n << " tier " << int(t);
            }
        }
    }
}
