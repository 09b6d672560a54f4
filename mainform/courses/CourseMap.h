#pragma once
// The course map on the GPX tab (a web map in the native view slot), its overlays, the
// GPX tab layout and the GPX zoom strip of the riding screen.

#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "mainform/shell/FormPart.h"
#include "ui/MapView.h"

class TGPXList;
class TGPXRawList;
class TGPXBounds;
class TSequence;

namespace mainform {

// Map settings: the value in the settings, else our default from resources/defaults/map.json.
struct MapSettings {
    std::string tileUrl;
    std::string attribution;
    std::string tileUrlKeyed;
    std::string cycleLayerUrl;
    std::string streetViewUrl;
    std::string defaultKey;
    std::string iconBaseUrl;
};

// "10.002" for 10002.
std::string thousandsWithDots(std::int64_t value);
// Indexes of the course line that are drawn: all up to 10000 points, else the even ones.
std::vector<std::size_t> courseLineIndexes(std::size_t count);
// The street view address with the position and heading filled in (numbers only).
std::string streetViewAddress(const std::string& pattern, double lat, double lon, int heading);
// The tile template of the keyed kind with {key} replaced by the URL-encoded key.
std::string keyedTileUrl(const std::string& pattern, const std::string& key);

}  // namespace mainform

class RideDisplay;

// One per main window, made with its ride display part, which holds it as `courseMap` and
// which it serves through that part's hooks (freeMap, redisplayMap, myResizeGPX,
// recreateRGPXZoom ...).
class CourseMap : public mainform::FormPart, public std::enable_shared_from_this<CourseMap> {
public:
    explicit CourseMap(TPedalzonF& form);
    ~CourseMap() override;
    // Makes the window's course map and fills the part's hooks (each keeps it alive).
    static void create(TPedalzonF& form, RideDisplay& part);
    void bindControls() override;

    // ---- The map component and its state
    std::unique_ptr<ui::MapView> mapY;
    bool downloadMapFinished = false;
    bool centerMap = false;
    bool lastCenterBike = false;
    bool inStreetView = false;
    TDateTime lastInStreetViewChange = 0;
    std::int32_t mapSeg = -1;
    double mapZoomLevel = 0;
    double initialMapZoom = 0;
    // Rider 1's heading; the position is the courses' (curGpxLat, curGpxLon).
    std::atomic<std::int32_t> curGpxHeading{0};
    // Position markers of the riders (handles of mapY; -1 none).
    int bikeMarker = -1;
    int bike2Marker = -1;
    // Set by the sharing of a ride: 0 ask whether to post, 1 photo for the upload.
    std::int32_t shareScreenshotDestination = 0;
    std::string currentTrainingFilename;
    mainform::Hook<void()> saveShareScreenshotUntitled;
    // Opens an address in the desktop's browser (platform::Shell::open by default).
    std::function<bool(const std::string& url)> openUrl;

    mainform::MapSettings settings() const;
    // Moves the recorded-ride or rider marker to lat/lon with the icon's direction suffix; makes it
    // on the map's first position after a rebuild. The rider marker also becomes the map position.
    void updateMapMarker(bool recorded, const std::string& iconFile, const std::string& suffix, double lat, double lon);
    // Centres the map on the rider marker.
    void centerOnBikeMarker();

    // ---- Course map
    void createOsMapX();
    void createGMapY();
    void redisplayMap();
    void freeMap();
    bool isMapVisible() const;
    void lMapErrorClick(ui::Control* sender);
    void gMapYDownloadFinish(ui::MapView* sender);
    void gmapYZoomChanged(ui::MapView* sender);
    void gmapYGetZoomLevel(ui::MapView* sender, double level);
    void mapGetBounds(ui::MapView* sender, const ui::MapPoint& northEast, const ui::MapPoint& southWest);
    void streetViewEnabledChange(ui::MapView* sender, bool enabled);
    void gMapYCaptureScreenshot(ui::MapView* sender, const ui::Bitmap& shot);
    void doCenterMap(bool useCurrentPosition);
    void calcGPXHeading(const TGPXList& course, std::int32_t index);
    void calcGPXRawHeading(const TGPXRawList& course, std::int32_t index);
    // The maps-key field: chooses the kind (and logs the masked key).
    void eConfigGMapsKeyExit(ui::Control* sender);

    // ---- Overlays
    void zoomGMap();
    void mapPanTo();
    void zoomMap();
    void doCenterMapTo(double latitude, double longitude);
    // The icon address of a marker image file.
    std::string iconUrl(const std::string& file) const;
    // The icon address of a rider marker image ("BikeR.png", "Run2L.png" ...).
    std::string riderIconUrl(const std::string& file) const;

    // ---- GPX tab layout
    void myResizeGPX();

    // ---- GPX zoom strip
    void setRGPXZoomSize(bool force);
    void recreateRGPXZoom(std::int32_t start, bool relayout);
    void rGPXZoomClick(ui::Control* sender);
    void btGPXZoomClick(ui::Control* sender);
    void gpxRectClick(ui::Control* sender);
    void btGPXZoomMouseEnter(ui::Control* sender);
    void btGPXZoomMouseLeave(ui::Control* sender);
    std::int32_t lastGPXZoomSetting = 0;
    // Width of the strip's first bar (px), the range of the distance line, and the earliest
    // next move of that line; the course progression reads them on the service thread.
    std::atomic<float> distancelineGPXWidth{0};
    std::atomic<TDateTime> nextDistanceLineCheck{0};

private:
    // Rider 1's course position, kept by the courses; 0 before they exist.
    double curGpxLat() const;
    double curGpxLon() const;
    // The extent of the sequence mapSeg names, or none.
    TGPXBounds* mapBounds() const;
    // From curSeqNr on, the first sequence with an extent (sets mapSeg); none when absent.
    TGPXBounds* findCourse();
    void createMap(ui::MapKind kind);
    void chooseKey();
    void setCenter(double latitude, double longitude);
    ui::NativeView* view_ = nullptr;
    struct Controls {
        ui::Control* rGPX = nullptr;
        ui::TextControl* lMapError = nullptr;
        ui::Control* eConfigGMapsKey = nullptr;
        ui::Control* tiGPX = nullptr;
        ui::Control* rExercise = nullptr;
        ui::Control* rGPXZoom = nullptr;
        ui::Control* rGPXZoomBT = nullptr;
        ui::Image* btGPXZoom = nullptr;
        ui::Control* gpxRect = nullptr;
    } c;
};
