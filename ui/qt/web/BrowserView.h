#pragma once
// The in-window browser: Browser-kind native views shown as Qt WebEngine pages, each in an
// off-the-record profile of its own (nothing is kept on disk), or, for a WebBrowserView that
// asks for it, in the one profile kept in its storage folder. The engine reports "initialized"
// once a view is ready and then opens the address the view was given; its cookie store answers
// the views' cookie calls. Navigations (server redirects
// too) and requests to the view's blocked addresses are stopped before they leave, so an
// authorisation code on a redirect site never reaches a server; the view reports every finished load with its address ("loadFinished"),
// which is the blocked address when the page stopped there.
// Qt-free header: the program and its tests reach it without Qt includes.

#include <string>
#include <vector>

class QWidget;

namespace ui {
class NativeView;
}

namespace ui::qt {

struct BrowserSetup {
    std::string userAgent;  // empty: the engine's own
};

// The native view factory and request handler of Browser-kind views. As root the engine's
// sandbox needs QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox (tests only); without it no view is
// made (logged) and the window shows a placeholder.
void installBrowserViews(const BrowserSetup& setup = {});

// The web view shown for a browser view; none when it has none (yet).
QWidget* browserWidget(const NativeView& view);
// Addresses the browser views' filters stopped, in order (tests).
std::vector<std::string> blockedBrowserUrls();
void clearBlockedBrowserUrls();

}  // namespace ui::qt
