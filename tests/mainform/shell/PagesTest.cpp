/*
 * Tests the main window's page switching. It covers side menu entries and item states,
 * showTabControl choosing the visible tabs and the active one, and showPanel showing one page,
 * folding the menu and moving the riding panel into the player tab. It also covers moveTab
 * wrapping and acting on the UI thread, and the back-to-training memory of the last tab set. Hooks
 * of other parts are replaced through record, so a test can ask with called or countOf which calls
 * a step made; tests clear calls before the step they check.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "mainform/connections/Connections.h"
#include "model/Rider.h"
#include "model/RiderList.h"
#include "tests/mainform/shell/PagesFixture.h"
#include "tests/support/TestSupport.h"
#include "ui/App.h"

namespace {

using PagesTest = PagesFixture;

// ---- Side menu

TEST_F(PagesTest, SideMenuEntriesShowTheirPages) {
    TMyMenuItemList& menu = *form->sideMenu();
    // The three pages' layout hooks are recorded, so each row's click can be matched against the
    // ran column.
    record(form->workoutLibrary.resizeExerciseFilter, "resizeExerciseFilter");
    record(form->connections.arrangeConnectionsPage, "arrangeConnectionsPage");
    record(form->settingsHelp.myResizeConfig, "myResizeConfig");
    // needResizeConfig is set once before the cases; the setup row expects myResizeConfig to run
    // on its click.
    form->needResizeConfig = true;
    // menuHome comes last and is the only row that leaves the menu unfolded. The tabs column lists
    // the visible tabs in the order visibleTabs reports them.
    const struct {
        const char* row;
        int transId;
        const char* page;    // visible page panel, or empty when the tab control shows
        const char* active;  // active tab when the tab control shows
        const char* tabs;    // visible tabs
        const char* ran;     // a call the page's click makes
        bool folded;
    } cases[] = {
        {"menuWorkouts", 8001, "pWorkouts", "", "", "resizeExerciseFilter", true},
        {"menuProfile", 8003, "", "tiConnections", "tiConnections,tiZones,tiBPM,tiBPM2,tiConnections2",
         "arrangeConnectionsPage", true},
        {"menuSetup", 8004, "", "tiPreferences",
         "tiPreferences,tiConfig,tiAudio,tiBrowserConfig,tiStorage,tiBeat", "myResizeConfig", true},
        {"menuHome", 8000, "pWizard", "", "", "", false},
    };
    // A known rider: the profile page opens as a page, not as the first-profile input.
    form->riderList = std::make_unique<TRiderList>();
    form->riderList->add(new TRider());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // Clearing per case means ran is checked only against this row's click.
        calls.clear();
        control<ui::Control>(c.row).click();
        const std::string page = c.page;
        // Exactly the named page among these four panels may be visible; with an empty page none
        // is, and the tab control shows instead.
        for (ui::Control* p :
             {static_cast<ui::Control*>(form->pWizard), static_cast<ui::Control*>(form->pWorkouts),
              static_cast<ui::Control*>(form->tiDownload), static_cast<ui::Control*>(form->pDebug)})
            EXPECT_EQ(p->visible, p->name == page) << p->name;
        EXPECT_EQ(form->TabControl->visible, page.empty());
        if (page.empty()) {
            EXPECT_EQ(activeTabName(), c.active);
            EXPECT_EQ(visibleTabs(), c.tabs);
            // With tabs showing, the menu's activePanel is the active tab; otherwise it is the
            // page panel found by name.
            EXPECT_EQ(menu.activePanel, form->TabControl->activeTab());
        } else {
            EXPECT_EQ(menu.activePanel, form->findChild(page));
        }
        // An empty ran skips the call check, as for menuHome.
        if (*c.ran) {
            EXPECT_TRUE(called(c.ran));
        }
        EXPECT_TRUE(menu.findItem(c.transId)->selected);
        // Folded: icons only, the icon edge (28 at 160 wide) + 20; unfolded: as wide as set.
        EXPECT_EQ(menu.folded, c.folded);
        EXPECT_FLOAT_EQ(menu.getCurrentWidth(), c.folded ? 48.0f : 160.0f);
        EXPECT_FLOAT_EQ(control<ui::Control>(c.row).width, c.folded ? 48.0f : 160.0f);
        // Folding hides the row's label but never its image; only menuSetup's pair is checked.
        EXPECT_EQ(control<ui::Control>("menuSetupLabel").visible, !c.folded);
        EXPECT_TRUE(control<ui::Control>("menuSetupImage").visible);
    }
    // After all the switches, the fold and unfold widths are still 48 and 160.
    EXPECT_FLOAT_EQ(menu.getFoldWidth(), 48);
    EXPECT_FLOAT_EQ(menu.getUnfoldWidth(), 160);
}

TEST_F(PagesTest, ProfileWithoutRidersAsksForTheFirstProfile) {
    form->riderList = std::make_unique<TRiderList>();
    control<ui::Control>("menuProfile").click();
    // A new rider stands on the page, shown over the background without the tabs.
    ASSERT_EQ(form->riderList->count(), 1);
    EXPECT_EQ(form->connections.rider1, form->riderList->items(0));
    // connectionAction 1 and the ticked first-rider checkbox are the first-profile input state the
    // click must leave, besides adding exactly one rider as rider1.
    EXPECT_EQ(form->connections.connectionAction, 1);
    EXPECT_TRUE(form->connectionsOnBackground);
    EXPECT_FALSE(form->TabControl->visible);
    EXPECT_TRUE(control<ui::CheckBox>("cbConnectionsRider1").isChecked());
}

TEST_F(PagesTest, WorkoutListFromTheMenuStandsBesideTheFoldedMenu) {
    control<ui::Control>("menuWorkouts").click();
    const auto& list = control<ui::Grid>("sgExercises");
    EXPECT_TRUE(list.isVisibleEffective());
    // The page starts at the folded menu's edge and takes the rest of the 1280-wide window: 1280 -
    // 48 = 1232.
    EXPECT_FLOAT_EQ(form->pWorkouts->x, 48);
    EXPECT_FLOAT_EQ(form->pWorkouts->width, 1232);
    // The filter boxes replace the quick buttons.
    EXPECT_TRUE(control<ui::Control>("cbExercisesType").visible);
    EXPECT_FALSE(control<ui::Control>("btExercisesAll").visible);
}

TEST_F(PagesTest, MenuItemStatesFollowTheirOperations) {
    TMyMenuItemList& menu = *form->sideMenu();
    // Item 8018 starts hidden and must be unhidden after showFullscreen and showSplit, with
    // menuFullscreenImage shown. hideSplit must then set 8012's hide flag and hide its image.
    EXPECT_TRUE(menu.findItem(8018)->hide);
    menu.showFullscreen();
    menu.showSplit();
    EXPECT_FALSE(menu.findItem(8018)->hide);
    EXPECT_TRUE(control<ui::Control>("menuFullscreenImage").visible);
    menu.hideSplit();
    EXPECT_TRUE(menu.findItem(8012)->hide);
    EXPECT_FALSE(control<ui::Control>("menuSplitImage").visible);
    // A hidden item keeps its row.
    EXPECT_TRUE(control<ui::Control>("menuSplit").visible);

    // The way back to training is offered only with a workout.
    menu.checkForShowAction(false);
    EXPECT_FALSE(menu.findItem(8002)->visible);
    // loadWorkout(false) supplies a workout without a course part, which is enough for item 8002
    // and its menuAction row to show; hideAction hides the row again.
    loadWorkout(false);
    menu.checkForShowAction(false);
    EXPECT_TRUE(menu.findItem(8002)->visible);
    EXPECT_TRUE(control<ui::Control>("menuAction").visible);
    menu.hideAction();
    EXPECT_FALSE(control<ui::Control>("menuAction").visible);

    // Selecting clears the other selections, toggles included.
    menu.findItem(8009)->selected = true;
    menu.selectSetup();
    EXPECT_TRUE(menu.findItem(8004)->selected);
    EXPECT_FALSE(menu.findItem(8000)->selected);
    EXPECT_FALSE(menu.findItem(8009)->selected);
    // The icons follow the window's colour scheme, and switching the menu's scheme switches it.
    EXPECT_EQ(control<ui::Image>("menuSetupImage").bitmapName,
              form->darkMode ? "SetupSelectedDark" : "SetupSelectedLight");
    menu.setDarkMode(true);
    EXPECT_TRUE(form->darkMode);
    EXPECT_EQ(control<ui::Image>("menuSetupImage").bitmapName, "SetupSelectedDark");
    menu.setDarkMode(false);
    EXPECT_FALSE(form->darkMode);
    EXPECT_EQ(control<ui::Image>("menuSetupImage").bitmapName, "SetupSelectedLight");
    // In the light scheme, the selected row's label colour must differ from an unselected row's.
    EXPECT_EQ(control<ui::Label>("menuSetupLabel").textSettings.fontColor, 0xFF0094FFu);
    EXPECT_EQ(control<ui::Label>("menuHomeLabel").textSettings.fontColor, 0xFF000000u);

    // Made again, the menu keeps one row per item.
    const std::size_t rows = form->pMenu->childCount();
    form->settingsHelp.createMenuItemList();
    EXPECT_EQ(form->pMenu->childCount(), rows);
    EXPECT_TRUE(form->sideMenu()->findItem(8000)->selected);
    control<ui::Control>("menuWorkouts").click();
    EXPECT_TRUE(form->pWorkouts->visible);
}

TEST_F(PagesTest, MenuCommandsOfTheWindowGoThroughItsOperations) {
    TMyMenuItemList& menu = *form->sideMenu();
    ui::Control* zoomSender = nullptr;
    // Both zoom items go through btConfigScaleMinusClick with the plus or minus button as sender;
    // the hook keeps the last sender.
    form->settingsHelp.btConfigScaleMinusClick = [&](ui::Control* sender) { zoomSender = sender; };
    // showFullscreen makes the item clickable. Its click must turn full screen on in both the form
    // and the menu.
    menu.showFullscreen();
    control<ui::Control>("menuFullscreen").click();
    EXPECT_TRUE(form->inFullscreenMode);
    EXPECT_TRUE(menu.isFullScreen());
    // Any other item leaves full screen first.
    control<ui::Control>("menuZoomIn").click();
    EXPECT_FALSE(form->inFullscreenMode);
    EXPECT_FALSE(menu.isFullScreen());
    EXPECT_EQ(zoomSender, form->findChild("btConfigScalePlus"));
    control<ui::Control>("menuZoomOut").click();
    EXPECT_EQ(zoomSender, form->findChild("btConfigScaleMinus"));
    // A hidden item does nothing.
    menu.hideFullscreen();
    // The previous step left full screen off, so this click proves a hidden item does not turn it
    // back on.
    control<ui::Control>("menuFullscreen").click();
    EXPECT_FALSE(form->inFullscreenMode);
    EXPECT_FALSE(menu.isFullScreen());
}

// ---- showTabControl

TEST_F(PagesTest, ShowTabControlSetsTheVisibleTabsAndTheActiveOne) {
    // Tab clicks are recorded, so ran can list every click showTabControl makes, in order, joined
    // by commas.
    record(form->media.tiPlayerClick, "tiPlayerClick");
    record(form->rideHistory.tiTrainingsClick, "tiTrainingsClick");
    record(form->media.tiAudioClick, "tiAudioClick");
    record(form->zones.tiZonesClick, "tiZonesClick");
    const struct {
        const char* pages;
        const char* active;
        bool exerciseShownBefore;
        const char* tabs;
        const char* activeAfter;
        const char* clicks;
        bool exerciseShownAfter;
    } cases[] = {
        // Mixed letter case; the empty key keeps the active tab and runs no click.
        {"PLAYER;Trainings", "", false, "tiTrainings,tiPlayer", "tiConfig", "", false},
        // No tab at all: the riding panel goes too.
        {"", "", true, "", "tiConfig", "btHideExerciseClick", false},
        // The audio tab has no click of its own here.
        {"audio;config", "audio", false, "tiConfig,tiAudio", "tiAudio", "", false},
        {"zones;config", "Zones", false, "tiZones,tiConfig", "tiZones", "tiZonesClick", false},
        // An action tab stays; the riding panel is not hidden by the set.
        {"player;config", "config", true, "tiPlayer,tiConfig", "tiConfig", "btHideExerciseClick", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pages) + " / " + c.active);
        // Each case starts with tiConfig active and the riding panel as the case says, so an
        // activeAfter of tiConfig means the active tab was kept.
        form->TabControl->setActiveTab(&tab("tiConfig"));
        form->pExercise->visible = c.exerciseShownBefore;
        calls.clear();
        form->showTabControl(c.pages, c.active, true);
        // visibleTabs follows tab order, not key order: "PLAYER;Trainings" gives
        // tiTrainings,tiPlayer.
        EXPECT_EQ(visibleTabs(), c.tabs);
        EXPECT_EQ(activeTabName(), c.activeAfter);
        std::string ran;
        for (const std::string& call : calls) ran += (ran.empty() ? "" : ",") + call;
        EXPECT_EQ(ran, c.clicks);
        // Every case ends with the riding panel hidden. Where it was shown, the
        // btHideExerciseClick hook toggled it off.
        EXPECT_EQ(form->pExercise->visible, c.exerciseShownAfter);
        // The tab control shows even for the empty set.
        EXPECT_TRUE(form->TabControl->visible);
    }
}

TEST_F(PagesTest, ShowTabControlShareTheWidthAmongTheVisibleTabs) {
    form->showTabControl("player;trainings;gpx;browser", "player", false);
    // Four visible tabs share the width less 3. For example, a width of 803 would give (803 - 3) /
    // 4 = 200 each, and autoSize must be off so the width holds.
    const float each = (form->TabControl->width - 3) / 4;
    for (const char* name : {"tiPlayer", "tiTrainings", "tiGPX", "tiBrowser"}) {
        EXPECT_FLOAT_EQ(tab(name).width, each) << name;
        EXPECT_FALSE(tab(name).autoSize);
    }
}

// ---- showPanel

TEST_F(PagesTest, ShowPanelStates) {
    // The start state selects Setup (8004), so 0 here means that selection must survive showPanel.
    const struct {
        const char* panel;  // empty: none
        const char* visiblePage;
        bool tabControl;
        bool menuFolded;
        bool exerciseAfter;
        int selectedMenuItem;  // 0: unchanged
    } cases[] = {
        {"pWizard", "pWizard", false, false, false, 8000},
        {"pWorkouts", "pWorkouts", false, true, false, 8001},
        {"tiDownload", "tiDownload", false, true, false, 0},
        {"pDebug", "pDebug", false, true, false, 0},
        {"tiConfig", "", true, true, false, 0},
        {"", "", true, true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("panel ") + c.panel);
        // Start: the start page, the menu unfolded, the riding panel shown, Setup selected.
        form->pWizard->visible = true;
        form->TabControl->visible = false;
        form->pExercise->visible = true;
        form->sideMenu()->unfoldMenu();
        form->sideMenu()->selectSetup();
        // An empty name passes nullptr; in that case the tab control shows and the riding panel
        // stays shown.
        ui::Control* panel = *c.panel ? form->findChild(c.panel) : nullptr;
        form->showPanel(panel);
        for (ui::Control* p :
             {static_cast<ui::Control*>(form->pWizard), static_cast<ui::Control*>(form->pWorkouts),
              static_cast<ui::Control*>(form->tiDownload), static_cast<ui::Control*>(form->pDebug)})
            EXPECT_EQ(p->visible, p->name == c.visiblePage) << p->name;
        EXPECT_EQ(form->TabControl->visible, c.tabControl);
        // Only a tab item argument is checked for being the active tab.
        if (panel && panel->kind() == ui::Kind::TabItem) {
            EXPECT_EQ(activeTabName(), c.panel);
        }
        EXPECT_EQ(form->sideMenu()->folded, c.menuFolded);
        // activePanel must equal the argument as passed, null included.
        EXPECT_EQ(form->sideMenu()->activePanel, panel);
        EXPECT_EQ(form->pExercise->visible, c.exerciseAfter);
        const int selected = c.selectedMenuItem ? c.selectedMenuItem : 8004;
        EXPECT_TRUE(form->sideMenu()->findItem(selected)->selected);
        // When showPanel got null, getActivePanel falls back to the tab control's active tab.
        EXPECT_EQ(form->getActivePanel(), panel ? panel : form->TabControl->activeTab());
    }
}

// Showing pWorkouts must call the clear-filter handler only when the filter holds exactly one
// condition, "Free". The handler is replaced by a counter, so the filter size stays as set.
TEST_F(PagesTest, WorkoutListClearsASingleFreeFilter) {
    const struct {
        std::vector<std::string> conditions;
        int clears;
    } cases[] = {
        {{"Free"}, 1},
        {{"Free", "Race"}, 0},
        {{"Race"}, 0},
        {{}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.conditions.size());
        int clears = 0;
        form->workoutLibrary.btExercisesClearFilterClick = [&](ui::Control*) { ++clears; };
        auto& grid = control<ui::Grid>("sgExercises");
        grid.filter.clear();
        for (std::size_t i = 0; i < c.conditions.size(); ++i)
            grid.filter.push_back({static_cast<int>(i), c.conditions[i], false});
        form->showPanel(form->pWorkouts);
        EXPECT_EQ(clears, c.clears);
        EXPECT_EQ(grid.filter.size(), c.conditions.size());
    }
}

TEST_F(PagesTest, RidingPanelMovesIntoThePlayerTabOnceAndNeverInFullScreen) {
    for (bool fullScreen : {false, true}) {
        SCOPED_TRACE(fullScreen ? "full screen" : "normal");
        // SetUp runs again on each pass, so the full screen pass does not start from the panel the
        // first pass moved.
        SetUp();
        form->inFullscreenMode = fullScreen;
        form->pExercise->visible = true;
        // Log lines are captured, and moves are counted by the line naming the new parent, so two
        // showPanel calls must log the move just once.
        testsupport::LogCapture log(1);
        form->showPanel(&tab("tiPlayer"));
        form->showPanel(&tab("tiPlayer"));
        int moves = 0;
        for (const std::string& line : log.lines())
            moves += line.find("pExercise.parent=tiPlayer") != std::string::npos;
        EXPECT_EQ(moves, fullScreen ? 0 : 1);
        // In full screen the panel stays in the layout and pExerciseParent reads LAYOUT. Otherwise
        // it sits in the player tab at x 0 and reads PLAYER.
        EXPECT_EQ(form->pExercise->parent(),
                  fullScreen ? static_cast<ui::Control*>(form->layout) : &tab("tiPlayer"));
        EXPECT_EQ(form->pExerciseParent, fullScreen ? "LAYOUT" : "PLAYER");
        if (!fullScreen) {
            EXPECT_FLOAT_EQ(form->pExercise->x, 0);
        }
        EXPECT_TRUE(form->pExercise->visible);
    }
}

TEST_F(PagesTest, PageLayoutRunsInsteadOfTheMoveWhenItIsOwed) {
    record(form->media.myResizePlayer, "myResizePlayer");
    // With the player layout owed, showPanel runs myResizePlayer and the panel does not move, so
    // pExerciseParent stays LAYOUT.
    form->needResizePlayer = true;
    form->showPanel(&tab("tiPlayer"));
    EXPECT_TRUE(called("myResizePlayer"));
    EXPECT_EQ(form->pExerciseParent, "LAYOUT");
}

TEST_F(PagesTest, HideAndEnableAllPages) {
    form->showPanel(form->pWorkouts);
    // hidePanel(nullptr) must hide every page and the tab control, including the page just shown.
    form->hidePanel(nullptr);
    for (ui::Control* p :
         {static_cast<ui::Control*>(form->pWizard), static_cast<ui::Control*>(form->pWorkouts),
          static_cast<ui::Control*>(form->tiDownload), static_cast<ui::Control*>(form->pDebug),
          static_cast<ui::Control*>(form->TabControl)})
        EXPECT_FALSE(p->visible) << p->name;
    // enablePanels switches enabled on the menu, the start page, the riding panel and the tab
    // control together.
    form->enablePanels(false);
    for (ui::Control* p :
         {static_cast<ui::Control*>(form->pMenu), static_cast<ui::Control*>(form->pWizard),
          static_cast<ui::Control*>(form->pExercise), static_cast<ui::Control*>(form->TabControl)})
        EXPECT_FALSE(p->enabled) << p->name;
    form->enablePanels(true);
    EXPECT_TRUE(form->TabControl->enabled);
    // With no page shown the menu's last page counts.
    EXPECT_EQ(form->getActivePanel(), form->pWorkouts);
}

// ---- moveTab

TEST_F(PagesTest, MoveTabWrapsBothWays) {
    // With three tabs, moving left from the first wraps to the last, and moving right from the
    // last wraps to the first.
    form->showTabControl("player;gpx;browser", "player", false);
    const struct {
        const char* from;
        bool left;
        const char* to;
    } cases[] = {
        {"tiPlayer", true, "tiBrowser"},
        {"tiBrowser", false, "tiPlayer"},
        {"tiPlayer", false, "tiGPX"},
        {"tiGPX", true, "tiPlayer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + (c.left ? " left" : " right"));
        form->TabControl->setActiveTab(&tab(c.from));
        form->moveTab(c.left);
        EXPECT_EQ(activeTabName(), c.to);
    }
}

TEST_F(PagesTest, MoveTabWithNoVisibleTabOrHiddenTabsChangesNothing) {
    form->TabControl->setActiveTab(&tab("tiConfig"));
    // With no visible tab, moveTab in either direction keeps the active tab and must not log a
    // "moveTab: " line.
    form->showTabControl("", "", false);
    testsupport::LogCapture log(1);
    form->moveTab(false);
    form->moveTab(true);
    EXPECT_EQ(activeTabName(), "tiConfig");
    EXPECT_FALSE(log.contains("moveTab: "));

    form->showTabControl("player;gpx", "player", false);
    // Tabs exist here but the tab control is hidden, and moveTab must still do nothing.
    form->TabControl->visible = false;
    form->moveTab(false);
    EXPECT_EQ(activeTabName(), "tiPlayer");
}

TEST_F(PagesTest, MoveTabFromAWorkerThreadActsOnTheUiThread) {
    form->showTabControl("player;trainings", "player", false);
    std::atomic<bool> resizedOnUiThread{false};
    std::atomic<int> resizes{0};
    // The resize hook records whether it ran on the UI thread and how often it ran.
    form->rideHistory.resizeTrainingResults = [&] {
        resizedOnUiThread = ui::App::instance().isUiThread();
        ++resizes;
    };
    std::atomic<bool> done{false};
    std::thread worker([&] {
        form->moveTab(false);
        done = true;
    });
    while (!done) ui::App::instance().runPending();
    worker.join();
    EXPECT_EQ(activeTabName(), "tiTrainings");
    // The move lays the page out; the page's tab click may lay it out again.
    EXPECT_GE(resizes.load(), 1);
    EXPECT_TRUE(resizedOnUiThread.load());
}

// ---- Back-to-training memory

TEST_F(PagesTest, BackToActionMemory) {
    // A remembered set without a loaded workout is dropped: showBackToAction returns false and
    // clears both fields.
    form->lastPages = "player;";
    form->lastActivePage = "player";
    EXPECT_FALSE(form->showBackToAction());
    EXPECT_EQ(form->lastPages, "");
    EXPECT_EQ(form->lastActivePage, "");

    loadWorkout(true);
    // lastPages holds the shown keys sorted, each ended by ";", and lastActivePage the active key:
    // "player;gpx;trainings;browser" becomes "browser;gpx;player;trainings;".
    form->showTabControl("player;gpx;trainings;browser", "gpx", false);
    EXPECT_TRUE(form->showBackToAction());
    EXPECT_EQ(form->lastPages, "browser;gpx;player;trainings;");
    EXPECT_EQ(form->lastActivePage, "gpx");
    // A second call keeps the first memory.
    form->showTabControl("player;trainings", "player", false);
    EXPECT_TRUE(form->showBackToAction());
    EXPECT_EQ(form->lastPages, "browser;gpx;player;trainings;");
    EXPECT_EQ(form->lastActivePage, "gpx");
    // Without a workout it is cleared.
    form->workoutLibrary.exercise.reset();
    EXPECT_FALSE(form->showBackToAction());
    EXPECT_EQ(form->lastPages, "");
    EXPECT_EQ(form->lastActivePage, "");
}

TEST_F(PagesTest, BackToTrainingItemShowsTheRememberedActionTab) {
    loadWorkout(false);
    form->showTabControl("player;trainings;browser", "browser", false);
    // Opening setup from the riding tabs must remember browser as the active page and offer item
    // 8002.
    control<ui::Control>("menuSetup").click();
    EXPECT_EQ(activeTabName(), "tiPreferences");
    // Leaving the riding tabs offered the way back.
    ASSERT_TRUE(form->sideMenu()->findItem(8002)->visible);
    EXPECT_EQ(form->lastActivePage, "browser");
    // The tab control is hidden by hand, so menuAction's click starts away from the tabs.
    form->TabControl->visible = false;
    // The click must restore the remembered tabs with browser active, clear the memory, hide item
    // 8002 and leave the menu folded.
    control<ui::Control>("menuAction").click();
    EXPECT_EQ(activeTabName(), "tiBrowser");
    EXPECT_EQ(visibleTabs(), "tiTrainings,tiPlayer,tiBrowser");
    EXPECT_EQ(form->lastActivePage, "");
    EXPECT_FALSE(form->sideMenu()->findItem(8002)->visible);
    EXPECT_TRUE(form->sideMenu()->folded);
}

}  // namespace
