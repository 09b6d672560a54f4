#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/Numbers.h"
#include "ride/BestPowerWindows.h"
#include "ride/Training.h"
#include "tests/ride/RideEntries.h"
#include "tests/support/TestSupport.h"

namespace {

using ridetest::addEntry;
using ridetest::addLap;
using ridetest::Entry;
using ridetest::newRide;

// ---- Lap extremes ----------------------------------------------------------------------

// A lap with readings, a pause entry and a target entry whose values would win if counted.
std::unique_ptr<TTraining> rideWithOneLap() {
    auto ride = newRide();
    TLap& lap = *ride->currentLap;
    addEntry(lap, {.ms = 1000,
                   .watt = 180,
                   .bpm = 120,
                   .rpm = 85,
                   .core = 3705,
                   .coreHsi = 0,
                   .smo2 = 6100,
                   .climb = 20});
    addEntry(lap, {.ms = 2000,
                   .watt = 260,
                   .bpm = 131,
                   .rpm = 92,
                   .core = 3741,
                   .coreHsi = 14,
                   .smo2 = 5800,
                   .climb = -3});
    addEntry(
        lap,
        {.ms = 3000, .watt = 0, .bpm = 128, .rpm = 0, .core = -1, .coreHsi = -1, .smo2 = -1, .climb = 5});
    addEntry(lap, {.ms = 3500,
                   .watt = 900,
                   .bpm = 199,
                   .rpm = 140,
                   .core = 3999,
                   .coreHsi = 90,
                   .smo2 = 9000,
                   .climb = 90,
                   .pause = true});
    addEntry(lap, {.ms = 3600,
                   .watt = 1,
                   .bpm = 1,
                   .rpm = 1,
                   .core = 1,
                   .coreHsi = 1,
                   .smo2 = 1,
                   .climb = -50,
                   .target = true});
    lap.wattCount = lap.bpmCount = lap.rpmCount = lap.coreCount = lap.coreHSICount = lap.smo2Count =
        lap.climbCount = 3;
    return ride;
}

struct LapCase {
    const char* name;
    std::function<std::int32_t(const TLap&)> get;
    std::int64_t TLap::*counter;
    std::int32_t expected;
};

TEST(LapExtremesTest, EntriesOutsidePausesAndTargets) {
    const std::vector<LapCase> cases = {
        {"getMaxWatt", &TLap::getMaxWatt, &TLap::wattCount, 260},
        {"getMaxBPM", &TLap::getMaxBPM, &TLap::bpmCount, 131},
        {"getMaxRPM", &TLap::getMaxRPM, &TLap::rpmCount, 92},
        {"getMaxCore", &TLap::getMaxCore, &TLap::coreCount, 3741},
        // Entries without a reading do not count for the lap's core, strain and oxygen.
        {"getMinCore", &TLap::getMinCore, &TLap::coreCount, 3705},
        {"getMaxCoreHSI", &TLap::getMaxCoreHSI, &TLap::coreHSICount, 14},
        {"getMinCoreHSI", &TLap::getMinCoreHSI, &TLap::coreHSICount, 0},
        {"getMaxSmo2", &TLap::getMaxSmo2, &TLap::smo2Count, 6100},
        {"getMinSmo2", &TLap::getMinSmo2, &TLap::smo2Count, 5800},
        {"getMaxClimb", &TLap::getMaxClimb, &TLap::climbCount, 20},
        // A real grade minimum of -3 stays -3.
        {"getMinClimb", &TLap::getMinClimb, &TLap::climbCount, -3},
    };
    auto ride = rideWithOneLap();
    TLap& lap = *ride->currentLap;
    for (const LapCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.get(lap), c.expected);
        // Without samples of the kind the answer is -1 whatever the entries hold.
        const std::int64_t saved = lap.*c.counter;
        lap.*c.counter = 0;
        EXPECT_EQ(c.get(lap), -1);
        lap.*c.counter = saved;
    }
}

TEST(LapExtremesTest, OnlyPauseOrTargetEntriesGiveTheStartValues) {
    auto ride = newRide();
    TLap& lap = *ride->currentLap;
    addEntry(lap, {.ms = 1000, .watt = 250, .core = 3700, .climb = 4, .pause = true});
    addEntry(lap, {.ms = 2000, .watt = 300, .core = 3800, .climb = 2, .target = true});
    lap.wattCount = lap.coreCount = lap.climbCount = 2;
    EXPECT_EQ(lap.getMaxWatt(), 0);  // not -1: there were samples
    EXPECT_EQ(lap.getMaxCore(), 0);
    EXPECT_EQ(lap.getMinCore(), -1);  // nothing lowered the start
    EXPECT_EQ(lap.getMinClimb(), -1);
}

TEST(LapExtremesTest, LapWhoseCoreEntriesAreAllMissing) {
    auto ride = newRide();
    TLap& lap = *ride->currentLap;
    addEntry(lap, {.ms = 1000, .core = -1});
    addEntry(lap, {.ms = 2000, .core = -1});
    lap.coreCount = 2;
    EXPECT_EQ(lap.getMinCore(), -1);
    EXPECT_EQ(lap.getMaxCore(), 0);
}

// ---- Ride extremes ---------------------------------------------------------------------

TEST(RideExtremesTest, RideMinimaCountEntriesWithoutReading) {
    auto ride = newRide();
    TLap& first = *ride->currentLap;
    addEntry(first, {.ms = 1000, .core = 3705, .coreHsi = 12, .smo2 = 6000, .climb = 10});
    addEntry(first, {.ms = 2000, .core = 3712, .coreHsi = 20, .smo2 = 6400, .climb = 30});
    TLap& second = *addLap(*ride, 3000);
    addEntry(second, {.ms = 4000, .core = 3760, .coreHsi = 25, .smo2 = 6300, .climb = 20});
    addEntry(second, {.ms = 5000, .core = -1, .coreHsi = -1, .smo2 = -1, .climb = -1});
    for (TLap* lap : *ride->lapList)
        lap->coreCount = lap->coreHSICount = lap->smo2Count = lap->climbCount = 2;
    ride->coreCount = ride->coreHsiCount = ride->smo2Count = ride->climbCount = 4;

    EXPECT_EQ(ride->getMaxCore(), 3760);
    EXPECT_EQ(ride->getMaxCoreHSI(), 25);
    EXPECT_EQ(ride->getMaxSmo2(), 6400);
    EXPECT_EQ(ride->getMaxClimb(), 30);
    // One entry without a reading makes the ride's minimum -1 ...
    EXPECT_EQ(ride->getMinCore(), -1);
    EXPECT_EQ(ride->getMinCoreHSI(), -1);
    EXPECT_EQ(ride->getMinSmo2(), -1);
    EXPECT_EQ(ride->getMinClimb(), -1);
    // ... while the laps give their true minima.
    EXPECT_EQ(first.getMinCore(), 3705);
    EXPECT_EQ(second.getMinCore(), 3760);
    EXPECT_EQ(second.getMinSmo2(), 6300);

    ride->coreCount = 0;
    EXPECT_EQ(ride->getMaxCore(), -1);
    EXPECT_EQ(ride->getMinCore(), -1);
}

TEST(RideExtremesTest, MinimaFromReadingsOnly) {
    auto ride = newRide();
    addEntry(*ride->currentLap, {.ms = 1000, .core = 3712, .climb = -3});
    addEntry(*ride->currentLap, {.ms = 2000, .core = 3698, .climb = 4});
    addEntry(*ride->currentLap, {.ms = 2500, .core = 3000, .climb = -9, .pause = true});
    ride->coreCount = ride->climbCount = 2;
    EXPECT_EQ(ride->getMinCore(), 3698);
    EXPECT_EQ(ride->getMinClimb(), -3);
}

TEST(RideExtremesTest, ZeroResetMinimumOfPower) {
    struct Case {
        std::vector<std::int32_t> watts;
        std::int32_t expected;
    };
    const std::vector<Case> cases = {
        {{150, 0, 120}, 120},  // the 0 lets the next value replace the minimum
        {{150, 120, 0}, 0},
        {{0, 0, 90}, 90},
        {{200, 180}, 180},
    };
    for (const Case& c : cases) {
        auto ride = newRide();
        std::int32_t ms = 1000;
        for (std::int32_t w : c.watts) addEntry(*ride->currentLap, {.ms = ms += 1000, .watt = w});
        ride->wattCount = static_cast<std::int64_t>(c.watts.size());
        EXPECT_EQ(ride->getMinWatt(false), c.expected) << ::testing::PrintToString(c.watts);
    }
}

TEST(RideExtremesTest, TargetArgumentAndTargetFallback) {
    auto ride = newRide();
    TLap& first = *ride->currentLap;
    first.targetWatt = 220;
    first.targetBPM = 150;
    first.targetRPM = 90;
    addEntry(first, {.ms = 1000, .watt = 230, .bpm = 140, .rpm = 88});
    addEntry(first, {.ms = 1500, .watt = 600, .bpm = 190, .rpm = 130, .pause = true});
    TLap& second = *addLap(*ride, 60000);
    second.targetWatt = 310;
    second.targetBPM = 165;
    second.targetRPM = 95;
    addEntry(second, {.ms = 61000, .watt = 300, .bpm = 158, .rpm = 92});
    addEntry(second, {.ms = 62000, .watt = 180, .bpm = 150, .rpm = 80});
    ride->wattCount = ride->bpmCount = ride->rpmCount = 3;

    EXPECT_EQ(ride->getMaxWatt(false), 300);
    EXPECT_EQ(ride->getMinWatt(false), 180);
    EXPECT_EQ(ride->getMaxBPM(false), 158);
    EXPECT_EQ(ride->getMaxRPM(false), 92);
    // No target entries: the laps' targets.
    EXPECT_EQ(ride->getMaxWatt(true), 310);
    EXPECT_EQ(ride->getMinWatt(true), 220);
    EXPECT_EQ(ride->getMaxBPM(true), 165);
    EXPECT_EQ(ride->getMaxRPM(true), 95);

    // Target entries answer for themselves.
    addEntry(second, {.ms = 60000, .watt = 280, .bpm = 160, .rpm = 93, .target = true});
    EXPECT_EQ(ride->getMaxWatt(true), 280);
    EXPECT_EQ(ride->getMaxWatt(false), 300);

    // Without samples the targets answer whatever the argument.
    ride->wattCount = ride->bpmCount = ride->rpmCount = 0;
    EXPECT_EQ(ride->getMaxWatt(false), 310);
    EXPECT_EQ(ride->getMinWatt(false), 220);
    EXPECT_EQ(ride->getMaxBPM(false), 165);
    EXPECT_EQ(ride->getMaxRPM(false), 95);
}

TEST(RideExtremesTest, RideWithoutLapList) {
    TTraining ride("ride.pdzt");  // the reader never built the laps
    ride.wattCount = ride.coreCount = ride.climbCount = 1;
    EXPECT_EQ(ride.getMaxWatt(false), 0);
    EXPECT_EQ(ride.getMaxWatt(true), 0);
    EXPECT_EQ(ride.getMaxCore(), 0);
    EXPECT_EQ(ride.getMinCore(), -1);
    EXPECT_EQ(ride.getMinClimb(), -1);
    EXPECT_EQ(ride.getMaxSpeed(), 0.0);
    EXPECT_EQ(ride.getMaxWattMin(5000), -1);  // not started
}

// ---- Speed -------------------------------------------------------------------------------

TEST(RideSpeedTest, DistanceOverTheSpanItCovers) {
    auto ride = newRide();
    TLap& first = *ride->currentLap;
    // Merged entries: 30 m in the first 3 s, 36 m in the next 3 s (12 m/s), a target
    // entry carrying the leg's 5000-m target, and pause markers without an end.
    addEntry(first, {.ms = 0, .end = 3000, .distance = 30});
    addEntry(first, {.ms = 3500, .end = 6000, .distance = 36});
    addEntry(first, {.ms = 6000, .distance = 5000, .target = true});
    addEntry(first, {.ms = 6500, .pause = true});
    addEntry(first, {.ms = 7000, .end = 9000, .distance = 0, .pause = true});
    addEntry(first, {.ms = 9000});
    addEntry(first, {.ms = 9500, .end = 12000, .distance = 27});  // 9 m/s after the pause
    EXPECT_DOUBLE_EQ(first.getMaxSpeed(), 12.0);

    // The next lap measures its first entry from the lap's start.
    TLap& second = *addLap(*ride, 12000);
    addEntry(second, {.ms = 12500, .end = 14000, .distance = 20});  // 10 m/s over 2 s
    // A raw sample not merged yet: its time is its end.
    addEntry(second, {.ms = 14500, .distance = 7});  // 14 m/s over 0.5 s
    EXPECT_DOUBLE_EQ(second.getMaxSpeed(), 14.0);
    EXPECT_DOUBLE_EQ(ride->getMaxSpeed(), 14.0);

    // Entries without a distance window do not move the reference.
    auto other = newRide();
    addEntry(*other->currentLap, {.ms = 0, .end = 3000, .distance = 30});
    addEntry(*other->currentLap, {.ms = 3000, .end = 6000, .distance = 0});
    addEntry(*other->currentLap, {.ms = 6000, .end = 9000, .distance = 60});  // 60 m over 6 s
    EXPECT_DOUBLE_EQ(other->getMaxSpeed(), 10.0);
}

// ---- Best average power over a window ---------------------------------------------------------

// A started ride with power entries at the given ride times and no best-power store.
std::unique_ptr<TTraining> rideWithEntries(
    const std::vector<std::pair<std::int32_t, std::int32_t>>& msWatts) {
    auto ride = newRide();
    ride->started = ridetest::kRideStart;
    ride->isStarted = true;
    ride->powerAllValueList->clear();
    for (const auto& [ms, w] : msWatts) addEntry(*ride->currentLap, {.ms = ms, .end = ms, .watt = w});
    ride->wattCount = static_cast<std::int64_t>(msWatts.size());
    return ride;
}

// `count` entries of `watt`, `stepMs` apart from ride time 1 s.
std::vector<std::pair<std::int32_t, std::int32_t>> evenly(int count, std::int32_t stepMs, std::int32_t watt) {
    std::vector<std::pair<std::int32_t, std::int32_t>> out;
    for (int i = 0; i < count; ++i) out.emplace_back(1000 + stepMs * i, watt);
    return out;
}

TEST(MaxWattMinTest, StoredValuesStoreAndScan) {
    auto ride = newRide();
    EXPECT_EQ(ride->getMaxWattMin(5000), -1);  // not started

    ride->started = ridetest::kRideStart;
    for (int s = 0; s <= 5; ++s) ride->powerAllValueList->addAllValues(100 * (s + 1), ridetest::at(s * 1000));
    EXPECT_EQ(ride->getMaxWattMin(5000), 350);  // the store's search

    // A stored ride answers from its stored best powers of 5 s, 1, 5 and 20 min.
    ride->isStored = true;
    struct Stored {
        std::int32_t TTraining::*field;
        std::int32_t millis;
    };
    for (const Stored& s :
         {Stored{&TTraining::max5SecondsWatt, 5000}, Stored{&TTraining::max1MinWatt, 60000},
          Stored{&TTraining::max5MinWatt, 300000}, Stored{&TTraining::max20MinWatt, 1200000}}) {
        (*ride).*s.field = 412;
        EXPECT_EQ(ride->getMaxWattMin(s.millis), 412) << s.millis;
        (*ride).*s.field = 0;  // 0 is no stored value: on to the store
        EXPECT_EQ(ride->getMaxWattMin(s.millis), s.millis == 5000 ? 350 : 0) << s.millis;
    }
    ride->max10SecondsWatt = 500;  // not one of the four
    EXPECT_EQ(ride->getMaxWattMin(10000), 0);
}

// A ride read from its file: the entries that hold power over a window's
// length give that window, whatever their number.
TEST(MaxWattMinTest, WindowScanCoversTheWindowsLength) {
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        std::int32_t millis;
        std::int32_t expected;
    };
    std::vector<Entry> merged;  // 3-s entries of 200 W over 30 s, as the merge makes them
    for (int i = 0; i < 10; ++i) merged.push_back({.ms = 3000 * i + 1, .end = 3000 * (i + 1), .watt = 200});
    std::vector<Entry> tenOver12s;
    for (int i = 0; i < 10; ++i)
        tenOver12s.push_back({.ms = 1000 + 1100 * i, .end = 1000 + 1100 * i, .watt = 250});
    tenOver12s.push_back({.ms = 12000, .end = 12000, .watt = 250});
    const std::vector<Case> cases = {
        // The window ends with the first entry that reaches its length, that one included.
        {"point entries",
         {{.ms = 1000, .end = 1000, .watt = 200},
          {.ms = 5000, .end = 5000, .watt = 300},
          {.ms = 7000, .end = 7000, .watt = 100}},
         5000,
         200},
        {"merged entries, 10 s", merged, 10000, 200},
        {"merged entries, 30 s", merged, 29999, 200},
        {"merged entries, longer than the ride", merged, 30000, 0},
        {"ten entries over 11 s", tenOver12s, 10000, 250},
        {"one entry over ten minutes", {{.ms = 1000, .end = 601000, .watt = 200}}, 300000, 200},
        {"opened at ride time 0",
         {{.ms = 0, .end = 0, .watt = 200},
          {.ms = 4000, .end = 4000, .watt = 300},
          {.ms = 7000, .end = 7000, .watt = 100}},
         5000,
         200},
        // 0 W opens no window; inside one it counts.
        {"zero watts",
         {{.ms = 1000, .end = 1000, .watt = 0},
          {.ms = 3000, .end = 3000, .watt = 400},
          {.ms = 8000, .end = 8000, .watt = 0},
          {.ms = 9000, .end = 9000, .watt = 400}},
         5000,
         200},
        // Target entries count for nothing; the window spans them.
        {"target",
         {{.ms = 1000, .end = 3000, .watt = 300},
          {.ms = 3000, .watt = 900, .target = true},
          {.ms = 4000, .end = 6000, .watt = 100}},
         5000,
         200},
        // No window spans a pause: neither stretch holds five seconds.
        {"pause",
         {{.ms = 1000, .end = 3000, .watt = 300},
          {.ms = 3001, .pause = true},
          {.ms = 60000, .end = 60000, .watt = 0, .pause = true},
          {.ms = 60000, .end = 62000, .watt = 100}},
         5000,
         0},
        // A stretch after the pause that holds the window's length gives it.
        {"window after a pause",
         {{.ms = 1000, .end = 3000, .watt = 900},
          {.ms = 3001, .pause = true},
          {.ms = 60000, .end = 60000, .watt = 0, .pause = true},
          {.ms = 60001, .end = 63000, .watt = 100},
          {.ms = 63001, .end = 66000, .watt = 300}},
         5000,
         200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log;
        auto ride = newRide();
        ride->started = ridetest::kRideStart;
        ride->powerAllValueList->clear();
        for (const Entry& e : c.entries) addEntry(*ride->currentLap, e);
        EXPECT_EQ(ride->getMaxWattMin(c.millis), c.expected);
        EXPECT_TRUE(log.contains("Result " + std::to_string(c.expected)));
    }
}

TEST(MaxWattMinTest, RideWithoutLaps) {
    TTraining ride("ride.pdzt");
    ride.started = ridetest::kRideStart;
    EXPECT_EQ(ride.getMaxWattMin(5000), -1);
}

// The scan as the definition reads: every opening walked to its end or to a pause.
std::int32_t plainWindowScan(const TTraining& ride, std::int32_t millis) {
    std::vector<const TTrainingValue*> e;
    for (const TLap* lap : *ride.lapList)
        for (const TTrainingValue* v : *lap->trainingValueList)
            if (!v->isTarget) e.push_back(v);
    std::int32_t result = 0;
    for (std::size_t j = 0; j < e.size(); ++j) {
        if (e[j]->isPause || e[j]->watt <= 0) continue;
        std::int64_t sum = 0;
        std::int64_t count = 0;
        for (std::size_t k = j; k < e.size(); ++k) {
            if (e[k]->isPause) break;
            sum += e[k]->watt;
            ++count;
            const std::int64_t end = std::max(e[k]->milliseconds, e[k]->millisecondsEnd);
            if (end - e[j]->milliseconds < millis) continue;
            const auto mean = static_cast<std::int32_t>(
                core::roundHalfEven(static_cast<double>(sum) / static_cast<double>(count)));
            result = std::max(result, mean);
            break;
        }
    }
    return result;
}

TEST(MaxWattMinTest, ScanAgreesWithThePlainWalk) {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        auto ride = newRide();
        ride->started = ridetest::kRideStart;
        ride->powerAllValueList->clear();
        const int n = 5 + static_cast<int>(rng() % 120);
        const bool shuffled = round % 5 == 4;  // times out of order
        std::int32_t ms = static_cast<std::int32_t>(rng() % 3) * 500;
        for (int i = 0; i < n; ++i) {
            if (i > 0 && rng() % 25 == 0) addLap(*ride, ms);
            Entry e{.ms = shuffled ? static_cast<std::int32_t>(rng() % 60000) : ms};
            // Merged entries end after they start, points end where they start.
            if (round % 3 != 0) e.end = e.ms + static_cast<std::int32_t>(rng() % 3000);
            const unsigned kind = rng() % 20;
            e.pause = kind == 0;
            e.target = kind == 1;
            // Zeros, and in half of the rides missing values, make the window restart.
            const unsigned w = rng() % 10;
            const bool missing = w == 1 && round % 2 == 0;
            e.watt = w == 0 ? 0 : missing ? -1 : static_cast<std::int32_t>(100 + rng() % 300);
            addEntry(*ride->currentLap, e);
            ms += 200 + static_cast<std::int32_t>(rng() % 1500);
        }
        for (std::int32_t millis : {1000, 3000, 5000, 10000, 20000}) {
            ASSERT_EQ(ride->getMaxWattMin(millis), plainWindowScan(*ride, millis))
                << "round " << round << " millis " << millis;
        }
    }
}

// A running ride grown call by call: the windows kept between calls equal a
// fresh walk after appends, new laps, pauses, the merge's changes at the end,
// and changes inside the entries already taken.
TEST(MaxWattMinTest, KeptWindowsFollowARunningRide) {
    enum Op { Append, NewLap, Pause, MergeMoves, MergeChangesTail, DeleteTaken, EditTaken, TargetInFront, NewLapList };
    const std::vector<std::int32_t> lengths = {1000, 3000, 5000, 10000, 20000};
    std::mt19937 rng(11);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto ride = newRide();
        ride->started = ridetest::kRideStart;
        ride->powerAllValueList->clear();
        std::int32_t ms = 0;
        auto entry = [&](bool pause) {
            Entry e{.ms = ms, .end = ms + static_cast<std::int32_t>(rng() % 1500), .pause = pause};
            e.watt = rng() % 9 == 0 ? 0 : static_cast<std::int32_t>(100 + rng() % 300);
            ms += 300 + static_cast<std::int32_t>(rng() % 1200);
            return e;
        };
        auto anyTaken = [&]() -> std::pair<TLap*, int> {
            TLap* lap = ride->lapList->items(static_cast<int>(rng() % ride->lapList->count()));
            const int n = lap->trainingValueList->count();
            return {lap, n == 0 ? -1 : static_cast<int>(rng() % n)};
        };
        for (int step = 0; step < 160; ++step) {
            const unsigned pick = rng() % 100;
            const Op op = pick < 60   ? Append
                          : pick < 66 ? NewLap
                          : pick < 70 ? Pause
                          : pick < 80 ? MergeMoves
                          : pick < 88 ? MergeChangesTail
                          : pick < 92 ? DeleteTaken
                          : pick < 96 ? EditTaken
                          : pick < 99 ? TargetInFront
                                      : NewLapList;
            TTrainingValueList& list = *ride->currentLap->trainingValueList;
            switch (op) {
                case Append:
                    for (unsigned i = rng() % 4; i-- > 0;) addEntry(*ride->currentLap, entry(false));
                    break;
                case NewLap:
                    list.nextToCombineIndex = list.count();
                    addLap(*ride, ms);
                    break;
                case Pause:
                    addEntry(*ride->currentLap, entry(true));
                    addEntry(*ride->currentLap, entry(true));
                    break;
                case MergeMoves:
                    list.nextToCombineIndex = list.count() == 0 ? 0 : static_cast<int>(rng() % (list.count() + 1));
                    break;
                case MergeChangesTail:
                    // The merge works on the entries from its index on: values change, entries go.
                    if (list.nextToCombineIndex < list.count()) {
                        TTrainingValue* head = list.items(list.nextToCombineIndex);
                        head->watt = static_cast<std::int32_t>(100 + rng() % 300);
                        head->millisecondsEnd += 700;
                        if (list.count() > list.nextToCombineIndex + 1) list.deleteAt(list.count() - 1);
                    }
                    break;
                case DeleteTaken: {
                    auto [lap, i] = anyTaken();
                    if (i >= 0) {
                        lap->trainingValueList->deleteAt(i);
                        auto& next = lap->trainingValueList->nextToCombineIndex;
                        if (next > i) --next;
                    }
                    break;
                }
                case EditTaken: {
                    auto [lap, i] = anyTaken();
                    if (i >= 0) {
                        lap->trainingValueList->items(i)->watt += 250;
                        TBestPowerWindows::entriesEdited(*ride);
                    }
                    break;
                }
                case TargetInFront:
                    ride->addTargets(list, ms, 140, 200, -1, 90, 0, 60000, -1);
                    break;
                case NewLapList:
                    ride->lapList = std::make_unique<TLapList>();
                    addLap(*ride, ms);
                    addEntry(*ride->currentLap, entry(false));
                    break;
            }
            for (std::int32_t millis : lengths)
                ASSERT_EQ(ride->getMaxWattMin(millis), plainWindowScan(*ride, millis))
                    << "step " << step << " op " << op << " millis " << millis;
        }
    }
}

}  // namespace
