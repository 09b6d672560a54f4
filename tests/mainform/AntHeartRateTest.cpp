#include <gtest/gtest.h>

#include "mainform/SensorIntakeSlots.h"

namespace {

constexpr double kMsPerDay = 86400000.0;

// The next heart-rate ERG check: the previous one plus the interval, never a moment that
// is already over (after a pause the rule would otherwise run at every beat).
TEST(NextBPMERGCheck, StepsOnFromThePreviousCheckButNotIntoThePast) {
    struct Case {
        const char* what;
        double previousMs;
        double nowMs;
        double intervalMs;
        double expectedMs;
    };
    const Case cases[] = {
        {"rider 1 on time", 100000, 100500, 10000, 110000},
        {"rider 2 on time", 100000, 100500, 5000, 105000},
        {"late by less than the interval", 100000, 109000, 10000, 110000},
        {"after a long pause", 100000, 400000, 10000, 410000},
        {"exactly one interval late", 100000, 110000, 10000, 120000},
        {"never checked", 0, 50000, 5000, 55000},
    };
    for (const Case& c : cases) {
        const double next =
            sensorintake::nextBPMERGCheck(c.previousMs / kMsPerDay, c.nowMs / kMsPerDay, c.intervalMs);
        EXPECT_NEAR(next * kMsPerDay, c.expectedMs, 0.01) << c.what;
    }
}

TEST(NextBPMERGCheck, ThirtySecondsAfterAPauseGiveThreeChecksNotThirty) {
    double next = 1000.0 / kMsPerDay;
    int checks = 0;
    for (int second = 600; second < 630; ++second) {
        const double now = second * 1000.0 / kMsPerDay;
        if (now > next) {
            next = sensorintake::nextBPMERGCheck(next, now, 10000);
            ++checks;
        }
    }
    EXPECT_EQ(checks, 3);
}

}  // namespace
