// The editor's new workout, leg insertion, the template images and the leg and sequence
// buttons.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/Exercises.h"
#include "tests/mainform/shell/ShellFormFixture.h"

namespace {

class EditorTemplates : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        form->sportType = "Bike";
        form->runDisplay = false;
        // A threshold of 250 for the first rider, which the templates and inserted legs can use.
        form->workoutRun.ftp1 = 250;
    }
    WorkoutEditor& ed() { return form->workoutEditor; }
    TExercise& ex() { return *form->workoutLibrary.exercise; }
    ui::Control& c(const char* name) { return control<ui::Control>(name); }

    // The fresh workout: one sequence with one leg of 180 s.
    void freshWorkout(const std::string& sport) {
        // The ride's position is cleared before the new workout so that no old leg stays current.
        form->workoutRun.curSeqNr = form->workoutRun.curLegNr = -1;
        ed().newExercise(true);
        ex().sportType = sport;
        // A duration of -1 asks for the default length, as the inserted-leg cases show (180 s).
        ed().insertEditorLeg(nullptr, -1, 0);
        ed().refreshEditor(true, true, true, false, false);
    }
    // Each template image goes through the same handler, and the sender picks the template.
    void click(const char* image) { ed().iEditorS1Click(&c(image)); }
};

TEST_F(EditorTemplates, NewWorkoutIsEmptyAndNamed) {
    form->runDisplay = true;
    // With false, the new workout is left with no sequence.
    ed().newExercise(false);
    EXPECT_TRUE(ex().isEmpty());
    EXPECT_TRUE(ex().ratioExercise);
    EXPECT_EQ(ex().name, "New workout (please change this name)");
    EXPECT_EQ(control<ui::ComboBox>("cbEditorMaxRatio").selectedText(), "150");
    EXPECT_EQ(control<ui::TextControl>("eEditorName").text, ex().name);
    // No sequence left: the loops choice shows "1".
    EXPECT_EQ(control<ui::ComboBox>("cbEditorSeqLoops").itemIndex(), 1);
    EXPECT_EQ(ed().editSeqNr, -1);
}

TEST_F(EditorTemplates, WholeWorkoutTemplates) {
    struct Case {
        const char* image;
        const char* sport;
        int duration;
        int rows;
        int firstRatio, firstEnd;
    };
    // firstEnd -1 marks a first leg without a ramp; W1 ramps from 50 to 60 on a bike but from 80
    // to 85 on a run.
    for (const Case& k : {Case{"iEditorW1", "Bike", 2100, 7, 50, 60}, Case{"iEditorW1", "Run", 2100, 7, 80, 85},
                          Case{"iEditorW2", "Bike", 2100, 7, 60, -1},
                          Case{"iEditorW3", "Bike", 2940, 15, 60, -1}}) {
        SCOPED_TRACE(std::string(k.image) + " " + k.sport);
        freshWorkout(k.sport);
        // A second sequence: the whole-workout templates empty the workout anyway.
        ed().insertEditorLeg(&c("btEditorSeqNew"), 100, 0);
        click(k.image);
        EXPECT_EQ(ex().getDuration(), k.duration);
        // One grid row is taken off for the header.
        EXPECT_EQ(control<ui::Grid>("sgExercise").rowCount() - 1, k.rows);
        const TLeg* first = ex().sequenceList[0]->legList[0];
        EXPECT_EQ(first->levelRatio, k.firstRatio);
        EXPECT_EQ(first->levelRatioEnd, k.firstEnd);
        EXPECT_EQ(ex().sequenceList[0]->name, "WarmUp");
        // The ride's planned time is set to the template's total.
        EXPECT_DOUBLE_EQ(form->workoutRun.exerciseDurationPlanned, k.duration);
        EXPECT_TRUE(c("btEditorSave").enabled);
        EXPECT_FALSE(c("btEditorUpload").enabled);
    }
    // The pyramid's last leg in a run workout.
    freshWorkout("Run");
    click("iEditorW3");
    const TSequence* pyramid = ex().sequenceList[1];
    // The pyramid is the second sequence, with 13 legs.
    ASSERT_EQ(pyramid->legList.count(), 13);
    EXPECT_EQ(pyramid->legList[12]->levelRatio, 120);
    EXPECT_EQ(pyramid->legList[12]->legLevel, TLegLevel::XL);
    EXPECT_EQ(pyramid->legList[12]->rpm, 70);
    EXPECT_EQ(pyramid->legList[12]->bpmMax, 80);
    EXPECT_EQ(pyramid->name, "Main-Part");
}

TEST_F(EditorTemplates, SequenceTemplatesReplaceOnlyAFreshWorkout) {
    freshWorkout("Bike");
    // S4 on the fresh one-leg workout replaces it with a single loop sequence: 3 loops that skip
    // the last leg, 1500 s in all.
    click("iEditorS4");
    ASSERT_EQ(ex().sequenceList.count(), 1);
    const TSequence* loop = ex().sequenceList[0];
    EXPECT_EQ(loop->loops, 3);
    EXPECT_TRUE(loop->skipLastLeg);
    EXPECT_EQ(loop->name, "Main-Part (Loop)");
    EXPECT_EQ(ex().getDuration(), 1500);
    // Now the workout is no fresh one: S1 adds its warm-up after the edited sequence.
    ed().setEditPosition(0, 0, 0);
    form->workoutRun.exerciseDurationPlanned = 1500;
    // With a leg selected, S1 adds its 300 s warm-up after the edited sequence: 1500 + 300 = 1800,
    // and the edit position moves onto the new sequence.
    click("iEditorS1");
    ASSERT_EQ(ex().sequenceList.count(), 2);
    EXPECT_EQ(ex().sequenceList[1]->name, "WarmUp");
    EXPECT_EQ(ex().getDuration(), 1800);
    EXPECT_DOUBLE_EQ(form->workoutRun.exerciseDurationPlanned, 1800);
    EXPECT_EQ(ed().editSeqNr, 1);
    EXPECT_EQ(ed().editLegNr, 0);
    // S6 keeps the last leg of the loop.
    click("iEditorS6");
    EXPECT_FALSE(ex().sequenceList[2]->skipLastLeg);
    EXPECT_EQ(ex().getDuration(), 1800 + 1800);
}

TEST_F(EditorTemplates, InsertedLegFillsThePlaylist) {
    struct Case {
        bool edited;
        int duration;
        double playlistLonger;
        int expected;
    };
    // Rows: with no leg yet, -1 takes the playlist's 45 s lead but falls back to 180 s for a 10 s
    // lead, and 0 stays 0; after a 120 s leg, 0 takes 120 s for a 10 s lead and 45 s for a 45 s
    // lead, and an explicit 30 stays 30.
    for (const Case& k : {Case{false, -1, 45, 45}, Case{false, -1, 10, 180}, Case{false, 0, 45, 0},
                          Case{true, 0, 10, 120}, Case{true, 0, 45, 45}, Case{true, 30, 45, 30}}) {
        SCOPED_TRACE(std::to_string(k.edited) + " " + std::to_string(k.duration) + " " +
                     std::to_string(k.playlistLonger));
        ed().newExercise(false);
        if (k.edited) {
            // A 120 s leg first, so that the next insert has an edited leg to start from.
            ed().insertEditorLeg(nullptr, 120, 0);
        }
        const double before = ex().getDuration();
        // The playlist is made k.playlistLonger seconds longer than the workout so far.
        ed().playListDuration = [&] { return before + k.playlistLonger; };
        ed().insertEditorLeg(nullptr, k.duration, 0);
        // Cleared while the lambda's captured before and k are still alive, and so that later
        // inserts don't use it.
        ed().playListDuration = nullptr;
        EXPECT_EQ(ed().editLeg->duration, k.expected);
        EXPECT_TRUE(ed().editLeg->bpmDefault);
    }
    // A new leg without an edited one: level S, cadence 80, heart rate 60, run incline 0.
    ed().newExercise(false);
    ex().sportType = "Run";
    ed().insertEditorLeg(nullptr, 60, 0);
    EXPECT_EQ(ed().editLeg->legLevel, TLegLevel::S);
    EXPECT_EQ(ed().editLeg->rpm, 80);
    EXPECT_EQ(ed().editLeg->bpmMin, 60);
    EXPECT_EQ(ed().editLeg->levelResistance, 0);
}

TEST_F(EditorTemplates, ClearingLeavesNoSequenceAndTheRideStartsOver) {
    freshWorkout("Bike");
    click("iEditorW2");
    // Clearing removes every sequence and the ride's current one.
    ed().btLegClearClick(nullptr);
    EXPECT_EQ(ex().sequenceList.count(), 0);
    EXPECT_EQ(form->workoutRun.curSeq, nullptr);
    EXPECT_FALSE(c("btLegClear").enabled);
    EXPECT_TRUE(c("btEditorSeqNew").enabled);
    // The first leg after clearing becomes the ride's current leg again, in sequence 0.
    ed().insertEditorLeg(nullptr, 60, 0);
    EXPECT_EQ(form->workoutRun.curSeqNr, 0);
    EXPECT_EQ(form->workoutRun.curLeg, ed().editLeg);
}

}  // namespace
