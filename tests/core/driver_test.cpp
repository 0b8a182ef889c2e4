// The conversion driver's remembered request under black stripes: it keeps
// the target as the host gave it, so that the steady state reports nothing
// and a change reports the host's own sizes, synchronously and
// asynchronously.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qlx.h"
#include "support/async_fixtures.h"
#include "support/host_fixtures.h"

using namespace qlx_test;

TEST(DriverStripes, RemembersTheHostsTarget) {
    const std::string P = "The color space converter is reinitialized. ";
    for (const bool async : {false, true}) {
        SCOPED_TRACE(async ? "asynchronous" : "synchronous");
        AsyncHost host;
        qlx_handle_t h = async ? host.Create(1, 2, true) : QLX_Create(host.callbacks());
        ASSERT_NE(h, nullptr);
        GuardedFrame src(FC("BGRA"), 48, 16), dst(FC("BGRA"), 64, 24), wider(FC("BGRA"), 80, 24);
        src.Randomize(3);
        qlx_config_s c = Config();
        c.black_stripe_left = 8;
        c.black_stripe_right = 8;
        c.black_stripe_top = 4;
        c.black_stripe_bottom = 4;
        size_t calls = 0;
        auto run = [&](GuardedFrame& target) {
            if (!async) return QLX_Transform(h, &target.frame, &src.frame, &c);
            const int32_t s = QLX_TransformAsync(h, &target.frame, &src.frame, &c, Ctx(calls));
            if (s != QLX_STATUS_OK) return s;
            ++calls;
            return host.WaitDeliveries(calls) ? host.Deliveries().back().status : -1;
        };
        for (int i = 0; i < 3; ++i) ASSERT_EQ(run(dst), QLX_STATUS_OK);
        EXPECT_TRUE(host.Messages().empty()) << "the same frames again: nothing to report";
        // A wider host target with wider stripes: the same picture inside.
        c.black_stripe_right = 24;
        ASSERT_EQ(run(wider), QLX_STATUS_OK);
        const auto messages = host.Messages();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages[0],
                  I(P + "The width of the target frame has changed from the previous conversion call from 64 to 80."));
        for (uint32_t y = 0; y < 16; ++y)
            EXPECT_EQ(0, std::memcmp(wider.Row(0, int(y + 4)) + 4 * 8, src.Row(0, int(y)), 48 * 4)) << y;
        EXPECT_TRUE(wider.GuardsIntact());
        QLX_Destroy(h);
    }
}
