#pragma once
// The start page's rider tiles and greeting, and its buttons that open the rider page. They
// fill the settings part's start-page hooks (`displayRiderHello`, `btWizardConfigureRiderClick`).

class TPedalzonF;
namespace ui {
class Control;
}

namespace mainform::startpage {

// The rider tiles, their check boxes and the greeting; `sender` is the check box just
// clicked (it keeps its state) or none.
void displayRiderHello(TPedalzonF& form, ui::Control* sender);
// A tile's Configure and New profile buttons and the create-rider image: the rider page
// for that slot.
void btWizardConfigureRiderClick(TPedalzonF& form, ui::Control* sender);
// A tile's check box or name: switches that rider's activation (taking a stored rider the
// tile offers into the slot first), as the rider page's check box does, and refreshes the
// tiles and the greeting. Other senders toggle nothing.
void btActivateRiderClick(TPedalzonF& form, ui::Control* sender);
// Binds the tiles' buttons to the clicks above.
void bindControls(TPedalzonF& form);

}  // namespace mainform::startpage
