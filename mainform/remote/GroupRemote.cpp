/*
 * Binds the video chat room, the invitation, the race events and the second screen to the form,
 * and keeps the group-session flags in step with the form's session state.
 */
#include "mainform/remote/GroupRemote.h"

#include "mainform/remote/InvitePart.h"
#include "mainform/remote/RaceEvents.h"
#include "mainform/remote/SecondScreen.h"
#include "mainform/remote/VideoChatRoom.h"
#include "mainform/shell/PedalzonF.h"
#include "online/GroupSessionInfo.h"

GroupRemote::GroupRemote(TPedalzonF& owner) : FormPart(owner) {
    bindVideoChatRoom(owner);
    mainform::invite::bindInvite(owner);
    bindRaceEvents(owner);
    bindSecondScreen(owner);
}

void GroupRemote::setGroupSession(bool on, bool host) {
    isGroupSession = on;
    isGroupSessionHost = host;
    // Without gs, only this part's two flags change.
    if (form.gs) {
        form.gs->isGroupSession = on;
        form.gs->isGroupSessionHost = host;
    }
}
