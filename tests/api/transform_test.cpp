// Synchronous conversion through the exported functions: handles, identity
// copies of every format, flip, black stripes, slicing, change reports,
// failures and allocation.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qlx.h"
#include "support/host_fixtures.h"
#include "support/recording_callbacks.h"

using namespace qlx_test;

namespace {

// Reads exactly four characters and checks no length, so each name passed in must have at least
// four, as "NV12" or "v210" do.
uint32_t FC(const char* s) { return QLX_FOURCC(s[0], s[1], s[2], s[3]); }


// Compares every row of every plane of two frames of one FOURCC.
::testing::AssertionResult SameRows(const GuardedFrame& a, const GuardedFrame& b, bool flipped = false) {
    // The plane count, row counts and row lengths all come from a, so b must be at least as large.
    // Only RowBytes of each row are compared; bytes between the end of a row and the next pitch
    // step are ignored. The first difference ends the search.
    for (int p = 0; p < a.Planes(); ++p)
        for (int y = 0; y < a.Rows(p); ++y) {
            // With flipped set, row y of b is held against the mirrored row of a: in a 16-row
            // plane, row 0 of b must equal row 15 of a. The mirror is taken per plane, so a chroma
            // plane with 8 rows pairs 0 with 7.
            const int sy = flipped ? a.Rows(p) - 1 - y : y;
            if (std::memcmp(a.Row(p, sy), b.Row(p, y), size_t(a.RowBytes(p))) != 0)
                return ::testing::AssertionFailure() << "plane " << p << " row " << y;
        }
    return ::testing::AssertionSuccess();
}

// Every FOURCC of the library's own formats.
std::vector<uint32_t> AllFormats() {
    std::vector<uint32_t> v;
    // Codes 0 to 105 without 52 give 105 entries. A format added beyond 105 is not covered until
    // this bound is raised.
    for (int c = 0; c <= 105; ++c)
        if (c != 52) v.push_back(QLX_GetFourCCFromQLXFormat(c));
    return v;
}

// Used only to label failures. The record is zeroed first because the result of the query is not
// looked at.
std::string Name(uint32_t fc) {
    qlx_color_space_base_info_s i{};
    QLX_GetColorSpaceBaseInfo(&i, fc);
    return i.name;
}

}  // namespace

TEST(Handle, CreationRules) {
    RecordingCallbacks rec;
    // A handle can be made without any host callbacks.
    qlx_handle_t h = QLX_Create(nullptr);
    ASSERT_NE(h, nullptr);
    QLX_Destroy(h);
    h = QLX_CreateEx(rec.callbacks(), nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    QLX_Destroy(h);
    // Destroying a null handle must do nothing, in both the plain and the aborting form.
    QLX_Destroy(nullptr);
    QLX_AbortAndDestroy(nullptr);
    // Two settings that creation must refuse by returning null: a queue depth of 0, then three
    // instances with a queue depth of only 2.
    qlx_threading_s t{};
    t.async_mode = 1;
    t.instance_count = 1;
    t.queue_depth = 0;
    EXPECT_EQ(QLX_CreateEx(rec.callbacks(), nullptr, &t), nullptr);
    t.instance_count = 3;
    t.queue_depth = 2;
    EXPECT_EQ(QLX_CreateEx(rec.callbacks(), nullptr, &t), nullptr);
    // The counts must match even though two of the creations were refused, so a refused creation
    // has to give back whatever it had already taken. It must also do so without sending a
    // message.
    EXPECT_EQ(rec.allocations, rec.deallocations);
    EXPECT_TRUE(rec.messages().empty());
}

TEST(Handle, OnlyConvertersAreAccepted) {
    RecordingCallbacks rec;
    qlx_frame_s f{};
    qlx_config_s c = SyncConfig();
    EXPECT_EQ(QLX_Transform(nullptr, &f, &f, &c), QLX_STATUS_INVALID_ARGUMENT);
    // Something that is not a converter handle.
    alignas(16) uint8_t junk[256] = {};
    // The buffer is zeroed and 256 bytes long, so the library can look for its own mark there and
    // find none.
    EXPECT_EQ(QLX_Transform(reinterpret_cast<qlx_handle_t>(junk), &f, &f, &c), QLX_STATUS_INVALID_ARGUMENT);
    // This buffer lives on the stack, so an attempt to free it would break the process. Destroy
    // has to recognise the foreign pointer and leave it alone.
    QLX_Destroy(reinterpret_cast<qlx_handle_t>(junk));
}

// One handle serves all formats and variants, so the sweep also makes the converter move from one
// format and pitch to the next without being created anew.
TEST(Transform, IdentityCopiesOfEveryFormat) {
    RecordingCallbacks rec;
    ScopedHandle h(rec.callbacks());
    for (uint32_t fc : AllFormats()) {
        for (int variant = 0; variant < 3; ++variant) {
            // Enlarged pitches stay multiples of 128 bytes, which every layout accepts.
            const int sign = variant == 2 ? -1 : 1;
            // Variant 0 uses the default pitch. Variant 1 enlarges the two pitches by different
            // amounts, 128 and 256, so a copy has to step source and target separately. Variant 2
            // passes a negative sign to both frames.
            GuardedFrame src(fc, 96, 16, variant == 1 ? 128 : 0, sign), dst(fc, 96, 16, variant == 1 ? 256 : 0, sign);
            ASSERT_TRUE(src.valid && dst.valid) << Name(fc);
            // The seed differs per format and variant, so a picture left over from an earlier
            // round would not match.
            src.Randomize(fc + variant);
            // A known fill makes rows that were never written show up as a mismatch with the
            // random source.
            dst.Fill(0x11);
            qlx_config_s c = SyncConfig();
            ASSERT_EQ(QLX_Transform(h.h, &dst.frame, &src.frame, &c), QLX_STATUS_OK)
                << Name(fc) << " variant " << variant << "\n" << to_string(rec.messages());
            EXPECT_TRUE(SameRows(src, dst)) << Name(fc) << " variant " << variant;
            EXPECT_TRUE(dst.GuardsIntact()) << Name(fc);
            EXPECT_TRUE(src.GuardsIntact()) << Name(fc);
        }
    }
    // Other kinds of message are allowed here, because changing the format on a live handle is
    // reported to the host.
    for (const Msg& m : rec.messages()) EXPECT_NE(m.kind, MsgKind::Error) << m;
}

TEST(Transform, OddSizesAndAliases) {
    RecordingCallbacks rec;
    ScopedHandle h(rec.callbacks());
    struct Case {
        const char* fc;
        uint32_t w, h;
    };
    // The sizes leave partial units at row ends or in the chroma planes. v210 packs 6 pixels into
    // 16 bytes, so a width of 50 is eight full groups and 2 pixels over. I420 at 854 has chroma
    // rows of 427 bytes, and YVU9 at 20x8 has chroma planes of 5x2. GRAY at 1x1 is the smallest
    // picture.
    const Case cases[] = {{"BGRA", 37, 5}, {"RGB3", 13, 3}, {"YUY2", 18, 7},  {"NV12", 18, 6},  {"I420", 854, 4},
                          {"IMC2", 18, 4}, {"IMC1", 18, 6}, {"v210", 50, 3},  {"Y41P", 24, 3},  {"W210", 22, 3},
                          {"P010", 1366, 2}, {"YVU9", 20, 8}, {"X416", 7, 3}, {"GRAY", 1, 1}};
    for (const Case& k : cases) {
        GuardedFrame src(FC(k.fc), k.w, k.h), dst(FC(k.fc), k.w, k.h);
        ASSERT_TRUE(src.valid && dst.valid) << k.fc;
        src.Randomize(k.w);
        dst.Fill(0);
        qlx_config_s c = SyncConfig();
        ASSERT_EQ(QLX_Transform(h.h, &dst.frame, &src.frame, &c), QLX_STATUS_OK) << k.fc;
        EXPECT_TRUE(SameRows(src, dst)) << k.fc;
        EXPECT_TRUE(dst.GuardsIntact()) << k.fc;
    }
}

TEST(Transform, SixteenBitSamplesCopiedIntoTenBitLayouts) {
    RecordingCallbacks rec;
    ScopedHandle h(rec.callbacks());
    // Both members of a pair keep each sample in a 16-bit word with the same arrangement, so
    // SameRows can compare across the two FOURCCs. Byte equality means the low six bits are passed
    // through, neither cleared nor rounded.
    for (auto [from, to] : {std::pair{"P216", "P210"}, std::pair{"Y216", "Y210"}}) {
        GuardedFrame src(FC(from), 64, 8), dst(FC(to), 64, 8);
        src.Fill(0xFF);  // 0xFFFF samples stay 0xFFFF
        src.Randomize(7);
        dst.Fill(0);
        qlx_config_s c = SyncConfig();
        ASSERT_EQ(QLX_Transform(h.h, &dst.frame, &src.frame, &c), QLX_STATUS_OK) << from;
        EXPECT_TRUE(SameRows(src, dst)) << from;
    }
}

TEST(Transform, FlipOnFirstAndLaterCalls) {
    RecordingCallbacks rec;
    ScopedHandle h(rec.callbacks());
    for (const char* fc : {"BGRA", "NV12", "YV12", "v210"}) {
        GuardedFrame src(FC(fc), 96, 16), dst(FC(fc), 96, 16);
        src.Randomize(3);
        qlx_config_s c = SyncConfig();
        c.flip = 1;
        // The repeated calls use the same frames and configuration, so the later ones can reuse
        // what the first set up. A flip applied again to state that was already flipped would turn
        // the picture back upright on the second call.
        for (int call = 0; call < 3; ++call) {
            // Clearing the target forces each call to write the rows itself instead of passing on
            // the result of the one before.
            dst.Fill(0);
            ASSERT_EQ(QLX_Transform(h.h, &dst.frame, &src.frame, &c), QLX_STATUS_OK) << fc;
            EXPECT_TRUE(SameRows(src, dst, true)) << fc << " call " << call;
            EXPECT_TRUE(dst.GuardsIntact());
        }
    }
}

TEST(Transform, HostRecordsStayUnchanged) {
    RecordingCallbacks rec;
    ScopedHandle h(rec.callbacks());
    GuardedFrame src(FC("NV12"), 64, 16), dst(FC("NV12"), 64, 16);
    qlx_config_s c = SyncConfig();
    c.flip = 1;
    c.black_stripe_top = 2;
    c.black_stripe_bottom = 2;
    // The source has to fill what the stripes leave open: 16 target rows less 2 at the top and 2
    // at the bottom gives 12.
    GuardedFrame inner(FC("NV12"), 64, 12);
    // Flip and stripes both change where rows are read or written, so the converter must do that
    // arithmetic on its own copies. These snapshots cover the frame and configuration records, not
    // the pixels.
    const qlx_frame_s s0 = inner.frame, d0 = dst.frame;
    const qlx_config_s c0 = c;
    ASSERT_EQ(QLX_Transform(h.h, &dst.frame, &inner.frame, &c), QLX_STATUS_OK) << to_string(rec.messages());
    EXPECT_EQ(0, std::memcmp(&s0, &inner.frame, sizeof s0));
    EXPECT_EQ(0, std::memcmp(&d0, &dst.frame, sizeof d0));
    EXPECT_EQ(0, std::memcmp(&c0, &c, sizeof c));
}

TEST(Transform, BlackStripesRepaintedOnEveryCall) {
    RecordingCallbacks rec;
    ScopedHandle h(rec.callbacks());
    const uint32_t W = 64, H = 24, L = 8, T = 4, R = 8, B = 4;
    // The picture is the target less its stripes: 64 - 8 - 8 = 48 wide and 24 - 4 - 4 = 16 high.
    GuardedFrame src(FC("BGRA"), W - L - R, H - T - B), dst(FC("BGRA"), W, H);
    src.Randomize(11);
    qlx_config_s c = SyncConfig();
    c.black_stripe_left = L;
    c.black_stripe_top = T;
    c.black_stripe_right = R;
    c.black_stripe_bottom = B;
    for (int call = 0; call < 2; ++call) {
        dst.Fill(0x77);  // the host overwrote everything
        ASSERT_EQ(QLX_Transform(h.h, &dst.frame, &src.frame, &c), QLX_STATUS_OK) << to_string(rec.messages());
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x) {
                const uint8_t* px = dst.Row(0, int(y)) + 4 * x;
                // The picture covers x from 8 to 55 and y from 4 to 19; the upper bounds are
                // exclusive.
                const bool inside = x >= L && x < W - R && y >= T && y < H - B;
                if (inside) {
                    // Target pixel (8, 4) must hold source pixel (0, 0). The factor 4 is the size
                    // of a BGRA pixel in bytes.
                    ASSERT_EQ(0, std::memcmp(px, src.Row(0, int(y - T)) + 4 * (x - L), 4)) << x << "," << y;
                } else {
                    // Only the three colour bytes are checked in the stripes; this test sets no
                    // rule for the fourth.
                    ASSERT_EQ(px[0], 0) << x << "," << y;  // black B, G, R
                    ASSERT_EQ(px[1], 0);
                    ASSERT_EQ(px[2], 0);
                }
            }
        EXPECT_TRUE(dst.GuardsIntact());
    }
}

TEST(Transform, SliceCountsThroughAHostPool) {
    RecordingCallbacks rec;
    ScopedHandle h(rec.callbacks());
    struct Case {
        const char* fc;
        uint32_t w, hgt;
        int threads;
        uint32_t flags;
        int submissions;
    };
    // One slice is not handed to the pool, so 16 slices mean 15 submissions. The height limits the
    // count: BGRA with 15 rows gives 15 >> 3 = 1 slice and no submission. NV12 at 1080 rows would
    // allow (1080 / 2) >> 3 = 67, so the 16 threads decide. YV24 at 2160 rows would allow 270 and
    // 300 threads are asked for, but the expected 127 shows a ceiling of 128 slices. The flag or a
    // thread count of 1 keeps all work off the pool.
    const Case cases[] = {
        {"NV12", 1920, 1080, 16, 0, 15},
        {"NV12", 256, 64, 16, 0, 3},  // (64 / 2) >> 3 = 4 slices
        {"BGRA", 64, 15, 16, 0, 0},
        {"NV12", 1920, 1080, 16, CONFIG_FLAG_DISABLE_MULTITHREADING, 0},
        {"YV24", 64, 2160, 300, 0, 127},
        {"NV12", 1920, 1080, 1, 0, 0},
    };
    for (const Case& k : cases) {
        // The pool lasts for one round while the handle lives on, so a synchronous call must be
        // finished with the pool when it returns, and the next call must take the new pool from
        // its configuration.
        CountingPool pool(2);
        GuardedFrame src(FC(k.fc), k.w, k.hgt), dst(FC(k.fc), k.w, k.hgt);
        src.Randomize(5);
        qlx_config_s c = SyncConfig(k.flags);
        c.threads_count = k.threads;
        c.thread_pool = &pool;
        ASSERT_EQ(QLX_Transform(h.h, &dst.frame, &src.frame, &c), QLX_STATUS_OK) << k.fc;
        EXPECT_EQ(pool.submissions.load(), k.submissions) << k.fc << " " << k.hgt;
        EXPECT_EQ(pool.bad_items.load(), 0);
        EXPECT_TRUE(SameRows(src, dst)) << k.fc;
    }
}

TEST(Transform, SameBytesForEverySliceCountAndTier) {
    RecordingCallbacks rec;
    ScopedHandle h(rec.callbacks());
    for (const char* fc : {"NV12", "YVU9", "v210", "P216"}) {
        GuardedFrame src(FC(fc), 192, 128);
        src.Randomize(9);
        // Counts such as 3 and 7 do not divide 128 rows evenly, so the slices cannot all be the
        // same height.
        for (int threads : {1, 2, 3, 7, 16}) {
            // The four masks are no restriction, each flag alone, and both together. The result
            // must not depend on which code path is left.
            for (uint32_t tiers : {0u, uint32_t(CONFIG_FLAG_DISABLE_AVX2), uint32_t(CONFIG_FLAG_DISABLE_SSE4),
                                   uint32_t(CONFIG_FLAG_DISABLE_AVX2 | CONFIG_FLAG_DISABLE_SSE4)}) {
                // A new target for each combination keeps an earlier correct result from hiding
                // rows that were not written. All are compared with the same source, so they also
                // agree with each other.
                GuardedFrame dst(FC(fc), src.frame.width, 128);
                qlx_config_s c = SyncConfig(tiers);
                c.threads_count = threads;
                ASSERT_EQ(QLX_Transform(h.h, &dst.frame, &src.frame, &c), QLX_STATUS_OK);
                EXPECT_TRUE(SameRows(src, dst)) << fc << " threads " << threads << " tiers " << tiers;
                EXPECT_TRUE(dst.GuardsIntact());
            }
        }
    }
}

TEST(Transform, OpaqueAlphaAndDroppedAlpha) {
    RecordingCallbacks rec;
    ScopedHandle h(rec.callbacks());
    {
        GuardedFrame src(FC("YV24"), 32, 8), dst(QLX_GetFourCCFromQLXFormat(103), 32, 8);  // PLYUVA8
        src.Randomize(1);
        // Starting from 0 shows that the opaque alpha checked below was really written, since YV24
        // has no alpha to copy.
        dst.Fill(0);
        qlx_config_s c = SyncConfig();
        ASSERT_EQ(QLX_Transform(h.h, &dst.frame, &src.frame, &c), QLX_STATUS_OK) << to_string(rec.messages());
        // The two layouts hold their chroma planes in opposite order. Plane 0 maps to itself, and
        // 3 - p sends source plane 1 to target plane 2 and source plane 2 to target plane 1.
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < 8; ++y) EXPECT_EQ(0, std::memcmp(src.Row(p, y), dst.Row(p == 0 ? 0 : 3 - p, y), 32));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 32; ++x) ASSERT_EQ(dst.Row(3, y)[x], 0xFF);
        EXPECT_TRUE(dst.GuardsIntact());
    }
    {
        GuardedFrame src(QLX_GetFourCCFromQLXFormat(105), 16, 4), dst(FC("W416"), 16, 4);  // PLYUVA16 -> W416
        src.Randomize(2);
        qlx_config_s c = SyncConfig();
        ASSERT_EQ(QLX_Transform(h.h, &dst.frame, &src.frame, &c), QLX_STATUS_OK) << to_string(rec.messages());
        // PLYUVA16 host order Y, U, V, A; W416 host order Y, V, U.
        for (int y = 0; y < 4; ++y) {
            // A row is 16 samples of 2 bytes, hence 32. The source alpha in plane 3 is not
            // compared with anything.
            EXPECT_EQ(0, std::memcmp(src.Row(0, y), dst.Row(0, y), 32));
            EXPECT_EQ(0, std::memcmp(src.Row(2, y), dst.Row(1, y), 32));
            EXPECT_EQ(0, std::memcmp(src.Row(1, y), dst.Row(2, y), 32));
        }
    }
}

TEST(Transform, ChangeReportsAndReuse) {
    RecordingCallbacks rec;
    ScopedHandle h(rec.callbacks());
    GuardedFrame a(FC("NV12"), 64, 16), b(FC("NV12"), 64, 16), d1(FC("NV12"), 64, 16), d2(FC("NV12"), 64, 16);
    a.Randomize(1);
    b.Randomize(2);
    qlx_config_s c = SyncConfig();
    ASSERT_EQ(QLX_Transform(h.h, &d1.frame, &a.frame, &c), QLX_STATUS_OK);
    EXPECT_TRUE(rec.messages().empty()) << "the first call reports nothing";
    // Taken after the first call, so the cost of setting up is included and any later growth comes
    // from the second call.
    const long allocs = rec.allocations;
    // New plane addresses only: no report, no allocation, the new planes written.
    ASSERT_EQ(QLX_Transform(h.h, &d2.frame, &b.frame, &c), QLX_STATUS_OK);
    EXPECT_TRUE(rec.messages().empty());
    EXPECT_EQ(rec.allocations, allocs);
    EXPECT_TRUE(SameRows(b, d2));
    // A change: one report, then reuse again.
    c.flip = 1;
    ASSERT_EQ(QLX_Transform(h.h, &d2.frame, &b.frame, &c), QLX_STATUS_OK);
    // Messages are not cleared in this test, so the sizes add up: 1 after the flip change, still 1
    // after the repeat, 2 after the range change.
    ASSERT_EQ(rec.messages().size(), 1u);
    EXPECT_EQ(rec.messages()[0],
              I("The color space converter is reinitialized. The flip flag of the converter configuration has "
                "changed from the previous conversion call from 0 to 1."));
    EXPECT_TRUE(SameRows(b, d2, true));
    ASSERT_EQ(QLX_Transform(h.h, &d2.frame, &b.frame, &c), QLX_STATUS_OK);
    EXPECT_EQ(rec.messages().size(), 1u);
    // The range changes in both frames at once, yet only one more message is expected, and it
    // names the target. A call therefore reports a single difference even when there are several.
    b.frame.colorimetry.signal_range = SHORT;
    d2.frame.colorimetry.signal_range = SHORT;
    ASSERT_EQ(QLX_Transform(h.h, &d2.frame, &b.frame, &c), QLX_STATUS_OK);
    ASSERT_EQ(rec.messages().size(), 2u);
    EXPECT_EQ(rec.messages()[1],
              I("The color space converter is reinitialized. The signal range of the target frame has changed from "
                "the previous conversion call from 1 to 2."));
}

namespace {
// Remembers how often the completion callback ran and the last status it got. The callback is
// static and has no object of its own, so it writes to one instance shared by the whole process; a
// test must reset that instance before relying on the count.
struct Completion {
    int calls = 0;
    int32_t last = -1;
    static void cb(void* ud, qlx_frame_s*, qlx_frame_s*, void* ctx, int32_t status) {
        auto* rec = static_cast<RecordingCallbacks*>(ud);
        (void)rec;
        (void)ctx;
        instance().calls++;
        instance().last = status;
    }
    static Completion& instance() {
        static Completion c;
        return c;
    }
};
}  // namespace

TEST(Transform, FailureSequenceAndRecovery) {
    RecordingCallbacks rec;
    // No threading settings are given below, so the handle converts synchronously, and the
    // completion callback must still run for these calls.
    qlx_async_callbacks_s acb{};
    acb.completion = &Completion::cb;
    qlx_handle_t h = QLX_CreateEx(rec.callbacks(), &acb, nullptr);
    ASSERT_NE(h, nullptr);
    // Resets the shared record so that the count of 1 expected below belongs to this test alone.
    Completion::instance() = Completion{};
    GuardedFrame src(FC("BGRA"), 32, 8), dst(FC("BGRA"), 32, 8);
    qlx_config_s c = SyncConfig();
    // A missing configuration is refused before any conversion can start, but the host still gets
    // exactly one completion with the same status as the return value.
    EXPECT_EQ(QLX_Transform(h, &dst.frame, &src.frame, nullptr), QLX_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(Completion::instance().calls, 1);
    EXPECT_EQ(Completion::instance().last, QLX_STATUS_INVALID_ARGUMENT);
    // Only the record is copied, so bad still points at the planes of dst. A row of 32 BGRA pixels
    // needs 128 bytes, which a pitch of 16 cannot hold.
    qlx_frame_s bad = dst.frame;
    bad.pitches[0] = 16;  // too small for 32 BGRA pixels
    EXPECT_EQ(QLX_Transform(h, &bad, &src.frame, &c), QLX_STATUS_INVALID_ARGUMENT);
    ASSERT_GE(rec.messages().size(), 2u);
    EXPECT_EQ(rec.messages().back(),
              E("Frame conversion was interrupted due to invalid input frames or settings."));
    // Two errors in total, the last being the general one checked above.
    EXPECT_EQ(rec.count(MsgKind::Error), 2) << to_string(rec.messages());
    EXPECT_EQ(Completion::instance().last, QLX_STATUS_INVALID_ARGUMENT);
    // The same failing call fails again with the same messages.
    const auto first = rec.messages();
    // The messages were copied just before, so clearing leaves the second attempt's list to be
    // compared alone. Equality also means the repeat adds no change report.
    rec.clear();
    EXPECT_EQ(QLX_Transform(h, &bad, &src.frame, &c), QLX_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(rec.messages(), first);
    // A valid call works afterwards.
    src.Randomize(4);
    rec.clear();
    EXPECT_EQ(QLX_Transform(h, &dst.frame, &src.frame, &c), QLX_STATUS_OK);
    EXPECT_TRUE(SameRows(src, dst));
    EXPECT_EQ(Completion::instance().last, QLX_STATUS_OK);
    // A resized target re-plans and converts; a flat picture stays flat.
    GuardedFrame other(FC("BGRA"), 16, 8);
    // With every source byte equal, the expected output is known without knowing how the scaler
    // weights its neighbours.
    src.Fill(0x3C);
    rec.clear();
    EXPECT_EQ(QLX_Transform(h, &other.frame, &src.frame, &c), QLX_STATUS_OK);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x) EXPECT_EQ(other.Row(0, y)[x], 0x3C) << x << "," << y;
    EXPECT_EQ(rec.count(MsgKind::Error), 0);
    // The handle is raw, not scoped, so that it is gone before the two counters are compared.
    QLX_Destroy(h);
    EXPECT_EQ(rec.allocations, rec.deallocations);
}

TEST(Transform, EveryAllocationFailureIsCleanedUp) {
    // Fails allocation number k in each round, starting with the first. The bound of 400 only
    // stops a runaway loop; the normal way out is the break at the end.
    for (long k = 1; k < 400; ++k) {
        RecordingCallbacks rec;
        // Set before creation, so the early rounds can fail inside QLX_Create. Then h is null, no
        // conversion is tried, and only the balance of the counters is checked.
        rec.fail_at = k;
        qlx_handle_t h = QLX_Create(rec.callbacks());
        int32_t st = QLX_STATUS_OK;
        if (h) {
            GuardedFrame src(FC("NV12"), 256, 64), dst(FC("NV12"), 256, 64);
            qlx_config_s c = SyncConfig();
            c.threads_count = 4;
            st = QLX_Transform(h, &dst.frame, &src.frame, &c);
            EXPECT_TRUE(st == QLX_STATUS_OK || st == QLX_STATUS_OUT_OF_MEMORY) << k << " " << st;
            if (st == QLX_STATUS_OK) {
                EXPECT_TRUE(SameRows(src, dst));
            }
            QLX_Destroy(h);
        }
        EXPECT_EQ(rec.allocations, rec.deallocations) << "leak with failure at " << k;
        // Success alone is not enough to stop, because a failed allocation might be survived.
        // Fewer attempts than k proves that the failure never fired: if a full run makes 20
        // attempts, round 20 still fails one and round 21 ends the loop.
        if (h && st == QLX_STATUS_OK && rec.attempts < k) break;  // every allocation point was visited
    }
}

TEST(Transform, ARefusedRequestLeavesTheTargetAsItWas) {
    // YV24 into PLYUVA8 with black stripes writes an opaque alpha plane and
    // the stripes into the host's target on success; every allocation
    // failure on the way to a plan must leave all of it untouched.
    for (long k = 1; k < 400; ++k) {
        RecordingCallbacks rec;
        ScopedHandle h(rec.callbacks());
        ASSERT_NE(h.h, nullptr);
        // The stripes make up the difference in size: 8 + 48 + 8 = 64 and 4 + 24 + 4 = 32, so
        // nothing is scaled.
        GuardedFrame src(FC("YV24"), 48, 24), dst(QLX_GetFourCCFromQLXFormat(103), 64, 32);  // PLYUVA8
        src.Randomize(3);
        dst.Fill(0x5A);
        qlx_config_s c = SyncConfig();
        c.threads_count = 2;
        c.black_stripe_left = c.black_stripe_right = 8;
        c.black_stripe_top = c.black_stripe_bottom = 4;
        // Counts from the attempts already made, because creation must succeed here. If creation
        // made 3, then k = 1 fails the fourth, the first one inside the conversion.
        rec.fail_at = rec.attempts.load() + k;
        const int32_t st = QLX_Transform(h.h, &dst.frame, &src.frame, &c);
        ASSERT_TRUE(st == QLX_STATUS_OK || st == QLX_STATUS_OUT_OF_MEMORY) << k << " " << st;
        if (st == QLX_STATUS_OK) {
            // Row 16, column 32 lies in the middle of the picture, away from the stripes.
            EXPECT_EQ(dst.Row(3, 16)[32], 0xFF);  // the alpha fill ran
            EXPECT_EQ(dst.Row(0, 0)[0], 0);       // the top stripe is black (full range)
            break;                              // every allocation point was visited
        }
        // After a failure every byte of every plane must still be the fill value. One early write,
        // of alpha or a stripe, would be caught here.
        for (int p = 0; p < dst.Planes(); ++p) {
            for (int y = 0; y < dst.Rows(p); ++y) {
                for (int x = 0; x < dst.RowBytes(p); ++x) {
                    ASSERT_EQ(dst.Row(p, y)[x], 0x5A) << "failure at allocation " << k << ", plane " << p;
                }
            }
        }
        EXPECT_TRUE(dst.GuardsIntact());
    }
}

// The same sweep over a resized conversion in several slices, in every
// tier: every table shared between slices is given back once.
TEST(Transform, EveryAllocationFailureOfAScaledConversionIsCleanedUp) {
    for (uint32_t tier : {0u, uint32_t(CONFIG_FLAG_DISABLE_AVX2), uint32_t(CONFIG_FLAG_DISABLE_SSE4),
                          uint32_t(CONFIG_FLAG_DISABLE_AVX2 | CONFIG_FLAG_DISABLE_SSE4)}) {
        for (long k = 1; k < 2000; ++k) {
            RecordingCallbacks rec;
            rec.fail_at = k;
            qlx_handle_t h = QLX_Create(rec.callbacks());
            int32_t st = QLX_STATUS_OK;
            if (h) {
                // The ratios are 1.6 across and 1.5 down, so both directions need scaling.
                GuardedFrame src(FC("NV12"), 256, 192), dst(FC("NV12"), 160, 128);
                src.Fill(0x40);
                qlx_config_s c = SyncConfig(tier);
                c.threads_count = 4;
                c.scaling_speed_level = 0;
                st = QLX_Transform(h, &dst.frame, &src.frame, &c);
                EXPECT_TRUE(st == QLX_STATUS_OK || st == QLX_STATUS_OUT_OF_MEMORY) << k << " " << st;
                if (st == QLX_STATUS_OK) {
                    // The last pixel of the last luma row, so the end of the picture must have
                    // been reached. The source is flat, so the value survives any averaging of
                    // neighbours.
                    EXPECT_EQ(dst.Row(0, 127)[159], 0x40) << k;
                }
                QLX_Destroy(h);
            }
            EXPECT_EQ(rec.allocations, rec.deallocations) << "leak with failure at " << k << ", tier " << tier;
            // Ends the sweep for this tier only; the next tier starts again at k = 1, since it may
            // allocate differently.
            if (h && st == QLX_STATUS_OK && rec.attempts < k) break;
        }
    }
}

TEST(Transform, TallFrameWithLargePitch) {
    // 65536 rows at a pitch of 128 KiB: 8 GiB of address space, reserved
    // without committing; only the first bytes of each row are touched.
    const size_t rows = 65536, pitch = 131072;
    // 65536 * 131072 is 2 to the power of 33, which does not fit in 32 bits, so the product is
    // formed in size_t.
    const size_t span = rows * pitch;
    void* a = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    void* b = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (a == MAP_FAILED || b == MAP_FAILED) GTEST_SKIP() << "no address space";
    auto* s = static_cast<uint8_t*>(a);
    auto* d = static_cast<uint8_t*>(b);
    // memset keeps the low byte of y * 7 + 1. As 7 is odd, any 256 consecutive rows get different
    // values: row 0 holds 1, row 1 holds 8, row 255 holds 250.
    for (size_t y = 0; y < rows; ++y) std::memset(s + y * pitch, int(y * 7 + 1), 16);
    RecordingCallbacks rec;
    ScopedHandle h(rec.callbacks());
    qlx_frame_init_s init{};
    init.width = 16;
    init.height = uint32_t(rows);
    init.fourcc = FC("GRAY");
    // The pitch itself fits in 32 bits, but the offset of the last row, 65535 * 131072, does not.
    // Row addresses must therefore be computed in a wider type.
    init.pitches[0] = int32_t(pitch);
    qlx_frame_s sf, df;
    // One description serves both frames; only the plane address is replaced between the two
    // calls.
    init.planes[0] = s;
    QLX_InitFrame(&sf, &init);
    init.planes[0] = d;
    QLX_InitFrame(&df, &init);
    qlx_config_s c = SyncConfig();
    // Flipping makes the first target row depend on the last source row, so the largest offset is
    // needed right away.
    c.flip = 1;
    ASSERT_EQ(QLX_Transform(h.h, &df, &sf, &c), QLX_STATUS_OK) << to_string(rec.messages());
    bool ok = true;
    // The loop stops at the first wrong row, and the result is checked once afterwards instead of
    // 65536 times.
    for (size_t y = 0; y < rows && ok; ++y) ok = std::memcmp(d + y * pitch, s + (rows - 1 - y) * pitch, 16) == 0;
    EXPECT_TRUE(ok);
    munmap(a, span);
    munmap(b, span);
}
