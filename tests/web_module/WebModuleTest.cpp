// The course map from the web views' module as the program gets it: nothing of the web engine in
// memory until the first map is made, then the module's map page served from its own scheme,
// registered that late, on tiles from a loopback server.

#include <gtest/gtest.h>

#include <QWidget>
#include <fstream>
#include <memory>
#include <string>

#include "../ui_qt_map/MapTestSupport.h"
#include "BuildPaths.h"
#include "ui/Control.h"
#include "ui/MapView.h"
#include "ui/WebBrowserView.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtWidgetsInternal.h"
#include "ui/qt/WebViewsOnFirstUse.h"

namespace {

using maptest::waitFor;

bool webEngineMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libQt6WebEngineCore") != std::string::npos) return true;
    return false;
}

ui::qt::WebViewsSetup setup() {
    ui::qt::WebViewsSetup s;
    s.map.pageDir = PEDALZON_RESOURCES "/map";
    s.map.iconDir = PEDALZON_RESOURCES "/images/map";
    s.map.cacheDir = PEDALZON_BINARY_DIR "/test-web-module-cache";
    s.map.userAgent = "Pedalzon/0.1.0";
    s.browser.userAgent = s.map.userAgent;
    return s;
}

TEST(WebModule, NoModuleFileMeansNoWebViews) {
    EXPECT_FALSE(ui::qt::installWebViewsOnFirstUse(PEDALZON_BINARY_DIR "/no-such-module.so", setup()));
    EXPECT_FALSE(ui::hasMapViewFactory());
}

TEST(WebModule, TheFirstMapLoadsTheEngineAndItsPageRuns) {
    ASSERT_FALSE(webEngineMapped()) << "the test program itself holds the web engine";
    // The module installs its browser engine through the UI layer's slot, which the program uses
    // itself: no engine before the module is loaded.
    EXPECT_EQ(ui::browserBackend(), nullptr);
    ASSERT_TRUE(ui::qt::installWebViewsOnFirstUse(PEDALZON_WEB_MODULE, setup()));
    EXPECT_FALSE(webEngineMapped()) << "loaded before any view was made";
    ASSERT_TRUE(ui::hasMapViewFactory());

    maptest::TileServer server(0xFF28A0DC);
    ui::NativeView view{"mapY", ui::NativeView::ViewKind::Map};
    ui::MapOptions options;
    options.kind = ui::MapKind::Open;
    options.tileUrl = "http://127.0.0.1:" + std::to_string(server.port()) + "/{z}/{x}/{y}.png";
    std::unique_ptr<ui::MapView> map = ui::createMapView(view, options);
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(webEngineMapped());
    EXPECT_EQ(map->kind(), ui::MapKind::Open);
    EXPECT_EQ(map->failure(), "");
    bool initialised = false;
    map->onMapInitialized = [&](ui::MapView*) { initialised = true; };
    map->setDefaultPosition(47.0, 11.0);

    // The widget the window puts over the view comes through the module's factory.
    QWidget window;
    window.resize(640, 480);
    QWidget* web = ui::qt::createNativeView(view, &window);
    ASSERT_NE(web, nullptr);
    EXPECT_TRUE(web->inherits("QWebEngineView")) << web->metaObject()->className();
    web->resize(640, 480);
    window.show();
    // The page and Leaflet come from the scheme; the page reports back once its map stands.
    ASSERT_TRUE(waitFor([&] { return initialised; }, 45000)) << map->failure();
    EXPECT_TRUE(waitFor([&] { return !map->isLoading(); }));
    EXPECT_TRUE(waitFor([&] { return !server.requests().empty(); })) << "no tile asked for";
    EXPECT_EQ(map->failure(), "");
    map.reset();
}

}  // namespace

// The web engine's own code frees some objects through a base without a virtual destructor;
// that mismatch is inside the system library and not ours to mend.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tests only: the engine's sandbox does not run as root here, and there is no GPU.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    // As the program starts: the application object first, no scheme registered yet.
    ui::qt::initBackend(argc, argv);
    return RUN_ALL_TESTS();
}
