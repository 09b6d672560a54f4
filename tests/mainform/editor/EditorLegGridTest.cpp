// The editor's leg grid on the window: the build equals pdztool's listing of the same file,
// the build keeps the save state, the fill-to-playlist check, column sizing, row clicks,
// the level colours, and the leg fields (target, loops, heart rate, key filters).

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/MyLog.h"
#include "model/Exercises.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/tools/ToolRun.h"
#include "BuildPaths.h"

namespace {

// Every test here starts on the shell form with a bike sport, metric units and no run display.
// Tests change these before building.
class EditorLegGrid : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        form->sportType = "Bike";
        form->runDisplay = false;
        form->metricSystem = true;
    }

    ui::Grid& grid() { return control<ui::Grid>("sgExercise"); }
    WorkoutEditor& ed() { return form->workoutEditor; }

    // Reads the first workout of a file into the editor.
    void openFile(const std::string& file) {
        // Only the first workout is kept. It passes to the form's holder, and the remaining
        // entries are deleted here.
        TExerciseList list(false);
        ASSERT_TRUE(list.read(file, "en", "", "", "", "", "All"));
        ASSERT_GE(list.count(), 1);
        form->workoutLibrary.exercise.reset(list[0]);
        for (int i = 1; i < list.count(); ++i) delete list[i];
        // The run's ratio flag follows the file, so the grid shows shares or paces just as the
        // tool does.
        form->workoutRun.ratioExercise = form->workoutLibrary.exercise->ratioExercise;
    }

    // A workout of sequences given as leg durations (loops 1).
    TExercise& makeWorkout(const std::vector<std::vector<int>>& sequences) {
        auto ex = std::make_shared<TExercise>();
        ex->sportType = "Bike";
        ex->ratioExercise = true;
        // Levels rise by 10 per leg across all sequences. For example, {{60,60},{60}} gives 50, 60
        // and 70.
        int ratio = 50;
        for (const auto& legs : sequences) {
            auto* seq = new TSequence();
            for (int d : legs) {
                auto* leg = new TLeg();
                leg->duration = d;
                leg->levelRatio = ratio;
                leg->legLevel = TLegLevel::S;
                ratio += 10;
                seq->legList.add(leg);
            }
            ex->sequenceList.add(seq);
        }
        // The form's holder keeps the workout alive, so the returned reference stays valid for the
        // test.
        form->workoutLibrary.exercise = ex;
        form->workoutRun.ratioExercise = true;
        return *ex;
    }

    // The text has tab-separated cells of all eight columns and one line per row, the layout the
    // tool's listing is compared with.
    std::string gridText() {
        std::string out;
        for (int r = 0; r < grid().rowCount(); ++r) {
            for (int c = 0; c < 8; ++c) out += (c ? "\t" : "") + grid().cellText(c, r);
            out += "\n";
        }
        return out;
    }
    // This acts as a click: it selects the row and then calls the editor's cell handler for column
    // 0 of that row.
    void clickRow(int row) {
        grid().selectRow(row);
        ed().sgExerciseCellClick(&grid(), 0, row);
    }
};

TEST_F(EditorLegGrid, BuildEqualsToolListing) {
    struct Case {
        const char* file;
        bool miles;
        const char* sport;
    };
    // Each case builds the grid and runs pdztool's workout legs listing with the same sport and
    // unit choice. The two outputs must be identical.
    const std::string data = PEDALZON_TEST_DATA;
    for (const Case& k : {Case{"/run/run-plan.pdzx", false, "Bike"},
                          Case{"/editor/pace-run.pdzx", false, "Run"}, Case{"/editor/pace-run.pdzx", true, "Run"}}) {
        SCOPED_TRACE(std::string(k.file) + (k.miles ? " miles" : ""));
        openFile(data + k.file);
        form->metricSystem = !k.miles;
        form->sportType = k.sport;
        form->runDisplay = std::string(k.sport) == "Run";
        ed().refreshEditor(true, true, true, false, false);
        std::vector<std::string> args{"workout", "legs", data + k.file, "--sport", k.sport};
        // The miles flag is passed to the tool and also clears metricSystem, so both sides use the
        // same units.
        if (k.miles) args.push_back("--miles");
        const tooltest::RunResult tool = tooltest::runTool(args);
        ASSERT_EQ(tool.exitCode, 0);
        EXPECT_EQ(gridText(), tool.out);
        EXPECT_GT(grid().rowCount(), 2);
    }
    // The run workout's rows: skipped first leg, pace, incline and distance.
    EXPECT_EQ(grid().cellText(0, 2), "2-2");
    // These cells belong to the last case built, the pace run shown in miles.
    EXPECT_EQ(grid().cellText(0, 3), "2-1¹");
    EXPECT_EQ(grid().cellText(2, 2), "8:03+Ʌ2%");
    EXPECT_EQ(grid().cellText(5, 2), "02:00/1.200m");
    EXPECT_EQ(grid().cellText(4, 1), "60");
    // The first row is selected and edited.
    EXPECT_EQ(grid().selectedRow(), 1);
    EXPECT_EQ(ed().editSeqNr, 0);
    EXPECT_EQ(ed().editLegNr, 0);
}

TEST_F(EditorLegGrid, ToolRefusesWhatIsNoWorkout) {
    // Exit code 64 means no file was given; exit code 1 means the file cannot be read.
    EXPECT_EQ(tooltest::runTool({"workout", "legs"}).exitCode, 64);
    EXPECT_EQ(tooltest::runTool({"workout", "legs", "/no/such.pdzx"}).exitCode, 1);
}

TEST_F(EditorLegGrid, RowsShowTheirLevelColours) {
    TExercise& ex = makeWorkout({{60, 120}});
    // Only the second leg is XL; row 1 shows the first leg, which is at level S.
    ex.sequenceList[0]->legList[1]->legLevel = TLegLevel::XL;
    ed().buildLegGrid(true, false);
    // The selection is cleared before the cell's fill is read.
    grid().selectRow(-1);
    EXPECT_EQ(grid().cellLayout(0, 1).fill.color, 0xFF9C23C2u);
}

TEST_F(EditorLegGrid, BuildKeepsTheSaveState) {
    makeWorkout({{60}});
    // A build keeps the save button's state. Upload and group session take the opposite state, and
    // the save bitmap follows it.
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save);
        control<ui::Control>("btEditorSave").enabled = save;
        control<ui::Control>("btEditorUpload").enabled = save;
        ed().buildLegGrid(true, false);
        EXPECT_EQ(control<ui::Control>("btEditorSave").enabled, save);
        EXPECT_EQ(control<ui::Control>("btEditorUpload").enabled, !save);
        EXPECT_EQ(control<ui::Control>("btEditorGroupSession").enabled, !save);
        EXPECT_EQ(control<ui::Button>("btEditorSave").bitmapName, save ? "SaveA" : "SaveD");
    }
    // Marking a change enables save and disables upload.
    ed().markExerciseChanged();
    EXPECT_TRUE(control<ui::Control>("btEditorSave").enabled);
    EXPECT_FALSE(control<ui::Control>("btEditorUpload").enabled);
}

TEST_F(EditorLegGrid, LongerPlaylistEnablesFill) {
    makeWorkout({{300}});
    // The playlist must be more than 60 s longer than the 300 s workout. A margin of 61 s enables
    // the button; 60 s does not.
    for (const auto& [longer, enabled] : {std::pair{61.0, true}, std::pair{60.0, false}}) {
        SCOPED_TRACE(longer);
        control<ui::Control>("btLegFillToPlaylist").enabled = false;
        // The binding is copied into a named capture because structured bindings cannot be
        // captured directly before C++20.
        ed().playListDuration = [longer = longer] { return 300 + longer; };
        ed().buildLegGrid(true, false);
        EXPECT_EQ(control<ui::Control>("btLegFillToPlaylist").enabled, enabled);
    }
    // Without a workout the button is off.
    form->workoutLibrary.exercise.reset();
    ed().refreshEditor(false, false, false, false, false);
    EXPECT_FALSE(control<ui::Control>("btLegFillToPlaylist").enabled);
}

TEST_F(EditorLegGrid, ColumnsShrinkInStages) {
    makeWorkout({{60}});
    ed().buildLegGrid(true, false);
    const float d = grid().defaultColumnWidth;
    // The grid is 30 units narrower than seven default columns plus 25.
    grid().width = 7 * d + 25 - 30;
    ed().sizeLegGridColumns(true);
    // Columns 0 to 4 lose 12 + 4 + 4 + 5 + 5 = 30, exactly the shortfall. Columns 5 and 6 keep the
    // default width, and the last column has width 0.
    const float expected[] = {d - 12, d - 4, d - 4, d - 5, d - 5, d, d, 0};
    for (int c = 0; c < 8; ++c) EXPECT_NEAR(grid().columnWidth(c), expected[c], 0.01) << c;
}

TEST_F(EditorLegGrid, RowClicksSetTheEditPosition) {
    TExercise& ex = makeWorkout({{60, 60}, {60}});
    ed().buildLegGrid(true, false);
    // The rows are the header, sequence 0 legs 0 and 1, then sequence 1 leg 0, so row 3 is the
    // only leg of sequence 1. Moving it down is disabled.
    clickRow(3);
    EXPECT_EQ(ed().editSeqNr, 1);
    EXPECT_EQ(ed().editLegNr, 0);
    EXPECT_EQ(ed().editLeg, ex.sequenceList[1]->legList[0]);
    EXPECT_FALSE(control<ui::Control>("btSEDown").enabled);
    // A key that names no leg changes nothing.
    grid().setCellText(7, 2, "5_0_0");
    clickRow(2);
    EXPECT_EQ(ed().editSeqNr, 1);
    // A header click in an empty editor clears the edit position.
    form->workoutLibrary.exercise->sequenceList.clear();
    // Once the sequences are cleared, a header click sets the edit sequence to -1 and disables
    // delete.
    ed().sgExerciseCellClick(&grid(), 0, 0);
    EXPECT_EQ(ed().editSeqNr, -1);
    EXPECT_FALSE(control<ui::Control>("btLegDelete").enabled);
}

TEST_F(EditorLegGrid, TypedTargetRewritesTheRow) {
    TExercise& ex = makeWorkout({{60, 60}});
    TLeg* leg = ex.sequenceList[0]->legList[1];
    leg->levelRatioEnd = 90;
    leg->levelRatio5s = 300;
    ed().buildLegGrid(true, false);
    // Row 2 is the second leg, which has a ramp end and a 5 s share.
    clickRow(2);
    auto& field = control<ui::ComboEdit>("cbLegRatio");
    control<ui::Button>("btEditorSave").enabled = false;
    field.text = "250";
    // A plain number sets the level and resets the ramp end and the 5 s share to -1. Row 2 is
    // rewritten, stays selected, and save is enabled.
    ed().cbLegRatioExit(&field);
    EXPECT_EQ(leg->levelRatio, 250);
    EXPECT_EQ(leg->levelRatioEnd, -1);
    EXPECT_EQ(leg->levelRatio5s, -1);
    EXPECT_EQ(grid().cellText(2, 2), "250");
    EXPECT_EQ(grid().selectedRow(), 2);
    EXPECT_TRUE(control<ui::Control>("btEditorSave").enabled);
    // A text of no known form changes nothing.
    control<ui::Button>("btEditorSave").enabled = false;
    field.text = "200/5%*";
    // An unparsed text leaves both the level and the save button as they were.
    ed().cbLegRatioExit(&field);
    EXPECT_EQ(leg->levelRatio, 250);
    EXPECT_FALSE(control<ui::Control>("btEditorSave").enabled);
}

TEST_F(EditorLegGrid, LoopsEntryGrowsTheRide) {
    TExercise& ex = makeWorkout({{60, 120}});
    ed().buildLegGrid(true, false);
    clickRow(1);
    // 180 s is one pass of the sequence: 60 + 120.
    form->workoutRun.exerciseDurationPlanned = 180;
    auto& loops = control<ui::ComboBox>("cbEditorSeqLoops");
    ASSERT_EQ(loops.count(), 25);
    // "3-" means three loops with the last leg skipped: 3 × 180 − 120 = 420 s. That adds 240 s to
    // the planned 180, and the grid shows 2 × 3 − 1 = 5 leg rows.
    loops.setItemIndex(loops.indexOf("3-"));
    mlog::drainMemoLines();
    ed().cbEditorSeqLoopsExit();
    const TSequence* seq = ex.sequenceList[0];
    EXPECT_EQ(seq->loops, 3);
    EXPECT_TRUE(seq->skipLastLeg);
    EXPECT_FALSE(seq->skipFirstLeg);
    EXPECT_DOUBLE_EQ(form->workoutRun.exerciseDurationPlanned, 180 + 240);
    EXPECT_EQ(grid().rowCount(), 1 + 5);
    // The fourteenth entry is one loop without skips.
    loops.setItemIndex(13);
    ed().cbEditorSeqLoopsExit();
    EXPECT_EQ(seq->loops, 1);
    EXPECT_FALSE(seq->skipLastLeg);
    EXPECT_DOUBLE_EQ(form->workoutRun.exerciseDurationPlanned, 180);
    // A sequence whose first leg is skipped shows the caption.
    ex.sequenceList[0]->skipFirstLeg = true;
    // With the first leg skipped, the box shows its caption at index 0 and the skip-first box is
    // checked.
    ed().cbEditorSeqLoopsSetItemIndex(seq);
    EXPECT_EQ(loops.itemIndex(), 0);
    EXPECT_TRUE(control<ui::CheckBox>("cbEditorSkipFirstLeg").isChecked());
}

TEST_F(EditorLegGrid, HeartRateMaximumBelowMinimumMovesTheMinimum) {
    TExercise& ex = makeWorkout({{60}});
    TLeg* leg = ex.sequenceList[0]->legList[0];
    leg->bpmDefault = true;
    ed().buildLegGrid(true, false);
    auto& minBox = control<ui::ComboBox>("cbLegBPMMin");
    auto& maxBox = control<ui::ComboBox>("cbLegBPMmax");
    minBox.setItemIndex(minBox.indexOf("80"));
    leg->bpmMin = 80;
    // The maximum is chosen as 70, below the minimum of 80.
    maxBox.setItemIndex(maxBox.indexOf("70"));
    // The minimum follows down to 70 in the leg, its combo box, the simple editor's field and grid
    // column 4. The leg also stops using the default heart rate.
    ed().cbLegBPMmaxExit();
    EXPECT_EQ(leg->bpmMax, 70);
    EXPECT_EQ(leg->bpmMin, 70);
    EXPECT_EQ(minBox.selectedText(), "70");
    EXPECT_EQ(control<ui::TextControl>("eSEBPM").text, "70");
    EXPECT_FALSE(leg->bpmDefault);
    EXPECT_EQ(grid().cellText(4, 1), "70");
}

TEST_F(EditorLegGrid, KeyFiltersDropForeignCharacters) {
    makeWorkout({{60}});
    ed().buildLegGrid(true, false);
    struct Case {
        const char* field;
        char32_t key;
        bool kept;
    };
    for (const Case& k : {Case{"cbLegRatio", U'/', true}, Case{"cbLegRatio", U':', false},
                          Case{"cbLegRPM", U'7', true}, Case{"cbLegRPM", U'-', false},
                          Case{"cbLegBPMMin", U'a', false}}) {
        SCOPED_TRACE(std::string(k.field) + " " + static_cast<char>(k.key));
        std::uint16_t key = 0;
        char32_t ch = k.key;
        // A dropped key comes back with the character set to 0. The ratio field keeps '/' but not
        // ':', cadence takes digits only, and heart rate refuses letters.
        ed().legFieldKeyDown(&control<ui::Control>(k.field), key, ch);
        EXPECT_EQ(ch != 0, k.kept);
    }
    // Enter leaves the field.
    auto& field = control<ui::ComboEdit>("cbLegRatio");
    field.text = "77";
    std::uint16_t enter = 13;
    char32_t none = 0;
    // Key 13 with no character commits the field's text, so the leg's level becomes 77.
    ed().legFieldKeyDown(&field, enter, none);
    EXPECT_EQ(form->workoutLibrary.exercise->sequenceList[0]->legList[0]->levelRatio, 77);
}

TEST_F(EditorLegGrid, UnitSwitchTextsAndValueChoices) {
    makeWorkout({{60}});
    // Item 5 sets the maximum ratio to 300.
    control<ui::ComboBox>("cbEditorMaxRatio").setItemIndex(5);  // 300
    ed().buildLegGrid(true, false);
    ed().updateEditorRatioSwitch();
    auto& field = control<ui::ComboBox>("cbLegRatio");
    // There are twelve items: the unit caption, ten values from 30 to 300 in steps of 30, and the
    // switch entry.
    ASSERT_EQ(field.count(), 12);
    EXPECT_EQ(field.items[0].text, "%FTP");
    EXPECT_EQ(field.items[1].text, "30");
    EXPECT_EQ(field.items[10].text, "300");
    EXPECT_EQ(field.items[11].text, "-> Watt");
    EXPECT_EQ(control<ui::TextControl>("btSEFTP2Watt").text, "%FTP->Watt");
    // A pace run: paces from half the threshold (240 without a rider).
    form->workoutLibrary.exercise->sportType = "Run";
    form->workoutRun.ratioExercise = false;
    form->sportType = "Run";
    // For a pace run the same field lists Tempo, paces starting at 2:30 and a switch to %FTPa.
    ed().updateEditorRatioSwitch();
    EXPECT_EQ(field.items[0].text, "Tempo");
    EXPECT_EQ(field.items[1].text, "2:30");
    EXPECT_EQ(field.items[11].text, "-> %FTPa");
}

}  // namespace
