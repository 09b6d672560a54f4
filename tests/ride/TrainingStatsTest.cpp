#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/Clock.h"
#include "core/Numbers.h"
#include "ride/Training.h"
#include "ride/WorkoutInfo.h"
#include "tests/ride/RideEntries.h"
#include "tests/support/TestSupport.h"

namespace {

using ridetest::addEntry;
using ridetest::addLap;
using ridetest::Entry;
using ridetest::newRide;

// ---- Best mean powers ----------------------------------------------------------------------

struct BestCase {
    const char* name;
    std::int32_t (TTraining::*getter)();
    std::int32_t TTraining::*field;
    std::int32_t millis;
};

const std::vector<BestCase>& bestCases() {
    static const std::vector<BestCase> cases = {
        {"5 s", &TTraining::get5SecondMax, &TTraining::max5SecondsWatt, 5000},
        {"10 s", &TTraining::get10SecondMax, &TTraining::max10SecondsWatt, 10000},
        {"20 s", &TTraining::get20SecondMax, &TTraining::max20SecondsWatt, 20000},
        {"30 s", &TTraining::get30SecondMax, &TTraining::max30SecondsWatt, 30000},
        {"1 min", &TTraining::get1MinMax, &TTraining::max1MinWatt, 60000},
        {"2 min", &TTraining::get2MinMax, &TTraining::max2MinWatt, 120000},
        {"3 min", &TTraining::get3MinMax, &TTraining::max3MinWatt, 180000},
        {"4 min", &TTraining::get4MinMax, &TTraining::max4MinWatt, 240000},
        {"5 min", &TTraining::get5MinMax, &TTraining::max5MinWatt, 300000},
        {"8 min", &TTraining::get8MinMax, &TTraining::max8MinWatt, 480000},
        {"10 min", &TTraining::get10MinMax, &TTraining::max10MinWatt, 600000},
        {"20 min", &TTraining::get20MinMax, &TTraining::max20MinWatt, 1200000},
        {"60 min", &TTraining::get60MinMax, &TTraining::max60MinWatt, 3600000},
        {"90 min", &TTraining::get90MinMax, &TTraining::max90MinWatt, 5400000},
    };
    return cases;
}

// Power falling by 1 W every 20 s from 400 W, one sample a second for 100 min:
// the best window of any length is the first one.
std::int32_t fallingWatt(std::int32_t second) { return 400 - second / 20; }

std::unique_ptr<TTraining> startedRideWithFallingPower() {
    auto ride = newRide();
    ride->started = ridetest::kRideStart;
    ride->isStarted = true;
    for (std::int32_t s = 0; s <= 6000; ++s)
        ride->powerAllValueList->addAllValues(fallingWatt(s), ridetest::at(s * 1000));
    return ride;
}

// Mean (fraction dropped) of the samples of the first window of `millis`.
std::int32_t firstWindowMean(std::int32_t millis) {
    std::int64_t sum = 0;
    const std::int32_t last = millis / 1000;
    for (std::int32_t s = 0; s <= last; ++s) sum += fallingWatt(s);
    return static_cast<std::int32_t>(sum / (last + 1));
}

TEST(BestPowerTest, GettersSearchTheirWindowAndStoreOnceStopped) {
    auto ride = startedRideWithFallingPower();
    for (const BestCase& c : bestCases()) {
        SCOPED_TRACE(c.name);
        // While the ride runs the field stays -1.
        EXPECT_EQ((*ride.*c.getter)(), firstWindowMean(c.millis));
        EXPECT_EQ(*ride.*c.field, -1);
    }
    ride->isStopped = true;
    for (const BestCase& c : bestCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((*ride.*c.getter)(), firstWindowMean(c.millis));
        EXPECT_EQ(*ride.*c.field, firstWindowMean(c.millis));
        // From now on the field answers.
        *ride.*c.field = 123;
        EXPECT_EQ((*ride.*c.getter)(), 123);
    }
}

TEST(BestPowerTest, StoredRideKeepsItsFieldsAndNotStartedRideGivesMinusOne) {
    auto ride = newRide();
    ride->isStored = true;
    EXPECT_EQ(ride->get1MinMax(), -1);  // never started
    EXPECT_EQ(ride->max1MinWatt, -1);
    ride->max20MinWatt = 0;  // 0 is a computed value
    EXPECT_EQ(ride->get20MinMax(), 0);
}

TEST(BestPowerTest, SetMaxValuesByWorkoutCode) {
    struct Case {
        std::string code;
        std::vector<std::string> stored;
    };
    const std::vector<Case> cases = {
        {"pdt67", {"5 s", "10 s", "20 s", "30 s", "1 min", "2 min"}},
        {"pdtl5", {"3 min", "5 min", "8 min"}},
        {"diysd", {"20 s", "4 min", "20 min"}},
        {"ftpvo", {"20 s", "1 min"}},
        {"ftpfs", {"5 s", "1 min", "5 min", "10 min"}},
        {"inscy", {"5 s", "1 min", "5 min", "10 min"}},
        {"PDT67", {"5 s", "1 min", "5 min", "20 min"}},  // letter case counts
        {"", {"5 s", "1 min", "5 min", "20 min"}},
        {"xyz12", {"5 s", "1 min", "5 min", "20 min"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code '" + c.code + "'");
        auto ride = startedRideWithFallingPower();
        ride->exerciseOriginalCode = c.code;
        ride->setMaxValues(true);
        for (const BestCase& b : bestCases()) {
            const bool listed = std::find(c.stored.begin(), c.stored.end(), b.name) != c.stored.end();
            EXPECT_EQ(*ride.*b.field, listed ? firstWindowMean(b.millis) : -1) << b.name;
        }
        // The ride file keeps all of them.
        ride->setAllMaxValues();
        for (const BestCase& b : bestCases()) EXPECT_EQ(*ride.*b.field, firstWindowMean(b.millis)) << b.name;
    }
}

TEST(BestPowerTest, SetMaxValuesKeepsComputedFieldsAndNeedsSamplesWhenChecking) {
    auto ride = startedRideWithFallingPower();
    ride->max1MinWatt = 77;
    ride->setMaxValues(true);
    EXPECT_EQ(ride->max1MinWatt, 77);
    EXPECT_EQ(ride->max5SecondsWatt, firstWindowMean(5000));

    // An empty best-power store: nothing changes when checked ...
    auto empty = newRide();
    empty->started = ridetest::kRideStart;
    empty->exerciseOriginalCode = "ftpvo";
    empty->setAllMaxValues();
    EXPECT_EQ(empty->max20SecondsWatt, -1);
    empty->powerAllValueList->addAllValues(TPowerValueList::kStretchMark, ridetest::at(0));
    empty->setAllMaxValues();  // marks are no samples
    EXPECT_EQ(empty->max90MinWatt, -1);
    empty->powerAllValueList->clear();
    empty->setMaxValues(true);
    EXPECT_EQ(empty->max20SecondsWatt, -1);
    EXPECT_EQ(empty->max1MinWatt, -1);
    // ... and without the check the fields take what the entries give (no window here).
    empty->setMaxValues(false);
    EXPECT_EQ(empty->max20SecondsWatt, 0);
    EXPECT_EQ(empty->max1MinWatt, 0);
    EXPECT_EQ(empty->max5SecondsWatt, -1);
}

// ---- Normalized power -------------------------------------------------------------------------

// Merged power entries of `watt` every 3 s, ending at start + 3 s, + 6 s, ...
void addConstantEntries(TLap& lap, std::int32_t start, std::int32_t count, std::int32_t watt) {
    for (std::int32_t i = 0; i < count; ++i)
        addEntry(lap, {.ms = start + 3000 * i + 1, .end = start + 3000 * (i + 1), .watt = watt});
}

double fourthRootMean(const std::vector<std::pair<double, double>>& meanWeight) {
    double total = 0;
    double weight = 0;
    for (const auto& [mean, w] : meanWeight) {
        total += std::pow(mean, 4) * w;
        weight += w;
    }
    return static_cast<double>(core::roundHalfEven(std::pow(total / weight, 0.25)));
}

TEST(NormalizedPowerTest, EntryMethod) {
    auto constant = newRide();
    constant->isStarted = true;
    addConstantEntries(*constant->currentLap, 0, 200, 200);
    EXPECT_EQ(constant->calcNP(), 200);

    // Entries ending at 10, 20, 30 and 40 s: 30 s is not more than 30 s, so one block
    // closes at 40 s (weight 40/30, mean 150); the rest closes at the end.
    auto ride = newRide();
    ride->isStarted = true;
    TLap& lap = *ride->currentLap;
    for (auto [end, watt] : {std::pair{10000, 100}, {20000, 100}, {30000, 100}, {40000, 300}})
        addEntry(lap, {.ms = end - 10000, .end = end, .watt = watt});
    EXPECT_EQ(ride->calcNP(), 150);
    addEntry(lap, {.ms = 40000, .end = 50000, .watt = 300});
    addEntry(lap, {.ms = 50000, .end = 60000, .watt = 300});
    EXPECT_EQ(ride->calcNP(), fourthRootMean({{150, 40.0 / 30}, {300, 20.0 / 30}}));

    // Pause and target entries and 0 W do not count; a pause inside a block widens it.
    addEntry(lap, {.ms = 60000, .end = 90000, .watt = 900, .pause = true});
    addEntry(lap, {.ms = 60000, .watt = 900, .target = true});
    addEntry(lap, {.ms = 90000, .end = 95000, .watt = 0});
    addEntry(lap, {.ms = 95000, .end = 100000, .watt = 200});
    EXPECT_EQ(ride->calcNP(), fourthRootMean({{150, 40.0 / 30}, {(300 + 300 + 200) / 3.0, 60.0 / 30}}));
}

TEST(NormalizedPowerTest, NoPowerGivesZero) {
    auto ride = newRide();
    EXPECT_EQ(ride->calcNP(), 0);  // never started, one empty planned lap
    ride->isStarted = true;
    EXPECT_EQ(ride->calcNP(), 0);  // started without entries
    addEntry(*ride->currentLap, {.ms = 0, .end = 3000, .watt = 250, .pause = true});
    addEntry(*ride->currentLap, {.ms = 3000, .end = 6000, .watt = 0});
    addEntry(*ride->currentLap, {.ms = 6000, .end = 9000, .bpm = 120});
    EXPECT_EQ(ride->calcNP(), 0);

    TTraining file("ride.pdzt");  // no lap list
    EXPECT_EQ(file.calcNP(), 0);
}

// A recorded ride whose laps hold a single entry each (a ride of a few seconds,
// a merge interval as long as the ride, a ride read from its file) takes its
// entries, never the planned method, and stays below its highest power.
TEST(NormalizedPowerTest, RecordedLapsOfOneEntry) {
    struct Case {
        const char* name;
        std::vector<Entry> laps;  // one entry per lap
        bool stopped;             // stopped, else read from its file
        double expected;
    };
    const Case cases[] = {
        {"a few seconds", {{.ms = 1000, .end = 5500, .watt = 200}}, true, 200},
        {"one merge over the ride", {{.ms = 1000, .end = 600500, .watt = 200}}, true, 200},
        {"two laps read from a file",
         {{.ms = 0, .end = 600000, .watt = 200}, {.ms = 600000, .end = 1200000, .watt = 300}},
         false,
         fourthRootMean({{200, 20}, {300, 20}})},
        {"pause only", {{.ms = 0, .end = 3000, .watt = 250, .pause = true}}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ride = newRide();
        ride->lapList->clear();
        ride->started = ridetest::kRideStart;
        ride->isStopped = c.stopped;
        ride->isStored = !c.stopped;
        std::int32_t highest = 0;
        for (const Entry& e : c.laps) {
            addEntry(*addLap(*ride, e.ms), e);
            if (!e.pause) highest = std::max(highest, e.watt);
        }
        ASSERT_FALSE(ride->isStarted);
        EXPECT_EQ(ride->calcNP(), c.expected);
        EXPECT_LE(ride->calcNP(), highest);
    }
}

// A planned ride: one lap per leg.
std::unique_ptr<TTraining> plannedRide(const std::vector<std::array<std::int64_t, 3>>& legs) {
    auto ride = newRide();
    ride->lapList->clear();
    for (const auto& [watt, wattEnd, duration] : legs) {
        TLap* lap = addLap(*ride, 0);
        lap->watt = watt;
        lap->wattEnd = wattEnd;
        lap->durationNetto = duration;
    }
    return ride;
}

TEST(NormalizedPowerTest, PlannedMethod) {
    EXPECT_EQ(plannedRide({{200, -1, 1800000}})->calcNP(), 200);
    EXPECT_EQ(plannedRide({{100, -1, 600000}, {300, -1, 600000}})->calcNP(),
              fourthRootMean({{100, 20}, {300, 20}}));

    // A 30-s ramp from 100 to 200 W: eleven samples 100, 110, ... 200; the first ten
    // close a block of weight 1, the last one stays as a block of weight 0.1.
    EXPECT_EQ(plannedRide({{100, 200, 30000}})->calcNP(), fourthRootMean({{145, 1}, {200, 0.1}}));
    // A remainder of 1.5 s adds the end power at half a sample.
    EXPECT_EQ(plannedRide({{100, 200, 31500}})->calcNP(),
              fourthRootMean({{145, 1}, {(200 + 200 * 0.5) / 1.5, 0.15}}));
    // A ramp under one 3-s step counts as a constant leg at its mean power.
    EXPECT_EQ(plannedRide({{100, 300, 2000}})->calcNP(), 200);
    EXPECT_EQ(plannedRide({{100, 300, 2000}, {200, -1, 28000}})->calcNP(), 200);
    EXPECT_EQ(plannedRide({{100, 300, 0}})->calcNP(), 0);
}

TEST(NormalizedPowerTest, LapStartsItsFirstBlockAtTheLapStart) {
    auto ride = newRide();
    ride->isStarted = true;
    addConstantEntries(*ride->currentLap, 0, 20, 300);
    addConstantEntries(*addLap(*ride, 60000), 60000, 20, 250);
    TLap& third = *addLap(*ride, 120000);
    for (auto [end, watt] : {std::pair{130000, 100}, {140000, 100}, {150000, 100}, {160000, 300}})
        addEntry(third, {.ms = end - 10000, .end = end, .watt = watt});
    // Measured from ride time 0 the first entry would close a block on its own.
    EXPECT_EQ(third.calcNP(), 150);
    EXPECT_EQ(ride->lapList->items(0)->calcNP(), 300);

    auto emptyLap = newRide();
    EXPECT_EQ(emptyLap->currentLap->calcNP(), 0);
}

// ---- Training stress and energy ------------------------------------------------------------------

TEST(TrainingStressTest, Table) {
    struct Case {
        std::int64_t durationMs;
        double np;
        std::int32_t ftp;
        std::int32_t expected;
    };
    const std::vector<Case> cases = {
        {3600000, 200, 250, 64},                         // 3600 x 200 x 0.8 / 900000 x 100
        {3600000, 250, 250, 100},                        // one hour at FTP
        {1800000, 300, 250, 72},  {3600000, 200, 0, 0},  // no FTP
        {3600000, 0, 250, 0},     {3600000, -5, 250, 0},
    };
    for (const Case& c : cases) {
        auto ride = newRide();
        ride->durationNetto = c.durationMs;
        ride->ftp = c.ftp;
        EXPECT_EQ(ride->calcTSS(c.np), c.expected) << c.durationMs << " " << c.np << " " << c.ftp;
    }
    TTraining file("ride.pdzt");
    file.ftp = 250;
    file.durationNetto = 3600000;
    EXPECT_EQ(file.calcTSS(200), 0);  // no laps
}

TEST(EnergyTest, RideTable) {
    struct Case {
        const char* name;
        bool run;
        std::int64_t watt;
        std::int64_t wattCount;
        std::int32_t weight;
        std::int64_t durationMs;
        std::int32_t expected;
    };
    const std::vector<Case> cases = {
        {"bike 200 W for an hour", false, 720000, 3600, 700, 3600000, 688},
        {"bike, planned mean in the sum", false, 200, 0, 700, 3600000, 688},
        {"bike without power", false, 0, 0, 700, 3600000, 0},
        {"run pace 250 s: factor 1.2", true, 900000, 3600, 700, 3600000, 991},
        {"run pace 500 s: factor 0.76", true, 1800000, 3600, 700, 3600000, 628},
        {"run pace 200 s: factor 1.23", true, 720000, 3600, 700, 3600000, 1016},
        {"run pace 0: factor 1.23", true, 0, 3600, 700, 3600000, 1016},
        {"run without weight: 75 kg", true, 900000, 3600, 0, 3600000, 1062},
        {"run half an hour", true, 900000, 3600, 700, 1800000, 496},
    };
    for (const Case& c : cases) {
        auto ride = newRide();
        ride->isRun = c.run;
        ride->watt = c.watt;
        ride->wattCount = c.wattCount;
        ride->weight = c.weight;
        ride->durationNetto = c.durationMs;
        EXPECT_EQ(ride->getKCAL(), c.expected) << c.name;
    }
}

TEST(EnergyTest, StoppedRideLogsItsBasisAndLapUsesTheBikeFormula) {
    testsupport::LogCapture log;
    auto ride = newRide();
    ride->watt = 720000;
    ride->wattCount = 3600;
    ride->durationNetto = 3600000;
    ride->getKCAL();
    EXPECT_FALSE(log.contains("KCAL-calc"));
    ride->isStopped = true;
    EXPECT_EQ(ride->getKCAL(), 688);
    EXPECT_TRUE(log.contains("KCAL-calc based on 200 3600 720000 3600000 688 false"));

    TLap& lap = *ride->currentLap;
    lap.watt = 360000;
    lap.wattCount = 1800;
    lap.durationNetto = 1800000;
    EXPECT_EQ(lap.getKCAL(), 344);
    lap.wattCount = 0;
    lap.watt = 200;  // a planned lap keeps its mean
    EXPECT_EQ(lap.getKCAL(), 344);
}

// ---- Distance-target lap cut ---------------------------------------------------------------------

TEST(DistanceCutTest, CutsBackToTheTargetDistance) {
    struct Case {
        const char* name;
        double distance;
        std::int32_t target;
        std::int32_t expected;
    };
    // Entries of a lap of 1000 s; the last ones covered 30 m in 6 s and 20 m in 4 s.
    const std::vector<Case> cases = {
        {"half of the last entry", 5010, 5000, 998000}, {"exactly the last entry", 5020, 5000, 996000},
        {"into the entry before", 5035, 5000, 993000},  {"exactly two entries", 5050, 5000, 990000},
        {"target not overshot", 5000, 5000, 1000000},   {"no target", 5010, -1, 1000000},
    };
    for (const Case& c : cases) {
        auto ride = newRide();
        TLap& lap = *ride->currentLap;
        lap.durationNetto = 1000000;
        lap.distance = c.distance;
        lap.distanceTarget = c.target;
        addEntry(lap, {.ms = 0, .distance = 5000, .target = true});
        addEntry(lap, {.ms = 0, .end = 990000, .distance = 4950});
        addEntry(lap, {.ms = 990001, .end = 996000, .distance = 30});
        addEntry(lap, {.ms = 996001, .end = 1000000, .distance = 20});
        EXPECT_EQ(lap.recalcDurationForDistanceTarget(), c.expected) << c.name;
    }
}

TEST(DistanceCutTest, MarkersWithoutEndAreNotStretches) {
    auto ride = newRide();
    TLap& lap = *ride->currentLap;
    lap.durationNetto = 1000000;
    lap.distance = 5005;
    lap.distanceTarget = 5000;
    addEntry(lap, {.ms = 0, .end = 990000, .distance = 4995});
    addEntry(lap, {.ms = 990001, .pause = true});  // pause start marker
    addEntry(lap, {.ms = 990001, .end = 995000, .distance = 0, .pause = true});
    addEntry(lap, {.ms = 995000});  // pause end marker
    addEntry(lap, {.ms = 995001, .end = 1000000, .distance = 10});
    // Half of the last 5 s; the marker's missing end is no ride time of 0.
    EXPECT_EQ(lap.recalcDurationForDistanceTarget(), 997500);
}

// ---- A ride fed with samples ---------------------------------------------------------------------

// Intervals of 5 min at 150 W and 2 min at 320 W with a little noise.
std::int32_t intervalWatt(std::int32_t second) {
    const std::int32_t base = second % 420 < 300 ? 150 : 320;
    return base + (second * 37) % 31 - 15;
}

// Normalized power by its definition over the samples themselves: blocks closed
// once more than 30 s have passed since the block's start, each weighted by its span.
double thirtySecondBlockNP(const std::vector<std::pair<std::int64_t, std::int32_t>>& samples) {
    double total = 0;
    double weight = 0;
    std::int64_t begin = 0;
    std::int64_t end = 0;
    double sum = 0;
    int count = 0;
    auto close = [&] {
        const double w = (end - begin) / 30000.0;
        total += std::pow(sum / count, 4) * w;
        weight += w;
        sum = 0;
        count = 0;
        begin = end;
    };
    for (const auto& [ms, watt] : samples) {
        sum += watt;
        ++count;
        end = ms;
        if (end - begin > 30000) close();
    }
    if (end > begin) close();
    return std::pow(total / weight, 0.25);
}

TEST(RideStatisticsTest, FedRideAgreesWithThirtySecondBlocks) {
    core::FakeClock clock(45000.5);
    auto ride = newRide();
    ride->start(0, false);
    std::vector<std::pair<std::int64_t, std::int32_t>> samples;
    for (std::int32_t s = 1; s <= 3600; ++s) {
        clock.advanceMs(1000);
        ride->addWatt(clock.now(), intervalWatt(s), -1);
        samples.emplace_back(s * 1000LL, intervalWatt(s));
        if (s % 3 == 0) ride->combineValues(false, 5);
    }
    ride->stop(nullptr);
    ASSERT_EQ(ride->durationNetto, 3600000);

    const double plainNP = thirtySecondBlockNP(samples);
    const double plainTSS = 3600.0 * plainNP * (plainNP / 250) / (250 * 3600) * 100;

    const double np = ride->calcNP();
    EXPECT_NEAR(np, plainNP, 1.0);
    // The result page evaluates copies.
    EXPECT_EQ(ride->deepCopy()->calcNP(), np);
    EXPECT_NEAR(ride->calcTSS(np), plainTSS, 1.0);
    // The energy follows the plain mean power.
    double mean = 0;
    for (const auto& sample : samples) mean += sample.second;
    mean /= static_cast<double>(samples.size());
    EXPECT_NEAR(ride->getKCAL(), mean * 3600 / 1046.5, 1.0);
}

// ---- Readers while samples arrive ------------------------------------------------------------------

TEST(RideStatisticsThreadTest, ReadersWhileSamplesArrive) {
    auto ride = newRide();
    ride->started = ridetest::kRideStart;
    ride->isStarted = true;
    constexpr int kSamples = 6000;
    std::atomic<bool> done{false};
    std::vector<std::pair<std::int64_t, std::int32_t>> samples;
    std::thread writer([&] {
        for (int i = 1; i <= kSamples; ++i) {
            const TDateTime date = ridetest::at(i * 250LL);
            samples.emplace_back(i * 250LL, intervalWatt(i / 4));
            ride->addWatt(date, intervalWatt(i / 4), -1);
            ride->addBPM(date, 120 + i % 40);
            if (i % 12 == 0) ride->combineValues(true, 5);
            if (i % 1500 == 0) {
                // A new lap, as the run control makes it.
                auto guard = ride->lock();
                addLap(*ride, i * 250LL);
            }
        }
        done = true;
    });
    std::int32_t reads = 0;
    while (!done || reads == 0) {
        const double np = ride->calcNP();
        EXPECT_GE(np, 0);
        EXPECT_LE(np, 350);
        const std::int32_t maxWatt = ride->getMaxWatt(false);
        EXPECT_LE(maxWatt, 350);
        EXPECT_LE(ride->get5SecondMax(), 350);
        EXPECT_LE(ride->get1MinMax(), 350);
        ride->calcTSS(np);
        ride->getKCAL();
        ride->getMaxBPM(false);
        ride->getMinWatt(false);
        ride->getMaxSpeed();
        EXPECT_EQ(ride->getMinMaxWatt()->count(), 4);
        EXPECT_EQ(ride->getMinMaxBPM()->count(), 4);
        {
            auto guard = ride->lock();
            ride->currentLap->calcNP();
            ride->currentLap->getMaxWatt();
        }
        ++reads;
    }
    writer.join();
    EXPECT_GT(reads, 0);
    // After the last sample the readers see the whole ride (its blocks end on the
    // merged entries, a little off the samples' own 30-s blocks).
    EXPECT_NEAR(ride->calcNP(), thirtySecondBlockNP(samples), 2.0);
    std::int32_t highest = 0;
    for (const auto& sample : samples) highest = std::max(highest, sample.second);
    EXPECT_LE(ride->getMaxWatt(false), highest);
    EXPECT_GT(ride->getMaxWatt(false), 300);
}

}  // namespace
