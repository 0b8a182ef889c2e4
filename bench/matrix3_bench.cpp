// The plane matrix kernels on 1920 x 1080 three-plane frames, row by row,
// per tier (SSE plain and non-temporal, portable), fixed and floating
// point, 8 and 16 bits, beside memcpy of the same output bytes; and the
// same changes of colorimetry through QLX_Transform on one slice, SSE and
// portable (CONFIG_FLAG_DISABLE_SSE4), beside memcpy of the target frame.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "colorimetry/matrix3_params.h"
#include "colorimetry/standard_colorimetry.h"
#include "core/planning/format_desc.h"
#include "stages/matrix3.h"
#include "transform_bench_common.h"

using namespace qlx;

namespace {

// Colour matrices are measured at two levels. BM_Matrix3 derives parameters from two
// colorimetries, picks one of twelve kernels by tier, depth and arithmetic, and calls it row by
// row on packed planes. BM_Matrix3Transform only labels its frames with colorimetries and leaves
// the kernel choice to QLX_Transform, steered by flags. Both levels share the Route values and
// have a memcpy baseline of matching size.
constexpr int32_t kWidth = 1920, kHeight = 1080;

// The block is 64-byte aligned, and filling it touches its pages before timing. The size has to be
// a multiple of 64, as the 6220800 and 12441600 bytes used here are.
struct Buffer {
    uint8_t* p;
    explicit Buffer(size_t bytes) : p(static_cast<uint8_t*>(std::aligned_alloc(64, bytes))) {
        for (size_t i = 0; i < bytes; ++i) p[i] = uint8_t((i * 2654435761u) >> 13);
    }
    ~Buffer() { std::free(p); }
};

// The result has no planes or dimensions and serves only as a colorimetry description. The two
// codes are set before the call that completes the standard values.
qlx_frame_s frame(int32_t primaries, int32_t matrix) {
    qlx_frame_s f;
    std::memset(&f, 0, sizeof f);
    f.colorimetry.color_primaries = primaries;
    f.colorimetry.matrix_coefficients = matrix;
    qlx_set_standard_colorimetry(&f);
    return f;
}

enum Route : int { kRgb709To2020, kYuv601To709, kRgb2020To709 };
enum Tier : int { kSse, kSseNt, kPortable };

struct Records {
    qlx_matrix3_params_t rec;
    // The over-alignment survives make_unique from C++17 on, where new honours alignas beyond the
    // default.
    alignas(32) qlx_matrix3_simd_t block;
};

void BM_Matrix3(benchmark::State& state, Route route, int32_t depth, bool flt, Tier tier) {
    // The check comes before any SSE kernel is called, as an unsupported instruction would end the
    // whole run.
    if (tier != kPortable && !__builtin_cpu_supports("sse4.1")) {
        state.SkipWithError("no SSE4.1");
        return;
    }
    const qlx_frame_s f601 = frame(COLOR_PRIMARIES_SMPTE170M, MATRIX_SMPTE170M);
    const qlx_frame_s f709 = frame(COLOR_PRIMARIES_BT709, MATRIX_BT709);
    const qlx_frame_s f2020 = frame(COLOR_PRIMARIES_BT2020, MATRIX_BT2020_NCL);
    qlx_matrix3_req_t q{};
    const bool yuv = route == kYuv601To709;
    q.model = yuv ? QLX_MODEL_YUV : QLX_MODEL_RGB;
    // Every route except kRgb709To2020 ends at BT.709, so the target needs one test and the source
    // two.
    q.src_frame = route == kRgb709To2020 ? &f709 : route == kYuv601To709 ? &f601 : &f2020;
    q.tgt_frame = route == kRgb709To2020 ? &f2020 : &f709;
    q.depth = depth;
    q.use_float = flt;
    for (int i = 0; i < 3; ++i) {
        // YUV planes are listed as Y, V, U. The RGB case counts up from COMP_R and so relies on
        // consecutive component constants.
        q.components[i] = yuv ? (i == 0 ? COMP_Y : i == 1 ? COMP_V : COMP_U) : COMP_R + i;
        // The largest code is 255 at 8 bits and 65535 at 16.
        q.maxima[i] = (1 << depth) - 1;
    }
    auto r = std::make_unique<Records>();
    qlx_matrix3_params(&r->rec, &r->block, &q);

    const bool narrow = depth <= 8;
    qlx_kernel_arrays_t* fn;
    if (tier == kPortable)
        fn = narrow ? (flt ? qlx_matrix3_8bit_flt_c : qlx_matrix3_8bit_fix_c)
                    : (flt ? qlx_matrix3_16bit_flt_c : qlx_matrix3_16bit_fix_c);
    else if (tier == kSse)
        fn = narrow ? (flt ? sse::qlx_matrix3_8bit_flt_sse : sse::qlx_matrix3_8bit_fix_sse)
                    : (flt ? sse::qlx_matrix3_16bit_flt_sse : sse::qlx_matrix3_16bit_fix_sse);
    else
        fn = narrow ? (flt ? sse::qlx_matrix3_8bit_flt_sse_nt : sse::qlx_matrix3_8bit_fix_sse_nt)
                    : (flt ? sse::qlx_matrix3_16bit_flt_sse_nt : sse::qlx_matrix3_16bit_fix_sse_nt);
    // Portable kernels take the plain record and SSE kernels the SIMD block. The pointer is
    // untyped, so the compiler cannot catch a mismatch.
    const void* record = tier == kPortable ? static_cast<const void*>(&r->rec) : static_cast<const void*>(&r->block);

    // The pitch is 1920 or 3840 bytes, both multiples of 64, so every row of every plane starts
    // 64-byte aligned; non-temporal SSE stores need at least 16. At 8 bits a plane is 2073600
    // bytes, and row 1 of the third plane starts at 2 * 2073600 + 1920 = 4149120.
    const size_t pitch = size_t(kWidth) * (narrow ? 1 : 2), plane = pitch * kHeight;
    Buffer src(3 * plane), dst(3 * plane);
    for (auto _ : state) {
        for (int32_t y = 0; y < kHeight; ++y) {
            const uint8_t* s[3] = {src.p + y * pitch, src.p + plane + y * pitch, src.p + 2 * plane + y * pitch};
            uint8_t* d[3] = {dst.p + y * pitch, dst.p + plane + y * pitch, dst.p + 2 * plane + y * pitch};
            fn(d, s, kWidth, record);
        }
        // Non-temporal stores may linger in write-combining buffers. Fencing inside the loop
        // charges their completion to the frame that issued them; the other tiers run the same
        // fence.
        _mm_sfence();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(3 * plane));
}

void BM_Memcpy(benchmark::State& state, int32_t depth) {
    const size_t bytes = 3 * size_t(kWidth) * kHeight * (depth <= 8 ? 1 : 2);
    Buffer a(bytes), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.p, a.p, bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// The memcpy baseline is registered apart, once per depth, because several routes share it.
#define QLX_MATRIX3_BENCH(name, route, depth, flt)                                             \
    BENCHMARK_CAPTURE(BM_Matrix3, name##_sse, route, depth, flt, kSse)->UseRealTime();         \
    BENCHMARK_CAPTURE(BM_Matrix3, name##_sse_nt, route, depth, flt, kSseNt)->UseRealTime();    \
    BENCHMARK_CAPTURE(BM_Matrix3, name##_c, route, depth, flt, kPortable)->UseRealTime()

QLX_MATRIX3_BENCH(Matrix3_R24P_709_to_2020_fix, kRgb709To2020, 8, false);
QLX_MATRIX3_BENCH(Matrix3_R24P_709_to_2020_flt, kRgb709To2020, 8, true);
QLX_MATRIX3_BENCH(Matrix3_YV24_601_to_709_fix, kYuv601To709, 8, false);
QLX_MATRIX3_BENCH(Matrix3_YV24_601_to_709_flt, kYuv601To709, 8, true);
QLX_MATRIX3_BENCH(Matrix3_R48P_2020_to_709_fix, kRgb2020To709, 16, false);
QLX_MATRIX3_BENCH(Matrix3_R48P_2020_to_709_flt, kRgb2020To709, 16, true);
BENCHMARK_CAPTURE(BM_Memcpy, Matrix3_8bit_planes_memcpy, 8)->UseRealTime();
BENCHMARK_CAPTURE(BM_Memcpy, Matrix3_16bit_planes_memcpy, 16)->UseRealTime();

// ---- Through QLX_Transform ----

void BM_Matrix3Transform(benchmark::State& state, const char* fc, Route route, uint32_t flags) {
    qlx_bench::FrameBuffer src(qlx_bench::fourcc(fc), 7), dst(qlx_bench::fourcc(fc), 0);
    const bool yuv = route == kYuv601To709;
    src.frame.colorimetry.color_primaries = route == kRgb709To2020 ? COLOR_PRIMARIES_BT709
                                            : yuv                  ? COLOR_PRIMARIES_SMPTE170M
                                                                   : COLOR_PRIMARIES_BT2020;
    // On the RGB routes both sides name the same matrix, so only the primaries differ. On the YUV
    // route primaries and matrix both change.
    src.frame.colorimetry.matrix_coefficients = yuv ? MATRIX_SMPTE170M : MATRIX_BT709;
    dst.frame.colorimetry.color_primaries = route == kRgb709To2020 ? COLOR_PRIMARIES_BT2020 : COLOR_PRIMARIES_BT709;
    dst.frame.colorimetry.matrix_coefficients = MATRIX_BT709;
    // Equal ranges on both sides keep a range conversion out of the measurement.
    src.frame.colorimetry.signal_range = dst.frame.colorimetry.signal_range = FULL;
    qlx_bench::RunTransform(state, src, dst, flags);
}

// The wrapper gives the baseline a reported name of its own, since the macro builds that name from
// the function and the case.
void BM_Matrix3TransformMemcpy(benchmark::State& state, const char* fc) {
    qlx_bench::RunMemcpy(state, qlx_bench::fourcc(fc));
}

// The two flags are independent, so their four combinations give fixed or floating point with or
// without SSE4.
constexpr uint32_t kFloat = CONFIG_FLAG_FLOATING_POINT, kNoSse = CONFIG_FLAG_DISABLE_SSE4;

#define QLX_MATRIX3_TRANSFORM_BENCH(name, fc, route)                                                              \
    BENCHMARK_CAPTURE(BM_Matrix3Transform, name##_fix_sse, fc, route, 0u)->UseRealTime();                       \
    BENCHMARK_CAPTURE(BM_Matrix3Transform, name##_flt_sse, fc, route, kFloat)->UseRealTime();                   \
    BENCHMARK_CAPTURE(BM_Matrix3Transform, name##_fix_c, fc, route, kNoSse)->UseRealTime();                     \
    BENCHMARK_CAPTURE(BM_Matrix3Transform, name##_flt_c, fc, route, kFloat | kNoSse)->UseRealTime();            \
    BENCHMARK_CAPTURE(BM_Matrix3TransformMemcpy, name##_memcpy, fc)->UseRealTime()

QLX_MATRIX3_TRANSFORM_BENCH(Transform_R24P_709_to_2020, "R24P", kRgb709To2020);
QLX_MATRIX3_TRANSFORM_BENCH(Transform_YV24_601_to_709, "YV24", kYuv601To709);
QLX_MATRIX3_TRANSFORM_BENCH(Transform_R48P_2020_to_709, "R48P", kRgb2020To709);

}  // namespace
