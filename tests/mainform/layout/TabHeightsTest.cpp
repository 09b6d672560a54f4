/*
 * Tests of the tab layout pass: the fixture's layOut sets the form's layout size and runs
 * setTabControlHeight(true). Each test then reads back the positions and sizes it gives to the tab
 * control, the side menu, the workout grid's buttons and fonts, and the play-file grids. Expected
 * widths are written in terms of menuFoldWidth(), so they hold whatever that fold width comes to.
 * The tests also check the flags that stop or change the pass: the first activation still pending,
 * compressed view in full screen, and whether y is set at all.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/mainform/shell/PagesFixture.h"

namespace {

class TabHeightsTest : public PagesFixture {
protected:
    // A layout pass of the tab geometry for a window of that layout size.
    void layOut(float width, float height = 800) {
        form->xwidth = width;
        form->xheight = height;
        form->setTabControlHeight(true);
    }
    // Helpers reading a named control's width, and the font size of a named text control.
    float widthOf(const char* name) { return control<ui::Control>(name).width; }
    float fontOf(const char* name) { return control<ui::TextControl>(name).textSettings.font.size; }
};

// Twenty tabs share a tab control 1003 wide at 50 each, i.e. 1000 of the 1003.
TEST_F(TabHeightsTest, TwentyTabsShareTheWidth) {
    form->TabControl->setSize(1003, form->TabControl->height);
    form->showTabControl(
        "exercises;compressed;trainings;player;gpx;videochat;browser;connections;zones;editor;bpm;bpm2;"
        "connections2;preferences;config;audio;browserconfig;storage;debug;beat",
        "player", false);
    int shown = 0;
    // Only visible tabs are counted; a tab left out of the list, such as tiWizard, stays hidden.
    for (int i = 0; i < form->TabControl->tabCount(); ++i) {
        const ui::TabItem* t = form->TabControl->tab(i);
        if (!t->visible) continue;
        ++shown;
        EXPECT_FLOAT_EQ(t->width, 50) << t->name;
    }
    EXPECT_EQ(shown, 20);
    EXPECT_FALSE(tab("tiWizard").visible);
}

TEST_F(TabHeightsTest, PageHeightIsTheTabControlLessTheTabRow) {
    EXPECT_FLOAT_EQ(form->getTabHeaderHeight(), 49);
    for (ui::TabPosition position : {ui::TabPosition::Top, ui::TabPosition::Bottom}) {
        form->TabControl->tabPosition = position;
        for (float height : {700.0f, 451.5f}) {
            form->TabControl->setSize(form->TabControl->width, height);
            EXPECT_FLOAT_EQ(form->getTabHeight(), height - 49);
        }
    }
}

TEST_F(TabHeightsTest, TabControlStandsBesideTheFoldedMenu) {
    layOut(1280, 800);
    // 160 wide, 12 rows: icons of 28, folded 48.
    const float fold = 48;
    EXPECT_FLOAT_EQ(form->menuFoldWidth(), fold);
    EXPECT_FLOAT_EQ(form->TabControl->x, fold);
    EXPECT_FLOAT_EQ(form->TabControl->y, 0);
    // Here that is 1280 - 48 - 8 = 1224 wide, and 800 - 2 = 798 high.
    EXPECT_FLOAT_EQ(form->TabControl->width, 1280 - fold - 8);
    EXPECT_FLOAT_EQ(form->TabControl->height, 798);
    EXPECT_FLOAT_EQ(form->pWorkouts->x, fold);
    EXPECT_FLOAT_EQ(form->pWorkouts->width, 1280 - fold);
    // The hide button in the tab control's bottom right corner, a tab row high less 2.
    const auto& hide = control<ui::Control>("btHideExercise");
    EXPECT_FLOAT_EQ(hide.height, 47);
    // The button's right edge meets the tab control's right edge at 1232, and its bottom sits at
    // 799, one below the tab control's bottom.
    EXPECT_FLOAT_EQ(hide.x + hide.width, fold + 1280 - fold - 8);
    EXPECT_FLOAT_EQ(hide.y + hide.height, 798 + 1);
    // With the riding panel shown the workout list starts below it.
    form->pExercise->visible = true;
    form->pExercise->setBounds(fold, 0, 1280 - fold, 227);
    layOut(1280, 800);
    EXPECT_FLOAT_EQ(form->pWorkouts->y, 227);
    EXPECT_FLOAT_EQ(form->pWorkouts->height, 800 - 227);
    // The downloads and debug pages too: below the riding panel, down to the window's bottom.
    for (const char* page : {"tiDownload", "pDebug"}) {
        EXPECT_FLOAT_EQ(control<ui::Control>(page).y, 227) << page;
        EXPECT_FLOAT_EQ(control<ui::Control>(page).height, 800 - 227) << page;
    }
    // The layout pass leaves playListOwner at -1.
    EXPECT_EQ(form->playListOwner, -1);
}

// Apart from the floor of 100, the expected widths are one eighth of the window: 1280 gives 160
// and 1600 gives 200, while 640 (80) is raised to 100 and 800 gives exactly 100.
TEST_F(TabHeightsTest, SideMenuPanelIsNeverNarrowerThan100) {
    const struct {
        float width;
        float menu;
    } cases[] = {{640, 100}, {799, 100}, {800, 100}, {1280, 160}, {1600, 200}};
    for (const auto& c : cases) {
        layOut(c.width);
        EXPECT_FLOAT_EQ(form->pMenu->width, c.menu) << c.width;
        // The menu stays the first child of its parent.
        EXPECT_EQ(form->pMenu->indexInParent(), 0);
    }
}

// Four workout buttons share a row below a window width of 1200, and five from 1200 on.
TEST_F(TabHeightsTest, WorkoutButtonsPerRowByWindowWidth) {
    const struct {
        float width;
        int buttons;
    } cases[] = {{1199, 4}, {1200, 5}, {1920, 5}, {900, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        layOut(c.width);
        // Grid: the workout list less its margins; panel: the grid less the scroll bar.
        const float panel = (c.width - form->menuFoldWidth() - 2 * 10) - 25;
        EXPECT_FLOAT_EQ(widthOf("sgExercisesPanel"), panel);
        // The buttons share the panel less 20.
        const float button = (panel - 20) / c.buttons;
        for (const char* name : {"sgExercisesDelete", "sgExercisesGroup", "sgExercisesDone", "sgExercisesZWO",
                                 "sgDownloadMusic"})
            EXPECT_FLOAT_EQ(widthOf(name), button) << name;
        // The delete button sits one button width plus 45 left of the panel's right edge, and the
        // memo fills what is left between the image and that button.
        EXPECT_FLOAT_EQ(control<ui::Control>("sgExercisesDelete").x, panel - button - 30 - 15);
        EXPECT_FLOAT_EQ(widthOf("sgExercisesImage"), panel / 5);
        EXPECT_FLOAT_EQ(control<ui::Control>("sgExercisesPanelClose").x, panel - 30);
        const float memoX = control<ui::Control>("sgExercisesImage").x + panel / 5 + 5;
        EXPECT_FLOAT_EQ(control<ui::Control>("sgExercisesMemo").x, memoX);
        EXPECT_FLOAT_EQ(widthOf("sgExercisesMemo"), panel - (memoX - 5) - button - 30 - 45);
        // Buttons narrower than 250 get the shorter label.
        EXPECT_EQ(control<ui::TextControl>("sgExercisesGroup").text,
                  button < 250 ? "Group-Session" : "New Group-Session");
    }
}

// Title fonts are 14 below a button width of 175, 16 from 175, and 18 at 225; info fonts run 2
// smaller.
TEST_F(TabHeightsTest, DownloadButtonFontsByButtonWidth) {
    const struct {
        float button;
        int perRow;  // 4 below a window width of 1200, else 5
        float title;
        float info;
    } cases[] = {
        {174.9f, 4, 14, 12},
        {175, 4, 16, 14},
        {200, 4, 16, 14},
        {225, 5, 18, 16},
    };
    for (const auto& c : cases) {
        // The window beside the folded menu, less the list's margins, scroll bar and gaps.
        const float windowWidth = form->menuFoldWidth() + 2 * 10 + 25 + 20 + c.perRow * c.button;
        SCOPED_TRACE(windowWidth);
        layOut(windowWidth);
        // The width is compared within 0.01, since it comes out of a float division.
        EXPECT_NEAR(widthOf("sgDownloadMusicAndVideo"), c.button, 0.01);
        for (const char* name :
             {"sgDownloadMusicAndVideoTitle", "sgDownloadVideoTitle", "sgDownloadMusicTitle",
              "sgDownloadExerciseOnlyTitle", "sgExercisesGroup", "sgExercisesDelete"})
            EXPECT_FLOAT_EQ(fontOf(name), c.title) << name;
        for (const char* name : {"sgDownloadMusicAndVideoInfo", "sgDownloadExerciseOnlyInfo"})
            EXPECT_FLOAT_EQ(fontOf(name), c.info) << name;
        // Title and info stand right of the button's picture.
        const auto& button = control<ui::Control>("sgDownloadMusic");
        const auto& title = control<ui::Control>("sgDownloadMusicTitle");
        const auto& info = control<ui::Control>("sgDownloadMusicInfo");
        // The picture is as wide as the button is high, so the title starts at button.height and
        // takes the rest of the width.
        EXPECT_FLOAT_EQ(title.x, button.height);
        EXPECT_FLOAT_EQ(title.width, button.width - button.height);
        EXPECT_FLOAT_EQ(title.y, 4);
        EXPECT_FLOAT_EQ(info.y, button.height - 20);
    }
}

// In compressed view in full screen the tab control moves up by the tab row's 49, and it grows by
// the same amount: 800 + 49 - 2 = 847.
TEST_F(TabHeightsTest, CompressedViewInFullScreenPushesTheTabRowOutOfSight) {
    form->inCompressedView = true;
    form->inFullscreenMode = true;
    layOut(1280);
    EXPECT_FLOAT_EQ(form->TabControl->y, -49);
    EXPECT_FLOAT_EQ(form->TabControl->height, 800 + 49 - 2);
    form->inFullscreenMode = false;
    layOut(1280);
    EXPECT_FLOAT_EQ(form->TabControl->y, 0);
    // Without setPositionY nothing moves.
    form->TabControl->setPosition(form->TabControl->x, 12);
    // setTabControlHeight(false) leaves the tab control's y as it was, here 12.
    form->setTabControlHeight(false);
    EXPECT_FLOAT_EQ(form->TabControl->y, 12);
}

// Before the first activation has finished, the layout pass leaves the tab control's bounds
// untouched.
TEST_F(TabHeightsTest, NothingBeforeTheFirstActivationHasFinished) {
    form->finishedFormActivated = false;
    form->TabControl->setBounds(5, 6, 700, 500);
    layOut(1280);
    EXPECT_FLOAT_EQ(form->TabControl->x, 5);
    EXPECT_FLOAT_EQ(form->TabControl->width, 700);
}

TEST_F(TabHeightsTest, PlayFileGridsOfThePlayerAndTheEditor) {
    auto& files = control<ui::Control>("sgPlayFiles");
    auto& list = control<ui::Control>("sgPlayList");
    auto& list2 = control<ui::Control>("sgPlayList2");
    auto& fold = control<ui::Control>("btPlayerOpenListFold");
    auto& dynamic = control<ui::Control>("cbPlayDynamicVideoSpeed");
    const float info = control<ui::Control>("btPlayer_DisplayVideoInfo").height;
    const struct {
        int owner;
        bool second;
        bool dynamicShown;
    } cases[] = {{0, false, false}, {0, true, false}, {1, false, true}, {-1, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.owner);
        form->playListOwner = c.owner;
        list2.visible = c.second;
        dynamic.visible = c.dynamicShown;
        form->arrangePlayFileGrids();
        // Owner 0 lays the grids out on the player page; any other owner, -1 included, uses the
        // editor page.
        const float pageHeight = control<ui::Control>(c.owner != 0 ? "rEditor" : "rPlayer").height;
        // The fold button is taller than its image: the list starts right below it.
        EXPECT_FLOAT_EQ(files.y, fold.y + fold.height);
        EXPECT_FLOAT_EQ(files.height, pageHeight - files.y - 3);
        // A shown dynamic-speed box sits at the top of the list area and pushes the first list
        // down by its height plus 3.
        const float shift = c.dynamicShown ? dynamic.height + 3 : 0;
        EXPECT_FLOAT_EQ(dynamic.y, files.y);
        EXPECT_FLOAT_EQ(list.y, files.y + shift);
        if (c.second) {
            // Two lists split the space below files.y, less the info button and 6, e.g. (600 - 100
            // - 30 - 6) / 2 = 232 each.
            const float each = (pageHeight - files.y - info - 6) / 2;
            EXPECT_FLOAT_EQ(list.height, each - shift);
            EXPECT_FLOAT_EQ(list2.height, each);
            // The second list starts 4 below the first one's share.
            EXPECT_FLOAT_EQ(list2.y, files.y + each + 4);
        } else {
            EXPECT_FLOAT_EQ(list.height, files.height - info - 3 - shift);
        }
    }
    // The media part reaches the same layout through its hook.
    list2.visible = false;
    dynamic.visible = false;
    form->playListOwner = 0;
    files.setPosition(files.x, 400);
    // The media hook reports true and moves the files grid back from 400 to just under the fold
    // button.
    EXPECT_TRUE(form->media.arrangePlayFileGrids());
    EXPECT_FLOAT_EQ(files.y, fold.y + fold.height);
    // A button no taller than its image: 3 lower.
    control<ui::Control>("iPlayerOpenListFold").setSize(42, fold.height);
    form->setPlayFilesPosY();
    EXPECT_FLOAT_EQ(files.y, fold.y + fold.height + 3);
    // The scroll bar width is 25, the same value the panel widths above subtract.
    EXPECT_EQ(form->workoutLibrary.getScrollBarWidth().value_or(0), 25);
}

}  // namespace
