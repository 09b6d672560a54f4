/*
 * Tests how the main window's tab control reacts to page changes, header clicks, pan and zoom
 * gestures, and the layout it owes to particular pages. PagesFixture supplies the form, lookups of
 * tabs and controls by name, and a recorder: handlers given to record append their names to calls,
 * which countOf and called read. Each test first lays out a tab set with showTabControl, a
 * ";"-separated list of pages plus the page to show. It then changes tabs or sends clicks and
 * checks the recorded calls, which control holds the riding panel pExercise, the pExerciseParent
 * text, and the visibility of panels.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Clock.h"
#include "model/Rider.h"
#include "model/RiderList.h"
#include "tests/mainform/shell/PagesFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using TabClicksTest = PagesFixture;

// Joins with commas and no leading comma: {"ftp1","saveConfig"} gives "ftp1,saveConfig", and an
// empty list gives "".
std::string joined(const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& s : v) out += (out.empty() ? "" : ",") + s;
    return out;
}

TEST_F(TabClicksTest, LeavingAPageSavesAndClosesWhatItHoldsBeforeTheNextClick) {
    const struct {
        const char* left;
        bool ftpChanged;
        bool connectionsChanged;
        bool configChanged;
        const char* expected;
    } cases[] = {
        {"connections", true, true, true, "ftp1,saveConnections,saveConfig,tiTrainingsClick"},
        {"connections", false, false, true, "saveConfig,tiTrainingsClick"},
        {"config", true, true, false, "saveConnections,tiTrainingsClick"},
    };
    // The form gets a rider list with one default rider before any page is left.
    form->riderList = std::make_unique<TRiderList>();
    form->riderList->add(new TRider());
    // Leaving the connections page runs the FTP exit only while ftp1Changed is set; each save runs
    // only while its button is enabled, and all of them run before the new tab's click, in the
    // order of the expected strings.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.left) + (c.ftpChanged ? " ftp" : ""));
        form->showTabControl(std::string(c.left) + ";trainings;player", c.left, false);
        record(form->workoutRun.eConnectionsFTP1Exit, "ftp1");
        record(form->workoutRun.eConnectionsFTP2Exit, "ftp2");
        record(form->connections.btConnectionsSaveClick, "saveConnections");
        record(form->settingsHelp.btConfigSaveClick, "saveConfig");
        record(form->rideHistory.tiTrainingsClick, "tiTrainingsClick");
        form->workoutRun.ftp1Changed = c.ftpChanged;
        control<ui::Control>("btConnectionsSave").enabled = c.connectionsChanged;
        control<ui::Control>("btConfigSave").enabled = c.configChanged;
        // Only calls made by this tab change are compared; anything recorded while the tab set was
        // built is dropped.
        calls.clear();
        form->TabControl->setActiveTab(&tab("tiTrainings"));
        EXPECT_EQ(joined(calls), c.expected);
        // After the change to tiTrainings, lastTab is 2 in every case.
        EXPECT_EQ(form->lastTab, 2);
    }
}

TEST_F(TabClicksTest, TabHeaderClicksSwitchPagesAndRunThem) {
    form->showTabControl("player;gpx;config", "gpx", true);
    EXPECT_TRUE(form->pExercise->visible);
    EXPECT_EQ(form->pExerciseParent, "GPX");
    const struct {
        const char* tab;
        bool playerClickFilled;
        const char* parent;
        bool ridingShown;
    } cases[] = {
        // While the player's part does not handle the click, the tab shows its page itself.
        {"tiPlayer", false, "PLAYER", true},
        {"tiConfig", false, "PLAYER", false},
        {"tiGPX", false, "GPX", true},
        {"tiPlayer", true, "GPX", true},
    };
    // Once the player's handler is recorded it stays for the rest of the test, so only the last
    // case runs with it filled.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tab) + (c.playerClickFilled ? " filled" : ""));
        calls.clear();
        if (c.playerClickFilled) record(form->media.tiPlayerClick, "tiPlayerClick");
        tab(c.tab).click();
        EXPECT_EQ(activeTabName(), c.tab);
        // With the handler filled, the click on tiPlayer leaves the riding panel where it was, and
        // pExerciseParent stays "GPX".
        EXPECT_EQ(form->pExerciseParent, c.parent);
        EXPECT_EQ(form->pExercise->visible, c.ridingShown);
        // The tab change and the tab's own click both run the player's click.
        EXPECT_EQ(countOf("tiPlayerClick"), c.playerClickFilled ? 2 : 0);
    }
}

TEST_F(TabClicksTest, AnyOtherTabLeavesTheCompressedView) {
    for (bool fullScreen : {false, true}) {
        SCOPED_TRACE(fullScreen ? "full screen" : "normal");
        // A fresh capture at level 1 for each pass, so a line from the full-screen pass cannot
        // satisfy the normal pass.
        testsupport::LogCapture log(1);
        form->showTabControl("compressed;config;trainings", "compressed", true);
        ASSERT_TRUE(form->inCompressedView);
        EXPECT_EQ(form->pExercise->parent(), &tab("tiCompressedView"));
        EXPECT_EQ(control<ui::Control>("rExercise").parent(), &tab("tiCompressedView"));
        EXPECT_EQ(form->pExerciseParent, "COMPRESSED");

        form->inFullscreenMode = fullScreen;
        // (The player's, the result and the course pages take the riding panel into their tab.)
        form->TabControl->setActiveTab(&tab("tiConfig"));
        EXPECT_FALSE(form->inCompressedView);
        // "displayFullScreen false" is logged only when the form was in full-screen mode while
        // leaving the compressed view.
        EXPECT_EQ(log.contains("displayFullScreen false"), fullScreen);
        EXPECT_FALSE(form->inFullscreenMode);
        EXPECT_EQ(control<ui::Control>("rExercise").parent(), form->pExercise);
        EXPECT_EQ(control<ui::Control>("mNextInfo").parent(), form->pExercise);
        // Leaving puts the riding panel back beside the folded menu.
        EXPECT_EQ(form->pExercise->parent(), form->layout);
        EXPECT_EQ(form->pExerciseParent, "LAYOUT");
        // The riding panel is placed just right of the folded side menu, at x equal to its fold
        // width.
        EXPECT_FLOAT_EQ(form->pExercise->x, form->sideMenu()->getFoldWidth());
        form->inFullscreenMode = false;
    }
}

TEST_F(TabClicksTest, CompressedTabTwiceSetsTheViewUpEachTime) {
    // Each click asks for a pass: run at once or owed to the tick within the second.
    testsupport::LogCapture log(1);
    // passes adds up over calls: 2 after the two clicks and 3 after the unclick, so each count
    // must see only lines logged since the count before.
    int passes = 0;
    auto countPasses = [&] {
        for (const std::string& line : log.lines())
            passes += line.find("Finished MyResize") != std::string::npos ||
                      line.find("wait for MyResize") != std::string::npos;
    };
    form->showTabControl("compressed;player", "player", false);
    form->tiCompressedViewClick(&tab("tiCompressedView"));
    form->tiCompressedViewClick(&tab("tiCompressedView"));
    countPasses();
    EXPECT_EQ(passes, 2);
    EXPECT_TRUE(form->inCompressedView);
    // In the compressed view rExercise gets a solid outline; the unclick below takes it away.
    EXPECT_EQ(control<ui::Shape>("rExercise").stroke.kind, ui::BrushKind::Solid);
    form->tiCompressedViewUnclick(nullptr);
    EXPECT_EQ(control<ui::Shape>("rExercise").stroke.kind, ui::BrushKind::None);
    countPasses();
    EXPECT_EQ(passes, 3);
}

TEST_F(TabClicksTest, PanGesturesSwitchPagesOncePerHalfSecond) {
    const struct {
        std::int64_t gapMs;
        bool clockSetBack;
        const char* afterFirst;
        const char* afterSecond;
    } cases[] = {
        {400, false, "tiGPX", "tiGPX"},
        {500, false, "tiGPX", "tiTrainings"},
        {600, true, "tiGPX", "tiTrainings"},
    };
    // Pans 400 ms apart switch once, 500 ms apart twice, so the half-second limit includes its
    // bound; setting the wall clock back an hour does not block the second pan, so the gap is not
    // taken from wall time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gapMs);
        // Calling SetUp again gives each case a fresh form, so the time of the previous case's pan
        // does not carry over.
        SetUp();
        core::FakeClock clock;
        form->showTabControl("player;gpx;trainings", "player", false);
        // While the play-files list is visible a pan on the player does nothing, as the next test
        // shows, so it is hidden here.
        control<ui::Control>("sgPlayFiles").visible = false;
        // The pan starts on the player's video area; the second comes from the course page.
        const ui::RectF video = control<ui::Control>("pVideo").absoluteRect();
        ui::GestureInfo pan;
        pan.id = ui::GestureInfo::Id::Pan;
        pan.location = {video.left + video.width() / 2, video.top + video.height() / 2};
        EXPECT_TRUE(form->gesture(pan));
        EXPECT_EQ(activeTabName(), c.afterFirst);
        clock.advanceMs(c.gapMs);
        // One twenty-fourth of a day is an hour, the clock being in days.
        if (c.clockSetBack) clock.set(clock.now() - 1.0 / 24);
        form->gesture(pan);
        EXPECT_EQ(activeTabName(), c.afterSecond);
    }
}

TEST_F(TabClicksTest, GesturesThatSwitchNothing) {
    core::FakeClock clock;
    form->showTabControl("player;gpx;trainings", "player", false);
    bool handled = false;
    ui::GestureInfo pan;
    pan.id = ui::GestureInfo::Id::Pan;
    // The play-files list is shown: a pan on the player changes nothing.
    control<ui::Control>("sgPlayFiles").visible = true;
    // handled is passed by reference; here it is only needed for the call.
    form->tabControlGesture(&control<ui::Control>("pVideo"), pan, handled);
    EXPECT_EQ(activeTabName(), "tiPlayer");
    // Another gesture on the course page centres the map instead.
    control<ui::Control>("sgPlayFiles").visible = false;
    form->TabControl->setActiveTab(&tab("tiGPX"));
    record(form->rideDisplay.doCenterMap, "doCenterMap");
    // A full second later, so the half-second limit on pans cannot be what stops a switch.
    clock.advanceMs(1000);
    ui::GestureInfo zoom;
    zoom.id = ui::GestureInfo::Id::Zoom;
    testsupport::LogCapture log(1);
    // A zoom on the course page centres the map and logs the gesture, but switches no page.
    form->tiGPXGesture(&tab("tiGPX"), zoom, handled);
    EXPECT_TRUE(called("doCenterMap"));
    EXPECT_TRUE(log.contains("tiGPX-Gesture: Zoom"));
    EXPECT_EQ(activeTabName(), "tiGPX");
    // From the results page a pan goes to the player.
    clock.advanceMs(1000);
    form->TabControl->setActiveTab(&tab("tiTrainings"));
    // From tiTrainings, the last page of the list, a pan goes to tiPlayer, the first.
    form->tabControlGesture(nullptr, pan, handled);
    EXPECT_EQ(activeTabName(), "tiPlayer");
    EXPECT_TRUE(log.contains("tabControl-Gesture: Pan"));
}

TEST_F(TabClicksTest, BrowserTooSmallHidesTheRidingPanelAndAsksOnce) {
    const float header = form->getTabHeaderHeight();
    const float ridingHeight = form->pExercise->height;
    auto& url = control<ui::Edit>("eBrowserUrl");
    url.text = "https://example.org/authorize";
    ui::Control* marker = form->findChild("cbConnectionsStrava1X");
    std::string created;
    // The replaced creator records the address and the keep flag, so each case shows how the
    // browser was opened.
    form->settingsHelp.createBrowser = [&](const std::string& address, bool keep) {
        created = address + (keep ? " keep" : " plain");
    };
    const struct {
        float freeHeight;
        bool fromLogin;
        bool ridingShown;
        int question;
        const char* browser;
    } cases[] = {
        {350, false, true, 0, " keep"},
        {349.9f, false, false, 115, " keep"},
        {349.9f, false, false, 0, " keep"},  // the note comes once a run
        {400, true, false, 0, "https://example.org/authorize plain"},
    };
    form->showTabControl("player;browser", "player", false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.freeHeight);
        // The tab control is sized so that the free height is exactly c.freeHeight: that value
        // plus 59, the riding panel's height and the tab header's height.
        form->TabControl->setSize(form->TabControl->width, c.freeHeight + 59 + ridingHeight + header);
        form->pExercise->visible = true;
        // Cleared for each case, so every click counts as coming from another tab; the click sets
        // it again, as the last check shows.
        form->lastTabWasBrowser = false;
        form->tiBrowserClick(c.fromLogin ? marker : &tab("tiBrowser"));
        EXPECT_EQ(form->pExercise->visible, c.ridingShown);
        const auto asked = form->questions.takeQuestion();
        // The asked question carries the case's number as its yes code and 0 as its no code.
        EXPECT_EQ(asked ? asked->yes : 0, c.question);
        if (asked) {
            EXPECT_EQ(asked->no, 0);
        }
        EXPECT_EQ(created, c.browser);
        EXPECT_TRUE(form->lastTabWasBrowser);
    }
    // A second click without a tab change only brings back a hidden address bar.
    int addressBar = 0;
    form->settingsHelp.btBrowserResizeClick = [&](ui::Control*) { ++addressBar; };
    created.clear();
    url.visible = false;
    form->tiBrowserClick(&tab("tiBrowser"));
    url.visible = true;
    form->tiBrowserClick(&tab("tiBrowser"));
    EXPECT_EQ(addressBar, 1);
    EXPECT_EQ(created, "");
}

TEST_F(TabClicksTest, WorkoutListKeepsTheRidingPanelForMenuAndScaleSenders) {
    const struct {
        const char* sender;
        bool workout;
        double gone;
        float gridHeight;
        bool shownAfter;
    } cases[] = {
        {"pWorkouts", false, 0, 600, false},   {"pWorkouts", true, 0, 600, false},
        {"pWorkouts", true, 30, 600, true},    {"pWorkouts", true, 30, 250, false},
        {"menuWorkouts", false, 0, 600, true}, {"btConfigScalePlus", false, 0, 600, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sender) + " " + std::to_string(c.gone));
        // A workout is loaded or the current exercise cleared for every case, so no case inherits
        // the previous one's workout.
        if (c.workout)
            loadWorkout(false);
        else
            form->workoutLibrary.exercise.reset();
        form->workoutRun.exerciseDurationGoneReal = c.gone;
        form->pExercise->visible = true;
        auto& grid = control<ui::Grid>("sgExercises");
        grid.setSize(grid.width, c.gridHeight);
        form->tiExercisesClick(form->findChild(c.sender));
        EXPECT_EQ(form->pExercise->visible, c.shownAfter);
    }
}

TEST_F(TabClicksTest, RedisplayPlayBringsBackWhatHidingPutAway) {
    bool reconnect = false;
    form->sensorIntake.requestReconnectSomePanel = [&](bool show) { reconnect = show; };
    auto& quick = control<ui::Control>("pQuick");
    const struct {
        int bits;
        bool runDisplay;
        bool reconnect;
        bool quick;
    } cases[] = {
        {2, false, true, false}, {4, false, false, true}, {6, true, true, false}, {0, false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        reconnect = false;
        quick.visible = false;
        form->runDisplay = c.runDisplay;
        form->lastDisplayMExercise = c.bits;
        form->redisplayPlay();
        EXPECT_EQ(reconnect, c.reconnect);
        EXPECT_EQ(quick.visible, c.quick);
        EXPECT_EQ(form->lastDisplayMExercise, 0);
    }
}

TEST_F(TabClicksTest, ExtraPageSharesItsHeightBetweenTheTwoGrids) {
    form->showTabControl("connections2", "connections2", false);
    form->tiConnections2Click(nullptr);
    auto& devices = control<ui::Control>("sgDevices");
    auto& profiles = control<ui::Control>("sgProfiles");
    // The height below sgDevices minus a 10-unit gap is split evenly: with a tab height of 500 and
    // devices.y 20, each grid is 235 high and sgProfiles starts at 265.
    const float height = (form->getTabHeight() - devices.y - 10) / 2;
    EXPECT_FLOAT_EQ(devices.width, form->TabControl->width - 2 * devices.x);
    EXPECT_FLOAT_EQ(devices.height, height);
    EXPECT_FLOAT_EQ(profiles.height, height);
    EXPECT_FLOAT_EQ(profiles.y, devices.y + height + 10);
}

}  // namespace
