// Chroma interleave kernels and the two stages of P010 -> W010 on a
// 1920 x 1080 frame: the chroma kernels run over the 540 chroma rows of 960
// samples, the luma step over 1080 rows of 1920 samples.
#include "bench/repack_frame_bench.h"
#include "core/planning/format_registry.h"
#include "qlx.h"

namespace {

using namespace qlx::bench;

const FrameCase kNv12ToYv12{QLX_FORMAT_NV12, QLX_FORMAT_YV12, 540, 960, {1920}, {960, 960}};
const FrameCase kYv12ToNv12{QLX_FORMAT_YV12, QLX_FORMAT_NV12, 540, 960, {960, 960}, {1920}};
const FrameCase kP010ToI107{QLX_FORMAT_P010, qlx::QLX_FORMAT_I107, 540, 960, {3840}, {1920, 1920}};
const FrameCase kI107ToW010{qlx::QLX_FORMAT_I107, QLX_FORMAT_W010, 1080, 1920, {3840}, {3840}};

QLX_FRAME_BENCH(NV12_to_YV12_chroma, kNv12ToYv12);
QLX_FRAME_BENCH(YV12_to_NV12_chroma, kYv12ToNv12);
QLX_FRAME_BENCH(P010_to_i107_chroma, kP010ToI107);
QLX_FRAME_BENCH(i107_to_W010_luma, kI107ToW010);

}  // namespace
