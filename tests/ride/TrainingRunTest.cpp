/*
 * Drives the ride object from makeRide through start, tick, pause, resume, lap and stop against a
 * core::FakeClock, so every step happens at an exact millisecond. The checks cover net and gross
 * durations of the ride and its laps, when a lap opens, the entries and marks written to the
 * current lap's list and to the power store, the commands a RecordingTrainer receives, the speed
 * text in a TRiderGrid, the moving of pending distances, and speed samples arriving while merges
 * run. The clock is created before makeRide in each test that uses it, and core::Clock::now then
 * reports the fake time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/Clock.h"
#include "model/RiderGrid.h"
#include "ride/Training.h"
#include "ride/WorkoutInfo.h"
#include "tests/ride/RideLinksFake.h"
#include "tests/support/TestSupport.h"

namespace {

enum class Op { Start, Tick, Pause, Resume, Lap, LapForce, Stop };

struct Step {
    // Absolute milliseconds since the clock was created; steps must come in non-decreasing order
    // because the loop advances by differences.
    std::int64_t atMs;
    Op op;
};

struct DurationCase {
    const char* name;
    std::vector<Step> steps;
    std::int64_t rideNetto, rideBrutto;
    std::int64_t firstLapNetto, firstLapBrutto;
    int laps;
};

class TrainingRunDurationTest : public ::testing::TestWithParam<DurationCase> {};

TEST_P(TrainingRunDurationTest, DurationsFollowTheClock) {
    const DurationCase& c = GetParam();
    core::FakeClock clock(45000.5);
    auto ride = makeRide();
    std::int64_t now = 0;
    for (const Step& s : c.steps) {
        // Advancing by the difference keeps the clock at s.atMs, e.g. steps at 1000 and then 1500
        // advance by 500.
        clock.advanceMs(s.atMs - now);
        now = s.atMs;
        switch (s.op) {
            case Op::Start:
                ride->start(0, false);
                break;
            case Op::Tick:
                ride->tick();
                break;
            case Op::Pause:
                ride->pause(std::make_unique<TWorkoutInfo>());
                break;
            case Op::Resume:
                ride->resume(std::make_unique<TWorkoutInfo>(), false);
                break;
            case Op::Lap:
                ride->lap(false, std::make_unique<TWorkoutInfo>());
                break;
            case Op::LapForce:
                ride->lap(true, std::make_unique<TWorkoutInfo>());
                break;
            case Op::Stop:
                ride->stop(std::make_unique<TWorkoutInfo>());
                break;
        }
    }
    EXPECT_EQ(ride->durationNetto, c.rideNetto);
    EXPECT_EQ(ride->durationBrutto, c.rideBrutto);
    // At least one lap exists even before start, as LapBeforeStartDoesNothing expects.
    ASSERT_EQ(ride->lapList->count(), c.laps);
    EXPECT_EQ(ride->lapList->items(0)->durationNetto, c.firstLapNetto);
    EXPECT_EQ(ride->lapList->items(0)->durationBrutto, c.firstLapBrutto);
}

// In PauseCountsInGrossOnly, riding 0–1500 gives net 1500, and the pause until 2500 only adds to
// gross. In ShortLapAdjustsOldLap, an unforced lap at 800 opens nothing, and the first lap reads
// 799 while the ride reads 800. A forced lap at 300, or an unforced one at 1500, opens a second
// lap, and the first lap ends 1 ms short. In StopWhilePausedKeepsAnEarlierPause, net is 1000 +
// 1000 and gross ends at the second pause, 3000.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrainingRunDurationTest,
    ::testing::Values(
        DurationCase{"PauseCountsInGrossOnly",
                     {{0, Op::Start},
                      {0, Op::Tick},
                      {1000, Op::Tick},
                      {1500, Op::Pause},
                      {2000, Op::Tick},
                      {2500, Op::Resume}},
                     1500,
                     2500,
                     1500,
                     2500,
                     1},
        DurationCase{"ShortLapAdjustsOldLap", {{0, Op::Start}, {800, Op::Lap}}, 800, 800, 799, 799, 1},
        DurationCase{
            "ForcedLapRightAfterStart", {{0, Op::Start}, {300, Op::LapForce}}, 300, 300, 299, 299, 2},
        DurationCase{"LapAfterOneSecond",
                     {{0, Op::Start}, {1000, Op::Tick}, {1500, Op::Lap}},
                     1500,
                     1500,
                     1499,
                     1499,
                     2},
        DurationCase{"LapBeforeStartDoesNothing", {{500, Op::Lap}}, 0, 0, 0, 0, 1},
        // A ride stopped in a pause ended where the pause began.
        DurationCase{"StopWhilePausedEndsAtThePause",
                     {{0, Op::Start}, {1000, Op::Pause}, {3000, Op::Stop}},
                     1000,
                     1000,
                     1000,
                     1000,
                     1},
        DurationCase{"StopWhilePausedKeepsAnEarlierPause",
                     {{0, Op::Start}, {1000, Op::Pause}, {2000, Op::Resume}, {3000, Op::Pause}, {5000, Op::Stop}},
                     2000,
                     3000,
                     2000,
                     3000,
                     1},
        DurationCase{"StopWhileRidingAddsTheLastIntervalToBoth",
                     {{0, Op::Start}, {1000, Op::Tick}, {2500, Op::Stop}},
                     2500,
                     2500,
                     2500,
                     2500,
                     1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrainingRunTest, LapResultAndStateFlags) {
    core::FakeClock clock(45000.5);
    auto ride = makeRide();
    // Before start no lap can open, even when forced.
    EXPECT_FALSE(ride->lap(true, std::make_unique<TWorkoutInfo>()));
    ride->start(0, false);
    EXPECT_TRUE(ride->isStarted);
    EXPECT_FALSE(ride->isPause);
    clock.advanceMs(800);
    TLap* first = ride->currentLap;
    // 800 ms into the lap an unforced lap is refused and the current lap stays the same.
    EXPECT_FALSE(ride->lap(false, std::make_unique<TWorkoutInfo>()));
    EXPECT_EQ(ride->currentLap, first);
    clock.advanceMs(400);
    EXPECT_TRUE(ride->lap(false, std::make_unique<TWorkoutInfo>()));
    EXPECT_NE(ride->currentLap, first);
    // A lap's start is kept in milliseconds since the ride's start.
    EXPECT_EQ(ride->currentLap->started, 1200);
    ride->pause(nullptr);
    EXPECT_TRUE(ride->isPause);
    // Stopping from a pause clears both the started and the pause flags.
    ride->stop(nullptr);
    EXPECT_TRUE(ride->isStopped);
    EXPECT_FALSE(ride->isStarted);
    EXPECT_FALSE(ride->isPause);
}

TEST(TrainingRunTest, StartUsesGivenStartTime) {
    core::FakeClock clock(45000.5);
    auto ride = makeRide();
    // A given start time with true is taken as the start, while lastTick still comes from the
    // clock.
    ride->start(45000.25, true);
    EXPECT_DOUBLE_EQ(ride->started, 45000.25);
    EXPECT_DOUBLE_EQ(ride->lastTick, 45000.5);
}

TEST(TrainingRunTest, PauseAndResumeWriteMarkersAndPowerMark) {
    core::FakeClock clock(45000.5);
    auto ride = makeRide();
    ride->start(0, false);
    clock.advanceMs(2000);
    ride->pause(nullptr);
    clock.advanceMs(1000);
    ride->resume(nullptr, false);
    TTrainingValueList& list = *ride->currentLap->trainingValueList;
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.items(0)->reason, "PauseStart");
    EXPECT_TRUE(list.items(0)->isPause);
    // The pause marker sits at 2001, one past the 2000 ms pause; the resume marker sits at the
    // resume time itself.
    EXPECT_EQ(list.items(0)->milliseconds, 2001);
    EXPECT_EQ(list.items(1)->reason, "PauseEnd");
    EXPECT_FALSE(list.items(1)->isPause);
    EXPECT_EQ(list.items(1)->milliseconds, 3000);
    // The resume moves both bounds of the distance window to 3000.
    EXPECT_EQ(list.millisecondsDistanceStart, 3000);
    EXPECT_EQ(list.millisecondsDistanceEnd, 3000);
    // The best-power store marks the stretches: start, pause, resume; the stop ends the last.
    ride->stop(nullptr);
    const std::vector<TPowerValue> marks = ride->powerAllValueList->values();
    ASSERT_EQ(marks.size(), 4u);
    const std::int32_t kinds[] = {TPowerValueList::kStretchMark, TPowerValueList::kPauseMark,
                                  TPowerValueList::kStretchMark, TPowerValueList::kStretchMark};
    // Marks at the start (0), the pause (2000), the resume (3000) and the stop (3000 too, since
    // the clock did not move).
    const std::int64_t times[] = {0, 2000, 3000, 3000};
    for (std::size_t i = 0; i < marks.size(); ++i) {
        EXPECT_EQ(marks[i].watt, kinds[i]) << i;
        EXPECT_EQ(TPowerValueList::millisBetween(ride->started, marks[i].time), times[i]) << i;
    }
}

TEST(TrainingRunTest, StopRemovesTrailingPauseEntriesButNeverTheFirst) {
    core::FakeClock clock(45000.5);
    struct Entry {
        std::int32_t end;
        bool pause;
    };
    struct Case {
        std::vector<Entry> entries;
        std::int64_t bruttoAfter;
        int countAfter;
    };
    // Each trailing pause entry loses the span from the previous entry's end to its own. In case
    // 1, 3500−2000 = 1500 and 2000−1000 = 1000 come off 5000, leaving 2500. A later non-pause
    // entry stops the removal. The list's first entry stays, and only its span is kept when it is
    // itself a pause.
    const std::vector<Case> cases = {
        {{{1000, false}, {2000, true}, {3500, true}}, 5000 - 1500 - 1000, 1},
        {{{1000, false}, {2000, true}, {2500, false}}, 5000, 3},
        {{{1000, true}}, 5000, 1},
        {{{1000, true}, {4000, true}}, 2000, 1},
    };
    for (const Case& c : cases) {
        auto ride = makeRide();
        ride->start(0, false);
        // With the crash flag, the stop neither merges nor recomputes the durations set by hand
        // here.
        ride->isCrashed = true;  // keeps the durations as set
        ride->durationBrutto = 5000;
        ride->currentLap->durationBrutto = 5000;
        for (const Entry& e : c.entries) {
            auto* v = new TTrainingValue();
            v->millisecondsEnd = e.end;
            v->isPause = e.pause;
            ride->currentLap->trainingValueList->add(v);
        }
        // The clock moves, but the crash flag keeps this time out of the durations.
        clock.advanceMs(700);
        ride->stop(nullptr);
        EXPECT_EQ(ride->durationBrutto, c.bruttoAfter);
        EXPECT_EQ(ride->currentLap->durationBrutto, c.bruttoAfter);
        EXPECT_EQ(ride->durationNetto, 0);
        EXPECT_EQ(ride->currentLap->trainingValueList->count(), c.countAfter);
    }
}

TEST(TrainingRunTest, StopEndsAnOpenPauseEntryAtTheStop) {
    // The pause entry of a ride stopped before any merge closed it has no end yet: it
    // ends at the stop, so the paused time leaves the gross durations.
    core::FakeClock clock(45000.5);
    auto ride = makeRide();
    ride->start(0, false);
    auto* sample = new TTrainingValue();
    sample->milliseconds = 0;
    sample->millisecondsEnd = 1000;
    ride->currentLap->trainingValueList->add(sample);
    clock.advanceMs(1000);
    ride->pause(nullptr);
    clock.advanceMs(2000);
    ride->stop(nullptr);
    // 1000 ms ridden; the 2000 ms pause entry ends at the stop and is removed, so gross equals
    // net.
    EXPECT_EQ(ride->durationBrutto, 1000);
    EXPECT_EQ(ride->durationNetto, 1000);
    EXPECT_EQ(ride->currentLap->durationBrutto, 1000);
    EXPECT_EQ(ride->currentLap->trainingValueList->count(), 1);
}

TEST(TrainingRunTest, StopAfterTheStopQuestionsPauseKeepsTheRiddenTime) {
    // The stop question pauses the ride first; samples keep coming in the pause. The stop
    // takes that last pause off the gross durations and nothing else: the pause's marker
    // (no end of its own) does not stand for the ride's start.
    struct Case {
        const char* name;
        // Milliseconds of a pause before the stop's pause, as begin and end.
        std::vector<std::int64_t> midPause;  // begin, end; empty: none
        std::int64_t stopPauseAt, stopAt;
        bool lapInThePause;  // a leg's end opens a lap as the stop pauses the ride
        std::int64_t gross, net, lastLapGross;
    };
    // With a mid-ride pause, net is 40000 − 10000 = 30000 while gross keeps that pause. A lap
    // forced in the stop's pause leaves the new lap with gross 0.
    const std::vector<Case> cases = {
        {"without a pause before", {}, 30000, 31000, false, 30000, 30000, 30000},
        {"after a pause mid-ride", {10000, 20000}, 40000, 41500, false, 40000, 30000, 40000},
        {"with a lap opened in the pause", {}, 30000, 31000, true, 30000, 30000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::FakeClock clock(45000.5);
        auto ride = makeRide();
        ride->start(0, false);
        std::int64_t now = 0;
        // Advances in steps of at most 500 ms, adding a 200-watt sample on each full second and
        // running a periodic merge every 3000 ms.
        const auto stepTo = [&](std::int64_t ms) {
            while (now < ms) {
                const std::int64_t step = std::min<std::int64_t>(500, ms - now);
                clock.advanceMs(step);
                now += step;
                if (now % 1000 == 0) ride->addWatt(core::Clock::now(), 200, -1);
                if (now % 3000 == 0) ride->combineValues(false, 5);
            }
        };
        if (!c.midPause.empty()) {
            stepTo(c.midPause[0]);
            ride->pause(nullptr);
            stepTo(c.midPause[1]);
            ride->resume(nullptr, false);
        }
        stepTo(c.stopPauseAt);
        const TDateTime pausedAt = core::Clock::now();
        ride->pause(nullptr);
        if (c.lapInThePause) ride->lap(true, nullptr);
        stepTo(c.stopAt);
        ride->stop(nullptr);
        EXPECT_EQ(ride->durationBrutto, c.gross);
        EXPECT_EQ(ride->durationNetto, c.net);
        EXPECT_EQ(ride->currentLap->durationBrutto, c.lastLapGross);
        // The ride ends where the stop's pause began, not at the stop at c.stopAt.
        EXPECT_DOUBLE_EQ(ride->ended, pausedAt);
        // The stop's pause leaves no entry behind (a lap's first entry always stays).
        const TTrainingValueList& list = *ride->currentLap->trainingValueList;
        if (!c.lapInThePause) {
            // The list's last entry must not be the stop's pause entry.
            EXPECT_FALSE(list.items(list.count() - 1)->isPause);
        }
    }
}

TEST(TrainingRunTest, GrossNeverFallsBelowNet) {
    // A journal-rebuilt ride keeps its stored durations; trailing pause entries that reach
    // back further than its gross time leave the gross at the net time, not below.
    core::FakeClock clock(45000.5);
    auto ride = makeRide();
    ride->start(0, false);
    ride->isCrashed = true;
    ride->durationBrutto = 2000;
    ride->durationNetto = 1500;
    ride->currentLap->durationBrutto = 2000;
    ride->currentLap->durationNetto = 1500;
    for (const auto& [ms, end, pause] : std::vector<std::tuple<int, int, bool>>{{0, 1000, false}, {1001, 0, true},
                                                                                {1500, 90000, true}}) {
        auto* v = new TTrainingValue();
        v->milliseconds = ms;
        v->millisecondsEnd = end;
        v->isPause = pause;
        ride->currentLap->trainingValueList->add(v);
    }
    ride->stop(nullptr);
    EXPECT_EQ(ride->durationBrutto, 1500);
    EXPECT_EQ(ride->currentLap->durationBrutto, 1500);
}

// Reasons of the entries of a lap's list, in order.
std::vector<std::string> reasonsOf(const TTrainingValueList& list) {
    std::vector<std::string> out;
    // Null slots appear as "null", so a test can see them.
    for (const TTrainingValue* v : list) out.push_back(v ? v->reason : "null");
    return out;
}

TEST(TrainingRunTest, CrashedStopDoesNotMerge) {
    core::FakeClock clock(45000.5);
    auto ride = makeRide();
    ride->start(0, false);
    ride->isCrashed = true;
    clock.advanceMs(1000);
    ride->addWatt(core::Clock::now(), 200, -1);
    // A crashed ride stops without merging, and the sample stays raw under its own reason.
    ride->stop(nullptr);
    TTrainingValueList& list = *ride->currentLap->trainingValueList;
    EXPECT_EQ(reasonsOf(list), std::vector<std::string>{"Watt"});
    EXPECT_TRUE(list.items(0)->rawValue);
    ride->isCrashed = false;
    // Once the flag is cleared, a second stop merges the sample into a forced entry.
    ride->stop(nullptr);
    EXPECT_EQ(reasonsOf(list), std::vector<std::string>{"Force"});
}

TEST(TrainingRunTest, MergesAtPauseResumeLapAndPeriodically) {
    core::FakeClock clock(45000.5);
    // Resets the shared ratio in case an earlier test changed it.
    TTrainingValueList::combineBecauseOfTimeRatio = 3000;
    auto ride = makeRide();
    ride->start(0, false);
    const auto sample = [&](std::int32_t watt) {
        clock.advanceMs(500);
        ride->addWatt(core::Clock::now(), watt, -1);
    };
    sample(200);
    sample(220);
    // 200 and 220 merge into one forced entry of 210, placed before the pause marker.
    ride->pause(nullptr);  // merges forced
    EXPECT_EQ(reasonsOf(*ride->currentLap->trainingValueList),
              (std::vector<std::string>{"Force", "PauseStart"}));
    EXPECT_EQ(ride->currentLap->trainingValueList->items(0)->watt, 210);
    sample(0);
    ride->resume(nullptr, false);  // merges forced
    EXPECT_EQ(reasonsOf(*ride->currentLap->trainingValueList),
              (std::vector<std::string>{"Force", "PauseStart", "Force", "PauseEnd"}));
    // The sample taken during the pause merges into an entry marked as a pause.
    EXPECT_TRUE(ride->currentLap->trainingValueList->items(2)->isPause);
    sample(300);
    clock.advanceMs(1000);
    TLap* first = ride->currentLap;
    ASSERT_TRUE(ride->lap(true, nullptr));  // merges the closing lap forced
    EXPECT_EQ(reasonsOf(*first->trainingValueList),
              (std::vector<std::string>{"Force", "PauseStart", "Force", "PauseEnd", "Force"}));

    // The periodic merge leaves the last group provisional and ticks the clock.
    const std::int64_t before = ride->durationBrutto;
    sample(100);
    clock.advanceMs(500);
    EXPECT_TRUE(ride->combineValues(false, 5));
    // The periodic merge also ticks: the 500 ms sample gap plus the 500 ms advance add 1000 ms to
    // gross.
    EXPECT_EQ(ride->durationBrutto, before + 1000);
    EXPECT_EQ(ride->lastTick, core::Clock::now());
    EXPECT_EQ(reasonsOf(*ride->currentLap->trainingValueList), std::vector<std::string>{"Prov"});
    EXPECT_TRUE(ride->combineValues(true, 6));
    EXPECT_EQ(reasonsOf(*ride->currentLap->trainingValueList), std::vector<std::string>{"Force"});
    // With no current lap, the merge reports false.
    ride->currentLap = nullptr;
    EXPECT_FALSE(ride->combineValues(false, 5));
}

// A tick that fails (a distance beyond any speed text) makes the periodic merge
// report false and log the step; the merge itself has been done.
TEST(TrainingRunTest, FailingTickIsLoggedWithItsStep) {
    core::FakeClock clock(45000.5);
    testsupport::LogCapture log(2);
    auto ride = makeRide();
    TRiderGrid grid;
    ride->riderGrid = &grid;
    ride->start(0, false);
    clock.advanceMs(500);
    ride->addWatt(core::Clock::now(), 200, -1);
    // So large a distance fails the speed text of the tick that runs inside the merge.
    ride->distance = 1e300;
    clock.advanceMs(500);
    EXPECT_FALSE(ride->combineValues(false, 5));
    // The merge has still left its provisional group.
    EXPECT_EQ(reasonsOf(*ride->currentLap->trainingValueList), std::vector<std::string>{"Prov"});
    EXPECT_TRUE(log.contains("combineValues (2: "));
}

struct TrainerCase {
    const char* name;
    bool run;
    // Mode, watts and resistance of the current lap are set before start, and the trainer's values
    // are set before the pause.
    bool wattMode;            // lap in watt mode
    std::int32_t targetWatt;  // lap
    std::int32_t targetResistance;
    bool trainerWattMode;
    std::int32_t trainerWatt;
    std::int32_t trainerResistance;
    bool fromCrash;
    std::vector<std::string> atStart;
    std::vector<std::string> atPause;
    std::vector<std::string> atResume;
    std::int32_t wattBeforePause;
    std::int32_t resistanceBeforePause;
};

class TrainingRunTrainerTest : public ::testing::TestWithParam<TrainerCase> {};

TEST_P(TrainingRunTrainerTest, CommandsAtStartPauseResume) {
    const TrainerCase& c = GetParam();
    core::FakeClock clock(45000.5);
    auto ride = makeRide(c.run);
    auto trainer = std::make_shared<RecordingTrainer>();
    ride->trainerLink = trainer;
    ride->currentLap->wattMode = c.wattMode;
    ride->currentLap->targetWatt = c.targetWatt;
    ride->currentLap->targetResistance = c.targetResistance;
    ride->start(0, false);
    EXPECT_EQ(trainer->commands, c.atStart);
    trainer->commands.clear();
    trainer->wattMode = c.trainerWattMode;
    trainer->watt = c.trainerWatt;
    trainer->resistance = c.trainerResistance;
    clock.advanceMs(5000);
    ride->pause(nullptr);
    EXPECT_EQ(trainer->commands, c.atPause);
    EXPECT_EQ(ride->wattBeforePause, c.wattBeforePause);
    EXPECT_EQ(ride->resistanceBeforePause, c.resistanceBeforePause);
    trainer->commands.clear();
    clock.advanceMs(5000);
    ride->resume(nullptr, c.fromCrash);
    EXPECT_EQ(trainer->commands, c.atResume);
    // Milliseconds until the next watt check, measured from now.
    const double ahead = (ride->nextWattCheck - core::Clock::now()) * kTestMsPerDay;
    EXPECT_NEAR(ahead, c.fromCrash ? 1000 : 10000, 1);
}

// The lap's target resistance goes out as ten times its value (3 → "setResistance 30"). At the
// pause, the trainer's current values are stored: watts as -1 when the trainer is not in watt
// mode. Resume sends the stored value back. After a crash, resume sends only "start", and a
// treadmill sends no start or resume commands.
INSTANTIATE_TEST_SUITE_P(Cases, TrainingRunTrainerTest,
                         ::testing::Values(TrainerCase{"BikeWattMode",
                                                       false,
                                                       true,
                                                       200,
                                                       -99,
                                                       true,
                                                       180,
                                                       -990,
                                                       false,
                                                       {"start", "setWatt 200"},
                                                       {"setWatt 0", "pause"},
                                                       {"resume", "setWatt 180"},
                                                       180,
                                                       -990},
                                           TrainerCase{"BikeResistance",
                                                       false,
                                                       false,
                                                       0,
                                                       3,
                                                       false,
                                                       0,
                                                       40,
                                                       false,
                                                       {"start", "setResistance 30"},
                                                       {"setResistance 0", "pause"},
                                                       {"resume", "setResistance 40"},
                                                       -1,
                                                       40},
                                           TrainerCase{"BikeFromCrashSendsStartOnly",
                                                       false,
                                                       true,
                                                       150,
                                                       -99,
                                                       true,
                                                       150,
                                                       -990,
                                                       true,
                                                       {"start", "setWatt 150"},
                                                       {"setWatt 0", "pause"},
                                                       {"start"},
                                                       150,
                                                       -990},
                                           TrainerCase{"Treadmill",
                                                       true,
                                                       false,
                                                       100,
                                                       2,
                                                       false,
                                                       100,
                                                       20,
                                                       false,
                                                       {"setWatt 100", "setResistance 20"},
                                                       {"setWatt 0", "pause"},
                                                       {"setWatt 100", "setResistance 20"},
                                                       100,
                                                       20}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrainingRunTest, PrestartOnlyForARunWithTrainer) {
    core::FakeClock clock(45000.5);
    auto bike = makeRide(false);
    auto bikeTrainer = std::make_shared<RecordingTrainer>();
    bike->trainerLink = bikeTrainer;
    // A bike never prestarts, even with a trainer attached, and sends nothing.
    EXPECT_FALSE(bike->prestart(false));
    EXPECT_TRUE(bikeTrainer->commands.empty());

    auto bare = makeRide(true);
    // A run without a trainer does not prestart.
    EXPECT_FALSE(bare->prestart(false));

    auto run = makeRide(true);
    auto trainer = std::make_shared<RecordingTrainer>();
    run->trainerLink = trainer;
    run->currentLap->targetWatt = 330;
    run->currentLap->targetResistance = 2;
    EXPECT_TRUE(run->prestart(false));
    // Target resistance 2 is sent as 20.
    EXPECT_EQ(trainer->commands, (std::vector<std::string>{"start", "setWatt 330", "setResistance 20"}));
    trainer->commands.clear();
    // With true, the run is marked as having GPX parts and no watt target is sent.
    EXPECT_TRUE(run->prestart(true));
    EXPECT_TRUE(run->containsGPXParts);
    EXPECT_EQ(trainer->commands, (std::vector<std::string>{"start", "setResistance 20"}));
}

TEST(TrainingRunTest, StopSendsZeroAndStops) {
    core::FakeClock clock(45000.5);
    for (bool run : {false, true}) {
        auto ride = makeRide(run);
        auto trainer = std::make_shared<RecordingTrainer>();
        ride->trainerLink = trainer;
        ride->start(0, true);
        ride->stop(nullptr);
        // A run also gets resistance 0; both kinds then stop and reset the trainer.
        std::vector<std::string> expected = {"setWatt 0"};
        if (run) expected.push_back("setResistance 0");
        expected.push_back("stop");
        expected.push_back("reset");
        EXPECT_EQ(trainer->commands, expected);
    }
}

struct SpeedTextCase {
    const char* name;
    double distance;
    std::int64_t speedDuration;
    std::int64_t netto;
    bool withPower, rower, swim;
    const char* text;
};

class TrainingRunSpeedTextTest : public ::testing::TestWithParam<SpeedTextCase> {};

TEST_P(TrainingRunSpeedTextTest, LapAndTotalCells) {
    const SpeedTextCase& c = GetParam();
    core::FakeClock clock(45000.5);
    auto ride = makeRide();
    TRiderGrid grid;
    ride->riderGrid = &grid;
    if (c.withPower) {
        auto power = std::make_shared<FakePowerSensor>();
        power->rower = c.rower;
        power->swim = c.swim;
        ride->powerLink = power;
    }
    ride->start(0, true);
    ride->currentLap->distance = ride->distance = c.distance;
    ride->currentLap->speedDuration = ride->speedDuration = c.speedDuration;
    ride->currentLap->durationNetto = ride->durationNetto = c.netto;
    // Seeds old text and clears the change flags, so the tick has to rewrite both cells and flag
    // both rows.
    grid.setCellText(3, 2, "old");
    grid.hasRow2Changes = false;
    grid.hasRow3Changes = false;
    ride->tick();
    EXPECT_EQ(grid.getCellText(3, 2), c.text);
    EXPECT_EQ(grid.getCellText(3, 3), c.text);
    EXPECT_EQ(grid.getCell(3, 2).value, -1);
    EXPECT_TRUE(grid.hasRow2Changes);
    EXPECT_TRUE(grid.hasRow3Changes);
}

// Worked values. 1000 m over a speed duration of 120000 ms gives 30.0 km/h. With speedDuration 0
// and a power sensor, the net 100000 ms gives 36.0. A rower shows pace per 500 m: 500 m in 100 s
// gives 1:40. A swimmer shows pace per 100 m: 100 m in 100 s gives 1:40. No distance leaves the
// cell empty, and no time gives "0.0".
INSTANTIATE_TEST_SUITE_P(
    Cases, TrainingRunSpeedTextTest,
    ::testing::Values(SpeedTextCase{"SpeedDuration", 1000, 120000, 50000, false, false, false, "30.0"},
                      SpeedTextCase{"NetDuration", 1000, 0, 100000, true, false, false, "36.0"},
                      SpeedTextCase{"Rower", 500, 0, 100000, true, true, false, "1:40"},
                      SpeedTextCase{"Swim", 100, 0, 100000, true, true, true, "1:40"},
                      SpeedTextCase{"NoDistance", 0, 1000, 1000, false, false, false, ""},
                      SpeedTextCase{"NoTime", 50, 0, 0, false, false, false, "0.0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrainingRunTest, PendingDistancesMoveIntoLapAndRide) {
    core::FakeClock clock(45000.5);
    auto ride = makeRide();
    ride->start(0, true);
    ride->distanceToAdd->addValue(5.2);
    // The negative value does not reduce the distance: only 5.2 arrives.
    ride->distanceToAdd->addValue(-1);
    ride->tick();
    EXPECT_DOUBLE_EQ(ride->currentLap->distance, 5.2);
    EXPECT_DOUBLE_EQ(ride->distance, 5.2);
    EXPECT_EQ(ride->distanceToAdd->count(), 0);
    // The tick leaves the queue empty and is no longer accumulating.
    EXPECT_FALSE(ride->inCumulate);
}

// No fake clock here: the real clock drives both threads.
TEST(TrainingRunConcurrencyTest, SpeedIntakeAndTicksMeet) {
    auto ride = makeRide();
    ride->start(0, true);
    std::thread producer([&] {
        for (int i = 0; i < 2000; ++i) {
            auto s = std::make_unique<TMySpeed>();
            s->lastDistance = 1;
            s->millis = 100;
            ride->addSpeed(core::Clock::now(), std::move(s), true, true);
        }
    });
    // Merges run while the other thread adds speed samples to the same ride.
    for (int i = 0; i < 500; ++i) ride->combineValues(false, 5);
    producer.join();
    ride->tick();
    // Each of the 2000 one-metre samples is counted exactly once, in both the ride and its lap.
    EXPECT_DOUBLE_EQ(ride->distance, 2000);
    EXPECT_DOUBLE_EQ(ride->currentLap->distance, 2000);
}

}  // namespace
