/*
 * Checks that constructing a TTraining from an exercise, before any riding, lays out the planned
 * ride. Each leg actually ridden becomes one lap carrying a single target entry, and the ride
 * totals are means weighted by duration. The helpers build a workout from leg values through
 * addSequence, an optional rider with one details record, and the planned training with default
 * ftp 250 and maximum heart rate 190. Every test builds fresh objects, and the table-driven tests
 * tag each failed expectation with the case label.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/Exercises.h"
#include "model/Rider.h"
#include "ride/Training.h"
#include "tests/ride/WorkoutBuilder.h"
#include "tests/support/TestSupport.h"

namespace {

using Ints = std::vector<std::int64_t>;

using ridetest::addSequence;
using ridetest::LegValues;

// ratio chooses whether leg power values are percentages of the reference or absolute watts, as
// the "absolute watts" case shows; loops is handed to addSequence as the number of passes.
std::unique_ptr<TExercise> workout(bool ratio, const std::vector<LegValues>& legs, std::int32_t loops = 1) {
    auto ex = std::make_unique<TExercise>();
    ex->name = "Sweet Spot";
    ex->filename = "sst.pzw";
    ex->ratioExercise = ratio;
    addSequence(*ex, legs, loops);
    return ex;
}

// The single details record carries the weight the ride copies, and typeStr decides the sport
// type, as RiderSettings shows.
std::unique_ptr<TRider> makeRider(const std::string& type, std::int32_t weight) {
    auto rider = std::make_unique<TRider>();
    rider->typeStr = type;
    rider->riderDetailsList = std::make_unique<TRiderDetailsList>();
    auto* details = new TRiderDetails();
    details->date = 1;
    details->maxBPM = 190;
    details->ftp = 250;
    details->weight = weight;
    rider->riderDetailsList->add(details);
    return rider;
}

// Arguments reach TTraining in this order: rider ID, name, ftp, ftp5s, ftp1m, maxBPM, exercise,
// rider. Zero 5-s and 1-min references leave legs on the plain ftp, and a null rider yields a bike
// ride.
std::unique_ptr<TTraining> planned(TExercise& ex, const TRider* rider = nullptr, std::int32_t ftp = 250,
                                   std::int32_t maxBPM = 190, std::int32_t ftp5s = 0,
                                   std::int32_t ftp1m = 0) {
    return std::make_unique<TTraining>("{rider}", "Eva", ftp, ftp5s, ftp1m, maxBPM, ex, rider);
}

// Lap times are in milliseconds, so a 300-s leg shows as 300000.
Ints lapStarts(const TTraining& t) {
    Ints out;
    for (const TLap* lap : *t.lapList) out.push_back(lap->started);
    return out;
}

Ints lapDurations(const TTraining& t) {
    Ints out;
    for (const TLap* lap : *t.lapList) out.push_back(lap->durationNetto);
    return out;
}

TEST(PlannedTrainingTest, IdentityAndState) {
    testsupport::LogCapture log;
    // Legs of 300 s and 60 s give 360 s, so both durations below are 360000 ms.
    auto ex = workout(true, {{300, 80}, {60, 50}});
    ex->code = "SST1";
    ex->originalFilename = "orig.pzw";
    auto ride = planned(*ex);
    EXPECT_TRUE(log.contains("create Training for Sweet Spot"));

    EXPECT_EQ(ride->riderID, "{rider}");
    EXPECT_EQ(ride->riderName, "Eva");
    EXPECT_EQ(ride->exercise, "Sweet Spot");
    EXPECT_EQ(ride->exerciseFilename, "sst.pzw");
    EXPECT_EQ(ride->exerciseOriginalFilename, "orig.pzw");
    EXPECT_EQ(ride->exerciseCode, "SST1");
    EXPECT_EQ(ride->exerciseOriginalCode, "SST1");
    EXPECT_EQ(ride->ftp, 250);
    EXPECT_EQ(ride->maxBPM, 190);
    EXPECT_EQ(ride->durationNetto, 360000);
    EXPECT_EQ(ride->durationBrutto, 360000);
    EXPECT_EQ(ride->sportType, "BIKE");
    EXPECT_TRUE(ride->isBike);
    EXPECT_FALSE(ride->isRun);
    EXPECT_EQ(ride->weight, 0);
    EXPECT_EQ(ride->wattRatio, 100);
    EXPECT_TRUE(ride->isWattRatioInPercent);
    EXPECT_EQ(ride->gpxRatio, 100);
    EXPECT_EQ(ride->minGPXRatio, -1);
    EXPECT_EQ(ride->storeAthleteResultID, -1);
    EXPECT_EQ(ride->nextWattCheck, -1.0);
    EXPECT_EQ(ride->max5SecondsWatt, -1);
    EXPECT_EQ(ride->max90MinWatt, -1);
    EXPECT_FALSE(ride->isStarted || ride->isPause || ride->isStopped || ride->isStored ||
                 ride->canUseERGMode);
    // Never ridden: no current lap, no power stores, no course, no devices.
    EXPECT_EQ(ride->currentLap, nullptr);
    EXPECT_EQ(ride->powerValueList, nullptr);
    EXPECT_EQ(ride->powerAllValueList, nullptr);
    EXPECT_EQ(ride->gpxValueListList, nullptr);
    EXPECT_EQ(ride->getTrainerDevice(), nullptr);
    ASSERT_NE(ride->exerciseDoneList, nullptr);
    ASSERT_NE(ride->distanceToAdd, nullptr);
    ASSERT_NE(ride->targetWattLevelCounterList, nullptr);
    ASSERT_NE(ride->targetBPMLevelCounterList, nullptr);
    // The 60-s leg at 50 % falls into another level, so this level counts only the first leg's 300
    // s.
    EXPECT_EQ(ride->targetWattLevelCounterList->items(2)->targetSeconds, 300);  // 80 %: tempo
    // -1 marks a sensor count with no data yet.
    EXPECT_EQ(ride->balanceCount, -1);
    EXPECT_EQ(ride->coreCount, -1);
    EXPECT_EQ(ride->coreHsiCount, -1);
    EXPECT_EQ(ride->smo2Count, -1);

    // Before originalCode is set, exerciseOriginalCode took the code SST1; once originalCode is
    // set, it takes precedence.
    ex->originalCode = "FTP20";
    EXPECT_EQ(planned(*ex)->exerciseOriginalCode, "FTP20");
}

TEST(PlannedTrainingTest, RiderSettings) {
    auto ex = workout(true, {{60, 100}});
    // The weight 655 passes through unchanged; this run rider in watt-adjust mode yields a ratio
    // of 0 that is not in percent.
    auto runner = makeRider("Run", 655);
    runner->wattAdjustMode = true;
    auto ride = planned(*ex, runner.get());
    EXPECT_EQ(ride->sportType, "Run");
    EXPECT_TRUE(ride->isRun);
    EXPECT_FALSE(ride->isBike);
    EXPECT_EQ(ride->weight, 655);
    EXPECT_EQ(ride->wattRatio, 0);
    EXPECT_FALSE(ride->isWattRatioInPercent);
    EXPECT_TRUE(ride->targetWattLevelCounterList->runDisplay);
}

TEST(PlannedTrainingTest, OneLapPerLegRidden) {
    auto ex = std::make_unique<TExercise>();
    ex->name = "Loops";
    ex->filename = "l.pzw";
    ex->ratioExercise = true;
    // Three legs looped twice; skipping the first leg of the first pass and the last leg of the
    // last pass leaves 20, 30, 10, 20 s.
    TSequence* seq = addSequence(*ex, {{10, 50}, {20, 60}, {30, 70}}, 2);
    seq->skipFirstLeg = true;
    seq->skipLastLeg = true;
    // The seventh leg value, 2000, becomes the target distance of that lap's entry; legs without
    // it get -1.
    addSequence(*ex, {{300, 80, -1, -1, 0, -99, 2000}, {60, 90}});
    auto ride = planned(*ex);
    // Legs 2, 3 of the first pass and 1, 2 of the second, then the second sequence.
    EXPECT_EQ(lapDurations(*ride), (Ints{20000, 30000, 10000, 20000, 300000, 60000}));
    // Starts accumulate the durations: 0, 20, 50, 60 and 80 s, then 80 + 300 = 380 s for the last
    // leg.
    EXPECT_EQ(lapStarts(*ride), (Ints{0, 20000, 50000, 60000, 80000, 380000}));
    EXPECT_EQ(ride->durationNetto, 440000);
    for (const TLap* lap : *ride->lapList) {
        EXPECT_EQ(lap->durationBrutto, lap->durationNetto);
        // Each lap holds exactly one target entry, stamped at the lap start with the planned
        // duration in whole seconds.
        ASSERT_EQ(lap->trainingValueList->count(), 1);
        const TTrainingValue* target = lap->trainingValueList->first();
        EXPECT_TRUE(target->isTarget);
        EXPECT_EQ(target->milliseconds, lap->started);
        EXPECT_EQ(target->durationPlanned, lap->durationNetto / 1000);
        EXPECT_EQ(target->watt, lap->watt);
    }
    EXPECT_EQ(ride->lapList->items(4)->trainingValueList->first()->distance, 2000);
    EXPECT_EQ(ride->lapList->items(5)->trainingValueList->first()->distance, -1);
}

TEST(PlannedTrainingTest, PlannedPowerPerLeg) {
    struct Case {
        const char* label;
        bool ratio;
        bool run;
        std::int32_t ftp, ftp5s, ftp1m;
        LegValues leg;
        std::int64_t watt, wattEnd, wattCount;
    };
    // Traces: 80 % of 250 is 200; 5-s reference 900 x 120 % = 1080 beats the 1-min 400 x 150 % =
    // 600; 250 x 55 % = 137.5 rounds to 138 and 250 x 89 % = 222.5 to 222, both even. Runs divide
    // the 300-s pace by the share, 300 / 0.8 = 375 and 300 / 1.2 = 250. wattCount is -1 when a
    // percentage stands without ftp and 0 for absolute watts.
    const Case cases[] = {
        {"80 % of 250 W", true, false, 250, 0, 0, {60, 80}, 200, -1, 1},
        {"ramp 50 to 100 % of 200 W", true, false, 200, 0, 0, {60, 50, 100}, 100, 200, 1},
        {"no ftp: the percentage", true, false, 0, 0, 0, {60, 80, 90}, 80, 90, -1},
        {"5-s reference wins",
         true,
         false,
         250,
         900,
         400,
         {60, 80, 90, -1, 0, -99, -1, 120, 150},
         1080,
         -1,
         1},
        {"1-min reference", true, false, 250, 0, 400, {60, 80, 90, -1, 0, -99, -1, 120, 150}, 600, -1, 1},
        {"5-s leg without 5-s reference",
         true,
         false,
         250,
         0,
         0,
         {60, 80, -1, -1, 0, -99, -1, 120},
         200,
         -1,
         1},
        {"half rounds to even", true, false, 250, 0, 0, {60, 55, 89}, 138, 222, 1},
        {"absolute watts", false, false, 250, 0, 0, {60, 180, 220}, 180, 220, 0},
        // Runs: the threshold pace (300 s) over the percentage.
        {"run at 80 %", true, true, 300, 0, 0, {60, 80, 120}, 375, 250, 1},
        {"run at 0 %: no pace", true, true, 300, 0, 0, {60, 0}, -1, -1, 1},
        {"run ramp ending at 0 %", true, true, 300, 0, 0, {60, 100, 0}, 300, -1, 1},
    };
    // Each case gets its own one-leg workout; only run cases get a rider, so the others plan a
    // bike ride.
    for (const Case& c : cases) {
        auto ex = workout(c.ratio, {c.leg});
        auto rider = c.run ? makeRider("Run", 700) : nullptr;
        auto ride = planned(*ex, rider.get(), c.ftp, 190, c.ftp5s, c.ftp1m);
        ASSERT_EQ(ride->lapList->count(), 1) << c.label;
        const TLap& lap = *ride->lapList->first();
        EXPECT_EQ(lap.watt, c.watt) << c.label;
        EXPECT_EQ(lap.wattEnd, c.wattEnd) << c.label;
        EXPECT_EQ(lap.wattCount, c.wattCount) << c.label;
        const TTrainingValue* target = lap.trainingValueList->first();
        EXPECT_EQ(target->watt, c.watt) << c.label;
        EXPECT_EQ(target->wattEnd, c.wattEnd) << c.label;
    }
}

TEST(PlannedTrainingTest, RideMeansWeightedByDuration) {
    struct Case {
        const char* label;
        bool ratio;
        bool run;
        std::int32_t ftp;
        std::vector<LegValues> legs;
        std::int64_t watt, wattCount;
    };
    // (50 + 70) / 2 = 60 stays a percentage with wattCount -1. The ramp from 101 to 102 has mean
    // 101.5, which is truncated to 101 here, not rounded as lap targets are.
    const Case cases[] = {
        // 150 W x 60 s from the ramp, 300 W x 60 s.
        {"ramp counts its mean", true, false, 200, {{60, 50, 100}, {60, 150}}, 225, 1},
        {"ramp mean drops the fraction", false, false, 250, {{10, 101, 102}}, 101, 1},
        {"percentages without ftp", true, false, 0, {{60, 50}, {60, 70}}, 60, -1},
        {"absolute watts without ftp stay watts", false, false, 0, {{60, 100}, {60, 200}}, 150, 1},
        // A run leg without pace is left out of the mean pace.
        {"run leg without pace", true, true, 300, {{60, 100}, {60, 0}}, 300, 1},
        {"run ramp to 0 % counts its start", true, true, 300, {{60, 100, 0}}, 300, 1},
    };
    for (const Case& c : cases) {
        auto ex = workout(c.ratio, c.legs);
        auto rider = c.run ? makeRider("Run", 700) : nullptr;
        // The ftp stands as the threshold pace for the run cases.
        auto ride = planned(*ex, rider.get(), c.ftp);
        EXPECT_EQ(ride->watt, c.watt) << c.label;
        EXPECT_EQ(ride->wattCount, c.wattCount) << c.label;
    }
}

TEST(PlannedTrainingTest, HeartRateAndCadence) {
    // 600 s at 70 % of 190 (133) with 90 rpm, 300 s without heart-rate target at 80 rpm.
    auto ex = workout(true, {{600, 60, -1, 70, 90}, {300, 60, -1, -1, 80}});
    // The default maximum of 190 turns 70 % into 133 beats per minute.
    auto ride = planned(*ex);
    const TLap& first = *ride->lapList->items(0);
    const TLap& second = *ride->lapList->items(1);
    EXPECT_EQ(first.bpm, 133);
    EXPECT_EQ(first.bpmCount, 1);
    EXPECT_EQ(second.bpm, -1);  // no target: not present
    EXPECT_EQ(first.rpm, 90);
    EXPECT_EQ(first.rpmCount, 1);
    EXPECT_EQ(second.trainingValueList->first()->bpm, -1);
    EXPECT_EQ(ride->bpm, 133);  // only the leg with a target
    EXPECT_EQ(ride->bpmCount, 1);
    EXPECT_EQ(ride->rpm, 87);  // (600 x 90 + 300 x 80) / 900 = 86.7
    EXPECT_EQ(ride->rpmCount, 1);

    // Without maximum heart rate the percentages stand.
    auto pct = planned(*ex, nullptr, 250, 0);
    // With maxBPM 0 the lap keeps 70, and bpmCount -1 marks it as an unconverted percentage.
    EXPECT_EQ(pct->lapList->items(0)->bpm, 70);
    EXPECT_EQ(pct->lapList->items(0)->bpmCount, -1);
    EXPECT_EQ(pct->bpm, 70);
    EXPECT_EQ(pct->bpmCount, -1);

    // With no heart-rate target on any leg the ride bpm is 0, while a lap without a target shows
    // -1.
    auto none = workout(true, {{600, 60}});
    EXPECT_EQ(planned(*none)->bpm, 0);
}

TEST(PlannedTrainingTest, InclineOfRuns) {
    struct Case {
        const char* label;
        bool run;
        std::vector<LegValues> legs;
        std::int64_t climb, climbCount;
        std::int32_t firstResistance, firstLapClimb, firstEntryClimb;
    };
    // The sixth leg value is the incline in percent. On a run, 600 s at 2 % yields 1200 for both
    // climb and climbCount, and flat 0 % adds nothing. A bike ride ignores incline: climb 0,
    // resistance -99, entry climb -1.
    const Case cases[] = {
        {"bike", false, {{600, 80, -1, -1, 0, 2}, {600, 80, -1, -1, 0, 0}}, 0, 0, -99, 0, -1},
        {"run, 2 % then flat", true, {{600, 80, -1, -1, 0, 2}, {600, 80, -1, -1, 0, 0}}, 1200, 1200, 2, 2, 2},
        // -99 is no incline, not a number to add.
        {"run, leg without incline", true, {{600, 80, -1, -1, 0, 2}, {600, 80}}, 1200, 1200, 2, 2, 2},
        {"run, no incline at all", true, {{600, 80}}, 0, 0, -99, -99, -99},
    };
    for (const Case& c : cases) {
        auto ex = workout(true, c.legs);
        auto rider = c.run ? makeRider("Run", 700) : nullptr;
        auto ride = planned(*ex, rider.get(), 300);
        EXPECT_EQ(ride->climb, c.climb) << c.label;
        EXPECT_EQ(ride->climbCount, c.climbCount) << c.label;
        const TLap& lap = *ride->lapList->first();
        EXPECT_EQ(lap.targetResistance, c.firstResistance) << c.label;
        EXPECT_EQ(lap.lapClimb, c.firstLapClimb) << c.label;
        EXPECT_EQ(lap.trainingValueList->first()->climb, c.firstEntryClimb) << c.label;
    }
}

TEST(PlannedTrainingTest, EmptyWorkout) {
    // A zero-length leg still yields one lap, and the ride means come out 0 rather than being
    // divided by a zero duration.
    auto ex = workout(true, {{0, 80, -1, 70, 90}});
    auto ride = planned(*ex);
    EXPECT_EQ(ride->durationNetto, 0);
    EXPECT_EQ(ride->watt, 0);
    EXPECT_EQ(ride->rpm, 0);
    EXPECT_EQ(ride->bpm, 0);
    EXPECT_EQ(ride->lapList->count(), 1);

    // An exercise with no sequences plans no laps, and its mean power is 0.
    TExercise nothing;
    auto empty = planned(nothing);
    EXPECT_EQ(empty->lapList->count(), 0);
    EXPECT_EQ(empty->watt, 0);
}

}  // namespace
