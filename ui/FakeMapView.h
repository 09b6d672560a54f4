#pragma once
// A headless map for tests and benchmarks: keeps what it is given, records the calls in
// order and answers requests only when the test says so.

#include <map>
#include <string>
#include <vector>

#include "ui/MapView.h"

namespace ui {

class FakeMapView : public MapView {
public:
    struct Marker {
        MapPoint at;
        std::string title;
        std::string icon;
    };
    struct Polyline {
        std::vector<MapPoint> points;
        std::uint32_t color = 0;
        float width = 0;
        int opacity = 0;
    };

    FakeMapView(NativeView& view, MapOptions options) : options(std::move(options)), view_(view) {}

    MapOptions options;
    // Every call by name ("beginUpdate", "setCenter", "zoomToBounds", "requestZoomLevel" ...).
    std::vector<std::string> calls;
    std::map<int, Marker> markers;
    std::map<int, Polyline> polylines;
    int polygons = 0;
    MapPoint center;
    MapPoint boundsNorthEast, boundsSouthWest;
    int updateDepth = 0;
    int batches = 0;  // closed outermost updates
    bool streetView = false;
    int streetViewHeading = 0;
    std::string key;
    bool loading = false;
    // Throws from the named call once (tests of the error paths).
    std::string failOn;
    // Why the map cannot show; fail() sets it later, as a page that stops working does.
    std::string failureText;
    void fail(const std::string& why) {
        failureText = why;
        if (onFailure) onFailure(this);
    }
    std::string failure() const override { return failureText; }

    MapKind kind() const override { return options.kind; }
    NativeView& view() override { return view_; }
    void beginUpdate() override;
    void endUpdate() override;
    bool isUpdating() const override { return updateDepth > 0; }
    bool isLoading() const override { return loading; }
    void setDefaultPosition(double latitude, double longitude) override;
    MapPoint defaultPosition() const override { return defaultPos_; }
    int addMarker(double latitude, double longitude, const std::string& title, const std::string& icon) override;
    void setMarkerPosition(int handle, double latitude, double longitude) override;
    void setMarkerTitle(int handle, const std::string& title) override;
    void setMarkerIcon(int handle, const std::string& icon) override;
    bool markerPosition(int handle, MapPoint& out) const override;
    int addPolyline(const std::vector<MapPoint>& points, std::uint32_t color, float width, int opacity) override;
    int markerCount() const override { return static_cast<int>(markers.size()); }
    int polylineCount() const override { return static_cast<int>(polylines.size()); }
    int polygonCount() const override { return polygons; }
    void clearMarkers() override;
    void clearPolylines() override;
    void clearPolygons() override;
    void setCenter(double latitude, double longitude) override;
    void zoomToBounds(const MapPoint& northEast, const MapPoint& southWest) override;
    void requestZoomLevel() override { record("requestZoomLevel"); }
    void requestBounds() override { record("requestBounds"); }
    void requestScreenshot() override { record("requestScreenshot"); }
    void setStreetView(bool enabled, int heading) override;
    bool streetViewEnabled() const override { return streetView; }
    std::string apiKey() const override { return key; }
    void setApiKey(const std::string& value) override;
    void reload() override { record("reload"); }

    // Answers and events as the page would send them.
    void answerZoomLevel(double level);
    void answerBounds(const MapPoint& northEast, const MapPoint& southWest);
    void answerScreenshot(const Bitmap& shot);
    void initialise();
    // Calls recorded with the given name.
    int count(const std::string& call) const;

private:
    void record(const std::string& call);
    NativeView& view_;
    MapPoint defaultPos_;
    int nextHandle_ = 1;
};

}  // namespace ui
