#pragma once
// The video chat's browser on its page (pVideoChat): a group session's conference room.
// The room's address comes from another user, so only an address on one of the conference
// origins ("VideoChatOrigin", "VideoChatStagingOrigin": settings, else our defaults) opens,
// and only those origins get camera and microphone.

#include <string>

class TPedalzonF;

namespace mainform::browser {

void bindVideoChat(TPedalzonF& form);

// The scheme, host (any letter case) and port of the address are those of a conference origin.
bool isVideoChatAddress(const TPedalzonF& form, const std::string& address);

// Creates the video-chat browser of the configured family, or opens the address in it.
void createVideoChatBrowser(TPedalzonF& form, const std::string& url);
void videoChatInitialized(TPedalzonF& form);
// The first finished load of a room schedules one reload 10 s later (the ride display tick).
void videoChatDidFinishLoad(TPedalzonF& form);
// Opens the session's room again, else reloads the page shown.
void bVideoChatReloadClick(TPedalzonF& form);

}  // namespace mainform::browser
