// Play, pause and stop on the real main window: a rider on a simulated trainer starts by the
// Play button, rides on the settable clock and stops with or without the stop question; the
// start's questions and their answers re-enter the start.

#include <gtest/gtest.h>

#include "core/ConfigUtils.h"
#include "tests/mainform/run/RunFixture.h"

namespace {

using namespace runtest;
using mainform::Answer;

// savePanels counts the requests for the save panel during each test.
class PlayStopTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        form->rideHistory.storeTraining = [this] { ++savePanels; };
    }
    // Rider 1 on the simulated trainer with a workout of one leg at the given share.
    std::shared_ptr<TBluetoothLETrainer> riderOnTrainer(int levelRatio = 50, int seconds = 600) {
        // Rider 1 is activated with the simulated trainer in the trainer slot. The commands sent
        // while initialising are drained, so later checks see only those sent after Play.
        load(workout({{{{seconds, levelRatio}}}}));
        activate(1);
        run().c.cbConnectionsTrainer[0]->setChecked(true);
        riders[0].trainerDeviceID = ble::sim::kTrainerId;
        auto device = simRig().trainer(ble::sim::kTrainerId, TProvider::STANDARD);
        form->sensorIntake.trainer1BLEDevice.store(device);
        run().InitExercise();
        simRig().takeCommands();
        return device;
    }
    void press(ui::Control* control) {
        ASSERT_NE(control, nullptr);
        // A disabled button cannot be clicked on screen, so pressing one fails the test.
        ASSERT_TRUE(control->enabled) << control->name;
        control->onClick(control);
    }
    // Whole seconds of the clock, one tick each.
    void ride(int seconds) {
        // Each tick moves the clock 1000 ms and runs the timer once.
        for (int i = 0; i < seconds; ++i) tick(1000);
    }
    bool contains(const std::vector<std::string>& lines, const std::string& text) {
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    // Both riders active with a device each: the riding screen shows both panels and their
    // own play controls.
    void twoRidersOnScreen() {
        // With a heart-rate device ID each, both riders' panels and their own play controls are
        // shown once the display is configured.
        riders[0].bpmDeviceID = "bpm-1";
        riders[1].bpmDeviceID = "bpm-2";
        activate(1);
        activate(2);
        form->rideDisplay.configureRiderDisplay();
        ASSERT_TRUE(run().c.rRider[0]->visible);
        ASSERT_TRUE(run().c.rRider[1]->visible);
        ASSERT_TRUE(run().c.btRiderPlay[0]->visible);
    }
    int savePanels = 0;
};

// After 10 s, Stop ends the run at once. After 11 s it pauses the ride and asks first; "Stop"
// answers with follow-up 100 and ends the run. In both cases the ride is stopped with its ridden
// seconds, the save panel is asked for once, and the controls return to their idle state. The
// target of 125 W is 50 % of the 250 W threshold.
TEST_F(PlayStopTest, PlayRidesOnTheTrainerAndStopHandsTheRideToStoring) {
    struct Case {
        const char* name;
        int seconds;
        bool asks;
    } cases[] = {{"TenSeconds", 10, false}, {"ElevenSeconds", 11, true}};
    for (const Case& c : cases) {
        Log log;
        savePanels = 0;
        riderOnTrainer(50);
        press(run().c.btPlay);
        EXPECT_TRUE(log.has("Finish Start Play")) << c.name;
        // 50 % of the threshold power of 250 W.
        EXPECT_TRUE(contains(simRig().takeCommands(), "target power 125 W")) << c.name;
        auto ride1 = run().ride(1);
        ASSERT_NE(ride1, nullptr) << c.name;
        EXPECT_TRUE(ride1->isStarted) << c.name;
        EXPECT_FALSE(run().c.btPlay->enabled) << c.name;
        EXPECT_TRUE(run().c.btPause->enabled) << c.name;
        EXPECT_TRUE(run().c.btStop->enabled) << c.name;
        EXPECT_TRUE(form->exerciseTimerEnabled) << c.name;

        ride(c.seconds);
        EXPECT_NEAR(run().exerciseDurationGoneReal, c.seconds, 1e-6) << c.name;
        press(run().c.btStop);
        if (c.asks) {
            // Paused while the question waits; "Stop" ends the run.
            EXPECT_TRUE(ride1->isPause) << c.name;
            EXPECT_FALSE(form->exerciseTimerEnabled) << c.name;
            EXPECT_EQ(savePanels, 0) << c.name;
            const auto q = answer(Answer::Yes);
            EXPECT_EQ(q.yes, 100) << c.name;
            EXPECT_EQ(q.no, 0) << c.name;
        } else {
            EXPECT_FALSE(form->questions.takeQuestion().has_value()) << c.name;
        }
        EXPECT_TRUE(ride1->isStopped) << c.name;
        EXPECT_EQ(savePanels, 1) << c.name;
        EXPECT_FALSE(form->exerciseTimerEnabled) << c.name;
        EXPECT_TRUE(run().c.btPlay->enabled) << c.name;
        EXPECT_TRUE(run().c.rPlay->visible) << c.name;
        EXPECT_FALSE(run().c.btStop->enabled) << c.name;
        EXPECT_FALSE(run().c.btPause->enabled) << c.name;
        EXPECT_EQ(run().c.btStop->bitmapName, "StopD") << c.name;
        EXPECT_EQ(run().c.btRiderPause[0]->bitmapName, "PauseRoundG") << c.name;
        EXPECT_TRUE(log.has("enabledPlay (btStopClickX)")) << c.name;
        // The ridden stretch is recorded with the ride.
        {
            auto guard = ride1->lock();
            ASSERT_GE(ride1->exerciseDoneList->count(), 2) << c.name;
            EXPECT_NEAR(ride1->exerciseDoneList->items(1)->value, c.seconds, 1e-6) << c.name;
        }
        // The asked-once stop goes back to asking with the next workout.
        EXPECT_EQ(run().askForStop, 0) << c.name;
        // Rides and slots are dropped and a fresh simulator is used for the next case.
        release();
        rig.reset();
    }
}

// Yes stops the run. OK stops it as well, stores "2" under AskForStop and unchecks the box, so the
// question is never asked again. No leaves the ride paused with Play and Stop offered, and the
// next Stop asks again.
TEST_F(PlayStopTest, StopQuestionAnswers) {
    struct Case {
        const char* name;
        Answer answer;
        bool stopped;
        int askForStop;
        bool boxChecked;
    } cases[] = {
        {"Stop", Answer::Yes, true, 0, true},
        {"StopNeverAskAgain", Answer::OK, true, 2, false},
        {"Pause", Answer::No, false, 0, true},
    };
    for (const Case& c : cases) {
        savePanels = 0;
        // Asking is switched back on before each case.
        run().askForStop = 0;
        run().c.cbConfigAskForStop->setChecked(true);
        riderOnTrainer(50);
        press(run().c.btPlay);
        ride(20);
        press(run().c.btStop);
        answer(c.answer);
        auto ride1 = run().ride(1);
        EXPECT_EQ(ride1->isStopped.load(), c.stopped) << c.name;
        EXPECT_EQ(savePanels, c.stopped ? 1 : 0) << c.name;
        EXPECT_EQ(run().askForStop, c.askForStop) << c.name;
        EXPECT_EQ(run().c.cbConfigAskForStop->isChecked(), c.boxChecked) << c.name;
        if (c.answer == Answer::OK) {
            EXPECT_EQ(form->configList.getStringValue("AskForStop", ""), "2") << c.name;
        }
        if (!c.stopped) {
            // Paused with Play and Stop offered; the next Stop asks again.
            EXPECT_TRUE(ride1->isPause) << c.name;
            EXPECT_TRUE(run().c.btPlay->enabled) << c.name;
            EXPECT_TRUE(run().c.btStop->enabled) << c.name;
            press(run().c.btStop);
            EXPECT_EQ(answer(Answer::Yes).yes, 100) << c.name;
            EXPECT_TRUE(ride1->isStopped) << c.name;
        } else if (c.askForStop == 2) {
            // Never asked again.
            riderOnTrainer(50);
            press(run().c.btPlay);
            ride(30);
            press(run().c.btStop);
            EXPECT_FALSE(form->questions.takeQuestion().has_value()) << c.name;
            EXPECT_TRUE(run().ride(1)->isStopped) << c.name;
        }
        release();
        rig.reset();
    }
}

// Pause stops the timer and offers Play and Stop. The clock then runs 30 s while the run is
// paused. After Play, one 1 s tick adds exactly 1 s of planned time, so the paused span is not
// counted. The same ride goes on, and the log shows only one start.
TEST_F(PlayStopTest, PauseAndPlayResumeTheRun) {
    Log log;
    riderOnTrainer(50);
    press(run().c.btPlay);
    ride(5);
    press(run().c.btPause);
    auto ride1 = run().ride(1);
    EXPECT_TRUE(ride1->isPause);
    EXPECT_FALSE(form->exerciseTimerEnabled);
    EXPECT_TRUE(run().c.btPlay->enabled);
    EXPECT_TRUE(run().c.rPlay->visible);
    EXPECT_FALSE(run().c.rPause->visible);
    EXPECT_FALSE(run().c.btPause->enabled);
    EXPECT_TRUE(run().c.btStop->enabled);
    EXPECT_TRUE(log.has("enabledPlay (btPauseClickX-2)"));
    // The clock stands while paused.
    const double gone = run().exerciseDurationGonePlanned;
    clock->advanceMs(30000);
    press(run().c.btPlay);
    EXPECT_FALSE(ride1->isPause);
    EXPECT_TRUE(form->exerciseTimerEnabled);
    EXPECT_FALSE(run().c.btPlay->enabled);
    tick(1000);
    EXPECT_NEAR(run().exerciseDurationGonePlanned, gone + 1, 1e-6);
    // A resume keeps the ride: no second start.
    EXPECT_EQ(run().ride(1), ride1);
    EXPECT_EQ(log.count("PlayInner: TrainingRider1.Started"), 1);
}

// The rider's own control in the three states of a rider, with two riders on the screen.
TEST_F(PlayStopTest, RiderStatesWithTwoRidersOnScreen) {
    // Rider 1's own control pauses rider 1 alone and resumes it 10 s later; exerciseDoneStart1
    // goes from -1 to 30 (20 + 10 s). A pause of the run pauses both riders. While the run is
    // paused, rider 2's own control changes only the caption, so the next Play resumes rider 1 but
    // not rider 2. Rider 1's first stretch ends at 20 s.
    load(workout({{{{600, 50}}}}));
    twoRidersOnScreen();
    run().InitExercise();
    press(run().c.btPlay);
    auto r1 = run().ride(1);
    auto r2 = run().ride(2);
    ride(20);
    // Riding -> paused alone: the other rider rides on.
    run().btRider1PlayClick(nullptr);
    EXPECT_EQ(run().c.btRiderPlay[0]->text, ">>");
    EXPECT_EQ(run().c.btRiderPause[0]->bitmapName, "PlayRound");
    EXPECT_EQ(run().c.btRiderPlay[0]->hint, "Resume training for rider 1");
    EXPECT_TRUE(r1->isPause);
    EXPECT_FALSE(r2->isPause);
    EXPECT_DOUBLE_EQ(run().exerciseDoneStart1, -1);
    ride(10);
    // Paused alone -> riding.
    run().btRider1PlayClick(nullptr);
    EXPECT_EQ(run().c.btRiderPlay[0]->text, "||");
    EXPECT_EQ(run().c.btRiderPlay[0]->hint, "Pause training for rider 1");
    EXPECT_FALSE(r1->isPause);
    EXPECT_NEAR(run().exerciseDoneStart1, 30, 1e-6);
    // Riding -> paused with the run; its own control then only changes the caption.
    press(run().c.btPause);
    EXPECT_TRUE(r1->isPause);
    EXPECT_TRUE(r2->isPause);
    run().btRider2PlayClick(nullptr);
    EXPECT_EQ(run().c.btRiderPlay[1]->text, ">>");
    EXPECT_TRUE(r2->isPause);
    // Play resumes the run; rider 2, paused alone, stays paused.
    press(run().c.btPlay);
    EXPECT_FALSE(r1->isPause);
    EXPECT_TRUE(r2->isPause);
    // The ridden stretch of rider 1 before the own pause was recorded.
    auto guard = r1->lock();
    ASSERT_GE(r1->exerciseDoneList->count(), 2);
    EXPECT_NEAR(r1->exerciseDoneList->items(1)->value, 20, 1e-6);
}

// With one rider on screen, the rider's own control pauses and resumes the whole run, including
// its timer.
TEST_F(PlayStopTest, OneRiderOnScreenOwnControlActsOnTheRun) {
    riderOnTrainer(50);
    press(run().c.btPlay);
    ride(3);
    run().btRider1PlayClick(nullptr);
    EXPECT_FALSE(form->exerciseTimerEnabled);
    EXPECT_TRUE(run().ride(1)->isPause);
    EXPECT_EQ(run().c.btRiderPlay[0]->text, ">>");
    run().btRider1PlayClick(nullptr);
    EXPECT_TRUE(form->exerciseTimerEnabled);
    EXPECT_FALSE(run().ride(1)->isPause);
    EXPECT_EQ(run().c.btRiderPlay[0]->text, "||");
}

// A ">>" caption before the first start makes rider 1 start paused, while rider 2 starts riding.
TEST_F(PlayStopTest, FirstStartWithOwnControlShowingResumeStartsPaused) {
    load(workout({{{{600, 50}}}}));
    twoRidersOnScreen();
    run().c.btRiderPlay[0]->setText(">>");
    run().InitExercise();
    press(run().c.btPlay);
    EXPECT_TRUE(run().ride(1)->isPause);
    EXPECT_FALSE(run().ride(2)->isPause);
    EXPECT_TRUE(run().ride(2)->isStarted);
}

// Play without an active rider asks a question instead of starting. Its follow-up code is 102 with
// one profile and 103 with two. Once answered, the start runs again. Yes or OK activate the rider
// named by the control passed in; No starts without a user.
TEST_F(PlayStopTest, NoActiveRiderQuestionReentersTheStart) {
    struct Case {
        const char* name;
        int profiles;
        Answer answer;
        int followUp;
        int activeRider;  // 0: none
    } cases[] = {
        {"OneProfileActivate", 1, Answer::Yes, 102, 1},
        {"OneProfileWithoutUser", 1, Answer::No, 102, 0},
        {"TwoProfilesActivateSecond", 2, Answer::OK, 103, 2},
    };
    for (const Case& c : cases) {
        Log log;
        // The rider list holds the fixture's riders, one or two of them as the case needs.
        form->riderList = std::make_unique<TRiderList>(false);
        for (int i = 0; i < c.profiles; ++i) form->riderList->add(&riders[i]);
        int activations = 0;
        form->settingsHelp.btActivateRiderClick = [&](ui::Control* sender) {
            ++activations;
            for (int r = 0; r < 2; ++r)
                if (sender == run().c.iWizardRiderCheck[r]) activate(r + 1);
        };
        load(workout({{{{600, 50}}}}));
        run().InitExercise();
        press(run().c.btPlay);
        EXPECT_FALSE(log.has("Finish Start Play")) << c.name;
        const auto q = answer(c.answer);
        EXPECT_EQ(q.yes, c.followUp) << c.name;
        EXPECT_EQ(q.no, c.followUp) << c.name;
        EXPECT_TRUE(log.has("Finish Start Play")) << c.name;
        EXPECT_EQ(activations, c.activeRider ? 1 : 0) << c.name;
        EXPECT_EQ(run().trainingRider1Set.load(), c.activeRider == 1) << c.name;
        EXPECT_EQ(run().trainingRider2Set.load(), c.activeRider == 2) << c.name;
        // Stops the run and undoes activation, the profile check and the list, so the next case
        // starts with no active rider.
        run().askForStop = 1;
        run().btStopClick(nullptr);
        release();
        run().c.cbConnectionsRider[0]->setChecked(false);
        run().c.cbConnectionsRider[1]->setChecked(false);
        run().checkedProfiles = false;
        form->riderList.reset();
    }
}

// A bike workout with a runner profile, or the reverse, shows an info text and starts no ride.
TEST_F(PlayStopTest, WrongRiderProfileForTheSportStartsNothing) {
    struct Case {
        const char* name;
        const char* workoutSport;
        const char* riderType;
        const char* error;
    } cases[] = {
        {"BikeWorkoutRunner", "Road", "Run", "You need to activate first a bike user profile"},
        {"RunWorkoutCyclist", "Run", "Road", "You need to activate first a Run -user profile"},
    };
    for (const Case& c : cases) {
        Log log;
        riders[0].typeStr = c.riderType;
        auto ex = workout({{{{600, 50}}}});
        ex->sportType = c.workoutSport;
        load(std::move(ex));
        activate(1);
        run().InitExercise();
        press(run().c.btPlay);
        auto info = form->questions.takeInfo();
        ASSERT_TRUE(info.has_value()) << c.name;
        EXPECT_NE(info->text.find(c.error), std::string::npos) << c.name << ": " << info->text;
        EXPECT_FALSE(run().trainingRider1Set) << c.name;
        EXPECT_FALSE(log.has("Finish Start Play")) << c.name;
        // Cleared so that the next case checks the profiles again.
        run().checkedProfiles = false;
    }
}

// A failed start check logs the refusal, leaves Play and the rider's own control enabled and
// creates no ride. A start entered again with a modal result skips the check, so it still ran only
// once.
TEST_F(PlayStopTest, FailedStartCheckOffersPlayAgainAndAnAnswerSkipsIt) {
    Log log;
    riderOnTrainer(50);
    int checks = 0;
    run().checkStartPossible = [&] {
        ++checks;
        return false;
    };
    press(run().c.btPlay);
    EXPECT_TRUE(log.has("Can't start Play"));
    EXPECT_TRUE(run().c.btPlay->enabled);
    EXPECT_TRUE(run().c.btRiderPlay[0]->enabled);
    EXPECT_FALSE(run().trainingRider1Set);
    // A start re-entered after an answer skips the checks.
    run().form.modalResultGiven = 1;
    run().btPlayClickInner(nullptr);
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(log.has("Finish Start Play"));
}

// With the run display on, Play first shows a 10 s countdown and starts no ride. The phase flags
// are then set as the countdown's end would leave them, and the start is entered again.
TEST_F(PlayStopTest, TreadmillStartsAfterTheCountdown) {
    riderOnTrainer(50);
    form->runDisplay = true;
    press(run().c.btPlay);
    EXPECT_TRUE(run().inPreRestartPhase1);
    EXPECT_TRUE(run().c.rCountdown->visible);
    EXPECT_EQ(run().c.lCountdown->text, "10");
    EXPECT_FALSE(run().ride(1)->isStarted);
    // The tick re-enters the start after 10 s without a further press.
    run().inPreRestartPhase1 = false;
    run().inPreRestartPhase2 = true;
    run().btPlayClickInner(run().c.btPlay);
    EXPECT_TRUE(run().ride(1)->isStarted);
    EXPECT_FALSE(run().c.rCountdown->visible);
}

TEST_F(PlayStopTest, FreeTrainingGetsItsFileName) {
    // The file name below carries this clock time from year to minute; the seconds are dropped.
    clock->set(core::encodeDateTime(2026, 3, 4, 5, 6, 7, 0));
    load(workout({{{{600, 50}}}}));
    run().simpleExercise = true;
    control<ui::Edit>("eConfigMyExerciseDirectory").setText("{programData}\\MyExercises");
    run().InitExercise();
    // Set again after InitExercise, so that Play sees a free training.
    run().simpleExercise = true;
    press(run().c.btPlay);
    EXPECT_EQ(form->workoutLibrary.exercise->comment, "{programData}\\MyExercises\\FreeTraining_202603040506.pdzx");
}

}  // namespace
