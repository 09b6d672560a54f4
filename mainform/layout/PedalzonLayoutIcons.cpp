// Icon buttons of the riding screen, the player, the browser and video chat pages and the
// ride results page: sizes from the reference icon, minimum rectangles, rows.

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "mainform/layout/LayoutSupport.h"
#include "mainform/shell/PedalzonF.h"

using namespace mainform::layout;

namespace {

// Floor for the side of a touch rectangle: an icon smaller than 50 still gets a 50-wide or 50-high
// rectangle, and a larger icon keeps its own size.
constexpr float kMinRect = 50;
// Cap for the fold icons, so a browser icon of 60 still gives 44-square fold icons.
constexpr float kMaxFoldIcon = 44;

// Gap between rectangles of a row: none while the rectangle leaves 10 around its image.
float rowGap(float rectHeight, float imageHeight) {
    // Example: a 50 rectangle around a 32 image leaves 18, which is at least 10, so the gap is 0.
    // Around a 44 image it leaves 6, so the gap is 20 minus 6 (as rounded), giving 14.
    if (rectHeight - 10 >= imageHeight) return 0;
    return 20 - static_cast<float>(core::roundHalfEven(rectHeight - imageHeight));
}

}  // namespace

// Every size below comes from btRider1DoubleDown's width and height, so that control must exist.
// The later blocks read icons that were sized earlier in this method, so the blocks must run in
// this order.
void TPedalzonF::resizeIconButtons() {
    const ui::Control* reference = findChild("btRider1DoubleDown");
    const float w = reference->width;
    const float h = reference->height;
    // A name with no matching child is skipped, so controls absent from a page cost nothing.
    auto sizeAll = [this](std::initializer_list<const char*> names, float width, float height) {
        for (const char* name : names) {
            if (ui::Control* c = findChild(name)) c->setSize(width, height);
        }
    };
    sizeAll({"btBackward", "btForward", "btPause", "btPlay", "btStepBackward", "btStepForward", "btStop",
             "iPlayerOpenListFold", "iPlayerStepBackward", "iPlayerStepForward", "iPlayerPlay", "iPlayerPause",
             "iPlayPlayListFold", "iBrowserForward", "iBrowserBackward", "iBrowserReload", "iBrowserStop",
             "iBrowserSetup", "iBrowserAddFavorit", "iVideoChatReload"},
            w, h);

    const ui::Control* browserIcon = findChild("iBrowserForward");
    // iBrowserForward already holds the reference size from the call above, so the browser
    // rectangles are that size with a floor of 50 on each side.
    const float browserH = std::max(browserIcon->height, kMinRect);
    const float browserW = std::max(browserIcon->width, kMinRect);
    sizeAll({"bBrowserBackward", "bBrowserReload", "bBrowserStop", "bBrowserForward", "bBrowserAddFavorit",
             "bBrowserSetup", "bVideoChatReload"},
            browserW, browserH);
    // The URL field, combo and drag-drop areas keep their widths and take the rectangle height, so
    // they line up with the browser buttons.
    for (const char* name : {"eBrowserUrl", "cbBrowserURL", "rBrowserDragDrop", "browserDragDrop"}) {
        if (ui::Control* c = findChild(name)) c->setSize(c->width, browserH);
    }

    const float fold = std::min(browserIcon->height, kMaxFoldIcon);
    sizeAll({"iTrainingLapFold", "iTrainingWattBPMFold", "iEditorFoldSimple"}, fold, fold);

    sizeAll({"iPlayLMute", "iPlayLUnmute"}, w, h);
    // The checkbox's top is the unmute rectangle's y plus the unmute image's y inside it, so it
    // lines up with the image rather than with its rectangle.
    if (auto* dynamic = findChild("cbPlayDynamicVideoSpeed")) {
        dynamic->setSize(dynamic->width, h);
        const ui::Control* unmuteRect = findChild("btPlayLUnmute");
        const ui::Control* unmute = findChild("iPlayLUnmute");
        if (unmuteRect && unmute) dynamic->setPosition(dynamic->x, unmuteRect->y + unmute->y);
    }
    sizeAll({"iPlayListOpen", "iPlayOpenList", "iPlayListSave", "iPlaylistDelete", "iPlaylistClear", "iPlaylistShuffle"}, w, h);

    const ui::Control* listFoldIcon = findChild("iPlayerOpenListFold");
    // Player rectangles are square. Their side is the list-fold icon's height with a floor of 50.
    const float playerSide = std::max(listFoldIcon->height, kMinRect);
    sizeAll({"btPlayerOpenListFold", "btPlayerPause", "btPlayerPlay", "btPlayerStepForward", "btPlayerStepBackward",
             "btPlaylistClear", "btPlaylistDelete", "btPlayListOpen", "btPlayListSave", "btPlaylistShuffle", "btPlayOpenList",
             "btPlayLMute", "btPlayLUnmute", "btPlayPlayListFold"},
            playerSide, playerSide);
    const float playerGap = rowGap(playerSide, listFoldIcon->height);
    auto* listFold = findChild("btPlayerOpenListFold");
    auto* stepBack = findChild("btPlayerStepBackward");
    auto* play = findChild("btPlayerPlay");
    // The row is built left to right from x = 5. Each button reads the previous one's new x and
    // width, so these calls cannot be reordered.
    listFold->setPosition(5, listFold->y);
    stepBack->setPosition(listFold->x + listFold->width + playerGap, stepBack->y);
    play->setPosition(stepBack->x + stepBack->width + playerGap, play->y);
    // Pause takes play's x, so play and pause share one slot and step forward follows play.
    findChild("btPlayerPause")->setPosition(play->x, findChild("btPlayerPause")->y);
    auto* stepForward = findChild("btPlayerStepForward");
    stepForward->setPosition(play->x + play->width + playerGap, stepForward->y);
    if (auto* openList = findChild("btPlayOpenList"))
        openList->setPosition(stepForward->x + stepForward->width + playerGap, openList->y);

    sizeAll({"iTrainingsSave", "iTrainingsDelete", "iTrainingsUpload", "iTrainingsToDownload", "iTrainingsShare"}, w, h);
    const ui::Control* saveIcon = findChild("iTrainingsSave");
    const float trainingH = std::max(saveIcon->height, kMinRect);
    const float trainingW = std::max(saveIcon->width, kMinRect);
    const float trainingGap = rowGap(trainingH, saveIcon->height);
    // Example: rectangles 50 wide with a gap of 0 give x = 5, 55, 105, 155, 205, and the last
    // right edge is 255.
    float x = 5;
    ui::Control* last = nullptr;
    for (const char* name : {"btTrainingsSave", "btTrainingsDelete", "btTrainingsUpload", "btTrainingsToDownload",
                             "btTrainingsShare"}) {
        ui::Control* c = findChild(name);
        c->setBounds(x, c->y, trainingW, trainingH);
        x += trainingW + trainingGap;
        last = c;
    }
    auto* bar = findChild("pTrainingControl");
    // The bar's width ends at the last button's right edge, so it includes the 5 left margin.
    bar->setSize(last->x + last->width, last->height);

    auto* rider1 = findChild("rbTrainingRider1");
    const ui::Control* save = findChild("btTrainingsSave");
    // The rider radio is centred vertically on the save button; the other controls in the loop
    // take its top.
    rider1->setPosition(rider1->x, save->y + (save->height - rider1->height) / 2);
    for (const char* name : {"rbTrainingRider2", "rbTrainingLoaded", "cbTrainingsDisplayInfoY", "btTrainingLap"}) {
        if (ui::Control* c = findChild(name)) c->setPosition(c->x, rider1->y);
    }
    auto* information = findChild("pTrainingInformation");
    auto* info = findChild("pTrainingsInfo");
    // The information panel starts just under the bar and matches pTrainingsInfo's width.
    // pTrainingsInfo's height then covers the bar, the information panel and 9 more.
    information->setBounds(information->x, bar->y + bar->height, info->width, information->height);
    info->setSize(info->width, bar->y + bar->height + information->height + 9);
    // The result page's situation sizes the band last.
    if (lastFromPlayValue >= 0) rideHistory.displayRBTraining(lastFromPlayValue);
}
