/*
 * Builds and drives the web map of the ride screen. create makes a shared CourseMap and gives the
 * ride display lambdas that hold it, so the display reaches the map only through those.
 * bindControls wires the form's controls and calls shared_from_this, so it needs the object to be
 * owned by a shared_ptr, as create does. redisplayMap makes the map lazily, once, as an open-tile
 * or keyed map, using settings from the config list with defaults read once from a JSON file. Map
 * view callbacks report loading, zoom, bounds, street view and screenshots, which update
 * WorkoutRun flags such as newMap, centerBike and mapZoomChanged, and markers follow the live and
 * recorded rider positions.
 */
#include "mainform/courses/CourseMap.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <nlohmann/json.hpp>

#include "core/Crypt.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include <cctype>
#include "mainform/courses/Courses.h"
#include "mainform/history/RideStorage.h"
#include "mainform/layout/LayoutSupport.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "platform/Shell.h"
#include "ui/App.h"

namespace mainform {

namespace {

// A file that can't be opened or parsed is logged and gives an empty map. Non-string entries are
// skipped, so their keys fall back to the defaults written in settings().
std::map<std::string, std::string> readMapDefaults() {
    std::map<std::string, std::string> values;
    const std::string path = resourcesDir() + "/defaults/map.json";
    try {
        std::ifstream in(path);
        if (!in) throw std::runtime_error("cannot open the file");
        const nlohmann::json doc = nlohmann::json::parse(in);
        for (const auto& [key, value] : doc.items()) {
            if (value.is_string()) values[key] = value.get<std::string>();
        }
    } catch (const std::exception& e) {
        mlog::error("Map settings " + path + ": " + e.what());
    }
    return values;
}

// Letters, digits and "-_.~" stay as they are; each other byte becomes "%" plus two uppercase hex
// digits, e.g. a space gives "%20" and "/" gives "%2F".
std::string urlEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char ch : text) {
        if (std::isalnum(ch) || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
            out += static_cast<char>(ch);
        } else {
            out += '%';
            out += hex[ch >> 4];
            out += hex[ch & 15];
        }
    }
    return out;
}

void replaceAll(std::string& text, const std::string& what, const std::string& with) {
    // The search resumes after the inserted text, so a replacement that contains `what` is not
    // replaced again.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// Text made only of spaces, tabs and line breaks gives an empty string.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string lowered(std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

std::string number(double value) {
    char buffer[32];
    // Always six decimals, e.g. 52.5 gives "52.500000".
    std::snprintf(buffer, sizeof buffer, "%.6f", value);
    return buffer;
}

}  // namespace

// A dot goes before every group of three digits counted from the right. For 1234567, n is 7 and
// dots go before i = 1 and i = 4, giving "1.234.567"; -1234 gives "-1.234".
std::string thousandsWithDots(std::int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string out;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += '.';
        out += digits[static_cast<std::size_t>(i)];
    }
    return value < 0 ? "-" + out : out;
}

std::vector<std::size_t> courseLineIndexes(std::size_t count) {
    std::vector<std::size_t> indexes;
    // Courses of more than 10000 points are thinned to every second point. For example, 10001
    // points give the indexes 0, 2, …, 10000, which is 5001 of them; a count of 0 gives none.
    const std::size_t step = count > 10000 ? 2 : 1;
    indexes.reserve(count / step + 1);
    for (std::size_t i = 0; i < count; i += step) indexes.push_back(i);
    return indexes;
}

std::string streetViewAddress(const std::string& pattern, double lat, double lon, int heading) {
    std::string url = pattern;
    // Every occurrence of each placeholder is filled: the coordinates with six decimals, the
    // heading as a whole number.
    replaceAll(url, "{lat}", number(lat));
    replaceAll(url, "{lon}", number(lon));
    replaceAll(url, "{heading}", std::to_string(heading));
    return url;
}

std::string keyedTileUrl(const std::string& pattern, const std::string& key) {
    std::string url = pattern;
    // The key is URL-encoded so that characters such as "&" or "/" can't break the address.
    replaceAll(url, "{key}", urlEncode(key));
    return url;
}

}  // namespace mainform

using mainform::layout::num;

CourseMap::CourseMap(TPedalzonF& owner) : FormPart(owner) {
    // openUrl is a hook that can be replaced; by default it hands the address to the platform
    // shell.
    openUrl = [](const std::string& url) { return platform::Shell::open(url); };
}

CourseMap::~CourseMap() = default;

void CourseMap::create(TPedalzonF& owner, RideDisplay& rd) {
    // Each lambda holds the shared_ptr, so the map lives as long as the ride display keeps any of
    // them.
    auto map = std::make_shared<CourseMap>(owner);
    rd.courseMap = map;
    rd.freeMap = [map](bool) { map->freeMap(); };
    rd.redisplayMap = [map] { map->redisplayMap(); };
    rd.isMapVisible = [map] { return map->isMapVisible(); };
    rd.doCenterMap = [map](bool useCurrentPosition) { map->doCenterMap(useCurrentPosition); };
    rd.myResizeGPX = [map] { map->myResizeGPX(); };
    rd.setRGPXZoomSize = [map](bool force) { map->setRGPXZoomSize(force); };
    rd.recreateRGPXZoom = [map](std::int32_t start, bool relayout) { map->recreateRGPXZoom(start, relayout); };
    rd.rGPXZoomClick = [map](ui::Control* sender) { map->rGPXZoomClick(sender); };
    rd.requestMapScreenshot = [map] {
        if (map->mapY) map->mapY->requestScreenshot();
    };
    // Reports whether the map page has finished its first load, as set by gMapYDownloadFinish.
    rd.mapInitialised = [map] { return map->downloadMapFinished; };
    rd.mapPageLoading = [map] { return map->mapY && map->mapY->isLoading(); };
}

void CourseMap::bindControls() {
    c.rGPX = control<ui::Control>("rGPX");
    c.lMapError = control<ui::TextControl>("lMapError");
    c.eConfigGMapsKey = control<ui::Control>("eConfigGMapsKey");
    c.tiGPX = control<ui::Control>("tiGPX");
    c.rExercise = control<ui::Control>("rExercise");
    c.rGPXZoom = control<ui::Control>("rGPXZoom");
    c.rGPXZoomBT = control<ui::Control>("rGPXZoomBT");
    c.btGPXZoom = control<ui::Image>("btGPXZoom");
    c.gpxRect = control<ui::Control>("gpxRect");
    if (c.lMapError) {
        c.lMapError->hitTest = true;
        c.lMapError->onClick = [this](ui::Control* sender) { lMapErrorClick(sender); };
    }
    // The zoom button and its image share one click handler.
    if (c.rGPXZoomBT) c.rGPXZoomBT->onClick = [this](ui::Control* sender) { btGPXZoomClick(sender); };
    if (c.btGPXZoom) {
        c.btGPXZoom->onClick = [this](ui::Control* sender) { btGPXZoomClick(sender); };
        c.btGPXZoom->onMouseEnter = [this](ui::Control* sender) { btGPXZoomMouseEnter(sender); };
        c.btGPXZoom->onMouseLeave = [this](ui::Control* sender) { btGPXZoomMouseLeave(sender); };
    }
    if (c.rGPXZoom) c.rGPXZoom->onClick = [this](ui::Control* sender) { rGPXZoomClick(sender); };
    if (c.gpxRect) c.gpxRect->onClick = [this](ui::Control* sender) { gpxRectClick(sender); };

    // Holds a shared_ptr to this map; shared_from_this needs the object to be owned by one
    // already, as create arranges.
    form.settingsHelp.chooseMapProvider = [map = shared_from_this()](ui::Control* field) {
        map->eConfigGMapsKeyExit(field);
    };
}

mainform::MapSettings CourseMap::settings() const {
    // The JSON defaults are read only once, on the first call. For each key the config list's
    // value comes first, then the JSON default, then the fallback given here.
    static const std::map<std::string, std::string> defaults = mainform::readMapDefaults();
    auto value = [&](const char* key, const std::string& fallback) {
        const auto it = defaults.find(key);
        const std::string def = it != defaults.end() ? it->second : fallback;
        return form.configList.getStringValue(key, def, true);
    };
    mainform::MapSettings s;
    s.tileUrl = value("MapTileUrl", "");
    s.attribution = value("MapAttribution", "");
    s.tileUrlKeyed = value("MapTileUrlKeyed", "");
    // A keyed map with no tile URL of its own uses the open-map tile URL.
    if (s.tileUrlKeyed.empty()) s.tileUrlKeyed = s.tileUrl;
    s.cycleLayerUrl = value("MapCycleLayerUrl", "");
    s.streetViewUrl = value("StreetViewUrl", "");
    s.defaultKey = value("GMapsDefaultKey", "");
    s.iconBaseUrl = value("MapIconBaseUrl", "pdzmap://app/");
    return s;
}

std::string CourseMap::iconUrl(const std::string& file) const {
    std::string base = settings().iconBaseUrl;
    if (!base.empty() && base.back() != '/') base += '/';
    return base + "downloads/" + file;
}

std::string CourseMap::riderIconUrl(const std::string& file) const { return iconUrl("maps/" + file); }

// ---- Kind and key

void CourseMap::eConfigGMapsKeyExit(ui::Control* sender) {
    // Without a sender the key field itself is read; a blank entry changes nothing.
    ui::Control* field = sender ? sender : c.eConfigGMapsKey;
    const auto* text = dynamic_cast<ui::TextControl*>(field);
    const std::string t = text ? mainform::trimmed(text->text) : std::string();
    if (t.empty()) return;
    RideDisplay& rd = form.rideDisplay;
    // "osm" in any letter case chooses the open map; any other text, a key included, chooses the
    // keyed map.
    const bool osm = mainform::lowered(t) == "osm";
    // A map already made keeps its kind: the creations do nothing while it exists.
    rd.allowOSMap = osm;
    rd.allowGMap = !osm;
    // Only a masked form of a private key is logged.
    if (!osm && t != "googlemaps") mlog::info("Maps key: " + core::maskSecret(t));
}

void CourseMap::chooseKey() {
    // Dereferences mapY, so it runs only after createMap has made the map.
    const auto* text = dynamic_cast<ui::TextControl*>(c.eConfigGMapsKey);
    const std::string t = text ? mainform::trimmed(text->text) : std::string();
    // A private key is used when the field holds something other than "googlemaps"; otherwise the
    // default key from the settings is used.
    if (!t.empty() && t != "googlemaps") {
        // The key is set only when it differs from the current one, with the change wrapped in
        // beginUpdate/endUpdate.
        if (mapY->apiKey() != t) {
            mapY->beginUpdate();
            mapY->setApiKey(t);
            mapY->endUpdate();
            mlog::info("Use private GoogleMaps-API-Key: " + core::maskSecret(t));
        }
    } else {
        const std::string key = settings().defaultKey;
        if (mapY->apiKey() != key) {
            mapY->beginUpdate();
            mapY->setApiKey(key);
            mapY->endUpdate();
            mlog::info("Use default GoogleMaps-API-Key");
        }
    }
}

// ---- Creation

void CourseMap::createOsMapX() { createMap(ui::MapKind::Open); }

// Both creators go through createMap, which does nothing while any map exists, whichever kind it
// is.
void CourseMap::createGMapY() { createMap(ui::MapKind::Keyed); }

void CourseMap::createMap(ui::MapKind kind) {
    if (mapY) return;
    if (!ui::hasMapViewFactory()) {
        // Tools built without the web map.
        static bool told = false;
        // The flag is static, so this note is logged once per process, not once per map.
        if (!told) mlog::info("Course map: no map view in this program");
        told = true;
        return;
    }
    const bool keyed = kind == ui::MapKind::Keyed;
    mlog::info(keyed ? "Create GMapY" : "Create osMapX");
    const mainform::MapSettings s = settings();
    ui::MapOptions options;
    options.kind = kind;
    // Only a keyed map gets its own tile URL, the cycle layer, street view and the street view
    // control; an open map gets empty strings for these.
    options.tileUrl = keyed ? s.tileUrlKeyed : s.tileUrl;
    options.attribution = s.attribution;
    options.cycleLayerUrl = keyed ? s.cycleLayerUrl : std::string();
    options.streetViewUrl = keyed ? s.streetViewUrl : std::string();
    options.showStreetViewControl = keyed;
    // The native view is made once and reused whenever the map is created again; it sits in rGPX
    // when that control is bound, otherwise on the form.
    if (!view_) {
        view_ = c.rGPX ? c.rGPX->add<ui::NativeView>("mapY", ui::NativeView::ViewKind::Map)
                       : form.add<ui::NativeView>("mapY", ui::NativeView::ViewKind::Map);
    }
    // Stays hidden until redisplayMap shows it.
    view_->visible = false;
    mapY = ui::createMapView(*view_, options);
    form.rideDisplay.mapY = view_;
    mlog::info(keyed ? "Init GMapY" : "Init osMapX");
    if (keyed) {
        mapY->setStreetView(false, curGpxHeading);
        inStreetView = false;
    }
    const float height = c.rGPX ? c.rGPX->height : 0;
    const float width = form.TabControl ? form.TabControl->width : (c.rGPX ? c.rGPX->width : 0);
    // Starts 30 units below the top; gMapYDownloadFinish moves it to y 0 once the page has loaded.
    view_->setBounds(0, 30, width, height);
    mapY->onZoomChanged = [this](ui::MapView* sender) { gmapYZoomChanged(sender); };
    mapY->onZoomLevel = [this](ui::MapView* sender, double level) { gmapYGetZoomLevel(sender, level); };
    if (c.lMapError) {
        c.lMapError->setText(translation::get(
            2525, "Try to load GPX-Map (Internet connection necessary) - please click here to try again."));
        c.lMapError->visible = true;
    }
    // A map that cannot run says why rather than blaming the internet connection.
    const auto showFailure = [this](ui::MapView* sender) {
        const std::string why = sender ? sender->failure() : std::string();
        if (why.empty() || !c.lMapError) return;
        mlog::error("GPX-Map not available: " + why);
        c.lMapError->setText(translation::get(9713, "The map can not be shown:") + " " + why);
        c.lMapError->visible = true;
    };
    mapY->onFailure = showFailure;
    // Called once right away, so a failure the map already reports at creation is shown without
    // waiting for the event.
    showFailure(mapY.get());
    mapY->onMapInitialized = [this](ui::MapView* sender) { gMapYDownloadFinish(sender); };
    mapY->onScreenshot = [this](ui::MapView* sender, const ui::Bitmap& shot) { gMapYCaptureScreenshot(sender, shot); };
    if (keyed) {
        mapY->onStreetViewEnabledChange = [this](ui::MapView* sender, bool on) { streetViewEnabledChange(sender, on); };
    }
    mapY->onBounds = [this](ui::MapView* sender, const ui::MapPoint& ne, const ui::MapPoint& sw) {
        mapGetBounds(sender, ne, sw);
    };
    if (keyed) mlog::info("Init GMapY (2)");
    // A fixed fallback centre, used when there is no exercise, mapSeg is out of range or the
    // segment has no bounds; otherwise the map starts at the middle of segment mapSeg.
    double lat = 40.689247, lon = -74.044502;
    const TExercise* exercise = form.workoutLibrary.exercise.get();
    if (exercise && mapSeg >= 0 && mapSeg < exercise->sequenceList.count()) {
        if (const TGPXBounds* b = exercise->sequenceList[mapSeg]->gpxBounds.get()) {
            lat = b->latMiddle;
            lon = b->lonMiddle;
        }
    }
    mapY->setDefaultPosition(lat, lon);
    if (keyed) {
        mlog::info("Init GMapY (3)");
        chooseKey();
    }
    mlog::info(keyed ? "Finished init GMapY" : "Finished init osMapX");
}

void CourseMap::redisplayMap() {
    WorkoutRun& run = form.workoutRun;
    // Taken before anything is created: only a map that had already loaded when a new course came
    // is panned at the end.
    const bool wasReady = run.newMap && downloadMapFinished;
    try {
        // The open map takes precedence when both kinds are allowed; with neither allowed nothing
        // is shown.
        if (form.rideDisplay.allowOSMap)
            createOsMapX();
        else if (form.rideDisplay.allowGMap)
            createGMapY();
        else
            return;
        if (!mapY) return;
        // A new course zooms to it once and clears newMap. Otherwise, when the course doesn't fit
        // the view, the map centres on the current position.
        if (run.newMap) {
            mlog::info("start redisplay Map");
            zoomGMap();
            run.newMap = false;
        } else if (run.centerBike) {
            mlog::info("doCenterMap because of mapZoomChanged (" + std::to_string(run.mapZoomChanged) + ")");
            doCenterMap(true);
        }
        view_->visible = true;
        view_->bringToFront();
        mlog::info("osmapX visible=true");
        if (wasReady) {
            centerMap = true;
            mapPanTo();
        }
    } catch (const std::exception& e) {
        // The map is dropped and the ride display's view pointer cleared, so the next redisplay
        // creates a fresh map; the error label offers that retry.
        mlog::error(std::string("Error during create map: ") + e.what());
        try {
            mapY.reset();
            if (view_) view_->visible = false;
        } catch (...) {
        }
        form.rideDisplay.mapY = nullptr;
        if (c.lMapError) {
            c.lMapError->setText(
                translation::get(2386, "Error while loading the GPX-Map - please click here to try again."));
            c.lMapError->visible = true;
        }
    }
}

void CourseMap::freeMap() {
    try {
        // Only hides the view; the map object stays, so redisplayMap shows the same map again
        // instead of creating one.
        if (mapY && view_ && view_->visible) {
            view_->visible = false;
            mlog::info("mapY visible=false");
        }
    } catch (const std::exception& e) {
        mlog::error(std::string("Error during free map: ") + e.what());
    }
}

bool CourseMap::isMapVisible() const { return mapY && view_ && view_->visible; }

void CourseMap::lMapErrorClick(ui::Control*) {
    if (mapY) {
        // Setting newMap makes the following redisplay zoom to the course again.
        form.workoutRun.newMap = true;
        // A page that failed to load is loaded again.
        if (!downloadMapFinished) mapY->reload();
    }
    redisplayMap();
}

// ---- Events

void CourseMap::gMapYDownloadFinish(ui::MapView*) {
    mlog::info("Download finish GPX (GMAP/OSM)");
    if (c.lMapError) c.lMapError->visible = false;
    if (view_) view_->setPosition(view_->x, 0);
    // When a share screenshot is waiting, a keyed map is zoomed and an open map is panned.
    const bool sharing = static_cast<bool>(form.rideHistory.shareScreenshot);
    if (sharing && mapY && mapY->kind() == ui::MapKind::Keyed)
        zoomMap();
    else
        mapPanTo();
    downloadMapFinished = true;
    if (sharing) {
        mlog::info("Wait for doShareScreenshot");
        form.rideDisplay.doShareScreenshot = true;
        form.enablePanels(false);
        // Sets the earliest time for the screenshot: 3000 ms expressed in days, the same
        // milliseconds-per-day factor the street-view debounce uses.
        form.rideDisplay.doShareScreenshotEarliest = ui::App::now() + 3000.0 / 86400000.0;
    }
}

void CourseMap::gmapYZoomChanged(ui::MapView*) {
    // Only asks for the level; the answer arrives in gmapYGetZoomLevel.
    if (mapY) mapY->requestZoomLevel();
}

void CourseMap::gmapYGetZoomLevel(ui::MapView*, double level) {
    WorkoutRun& run = form.workoutRun;
    // -2 marks the first report after setup: it is stored as the initial zoom and the state
    // becomes -1. Later reports store the level rounded half-even (13.5 gives 14, 12.5 gives 12)
    // and ask for the bounds, which arrive in mapGetBounds.
    if (run.mapZoomChanged == -2) {
        mlog::info("MapZoomChanged: initial zoom (" + num(level) + ")");
        initialMapZoom = level;
        run.mapZoomChanged = -1;
    } else {
        mlog::info("MapZoomChanged " + num(level));
        run.mapZoomChanged = core::roundHalfEvenInt(level);
        mapZoomLevel = level;
        if (mapY) mapY->requestBounds();
    }
}

namespace {
// The width of a range, e.g. -3 to 5 gives 8 and 2 to 7 gives 5.
double span(double m, double M) { return (m < 0 && M > 0) ? std::fabs(m) + M : std::fabs(M - m); }
std::string boolText(bool b) { return b ? "true" : "false"; }
}  // namespace

void CourseMap::mapGetBounds(ui::MapView*, const ui::MapPoint& ne, const ui::MapPoint& sw) {
    mlog::info("mapGetBounds");
    // The corners are sorted, so it doesn't matter which one the map reports as north-east.
    const double maxLat = std::max(ne.latitude, sw.latitude), minLat = std::min(ne.latitude, sw.latitude);
    const double maxLon = std::max(ne.longitude, sw.longitude), minLon = std::min(ne.longitude, sw.longitude);
    mlog::info("check for overlap");
    const double viewLon = span(minLon, maxLon), viewLat = span(minLat, maxLat);
    const TExercise* exercise = form.workoutLibrary.exercise.get();
    mlog::info("check for sequence (1)" + boolText(exercise != nullptr));
    if (!exercise) {
        mlog::info("mapSeg has the wrong value, have to exit");
        return;
    }
    mlog::info("check for sequence (2)" + std::to_string(exercise->sequenceList.count()) + " " +
               std::to_string(mapSeg));
    if (mapSeg < 0 || mapSeg >= exercise->sequenceList.count()) {
        mlog::info("mapSeg has the wrong value, have to exit");
        return;
    }
    const TGPXBounds* b = exercise->sequenceList[mapSeg]->gpxBounds.get();
    mlog::info("check for sequence (3)" + boolText(b != nullptr));
    if (!b) return;
    mlog::info("check for sequence (4)" + num(b->swBound.longitude) + "/" + num(b->swBound.latitude));
    mlog::info("check for sequence (5)" + num(b->neBound.longitude) + "/" + num(b->neBound.latitude));
    const double courseLon = span(b->swBound.longitude, b->neBound.longitude);
    const double courseLat = span(b->swBound.latitude, b->neBound.latitude);
    bool& centerBike = form.workoutRun.centerBike;
    // The bike is centred when the course is wider or taller than the visible area. For example, a
    // course 0.2° wide in a view 0.1° wide sets centerBike. The early returns above leave the flag
    // as it was.
    centerBike = courseLon > viewLon || courseLat > viewLat;
    mlog::info("NewBounds  " + num(maxLon) + "/" + num(maxLat) + " " + num(minLon) + "/" + num(minLat) + " " +
               num(viewLon) + "*" + num(viewLat));
    mlog::info("CentBounds " + num(b->neBound.longitude) + "/" + num(b->neBound.latitude) + " " +
               num(b->swBound.longitude) + "/" + num(b->swBound.latitude) + " " + num(courseLon) + "*" +
               num(courseLat) + " " + boolText(centerBike));
    ui::MapPoint at;
    if (centerBike && bikeMarker >= 0 && mapY && mapY->markerPosition(bikeMarker, at))
        mapY->setCenter(at.latitude, at.longitude);
}

void CourseMap::doCenterMap(bool useCurrentPosition) {
    mlog::info("doCenterMap");
    TGPXBounds* b = findCourse();
    if (!b) return;
    const double lat = curGpxLat(), lon = curGpxLon();
    // 0 stands for no known position. When the current position is used, it is written into the
    // course bounds' middle, so later centring on that middle also uses it.
    if ((useCurrentPosition || form.workoutRun.centerBike) && lat != 0 && lon != 0) {
        b->latMiddle = lat;
        b->lonMiddle = lon;
    }
    if (mapY) mapY->setCenter(b->latMiddle, b->lonMiddle);
}

void CourseMap::streetViewEnabledChange(ui::MapView*, bool enabled) {
    if (!downloadMapFinished || !mapY) return;
    const TDateTime now = ui::App::now();
    // Times count in days, so the difference times 86,400,000 is milliseconds; a change within one
    // second of the last accepted one is ignored.
    if (lastInStreetViewChange != 0 && (now - lastInStreetViewChange) * 86400000.0 < 1000) return;
    lastInStreetViewChange = now;
    bool& centerBike = form.workoutRun.centerBike;
    // The handler is detached while street view is switched, so an event raised by this switch
    // can't re-enter; every branch puts it back.
    auto handler = std::move(mapY->onStreetViewEnabledChange);
    mapY->onStreetViewEnabledChange = nullptr;
    if (enabled && !inStreetView) {
        mapY->setStreetView(true, curGpxHeading);
        mapY->onStreetViewEnabledChange = std::move(handler);
        // Entering street view saves centerBike and forces it on; leaving restores the saved
        // value.
        lastCenterBike = centerBike;
        centerBike = true;
        inStreetView = true;
        mapY->beginUpdate();
        mapY->setCenter(curGpxLat(), curGpxLon());
        mapY->endUpdate();
        mlog::info("StreetViewEnabledChange: switch to StreetView (" + boolText(enabled) + "/" + boolText(centerBike) +
                   "/" + boolText(inStreetView) + ")");
        const std::string pattern = settings().streetViewUrl;
        // With a street view address pattern set, the same spot also opens outside the program.
        if (!pattern.empty() && openUrl)
            openUrl(mainform::streetViewAddress(pattern, curGpxLat(), curGpxLon(), curGpxHeading));
    } else if (!enabled && inStreetView) {
        mapY->setStreetView(false, curGpxHeading);
        mapY->onStreetViewEnabledChange = std::move(handler);
        inStreetView = false;
        centerBike = lastCenterBike;
        mlog::info("StreetViewEnabledChange: deactivate StreetView (" + boolText(enabled) + "/" +
                   boolText(centerBike) + "/" + boolText(inStreetView) + ")");
    } else {
        mapY->onStreetViewEnabledChange = std::move(handler);
    }
}

namespace {
// The heading rule; false when it leaves the heading unchanged.
bool heading(double dLat, double dLon, std::int32_t& out) {
    // The heading is measured clockwise from north, with dLat as the north part and dLon as the
    // east part, and kDeg turns the radians into degrees. For example, dLat 1 and dLon 1 give 90 -
    // 45 = 45, and dLat 1 and dLon -1 give 270 + 45 = 315. Pure north gives 0, pure south 180, and
    // no movement leaves the heading unchanged.
    constexpr double kDeg = 57.29577951308232;
    if (dLon > 0) {
        out = core::roundHalfEvenInt((M_PI / 2 - std::atan(dLat / dLon)) * kDeg);
    } else if (dLon < 0) {
        out = core::roundHalfEvenInt((3 * M_PI / 2 - std::atan(dLat / dLon)) * kDeg);
    } else if (dLat > 0) {
        out = 0;
    } else if (dLat < 0) {
        out = 180;
    } else {
        return false;
    }
    return true;
}
}  // namespace

void CourseMap::calcGPXHeading(const TGPXList& course, std::int32_t index) {
    // The heading points from the current position to the point after index. It needs such a
    // point, so the last index or one out of range keeps the old heading.
    if (index < 0 || index + 1 >= course.count()) return;
    const TGPXData& next = *course[index + 1];
    std::int32_t h = 0;
    if (heading(next.lat - curGpxLat(), next.lon - curGpxLon(), h)) curGpxHeading = h;
}

void CourseMap::calcGPXRawHeading(const TGPXRawList& course, std::int32_t index) {
    // The same rule applied to raw points.
    if (index < 0 || index + 1 >= course.count()) return;
    const TGPXRawData& next = *course[index + 1];
    std::int32_t h = 0;
    if (heading(next.lat - curGpxLat(), next.lon - curGpxLon(), h)) curGpxHeading = h;
}

void CourseMap::gMapYCaptureScreenshot(ui::MapView*, const ui::Bitmap& shot) {
    mlog::info("Capture map screenshot");
    if (ui::BitmapPtr& share = form.rideHistory.shareScreenshot; share && shot.width() > 0) {
        const int w = share->width();
        // The shot is scaled to the share bitmap's width, keeping its aspect, and pasted at the
        // bottom. For example, a share image 800 wide and a shot of 1600 × 1000 give an 800 × 500
        // copy starting 500 rows above the bottom.
        const int h = core::roundHalfEvenInt(shot.height() * (static_cast<double>(w) / shot.width()));
        const ui::Bitmap copy = shot.scaled(w, h);
        const int top = share->height() - h;
        for (int y = 0; y < copy.height(); ++y)
            for (int x = 0; x < copy.width(); ++x) share->setPixel(x, top + y, copy.pixel(x, y));
    }
    form.rideHistory.storage->loadTraining(currentTrainingFilename);
    if (form.TabControl) {
        if (auto* results = dynamic_cast<ui::TabItem*>(form.findChild("tiTrainings")))
            form.TabControl->setActiveTab(results);
    }
    // Destination 0 asks a question (the ids 77 are passed to showQuestion) and 1 saves the image;
    // any other value does neither.
    if (shareScreenshotDestination == 0)
        form.showQuestion(translation::get(3093, "Should I post your training result on Facebook?"), 77, 77);
    else if (shareScreenshotDestination == 1)
        saveShareScreenshotUntitled();
}

double CourseMap::curGpxLat() const {
    const Courses* courses = form.rideDisplay.courses.get();
    // 0 without a courses object, which doCenterMap reads as no position.
    return courses ? courses->curGpxLat.load() : 0;
}

double CourseMap::curGpxLon() const {
    const Courses* courses = form.rideDisplay.courses.get();
    return courses ? courses->curGpxLon.load() : 0;
}

// ---- Position markers

void CourseMap::updateMapMarker(bool recorded, const std::string& iconFile, const std::string& suffix, double lat,
                                double lon) {
    // Recorded positions move bike2Marker. Live ones move bikeMarker and also update the shared
    // current position and the street view heading.
    int& marker = recorded ? bike2Marker : bikeMarker;
    if (!recorded) {
        if (Courses* courses = form.rideDisplay.courses.get()) {
            courses->curGpxLat = lat;
            courses->curGpxLon = lon;
        }
        if (mapY && mapY->kind() == ui::MapKind::Keyed && mapY->streetViewEnabled())
            mapY->setStreetView(true, curGpxHeading);
    }
    if (!mapY) return;
    if (marker >= 0) {
        ui::MapPoint at;
        // A marker the map still knows is moved, and its icon is changed only when a suffix is
        // given.
        if (mapY->markerPosition(marker, at)) {
            if (!suffix.empty()) mapY->setMarkerIcon(marker, riderIconUrl(iconFile));
            mapY->setMarkerPosition(marker, lat, lon);
            return;
        }
        marker = -1;  // removed by an overlay rebuild
    }
    // A marker without direction faces right.
    const std::string file = suffix.empty() ? iconFile + "R.png" : iconFile;
    marker = mapY->addMarker(lat, lon, std::string(), riderIconUrl(file));
}

void CourseMap::centerOnBikeMarker() {
    ui::MapPoint at;
    // Does nothing without a map or a bike marker known to the map.
    if (!mapY || bikeMarker < 0 || !mapY->markerPosition(bikeMarker, at)) return;
    mapY->beginUpdate();
    mapY->setCenter(at.latitude, at.longitude);
    mapY->endUpdate();
}
