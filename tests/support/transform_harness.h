// End-to-end checks of one conversion through QLX_Transform that every
// format family reuses.
#pragma once

#include <cstdint>
#include <string>

#include "support/host_fixtures.h"

namespace qlx_test {

// Writes the samples of a source frame.
using FrameFiller = void (*)(GuardedFrame& frame, uint32_t seed);

// Random samples within the format's ranges: random bytes, with the samples
// that sit at the bottom of 16-bit words (planar and luma-only layouts of 9
// to 15 bits) limited to their depth.
void RandomSamplesInRange(GuardedFrame& frame, uint32_t seed);

// What a check varies beyond the formats and the source size.
struct TransformCase {
    uint32_t flags = 0;                            // added to every configuration
    uint32_t target_width = 0, target_height = 0;  // 0: the source's size
    const qlx_config_s* config = nullptr;          // the configuration to start from (effects, overlays ...)
    void (*frames)(qlx_frame_s* src, qlx_frame_s* dst) = nullptr;  // sets up the two frames' colorimetry
    // Tier masks may differ by this many codes per sample (bytes for formats
    // of up to 8 bits, 16-bit words above); slice counts stay byte-exact.
    int tier_tolerance = 0;
    // False where the tiers round halfway values differently (checked by the
    // family's own tests): each tier mask is then only held to itself.
    bool tiers_agree = true;
};

// Converts one source frame of `src_fourcc` (width x height, filled by
// `fill`, RandomSamplesInRange when null) into `dst_fourcc` with every tier mask (none,
// CONFIG_FLAG_DISABLE_AVX2, CONFIG_FLAG_DISABLE_SSE4, both), each once in
// one slice and once in several slices on a host pool, and expects: status
// OK every time, identical bytes in every run (each run starts from another
// prefill of the target, so unwritten bytes show), guard bytes intact on
// both frames and the source unchanged.  A height of 64 rows or more is cut
// into several slices for every format, and the check makes sure it was.
void ExpectSameForEveryTierAndSliceCount(uint32_t src_fourcc, uint32_t dst_fourcc, uint32_t width, uint32_t height,
                                         FrameFiller fill, const TransformCase& c);
// The same with `flags` added to every configuration (e.g.
// CONFIG_FLAG_FLOATING_POINT).
inline void ExpectSameForEveryTierAndSliceCount(uint32_t src_fourcc, uint32_t dst_fourcc, uint32_t width,
                                                uint32_t height, FrameFiller fill = nullptr, uint32_t flags = 0) {
    TransformCase c;
    c.flags = flags;
    ExpectSameForEveryTierAndSliceCount(src_fourcc, dst_fourcc, width, height, fill, c);
}

// The FOURCC of a four-character name ("NV12") or of a library code.
uint32_t FourCC(const char* name);
uint32_t FourCCOf(int32_t code);
// The format's name for messages.
std::string FormatName(uint32_t fourcc);

}  // namespace qlx_test
