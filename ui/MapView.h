#pragma once
// A web map shown in a native view slot of kind Map: markers, polylines, centring and
// zooming, with answers (zoom level, bounds, screenshot) that arrive later as events.
// The backend (or a fake in tests) is made through the factory set by the program.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Bitmap.h"
#include "ui/Control.h"

namespace ui {

struct MapPoint {
    double latitude = 0;
    double longitude = 0;
};

// The two kinds: tiles without a key, and the keyed kind with a cycle layer and street view.
enum class MapKind { Open, Keyed };

struct MapOptions {
    MapKind kind = MapKind::Open;
    std::string tileUrl;          // template with {z}, {x}, {y} (and {key} for the keyed kind)
    std::string attribution;
    std::string cycleLayerUrl;    // keyed kind; empty: no bicycling layer
    std::string streetViewUrl;    // keyed kind: {lat}, {lon}, {heading}
    std::string apiKey;           // keyed kind; never logged in clear
    std::string userAgent;
    std::string cacheFolder;      // disk cache of the tiles; empty: none
    bool showStreetViewControl = false;
};

class MapView {
public:
    virtual ~MapView() = default;

    virtual MapKind kind() const = 0;
    virtual NativeView& view() = 0;

    // Calls between the two are sent as one batch.
    virtual void beginUpdate() = 0;
    virtual void endUpdate() = 0;
    virtual bool isUpdating() const = 0;

    virtual void setDefaultPosition(double latitude, double longitude) = 0;
    virtual MapPoint defaultPosition() const = 0;

    // Markers: the title is plain text (never markup); the icon is an address.
    virtual int addMarker(double latitude, double longitude, const std::string& title, const std::string& icon) = 0;
    virtual void setMarkerPosition(int handle, double latitude, double longitude) = 0;
    virtual void setMarkerTitle(int handle, const std::string& title) = 0;
    virtual void setMarkerIcon(int handle, const std::string& icon) = 0;
    virtual bool markerPosition(int handle, MapPoint& out) const = 0;
    // colour ARGB; opacity 0..255.
    virtual int addPolyline(const std::vector<MapPoint>& points, std::uint32_t color, float width, int opacity) = 0;

    virtual int markerCount() const = 0;
    virtual int polylineCount() const = 0;
    virtual int polygonCount() const = 0;
    virtual void clearMarkers() = 0;
    virtual void clearPolylines() = 0;
    virtual void clearPolygons() = 0;

    virtual void setCenter(double latitude, double longitude) = 0;
    virtual void zoomToBounds(const MapPoint& northEast, const MapPoint& southWest) = 0;

    // Answered later by onZoomLevel, onBounds, onScreenshot.
    virtual void requestZoomLevel() = 0;
    virtual void requestBounds() = 0;
    virtual void requestScreenshot() = 0;

    // Keyed kind: street view on or off at a heading (degrees).
    virtual void setStreetView(bool enabled, int heading) = 0;
    virtual bool streetViewEnabled() const = 0;
    virtual std::string apiKey() const = 0;
    virtual void setApiKey(const std::string& key) = 0;

    // A failed page load is tried again.
    virtual void reload() = 0;
    // The page is being loaded.
    virtual bool isLoading() const = 0;
    // Why the map cannot show (its engine did not start, its page failed); empty while it can.
    virtual std::string failure() const { return {}; }

    // Events.
    std::function<void(MapView* sender)> onMapInitialized;
    std::function<void(MapView* sender)> onZoomChanged;
    std::function<void(MapView* sender, double level)> onZoomLevel;
    std::function<void(MapView* sender, const MapPoint& northEast, const MapPoint& southWest)> onBounds;
    std::function<void(MapView* sender, const Bitmap& shot)> onScreenshot;
    std::function<void(MapView* sender, bool enabled)> onStreetViewEnabledChange;
    // The map stopped working; failure() tells why.
    std::function<void(MapView* sender)> onFailure;
};

// Makes the map of a kind shown in the native view; set by the program (the web map) or
// by tests (the fake).
using MapViewFactory = std::function<std::unique_ptr<MapView>(NativeView& view, const MapOptions& options)>;
void setMapViewFactory(MapViewFactory factory);
bool hasMapViewFactory();
// Throws when no factory is set.
std::unique_ptr<MapView> createMapView(NativeView& view, const MapOptions& options);

}  // namespace ui
