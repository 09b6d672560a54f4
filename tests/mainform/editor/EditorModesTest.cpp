// The editor's Simple-Mode and Pro-Mode at 1280 x 800: the switch, the places of the
// header fields and of the sequence panel, the leg detail fields; New with its help row;
// the upload entry.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "forms/EditorSelector.h"
#include "mainform/editor/Modes.h"
#include "model/Exercises.h"
#include "ride/Training.h"
#include "tests/mainform/layout/LayoutFixture.h"
#include "ui/GridSpan.h"
#include "ui/TextMetrics.h"

namespace {

// Fixture for the editor tests: the window is sized to 1280 x 800 and fully laid out, then the
// sport is set to Road and FTP to 250, and the editor tab is opened and its controls are placed
// for that size.
class EditorModes : public LayoutFixture {
protected:
    // The sport and the FTP are set before tiEditorClick runs, so the editor opens with them
    // already in place; myResizeEditor comes last so the editor's controls are placed for the
    // final size.
    void SetUp() override {
        LayoutFixture::SetUp();
        sizeTo(1280, 800);
        fullPass();
        form->sportType = "Road";
        form->workoutRun.ftp1 = 250;
        form->tiEditorClick(form->findChild("tiEditor"));
        form->selectTab(form->findChildAs<ui::TabItem>("tiEditor"));
        form->myResizeEditor();
    }
    WorkoutEditor& ed() { return form->workoutEditor; }
    // The value 0 goes with the "Pro-Mode" button text and the Simple panel, and 1 goes with
    // "Simple-Mode" and the Pro layout, as the first test checks.
    int mode() const { return form->workoutLibrary.editorMode; }
    std::string textOf(const char* name) { return control<ui::TextControl>(name).text; }
    // The control passes itself as sender; a call with nullptr as sender behaves differently, as
    // the first test shows.
    void click(const char* name) { c(name).onClick(&c(name)); }
    // Absolute rectangles let controls with different parents be compared in window coordinates.
    static ui::RectF rectOf(const ui::Control& k) { return k.absoluteRect(); }
    // Shown controls below `parent` that overlap each other.
    std::vector<std::string> overlaps(const std::vector<const char*>& names) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < names.size(); ++i)
            for (std::size_t j = i + 1; j < names.size(); ++j) {
                const ui::Control& a = c(names[i]);
                const ui::Control& b = c(names[j]);
                // Each mode hides many of the listed controls, so any pair with a hidden member is
                // skipped.
                if (!a.isVisibleEffective() || !b.isVisibleEffective()) continue;
                const ui::RectF ra = rectOf(a), rb = rectOf(b);
                // There is a tolerance of half a pixel, so rectangles that only touch do not
                // count. Example: a.right = 100 and b.left = 99.6; 99.6 < 99.5 is false, so the
                // pair is not reported.
                if (ra.left < rb.right - 0.5f && rb.left < ra.right - 0.5f && ra.top < rb.bottom - 0.5f &&
                    rb.top < ra.bottom - 0.5f)
                    out.push_back(std::string(names[i]) + "/" + names[j]);
            }
        // Each result is "a/b", so a failed comparison with an empty vector prints the pairs that
        // overlap.
        return out;
    }
};

// The editor opens in Simple-Mode; each of the two mode buttons switches it, and the checks follow
// which panels and tools each mode shows.
TEST_F(EditorModes, TheFirstOpeningIsSimpleAndTheButtonsSwitch) {
    EXPECT_EQ(mode(), 0);
    EXPECT_TRUE(c("pEditorSimple").visible);
    EXPECT_EQ(textOf("btEditorProMode"), "Pro-Mode");
    EXPECT_TRUE(c("pEditorSequence").visible);
    // Pro-Mode sets both mode buttons to "Simple-Mode", hides the sequence and Simple panels and
    // shows the music panel.
    click("btEditorProMode");
    EXPECT_EQ(mode(), 1);
    for (const char* b : {"btEditorProMode", "btEditorProMode2"}) EXPECT_EQ(textOf(b), "Simple-Mode") << b;
    EXPECT_FALSE(c("pEditorSequence").visible);
    EXPECT_TRUE(c("pEditorMusic").visible);
    EXPECT_FALSE(c("pEditorSimple").visible);
    for (const char* name : {"eEditorAuthor", "cbEditorMaxRatio", "cbLegSequence", "btEditorSeqNew", "btEditorOpen",
                             "eEditorStartImage", "btEditorStartImage", "teEditorPlaylist1Start"})
        EXPECT_TRUE(c(name).visible) << name;
    // The Simple-Mode tools and btEditorSequenceMode are hidden in Pro-Mode.
    for (const char* name : {"btEditorUpload", "btEditorGroupSession", "btEditorAutoMusic2", "btEditorSequenceMode"})
        EXPECT_FALSE(c(name).visible) << name;
    // Pro-Mode shows the leg details.
    EXPECT_TRUE(c("cbLegLevel").visible);
    // The second button switches back as well, which restores the Simple tools and hides the Pro
    // header fields.
    click("btEditorProMode2");
    EXPECT_EQ(mode(), 0);
    EXPECT_EQ(textOf("btEditorProMode2"), "Pro-Mode");
    EXPECT_TRUE(c("pEditorSimple").visible);
    for (const char* name : {"eEditorAuthor", "cbEditorMaxRatio", "btEditorOpen", "eEditorStartImage"})
        EXPECT_FALSE(c(name).visible) << name;
    for (const char* name : {"btEditorUpload", "btEditorGroupSession", "btEditorAutoMusic2"})
        EXPECT_TRUE(c(name).visible) << name;
    // Without sender the mode is applied again, not changed.
    form->workoutLibrary.btEditorProModeClick(nullptr);
    EXPECT_EQ(mode(), 0);
}

// Pro-Mode is checked first and Simple-Mode second; the editor is resized after each switch so the
// layout matches the mode.
TEST_F(EditorModes, HeaderAndPanelPlacesPerMode) {
    for (const int wanted : {1, 0}) {
        SCOPED_TRACE(wanted);
        if (mode() != wanted) click("btEditorProMode");
        form->myResizeEditor();
        ASSERT_EQ(mode(), wanted);
        // Any width of the name field beyond 220 is growth, and the two combo boxes to its right
        // move by the same amount. Example: a name width of 260 gives a growth of 40, so
        // cbEditorLevel sits at 368 and cbEditorType at 477. Pro-Mode allows no growth.
        const float nameGrowth = c("eEditorName").width - 220;
        EXPECT_GE(nameGrowth, 0);
        if (wanted == 1) {
            EXPECT_FLOAT_EQ(nameGrowth, 0);
        }
        EXPECT_FLOAT_EQ(c("cbEditorLevel").x, 328 + nameGrowth);
        EXPECT_FLOAT_EQ(c("cbEditorLevel").width, 107);
        // The level box ends at 328 + 107 = 435, so the type box starts 2 px after it.
        EXPECT_FLOAT_EQ(c("cbEditorType").x, 437 + nameGrowth);
        EXPECT_FLOAT_EQ(c("cbEditorType").width, 115);
        const ui::Control& duration = c("teLegDuration");
        if (wanted == 1) {
            // In Pro-Mode the duration edit sits in rEditor, 3 px right of the maximum-BPM box,
            // and it is exactly 80 wide.
            EXPECT_EQ(duration.parent(), &c("rEditor"));
            EXPECT_FLOAT_EQ(duration.x, c("cbLegBPMmax").x + c("cbLegBPMmax").width + 3);
            EXPECT_FLOAT_EQ(duration.width, 80);
            // In Pro-Mode the right edge of the comment lines up with the right edge of the
            // max-ratio box.
            EXPECT_FLOAT_EQ(c("eEditorComment").x + c("eEditorComment").width,
                            c("cbEditorMaxRatio").x + c("cbEditorMaxRatio").width);
            EXPECT_EQ(c("eEditorSeqName").parent(), &c("rEditor"));
            EXPECT_FLOAT_EQ(c("btEditorSeqDelete").x, c("btEditorSeqNew").x + c("btEditorSeqNew").width + 3);
            EXPECT_FLOAT_EQ(c("btEditorSeqDelete").height, 30);
        } else {
            // In Simple-Mode the same duration edit moves into pEditorSimple, on the row of its
            // label, and may be wider than 80.
            EXPECT_EQ(duration.parent(), &c("pEditorSimple"));
            EXPECT_GE(duration.x, c("eSEBPM").x);
            // Its label's text ends before it.
            const auto& label = control<ui::TextControl>("lSEMin");
            // The label's text is measured with its effective font, so a longer caption pushes the
            // edit to the right.
            EXPECT_GE(duration.x, label.x + ui::TextMetrics::current().textWidth(label.text, label.effectiveFont()));
            EXPECT_FLOAT_EQ(duration.y, c("lSEMin").y);
            EXPECT_GE(duration.width, 80);
            EXPECT_EQ(c("eEditorSeqName").parent(), &c("pEditorSequence"));
            EXPECT_FLOAT_EQ(c("eEditorSeqName").height, 40);
            // The three example images share the panel width minus 20. Example: a panel 620 wide
            // gives images 200 wide, and W2 starts 5 px after W1.
            EXPECT_FLOAT_EQ(c("iEditorW2").width, (c("pEditorSequence").width - 20) / 3);
            EXPECT_FLOAT_EQ(c("iEditorW2").x, c("iEditorW1").x + c("iEditorW1").width + 5);
            // The comment ends left of the three tool buttons at the open button's place.
            EXPECT_LE(c("eEditorComment").x + c("eEditorComment").width, c("btEditorGroupSession").x);
            // No visible control of the Simple sequence panel overlaps another.
            EXPECT_EQ(overlaps({"lEditorExample", "iEditorW1", "iEditorW3", "lEditorSeqExample", "iEditorS1", "iEditorS6",
                                "btEditorPrevSeq", "eEditorSeqName", "btEditorNextSeq", "btEditorSeqDelete",
                                "btEditorLoopPlus", "lEditorLoop", "btEditorLoopMinus", "cbEditorSkipFirstLeg",
                                "cbEditorSkipLastLeg", "btEditorMusicMode", "btEditorProMode"}),
                      std::vector<std::string>{});
        }
        // This header check runs in both modes.
        EXPECT_EQ(overlaps({"eEditorName", "cbEditorLevel", "cbEditorType", "lEditorComment", "eEditorComment",
                            "eEditorStartImage", "btEditorStartImage", "lEditorAuthor", "eEditorAuthor",
                            "cbEditorMaxRatio", "btEditorGroupSession", "btEditorAutoMusic2", "btEditorUpload",
                            "btEditorSave", "btEditorSaveAs"}),
                  std::vector<std::string>{});
    }
}

// Hiding the leg details frees their row, so the leg comment moves directly under the workout
// comment, 2 px below it, with the same x and width; its own label is shown.
TEST_F(EditorModes, HiddenLegDetailsPutTheLegCommentUnderTheWorkoutComment) {
    form->workoutLibrary.showLegEditDetails(false);
    for (const char* name : {"cbLegLevel", "cbLegRatio", "eLegPosition", "btLegNew", "btLegFillToPlaylist"})
        EXPECT_FALSE(c(name).visible) << name;
    EXPECT_TRUE(c("lEditorLegComment").visible);
    EXPECT_FLOAT_EQ(c("eLegComment").x, c("eEditorComment").x);
    EXPECT_FLOAT_EQ(c("eLegComment").y, c("eEditorComment").y + c("eEditorComment").height + 2);
    EXPECT_FLOAT_EQ(c("eLegComment").width, c("eEditorComment").width);
    // Showing the details again hides that label and puts the leg comment 3 px right of the leg
    // position field.
    form->workoutLibrary.showLegEditDetails(true);
    EXPECT_TRUE(c("cbLegLevel").visible);
    EXPECT_FALSE(c("lEditorLegComment").visible);
    EXPECT_FLOAT_EQ(c("eLegComment").x, c("eLegPosition").x + c("eLegPosition").width + 3);
}

// An enabled stop button counts as a running ride, so New only raises an info message and creates
// no selector form.
TEST_F(EditorModes, NewIsRefusedDuringARideAndOpensTheSelectorOtherwise) {
    form->workoutRun.c.btStop->enabled = true;
    workouteditor::btExerciseNewClick(ed(), &c("btExerciseNew"));
    const auto info = form->questions.takeInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->text, "Please stop the running trainings first");
    EXPECT_EQ(ed().editorSelectorForm, nullptr);
    // A ride rebuilt from its crash journal does not block.
    auto crashed = std::make_shared<TTraining>("r", "Rider", "", "", "", "", "", 190, 250, 750, 1800, nullptr, true,
                                                nullptr);
    // With isCrashed set, the stored training no longer counts as a running ride, even though its
    // flag is set.
    crashed->isCrashed = true;
    form->workoutRun.trainingRider1.store(crashed);
    form->workoutRun.trainingRider1Set = true;
    workouteditor::btExerciseNewClick(ed(), &c("btExerciseNew"));
    // The selector form is created, its panel is shown, and the log records that it was shown.
    ASSERT_NE(ed().editorSelectorForm, nullptr);
    EXPECT_TRUE(ed().editorSelectorForm->pEditorSelector->visible);
    EXPECT_TRUE(linesWith(log->lines(), "showEditorSelector: done") >= 1);
}

// New is checked in both modes; it always gives one sequence with one leg of 180 s on row 1, and
// Upload stays disabled.
TEST_F(EditorModes, ANewWorkoutInSimpleModeShowsTheHelpRow) {
    for (const int wanted : {0, 1}) {
        SCOPED_TRACE(wanted);
        if (mode() != wanted) click("btEditorProMode");
        ed().createNewExerciseX(false, false, false, &c("btExerciseNew"));
        const TExercise& ex = *form->workoutLibrary.exercise;
        EXPECT_FALSE(ex.ratioExercise);
        ASSERT_EQ(ex.sequenceList.count(), 1);
        EXPECT_EQ(ex.sequenceList[0]->legList.count(), 1);
        auto& grid = control<ui::Grid>("sgExercise");
        EXPECT_EQ(grid.selectedRow(), 1);
        // TimeEdit values are fractions of a day, so multiplying by 86400 gives seconds: 180 s.
        EXPECT_NEAR(control<ui::TimeEdit>("teLegDuration").time() * 86400, 180, 0.01);
        EXPECT_FALSE(c("btEditorUpload").enabled);
        EXPECT_TRUE(linesWith(log->lines(), "btExerciseNewClick Finished") >= 1);
        if (wanted == 0) {
            // Simple-Mode adds a third row: a help text that spans all columns, wraps words, and
            // fills the grid height left after the header and the leg row, less 5.
            ASSERT_EQ(grid.rowCount(), 3);
            EXPECT_TRUE(ui::rowSpansAllColumns(grid, 2));
            EXPECT_EQ(grid.cellText(0, 2).rfind("Your are in the Editor here", 0), 0u);
            EXPECT_FLOAT_EQ(grid.rowHeight(2), grid.height - grid.rowHeight(0) - grid.rowHeight(1) - 5);
            EXPECT_TRUE(grid.cellLayout(0, 2).wordWrap);
            // Clicking the help row edits no leg.
            grid.clickAt({grid.width - 5, grid.cellRect(0, 2).top + 5});
            EXPECT_EQ(ed().editSeqNr, 0);
        } else {
            EXPECT_EQ(grid.rowCount(), 2);
        }
    }
}

// The downloads click is replaced by a counter, so the test sees one call and the cloud key copied
// into the downloads field.
TEST_F(EditorModes, UploadOpensTheDownloadsWithTheCloudKey) {
    form->cloudKey = "team-key";
    int opened = 0;
    form->planDownloads.tiDownloadClick = [&](ui::Control*) { ++opened; };
    ed().btEditorUploadClick(&c("btEditorUpload"));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(textOf("eDownloadsCloudKey"), "team-key");
}

}  // namespace

namespace {

// Two app folders and a workout file path are set up so the dialog's start folder and the stored
// image path can be checked against them.
TEST_F(EditorModes, StartImagePathsAndTheCancelledDialog) {
    form->appPath = "/opt/pedalzon/";
    form->appPathRef = "/data/pedalzon/";
    ed().newExercise(true);
    form->workoutLibrary.exercise->filename = "/home/rider/workouts/ride.pdzx";
    std::vector<std::string> startFolders;
    std::optional<std::vector<std::string>> answer;
    // The hook records each start folder and returns the prepared answer; an empty optional stands
    // for a cancelled dialog.
    ui::App::instance().hooks.openDialog = [&](const ui::FileDialogOptions& o) {
        startFolders.push_back(o.initialDir);
        EXPECT_FALSE(o.multiSelect);
        return answer;
    };
    auto& field = control<ui::TextControl>("eEditorStartImage");
    struct Case {
        const char* before;
        const char* chosen;  // null: cancelled
        const char* start;
        const char* after;
    };
    // With no image yet, the dialog starts in the workout's folder. A file under appPathRef is
    // stored as {programData}/..., and a file under appPath as {appPath}/...; with an image
    // already set, the dialog starts in that image's folder. Cancelling clears the field.
    for (const Case& k : {Case{"", "/home/rider/workouts/start.jpg", "/home/rider/workouts/",
                               "/home/rider/workouts/start.jpg"},
                          Case{"", "/data/pedalzon/images/a.png", "/home/rider/workouts/", "{programData}/images/a.png"},
                          Case{"/opt/pedalzon/images/b.png", "/opt/pedalzon/images/c.png", "/opt/pedalzon/images/",
                               "{appPath}/images/c.png"},
                          Case{"/x/old.png", nullptr, "/x/", ""}}) {
        SCOPED_TRACE(k.before);
        field.setText(k.before);
        answer = k.chosen ? std::optional<std::vector<std::string>>(std::vector<std::string>{k.chosen})
                          : std::optional<std::vector<std::string>>();
        startFolders.clear();
        // Save is disabled before each click, so the check afterwards shows that each click
        // enabled it, a cancelled one included.
        c("btEditorSave").enabled = false;
        click("btEditorStartImage");
        EXPECT_EQ(startFolders, std::vector<std::string>{k.start});
        EXPECT_EQ(field.text, k.after);
        EXPECT_TRUE(c("btEditorSave").enabled);
    }
    // The hook is global, so it is cleared here to keep it from reaching later tests.
    ui::App::instance().hooks.openDialog = nullptr;
}

}  // namespace
