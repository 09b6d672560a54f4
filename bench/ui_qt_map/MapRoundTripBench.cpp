// The web map's command round trip: a batch sent over the bridge until the page's answer
// comes back, alone and after the overlays of a 10 002-point course.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

#include "ui/Control.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/map/LeafletMapView.h"
#include "BuildPaths.h"

namespace {

// Serves Qt's events until done() holds, sleeping while none come (a spinning loop would take
// a core from the page's processes); false after ms milliseconds.
bool waitFor(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    QTimer wake;
    wake.start(20);
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A shown map, initialised; tiles from a closed loopback port (nothing leaves the machine).
struct ReadyMap {
    ui::NativeView view{"mapY", ui::NativeView::ViewKind::Map};
    std::unique_ptr<ui::qt::LeafletMapView> map;
    int answers = 0;
    bool ok = false;
    ReadyMap() {
        ui::MapOptions options;
        options.tileUrl = "http://127.0.0.1:9/{z}/{x}/{y}.png";
        map = std::make_unique<ui::qt::LeafletMapView>(view, options);
        if (!map->widget()) return;
        bool initialised = false;
        map->onMapInitialized = [&](ui::MapView*) { initialised = true; };
        map->onZoomLevel = [this](ui::MapView*, double) { ++answers; };
        map->setDefaultPosition(47, 11);
        map->widget()->resize(800, 500);
        map->widget()->show();
        ok = waitFor([&] { return initialised; });
    }
    // Asks for the zoom level and waits for the answer.
    bool roundTrip() {
        const int before = answers;
        map->requestZoomLevel();
        return waitFor([&] { return answers > before; }, 5000);
    }
};

void BM_CommandToPageAnswer(benchmark::State& state) {
    ReadyMap m;
    if (!m.ok) {
        state.SkipWithError("the map page did not initialise");
        return;
    }
    for (auto _ : state) {
        if (!m.roundTrip()) state.SkipWithError("no answer");
    }
}
BENCHMARK(BM_CommandToPageAnswer)->Unit(benchmark::kMillisecond);

// The overlays of a 100 km course of 10 002 points as the rebuild sends them: a mark per
// kilometre, the end marker, every second point as the line, the zoom to the course.
struct Course {
    std::vector<ui::MapPoint> line;
    Course() {
        for (int i = 0; i < 10002; i += 2) line.push_back({47 + i * 1e-5, 11 + i * 1e-5});
    }
    void rebuild(ui::MapView& map) const {
        map.beginUpdate();
        map.clearMarkers();
        map.clearPolylines();
        for (int k = 0; k < 100; ++k)
            map.addMarker(47 + k * 1e-3, 11 + k * 1e-3, std::to_string(k + 1),
                          "pdzmap://app/downloads/km_marker_" + std::to_string(k + 1) + ".png");
        map.addMarker(line.back().latitude, line.back().longitude, "", "pdzmap://app/downloads/end.png");
        map.addPolyline(line, 0xFFFF00FF, 2, 255);
        map.zoomToBounds(line.back(), line.front());
        map.endUpdate();
    }
};

// A rebuild on a page that has drawn a course before (the page's code and images warm).
void BM_CourseRebuildToPageAnswer(benchmark::State& state) {
    ReadyMap m;
    if (!m.ok) {
        state.SkipWithError("the map page did not initialise");
        return;
    }
    const Course course;
    course.rebuild(*m.map);
    if (!m.roundTrip()) state.SkipWithError("no answer");
    for (auto _ : state) {
        course.rebuild(*m.map);
        if (!m.roundTrip()) state.SkipWithError("no answer");
    }
}
BENCHMARK(BM_CourseRebuildToPageAnswer)->Unit(benchmark::kMillisecond);

// The first course a freshly loaded page draws: its code runs for the first time and its
// marker images are fetched. Only the rebuild is timed, not the page's loading.
void BM_FirstCourseOnNewPage(benchmark::State& state) {
    const Course course;
    for (auto _ : state) {
        ReadyMap m;
        if (!m.ok) {
            state.SkipWithError("the map page did not initialise");
            return;
        }
        QElapsedTimer timer;
        timer.start();
        course.rebuild(*m.map);
        if (!m.roundTrip()) state.SkipWithError("no answer");
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_FirstCourseOnNewPage)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Measuring only, as the tests: the engine's sandbox does not run as root here, and there is no GPU.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    ui::qt::registerMapScheme();
    ui::qt::initBackend(argc, argv);
    ui::qt::LeafletSetup setup;
    setup.pageDir = PEDALZON_RESOURCES "/map";
    setup.iconDir = PEDALZON_RESOURCES "/images/map";
    setup.userAgent = "Pedalzon/bench";
    ui::qt::installLeafletMaps(setup);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
