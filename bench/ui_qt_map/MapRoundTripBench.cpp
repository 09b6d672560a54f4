// The web map's command round trip: a batch sent over the bridge until the page's answer
// comes back, alone and after the overlays of a 10 002-point course.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <memory>
#include <vector>

#include "ui/Control.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/map/LeafletMapView.h"

namespace {

bool waitFor(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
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

void BM_CourseRebuildToPageAnswer(benchmark::State& state) {
    ReadyMap m;
    if (!m.ok) {
        state.SkipWithError("the map page did not initialise");
        return;
    }
    // The course line as the overlay rebuild draws it: every second of 10 002 points.
    std::vector<ui::MapPoint> line;
    for (int i = 0; i < 10002; i += 2) line.push_back({47 + i * 1e-5, 11 + i * 1e-5});
    for (auto _ : state) {
        m.map->beginUpdate();
        m.map->clearMarkers();
        m.map->clearPolylines();
        for (int k = 0; k < 100; ++k)
            m.map->addMarker(47 + k * 1e-3, 11 + k * 1e-3, std::to_string(k + 1),
                             "pdzmap://app/downloads/km_marker_" + std::to_string(k + 1) + ".png");
        m.map->addMarker(line.back().latitude, line.back().longitude, "", "pdzmap://app/downloads/end.png");
        m.map->addPolyline(line, 0xFFFF00FF, 2, 255);
        m.map->zoomToBounds(line.back(), line.front());
        m.map->endUpdate();
        if (!m.roundTrip()) state.SkipWithError("no answer");
    }
}
BENCHMARK(BM_CourseRebuildToPageAnswer)->Unit(benchmark::kMillisecond);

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
