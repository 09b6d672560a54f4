// The side menu's widths as the layout reads them; before the menu is made, the menu panel
// stands unfolded at the left, an eighth of the layout width and at least 100 wide.

#include <algorithm>

#include "mainform/shell/PedalzonF.h"

namespace {

float panelWidthBeforeMenu(const TPedalzonF& form) {
    return form.xwidth > 0 ? std::max(form.xwidth / 8, 100.0f) : form.pMenu->width;
}

}  // namespace

bool TPedalzonF::menuExists() const { return sideMenu() != nullptr; }

float TPedalzonF::menuFoldWidth() const {
    return menuExists() ? settingsHelp.getFoldWidth().value_or(0) : panelWidthBeforeMenu(*this);
}

float TPedalzonF::menuUnfoldWidth() const {
    return menuExists() ? settingsHelp.getUnfoldWidth().value_or(0) : panelWidthBeforeMenu(*this);
}

float TPedalzonF::menuCurrentWidth() const {
    return menuExists() ? settingsHelp.getCurrentWidth().value_or(0) : panelWidthBeforeMenu(*this);
}
