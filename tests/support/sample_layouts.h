// A model of where every sample of the packed and planar repacking formats
// lives: byte, bit field, container and byte order per component, written
// from the formats' layouts, independent of the library's kernels.  It reads
// and writes single samples of a GuardedFrame and computes the frame that a
// direct repacking between two formats must give.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/host_fixtures.h"

namespace qlx_test {

// Component slots: Y, U, V, A for YUV; R, G, B, A for RGB.
enum Slot : int { kY = 0, kU = 1, kV = 2, kR = 0, kG = 1, kB = 2, kA = 3 };

// Where one sample sits: host plane, byte offset of its container in the
// row, container size (1, 2 or 4 bytes; 4 also for a float), byte order, and
// the bit field inside the container.
struct SampleField {
    int plane = -1;
    int byte = 0;
    int size = 1;
    bool big_endian = false;
    int shift = 0;
    int bits = 8;
};

struct SampleLayout {
    int32_t code = -1;
    bool rgb = false;
    bool is_float = false;
    // Depth of the integer samples; a field of fewer bits holds the top bits
    // of a sample of this depth (CLJR, R555, R565).
    int depth = 8;
    // Pixels one sample of the slot covers horizontally; 0: no such component.
    int hs[4] = {0, 0, 0, 0};
    // Sample x of the slot, x counted in the slot's own grid.
    SampleField (*field)(int slot, int x) = nullptr;
    // A 2-bit alpha field standing for the 10-bit alpha A2 x 341.
    bool alpha2 = false;
};

// The layout of a library format code; fails the test for codes the model
// does not know.
const SampleLayout& LayoutOfFormat(int32_t code);

// Samples of `slot` in one row of a frame `width` pixels wide.
int SamplesPerRow(const SampleLayout& l, int slot, int width);

// The value of one sample: an integer of the layout's depth (widened where
// the field is narrower, A2 x 341 for a 2-bit alpha), or the float.
double ReadSample(const SampleLayout& l, const GuardedFrame& f, int slot, int x, int y);
// Stores a value in a sample's field (narrowed by the reverse rules); the
// other bits of the container are kept.
void WriteSample(const SampleLayout& l, GuardedFrame& f, int slot, int x, int y, double v);

// Zero everywhere (padding, fill bits, fields past the row's pixels), every
// sample a random value within its format's range.
void FillModelSamples(GuardedFrame& f, uint32_t seed);
// Random bytes where every bit pattern of the format is a sample (the bits
// a format ignores included), FillModelSamples where a container holds more
// bits than the samples' depth, FillFloatSamples for float formats.
void FillValidSamples(GuardedFrame& f, uint32_t seed);
// Float samples: mostly in -0.25 .. 1.25, with NaN, both infinities, -0.0,
// huge and tiny values and exact halves mixed in; integer frames as above.
void FillFloatSamples(GuardedFrame& f, uint32_t seed);

// The frame a direct repacking of `src` into `expected`'s format gives:
// fill bits and padding zero, each component carried over, a missing alpha
// opaque, missing chroma neutral, and integer <-> float by the maximum code
// of the integer side (float to integer rounded to nearest even and clamped
// in float, NaN to 0).
void ModelRepack(const GuardedFrame& src, GuardedFrame& expected);

// Every row byte of every plane equal (row y of `got` against the mirrored
// row of `expected` when `flipped`); the first difference otherwise.
::testing::AssertionResult SameFrameBytes(const GuardedFrame& expected, const GuardedFrame& got, bool flipped = false);

}  // namespace qlx_test
