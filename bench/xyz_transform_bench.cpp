// CIE XYZ conversions through QLX_Transform on 1920 x 1080 frames, one
// slice, per tier (SSE, portable) and variant, beside memcpy of the
// target's bytes.
#include "transform_bench_common.h"

namespace {

using namespace qlx_bench;

// Tiers work by exclusion: a flag switches an instruction set off, so kSse drops only AVX2 and
// kPortable drops SSE4 as well. The values are bit masks, which lets the macro below OR a variant
// into them.
enum Tier : uint32_t { kSse = CONFIG_FLAG_DISABLE_AVX2, kPortable = CONFIG_FLAG_DISABLE_AVX2 | CONFIG_FLAG_DISABLE_SSE4 };

// Both frames get the same matrix and full signal range before the run, so no case depends on
// whatever colorimetry FrameBuffer starts with.
void BM_Transform(benchmark::State& state, int32_t from, int32_t to, uint32_t flags) {
    FrameBuffer src(QLX_GetFourCCFromQLXFormat(from), 7), dst(QLX_GetFourCCFromQLXFormat(to), 0);
    // Iterates over pointers, because a loop over copies would leave the real frames untouched.
    for (qlx_frame_s* f : {&src.frame, &dst.frame}) {
        f->colorimetry.matrix_coefficients = MATRIX_BT709;
        f->colorimetry.signal_range = FULL;
    }
    RunTransform(state, src, dst, flags);
}

void BM_Memcpy(benchmark::State& state, int32_t to) { RunMemcpy(state, QLX_GetFourCCFromQLXFormat(to)); }

// Variant bit for the "_float" cases; their "_fixed" partners pass 0u and differ in nothing else.
constexpr uint32_t kFloat = CONFIG_FLAG_FLOATING_POINT;

// The variant reaches both tiers but not the memcpy run, which depends on the target format alone.
#define QLX_XYZ_BENCH(name, from, to, variant)                                                                   \
    BENCHMARK_CAPTURE(BM_Transform, name##_sse, QLX_FORMAT_##from, QLX_FORMAT_##to, kSse | (variant))           \
        ->UseRealTime();                                                                                         \
    BENCHMARK_CAPTURE(BM_Transform, name##_c, QLX_FORMAT_##from, QLX_FORMAT_##to, kPortable | (variant))        \
        ->UseRealTime();                                                                                         \
    BENCHMARK_CAPTURE(BM_Memcpy, name##_memcpy, QLX_FORMAT_##to)->UseRealTime()

QLX_XYZ_BENCH(XYZ12_to_R48P, XYZ12, R48P, 0u);
QLX_XYZ_BENCH(R48P_to_XYZ12_fixed, R48P, XYZ12, 0u);
QLX_XYZ_BENCH(BGRA_to_PLXYZ8_fixed, BGRA, PLXYZ8, 0u);
QLX_XYZ_BENCH(BGRA_to_PLXYZ8_float, BGRA, PLXYZ8, kFloat);
QLX_XYZ_BENCH(PLXYZ8_to_BGRA, PLXYZ8, BGRA, 0u);
QLX_XYZ_BENCH(BGRA32F_to_PLXYZ8_fixed, BGRA32F, PLXYZ8, 0u);
QLX_XYZ_BENCH(BGRA32F_to_PLXYZ8_float, BGRA32F, PLXYZ8, kFloat);
QLX_XYZ_BENCH(YV24_to_PLXYZ8_fixed, YV24, PLXYZ8, 0u);
QLX_XYZ_BENCH(PLXYZ8_to_YV24_fixed, PLXYZ8, YV24, 0u);
QLX_XYZ_BENCH(YV24_to_PLXYZ8_float, YV24, PLXYZ8, kFloat);
QLX_XYZ_BENCH(PLXYZ8_to_YV24_float, PLXYZ8, YV24, kFloat);
QLX_XYZ_BENCH(XYZ8_to_PLXYZ8, XYZ8, PLXYZ8, 0u);
QLX_XYZ_BENCH(PLXYZ8_to_XYZ8, PLXYZ8, XYZ8, 0u);

}  // namespace
