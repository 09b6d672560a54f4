// The editor's text and time fields, the toolbar's hover looks, the cadence popup, the
// folding of the simple editor and dragging rows of the leg grid.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/Exercises.h"
#include "tests/mainform/shell/ShellFormFixture.h"

namespace {

class EditorTextFields : public ShellFormFixture {
protected:
    // Sequence 0 loops 3 times over legs of ratio 80 and 90, so the grid lists 6 rows for it and
    // sequence 1's leg sits at row 7.
    void SetUp() override {
        ShellFormFixture::SetUp();
        form->sportType = "Bike";
        form->runDisplay = false;
        auto ex = std::make_shared<TExercise>();
        ex->sportType = "Bike";
        ex->ratioExercise = true;
        // Sequence 1: two legs of 60 s, three loops; sequence 2: one leg of 300 s.
        auto* seq = new TSequence();
        seq->loops = 3;
        for (int i = 0; i < 2; ++i) {
            auto* leg = new TLeg();
            leg->duration = 60;
            leg->levelRatio = 80 + 10 * i;
            seq->legList.add(leg);
        }
        ex->sequenceList.add(seq);
        ex->sequenceList.add(new TSequence());
        ex->sequenceList[1]->legList.add(new TLeg());
        ex->sequenceList[1]->legList[0]->duration = 300;
        form->workoutLibrary.exercise = ex;
        form->workoutRun.ratioExercise = true;
        ed().buildLegGrid(true, false);
        // Save is disabled last, so each test can see an edit enable it.
        control<ui::Control>("btEditorSave").enabled = false;
    }
    WorkoutEditor& ed() { return form->workoutEditor; }
    TExercise& ex() { return *form->workoutLibrary.exercise; }
    ui::Control& c(const char* name) { return control<ui::Control>(name); }
    void type(const char* name, const std::string& text) { control<ui::TextControl>(name).text = text; }
    // TimeEdit holds a fraction of a day, so 90 s is 90 / 86400.
    void setSeconds(const char* name, double seconds) { control<ui::TimeEdit>(name).setTime(seconds / 86400.0); }
    void leave(const char* name) { c(name).onExit(&c(name)); }
    void key(const char* name, std::uint16_t k, char32_t ch = 0) { c(name).onKeyDown(&c(name), k, ch, 0); }
};

TEST_F(EditorTextFields, AuthorTakesOnlyPlainCharacters) {
    const std::string typed = "Team-A (2)_+:";
    // Letters, digits, space and these signs pass unchanged.
    for (char ch : typed) {
        std::uint16_t k = 0;
        char32_t keyChar = static_cast<unsigned char>(ch);
        c("eEditorAuthor").onKeyDown(&c("eEditorAuthor"), k, keyChar, 0);
        EXPECT_EQ(keyChar, static_cast<char32_t>(static_cast<unsigned char>(ch))) << ch;
    }
    // An accented letter, a dot, a slash and a currency sign are swallowed: the character comes
    // back as 0.
    for (char32_t dropped : {U'\u00e9', U'.', U'/', U'\u20ac'}) {
        std::uint16_t k = 0;
        char32_t keyChar = dropped;
        c("eEditorAuthor").onKeyDown(&c("eEditorAuthor"), k, keyChar, 0);
        EXPECT_EQ(keyChar, 0u) << static_cast<unsigned>(dropped);
    }
    // Keys without a character pass.
    std::uint16_t k = 37;
    char32_t none = 0;
    c("eEditorAuthor").onKeyDown(&c("eEditorAuthor"), k, none, 0);
    EXPECT_EQ(k, 37);
    // A changed workout text marks the workout changed.
    control<ui::Edit>("eEditorName").setText("Hill day");
    control<ui::Edit>("eEditorName").onChange(&c("eEditorName"));
    EXPECT_TRUE(c("btEditorSave").enabled);
    EXPECT_FALSE(c("btEditorUpload").enabled);
}

TEST_F(EditorTextFields, LegDurationMovesTheWorkoutTotals) {
    WorkoutRun& run = form->workoutRun;
    run.exerciseDurationPlanned = run.exerciseDurationReal = run.exerciseDurationRest = 1000;
    // Row 1: the first leg of the looped sequence.
    ASSERT_EQ(ed().editLeg, ex().sequenceList[0]->legList[0]);
    // Setting the same 60 s and leaving the field counts as no change.
    setSeconds("teLegDuration", 60);
    leave("teLegDuration");
    EXPECT_FALSE(c("btEditorSave").enabled) << "an unchanged duration changes nothing";
    // 30 s more on a leg that runs in 3 loops adds 90 s to each total: 1000 becomes 1090.
    setSeconds("teLegDuration", 90);
    leave("teLegDuration");
    EXPECT_EQ(ex().sequenceList[0]->legList[0]->duration, 90);
    EXPECT_DOUBLE_EQ(run.exerciseDurationPlanned, 1090);
    EXPECT_DOUBLE_EQ(run.exerciseDurationReal, 1090);
    EXPECT_DOUBLE_EQ(run.exerciseDurationRest, 1090);
    EXPECT_TRUE(c("btEditorSave").enabled);
    auto& grid = control<ui::Grid>("sgExercise");
    EXPECT_EQ(grid.selectedRow(), 1);
    // Row 2's total column now reads 90 + 60 = 150 s.
    EXPECT_EQ(grid.cellText(6, 2), "02:30") << "the totals are written anew";

    // The running leg: its remaining time moves with it; Enter applies too.
    TLeg* last = ex().sequenceList[1]->legList[0];
    grid.selectRow(7);
    ed().sgExerciseCellClick(&grid, 0, 7);
    ASSERT_EQ(ed().editLeg, last);
    run.curLeg = last;
    run.legDuration = 300;
    run.legDurationRest = 200;
    // The running leg drops from 300 to 240 s; its rest time drops by the same 60 to 140, and the
    // planned total to 1030.
    setSeconds("teLegDuration", 240);
    key("teLegDuration", 13);
    EXPECT_EQ(last->duration, 240);
    EXPECT_DOUBLE_EQ(run.legDuration, 240);
    EXPECT_DOUBLE_EQ(run.legDurationRest, 140);
    EXPECT_DOUBLE_EQ(run.exerciseDurationPlanned, 1030);
    EXPECT_EQ(grid.selectedRow(), 7);
}

TEST_F(EditorTextFields, LegAndSequenceTexts) {
    // The language the translations are read in.
    const std::string language = form->workoutLibrary.chosenLanguage();
    TLeg& leg = *ed().editLeg;
    type("eLegComment", "Spin up");
    leave("eLegComment");
    EXPECT_EQ(leg.comment, "Spin up");
    EXPECT_EQ(leg.commentTrans.getText(language), "Spin up");
    EXPECT_TRUE(c("btEditorSave").enabled);
    type("eLegPosition", "Climb");
    key("eLegPosition", 13);
    EXPECT_EQ(leg.position, "Climb");
    EXPECT_EQ(leg.positionTrans.getText(language), "Climb");
    // Other keys do not apply the text.
    type("eLegPosition", "Top");
    // A letter key leaves the stored position at the earlier text.
    key("eLegPosition", 65, U'A');
    EXPECT_EQ(leg.position, "Climb");

    TSequence& seq = *ed().editSeq;
    type("eEditorSeqComment", "Warm");
    leave("eEditorSeqComment");
    EXPECT_EQ(seq.comment, "Warm");
    EXPECT_EQ(seq.commentTrans.count(), 0) << "sequence translations stay";
    // The sequence name field may be missing, so it is only tried when found.
    if (form->findChild("eEditorSeqName")) {
        type("eEditorSeqName", "Opener");
        key("eEditorSeqName", 13);
        EXPECT_EQ(seq.name, "Opener");
    }
    // Without an edited leg or sequence nothing is written.
    ed().setEditPosition(-1, -1, -1);
    type("eLegComment", "Lost");
    leave("eLegComment");
    EXPECT_EQ(leg.comment, "Spin up");
}

TEST_F(EditorTextFields, PlaylistTimesGoToTheirPlaylist) {
    std::vector<std::string> calls;
    // A stub records each call: the playlist kind, the grid and both time fields, whichever of the
    // two was left.
    ed().saveStartPosDurationChange = [&](int kind, ui::Grid* grid, ui::Control* start, ui::Control* duration) {
        calls.push_back(std::to_string(kind) + " " + (grid ? grid->name : "-") + " " + start->name + " " +
                        duration->name);
        return 1;
    };
    leave("teEditorPlaylist1Duration");
    // Enter on the second playlist's start applies, but Tab, key 9, adds no call.
    key("teEditorPlaylist2Start", 13);
    key("teEditorPlaylist2Start", 9);
    // The player's own time fields go to the first playlist while rbPlayVideo is checked and to
    // the second otherwise.
    control<ui::RadioButton>("rbPlayVideo").setChecked(true);
    leave("teStartPos");
    control<ui::RadioButton>("rbPlayVideo").setChecked(false);
    leave("teDuration");
    // Enter in the player's fields does nothing.
    if (c("teStartPos").onKeyDown) key("teStartPos", 13);
    const std::vector<std::string> expected = {
        "0 sgPlayList teEditorPlaylist1Start teEditorPlaylist1Duration",
        "1 sgPlayList2 teEditorPlaylist2Start teEditorPlaylist2Duration",
        "0 sgPlayList teStartPos teDuration",
        "1 sgPlayList2 teStartPos teDuration",
    };
    EXPECT_EQ(calls, expected);
}

TEST_F(EditorTextFields, ToolbarHoverAndTheCadencePopup) {
    auto& save = control<ui::Button>("btEditorSave");
    save.enabled = true;
    // An enabled button takes the image passed in.
    ed().toolbarImageHover("btEditorSave", "iEditorSave", "SaveH");
    EXPECT_EQ(save.bitmapName, "SaveH");
    ed().toolbarImageHover("btEditorSave", "iEditorSave", "SaveA");
    EXPECT_EQ(save.bitmapName, "SaveA");
    save.enabled = false;
    // Once disabled, the refresh gives it its disabled image, which a later hover leaves alone.
    ed().updateEditorButtonImages();
    ed().toolbarImageHover("btEditorSave", "iEditorSave", "SaveH");
    EXPECT_EQ(save.bitmapName, "SaveD") << "a disabled button keeps its look";

    auto& rpm = control<ui::ComboBox>("cbLegRPM");
    rpm.setItemIndex(rpm.indexOf("95"));
    rpm.onClosePopup(&rpm);
    EXPECT_EQ(ed().editLeg->rpm, 95);
    EXPECT_EQ(control<ui::TextControl>("eSERPM").text, "95");
    EXPECT_TRUE(save.enabled);
    // Picking the caption entry leaves the leg's cadence at 95.
    rpm.setItemIndex(0);  // the caption
    rpm.onClosePopup(&rpm);
    EXPECT_EQ(ed().editLeg->rpm, 95);
}

TEST_F(EditorTextFields, FoldingTheSimpleEditor) {
    ui::Control& panel = c("pEditorSimple");
    const bool shown = panel.visible;
    ui::Control& fold = c("rEditorFoldSimple");
    // A click from the fold control shows the hover image ("H"); a click with no sender below
    // shows the plain one ("A").
    ed().iEditorFoldSimpleClick(&fold);
    EXPECT_NE(panel.visible, shown);
    auto& image = control<ui::Image>("iEditorFoldSimple");
    EXPECT_EQ(image.bitmapName, panel.visible ? "BrowserForwardH" : "BrowserBackwardH");
    ed().iEditorFoldSimpleClick(nullptr);
    EXPECT_EQ(panel.visible, shown);
    EXPECT_EQ(image.bitmapName, panel.visible ? "BrowserForwardA" : "BrowserBackwardA");
    // The panel is unfolded again so that its layout can be measured.
    if (!panel.visible) ed().iEditorFoldSimpleClick(nullptr);
    ASSERT_TRUE(panel.visible);
    EXPECT_FLOAT_EQ(c("teLegDuration").x, c("eSEBPM").x);
    EXPECT_FLOAT_EQ(c("teLegDuration").y, c("lSEMin").y);
    EXPECT_GE(c("teLegDuration").width, 80);
}

TEST_F(EditorTextFields, DraggingGridRowsMovesLegs) {
    // Without loops: sequence 1 of two legs, sequence 2 of one.
    ex().sequenceList[0]->loops = 1;
    // With one loop the grid has a header and three leg rows.
    ed().buildLegGrid(true, false);
    auto& grid = control<ui::Grid>("sgExercise");
    ASSERT_EQ(grid.rowCount(), 4);
    // The centre of column 1 of a row, used as the pointer position.
    const auto centre = [&](int row) {
        const ui::RectF r = grid.cellRect(1, row);
        return ui::PointF{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    // A mark on sequence 1's only leg, row 3.
    ex().sequenceList[1]->legList[0]->levelRatio = 77;
    grid.dragStart(centre(1));
    // A small move first, then onto the target row.
    grid.dragMove({centre(1).x, centre(1).y + 6});
    grid.dragMove(centre(3));
    EXPECT_TRUE(grid.dragEnd(centre(3)));
    ASSERT_EQ(ex().sequenceList.count(), 2);
    ASSERT_EQ(ex().sequenceList[1]->legList.count(), 2);
    EXPECT_EQ(ex().sequenceList[1]->legList[0]->levelRatio, 77);
    // The dragged ratio-80 leg from row 1 lands after the marked leg, so sequence 0 keeps one leg.
    EXPECT_EQ(ex().sequenceList[1]->legList[1]->levelRatio, 80) << "after the first leg of the next sequence";
    EXPECT_TRUE(c("btEditorSave").enabled);
    // Row 0 does not drag; nor does any row while a sequence repeats.
    grid.dragStart(centre(0));
    grid.dragMove(centre(2));
    EXPECT_FALSE(grid.dragEnd(centre(2)));
    ex().sequenceList[1]->loops = 2;
    grid.dragStart(centre(2));
    grid.dragMove(centre(1));
    // Once sequence 1 loops, the drag ends false and the legs stay where they were.
    EXPECT_FALSE(grid.dragEnd(centre(1)));
    EXPECT_EQ(ex().sequenceList[1]->legList[1]->levelRatio, 80);
}

}  // namespace
