// Split view: how much the window shrinks and grows, where it moves with "SplitToDown",
// the page it returns to, the return to full screen, and the held height.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainform/layout/LayoutSupport.h"
#include "mainform/shell/MyMenuItemList.h"
#include "tests/mainform/layout/LayoutFixture.h"

namespace {

// Each test starts from a 1280×1000 window at 100,50 showing the player and trainings pages, with
// the riding panel in the main layout and a tab control 600 high, so that the tab area to cut is
// known.
class SplitView : public LayoutFixture {
protected:
    void SetUp() override {
        LayoutFixture::SetUp();
        // The hook reads the fixture's displays member at each call, so a test that reassigns
        // displays changes what the form sees without installing the hook again.
        ui::App::instance().hooks.displays = [this] { return displays; };
        sizeTo(1280, 1000);
        fullPass();
        // The hide button is replaced by a plain toggle of the riding panel's visibility.
        form->rideDisplay.btHideExerciseClick = [this](ui::Control*) {
            form->pExercise->visible = !form->pExercise->visible;
        };
        form->showTabControl("player;trainings", "player", false);
        form->pExerciseParent = "LAYOUT";
        form->pExercise->setParent(form->layout);
        form->TabControl->setSize(form->TabControl->width, 600);
        form->setWindowBounds(100, 50, 1280, 1000);
        // The lines logged while setting up are taken and dropped, so the counts in the tests see
        // only their own lines.
        log->lines();
    }
    // Leaving split view shows the page again with the riding panel in it; the next round
    // starts with the panel in the main layout.
    void panelToLayout() {
        form->pExerciseParent = "LAYOUT";
        form->pExercise->setParent(form->layout);
    }
    // The pQuick panel's height is added to the cut only while it is visible, as the first test's
    // cases show.
    void quickPanel(bool shown, float height) {
        ui::Control& quick = c("pQuick");
        quick.visible = shown;
        quick.setSize(quick.width, height);
    }
    // A single display of 1920×1080 at scale 1.
    std::vector<ui::Display> displays{display(0, 0, 1920, 1080, 1, true)};
};

// Each round enters split view and leaves it again, then puts the window back to normal at
// 1280×1000 and the layout scale back to 1, so that the next case starts from the fixture's state.
TEST_F(SplitView, WindowShrinksByTheTabAreaAndGrowsBackByTheSameAmount) {
    struct Case {
        bool quick;
        float scale;
        float shrink;
    };
    // 600 + pQuick 60 + 2 at scale 1; Round(662 x 1.25) = Round(827.5) = 828 (half to even).
    for (const Case k : {Case{true, 1, 662}, Case{false, 1, 600}, Case{true, 1.25f, 828}}) {
        SCOPED_TRACE(k.scale);
        quickPanel(k.quick, 60);
        form->layout->scaleX = k.scale;
        // The tab height is set back to 600 in each round; the cut below is measured from it.
        form->TabControl->setSize(form->TabControl->width, 600);
        panelToLayout();
        // The first click enters split view: the window is no longer maximized, and its client
        // height loses the tab area, e.g. 1000 - 662 = 338 with pQuick shown.
        form->btDisplayViewClick(nullptr);
        EXPECT_FALSE(form->maximized);
        EXPECT_FLOAT_EQ(form->clientHeight(), 1000 - k.shrink);
        // splitHeight holds the same height as an int; it is what a later resize is held to.
        EXPECT_EQ(form->splitHeight, static_cast<int>(1000 - k.shrink));
        EXPECT_FALSE(form->TabControl->visible);
        EXPECT_FALSE(c("btHideExercise").visible);
        EXPECT_TRUE(form->pExercise->visible);
        auto lines = log->lines();
        EXPECT_EQ(linesWith(lines, "Hide TabControl"), 1);
        // The log records the old height, the new one formatted by layout::num, and a trailing 0.
        EXPECT_EQ(linesWith(lines, "Old height: 1000 vs new height: " + mainform::layout::num(1000 - k.shrink) + " 0"),
                  1);
        // The second click leaves split view: the window is maximized again, splitHeight returns
        // to -1, and the tab control is shown again on the player page.
        form->btDisplayViewClick(nullptr);
        EXPECT_TRUE(form->maximized);
        EXPECT_EQ(form->splitHeight, -1);
        EXPECT_FLOAT_EQ(form->clientHeight(), 1000);
        EXPECT_TRUE(form->TabControl->visible);
        EXPECT_EQ(form->TabControl->activeTab()->name, "tiPlayer");
        EXPECT_EQ(form->windowState, ui::WindowState::Maximized);
        EXPECT_EQ(linesWith(log->lines(), "Show TabControl"), 1);
        form->setWindowState(ui::WindowState::Normal);
        // The restore to 1280×1000 is made while skipFormResize is set.
        form->skipFormResize = true;
        form->setClientSize(1280, 1000);
        form->skipFormResize = false;
        form->layout->scaleX = 1;
    }
}

// With the riding panel on the player page, entering split view moves it into the layout, right of
// the folded menu.
TEST_F(SplitView, RidingPanelInATabComesToTheLayoutAndLessIsCut) {
    quickPanel(false, 60);
    form->moveExerciseIntoTab("player");
    ASSERT_EQ(form->pExerciseParent, "PLAYER");
    // The panel height is read before the click.
    const float panel = form->pExercise->height;
    form->btDisplayViewClick(nullptr);
    EXPECT_EQ(form->pExerciseParent, "LAYOUT");
    EXPECT_EQ(form->pExercise->parent(), form->layout);
    EXPECT_FLOAT_EQ(form->pExercise->x, form->menuFoldWidth());
    EXPECT_EQ(linesWith(log->lines(), "pExercise.parent=layout³ (" + mainform::layout::num(form->menuFoldWidth()) + ")"),
              1);
    // The panel now stays above the cut, so its height is spared: a panel 200 high would make the
    // window lose 400 instead of 600.
    EXPECT_FLOAT_EQ(form->clientHeight(), 1000 - (600 - panel));
}

// With SplitToDown set, the shrunken window keeps its left edge and moves down, and leaving split
// view puts it back at its old top.
TEST_F(SplitView, SplitToDownMovesTheWindowDownAndBack) {
    form->configList.storeBooleanValue("SplitToDown", true);
    quickPanel(false, 60);
    // The OS menu height 7.4 enters the move as Round(7.4) = 7.
    form->osMenuHeight = 7.4f;
    struct Case {
        float displayScale;
        bool osFullScreen;
        float shrink;
        float moved;
    };
    // A shrink of 400: at display scale 1.5 the window moves 600 - Round(7.4); in full screen 400 - 7.
    for (const Case k : {Case{1.5f, false, 400, 593}, Case{1, false, 400, 393}, Case{1.5f, true, 400, 393}}) {
        SCOPED_TRACE(std::to_string(k.displayScale) + (k.osFullScreen ? " full" : ""));
        displays = {display(0, 0, 1920, 1080, k.displayScale, true)};
        form->TabControl->setSize(form->TabControl->width, k.shrink);
        // In OS full screen the move at display scale 1.5 comes out as 393, the same as at scale
        // 1.
        if (k.osFullScreen) form->setWindowState(ui::WindowState::FullScreen);
        panelToLayout();
        form->btDisplayViewClick(nullptr);
        EXPECT_FLOAT_EQ(form->clientHeight(), 1000 - k.shrink);
        EXPECT_FLOAT_EQ(form->top, 50 + k.moved);
        EXPECT_FLOAT_EQ(form->left, 100);
        EXPECT_EQ(linesWith(log->lines(), "Xheight: " + mainform::layout::num(50 + k.moved)), 1);
        form->btDisplayViewClick(nullptr);
        EXPECT_FLOAT_EQ(form->top, 50);
        EXPECT_FLOAT_EQ(form->left, 100);
        EXPECT_FLOAT_EQ(form->clientHeight(), 1000);
        // Each round ends out of full screen, so the next case starts from a normal window.
        form->setWindowState(ui::WindowState::Normal);
    }
}

// Entering split view from the compressed view leaves that view, remembers its tab in lastPanel
// and shows the trainings page; leaving split view shows the compressed tab again.
TEST_F(SplitView, FromTheCompressedViewTheTabBeforeIsShownAgain) {
    form->showTabControl("compressed;player;trainings", "compressed", false);
    form->tiCompressedViewClick(nullptr);
    ASSERT_TRUE(form->inCompressedView);
    form->btDisplayViewClick(nullptr);
    EXPECT_FALSE(form->inCompressedView);
    EXPECT_EQ(form->lastPanel, form->findChild("tiCompressedView"));
    EXPECT_EQ(form->TabControl->activeTab()->name, "tiTrainings");
    EXPECT_EQ(linesWith(log->lines(), "tiCompressedView: unclick"), 1);
    form->btDisplayViewClick(nullptr);
    EXPECT_EQ(form->TabControl->activeTab()->name, "tiCompressedView");
}

// With FullScreen set in the config, leaving split view does not go back to full screen at once:
// it only raises the request flags.
TEST_F(SplitView, LeavingWithFullScreenOnReturnsToItAtTheNextRideDisplayTick) {
    form->configList.storeBooleanValue("FullScreen", true);
    quickPanel(false, 60);
    form->btDisplayViewClick(nullptr);
    form->btDisplayViewClick(nullptr);
    EXPECT_NE(form->windowState, ui::WindowState::FullScreen);
    EXPECT_TRUE(form->doShowFullScreen);
    EXPECT_TRUE(form->doShowFullScreenInit);
    EXPECT_FLOAT_EQ(form->osMenuHeight, 0);
    EXPECT_EQ(form->borderStyle, ui::BorderStyle::Sizeable);
    // The request is served here: the window goes to full screen and doShowFullScreen is cleared.
    form->serveFullScreenRequests();
    EXPECT_EQ(form->windowState, ui::WindowState::FullScreen);
    EXPECT_FALSE(form->doShowFullScreen);
}

// With pQuick hidden the cut is the tab control's 600, so splitHeight is 1000 - 600 = 400.
TEST_F(SplitView, InSplitViewADragIsHeldAtTheSplitHeight) {
    quickPanel(false, 60);
    form->btDisplayViewClick(nullptr);
    ASSERT_EQ(form->splitHeight, 400);
    log->lines();
    // Two seconds pass on the fake clock before the drag.
    clock->advanceMs(2000);
    // The resize to 500 is held at 400, and no FormResize line is logged for it.
    form->setClientSize(1280, 500);
    EXPECT_FLOAT_EQ(form->clientHeight(), 400);
    EXPECT_EQ(linesWith(log->lines(), "FormResize"), 0);
}

// The side menu's split item runs the same round trip as the display-view button: 400 high in
// split view, 1000 and maximized after.
TEST_F(SplitView, TheSideMenusSplitModeItemGoesToSplitViewAndBack) {
    quickPanel(false, 60);
    ASSERT_NE(form->sideMenu(), nullptr);
    form->sideMenu()->showSplit();
    c("menuSplit").click();
    EXPECT_FALSE(form->maximized);
    EXPECT_FLOAT_EQ(form->clientHeight(), 400);
    c("menuSplit").click();
    EXPECT_TRUE(form->maximized);
    EXPECT_FLOAT_EQ(form->clientHeight(), 1000);
}

}  // namespace
