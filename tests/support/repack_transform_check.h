// Direct repacking conversions through QLX_Transform checked against the
// sample model of tests/support/sample_layouts.h: one conversion at many
// widths in every tier, and round trips.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "support/host_fixtures.h"
#include "support/recording_callbacks.h"
#include "support/sample_layouts.h"

namespace qlx_test {

// No tier disabled, AVX2 off, SSE off, both off.
extern const uint32_t kTierMasks[4];

// A synchronous handle whose messages are recorded.
class RepackConverter {
public:
    RepackConverter();
    ~RepackConverter();
    RepackConverter(const RepackConverter&) = delete;
    RepackConverter& operator=(const RepackConverter&) = delete;

    // Converts `src` into a new frame of format `to` whose rows are followed
    // by `pitch_extra` guard bytes (-1: GuardPitchExtra) and whose bytes
    // were 0xC3 before the call; the test fails (with the messages) when the
    // call does not return OK.
    std::unique_ptr<GuardedFrame> Convert(GuardedFrame& src, int32_t to, uint32_t flags = 0,
                                          int32_t pitch_extra = -1);

    RecordingCallbacks rec;
    qlx_handle_t h = nullptr;
};

// Guard bytes after every row of a frame of the format: 16, or 128 for
// v210, whose pitch is a multiple of 128 bytes.
int32_t GuardPitchExtra(int32_t code);

// Widths both formats accept, taken from a list of widths around and between
// the kernels' steps (1 .. 1368, most of them no multiple of 6, 8, 16, 24
// or 48).
std::vector<uint32_t> WidthsFor(int32_t a, int32_t b);

// `from` -> `to` at every width of WidthsFor, 3 rows, in every tier:
// the bytes of ModelRepack, guard bytes intact.  The source holds
// FillValidSamples.
void ExpectModelRepack(RepackConverter& c, int32_t from, int32_t to);

// a -> b -> a at every width.  `exact`: the source holds FillModelSamples
// (unused bits and padding zero) and comes back byte for byte; otherwise the
// source holds FillValidSamples and the result is the model of both steps.
void ExpectRoundTrip(RepackConverter& c, int32_t a, int32_t b, bool exact);

// The library's FOURCC of a format code.
uint32_t FourCCOfCode(int32_t code);

}  // namespace qlx_test
