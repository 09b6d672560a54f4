/*
 * Tests for a ride's GPX course parts: fitting raw course heights to a smoothed course, opening a
 * part at a course offset, and saving parts as GPX files. smoothCourse and rawCourse build the two
 * course lists by hand. addNewPartX fits every raw point's heightCalc, heightCalcStr and calcPoint
 * against the smoothed points, and only with a ratio of 100 opens a part that starts at the raw
 * point matching the offset. TTraining::addNewPart passes through only when the ride has a parts
 * list, and also notes each opened part in the crash journal. save writes one GPX file per part
 * that has points, and the output is checked text for text, by xmllint, by pugixml and, when
 * gpsbabel is on PATH, through its CSV.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "core/Numbers.h"
#include "model/GPX.h"
#include "ride/Training.h"
#include "ride/WorkoutInfo.h"
#include "tests/ride/ExportTestSupport.h"
#include "tests/ride/GpsbabelRun.h"
#include "tests/support/TestSupport.h"

namespace {

using exporttest::kMs;

// The file format settings. They are used for every float in the log text and for the numbers that
// save writes.
const TFormatSettings kFs = core::fileFormatSettings();

// The start time for every part in these tests. Under ZuluGuard(-60) it is saved as 09:00:00Z.
TDateTime partStart() { return core::encodeDateTime(2024, 3, 5, 10, 0, 0, 0); }

// A smoothed course: heights above `minHeight`, each segment `length` metres long and flat in plan.
std::unique_ptr<TGPXList> smoothCourse(double minHeight, const std::vector<double>& heights,
                                       const std::vector<double>& lengths) {
    // minHeight is the base for the smoothed heights. With minHeight 100 and heights 0, 10 and 20,
    // the fitted raw heights come out as 100, 110 and 120.
    auto list = std::make_unique<TGPXList>();
    list->minHeight = minHeight;
    for (std::size_t i = 0; i < heights.size(); ++i) {
        auto* d = new TGPXData();
        d->height = heights[i];
        d->horzDist = lengths[i];
        d->dist = lengths[i];
        list->add(d);
    }
    return list;
}

// Raw course points at the given distances from their predecessors, 10 s apart.
std::unique_ptr<TGPXRawList> rawCourse(const std::vector<double>& steps, const std::vector<double>& heights) {
    // Each step is the distance from the previous point, so the steps 0, 50, 50 place the points
    // at 0, 50 and 100 m along the course.
    auto list = std::make_unique<TGPXRawList>();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        auto* p = new TGPXRawData();
        p->dist = steps[i];
        p->horzDist = steps[i];
        p->height = heights[i];
        // The height text is built as the whole-number height plus ".0" (90 gives "90.0"). That
        // makes it easy to tell from a fitted text, which has no ".0", when the "too few" case
        // expects the raw texts to stay.
        p->heightStr = std::to_string(static_cast<int>(heights[i])) + ".0";
        // The coordinate texts differ from point to point ("47.100", "47.101", …), so a part's
        // first point shows which raw point it was taken from.
        p->latStr = "47." + std::to_string(100 + i);
        p->lonStr = "8." + std::to_string(500 + i);
        // The points are 10 s apart. PartBeginsAtTheCourseOffset depends on this spacing, because
        // the offset is matched against these times.
        p->time = core::encodeDateTime(2023, 6, 1, 8, 0, 0, 0) + static_cast<double>(i) * 10000 * kMs;
        list->add(p);
    }
    return list;
}

// The expected fitted values for one raw point: heightCalc, heightCalcStr, and calcPoint, which is
// true when the point counts as lying on a smoothed point.
struct Fitted {
    double height;
    const char* text;
    bool calcPoint;
};

void expectFitted(const TGPXRawList& raw, const std::vector<Fitted>& want) {
    ASSERT_EQ(raw.count(), static_cast<int>(want.size()));
    for (int i = 0; i < raw.count(); ++i) {
        SCOPED_TRACE(i);
        // The fitted height is a computed double, so it is compared within 1e-9 rather than
        // exactly.
        EXPECT_NEAR(raw[i]->heightCalc, want[i].height, 1e-9);
        EXPECT_EQ(raw[i]->heightCalcStr, want[i].text);
        EXPECT_EQ(raw[i]->calcPoint, want[i].calcPoint);
    }
}

// Worked example for "on and between": the smoothed points lie at 0, 100 and 200 m with heights
// 100, 110 and 120. The raw points at 50 and 150 m therefore take 100 + 50 × 10 % = 105 and 115.
// In "overshoot", the point at 130 m has passed the smoothed point at 100 m, so it is flagged and
// takes 110 + 30 × 10 % = 113.
TEST(GpxPartsFitTest, RawHeightsFollowTheSmoothedCourse) {
    struct Case {
        const char* name;
        std::vector<double> smoothHeights, smoothLengths;
        std::vector<double> rawSteps, rawHeights;
        std::vector<Fitted> want;
        bool firstSegmentUpright;  // the first smoothed segment has no horizontal length
    };
    const Case cases[] = {
        // Points on the smoothed points take their heights; points between follow the slope (10 %).
        {"on and between",
         {0, 10, 20},
         {100, 100, 0},
         {0, 50, 50, 50, 50},
         {90, 91, 92, 93, 94},
         {{100, "100", true}, {105, "105", false}, {110, "110", true}, {115, "115", false}, {120, "120", true}},
         false},
        // Within half a metre counts as on the point.
        {"half a metre",
         {0, 10, 20},
         {100, 100, 0},
         {0, 100.4, 99.8},
         {90, 91, 92},
         {{100, "100", true}, {110, "110", true}, {120, "120", true}},
         false},
        // A point beyond a smoothed point still follows the slope, then the next smoothed point counts.
        {"overshoot",
         {0, 10, 20},
         {100, 100, 0},
         {0, 60, 70, 70},
         {90, 91, 92, 93},
         {{100, "100", true}, {106, "106", false}, {113, "113", true}, {120, "120", true}},
         false},
        // A segment without horizontal length gives no slope.
        {"no length",
         {0, 10, 20},
         {100, 100, 0},
         {0, 50, 50, 50, 50},
         {90, 91, 92, 93, 94},
         {{100, "100", true}, {100, "100", false}, {110, "110", true}, {115, "115", false}, {120, "120", true}},
         true},
        // Raw points past the smoothed course keep their own heights.
        {"past the end",
         {0, 10},
         {100, 0},
         {0, 50, 50, 50},
         {90, 91, 92, 93.25},
         {{100, "100", true}, {105, "105", false}, {110, "110", true}, {93.25, "93.25", false}},
         false},
        // Fewer raw points than smoothed ones: the raw heights and texts stay.
        {"too few",
         {0, 10, 20},
         {100, 100, 0},
         {0, 200},
         {90, 110},
         {{90, "90.0", false}, {110, "110.0", false}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto smooth = smoothCourse(100, c.smoothHeights, c.smoothLengths);
        // This zeroes the horizontal length of the first segment only, so its slope cannot be
        // computed. The raw point at 50 m then keeps the segment's start height of 100.
        if (c.firstSegmentUpright) (*smooth)[0]->horzDist = 0;
        auto raw = rawCourse(c.rawSteps, c.rawHeights);
        TTrainingGPXValueListList parts("Course", true);
        parts.addNewPartX(47, 48, 8, 9, 90, 0, smooth.get(), raw.get(), 0, partStart(), true, kFs);
        expectFitted(*raw, c.want);
        EXPECT_EQ(parts.count(), 0);
    }
    // An empty smoothed course keeps the raw heights.
    auto raw = rawCourse({0, 50}, {90, 91});
    TTrainingGPXValueListList parts("Course", true);
    // With no smoothed course, nothing is fitted even at ratio 100. The raw heights and texts stay
    // as they are.
    parts.addNewPartX(47, 48, 8, 9, 100, 0, nullptr, raw.get(), 0, partStart(), false, kFs);
    expectFitted(*raw, {{90, "90.0", false}, {91, "91.0", false}});
}

// The offset is matched against the seconds since the first raw point (0, 10, 20 and 30 s). Worked
// example: an offset of 15 finds the point at 20 s, which is index 2. curPos is one further on
// because the initial point has already been added. When addInitial is false, curPos equals
// firstPos.
TEST(GpxPartsOpenTest, PartBeginsAtTheCourseOffset) {
    struct Case {
        double offset;
        bool addInitial;
        std::int32_t firstPos;
        std::int32_t curPos;
    };
    // Raw points lie 10 s apart; the scan stops at the last one.
    const Case cases[] = {{0, true, 0, 1},   {0, false, 0, 0},  {15, true, 2, 3},
                          {20, true, 2, 3},  {20.5, true, 3, 4}, {100, true, 3, 4}};
    // The course is 300 m long. The heights come from smoothCourse, so the first part point's ele
    // is a fitted height.
    auto smooth = smoothCourse(100, {0, 10, 20, 30}, {100, 100, 100, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        auto raw = rawCourse({0, 100, 100, 100}, {90, 91, 92, 93});
        TTrainingGPXValueListList parts("Course", true);
        testsupport::LogCapture log;
        // The arguments 47.1/47.9 and 8.1/8.9 become the part's latitude and longitude bounds
        // (maxlat and minlon are checked below). 42000 becomes the list's firstTimeInMillis.
        parts.addNewPartX(47.1, 47.9, 8.1, 8.9, 100, c.offset, smooth.get(), raw.get(), 42000, partStart(),
                          c.addInitial, kFs);
        ASSERT_EQ(parts.count(), 1);
        const TTrainingGPXValueList& part = *parts[0];
        EXPECT_EQ(part.firstPos, c.firstPos);
        EXPECT_EQ(part.curPos, c.curPos);
        EXPECT_EQ(part.gpxRawList, raw.get());
        EXPECT_EQ(part.startTime, partStart());
        EXPECT_EQ(part.lastTime, partStart());
        EXPECT_EQ(part.maxlat, 47.9);
        EXPECT_EQ(part.minlon, 8.1);
        EXPECT_TRUE(parts.running);
        EXPECT_EQ(parts.firstTimeInMillis, 42000);
        // The log line gives the offset formatted with kFs, followed by a space.
        EXPECT_TRUE(log.contains("Add new GPX-Part to store " + core::floatToStr(c.offset, kFs) + " "));
        if (!c.addInitial) {
            EXPECT_EQ(part.count(), 0);
            EXPECT_EQ(part.lastHeight, 0);
            continue;
        }
        ASSERT_EQ(part.count(), 1);
        const TTrainingGPXValue& first = *part[0];
        // The first point of the part is copied from the raw point at firstPos. Sensors that were
        // not set hold -1, and the distance starts at 0.
        const TGPXRawData& from = *(*raw)[c.firstPos];
        EXPECT_EQ(first.lat, from.latStr);
        EXPECT_EQ(first.lon, from.lonStr);
        EXPECT_EQ(first.ele, from.heightCalc);
        EXPECT_EQ(first.eleStr, from.heightCalcStr);
        EXPECT_EQ(first.distance, 0);
        EXPECT_EQ(first.time, partStart());
        for (const std::int32_t v : {first.cadence, first.heartrate, first.power, first.balance, first.core,
                                     first.coreHsi, first.smo2})
            EXPECT_EQ(v, -1);
        // The raw height, not the fitted one.
        EXPECT_EQ(part.lastHeight, from.height);
    }
}

// A part is opened only with a ratio of exactly 100. Any other ratio logs the ratio and leaves the
// list's state alone.
TEST(GpxPartsOpenTest, RatioOtherThan100OpensNoPart) {
    auto smooth = smoothCourse(100, {0, 10}, {100, 0});
    auto raw = rawCourse({0, 100}, {90, 91});
    TTrainingGPXValueListList parts("Course", true);
    // These values are set in advance so the test can show that a refused part does not reset
    // them.
    parts.running = true;
    parts.firstTimeInMillis = 7;
    testsupport::LogCapture log;
    parts.addNewPartX(47, 48, 8, 9, 90, 0, smooth.get(), raw.get(), 1000, partStart(), true, kFs);
    EXPECT_EQ(parts.count(), 0);
    EXPECT_TRUE(parts.running);
    EXPECT_EQ(parts.firstTimeInMillis, 7);
    EXPECT_TRUE(log.contains("Won´t add GPX-Part as gpxRatio is 90"));
}

TEST(GpxPartsOpenTest, RideAddsPartsOnlyWhenItRecordsThem) {
    auto smooth = smoothCourse(100, {0, 10}, {100, 0});
    auto raw = rawCourse({0, 100}, {90, 91});
    auto ride = exporttest::emptyRide(partStart());
    // A ride without gpxValueListList ignores addNewPart completely, so no list is created and no
    // height is fitted.
    ride->addNewPart(47, 48, 8, 9, 100, 0, smooth.get(), raw.get(), 0, partStart(), true, kFs);
    EXPECT_EQ(ride->gpxValueListList, nullptr);
    // The heights are not fitted either.
    EXPECT_TRUE((*raw)[1]->heightCalcStr.empty());

    // Once the list exists, each call opens a part, and firstTimeInMillis takes the millis of the
    // latest opened part (60000 here).
    ride->gpxValueListList = std::make_unique<TTrainingGPXValueListList>("Course", true);
    ride->addNewPart(47, 48, 8, 9, 100, 0, smooth.get(), raw.get(), 0, partStart(), true, kFs);
    ride->addNewPart(47, 48, 8, 9, 100, 10, smooth.get(), raw.get(), 60000, partStart() + 60000 * kMs, false, kFs);
    ASSERT_EQ(ride->gpxValueListList->count(), 2);
    EXPECT_EQ(ride->gpxValueListList->firstTimeInMillis, 60000);
    // The raw point at 100 m lies on the smoothed point whose height is 10 above minHeight 100,
    // which gives the text "110".
    EXPECT_EQ((*raw)[1]->heightCalcStr, "110");
}

// Each opened part adds an "R|start|millis" line to the crash journal. A later refused part (ratio
// 90) writes the last part's start again, this time with its own millis.
TEST(GpxPartsOpenTest, EachOpenedPartIsNotedInTheCrashJournal) {
    testsupport::TempDir dir;
    auto smooth = smoothCourse(100, {0, 10}, {100, 0});
    auto raw = rawCourse({0, 100}, {90, 91});
    auto ride = exporttest::emptyRide(partStart());
    ride->riderID = "{r1}";
    ride->gpxValueListList = std::make_unique<TTrainingGPXValueListList>("Course", true);
    // The crash file has to exist before the parts are added, so that their R lines have a place
    // to go.
    ASSERT_TRUE(ride->initCrashFile(true, true, dir.dir(), 1, std::make_unique<TWorkoutInfo>(), "", "", "", ""));
    // This reads the journal anew each time it is called and keeps only the lines with the "R|"
    // prefix. rfind at position 0 is a prefix test.
    auto rLines = [&] {
        std::vector<std::string> out;
        for (const std::string& line : exporttest::crlfLines(ride->getCrashFilename()))
            if (line.rfind("R|", 0) == 0) out.push_back(line);
        return out;
    };
    // A ratio other than 100 before any part: no part, nothing to note.
    ride->addNewPart(47, 48, 8, 9, 90, 0, smooth.get(), raw.get(), 0, partStart(), true, kFs);
    EXPECT_TRUE(rLines().empty());
    ride->addNewPart(47, 48, 8, 9, 100, 0, smooth.get(), raw.get(), 0, partStart(), true, kFs);
    // A later ratio of 90 notes the last part's start with the new millis.
    ride->addNewPart(47, 48, 8, 9, 90, 0, smooth.get(), raw.get(), 90000, partStart() + 90000 * kMs, true, kFs);
    EXPECT_EQ(rLines(), (std::vector<std::string>{"R|2024-03-05 10:00:00.000|0", "R|2024-03-05 10:00:00.000|90000"}));
}

// ---- Writing the parts ------------------------------------------------------------------

struct GpxPoint {
    // The text fields are written into the GPX as given. -1 in power, cadence or heartrate means
    // no value, and that tag is then left out.
    const char* lat;
    const char* lon;
    const char* ele;
    std::int32_t msFromStart;
    std::int32_t power, cadence, heartrate;
    double distance;
};

// This builds one part directly, without addNewPartX. It fixes the bounds that the metadata bounds
// line expects. The part goes into parts, and the raw pointer is also returned.
TTrainingGPXValueList* addPart(TTrainingGPXValueListList& parts, const std::vector<GpxPoint>& points) {
    auto* part = new TTrainingGPXValueList(true);
    part->startTime = partStart();
    part->maxlat = 47.1;
    part->maxlon = 8.5;
    part->minlat = 47;
    // -2^-20 is chosen because it prints exactly, as "-9.5367431640625E-7", in the bounds line.
    part->minlon = -std::ldexp(1.0, -20);  // exact in binary
    for (const GpxPoint& g : points) {
        auto* p = new TTrainingGPXValue();
        p->lat = g.lat;
        p->lon = g.lon;
        p->eleStr = g.ele;
        // msFromStart 1250 becomes the time 09:00:01.250Z in the saved file.
        p->time = partStart() + g.msFromStart * kMs;
        p->power = g.power;
        p->cadence = g.cadence;
        p->heartrate = g.heartrate;
        p->distance = g.distance;
        part->add(p);
    }
    parts.add(part);
    return part;
}

TEST(GpxPartsSaveTest, WritesOnePartLineByLine) {
    // This shifts the local time by -60 minutes, so the local start at 10:00 is written as 09:00
    // UTC.
    exporttest::ZuluGuard zulu(-60);
    testsupport::TempDir dir;
    TTrainingGPXValueListList parts("Tour <A&B>", true);
    addPart(parts, {{"47.0", "8.5", "412", 0, -1, -1, -1, 0},
                    {"47.00005", "8.50005", "412.5", 1250, -1, -1, -1, 5.25},
                    {"47.0001", "8.5001", "413", 2500, 0, 85, -1, 12.5}});
    testsupport::LogCapture log;
    // The source extension ".pdzt" is replaced by ".gpx", so one part becomes Ride.gpx without a
    // number.
    parts.save(dir.file("Ride.pdzt"), kFs);
    const std::string logged = log.text();
    EXPECT_NE(logged.find("Save GPX-Files for 1 Parts"), std::string::npos) << logged;
    EXPECT_NE(logged.find("Save GPX-Data to " + dir.file("Ride.gpx")), std::string::npos) << logged;

    const std::string path = dir.file("Ride.gpx");
    // Points whose values are all -1 and whose distance is 0 get no extensions block. A power of 0
    // is written, while heart rate -1 is left out. The "<", "&" and ">" in the track name become
    // numeric entities.
    const std::vector<std::string> expected = {
        R"(<?xml version="1.0" encoding="UTF-8"?>)",
        R"(<gpx creator="Pedalzon-Indoor-Cycling-App with Barometer" version="1.1")",
        R"(    xmlns="http://www.topografix.com/GPX/1/1")",
        R"(    xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")",
        R"(    xsi:schemaLocation="http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd">)",
        "  <metadata>",
        "    <time>2024-03-05T09:00:00Z</time>",
        R"(    <bounds maxlat="47.1" maxlon="8.5" minlat="47" minlon="-9.5367431640625E-7" />)",
        "  </metadata>",
        "  <trk>",
        "    <name>Tour &#60;A&#38;B&#62;</name>",
        "    <trkseg>",
        R"(      <trkpt lat="47.0" lon="8.5">)",
        "        <ele>412</ele>",
        "        <time>2024-03-05T09:00:00.000Z</time>",
        "      </trkpt>",
        R"(      <trkpt lat="47.00005" lon="8.50005">)",
        "        <ele>412.5</ele>",
        "        <time>2024-03-05T09:00:01.250Z</time>",
        "        <extensions>",
        "          <dist>5.25</dist>",
        "        </extensions>",
        "      </trkpt>",
        R"(      <trkpt lat="47.0001" lon="8.5001">)",
        "        <ele>413</ele>",
        "        <time>2024-03-05T09:00:02.500Z</time>",
        "        <extensions>",
        "          <power>0</power>",
        "          <cadence>85</cadence>",
        "          <dist>12.5</dist>",
        "        </extensions>",
        "      </trkpt>",
        "    </trkseg>",
        "  </trk>",
        "</gpx>",
    };
    // The lines are compared after their CRLF ends are stripped.
    EXPECT_EQ(exporttest::crlfLines(path), expected);
    exporttest::expectXmllintAccepts(path);
    auto doc = exporttest::parseXml(path);
    // pugixml decodes the entities back to the original name.
    EXPECT_STREQ(doc->child("gpx").child("trk").child("name").text().as_string(), "Tour <A&B>");

    // This check runs only when gpsbabel is on PATH. Its CSV has a header row plus one row per
    // point, so there are 4 rows.
    if (const auto gpsbabel = gpsbabelrun::findGpsbabel()) {
        const std::string csv = dir.file("Ride.csv");
        ASSERT_EQ(gpsbabelrun::toCsv(*gpsbabel, "gpx", path, csv), 0);
        const std::vector<std::string> rows = gpsbabelrun::readLines(csv);
        ASSERT_EQ(rows.size(), 4u);
        // gpsbabel pads the coordinates to six decimals and keeps the millisecond time, so the
        // second point's 47.00005 reads as 47.000050.
        EXPECT_NE(rows[2].find("47.000050,8.500050,412.5"), std::string::npos) << rows[2];
        EXPECT_NE(rows[2].find("09:00:01.250"), std::string::npos) << rows[2];
    }
}

// The part number is zero-padded to the number of digits in the part count. 3 parts give
// "_Part_1", 12 give "_Part_01" and 100 give "_Part_001". The same suffix goes on the track name.
TEST(GpxPartsSaveTest, PartsAreNumberedInTheirFileAndTrackNames) {
    struct Case {
        int parts;
        std::vector<std::pair<const char*, const char*>> files;  // file, track name (first and last)
    };
    const Case cases[] = {
        {1, {{"Ride.gpx", "Tour"}}},
        {3, {{"Ride_Part_1.gpx", "Tour_Part_1"}, {"Ride_Part_3.gpx", "Tour_Part_3"}}},
        {12, {{"Ride_Part_01.gpx", "Tour_Part_01"}, {"Ride_Part_12.gpx", "Tour_Part_12"}}},
        {100, {{"Ride_Part_001.gpx", "Tour_Part_001"}, {"Ride_Part_100.gpx", "Tour_Part_100"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parts);
        testsupport::TempDir dir;
        TTrainingGPXValueListList parts("Tour", true);
        // Each part has one point, so none of them is dropped as empty.
        for (int k = 0; k < c.parts; ++k) addPart(parts, {{"47", "8", "400", k * 1000, 200, 90, 130, 10}});
        // The uppercase ".PDZT" extension is replaced in the same way.
        parts.save(dir.file("Ride.PDZT"), kFs);
        std::size_t written = 0;
        // Only the GPX files are counted here, which shows that save writes no other file into the
        // folder.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            (void)entry;
            ++written;
        }
        EXPECT_EQ(written, static_cast<std::size_t>(c.parts));
        for (const auto& [file, track] : c.files) {
            ASSERT_TRUE(std::filesystem::exists(dir.file(file))) << file;
            auto doc = exporttest::parseXml(dir.file(file));
            EXPECT_STREQ(doc->child("gpx").child("trk").child("name").text().as_string(), track);
        }
    }
}

// Empty parts are removed from the list before the numbering. So the fourth part added becomes
// Ride_Part_2.gpx.
TEST(GpxPartsSaveTest, PartsWithoutPointsAreDroppedBeforeNumbering) {
    testsupport::TempDir dir;
    TTrainingGPXValueListList parts("Tour", true);
    addPart(parts, {});
    addPart(parts, {{"47", "8", "400", 0, -1, -1, -1, 0}});
    addPart(parts, {});
    addPart(parts, {{"47.1", "8.1", "401", 0, -1, -1, -1, 0}});
    parts.save(dir.file("Ride.pdzt"), kFs);
    // save removes the empty parts from the list itself, not just from the output.
    EXPECT_EQ(parts.count(), 2);
    EXPECT_TRUE(std::filesystem::exists(dir.file("Ride_Part_1.gpx")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("Ride_Part_2.gpx")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("Ride_Part_3.gpx")));
    auto doc = exporttest::parseXml(dir.file("Ride_Part_2.gpx"));
    EXPECT_STREQ(doc->child("gpx").child("trk").child("trkseg").child("trkpt").attribute("lat").value(), "47.1");

    // Nothing left: nothing written.
    testsupport::TempDir empty;
    TTrainingGPXValueListList none("Tour", true);
    addPart(none, {});
    // When only empty parts are left, no file is written at all.
    none.save(empty.file("Ride.pdzt"), kFs);
    EXPECT_EQ(none.count(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
}

// The course texts are escaped, so a quote cannot add an attribute and "<" cannot open a tag.
TEST(GpxPartsSaveTest, CourseTextsCannotBreakTheXmlNorTheSourceBeOverwritten) {
    testsupport::TempDir dir;
    TTrainingGPXValueListList parts("Tour", true);
    addPart(parts, {{"47\" evil=\"1", "8.5", "4<1>2", 0, -1, -1, -1, 0}, {" 47.25 ", "8.5", "412", 1000, -1, -1, -1, 0}});
    const std::string source = dir.write("Ride", "keep");
    // The source path "Ride" has no extension, so the output is Ride.gpx and the source file keeps
    // its text.
    parts.save(source, kFs);
    EXPECT_EQ(testsupport::readFile(source), "keep");
    const std::string path = dir.file("Ride.gpx");
    exporttest::expectXmllintAccepts(path);
    auto doc = exporttest::parseXml(path);
    const pugi::xml_node first = doc->child("gpx").child("trk").child("trkseg").child("trkpt");
    EXPECT_STREQ(first.attribute("lat").value(), "47\" evil=\"1");
    EXPECT_FALSE(first.attribute("evil"));
    EXPECT_STREQ(first.child("ele").text().as_string(), "4<1>2");
    // The blanks around " 47.25 " are trimmed before it is written.
    EXPECT_STREQ(first.next_sibling("trkpt").attribute("lat").value(), "47.25");
}

}  // namespace
