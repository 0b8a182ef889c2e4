#include "support/repack_transform_check.h"

#include <gtest/gtest.h>

#include <string>

#include "support/transform_harness.h"

namespace qlx_test {

const uint32_t kTierMasks[4] = {0u, CONFIG_FLAG_DISABLE_AVX2, CONFIG_FLAG_DISABLE_SSE4,
                                CONFIG_FLAG_DISABLE_AVX2 | CONFIG_FLAG_DISABLE_SSE4};

uint32_t FourCCOfCode(int32_t code) { return QLX_GetFourCCFromQLXFormat(code); }

RepackConverter::RepackConverter() : h(QLX_Create(rec.callbacks())) { EXPECT_NE(h, nullptr); }

RepackConverter::~RepackConverter() {
    QLX_Destroy(h);
    for (const Msg& m : rec.messages()) EXPECT_NE(m.kind, MsgKind::Error) << m;
}

std::unique_ptr<GuardedFrame> RepackConverter::Convert(GuardedFrame& src, int32_t to, uint32_t flags,
                                                       int32_t pitch_extra) {
    if (pitch_extra < 0) pitch_extra = GuardPitchExtra(to);
    auto dst = std::make_unique<GuardedFrame>(FourCCOfCode(to), src.frame.width, src.frame.height, pitch_extra);
    EXPECT_TRUE(dst->valid) << FormatName(FourCCOfCode(to)) << " " << src.frame.width;
    if (!dst->valid) return dst;
    dst->Fill(0xC3);
    qlx_config_s c{};
    c.flags = flags;
    c.reference_white_custom = 48.0f;
    const size_t before = rec.messages().size();
    const int32_t st = QLX_Transform(h, &dst->frame, &src.frame, &c);
    if (st != QLX_STATUS_OK) {
        std::vector<Msg> recent(rec.messages().begin() + ptrdiff_t(before), rec.messages().end());
        ADD_FAILURE() << FormatName(FourCCOfCode(src.frame.format)) << " -> " << FormatName(FourCCOfCode(to)) << " "
                      << src.frame.width << "x" << src.frame.height << " flags " << flags << ": status " << st
                      << "\n" << to_string(recent);
    }
    return dst;
}

int32_t GuardPitchExtra(int32_t code) { return code == QLX_FORMAT_V210 ? 128 : 16; }

std::vector<uint32_t> WidthsFor(int32_t a, int32_t b) {
    static const uint32_t kWidths[] = {1, 2, 4, 8, 12, 13, 20, 36, 40, 50, 98, 142, 1366, 1368};
    std::vector<uint32_t> v;
    for (uint32_t w : kWidths) {
        qlx_frame_color_space_info_s la{}, lb{};
        if (QLX_GetFrameColorSpaceInfo(&la, w, 3, FourCCOfCode(a), nullptr) == QLX_STATUS_OK &&
            QLX_GetFrameColorSpaceInfo(&lb, w, 3, FourCCOfCode(b), nullptr) == QLX_STATUS_OK)
            v.push_back(w);
    }
    EXPECT_GE(v.size(), 3u) << a << " " << b;
    return v;
}

namespace {

std::string Label(int32_t from, int32_t to, uint32_t w) {
    return FormatName(FourCCOfCode(from)) + " -> " + FormatName(FourCCOfCode(to)) + " width " + std::to_string(w);
}

}  // namespace

void ExpectModelRepack(RepackConverter& c, int32_t from, int32_t to) {
    for (uint32_t w : WidthsFor(from, to)) {
        const std::string what = Label(from, to, w);
        GuardedFrame src(FourCCOfCode(from), w, 3, GuardPitchExtra(from)), expected(FourCCOfCode(to), w, 3);
        ASSERT_TRUE(src.valid && expected.valid) << what;
        FillValidSamples(src, w * 131 + uint32_t(from) * 7 + uint32_t(to));
        ModelRepack(src, expected);
        for (uint32_t tier : kTierMasks) {
            std::unique_ptr<GuardedFrame> dst = c.Convert(src, to, tier);
            if (!dst->valid) return;
            EXPECT_TRUE(SameFrameBytes(expected, *dst)) << what << ", tier flags " << tier;
            EXPECT_TRUE(dst->GuardsIntact()) << what << ", tier flags " << tier;
            EXPECT_TRUE(src.GuardsIntact()) << what << ", tier flags " << tier;
        }
    }
}

void ExpectRoundTrip(RepackConverter& c, int32_t a, int32_t b, bool exact) {
    for (uint32_t w : WidthsFor(a, b)) {
        const std::string what = Label(a, b, w) + " -> back";
        GuardedFrame src(FourCCOfCode(a), w, 3, GuardPitchExtra(a)), there(FourCCOfCode(b), w, 3), expected(FourCCOfCode(a), w, 3);
        ASSERT_TRUE(src.valid && there.valid && expected.valid) << what;
        const uint32_t seed = w * 17 + uint32_t(a) * 5 + uint32_t(b);
        if (exact) {
            FillModelSamples(src, seed);
        } else {
            FillValidSamples(src, seed);
            ModelRepack(src, there);
            ModelRepack(there, expected);
        }
        std::unique_ptr<GuardedFrame> mid = c.Convert(src, b);
        if (!mid->valid) return;
        std::unique_ptr<GuardedFrame> back = c.Convert(*mid, a);
        if (!back->valid) return;
        EXPECT_TRUE(SameFrameBytes(exact ? src : expected, *back)) << what;
        EXPECT_TRUE(mid->GuardsIntact() && back->GuardsIntact() && src.GuardsIntact()) << what;
    }
}

}  // namespace qlx_test
