// The course map on the main window's GPX tab, under the riding panel, against a loopback
// tile server: the window's own picture shows the tiles and the course line where the map's
// bounds put it.

#include <gtest/gtest.h>
#include <httplib.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <cmath>
#include <filesystem>
#include <memory>
#include <thread>

#include "MapTestSupport.h"
#include "mainform/courses/CourseMap.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "ui/qt/FormWidget.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/map/LeafletMapView.h"
#include "BuildPaths.h"

namespace {

using maptest::waitFor;

constexpr QRgb kTile = 0xFF3CB44B;

double mercatorY(double lat) { return std::log(std::tan(M_PI / 4 + lat * M_PI / 360)); }

// A workout of one course sequence: a line of 31 points north-east from (47, 11).
std::shared_ptr<TExercise> courseWorkout() {
    auto exercise = std::make_shared<TExercise>();
    auto* seq = new TSequence();
    auto b = std::make_unique<TGPXBounds>();
    b->swBound.latitude = 47.0;
    b->swBound.longitude = 11.0;
    b->neBound.latitude = 47.03;
    b->neBound.longitude = 11.03;
    b->latMiddle = 47.015;
    b->lonMiddle = 11.015;
    for (int i = 0; i <= 30; ++i) {
        auto* p = new TGPXLine();
        p->lat = 47.0 + i * 0.001;
        p->lon = 11.0 + i * 0.001;
        b->gpxLineList.add(p);
    }
    seq->gpxBounds = std::move(b);
    exercise->sequenceList.add(seq);
    return exercise;
}

TEST(MapOnForm, CourseLineOnTheTilesUnderTheRidingPanel) {
    maptest::TileServer tiles(kTile);
    const std::string url = "http://127.0.0.1:" + std::to_string(tiles.port()) + "/{z}/{x}/{y}.png";
    auto form = std::make_unique<TPedalzonF>();
    form->rideDisplay.takeDebugMemoLines = nullptr;
    form->rideDisplay.takeConnectionsMemoLines = nullptr;
    form->setClientSize(1280, 800);
    // The window's start-up runs when it is first shown; the ride is set up after it.
    ui::qt::FormWidget window(*form);
    window.resize(1280, 800);
    window.show();
    waitFor([] { return false; }, 1500);
    form->configList.storeStringValue("MapTileUrl", url);
    for (const char* page : {"pWizard", "pWorkouts", "tiDownload", "pDebug"}) form->findChild(page)->visible = false;
    form->pExercise->visible = true;
    form->workoutLibrary.exercise = courseWorkout();
    form->workoutRun.curSeqNr = 0;
    form->workoutRun.newMap = true;
    auto* gpxTab = form->findChildAs<ui::TabItem>("tiGPX");
    ASSERT_NE(gpxTab, nullptr);
    gpxTab->visible = true;
    form->TabControl->visible = true;
    // Choosing the GPX tab makes the map and draws the course.
    form->TabControl->setActiveTab(gpxTab);
    CourseMap& map = *form->rideDisplay.courseMap;
    auto* leaflet = dynamic_cast<ui::qt::LeafletMapView*>(map.mapY.get());
    ASSERT_NE(leaflet, nullptr);
    ASSERT_NE(leaflet->widget(), nullptr);
    window.syncOverlays();
    ASSERT_TRUE(waitFor([&] { return map.downloadMapFinished; }, 45000)) << "the page did not initialise";
    // The page answers the first zoom as the initial one, or, when the course's fit came first,
    // as a zoom change.
    ASSERT_TRUE(waitFor([&] { return map.initialMapZoom > 0 || map.mapZoomLevel > 0; }, 45000))
        << "no zoom to the course";

    // Where the map shows the course: its bounds as the page reports them.
    ui::MapPoint ne, sw;
    bool bounds = false;
    auto courseHandler = map.mapY->onBounds;
    map.mapY->onBounds = [&](ui::MapView*, const ui::MapPoint& n, const ui::MapPoint& s) {
        ne = n;
        sw = s;
        bounds = true;
    };
    QThread::msleep(300);
    waitFor([] { return false; }, 700);
    map.mapY->requestBounds();
    ASSERT_TRUE(waitFor([&] { return bounds; }, 45000));
    map.mapY->onBounds = courseHandler;
    EXPECT_LE(sw.latitude, 47.0);
    EXPECT_GE(ne.latitude, 47.03);

    // The map's place: in the GPX tab's rectangle, under the riding panel, where the window put
    // the web view (window coordinates).
    window.syncOverlays();
    QWidget* web = leaflet->widget();
    const QPoint origin = web->mapTo(&window, QPoint(0, 0));
    const ui::RectF rGPX = form->findChild("rGPX")->absoluteRect();
    const ui::RectF panel = form->pExercise->absoluteRect();
    const ui::RectF slot = map.mapY->view().absoluteRect();
    EXPECT_TRUE(form->pExercise->isVisibleEffective());
    EXPECT_GE(slot.top + 0.5f, panel.bottom) << "the map lies under the riding panel";
    EXPECT_GE(slot.top + 0.5f, rGPX.top);
    EXPECT_LE(slot.bottom, rGPX.bottom + 0.5f);
    EXPECT_NEAR(origin.y(), slot.top, 1.0);
    EXPECT_NEAR(origin.x(), slot.left, 1.0);
    EXPECT_NEAR(web->width(), slot.width(), 1.0);

    // The tiles must have arrived before the picture is taken.
    const QImage shot = [&] {
        QImage image;
        waitFor([&] {
            image = window.grab().toImage();
            return image.pixel(origin.x() + web->width() - 4, origin.y() + 4) == kTile;
        }, 10000);
        return image;
    }();
    std::filesystem::create_directories(std::filesystem::path(PEDALZON_BINARY_DIR) / "screenshots");
    shot.save(QString::fromStdString(std::string(PEDALZON_BINARY_DIR) + "/screenshots/map-on-form.png"));
    EXPECT_EQ(shot.pixel(origin.x() + web->width() - 4, origin.y() + 4), kTile) << "tile colour in a corner";

    // The course's middle point, projected with the reported bounds.
    const double lat = 47.015, lon = 11.015;
    const double fx = (lon - sw.longitude) / (ne.longitude - sw.longitude);
    const double fy = (mercatorY(ne.latitude) - mercatorY(lat)) / (mercatorY(ne.latitude) - mercatorY(sw.latitude));
    const int px = origin.x() + static_cast<int>(std::lround(fx * web->width()));
    const int py = origin.y() + static_cast<int>(std::lround(fy * web->height()));
    bool magenta = false;
    for (int dy = -5; dy <= 5 && !magenta; ++dy)
        for (int dx = -5; dx <= 5 && !magenta; ++dx) {
            const QColor c = shot.pixelColor(px + dx, py + dy);
            magenta = c.red() > 200 && c.green() < 90 && c.blue() > 200;
        }
    EXPECT_TRUE(magenta) << "course line near " << px << "," << py;
    map.freeMap();
}

}  // namespace
