// The editor's simple panel on the window: level and value buttons with the level bands,
// the duration buttons with the ride's times, the heart-rate and target-distance fields,
// the value captions and the guards of a paused ride.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mainform/editor/Simple.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "model/RiderDetails.h"
#include "tests/mainform/shell/ShellFormFixture.h"

namespace {

class EditorSimple : public ShellFormFixture {
protected:
    // Sequence 0 has five legs of 200 s at ratio 100 and level L, and sequence 1 has one default
    // leg; the grid is then built so that an edited leg is selected.
    void SetUp() override {
        ShellFormFixture::SetUp();
        form->sportType = "Bike";
        form->runDisplay = false;
        auto ex = std::make_shared<TExercise>();
        ex->sportType = "Bike";
        ex->ratioExercise = true;
        auto* seq = new TSequence();
        for (int i = 0; i < 5; ++i) {
            auto* leg = new TLeg();
            leg->duration = 200;
            leg->levelRatio = 100;
            leg->legLevel = TLegLevel::L;
            seq->legList.add(leg);
        }
        ex->sequenceList.add(seq);
        ex->sequenceList.add(new TSequence());
        ex->sequenceList[1]->legList.add(new TLeg());
        form->workoutLibrary.exercise = ex;
        form->workoutRun.ratioExercise = true;
        ed().buildLegGrid(true, false);
    }
    WorkoutEditor& ed() { return form->workoutEditor; }
    TLeg& leg() { return *ed().editLeg; }
    ui::Control& c(const char* name) { return control<ui::Control>(name); }
    // Clicks a named control through its own onClick, passing the control itself as the sender.
    void press(const char* name) { c(name).onClick(&c(name)); }
};

TEST_F(EditorSimple, LevelAndValueButtonsKeepTheBands) {
    // XL sets the level and moves the ratio to that level's value, 110; the grid's ratio cell for
    // the leg and the save button follow.
    press("btSEXL");
    EXPECT_EQ(leg().legLevel, TLegLevel::XL);
    EXPECT_EQ(leg().levelRatio, 110);
    EXPECT_EQ(control<ui::Grid>("sgExercise").cellText(2, 1), "110");
    EXPECT_TRUE(c("btEditorSave").enabled);
    press("btSEL");
    EXPECT_EQ(leg().levelRatio, 100);
    // The level is set to M by hand, so the next press shows that a chosen value moves the level
    // back into its band.
    leg().legLevel = TLegLevel::M;
    workouteditor::setSimpleEditorPercentCaptions(ed());
    EXPECT_EQ(control<ui::TextControl>("btSEWatt90").text, "90");
    press("btSEWatt90");
    EXPECT_EQ(leg().levelRatio, 90);
    EXPECT_EQ(leg().legLevel, TLegLevel::L);
    // Plus 25 is added to the current 90, giving 115, which falls into the XL band.
    press("btSEWattPlus25");
    EXPECT_EQ(leg().levelRatio, 115);
    EXPECT_EQ(leg().legLevel, TLegLevel::XL);
}

TEST_F(EditorSimple, DurationButtonsMoveTheRideTimes) {
    // The edited leg is made the ride's running leg, so its ride times move with the edit.
    form->workoutRun.curLeg = ed().editLeg;
    form->workoutRun.legDuration = form->workoutRun.legDurationRest = 200;
    form->workoutRun.exerciseDurationPlanned = 1000;
    control<ui::TextControl>("btSEMinMinus300").text = "-5m";
    // 200 s minus 300 s would be negative, so the leg stops at 1 s; the ride's leg times become 1
    // and the planned total drops by 199, from 1000 to 801.
    press("btSEMinMinus300");
    EXPECT_EQ(leg().duration, 1);
    EXPECT_DOUBLE_EQ(form->workoutRun.legDuration, 1);
    EXPECT_DOUBLE_EQ(form->workoutRun.legDurationRest, 1);
    EXPECT_DOUBLE_EQ(form->workoutRun.exerciseDurationPlanned, 801);
    EXPECT_EQ(control<ui::Grid>("sgExercise").cellText(5, 1), "00:01");
}

TEST_F(EditorSimple, HeartRateAndDistanceFields) {
    auto& bpm = control<ui::TextControl>("eSEBPM");
    bpm.text = "120";
    // 120 is above the allowed maximum, so both bounds and the field become 100 and an info
    // message names that maximum.
    workouteditor::eSEBPMExit(ed());
    EXPECT_EQ(leg().bpmMin, 100);
    EXPECT_EQ(leg().bpmMax, 100);
    EXPECT_EQ(bpm.text, "100");
    const auto info = form->questions.takeInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->text.find("maximum of 100%") != std::string::npos, true);
    bpm.text = "";
    // An empty field stores -1 as the heart rate.
    workouteditor::eSEBPMExit(ed());
    EXPECT_EQ(leg().bpmMin, -1);

    auto& metres = control<ui::TextControl>("eSETargetMeter");
    std::uint16_t key = 0;
    char32_t letter = U'a';
    // A letter key is swallowed: the handler zeroes the character it was passed.
    workouteditor::eSETargetMeterKeyDown(ed(), &metres, key, letter);
    EXPECT_EQ(letter, 0u);
    metres.text = "1500";
    std::uint16_t enter = 13;
    char32_t none = 0;
    // Enter, key 13, applies the typed metres to the leg.
    workouteditor::eSETargetMeterKeyDown(ed(), &metres, enter, none);
    EXPECT_EQ(leg().targetMeter, 1500);
    // A number too large for the field is refused, and the previous 1500 stays.
    metres.text = "99999999999";
    workouteditor::eSETargetMeterExit(ed());
    EXPECT_EQ(leg().targetMeter, 1500);
    metres.text = "";
    // An empty field stores -1 as the target distance.
    workouteditor::eSETargetMeterExit(ed());
    EXPECT_EQ(leg().targetMeter, -1);
}

TEST_F(EditorSimple, AbsoluteCaptionsWithoutAThresholdUse200) {
    // No rider threshold is set, so 200 W is the base: 55% gives 110 and 90% gives 180.
    workouteditor::setSimpleEditorAbsoluteCaptions(ed());
    EXPECT_EQ(control<ui::TextControl>("btSEWatt55").text, "110");
    EXPECT_EQ(control<ui::TextControl>("btSEWatt90").text, "180");
    workouteditor::setSimpleEditorInclineCaptions(ed());
    EXPECT_EQ(control<ui::TextControl>("btSEWattPlus1").text, "+1%");
    EXPECT_EQ(c("btSEWattPlus1").hint, "increase the inclination of the current segment by 1%");
}

TEST_F(EditorSimple, PausedRideGuardsTheLegsBeforeIt) {
    // The ride is on leg 2 of sequence 0, which is grid row 3, and an enabled pause button marks
    // the ride as running.
    WorkoutRun& run = form->workoutRun;
    run.curSeqNr = 0;
    run.curLegNr = 2;
    run.curLoopNr = 0;
    run.curSeq = form->workoutLibrary.exercise->sequenceList[0];
    c("btPause").enabled = true;
    auto& grid = control<ui::Grid>("sgExercise");
    struct Case {
        int row;
        bool up, down, del;
    };
    // Row 3, the running leg, can't move or be deleted; row 4 can't move above it; row 5 is free;
    // row 6, the last row, can't move down.
    for (const Case& k : {Case{3, false, false, false}, Case{4, false, true, true}, Case{5, true, true, true},
                          Case{6, true, false, true}}) {
        SCOPED_TRACE(k.row);
        grid.selectRow(k.row);
        ed().sgExerciseCellClick(&grid, 0, k.row);
        EXPECT_EQ(c("btSEUp").enabled, k.up);
        EXPECT_EQ(c("btSEDown").enabled, k.down);
        EXPECT_EQ(c("btSEDelete").enabled, k.del);
    }
    // Without a ride every guard holds.
    c("btPause").enabled = false;
    // Row 2 lies before the running leg, but with the pause button disabled it can move up and be
    // deleted.
    grid.selectRow(2);
    ed().sgExerciseCellClick(&grid, 0, 2);
    EXPECT_TRUE(c("btSEUp").enabled);
    EXPECT_TRUE(c("btSEDelete").enabled);
}

}  // namespace

namespace {

TEST_F(EditorSimple, UnitSwitchAsksToConvertAndRemembersTheMode) {
    // A watt workout with rider 1's threshold: the switch makes it a ratio workout at once.
    auto rider = std::make_unique<TRider>();
    rider->riderDetailsList = std::make_unique<TRiderDetailsList>();
    // The rider's details carry the threshold of 250 that the question quotes below.
    rider->checkForNewRiderDetails(190, 250, 750, 1800);
    form->workoutRun.rider1 = rider.get();
    form->workoutLibrary.exercise->ratioExercise = false;
    form->workoutRun.ratioExercise = false;
    ed().updateEditorRatioSwitch();
    auto& unit = c("btSEFTP2Watt");
    // Cleared first so the "NORATIO" value afterwards comes from the press.
    unit.tagString = "";
    // One press turns the watt workout into a ratio workout at once: the list jumps to its first
    // entry, captions show percentages, and the leg's stored ratio of 100 is left unchanged.
    press("btSEFTP2Watt");
    EXPECT_TRUE(form->workoutLibrary.exercise->ratioExercise);
    EXPECT_TRUE(form->workoutRun.ratioExercise);
    EXPECT_EQ(unit.tagString, "NORATIO");
    EXPECT_EQ(control<ui::ComboBox>("cbLegRatio").itemIndex(), 0);
    EXPECT_EQ(control<ui::TextControl>("btSEWatt55").text, "55");
    EXPECT_EQ(leg().levelRatio, 100);
    // A queued yes answer lets the pending question be taken and read.
    form->questions.queueStep(true);
    const auto question = form->questions.takeQuestion();
    ASSERT_TRUE(question.has_value());
    EXPECT_EQ(question->text, "Should we recalculate the Watt-values on base of your FTP of 250 in percentage-values?");
    EXPECT_EQ(question->yes, 82);
    // Reset before the unique_ptr frees the rider, so the form is not left pointing at freed
    // memory.
    form->workoutRun.rider1 = nullptr;
}

TEST_F(EditorSimple, ChosenValueSetsTheTarget) {
    auto& field = control<ui::ComboBox>("cbLegRatio");
    ed().updateEditorRatioSwitch();
    field.setItemIndex(3);
    // The leg display fills the list again afterwards: the chosen text counts.
    const std::string chosen = field.items[3].text;
    workouteditor::cbLegRatioClosePopup(ed(), &field);
    EXPECT_EQ(leg().levelRatio, std::stoi(chosen));
    EXPECT_EQ(control<ui::TextControl>("eSEFTPWatt").text, chosen);
}

}  // namespace

namespace {

TEST_F(EditorSimple, UpOnTheFirstLegMakesANewFirstSequence) {
    TExercise& ex = *form->workoutLibrary.exercise;
    // A mark on the first leg, to find it after the move.
    ex.sequenceList[0]->legList[0]->levelRatio = 42;
    // Up on the first leg of the first sequence splits it off into a new sequence of its own,
    // leaving 4 legs in the old one and 3 sequences in all.
    press("btSEUp");
    ASSERT_EQ(ex.sequenceList.count(), 3);
    ASSERT_EQ(ex.sequenceList[0]->legList.count(), 1);
    EXPECT_EQ(ex.sequenceList[0]->legList[0]->levelRatio, 42);
    EXPECT_EQ(ex.sequenceList[1]->legList.count(), 4);
    EXPECT_EQ(ed().editSeqNr, 0);
    EXPECT_EQ(ed().editLegNr, 0);
    // Down on the last leg of the sequence moves it to the front of the next one.
    press("btSEDown");
    EXPECT_EQ(ex.sequenceList.count(), 2);
    EXPECT_EQ(ex.sequenceList[0]->legList.count(), 5);
    EXPECT_EQ(ed().editSeqNr, 0);
    EXPECT_EQ(ed().editLegNr, 0);
    // Without a selected leg nothing moves.
    ed().setEditPosition(-1, -1, -1);
    press("btSEDown");
    EXPECT_EQ(ex.sequenceList[0]->legList.count(), 5);
}

TEST_F(EditorSimple, DraggedRowsMoveLegsAcrossSequences) {
    TExercise& ex = *form->workoutLibrary.exercise;
    // Marks 55 and 77 tell the first leg of each sequence apart after the moves.
    ex.sequenceList[0]->legList[0]->levelRatio = 55;
    ex.sequenceList[1]->legList[0]->levelRatio = 77;
    ed().buildLegGrid(true, false);
    // Row 0 can't be dragged, and a drop aimed at row 0 is moved to row 1.
    EXPECT_FALSE(workouteditor::sgExerciseCanDragRow(ed(), 0));
    EXPECT_TRUE(workouteditor::sgExerciseCanDragRow(ed(), 2));
    EXPECT_EQ(workouteditor::sgExerciseBeforeRowDrop(ed(), 0), 1);
    // Into the next sequence: after its first leg.
    workouteditor::sgExerciseRowDragged(ed(), 1, 6);
    ASSERT_EQ(ex.sequenceList[1]->legList.count(), 2);
    EXPECT_EQ(ex.sequenceList[1]->legList[1]->levelRatio, 55);
    EXPECT_EQ(ed().editSeqNr, 1);
    EXPECT_EQ(ed().editLegNr, 1);
    // Back into the first sequence: before its last leg.
    workouteditor::sgExerciseRowDragged(ed(), 5, 1);
    ASSERT_EQ(ex.sequenceList[0]->legList.count(), 5);
    EXPECT_EQ(ex.sequenceList[0]->legList[3]->levelRatio, 77);
    // The only leg of a sequence: the emptied sequence goes.
    workouteditor::sgExerciseRowDragged(ed(), 6, 2);
    EXPECT_EQ(ex.sequenceList.count(), 1);
    EXPECT_EQ(ex.sequenceList[0]->legList.count(), 6);
    // No drag while a sequence repeats.
    ex.sequenceList[0]->loops = 2;
    EXPECT_FALSE(workouteditor::sgExerciseCanDragRow(ed(), 2));
    // While any sequence loops, drops are refused with -1.
    EXPECT_EQ(workouteditor::sgExerciseBeforeRowDrop(ed(), 2), -1);
}

}  // namespace
