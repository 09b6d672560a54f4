// The run's distance results for a group session: the snapshot's distance fields and the
// status pairs of a rider's row.

#include <gtest/gtest.h>

#include "mainform/remote/GroupSessionStatus.h"
#include "online/GroupSessionInfo.h"
#include "tests/mainform/run/RunFixture.h"

namespace {

using namespace runtest;

// Fixture that keeps any existing session info, or creates one, and marks the session as having a
// target distance. Both distance pairs and the snapshot need that flag.
class GroupSessionStatusTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        if (!form->gs) form->gs = std::make_unique<TGroupSessionInfo>();
        form->gs->hasTargetDistance = true;
    }
    TGroupSessionInfo& gs() { return *form->gs; }

    // A lap of ten minutes in two stretches of five, with the given metres each and target.
    static void addLap(TTraining& ride, std::int32_t target, double first, double second) {
        // The lap and the ride's fields are written under the ride's lock.
        auto guard = ride.lock();
        auto* lap = new TLap(0, 0);
        lap->distanceTarget = target;
        lap->distance = first + second;
        // 600000 ms is ten minutes. The two value rows below cover 0 to 300000 ms and 300000 to
        // 600000 ms, each with its stretch's metres.
        lap->durationNetto = 600000;
        lap->durationBrutto = 600000;
        lap->trainingValueList->addValues(0, 300000, 200, 120, 90, -1, -1, -1, -1, -1, first, false, "Time");
        lap->trainingValueList->addValues(300000, 600000, 200, 120, 90, -1, -1, -1, -1, -1, second, false, "Time");
        ride.lapList->add(lap);
        ride.currentLap = lap;
        // The ride's distance starts equal to the lap's, so cutting back at the target shows in
        // ride.distance.
        ride.distance = lap->distance;
    }
    // A one-minute lap with no distance target. It follows a target lap to show that the result
    // looks past it to the last target lap.
    static void addPlainLap(TTraining& ride) {
        auto guard = ride.lock();
        auto* lap = new TLap(0, 0);
        lap->durationNetto = 60000;
        ride.lapList->add(lap);
        ride.currentLap = lap;
    }
    std::shared_ptr<TTraining> ride(int rider) { return recordedRide(rider, nullptr); }
};

// The distance is given in thousandths of a metre: 2000 + 2321.5678 m becomes 4321567, so the
// fraction is cut. A value of -2 means the target was reached and -1 means there was no target
// lap.
TEST_F(GroupSessionStatusTest, ResultsOfTheLastTargetLap) {
    struct Case {
        const char* name;
        std::int32_t target;  // 0: no target lap
        double first, second;
        bool plainLapAfter;
        std::int32_t distance;
        bool cutBack;
    };
    const Case cases[] = {
        {"short of the target", 5000, 2000, 2321.5678, false, 4321567, false},
        {"short, a lap without target after it", 5000, 2000, 2321.5678, true, 4321567, false},
        {"3 m past the target", 5000, 2500, 2503, false, -2, true},
        {"exactly at the target", 5000, 2500, 2500, false, -2, false},
        {"no target lap", 0, 0, 0, true, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = ride(1);
        if (c.target > 0) addLap(*r, c.target, c.first, c.second);
        if (c.plainLapAfter) addPlainLap(*r);
        const auto result = GroupSessionStatus::distanceResult(*r);
        EXPECT_EQ(result.distance, c.distance);
        if (c.target == 0) {
            EXPECT_EQ(result.time, -1);
        } else if (c.cutBack) {
            // The lap time ends when the target was reached, inside the last stretch.
            EXPECT_LT(result.time, 600000);
            EXPECT_GT(result.time, 599000);
        } else {
            EXPECT_EQ(result.time, 600000);
        }

        GroupSessionStatus::Pairs pairs;
        GroupSessionStatus(*form).addDistanceResultPairs(r, pairs);
        ASSERT_EQ(pairs.size(), 2u);
        // The pairs hold the distance and then the time, both as decimal strings of the result's
        // values.
        EXPECT_EQ(pairs[0], (std::pair<std::string, std::string>{"distance", std::to_string(c.distance)}));
        EXPECT_EQ(pairs[1], (std::pair<std::string, std::string>{"distanceTime", std::to_string(result.time)}));
        auto guard = r->lock();
        // Reaching the target cuts the ride's distance back to the target. A short ride keeps the
        // sum of its stretches.
        if (c.distance == -2)
            EXPECT_DOUBLE_EQ(r->distance, c.target) << "the ride ends exactly at its target";
        else
            EXPECT_DOUBLE_EQ(r->distance, c.first + c.second);
        release();
    }
}

// The snapshot fills only riders whose trainingRiderNSet flag is true; any other rider gets -1 in
// both fields.
TEST_F(GroupSessionStatusTest, TheSnapshotTakesTheResultsOfTheRidesItSaw) {
    auto r1 = ride(1);
    auto r2 = ride(2);
    addLap(*r1, 5000, 2000, 1000);
    addLap(*r2, 5000, 2500, 2503);
    gs().trainingRider1Set = true;
    gs().trainingRider2Set = false;
    GroupSessionStatus(*form).setGroupSessionDistances();
    // 2000 + 1000 m = 3000 m, short of 5000, so the field holds 3000000 and the full ten minutes.
    EXPECT_EQ(gs().distanceRider1, 3000000);
    EXPECT_EQ(gs().distanceTimeRider1, 600000);
    EXPECT_EQ(gs().distanceRider2, -1) << "rider 2 was not in the snapshot";
    EXPECT_EQ(gs().distanceTimeRider2, -1);

    gs().trainingRider2Set = true;
    GroupSessionStatus(*form).setGroupSessionDistances();
    // Once rider 2 is in the snapshot, the 5003 m lap against a 5000 m target gives -2 and a time
    // cut back under ten minutes.
    EXPECT_EQ(gs().distanceRider2, -2);
    EXPECT_LT(gs().distanceTimeRider2, 600000);
}

TEST_F(GroupSessionStatusTest, WithoutADistanceTargetNothingIsTouched) {
    // Without a target distance, neither the snapshot, the pairs nor the ride's distance change.
    gs().hasTargetDistance = false;
    auto r1 = ride(1);
    addLap(*r1, 5000, 2500, 2503);
    gs().trainingRider1Set = true;
    gs().distanceRider1 = 77;
    GroupSessionStatus(*form).setGroupSessionDistances();
    EXPECT_EQ(gs().distanceRider1, 77);
    GroupSessionStatus::Pairs pairs;
    GroupSessionStatus(*form).addDistanceResultPairs(r1, pairs);
    EXPECT_TRUE(pairs.empty());
    {
        auto guard = r1->lock();
        // 2500 + 2503 stays 5003, because no cut back happens without a target.
        EXPECT_DOUBLE_EQ(r1->distance, 5003.0);
    }
    // With a target but no ride: no pairs either.
    gs().hasTargetDistance = true;
    // Even with a target, a null ride adds nothing.
    GroupSessionStatus(*form).addDistanceResultPairs(nullptr, pairs);
    EXPECT_TRUE(pairs.empty());
}

}  // namespace
