// Shared helpers of the settings-check tests: valid default records and
// runners that collect status and messages.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "qlx.h"
#include "support/recording_callbacks.h"

namespace qlx_test {

// With ADJ the checks repair what they can and return 4 in place of 2. STRICT turns the bit-depth
// compatibility warning into an error that rejects the frame.
constexpr uint32_t ADJ = CHECK_FLAG_ADJUST;
constexpr uint32_t STRICT = CHECK_FLAG_STRICT_BIT_DEPTH;

// BT.709 everywhere, full range, no metadata.
inline qlx_colorimetry_s default_colorimetry() {
    qlx_colorimetry_s c;
    std::memset(&c, 0, sizeof c);
    c.color_primaries = 1;
    c.transfer_characteristics = 1;
    c.matrix_coefficients = 1;
    c.signal_range = FULL;
    return c;
}

// A valid frame of a format with its minimal pitches (library plane order)
// and no plane pointers.
inline qlx_frame_s make_frame(int32_t format, uint32_t width, uint32_t height) {
    qlx_frame_s f;
    std::memset(&f, 0, sizeof f);
    f.format = format;
    f.width = width;
    f.height = height;
    qlx_frame_color_space_info_s l;
    // The pitches stay zero when the lookup fails, and l is then not read. A test that must get
    // past the zero-stride check with such a size sets them itself.
    if (QLX_GetFrameColorSpaceInfo(&l, width, height, QLX_GetFourCCFromQLXFormat(format), nullptr) == 0) {
        for (int i = 0; i < l.plane_count; ++i) f.pitches[i] = l.pitches[i];
    }
    f.colorimetry = default_colorimetry();
    f.progressive = 1;
    return f;
}

// All zeros passes the configuration checks, so a test sets just the field it is about.
inline qlx_config_s default_config() {
    qlx_config_s c;
    std::memset(&c, 0, sizeof c);
    return c;
}

// Holds its own copy of the messages, since the recorder ends with the runner.
struct Outcome {
    int32_t status;
    std::vector<Msg> msgs;
};

// Passes the pointers straight on: null leaves a record out, and adjusted values land in the
// caller's own records, where a test can read them afterwards.
inline Outcome run_settings(qlx_frame_s* target, qlx_frame_s* source, qlx_config_s* config, uint32_t flags) {
    RecordingCallbacks rec;
    const int32_t st = QLX_CheckSettings(rec.callbacks(), target, source, config, flags);
    return Outcome{st, rec.messages()};
}

inline Outcome run_colorimetry(qlx_colorimetry_s* destination, qlx_colorimetry_s* source, uint32_t flags) {
    RecordingCallbacks rec;
    const int32_t st = QLX_CheckColorimetry(rec.callbacks(), destination, source, flags);
    return Outcome{st, rec.messages()};
}

// The expected list is variadic because the preprocessor splits a braced list at its commas. The
// outcome is bound once, so a check written as the argument runs a single time, and both lists are
// printed on a mismatch.
#define EXPECT_OUTCOME(outcome, status_, ...)                                                          \
    do {                                                                                              \
        const ::qlx_test::Outcome& o_ = (outcome);                                                    \
        const std::vector<::qlx_test::Msg> want_ = __VA_ARGS__;                                       \
        EXPECT_EQ(o_.status, status_);                                                                \
        EXPECT_EQ(o_.msgs, want_) << "got:\n" << ::qlx_test::to_string(o_.msgs) << "want:\n"          \
                                  << ::qlx_test::to_string(want_);                                    \
    } while (0)

}  // namespace qlx_test
