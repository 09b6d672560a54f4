// The main layout pass: every area of the main window in a fixed order, at most once a
// second, and the in-window save/open panel.

#include <algorithm>

#include "core/MyLog.h"
#include "core/StringUtilsDate.h"
#include "mainform/layout/LayoutSupport.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "ui/App.h"

using namespace mainform::layout;

namespace {

// Lays out the whole main window in one pass, and separately lays out the in-window save/open
// panel. MyResize runs at most once per 1000 ms of tick time: a call inside that pause only
// records doMyResize and its sender, and runOwedMyResize replays it once the pause has passed. A
// pass sizes the side menu first, then the exercise area, timer, fonts, play row, reconnect strip,
// quick panel, wizard and pages, save/open panel and tabs. It ends by redrawing the exercise and
// the active page. Later steps read sizes that earlier steps set, so the order matters.
constexpr std::int64_t kMyResizePauseMs = 1000;
constexpr std::int64_t kFullScreenKeptMs = 5000;

}  // namespace

void TPedalzonF::MyResize(ui::Control* sender) {
    const std::int64_t tick = ui::App::tickMs();
    // Example: with the last pass at tick 5000, a call at 5400 is deferred and only its sender is
    // kept; runOwedMyResize runs it from tick 6001 on.
    if (lastMyResizeTick && tick - *lastMyResizeTick < kMyResizePauseMs) {
        mlog::info("wait for MyResize (" + TStringUtils::myDateToStr(lastMyResize, core::fileFormatSettings()) + ")");
        doMyResize = true;
        modalResizeObject = sender;
        return;
    }
    // The timestamps are taken before the xwidth check, so a pass that exits early still starts a
    // new pause.
    lastMyResize = ui::App::now();
    lastMyResizeTick = tick;
    if (xwidth == 0) {
        mlog::info("MyResize xwidth not set -> exit");
        return;
    }
    auto sizes = [this] {
        return whole(clientWidth()) + "*" + whole(clientHeight()) + " " + num(xwidth) + "#" + num(xheight) + " " +
               whole(left) + "*" + whole(top);
    };
    mlog::info("MyResize (Client/x): " + sizes());

    // Fullscreen mode is reset by a pass only after it has lasted more than 5000 ms.
    if (inFullscreenMode && tick - inFullscreenModeSinceTick > kFullScreenKeptMs) settingsHelp.resetFullScreen();

    auto* rExercise = findChild("rExercise");
    auto* pQuick = findChild("pQuick");
    // The menu's folded width follows the layout size: the menu learns it first.
    if (TMyMenuItemList* menu = sideMenu()) menu->setPanelSize(std::max(xwidth / 8, 100.0f), xheight);
    // The menu's panel width from the line above: xwidth 640 gives max(80, 100) = 100, and xwidth
    // 1600 gives 200.
    const float fold = menuFoldWidth();
    pExercise->setSize(xwidth - fold - (inCompressedView ? 12 : 0), pExercise->height);
    resizeQuestion();
    resizeRiderArea();

    mlog::info("Resize Timer");
    resizeTimer1();

    mlog::info("Font Resize");
    resizeFonts();
    for (const char* grid : {"sgRider1", "sgRider2"}) {
        auto* g = find<ui::Grid>(*this, grid);
        if (g) rideDisplay.setRiderGridRowHeight(*g, true);
    }
    resizeIconButtons();
    // The timer is laid out again after the font and icon-button passes, so it sees their new
    // sizes.
    resizeTimer1();

    arrangePlayRow();
    mlog::info("Resize Play");

    if (!inCompressedView) {
        // Reaches 4 below rExercise's stored height, plus the quick panel's height + 1 when shown;
        // y 10, height 200 and a 60-high quick panel give 214 + 61 = 275.
        float height = rExercise->y + rExerciseHeight + 4;
        if (pQuick->visible) height += (pQuick->height - 2) + 3;
        pExercise->setSize(pExercise->width, height);
    }

    mlog::info("Resize Question");
    setQuestionMemoHeight(questionDlgHasFullSize, false);

    mlog::info("Resize Reconnect");
    if (auto* strip = findChild("pReconnectSome")) {
        strip->setSize(strip->width, 34);
        auto* sessions = findChild("sgGroupSession");
        if (groupRemote.isDisplayRaceBackground && sessions) {
            // With the race background shown, the strip starts right of the session grid and takes
            // the rest of rExercise's width.
            strip->setBounds(sessions->x + sessions->width, strip->y, rExercise->width - sessions->width, 34);
            media.layoutOverlayRect();
        } else {
            strip->setBounds(rExercise->x, strip->y, rExercise->width, 34);
        }
        const float bottom = rExercise->y + rExercise->height;
        // A visible strip sits just below rExercise; a hidden one moves up so that its bottom
        // meets rExercise's bottom.
        strip->setPosition(strip->x, strip->visible ? bottom : bottom - strip->height);
    }

    // The menu's pass above may have changed its folded width.
    const float foldNow = menuFoldWidth();
    pQuick->setBounds(2, rExercise->y + rExerciseHeight + 3, xwidth - foldNow - 6, 60);
    rideDisplay.rearrangeQuickButtons();
    rideDisplay.showQuickPanel();

    const float unfold = menuUnfoldWidth();
    // The wizard uses the unfolded menu width, while the download and debug pages use the folded
    // width.
    pWizard->setBounds(unfold, getTopOffset(), xwidth - unfold, xheight - getTopOffset());
    for (ui::Control* page : {static_cast<ui::Control*>(tiDownload), static_cast<ui::Control*>(pDebug)}) {
        page->setBounds(foldNow, TabControl->y, xwidth - foldNow, xheight - pWorkouts->y);
    }

    rideDisplay.rearrangeQuickButtons();
    setTabControlHeight(true);

    mlog::info("Resize SaveOpen");
    resizeSaveOpen();

    myResizeTabs();
    myResizeTabControl();

    // The cache is emptied before the exercise is drawn again at the new size.
    if (trainingDisplayCache) trainingDisplayCache->emptyCache();
    if (rExercise->childCount() > 0) rideDisplay.displayExercise(workoutLibrary.exercise.get(), true);
    if (!inCompressedView) refreshActivePage(sender);

    if (rBackground->visible && pQuestion->visible) {
        mlog::info("Bring Background + Question to front again");
        rBackground->bringToFront();
        pQuestion->bringToFront();
    }
    mlog::info("Finished MyResize (Client/x): " + sizes());
    repaint();
}

bool TPedalzonF::runOwedMyResize() {
    if (!doMyResize) return false;
    // Unlike the check in MyResize, exactly 1000 ms still counts as inside the pause here.
    if (lastMyResizeTick && ui::App::tickMs() - *lastMyResizeTick <= kMyResizePauseMs) return false;
    doMyResize = false;
    ui::Control* sender = modalResizeObject;
    modalResizeObject = nullptr;
    MyResize(sender);
    return true;
}

void TPedalzonF::resizeSaveOpen() {
    auto* panel = findChild("pSaveOpen");
    if (!panel) return;
    // Without a side menu the panel keeps its x; it fills the window below the exercise panel, or
    // from the top when that panel is hidden.
    const float panelLeft = menuExists() ? menuFoldWidth() : panel->x;
    const float panelTop = pExercise->visible ? pExercise->y + pExercise->height : 0;
    panel->setBounds(panelLeft, panelTop, xwidth - panelLeft, xheight - panelTop);

    auto* name = findChild("eSaveOpenFilename");
    auto* cancel = findChild("btSaveOpenCancel");
    auto* ok = findChild("btSaveOpenOK");
    auto* help = findChild("btSaveOpenHelp");
    auto* drives = findChild("cbSaveOpenDrives");
    auto* dir = findChild("lSaveOpenDir");
    auto* info = findChild("lSaveOpenInfo");
    auto* grid = findChild("sgSaveOpen");
    // Cancel, OK and Help are right-aligned in that order with 5-unit gaps; the filename field
    // then stretches to 10 short of OK.
    const float buttonsTop = name->y + 3;
    cancel->setPosition(panel->width - 5 - cancel->width, buttonsTop);
    ok->setPosition(cancel->x - 5 - ok->width, buttonsTop);
    help->setPosition(ok->x - 5 - help->width, buttonsTop);
    drives->setPosition(5, drives->y);
    name->setPosition(5, name->y);
    grid->setPosition(5, grid->y);
    dir->setSize(panel->width - dir->x - 6, dir->height);
    name->setSize(ok->x - 10 - name->x, name->height);
    info->setSize(panel->width - 2 * info->x, info->height);
    // The grid is first placed 7 below the buttons, then given the height left down to 10 above
    // the panel's bottom.
    grid->setBounds(grid->x, ok->y + ok->height + 7, panel->width - 2 * grid->x, 0);
    grid->setSize(grid->width, panel->height - grid->y - 10);
}
