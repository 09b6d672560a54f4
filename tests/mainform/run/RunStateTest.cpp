// The run state of a loaded workout: the start position, the durations, the intervals by
// the kind of workout, the snapshot for the crash journal.

#include <gtest/gtest.h>

#include "core/MyTranslate.h"
#include "tests/mainform/run/RunFixture.h"

namespace {

using namespace runtest;

// The workout has two empty sequences and then one with legs of 60 s and 30 s, so InitExercise
// skips to sequence index 2, leg 0. The next position is leg 1 of the same sequence, and the
// planned total is 60 + 30 = 90 s with nothing gone yet.
TEST_F(RunFixture, InitExerciseStartsAtTheFirstSequenceThatHasLegs) {
    load(workout({{{}}, {{}}, {{{60, 50}, {30, 100}}}}));
    run().form.exerciseTimerEnabled = true;
    run().InitExercise();
    EXPECT_EQ(run().curSeqNr, 2);
    EXPECT_EQ(run().curLoopNr, 0);
    EXPECT_EQ(run().curLegNr, 0);
    ASSERT_NE(run().curLeg, nullptr);
    EXPECT_EQ(run().curLeg->duration, 60);
    EXPECT_EQ(run().nextSeqNr, 2);
    EXPECT_EQ(run().nextLegNr, 1);
    // Nothing has been ridden yet, so the rest of the leg and of the workout equal their full
    // lengths.
    EXPECT_DOUBLE_EQ(run().legDuration, 60);
    EXPECT_DOUBLE_EQ(run().legDurationRest, 60);
    EXPECT_DOUBLE_EQ(run().exerciseDurationPlanned, 90);
    EXPECT_DOUBLE_EQ(run().exerciseDurationRest, 90);
    EXPECT_DOUBLE_EQ(run().exerciseDurationGonePlanned, 0);
    // InitExercise switches the exercise timer off even when it was running before the call.
    EXPECT_FALSE(run().form.exerciseTimerEnabled);
}

// When the only sequence has no legs, every position is -1, both pointers are null and both leg
// durations are 0. The distance display is also switched off, and the case is logged.
TEST_F(RunFixture, InitExerciseOfAnEmptyWorkoutHasNoPosition) {
    Log log;
    load(workout({{{}}}));
    run().distanceDisplay = true;
    run().InitExercise();
    EXPECT_EQ(run().curSeqNr, -1);
    EXPECT_EQ(run().curLoopNr, -1);
    EXPECT_EQ(run().curLegNr, -1);
    EXPECT_EQ(run().curLeg, nullptr);
    EXPECT_EQ(run().curSeq, nullptr);
    EXPECT_DOUBLE_EQ(run().legDuration, 0);
    EXPECT_DOUBLE_EQ(run().legDurationRest, 0);
    EXPECT_FALSE(run().distanceDisplay);
    EXPECT_TRUE(log.has("Empty Exercise!"));
}

// Without a loaded workout, InitExercise stops the timer and logs, and does nothing else. curLegNr
// keeps its preset 3, which shows that the positions are not reset.
TEST_F(RunFixture, InitExerciseWithoutAWorkoutOnlyStopsTheClock) {
    Log log;
    run().form.exerciseTimerEnabled = true;
    run().curLegNr = 3;
    run().InitExercise();
    EXPECT_FALSE(run().form.exerciseTimerEnabled);
    EXPECT_EQ(run().curLegNr, 3);
    EXPECT_TRUE(log.has("InitExercise: exercise is nil"));
}

// The code, the original code and whether the leg has a distance target choose the distance
// display and the two intervals. "ab12" with original code "ftpvo" gets the "ftpvo" values
// (1500/5000). Plain "ab12" gets 1500/1500 with a distance leg and 3000/5000 without one. Only
// "shrt3" and "shrt5" turn the distance display on.
TEST_F(RunFixture, WorkoutKindChoosesCombinationAndUpkeepIntervals) {
    struct Case {
        const char* code;
        const char* originalCode;
        bool distanceLeg;
        bool distanceDisplay;
        int combine;
        int refresh;
    } cases[] = {
        {"shrt3", "", false, true, 1500, 1500},
        {"shrt5", "", false, true, 1500, 1500},
        {"shrt6", "", false, false, 3000, 5000},
        {"ftpvo", "", false, false, 1500, 5000},
        {"ab12", "ftpvo", false, false, 1500, 5000},
        {"ab12", "", true, false, 1500, 1500},
        {"ab12", "", false, false, 3000, 5000},
    };
    for (const Case& c : cases) {
        LegValues leg{300, 80};
        if (c.distanceLeg) leg.targetMeter = 2000;
        auto ex = workout({{{leg}}});
        ex->code = c.code;
        ex->originalCode = c.originalCode;
        load(std::move(ex));
        // The label is filled first so that clearing can be seen: it ends up empty exactly when
        // the distance display is on.
        run().c.lGoneTimeExercise->setText("1:00");
        run().InitExercise();
        EXPECT_EQ(run().distanceDisplay, c.distanceDisplay) << c.code;
        EXPECT_EQ(run().noTextForExerciseTimer, c.distanceDisplay) << c.code;
        EXPECT_EQ(run().c.lGoneTimeExercise->text.empty(), c.distanceDisplay) << c.code;
        EXPECT_EQ(TTrainingValueList::combineBecauseOfTimeRatio.load(), c.combine) << c.code << "/" << c.originalCode;
        EXPECT_EQ(run().trainingRefresh.load(), c.refresh) << c.code << "/" << c.originalCode;
    }
    // The ratio is static and outlives this test, so it is put back to 3000 for later tests
    // whatever the table's last row leaves.
    TTrainingValueList::combineBecauseOfTimeRatio = 3000;
}

// The same workout is re-initialised three times: an askForStop of 2 is kept, 1 becomes 0 and 0
// stays 0.
TEST_F(RunFixture, InitExerciseResetsTheStopQuestionUnlessNeverAsked) {
    load(workout({{{{60, 50}}}}));
    for (auto [before, after] : {std::pair{2, 2}, std::pair{1, 0}, std::pair{0, 0}}) {
        run().askForStop = before;
        run().InitExercise();
        EXPECT_EQ(run().askForStop, after) << before;
    }
}

// The second rider's name is cleared, so its header falls back to the translated text plus " 2".
// The trainer with virtual shifting, forced SIM and virtShift2 make rider 2's middle arrows show
// shift images. All arrows are enabled first so that the expected disabling is visible, and the
// "Kayak" sport type turns gpxUsePace on.
TEST_F(RunFixture, InitExerciseLabelsTheGridsAndGreysTheArrows) {
    riders[1].name.clear();
    // Rider 2 shifts: a trainer with virtual shifting under forced SIM.
    auto device = simRig().trainer(ble::sim::kTrainerId, TProvider::STANDARD);
    device->virtShift = true;
    form->sensorIntake.trainer2BLEDevice.store(device);
    run().forceSIMMode2 = true;
    run().virtShift2 = true;
    auto ex = workout({{{{60, 50}}}});
    ex->sportType = "Kayak";
    load(std::move(ex));
    for (auto& arrows : run().c.riderArrows)
        for (ui::Image* a : arrows) a->enabled = true;
    run().InitExercise();
    EXPECT_EQ(run().riderGrid1.riderHeader, "Rider 1");
    EXPECT_EQ(run().riderGrid2.riderHeader, translation::get(1594, "User") + " 2");
    EXPECT_TRUE(run().riderGrid1.hasHeaderChanges);
    EXPECT_TRUE(run().gpxUsePace);
    const char* expected[2][4] = {{"WattPPG", "WattPG", "WattMG", "WattMMG"},
                                  {"WattPPG", "ShiftPlusD", "ShiftMinusD", "WattMMG"}};
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 4; ++k) {
            EXPECT_FALSE(run().c.riderArrows[r][k]->enabled);
            EXPECT_EQ(run().c.riderArrows[r][k]->bitmapName, expected[r][k]);
        }
}

// Each field gets a distinct value, so a field copied into the wrong place of the snapshot would
// fail its check.
TEST_F(RunFixture, SnapshotCarriesEachPositionAndTimeOfTheRun) {
    WorkoutRun& w = run();
    w.curLegNr = 1;
    w.curSeqNr = 2;
    w.curLoopNr = 3;
    w.nextLegNr = 4;
    w.nextSeqNr = 5;
    w.nextLoopNr = 6;
    w.legDurationGone = 7.5;
    w.legDurationGoneReal = 8.5;
    w.legDurationRest = 9.5;
    w.legDuration = 10.5;
    w.exerciseDurationGonePlanned = 11.5;
    w.exerciseDurationReal = 12.5;
    w.exerciseDurationGoneReal = 13.5;
    w.exerciseDurationRest = 14.5;
    const auto info = w.getWorkoutInfo();
    EXPECT_EQ(info->curLegNr, 1);
    EXPECT_EQ(info->curSeqNr, 2);
    EXPECT_EQ(info->curLoopNr, 3);
    EXPECT_EQ(info->nextLegNr, 4);
    EXPECT_EQ(info->nextSeqNr, 5);
    EXPECT_EQ(info->nextLoopNr, 6);
    EXPECT_DOUBLE_EQ(info->legDurationGone, 7.5);
    EXPECT_DOUBLE_EQ(info->legDurationGoneReal, 8.5);
    EXPECT_DOUBLE_EQ(info->legDurationRest, 9.5);
    EXPECT_DOUBLE_EQ(info->legDuration, 10.5);
    EXPECT_DOUBLE_EQ(info->exerciseDurationGonePlanned, 11.5);
    EXPECT_DOUBLE_EQ(info->exerciseDurationReal, 12.5);
    EXPECT_DOUBLE_EQ(info->exerciseDurationGoneReal, 13.5);
    EXPECT_DOUBLE_EQ(info->exerciseDurationRest, 14.5);
}

}  // namespace
