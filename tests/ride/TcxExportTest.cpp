/*
 * Tests the TCX export of a ride and the FIT files written beside it. Each test builds a ride with
 * emptyRide and fills a lap with riding, paused or target entries. It adds the power totals that
 * the export reads through addSums, and sometimes adds course points. It then writes with
 * writeTcxDocument or writeTcxFile and checks the output: by parsing it with pugixml, comparing
 * lines, running xmllint or gpsbabel, or reading the FIT bytes. Entry times are millisecond
 * offsets from rideStart, so each expected timestamp is that start plus the offset.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <thread>
#include <vector>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "ride/ExportText.h"
#include "ride/OutputNames.h"
#include "ride/Training.h"
#include "tests/ride/ExportTestSupport.h"
#include "tests/ride/FitReader.h"
#include "tests/ride/GpsbabelRun.h"
#include "tests/support/TestSupport.h"

namespace {

using exporttest::addEntry;
using exporttest::addLap;
using exporttest::emptyRide;
using exporttest::Entry;
using exporttest::kMs;
using exporttest::paused;
using exporttest::riding;

// Every write in this file uses these settings, including the course save in the concurrency test.
const TFormatSettings kFs = core::fileFormatSettings();

// 2024-03-05 17:07:09.042
TDateTime rideStart() { return core::encodeDateTime(2024, 3, 5, 17, 7, 9, 42); }

// The export reads these totals rather than the entries for average power and calories, so each
// test adds sums that match its entries. With one call per lap, the ride totals add up over all
// laps.
void addSums(TTraining& ride, TLap& lap, std::int64_t wattSum, std::int64_t wattCount) {
    ride.watt += wattSum;
    ride.wattCount += wattCount;
    lap.watt += wattSum;
    lap.wattCount += wattCount;
}

// Writes with version 3.14, which shows up in the Creator block that the line test expects. The
// default name lets a loop overwrite one file on each case.
std::string writeTcx(TTraining& ride, const testsupport::TempDir& dir, const std::string& name = "ride.tcx") {
    const std::string path = dir.file(name);
    ride.writeTcxDocument(path, kFs, 3, 14);
    return path;
}

// Copies the matching children into a vector, so tests can use size, indexing and front/back.
std::vector<pugi::xml_node> children(pugi::xml_node parent, const char* name) {
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node n : parent.children(name)) out.push_back(n);
    return out;
}

pugi::xml_node activityOf(const pugi::xml_document& doc) {
    return doc.child("TrainingCenterDatabase").child("Activities").child("Activity");
}

std::vector<pugi::xml_node> tcxLaps(const pugi::xml_document& doc) { return children(activityOf(doc), "Lap"); }

// Only the Trackpoint children of the lap's Track element are returned, in document order.
std::vector<pugi::xml_node> trackpoints(pugi::xml_node lap) {
    return children(lap.child("Track"), "Trackpoint");
}

// Gives an empty string when no element matches the path. A missing field then shows up as a
// failed comparison instead of a crash.
std::string text(pugi::xml_node node, const char* path) {
    return node.first_element_by_path(path).text().as_string();
}

TEST(TcxExportTest, WritesTheDocumentLineByLine) {
    exporttest::ZuluGuard zulu(0);
    testsupport::TempDir dir;
    auto ride = emptyRide(rideStart(), "");
    TLap& lap = *ride->lapList->items(0);
    lap.durationBrutto = 2000;
    addEntry(lap, riding(1000, 200, 5.5, 90, 130));
    addEntry(lap, riding(2000, 210, 6.25, 91, 131));
    addSums(*ride, lap, 410, 2);

    const std::string path = writeTcx(*ride, dir);
    const std::vector<std::string> expected = {
        R"(<?xml version="1.0" encoding="UTF-8" standalone="no" ?>)",
        "<TrainingCenterDatabase ",
        R"(     xmlns="http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2")",
        R"(     xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")",
        R"(     xmlns:ns3="http://www.garmin.com/xmlschemas/ActivityExtension/v2")",
        R"(     xsi:schemaLocation="http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2 )"
        R"(http://www.garmin.com/xmlschemas/TrainingCenterDatabasev2.xsd">)",
        "  <Activities>",
        R"(    <Activity Sport="Biking">)",
        "      <Id>2024-03-05T17:07:09Z</Id>",
        R"(        <Lap StartTime="2024-03-05T17:07:09.042Z">)",
        "          <TotalTimeSeconds>2</TotalTimeSeconds>",
        "          <DistanceMeters>11.75</DistanceMeters>",
        "          <Calories>0</Calories>",
        "          <Intensity>Active</Intensity>",
        "          <TriggerMethod>Manual</TriggerMethod>",
        "          <Track>",
        "            <Trackpoint>",
        "              <Time>2024-03-05T17:07:09.042Z</Time>",
        "            </Trackpoint>",
        "            <Trackpoint>",
        "              <Time>2024-03-05T17:07:10.042Z</Time>",
        "              <AltitudeMeters>0</AltitudeMeters>",
        "              <DistanceMeters>5.5</DistanceMeters>",
        "              <HeartRateBpm>",
        "                <Value>130</Value>",
        "              </HeartRateBpm>",
        "              <Cadence>90</Cadence>",
        "              <Extensions>",
        "                <ns3:TPX>",
        "                  <ns3:Speed>5.500</ns3:Speed>",
        "                  <ns3:Watts>200</ns3:Watts>",
        "                </ns3:TPX>",
        "              </Extensions>",
        "            </Trackpoint>",
        "            <Trackpoint>",
        "              <Time>2024-03-05T17:07:11.042Z</Time>",
        "              <AltitudeMeters>0</AltitudeMeters>",
        "              <DistanceMeters>11.75</DistanceMeters>",
        "              <HeartRateBpm>",
        "                <Value>131</Value>",
        "              </HeartRateBpm>",
        "              <Cadence>91</Cadence>",
        "              <Extensions>",
        "                <ns3:TPX>",
        "                  <ns3:Speed>6.250</ns3:Speed>",
        "                  <ns3:Watts>210</ns3:Watts>",
        "                </ns3:TPX>",
        "              </Extensions>",
        "            </Trackpoint>",
        "          </Track>",
        "        </Lap>",
        R"(      <Creator xsi:type="Device_t">)",
        "        <Name>Pedalzon-Indoor-Cycling-App with barometer</Name>",
        "        <Version>",
        "          <VersionMajor>3</VersionMajor>",
        "          <VersionMinor>14</VersionMinor>",
        "          <BuildMajor>0</BuildMajor>",
        "          <BuildMinor>0</BuildMinor>",
        "        </Version>",
        "      </Creator>",
        "    </Activity>",
        "  </Activities>",
        R"(  <Author xsi:type="Application_t">)",
        "    <Name>Unknown rider</Name>",
        "  </Author>",
        "</TrainingCenterDatabase>",
    };
    // The line comparison alone would accept a file that breaks the schema, so the file is also
    // parsed and checked by xmllint.
    EXPECT_EQ(exporttest::crlfLines(path), expected);
    exporttest::parseXml(path);
    exporttest::expectXmllintAccepts(path);
}

TEST(TcxExportTest, SportAttributeFollowsTheSportType) {
    struct Case {
        const char* sportType;
        const char* sport;
    };
    // Only Run, in any letter case, maps to Running. Swim, Rower and Kayak in any case give Other.
    // Everything else gives Biking, including an empty type and Runner.
    const Case cases[] = {{"Run", "Running"},   {"RUN", "Running"}, {"Swim", "Other"},  {"Rower", "Other"},
                          {"Kayak", "Other"},   {"kayak", "Other"}, {"MTB", "Biking"},  {"Ski", "Biking"},
                          {"BIKE", "Biking"},   {"", "Biking"},     {"Runner", "Biking"}};
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        auto ride = emptyRide(rideStart());
        ride->sportType = c.sportType;
        TLap& lap = *ride->lapList->items(0);
        lap.durationBrutto = 1000;
        addEntry(lap, riding(1000, 100, 3));
        addSums(*ride, lap, 100, 1);
        auto doc = exporttest::parseXml(writeTcx(*ride, dir));
        EXPECT_STREQ(activityOf(*doc).attribute("Sport").value(), c.sport) << c.sportType;
    }
}

// Entries with all-zero values and no sums count as no data. writeTcxFile returns false, creates
// no TCX file and logs the counts shown.
TEST(TcxExportTest, RideWithoutDataWritesNothing) {
    testsupport::TempDir dir;
    testsupport::LogCapture log;
    auto ride = emptyRide(rideStart());
    TLap& lap = *ride->lapList->items(0);
    addEntry(lap, riding(1000, 0, 0, 0, 0));
    const std::string rideFile = dir.file("ride.pdzt");
    EXPECT_FALSE(ride->writeTcxFile(rideFile, kFs, false, 1, 2, 0));
    EXPECT_FALSE(std::filesystem::exists(dir.file("ride.tcx")));
    EXPECT_TRUE(log.contains("no training results found to save as TCX-file (0 0 0 0 true)"));
}

TEST(TcxExportTest, TcxNameReplacesOnlyTheRideFileExtension) {
    struct Case {
        const char* rideFile;
        const char* tcx;
    };
    // Only a trailing .pdzt is swapped, in any letter case. A .pdzt inside a directory name stays.
    // A name that lacks the extension gets .tcx appended, so Ride.tcx becomes Ride.tcx.tcx.
    const Case cases[] = {{"Ride.pdzt", "Ride.tcx"},
                          {"Ride.PDZT", "Ride.tcx"},
                          {"my.pdzt.rides/Ride.pdzt", "my.pdzt.rides/Ride.tcx"},
                          {"Ride", "Ride.tcx"},
                          {"Ride.tcx", "Ride.tcx.tcx"}};
    for (const Case& c : cases)
        EXPECT_EQ(ride::replaceTrailingExtension(c.rideFile, ".pdzt", ".tcx"), c.tcx) << c.rideFile;

    testsupport::TempDir dir;
    testsupport::LogCapture log;
    auto ride = emptyRide(rideStart());
    TLap& lap = *ride->lapList->items(0);
    lap.durationBrutto = 1000;
    addEntry(lap, riding(1000, 100, 3));
    addSums(*ride, lap, 100, 1);
    // A source without the ride file extension is never written over.
    const std::string source = dir.write("Ride", "keep");
    // Ride has no .pdzt extension, so the TCX goes to Ride.tcx and the source file keeps its text.
    ride->writeTcxFile(source, kFs, false, 1, 2, 0);
    EXPECT_EQ(testsupport::readFile(source), "keep");
    EXPECT_TRUE(std::filesystem::exists(dir.file("Ride.tcx")));
    EXPECT_TRUE(log.contains("Save training (tcx) to " + dir.file("Ride.tcx")));
}

// Two pause entries at 3000 and 4000 ms split one lap into two TCX laps. The first lap holds the
// start and the entries at 1000 and 2000 ms: 2 s, 5 + 5 = 10 m and three trackpoints. The second
// lap starts at 4000 ms, which is 17:07:13.042, and holds the entries at 5000 and 6000 ms: 2 s and
// 12 m. Its last trackpoint shows the running total, 10 + 12 = 22.
TEST(TcxExportTest, APauseSplitsALapAndAddsNoTime) {
    exporttest::ZuluGuard zulu(0);
    testsupport::TempDir dir;
    auto ride = emptyRide(rideStart());
    TLap& lap = *ride->lapList->items(0);
    lap.durationBrutto = 6000;
    addEntry(lap, riding(1000, 200, 5));
    addEntry(lap, riding(2000, 200, 5));
    addEntry(lap, paused(3000));
    addEntry(lap, paused(4000));
    addEntry(lap, riding(5000, 200, 6));
    addEntry(lap, riding(6000, 200, 6));
    addSums(*ride, lap, 800, 4);

    auto doc = exporttest::parseXml(writeTcx(*ride, dir));
    const auto laps = tcxLaps(*doc);
    ASSERT_EQ(laps.size(), 2u);
    struct Want {
        const char* start;
        const char* seconds;
        const char* distance;
        std::size_t points;
    };
    // The ridden stretches before and after the pause; the pause itself is no lap and no time.
    const Want want[] = {{"2024-03-05T17:07:09.042Z", "2", "10", 3}, {"2024-03-05T17:07:13.042Z", "2", "12", 2}};
    for (std::size_t i = 0; i < laps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(laps[i].attribute("StartTime").value(), want[i].start);
        EXPECT_EQ(text(laps[i], "TotalTimeSeconds"), want[i].seconds);
        EXPECT_EQ(text(laps[i], "DistanceMeters"), want[i].distance);
        EXPECT_EQ(text(laps[i], "Intensity"), "Active");
        EXPECT_EQ(trackpoints(laps[i]).size(), want[i].points);
    }
    // No trackpoint falls into the pause; the running distance goes on over it.
    EXPECT_EQ(text(trackpoints(laps[0]).back(), "Time"), "2024-03-05T17:07:11.042Z");
    EXPECT_EQ(text(trackpoints(laps[1]).front(), "Time"), "2024-03-05T17:07:14.042Z");
    EXPECT_EQ(text(trackpoints(laps[1]).back(), "DistanceMeters"), "22");
}

TEST(TcxExportTest, PauseMarkersBoundTheRiddenStretches) {
    // As a ride records them: a pause marker 1 ms after the pause began, samples taken in
    // the pause, and a marker where it ended.
    exporttest::ZuluGuard zulu(0);
    testsupport::TempDir dir;
    auto ride = emptyRide(rideStart());
    TLap& lap = *ride->lapList->items(0);
    lap.durationBrutto = 65000;
    for (int s = 3; s <= 30; s += 3) addEntry(lap, riding(s * 1000, 200, 20));
    lap.trainingValueList->addPauseStart(30001);
    addEntry(lap, Entry{31000, 45000, -1, -1, 110, 0, true, false});
    lap.trainingValueList->addPauseEnd(50000);
    for (int s = 53; s <= 65; s += 3) addEntry(lap, riding(s * 1000, 200, 20));
    addSums(*ride, lap, 3000, 15);

    auto doc = exporttest::parseXml(writeTcx(*ride, dir));
    const auto laps = tcxLaps(*doc);
    ASSERT_EQ(laps.size(), 2u);
    // The ride goes from 3 to 30 s, pauses until the marker at 50 s, then rides on to 65 s. The
    // first lap lasts 30 s. The second starts at 50 s, which is 17:07:59.042, and lasts 65 − 50 =
    // 15 s. The entry logged during the pause adds no time and no lap.
    EXPECT_EQ(text(laps[0], "TotalTimeSeconds"), "30");
    EXPECT_STREQ(laps[1].attribute("StartTime").value(), "2024-03-05T17:07:59.042Z");
    EXPECT_EQ(text(laps[1], "TotalTimeSeconds"), "15");
}

TEST(TcxExportTest, PauseOnTheLastEntryEndsTheLap) {
    exporttest::ZuluGuard zulu(0);
    testsupport::TempDir dir;
    auto ride = emptyRide(rideStart());
    TLap& first = *ride->lapList->items(0);
    first.durationBrutto = 3000;
    addEntry(first, riding(1000, 200, 5));
    addEntry(first, riding(2000, 200, 5));
    addEntry(first, Entry{2500, 2500, -1, -1, -1, -1, true, false});
    // The second lap starts at ride time 4000 ms, after the gap that follows the first lap's pause
    // entry.
    TLap& second = addLap(*ride, 4000, 2000);
    addEntry(second, riding(5000, 220, 6));
    addEntry(second, riding(6000, 220, 6));
    addSums(*ride, first, 400, 2);
    addSums(*ride, second, 440, 2);

    auto doc = exporttest::parseXml(writeTcx(*ride, dir));
    const auto laps = tcxLaps(*doc);
    ASSERT_EQ(laps.size(), 2u);
    EXPECT_EQ(text(laps[0], "Intensity"), "Active");
    // Start trackpoint and the two riding entries; the pause's mark has none, and the lap
    // ends where the pause began, a millisecond before its mark.
    const auto points = trackpoints(laps[0]);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(text(points.back(), "Time"), "2024-03-05T17:07:11.042Z");
    // The lap ends 1 ms before the pause entry at 2500 ms, which gives 2.499 s.
    EXPECT_EQ(text(laps[0], "TotalTimeSeconds"), "2.499");
    // The pause is not carried into the next lap: it starts where it was started.
    EXPECT_STREQ(laps[1].attribute("StartTime").value(), "2024-03-05T17:07:13.042Z");
    EXPECT_EQ(text(laps[1], "TotalTimeSeconds"), "2");
}

TEST(TcxExportTest, SingleEntryBetweenPausesIsRemovedFromTheRide) {
    testsupport::TempDir dir;
    auto ride = emptyRide(rideStart());
    TLap& lap = *ride->lapList->items(0);
    lap.durationBrutto = 5000;
    addEntry(lap, riding(1000, 200, 5));
    addEntry(lap, paused(2000));
    addEntry(lap, riding(3000, 200, 5));
    addEntry(lap, paused(4000));
    addEntry(lap, riding(5000, 200, 5));
    addEntry(lap, riding(6000, 200, 5));
    // The null slot at index 1 must not stop the export.
    lap.trainingValueList->insert(1, nullptr);
    addSums(*ride, lap, 800, 4);

    auto doc = exporttest::parseXml(writeTcx(*ride, dir));
    // Writing edits the lap in place. Seven slots become five: the null slot is gone, and so is
    // the lone riding entry at 3000 ms between the two pauses. The two pauses are now next to each
    // other.
    ASSERT_EQ(lap.trainingValueList->count(), 5);
    std::vector<bool> pauses;
    for (const TTrainingValue* v : *lap.trainingValueList) {
        ASSERT_NE(v, nullptr);
        pauses.push_back(v->isPause);
    }
    EXPECT_EQ(pauses, (std::vector<bool>{false, true, true, false, false}));
    // Riding, the merged pause, riding: two laps around the pause.
    const auto laps = tcxLaps(*doc);
    ASSERT_EQ(laps.size(), 2u);
    EXPECT_EQ(text(laps[0], "TotalTimeSeconds"), "1");
    EXPECT_EQ(text(laps[1], "TotalTimeSeconds"), "2");
}

TEST(TcxExportTest, CaloriesFromTheLapAveragePower) {
    struct Case {
        std::int64_t wattSum;
        std::int64_t wattCount;
        std::int32_t seconds;
        const char* calories;
    };
    // 200 W x 300 s / 1046.5 = 57.33; a lap without power gives 0.
    const Case cases[] = {{60000, 300, 300, "57"}, {0, 0, 300, "0"}, {60000, 0, 300, "0"}, {1570, 1, 1, "2"}};
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        auto ride = emptyRide(rideStart());
        TLap& lap = *ride->lapList->items(0);
        lap.durationBrutto = c.seconds * 1000;
        for (std::int32_t s = 1; s <= c.seconds; ++s) addEntry(lap, riding(s * 1000, 200, 5));
        addSums(*ride, lap, c.wattSum, c.wattCount);
        auto doc = exporttest::parseXml(writeTcx(*ride, dir));
        EXPECT_EQ(text(tcxLaps(*doc)[0], "Calories"), c.calories) << c.wattSum << "/" << c.wattCount;
    }
}

// The target entry has its own 5000 distance and still adds nothing. The lap totals 5 + 5 = 10 m,
// and its trackpoints are the start plus the two riding entries.
TEST(TcxExportTest, TargetEntriesGetNoTrackpointAndAddNoDistance) {
    testsupport::TempDir dir;
    auto ride = emptyRide(rideStart());
    TLap& lap = *ride->lapList->items(0);
    lap.durationBrutto = 2000;
    addEntry(lap, riding(1000, 200, 5));
    addEntry(lap, Entry{1000, 1000, 200, 90, -1, 5000, false, true});  // a leg with a 5 km target
    addEntry(lap, riding(2000, 200, 5));
    addSums(*ride, lap, 400, 2);

    auto doc = exporttest::parseXml(writeTcx(*ride, dir));
    const auto laps = tcxLaps(*doc);
    ASSERT_EQ(laps.size(), 1u);
    EXPECT_EQ(text(laps[0], "DistanceMeters"), "10");
    EXPECT_EQ(trackpoints(laps[0]).size(), 3u);
}

TEST(TcxExportTest, BikeSpeedSpikesWithinHalfASecondAreLeftOut) {
    struct Case {
        double distance;  // metres of the second entry, 300 ms after the first
        bool kept;
    };
    // The first entry rides 5 m in 1 s; the ratio of the speeds is 1.5 / distance.
    const Case cases[] = {{1.5, true},  {1.2, true},  {2.5, true},   // ratios 1, 1.25, 0.6
                          {0.9, false}, {3.1, false}, {0, false}};  // 1.67, 0.48, no speed
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        auto ride = emptyRide(rideStart());
        TLap& lap = *ride->lapList->items(0);
        lap.durationBrutto = 1300;
        addEntry(lap, riding(1000, 200, 5));
        addEntry(lap, Entry{1000, 1300, 200, 90, 130, c.distance, false, false});
        addSums(*ride, lap, 400, 2);
        auto doc = exporttest::parseXml(writeTcx(*ride, dir));
        EXPECT_EQ(trackpoints(tcxLaps(*doc)[0]).size(), c.kept ? 3u : 2u) << c.distance;

        // A run keeps every entry.
        ride->sportType = "Run";
        // setIsBike makes the bike flag follow the new sport type before the second write.
        ride->setIsBike();
        auto run = exporttest::parseXml(writeTcx(*ride, dir));
        EXPECT_EQ(trackpoints(tcxLaps(*run)[0]).size(), 3u) << c.distance;
    }
}

TEST(TcxExportTest, WriteErrorsReachTheCallerAndLeaveNoFileBehind) {
    testsupport::TempDir dir;
    auto ride = emptyRide(rideStart());
    TLap& lap = *ride->lapList->items(0);
    lap.durationBrutto = 1000;
    addEntry(lap, riding(1000, 100, 3));
    addSums(*ride, lap, 100, 1);
    // Writing into a directory that does not exist throws runtime_error to the caller, and the
    // export does not create that directory.
    EXPECT_THROW(ride->writeTcxFile(dir.file("missing/ride.pdzt"), kFs, false, 1, 0, 0), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

// ---- Course data -------------------------------------------------------------------

struct CoursePoint {
    std::int32_t ms;  // ride time
    const char* lat;
    const char* lon;
    const char* ele;
    double distance;
    std::int32_t power, cadence, heartrate;
};

// Creates the course list, named Course, on first use; each call then appends one part. Point
// times are ride.started plus ms. ele is parsed from the text with std::stod, so the text must
// start with a number. eleStr keeps the text itself, which a test can replace afterwards.
void addCoursePart(TTraining& ride, const std::vector<CoursePoint>& points) {
    if (!ride.gpxValueListList) ride.gpxValueListList = std::make_unique<TTrainingGPXValueListList>("Course", true);
    auto* part = new TTrainingGPXValueList(true);
    for (const CoursePoint& c : points) {
        auto* p = new TTrainingGPXValue();
        p->time = ride.started + c.ms * kMs;
        p->lat = c.lat;
        p->lon = c.lon;
        p->eleStr = c.ele;
        p->ele = std::stod(c.ele);
        p->distance = c.distance;
        p->power = c.power;
        p->cadence = c.cadence;
        p->heartrate = c.heartrate;
        part->add(p);
    }
    ride.gpxValueListList->add(part);
}

TEST(TcxExportTest, TheFitFilesFollowTheTcxFile) {
    struct Case {
        bool hasGarmin;
        std::int32_t productId;
        bool handOverFile;
    };
    // The hand-over file only for riders without a product id of their own.
    const Case cases[] = {{false, 0, false}, {true, 0, true}, {true, 65535, true}, {true, 3000, false},
                          {true, 1, false}, {true, 65534, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.productId);
        testsupport::TempDir dir;
        auto ride = emptyRide(rideStart());
        TLap& lap = *ride->lapList->items(0);
        lap.durationBrutto = 2000;
        addEntry(lap, riding(1000, 200, 8));
        addEntry(lap, riding(2000, 200, 8));
        addSums(*ride, lap, 400, 2);
        EXPECT_TRUE(ride->writeTcxFile(dir.file("Ride.pdzt"), kFs, c.hasGarmin, 1, 0, c.productId));
        EXPECT_TRUE(std::filesystem::exists(dir.file("Ride.tcx")));
        const fittest::FitFile fit = fittest::readFit(fittest::readBytes(dir.file("Ride.fit")));
        EXPECT_TRUE(fit.fileCrcOk);
        EXPECT_FALSE(fit.data(20).empty());
        EXPECT_EQ(std::filesystem::exists(dir.file("Ride_garmin.fit")), c.handOverFile);
    }
}

TEST(TcxExportTest, FitFileLeavesTheRouteOutWhenTheTcxDoes) {
    // Position fields of a FIT record (latitude 0, longitude 1) hold a value.
    auto positions = [](const fittest::FitFile& fit) {
        std::size_t n = 0;
        for (const fittest::Record* r : fit.data(20)) {
            if (r->has(0) && r->u(0) != 0x7FFFFFFF) ++n;
        }
        return n;
    };
    for (const bool withPower : {true, false}) {
        SCOPED_TRACE(withPower);
        testsupport::TempDir dir;
        auto ride = emptyRide(rideStart());
        TLap& lap = *ride->lapList->items(0);
        lap.durationBrutto = 3000;
        // Without power the entries get -1 and no sums are added. This is the case where the
        // export leaves the route out.
        for (const std::int32_t end : {1000, 2000, 3000}) addEntry(lap, riding(end, withPower ? 200 : -1, 8));
        if (withPower) addSums(*ride, lap, 600, 3);
        ride->bpm = 390;
        ride->bpmCount = 3;
        addCoursePart(*ride, {{0, "47.5", "8.25", "412", 0, -1, -1, -1},
                              {1000, "47.50005", "8.25005", "413", 8, 200, 88, 131},
                              {2000, "47.5001", "8.2501", "414", 8, 200, 88, 131}});
        EXPECT_TRUE(ride->writeTcxFile(dir.file("Ride.pdzt"), kFs, false, 1, 0, 0));
        const fittest::FitFile fit = fittest::readFit(fittest::readBytes(dir.file("Ride.fit")));
        if (withPower)
            EXPECT_GT(positions(fit), 0u);
        else
            EXPECT_EQ(positions(fit), 0u);
    }
}

// When course points exist, trackpoints come from them instead of the lap entries: the start sits
// on the first point, then one trackpoint per later point. Distances add up the per-point metres
// 8, 10 and 6 to give 8, 18 and 24. Speed is metres over the time since the previous point.
TEST(TcxExportTest, CourseLapsTakeTheirTrackpointsFromTheCoursePoints) {
    exporttest::ZuluGuard zulu(0);
    testsupport::TempDir dir;
    auto ride = emptyRide(rideStart());
    TLap& lap = *ride->lapList->items(0);
    lap.durationBrutto = 3000;
    addEntry(lap, riding(1000, 200, 8));
    addEntry(lap, riding(2000, 200, 8));
    addEntry(lap, riding(3000, 200, 8));
    addSums(*ride, lap, 600, 3);
    addCoursePart(*ride, {{0, "47.5", "8.25", "412.5", 0, -1, -1, -1},
                          {800, "47.50005", "8.25005", "413", 8, 210, 88, 131},
                          {2000, "47.5001", "8.2501", "413.25", 10, 220, 89, 132},
                          {2600, "47.50015", "8.25015", "414", 6, 230, 90, 133}});

    const std::string path = writeTcx(*ride, dir);
    auto doc = exporttest::parseXml(path);
    exporttest::expectXmllintAccepts(path);
    const auto laps = tcxLaps(*doc);
    ASSERT_EQ(laps.size(), 1u);
    const auto points = trackpoints(laps[0]);
    ASSERT_EQ(points.size(), 4u);
    // The start trackpoint stands on the first course point.
    EXPECT_EQ(text(points[0], "Time"), "2024-03-05T17:07:09.042Z");
    EXPECT_EQ(text(points[0], "Position/LatitudeDegrees"), "47.5");
    EXPECT_EQ(text(points[0], "AltitudeMeters"), "412.5");
    EXPECT_EQ(text(points[0], "DistanceMeters"), "0");

    struct Want {
        const char* time;
        const char* lat;
        const char* altitude;
        const char* distance;
        const char* speed;
        const char* watts;
        const char* hr;
    };
    // Speeds: 8 m in 800 ms, 10 m in 1200 ms, 6 m in 600 ms.
    const Want want[] = {{"2024-03-05T17:07:09.842Z", "47.50005", "413", "8", "10.000", "210", "131"},
                         {"2024-03-05T17:07:11.042Z", "47.5001", "413.25", "18", "8.333", "220", "132"},
                         {"2024-03-05T17:07:11.642Z", "47.50015", "414", "24", "10.000", "230", "133"}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const pugi::xml_node p = points[i + 1];
        EXPECT_EQ(text(p, "Time"), want[i].time);
        EXPECT_EQ(text(p, "Position/LatitudeDegrees"), want[i].lat);
        EXPECT_EQ(text(p, "AltitudeMeters"), want[i].altitude);
        EXPECT_EQ(text(p, "DistanceMeters"), want[i].distance);
        EXPECT_EQ(text(p, "Extensions/ns3:TPX/ns3:Speed"), want[i].speed);
        EXPECT_EQ(text(p, "Extensions/ns3:TPX/ns3:Watts"), want[i].watts);
        EXPECT_EQ(text(p, "HeartRateBpm/Value"), want[i].hr);
    }
    // The altitude text is the first course elevation, 412.5, when the flag is false, and 0 when
    // it is true.
    EXPECT_EQ(ride->getTcxAltitudeText(false, kFs), "412.5");
    EXPECT_EQ(ride->getTcxAltitudeText(true, kFs), "0");
}

// With heart rate but no power, the course points are not used. The three trackpoints are the
// start and the two entries, none of them has a Position, and altitude is 0.
TEST(TcxExportTest, HeartRateWithoutPowerIgnoresTheRoute) {
    testsupport::TempDir dir;
    auto ride = emptyRide(rideStart());
    TLap& lap = *ride->lapList->items(0);
    lap.durationBrutto = 2000;
    addEntry(lap, riding(1000, -1, 8));
    addEntry(lap, riding(2000, -1, 8));
    ride->bpm = 260;
    ride->bpmCount = 2;
    addCoursePart(*ride, {{0, "47.5", "8.25", "412", 0, -1, -1, -1},
                          {800, "47.50005", "8.25005", "413", 8, -1, 88, 131}});

    EXPECT_TRUE(ride->writeTcxDocument(dir.file("ride.tcx"), kFs, 1, 0));
    auto doc = exporttest::parseXml(dir.file("ride.tcx"));
    const auto points = trackpoints(tcxLaps(*doc)[0]);
    ASSERT_EQ(points.size(), 3u);
    for (const pugi::xml_node& p : points) EXPECT_FALSE(p.child("Position"));
    EXPECT_EQ(text(points[1], "AltitudeMeters"), "0");
}

// A rider name and course texts that contain markup are escaped. The file still parses and
// validates, the texts read back unchanged, and no injected element appears. Surrounding spaces
// are trimmed from the latitude text.
TEST(TcxExportTest, NamesAndCourseTextsCannotBreakTheXml) {
    testsupport::TempDir dir;
    auto ride = emptyRide(rideStart(), "Eva <\"&'> Muster");
    TLap& lap = *ride->lapList->items(0);
    lap.durationBrutto = 2000;
    addEntry(lap, riding(1000, 200, 8));
    addEntry(lap, riding(2000, 200, 8));
    addSums(*ride, lap, 400, 2);
    addCoursePart(*ride, {{0, "47.5\"/><x a=\"", "8.25", "412", 0, -1, -1, -1},
                          {800, " 47.50005 ", "8.25</LongitudeDegrees><evil/>", "413", 8, 210, 88, 131}});
    // Replaced after the point is built, so the numeric elevation stays 413 while the text no
    // longer matches it. The output still shows 413.
    ride->gpxValueListList->items(0)->items(1)->eleStr = "4<1>3";

    const std::string path = writeTcx(*ride, dir);
    auto doc = exporttest::parseXml(path);
    exporttest::expectXmllintAccepts(path);
    EXPECT_STREQ(doc->child("TrainingCenterDatabase").child("Author").child("Name").text().as_string(),
                 "Eva <\"&'> Muster");
    const auto points = trackpoints(tcxLaps(*doc)[0]);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(text(points[0], "Position/LatitudeDegrees"), "47.5\"/><x a=\"");
    EXPECT_EQ(text(points[1], "Position/LatitudeDegrees"), "47.50005");
    EXPECT_EQ(text(points[1], "Position/LongitudeDegrees"), "8.25</LongitudeDegrees><evil/>");
    EXPECT_FALSE(points[1].find_node([](pugi::xml_node n) { return std::string(n.name()) == "evil"; }));
    EXPECT_EQ(text(points[1], "AltitudeMeters"), "413");
}

// Skipped where gpsbabel is not found. The export is converted to CSV. Row 0 is not checked; rows
// 1 to 3 are the start trackpoint and the two later course points, in order. The CSV shows
// altitude 413.25 as 413.3 and includes fractional seconds in the time.
TEST(TcxExportTest, GpsbabelReadsTheExport) {
    const auto gpsbabel = gpsbabelrun::findGpsbabel();
    if (!gpsbabel) GTEST_SKIP() << gpsbabelrun::kNotInstalled;
    exporttest::ZuluGuard zulu(0);
    testsupport::TempDir dir;
    auto ride = emptyRide(rideStart());
    TLap& lap = *ride->lapList->items(0);
    lap.durationBrutto = 3000;
    addEntry(lap, riding(1000, 200, 8));
    addEntry(lap, riding(2000, 200, 8));
    addEntry(lap, riding(3000, 200, 8));
    addSums(*ride, lap, 600, 3);
    addCoursePart(*ride, {{0, "47.5", "8.25", "412.5", 0, -1, -1, -1},
                          {800, "47.50005", "8.25005", "413", 8, 210, 88, 131},
                          {2000, "47.5001", "8.2501", "413.25", 10, 220, 89, 132}});
    const std::string path = writeTcx(*ride, dir);
    const std::string csv = dir.file("ride.csv");
    ASSERT_EQ(gpsbabelrun::toCsv(*gpsbabel, "gtrnctr", path, csv), 0);
    // One row per trackpoint, the start trackpoint included, in order.
    const std::vector<std::string> rows = gpsbabelrun::readLines(csv);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_NE(rows[1].find("47.500000,8.250000,412.5"), std::string::npos) << rows[1];
    EXPECT_NE(rows[2].find("47.500050,8.250050,413.0,131,88,210"), std::string::npos) << rows[2];
    EXPECT_NE(rows[2].find("2024/03/05,17:07:09.842"), std::string::npos) << rows[2];
    EXPECT_NE(rows[3].find("47.500100,8.250100,413.3,132,89,220"), std::string::npos) << rows[3];
}

}  // namespace

namespace {

// An intake thread adds 400 power, heart-rate and cadence samples 250 ms apart. Meanwhile this
// thread keeps exporting the ride and adding and saving course parts. After the join, the ride's
// power sum must equal all 400 values, and the final export still has one lap.
TEST(TcxExportConcurrencyTest, ExportsWhileSamplesArrive) {
    testsupport::TempDir dir;
    auto ride = emptyRide(rideStart());
    ride->start(rideStart(), false);
    ride->gpxValueListList = std::make_unique<TTrainingGPXValueListList>("Course", true);
    std::atomic<bool> done{false};
    std::thread intake([&] {
        TDateTime t = ride->started;
        for (int i = 0; i < 400; ++i) {
            t += 250 * kMs;
            ride->addWatt(t, 200 + i % 7, -1);
            ride->addBPM(t, 130);
            ride->addRPM(t, 90);
        }
        done = true;
    });
    const std::string path = dir.file("ride.tcx");
    int exports = 0;
    // The exports == 0 check makes sure at least one pass runs, even when intake finishes before
    // the loop starts.
    while (!done || exports == 0) {
        ride->writeTcxDocument(path, kFs, 1, 0);
        exporttest::parseXml(path);
        {
            // The course parts are shared with the merge: save them under the ride's lock.
            auto guard = ride->lock();
            addCoursePart(*ride, {{exports * 10, "47.5", "8.25", "412", 0, 200, 90, 130}});
            // The save stays inside the lock's scope together with the add, so the export's merge
            // does not see a part list that is half-changed.
            ride->gpxValueListList->save(dir.file("ride.pdzt"), kFs);
        }
        ++exports;
    }
    intake.join();
    ride->writeTcxDocument(path, kFs, 1, 0);
    auto doc = exporttest::parseXml(path);
    EXPECT_GT(exports, 0);
    std::int64_t wattSum = 0;
    for (int i = 0; i < 400; ++i) wattSum += 200 + i % 7;
    EXPECT_EQ(ride->watt, wattSum);
    EXPECT_EQ(tcxLaps(*doc).size(), 1u);
}

}  // namespace
