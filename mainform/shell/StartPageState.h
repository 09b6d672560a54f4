#pragma once
// What the start page keeps between its calls: the icon rows, the size of the last layout and
// the start picture's link. One per main window, made when the page is bound.

#include <string>

#include "mainform/shell/Hook.h"
#include "mainform/shell/StartPage.h"

namespace mainform::startpage {

struct StartPageState {
    TRiderSelector riderSelector1;
    TRiderSelector riderSelector2;
    // The page's size and place at the last layout.
    std::string oldCompleteTabSize;
    // The link of the start page shown in iWizardPic.
    std::string iWizardPicLink;
};

// The window's start-page state, made on first use.
StartPageState& state(TPedalzonF& form);
// An icon row of two or more icons stands where the invitation line would.
bool selectorRowsShown(TPedalzonF& form);

}  // namespace mainform::startpage
