#pragma once
// The course map and the in-window browser run in Qt WebEngine, which is large: the program
// keeps them in a module of their own, loaded when the first map or browser view is made.
// Until then stand-ins hold the map view factory and the native view factories of maps and
// browsers. Qt-free header.

#include <string>

#include "ui/qt/map/LeafletMapView.h"
#include "ui/qt/web/BrowserView.h"

namespace ui::qt {

struct WebViewsSetup {
    LeafletSetup map;
    BrowserSetup browser;
};

// The module's entry, "pedalzonInstallWebViews": registers the map scheme and installs the
// map and browser views (registerMapScheme, installLeafletMaps, installBrowserViews).
using InstallWebViews = void (*)(const WebViewsSetup& setup);
inline constexpr const char* kInstallWebViews = "pedalzonInstallWebViews";

// Installs the stand-ins for the module at `modulePath`; false (logged) when there is no such
// file, and the program then has no web views.
bool installWebViewsOnFirstUse(const std::string& modulePath, const WebViewsSetup& setup);
// Loads the module now (a check of the installation); whether it is in.
bool loadWebViewsNow();

}  // namespace ui::qt
