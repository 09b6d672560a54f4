#pragma once
// The invitation form in the main window: made on first use and embedded in the window's
// layout (its panel becomes GroupRemote::pInvite and holds the form with its window side, so
// both go with the window). The session creation opens it with showInvitePanel and drives it
// through inviteForm(form): qCode and messageStr, processInvitationMails() once the session
// row exists, and displayGroupSessionError below when the creation failed.

#include <string>

class TFInvite;
class TPedalzonF;

namespace mainform::invite {

// The invitation form, made on first use: panel hidden, embedded, translated.
TFInvite& inviteForm(TPedalzonF& form);
// The form when it has been made, else nullptr.
TFInvite* existingInviteForm(const TPedalzonF& form);

// Prepares and shows the invitation for a free session code: prompt, video-chat box, start
// tomorrow 18:00, sender and receivers from the rider fields, the invitation text; then the
// panel over the workout list or the editor.
void showInvitePanel(TPedalzonF& form, const std::string& code);

// The session could not be created: the panel shows why (with messageStr) and is usable again;
// with displayProgress the downloads page's step bar shows it too.
void displayGroupSessionError(TPedalzonF& form, const std::string& message, bool displayProgress);

// Fills GroupRemote's hooks of the invitation form.
void bindInvite(TPedalzonF& form);

}  // namespace mainform::invite
