// The editor selector over the window: the choices per sport, what each choice hands to
// the new-workout operation and the editor's switches, the two ways out, and its layout.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/EditorSelector.h"
#include "model/Exercises.h"
#include "tests/mainform/shell/ShellFormFixture.h"

namespace {

class EditorSelector : public ShellFormFixture {
protected:
    // The sport is set before the selector is shown because the choices and texts shown depend on
    // it; the returned reference is the selector form held by the workout editor.
    TFEditorSelector& open(const std::string& sport) {
        form->sportType = sport;
        form->workoutEditor.showEditorSelector();
        return *form->workoutEditor.editorSelectorForm;
    }
    // Casts without a check, so it must only be given controls that really are text controls, such
    // as the buttons and labels read below.
    static std::string text(const ui::Control* c) { return static_cast<const ui::TextControl*>(c)->text; }
};

TEST_F(EditorSelector, ChoicesAndTextsFollowTheSport) {
    struct Case {
        const char* sport;
        bool fourChoices;
        const char* question;
        const char* first;
        const char* firstLabel;
    };
    // An empty sport gets the same four choices and bike texts as "Bike"; the other sports get two
    // choices and their own wording for the first choice.
    const Case cases[] = {
        {"Bike", true, "How should your bike workout be structured in the editor?", "Resistance with ERG-Mode",
         "You input the resistance in FTP-Ratio/Watt"},
        {"", true, "How should your bike workout be structured in the editor?", "Resistance with ERG-Mode",
         "You input the resistance in FTP-Ratio/Watt"},
        {"Rower", false, "How should your workout be structured in the editor?", "Resistance as FTP-Ratio",
         "In the user profile you have entered your FTP (Functional Threshold Power) in Watt,\nand in the editor the "
         "load is controlled as a percentage"},
        {"Run", false, "How should your running unit be structured in the editor?", "Pace as FTPa-Ratio",
         "In the user profile you have entered your FTPa (Functional Threshold Pace) in the format 'min:sec',\nand in "
         "the editor the load is controlled as a percentage"},
    };
    for (const Case& c : cases) {
        TFEditorSelector& s = open(c.sport);
        // isBike follows the four-choice column, so the empty sport counts as a bike here.
        EXPECT_EQ(s.isBike, c.fourChoices) << c.sport;
        EXPECT_TRUE(s.pEditorSelector->visible);
        EXPECT_TRUE(form->rBackground->visible);
        EXPECT_EQ(s.pEditorSelector->parent(), form->rBackground);
        EXPECT_TRUE(s.btEditorERG->visible && s.btEditorSIM->visible && s.lEditorSIM->visible) << c.sport;
        // The mixed and heart-rate choices, with their labels, appear exactly for the four-choice
        // sports and are hidden for the others.
        for (const ui::Control* more : {s.btEditorMixed, s.lEditorMixed, s.btEditorBPM, s.lEditorBPM})
            EXPECT_EQ(more->visible, c.fourChoices) << c.sport << " " << more->name;
        // The two unit toggles stay hidden in every case, even though the next test clicks them.
        EXPECT_FALSE(s.rbERG_Ratio->visible);
        EXPECT_FALSE(s.rbERG_Watt->visible);
        // The expected question goes through the same getImprovedText2 as the shown text, so only
        // the source wording is compared.
        EXPECT_EQ(s.mEditorQuestion->text(), TPedalzonF::getImprovedText2(c.question)) << c.sport;
        EXPECT_EQ(text(s.btEditorERG), c.first) << c.sport;
        EXPECT_EQ(text(s.lEditorERG), c.firstLabel) << c.sport;
        EXPECT_EQ(text(s.btEditorSelectorCancel), "Cancel");
        EXPECT_EQ(text(s.btEditorSelectorToChange), "Open Workout to adjust it");
    }
    // After the loop the last opened sport is "Run", so the second choice reads as a pace in
    // minutes and seconds.
    EXPECT_EQ(text(form->workoutEditor.editorSelectorForm->btEditorSIM), "Pace in \"min:sec\"");
}

TEST_F(EditorSelector, EachChoiceCreatesItsKindOfWorkout) {
    ui::Control& ergSim = control<ui::Control>("btEditorERGSIM");
    ui::Control& unit = control<ui::Control>("btSEFTP2Watt");
    struct Case {
        const char* sport;
        const char* button;
        bool watt;  // the hidden toggle set to absolute values first
        bool ratio, bpmErg, simMode;
        int ergSimShown, unitShown;  // -1: left as it was
    };
    // Rows: bike resistance with the watt toggle gives an absolute workout; bike SIM sets the
    // editor's SIM mode and hides the unit switch; mixed shows the ERG/SIM switch; heart rate sets
    // bpmErg and leaves the unit switch alone; a run's second choice and a swim with the watt
    // toggle give absolute workouts.
    const Case cases[] = {
        {"Bike", "btEditorERG", false, true, false, false, 0, 1},
        {"Bike", "btEditorERG", true, false, false, false, 0, 1},
        {"Bike", "btEditorSIM", false, true, false, true, 0, 0},
        {"Bike", "btEditorMixed", false, true, false, false, 1, 1},
        {"Bike", "btEditorBPM", false, true, true, false, 0, -1},
        {"Run", "btEditorERG", false, true, false, false, 0, 0},
        {"Run", "btEditorSIM", false, false, false, false, 0, 0},
        {"Swim", "btEditorSIM", true, false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        TFEditorSelector& s = open(c.sport);
        // The toggle is set through its click handler before the choice, as a user would do.
        if (c.watt)
            s.rbERG_WattClick(s.rbERG_Watt);
        else
            s.rbERG_RatioClick(s.rbERG_Ratio);
        // Each switch starts in the state opposite to the expected one.
        ergSim.visible = c.ergSimShown != 1;
        // Kept so the rows marked -1 can check that the switch kept its prior value; for the
        // heart-rate row unitShown is -1, so unitBefore is true and the switch must still be
        // shown.
        const bool unitBefore = c.unitShown != 1;
        unit.visible = unitBefore;
        // Cleared so that a non-null exercise afterwards proves the click created it.
        form->workoutLibrary.exercise.reset();
        ui::Control* button = form->findChild(c.button);
        ASSERT_NE(button, nullptr) << "the dialog's controls live in the window";
        button->onClick(button);
        // The new workout of that kind, with its one leg, in the editor's mode.
        const TExercise* ex = form->workoutLibrary.exercise.get();
        ASSERT_NE(ex, nullptr) << c.sport << " " << c.button;
        EXPECT_EQ(ex->ratioExercise, c.ratio) << c.sport << " " << c.button;
        EXPECT_EQ(form->workoutRun.ratioExercise, c.ratio) << c.sport << " " << c.button;
        EXPECT_EQ(ex->bpmErg, c.bpmErg) << c.sport << " " << c.button;
        EXPECT_EQ(ex->sportType, c.sport);
        EXPECT_EQ(form->workoutEditor.editorSIMMode, c.simMode) << c.sport << " " << c.button;
        // An assert, because the next line indexes the first sequence.
        ASSERT_EQ(ex->sequenceList.count(), 1);
        EXPECT_EQ(ex->sequenceList[0]->legList.count(), 1);
        EXPECT_FALSE(s.pEditorSelector->visible);
        EXPECT_FALSE(form->rBackground->visible);
        EXPECT_EQ(ergSim.visible, c.ergSimShown == 1) << c.sport << " " << c.button;
        EXPECT_EQ(unit.visible, c.unitShown < 0 ? unitBefore : c.unitShown == 1) << c.sport << " " << c.button;
    }
    // The toggles keep their choice between openings and show it in their images.
    TFEditorSelector& s = open("Bike");
    // The watt handler is called with no sender, so it does not depend on which control sent it.
    s.rbERG_WattClick(nullptr);
    EXPECT_FALSE(s.ratioExercise);
    EXPECT_EQ(s.rbERG_Watt->bitmap, form->getFNCBitmap("CheckedL"));
    EXPECT_EQ(s.rbERG_Ratio->bitmap, form->getFNCBitmap("UncheckedL"));
    // A second opening keeps the watt choice made before.
    EXPECT_FALSE(open("Bike").ratioExercise);
}

TEST_F(EditorSelector, TheWaysOutCreateNothing) {
    // Cleared first so the last check shows that neither way out created a workout.
    form->workoutLibrary.exercise.reset();
    TFEditorSelector& s = open("Bike");
    s.btEditorSelectorToChange->onClick(s.btEditorSelectorToChange);
    EXPECT_TRUE(form->pWorkouts->visible);
    EXPECT_FALSE(s.pEditorSelector->visible);
    EXPECT_FALSE(form->rBackground->visible);
    // The reference s from the first opening is used again, so this step relies on a second
    // showing keeping the same selector object.
    open("Bike");
    s.btEditorSelectorCancel->onClick(s.btEditorSelectorCancel);
    EXPECT_TRUE(form->pWizard->visible);
    EXPECT_FALSE(form->pWorkouts->visible);
    EXPECT_FALSE(s.pEditorSelector->visible);
    EXPECT_FALSE(form->rBackground->visible);
    EXPECT_EQ(form->workoutLibrary.exercise, nullptr);
}

TEST_F(EditorSelector, LayoutForTheWindowSize) {
    TFEditorSelector& s = open("Bike");
    s.myResizeTab(1920, 1000);
    const ui::Control& p = *s.pEditorSelector;
    // At 1920 by 1000 the panel is 1536 by 800, which is 80% of each side, centred with margins of
    // 192 and 100.
    EXPECT_FLOAT_EQ(p.width, 1536);
    EXPECT_FLOAT_EQ(p.height, 800);
    EXPECT_FLOAT_EQ(p.x, 192);
    EXPECT_FLOAT_EQ(p.y, 100);
    EXPECT_FLOAT_EQ(s.mEditorQuestion->y, 15);
    EXPECT_FLOAT_EQ(s.mEditorQuestion->height, 80);
    const ui::Control* rows[] = {s.btEditorERG, s.btEditorSIM, s.btEditorMixed, s.btEditorBPM};
    // The toggles' row sits below the question: 15 + 80 + 30 = 125.
    EXPECT_FLOAT_EQ(s.rbERG_Ratio->y, 15 + 80 + 30);
    // The first choice comes one toggle row of 60 plus a gap of 30 later, at 215; each further
    // choice is 90 lower, a 60-high row plus a 30 gap.
    EXPECT_FLOAT_EQ(rows[0]->y, s.rbERG_Ratio->y + 60 + 30);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(rows[i]->height, 60);
        if (i > 0) {
            EXPECT_FLOAT_EQ(rows[i]->y - rows[i - 1]->y, 90);
        }
    }
    EXPECT_FLOAT_EQ(s.lEditorBPM->y, s.btEditorBPM->y);
    // Labels end 5 from the panel's right edge; the toggles and Cancel end 15 from it, and the
    // other way out ends 15 to the left of Cancel.
    EXPECT_FLOAT_EQ(s.lEditorBPM->x + s.lEditorBPM->width, 1536 - 5);
    EXPECT_FLOAT_EQ(s.rbERG_Watt->x + s.rbERG_Watt->width, 1536 - 15);
    const ui::Control& cancel = *s.btEditorSelectorCancel;
    EXPECT_FLOAT_EQ(cancel.x + cancel.width, 1536 - 15);
    EXPECT_FLOAT_EQ(cancel.y + cancel.height, 800 - 15);
    EXPECT_FLOAT_EQ(s.btEditorSelectorToChange->x + s.btEditorSelectorToChange->width, cancel.x - 15);
    // Everything stays inside the panel.
    for (const ui::Control* c : {rows[3], static_cast<const ui::Control*>(s.lEditorBPM), &cancel})
        EXPECT_LE(c->y + c->height, p.height) << c->name;
    // A low window: the smallest rows.
    s.myResizeTab(1280, 500);
    // At 1280 by 500 the panel is 1152 by 450, 90% of each side, and the rows shrink to 40 high
    // with a step of 50, so the last choice still ends above Cancel.
    EXPECT_FLOAT_EQ(p.width, 1152);
    EXPECT_FLOAT_EQ(p.height, 450);
    EXPECT_FLOAT_EQ(rows[0]->height, 40);
    EXPECT_FLOAT_EQ(rows[1]->y - rows[0]->y, 50);
    EXPECT_LE(rows[3]->y + rows[3]->height, cancel.y);
    // Two choices.
    TFEditorSelector& run = open("Run");
    run.myResizeTab(1280, 800);
    // p still refers to the panel taken from the first opening; at 1280 by 800 it is 1152 by 640.
    EXPECT_FLOAT_EQ(p.width, 1152);
    EXPECT_FLOAT_EQ(p.height, 640);
    // Without the toggle row the first choice comes right after the question at 125, and the
    // second follows 80 later at 205 with rows of 60.
    EXPECT_FLOAT_EQ(run.btEditorERG->y, 125);
    EXPECT_FLOAT_EQ(run.btEditorSIM->y, 205);
    EXPECT_FLOAT_EQ(run.btEditorSIM->height, 60);
}

}  // namespace
