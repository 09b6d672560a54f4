/*
 * Hosts the video-chat web view of the group session and keeps it on the two configured conference
 * origins. createVideoChatBrowser makes the view once and reuses it after that. A classic view
 * navigates at once; the other kind stores the checked room in the ride display, and
 * videoChatInitialized or a timed fallback opens it. Addresses, camera and microphone requests,
 * and reloads all pass isVideoChatAddress first. The ride display's timing fields are set here and
 * read by its tick.
 */
#include "mainform/settings/VideoChat.h"

#include "core/MyLog.h"
#include "mainform/settings/Browser.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Urls.h"
#include "online/GroupSessionInfo.h"
#include "online/Http.h"
#include "ui/App.h"

namespace mainform::browser {

namespace {

// The configured origin when set, else the built-in default URL for the same key.
std::string origin(const TPedalzonF& form, const std::string& key) {
    return form.configList.getStringValue(key, mainform::defaultUrl(key));
}

// Opens the address in the video chat when it is a room of a conference origin (an empty
// address too: it shows nothing); false, logged, for any other.
bool openRoom(TPedalzonF& form, ui::NativeView& chat, const std::string& address) {
    // An empty address skips the check and is navigated as is.
    if (!address.empty() && !isVideoChatAddress(form, address)) {
        const auto parts = online::parseUrl(address);
        mlog::info("Refuse video-chat address " + (parts ? parts->host : std::string("?")));
        return false;
    }
    chat.request("navigate", address);
    return true;
}

bool conferenceOrigin(const TPedalzonF& form, const std::string& pageOrigin) {
    return isVideoChatAddress(form, pageOrigin);
}

}  // namespace

bool isVideoChatAddress(const TPedalzonF& form, const std::string& address) {
    const auto parts = online::parseUrl(address);
    if (!parts) return false;
    // Scheme, host and port must all equal one origin's. A subdomain, or http against https, is
    // refused.
    for (const char* key : {"VideoChatOrigin", "VideoChatStagingOrigin"}) {
        const auto allowed = online::parseUrl(origin(form, key));
        if (allowed && allowed->scheme == parts->scheme && allowed->host == parts->host && allowed->port == parts->port)
            return true;
    }
    return false;
}

void createVideoChatBrowser(TPedalzonF& form, const std::string& url) {
    // With a view already present, only the room changes and no second view is made.
    if (ui::NativeView* chat = form.groupRemote.videoChat) {
        openRoom(form, *chat, url);
        return;
    }
    ui::Control* page = form.findChild("pVideoChat");
    if (!page) return;
    const bool classic = classicFamily(form);
    mlog::info(classic ? "Create Classic-Web-Browser for Video-Chat" : "Create FNC-Browser for Video-Chat");
    auto* view = classic ? new ui::WebBrowserView("videoChat", ui::BrowserProfile::Persistent, classicProfileFolder())
                         : new ui::WebBrowserView("videoChat");
    view->visible = false;
    view->setParent(page);
    const ui::Control* grid = form.findChild("sgGroupSession");
    // The view sits right of the session grid and takes the rest of the page; with no grid it
    // fills the page.
    const float left = grid ? grid->width : 0;
    view->setBounds(left, 0, page->width - left, page->height);
    form.groupRemote.videoChat = view;
    view->onViewEvent = [&form](ui::NativeView* sender, const std::string& event, const std::string&) {
        // Events from a view that is no longer the current one are ignored.
        if (sender != form.groupRemote.videoChat) return;
        if (event == "loadFinished")
            videoChatDidFinishLoad(form);
        else if (event == "initialized")
            videoChatInitialized(form);
    };
    // Camera and microphone for the conference's own pages only.
    view->onPermission = [&form](ui::WebBrowserView*, const std::string& pageOrigin, ui::BrowserPermission feature) {
        // Requests of kind Other are always denied, even from a conference origin.
        const bool granted = feature != ui::BrowserPermission::Other && conferenceOrigin(form, pageOrigin);
        if (!granted) mlog::info("Refuse video-chat permission for " + pageOrigin);
        return granted;
    };
    // The classic view navigates at once. The other view waits for its "initialized" event or the
    // tick.
    if (classic) {
        if (!url.empty()) openRoom(form, *view, url);
        mlog::info("Inited Classic-Web-Browser for VideoChat");
        return;
    }
    RideDisplay& rd = form.rideDisplay;
    // The tick's fallback opens what is stored here: a checked room or nothing.
    std::string room = url;
    // The same check as openRoom, done here so that an address refused now is never stored for
    // later.
    if (!room.empty() && !isVideoChatAddress(form, room)) {
        const auto parts = online::parseUrl(room);
        mlog::info("Refuse video-chat address " + (parts ? parts->host : std::string("?")));
        room.clear();
    }
    rd.setRequestText(&RideDisplay::doNavigateToVideoChatUrl, room);
    // now() counts in days, so 3000 / 86,400,000 of a day puts the fallback three seconds ahead.
    rd.doNavigateToVideoChatUrlTime = ui::App::now() + 3000.0 / 86400000.0;
    rd.checkNavigateToVideoChatUrlTime = true;
    mlog::info("Inited FNC-Browser for VideoChat");
}

void videoChatInitialized(TPedalzonF& form) {
    ui::NativeView* chat = form.groupRemote.videoChat;
    RideDisplay& rd = form.rideDisplay;
    const std::string address = rd.requestText(&RideDisplay::doNavigateToVideoChatUrl);
    // Clearing the check flag and the stored text keeps the tick's fallback from navigating a
    // second time.
    if (chat && keepsCookies(form, chat) && !address.empty()) {
        rd.checkNavigateToVideoChatUrlTime = false;
        mlog::info("Video-Chat-Initialized and navigate to " + address);
        openRoom(form, *chat, address);
        rd.setRequestText(&RideDisplay::doNavigateToVideoChatUrl, "");
    } else {
        mlog::info("Video-Chat-Initialized");
    }
}

void videoChatDidFinishLoad(TPedalzonF& form) {
    // Acts only while a load is awaited, so the reload is scheduled once for each wait.
    if (!form.groupRemote.videoChat || !form.groupRemote.waitForVideoChat) return;
    mlog::info("Finish Load for VideoChat");
    form.groupRemote.waitForVideoChat = false;
    // Ten seconds ahead, measured in days like now().
    form.rideDisplay.reloadVideoChatTime = ui::App::now() + 10000.0 / 86400000.0;
    form.rideDisplay.reloadVideoChat = true;
}

void bVideoChatReloadClick(TPedalzonF& form) {
    ui::NativeView* chat = form.groupRemote.videoChat;
    if (!chat) return;
    mlog::info("Reload VideoChat");
    // A session room goes back through openRoom's origin check; without one the current page is
    // reloaded.
    if (form.gs && !form.gs->videoChatUrl.empty())
        openRoom(form, *chat, form.gs->videoChatUrl);
    else
        chat->request("reload");
}

void bindVideoChat(TPedalzonF& form) {
    if (ui::Control* reload = form.findChild("bVideoChatReload"))
        reload->onClick = [&form](ui::Control*) { bVideoChatReloadClick(form); };
}

}  // namespace mainform::browser
