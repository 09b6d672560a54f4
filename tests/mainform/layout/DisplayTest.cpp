// Display values, the operating system's scale, the window on its display, the zoom, the
// display switch and the video full screen with its overlay.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/mainform/layout/LayoutFixture.h"

namespace {

// Fixture that replaces the platform's display list with the test's own vector. The hook captures
// this, so the vector lives in the fixture for as long as the hook can be called.
class Display : public LayoutFixture {
protected:
    void useDisplays(std::vector<ui::Display> all) {
        displays = std::move(all);
        // The hook returns a copy of displays on each call, so a later useDisplays is seen by the
        // form at its next query.
        ui::App::instance().hooks.displays = [this] { return displays; };
    }
    ui::TrackBar& zoom() { return control<ui::TrackBar>("tbConfigScale"); }
    std::vector<ui::Display> displays;
};

// Each case pairs a measured scale with the expected result. Values close to a step snap to it:
// 1.98 becomes 2, 3.04 becomes 3, 1.26 becomes 1.25 and 2.79 becomes 2.75. Values such as 1.1,
// 1.3, 3.2, 0.95 and 0.8 come back unchanged.
TEST(DisplayScale, MeasuredScalesSnapOnlyStrictlyInsideTheirWindows) {
    struct Case {
        float measured;
        float snapped;
    };
    const Case cases[] = {{1.1f, 1.1f},  {1.98f, 2},     {3.04f, 3},     {3.2f, 3.2f}, {0.95f, 0.95f},
                          {1.0f, 1},     {1.26f, 1.25f}, {1.3f, 1.3f},   {1.5f, 1.5f}, {1.71f, 1.75f},
                          {2.21f, 2.25f}, {2.49f, 2.5f}, {2.79f, 2.75f}, {0.8f, 0.8f}};
    // The measured value is streamed so that a failing case names itself.
    for (const Case& k : cases) EXPECT_FLOAT_EQ(TPedalzonF::snapOsScale(k.measured), k.snapped) << k.measured;
}

TEST_F(Display, TheFirstDisplaysScaleIsTakenAsItIsOthersAreMeasured) {
    struct Case {
        int display;
        float clientWidth;
        float osScale;
    };
    useDisplays({display(0, 0, 1280, 720, 1.98f, true), display(1280, 0, 1280, 800, 1.5f, false)});
    // Display 0 keeps 1.98 unsnapped. For display 1 the expected scales equal its physical width,
    // 1280 × 1.5 = 1920, over the client width: 1920 / 1280 = 1.5 and 1920 / 1000 = 1.92. 1920 /
    // 970 ≈ 1.98 snaps to 2. Display 5 is not in the list and falls back to 1.
    const Case cases[] = {{0, 1280, 1.98f}, {1, 1280, 1.5f}, {1, 970, 2}, {1, 1000, 1.92f}, {5, 1280, 1}};
    for (const Case& k : cases) {
        form->currentDisplay = k.display;
        form->setClientSize(k.clientWidth, 700);
        form->initScale();
        EXPECT_NEAR(form->osScale, k.osScale, 1e-4) << k.display << " " << k.clientWidth;
        // The window is maximised for the measurement only.
        EXPECT_EQ(form->windowState, ui::WindowState::Normal);
    }
    // Only the display-5 case is out of range, so the fallback line appears exactly once.
    EXPECT_EQ(linesWith(log->lines(), "ScreenDisplay-Error for currentDisplay, set osScale to 1: "), 1);
}

TEST_F(Display, TheWindowFillsTheWorkAreaInLayoutPixels) {
    // 1920 x 1040 physical pixels at 1.5 make a window of 1280 x 693.
    useDisplays({display(0, 0, 1280, 720, 1.5f, true), display(1280, 0, 1920, 1080, 1, false)});
    std::vector<ui::WindowState> states;
    // Records each distinct window state in the order the form passes through them, so repeated
    // notifications of the same state count once.
    ui::App::instance().hooks.formChanged = [&](ui::Form& f) {
        if (states.empty() || states.back() != f.windowState) states.push_back(f.windowState);
    };
    form->SizeWindow(true);
    EXPECT_FLOAT_EQ(form->clientWidth(), 1280);
    EXPECT_FLOAT_EQ(form->clientHeight(), 693);
    EXPECT_FLOAT_EQ(form->left, 0);
    EXPECT_EQ(form->windowState, ui::WindowState::Maximized);
    EXPECT_FLOAT_EQ(form->xwidth, 1280);
    EXPECT_EQ(form->displayKey(), "1920*1040");
    // The logged figures are the client size and layout size at scale 1.5, and they match.
    EXPECT_EQ(linesWith(log->lines(), "SizeWindow 1280/1280x693/693 0*0"), 1);

    // On display 1 (scale 1, left edge 1280) SizeWindow(false) moves the window there and gives it
    // the 1920 × 1040 work area without maximising it.
    form->currentDisplay = 1;
    form->setClientSize(1920, 1000);
    form->SizeWindow(false);
    EXPECT_FLOAT_EQ(form->left, 1280);
    EXPECT_FLOAT_EQ(form->clientWidth(), 1920);
    EXPECT_FLOAT_EQ(form->clientHeight(), 1040);
    EXPECT_EQ(form->windowState, ui::WindowState::Normal);
    // The last state the form reported is Normal, not the Maximized it held before.
    EXPECT_EQ(states.back(), ui::WindowState::Normal);
}

TEST_F(Display, TheWidthFixNarrowsTheLayoutWidth) {
    struct Case {
        int fix;
        float clientWidth;
        float scale;
        float xwidth;
        float xheight;
    };
    // The layout width is the client width at the zoom, narrowed by the fix. Index 10 keeps 90 %:
    // 1500 → 1350 at 100 %, and 1500 × 100 / 125 = 1200 → 1080 at 125 %. The height is never
    // narrowed: 800 × 100 / 125 = 640, and at 50 % it is 1600.
    const Case cases[] = {{10, 1500, 100, 1350, 800}, {0, 1500, 100, 1500, 800}, {10, 1500, 125, 1080, 640},
                          {0, 1500, 50, 3000, 1600}};
    // The combo box is padded to at least 11 items so that index 10 can be selected.
    auto& fix = control<ui::ComboBox>("cbConfigWidthFix");
    while (fix.count() <= 10) fix.addItem("Width");
    for (const Case& k : cases) {
        fix.setItemIndex(k.fix);
        // onChange is cleared so that setting the bar's value starts no rescale of its own;
        // SetScaleValue then applies the zoom explicitly.
        zoom().onChange = nullptr;
        zoom().setValue(k.scale);
        form->SetScaleValue();
        sizeTo(k.clientWidth, 800);
        EXPECT_FLOAT_EQ(form->xwidth, k.xwidth) << k.fix << " " << k.scale;
        EXPECT_FLOAT_EQ(form->xheight, k.xheight);
        // layout->width holds the unnarrowed width at the zoom, while xwidth and getLayoutWidth
        // carry the fix.
        EXPECT_FLOAT_EQ(form->layout->width, k.clientWidth * 100 / k.scale);
        EXPECT_FLOAT_EQ(form->getLayoutWidth(), form->xwidth);
    }
}

TEST_F(Display, ZoomFromTheTrackBarItsButtonsAndTheMenu) {
    // A button at the bar's end does nothing; only a user's change marks the settings.
    struct Step {
        const char* action;
        float value;
        const char* label;
        bool marks;
        int passes;
    };
    sizeTo(1280, 800);
    int changed = 0;
    int menuZoom = 0;
    form->settingsHelp.configSaveEnabled = [&](int) { ++changed; };
    form->settingsHelp.setMenuZoomPercent = [&](int p) { menuZoom = p; };
    // "+" from 115 lands on 125 and "-" from 55 lands on 50. A second "-" at 50, and "+" at 150,
    // leave the value alone and run no resize pass. The menu's +10 moves 50 to 60 with a pass but
    // does not mark the settings.
    const Step steps[] = {{"bar 115", 115, "Zoom 115%", true, 1}, {"+", 125, "Zoom 125%", true, 1},
                          {"bar 55", 55, "Zoom 55%", true, 1},    {"-", 50, "Zoom 50%", true, 1},
                          {"-", 50, "Zoom 50%", false, 0},        {"menu +", 60, "Zoom 60%", false, 1},
                          {"bar 150", 150, "Zoom 150%", true, 1}, {"+", 150, "Zoom 150%", false, 0}};
    int expectedChanges = 0;
    for (const Step& s : steps) {
        const std::string a = s.action;
        clock->advanceMs(1001);
        if (a == "+") control<ui::Control>("btConfigScalePlus").click();
        else if (a == "-") control<ui::Control>("btConfigScaleMinus").click();
        else if (a == "menu +") form->changeScaleBy(10, nullptr);
        else zoom().setValue(std::stof(a.substr(4)));
        if (s.marks) ++expectedChanges;
        EXPECT_FLOAT_EQ(zoom().value(), s.value) << a;
        EXPECT_EQ(control<ui::TextControl>("lConfigScale").text, s.label) << a;
        EXPECT_FLOAT_EQ(form->layout->scaleX, s.value / 100);
        EXPECT_FLOAT_EQ(form->layout->scaleY, s.value / 100);
        // The menu's zoom percent follows every change, whether it came from the bar, a button or
        // the menu.
        EXPECT_EQ(menuZoom, static_cast<int>(s.value));
        // The layout width is the 1280 client width divided by the zoom: at 125 %, 1280 × 100 /
        // 125 = 1024.
        EXPECT_FLOAT_EQ(form->xwidth, 1280 * 100 / s.value);
        EXPECT_EQ(changed, expectedChanges) << a;
        // Each step expects exactly its own pass count, so lines() returns only what was logged
        // since the previous call.
        EXPECT_EQ(linesWith(log->lines(), "Finished MyResize"), s.passes) << a;
    }
}

TEST_F(Display, TheDisplaySwitchGoesRoundTheDisplaysAndStoresTheChoice) {
    struct Case {
        int displays;
        int from;
        int to;
    };
    // Cases: three displays from 2 wrap to 0, and from 0 go to 1; two displays go from 1 to 0; a
    // single display stays on 0.
    for (const Case k : {Case{3, 2, 0}, Case{3, 0, 1}, Case{2, 1, 0}, Case{1, 0, 0}}) {
        std::vector<ui::Display> all;
        for (int i = 0; i < k.displays; ++i)
            all.push_back(display(1920.0f * i, 0, 1920, 1080, 1, i == 0));
        useDisplays(all);
        int changed = 0;
        form->settingsHelp.configSaveEnabled = [&](int) { ++changed; };
        // Preset to 9 so that an unchanged value proves a one-display switch stores nothing.
        form->configList.storeIntValue("ScreenDisplay", 9);
        form->currentDisplay = k.from;
        clock->advanceMs(1001);
        form->btSwitchClick(nullptr);
        EXPECT_EQ(form->currentDisplay, k.to) << k.displays << " " << k.from;
        const bool switched = k.displays > 1;
        EXPECT_EQ(form->configList.getIntValue("ScreenDisplay", -1), switched ? k.to : 9);
        EXPECT_EQ(changed, switched ? 1 : 0);
        const auto lines = log->lines();
        const std::string switchLine = "Switch display from " + std::to_string(k.from) + " to " + std::to_string(k.to);
        EXPECT_EQ(linesWith(lines, switchLine), switched ? 1 : 0);
        if (switched) {
            // The window moves to the target display's left edge and is maximised there, with one
            // resize pass.
            EXPECT_FLOAT_EQ(form->left, 1920.0f * k.to);
            EXPECT_EQ(form->windowState, ui::WindowState::Maximized);
            EXPECT_FALSE(form->skipFormResize);
            EXPECT_EQ(linesWith(lines, "Finished MyResize"), 1);
        }
    }
}

TEST_F(Display, TheDisplaySwitchLeavesFullScreenAndAsksToEnterItAgain) {
    useDisplays({display(0, 0, 1920, 1080, 1, true), display(1920, 0, 1920, 1080, 1, false)});
    form->setWindowState(ui::WindowState::FullScreen);
    form->btSwitchClick(nullptr);
    // Leaving full screen for the switch raises doShowFullScreen but not the Init flag; entering
    // again waits until something sets doShowFullScreenInit.
    EXPECT_TRUE(form->doShowFullScreen);
    EXPECT_FALSE(form->doShowFullScreenInit);
    // The ride display tick enters it again.
    form->doShowFullScreenInit = true;
    form->serveFullScreenRequests();
    EXPECT_EQ(form->windowState, ui::WindowState::FullScreen);
    EXPECT_FALSE(form->doShowFullScreen);
    EXPECT_FALSE(form->doShowFullScreenInit);
    // The display switch has already moved the window from 0 to 1 before full screen is entered
    // again.
    EXPECT_EQ(form->currentDisplay, 1);
    EXPECT_FLOAT_EQ(form->osMenuHeight, 7);
    EXPECT_EQ(linesWith(log->lines(), "Self.fullScreen=true"), 1);
}

TEST(OverlayPage, VideoPageCoversTheWindowAtSixteenToNine) {
    struct Case {
        float width, height;
        float pageWidth, pageHeight, left, crop;
    };
    // 2560 × 1080 is wider than 16:9: the page keeps 2560, its height is 2560 × 9 / 16 = 1440 plus
    // 40 = 1480, and 1440 − 1080 = 360 is cropped. For 1280 × 1024 the height 1024 + 40 = 1064
    // sets the width 1064 × 16 / 9 ≈ 1891.6, centred by a left of ≈ 305.8. 1920 × 1080 is exactly
    // 16:9 and crops nothing.
    const Case cases[] = {{2560, 1080, 2560, 1480, 0, 360},
                          {1280, 1024, 1064 * 16.0f / 9.0f, 1064, (1064 * 16.0f / 9.0f - 1280) / 2, 0},
                          {1920, 1080, 1920, 1120, 0, 0}};
    for (const Case& k : cases) {
        const auto page = TPedalzonF::overlayPage(k.width, k.height, 40, k.width);
        EXPECT_NEAR(page.width, k.pageWidth, 0.01) << k.width << "x" << k.height;
        EXPECT_NEAR(page.height, k.pageHeight, 0.01);
        EXPECT_NEAR(page.left, k.left, 0.01);
        EXPECT_NEAR(page.crop, k.crop, 0.01);
    }
    EXPECT_NEAR(TPedalzonF::overlayPage(1280, 1024, 40, 1280).width, 1891.6, 0.1);
    EXPECT_NEAR(TPedalzonF::overlayPage(1280, 1024, 40, 1280).left, 305.8, 0.1);
}

// Full-screen fixture with a 1280 × 800 window, a 60-wide fold on the left and the riding panel at
// (60, 0), 1220 × 200. The menu, overlay and colour callbacks are caught in fields for the checks.
class FullScreen : public Display {
protected:
    void SetUp() override {
        Display::SetUp();
        sizeTo(1280, 800);
        form->settingsHelp.getFoldWidth = [] { return 60.0f; };
        form->pExercise->visible = true;
        form->pExercise->setBounds(60, 0, 1220, 200);
        form->TabControl->visible = true;
        form->settingsHelp.setMenuFullscreen = [this](bool on) { menuFullscreen = on; };
        form->settingsHelp.setFullscreenOverlay = [this](bool on) { menuOverlay = on; };
        form->workoutRun.setRideScreenColors = [this](ui::Color a, ui::Color b, bool overlay) {
            colours.push_back({a, b, overlay});
        };
    }
    void activate(const char* tab) { form->TabControl->setActiveTab(&control<ui::TabItem>(tab)); }
    struct Colours {
        ui::Color background, menu;
        bool overlay;
    };
    bool menuFullscreen = false;
    bool menuOverlay = false;
    std::vector<Colours> colours;
};

TEST_F(FullScreen, OperatingSystemFullScreenOnlyWhenAskedForAndNotBeforeOrOnTheBrowser) {
    struct Case {
        bool setting;
        bool alreadyFull;
        const char* tab;
        ui::WindowState during;
        ui::WindowState after;
    };
    // The OS full screen is used only when the setting is on and the tab is not the browser. A
    // window that was full before stays full afterwards; otherwise it returns to Maximized.
    const Case cases[] = {
        {true, false, "tiPlayer", ui::WindowState::FullScreen, ui::WindowState::Maximized},
        {false, false, "tiPlayer", ui::WindowState::Maximized, ui::WindowState::Maximized},
        {true, false, "tiBrowser", ui::WindowState::Maximized, ui::WindowState::Maximized},
        {true, true, "tiPlayer", ui::WindowState::FullScreen, ui::WindowState::FullScreen},
    };
    for (const Case& k : cases) {
        control<ui::CheckBox>("cbConfigOSFullscreen").setChecked(k.setting);
        form->setWindowState(k.alreadyFull ? ui::WindowState::FullScreen : ui::WindowState::Maximized);
        activate(k.tab);
        form->displayFullScreen(true);
        EXPECT_EQ(form->windowState, k.during) << k.setting << k.alreadyFull << k.tab;
        // The mode flag and the menu's Fullscreen mark are set even when the window is only
        // maximised.
        EXPECT_TRUE(form->inFullscreenMode);
        EXPECT_TRUE(menuFullscreen);
        form->displayFullScreen(false);
        EXPECT_EQ(form->windowState, k.after) << k.setting << k.alreadyFull << k.tab;
        EXPECT_FALSE(form->inFullscreenMode);
        EXPECT_FALSE(menuFullscreen);
    }
}

TEST_F(FullScreen, WithoutOverlayThePageFillsTheWindowBelowTheRidingPanel) {
    activate("tiGPX");
    c("pQuick").visible = true;
    c("pQuick").setSize(1214, 60);
    std::vector<std::pair<int, float>> stretched;
    form->settingsHelp.sizeMenuItem = [&](int id, float height) { stretched.emplace_back(id, height); };
    form->displayFullScreen(true);
    // The menu's Fullscreen row reaches down to the riding panel's bottom.
    EXPECT_EQ(stretched, (std::vector<std::pair<int, float>>{{8018, 137}}));
    EXPECT_EQ(form->pExerciseParent, "LAYOUT");
    EXPECT_FLOAT_EQ(form->pExercise->x, 60);
    // The riding panel loses the quick panel's 60 and 3 more: 200 − 60 − 3 = 137, and the menu row
    // is stretched to that same 137.
    EXPECT_FLOAT_EQ(form->pExercise->height, 200 - 60 - 3);
    EXPECT_FALSE(c("pQuick").visible);
    EXPECT_TRUE(form->redisplayCurrentLegInfo);
    const float header = 49;
    EXPECT_FLOAT_EQ(form->TabControl->x, 0);
    EXPECT_FLOAT_EQ(form->TabControl->width, 1280);
    // The page starts 49 (its tab row) above the panel's bottom, plus 2, and grows by the same 49
    // so that it still reaches the window's bottom.
    EXPECT_FLOAT_EQ(form->TabControl->height, 800 - 137 + header);
    EXPECT_FLOAT_EQ(form->TabControl->y, 137 - header + 2);
    EXPECT_TRUE(form->videoOverlayArea.empty());
    // The riding panel and the menu lie over the page's tab row.
    const auto& kids = form->layout->children();
    EXPECT_LT(std::find(kids.begin(), kids.end(), form->TabControl) - kids.begin(),
              std::find(kids.begin(), kids.end(), form->pExercise) - kids.begin());

    form->displayFullScreen(false);
    // Leaving full screen puts the page back right of the fold, at (60, 0), 1220 × 798.
    EXPECT_EQ(form->TabControl->boundsRect(), ui::RectF::fromXYWH(60, 0, 1220, 798));
    EXPECT_FALSE(form->redisplayCurrentLegInfo);
}

TEST_F(FullScreen, TheOverlayFadeEndsTransparentAtTheRiderTilesLowerEdge) {
    activate("tiPlayer");
    control<ui::CheckBox>("cbConfigVideoFullscreenWithOverlay").setChecked(true);
    form->media.playlistsHoldVideo = [] { return true; };
    c("rExerciseDescription").visible = true;
    c("rExerciseDescription").setPosition(300, 2);
    form->displayFullScreen(true);
    // The fade is one line per pixel: 200 lines ending at the rider tile's lower edge. Their
    // opacity falls by 1/200 per line, from 1 − 1/200 on the first to 0 on the last.
    ASSERT_EQ(form->videoOverlayArea.size(), 200u);
    EXPECT_FLOAT_EQ(form->videoOverlayDiff, 200);
    EXPECT_TRUE(menuOverlay);
    const float tile = c("rRider1").height;
    const ui::Line* first = form->videoOverlayArea.front();
    const ui::Line* last = form->videoOverlayArea.back();
    EXPECT_FLOAT_EQ(first->opacity, 1 - 1.0f / 200);
    EXPECT_FLOAT_EQ(last->opacity, 0);
    EXPECT_FLOAT_EQ(first->y, tile - 200);
    EXPECT_FLOAT_EQ(last->y, tile - 1);
    EXPECT_EQ(first->parent(), form->layout);
    // The fade lines take no hits, so clicks pass through them.
    EXPECT_FALSE(first->hitTest);
    // 1280 x 800 is narrower than 16:9: the page is cut on both sides.
    const auto page = TPedalzonF::overlayPage(1280, 800, 49, 1280);
    EXPECT_FLOAT_EQ(first->width, page.width);
    EXPECT_FLOAT_EQ(first->x, -page.left);
    EXPECT_FLOAT_EQ(form->TabControl->x, -page.left);
    EXPECT_FALSE(c("rExerciseDescription").visible);
    // The zoom button takes the hidden description's x of 300.
    EXPECT_FLOAT_EQ(c("rGPXZoomBT").x, 300);
    ASSERT_EQ(colours.size(), 1u);
    // During the overlay the ride screen gets a background of 0 and the overlay flag; leaving full
    // screen restores the other colour and clears the flag.
    EXPECT_EQ(colours[0].background, 0u);
    EXPECT_TRUE(colours[0].overlay);
    // The riding panel lies over the fade.
    const auto& kids = form->layout->children();
    EXPECT_GT(std::find(kids.begin(), kids.end(), form->pExercise) - kids.begin(),
              std::find(kids.begin(), kids.end(), static_cast<ui::Control*>(form->videoOverlayArea.back())) - kids.begin());

    const std::size_t before = form->layout->childCount();
    form->displayFullScreen(false);
    EXPECT_TRUE(form->videoOverlayArea.empty());
    // The fade's lines are gone; the riding panel is back in the player's tab.
    EXPECT_EQ(form->pExercise->parent(), &c("tiPlayer"));
    // Removing the 200 fade lines and the riding panel, which goes back to the player's tab,
    // leaves 201 fewer children.
    EXPECT_EQ(form->layout->childCount(), before - 200 - 1);
    EXPECT_FLOAT_EQ(form->videoOverlayDiff, 0);
    EXPECT_FALSE(menuOverlay);
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[1].background, 0xFF272727u);
    EXPECT_FALSE(colours[1].overlay);
}

TEST_F(FullScreen, ThePlayerFoldsItsListsForFullScreenAndUnfoldsThemAfter) {
    activate("tiPlayer");
    form->media.displayLeft = true;
    form->media.displayRight = false;
    std::vector<std::string> calls;
    form->media.btPlayerOpenListFoldClick = [&](ui::Control*) { calls.push_back("list"); };
    form->media.btPlayPlayListFoldClick = [&](ui::Control*) { calls.push_back("playlists"); };
    form->media.selectNextPlaylistRows = [&] { calls.push_back("rows"); };
    form->displayFullScreen(true);
    // Only the shown left list is folded; the right one was already hidden, so its fold handler is
    // not called.
    EXPECT_EQ(calls, std::vector<std::string>{"list"});
    // The old flags keep the lists' state from before full screen, and leaving full screen resets
    // them.
    EXPECT_TRUE(form->displayLeftOld);
    EXPECT_FALSE(form->displayRightOld);
    for (const char* hidden : {"btPlayerPlay", "tbPlayVolume", "btPlayPlayListFold"}) EXPECT_FALSE(c(hidden).visible) << hidden;
    calls.clear();
    form->displayFullScreen(false);
    // Leaving full screen unfolds the list again and then selects the next playlist rows.
    EXPECT_EQ(calls, (std::vector<std::string>{"list", "rows"}));
    EXPECT_FALSE(form->displayLeftOld);
    EXPECT_TRUE(c("btPlayPlayListFold").visible);
}

}  // namespace
