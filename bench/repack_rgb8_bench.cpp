// 8-bit RGB byte-order kernels on a 1920 x 1080 frame.
#include "bench/repack_frame_bench.h"
#include "qlx.h"

namespace {

using namespace qlx::bench;

const FrameCase kBgr3ToBgra{QLX_FORMAT_BGR3, QLX_FORMAT_BGRA, 1080, 1920, {1920 * 3}, {1920 * 4}};
const FrameCase kBgraToRgba{QLX_FORMAT_BGRA, QLX_FORMAT_RGBA, 1080, 1920, {1920 * 4}, {1920 * 4}};

QLX_FRAME_BENCH(BGR3_to_BGRA, kBgr3ToBgra);
QLX_FRAME_BENCH(BGRA_to_RGBA, kBgraToRgba);

}  // namespace
