#include "mainform/PedalzonF.h"

#include <algorithm>

void TPedalzonF::FormResize() { layoutAreas(); }

void TPedalzonF::layoutAreas() {
    xwidth = clientWidth();
    xheight = clientHeight();
    if (xwidth <= 0 || xheight <= 0) return;
    layout->setBounds(0, 0, xwidth, xheight);
    const float menuWidth = std::max(xwidth / 8, 100.0f);
    pMenu->setBounds(0, 0, menuWidth, xheight);
    for (ui::Control* row : pMenu->children()) {
        row->setSize(menuWidth, row->height);
        if (row->childCount() > 1) row->child(1)->setSize(menuWidth - 60, row->height);
    }
    for (ui::Control* page : {static_cast<ui::Control*>(pWizard), static_cast<ui::Control*>(pWorkouts),
                              static_cast<ui::Control*>(tiDownload), static_cast<ui::Control*>(pDebug)}) {
        page->setBounds(menuWidth, 0, xwidth - menuWidth, xheight);
    }
    TabControl->setBounds(menuWidth, 0, xwidth - menuWidth - 8, xheight - 2);
    // Equal share of the width for the visible tabs.
    int shown = 0;
    for (int i = 0; i < TabControl->tabCount(); ++i) shown += TabControl->tab(i)->visible ? 1 : 0;
    for (int i = 0; shown > 0 && i < TabControl->tabCount(); ++i) {
        ui::TabItem* tab = TabControl->tab(i);
        tab->autoSize = false;
        tab->setSize((TabControl->width - 3) / static_cast<float>(shown), tab->height);
    }
    if (auto* info = pWizard->findChild("lWizardInfo")) info->setPosition(info->x, pWizard->height - 90);
    rBackground->setBounds(0, 0, xwidth, xheight);
    pQuestion->setPosition((xwidth - pQuestion->width) / 2, (xheight - pQuestion->height) / 2);
    if (auto* grid = pWorkouts->findChild("sgExercises"))
        grid->setSize(pWorkouts->width - 20, pWorkouts->height - 70);
    repaint();
}
