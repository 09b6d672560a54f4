// The single entry for size changes of the main window, the page layouts the main pass runs
// and the connection progress bar's place.

#include <cmath>
#include <string>

#include "core/MyLog.h"
#include "core/StringUtilsDate.h"
#include "mainform/layout/LayoutSupport.h"
#include "mainform/shell/PedalzonF.h"
#include "ui/App.h"

using namespace mainform::layout;

namespace {

// Every size change of the main window passes one gate before any layout runs. Closing and split
// view return early, and an unactivated window only records that a resize came. A full-screen
// window moved to a display whose work area differs leaves full screen and is flagged to enter it
// again. Otherwise a change of at least 2 layout units runs MyResize, unless the last run was at
// most kResizeBurstMs ticks ago; then only processFormResize is set. The tab pages and the
// connection progress bar have their own layout methods.
constexpr std::int64_t kResizeBurstMs = 100;

}  // namespace

void TPedalzonF::FormResize() {
    if (startClose) return;
    // This returns before handleFormResize, so no layout pass runs from this call, whatever the
    // width did.
    if (finishedFormActivated && !maximized && splitHeight > 0) {
        // Split view keeps the window height.
        setClientSize(clientWidth(), static_cast<float>(splitHeight));
        return;
    }
    handleFormResize(this, false);
}

std::string TPedalzonF::displayKey() const {
    ui::App& app = ui::App::instance();
    // The key joins the width and height of the physical work area of the form's display with "*",
    // so handleFormResize can tell a move to a display of another size.
    const ui::RectF area = app.display(app.displayIndexOf(*this)).physicalWorkArea();
    return whole(area.width()) + "*" + whole(area.height());
}

void TPedalzonF::handleFormResize(ui::Control* sender, bool force) {
    if (!finishedFormActivated) {
        firstFormResizeProcessedYet = true;
        return;
    }
    if (skipFormResize) return;
    const std::string key = displayKey();
    // An empty stored key never counts as a display change, and returning before the key is stored
    // keeps the old key for now.
    if (windowState == ui::WindowState::FullScreen && !displayInfoStr.empty() && key != displayInfoStr) {
        // Moved to a display of another size: full screen is entered again there.
        setWindowState(ui::WindowState::Normal);
        doShowFullScreenInit = true;
        doShowFullScreen = true;
        return;
    }
    displayInfoStr = key;
    // Width is taken in layout units: 1500 client px at scaleX 1.25 gives 1200.
    const float newWidth = clientWidth() / layout->scaleX;
    const float newHeight = calcXHeight();
    // Unless forced, changes under 2 units in both directions are dropped: xwidth 1200 and a new
    // width 1201.5 at the same height do nothing.
    if (!force && std::fabs(newWidth - xwidth) < 2 && std::fabs(newHeight - xheight) < 2) {
        mlog::info("Skip FormResize because of same size");
        return;
    }
    mlog::info("FormResize " + num(xwidth) + " " + num(newWidth) + " " + num(xheight) + " " + num(newHeight) + " " +
               TStringUtils::BoolToStr(force));
    setFormCaption(getFormCaption(), true);
    InitDisplayValues();
    // With no earlier run the tick is empty and the resize is processed at once.
    if (lastFormResizeTick && ui::App::tickMs() - *lastFormResizeTick <= kResizeBurstMs) {
        mlog::info("Wait for processFormResize");
        processFormResize = true;
    } else {
        doProcessFormResize(sender);
    }
}

void TPedalzonF::doProcessFormResize(ui::Control* sender) {
    // Both stamps are taken before MyResize, so the burst window counts from the start of this
    // run.
    lastFormResize = ui::App::now();
    lastFormResizeTick = ui::App::tickMs();
    processFormResize = false;
    mlog::info("doProcessFormResize");
    MyResize(sender);
    const ui::Control* page = getActivePanel();
    // The editor page is rebuilt through its click handler, with playListOwner reset to 0.
    if (page && page->name == "tiEditor") {
        playListOwner = 0;
        tiEditorClick(sender);
    }
}

void TPedalzonF::myResizeTabControl() {
    if (!finishedFormActivated || inCompressedView) return;
    firstResizeDone = true;
    settingsHelp.myResizeWizard(false);
    workoutLibrary.myResizeExercises();
    media.myResizePlayer();
    connections.myResizeConnections(nullptr);
    settingsHelp.myResizeConfig();
    contentCloud.myResizeDownload();
    settingsHelp.myResizeBrowser();
    groupRemote.myResizeVideoChat();
    rideDisplay.myResizeGPX();
    settingsHelp.myResizeDebug();
    rideHistory.myResizeTrainings();
    rideHistory.myResizeStorage();
    mlog::info("finished myResizeTabControl");
}

void TPedalzonF::arrangeReconnectProgress() {
    TMyProgressHandler* handler = myConnectionsProgressHandler.get();
    if (!handler || !handler->pbConnections) return;
    ui::Control* bar = handler->pbConnections;
    const ui::Control* riderTab = findChild("tiConnections");
    // The bar belongs on the rider page when that tab is shown, or when the background is shown
    // and holds the connections.
    const bool riderPage = (TabControl->visible && riderTab && riderTab->visible) ||
                           (rBackground->visible && connectionsOnBackground);
    if (!riderPage) {
        ui::Control* strip = findChild("pReconnectSome");
        bar->setParent(strip);
        handler->setPosition(0, 0);
        handler->setWidthAndHeight(strip->width, strip->height);
        return;
    }
    // The tip button is right-aligned 2 px from the page edge first, because the bar's width is
    // taken from its x.
    sensorIntake.requestReconnectSomePanel(false);
    ui::Control* page = findChild("pConnections");
    ui::Control* tip = findChild("btConnectionsTip");
    tip->setPosition(page->width - tip->width - 2, tip->y);
    bar->setParent(page);
    const ui::Control* riderBox = findChild("pConnections1");
    const ui::Control* searchFor = findChild("cbConnectionsSearchFor");
    // The bar sits 90 below pConnections1 when the search-for box is shown, else 60: a box at y 10
    // with height 200 puts it at 300 or 270.
    const float barTop = riderBox->y + riderBox->height + (searchFor->visible ? 90 : 60);
    handler->setPosition(6, barTop);
    handler->setWidthAndHeight(tip->x - 6 - 5, 27);
    // The tip is moved so its bottom lines up with the bar's bottom.
    tip->setPosition(tip->x, bar->y - (tip->height - bar->height));
    ui::Control* memo = findChild("mConnections");
    const float memoTop = bar->y + bar->height + 5;
    // The memo starts 5 below the bar and stops 3 above the page bottom, but is never under 100
    // high.
    memo->setBounds(memo->x, memoTop, memo->width, std::max(page->height - memoTop - 3, 100.0f));
    if (ui::Control* autoScroll = findChild("cbConnectionsLogging")) autoScroll->setPosition(autoScroll->x, memoTop);
}
