// The side menu's widths as the layout reads them. Until the side menu model lands, the
// landed menu panel stands unfolded at the left and gives all three widths.

#include "mainform/PedalzonF.h"

bool TPedalzonF::menuExists() const { return static_cast<bool>(settingsHelp.getFoldWidth); }

float TPedalzonF::menuFoldWidth() const { return settingsHelp.getFoldWidth().value_or(pMenu->width); }

float TPedalzonF::menuUnfoldWidth() const { return settingsHelp.getUnfoldWidth().value_or(pMenu->width); }

float TPedalzonF::menuCurrentWidth() const { return settingsHelp.getCurrentWidth().value_or(pMenu->width); }
