// Stand-ins for the page and tab operations the layout calls until the pages and tabs land:
// the tab geometry, the active panel and the page refresh. Their own versions replace this
// file.

#include <algorithm>

#include "core/MyLog.h"
#include "mainform/PedalzonF.h"

// The header height is read from the tiPlayer tab. It is 0 when that tab is not found, so
// getTabHeight then returns the whole control height.
float TPedalzonF::getTabHeaderHeight() const {
    const ui::Control* tab = findChild("tiPlayer");
    return tab ? tab->height : 0;
}

float TPedalzonF::getTabHeight() const { return TabControl->height - getTabHeaderHeight(); }

void TPedalzonF::setTabControlHeight(bool setPositionY) {
    // Calls made before finishedFormActivated is set leave the pages where layoutAreas put them.
    if (!finishedFormActivated) return;
    if (setPositionY && !inCompressedView) TabControl->setPosition(TabControl->x, 0);
    // The workout page starts below the exercise area while that is visible, else at the top, and
    // reaches down to the client height.
    pWorkouts->setPosition(pWorkouts->x, pExercise->visible ? pExercise->y + pExercise->height : 0);
    pWorkouts->setSize(pWorkouts->width, xheight - pWorkouts->y);
    for (ui::Control* page : {static_cast<ui::Control*>(tiDownload), static_cast<ui::Control*>(pDebug)}) {
        page->setBounds(page->x, TabControl->y, page->width, xheight - pWorkouts->y);
    }
    pMenu->setSize(std::max(xwidth / 8, 100.0f), xheight);
    pMenu->sendToBack();
    // menuFoldWidth falls back to the menu panel's eighth-of-width rule when settingsHelp gives no
    // fold width.
    const float fold = menuFoldWidth();
    TabControl->setBounds(pMenu->x + fold, TabControl->y, xwidth - fold - 8, xheight - TabControl->y - 2);
    pWorkouts->setBounds(fold, pWorkouts->y, xwidth - fold, pWorkouts->height);
    if (ui::Control* grid = pWorkouts->findChild("sgExercises"))
        grid->setSize(pWorkouts->width - 2 * grid->x, pWorkouts->height - grid->y - 10);
    playListOwner = -1;
}

void TPedalzonF::myResizeTabs() {
    // Example: a 903 wide control with three visible tabs makes each tab (903 - 3) / 3 = 300 wide.
    // With no visible tab the sizing loop does not run, so there is no division by zero.
    int shown = 0;
    for (int i = 0; i < TabControl->tabCount(); ++i) shown += TabControl->tab(i)->visible ? 1 : 0;
    for (int i = 0; shown > 0 && i < TabControl->tabCount(); ++i) {
        ui::TabItem* tab = TabControl->tab(i);
        if (!tab->visible) continue;
        // autoSize is switched off so the tab keeps the width set here.
        tab->autoSize = false;
        tab->setSize((TabControl->width - 3) / static_cast<float>(shown), tab->height);
    }
}

ui::Control* TPedalzonF::getActivePanel() const {
    // The tab control wins over the start page; null when neither is visible.
    if (TabControl->visible) return TabControl->activeTab();
    if (pWizard->visible) return pWizard;
    return nullptr;
}

void TPedalzonF::showPanel(ui::Control* panel) {
    // A null panel only shows the tab control and keeps its active tab.
    if (!panel) {
        TabControl->visible = true;
        return;
    }
    if (auto* tab = dynamic_cast<ui::TabItem*>(panel)) {
        TabControl->visible = true;
        TabControl->setActiveTab(tab);
        return;
    }
    panel->visible = true;
}

void TPedalzonF::hidePanel(ui::Control* panel) {
    // A given panel is hidden alone; null hides the start page, every page and the tab control.
    if (panel) {
        panel->visible = false;
        return;
    }
    for (ui::Control* page : {static_cast<ui::Control*>(pWizard), static_cast<ui::Control*>(pWorkouts),
                              static_cast<ui::Control*>(tiDownload), static_cast<ui::Control*>(pDebug),
                              static_cast<ui::Control*>(TabControl)}) {
        page->visible = false;
    }
}

void TPedalzonF::refreshActivePage(ui::Control* sender) {
    // The pages whose layout belongs to other parts; the shell's own tab clicks come with
    // the pages.
    ui::Control* panel = getActivePanel();
    // The active panel's name picks the part that refreshes; other names do nothing.
    if (!panel) return;
    if (panel->name == "tiTrainings") {
        rideHistory.resizeTrainingResults();
        rideHistory.tiTrainingsClick(nullptr);
    } else if (panel->name == "tiBPM" || panel->name == "tiBPM2") {
        zones.displayBPMTab(dynamic_cast<ui::TabItem*>(panel));
    } else if (panel->name == "tiBeat") {
        media.tiBeatClick(sender);
    } else if (panel->name == "tiStorage") {
        rideHistory.tiStorageClick(sender);
    }
}

void TPedalzonF::tiEditorClick(ui::Control*) {
    // The editor page's click comes with the pages and the editor layout.
}
