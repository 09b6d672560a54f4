// The end of a workout: rides stopped with their ridden stretch, run and play controls reset,
// course resume keys cleared once, group-session reports and the storage of the rides.

#include <gtest/gtest.h>

#include "tests/mainform/run/RunFixture.h"

namespace {

using namespace runtest;

// Before the finish the controls are put into their running state, so each expectation below shows
// a change made by finishExercise itself. No rider is activated, so no ride exists when the run
// ends.
TEST_F(RunFixture, FinishWithoutRidesResetsTheRunAndOpensTheSavePanel) {
    Log log;
    load(workout({{{{60, 50}, {60, 80}}}}));
    start();
    // Play disabled, Pause shown, Stop and the ward buttons enabled: the state of a running
    // workout.
    run().c.btPlay->enabled = false;
    run().c.rPause->visible = true;
    run().c.btStop->enabled = true;
    run().enabledWardButtons(true);
    int panels = 0;
    // Counts each request for the save panel; exactly one is expected.
    form->rideHistory.storeTraining = [&] { ++panels; };
    // Set here so the later expectation shows finishExercise clearing it.
    form->isIdleDeactivated = true;
    // 90 s into the two 60 s legs puts the run in leg 1, so the reset to leg 0 and to 0 planned
    // seconds below is visible.
    run().processTimerStep(90, false, false, true);
    run().finishExercise();
    EXPECT_TRUE(log.has("finishExercise"));
    EXPECT_TRUE(log.has("enabledPlay (finishExercise)"));
    EXPECT_FALSE(run().form.exerciseTimerEnabled);
    EXPECT_EQ(panels, 1);
    // The computer may sleep again.
    EXPECT_FALSE(form->isIdleDeactivated);
    EXPECT_TRUE(run().c.btPlay->enabled);
    EXPECT_TRUE(run().c.rPlay->visible);
    EXPECT_FALSE(run().c.rPause->visible);
    EXPECT_FALSE(run().c.btPause->enabled);
    EXPECT_FALSE(run().c.btStop->enabled);
    EXPECT_EQ(run().c.btStop->bitmapName, "StopD");
    EXPECT_FALSE(run().c.btStepForward->enabled);
    EXPECT_FALSE(run().c.btBackward->enabled);
    // The loaded workout is ready to be started again.
    EXPECT_EQ(run().curLegNr, 0);
    EXPECT_DOUBLE_EQ(run().exerciseDurationGonePlanned, 0);
}

// A single 120.2 s step runs past the end of the 120 s workout. The step ends the run by itself,
// without a call to finishExercise. Each ride's done list then holds a start at 0 and an end at
// 120.2, which includes the 0.2 s overshoot instead of cutting it at the planned 120 s.
TEST_F(RunFixture, FinishStopsTheRidesWithTheirRiddenStretch) {
    load(workout({{{{60, 50}, {60, 80}}}}));
    activate(1);
    activate(2);
    start();
    run().processTimerStep(120.2, false, false, true);
    EXPECT_FALSE(run().form.exerciseTimerEnabled);
    for (int r = 1; r <= 2; ++r) {
        auto ride = run().ride(r);
        ASSERT_NE(ride, nullptr);
        EXPECT_TRUE(ride->isStopped) << r;
        // The ride's lists are read only while its lock is held.
        auto guard = ride->lock();
        ASSERT_GE(ride->exerciseDoneList->count(), 2) << r;
        EXPECT_DOUBLE_EQ(ride->exerciseDoneList->items(0)->value, 0) << r;
        EXPECT_NEAR(ride->exerciseDoneList->items(1)->value, 120.2, 1e-9) << r;
    }
    // The rides stay for the save panel.
    EXPECT_TRUE(run().trainingRider1Set);
}

// Without a race code the finish enables Play, leaves full screen once and asks for the save
// panel. With a race code Play stays disabled and full screen is kept. With a race code and the
// race display as well, the rides are stored at once through storeTrainingsOnExit(store, no stop,
// finished race) and the save panel is not shown.
TEST_F(RunFixture, FinishOfARaceKeepsPlayDisabledAndTheFullScreen) {
    struct Case {
        const char* name;
        std::string raceCode;
        bool raceDisplay;
        bool playEnabled;
        int fullScreenLeft;
        int panels;
        int stored;
    } cases[] = {
        {"NoRace", "", false, true, 1, 1, 0},
        {"Race", "RACE-12", false, false, 0, 1, 0},
        {"RaceDisplayStoresAtOnce", "RACE-12", true, false, 0, 0, 1},
    };
    for (const Case& c : cases) {
        load(workout({{{{60, 50}}}}));
        start();
        // Play disabled and full screen on, so each case shows what the finish itself changes.
        run().c.btPlay->enabled = false;
        form->inFullscreenMode = true;
        form->groupRemote.eventRaceCode = c.raceCode;
        form->groupRemote.isDisplayRaceBackground = c.raceDisplay;
        int left = 0, panels = 0, stored = 0;
        form->settingsHelp.resetFullScreen = [&] { ++left; };
        form->rideHistory.storeTraining = [&] { ++panels; };
        // The arguments are checked inside the callback, and each call is counted.
        form->rideHistory.storeTrainingsOnExit = [&](bool store, bool stop, bool finishedRace) {
            EXPECT_TRUE(store);
            EXPECT_FALSE(stop);
            EXPECT_TRUE(finishedRace);
            ++stored;
        };
        run().finishExercise();
        EXPECT_EQ(run().c.btPlay->enabled, c.playEnabled) << c.name;
        EXPECT_EQ(left, c.fullScreenLeft) << c.name;
        EXPECT_EQ(panels, c.panels) << c.name;
        EXPECT_EQ(stored, c.stored) << c.name;
    }
}

// Only a course workout clears the resume keys GPXWorkout, GPXWorkoutName and GPXWorkoutSeq. It
// marks the configuration for saving with flag 1 and saves it, and only when a key was stored.
// Afterwards GPXWorkout reads back as the given default and GPXWorkoutSeq as -1. A structured
// workout leaves the keys as they are.
TEST_F(RunFixture, FinishedCourseWorkoutIsNoLongerOfferedForResuming) {
    struct Case {
        const char* name;
        bool course;
        std::string stored;
        int saves;
    } cases[] = {
        {"CourseWithResumeKeys", true, "tour.pdzx", 1},
        {"CourseWithoutResumeKeys", true, "", 0},
        {"StructuredWorkout", false, "tour.pdzx", 0},
    };
    for (const Case& c : cases) {
        auto ex = workout({{{{60, 50}}}});
        if (c.course) {
            // A course list on the sequence makes this a course workout.
            ex->sequenceList[0]->gpxList = course({{1000, 60}});
            ex->sequenceList[0]->gpxFilename = "tour.gpx";
        }
        load(std::move(ex));
        // Unchanged in the editor: nothing is saved before the ride.
        control<ui::Control>("btEditorSave").enabled = false;
        form->configList.storeStringValue("GPXWorkout", c.stored);
        form->configList.storeStringValue("GPXWorkoutName", c.stored.empty() ? "" : "Tour");
        form->configList.storeIntValue("GPXWorkoutSeq", c.stored.empty() ? -1 : 2);
        // marked counts the calls that mark the configuration for saving; saves counts the saves
        // themselves.
        int marked = 0, saves = 0;
        form->settingsHelp.configSaveEnabled = [&](int flag) {
            EXPECT_EQ(flag, 1);
            ++marked;
        };
        form->settingsHelp.btConfigSaveClick = [&](ui::Control*) {
            ++saves;
            return true;
        };
        start();
        run().finishExercise();
        // The second finish checks that the keys are cleared, and the configuration saved, only
        // once.
        run().finishExercise();
        EXPECT_EQ(saves, c.saves) << c.name;
        EXPECT_EQ(marked, c.saves) << c.name;
        if (c.course) {
            EXPECT_EQ(form->configList.getStringValue("GPXWorkout", "none"), "none") << c.name;
            EXPECT_EQ(form->configList.getStringValue("GPXWorkoutSeq", "none"), "-1") << c.name;
        } else {
            EXPECT_EQ(form->configList.getStringValue("GPXWorkout", ""), c.stored) << c.name;
        }
    }
}

// After 45 s the finish reports to the group session. A host reports (45, 45). A member reports
// (-1, 45) and leaves the session, unless the race display is shown, in which case it stays a
// member. Without a session nothing is reported.
TEST_F(RunFixture, GroupSessionLearnsTheFinishedWorkout) {
    struct Case {
        const char* name;
        bool member;
        bool host;
        bool raceDisplay;
        double hostDuration, memberDuration;
        bool stillMember;
        int reports;
    } cases[] = {
        {"Host", true, true, false, 45, 45, true, 1},
        {"MemberLeaves", true, false, false, -1, 45, false, 1},
        {"MemberStaysWithTheRaceDisplay", true, false, true, -1, 45, true, 1},
        {"NoSession", false, false, false, -1, -1, false, 0},
    };
    for (const Case& c : cases) {
        load(workout({{{{60, 50}}}}));
        start();
        run().processTimerStep(45, false, false, true);
        form->groupRemote.isGroupSession = c.member;
        form->groupRemote.isGroupSessionHost = c.host;
        form->groupRemote.isDisplayRaceBackground = c.raceDisplay;
        int reports = 0;
        form->groupRemote.reportExerciseFinished = [&](double host, double member) {
            EXPECT_DOUBLE_EQ(host, c.hostDuration) << c.name;
            EXPECT_DOUBLE_EQ(member, c.memberDuration) << c.name;
            ++reports;
        };
        run().finishExercise();
        EXPECT_EQ(reports, c.reports) << c.name;
        EXPECT_EQ(form->groupRemote.isGroupSession, c.stillMember) << c.name;
        // Session flags are cleared, so the next case starts outside any session.
        form->groupRemote.isGroupSession = false;
        form->groupRemote.isGroupSessionHost = false;
        form->groupRemote.isDisplayRaceBackground = false;
    }
}

}  // namespace
