// The resize entry, its page layouts and the main layout pass: throttles, skips, owed
// passes, full-screen leaving, compressed view, the save/open panel and the progress bar.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/mainform/layout/LayoutFixture.h"

namespace {

using LayoutPass = LayoutFixture;

// The first pass sets the throttle's tick. A request 300 ms later is only noted, with its sender
// kept. The owed pass runs once at 1001 ms, and after that nothing is owed.
TEST_F(LayoutPass, TwoRequestsWithinASecondGiveOnePassAndOneOwedPassWithTheSecondSender) {
    sizeTo(1280, 800);
    ui::Control& first = c("btPlay");
    ui::Control& second = c("btStop");
    fullPass(&first);
    // Drains the captured lines so that the later counts see only the new ones.
    log->lines();
    clock->advanceMs(300);
    form->MyResize(&second);
    auto lines = log->lines();
    EXPECT_EQ(linesWith(lines, "wait for MyResize ("), 1);
    EXPECT_EQ(linesWith(lines, "MyResize (Client/x)"), 0);
    EXPECT_TRUE(form->doMyResize);
    EXPECT_EQ(form->modalResizeObject, &second);

    // Ride display ticks: not yet at 1000 ms after the pass, then the owed pass runs once.
    clock->advanceMs(700);
    // 300 + 700 = 1000 ms after the pass, which is not yet past the second.
    EXPECT_FALSE(form->runOwedMyResize());
    clock->advanceMs(1);
    // At 1001 ms the owed pass runs and clears both the owed flag and the kept sender.
    EXPECT_TRUE(form->runOwedMyResize());
    lines = log->lines();
    EXPECT_EQ(linesWith(lines, "Finished MyResize (Client/x): 1280*800 1280#800"), 1);
    EXPECT_FALSE(form->doMyResize);
    EXPECT_EQ(form->modalResizeObject, nullptr);
    clock->advanceMs(2000);
    // With nothing owed, a later tick runs no pass.
    EXPECT_FALSE(form->runOwedMyResize());
}

TEST_F(LayoutPass, WithoutDisplayValuesThePassLogsAndLeavesTheGeometry) {
    // An xwidth of 0 means no display values are set, so the pass logs and returns before it moves
    // any page.
    form->xwidth = 0;
    const ui::RectF before = form->pExercise->boundsRect();
    const ui::RectF wizard = form->pWizard->boundsRect();
    form->MyResize(nullptr);
    const auto lines = log->lines();
    EXPECT_EQ(linesWith(lines, "MyResize xwidth not set -> exit"), 1);
    EXPECT_EQ(linesWith(lines, "Finished MyResize"), 0);
    EXPECT_EQ(form->pExercise->boundsRect(), before);
    EXPECT_EQ(form->pWizard->boundsRect(), wizard);
}

// Full screen is left only when the pass starts more than 5000 ms after entering it: 4000 and 5000
// keep it, 6000 leaves it.
TEST_F(LayoutPass, FullScreenIsLeftOnlyInAPassMoreThanFiveSecondsIntoIt) {
    struct Case {
        std::int64_t after;
        bool left;
    };
    for (const Case k : {Case{4000, false}, Case{5000, false}, Case{6000, true}}) {
        sizeTo(1280, 800);
        int resets = 0;
        form->settingsHelp.resetFullScreen = [&] {
            ++resets;
            // The hook also leaves full screen, so inFullscreenMode shows whether the pass asked
            // to leave.
            form->displayFullScreen(false);
        };
        form->displayFullScreen(true);
        ASSERT_TRUE(form->inFullscreenMode);
        clock->advanceMs(k.after);
        // Clearing the last tick keeps the one-second throttle from deferring this pass.
        form->lastMyResizeTick.reset();
        form->MyResize(nullptr);
        EXPECT_EQ(resets, k.left ? 1 : 0) << k.after;
        EXPECT_EQ(form->inFullscreenMode, !k.left) << k.after;
        // Restores windowed mode for the next case.
        form->displayFullScreen(false);
    }
}

// In the compressed view, leaving full screen owes a further pass instead of running it, and that
// is logged as a wait.
TEST_F(LayoutPass, LeavingFullScreenInCompressedViewOwesThePassItAsksFor) {
    sizeTo(1280, 800);
    form->inCompressedView = true;
    form->settingsHelp.resetFullScreen = [&] { form->displayFullScreen(false); };
    form->displayFullScreen(true);
    clock->advanceMs(6000);
    form->lastMyResizeTick.reset();
    form->MyResize(nullptr);
    EXPECT_FALSE(form->inFullscreenMode);
    EXPECT_TRUE(form->doMyResize);
    EXPECT_EQ(linesWith(log->lines(), "wait for MyResize ("), 1);
}

// The compressed view is 12 narrower than the folded-menu width, keeps the preset height, and
// refreshes no results page. Otherwise the results are refreshed twice.
TEST_F(LayoutPass, CompressedViewIsNarrowerKeepsItsHeightAndRefreshesNoPage) {
    struct Case {
        bool compressed;
        float lessThanFolded;  // the width less the folded menu's
        bool heightSet;
        int refreshes;
    };
    // Outside the compressed view the pass sets the results' heights, and so does the results
    // page's own layout.
    for (const Case k : {Case{false, 0, true, 2}, Case{true, 12, false, 0}}) {
        sizeTo(1280, 800);
        form->inCompressedView = k.compressed;
        form->TabControl->visible = true;
        form->TabControl->setActiveTab(&control<ui::TabItem>("tiTrainings"));
        int refreshes = 0;
        form->rideHistory.resizeTrainingResults = [&] { ++refreshes; };
        // 77 is a marker height: it survives only when the pass does not set the height.
        form->pExercise->setSize(form->pExercise->width, 77);
        fullPass();
        EXPECT_FLOAT_EQ(form->pExercise->width, 1280 - form->menuFoldWidth() - k.lessThanFolded) << k.compressed;
        EXPECT_EQ(form->pExercise->height != 77, k.heightSet) << k.compressed;
        EXPECT_EQ(refreshes, k.refreshes) << k.compressed;
    }
}

TEST_F(LayoutPass, RidingPanelHeightFollowsTheDiagramAndTheQuickStrip) {
    sizeTo(1280, 1000);  // diagram strip 200
    for (const bool quick : {false, true}) {
        // The quick strip shows for the free training.
        form->workoutRun.simpleExercise = quick;
        c("pQuick").visible = quick;
        fullPass();
        // 2 + 200 + 4 = 206 without the quick strip. The strip adds 58 + 3, giving 267.
        EXPECT_FLOAT_EQ(form->pExercise->height, 2 + 200 + 4 + (quick ? 58 + 3 : 0)) << quick;
        // The quick strip sits at y 205, six narrower than the area beside the folded menu, and 60
        // high.
        EXPECT_EQ(c("pQuick").boundsRect(), ui::RectF::fromXYWH(2, 205, 1280 - form->menuFoldWidth() - 6, 60));
    }
}

// In the race view the strip starts at the session grid's right edge, 250 + 120 = 370, and is 120
// narrower than the diagram. A hidden strip sits 34 higher than a shown one.
TEST_F(LayoutPass, ReconnectStripFollowsTheDiagramOrTheRaceView) {
    struct Case {
        bool race;
        bool stripShown;
    };
    for (const Case k : {Case{false, true}, Case{false, false}, Case{true, true}}) {
        sizeTo(1280, 800);
        form->groupRemote.isDisplayRaceBackground = k.race;
        int overlays = 0;
        form->media.layoutOverlayRect = [&] { ++overlays; };
        ui::Control& sessions = c("sgGroupSession");
        sessions.setBounds(250, 10, 120, 50);
        c("pReconnectSome").visible = k.stripShown;
        fullPass();
        const ui::Control& diagram = c("rExercise");
        const ui::Control& strip = c("pReconnectSome");
        EXPECT_FLOAT_EQ(strip.height, 34);
        EXPECT_FLOAT_EQ(strip.x, k.race ? 370 : diagram.x);
        EXPECT_FLOAT_EQ(strip.width, k.race ? diagram.width - 120 : diagram.width);
        const float bottom = diagram.y + diagram.height;
        EXPECT_FLOAT_EQ(strip.y, k.stripShown ? bottom : bottom - 34);
        // Laid out by the shell's pass and by each placing of the exercise area.
        EXPECT_EQ(overlays > 0, k.race);
    }
}

// pExercise is brought to the front first, so the pass itself must move the backdrop to
// second-to-last and the question to last among the layout's children.
TEST_F(LayoutPass, BackdropAndQuestionStayInFrontAfterThePass) {
    sizeTo(1280, 800);
    form->rBackground->visible = true;
    form->pQuestion->visible = true;
    form->pExercise->visible = true;
    form->pExercise->bringToFront();
    fullPass();
    const auto& kids = form->layout->children();
    ASSERT_GE(kids.size(), 2u);
    EXPECT_EQ(kids[kids.size() - 2], form->rBackground);
    EXPECT_EQ(kids.back(), form->pQuestion);
    EXPECT_EQ(linesWith(log->lines(), "Bring Background + Question to front again"), 1);
}

TEST_F(LayoutPass, PagesBesideTheMenuAndTheLogLinesAroundThePass) {
    sizeTo(1366, 768);
    fullPass();
    // The start page beside the unfolded menu, the other pages beside the folded one.
    const float menu = 1366 / 8.0f;
    EXPECT_EQ(form->pWizard->boundsRect(), ui::RectF::fromXYWH(menu, 0, 1366 - menu, 768));
    const float fold = form->menuFoldWidth();
    EXPECT_EQ(form->pDebug->boundsRect(), ui::RectF::fromXYWH(fold, form->TabControl->y, 1366 - fold, 768));
    EXPECT_EQ(form->tiDownload->boundsRect(), form->pDebug->boundsRect());
    const auto lines = log->lines();
    // The expected log steps, in the order the pass must write them.
    const char* const order[] = {"MyResize (Client/x): 1366*768 1366#768 0*0", "Resize Timer", "Font Resize",
                                 "Resize Play", "Resize Question", "Resize Reconnect", "Resize SaveOpen",
                                 "finished myResizeTabControl", "Finished MyResize (Client/x): 1366*768 1366#768"};
    std::size_t at = 0;
    for (const char* step : order) {
        while (at < lines.size() && lines[at].find(step) == std::string::npos) ++at;
        EXPECT_LT(at, lines.size()) << step;
    }
}

TEST_F(LayoutPass, SaveOpenPanelBelowTheRidingPanelWithItsButtonsFromTheRight) {
    // A fixed fold of 60 makes the panel 1280 − 60 = 1220 wide.
    form->settingsHelp.getFoldWidth = [] { return 60.0f; };
    for (const bool riding : {false, true}) {
        sizeTo(1280, 800);
        form->pExercise->visible = riding;
        fullPass();
        const ui::Control& panel = c("pSaveOpen");
        // The panel starts below the riding panel when that is visible, and at 0 otherwise.
        const float top = riding ? form->pExercise->y + form->pExercise->height : 0;
        EXPECT_EQ(panel.boundsRect(), ui::RectF::fromXYWH(60, top, 1220, 800 - top)) << riding;
        const ui::Control& cancel = c("btSaveOpenCancel");
        const ui::Control& ok = c("btSaveOpenOK");
        const ui::Control& help = c("btSaveOpenHelp");
        // The buttons are packed from the right with 5 px gaps: Cancel, then OK, then Help.
        EXPECT_FLOAT_EQ(cancel.x + cancel.width, 1220 - 5);
        EXPECT_FLOAT_EQ(ok.x + ok.width, cancel.x - 5);
        EXPECT_FLOAT_EQ(help.x + help.width, ok.x - 5);
        EXPECT_FLOAT_EQ(cancel.y, c("eSaveOpenFilename").y + 3);
        EXPECT_FLOAT_EQ(c("eSaveOpenFilename").width, ok.x - 10 - 5);
        const ui::Control& grid = c("sgSaveOpen");
        // The grid is inset 5 on each side (1220 − 10 = 1210), starts 7 below OK and leaves 10 at
        // the bottom.
        EXPECT_EQ(grid.boundsRect(), ui::RectF::fromXYWH(5, ok.y + ok.height + 7, 1210, panel.height - (ok.y + ok.height + 7) - 10));
        EXPECT_FLOAT_EQ(c("lSaveOpenDir").x + c("lSaveOpenDir").width, 1220 - 6);
    }
}

// With no side menu list, the panel keeps its preset left edge of 33 and fills the rest, 1280 − 33
// = 1247.
TEST_F(LayoutPass, SaveOpenPanelKeepsItsLeftEdgeWithoutSideMenu) {
    form->settingsHelp.menuItemList.reset();
    sizeTo(1280, 800);
    c("pSaveOpen").setPosition(33, 0);
    form->resizeSaveOpen();
    EXPECT_FLOAT_EQ(c("pSaveOpen").x, 33);
    EXPECT_FLOAT_EQ(c("pSaveOpen").width, 1280 - 33);
}

// ---- Resize entry

class ResizeEntry : public LayoutFixture {
protected:
    // One processed pass at 1280 × 800 sets the size that later resizes are compared with, and its
    // log lines are drained.
    void SetUp() override {
        LayoutFixture::SetUp();
        sizeTo(1280, 800);
        form->doProcessFormResize(nullptr);
        log->lines();
    }
    // Unlike sizeTo, this leaves skipFormResize false, so the resize handling runs.
    void resizeTo(float w, float h) { form->setClientSize(w, h); }
};

// Changes under 2 px are skipped, such as 1.9 in either direction. A 2 px growth or shrink runs,
// and a forced call runs even at the same size.
TEST_F(ResizeEntry, SmallChangesAreSkippedLargerOnesAndForcedOnesRun) {
    struct Case {
        float width;
        float height;
        bool force;
        bool runs;
    };
    const Case cases[] = {{1281.9f, 800, false, false}, {1280, 801.9f, false, false}, {1282, 800, false, true},
                          {1280, 798, false, true},      {1280, 800, true, true}};
    for (const Case& k : cases) {
        // Two seconds between cases keep the time throttles out of the way.
        clock->advanceMs(2000);
        form->skipFormResize = true;
        form->setClientSize(k.width, k.height);
        form->skipFormResize = false;
        form->handleFormResize(nullptr, k.force);
        const auto lines = log->lines();
        EXPECT_EQ(linesWith(lines, "Skip FormResize because of same size"), k.runs ? 0 : 1) << k.width << "x" << k.height;
        EXPECT_EQ(linesWith(lines, "doProcessFormResize"), k.runs ? 1 : 0) << k.width << "x" << k.height;
        // Back to the size of the last pass.
        sizeTo(1280, 800);
    }
}

// A resize 50 or 100 ms after a pass is deferred to the tick, and at 101 ms it runs. Each case
// widens the window by 10, so the size check never skips it.
TEST_F(ResizeEntry, ResizesWithin100MsOfTheLastPassAreDeferredToTheTick) {
    struct Case {
        std::int64_t after;
        bool deferred;
    };
    float width = 1280;
    for (const Case k : {Case{50, true}, Case{100, true}, Case{101, false}}) {
        clock->advanceMs(2000);
        form->doProcessFormResize(nullptr);
        log->lines();
        clock->advanceMs(k.after);
        width += 10;
        resizeTo(width, 800);
        const auto lines = log->lines();
        EXPECT_EQ(form->processFormResize, k.deferred) << k.after;
        EXPECT_EQ(linesWith(lines, "Wait for processFormResize"), k.deferred ? 1 : 0) << k.after;
        EXPECT_EQ(linesWith(lines, "doProcessFormResize"), k.deferred ? 0 : 1) << k.after;
        EXPECT_FLOAT_EQ(form->xwidth, width);  // display values are current either way
        // Clears the deferral so the next case starts with nothing pending.
        form->processFormResize = false;
    }
}

// Before activation, while closing, or with skipping set, a resize leaves xwidth at 1280 and logs
// nothing. Only the not-yet-activated case marks the first resize as processed.
TEST_F(ResizeEntry, ResizesBeforeActivationWhileClosingOrWhileSkippedDoNothing) {
    struct Case {
        bool activated;
        bool closing;
        bool skip;
    };
    for (const Case k : {Case{false, false, false}, Case{true, true, false}, Case{true, false, true}}) {
        form->finishedFormActivated = k.activated;
        form->startClose = k.closing;
        form->skipFormResize = k.skip;
        form->firstFormResizeProcessedYet = false;
        clock->advanceMs(2000);
        resizeTo(1000, 700);
        EXPECT_FLOAT_EQ(form->xwidth, 1280);
        EXPECT_EQ(form->firstFormResizeProcessedYet, !k.activated);
        EXPECT_EQ(linesWith(log->lines(), "FormResize"), 0);
        form->startClose = false;
        // Quietly puts the window back at 1280 × 800 for the next case.
        form->skipFormResize = true;
        form->setClientSize(1280, 800);
        form->skipFormResize = false;
    }
}

// A window that is not maximized, with a held split height, is forced back to 600 high without any
// resize handling. A height of -1 lets the resize through.
TEST_F(ResizeEntry, SplitViewHoldsTheWindowHeight) {
    form->maximized = false;
    form->splitHeight = 600;
    clock->advanceMs(2000);
    resizeTo(1280, 700);
    EXPECT_FLOAT_EQ(form->clientHeight(), 600);
    EXPECT_EQ(linesWith(log->lines(), "FormResize"), 0);
    // Without a held height the resize goes through.
    form->splitHeight = -1;
    resizeTo(1280, 700);
    EXPECT_FLOAT_EQ(form->xheight, 700);
}

// The key is the work area times the scale: 1920 × 1080 at scale 1 gives 1920*1040. In full
// screen, a new display leaves full screen, asks for re-entry, keeps the old key and runs no pass.
TEST_F(ResizeEntry, AnotherDisplayInFullScreenLeavesItAndAsksForReentry) {
    std::vector<ui::Display> displays{display(0, 0, 1920, 1080, 1, true)};
    ui::App::instance().hooks.displays = [&] { return displays; };
    clock->advanceMs(2000);
    form->handleFormResize(nullptr, true);
    ASSERT_EQ(form->displayInfoStr, "1920*1040");
    log->lines();
    form->setWindowState(ui::WindowState::FullScreen);
    displays = {display(0, 0, 1280, 1024, 1.25f, true)};
    clock->advanceMs(2000);
    resizeTo(1920, 1080);
    EXPECT_EQ(form->windowState, ui::WindowState::Normal);
    EXPECT_TRUE(form->doShowFullScreen);
    EXPECT_TRUE(form->doShowFullScreenInit);
    EXPECT_EQ(form->displayInfoStr, "1920*1040");
    EXPECT_EQ(linesWith(log->lines(), "doProcessFormResize"), 0);
    // The next accepted resize takes the new display's key.
    form->handleFormResize(nullptr, true);
    // The new display gives 1280 × 1.25 = 1600 and (1024 − 32) × 1.25 = 1240.
    EXPECT_EQ(form->displayInfoStr, "1600*1240");
}

// The compressed view and the not-yet-activated form each run no page layout. Otherwise all twelve
// run in this order, the wizard unforced and connections with no sender, and the first resize is
// then marked done.
TEST_F(ResizeEntry, PageLayoutsRunInTheirOrderExceptInCompressedView) {
    std::vector<std::string> calls;
    form->settingsHelp.myResizeWizard = [&](bool force) { calls.push_back(force ? "wizard!" : "wizard"); };
    form->workoutLibrary.myResizeExercises = [&] { calls.push_back("exercises"); };
    form->media.myResizePlayer = [&] { calls.push_back("player"); };
    form->connections.myResizeConnections = [&](ui::Control* s) { calls.push_back(s ? "connections?" : "connections"); };
    form->settingsHelp.myResizeConfig = [&] { calls.push_back("config"); };
    form->contentCloud.myResizeDownload = [&] { calls.push_back("download"); };
    form->settingsHelp.myResizeBrowser = [&] { calls.push_back("browser"); };
    form->groupRemote.myResizeVideoChat = [&] { calls.push_back("videochat"); };
    form->rideDisplay.myResizeGPX = [&] { calls.push_back("gpx"); };
    form->settingsHelp.myResizeDebug = [&] { calls.push_back("debug"); };
    form->rideHistory.myResizeTrainings = [&] { calls.push_back("trainings"); };
    form->rideHistory.myResizeStorage = [&] { calls.push_back("storage"); };
    form->inCompressedView = true;
    form->firstResizeDone = false;
    form->myResizeTabControl();
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(form->firstResizeDone);
    form->finishedFormActivated = false;
    form->inCompressedView = false;
    form->myResizeTabControl();
    EXPECT_TRUE(calls.empty());
    form->finishedFormActivated = true;
    form->myResizeTabControl();
    EXPECT_EQ(calls, (std::vector<std::string>{"wizard", "exercises", "player", "connections", "config", "download",
                                               "browser", "videochat", "gpx", "debug", "trainings", "storage"}));
    EXPECT_TRUE(form->firstResizeDone);
    EXPECT_EQ(linesWith(log->lines(), "finished myResizeTabControl"), 1);
}

TEST_F(ResizeEntry, TheEditorPageIsArrangedAgainAfterAResizePass) {
    // The riding panel's fold (which lays the pages out once more) is not this pass's.
    form->rideDisplay.btHideExerciseClick = nullptr;
    form->playListOwner = 1;
    form->TabControl->visible = true;
    form->TabControl->setActiveTab(&control<ui::TabItem>("tiPlayer"));
    clock->advanceMs(2000);
    form->doProcessFormResize(nullptr);
    EXPECT_EQ(form->playListOwner, -1);  // the tab heights reset it
    form->playListOwner = 1;
    form->TabControl->setActiveTab(&control<ui::TabItem>("tiEditor"));
    clock->advanceMs(2000);
    // On the editor tab the pass ends with the owner back at 1, the editor click is logged once,
    // and the processing flag is cleared.
    form->doProcessFormResize(nullptr);
    // Set to 0, then the editor's click takes the playlists again.
    EXPECT_EQ(form->playListOwner, 1);
    EXPECT_EQ(linesWith(log->lines(), "tiEditorClick finished"), 1);
    EXPECT_FALSE(form->processFormResize);
}

// With the rider page visible, the bar sits on pConnections below the controls, 30 lower when
// search is shown, and the memo fills down to 3 above the page bottom. For 749 high that gives 749
// − 566 − 3 = 180; a 600 high page gives 100. Otherwise the bar fills the reconnect strip.
TEST_F(ResizeEntry, ConnectionProgressBarOnTheRiderPageOrInTheReconnectStrip) {
    struct Case {
        bool riderPage;
        bool searchShown;
        float pageHeight;
        float barTop;
        float memoHeight;
    };
    const Case cases[] = {{true, false, 749, 474 + 60, 749 - (474 + 60 + 27 + 5) - 3},
                          {true, true, 749, 474 + 90, 749 - (474 + 90 + 27 + 5) - 3},
                          {true, false, 600, 474 + 60, 100},
                          {false, false, 749, 0, 0}};
    for (const Case& k : cases) {
        form->TabControl->visible = k.riderPage;
        c("tiConnections").visible = true;
        c("cbConnectionsSearchFor").visible = k.searchShown;
        c("pConnections").setSize(1112, k.pageHeight);
        int hides = 0;
        // Counts requests to hide the reconnect strip. The rider-page layout makes exactly one of
        // them.
        form->sensorIntake.requestReconnectSomePanel = [&](bool show) { hides += show ? 0 : 1; };
        form->arrangeReconnectProgress();
        ui::Control& bar = c("pbConnections");
        if (!k.riderPage) {
            EXPECT_EQ(bar.parent(), &c("pReconnectSome"));
            EXPECT_EQ(bar.boundsRect(), ui::RectF::fromXYWH(0, 0, c("pReconnectSome").width, c("pReconnectSome").height));
            EXPECT_EQ(hides, 0);
            continue;
        }
        EXPECT_EQ(bar.parent(), &c("pConnections"));
        EXPECT_EQ(hides, 1);
        const ui::Control& tip = c("btConnectionsTip");
        // The tip button keeps 2 px from the page's right edge. The bar stops 11 px short of the
        // tip button's left edge.
        EXPECT_FLOAT_EQ(tip.x, 1112 - tip.width - 2);
        EXPECT_EQ(bar.boundsRect(), ui::RectF::fromXYWH(6, k.barTop, tip.x - 11, 27));
        EXPECT_FLOAT_EQ(tip.y + tip.height, bar.y + bar.height);
        EXPECT_FLOAT_EQ(c("mConnections").y, k.barTop + 27 + 5);
        EXPECT_FLOAT_EQ(c("mConnections").height, k.memoHeight);
        EXPECT_FLOAT_EQ(c("cbConnectionsLogging").y, c("mConnections").y);
    }
}

}  // namespace
