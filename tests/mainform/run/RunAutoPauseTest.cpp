// Per-rider auto pause (marks from the sensor thread, acted on by the display tick) and the
// deferred run actions.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/mainform/run/RunFixture.h"

namespace {

using namespace runtest;

// TDateTime counts in days, so one second is 1/86400; for example, kStart + 4 * kSecond lies four
// seconds after kStart.
constexpr double kSecond = 1.0 / 86400.0;

// Puts a recorded ride into the state the auto-pause checks read: the rider's grid with the
// displayed power, the current lap's target and the rider's check flag.
class AutoPauseTest : public RunFixture {
protected:
    // A started ride of the rider with a current target and a displayed power.
    std::shared_ptr<TTraining> riding(int rider, int targetWatt, int power) {
        auto ride = recordedRide(rider, std::make_shared<RecordingTrainer>());
        // Rider 1 takes riderGrid1 and any other number takes riderGrid2; setPower and the check
        // flag use the same choice.
        TRiderGrid& grid = rider == 1 ? run().riderGrid1 : run().riderGrid2;
        // The ride is linked to the grid, so the power written by setPower is the power this ride
        // shows.
        ride->riderGrid = &grid;
        setPower(rider, power);
        {
            // The lap target is written under the ride's lock, and the guard ends with its block
            // before the check flag is set.
            auto guard = ride->lock();
            // A ride without a current lap keeps its target untouched.
            if (ride->currentLap) ride->currentLap->targetWatt = targetWatt;
        }
        (rider == 1 ? run().autoPauseCheck1 : run().autoPauseCheck2) = true;
        return ride;
    }
    void setPower(int rider, int power) {
        TRiderGrid& grid = rider == 1 ? run().riderGrid1 : run().riderGrid2;
        // These tests pass power only as the text of cell (0, 0), so "0" stands for a rider who
        // sends no power.
        grid.setCell(0, 0, TRiderGridCell(std::to_string(power), 0xFFFFFFFF));
    }
};

// The cases show the rule: 11 W marks and 10 W does not, so the target must be above 10 W.
// useOfGPXData 1 blocks the mark while 0 and -1 allow it. A check that is switched off, or a ride
// paused by hand, gives no mark.
TEST_F(AutoPauseTest, PauseMarkNeedsATargetAboveTenWattsAndNoPower) {
    struct Case {
        const char* name;
        int target;
        int power;
        int useOfGPXData;
        bool check;
        bool ridePaused;
        bool marked;
    } cases[] = {
        {"ZeroPowerAtEleven", 11, 0, -1, true, false, true},
        {"TargetTenWatts", 10, 0, -1, true, false, false},
        {"Pedalling", 200, 90, -1, true, false, false},
        {"CourseFollowsRider", 200, 0, 1, true, false, false},
        {"FixedCourseDurations", 200, 0, 0, true, false, true},
        {"AutoPauseOff", 200, 0, -1, false, false, false},
        {"RidePausedByHand", 200, 0, -1, true, true, false},
    };
    // Each case builds a fresh ride and ends with release(), so no case sees the ride or marks of
    // the one before.
    for (const Case& c : cases) {
        auto ride = riding(1, c.target, c.power);
        // This overrides the true that riding() set, which is how the AutoPauseOff case turns the
        // check off.
        run().autoPauseCheck1 = c.check;
        run().useOfGPXData = c.useOfGPXData;
        if (c.ridePaused) ride->pause(nullptr);
        // Setting nextAutoPauseCheck to 0 makes a check due at kStart in every case, so the window
        // of an earlier case cannot hide a mark.
        run().nextAutoPauseCheck = 0;
        run().autoPauseEnter1 = false;
        // In these tests the flag true goes with rider 1 and false with rider 2; the result must
        // agree with the mark left in autoPauseEnter1.
        EXPECT_EQ(run().detectAutoPause(kStart, true), c.marked) << c.name;
        EXPECT_EQ(run().autoPauseEnter1.load(), c.marked) << c.name;
        release();
    }
}

// Both riders share one nextAutoPauseCheck. A mark at t makes the next check due at t + 4 s,
// checks before then return false, and the mark at t + 4 s moves the due time on to t + 8 s.
TEST_F(AutoPauseTest, OneCheckWindowForBothRiders) {
    riding(1, 200, 0);
    riding(2, 200, 0);
    TDateTime t = kStart;
    // Rider 1's zero comes first and is marked; rider 2's in the same window is not.
    EXPECT_TRUE(run().detectAutoPause(t, true));
    // This call is one second after the first mark and still inside the same window, so rider 2
    // gets no mark.
    EXPECT_FALSE(run().detectAutoPause(t + 1 * kSecond, false));
    EXPECT_FALSE(run().autoPauseEnter2);
    // Right after the check nothing is due; the first zero after 4 s marks rider 2.
    EXPECT_FALSE(run().detectAutoPause(t + 3.9 * kSecond, false));
    EXPECT_TRUE(run().detectAutoPause(t + 4 * kSecond, false));
    EXPECT_TRUE(run().autoPauseEnter2);
    EXPECT_DOUBLE_EQ(run().nextAutoPauseCheck.load(), t + 8 * kSecond);
}

// A resume mark needs autoPause2 set and displayed power above zero, and 1 W is already enough.
// useOfGPXData 2 blocks it, and a rider who is not auto-paused never gets one.
TEST_F(AutoPauseTest, ResumeMarkOnlyForAnAutoPausedRider) {
    struct Case {
        const char* name;
        bool autoPaused;
        int power;
        int useOfGPXData;
        bool marked;
    } cases[] = {
        {"PedalsAgain", true, 1, -1, true},
        {"StillStanding", true, 0, -1, false},
        {"PausedByHand", false, 150, -1, false},
        {"CourseFollowsRider", true, 150, 2, false},
    };
    for (const Case& c : cases) {
        riding(2, 200, c.power);
        // autoPause2 is written directly, as if an earlier tick had auto-paused rider 2.
        run().autoPause2 = c.autoPaused;
        // The mark is cleared first so that only this case's detection can set it.
        run().autoPauseContinued2 = false;
        run().useOfGPXData = c.useOfGPXData;
        EXPECT_EQ(run().detectAutoResume(false), c.marked) << c.name;
        EXPECT_EQ(run().autoPauseContinued2.load(), c.marked) << c.name;
        release();
    }
}

// The display tick acts on the marks. autoPauseEnter1 turns into autoPause1, the mark clears, a
// log line is written and the info panel shows the message. A later autoPauseContinued1 undoes the
// pause and starts the timer again.
TEST_F(AutoPauseTest, DisplayTickPausesAndResumesTheRider) {
    Log log;
    // One leg of 600 s at ratio 50.
    load(workout({{{{600, 50}}}}));
    activate(1);
    run().InitExercise();
    // Play starts the run; the assertion makes sure the exercise timer is running before any pause
    // is tested.
    run().btPlayClick(run().c.btPlay);
    ASSERT_TRUE(form->exerciseTimerEnabled);
    auto ride = run().ride(1);
    run().autoPauseEnter1 = true;
    run().autoPauseContinued2 = true;  // waits for a later tick
    form->rideDisplay.riderDisplayTimer(nullptr);
    EXPECT_TRUE(run().autoPause1);
    EXPECT_FALSE(run().autoPauseEnter1);
    EXPECT_TRUE(run().autoPauseContinued2);
    EXPECT_TRUE(log.has("Pause training in structured/fixed duration mode(1)"));
    // One rider on the screen: the whole run pauses.
    EXPECT_TRUE(ride->isPause);
    EXPECT_FALSE(form->exerciseTimerEnabled);
    // The pause is announced in the mNextInfo panel with the "AutoPause activated" text.
    EXPECT_TRUE(run().c.mNextInfo->visible);
    EXPECT_NE(run().c.mNextInfoT->text().find("AutoPause activated"), std::string::npos);
    // Rider 2's mark is cleared so the second tick serves only rider 1's resume mark.
    run().autoPauseContinued2 = false;
    run().autoPauseContinued1 = true;
    form->rideDisplay.riderDisplayTimer(nullptr);
    EXPECT_FALSE(run().autoPause1);
    EXPECT_TRUE(log.has("Start training from AutoPause (1)"));
    EXPECT_FALSE(ride->isPause);
    EXPECT_TRUE(form->exerciseTimerEnabled);
}

// The sensor thread sets marks while the display tick acts on them.
TEST_F(AutoPauseTest, MarksFromASecondThread) {
    // With a single panel visible, a pause would stop the whole run, as
    // DisplayTickPausesAndResumesTheRider shows.
    run().c.pRider[1]->visible = true;  // each rider pauses alone
    auto r1 = riding(1, 200, 0);
    auto r2 = riding(2, 200, 0);
    run().c.btPause->enabled = true;
    // Both threads touch done, so it is atomic; it tells the serving loop that no new marks will
    // come.
    std::atomic<bool> done{false};
    std::thread sensor([&] {
        TDateTime t = kStart;
        // Steps of 0.9 s: the due checks fall to either rider. The riders send no power, so
        // the sensor thread asks for pauses only (a resume mark would race with the tick).
        for (int i = 0; i < 2000; ++i) {
            t += 0.9 * kSecond;
            // The flag alternates with each step. With steps of 0.9 s and a 4-s window, a check
            // falls due about every fifth step, so both flag values get due checks.
            run().detectAutoPause(t, i % 2 == 0);
        }
        done = true;
    });
    int ticks = 0;
    // The loop goes on until the sensor has finished and no mark is pending, so a mark set just
    // before done is still served. The counter caps the loop at a million rounds so that a hang
    // ends as a failed expectation.
    while (!done || run().autoPauseEnter1 || run().autoPauseEnter2) {
        run().serveAutoPauseMarks();
        if (++ticks > 1000000) break;
    }
    // The join comes before the expectations so that every mark the thread set has been served and
    // can be seen.
    sensor.join();
    EXPECT_TRUE(run().autoPause1);
    EXPECT_TRUE(run().autoPause2);
    EXPECT_TRUE(r1->isPause);
    EXPECT_TRUE(r2->isPause);
}

// doButtonClick holds one pending index and its sender, and the display tick runs the action for
// that index and then clears it. Indices 1 to 3 reach the answers, 4 to 6 and 8 to 10 the run
// buttons, 13 and 14 the player steps, and 15 and 16 the media player.
TEST_F(AutoPauseTest, DeferredActionsLastRequestWinsAndUnknownOnesAreDropped) {
    std::vector<std::string> calls;
    // Each recorded action appends its name to calls, which is captured by reference, so one entry
    // means exactly one action ran.
    auto record = [&calls](const char* name) { return [&calls, name](ui::Control*) { calls.push_back(name); }; };
    run().doStepBackward = record("stepBackward");
    run().doBackward = record("backward");
    run().btPlayClickX = record("play");
    run().doForward = record("forward");
    run().doStepForward = record("stepForward");
    run().btStopClickX = record("stop");
    run().doPlayerStepBackward = record("playerStepBackward");
    run().doPlayerStepForward = record("playerStepForward");
    form->media.startPlayer = record("startPlayer");
    form->media.pausePlayer = record("pausePlayer");
    // Three answers are registered under id 900 as Yes, OK and No; indices 1, 2 and 3 reach them
    // in that order.
    for (int n : {101, 102, 103}) {
        form->registerAnswer({900}, n == 101 ? mainform::Answer::Yes : n == 102 ? mainform::Answer::OK : mainform::Answer::No,
                             [&calls, n](ui::Control*, int) { calls.push_back("answer" + std::to_string(n)); });
    }
    struct Case {
        int index;
        const char* call;
    } cases[] = {{1, "answer101"},        {2, "answer102"},        {3, "answer103"},    {4, "stepBackward"},
                 {5, "backward"},         {6, "play"},             {8, "forward"},      {9, "stepForward"},
                 {10, "stop"},            {13, "playerStepBackward"}, {14, "playerStepForward"},
                 {15, "startPlayer"},     {16, "pausePlayer"}};
    for (const Case& c : cases) {
        calls.clear();
        // Both follow-up ids point at 900 so the answer indices find the handlers registered
        // above.
        form->modalFollowUpYes = 900;
        form->modalFollowUpNo = 900;
        // pPlay is disabled first so that the check below shows that indices 4 to 10 enable it
        // again.
        run().c.pPlay->enabled = false;
        // modalResultGiven starts at 1; only the stepping actions (4, 5, 8, 9, 13 and 14) are
        // expected to reset it to -1.
        run().form.modalResultGiven = 1;
        run().doButtonClick.set(c.index, run().c.btPlay);
        form->rideDisplay.riderDisplayTimer(nullptr);
        ASSERT_EQ(calls.size(), 1u) << c.index;
        EXPECT_EQ(calls[0], c.call) << c.index;
        EXPECT_FALSE(run().doButtonClick.pending()) << c.index;
        if (c.index >= 4 && c.index <= 10) {
            EXPECT_TRUE(run().c.pPlay->enabled) << c.index;
        }
        const bool resetsAnswer =
            c.index == 4 || c.index == 5 || c.index == 8 || c.index == 9 || c.index == 13 || c.index == 14;
        if (resetsAnswer) {
            EXPECT_EQ(run().form.modalResultGiven, -1) << c.index;
        }
    }
    // Two requests before a tick: only the second runs.
    calls.clear();
    run().doButtonClick.set(4, nullptr);
    // There is one pending slot, so this call overwrites index 4 and only stop runs.
    run().doButtonClick.set(10, nullptr);
    form->rideDisplay.riderDisplayTimer(nullptr);
    // The second tick finds nothing pending, which shows that stop ran once and not twice.
    form->rideDisplay.riderDisplayTimer(nullptr);
    EXPECT_EQ(calls, std::vector<std::string>{"stop"});
    // Numbers outside 1 to 16 are dropped.
    for (int index : {0, 17}) {
        calls.clear();
        run().doButtonClick.set(index, nullptr);
        form->rideDisplay.riderDisplayTimer(nullptr);
        EXPECT_TRUE(calls.empty()) << index;
        EXPECT_FALSE(run().doButtonClick.pending()) << index;
    }
}

// Index 11 pauses rider 1 alone while rider 2 rides on, and index 7 with btPause as sender pauses
// the whole run, including rider 2, and stops the exercise timer.
TEST_F(AutoPauseTest, DeferredPauseAndRiderActionsActOnTheRun) {
    load(workout({{{{600, 50}}}}));
    activate(1);
    activate(2);
    // Two visible rider panels keep index 11 from pausing the whole run.
    run().c.pRider[1]->visible = true;
    run().InitExercise();
    run().btPlayClick(run().c.btPlay);
    // 11: rider 1 alone.
    run().doButtonClick.set(11, nullptr);
    form->rideDisplay.riderDisplayTimer(nullptr);
    EXPECT_TRUE(run().ride(1)->isPause);
    EXPECT_FALSE(run().ride(2)->isPause);
    // 7: the whole run.
    run().doButtonClick.set(7, run().c.btPause);
    form->rideDisplay.riderDisplayTimer(nullptr);
    EXPECT_TRUE(run().ride(2)->isPause);
    EXPECT_FALSE(form->exerciseTimerEnabled);
}

// btLap1Click does nothing without a ride and nothing for a ride that is not started.
// btTrainingLapClick adds exactly one lap to each started ride.
TEST_F(AutoPauseTest, LapButtons) {
    // No ride started: nothing happens.
    run().btLap1Click(nullptr);
    // The third argument false gives a recorded ride that has not been started.
    auto ride = recordedRide(1, std::make_shared<RecordingTrainer>(), false);
    const int before = ride->lapList->count();
    run().btLap1Click(nullptr);
    EXPECT_EQ(ride->lapList->count(), before);
    auto r1 = recordedRide(1, std::make_shared<RecordingTrainer>());
    auto r2 = recordedRide(2, std::make_shared<RecordingTrainer>());
    const int laps1 = r1->lapList->count();
    const int laps2 = r2->lapList->count();
    clock->advanceMs(30000);
    run().btTrainingLapClick(nullptr);
    EXPECT_EQ(r1->lapList->count(), laps1 + 1);
    EXPECT_EQ(r2->lapList->count(), laps2 + 1);
}

// A missing first rider counts as the same sport, and Road and MTB count as one sport, while Road
// and Run do not.
TEST_F(AutoPauseTest, SameSportType) {
    TRider road, mtb, run1, run2;
    road.typeStr = "Road";
    mtb.typeStr = "MTB";
    run1.typeStr = "Run";
    run2.typeStr = "Run";
    EXPECT_TRUE(WorkoutRun::isSameSportType(nullptr, &road));
    EXPECT_TRUE(WorkoutRun::isSameSportType(&road, &mtb));
    EXPECT_TRUE(WorkoutRun::isSameSportType(&run1, &run2));
    EXPECT_FALSE(WorkoutRun::isSameSportType(&road, &run1));
}

}  // namespace
