#include "ui/qt/WebViewsOnFirstUse.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>

#include "core/MyLog.h"
#include "ui/App.h"
#include "ui/MapView.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtWidgetsInternal.h"

namespace ui::qt {

namespace {

// Touched on the UI thread only, as the factories are.
struct Module {
    std::string path;
    WebViewsSetup setup;
    // tried makes load open the library at most once; loaded keeps that result for every later
    // call, so a failed load is not retried.
    bool tried = false;
    bool loaded = false;
    // A stand-in that the module did not replace must not call itself again.
    int depth = 0;
};

Module& module() {
    static Module m;
    return m;
}

bool load() {
    Module& m = module();
    if (m.tried) return m.loaded;
    m.tried = true;
    // RTLD_NOW resolves all of the module's symbols here, so a missing dependency fails this call
    // rather than a later one.
    void* handle = dlopen(m.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        mlog::error("Web views not loaded: " + std::string(why ? why : m.path));
        return false;
    }
    auto install = reinterpret_cast<InstallWebViews>(dlsym(handle, kInstallWebViews));
    if (!install) {
        mlog::error("Web views not loaded: no entry in " + m.path);
        return false;
    }
    install(m.setup);
    m.loaded = true;
    mlog::info("Web views loaded");
    return true;
}

// Runs fn once the module is in, unless a stand-in is running already further up.
template <class Fn>
auto withModule(Fn fn) -> decltype(fn(true)) {
    Module& m = module();
    if (m.depth > 0) return fn(false);
    ++m.depth;
    // Lowers depth on every exit, including when fn throws, as the map factory does when the
    // module is missing.
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{m.depth};
    return fn(load());
}

QWidget* standInView(NativeView& view, QWidget* parent) {
    // The module's factory replaced this one; the placeholder when it could not.
    return withModule([&](bool ready) -> QWidget* { return ready ? createNativeView(view, parent) : nullptr; });
}

}  // namespace

bool installWebViewsOnFirstUse(const std::string& modulePath, const WebViewsSetup& setup) {
    std::error_code ec;
    // The error_code overload does not throw; a path that cannot be checked counts as missing.
    if (!std::filesystem::is_regular_file(modulePath, ec)) {
        mlog::info("No web views: " + modulePath + " is missing");
        return false;
    }
    Module& m = module();
    m.path = modulePath;
    m.setup = setup;
    setMapViewFactory([](NativeView& view, const MapOptions& options) -> std::unique_ptr<MapView> {
        return withModule([&](bool ready) -> std::unique_ptr<MapView> {
            if (!ready) throw std::runtime_error("the course map's module could not be loaded");
            return createMapView(view, options);
        });
    });
    setNativeViewFactory(NativeView::ViewKind::Map, standInView);
    setNativeViewFactory(NativeView::ViewKind::Browser, standInView);
    setNativeViewRequestHandler(NativeView::ViewKind::Browser,
                                [](NativeView& view, const std::string& command, const std::string& argument) {
                                    // Until the module is in, only "navigate" has an effect, by
                                    // storing its argument in view.url; other commands are
                                    // dropped.
                                    withModule([&](bool ready) {
                                        if (ready) {
                                            if (auto& hook = App::instance().hooks.viewRequest)
                                                hook(view, command, argument);
                                        } else if (command == "navigate") {
                                            view.url = argument;
                                        }
                                    });
                                });
    return true;
}

bool loadWebViewsNow() { return load(); }

}  // namespace ui::qt
