/*
 * Lays out the top-level areas from the client size. The menu panel takes an eighth of the width
 * but at least 100. The start page stands beside the full menu width. The other pages and the tab
 * control stand beside the side menu's fold width, which is the menu width when there is no side
 * menu. setTabControlHeight and myResizeTabs then settle the tabs.
 */
#include "mainform/PedalzonF.h"

#include <algorithm>

void TPedalzonF::FormResize() { layoutAreas(); }

void TPedalzonF::layoutAreas() {
    xwidth = clientWidth();
    xheight = clientHeight();
    // A zero or negative client size leaves every area where it was.
    if (xwidth <= 0 || xheight <= 0) return;
    layout->setBounds(0, 0, xwidth, xheight);
    // Example: width 1200 gives 150; width 640 gives 80, raised to 100.
    const float menuWidth = std::max(xwidth / 8, 100.0f);
    pMenu->setBounds(0, 0, menuWidth, xheight);
    float fold = menuWidth;
    if (TMyMenuItemList* menu = sideMenu()) {
        menu->panelHeight = xheight;
        menu->panelWidth = menuWidth;
        menu->resizeMenu();
        fold = menu->getFoldWidth();
    }
    // The start page stands beside the unfolded menu, the other pages beside the folded one.
    pWizard->setBounds(menuWidth, 0, xwidth - menuWidth, xheight);
    for (ui::Control* page : {static_cast<ui::Control*>(pWorkouts), static_cast<ui::Control*>(tiDownload),
                              static_cast<ui::Control*>(pDebug)}) {
        page->setBounds(fold, 0, xwidth - fold, xheight);
    }
    // The tab control keeps 8 free at the right edge and 2 at the bottom.
    TabControl->setBounds(fold, 0, xwidth - fold - 8, xheight - 2);
    setTabControlHeight(true);
    myResizeTabs();
    if (auto* info = pWizard->findChild("lWizardInfo")) info->setPosition(info->x, pWizard->height - 90);
    rBackground->setBounds(0, 0, xwidth, xheight);
    // The question panel is centred on the client area at its current size.
    pQuestion->setPosition((xwidth - pQuestion->width) / 2, (xheight - pQuestion->height) / 2);
    if (auto* grid = pWorkouts->findChild("sgExercises"))
        grid->setSize(pWorkouts->width - 20, pWorkouts->height - 70);
    repaint();
}
