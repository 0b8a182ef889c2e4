// Random frames, configurations and colorimetry records through both check
// exports: no crash, no out-of-bounds access, a result of 0, 2 or 4, message
// counts that fit the result, and adjusted records that then pass.
//
// QLX_FUZZ_CASES sets the number of cases of each test (default 50000);
// QLX_FUZZ_SEED the seed.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

#include "core/planning/format_desc.h"
#include "tests/colorimetry/check_helpers.h"

using namespace qlx_test;

namespace {

// Falls back to 50000 when the variable is unset, zero, negative or not a number, since atol gives
// 0 for text it cannot read.
long fuzz_cases() {
    const char* s = std::getenv("QLX_FUZZ_CASES");
    const long n = s ? std::atol(s) : 0;
    return n > 0 ? n : 50000;
}

// Base 0 lets strtoul take decimal, 0x hexadecimal and leading-0 octal. Text that is no number
// gives seed 0, not the default. The fixed default makes plain runs repeat the same cases.
uint32_t fuzz_seed() {
    const char* s = std::getenv("QLX_FUZZ_SEED");
    return s ? uint32_t(std::strtoul(s, nullptr, 0)) : 0x51C0FFEEu;
}

// Every draw comes from one engine, so the seed fixes the whole run of cases. Adding, removing or
// reordering a draw changes all cases after it, and a seed noted from an earlier failure then no
// longer leads to it.
class Gen {
public:
    explicit Gen(uint32_t seed) : rng_(seed) {}

    uint32_t u32() { return uint32_t(rng_()); }
    // The remainder is 0 to 99, so chance(30) holds for 0 to 29, chance(0) never holds and
    // chance(100) always does.
    bool chance(int percent) { return int(u32() % 100) < percent; }
    // The list must not be empty, as its size is the divisor. Repeating a value in the list raises
    // its share.
    template <class T>
    T pick(std::initializer_list<T> v) {
        return *(v.begin() + u32() % v.size());
    }
    // One draw in ten is any 32-bit value. The rest come from 32 entries in which 1 stands three
    // times and 9, 16 and 18 twice, so that two independent draws agree more often.
    int32_t code() {
        if (chance(10)) return int32_t(u32());
        return pick<int32_t>({-2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 22,
                              23, 255, 256, 257, 1, 1, 9, 16, 18});
    }
    // Four of the ten branches give special values: NaN, infinities, chosen constants and raw bit
    // patterns. The other six give steps of 0.0001 from -0.5 to 1.5, so about half of those fall
    // within the phase range of -0.5 to 0.5.
    float real() {
        switch (u32() % 10) {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return pick({std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()});
        case 2: return pick({0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 1e-30f, 1e30f});
        case 3: {
            const uint32_t bits = u32();
            float f;
            // Copying the bits reaches any float pattern, denormals and odd NaNs included, without
            // breaking the aliasing rules.
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
        default: return float(u32() % 20001) / 10000.0f - 0.5f;
        }
    }
    // Half of the draws are 0 to 199. The others are zero, any 32-bit value, or 0 down to -7.
    int32_t count() {
        switch (u32() % 6) {
        case 0: return 0;
        case 1: return int32_t(u32());
        case 2: return -int32_t(u32() % 8);
        default: return int32_t(u32() % 200);
        }
    }
    // The table crowds the limit at 65536 and small block sizes. Now and then 0 to 2 is added,
    // which turns 1920 into 1921 and so reaches widths and heights off a format's granularity.
    uint32_t dimension() {
        if (chance(10)) return u32();
        return pick<uint32_t>({0, 1, 2, 3, 4, 6, 8, 15, 16, 47, 48, 64, 96, 100, 130, 1920, 1922, 65535, 65536,
                               65537}) +
               (chance(20) ? u32() % 3 : 0);
    }
    // Apart from the rare wild value, codes run from -2 to 109, which includes some on both sides
    // of the named formats.
    int32_t format() {
        if (chance(3)) return int32_t(u32());
        return int32_t(u32() % 112) - 2;
    }

    // Overwrites the listed fields in place and clears nothing else, so the caller must pass a
    // record that is already initialised.
    void colorimetry(qlx_colorimetry_s& c) {
        c.color_primaries = chance(60) ? pick<int32_t>({1, 9, -1, 256}) : code();
        c.transfer_characteristics = chance(60) ? pick<int32_t>({1, 16, 18, 14, -1}) : code();
        c.matrix_coefficients = chance(60) ? pick<int32_t>({1, 9, -1, 256}) : code();
        c.signal_range = chance(80) ? int32_t(u32() % 4) : code();
        float* coords[8] = {&c.red_x, &c.red_y, &c.green_x, &c.green_y, &c.blue_x, &c.blue_y, &c.white_x, &c.white_y};
        const float typical[8] = {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.329f};
        // Each coordinate is drawn on its own, so all eight keep their BT.709 and D65 values in
        // about 6 percent of records (0.7 to the 8th power).
        for (int i = 0; i < 8; ++i) *coords[i] = chance(70) ? typical[i] : real();
        c.kyr = chance(60) ? 0.2126f : real();
        c.kyb = chance(60) ? 0.0722f : real();
        // The cast keeps the low byte, so a presence flag can be any value from 0 to 255 and not
        // just 0 or 1.
        c.content_light_level_present = uint8_t(chance(30) ? u32() : 0);
        c.max_content_light_level = chance(50) ? u32() % 12000 : u32();
        c.max_pic_average_light_level = chance(50) ? u32() % 12000 : u32();
        c.display_metadata_present = uint8_t(chance(30) ? u32() : 0);
        qlx_mastering_display_s m;
        for (int i = 0; i < 3; ++i) {
            m.display_primaries_x[i] = chance(90) ? u32() % 50002 : u32();
            m.display_primaries_y[i] = chance(90) ? u32() % 50002 : u32();
        }
        m.white_point_x = chance(90) ? u32() % 50002 : u32();
        m.white_point_y = chance(90) ? u32() % 50002 : u32();
        // Two draws fill all 64 bits, so negative and huge luminances occur. The usual range ends
        // at 100000001, and the minimum is drawn separately, so it can exceed the maximum.
        m.max_luminance = chance(80) ? int64_t(u32() % 100000002) : int64_t((uint64_t(u32()) << 32) | u32());
        m.min_luminance = chance(80) ? int64_t(u32() % 1000) : int64_t((uint64_t(u32()) << 32) | u32());
        c.mastering_display = m;
    }

    // Planes get either null or the address of dummy, which is far smaller than most frames
    // described here. A check that read pixels through it would leave the buffer, so the checks
    // may look at the pointers alone.
    void frame(qlx_frame_s& f, uint8_t* dummy) {
        if (chance(60)) {
            // A valid frame with a few fields disturbed.
            const int32_t fmt = pick<int32_t>({QLX_FORMAT_NV12, QLX_FORMAT_YUY2, QLX_FORMAT_V210, QLX_FORMAT_P010,
                                               QLX_FORMAT_BGRA, QLX_FORMAT_YV12, QLX_FORMAT_Y41P, QLX_FORMAT_YVU9,
                                               QLX_FORMAT_XYZ12, QLX_FORMAT_BGRA32F, QLX_FORMAT_PLRGBA16,
                                               QLX_FORMAT_AR10, QLX_FORMAT_211P});
            const uint32_t w = pick<uint32_t>({48, 96, 192, 1920}), h = pick<uint32_t>({16, 32, 1080});
            f = make_frame(fmt, w, h);
            // Makes 0 to 3 disturbances, and a quarter of these frames stay as make_frame built
            // them. Two rounds may hit the same field.
            for (int k = int(u32() % 4); k > 0; --k) {
                switch (u32() % 8) {
                case 0: f.width = dimension(); break;
                case 1: f.height = dimension(); break;
                // Negating the first pitch gives a bottom-up layout with a plausible size; the
                // alternative runs from -100 to 8899 and is often too short.
                case 2: f.pitches[u32() % 4] = chance(50) ? -f.pitches[0] : int32_t(u32() % 9000) - 100; break;
                case 3: f.planes[u32() % 4] = chance(50) ? nullptr : dummy; break;
                case 4: f.phase_luma[u32() % 4] = real(); break;
                case 5: f.phase_chroma[u32() % 4] = real(); break;
                case 6: f.progressive = uint8_t(u32() % 4); break;
                default: f.format = format(); break;
                }
            }
        } else {
            std::memset(&f, 0, sizeof f);
            f.format = format();
            f.width = dimension();
            f.height = dimension();
            for (int i = 0; i < 4; ++i) {
                f.pitches[i] = chance(50) ? int32_t(u32() % 20000) - 2000 : int32_t(u32());
                f.planes[i] = chance(50) ? nullptr : dummy;
                f.phase_luma[i] = chance(80) ? 0.0f : real();
                f.phase_chroma[i] = chance(80) ? 0.0f : real();
            }
            f.progressive = uint8_t(chance(80) ? u32() % 2 : u32());
        }
        // Applies to both routes. Otherwise a disturbed frame keeps the default colorimetry and a
        // wholly random one keeps zeros.
        if (chance(40)) colorimetry(f.colorimetry);
    }

    // The list is built inside ov, which must hold max_ov entries and outlive c, because c points
    // into it. The luma and pool addresses are stored without being read.
    void config(qlx_config_s& c, qlx_overlay_config_s* ov, int max_ov, const uint8_t* luma, void* pool) {
        std::memset(&c, 0, sizeof c);
        // Mostly in range, sometimes just outside, now and then anything.
        auto small = [&](int32_t lo, int32_t hi) {
            // Both bounds are exclusive in the common case: small(-1, 4) mostly gives 0 to 3, and
            // the inclusive branch adds -1 and 4. hi must exceed lo by at least 2, or the first
            // modulus would be zero.
            if (chance(85)) return lo + 1 + int32_t(u32() % uint32_t(hi - lo - 1));
            return chance(70) ? lo + int32_t(u32() % uint32_t(hi - lo + 1)) : int32_t(u32());
        };
        c.flags = u32();
        c.brightness = chance(50) ? 0 : small(-110, 110);
        c.sharpness = chance(50) ? 0 : small(-110, 110);
        c.deinterlacing_method = small(-1, 4);
        c.resampling_filter = small(-1, 6);
        c.srgb_companding = small(-1, 2);
        // Mostly 1, the index under which the custom value below is checked. That value mostly
        // lies between 40.0 and 55.9, around the accepted 43.0 to 53.0.
        c.reference_white_index = small(0, 2);
        c.reference_white_custom = chance(50) ? 40.0f + float(u32() % 160) / 10.0f : real();
        c.scaling_speed_level = small(-1, 11);
        c.flip = int32_t(u32());
        c.threads_count = int32_t(u32());
        c.black_stripe_left = chance(70) ? 0 : count();
        c.black_stripe_right = chance(70) ? 0 : count();
        c.black_stripe_top = chance(70) ? 0 : count();
        c.black_stripe_bottom = chance(70) ? 0 : count();
        c.thread_pool = chance(50) ? nullptr : pool;
        const int n = int(u32() % uint32_t(max_ov + 1));
        for (int i = 0; i < n; ++i) {
            qlx_overlay_config_s& o = ov[i];
            // The last entry used ends the list with null, so entries from n onwards are not
            // reachable.
            o.next = i + 1 < n ? &ov[i + 1] : nullptr;
            o.type = small(-1, 2);
            o.luma = chance(90) ? luma : nullptr;
            o.x = chance(50) ? int32_t(u32() % 2000) : count();
            o.y = chance(50) ? int32_t(u32() % 1200) : count();
            o.width = chance(50) ? int32_t(u32() % 2000) : count();
            o.height = chance(50) ? int32_t(u32() % 1200) : count();
        }
        c.overlays = n ? &ov[0] : nullptr;
    }

private:
    std::mt19937 rng_;
};

bool describable(const qlx_frame_s& f) {
    qlx::qlx_format_desc_t d;
    return qlx::qlx_describe_format(&d, f.format, f.colorimetry.signal_range) == 0;
}

// What every result must agree with: 0, 2 or 4; 4 only when adjusting;
// without adjusting a rejection carries exactly one error (or none for the
// silent format-description failure) and an acceptance none; with adjusting
// an adjustment reports at least a fault and what was set; info is never
// used.
void expect_consistent(int32_t st, const RecordingCallbacks& rec, uint32_t flags, bool silent_possible) {
    // A failed ASSERT leaves just this function. The loops of the callers stop because they test
    // HasFailure().
    ASSERT_TRUE(st == 0 || st == 2 || st == 4) << st;
    EXPECT_EQ(rec.count(MsgKind::Info), 0);
    const int errors = rec.count(MsgKind::Error);
    const int warnings = rec.count(MsgKind::Warning);
    if (!(flags & ADJ)) {
        EXPECT_NE(st, 4);
        if (st == 0) {
            EXPECT_EQ(errors, 0) << to_string(rec.messages());
        } else if (st == 2) {
            EXPECT_TRUE(errors == 1 || (errors == 0 && silent_possible)) << to_string(rec.messages());
        }
    } else if (st == 0) {
        // Warnings are allowed on acceptance. A rejection while adjusting has no count to hold to,
        // since any number of repairs may have been reported before it.
        EXPECT_EQ(errors, 0) << to_string(rec.messages());
    } else if (st == 4) {
        // Reported as an error and its warnings, or (unsupported codes) as warnings.
        EXPECT_GE(errors + warnings, 2) << to_string(rec.messages());
    }
}

}  // namespace

TEST(CheckFuzz, Settings) {
    Gen g(fuzz_seed());
    static uint8_t dummy[64];
    int pool_stand_in = 0;
    const long n = fuzz_cases();
    long adjusted = 0, accepted = 0;
    for (long i = 0; i < n && !HasFailure(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        qlx_frame_s t, s;
        qlx_config_s c;
        qlx_overlay_config_s ov[3];
        std::memset(ov, 0, sizeof ov);
        g.frame(t, dummy);
        if (g.chance(50)) {
            s = t;  // a conversion between like frames reaches the cross-frame rules more often
            if (g.chance(50)) g.colorimetry(s.colorimetry);
            if (g.chance(30)) s.format = g.format();
        } else {
            g.frame(s, dummy);
        }
        g.config(c, ov, 3, dummy, &pool_stand_in);
        // Three bits choose which records are passed, so one case in eight gives none at all and
        // must still come back with a proper result.
        const unsigned which = g.u32() % 8;
        qlx_frame_s* tp = (which & 1) ? &t : nullptr;
        qlx_frame_s* sp = (which & 2) ? &s : nullptr;
        qlx_config_s* cp = (which & 4) ? &c : nullptr;
        const uint32_t flags = (g.u32() % 4) | (g.chance(10) ? g.u32() & ~3u : 0u);
        // Worked out before the call, because adjusting may rewrite the signal range it depends
        // on. Both frames are required: a single frame of unknown format is rejected with a
        // message.
        const bool silent = tp && sp && (!describable(t) || !describable(s));

        RecordingCallbacks rec;
        const int32_t st = QLX_CheckSettings(rec.callbacks(), tp, sp, cp, flags);
        expect_consistent(st, rec, flags, silent);
        accepted += st == 0;
        if (st == 4) {
            ++adjusted;
            // What was adjusted now passes as it stands.  (Not under the
            // strict bit-depth rule: a code reconciled after the frame
            // checks may not suit the frame's depth.)
            RecordingCallbacks again;
            // Uses the same pointers, so it sees the records as the first call left them. Only the
            // status matters here; warnings may remain.
            const int32_t st2 = QLX_CheckSettings(again.callbacks(), tp, sp, cp, flags & ~(ADJ | STRICT));
            EXPECT_EQ(st2, 0) << "first run:\n" << to_string(rec.messages()) << "second run:\n"
                              << to_string(again.messages());
        }
    }
    // The generator reaches both outcomes, not only rejections.
    EXPECT_GT(adjusted, n / 100);
    // With 50000 cases more than 500 must be accepted. The integer division gives 0 below 100
    // cases, where one is still required, so a very short run can fail here by chance.
    EXPECT_GT(accepted, n / 100);
}

TEST(CheckFuzz, Colorimetry) {
    // The changed seed gives this test its own sequence rather than the one that Settings draws.
    Gen g(fuzz_seed() ^ 0x9E3779B9u);
    const long n = fuzz_cases();
    long adjusted = 0, accepted = 0;
    for (long i = 0; i < n && !HasFailure(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        qlx_colorimetry_s d = default_colorimetry(), s = default_colorimetry();
        g.colorimetry(d);
        // Equal records on both sides reach the agreeing path, which two independent draws would
        // seldom do.
        if (g.chance(30)) s = d;
        else g.colorimetry(s);
        const unsigned which = g.u32() % 4;
        qlx_colorimetry_s* dp = (which & 1) ? &d : nullptr;
        qlx_colorimetry_s* sp = (which & 2) ? &s : nullptr;
        const uint32_t flags = g.u32() % 4;
        RecordingCallbacks rec;
        const int32_t st = QLX_CheckColorimetry(rec.callbacks(), dp, sp, flags);
        // Passing false means that every rejection without adjusting must carry its error, as no
        // format description is involved.
        expect_consistent(st, rec, flags, false);
        accepted += st == 0;
        if (st == 4) {
            ++adjusted;
            RecordingCallbacks again;
            // Drops the adjust flag alone. The strict flag stays, unlike in Settings, where it is
            // removed for the second run.
            EXPECT_EQ(QLX_CheckColorimetry(again.callbacks(), dp, sp, flags & ~ADJ), 0)
                << "first run:\n" << to_string(rec.messages()) << "second run:\n" << to_string(again.messages());
        }
    }
    EXPECT_GT(adjusted, n / 100);
    EXPECT_GT(accepted, n / 100);
}
