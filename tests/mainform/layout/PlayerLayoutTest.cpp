// The player page: the media grids taken back from the editor, the playlist view choice,
// and the video panel's width and place for every fold state.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "online/GroupSessionInfo.h"
#include "mainform/editor/Playlists.h"
#include "tests/mainform/layout/LayoutFixture.h"

namespace {

// Fixture that runs a full layout at 1280 × 800, then sets the player page to 1112 × 749. It also
// sets the media list, playlist and group-session grids to 300, 290 and 250 wide, and every
// expected width below is derived from these numbers.
class PlayerLayout : public LayoutFixture {
protected:
    void SetUp() override {
        LayoutFixture::SetUp();
        sizeTo(1280, 800);
        fullPass();
        form->gs = std::make_unique<TGroupSessionInfo>();
        c("rPlayer").setSize(1112, 749);
        c("sgPlayFiles").setSize(300, 600);
        c("sgPlayList").setSize(290, c("sgPlayList").height);
        c("sgGroupSession").setSize(250, c("sgGroupSession").height);
        log->lines();
    }
    // Whether the named radio button is checked.
    bool checked(const char* name) { return control<ui::RadioButton>(name).isChecked(); }
};

TEST_F(PlayerLayout, VideoPanelWidthAndPlaceForEachFoldState) {
    struct Case {
        bool mediaList;  // unfolded
        bool groupSession;
        bool playlists;  // unfolded
        float width;
        float x;
    };
    const float page = 1112;
    // Unfolded playlists take 290 + 2 off the video panel, and an unfolded media list takes 300 +
    // 2, so all folded gives 1112 and both unfolded gives 1112 - 594 = 518. The media list moves
    // the panel to x 302. A group session moves it to x 252 (the 250-wide session grid plus 2),
    // and its width still loses 302 even with the media list folded.
    for (const Case k : {Case{false, false, false, page, 0}, Case{false, false, true, page - 290 - 2, 0},
                         Case{true, false, false, page - 300 - 2, 302}, Case{true, false, true, page - 290 - 300 - 4, 302},
                         Case{false, true, false, page - 300 - 2, 252}, Case{true, true, true, page - 290 - 300 - 4, 252}}) {
        // Labels a failure with the three fold flags as digits.
        SCOPED_TRACE(std::to_string(k.mediaList) + std::to_string(k.groupSession) + std::to_string(k.playlists));
        form->media.displayLeft = k.mediaList;
        form->media.displayRight = k.playlists;
        form->myResizeVideoPanel(k.groupSession);
        EXPECT_FLOAT_EQ(c("pVideo").width, k.width);
        EXPECT_FLOAT_EQ(c("pVideo").x, k.x);
        EXPECT_FLOAT_EQ(c("pVideo").y, 0);
        EXPECT_FLOAT_EQ(c("pVideo").height, 749);
        // The image control takes the video panel's width in every case.
        EXPECT_FLOAT_EQ(c("ImageControl").width, k.width);
    }
}

TEST_F(PlayerLayout, VideoPanelHeightFollowsTheMediaListWithSpecialFunctions) {
    // With all functions enabled the panel follows the media list's vertical place: y 53 and
    // height 600.
    control<ui::CheckBox>("cbWizardActiveAllFunctionalities").setChecked(true);
    c("sgPlayFiles").setBounds(0, 53, 300, 600);
    std::vector<std::string> calls;
    form->media.windowsRepos = [&](ui::Control* parent, float, float) { calls.push_back("repos " + parent->name); };
    form->media.resizeMediaCenter = [&] { calls.push_back("resizeMediaCenter"); };
    form->myResizeVideoPanel(false);
    EXPECT_FLOAT_EQ(c("pVideo").y, 53);
    EXPECT_FLOAT_EQ(c("pVideo").height, 600);
    // The media centre is resized before the video window is moved onto pVideo.
    EXPECT_EQ(calls, (std::vector<std::string>{"resizeMediaCenter", "repos pVideo"}));
    // In video full screen the whole page.
    form->inFullscreenMode = true;
    form->myResizeVideoPanel(false);
    EXPECT_FLOAT_EQ(c("pVideo").y, 0);
    EXPECT_FLOAT_EQ(c("pVideo").height, 749);
    form->inFullscreenMode = false;
    // Before the first activation nothing moves.
    form->finishedFormActivated = false;
    c("pVideo").setBounds(1, 2, 3, 4);
    form->myResizeVideoPanel(false);
    EXPECT_EQ(c("pVideo").boundsRect(), ui::RectF::fromXYWH(1, 2, 3, 4));
}

TEST_F(PlayerLayout, VideoOnTheSecondScreenTakesThatWindowsClientSize) {
    form->media.videoOnSecondScreen = true;
    form->media.displayLeft = true;
    // Without the second-screen window the width table holds.
    form->myResizeVideoPanel(false);
    EXPECT_FLOAT_EQ(c("pVideo").width, 1112 - 302);
    form->groupRemote.secondScreenGeometry = [] {
        return GroupRemote::SecondScreenGeometry{1936, 1119, 1920, 1080, 100, 50};
    };
    // With the callback the panel takes the client size 1920 × 1080. The single log line pairs the
    // first two values with their client counterparts and ends with the last two.
    form->myResizeVideoPanel(false);
    EXPECT_FLOAT_EQ(c("pVideo").width, 1920);
    EXPECT_FLOAT_EQ(c("pVideo").height, 1080);
    EXPECT_EQ(linesWith(log->lines(), "myResizeVideo2nd 1936/1920*1119/1080 100x50"), 1);
}

TEST_F(PlayerLayout, GridsBackOnThePlayerAndThePlaylistViewChoice) {
    // Owner 1 puts the media grids on the editor's music page; owner 0 below hands them back to
    // the player page.
    form->playListOwner = 1;
    form->arrangePlayListGrids();
    ASSERT_EQ(c("sgPlayFiles").parent()->name, "pEditorMusic");
    struct Case {
        int rows1;
        int rows2;
        const char* checked;
    };
    // Only a video entry in the second playlist shows the image view.
    for (const Case k : {Case{1, 2, "rbPlayImage"}, Case{2, 2, "rbPlayVideo"}, Case{1, 1, "rbPlayVideo"},
                         Case{1, 3, "rbPlayImage"}, Case{3, 1, "rbPlayVideo"}}) {
        SCOPED_TRACE(std::to_string(k.rows1) + "/" + std::to_string(k.rows2));
        form->playListOwner = 0;
        // The grids are filled from the playlists: one row more than their entries.
        auto& grids = *form->workoutEditor.playlistGrids;
        grids.playList1.clear();
        grids.playList2.clear();
        // Each pause is one entry, so rows - 1 pauses give the wanted row count.
        for (int i = 1; i < k.rows1; ++i) grids.playList1.addPause(60);
        for (int i = 1; i < k.rows2; ++i) grids.playList2.addPause(60);
        form->arrangePlayListGrids();
        EXPECT_TRUE(checked(k.checked));
        EXPECT_FALSE(checked(std::string(k.checked) == "rbPlayImage" ? "rbPlayVideo" : "rbPlayImage"));
        for (const char* grid : {"sgPlayFiles", "sgPlayList", "sgPlayList2"})
            EXPECT_EQ(c(grid).parent()->name, "rPlayer") << grid;
        // Both playlist grids are placed at the same x.
        EXPECT_FLOAT_EQ(c("sgPlayList").x, c("sgPlayList2").x);
    }
    // The media list: at the left edge, down to 3 above the page's end, shown when unfolded.
    struct Shown {
        bool unfolded;
        bool session;
        bool visible;
    };
    // The media list shows only when it is unfolded and no group session runs. Its left edge and
    // bottom stay the same either way.
    for (const Shown k : {Shown{true, false, true}, Shown{false, false, false}, Shown{true, true, false}}) {
        form->media.displayLeft = k.unfolded;
        form->gs->isGroupSession = k.session;
        form->arrangePlayListGrids();
        EXPECT_EQ(c("sgPlayFiles").visible, k.visible);
        EXPECT_FLOAT_EQ(c("sgPlayFiles").x, 0);
        EXPECT_FLOAT_EQ(c("sgPlayFiles").y + c("sgPlayFiles").height, c("rPlayer").height - 3);
    }
}

TEST_F(PlayerLayout, GroupSessionGridBesideTheRaceViewOrBelowTheDisplayChoice) {
    // Without the race background, the display choice and the time sit at the media list's top.
    // The session grid fills the rest of the media list's height under the choice, after a gap of
    // 5.
    form->playListOwner = 0;
    form->groupRemote.isDisplayRaceBackground = false;
    form->arrangePlayListGrids();
    const ui::Control& files = c("sgPlayFiles");
    const ui::Control& choice = c("cbGroupSessionDisplay");
    EXPECT_FLOAT_EQ(choice.y, files.y);
    EXPECT_FLOAT_EQ(c("rGroupSessionTime").y, files.y);
    EXPECT_FLOAT_EQ(c("sgGroupSession").x, 0);
    EXPECT_FLOAT_EQ(c("sgGroupSession").y, choice.y + choice.height + 5);
    EXPECT_FLOAT_EQ(c("sgGroupSession").height, files.height - choice.height - 5);

    int overlays = 0;
    form->media.layoutOverlayRect = [&] { ++overlays; };
    // With the race background, the session grid moves 5 right of rider 1's tile and takes the
    // diagram's height. That height is split evenly over its 4 rows, and the overlay rectangle is
    // laid out once.
    form->groupRemote.isDisplayRaceBackground = true;
    control<ui::Grid>("sgGroupSession").setRowCount(4);
    form->arrangePlayListGrids();
    const ui::Control& diagram = c("rExercise");
    // The time box is right-aligned with the diagram.
    EXPECT_FLOAT_EQ(c("rGroupSessionTime").x, diagram.x + diagram.width - c("rGroupSessionTime").width);
    EXPECT_FLOAT_EQ(c("sgGroupSession").x, c("rRider1").x + c("rRider1").width + 5);
    EXPECT_FLOAT_EQ(c("sgGroupSession").height, diagram.height);
    EXPECT_FLOAT_EQ(control<ui::Grid>("sgGroupSession").defaultRowHeight, diagram.height / 4);
    EXPECT_EQ(overlays, 1);
}

}  // namespace
