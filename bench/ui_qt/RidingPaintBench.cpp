// The riding screen at 1920 x 1080: one full paint, and one value tile changing as in a ride
// (the frame finding what changed, and the paint of the area it marks). "share" is the cost of
// one change against a full paint measured in the same run.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <chrono>
#include <memory>

#include "bench/ui_qt/BenchApp.h"
#include "tests/ui_qt/RidingScreenSetup.h"
#include "ui/App.h"
#include "ui/qt/FormWidget.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtCanvas.h"

namespace {

ui::qt::FormWidget& widgetOf(ui::Form& form) { return *static_cast<ui::qt::FormWidget*>(ui::qt::formWidget(form)); }

// The riding screen laid out and synced at 1920 x 1080.
std::unique_ptr<TPedalzonF> ridingScreen() {
    bench::ensureApp();
    auto form = ridingscreen::make(1920, 1080);
    auto& w = widgetOf(*form);
    w.resize(1920, 1080);
    w.syncOverlays();
    return form;
}

double fullPaintSeconds(ui::qt::FormWidget& w, QImage& image, int times) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < times; ++i) {
        QPainter p(&image);
        w.paintArea(p, QRegion(image.rect()));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / times;
}

void BM_RidingScreenFullPaint1920x1080(benchmark::State& state) {
    auto form = ridingScreen();
    auto& w = widgetOf(*form);
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&image);
        w.paintArea(p, QRegion(image.rect()));
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_RidingScreenFullPaint1920x1080)->Unit(benchmark::kMillisecond);

void BM_RidingScreenOneTileValue1920x1080(benchmark::State& state) {
    auto form = ridingScreen();
    auto& w = widgetOf(*form);
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    const double full = fullPaintSeconds(w, image, 20);
    auto* value = form->findChildAs<ui::TextControl>("lRider1Value1");
    int watt = 200;
    std::int64_t pixels = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        value->setText(std::to_string(watt));
        watt = watt == 260 ? 200 : watt + 1;
        const QRegion area = w.syncOverlays();
        QPainter p(&image);
        p.setClipRegion(area);
        w.paintArea(p, area);
        p.end();
        const QRect box = area.boundingRect();
        pixels += static_cast<std::int64_t>(box.width()) * box.height();
        benchmark::DoNotOptimize(image.constBits());
    }
    const double each =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / state.iterations();
    state.counters["full_paint_ms"] = full * 1000;
    state.counters["share"] = each / full;
    state.counters["area_px"] = static_cast<double>(pixels) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RidingScreenOneTileValue1920x1080)->Unit(benchmark::kMicrosecond);

}  // namespace
