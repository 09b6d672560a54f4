/*
 * Installs a fake browser engine by wrapping the app's viewRequest hook and taking the browser
 * backend slot. It then records every browser-view request and cookie call and keeps one cookie
 * jar per view, keyed by the view's address. Any request other than "close" marks a view open;
 * "close" drops both the view and its jar. Cookie answers are queued to the UI thread and
 * delivered only if the fake still lives and the view is still open, checked through a shared
 * alive flag that the destructor clears.
 */
#include "ui/FakeWebBrowser.h"

#include <algorithm>
#include <stdexcept>

namespace ui {

// The constructor is private, so this is the only way to make the fake, and it always comes back
// installed.
std::shared_ptr<FakeWebBrowser> FakeWebBrowser::install() {
    std::shared_ptr<FakeWebBrowser> fake(new FakeWebBrowser());
    fake->previousBackend_ = browserBackend();
    App::Hooks& hooks = App::instance().hooks;
    fake->previousRequest_ = hooks.viewRequest;
    FakeWebBrowser* raw = fake.get();
    // The earlier hook is captured by value, so views that are not browsers still reach it. The
    // lambda holds a raw pointer; the destructor replaces the hook before the fake goes away.
    auto previous = hooks.viewRequest;
    hooks.viewRequest = [raw, previous](NativeView& view, const std::string& command, const std::string& argument) {
        if (view.viewKind == NativeView::ViewKind::Browser)
            raw->request(view, command, argument);
        else if (previous)
            previous(view, command, argument);
    };
    // The slot does not own the fake: the test does, and its end puts the previous one back.
    setBrowserBackend(std::shared_ptr<BrowserBackend>(std::shared_ptr<BrowserBackend>(), raw));
    return fake;
}

// The alive flag is cleared first. Queued cookie answers keep their own share of it, so any that
// run after the fake is gone return at once. Then the hook and backend in place before install()
// are restored.
FakeWebBrowser::~FakeWebBrowser() {
    *alive_ = false;
    App::instance().hooks.viewRequest = previousRequest_;
    setBrowserBackend(previousBackend_);
}

void FakeWebBrowser::record(const NativeView& view, const std::string& command, const std::string& argument) {
    // An empty argument adds no trailing space: view "browser", command "getCookies" gives
    // "browser getCookies".
    calls.push_back(view.name + " " + command + (argument.empty() ? "" : " " + argument));
}

void FakeWebBrowser::request(NativeView& view, const std::string& command, const std::string& argument) {
    record(view, command, argument);
    // Closing also forgets the jar, so a later getCookies on that view starts out empty.
    if (command == "close") {
        open_.erase(&view);
        jars_.erase(&view);
    } else {
        open_.insert(&view);
    }
}

void FakeWebBrowser::getCookies(WebBrowserView& view, const std::string& url) {
    record(view, "getCookies", url);
    open_.insert(&view);
    // The answer is a copy taken now; cookies set before it is delivered are not in it.
    std::vector<BrowserCookie> answer = jar(view);
    if (!url.empty()) {
        std::erase_if(answer, [&](const BrowserCookie& c) { return url.find(c.domain) == std::string::npos; });
    }
    // The engine answers later, on the UI thread.
    App::instance().queue([this, alive = alive_, target = &view, answer = std::move(answer)] {
        // A view closed between the call and the queued run gets nothing.
        if (!*alive || !open_.count(target)) return;
        if (target->onCookies) target->onCookies(target, answer);
    });
}

void FakeWebBrowser::addCookie(WebBrowserView& view, const BrowserCookie& cookie) {
    record(view, "addCookie", cookie.name);
    open_.insert(&view);
    // A refused cookie is still logged and its view still marked open, but it is not stored.
    if (!refuseName.empty() && cookie.name == refuseName) throw std::runtime_error("cookie refused: " + cookie.name);
    setCookie(view, cookie);
}

void FakeWebBrowser::deleteAllCookies(WebBrowserView& view) {
    record(view, "deleteAllCookies");
    // Unlike the other cookie calls, this one does not mark the view open.
    jars_.erase(&view);
}

std::vector<BrowserCookie> FakeWebBrowser::jar(const NativeView& view) const {
    const auto it = jars_.find(&view);
    return it == jars_.end() ? std::vector<BrowserCookie>{} : it->second;
}

void FakeWebBrowser::setCookie(NativeView& view, const BrowserCookie& cookie) {
    // operator[] creates an empty jar for a view not seen before.
    auto& list = jars_[&view];
    // One cookie per domain, path and name, as an engine keeps them.
    std::erase_if(list, [&](const BrowserCookie& c) {
        return c.domain == cookie.domain && c.path == cookie.path && c.name == cookie.name;
    });
    // A replaced cookie moves to the end, so the jar is in order of last setting.
    list.push_back(cookie);
}

void FakeWebBrowser::initialise(NativeView& view) {
    open_.insert(&view);
    if (view.onViewEvent) view.onViewEvent(&view, "initialized", "");
}

void FakeWebBrowser::finishLoad(NativeView& view, const std::string& address) {
    // The address is set before the event, so handlers already see the new url. open_ is left as
    // it was.
    view.url = address;
    if (view.onViewEvent) view.onViewEvent(&view, "loadFinished", address);
}

bool FakeWebBrowser::askPermission(NativeView& view, const std::string& origin, BrowserPermission feature) {
    auto* web = dynamic_cast<WebBrowserView*>(&view);
    // False when the view is not a WebBrowserView or has no permission handler.
    return web && web->onPermission && web->onPermission(web, origin, feature);
}

int FakeWebBrowser::count(const std::string& prefix) const {
    // rfind(prefix, 0) == 0 tests whether a call starts with the prefix; an empty prefix counts
    // every call.
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

}  // namespace ui
