#include "mainform/remote/GroupRemote.h"

#include "mainform/remote/InvitePart.h"
#include "mainform/remote/VideoChatRoom.h"
#include "mainform/shell/PedalzonF.h"

GroupRemote::GroupRemote(TPedalzonF& owner) : FormPart(owner) {
    bindVideoChatRoom(owner);
    mainform::invite::bindInvite(owner);
}
