/*
 * Implements the fake map's MapView calls by storing what each one is given in public fields and
 * logging the call's name through record, so tests can check both state and call order. Markers
 * and polylines take handles from one counter that starts at 1. Request calls only log. The answer
 * methods and initialise raise the matching callbacks, and only when a test calls them.
 */
#include "ui/FakeMapView.h"

#include <algorithm>
#include <stdexcept>

namespace ui {

// The call is logged before failOn is checked, so a failing call still appears in calls. failOn is
// cleared before the throw, so only the first matching call fails. Each method calls record first,
// so a throwing call changes no state: with failOn "addMarker", the first addMarker throws without
// using a handle and the next one succeeds.
void FakeMapView::record(const std::string& call) {
    calls.push_back(call);
    if (!failOn.empty() && failOn == call) {
        failOn.clear();
        throw std::runtime_error(call + " failed");
    }
}

void FakeMapView::beginUpdate() {
    record("beginUpdate");
    ++updateDepth;
}

void FakeMapView::endUpdate() {
    record("endUpdate");
    // The depth never drops below zero, though an unmatched endUpdate is still logged. batches
    // grows only when the outermost update closes: begin, begin, end, end adds 1.
    if (updateDepth > 0 && --updateDepth == 0) ++batches;
}

void FakeMapView::setDefaultPosition(double latitude, double longitude) {
    record("setDefaultPosition");
    defaultPos_ = {latitude, longitude};
}

int FakeMapView::addMarker(double latitude, double longitude, const std::string& title, const std::string& icon) {
    record("addMarker");
    // The counter is shared with polylines and never reset, so marker, polyline, marker get
    // handles 1, 2, 3, and clearing never reuses a handle.
    const int handle = nextHandle_++;
    markers[handle] = Marker{{latitude, longitude}, title, icon};
    return handle;
}

void FakeMapView::setMarkerPosition(int handle, double latitude, double longitude) {
    record("setMarkerPosition");
    // An unknown handle is logged and ignored, without an error; the same holds for the title and
    // icon setters.
    if (auto it = markers.find(handle); it != markers.end()) it->second.at = {latitude, longitude};
}

void FakeMapView::setMarkerTitle(int handle, const std::string& title) {
    record("setMarkerTitle");
    if (auto it = markers.find(handle); it != markers.end()) it->second.title = title;
}

void FakeMapView::setMarkerIcon(int handle, const std::string& icon) {
    record("setMarkerIcon");
    if (auto it = markers.find(handle); it != markers.end()) it->second.icon = icon;
}

// A lookup, so it is not recorded in calls.
bool FakeMapView::markerPosition(int handle, MapPoint& out) const {
    const auto it = markers.find(handle);
    if (it == markers.end()) return false;
    out = it->second.at;
    return true;
}

int FakeMapView::addPolyline(const std::vector<MapPoint>& points, std::uint32_t color, float width, int opacity) {
    record("addPolyline");
    const int handle = nextHandle_++;
    polylines[handle] = Polyline{points, color, width, opacity};
    return handle;
}

void FakeMapView::clearMarkers() {
    record("clearMarkers");
    markers.clear();
}

void FakeMapView::clearPolylines() {
    record("clearPolylines");
    polylines.clear();
}

void FakeMapView::clearPolygons() {
    record("clearPolygons");
    // polygons is only a count, and nothing in this class increases it.
    polygons = 0;
}

void FakeMapView::setCenter(double latitude, double longitude) {
    record("setCenter");
    center = {latitude, longitude};
}

void FakeMapView::zoomToBounds(const MapPoint& northEast, const MapPoint& southWest) {
    record("zoomToBounds");
    boundsNorthEast = northEast;
    boundsSouthWest = southWest;
}

void FakeMapView::setStreetView(bool enabled, int heading) {
    record("setStreetView");
    streetView = enabled;
    streetViewHeading = heading;
}

void FakeMapView::setApiKey(const std::string& value) {
    record("setApiKey");
    key = value;
}

// The answer methods are not logged and do nothing when no handler is set.
void FakeMapView::answerZoomLevel(double level) {
    if (onZoomLevel) onZoomLevel(this, level);
}

void FakeMapView::answerBounds(const MapPoint& northEast, const MapPoint& southWest) {
    if (onBounds) onBounds(this, northEast, southWest);
}

void FakeMapView::answerScreenshot(const Bitmap& shot) {
    if (onScreenshot) onScreenshot(this, shot);
}

void FakeMapView::initialise() {
    if (onMapInitialized) onMapInitialized(this);
}

// Counts exact name matches only.
int FakeMapView::count(const std::string& call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

}  // namespace ui
