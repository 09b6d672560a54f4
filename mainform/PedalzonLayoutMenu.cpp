// The side menu's widths as the layout reads them. Until the side menu model lands, the
// landed menu panel stands unfolded at the left, an eighth of the layout width and at least
// 100 wide, and gives all three widths.

#include <algorithm>

#include "mainform/PedalzonF.h"

namespace {

float landedMenuWidth(const TPedalzonF& form) {
    return form.xwidth > 0 ? std::max(form.xwidth / 8, 100.0f) : form.pMenu->width;
}

}  // namespace

bool TPedalzonF::menuExists() const { return static_cast<bool>(settingsHelp.getFoldWidth); }

float TPedalzonF::menuFoldWidth() const { return settingsHelp.getFoldWidth().value_or(landedMenuWidth(*this)); }

float TPedalzonF::menuUnfoldWidth() const { return settingsHelp.getUnfoldWidth().value_or(landedMenuWidth(*this)); }

float TPedalzonF::menuCurrentWidth() const { return settingsHelp.getCurrentWidth().value_or(landedMenuWidth(*this)); }
