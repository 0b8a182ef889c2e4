// Brightness, sharpness, overlays and row-pair reordering through
// QLX_Transform on 1920 x 1080 frames, one slice, per tier (AVX2, SSE,
// portable), beside memcpy of the frame's bytes.  Goals, as ratios within
// one run: brightness and reordering within 1.5x of memcpy, SSE sharpness at
// most a third of the portable time, the 480 x 270 logo within 1.5x of the
// 16 x 16 one.
#include <benchmark/benchmark.h>

#include <vector>

#include "transform_bench_common.h"

namespace {

using namespace qlx_bench;

enum Effect : int { kBrightness, kSharpness, kLogoLarge, kLogoSmall, kReorder };

void BM_Effect(benchmark::State& state, const char* format, int effect, uint32_t tier) {
    FrameBuffer src(fourcc(format), 3), dst(fourcc(format), 0);
    static std::vector<uint8_t> picture(480 * 270);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint8_t(i % 7 == 0 ? 0 : 40 + i % 200);
    qlx_overlay_config_s logo{};
    logo.type = OVERLAY_LOGO;
    logo.luma = picture.data();
    logo.x = 640;
    logo.y = 360;
    logo.width = effect == kLogoLarge ? 480 : 16;
    logo.height = effect == kLogoLarge ? 270 : 16;
    qlx_config_s c{};
    c.flags = tier;
    c.reference_white_custom = 48.0f;
    if (effect == kBrightness) c.brightness = 30;
    if (effect == kSharpness) c.sharpness = 50;
    if (effect == kLogoLarge || effect == kLogoSmall) c.overlays = &logo;
    if (effect == kReorder) c.flags |= CONFIG_FLAG_REORDERING;
    RunTransform(state, src, dst, c);
}

#define QLX_EFFECT_BENCH(name, format, effect)                                                 \
    BENCHMARK_CAPTURE(BM_Effect, name##_avx2, format, effect, kEvery)->UseRealTime();         \
    BENCHMARK_CAPTURE(BM_Effect, name##_sse, format, effect, kSse)->UseRealTime();            \
    BENCHMARK_CAPTURE(BM_Effect, name##_c, format, effect, kPortable)->UseRealTime();         \
    BENCHMARK_CAPTURE(RunMemcpy, name##_memcpy, fourcc(format))->UseRealTime()

QLX_EFFECT_BENCH(Brightness_YV12, "YV12", kBrightness);
QLX_EFFECT_BENCH(Brightness_W010, "W010", kBrightness);
QLX_EFFECT_BENCH(Sharpness_YV12, "YV12", kSharpness);
QLX_EFFECT_BENCH(Logo480x270_YV12, "YV12", kLogoLarge);
QLX_EFFECT_BENCH(Logo16x16_YV12, "YV12", kLogoSmall);
QLX_EFFECT_BENCH(Reorder_YV12, "YV12", kReorder);
QLX_EFFECT_BENCH(Reorder_v210, "v210", kReorder);

}  // namespace
