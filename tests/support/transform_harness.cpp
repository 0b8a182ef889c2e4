/*
 * Runs one conversion through QLX_Transform under a grid of tier flags, slice counts and source
 * addresses, and compares the outputs as flat byte snapshots. The row bytes of each frame are
 * copied plane by plane into a vector, so row padding and guard bytes never take part in a
 * comparison. The first output becomes the reference for the other tiers, and each tier's first
 * one-slice output becomes the reference for its later runs. The one-slice passes therefore have
 * to come before the threaded ones. The small helpers before it turn format codes into names for
 * messages and produce source samples that are legal for the format.
 */
#include "support/transform_harness.h"

#include <cmath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/recording_callbacks.h"

namespace qlx_test {

// Reads exactly four characters, so a shorter string must not be passed.
uint32_t FourCC(const char* s) { return QLX_FOURCC(s[0], s[1], s[2], s[3]); }

uint32_t FourCCOf(int32_t code) { return QLX_GetFourCCFromQLXFormat(code); }

std::string FormatName(uint32_t fourcc) {
    qlx_color_space_base_info_s info{};
    if (QLX_GetColorSpaceBaseInfo(&info, fourcc) != QLX_STATUS_OK) return "?";
    // The bounded length copes with a name that fills its array without a terminator.
    return std::string(info.name, strnlen(info.name, sizeof info.name));
}

void RandomSamplesInRange(GuardedFrame& f, uint32_t seed) {
    // Every byte is randomized first; the returns below leave a frame in this state when its
    // format is unknown or needs no masking.
    f.Randomize(seed);
    qlx_color_space_base_info_s info{};
    if (QLX_GetColorSpaceBaseInfo(&info, f.layout.fourcc) != QLX_STATUS_OK) return;
    // Samples of 9 to 15 bits at the bottom of 16-bit words: the planar and
    // luma-only layouts (P010 and P210 keep theirs at the top, where every
    // word is a valid sample).
    const bool top = f.layout.fourcc == FourCC("P010") || f.layout.fourcc == FourCC("P210");
    const uint32_t d = info.bit_depth;
    // A single-plane layout is masked only at 16 bits per pixel, where one word is one sample.
    // Other single-plane layouts keep their full random bytes.
    if (top || d < 9 || d > 15 || (f.layout.plane_count < 2 && info.bits_per_pixel != 16)) return;
    // Mask for the upper byte of a little-endian word: a depth of 10 gives (1 << 2) - 1 = 3, so
    // words stay within 0 to 1023. The loop starts at byte 1 and steps by 2 to touch upper bytes
    // only.
    const uint8_t high = uint8_t((1u << (d - 8)) - 1u);
    for (int p = 0; p < f.Planes(); ++p)
        for (int y = 0; y < f.Rows(p); ++y)
            for (int x = 1; x < f.RowBytes(p); x += 2) f.Row(p, y)[x] &= high;
}

namespace {

std::vector<uint8_t> Snapshot(const GuardedFrame& f) {
    std::vector<uint8_t> v;
    for (int p = 0; p < f.Planes(); ++p)
        for (int y = 0; y < f.Rows(p); ++y) v.insert(v.end(), f.Row(p, y), f.Row(p, y) + f.RowBytes(p));
    return v;
}

// First differing plane and row of two snapshots of one layout.
std::string FirstDifference(const GuardedFrame& layout, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Position in the snapshots, advanced row by row in the order Snapshot() writes them. Both
    // snapshots must come from frames with the same layout as the one given.
    size_t off = 0;
    for (int p = 0; p < layout.Planes(); ++p)
        for (int y = 0; y < layout.Rows(p); ++y) {
            const size_t n = size_t(layout.RowBytes(p));
            for (size_t x = 0; x < n; ++x)
                if (a[off + x] != b[off + x])
                    return "plane " + std::to_string(p) + " row " + std::to_string(y) + " byte " + std::to_string(x);
            off += n;
        }
    return "none";
}

// The largest difference between two snapshots in codes: bytes, or
// little-endian 16-bit words for formats deeper than 8 bits.
int LargestDifference(uint32_t fourcc, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    qlx_color_space_base_info_s info{};
    const bool known = QLX_GetColorSpaceBaseInfo(&info, fourcc) == QLX_STATUS_OK;
    const bool words = known && info.bit_depth > 8;
    int worst = 0;
    // Larger than any sensible tolerance, so a size mismatch fails the check and the loops below
    // can index both vectors alike.
    if (a.size() != b.size()) return 1 << 30;
    if (known && info.bit_depth == 32) {
        // Float samples: the difference in steps of 1/255, rounded up (NaN
        // and infinities count as far apart unless both bit patterns agree).
        for (size_t i = 0; i + 4 <= a.size(); i += 4) {
            // Equal bit patterns are skipped first because subtracting equal infinities, or any
            // NaN, gives NaN, which would count as far apart.
            if (std::memcmp(&a[i], &b[i], 4) == 0) continue;
            float x, y;
            std::memcpy(&x, &a[i], 4);
            std::memcpy(&y, &b[i], 4);
            const double d = std::fabs(double(x) - double(y)) * 255.0;
            // NaN fails the comparison and takes the large value, so neither it nor an infinity is
            // ever converted to int. A difference of 0.005 gives 1.275 and counts as 2.
            worst = std::max(worst, d < 1e6 ? int(std::ceil(d)) : 1 << 30);
        }
        return worst;
    }
    for (size_t i = 0; i < a.size(); i += words ? 2 : 1) {
        int x = a[i], y = b[i];
        // Whole words are compared because bytes would mislead: FF 00 against 00 01 is 255 against
        // 256, a difference of 1.
        if (words && i + 1 < a.size()) {
            x |= a[i + 1] << 8;
            y |= b[i + 1] << 8;
        }
        worst = std::max(worst, std::abs(x - y));
    }
    return worst;
}

}  // namespace

void ExpectSameForEveryTierAndSliceCount(uint32_t src_fourcc, uint32_t dst_fourcc, uint32_t width, uint32_t height,
                                         FrameFiller fill, const TransformCase& tc) {
    const uint32_t flags = tc.flags;
    const uint32_t tw = tc.target_width ? tc.target_width : width;
    const uint32_t th = tc.target_height ? tc.target_height : height;
    const std::string what = FormatName(src_fourcc) + " " + std::to_string(width) + "x" + std::to_string(height) +
                             " -> " + FormatName(dst_fourcc) + " " + std::to_string(tw) + "x" + std::to_string(th);
    RecordingCallbacks rec;
    CountingPool pool(3);  // outlives the handle
    // The ASSERT macros return from the function early, so the destructor is what releases the
    // handle on every path.
    struct Handle {
        qlx_handle_t h;
        ~Handle() { QLX_Destroy(h); }
    } handle{QLX_Create(rec.callbacks())};
    const qlx_handle_t h = handle.h;
    ASSERT_NE(h, nullptr) << what;
    // The source twice at two addresses: the second call of each
    // configuration reads the copy and writes another target, which the
    // plans of the first call must follow without re-planning.
    GuardedFrame src(src_fourcc, width, height), src_copy(src_fourcc, width, height);
    ASSERT_TRUE(src.valid && src_copy.valid) << what;
    (fill ? fill : RandomSamplesInRange)(src, width * 31 + height);
    for (int p = 0; p < src.Planes(); ++p)
        for (int y = 0; y < src.Rows(p); ++y) std::memcpy(src_copy.Row(p, y), src.Row(p, y), size_t(src.RowBytes(p)));
    const std::vector<uint8_t> source = Snapshot(src);

    const uint32_t tiers[] = {0u, CONFIG_FLAG_DISABLE_AVX2, CONFIG_FLAG_DISABLE_SSE4,
                              CONFIG_FLAG_DISABLE_AVX2 | CONFIG_FLAG_DISABLE_SSE4};
    // Filled by the very first run: no tier flags, one slice, original source.
    std::vector<uint8_t> reference;
    std::vector<uint8_t> one_slice[4];  // each tier's output in one slice
    int run = 0;
    for (const bool many : {false, true}) {
        for (int ti = 0; ti < 4; ++ti) {
            const uint32_t tier = tiers[ti];
            // Rebuilt for each combination, so the tier and threading flags of one pass do not
            // leak into the next.
            qlx_config_s c{};
            if (tc.config != nullptr) {
                c = *tc.config;
            } else {
                c.reference_white_custom = 48.0f;
            }
            c.flags |= flags | tier | (many ? 0u : uint32_t(CONFIG_FLAG_DISABLE_MULTITHREADING));
            if (many) {
                c.threads_count = 8;
                c.thread_pool = &pool;
            }
            for (GuardedFrame* from : {&src, &src_copy}) {
                const std::string label = what + (many ? ", several slices" : ", one slice") + ", tier flags " +
                                          std::to_string(tier) + (from == &src ? "" : ", second call");
                GuardedFrame dst(dst_fourcc, tw, th);
                ASSERT_TRUE(dst.valid) << label;
                // Called before every transform, eight times on each source frame, so the hook
                // must give the same result when repeated.
                if (tc.frames != nullptr) tc.frames(&from->frame, &dst.frame);
                // The factor is odd, so the 16 runs get 16 different fill bytes modulo 256: 0x3C,
                // 0x8D, 0xDE, 0x2F and so on. A byte the conversion leaves unwritten then differs
                // between runs.
                dst.Fill(uint8_t(0x3C + 0x51 * run++));
                // The pool's counter and the message list accumulate over all runs, so each call
                // is judged by its change from these values.
                const int before = pool.submissions.load();
                const size_t reports = rec.messages().size();
                ASSERT_EQ(QLX_Transform(h, &dst.frame, &from->frame, &c), QLX_STATUS_OK)
                    << label << "\n" << to_string(rec.messages());
                if (many && height >= 64) {
                    EXPECT_GT(pool.submissions.load(), before) << label << ": one slice only";
                }
                if (from == &src_copy) {
                    EXPECT_EQ(rec.messages().size(), reports) << label << ": re-planned for new addresses";
                }
                EXPECT_TRUE(dst.GuardsIntact()) << label;
                EXPECT_TRUE(from->GuardsIntact()) << label;
                EXPECT_TRUE(Snapshot(*from) == source) << label << ": the source changed";
                std::vector<uint8_t> out = Snapshot(dst);
                if (reference.empty()) reference = out;
                if (one_slice[ti].empty()) one_slice[ti] = out;
                // Slices and repeated calls never change a byte; tiers agree
                // within the case's tolerance.
                EXPECT_TRUE(out == one_slice[ti]) << label << ": differs at " << FirstDifference(dst, one_slice[ti], out);
                if (!tc.tiers_agree) {
                    // each tier against its own one-slice output only
                } else if (tc.tier_tolerance == 0) {
                    EXPECT_TRUE(out == reference) << label << ": differs at " << FirstDifference(dst, reference, out);
                } else {
                    EXPECT_LE(LargestDifference(dst_fourcc, reference, out), tc.tier_tolerance) << label;
                }
            }
        }
    }
    EXPECT_EQ(pool.bad_items.load(), 0) << what;
    for (const Msg& m : rec.messages()) EXPECT_NE(m.kind, MsgKind::Error) << what << ": " << m;
}

}  // namespace qlx_test
