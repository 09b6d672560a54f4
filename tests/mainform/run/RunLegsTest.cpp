// Leg progression: the leg and workout times of a step, leg changes within one step, distance
// legs, the announcement and the alarm, steps back, bad positions and the course end.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/StringUtilsDate.h"
#include "tests/mainform/run/RunFixture.h"

namespace {

using namespace runtest;

// Opened in binary mode so a trailing carriage return is kept and stripped by hand. A file that
// cannot be opened yields an empty list.
std::vector<std::string> fileLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The current leg numbers of the position lines of a journal ("I|" then the leg number).
std::vector<int> journalLegs(const std::vector<std::string>& lines, std::size_t from) {
    // Only lines from index `from` on are scanned, so lines written before the step are skipped.
    std::vector<int> legs;
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].rfind("I|", 0) == 0) legs.push_back(std::stoi(lines[i].substr(2, lines[i].find('|', 2) - 2)));
    // For the line "I|3|…", substr(2, 3 - 2) yields "3". A line without a second '|' passes the
    // rest of the line to stoi, and stoi throws if that text is not a number.
    return legs;
}

// 59.4 s plus 1.3 s is 60.7 s, 0.7 s past the 60 s first leg. The overshoot is carried into leg 1,
// whose rest is 60 - 0.7 = 59.3 s. The workout's rest is 120 - 60.7 = 59.3 s.
TEST_F(RunFixture, LegEndCarriesTheOvershootIntoTheNextLeg) {
    load(workout({{{{60, 50}, {60, 80}}}}));
    start();
    run().processTimerStep(59.4, false, false, true);
    EXPECT_EQ(run().curLegNr, 0);
    run().processTimerStep(1.3, false, false, true);
    EXPECT_EQ(run().curLegNr, 1);
    EXPECT_NEAR(run().legDurationGone, 0.7, 1e-9);
    EXPECT_NEAR(run().legDurationGoneReal, 0.7, 1e-9);
    EXPECT_NEAR(run().legDurationRest, 59.3, 1e-9);
    EXPECT_NEAR(run().exerciseDurationGonePlanned, 60.7, 1e-9);
    EXPECT_NEAR(run().exerciseDurationRest, 59.3, 1e-9);
    EXPECT_FALSE(run().inTimerStep);
}

// Five 10 s legs and one 35 s step: the run passes legs 1 and 2 and ends 5 s into leg 3. The
// journal gets one position line for each leg entered (1, 2, 3) and a final one for leg 3. Only
// leg 3's targets reach the trainer: 80 % of the 250 W threshold gives 200 W, so a single setWatt
// 200 is sent.
TEST_F(RunFixture, AStepOverThreeLegsJournalsEachLegAndShowsTheLastOnce) {
    Log log;
    load(workout({{{{10, 50}, {10, 60}, {10, 70}, {10, 80}, {10, 90}}}}));
    start();
    auto trainer = std::make_shared<RecordingTrainer>();
    auto ride = recordedRide(1, trainer);
    // A fresh, empty folder for the journal on each run.
    const std::string folder = ::testing::TempDir() + "run-journal/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ride->initCrashFile(true, false, folder, -1, run().getWorkoutInfo(), "", folder, "", "");
    run().doWriteCrashFile = true;
    // The line count before the step, so that only the lines written by the step are parsed.
    const std::size_t before = fileLines(ride->getCrashFilename()).size();
    // Commands and log lines from the start are dropped, so only the step's own are counted.
    trainer->commands.clear();
    log.clear();

    run().processTimerStep(35, false, false, true);

    EXPECT_EQ(run().curLegNr, 3);
    EXPECT_NEAR(run().legDurationGone, 5, 1e-9);
    EXPECT_EQ(journalLegs(fileLines(ride->getCrashFilename()), before), (std::vector<int>{1, 2, 3, 3}));
    EXPECT_EQ(log.count("do setTargetValues"), 1);
    EXPECT_EQ(trainer->commands, std::vector<std::string>{"setWatt 200"});
    ride->deleteCrashFile();
}

// A 500 m distance leg with 120 s planned. Rider 2 has ridden 600 m but is paused, and only rider
// 1's 300 m counts, leaving 200 m. Planned workout time does not grow during a distance leg. At
// 500 m the leg ends, the planned time jumps by the leg's full 120 s, and the 60 s leg 1 starts at
// 0.
TEST_F(RunFixture, DistanceLegEndsWhenTheFartherRidingRiderReachedIt) {
    Log log;
    load(workout({{{LegValues{.duration = 120, .levelRatio = 50, .targetMeter = 500}, {60, 80}}}}));
    start();
    auto first = recordedRide(1, std::make_shared<RecordingTrainer>());
    auto second = recordedRide(2, std::make_shared<RecordingTrainer>());
    // Marks leg 0 as a distance leg. Without this the step would measure time, not distance.
    form->workoutLibrary.checkForTargetMeter(0, false);
    ASSERT_TRUE(run().isTargetDistance);
    // Distance is written under the ride's lock, as the run reads it under that lock.
    const auto ridden = [](const std::shared_ptr<TTraining>& ride, double metres) {
        auto guard = ride->lock();
        ride->distance = metres;
    };
    ridden(first, 300);
    ridden(second, 600);
    second->isPause = true;
    run().processTimerStep(30, false, false, true);
    EXPECT_DOUBLE_EQ(run().legDistanceGone, 300);
    EXPECT_DOUBLE_EQ(run().legDistanceRest, 200);
    EXPECT_DOUBLE_EQ(run().exerciseDurationGonePlanned, 0);
    EXPECT_EQ(run().curLegNr, 0);

    ridden(first, 500);
    run().processTimerStep(30, false, false, true);
    EXPECT_TRUE(log.has("Start legDistanceRest<=0"));
    EXPECT_EQ(run().curLegNr, 1);
    EXPECT_FALSE(run().isTargetDistance);
    EXPECT_DOUBLE_EQ(run().exerciseDurationGonePlanned, 120);
    EXPECT_DOUBLE_EQ(run().legDurationGone, 0);
    EXPECT_DOUBLE_EQ(run().legDurationRest, 60);
}

// An edit of the ridden leg's target distance shows the distance on the leg labels; once the
// leg ends by time again its duration is shown.
TEST_F(RunFixture, LegLabelsShowTheEditedTargetDistance) {
    // 12500 m set on the ridden leg shows the same distance string on both labels. -1 means no
    // target distance, and the labels return to the 120 s duration.
    load(workout({{{{120, 50}, {60, 80}}}}));
    start();
    auto* time = form->findChildAs<ui::TextControl>("lTimeLeg");
    auto* rest = form->findChildAs<ui::TextControl>("lResTimeLeg");
    ASSERT_TRUE(time && rest);
    run().curLeg->targetMeter = 12500;
    form->workoutLibrary.checkForTargetMeter(0, true);
    EXPECT_TRUE(run().isTargetDistance);
    const std::string distance = TStringUtils::getDistanceStr(12500, form->myFormatSettings);
    // The distance string ends with its unit letter 'm'.
    EXPECT_EQ(distance.back(), 'm');
    EXPECT_EQ(time->text, distance);
    EXPECT_EQ(rest->text, distance);

    run().curLeg->targetMeter = -1;
    form->workoutLibrary.checkForTargetMeter(0, true);
    EXPECT_FALSE(run().isTargetDistance);
    EXPECT_EQ(time->text, TStringUtils::getDurationStr(120, true));
    // Without the label flag the labels stay as they are.
    run().curLeg->targetMeter = 800;
    // With the label flag false the distance is still applied, but the labels keep their text.
    form->workoutLibrary.checkForTargetMeter(0, false);
    EXPECT_EQ(time->text, TStringUtils::getDurationStr(120, true));
}

// With a race code, role 0 leaves the leg distance at 0 even though the local ride has covered 200
// m, and role 2 measures the ride's 200 m.
TEST_F(RunFixture, InARaceWithoutALaneDistanceLegsDoNotMeasureTheLocalRides) {
    for (int role : {0, 2}) {
        load(workout({{{LegValues{.duration = 120, .levelRatio = 50, .targetMeter = 500}}}}));
        start();
        auto ride = recordedRide(1, std::make_shared<RecordingTrainer>());
        form->workoutLibrary.checkForTargetMeter(0, false);
        form->groupRemote.eventRaceCode = "RACE-7";
        form->groupRemote.myRole = role;
        {
            auto guard = ride->lock();
            ride->distance = 200;
        }
        run().processTimerStep(10, false, false, true);
        EXPECT_DOUBLE_EQ(run().legDistanceGone, role > 0 ? 200 : 0) << role;
        // Drops the ride and the device slots, so the next role starts with no ride from this one.
        release();
    }
}

TEST_F(RunFixture, NextLegIsAnnouncedShortlyBeforeTheEndButNoCourse) {
    struct Case {
        const char* name;
        bool nextIsCourse;
        double gone;
        bool announced;
    } cases[] = {
        {"FiveSecondsLeft", false, 55, false},
        {"JustUnderFive", false, 55.5, true},
        {"NextIsACourse", true, 58, false},
    };
    for (const Case& c : cases) {
        auto ex = workout({{{{60, 50}}}, {{{30, 80}}}});
        if (c.nextIsCourse) ex->sequenceList[1]->gpxList = course({{1000, 30}});
        load(std::move(ex));
        start();
        // The expiry and the visibility are reset so that each case's result comes from its own
        // step.
        form->showNextInfoTTL = 0;
        run().c.mNextInfo->visible = false;
        run().processTimerStep(c.gone, false, false, true);
        EXPECT_EQ(run().c.mNextInfo->visible, c.announced) << c.name;
        EXPECT_EQ(form->showNextInfoTTL > 0, c.announced) << c.name;
        if (c.announced) {
            // TDateTime counts in days, so the difference is multiplied by the milliseconds per
            // day to give 10000 ms.
            EXPECT_NEAR((form->showNextInfoTTL - core::Clock::now()) * core::kMSecsPerDay, 10000, 1) << c.name;
            ASSERT_FALSE(run().c.mNextInfoT->lines.empty()) << c.name;
            EXPECT_EQ(run().c.mNextInfoT->lines[0].rfind("2.1 ", 0), 0u) << run().c.mNextInfoT->lines[0];
        }
    }
}

// The second step lands at 57 s with the clock a second later. A re-armed announcement would move
// the expiry, and it stays unchanged.
TEST_F(RunFixture, ShownAnnouncementIsNotRepeated) {
    load(workout({{{{60, 50}, {60, 70}}}}));
    start();
    run().processTimerStep(56, false, false, true);
    const TDateTime shownUntil = form->showNextInfoTTL;
    ASSERT_GT(shownUntil, 0);
    clock->advanceMs(1000);
    run().processTimerStep(1, false, false, true);
    EXPECT_DOUBLE_EQ(form->showNextInfoTTL, shownUntil);
}

// The alarm sounds only while strictly between 3 and 5 s remain. At 56 s (4 s left) it sounds; at
// 55 s and at 57 s (5 and 3 s left) it does not. A jump from 5.1 s to 2.9 s left skips the window.
// Steps at 4.5, 4.0 and 3.5 s left sound it once. With AlarmOn false it never sounds.
TEST_F(RunFixture, AlarmSoundsOnceBetweenThreeAndFiveSecondsBeforeTheLegEnds) {
    struct Case {
        const char* name;
        std::vector<double> steps;
        bool alarmOn;  // the form's "AlarmOn"
        bool alarm;
    } cases[] = {
        {"FourSecondsLeft", {56}, true, true},
        {"ExactlyFive", {55}, true, false},
        {"ExactlyThree", {57}, true, false},
        {"JumpFromFivePointOneToTwoPointNine", {54.9, 2.2}, true, false},
        {"TwiceInTheWindowOnce", {55.5, 0.5, 0.5}, true, true},
        {"AlarmSwitchedOff", {56}, false, false},
    };
    for (const Case& c : cases) {
        // A new log for each case, so "Play Alarm" from an earlier case is not counted.
        Log log;
        form->alarmOn = c.alarmOn;
        load(workout({{{{60, 50}, {60, 70}}}}));
        start();
        int played = 0;
        form->media.playAlarm = [&] { ++played; };
        for (double s : c.steps) run().processTimerStep(s, false, false, true);
        EXPECT_EQ(played, c.alarm ? 1 : 0) << c.name;
        EXPECT_EQ(run().playedAlarm, c.alarm) << c.name;
        EXPECT_EQ(log.has("Play Alarm"), c.alarm) << c.name;
    }
}

// 64 s puts the run 4 s into leg 1. A 10 s jump back lands at 54 s, which is inside leg 0 with 6 s
// left, and leg 1 becomes the next leg again.
TEST_F(RunFixture, AJumpBackBeforeTheLegStartReturnsIntoThePreviousLeg) {
    load(workout({{{{60, 50}, {60, 70}}}}));
    start();
    run().processTimerStep(64, false, false, true);
    ASSERT_EQ(run().curLegNr, 1);
    run().processTimerStep(-10, true, true, true);
    EXPECT_EQ(run().curLegNr, 0);
    EXPECT_NEAR(run().legDurationGone, 54, 1e-9);
    EXPECT_NEAR(run().legDurationRest, 6, 1e-9);
    EXPECT_NEAR(run().exerciseDurationGonePlanned, 54, 1e-9);
    EXPECT_EQ(run().nextLegNr, 1);
}

// 3 s minus 10 s would go below zero, so the run stays at 0 s of leg 0 with the full 60 s left.
TEST_F(RunFixture, AJumpBackPastTheWorkoutStartStopsAtTheStart) {
    load(workout({{{{60, 50}, {60, 70}}}}));
    start();
    run().processTimerStep(3, false, false, true);
    run().processTimerStep(-10, true, true, true);
    EXPECT_EQ(run().curLegNr, 0);
    EXPECT_DOUBLE_EQ(run().legDurationGone, 0);
    EXPECT_DOUBLE_EQ(run().legDurationRest, 60);
    EXPECT_FALSE(run().inTimerStep);
}

// Leg 9 does not exist in a two-leg sequence. At 58 s no announcement is shown for it. The step
// over the leg end logs the bad index instead of reading the leg, and both step flags are cleared,
// so later steps are not blocked.
TEST_F(RunFixture, AnIndexBeyondItsListIsLoggedNotRead) {
    Log log;
    load(workout({{{{60, 50}, {60, 70}}}}));
    start();
    run().nextLegNr = 9;
    run().processTimerStep(58, false, false, true);
    EXPECT_FALSE(run().c.mNextInfo->visible);
    run().processTimerStep(3, false, false, true);
    EXPECT_TRUE(log.has("processTimerStep: leg 9 of sequence 0"));
    EXPECT_FALSE(run().inTimerStep);
    EXPECT_FALSE(run().inTimerStepDistanceChange);
}

// A step that starts while inTimerStep is set does nothing; the planned time stays at 0.
TEST_F(RunFixture, ANestedStepIsDropped) {
    load(workout({{{{60, 50}}}}));
    start();
    run().inTimerStep = true;
    run().processTimerStep(10, false, false, true);
    EXPECT_DOUBLE_EQ(run().exerciseDurationGonePlanned, 0);
}

// With 0.5 s left, a 1 s step ends the workout and asks for the save panel. A free training
// (simpleExercise) keeps the timer running and asks for nothing.
TEST_F(RunFixture, TheWorkoutFinishesWhenItsTimeIsUpUnlessItIsAFreeTraining) {
    for (bool free : {false, true}) {
        load(workout({{{{60, 50}}}}));
        start();
        run().simpleExercise = free;
        run().exerciseDurationRest = 0.5;
        int panels = 0;
        form->rideHistory.storeTraining = [&] { ++panels; };
        run().processTimerStep(1, false, false, true);
        EXPECT_EQ(run().form.exerciseTimerEnabled, free) << free;
        EXPECT_EQ(panels, free ? 0 : 1) << free;
        // Cleared so the flag does not carry into the next loop pass or the teardown.
        run().simpleExercise = false;
    }
}

// A course workout whose driving rider records a course part of `ridden` metres.
class CourseEndTest : public RunFixture, public ::testing::WithParamInterface<int> {
protected:
    // Points into the driving ride's course list; ridden writes it under that ride's lock.
    TTrainingGPXValueList* part = nullptr;
    std::shared_ptr<TTraining> driving;

    // The course has two 1000 m points, 2000 m and 60 s in all. useOfGPXData is set to the rider
    // number, which makes that rider's ride the driving one.
    void prepare(int rider) {
        auto ex = workout({{{{60, 50}}}});
        ex->sequenceList[0]->gpxList = course({{1000, 30}, {1000, 30}});
        load(std::move(ex));
        start();
        run().useOfGPXData = rider;
        driving = recordedRide(rider, std::make_shared<RecordingTrainer>());
        auto guard = driving->lock();
        driving->gpxValueListList = std::make_unique<TTrainingGPXValueListList>("course", true);
        part = new TTrainingGPXValueList();
        driving->gpxValueListList->add(part);
        driving->gpxValueListList->running = true;
    }
    void ridden(double metres) {
        auto guard = driving->lock();
        part->dist = metres;
    }
};

// At 61 s the driver has ridden 1700 of 2000 m, so the run keeps going and holds 1 s of rest.
// Further 1.5 s steps also keep it running. Once the driver is at 1999.9996 m, the next step
// finishes the run and marks the course as finished.
TEST_P(CourseEndTest, TimedCourseWaitsForTheDrivingRiderAtItsEnd) {
    Log log;
    prepare(GetParam());
    ridden(1700);
    run().processTimerStep(61, false, false, true);
    EXPECT_TRUE(run().form.exerciseTimerEnabled);
    EXPECT_TRUE(log.has("Not at the end of the gpx-route: "));
    EXPECT_NEAR(run().exerciseDurationRest, 1, 1e-9);
    // 61 s ridden and the second of rest that follows.
    EXPECT_NEAR(run().exerciseDurationReal, 62, 1e-9);
    EXPECT_FALSE(driving->finishedGPX);
    EXPECT_FALSE(run().inTimerStep);

    run().processTimerStep(1.5, false, false, true);
    EXPECT_TRUE(run().form.exerciseTimerEnabled);
    ridden(1999.9996);
    run().processTimerStep(1.5, false, false, true);
    EXPECT_FALSE(run().form.exerciseTimerEnabled);
    EXPECT_TRUE(driving->finishedGPX);
}

// Each test runs once with rider 1 and once with rider 2 driving.
INSTANTIATE_TEST_SUITE_P(Riders, CourseEndTest, ::testing::Values(1, 2));

}  // namespace
