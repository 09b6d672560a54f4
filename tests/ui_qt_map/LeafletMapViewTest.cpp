// The web map against a tile server on 127.0.0.1: page, bridge, scheme, filter, screenshot.

#include <gtest/gtest.h>
#include <httplib.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "MapTestSupport.h"
#include "ui/Control.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/map/LeafletMapView.h"
#include "ui/qt/web/BrowserView.h"
#include "BuildPaths.h"

namespace {

using maptest::waitFor;

// The tile server fills every tile with this colour; the screenshot check compares a corner pixel
// against it.
constexpr ui::Color kTileColor = 0xFF28A0DC;

// Runs the script in the page and pumps the event loop for up to 5 s until the callback fires; if
// no result arrives in time, the empty string is returned.
std::string evaluate(ui::qt::LeafletMapView& map, const std::string& script) {
    std::string result;
    bool got = false;
    map.evaluate(script, [&](const std::string& r) {
        result = r;
        got = true;
    });
    waitFor([&] { return got; }, 5000);
    return result;
}

// Tile numbers of a point at a zoom level (web Mercator).
std::pair<int, int> tileOf(double lat, double lon, int z) {
    const double n = std::pow(2.0, z);
    const int x = static_cast<int>((lon + 180.0) / 360.0 * n);
    const double r = lat * M_PI / 180.0;
    const int y = static_cast<int>((1.0 - std::log(std::tan(r) + 1.0 / std::cos(r)) / M_PI) / 2.0 * n);
    return {x, y};
}

class LeafletMapViewTest : public ::testing::Test {
protected:
    // Resets the view's class-wide logs, read later through servedPaths and blockedUrls, before
    // each test.
    void SetUp() override { ui::qt::LeafletMapView::clearLogs(); }
    ui::MapOptions options(ui::MapKind kind, const std::string& path) {
        ui::MapOptions o;
        o.kind = kind;
        // Tiles come from the loopback server's port with the given path template; only the keyed
        // kind asks for the street view control.
        o.tileUrl = "http://127.0.0.1:" + std::to_string(server.port()) + path;
        o.showStreetViewControl = kind == ui::MapKind::Keyed;
        return o;
    }
    void show(ui::qt::LeafletMapView& map) {
        ASSERT_NE(map.widget(), nullptr);
        map.widget()->resize(640, 480);
        map.widget()->show();
    }
    maptest::TileServer server{kTileColor};
    // One native view shared by the map created in each test.
    ui::NativeView view{"mapY", ui::NativeView::ViewKind::Map};
};

TEST_F(LeafletMapViewTest, CourseOnLoopbackTiles) {
    ui::qt::LeafletMapView map(view, options(ui::MapKind::Open, "/{z}/{x}/{y}.png"));
    std::vector<std::string> events;
    double zoom = -1;
    map.onMapInitialized = [&](ui::MapView*) { events.push_back("initialised"); };
    // Only the first zoom report is kept and answered with a bounds request, so the expected event
    // order is initialised, zoom, bounds.
    map.onZoomLevel = [&](ui::MapView* m, double level) {
        events.push_back("zoom");
        if (zoom < 0) {
            zoom = level;
            m->requestBounds();
        }
    };
    ui::MapPoint ne, sw;
    map.onBounds = [&](ui::MapView*, const ui::MapPoint& n, const ui::MapPoint& s) {
        events.push_back("bounds");
        ne = n;
        sw = s;
    };
    map.setDefaultPosition(47.0, 11.0);
    show(map);
    ASSERT_TRUE(waitFor([&] { return !events.empty(); })) << "page did not initialise";

    // The title carries markup, an ampersand and quotes, to show that the marker title is put in
    // as text and not parsed.
    const std::string hostile = "<img src=x onerror=\"bridge.pwn()\">Alp & \"Hütte\"";
    // The markers, the line and the view changes are sent between beginUpdate and endUpdate.
    map.beginUpdate();
    map.addMarker(47.01, 11.01, "1", "pdzmap://app/downloads/km_marker_1.png");
    map.addMarker(47.02, 11.02, hostile, "pdzmap://app/downloads/point.png");
    map.addMarker(47.03, 11.03, "", "pdzmap://app/downloads/end.png");
    std::vector<ui::MapPoint> line;
    for (int i = 0; i <= 30; ++i) line.push_back({47.0 + i * 0.001, 11.0 + i * 0.001});
    map.addPolyline(line, 0xFFFF00FF, 6, 255);
    // zoomToBounds takes the north-east corner first, then the south-west.
    map.zoomToBounds({47.03, 11.03}, {47.0, 11.0});
    map.setCenter(47.015, 11.015);
    map.requestZoomLevel();
    map.endUpdate();
    ASSERT_TRUE(waitFor([&] { return !events.empty() && events.back() == "bounds"; }));
    EXPECT_EQ(events, (std::vector<std::string>{"initialised", "zoom", "bounds"}));
    // The reported bounds must enclose the whole course from 47.0/11.0 to 47.03/11.03.
    EXPECT_GE(ne.latitude, 47.03);
    EXPECT_LE(sw.longitude, 11.0);

    // Tiles at the reported zoom cover the course, asked with our User-Agent.
    const int z = static_cast<int>(zoom);
    const auto [cx, cy] = tileOf(47.015, 11.015, z);
    const std::string wanted = "/" + std::to_string(z) + "/" + std::to_string(cx) + "/" + std::to_string(cy) + ".png";
    ASSERT_TRUE(waitFor([&] {
        for (const auto& r : server.requests())
            if (r.path == wanted) return true;
        return false;
    })) << wanted;
    // Every tile request must carry the User-Agent set up in main, which starts with "Pedalzon/".
    for (const auto& r : server.requests()) EXPECT_EQ(r.userAgent.rfind("Pedalzon/", 0), 0u) << r.userAgent;

    // Marker images came through the scheme handler.
    ASSERT_TRUE(waitFor([&] {
        int icons = 0;
        // Counts pdzmap paths under /downloads/; the three markers each need one icon.
        for (const auto& p : ui::qt::LeafletMapView::servedPaths()) icons += p.rfind("/downloads/", 0) == 0;
        return icons >= 3;
    }));
    // The title is shown as text; nothing of it ran.
    const std::string titles = evaluate(map,
        "Array.from(document.querySelectorAll('.leaflet-marker-icon')).map(e => e.title).join('|')");
    EXPECT_NE(titles.find(hostile), std::string::npos) << titles;
    // No element with src "x" may exist, so the title's img tag was never built.
    EXPECT_EQ(evaluate(map, "String(document.querySelectorAll('img[src=\"x\"]').length)"), "0");
    EXPECT_TRUE(ui::qt::LeafletMapView::blockedUrls().empty());

    // The screenshot: tile colour in a corner, the magenta course at the centre.
    ui::Bitmap shot;
    map.onScreenshot = [&](ui::MapView*, const ui::Bitmap& b) { shot = b; };
    // Sleeps and then pumps the loop so that the tiles and the line are painted before the grab.
    QThread::msleep(300);
    waitFor([] { return false; }, 500);
    map.requestScreenshot();
    ASSERT_TRUE(waitFor([&] { return !shot.isEmpty(); }));
    // ORing in full alpha makes the comparison ignore the alpha channel; the corner near the top
    // right lies away from the course at the centre.
    EXPECT_EQ(shot.pixel(shot.width() - 3, 3) | 0xFF000000u, kTileColor);
    bool magenta = false;
    // Searches a 13x13 pixel square around the centre, since the line may pass a few pixels off
    // it.
    for (int dy = -6; dy <= 6 && !magenta; ++dy)
        for (int dx = -6; dx <= 6 && !magenta; ++dx) {
            const ui::Color c = shot.pixel(shot.width() / 2 + dx, shot.height() / 2 + dy);
            magenta = ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) < 90 && (c & 0xFF) > 200;
        }
    EXPECT_TRUE(magenta);

    // Any other host is refused.
    evaluate(map, "var probe = new Image(); probe.src = 'http://192.0.2.7/x.png'; 'ok'");
    // The probe image's host is neither the tile server nor the app scheme, so its load must show
    // up in the blocked list.
    ASSERT_TRUE(waitFor([] { return !ui::qt::LeafletMapView::blockedUrls().empty(); }, 5000));
    EXPECT_NE(ui::qt::LeafletMapView::blockedUrls()[0].find("192.0.2.7"), std::string::npos);
}

TEST_F(LeafletMapViewTest, KeyedKindSendsTheKeyAndReportsStreetView) {
    ui::qt::LeafletMapView map(view, options(ui::MapKind::Keyed, "/k/{z}/{x}/{y}.png?key={key}"));
    // The key holds a space, slash, plus, ampersand and equals sign, which must survive URL
    // encoding; the server reports the decoded key parameter.
    const std::string key = "Ab1 /+&=secret";
    map.setApiKey(key);
    bool initialised = false;
    std::vector<bool> street;
    map.onMapInitialized = [&](ui::MapView*) { initialised = true; };
    map.onStreetViewEnabledChange = [&](ui::MapView*, bool on) { street.push_back(on); };
    map.setDefaultPosition(47.0, 11.0);
    show(map);
    ASSERT_TRUE(waitFor([&] { return initialised; }));
    ASSERT_TRUE(waitFor([&] { return !server.requests().empty(); }));
    for (const auto& r : server.requests()) EXPECT_EQ(r.key, key) << r.path;
    // Clicking the street view control must reach onStreetViewEnabledChange with true.
    evaluate(map, "document.querySelector('.pdz-street').click(); 'ok'");
    ASSERT_TRUE(waitFor([&] { return !street.empty(); }, 5000));
    EXPECT_TRUE(street[0]);
}

// Mercator y of a latitude: ln(tan(pi/4 + lat/2)), with lat*pi/360 being half the latitude in
// radians; latitude 0 gives ln(tan(pi/4)) = ln 1 = 0.
double mercatorY(double lat) { return std::log(std::tan(M_PI / 4 + lat * M_PI / 360)); }

// Red above 200, green below 90, blue above 200, alpha ignored; the course colour 0xFFFF00FF
// passes with 255, 0, 255.
bool isMagenta(ui::Color c) { return ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) < 90 && (c & 0xFF) > 200; }

// Looks through the (2r+1)x(2r+1) square around (x,y), skipping pixels outside the bitmap.
bool magentaNear(const ui::Bitmap& shot, int x, int y, int r) {
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px >= 0 && py >= 0 && px < shot.width() && py < shot.height() && isMagenta(shot.pixel(px, py)))
                return true;
        }
    return false;
}

// Course lines and markers land where the map puts their points: lines reaching far beyond
// the view, many points on one pixel, a line of one point or none; a marker's tip on its point.
TEST_F(LeafletMapViewTest, LinesAndMarkersWhereTheMapProjectsTheirPoints) {
    ui::qt::LeafletMapView map(view, options(ui::MapKind::Open, "/{z}/{x}/{y}.png"));
    bool initialised = false;
    ui::MapPoint ne, sw;
    bool bounds = false;
    map.onMapInitialized = [&](ui::MapView*) { initialised = true; };
    map.onBounds = [&](ui::MapView*, const ui::MapPoint& n, const ui::MapPoint& s) {
        ne = n;
        sw = s;
        bounds = true;
    };
    map.setDefaultPosition(47.0, 11.0);
    show(map);
    ASSERT_TRUE(waitFor([&] { return initialised; })) << "page did not initialise";
    // Read after show, so 640x480 from the fixture's resize.
    const int w = map.widget()->width(), h = map.widget()->height();
    // Places a point as the page should: linear in longitude and Mercator in latitude between the
    // reported corners, scaled to the widget, with y = 0 at the north edge. The south-west corner
    // maps to (0,h).
    auto project = [&](const ui::MapPoint& p) {
        const double fx = (p.longitude - sw.longitude) / (ne.longitude - sw.longitude);
        const double fy = (mercatorY(ne.latitude) - mercatorY(p.latitude)) /
                          (mercatorY(ne.latitude) - mercatorY(sw.latitude));
        return std::pair<int, int>{static_cast<int>(std::lround(fx * w)), static_cast<int>(std::lround(fy * h))};
    };

    std::vector<ui::MapPoint> dense;
    // 5000 points 2e-8 degrees apart span only about 1e-4 degrees of latitude, well under a pixel
    // at this zoom; one final point then leads the line east to 11.004.
    for (int i = 0; i < 5000; ++i) dense.push_back({47.0 + i * 2e-8, 11.0});
    dense.push_back({47.0001, 11.004});
    struct Case {
        const char* what;
        std::vector<ui::MapPoint> line;
        std::vector<ui::MapPoint> on, off;
    };
    // "on" points must have magenta within 3 px and "off" points none within 2 px. The point
    // without a place must be dropped and its neighbours joined, and lines of one point or none
    // must draw nothing.
    const std::vector<Case> cases = {
        {"reaching far beyond the view", {{46.0, 11.0}, {47.0, 11.0}, {48.0, 11.0}},
         {{47.0, 11.0}, {47.003, 11.0}, {46.997, 11.0}}, {{47.0, 11.003}, {47.0, 10.997}}},
        {"in and out through the corners", {{46.99, 10.99}, {47.01, 11.01}, {46.99, 11.03}},
         {{47.002, 11.002}, {46.998, 10.998}}, {{47.002, 10.998}}},
        {"many points on one pixel, then on", dense, {{47.0001, 11.002}, {47.0001, 11.0035}}, {{46.998, 11.002}}},
        {"a point without a place left out", {{47.0, 10.996}, {std::nan(""), std::nan("")}, {47.0, 11.004}},
         {{47.0, 11.0}}, {{46.997, 10.996}}},
        {"one point", {{47.0, 11.0}}, {}, {{47.0, 11.0}}},
        {"no point", {}, {}, {{47.0, 11.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The flag is reset so that each case waits for its own bounds report.
        bounds = false;
        map.beginUpdate();
        map.clearMarkers();
        map.clearPolylines();
        map.addPolyline(c.line, 0xFFFF00FF, 3, 255);
        // Every case uses the same view, about 0.005 degrees around 47.0/11.0.
        map.zoomToBounds({47.005, 11.005}, {46.995, 10.995});
        map.requestBounds();
        map.endUpdate();
        ASSERT_TRUE(waitFor([&] { return bounds; }));
        ui::Bitmap shot;
        map.onScreenshot = [&](ui::MapView*, const ui::Bitmap& b) { shot = b; };
        // Gives the page time to render the new line before the screenshot.
        waitFor([] { return false; }, 600);
        map.requestScreenshot();
        ASSERT_TRUE(waitFor([&] { return !shot.isEmpty(); }));
        for (const ui::MapPoint& p : c.on) {
            const auto [x, y] = project(p);
            EXPECT_TRUE(magentaNear(shot, x, y, 3)) << "line missing at " << p.latitude << "," << p.longitude;
        }
        for (const ui::MapPoint& p : c.off) {
            const auto [x, y] = project(p);
            EXPECT_FALSE(magentaNear(shot, x, y, 2)) << "line drawn at " << p.latitude << "," << p.longitude;
        }
    }

    // A marker's tip (the middle of its image's lower edge) on its point, also once moved.
    const int marker = map.addMarker(47.0, 11.0, "", "pdzmap://app/downloads/end.png");
    // The script returns the icon's horizontal middle and lower edge in page pixels, rounded,
    // which must match the projected point.
    const std::string tip =
        "(function(){var r=document.querySelector('img.leaflet-marker-icon').getBoundingClientRect();"
        "return Math.round(r.left+r.width/2)+','+Math.round(r.bottom);})()";
    for (const ui::MapPoint p : {ui::MapPoint{47.0, 11.0}, ui::MapPoint{47.002, 10.997}}) {
        map.setMarkerPosition(marker, p.latitude, p.longitude);
        const auto [x, y] = project(p);
        int ax = -1, ay = -1;
        // Polls for up to 3 s, since the move is applied in the page asynchronously. If the reply
        // does not parse, ax and ay keep their last values and the checks after the loop report
        // them.
        waitFor([&] {
            std::sscanf(evaluate(map, tip).c_str(), "%d,%d", &ax, &ay);
            return std::abs(ax - x) <= 1 && std::abs(ay - y) <= 1;
        }, 3000);
        EXPECT_NEAR(ax, x, 1) << "marker at " << p.latitude << "," << p.longitude;
        EXPECT_NEAR(ay, y, 1) << "marker at " << p.latitude << "," << p.longitude;
    }
}

// Rider markers point the way the rider heads; the loading state follows the page.
TEST_F(LeafletMapViewTest, RiderIconsPointRightOrLeft) {
    ui::qt::LeafletMapView map(view, options(ui::MapKind::Open, "/{z}/{x}/{y}.png"));
    // The view counts as loading from construction until its page has come up.
    EXPECT_TRUE(map.isLoading());
    bool initialised = false;
    map.onMapInitialized = [&](ui::MapView*) { initialised = true; };
    map.setDefaultPosition(47.0, 11.0);
    show(map);
    ASSERT_TRUE(waitFor([&] { return initialised; }));
    ASSERT_TRUE(waitFor([&] { return !map.isLoading(); }));
    map.beginUpdate();
    map.addMarker(47.0, 11.0, "", "pdzmap://app/downloads/maps/BikeR.png");
    map.addMarker(47.001, 11.0, "", "pdzmap://app/downloads/maps/Run2L.png");
    map.addMarker(47.002, 11.0, "", "pdzmap://app/downloads/maps/Nothing.png");
    map.endUpdate();
    // Opaque pixels at the right and the left edge, at the pointer's height, per loaded icon.
    const std::string probe =
        "(function(){var out=[];document.querySelectorAll('img.leaflet-marker-icon').forEach(function(i){"
        "if(!i.complete||!i.naturalWidth){out.push(i.src.split('/').pop()+':none');return;}"
        "var c=document.createElement('canvas');c.width=32;c.height=32;var g=c.getContext('2d');"
        "g.drawImage(i,0,0);var r=g.getImageData(30,11,1,1).data[3]>128?'1':'0';"
        "var l=g.getImageData(1,11,1,1).data[3]>128?'1':'0';out.push(i.src.split('/').pop()+':'+r+l);});"
        "return out.join(',');})()";
    std::string icons;
    ASSERT_TRUE(waitFor([&] {
        icons = evaluate(map, probe);
        // Polls only for the first digit of each icon, since the images load asynchronously; the
        // full patterns are checked afterwards.
        return icons.find("BikeR.png:1") != std::string::npos && icons.find("Run2L.png:0") != std::string::npos;
    }, 10000)) << icons;
    EXPECT_NE(icons.find("BikeR.png:10"), std::string::npos) << icons;
    EXPECT_NE(icons.find("Run2L.png:01"), std::string::npos) << icons;
    EXPECT_NE(icons.find("Nothing.png:none"), std::string::npos) << "no image of an unknown sport";
    map.reload();
    // Reloading puts the view back into the loading state at once.
    EXPECT_TRUE(map.isLoading());
}

}  // namespace

// The web engine's own code frees some objects through a base without a virtual destructor;
// that mismatch is inside the system library and not ours to mend.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing tests needs no Qt, so it returns before any platform or engine set-up.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    // The offscreen platform with one 1280x800 screen, which the main window fills.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" PEDALZON_TEST_DATA "/ui/offscreen-1280x800.json");
    // Tests only: the engine's sandbox does not run as root here, and there is no GPU.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    ui::qt::registerMapScheme();
    ui::qt::initBackend(argc, argv);
    // The user agent here is the one whose "Pedalzon/" prefix every tile request is checked for.
    ui::qt::LeafletSetup setup;
    setup.pageDir = PEDALZON_RESOURCES "/map";
    setup.iconDir = PEDALZON_RESOURCES "/images/map";
    setup.cacheDir = PEDALZON_BINARY_DIR "/test-mapcache";
    setup.userAgent = "Pedalzon/0.1.0";
    ui::qt::installLeafletMaps(setup);
    ui::qt::installBrowserViews({setup.userAgent});
    return RUN_ALL_TESTS();
}
