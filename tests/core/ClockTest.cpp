/*
 * Checks that a FakeClock fixes Clock::now and tickMs while it lives and advances both together,
 * and that Unix seconds survive a round trip through a local TDateTime.
 */
#include "core/Clock.h"

#include <gtest/gtest.h>

TEST(Clock, FakeClockSetsAndRestores) {
    {
        core::FakeClock clock(45000.25, 5000);
        EXPECT_DOUBLE_EQ(core::Clock::now(), 45000.25);
        EXPECT_EQ(core::Clock::tickMs(), 5000);
        clock.advanceMs(43200000);  // half a day
        // 43200000 ms is 0.5 day, so 45000.25 becomes 45000.75 and the tick count grows from 5000
        // to 43205000.
        EXPECT_DOUBLE_EQ(core::Clock::now(), 45000.75);
        EXPECT_EQ(core::Clock::tickMs(), 43205000);
    }
    // Real clock again: somewhere after 2020-01-01 (43831).
    EXPECT_GT(core::Clock::now(), 43831.0);
}

TEST(Clock, UnixConversionRoundTrips) {
    double unix = 1714545000.25;  // 2024-05-01 06:30:00.25 UTC
    TDateTime local = core::unixToLocalDateTime(unix);
    EXPECT_NEAR(core::localDateTimeToUnix(local), unix, 1e-3);
}
