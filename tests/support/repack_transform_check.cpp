/*
 * Runs conversions through the library and compares the resulting bytes with those of the sample
 * model. Each check picks widths that both formats accept, fills a source from a seed derived from
 * its parameters, computes the expected frame with ModelRepack where one is needed, then calls
 * Convert and compares rows and guard bytes. Convert reports a failed call as a non-fatal test
 * failure and still returns a frame, so callers test only its valid flag before they go on.
 * PageEndCopy supplies sources that end at an inaccessible page.
 */
#include "support/repack_transform_check.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "support/transform_harness.h"

namespace qlx_test {

const uint32_t kTierMasks[4] = {0u, CONFIG_FLAG_DISABLE_AVX2, CONFIG_FLAG_DISABLE_SSE4,
                                CONFIG_FLAG_DISABLE_AVX2 | CONFIG_FLAG_DISABLE_SSE4};

uint32_t FourCCOfCode(int32_t code) { return QLX_GetFourCCFromQLXFormat(code); }

// The handle is created with the callbacks of rec, so rec has to be constructed first; the member
// order in the class ensures this.
RepackConverter::RepackConverter() : h(QLX_Create(rec.callbacks())) { EXPECT_NE(h, nullptr); }

RepackConverter::~RepackConverter() {
    // The handle goes first, so that errors reported while it is destroyed are checked by the loop
    // below as well.
    QLX_Destroy(h);
    for (const Msg& m : rec.messages()) EXPECT_NE(m.kind, MsgKind::Error) << m;
}

std::unique_ptr<GuardedFrame> RepackConverter::Convert(GuardedFrame& src, int32_t to, uint32_t flags,
                                                       int32_t pitch_extra, int sign, bool flip) {
    return Convert(src.frame, to, flags, pitch_extra, sign, flip);
}

std::unique_ptr<GuardedFrame> RepackConverter::Convert(qlx_frame_s& src, int32_t to, uint32_t flags,
                                                       int32_t pitch_extra, int sign, bool flip) {
    if (pitch_extra < 0) pitch_extra = GuardPitchExtra(to);
    auto dst = std::make_unique<GuardedFrame>(FourCCOfCode(to), src.width, src.height, pitch_extra, sign);
    EXPECT_TRUE(dst->valid) << FormatName(FourCCOfCode(to)) << " " << src.width;
    // The caller gets the invalid frame rather than null and can test valid without a null check.
    if (!dst->valid) return dst;
    // A known non-zero pattern makes bytes the conversion leaves unwritten differ from the model,
    // which writes zero where no sample lies.
    dst->Fill(0xC3);
    qlx_config_s c{};
    c.flags = flags;
    c.flip = flip ? 1 : 0;
    c.reference_white_custom = 48.0f;
    // The recorder keeps messages for the whole life of the converter; this index limits the
    // failure output to those of the current call.
    const size_t before = rec.messages().size();
    const int32_t st = QLX_Transform(h, &dst->frame, &src, &c);
    if (st != QLX_STATUS_OK) {
        std::vector<Msg> recent(rec.messages().begin() + ptrdiff_t(before), rec.messages().end());
        ADD_FAILURE() << FormatName(FourCCOfCode(src.format)) << " -> " << FormatName(FourCCOfCode(to)) << " "
                      << src.width << "x" << src.height << " flags " << flags << ": status " << st
                      << "\n" << to_string(recent);
    }
    return dst;
}

PageEndCopy::PageEndCopy(const GuardedFrame& f, int sign) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    qlx_frame_init_s init{};
    init.width = f.frame.width;
    init.height = f.frame.height;
    init.fourcc = f.layout.fourcc;
    for (int i = 0; i < f.Planes(); ++i) {
        const size_t pitch = size_t(f.layout.pitches[i]), rows = size_t(f.Rows(i)), bytes = pitch * rows;
        // Whole pages for the plane plus one for the fence. With 4096-byte pages, 3 rows at pitch
        // 100 take 300 bytes: the span is 8192, the fence starts at 4096 and the plane at 3796.
        const size_t span = (bytes + page - 1) / page * page + page;
        void* base = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) return;
        // Recorded before mprotect, so the destructor releases the mapping on every later return.
        maps_[i] = {base, span};
        uint8_t* fence = static_cast<uint8_t*>(base) + span - page;
        if (mprotect(fence, page, PROT_NONE) != 0) return;
        uint8_t* lowest = fence - bytes;
        // With sign -1 the rows are stored in reverse: of 3 rows, row 0 goes to the third place,
        // where planes[i] then points, and the negative pitch leads back to row 2 at the lowest
        // address.
        for (size_t y = 0; y < rows; ++y)
            std::memcpy(lowest + (sign < 0 ? rows - 1 - y : y) * pitch, f.Row(i, int(y)), pitch);
        init.planes[i] = sign < 0 ? lowest + (rows - 1) * pitch : lowest;
        init.pitches[i] = sign < 0 ? -int32_t(pitch) : int32_t(pitch);
    }
    valid = QLX_InitFrame(&frame, &init) == QLX_STATUS_OK;
}

PageEndCopy::~PageEndCopy() {
    for (const Map& m : maps_)
        if (m.base) munmap(m.base, m.bytes);
}

int32_t GuardPitchExtra(int32_t code) { return code == QLX_FORMAT_V210 ? 128 : 16; }

std::vector<uint32_t> WidthsFor(int32_t a, int32_t b) {
    static const uint32_t kWidths[] = {1, 2, 4, 8, 12, 13, 20, 36, 40, 50, 98, 142, 1366, 1368};
    std::vector<uint32_t> v;
    // A width counts only when the library accepts it for both formats at height 3, so formats
    // that need a multiple of some width drop out of the others by themselves.
    for (uint32_t w : kWidths) {
        qlx_frame_color_space_info_s la{}, lb{};
        if (QLX_GetFrameColorSpaceInfo(&la, w, 3, FourCCOfCode(a), nullptr) == QLX_STATUS_OK &&
            QLX_GetFrameColorSpaceInfo(&lb, w, 3, FourCCOfCode(b), nullptr) == QLX_STATUS_OK)
            v.push_back(w);
    }
    // Guards against a check that passes because it ran on almost nothing.
    // ExpectModelRepackOnHostLayout also relies on there being a second width.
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
        // The seed depends only on the width and the two formats, so a failure repeats with the
        // same data.
        FillValidSamples(src, w * 131 + uint32_t(from) * 7 + uint32_t(to));
        ModelRepack(src, expected);
        // The copies take the source bytes as they are now, so they must be made after the fill.
        PageEndCopy top_last(src, 1), top_first(src, -1);
        ASSERT_TRUE(top_last.valid && top_first.valid) << what;
        // Every tier, and the floating-point flag, which direct entries
        // do not depend on.
        for (uint32_t tier : {kTierMasks[0], kTierMasks[1], kTierMasks[2], kTierMasks[3],
                              uint32_t(CONFIG_FLAG_FLOATING_POINT)}) {
            std::unique_ptr<GuardedFrame> dst = c.Convert(src, to, tier);
            if (!dst->valid) return;
            // The two frames may have different pitches, because only the row bytes are compared.
            EXPECT_TRUE(SameFrameBytes(expected, *dst)) << what << ", tier flags " << tier;
            EXPECT_TRUE(dst->GuardsIntact()) << what << ", tier flags " << tier;
            EXPECT_TRUE(src.GuardsIntact()) << what << ", tier flags " << tier;
            // A read past the end of a source plane faults here.
            for (PageEndCopy* copy : {&top_last, &top_first}) {
                std::unique_ptr<GuardedFrame> d = c.Convert(copy->frame, to, tier);
                if (!d->valid) return;
                EXPECT_TRUE(SameFrameBytes(expected, *d))
                    << what << ", tier flags " << tier << ", source at a page end, pitch sign " << (copy == &top_last ? 1 : -1);
            }
        }
    }
}

void ExpectModelForPairs(const std::vector<FormatPair>& pairs) {
    RepackConverter c;
    // A fatal assertion leaves only the ExpectModelRepack call it occurs in, so the remaining
    // pairs still run.
    for (const FormatPair& p : pairs) ExpectModelRepack(c, p.from, p.to);
}

void ExpectModelRepackOnHostLayout(RepackConverter& c, int32_t from, int32_t to, int sign, bool flip) {
    const std::vector<uint32_t> widths = WidthsFor(from, to);
    // The second accepted width is the narrow case and the last one the wide case.
    for (uint32_t w : {widths[1], widths.back()}) {
        const std::string what = Label(from, to, w) + (sign < 0 ? ", negative pitches" : "") + (flip ? ", flipped" : "");
        GuardedFrame src(FourCCOfCode(from), w, 5, GuardPitchExtra(from), sign), expected(FourCCOfCode(to), w, 5);
        ASSERT_TRUE(src.valid && expected.valid) << what;
        FillValidSamples(src, w * 3 + uint32_t(from));
        ModelRepack(src, expected);
        // The pitch sign changes only where rows lie in memory, so the expected rows stay the
        // same; the flip changes their order and is therefore passed to SameFrameBytes too.
        std::unique_ptr<GuardedFrame> dst = c.Convert(src, to, 0, -1, sign, flip);
        if (!dst->valid) return;
        EXPECT_TRUE(SameFrameBytes(expected, *dst, flip)) << what;
        EXPECT_TRUE(dst->GuardsIntact() && src.GuardsIntact()) << what;
    }
}

void ExpectRoundTrip(RepackConverter& c, int32_t a, int32_t b, bool exact) {
    for (uint32_t w : WidthsFor(a, b)) {
        const std::string what = Label(a, b, w) + " -> back";
        GuardedFrame src(FourCCOfCode(a), w, 3, GuardPitchExtra(a)), there(FourCCOfCode(b), w, 3), expected(FourCCOfCode(a), w, 3);
        ASSERT_TRUE(src.valid && there.valid && expected.valid) << what;
        const uint32_t seed = w * 17 + uint32_t(a) * 5 + uint32_t(b);
        // In the exact case the source itself is the reference and the two model frames stay
        // unused. Otherwise both steps are modelled, since the first may lose bits that the way
        // back cannot restore.
        if (exact) {
            FillModelSamples(src, seed);
        } else {
            FillValidSamples(src, seed);
            ModelRepack(src, there);
            ModelRepack(there, expected);
        }
        std::unique_ptr<GuardedFrame> mid = c.Convert(src, b);
        if (!mid->valid) return;
        // The second conversion reads the real output of the first, not the modelled frame, so an
        // error in either step shows in the final comparison.
        std::unique_ptr<GuardedFrame> back = c.Convert(*mid, a);
        if (!back->valid) return;
        EXPECT_TRUE(SameFrameBytes(exact ? src : expected, *back)) << what;
        EXPECT_TRUE(mid->GuardsIntact() && back->GuardsIntact() && src.GuardsIntact()) << what;
    }
}

}  // namespace qlx_test
