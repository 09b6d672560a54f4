#pragma once
// A Browser-kind native view with an engine of its own: its profile (off the record, or kept
// on disk), the engine's cookie records, and the permission questions of its pages.
// Navigation goes through NativeView::request ("navigate", "reload", "stop", "back",
// "forward", "close"); the engine reports through onViewEvent: "initialized" once it is
// ready, "loadFinished" with the address after every load, failed ones too.
// The cookie calls go to the browser backend set by the program (Qt WebEngine) or by tests
// (the recording FakeWebBrowser); without one they do nothing.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "ui/Control.h"

namespace ui {

enum class SameSite { None, Lax, Strict };

// One cookie as the engine holds it. A session cookie has Expires 0.
struct BrowserCookie {
    std::string path;
    std::string name;
    TDateTime expires = 0;
    std::string domain;
    bool secure = false;
    bool httpOnly = false;
    std::string value;
    bool session = false;
    SameSite sameSite = SameSite::None;
    bool operator==(const BrowserCookie&) const = default;
};

// Where the engine keeps cookies, cache and history.
enum class BrowserProfile {
    OffTheRecord,  // in memory, gone with the view
    Persistent,    // on disk in storageFolder
};

enum class BrowserPermission { Camera, Microphone, CameraAndMicrophone, Other };

class WebBrowserView : public NativeView {
public:
    explicit WebBrowserView(std::string name = {}, BrowserProfile profile = BrowserProfile::OffTheRecord,
                            std::string storageFolder = {})
        : NativeView(std::move(name), ViewKind::Browser), profile(profile), storageFolder(std::move(storageFolder)) {}

    // Set before the engine view is made; later changes have no effect on it.
    const BrowserProfile profile;
    const std::string storageFolder;

    // Asks for the cookies the engine holds (an empty address: of all sites); the answer
    // comes later, on the UI thread, through onCookies.
    void getCookies(const std::string& url = {});
    // Throws std::runtime_error when the engine refuses the cookie.
    void addCookie(const BrowserCookie& cookie);
    void deleteAllCookies();

    std::function<void(WebBrowserView* sender, const std::vector<BrowserCookie>& cookies)> onCookies;
    // A page asks for camera or microphone: true grants. Unset: refused.
    std::function<bool(WebBrowserView* sender, const std::string& origin, BrowserPermission feature)> onPermission;
};

// What a browser engine does with the cookie calls of its views.
class BrowserBackend {
public:
    virtual ~BrowserBackend() = default;
    virtual void getCookies(WebBrowserView& view, const std::string& url) = 0;
    virtual void addCookie(WebBrowserView& view, const BrowserCookie& cookie) = 0;
    virtual void deleteAllCookies(WebBrowserView& view) = 0;
};

// The backend of all browser views; null takes it away.
void setBrowserBackend(std::shared_ptr<BrowserBackend> backend);
std::shared_ptr<BrowserBackend> browserBackend();

}  // namespace ui
