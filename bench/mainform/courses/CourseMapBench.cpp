// The course map's overlay rebuild for a course of 10 002 line points (with kilometre marks
// and waypoints) on the headless map, and one redraw of the GPX zoom strip without relayout,
// as the ride display tick does at each new course point.

#include <benchmark/benchmark.h>

#include <memory>

#include "mainform/courses/CourseMap.h"
#include "mainform/courses/GpxZoomElements.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "ui/App.h"
#include "ui/FakeMapView.h"

namespace {

// Line points step 1e-5 degrees in latitude and longitude from 47, 11. A numbered circle marks
// every 50th point, so 10002 points give 201 circles numbered 1 to 201. Twenty waypoints cycle
// wpType 0 to 5, and 200 profile points cycle gradient from -8 to 8.
std::shared_ptr<TExercise> course(int points) {
    auto ex = std::make_shared<TExercise>();
    auto* seq = new TSequence();
    auto b = std::make_unique<TGPXBounds>();
    for (int i = 0; i < points; ++i) {
        auto* p = new TGPXLine();
        p->lat = 47 + i * 1e-5;
        p->lon = 11 + i * 1e-5;
        b->gpxLineList.add(p);
        if (i % 50 == 0) {
            auto* c = new TGPXCircle();
            c->lat = p->lat;
            c->lon = p->lon;
            c->text = std::to_string(i / 50 + 1);
            b->gpxCircleList.add(c);
        }
    }
    for (int i = 0; i < 20; ++i) {
        auto* wp = new TGPXWaypoint();
        wp->wpType = i % 6;
        wp->name = "Waypoint " + std::to_string(i);
        b->gpxWaypointList.add(wp);
    }
    seq->gpxBounds = std::move(b);
    seq->gpxList = std::make_unique<TGPXList>();
    for (int i = 0; i < 200; ++i) {
        auto* p = new TGPXData();
        p->gradient = (i % 17) - 8;
        seq->gpxList->add(p);
    }
    ex->sequenceList.add(seq);
    return ex;
}

void BM_OverlayRebuildOf10002Points(benchmark::State& state) {
    ui::App::instance().reset();
    ui::App::instance().attachUiThread();
    // A fake map view replaces the native one, so the rebuild runs without a real map; the factory
    // is cleared again at the end.
    ui::setMapViewFactory([](ui::NativeView& view, const ui::MapOptions& options) -> std::unique_ptr<ui::MapView> {
        return std::make_unique<ui::FakeMapView>(view, options);
    });
    TPedalzonF form;
    form.setClientSize(1280, 800);
    form.workoutLibrary.exercise = course(10002);
    form.workoutRun.curSeqNr = 0;
    // The map is created once before the loop; each round only rebuilds the overlay.
    form.rideDisplay.courseMap->createOsMapX();
    for (auto _ : state) {
        form.rideDisplay.courseMap->zoomGMap();
        // The marker count is kept alive, so the rebuild's result cannot be discarded.
        benchmark::DoNotOptimize(form.rideDisplay.courseMap->mapY->markerCount());
    }
    ui::setMapViewFactory(nullptr);
}
BENCHMARK(BM_OverlayRebuildOf10002Points)->Unit(benchmark::kMillisecond);

void BM_ZoomStripRedraw(benchmark::State& state) {
    ui::App::instance().reset();
    ui::App::instance().attachUiThread();
    TPedalzonF form;
    form.setClientSize(1280, 800);
    mainform::createRGPXZoomElements(form);
    auto ex = course(10);
    form.workoutLibrary.exercise = ex;
    // The current sequence is set directly, without starting a workout run.
    form.workoutRun.curSeq = ex->sequenceList[0];
    form.rideDisplay.courseMap->setRGPXZoomSize(true);
    int start = 0;
    for (auto _ : state) {
        form.rideDisplay.courseMap->recreateRGPXZoom(start, false);
        // The strip's start point cycles from 0 to 189, so consecutive rounds draw different
        // sections of the profile.
        start = (start + 1) % 190;
    }
}
BENCHMARK(BM_ZoomStripRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace
