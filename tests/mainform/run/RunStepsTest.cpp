// Stepping within a workout: the four jumps, the course question before a jump, the step
// buttons and the course distance after a jump.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/mainform/run/RunFixture.h"

namespace {

using namespace runtest;

// The four step controls that press() maps to their click handlers.
enum class Button { StepBackward, StepForward, Backward, Forward };

// One press of a button after the run has advanced to a given time. leg, legGone and planned are
// the expected leg index, seconds gone in that leg and planned seconds gone in the workout
// afterwards.
struct JumpCase {
    const char* name;
    double at;  // seconds into the workout of six legs of 60 s
    Button button;
    int leg;
    double legGone;
    double planned;
};

class JumpTest : public RunFixture, public ::testing::WithParamInterface<JumpCase> {
protected:
    // Each handler is called with its own button control as the sender, the same as a real click.
    void press(Button button) {
        switch (button) {
            case Button::StepBackward:
                run().btStepBackwardClick(run().c.btStepBackward);
                break;
            case Button::StepForward:
                run().btStepForwardClick(run().c.btStepForward);
                break;
            case Button::Backward:
                run().btBackwardClick(run().c.btBackward);
                break;
            case Button::Forward:
                run().btForwardClick(run().c.btForward);
                break;
        }
    }
};

// Six legs of 60 s make 360 s. After the timer reaches c.at and the button is pressed, the rests
// must be the complements 60 - legGone and 360 - planned. The media sync must run exactly once,
// with play on and without the course.
TEST_P(JumpTest, JumpMovesThePositionAsIfTheTimeHadPassed) {
    const JumpCase& c = GetParam();
    load(workout({{{{60, 50}, {60, 60}, {60, 70}, {60, 80}, {60, 90}, {60, 100}}}}));
    start();
    int synced = 0;
    // The counter lets the test check that each jump resyncs the media once.
    form->media.syncExercise = [&](bool play, bool useCourse) {
        EXPECT_TRUE(play);
        EXPECT_FALSE(useCourse);
        ++synced;
    };
    run().processTimerStep(c.at, false, false, true);
    press(c.button);
    EXPECT_EQ(run().curLegNr, c.leg) << c.name;
    EXPECT_NEAR(run().legDurationGone, c.legGone, 1e-9) << c.name;
    EXPECT_NEAR(run().legDurationRest, 60 - c.legGone, 1e-9) << c.name;
    EXPECT_NEAR(run().exerciseDurationGonePlanned, c.planned, 1e-9) << c.name;
    EXPECT_NEAR(run().exerciseDurationRest, 360 - c.planned, 1e-9) << c.name;
    EXPECT_EQ(synced, 1) << c.name;
    EXPECT_TRUE(run().c.btStepBackward->enabled) << c.name;
}

// StepBackward at 243 s (3 s into leg 4) goes to the start of leg 3 (180 s), but at 245 s (5 s in)
// it restarts leg 4 (240 s). At 3 s into leg 0 there is no earlier leg, so the run restarts at 0.
// StepForward at 70 s goes to leg 2 at 120 s. Backward subtracts 60 s but stops at 0: 150 gives 90
// (leg 1, 30 s in) and 30 gives 0. Forward at 10 s gives 70 s (leg 1, 10 s in).
INSTANTIATE_TEST_SUITE_P(
    Jumps, JumpTest,
    ::testing::Values(JumpCase{"StepBackThreeSecondsIntoLegFive", 243, Button::StepBackward, 3, 0, 180},
                      JumpCase{"StepBackFiveSecondsIntoLegFive", 245, Button::StepBackward, 4, 0, 240},
                      JumpCase{"StepBackInTheFirstFourSeconds", 3, Button::StepBackward, 0, 0, 0},
                      JumpCase{"StepForwardToTheLegEnd", 70, Button::StepForward, 2, 0, 120},
                      JumpCase{"BackwardThirtyAfterTheStart", 30, Button::Backward, 0, 0, 0},
                      JumpCase{"BackwardAMinuteAtMost", 150, Button::Backward, 1, 30, 90},
                      JumpCase{"ForwardAMinuteAtMost", 10, Button::Forward, 1, 10, 70}),
    [](const auto& info) { return std::string(info.param.name); });

// With two 60 s legs the workout lasts 120 s, so a one-minute forward from 100 s goes past the end
// and the timer stops.
TEST_F(RunFixture, ForwardWithTwentySecondsLeftEndsTheWorkout) {
    load(workout({{{{60, 50}, {60, 60}}}}));
    start();
    run().processTimerStep(100, false, false, true);
    run().btForwardClick(run().c.btForward);
    EXPECT_FALSE(run().form.exerciseTimerEnabled);
}

// A one-leg course sequence of the given length is followed by a 60 s sequence. A step forward
// from the start moves at most 600 s: 1800 gives 600, while 700 gives the leg's own 700, which is
// its end.
TEST_F(RunFixture, StepForwardInALongCoursePartJumpsTenMinutes) {
    for (auto [duration, jump] : {std::pair{1800.0, 600.0}, std::pair{700.0, 700.0}}) {
        auto ex = workout({{{{static_cast<int>(duration), 50}}}, {{{60, 80}}}});
        // One course point covering 1000 m over the leg's whole duration.
        ex->sequenceList[0]->gpxList = course({{1000, duration}});
        load(std::move(ex));
        start();
        run().btStepForwardClick(run().c.btStepForward);
        EXPECT_NEAR(run().exerciseDurationGonePlanned, jump, 1e-9) << duration;
    }
}

// A step forward from leg 0 shows the next-leg panel, and its text must begin with "1.2 ".
TEST_F(RunFixture, StepForwardShowsTheNextLegForTenSeconds) {
    load(workout({{{{60, 50}, {60, 60}, {60, 70}}}}));
    start();
    run().btStepForwardClick(run().c.btStepForward);
    EXPECT_TRUE(run().c.mNextInfo->visible);
    // The time-to-live is a clock value in days, so the difference times milliseconds per day must
    // be about 10000 ms, within 1 ms.
    EXPECT_NEAR((form->showNextInfoTTL - core::Clock::now()) * core::kMSecsPerDay, 10000, 1);
    ASSERT_FALSE(run().c.mNextInfoT->lines.empty());
    EXPECT_EQ(run().c.mNextInfoT->lines[0].rfind("1.2 ", 0), 0u) << run().c.mNextInfoT->lines[0];
}

// The crash file is opened in a temporary folder and writing is switched on. A step forward 30 s
// into the first 60 s leg must then leave a record containing "W|30|60". The file is deleted at
// the end so no journal stays behind.
TEST_F(RunFixture, JumpsAreWrittenIntoTheCrashJournal) {
    load(workout({{{{60, 50}, {60, 60}}}}));
    start();
    auto ride = recordedRide(1, std::make_shared<RecordingTrainer>());
    const std::string folder = ::testing::TempDir() + "run-ward/";
    std::filesystem::create_directories(folder);
    ride->initCrashFile(true, false, folder, -1, run().getWorkoutInfo(), "", folder, "", "");
    run().doWriteCrashFile = true;
    run().processTimerStep(30, false, false, true);
    run().btStepForwardClick(run().c.btStepForward);
    // The whole file is read in binary mode and searched as one string, so the line layout around
    // the record does not matter.
    std::ifstream in(ride->getCrashFilename(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("W|30|60"), std::string::npos) << text;
    ride->deleteCrashFile();
}

// Each row loads a workout, advances it and then disables and re-enables the ward buttons. This
// recomputes the enabled state from the run rather than from what start() left. A distance target
// in a later leg disables only the minute steps. A leg that ends by distance disables everything,
// and a target of 0 m counts as a time leg. The last leg disables step forward, and a
// group-session guest gets no steps at all.
TEST_F(RunFixture, StepButtonsFollowTheLegAndTheWorkout) {
    struct Case {
        const char* name;
        std::vector<LegValues> legs;
        double at;
        bool groupGuest;
        bool stepForward, stepBackward, minuteSteps;
    } cases[] = {
        {"PlainLeg", {{60, 50}, {60, 80}}, 10, false, true, true, true},
        {"DistanceTargetsLaterDisableMinuteSteps",
         {{60, 50}, LegValues{.duration = 60, .levelRatio = 80, .targetMeter = 500}},
         10,
         false,
         true,
         true,
         false},
        {"LegEndingByDistanceEnablesNothing",
         {LegValues{.duration = 60, .levelRatio = 80, .targetMeter = 500}, {60, 50}},
         0,
         false,
         false,
         false,
         false},
        {"TargetOfZeroMetresIsATimeLeg",
         {LegValues{.duration = 60, .levelRatio = 80, .targetMeter = 0}, {60, 50}},
         10,
         false,
         true,
         true,
         true},
        {"LastLegOfAPlainWorkout", {{60, 50}, {60, 80}}, 70, false, false, true, true},
        {"GuestOfAGroupSession", {{60, 50}, {60, 80}}, 10, true, false, false, false},
    };
    for (const Case& c : cases) {
        load(workout({{c.legs}}));
        start();
        form->groupRemote.isGroupSession = c.groupGuest;
        run().processTimerStep(c.at, false, false, true);
        run().enabledWardButtons(false);
        run().enabledWardButtons(true);
        EXPECT_EQ(run().c.btStepForward->enabled, c.stepForward) << c.name;
        EXPECT_EQ(run().c.btStepForward->bitmapName, c.stepForward ? "StepForwardA" : "StepForwardD") << c.name;
        EXPECT_EQ(run().c.btStepBackward->enabled, c.stepBackward) << c.name;
        EXPECT_EQ(run().c.btForward->enabled, c.minuteSteps) << c.name;
        EXPECT_EQ(run().c.rBackward->enabled, c.minuteSteps) << c.name;
        EXPECT_EQ(run().c.btBackward->bitmapName, c.minuteSteps ? "BackwardA" : "BackwardD") << c.name;
        // The group flag is cleared so that the next row starts outside a session.
        form->groupRemote.isGroupSession = false;
    }
}

// Disabling also covers the player step buttons, their images and the step-forward area, not only
// the main step buttons.
TEST_F(RunFixture, DisabledStepButtonsIncludeThePlayerSteps) {
    run().c.btPlayerStepForward->enabled = true;
    run().enabledWardButtons(false);
    EXPECT_FALSE(run().c.btPlayerStepForward->enabled);
    EXPECT_FALSE(run().c.btPlayerStepBackward->enabled);
    EXPECT_EQ(run().c.iPlayerStepForward->bitmapName, "PlayForwardD");
    EXPECT_FALSE(run().c.rStepForward->enabled);
}

// A course sequence of three legs ridden with a running course recording.
class CourseQuestionTest : public RunFixture {
protected:
    // The recorded ride whose course recording the question may stop.
    std::shared_ptr<TTraining> ride;
    // The first sequence has three 600 s legs over one course point of 5000 m and 1800 s, followed
    // by a plain 60 s sequence. The recording list is created and marked running under the ride's
    // lock.
    void SetUp() override {
        RunFixture::SetUp();
        auto ex = workout({{{{600, 50}, {600, 60}, {600, 70}}}, {{{60, 80}}}});
        ex->sequenceList[0]->gpxList = course({{5000, 1800}});
        load(std::move(ex));
        start();
        ride = recordedRide(1, std::make_shared<RecordingTrainer>());
        auto guard = ride->lock();
        ride->gpxValueListList = std::make_unique<TTrainingGPXValueListList>("course", true);
        ride->gpxValueListList->running = true;
    }
    // The running flag is read under the ride's lock, the same lock SetUp used to set it.
    bool recording() {
        auto guard = ride->lock();
        return ride->gpxValueListList->running;
    }
};

// At 700 s the run is in leg 1, the middle leg of the course. A step forward there does not move.
// It queues a question instead, keeps the button as the object waiting for the answer and leaves
// the recording running.
TEST_F(CourseQuestionTest, AStepInTheMiddleOfACourseAsksFirst) {
    run().processTimerStep(700, false, false, true);
    ASSERT_EQ(run().curLegNr, 1);
    run().btStepForwardClick(run().c.btStepForward);
    EXPECT_EQ(run().curLegNr, 1);
    const auto question = form->questions.takeQuestion();
    ASSERT_TRUE(question.has_value());
    EXPECT_EQ(question->yes, 40);
    EXPECT_EQ(question->no, 40);
    EXPECT_NE(question->text.find("gpx-tracking will be finished"), std::string::npos);
    EXPECT_EQ(run().modalResultObject, run().c.btStepForward);
    EXPECT_TRUE(recording());
}

// "No" runs first, on purpose. It leaves the run at leg 0 with the recording on and clears the
// waiting object, so the following "yes" still starts from leg 0. "Yes" then steps to leg 1, stops
// the recording and logs why.
TEST_F(CourseQuestionTest, YesRunsTheWaitingStepAndEndsTheRecordingNoDropsIt) {
    for (bool yes : {false, true}) {
        Log log;
        run().btStepForwardClick(run().c.btStepForward);
        run().answerStepQuestion(yes);
        EXPECT_EQ(run().curLegNr, yes ? 1 : 0) << yes;
        EXPECT_EQ(recording(), !yes) << yes;
        EXPECT_EQ(log.has("Stop gpx-recording as there was a timer step"), yes) << yes;
        EXPECT_EQ(log.has(yes ? "ModalResultObject (61)" : "ModalResultObject (35)"), true) << yes;
        if (!yes) {
            EXPECT_EQ(run().modalResultObject, nullptr);
        }
    }
}

// With an answer already given, doStepForward does not ask again and steps straight to leg 1.
TEST_F(CourseQuestionTest, AStepAfterAnAnsweredQuestionDoesNotAskAgain) {
    run().form.modalResultGiven = 1;
    run().doStepForward(run().c.btStepForward);
    EXPECT_EQ(run().curLegNr, 1);
    EXPECT_FALSE(form->questions.takeQuestion().has_value());
}

// At 1300 s the run is in leg 2, the course's last leg, so the check allows the step at once and
// no question is queued.
TEST_F(CourseQuestionTest, NoQuestionOnTheLastLegOfTheCourse) {
    run().processTimerStep(1300, false, false, true);
    ASSERT_EQ(run().curLegNr, 2);
    EXPECT_TRUE(*run().checkGpxStepAllowed(run().c.btStepBackward));
    EXPECT_FALSE(form->questions.takeQuestion().has_value());
}

// Each course point is a segment of the given metres and seconds that follows the one before. jump
// is in seconds, negative for backwards, and pointStart is where the new point is expected to
// begin.
struct DistanceCase {
    const char* name;
    std::vector<std::pair<double, double>> points;  // metres, seconds
    int point;                                      // the point the rider is on
    double gone;                                    // planned seconds gone, course starts at 0
    double jump;
    int useOfGPXData;
    int newPoint;
    double newDistance;
    double pointStart;
};

class DistanceAfterJumpTest : public RunFixture, public ::testing::WithParamInterface<DistanceCase> {};

// distanceInSeq is preset to 77, so an unchanged 77 shows that the jump was ignored. The new
// distance must also be finite, which matters when a point has no duration.
TEST_P(DistanceAfterJumpTest, RidersDistanceFollowsTheJump) {
    const DistanceCase& c = GetParam();
    auto ex = workout({{{{600, 50}}}});
    ex->sequenceList[0]->gpxList = course(c.points);
    load(std::move(ex));
    run().InitExercise();
    auto ride = recordedRide(1, std::make_shared<RecordingTrainer>());
    {
        auto guard = ride->lock();
        ride->distanceInSeq = 77;
    }
    run().curGPXZoomIndex = c.point;
    run().curGpxData = 0;
    run().exerciseDurationGonePlanned = c.gone;
    run().useOfGPXData = c.useOfGPXData;
    // The jump is applied from the preset point and time, without running the timer.
    run().changeElapsedDistance(c.jump);
    auto guard = ride->lock();
    EXPECT_TRUE(std::isfinite(ride->distanceInSeq.load())) << c.name;
    EXPECT_NEAR(ride->distanceInSeq, c.newDistance, 1e-9) << c.name;
    EXPECT_EQ(run().curGPXZoomIndex, c.newPoint) << c.name;
    if (c.newPoint != c.point) {
        EXPECT_NEAR(run().curGpxZoomIndexDistance, c.pointStart, 1e-9) << c.name;
    }
}

// With segments (100 m, 10 s), (200 m, 20 s), (300 m, 30 s), 15 s + 20 s = 35 s falls 5 s into the
// third segment: 300 + 300 × 5/30 = 350 m. The point start is 300 m or 30 s, depending on
// useOfGPXData. 40 - 35 = 5 s gives 50 m in the first segment. A 0.5 s jump, or a target of 115 s
// past the 30 s course, leaves 77. From the zero-length first point, 5 s gives 50 + 50 = 100 m.
// Going back below 0 gives point 0 and 0 m.
INSTANTIATE_TEST_SUITE_P(
    Points, DistanceAfterJumpTest,
    ::testing::Values(
        DistanceCase{"ForwardByDistance", {{100, 10}, {200, 20}, {300, 30}}, 1, 15, 20, 1, 2, 350, 300},
        DistanceCase{"ForwardByTime", {{100, 10}, {200, 20}, {300, 30}}, 1, 15, 20, 0, 2, 350, 30},
        DistanceCase{"Back", {{100, 10}, {200, 20}, {300, 30}}, 2, 40, -35, 1, 0, 50, 0},
        DistanceCase{"HalfASecondChangesNothing", {{100, 10}, {200, 20}}, 1, 15, 0.5, 1, 1, 77, 0},
        DistanceCase{"BeyondTheCourseChangesNothing", {{100, 10}, {200, 20}}, 1, 15, 100, 1, 1, 77, 0},
        // A point of no duration is never split.
        DistanceCase{"FromAPointOfNoDuration", {{50, 0}, {100, 10}}, 0, 0, 5, 1, 1, 100, 50},
        DistanceCase{"BackOntoAPointOfNoDuration", {{50, 0}, {100, 10}}, 1, 4, -9, 1, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
