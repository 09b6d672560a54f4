// The editor's leg and sequence buttons, the ERG/SIM switch, the cadence buttons by sport and
// the conversion answers, on the window.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/Exercises.h"
#include "model/Rider.h"
#include "model/RiderDetails.h"
#include "tests/mainform/shell/ShellFormFixture.h"

namespace {

// Fixture with sport Bike, runDisplay off and an FTP of 250 for the editor's button handlers.
class EditorOperations : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        form->sportType = "Bike";
        form->runDisplay = false;
        form->workoutRun.ftp1 = 250;
    }
    WorkoutEditor& ed() { return form->workoutEditor; }
    TExercise& ex() { return *form->workoutLibrary.exercise; }
    WorkoutRun& run() { return form->workoutRun; }
    ui::Control& c(const char* name) { return control<ui::Control>(name); }
    // A control without a click handler fails the test instead of being called.
    void click(const char* name) {
        ui::Control& b = c(name);
        ASSERT_TRUE(b.onClick) << name;
        b.onClick(&b);
    }

    // One sequence "A" of 60 s and "B" of 120 s with three loops, ride position on A.
    void loopedWorkout() {
        // No ride position is set while the workout is built, so the edits below do not move a
        // ride.
        run().curSeqNr = run().curLegNr = -1;
        ed().newExercise(true);
        ed().insertEditorLeg(nullptr, 60, 0);
        ed().insertEditorLeg(nullptr, 120, 0);
        TSequence* seq = ex().sequenceList[0];
        seq->legList[0]->comment = "A";
        seq->legList[1]->comment = "B";
        seq->loops = 3;
        // All three totals are set to the workout's duration, as for a workout that has not been
        // ridden yet.
        run().exerciseDurationPlanned = run().exerciseDurationReal = run().exerciseDurationRest = ex().getDuration();
        ed().refreshEditor(true, true, true, false, false);
        ed().setEditPosition(0, 0, 0);
    }
};

// With the edit position on the second leg, New adds a third leg; the planned total follows
// getDuration, and Save is enabled.
TEST_F(EditorOperations, LegButtonsKeepTheTotals) {
    loopedWorkout();
    ed().setEditPosition(0, 0, 1);
    click("btLegNew");
    EXPECT_EQ(ex().sequenceList[0]->legList.count(), 3);
    EXPECT_DOUBLE_EQ(run().exerciseDurationPlanned, ex().getDuration());
    EXPECT_TRUE(c("btEditorSave").enabled);

    // The skip box takes the first leg out of the first pass.
    control<ui::CheckBox>("cbEditorSkipFirstLeg").setChecked(true);
    EXPECT_TRUE(ex().sequenceList[0]->skipFirstLeg);
    EXPECT_DOUBLE_EQ(run().exerciseDurationPlanned, ex().getDuration());

    // Merge of the last leg changes nothing.
    ed().setEditPosition(0, 0, 2);
    const int legs = ex().getLegCount();
    click("btLegMerge");
    EXPECT_EQ(ex().getLegCount(), legs);

    // A bad leg index deletes nothing.
    ed().editLegNr = 7;
    click("btLegDelete");
    EXPECT_EQ(ex().getLegCount(), legs);
    EXPECT_DOUBLE_EQ(run().exerciseDurationPlanned, ex().getDuration());
}

// Deleting the only leg removes its sequence as well; the ride and edit positions are cleared, and
// Play and the skip box are turned off.
TEST_F(EditorOperations, DeletingTheOnlyLegEmptiesTheWorkout) {
    run().curSeqNr = run().curLegNr = -1;
    ed().newExercise(true);
    ed().insertEditorLeg(nullptr, 60, 0);
    ed().refreshEditor(true, true, true, false, false);
    ed().setEditPosition(0, 0, 0);
    // Play is enabled first, so the later check shows that the delete disabled it.
    c("btPlay").enabled = true;
    click("btLegDelete");
    EXPECT_TRUE(ex().sequenceList.empty());
    EXPECT_EQ(run().curSeqNr, -1);
    EXPECT_EQ(run().curLeg, nullptr);
    EXPECT_EQ(ed().editLeg, nullptr);
    EXPECT_FALSE(c("btPlay").enabled);
    EXPECT_FALSE(c("cbEditorSkipFirstLeg").visible);
}

// Unloop writes out the two legs three times: 2 x 3 = 6 legs and one loop. The ride in loop 2, leg
// 0 moves to leg 2 x 2 + 0 = 4 of loop 0, the copy of A.
TEST_F(EditorOperations, SequencesDeletedAndUnloopedDuringARide) {
    loopedWorkout();
    // The ride stands in leg A of the third pass.
    run().curSeqNr = 0;
    run().curLoopNr = 2;
    run().curLegNr = 0;
    click("btEditorSeqUnloop");
    const TSequence* seq = ex().sequenceList[0];
    EXPECT_EQ(seq->legList.count(), 6);
    EXPECT_EQ(seq->loops, 1);
    EXPECT_EQ(run().curLoopNr, 0);
    EXPECT_EQ(run().curLegNr, 4);
    ASSERT_NE(run().curLeg, nullptr);
    EXPECT_EQ(run().curLeg, seq->legList[4]);
    EXPECT_EQ(run().curLeg->comment, "A");

    // A bad sequence index deletes nothing; a good one empties the workout.
    ed().editSeqNr = 3;
    click("btEditorSeqDelete");
    EXPECT_EQ(ex().sequenceList.count(), 1);
    // Index 0 is valid, so this delete removes the only sequence and the planned total drops to 0.
    ed().setEditPosition(0, 0, 0);
    click("btEditorSeqDelete");
    EXPECT_TRUE(ex().sequenceList.empty());
    EXPECT_EQ(run().curSeq, nullptr);
    EXPECT_EQ(run().curLeg, nullptr);
    EXPECT_DOUBLE_EQ(run().exerciseDurationPlanned, 0);
}

// Switching to SIM takes levelResistanceAlt1 (4) as the leg's levelResistance and labels the field
// %SIM; switching back restores -99, and Alt1 keeps 4.
TEST_F(EditorOperations, ErgSimSwitchAndPanels) {
    loopedWorkout();
    ed().editorSIMMode = false;
    TLeg* leg = ex().sequenceList[0]->legList[0];
    ed().setEditPosition(0, 0, 0);
    // The flag is set again after setEditPosition, so the first switch starts from ERG.
    ed().editorSIMMode = false;
    leg->levelResistance = -99;
    leg->levelResistanceAlt1 = 4;
    ed().btEditorERGSIMClick(&c("btEditorERGSIM"));
    EXPECT_TRUE(ed().editorSIMMode);
    EXPECT_EQ(leg->levelResistance, 4);
    EXPECT_EQ(control<ui::TextControl>("lSEFTPWatt").text, "%SIM");
    ed().btEditorERGSIMClick(&c("btEditorERGSIM"));
    EXPECT_EQ(leg->levelResistance, -99);
    EXPECT_EQ(leg->levelResistanceAlt1, 4);

    // The music and sequence buttons show one panel and hide the other.
    click("btEditorMusicMode");
    EXPECT_TRUE(c("pEditorMusic").visible);
    EXPECT_FALSE(c("pEditorSequence").visible);
    click("btEditorSequenceMode");
    EXPECT_FALSE(c("pEditorMusic").visible);
    EXPECT_TRUE(c("pEditorSequence").visible);
}

// Only the first and last cadence buttons are checked for each sport; the ERG/SIM switch is
// visible only for Road, and every other sport leaves SIM mode off.
TEST_F(EditorOperations, CadenceButtonsBySport) {
    loopedWorkout();
    struct Case {
        const char* sport;
        const char* first;
        const char* last;
        bool ergSim;
    };
    for (const Case& k : {Case{"Run", "130", "180", false}, Case{"Rower", "18", "33", false},
                          Case{"Ski", "30", "55", false}, Case{"Road", "60", "110", true}}) {
        ex().sportType = k.sport;
        ed().setCadenceButtonsForSport(&ex());
        EXPECT_EQ(control<ui::TextControl>("btSERPM60").text, k.first) << k.sport;
        EXPECT_EQ(control<ui::TextControl>("btSERPM110").text, k.last);
        EXPECT_EQ(c("btEditorERGSIM").visible, k.ergSim);
        if (!k.ergSim) {
            EXPECT_FALSE(ed().editorSIMMode);
        }
    }
}

// A percentage of 90 converted for rider 1 gives 225, which is 90 % of 250; converting back gives
// 90 again and sets the display maximum to 100.
TEST_F(EditorOperations, ConversionAnswersUseTheRidersThreshold) {
    loopedWorkout();
    TLeg* leg = ex().sequenceList[0]->legList[0];
    leg->levelRatio = 90;
    leg->levelRatioEnd = -1;
    auto rider = std::make_unique<TRider>();
    rider->riderDetailsList = std::make_unique<TRiderDetailsList>(true);
    rider->checkForNewRiderDetails(180, 250, 70, 180);
    // rider1 is a raw pointer to the rider held by the unique_ptr, so it is cleared at the end,
    // before that rider is destroyed.
    run().rider1 = rider.get();
    ed().convertLegPercentToAbsolute(80);
    EXPECT_EQ(leg->levelRatio, 225);
    ed().convertLegAbsoluteToPercent(82);
    EXPECT_EQ(leg->levelRatio, 90);
    EXPECT_EQ(ex().maxLevelRatioDisplay, 100);
    // No rider 2: nothing converts.
    ed().convertLegPercentToAbsolute(81);
    EXPECT_EQ(leg->levelRatio, 90);
    run().rider1 = nullptr;
}

}  // namespace
