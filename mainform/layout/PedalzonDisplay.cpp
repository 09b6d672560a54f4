// Display values, the operating system's scale, the window on its display, the zoom, the
// display switch and the video full screen of the main window.

#include <algorithm>
#include <cmath>
#include <string>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "mainform/layout/LayoutSupport.h"
#include "mainform/shell/PedalzonF.h"
#include "media/MediaCenter.h"
#include "model/Exercises.h"
#include "ui/App.h"

using namespace mainform::layout;

namespace {

bool activeTabIs(const TPedalzonF& form, const char* tabName) {
    // A hidden tab control or one without an active tab counts as no match.
    const ui::TabItem* active = form.TabControl->visible ? form.TabControl->activeTab() : nullptr;
    return active && active->name == tabName;
}

}  // namespace

// Binds the zoom bar and its minus and plus buttons, which change the zoom by 10 steps.
void TPedalzonF::bindDisplayHandlers() {
    if (auto* scale = find<ui::TrackBar>(*this, "tbConfigScale"))
        scale->onChange = [this](ui::Control* sender) { tbConfigScaleChange(sender); };
    if (auto* minus = findChild("btConfigScaleMinus"))
        minus->onClick = [this](ui::Control* sender) { changeScaleBy(-10, sender); };
    if (auto* plus = findChild("btConfigScalePlus"))
        plus->onClick = [this](ui::Control* sender) { changeScaleBy(10, sender); };
    // The side menu's zoom items come as the buttons they stand for.
    settingsHelp.btConfigScaleMinusClick = [this](ui::Control* sender) {
        // Any sender other than the plus button, including none, zooms out.
        changeScaleBy(sender && sender->name == "btConfigScalePlus" ? 10 : -10, sender);
    };
}

// Client height in layout units; for example, 1080 at scaleY 1.5 gives 720.
float TPedalzonF::calcXHeight() const { return clientHeight() / layout->scaleY; }

void TPedalzonF::InitDisplayValues() {
    // The width in layout units, reduced by the width-fix percent taken from the combo's item
    // index. For example, 1920 / 1.5 = 1280, and fix 10 gives 1152. A missing combo or an index of
    // 0 or less keeps it.
    xwidth = clientWidth() / layout->scaleX;
    const auto* widthFix = find<ui::ComboBox>(*this, "cbConfigWidthFix");
    const int fix = widthFix ? widthFix->itemIndex() : 0;
    if (fix > 0) xwidth = xwidth * static_cast<float>(100 - fix) / 100;
    zones.setBPMFormWidth(xwidth);
    xheight = calcXHeight();
    // All content lies in the zoomed layout, which fills the client area.
    layout->setBounds(0, 0, clientWidth() / layout->scaleX, xheight);
    setTabControlHeight(true);
    // initScale later reads this to know whether the window was maximized.
    lastWindowState = windowState;
    mlog::info("InitDisplayValues (xwidth): " + num(xwidth) + "*" + num(xheight) + " " + num(layout->scaleX) + " " +
               std::to_string(static_cast<int>(windowState)));
}

float TPedalzonF::snapOsScale(float measured) {
    static const struct {
        float low, high, value;
    } steps[] = {{0.95f, 1.05f, 1},    {1.2f, 1.3f, 1.25f}, {1.45f, 1.55f, 1.5f},
                 {1.7f, 1.8f, 1.75f},  {1.95f, 2.05f, 2},   {2.2f, 2.3f, 2.25f},
                 {2.45f, 2.55f, 2.5f}, {2.7f, 2.8f, 2.75f}, {2.95f, 3.05f, 3}};
    for (const auto& s : steps) {
        if (measured > s.low && measured < s.high) return s.value;
    }
    return measured;
}

void TPedalzonF::initScale() {
    osScale = 1;
    ui::App& app = ui::App::instance();
    // The first display gives its own scale, without maximizing or snapping.
    if (currentDisplay == 0) {
        osScale = app.display(0).scale;
        mlog::info("Init Scale: " + num(osScale));
        return;
    }
    // For other displays the window is maximized briefly, and messages are processed so the client
    // width is the maximized one. The scale is then physical width / client width; for example,
    // 3840 / 1920 gives 2.
    const bool wasMaximized = lastWindowState == ui::WindowState::Maximized;
    if (!wasMaximized) {
        setWindowState(ui::WindowState::Maximized);
        app.processMessages();
    }
    if (currentDisplay < 0 || currentDisplay >= app.displayCount()) {
        mlog::info("ScreenDisplay-Error for currentDisplay, set osScale to 1: no display " +
                   std::to_string(currentDisplay));
        osScale = 1;
    } else if (clientWidth() <= 0) {
        mlog::info("ScreenDisplay-Error for currentDisplay, set osScale to 1: window without width");
        osScale = 1;
    } else {
        osScale = app.display(currentDisplay).physicalBounds().width() / clientWidth();
    }
    // A window not maximized before is set to Normal afterwards.
    if (!wasMaximized) setWindowState(ui::WindowState::Normal);
    osScale = snapOsScale(osScale);
    mlog::info("Init Scale(2): " + num(osScale));
}

// Takes the scale first, then sizes a normal window to the display's physical work area divided by
// that scale, truncated. For example, 3840×2088 at 2 gives 1920×1044. An invalid display or a
// scale of 0 or less leaves the size as it was and only logs. It maximizes if asked, then
// recomputes the display values.
void TPedalzonF::SizeWindow(bool maximize) {
    ui::App& app = ui::App::instance();
    const ui::Display display = app.display(currentDisplay);
    initScale();
    setWindowState(ui::WindowState::Normal);
    float width = clientWidth();
    float height = clientHeight();
    if (currentDisplay < 0 || currentDisplay >= app.displayCount() || osScale <= 0) {
        mlog::info("Workarea-Error-Sizing for currentDisplay: no display " + std::to_string(currentDisplay));
    } else {
        const ui::RectF area = display.physicalWorkArea();
        width = std::trunc(area.width() / osScale);
        height = std::trunc(area.height() / osScale);
        // Window positions stay in the desktop's logical coordinates.
        setWindowBounds(display.workArea.left, display.workArea.top, width, height);
    }
    if (maximize) setWindowState(ui::WindowState::Maximized);
    mlog::info("SizeWindow " + num(width) + "/" + num(clientWidth()) + "x" + num(height) + "/" +
               num(clientHeight()) + " " + num(left) + "*" + num(top));
    InitDisplayValues();
}

// Moves the window to the next display. With one display it does nothing.
void TPedalzonF::btSwitchClick(ui::Control* sender) {
    ui::App& app = ui::App::instance();
    const int count = app.displayCount();
    if (count <= 1) return;
    const int old = currentDisplay;
    skipFormResize = true;
    // The player's list and playlist panes are toggled here when in that state and toggled again
    // at the end, so each ends as it started.
    const bool unfoldedList = !media.displayLeft;
    if (unfoldedList) media.btPlayerOpenListFoldClick(sender);
    const ui::Control* playList = findChild("sgPlayList");
    const bool unfoldedPlaylists = playList && !playList->visible;
    if (unfoldedPlaylists) media.btPlayPlayListFoldClick(sender);
    const bool leftFullScreen = windowState == ui::WindowState::FullScreen;
    // Full screen is left for the move and asked for again at the end through
    // serveFullScreenRequests.
    if (leftFullScreen) setWindowState(ui::WindowState::Normal);

    // The display index wraps around; with 3 displays, 2 goes to 0.
    currentDisplay = currentDisplay + 1 == count ? 0 : currentDisplay + 1;
    configList.storeIntValue("ScreenDisplay", currentDisplay);
    settingsHelp.configSaveEnabled(1);
    mlog::info("Switch display from " + std::to_string(old) + " to " + std::to_string(currentDisplay));

    // skipFormResize stays set through sizing and zoom and is cleared just before the one explicit
    // MyResize.
    SizeWindow(true);
    SetScaleValue();
    skipFormResize = false;
    MyResize(sender);
    if (!maximized) {
        skipFormResize = true;
        // A window that is not maximized gets its client height reduced by the tab control's
        // height, rounded.
        setClientSize(clientWidth(), clientHeight() - static_cast<float>(core::roundHalfEven(TabControl->height)));
        skipFormResize = false;
    }
    if (activeTabIs(*this, "tiEditor")) {
        // The editor tab is opened again with the playlist owner reset.
        playListOwner = 0;
        tiEditorClick(sender);
    } else if (activeTabIs(*this, "tiPlayer")) {
        media.selectNextPlaylistRows();
    }

    if (unfoldedList) {
        media.btPlayerOpenListFoldClick(sender);
        media.sgPlayFilesApplyStyleLookup(findChild("sgPlayFiles"));
    }
    if (unfoldedPlaylists) media.btPlayPlayListFoldClick(sender);
    // serveFullScreenRequests picks this flag up and restores full screen.
    if (leftFullScreen) doShowFullScreen = true;
}

// Takes the zoom from the bar, e.g. 120 gives a label of "Zoom 120%" and a scale of 1.2 on both
// axes. Display values are recomputed only when the scale changed.
void TPedalzonF::SetScaleValue() {
    auto* bar = find<ui::TrackBar>(*this, "tbConfigScale");
    if (!bar) return;
    const float before = layout->scaleX;
    if (auto* label = find<ui::TextControl>(*this, "lConfigScale"))
        label->setText(translation::get(1125, "Zoom") + " " + whole(bar->value()) + "%");
    const float scale = bar->value() / 100;
    layout->scaleX = scale;
    layout->scaleY = scale;
    settingsHelp.setMenuZoomPercent(static_cast<int>(core::roundHalfEven(scale * 100)));
    mlog::info("SetScaleValue: " + num(scale));
    if (scale != before) InitDisplayValues();
}

namespace {

// The video shown now is stretched over its view again.
void stretchActiveMedia(TPedalzonF& form) {
    media::IMediaCenter* center = form.media.MyMediaCenter.get();
    // Only a visible media control of an existing media center is stretched again.
    if (!center || !center->isMediaControlVisible()) return;
    form.media.stretchVideo(center->isMediaControlMediaImage());
}

// What a new scale leaves behind: the layout, the video, the workout grid's looks.
void applyNewScale(TPedalzonF& form, ui::Control* sender) {
    // The scale must be set before MyResize, which lays out with it, and the video is stretched to
    // the new layout afterwards.
    form.SetScaleValue();
    form.MyResize(sender);
    stretchActiveMedia(form);
}

void afterNewScale(TPedalzonF& form, ui::Control* sender) {
    // Saving is enabled only for a real sender; calls with no sender leave it as it is.
    if (sender) form.settingsHelp.configSaveEnabled(1);
    // The exercise grid is restyled only while the workouts panel shows.
    if (form.pWorkouts && form.pWorkouts->visible)
        form.workoutLibrary.sgExercisesApplyStyleLookup(form.findChild("sgExercises"));
}

}  // namespace

void TPedalzonF::changeScaleBy(float delta, ui::Control* sender) {
    auto* bar = find<ui::TrackBar>(*this, "tbConfigScale");
    if (!bar) return;
    // At the bar's end the button does nothing.
    if ((delta < 0 && bar->value() <= bar->min()) || (delta > 0 && bar->value() >= bar->max())) return;
    // The change handler is detached while the value is set, so setting it cannot also run
    // tbConfigScaleChange and apply the scale a second time. The handler is back before
    // afterNewScale.
    ui::NotifyEvent handler = std::move(bar->onChange);
    bar->onChange = nullptr;
    bar->setValue(delta < 0 ? std::max(bar->min(), bar->value() + delta) : std::min(bar->max(), bar->value() + delta));
    applyNewScale(*this, sender);
    bar->onChange = std::move(handler);
    afterNewScale(*this, sender);
}

void TPedalzonF::tbConfigScaleChange(ui::Control* sender) {
    applyNewScale(*this, sender);
    afterNewScale(*this, sender);
}

void TPedalzonF::moveExerciseToLayout() {
    // The riding panel is placed right of the folded menu and below the top offset, and tagged
    // "LAYOUT" as its parent.
    pExercise->setParent(layout);
    pExerciseParent = "LAYOUT";
    pExercise->setPosition(menuFoldWidth(), getTopOffset());
    mlog::info("pExercise.parent=layout² (" + num(pExercise->x) + ")");
}

TPedalzonF::OverlayPage TPedalzonF::overlayPage(float pageWidth, float clientHeight, float tabHeaderHeight,
                                                float layoutWidth) {
    constexpr float kWide = 16.0f / 9.0f;
    // The page starts at the given width with client plus header height, and the other two fields
    // at 0.
    OverlayPage page{pageWidth, clientHeight + tabHeaderHeight, 0, 0};
    const float r = page.width / (page.height - tabHeaderHeight) - kWide;
    if (r > 0.05f) {
        // Wider than 16:9: full width, cut at the top.
        page.crop = page.width / kWide - clientHeight;
        page.height = page.width / kWide + tabHeaderHeight;
    } else if (r < -0.05f) {
        // Narrower: full height, cut on both sides.
        page.width = page.height * kWide;
        page.left = (page.width - layoutWidth) / 2;
    }
    return page;
}

void TPedalzonF::displayFullScreen(bool doFull) {
    mlog::info("displayFullScreen " + TStringUtils::BoolToStr(doFull));
    auto* rExercise = findChild("rExercise");
    auto* rProgress = findChild("rProgress");
    auto* lRider2Diff = findChild("lRider2Diff");
    auto* pQuick = findChild("pQuick");
    auto* rRider1 = findChild("rRider1");
    auto* rExerciseDescription = findChild("rExerciseDescription");
    auto* rGPXZoomBT = findChild("rGPXZoomBT");
    auto* rPlaylistInfo = findChild("rPlaylistInfo");
    const float header = getTabHeaderHeight();
    auto moveProgressForDiffLine = [&] {
        if (lRider2Diff && lRider2Diff->visible && !inCompressedView && rProgress) {
            rProgress->setPosition(rProgress->x + 7, rProgress->y);
            lRider2Diff->setPosition(rProgress->x - 2, lRider2Diff->y);
        }
    };
    auto restoreRideColours = [&] {
        workoutRun.setRideScreenColors(0xFF272727, 0xFF272727, false);
    };

    if (doFull) {
        // Remembered so leaving full screen can return to that state, and so an OS full screen
        // that was already on is not undone.
        windowStateBeforeFullscreen = windowState;
        wasOSFullscreenBefore = windowState == ui::WindowState::FullScreen;
        const bool browserShown = activeTabIs(*this, "tiBrowser");
        // OS full screen is entered only when it is not on already, the config box asks for it,
        // and the browser tab is not showing.
        if (!wasOSFullscreenBefore && isChecked(*this, "cbConfigOSFullscreen") && !browserShown) {
            // The old panel size is held only while the state changes and the view is recreated,
            // then set back to 0.
            rExerciseWidthOld = rExercise->width;
            rExerciseHeightOld = rExercise->height;
            mlog::info("switch to FullScreen");
            setWindowState(ui::WindowState::FullScreen);
            media.recreateView();
            mlog::info("switched to FullScreen");
            rExerciseWidthOld = 0;
            rExerciseHeightOld = 0;
            moveProgressForDiffLine();
        }
        inFullscreenMode = true;
        inFullscreenModeSince = ui::App::now();
        inFullscreenModeSinceTick = ui::App::tickMs();
        moveExerciseToLayout();
        // The quick panel is hidden below, so the riding panel gives up its height plus 3.
        if (pQuick->visible) pExercise->setSize(pExercise->width, pExercise->height - pQuick->height - 3);

        // The overlay needs the player tab, a playlist holding video and the overlay config box.
        const bool overlay = activeTabIs(*this, "tiPlayer") && media.playlistsHoldVideo().value_or(false) &&
                             isChecked(*this, "cbConfigVideoFullscreenWithOverlay");
        OverlayPage page;
        if (overlay) {
            videoOverlayDiff = pExercise->height;
            settingsHelp.setFullscreenOverlay(true);
            const float clientH = clientHeight() / layout->scaleY;
            const float pageW = clientWidth() / layout->scaleX;
            // The video width is only logged.
            const float videoWidth = media.getVideoScreenWidth(pageW, clientH + header).value_or(0);
            if (rExerciseDescription->visible) {
                rExerciseDescription->visible = false;
                rGPXZoomBT->setPosition(rExerciseDescription->x, rGPXZoomBT->y);
            }
            page = overlayPage(pageW, clientH, header, xwidth);
            mlog::info("Video-Size: " + num(videoWidth) + " " + num(page.width));
            // One fading line for each whole unit of the riding panel's height; for example, a
            // height of 120 gives 120 lines. Line i has opacity 1 - (i + 1) / 120, from about 0.99
            // at the top down to 0 at the bottom. They are shifted by the page's left offset, span
            // its width, and let clicks pass through.
            const int lines = static_cast<int>(std::trunc(videoOverlayDiff));
            for (int i = 0; i < lines; ++i) {
                auto* line = layout->add<ui::Line>("videoOverlayLine" + std::to_string(i));
                line->lineType = ui::LineType::Top;
                line->stroke.color = 0xFF272727;
                line->stroke.thickness = 1;
                line->setBounds(-page.left, rRider1->height - videoOverlayDiff + static_cast<float>(i), page.width, 1);
                line->opacity = 1 - static_cast<float>(i + 1) / static_cast<float>(lines);
                line->hitTest = false;
                videoOverlayArea.push_back(line);
            }
            // Colours cleared for the overlay; restoreRideColours sets them back on leaving.
            workoutRun.setRideScreenColors(0, 0, true);
        } else {
            videoOverlayDiff = 0;
            // Without overlay, the page runs from the riding panel's bottom to the client bottom,
            // plus the header, and the crop is -2.
            page.height = clientHeight() / layout->scaleY - (pExercise->y + pExercise->height) + header;
            page.width = clientWidth() / layout->scaleX;
            page.left = 0;
            page.crop = -2;
        }
        redisplayCurrentLegInfo = pQuick->visible;
        TabControl->setSize(TabControl->width, inCompressedView ? xheight + header : page.height);
        settingsHelp.setMenuFullscreen(true);
        if (!inCompressedView) TabControl->setBounds(-page.left, TabControl->y, page.width, TabControl->height);
        if (rPlaylistInfo) rPlaylistInfo->setPosition(10 - TabControl->x, rRider1->height + 30);
        settingsHelp.resizeMenu();
        // The Fullscreen row reaches down to the riding panel's bottom beside it.
        settingsHelp.sizeMenuItem(8018, pExercise->y + pExercise->height);
        // A compressed view sits the header's height above the top. Otherwise the tab control goes
        // to the panel's bottom minus header, overlay height and crop; for example, bottom 150,
        // header 20, overlay 0 and crop -2 give 132.
        TabControl->setPosition(TabControl->x, inCompressedView ? -header
                                                                : pExercise->y + pExercise->height - header -
                                                                      videoOverlayDiff - page.crop);
        pQuick->visible = false;
        for (ui::Line* line : videoOverlayArea) line->bringToFront();
        pExercise->bringToFront();
        pMenu->bringToFront();
        rProgress->bringToFront();
        if (lRider2Diff->visible) lRider2Diff->bringToFront();
        if (activeTabIs(*this, "tiPlayer")) {
            // The player's panes are remembered and folded, and its controls hidden; leaving full
            // screen unfolds them again from these flags.
            displayLeftOld = media.displayLeft;
            if (displayLeftOld) media.btPlayerOpenListFoldClick(nullptr);
            displayRightOld = media.displayRight;
            if (displayRightOld) media.btPlayPlayListFoldClick(nullptr);
            for (const char* name : {"btPlayerOpenListFold", "btPlayPlayListFold", "btPlayerStepBackward", "btPlayerPlay",
                                     "btPlayerPause", "btPlayerStepForward", "btPlayLMute", "btPlayLUnmute",
                                     "tbPlayVolume", "cbPlayDynamicVideoSpeed"}) {
                if (ui::Control* c = findChild(name)) c->visible = false;
            }
        }
    } else {
        inFullscreenMode = false;
        // OS full screen is left only if it was entered here. The window returns to its earlier
        // state, or to Normal when that state was full screen.
        if (!wasOSFullscreenBefore && windowState == ui::WindowState::FullScreen) {
            rExerciseWidthOld = rExercise->width;
            rExerciseHeightOld = rExercise->height;
            mlog::info("switch to NormalScreen");
            setWindowState(windowStateBeforeFullscreen == ui::WindowState::FullScreen ? ui::WindowState::Normal
                                                                                      : windowStateBeforeFullscreen);
            media.recreateView();
            mlog::info("switched to NormalScreen");
            rExerciseWidthOld = 0;
            rExerciseHeightOld = 0;
            moveProgressForDiffLine();
            if (videoOverlayDiff > 0) {
                videoOverlayDiff = 0;
                restoreRideColours();
            }
        }
        // The overlay lines are deleted and the list emptied, so a later entry builds new ones.
        for (ui::Line* line : videoOverlayArea) delete line;
        videoOverlayArea.clear();
        settingsHelp.setMenuFullscreen(false);
        settingsHelp.setFullscreenOverlay(false);
        const float fold = menuFoldWidth();
        // The tab control goes back beside the folded menu, below the top offset and 2 short of
        // the bottom.
        TabControl->setBounds(fold, getTopOffset(), xwidth - fold, xheight - getTopOffset() - 2);
        if (lRider2Diff->visible) lRider2Diff->bringToFront();
        settingsHelp.setMenuPanelHeight(xheight);
        settingsHelp.resizeMenu();
        // Reached only when the block above did not already clear the overlay. It then also
        // restores the description, shown when the workout has one, and places the zoom button
        // after it.
        if (videoOverlayDiff > 0) {
            videoOverlayDiff = 0;
            restoreRideColours();
            const auto& workout = workoutLibrary.exercise;
            rExerciseDescription->visible = workout && !workout->description.empty();
            rGPXZoomBT->setPosition(rExerciseDescription->visible
                                        ? rExerciseDescription->x + rExerciseDescription->width + 1
                                        : rExerciseDescription->x,
                                    rGPXZoomBT->y);
        }
        redisplayCurrentLegInfo = false;
        if (rPlaylistInfo) rPlaylistInfo->setPosition(10, 30);
        if (activeTabIs(*this, "tiPlayer")) {
            if (displayLeftOld) media.btPlayerOpenListFoldClick(nullptr);
            if (displayRightOld) media.btPlayPlayListFoldClick(nullptr);
            displayLeftOld = false;
            displayRightOld = false;
            media.sizePlaylistGrids(2);
            if (ui::Control* fold = findChild("btPlayerOpenListFold"))
                fold->visible = isChecked(*this, "cbWizardActiveAllFunctionalities");
            if (ui::Control* fold = findChild("btPlayPlayListFold")) {
                fold->visible = true;
                fold->bringToFront();
            }
            if (ui::Control* dynamic = findChild("cbPlayDynamicVideoSpeed"))
                dynamic->visible = media.dynamicVideoSpeedWanted().value_or(false);
            media.updatePlayerControls();
            media.layoutPlaylistGrid();
        }
        rideDisplay.showQuickPanel();
    }

    // A compressed view needs the full layout pass; otherwise only the tab control is laid out.
    if (inCompressedView) {
        MyResize(nullptr);
    } else {
        myResizeTabControl();
    }
    if (TabControl->visible) {
        if (activeTabIs(*this, "tiBrowser")) settingsHelp.btBrowserResizeClick(nullptr);
        else if (activeTabIs(*this, "tiVideoChat")) groupRemote.myResizeVideoChat();
        else if (activeTabIs(*this, "tiPlayer") && !doFull) media.selectNextPlaylistRows();
        // The page layouts leave the editor out: its own layout moves it under the riding panel
        // in full screen and takes the riding panel back after.
        else if (activeTabIs(*this, "tiEditor")) myResizeEditor();
    }
    mlog::info("displayFullScreen " + TStringUtils::BoolToStr(doFull) + " finished");
    repaint();
}

// Serves one queued request for full screen. The gain in client height plus 7 becomes
// osMenuHeight; for example, 1000 growing to 1040 gives 47. The first request also takes the
// display from where the window now sits and recomputes the layout.
void TPedalzonF::serveFullScreenRequests() {
    if (!doShowFullScreen) return;
    doShowFullScreen = false;
    const float stored = clientHeight();
    mlog::info("Self.fullScreen=true");
    setWindowState(ui::WindowState::FullScreen);
    osMenuHeight = clientHeight() - stored + 7;
    if (doShowFullScreenInit) {
        doShowFullScreenInit = false;
        currentDisplay = ui::App::instance().displayIndexOf(*this);
        InitDisplayValues();
        SetScaleValue();
        MyResize(nullptr);
    }
}
