#pragma once
// A headless browser engine for tests and benchmarks: records the requests and cookie calls
// of the browser views in order, keeps a cookie jar per view and raises the engine's events
// only when the test says so. install() makes it the backend and the handler of the browser
// views' requests; the destructor puts the previous ones back.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ui/App.h"
#include "ui/WebBrowserView.h"

namespace ui {

class FakeWebBrowser : public BrowserBackend {
public:
    static std::shared_ptr<FakeWebBrowser> install();
    ~FakeWebBrowser() override;

    // "<view name> <command>[ <argument>]" in order, for every view: "browser navigate
    // https://a.example/", "browser getCookies", "videoChat addCookie sid".
    std::vector<std::string> calls;
    // A cookie of this name is refused by addCookie (throws).
    std::string refuseName;

    void getCookies(WebBrowserView& view, const std::string& url) override;
    void addCookie(WebBrowserView& view, const BrowserCookie& cookie) override;
    void deleteAllCookies(WebBrowserView& view) override;

    // The cookies the view's engine holds, in the order added.
    std::vector<BrowserCookie> jar(const NativeView& view) const;
    // Cookies a page set (as a server's answer would).
    void setCookie(NativeView& view, const BrowserCookie& cookie);
    // The engine is ready: "initialized".
    void initialise(NativeView& view);
    // A page finished loading (also a failed one): the view's address, then "loadFinished".
    void finishLoad(NativeView& view, const std::string& address);
    // A page asks for a permission; what the view's handler answered (false without one).
    bool askPermission(NativeView& view, const std::string& origin, BrowserPermission feature);
    // Calls recorded that begin with the text.
    int count(const std::string& prefix) const;

private:
    FakeWebBrowser() = default;
    void record(const NativeView& view, const std::string& command, const std::string& argument = {});
    void request(NativeView& view, const std::string& command, const std::string& argument);

    std::map<const NativeView*, std::vector<BrowserCookie>> jars_;
    // Views not closed: the queued cookie answers go only to them.
    std::set<const NativeView*> open_;
    std::shared_ptr<BrowserBackend> previousBackend_;
    decltype(App::Hooks::viewRequest) previousRequest_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ui
