// The entry of the web views' module: the program finds it by name once the module is loaded.

#include "ui/qt/WebViewsOnFirstUse.h"

extern "C" __attribute__((visibility("default"))) void pedalzonInstallWebViews(const ui::qt::WebViewsSetup& setup) {
    // No web engine object exists yet, so the scheme is still taken.
    ui::qt::registerMapScheme();
    ui::qt::installLeafletMaps(setup.map);
    ui::qt::installBrowserViews(setup.browser);
}
