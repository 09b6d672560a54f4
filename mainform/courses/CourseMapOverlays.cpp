// The overlays of the course map: course line, kilometre marks, waypoints, end marker;
// pan and zoom to the course.

#include "core/MyLog.h"
#include "mainform/courses/CourseMap.h"
#include "mainform/layout/LayoutSupport.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/GPX.h"

using mainform::layout::num;

// Gives the extent only when a workout is loaded and mapSeg indexes one of its sequences; the
// initial mapSeg of -1, or an index left over from a shorter workout, yields null.
TGPXBounds* CourseMap::mapBounds() const {
    const TExercise* exercise = form.workoutLibrary.exercise.get();
    if (!exercise || mapSeg < 0 || mapSeg >= exercise->sequenceList.count()) return nullptr;
    return exercise->sequenceList[mapSeg]->gpxBounds.get();
}

// Scans forward from curSeqNr, with a negative value taken as 0, and the first sequence with an
// extent becomes mapSeg. Earlier sequences are never chosen. For example, curSeqNr 0 with a
// warm-up at 0 and the course at 1 sets mapSeg to 1.
TGPXBounds* CourseMap::findCourse() {
    const TExercise* exercise = form.workoutLibrary.exercise.get();
    if (!exercise) return nullptr;
    const std::int32_t from = form.workoutRun.curSeqNr;
    for (std::int32_t i = std::max(from, 0); i < exercise->sequenceList.count(); ++i) {
        if (TGPXBounds* b = exercise->sequenceList[i]->gpxBounds.get()) {
            mapSeg = i;
            mlog::info("set MapSeg to " + std::to_string(i));
            return b;
        }
    }
    mlog::info("gpxBounds is nil (" + std::to_string(from) + ")");
    return nullptr;
}

namespace {

// Types 1, 2, 3 and 5 have their own icons; type 4 and any other value get point.png.
std::string waypointIcon(std::int32_t type) {
    switch (type) {
        case 1: return "food.png";
        case 2: return "toilet.png";
        case 3: return "turn.png";
        case 5: return "foodwc.png";
        default: return "point.png";
    }
}

// Runs one step of the map rebuild. A std::exception is logged with the step's name and swallowed
// so the later steps still run; any other exception passes through.
template <class F>
void guarded(const char* what, F&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        mlog::error(std::string("Error during painting GPX: ") + what + ": " + e.what());
    }
}

}  // namespace

void CourseMap::zoomGMap() {
    if (!form.workoutLibrary.exercise) return;
    mlog::info("zoomGMap");
    TGPXBounds* b = findCourse();
    if (!b) return;
    const double lat = curGpxLat(), lon = curGpxLon();
    // With centerBike set and a known rider position, the course's middle moves to the rider, so
    // the default position and later pans use it. A coordinate of exactly 0 counts as no position.
    if (form.workoutRun.centerBike && lat != 0 && lon != 0) {
        b->latMiddle = lat;
        b->lonMiddle = lon;
    }
    if (!mapY) return;
    mlog::info("zoom and display GPX: start");
    // Every exit after this must reach endUpdate, which is why the marker block below catches,
    // ends the update and rethrows.
    mapY->beginUpdate();
    guarded("deleteAllMapMarker", [&] {
        if (mapY->markerCount() > 0) mapY->clearMarkers();
        // Handles are reset with the markers so that updateMapMarker makes the rider markers again
        // on the next position.
        bikeMarker = bike2Marker = -1;
    });
    guarded("deleteAllMapPolyline", [&] {
        if (mapY->polylineCount() > 0) mapY->clearPolylines();
    });
    guarded("deleteAllMapPolygon", [&] {
        if (mapY->polygonCount() > 0) mapY->clearPolygons();
    });
    guarded("defaultLatitude/Longitude", [&] { mapY->setDefaultPosition(b->latMiddle, b->lonMiddle); });
    const TGPXLineList& line = b->gpxLineList;
    // Centring only works once the map has loaded; before that, centerMap defers the pan until
    // mapPanTo is called.
    if (downloadMapFinished) {
        if (line.count() > 0) {
            doCenterMapTo(line[0]->lat, line[0]->lon);
        } else {
            centerMap = true;
            mapPanTo();
        }
    } else {
        centerMap = true;
    }
    for (int i = 0; i < b->gpxCircleList.count(); ++i) {
        guarded("createMapPolygon", [&] {
            const TGPXCircle& circle = *b->gpxCircleList[i];
            // The icon is chosen by the mark's text, so a mark with text "5" uses km_marker_5.png.
            mapY->addMarker(circle.lat, circle.lon, circle.text, iconUrl("km_marker_" + circle.text + ".png"));
        });
    }
    // A failing waypoint or end marker ends the rebuild (the caller handles it).
    try {
        for (int i = 0; i < b->gpxWaypointList.count(); ++i) {
            const TGPXWaypoint& wp = *b->gpxWaypointList[i];
            mapY->addMarker(wp.lat, wp.lon, wp.name, iconUrl(waypointIcon(wp.wpType)));
        }
        if (line.count() > 0) {
            const TGPXLine& last = *line[line.count() - 1];
            mapY->addMarker(last.lat, last.lon, "", iconUrl("end.png"));
        }
    } catch (...) {
        mapY->endUpdate();
        throw;
    }
    guarded("createMapPolyline", [&] {
        // Long courses are thinned: 12000 points keep only the even indexes, which is 6000 points.
        const std::vector<std::size_t> taken = mainform::courseLineIndexes(static_cast<std::size_t>(line.count()));
        mlog::info("Create Polylines: " + mainform::thousandsWithDots(line.count()) + " " +
                   std::to_string(taken.size()));
        std::vector<ui::MapPoint> points;
        points.reserve(taken.size());
        for (const std::size_t i : taken) {
            const TGPXLine& p = *line[static_cast<int>(i)];
            points.push_back({p.lat, p.lon});
        }
        mapY->addPolyline(points, 0xFFFF00FF, 2, 255);
    });
    mapY->endUpdate();
    mlog::info("zoom and display GPX: finished");
}

void CourseMap::mapPanTo() {
    // The flag is cleared before the pan, so a failing pan is not retried. zoomMap still runs
    // after a failed pan.
    if (!centerMap) return;
    centerMap = false;
    guarded("mapPanTo", [&] {
        const TGPXBounds* b = mapBounds();
        if (!b) throw std::runtime_error("no course");
        mlog::info("MapPanTo Lat " + num(b->latMiddle) + " Lon " + num(b->lonMiddle));
        if (mapY) mapY->setCenter(b->latMiddle, b->lonMiddle);
    });
    zoomMap();
}

void CourseMap::zoomMap() {
    if (!mapY) return;
    guarded("zoomMap", [&] {
        mlog::info("Zoom GPX");
        WorkoutRun& run = form.workoutRun;
        // -2 marks the zoom as not yet reported. The level is only requested below if nothing
        // changed this value while zoomToBounds ran and the map is still loading.
        run.mapZoomChanged = -2;
        run.centerBike = false;
        const TGPXBounds* b = mapBounds();
        if (!b) throw std::runtime_error("no course");
        mapY->zoomToBounds({b->neBound.latitude, b->neBound.longitude}, {b->swBound.latitude, b->swBound.longitude});
        if (!downloadMapFinished && run.mapZoomChanged == -2) mapY->requestZoomLevel();
    });
}

void CourseMap::doCenterMapTo(double latitude, double longitude) {
    mlog::info("doCenterMapTo");
    // findCourse may move mapSeg to the first course at or after curSeqNr. Nothing is centred when
    // there is no course.
    TGPXBounds* b = findCourse();
    if (!b) return;
    b->latMiddle = latitude;
    b->lonMiddle = longitude;
    if (mapY) mapY->setCenter(latitude, longitude);
}
