// Range and depth conversion: the builder's gain, shift, scale and offset,
// the known sample values in both variants and every tier, codes outside
// the nominal range, and neutral chroma.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <string>
#include <vector>

#include "core/kernel_table/kernel_table.h"
#include "kernels/sample_io.h"
#include "tests/stages/stage_records.h"

using namespace qlx;
using namespace qlx_stage_test;

namespace {

// Names the kernel set to try, not one that is sure to run: convert() uses the portable kernel for
// all 70 samples when the CPU lacks the instruction set or the slot holds no function, and the
// same codes are expected then.
enum class Tier { portable, sse, avx2 };

// Converts `in` as the row driver does: the tier's kernel on whole steps
// (non-temporal member, the row being 64-byte aligned), the portable kernel
// on the rest.  The input is repeated to 70 samples so that both parts run.
std::vector<int> convert(const qlx_range_req_t& req, const std::vector<int>& in, Tier tier) {
    auto b = build_range(req);
    EXPECT_EQ(b->status, 0);
    // Stage index from the two container widths: 8 to 8 bits gives 0, 8 to 10 gives 1, 10 to 8
    // gives 2 and 10 to 12 gives 3. Depths of 10, 12 and 16 bits share an index because each takes
    // two bytes.
    const int aux = 2 * (req.in_depth > 8) + (req.out_depth > 8);
    const qlx_kernel_entry_t& e = stage_entry(aux);
    const bool flt = req.use_float != 0;
    const qlx_kernel_slot_t& c = flt ? e.c_flt : e.c_fix;
    const qlx_kernel_slot_t* s = nullptr;
    if (tier == Tier::sse && __builtin_cpu_supports("sse4.1")) s = flt ? &e.sse_flt : &e.sse_fix;
    if (tier == Tier::avx2 && __builtin_cpu_supports("avx2")) s = flt ? &e.avx2_flt : &e.avx2_fix;
    const int32_t n = 70;
    const int ib = req.in_depth > 8 ? 2 : 1, ob = req.out_depth > 8 ? 2 : 1;
    // Room for 70 samples of two bytes, whichever width is in use. Streaming stores need aligned
    // addresses, so dst must keep its alignment while fn_nt writes to it.
    alignas(64) uint8_t src[2 * n], dst[2 * n];
    for (int32_t i = 0; i < n; ++i) {
        const int v = in[size_t(i) % in.size()];
        if (ib == 1)
            src[i] = uint8_t(v);
        else
            store_sample<uint16_t>(src, i, uint16_t(v));
    }
    int32_t simd_n = 0;
    if (s && s->fn) {
        // Rounds down to whole steps: a step of 32, for instance, gives 64 and leaves 6 samples to
        // the portable call. With s null, simd_n stays 0 and that call converts the whole row.
        simd_n = n - n % s->step;
        uint8_t* d[8] = {dst};
        const uint8_t* sp[8] = {src};
        qlx_kernel_cast<qlx_kernel_arrays_t>(s->fn_nt)(d, sp, simd_n, b->simd());
        // Streaming stores are weakly ordered; the fence puts them ahead of the stores that
        // follow.
        _mm_sfence();
    }
    // The pointers count bytes but simd_n counts samples, so each side scales by its own width:
    // after 64 samples from 8 to 10 bits, dst has moved 128 bytes and src 64.
    uint8_t* d[8] = {dst + simd_n * ob};
    const uint8_t* sp[8] = {src + simd_n * ib};
    qlx_kernel_cast<qlx_kernel_arrays_t>(c.fn)(d, sp, n - simd_n, b->portable());
    std::vector<int> out;
    for (int32_t i = 0; i < n; ++i) out.push_back(ob == 1 ? dst[i] : load_sample<uint16_t>(dst, i));
    // Every repetition of the input gives the same codes.
    for (int32_t i = int32_t(in.size()); i < n; ++i)
        EXPECT_EQ(out[size_t(i)], out[size_t(i) % in.size()]) << "sample " << i;
    // The caller sees the first repetition only. The portable tail is covered by the comparison
    // above, which ties each later sample to its counterpart in that repetition.
    out.resize(in.size());
    return out;
}

struct Example {
    const char* name;
    qlx_range_req_t req;
    std::vector<int> in;
    std::vector<int> fixed;
    std::vector<int> floating;  // empty: as fixed
    bool float_near = false;    // half-way codes: floating point within 1 of fixed, neutral exact
};

// Each request gives input depth, black and white, output depth, black and white, then the lowest
// and highest output code. In 10_to_8_bit_short, input 66 lands on 16 + 2/4 = 16.5, which fixed
// point takes to 17 and floating point to 16, hence the separate list. In chroma_short_to_full,
// input 16 gives 128 - 112 * 255/224 = 0.5, a tie that float_near lets fall either way.
std::vector<Example> examples() {
    return {
        {"full_to_short_luma", range_request(8, 0, 255, 8, 16, 235, 16, 235, false), {0, 128, 255}, {16, 126, 235}, {}},
        {"short_to_full_luma", range_request(8, 16, 235, 8, 0, 255, 0, 255, false),
         {16, 126, 235, 0, 15, 236, 255}, {0, 128, 255, 0, 0, 255, 255}, {}},
        {"8_to_10_bit_full", range_request(8, 0, 255, 10, 0, 1023, 0, 1023, false), {1, 128, 255}, {4, 514, 1023}, {}},
        {"10_to_8_bit_short", range_request(10, 64, 940, 8, 16, 235, 16, 235, false), {66, 940, 1023},
         {17, 235, 235}, {16, 235, 235}},
        {"8_short_to_16_full", range_request(8, 16, 235, 16, 0, 65535, 0, 65535, false), {16, 235}, {0, 65535}, {}},
        {"16_full_to_8_short", range_request(16, 0, 65535, 8, 16, 235, 16, 235, false), {0, 65535}, {16, 235}, {}},
        // Luma endpoints of the 10-bit ranges.
        {"10_short_to_full", range_request(10, 64, 940, 10, 0, 1023, 0, 1023, false), {64, 940}, {0, 1023}, {}},
        {"10_full_to_short", range_request(10, 0, 1023, 10, 64, 940, 64, 940, false), {0, 1023}, {64, 940}, {}},
        // Chroma pivots on the neutral code.
        {"chroma_8_to_10_bit_full", range_request(8, 0, 255, 10, 0, 1023, 0, 1023, false, true), {0, 128, 255},
         {0, 512, 1021}, {}, true},
        {"chroma_short_to_full", range_request(8, 16, 240, 8, 0, 255, 0, 255, false, true), {16, 128, 240},
         {1, 128, 255}, {}, true},
        {"chroma_full_to_short", range_request(8, 0, 255, 8, 16, 240, 16, 240, false, true), {0, 128, 255},
         {16, 128, 240}, {}, true},
        {"chroma_10_to_8_bit_short", range_request(10, 64, 960, 8, 16, 240, 16, 240, false, true), {64, 512, 960},
         {16, 128, 240}, {}},
        {"chroma_16_full_to_10_full", range_request(16, 0, 65535, 10, 0, 1023, 0, 1023, false, true),
         {32768, 65535}, {512, 1023}, {}},
    };
}

}  // namespace

TEST(RangeStage, BuilderValues) {
    auto b = build_range(range_request(8, 0, 255, 10, 0, 1023, 0, 1023, false));
    const auto* p = static_cast<const qlx_range_params_t*>(b->portable());
    // The shifts asserted in this test are each the largest that keeps gain * 2^shift within
    // signed 16 bits. Here 1023/255 * 2^12 is about 16432, while 2^13 would give about 32864, past
    // 32767.
    EXPECT_EQ(p->shift, 12);
    EXPECT_EQ(p->rounding, 2048);
    EXPECT_EQ(p->offset, 2048);
    EXPECT_EQ(p->gain, float(1023.0 / 255.0));
    b = build_range(range_request(10, 64, 940, 8, 16, 235, 16, 235, false));
    // p came from the previous b, so it has to be fetched again each time b is reassigned.
    p = static_cast<const qlx_range_params_t*>(b->portable());
    EXPECT_EQ(p->shift, 16);
    EXPECT_EQ(p->scale, 16384);
    // Input black times the gain, 64/4 = 16, cancels the output black, so only the rounding half
    // of 1 << 16 remains. By hand, (66 * 16384 + 32768) >> 16 = 17, the fixed code listed in
    // examples().
    EXPECT_EQ(p->offset, 32768);
    b = build_range(range_request(8, 0, 255, 8, 16, 235, 16, 235, false));
    EXPECT_EQ(static_cast<const qlx_range_params_t*>(b->portable())->shift, 15);
    b = build_range(range_request(8, 16, 235, 8, 0, 255, 0, 255, false));
    EXPECT_EQ(static_cast<const qlx_range_params_t*>(b->portable())->shift, 14);
    b = build_range(range_request(8, 16, 235, 16, 0, 65535, 0, 65535, false));
    EXPECT_EQ(static_cast<const qlx_range_params_t*>(b->portable())->shift, 6);
    b = build_range(range_request(16, 0, 65535, 8, 16, 235, 16, 235, false));
    p = static_cast<const qlx_range_params_t*>(b->portable());
    EXPECT_EQ(p->shift, 23);
    EXPECT_EQ(p->rounding, 1 << 22);
    // The 8-bit chroma form keeps its rounding a multiple of 256.
    b = build_range(range_request(8, 16, 240, 8, 0, 255, 0, 255, false, true));
    p = static_cast<const qlx_range_params_t*>(b->portable());
    EXPECT_EQ(p->rounding % 256, 0);
    EXPECT_EQ(p->in_black, 16);
}

TEST(RangeStage, KnownValuesInEveryVariantAndTier) {
    for (const Example& ex : examples())
        for (bool flt : {false, true})
            for (Tier t : {Tier::portable, Tier::sse, Tier::avx2}) {
                // The examples are all built with use_float off; the copy lets one entry serve
                // both variants.
                qlx_range_req_t r = ex.req;
                r.use_float = flt ? 1 : 0;
                const std::vector<int>& want = flt && !ex.floating.empty() ? ex.floating : ex.fixed;
                const std::vector<int> got = convert(r, ex.in, t);
                if (flt && ex.float_near) {
                    for (size_t i = 0; i < want.size(); ++i) {
                        EXPECT_NEAR(got[i], want[i], 1) << ex.name << " float tier " << int(t) << " input " << ex.in[i];
                        // The neutral code is half the input range, 128 at 8 bits. It gets no
                        // tolerance, since an error of one there would tint grey areas.
                        if (ex.in[i] == 1 << (r.in_depth - 1)) {
                            EXPECT_EQ(got[i], want[i]) << ex.name << " float tier " << int(t) << ": neutral chroma";
                        }
                    }
                    continue;
                }
                EXPECT_EQ(got, want) << ex.name << (flt ? " float" : " fixed") << " tier " << int(t);
            }
}

// Short range without clipping: codes below black continue the line except
// in the fixed 8-bit to 8-bit shape, which clamps at the input black.
TEST(RangeStage, CodesBelowBlackWithoutClipping) {
    // With black mapped to black, going from 8 to 10 bits has a slope of 4, so input 8 gives 64 +
    // (8 - 16) * 4 = 32. From 10 to 8 bits, input 1023 gives 16 + 959/4 = 255.75, which the upper
    // limit holds at 255.
    for (Tier t : {Tier::portable, Tier::sse, Tier::avx2}) {
        // 8 -> 10 bits short, limits 0..1023.
        EXPECT_EQ(convert(range_request(8, 16, 235, 10, 64, 940, 0, 1023, false), {0, 8, 16}, t),
                  (std::vector<int>{0, 32, 64}));
        EXPECT_EQ(convert(range_request(8, 16, 235, 10, 64, 940, 0, 1023, true), {0, 8, 16}, t),
                  (std::vector<int>{0, 32, 64}));
        // 10 -> 8 and 10 -> 12 bits short.
        EXPECT_EQ(convert(range_request(10, 64, 940, 8, 16, 235, 0, 255, false), {0, 32, 1023}, t),
                  (std::vector<int>{0, 8, 255}));
        EXPECT_EQ(convert(range_request(10, 64, 940, 12, 256, 3760, 0, 4095, false), {0, 32}, t),
                  (std::vector<int>{0, 128}));
        // 8 -> 8 bits: every code at or below black becomes black.
        EXPECT_EQ(convert(range_request(8, 16, 235, 8, 16, 235, 0, 255, false), {0, 8, 16, 255}, t),
                  (std::vector<int>{16, 16, 16, 255}));
        // The same request in floating point has no clamp at the input black: the gain is 1, so
        // codes 0 and 8 come through unchanged.
        EXPECT_EQ(convert(range_request(8, 16, 235, 8, 16, 235, 0, 255, true), {0, 8, 16, 255}, t),
                  (std::vector<int>{0, 8, 16, 255}));
    }
}
