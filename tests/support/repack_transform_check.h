// Direct repacking conversions through QLX_Transform checked against the
// sample model of tests/support/sample_layouts.h: one conversion at many
// widths in every tier, and round trips.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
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
    // by `pitch_extra` guard bytes (-1: GuardPitchExtra), whose pitches have
    // the `sign` and whose bytes were 0xC3 before the call, flipped
    // vertically when `flip`; the test fails (with the messages) when the
    // call does not return OK.
    std::unique_ptr<GuardedFrame> Convert(GuardedFrame& src, int32_t to, uint32_t flags = 0,
                                          int32_t pitch_extra = -1, int sign = 1, bool flip = false);
    std::unique_ptr<GuardedFrame> Convert(qlx_frame_s& src, int32_t to, uint32_t flags = 0,
                                          int32_t pitch_extra = -1, int sign = 1, bool flip = false);

    RecordingCallbacks rec;
    qlx_handle_t h = nullptr;
};

// A copy of a frame whose planes, rows packed at their default pitches,
// each end where a readable page ends and an inaccessible page begins: a
// read past the end of a plane faults.  With `sign` -1 the pitches are
// negative and the top row is the last in memory.
class PageEndCopy {
public:
    PageEndCopy(const GuardedFrame& f, int sign);
    ~PageEndCopy();
    PageEndCopy(const PageEndCopy&) = delete;
    PageEndCopy& operator=(const PageEndCopy&) = delete;
    qlx_frame_s frame{};
    bool valid = false;

private:
    struct Map {
        void* base = nullptr;
        size_t bytes = 0;
    };
    Map maps_[4];
};

// Guard bytes after every row of a frame of the format: 16, or 128 for
// v210, whose pitch is a multiple of 128 bytes.
int32_t GuardPitchExtra(int32_t code);

// Widths both formats accept, taken from a list of widths around and between
// the kernels' steps (1 .. 1368, most of them no multiple of 6, 8, 16, 24
// or 48).
std::vector<uint32_t> WidthsFor(int32_t a, int32_t b);

// `from` -> `to` at every width of WidthsFor, 3 rows, in every tier and
// with CONFIG_FLAG_FLOATING_POINT:
// the bytes of ModelRepack, guard bytes intact, also from PageEndCopy
// copies of the source with positive and negative pitches.  The source
// holds FillValidSamples.
void ExpectModelRepack(RepackConverter& c, int32_t from, int32_t to);

// `from` -> `to` on frames of padded rows with negative pitches (`sign` -1)
// or positive ones, with or without the configuration's vertical flip, at
// a narrow and a wide width: the bytes of ModelRepack (rows mirrored when
// flipped), guard bytes intact.
void ExpectModelRepackOnHostLayout(RepackConverter& c, int32_t from, int32_t to, int sign, bool flip);

// a -> b -> a at every width.  `exact`: the source holds FillModelSamples
// (unused bits and padding zero) and comes back byte for byte; otherwise the
// source holds FillValidSamples and the result is the model of both steps.
void ExpectRoundTrip(RepackConverter& c, int32_t a, int32_t b, bool exact);

// The library's FOURCC of a format code.
uint32_t FourCCOfCode(int32_t code);

struct FormatPair {
    int32_t from, to;
};
// ExpectModelRepack for every pair, on one handle.
void ExpectModelForPairs(const std::vector<FormatPair>& pairs);

// Runs `check(frame)` on the result of src -> `to` in every tier.
template <class Check>
void ForEveryTier(RepackConverter& c, GuardedFrame& src, int32_t to, Check check) {
    for (uint32_t tier : kTierMasks) {
        SCOPED_TRACE("tier flags " + std::to_string(tier));
        std::unique_ptr<GuardedFrame> dst = c.Convert(src, to, tier);
        if (!dst->valid) return;
        EXPECT_TRUE(dst->GuardsIntact());
        check(static_cast<const GuardedFrame&>(*dst));
    }
}

// Little-endian (and big-endian) words and floats in rows.
inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void PutLe16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline float LeFloat(const uint8_t* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}
inline void PutFloat(uint8_t* p, float f) { std::memcpy(p, &f, 4); }

}  // namespace qlx_test
