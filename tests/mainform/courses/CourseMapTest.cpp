// The course map on a headless fake map: kind, creation, events, overlays and sharing.

#include <gtest/gtest.h>

#include <cmath>

#include "core/Clock.h"
#include "core/Crypt.h"
#include "mainform/courses/CourseMap.h"
#include "mainform/courses/Courses.h"
#include "mainform/history/RideStorage.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "ui/FakeMapView.h"

namespace {

// Installs a map-view factory that counts the views it makes, can throw once on request and hands
// each FakeMapView the startup failure text; the map's URL opener is replaced with a recorder.
class CourseMapTest : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        ui::setMapViewFactory([this](ui::NativeView& view, const ui::MapOptions& options) -> std::unique_ptr<ui::MapView> {
            // Every factory call is counted, failed ones included, so a failed start plus one
            // retry gives 2.
            ++made;
            if (failNext) {
                // failNext is reset before the throw, so only the next creation fails and a retry
                // succeeds.
                failNext = false;
                throw std::runtime_error("no page");
            }
            auto map = std::make_unique<ui::FakeMapView>(view, options);
            // The failure text is copied when the view is made; a later change to startFailure
            // reaches only views made after a restart.
            map->failureText = startFailure;
            // Points into the view that the map now owns; it is reset to null only by restart.
            fake = map.get();
            return map;
        });
        // Street-view URLs are recorded instead of opened, and success is reported.
        map().openUrl = [this](const std::string& url) {
            opened.push_back(url);
            return true;
        };
    }
    void TearDown() override {
        // Clears the factory so later fixtures do not call a lambda that captures this one.
        ui::setMapViewFactory(nullptr);
        ShellFormFixture::TearDown();
    }
    // A full teardown and setup gives a fresh form, so the map kind, which is chosen once, is
    // chosen again. fake and made start over while opened keeps its entries.
    void restart() {
        TearDown();
        fake = nullptr;
        made = 0;
        SetUp();
    }
    CourseMap& map() { return *form->rideDisplay.courseMap; }
    WorkoutRun& run() { return form->workoutRun; }

    // A workout of one course sequence: extent around (47, 11), given line points.
    TSequence& loadCourse(int linePoints = 3, int circles = 2) {
        // Bounds run from (46.9, 10.8) to (47.1, 11.2) with middle (47, 11). Line point i lies at
        // (46.95 + i*1e-5, 10.85 + i*1e-5), and circle i lies at (47, 11 + 0.01*i) with text i+1.
        // curSeqNr 0 points the map at this sequence.
        auto exercise = std::make_shared<TExercise>();
        auto* seq = new TSequence();
        auto b = std::make_unique<TGPXBounds>();
        b->neBound.latitude = 47.1;
        b->neBound.longitude = 11.2;
        b->swBound.latitude = 46.9;
        b->swBound.longitude = 10.8;
        b->latMiddle = 47;
        b->lonMiddle = 11;
        for (int i = 0; i < linePoints; ++i) {
            auto* p = new TGPXLine();
            p->lat = 46.95 + i * 1e-5;
            p->lon = 10.85 + i * 1e-5;
            b->gpxLineList.add(p);
        }
        for (int i = 0; i < circles; ++i) {
            auto* c = new TGPXCircle();
            c->lat = 47;
            c->lon = 11 + i * 0.01;
            c->text = std::to_string(i + 1);
            b->gpxCircleList.add(c);
        }
        seq->gpxBounds = std::move(b);
        exercise->sequenceList.add(seq);
        form->workoutLibrary.exercise = exercise;
        run().curSeqNr = 0;
        return *seq;
    }
    void addWaypoint(TSequence& seq, int type, const std::string& name) {
        auto* wp = new TGPXWaypoint();
        wp->wpType = type;
        wp->name = name;
        wp->lat = 47.05;
        // Every waypoint sits at (47.05, 11.05), inside the course bounds.
        wp->lon = 11.05;
        seq.gpxBounds->gpxWaypointList.add(wp);
    }
    void setKeyText(const std::string& text) {
        control<ui::Edit>("eConfigGMapsKey").setText(text);
        // The key text is read in the edit's exit handler, so setting the text alone changes
        // nothing.
        map().eConfigGMapsKeyExit(nullptr);
    }

    ui::FakeMapView* fake = nullptr;
    int made = 0;
    bool failNext = false;
    std::string startFailure;
    std::vector<std::string> opened;
};

TEST_F(CourseMapTest, KeyTextChoosesTheKindOnceAndLogsOnlyTheMaskedKey) {
    const std::string ownKey = "AbCdEfGhIjKlMnOpQrStUvWxYz0123456789xyz";
    // "OSM" gives the open kind with no key. The built-in key text with spaces around it gives the
    // keyed kind with an empty key. A longer text is trimmed and used as the key. An empty text
    // keeps the open kind the map starts with.
    struct Case {
        const char* name;
        std::string text;
        ui::MapKind kind;
        std::string key;
    } cases[] = {
        {"osm", "OSM", ui::MapKind::Open, ""},
        {"built-in key", " googlemaps ", ui::MapKind::Keyed, ""},
        {"own key", "  " + ownKey + " ", ui::MapKind::Keyed, ownKey},
        {"empty leaves the start kind", "", ui::MapKind::Open, ""},
    };
    for (const Case& c : cases) {
        // Restarts before each case so the kind is chosen afresh.
        restart();
        testsupport::LogCapture log(2);
        setKeyText(c.text);
        map().redisplayMap();
        ASSERT_NE(fake, nullptr) << c.name;
        EXPECT_EQ(fake->kind(), c.kind) << c.name;
        EXPECT_EQ(fake->key, c.key) << c.name;
        const std::string text = log.text();
        if (!c.key.empty()) {
            EXPECT_NE(text.find("Use private GoogleMaps-API-Key: " + core::maskSecret(ownKey)), std::string::npos);
            EXPECT_EQ(text.find(ownKey), std::string::npos) << "key in clear";
        }
        // The kind stays until the program restarts.
        setKeyText(c.kind == ui::MapKind::Open ? "otherkey" : "osm");
        // Even after a text that would choose the other kind, freeing and showing the map again
        // reuses the one view: made stays 1 and the kind is unchanged.
        map().freeMap();
        map().redisplayMap();
        EXPECT_EQ(made, 1) << c.name;
        EXPECT_EQ(map().mapY->kind(), c.kind) << c.name;
    }
}

TEST_F(CourseMapTest, StartPositionIsTheCourseMiddleElseTheDefault) {
    map().redisplayMap();
    ASSERT_NE(fake, nullptr);
    // Without a course the view starts at a fixed default position, and the error label stays
    // shown until the page initialises.
    EXPECT_DOUBLE_EQ(fake->defaultPosition().latitude, 40.689247);
    EXPECT_DOUBLE_EQ(fake->defaultPosition().longitude, -74.044502);
    EXPECT_TRUE(map().isMapVisible());
    EXPECT_TRUE(control<ui::Label>("lMapError").visible);

    restart();
    loadCourse();
    map().mapSeg = 0;
    // createOsMapX alone centres on the middle of the bounds, (47, 11), but does not make the map
    // visible.
    map().createOsMapX();
    EXPECT_DOUBLE_EQ(fake->defaultPosition().latitude, 47);
    EXPECT_DOUBLE_EQ(fake->defaultPosition().longitude, 11);
    EXPECT_FALSE(map().isMapVisible());
}

TEST_F(CourseMapTest, NoKindAllowedDoesNothing) {
    form->rideDisplay.allowOSMap = form->rideDisplay.allowGMap = false;
    map().redisplayMap();
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(control<ui::Label>("lMapError").visible);
}

TEST_F(CourseMapTest, ZoomAnswersFirstInitialThenRoundedWithBoundsRequest) {
    loadCourse();
    run().newMap = true;
    map().redisplayMap();
    // After initialise the download counts as finished, and mapZoomChanged stays -2 until a zoom
    // level is answered.
    fake->initialise();
    EXPECT_TRUE(map().downloadMapFinished);
    EXPECT_EQ(run().mapZoomChanged, -2);
    fake->calls.clear();
    fake->onZoomChanged(fake);
    EXPECT_EQ(fake->count("requestZoomLevel"), 1);
    // The first answer becomes initialMapZoom and moves mapZoomChanged to -1 with no bounds
    // request. Each later answer is rounded into mapZoomChanged (13.6 gives 14), kept unrounded in
    // mapZoomLevel, and followed by a bounds request.
    fake->answerZoomLevel(12.4);
    EXPECT_EQ(run().mapZoomChanged, -1);
    EXPECT_DOUBLE_EQ(map().initialMapZoom, 12.4);
    EXPECT_EQ(fake->count("requestBounds"), 0);
    fake->answerZoomLevel(13.6);
    EXPECT_EQ(run().mapZoomChanged, 14);
    EXPECT_DOUBLE_EQ(map().mapZoomLevel, 13.6);
    EXPECT_EQ(fake->count("requestBounds"), 1);
    fake->answerZoomLevel(15.0);
    EXPECT_EQ(run().mapZoomChanged, 15);
}

TEST_F(CourseMapTest, BoundsDecideWhetherTheMapFollowsTheBike) {
    // The course spans 0.4 degrees of longitude and 0.2 of latitude.
    struct Case {
        const char* name;
        ui::MapPoint ne, sw;
        bool follow;
    } cases[] = {
        {"view larger", {47.5, 11.5}, {46.5, 10.5}, false},
        {"view narrower", {47.5, 11.1}, {46.5, 10.9}, true},
        {"view lower", {47.05, 11.5}, {46.95, 10.5}, true},
        {"view across zero", {0.5, 0.3}, {-0.5, -0.3}, false},
    };
    loadCourse();
    map().redisplayMap();
    fake->initialise();
    // Following centres on this marker, so its longitude 11.02 is the expected centre.
    map().bikeMarker = fake->addMarker(47.01, 11.02, "", "");
    // The map follows when the view is narrower than the course in either direction. "View
    // narrower" spans 11.1 - 10.9 = 0.2 of longitude, under 0.4, so it follows. "View lower" spans
    // 0.1 of latitude, under 0.2. "View across zero" spans 1.0 and 0.6, wider in both, so it does
    // not follow.
    for (const Case& c : cases) {
        map().mapSeg = 0;
        fake->calls.clear();
        fake->answerBounds(c.ne, c.sw);
        EXPECT_EQ(run().centerBike, c.follow) << c.name;
        EXPECT_EQ(fake->count("setCenter"), c.follow ? 1 : 0) << c.name;
        if (c.follow) {
            EXPECT_DOUBLE_EQ(fake->center.longitude, 11.02) << c.name;
        }
    }
    // A wrong sequence index is ignored.
    run().centerBike = false;
    // Index 3 names no sequence of this one-sequence workout, so these bounds, which are narrower
    // in both directions, change nothing.
    map().mapSeg = 3;
    fake->answerBounds({47.05, 11.1}, {46.95, 10.9});
    EXPECT_FALSE(run().centerBike);
}

TEST_F(CourseMapTest, StreetViewSwitchGuards) {
    core::FakeClock clock;
    setKeyText("googlemaps");
    // The template's lat, lon and heading fields are filled from the current course position and
    // heading.
    form->configList.storeStringValue("StreetViewUrl", "https://street.example/?p={lat},{lon}&h={heading}");
    loadCourse();
    map().redisplayMap();
    form->rideDisplay.courses->curGpxLat = 47.5;
    form->rideDisplay.courses->curGpxLon = 11.25;
    map().curGpxHeading = 90;
    // A street-view switch before initialise is ignored.
    fake->onStreetViewEnabledChange(fake, true);
    EXPECT_FALSE(map().inStreetView) << "before initialisation";
    fake->initialise();
    run().centerBike = false;
    // Entering forces centerBike on, centres on the current position and opens the URL once. In
    // it, 47.5 and 11.25 are written with six decimals and heading 90 as a whole number.
    fake->onStreetViewEnabledChange(fake, true);
    EXPECT_TRUE(map().inStreetView);
    EXPECT_TRUE(fake->streetView);
    EXPECT_TRUE(run().centerBike);
    EXPECT_DOUBLE_EQ(fake->center.latitude, 47.5);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://street.example/?p=47.500000,11.250000&h=90");
    // Leaving is refused within 1000 ms of entering: at 999 ms it is too soon and at 1001 ms it is
    // accepted. No second URL is opened.
    clock.advanceMs(999);
    fake->onStreetViewEnabledChange(fake, false);
    EXPECT_TRUE(map().inStreetView) << "within 1000 ms";
    clock.advanceMs(2);
    fake->onStreetViewEnabledChange(fake, false);
    EXPECT_FALSE(map().inStreetView);
    EXPECT_FALSE(run().centerBike) << "back to the value before";
    EXPECT_EQ(opened.size(), 1u);
    ASSERT_TRUE(fake->onStreetViewEnabledChange) << "handler attached again";
}

TEST_F(CourseMapTest, HeadingToTheNextPoint) {
    struct Case {
        const char* name;
        double dLat, dLon;
        int heading;
    } cases[] = {
        {"north", 1, 0, 0},        {"east", 0, 1, 90},        {"south", -1, 0, 180},
        {"west", 0, -1, 270},      {"north-west", 1, -1, 315}, {"same point", 0, 0, 123},
    };
    // Headings are whole degrees clockwise from north toward the next point. A next point equal to
    // the current one leaves the heading as it was, here 123.
    for (const Case& c : cases) {
        TGPXList course;
        for (int i = 0; i < 2; ++i) {
            auto* p = new TGPXData();
            p->lat = 10 + i * c.dLat;
            p->lon = 20 + i * c.dLon;
            course.add(p);
        }
        TGPXRawList raw;
        for (int i = 0; i < 2; ++i) {
            auto* p = new TGPXRawData();
            p->lat = 10 + i * c.dLat;
            p->lon = 20 + i * c.dLon;
            raw.add(p);
        }
        form->rideDisplay.courses->curGpxLat = 10;
        form->rideDisplay.courses->curGpxLon = 20;
        // Reset to 123 before each call, so an unchanged value shows that the call left it alone.
        map().curGpxHeading = 123;
        map().calcGPXHeading(course, 0);
        EXPECT_EQ(map().curGpxHeading, c.heading) << c.name;
        map().curGpxHeading = 123;
        map().calcGPXRawHeading(raw, 0);
        EXPECT_EQ(map().curGpxHeading, c.heading) << c.name << " raw";
        map().curGpxHeading = 123;
        // Index 1 is the last point and has no next point, so the heading stays.
        map().calcGPXHeading(course, 1);
        EXPECT_EQ(map().curGpxHeading, 123) << c.name << " last point";
    }
}

TEST_F(CourseMapTest, RebuildHoldsMarksWaypointsEndAndOneLine) {
    TSequence& seq = loadCourse(3, 2);
    const std::string hostile = "<img src=x onerror=\"bridge.pwn()\">Alp & \"Hütte\"";
    addWaypoint(seq, 0, hostile);
    addWaypoint(seq, 2, "WC");
    run().newMap = true;
    map().redisplayMap();
    map().bikeMarker = fake->addMarker(1, 1, "", "");
    // The second rebuild with newMap removes the old overlays, the bike marker among them, which
    // goes back to -1.
    run().newMap = true;
    map().redisplayMap();
    EXPECT_EQ(map().bikeMarker, -1);
    // Two circles, two waypoints and one end marker.
    ASSERT_EQ(fake->markerCount(), 2 + 2 + 1);
    std::vector<std::string> icons, titles;
    for (const auto& [handle, m] : fake->markers) {
        icons.push_back(m.icon);
        titles.push_back(m.title);
    }
    const std::string base = "pdzmap://app/downloads/";
    // Icons come in the order the fake lists its markers: the circles' km markers, waypoint type 0
    // as point, type 2 as toilet, then the end.
    EXPECT_EQ(icons, (std::vector<std::string>{base + "km_marker_1.png", base + "km_marker_2.png",
                                               base + "point.png", base + "toilet.png", base + "end.png"}));
    EXPECT_EQ(titles[2], hostile) << "titles are passed on as data";
    ASSERT_EQ(fake->polylineCount(), 1);
    const auto& line = fake->polylines.begin()->second;
    EXPECT_EQ(line.points.size(), 3u);
    EXPECT_EQ(line.color, 0xFFFF00FFu);
    EXPECT_EQ(line.width, 2);
    EXPECT_EQ(line.opacity, 255);
    EXPECT_EQ(fake->updateDepth, 0);
    // All drawing of one rebuild in one batch.
    EXPECT_FALSE(run().newMap);
}

TEST_F(CourseMapTest, LongCourseLinesKeepEverySecondPoint) {
    // Above 10000 line points only even indices are drawn. 10001 points have indices 0 to 10000,
    // whose even ones number 5001 and end at 10000. 10002 points also give 5001, dropping index
    // 10001. The log prints the full count with a dot as the thousands separator, then the drawn
    // count.
    struct Case {
        int points;
        std::size_t drawn;
        const char* logLine;
    } cases[] = {
        {10000, 10000, "Create Polylines: 10.000 10000"},
        {10001, 5001, "Create Polylines: 10.001 5001"},
        {10002, 5001, "Create Polylines: 10.002 5001"},
    };
    for (const Case& c : cases) {
        restart();
        loadCourse(c.points, 0);
        run().newMap = true;
        testsupport::LogCapture log(2);
        map().redisplayMap();
        ASSERT_EQ(fake->polylineCount(), 1);
        const auto& pts = fake->polylines.begin()->second.points;
        EXPECT_EQ(pts.size(), c.drawn) << c.points;
        // The last drawn latitude is at index 10000 when thinned, else at the last index, 1e-5 per
        // index above 46.95.
        EXPECT_DOUBLE_EQ(pts.back().latitude, 46.95 + (c.points > 10000 ? 10000 : c.points - 1) * 1e-5) << c.points;
        EXPECT_NE(log.text().find(c.logLine), std::string::npos) << c.points;
    }
}

TEST_F(CourseMapTest, CourseWithoutLinePointsHasNoEndMarkerAndPansToTheMiddle) {
    // With no line points there is no end marker, so only the one circle's marker remains, and the
    // line is made empty.
    loadCourse(0, 1);
    // A first show and initialise come before the rebuild, so zooming to the bounds and centring
    // run on an initialised page.
    map().redisplayMap();
    fake->initialise();
    fake->calls.clear();
    run().newMap = true;
    map().redisplayMap();
    EXPECT_EQ(fake->markerCount(), 1);
    ASSERT_EQ(fake->polylineCount(), 1);
    EXPECT_TRUE(fake->polylines.begin()->second.points.empty());
    EXPECT_GE(fake->count("zoomToBounds"), 1);
    EXPECT_DOUBLE_EQ(fake->center.latitude, 47);
    EXPECT_DOUBLE_EQ(fake->boundsNorthEast.latitude, 47.1);
    EXPECT_EQ(run().mapZoomChanged, -2);
    // No pan is pending any more: nothing at all, not even the zoom.
    fake->calls.clear();
    map().mapPanTo();
    EXPECT_TRUE(fake->calls.empty());
}

TEST_F(CourseMapTest, ShareShotFillsTheLowerPartOfTheSharePicture) {
    loadCourse();
    map().redisplayMap();
    // An 800x600 black share picture; the map shot answered below is 1000x500 green.
    form->rideHistory.shareScreenshot = std::make_shared<ui::Bitmap>(800, 600, 0xFF000000);
    std::vector<std::string> loaded;
    form->rideHistory.storage->loadTraining = [&](const std::string& f) { loaded.push_back(f); };
    map().currentTrainingFilename = "ride.pdz";
    map().shareScreenshotDestination = 1;
    int saved = 0;
    map().saveShareScreenshotUntitled = [&] { ++saved; };
    ui::Bitmap shot(1000, 500, 0xFF00FF00);
    fake->answerScreenshot(shot);
    const ui::Bitmap& share = *form->rideHistory.shareScreenshot;
    // Rows 0 to 199 stay black and rows 200 to 599 take the shot, the lower 400 of 600 rows. The
    // training named in currentTrainingFilename is then loaded once, the picture saved once and
    // the Trainings tab shown.
    EXPECT_EQ(share.pixel(10, 199), 0xFF000000u);
    EXPECT_EQ(share.pixel(10, 200), 0xFF00FF00u);
    EXPECT_EQ(share.pixel(799, 599), 0xFF00FF00u);
    EXPECT_EQ(loaded, std::vector<std::string>{"ride.pdz"});
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(form->TabControl->activeTab()->name, "tiTrainings");
}

TEST_F(CourseMapTest, AMapThatCannotRunSaysWhy) {
    // An engine that does not start names its reason in place of the internet connection.
    testsupport::LogCapture log;
    // The fake is made with this text as its failure; the label and the log each carry it after
    // their own prefix.
    startFailure = "the web engine does not start for the root user";
    map().redisplayMap();
    auto& label = control<ui::Label>("lMapError");
    EXPECT_TRUE(label.visible);
    EXPECT_EQ(label.text, "The map can not be shown: the web engine does not start for the root user");
    EXPECT_TRUE(log.contains("GPX-Map not available: the web engine does not start for the root user"));
    // One that stops later does the same.
    startFailure.clear();
    // Cleared first, since the factory copies it into the next view.
    restart();
    map().redisplayMap();
    ASSERT_NE(fake, nullptr);
    EXPECT_NE(control<ui::Label>("lMapError").text.find("Internet connection necessary"), std::string::npos);
    fake->fail("its page could not be loaded");
    EXPECT_EQ(control<ui::Label>("lMapError").text, "The map can not be shown: its page could not be loaded");
}

TEST_F(CourseMapTest, FailedCreationShowsTheErrorAndAClickRetries) {
    failNext = true;
    // The factory throws, so no view is kept and the label shows the loading error.
    map().redisplayMap();
    EXPECT_EQ(map().mapY, nullptr);
    auto& label = control<ui::Label>("lMapError");
    EXPECT_TRUE(label.visible);
    EXPECT_NE(label.text.find("Error while loading the GPX-Map"), std::string::npos);
    // A click on the label retries: a second view is made and the label says it is trying, until
    // initialise hides it.
    label.onClick(&label);
    EXPECT_NE(map().mapY, nullptr);
    EXPECT_EQ(made, 2);
    EXPECT_NE(label.text.find("Try to load GPX-Map"), std::string::npos);
    fake->initialise();
    EXPECT_FALSE(label.visible);
    // Hiding keeps the component.
    map().freeMap();
    EXPECT_FALSE(map().isMapVisible());
    EXPECT_NE(map().mapY, nullptr);
}

}  // namespace

namespace {

// The course tick's marker update on the map: made on the first position, then moved and turned.
TEST_F(CourseMapTest, PositionMarkersAreMadeOnceThenMovedAndTurned) {
    loadCourse(3, 0);
    run().newMap = true;
    map().redisplayMap();
    ASSERT_NE(fake, nullptr);
    // Markers from the rebuild are counted first, so only the position markers are compared.
    const int before = fake->markerCount();
    const std::string base = "pdzmap://app/downloads/maps/";

    map().updateMapMarker(false, "Bike", "", 46.95, 10.85);
    ASSERT_GE(map().bikeMarker, 0);
    EXPECT_EQ(fake->markerCount(), before + 1);
    EXPECT_EQ(fake->markers.at(map().bikeMarker).icon, base + "BikeR.png") << "no direction faces right";
    EXPECT_EQ(form->rideDisplay.courses->curGpxLat.load(), 46.95);

    // The position and icon change in place, and curGpxLat follows to 46.96.
    map().updateMapMarker(false, "BikeL.png", "L.png", 46.96, 10.86);
    EXPECT_EQ(fake->markerCount(), before + 1) << "the marker is moved, not made again";
    const auto& rider = fake->markers.at(map().bikeMarker);
    EXPECT_EQ(rider.icon, base + "BikeL.png");
    EXPECT_DOUBLE_EQ(rider.at.latitude, 46.96);
    EXPECT_DOUBLE_EQ(rider.at.longitude, 10.86);

    // true addresses a second, separate marker, made on its first position like the first one.
    map().updateMapMarker(true, "Run2R.png", "R.png", 46.9, 10.8);
    ASSERT_GE(map().bike2Marker, 0);
    EXPECT_NE(map().bike2Marker, map().bikeMarker);
    EXPECT_EQ(fake->markers.at(map().bike2Marker).icon, base + "Run2R.png");
    EXPECT_EQ(form->rideDisplay.courses->curGpxLat.load(), 46.96) << "the recorded ride does not move the map position";

    fake->calls.clear();
    // Centring uses the first marker's position and leaves every update begun also ended.
    map().centerOnBikeMarker();
    EXPECT_DOUBLE_EQ(fake->center.latitude, 46.96);
    EXPECT_EQ(fake->updateDepth, 0);

    // An overlay rebuild removes the markers; the next position makes them again.
    run().newMap = true;
    map().redisplayMap();
    EXPECT_EQ(map().bikeMarker, -1);
    map().updateMapMarker(false, "BikeR.png", "R.png", 46.95, 10.85);
    EXPECT_GE(map().bikeMarker, 0);
}

}  // namespace

namespace {

// The ride tick's screenshot log reads the page's loading state through the ride display part.
TEST_F(CourseMapTest, PageLoadingStateReachesTheRideDisplay) {
    RideDisplay& rd = form->rideDisplay;
    // mapPageLoading is false while there is no view. With a view it reports the fake's loading
    // flag, and mapInitialised turns true only after initialise.
    EXPECT_EQ(rd.mapPageLoading(), false) << "no map yet";
    loadCourse();
    map().redisplayMap();
    ASSERT_NE(fake, nullptr);
    fake->loading = true;
    EXPECT_EQ(rd.mapPageLoading(), true);
    EXPECT_EQ(rd.mapInitialised(), false);
    fake->loading = false;
    fake->initialise();
    EXPECT_EQ(rd.mapPageLoading(), false);
    EXPECT_EQ(rd.mapInitialised(), true);
}

}  // namespace
