// The editor page's layout: compact and full simple panel, its width and button grid, the
// header row's compact captions, the playlist-1 controls by mode, and the editor's calls
// from the tab click and the page refresh.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainform/layout/LayoutSupport.h"
#include "model/Exercises.h"
#include "tests/mainform/layout/LayoutFixture.h"

namespace {

// Editor fixture: a 1280 × 800 window after a full layout pass, the editor tab shown and selected,
// and the playlist grids arranged for owner 1.
class EditorLayout : public LayoutFixture {
protected:
    void SetUp() override {
        LayoutFixture::SetUp();
        sizeTo(1280, 800);
        fullPass();
        form->findChild("tiEditor")->visible = true;
        form->selectTab(form->findChildAs<ui::TabItem>("tiEditor"));
        form->playListOwner = 1;
        form->arrangePlayListGrids();
        // The log is read here only to drop the setup's lines, so the tests count their own.
        log->lines();
    }
    ui::Grid& grid(const char* name) { return control<ui::Grid>(name); }
    void rows(const char* name, int n) { grid(name).setRowCount(n); }
    float fontOf(const char* name) { return mainform::layout::fontSize(&c(name)); }
    std::string textOf(const char* name) { return control<ui::TextControl>(name).text; }
};

TEST_F(EditorLayout, MediaListBelow400GivesTheCompactSimplePanel) {
    const std::vector<const char*> compactHidden{"lSELevel",    "btSEWatt55", "btSEWatt90", "btSEWattMinus25",
                                                 "btSEFTP2Watt", "btEditorERGSIM", "btSERPM60", "btSERPM110",
                                                 "btSEBPM50",   "btSEBPM100"};
    struct Case {
        float mediaList;
        bool low;
    };
    for (const Case k : {Case{400, false}, Case{399, true}}) {
        SCOPED_TRACE(k.mediaList);
        for (const char* name : compactHidden) c(name).visible = true;
        // The media list's height is measured in the editor's music panel.
        form->pExercise->visible = false;
        form->myResizeEditor();
        const float full = c("pEditorMusic").height;
        form->pExercise->visible = true;
        form->pExercise->setSize(form->pExercise->width, full + 27 - k.mediaList);
        form->myResizeEditor();
        // The compact layout starts just below 400: 399 is low, 400 is not.
        EXPECT_EQ(form->editorLowHeight, k.low);
        EXPECT_EQ(linesWith(log->lines(), "myResizeEditor " + mainform::layout::num(k.mediaList)), 1);
        for (const char* name : compactHidden) EXPECT_EQ(c(name).visible, !k.low) << name;
        // The compact rows start two places later; the full rows at the panel's edge.
        const float g = (c("pEditorSimple").width - 30) / 8;
        EXPECT_NEAR(c("btSEWatt60").x, k.low ? 3 + 2 * (g + 3) : 3 + g + 3, 0.01);
        EXPECT_NEAR(c("btSERPM70").x, k.low ? 3 + 2 * (g + 3) : 3 + g + 3, 0.01);
        EXPECT_NEAR(c("btSEBPMMinus5").x, k.low ? 3 + 6 * (g + 3) : 3 + 6 * (g + 3), 0.01);
        EXPECT_FLOAT_EQ(c("btSEXS").y, k.low ? 3 : c("lSELevel").y + c("lSELevel").height + 3);
        // The low sequence panel reaches 30 higher.
        EXPECT_FLOAT_EQ(c("pEditorSequence").y, k.low ? c("pEditorMusic").y - 30 : c("pEditorMusic").y);
    }
}

TEST_F(EditorLayout, SimplePanelWidthFollowsTheEditorWidthAndThePlaylists) {
    struct Case {
        float editorWidth;
        int playlist2Rows;
        float width;
        float x;
    };
    // Empty playlists: 1200 - 900 < 400 gives max(300, 1200 - 300 - 400); 1400 keeps the width.
    // With an entry the panel takes the second playlist's width.
    for (const Case k : {Case{1200, 1, 500, 700}, Case{1400, 1, 302, 1098}, Case{1400, 2, 300, 1100}}) {
        SCOPED_TRACE(k.editorWidth);
        form->workoutLibrary.editorMode = 0;
        c("sgPlayList").setSize(300, c("sgPlayList").height);
        c("sgPlayList2").setSize(300, c("sgPlayList2").height);
        rows("sgPlayList", 1);
        rows("sgPlayList2", k.playlist2Rows);
        c("rEditor").setSize(k.editorWidth, c("rEditor").height);
        c("pEditorSimple").setSize(302, c("pEditorSimple").height);
        form->arrangeSimpleEditorPanel();
        EXPECT_FLOAT_EQ(c("pEditorSimple").width, k.width);
        EXPECT_FLOAT_EQ(c("pEditorSimple").x, k.x);
        // With second-playlist entries the panel covers that grid and the fold box shows.
        const bool entries = k.playlist2Rows > 1;
        EXPECT_EQ(c("rEditorFoldSimple").visible, entries);
        EXPECT_FLOAT_EQ(c("pEditorSimple").y, entries ? c("sgPlayList2").y - 1 : c("pEditorMusic").y);
        if (entries) {
            EXPECT_EQ(control<ui::Image>("iEditorFoldSimple").bitmapName, "BrowserForwardA");
        }
    }
}

TEST_F(EditorLayout, SimplePanelButtonGridAndFontSize) {
    c("sgPlayList").setSize(300, c("sgPlayList").height);
    c("rEditor").setSize(1400, c("rEditor").height);
    c("pEditorSimple").setSize(457, c("pEditorSimple").height);
    form->editorLowHeight = false;
    struct Case {
        float xwidth;
        float font;
    };
    for (const Case k : {Case{1199, 12}, Case{1200, 14}, Case{1199, 12}}) {
        form->xwidth = k.xwidth;
        form->arrangeSimpleEditorPanel();
        // The size buttons split (457 − 27) / 7 ≈ 61.43 wide, and the seventh stands at 3 + 6 ×
        // (61.43 + 3). The other rows use (457 − 30) / 8 = 53.375, the same column as g in the
        // compact test.
        EXPECT_NEAR(c("btSEXS").width, 61.43, 0.01);
        EXPECT_NEAR(c("btSEXXXL").x, 3 + 6 * (61.4286 + 3), 0.01);
        for (const char* name : {"btSEWatt60", "btSERPMPlus5", "btSEMinPlus300", "eSEFTPWatt"})
            EXPECT_FLOAT_EQ(c(name).width, 53.375f) << name;
        EXPECT_FLOAT_EQ(c("btSEAdd").width, 2 * 53.375f + 3);
        // The font is 14 from an xwidth of 1200 and 12 below it. The return to 1199 shows the size
        // does not stick at 14.
        for (const char* name : {"btSEWatt60", "btSEXS", "btSEAdd", "eSEFTPWatt", "eSERPM", "eSEBPM"})
            EXPECT_FLOAT_EQ(fontOf(name), k.font) << name << " at " << k.xwidth;
    }
    // Full grid: the edit fields at the second button's x on their label's line, 30 high.
    EXPECT_FLOAT_EQ(c("eSEFTPWatt").x, c("btSEWatt60").x);
    EXPECT_FLOAT_EQ(c("eSEFTPWatt").y, c("lSEFTPWatt").y - 3);
    EXPECT_FLOAT_EQ(c("eSERPM").height, 30);
    EXPECT_FLOAT_EQ(c("btSEFTP2Watt").x, c("btSEWatt85").x);
    EXPECT_FLOAT_EQ(c("btSEFTP2Watt").width, 2 * 53.375f + 3);
    EXPECT_FLOAT_EQ(c("btEditorERGSIM").x, c("btSEWatt65").x);
    EXPECT_FLOAT_EQ(c("btEditorERGSIM").width, 30.0f / 40 * 155);
    // The heart-rate field only for equal minimum and maximum.
    control<ui::ComboBox>("cbLegBPMMin").setItemIndex(3);
    control<ui::ComboBox>("cbLegBPMmax").setItemIndex(5);
    form->arrangeSimpleEditorPanel();
    // A minimum index of 3 and a maximum of 5 differ, so the heart-rate field is hidden until both
    // are 3.
    EXPECT_FALSE(c("eSEBPM").visible);
    control<ui::ComboBox>("cbLegBPMmax").setItemIndex(3);
    form->arrangeSimpleEditorPanel();
    EXPECT_TRUE(c("eSEBPM").visible);
}

TEST_F(EditorLayout, HeaderRowPastTheOpenButtonShrinksTheAuthorAndTakesCompactCaptions) {
    // The header row of the workout, its sequences and legs: Pro-Mode.
    form->workoutLibrary.editorMode = 1;
    // A wide tab first: the header row's end without overlap.
    form->TabControl->setSize(2000, form->TabControl->height);
    form->myResizeEditor();
    const float end = c("btEditorSeqGPX").x + c("btEditorSeqGPX").width;
    EXPECT_FLOAT_EQ(c("eEditorAuthor").width, 177);
    EXPECT_EQ(textOf("btEditorPlaylist1AddPause"), "+Pause");
    // The row's end stands 10 beyond the open button.
    form->TabControl->setSize(end + 105 - 10, form->TabControl->height);
    form->myResizeEditor();
    // The tab width puts the open button 10 left of the row's unshrunk end, so the row must give
    // up 10.
    ASSERT_FLOAT_EQ(c("btEditorOpen").x, end - 10);
    // The author field shrinks from 177 to 169, ending the row 6 before the open button, and the
    // playlist buttons switch to their short 22-wide captions at font 12.
    EXPECT_FLOAT_EQ(c("eEditorAuthor").width, 169);
    EXPECT_FLOAT_EQ(c("btEditorSeqGPX").x + c("btEditorSeqGPX").width, c("btEditorOpen").x - 6);
    EXPECT_EQ(textOf("btEditorPlaylist1AddPause"), "+P");
    EXPECT_EQ(textOf("btEditorPlaylist2AddPause"), "+P");
    EXPECT_EQ(textOf("btEditorPlaylist2AdjustStart"), "*S");
    for (const char* name : {"btEditorPlaylist1AddPause", "btEditorPlaylist2AddPause", "btEditorPlaylist2AdjustStart"}) {
        EXPECT_FLOAT_EQ(c(name).width, 22) << name;
        EXPECT_FLOAT_EQ(fontOf(name), 12) << name;
    }
    for (const char* name : {"teLegDuration", "teEditorPlaylist1Start", "teEditorPlaylist1Duration",
                             "teEditorPlaylist2Start", "teEditorPlaylist2Duration"})
        EXPECT_FLOAT_EQ(fontOf(name), 14) << name;
    for (const char* name : {"btPlayer_DisplayAudioInfo", "btPlayer_DisplayVideoInfo", "btPlayer_DisplayLyrics"})
        EXPECT_FLOAT_EQ(fontOf(name), 10) << name;
}

TEST_F(EditorLayout, HeaderAndLegRowsFollowTheirAnchors) {
    // The header row of the workout, its sequences and legs: Pro-Mode.
    form->workoutLibrary.editorMode = 1;
    form->TabControl->setSize(2000, form->TabControl->height);
    form->myResizeEditor();
    const float legX = c("sgExercise").x;
    EXPECT_FLOAT_EQ(legX, c("pEditorMusic").width + 5);
    EXPECT_FLOAT_EQ(c("lEditorAuthor").x, legX);
    EXPECT_FLOAT_EQ(c("cbLegSequence").x, c("cbEditorMaxRatio").x + c("cbEditorMaxRatio").width + 8);
    EXPECT_FLOAT_EQ(c("cbEditorSeqLoops").x, c("cbLegSequence").x + c("cbLegSequence").width + 3 + 177 - 16 + 3);
    EXPECT_FLOAT_EQ(c("btEditorSeqUnloop").x,
                    c("btEditorSeqNew").x + c("btEditorSeqNew").width + 3 + c("btEditorSeqDelete").width + 3);
    EXPECT_FLOAT_EQ(c("eEditorSeqComment").x, c("cbLegSequence").x);
    EXPECT_FLOAT_EQ(c("btEditorSaveAs").x, 2000 - c("btEditorSaveAs").width - 5);
    EXPECT_FLOAT_EQ(c("btEditorSave").x, c("btEditorSaveAs").x - 5 - c("btEditorSave").width);
    EXPECT_FLOAT_EQ(c("cbLegLevel").x, legX);
    const float bpmEnd = c("cbLegBPMmax").x + c("cbLegBPMmax").width;
    // The new-leg button follows the BPM row's end, a 3 gap, the duration field and another 3.
    EXPECT_FLOAT_EQ(c("btLegNew").x, bpmEnd + 3 + c("teLegDuration").width + 3);
    EXPECT_FLOAT_EQ(c("btLegDownToNextEnd").x, bpmEnd + 4);
    EXPECT_FLOAT_EQ(c("eLegPosition").width, 113);
    EXPECT_FLOAT_EQ(c("eLegComment").x, c("eLegPosition").x + 113 + 3);
    // The comment field fills from its x to the BPM row's end.
    EXPECT_FLOAT_EQ(c("eLegComment").width, bpmEnd - c("eLegComment").x);
    // Leg grid up to the first playlist; in simple mode without it up to the simple panel.
    form->workoutLibrary.editorMode = 1;
    form->myResizeEditor();
    EXPECT_FLOAT_EQ(c("sgExercise").width, c("sgPlayList").x - legX);
    form->workoutLibrary.editorMode = 0;
    form->myResizeEditor();
    EXPECT_FALSE(c("sgPlayList").visible);
    EXPECT_FLOAT_EQ(c("sgExercise").width, c("rEditor").width - c("pEditorSimple").width - legX);
}

TEST_F(EditorLayout, PlaylistOneControlsShowInProModeOrWithEntries) {
    const std::vector<const char*> controls{"sgPlayList",          "btEditorPlaylist1Delete", "btEditorPlaylist1Clear",
                                            "btLegFillToPlaylist", "btLegToNextEnd",          "btLegDownToNextEnd"};
    struct Case {
        int mode;
        int rows1;
        int rows2;
        bool shown;
    };
    // The controls show in Pro-Mode (1), or when either playlist has more than one row; modes 0
    // and −1 with a single row hide them.
    for (const Case k : {Case{1, 1, 1, true}, Case{0, 1, 1, false}, Case{-1, 1, 1, false}, Case{0, 2, 1, true},
                         Case{0, 1, 2, true}}) {
        SCOPED_TRACE(std::to_string(k.mode) + " " + std::to_string(k.rows1) + " " + std::to_string(k.rows2));
        form->workoutLibrary.editorMode = k.mode;
        rows("sgPlayList", k.rows1);
        rows("sgPlayList2", k.rows2);
        form->showEditorPlaylistControls();
        for (const char* name : controls) EXPECT_EQ(c(name).visible, k.shown) << name;
        // The leg detail fields follow.
        for (const char* name : {"cbLegLevel", "cbLegRatio", "eLegPosition", "btLegMerge"})
            EXPECT_EQ(c(name).visible, k.shown) << name;
    }
}

TEST_F(EditorLayout, ToolButtonsAndPlaylistTwoRowByMode) {
    for (const int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        form->workoutLibrary.editorMode = mode;
        c("teEditorPlaylist2Duration").enabled = false;
        form->myResizeEditor();
        const bool pro = mode == 1;
        EXPECT_EQ(c("teEditorPlaylist2Start").visible, pro);
        EXPECT_EQ(c("btEditorPlaylist2DownToNextEnd").visible, pro);
        // The playlist-2 delete button shows only when the simple panel is hidden.
        EXPECT_EQ(c("btEditorPlaylist2Delete").visible, !c("pEditorSimple").visible);
        EXPECT_FLOAT_EQ(c("teEditorPlaylist2Start").x, c("sgPlayList2").x);
        EXPECT_FLOAT_EQ(c("btEditorPlaylist2Delete").x,
                        c("btEditorPlaylist2AddPause").x + c("btEditorPlaylist2AddPause").width + 3);
        if (pro) {
            EXPECT_FLOAT_EQ(c("btEditorUpload").width, 40);
            // In Pro-Mode the upload button is 40 wide, 45 from the tab's right edge. In simple
            // mode it takes the open button's x, with the auto-music and group-session buttons
            // chained to its left with 3 gaps.
            EXPECT_FLOAT_EQ(c("btEditorUpload").x, form->TabControl->width - 45);
            EXPECT_FLOAT_EQ(c("btEditorAutoMusic").x + 40 + 3, c("btEditorPlaylist1Delete").x);
        } else {
            EXPECT_FLOAT_EQ(c("btEditorUpload").x, c("btEditorOpen").x);
            EXPECT_FLOAT_EQ(c("btEditorAutoMusic2").x + c("btEditorAutoMusic2").width + 3, c("btEditorUpload").x);
            EXPECT_FLOAT_EQ(c("btEditorGroupSession").x + c("btEditorGroupSession").width + 3,
                            c("btEditorAutoMusic2").x);
        }
        // An enabled duration shows the playlist-2 times in simple mode too.
        c("teEditorPlaylist2Duration").enabled = true;
        form->arrangeEditorPlaylist2();
        EXPECT_TRUE(c("teEditorPlaylist2Duration").visible);
    }
}

TEST_F(EditorLayout, TabClickAndPageRefreshLayTheEditorOut) {
    // A workout of three legs, ridden at its third leg: the tab click selects the ride
    // position, the page refresh keeps the edit position.
    auto exercise = std::make_shared<TExercise>();
    auto* seq = new TSequence();
    for (int i = 0; i < 3; ++i) {
        auto* leg = new TLeg();
        leg->duration = 60;
        seq->legList.add(leg);
    }
    exercise->sequenceList.add(seq);
    form->workoutLibrary.exercise = exercise;
    form->workoutRun.curSeqNr = form->workoutRun.curLoopNr = 0;
    form->workoutRun.curLegNr = 2;
    auto& legGrid = grid("sgExercise");
    legGrid.setRowCount(1);
    std::vector<std::string> calls;
    form->workoutLibrary.resetEditorPlaylistTimes = [&](bool first) {
        // Each reset records which playlist it was for and the leg grid's row count at that
        // moment.
        calls.push_back(std::string("reset ") + (first ? "1" : "2") + " rows " + std::to_string(legGrid.rowCount()));
    };
    form->playListOwner = 0;
    form->tiEditorClick(nullptr);
    auto lines = log->lines();
    EXPECT_EQ(form->playListOwner, 1);
    EXPECT_EQ(c("sgPlayList").parent()->name, "rEditor");
    EXPECT_EQ(c("sgPlayList2").parent()->name, "rEditor");
    EXPECT_EQ(c("sgPlayFiles").parent()->name, "pEditorMusic");
    // Both resets already see 4 rows for the three legs, so the grid is loaded before the playlist
    // times are reset.
    EXPECT_EQ(calls, (std::vector<std::string>{"reset 1 rows 4", "reset 2 rows 4"}));
    // The ride stands at leg index 2 and row 3 is selected; after the edit position is set to leg
    // 0, row 1 is selected. Rows therefore run one past the leg index.
    EXPECT_EQ(legGrid.selectedRow(), 3);
    EXPECT_EQ(linesWith(lines, "MyResize.TiEditor finished"), 1);
    EXPECT_EQ(form->pExerciseParent, "EDITOR");
    EXPECT_EQ(form->pExercise->parent()->name, "tiEditor");
    // The editor region starts below the riding panel when that panel is visible.
    EXPECT_FLOAT_EQ(c("rEditor").y, form->pExercise->visible ? form->pExercise->height : 0);

    calls.clear();
    form->workoutEditor.setEditPosition(0, 0, 0);
    form->refreshActivePage(nullptr);
    // The refresh lays the editor out once more but resets no playlist times.
    EXPECT_EQ(linesWith(log->lines(), "MyResize.TiEditor finished"), 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(legGrid.selectedRow(), 1);

    // A hidden editor tab is not laid out.
    form->findChild("tiEditor")->visible = false;
    form->myResizeEditor();
    EXPECT_EQ(linesWith(log->lines(), "MyResize.TiEditor"), 0);
}

}  // namespace
