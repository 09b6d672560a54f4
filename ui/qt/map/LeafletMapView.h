#pragma once
// The course map as a local web page with Leaflet in Qt WebEngine: the page, Leaflet and
// the marker images come from the "pdzmap" scheme; the tiles from the configured server.
// Qt-free header: the program and its tests reach it without Qt includes.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/MapView.h"

class QWidget;

namespace ui::qt {

struct LeafletSetup {
    std::string leafletDir = "/usr/share/javascript/leaflet";
    std::string pageDir;    // map.html and map.js
    std::string iconDir;    // our marker images (SVG, served as PNG)
    std::string cacheDir;   // persistent profile and the tile cache "mapcache"
    std::string userAgent;  // "Pedalzon/<version>"
    // Hosts other than the tile servers that the page may reach (none in the program).
    std::vector<std::string> extraHosts;
};

// Registers the "pdzmap" scheme; must run before the first web engine object exists.
void registerMapScheme();
// The map view factory (web maps) and the native view factory of maps.
void installLeafletMaps(const LeafletSetup& setup);

class LeafletMapView : public MapView {
public:
    LeafletMapView(NativeView& view, const MapOptions& options);
    ~LeafletMapView() override;

    MapKind kind() const override;
    NativeView& view() override;
    void beginUpdate() override;
    void endUpdate() override;
    bool isUpdating() const override;
    void setDefaultPosition(double latitude, double longitude) override;
    MapPoint defaultPosition() const override;
    int addMarker(double latitude, double longitude, const std::string& title, const std::string& icon) override;
    void setMarkerPosition(int handle, double latitude, double longitude) override;
    void setMarkerTitle(int handle, const std::string& title) override;
    void setMarkerIcon(int handle, const std::string& icon) override;
    bool markerPosition(int handle, MapPoint& out) const override;
    int addPolyline(const std::vector<MapPoint>& points, std::uint32_t color, float width, int opacity) override;
    int markerCount() const override;
    int polylineCount() const override;
    int polygonCount() const override;
    void clearMarkers() override;
    void clearPolylines() override;
    void clearPolygons() override;
    void setCenter(double latitude, double longitude) override;
    void zoomToBounds(const MapPoint& northEast, const MapPoint& southWest) override;
    void requestZoomLevel() override;
    void requestBounds() override;
    void requestScreenshot() override;
    void setStreetView(bool enabled, int heading) override;
    bool streetViewEnabled() const override;
    std::string apiKey() const override;
    void setApiKey(const std::string& key) override;
    void reload() override;
    bool isLoading() const override;
    std::string failure() const override;

    // The web view (none when the map cannot run, e.g. as root without the sandbox flag).
    QWidget* widget() const;
    // Paths the scheme handler served ("/leaflet/leaflet.js", "/downloads/end.png" ...).
    static std::vector<std::string> servedPaths();
    // Addresses the request filter refused.
    static std::vector<std::string> blockedUrls();
    static void clearLogs();
    // Runs a script in the page; the result as text (tests).
    void evaluate(const std::string& script, std::function<void(const std::string& result)> done);

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

}  // namespace ui::qt
