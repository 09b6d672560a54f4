/*
 * Tests TTraining::reworkTcxFile, which rewrites a TCX file with gaps between trackpoints filled,
 * and TTraining::readTCXFile, which logs a speed analysis of a TCX file. Each test describes laps
 * and trackpoints with Lap and Point, turns them into TCX text with tcxLines and writes it with
 * writeTcxText. It then runs the rework and reads the output back with readPoints or lapStarts.
 * Times and distances are compared as text, so expected values must match the written formatting
 * exactly. Log output is checked through LogCapture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/FileUtilsPaths.h"
#include "core/FormatSettings.h"
#include "model/GPX.h"
#include "ride/Training.h"
#include "tests/ride/ExportTestSupport.h"
#include "tests/support/TestSupport.h"
#include "BuildPaths.h"

namespace {

// Format settings passed unchanged to every rework and read call below.
const TFormatSettings kFs = core::fileFormatSettings();

// One trackpoint as the export writes it.
struct Point {
    // The defaults allow brace initialisation with one, two or three values, so {"10:00:00.000"}
    // is a point with a time only and no DistanceMeters element.
    Point(std::string ptime, std::optional<std::string> pdistance = std::nullopt, bool pheartAndCadence = false)
        : time(std::move(ptime)), distance(std::move(pdistance)), heartAndCadence(pheartAndCadence) {}

    std::string time;  // hh:mm:ss.zzz on 2024-03-05
    // Written verbatim as DistanceMeters text; nullopt leaves the element out.
    std::optional<std::string> distance;
    // When set, adds a fixed heart rate of 130 and cadence of 90 to the trackpoint.
    bool heartAndCadence = false;
};

// The start becomes the Lap StartTime attribute, and resting selects Intensity Resting instead of
// Active.
struct Lap {
    std::string start;  // hh:mm:ss.zzz
    bool resting = false;
    std::vector<Point> points;
};

// Expands a time of day to a full UTC timestamp on the fixed date, e.g. "10:00:01.250" becomes
// "2024-03-05T10:00:01.250Z". It is used both for writing input and for building expected output.
std::string at(const std::string& time) { return "2024-03-05T" + time + "Z"; }

// Elements come in the order Time, DistanceMeters, HeartRateBpm, Cadence, each on its own line
// with fixed indentation.
std::vector<std::string> pointLines(const Point& p) {
    std::vector<std::string> lines = {"            <Trackpoint>", "              <Time>" + at(p.time) + "</Time>"};
    if (p.distance) lines.push_back("              <DistanceMeters>" + *p.distance + "</DistanceMeters>");
    if (p.heartAndCadence) {
        lines.insert(lines.end(), {"              <HeartRateBpm>", "                <Value>130</Value>",
                                   "              </HeartRateBpm>", "              <Cadence>90</Cadence>"});
    }
    lines.push_back("            </Trackpoint>");
    return lines;
}

// Builds one Biking activity with a fixed Id. Each lap gets fixed totals of 10 s, 0 m and 0
// calories whatever its points are, so results depend only on the trackpoints, lap starts and
// intensity.
std::vector<std::string> tcxLines(const std::vector<Lap>& laps) {
    std::vector<std::string> lines = {
        R"(<?xml version="1.0" encoding="UTF-8" standalone="no" ?>)",
        "<TrainingCenterDatabase ",
        R"(     xmlns="http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2")",
        R"(     xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")",
        R"(     xmlns:ns3="http://www.garmin.com/xmlschemas/ActivityExtension/v2")",
        R"(     xsi:schemaLocation="http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2 )"
        R"(http://www.garmin.com/xmlschemas/TrainingCenterDatabasev2.xsd">)",
        "  <Activities>",
        R"(    <Activity Sport="Biking">)",
        "      <Id>2024-03-05T10:00:00Z</Id>"};
    for (const Lap& lap : laps) {
        lines.push_back(R"(        <Lap StartTime=")" + at(lap.start) + R"(">)");
        lines.push_back("          <TotalTimeSeconds>10</TotalTimeSeconds>");
        lines.push_back("          <DistanceMeters>0</DistanceMeters>");
        lines.push_back("          <Calories>0</Calories>");
        lines.push_back(std::string("          <Intensity>") + (lap.resting ? "Resting" : "Active") + "</Intensity>");
        lines.push_back("          <TriggerMethod>Manual</TriggerMethod>");
        lines.push_back("          <Track>");
        for (const Point& p : lap.points) {
            const auto pl = pointLines(p);
            lines.insert(lines.end(), pl.begin(), pl.end());
        }
        lines.push_back("          </Track>");
        lines.push_back("        </Lap>");
    }
    lines.insert(lines.end(), {"    </Activity>", "  </Activities>", "</TrainingCenterDatabase>"});
    return lines;
}

// The file name matters because the rework derives its output name from it, e.g. ride.tcx gives
// ride_td.tcx.
std::string writeTcxText(const testsupport::TempDir& dir, const std::vector<Lap>& laps,
                         const std::string& name = "ride.tcx") {
    const std::string path = dir.file(name);
    TFileUtils::writeFile2(path, tcxLines(laps));
    return path;
}

// Time and distance of every trackpoint of the written file, lap by lap.
struct Seen {
    std::string time;
    std::string distance;  // empty when none
    // True when a HeartRateBpm element is present; its value is not read.
    bool heartRate = false;
};

// Needed so whole vectors of laps can be compared with EXPECT_EQ; all three fields must match.
bool operator==(const Seen& a, const Seen& b) {
    return a.time == b.time && a.distance == b.distance && a.heartRate == b.heartRate;
}

// Walks Activities, then the first Activity, then Lap, Track and Trackpoint. An element that is
// absent yields pugixml's empty string, so a point without DistanceMeters is recorded as "". A lap
// without a Track yields an empty inner vector.
std::vector<std::vector<Seen>> readPoints(const std::string& path) {
    auto doc = exporttest::parseXml(path);
    std::vector<std::vector<Seen>> laps;
    for (pugi::xml_node lap : doc->child("TrainingCenterDatabase").child("Activities").child("Activity").children("Lap")) {
        laps.emplace_back();
        for (pugi::xml_node p : lap.child("Track").children("Trackpoint")) {
            laps.back().push_back({p.child("Time").text().as_string(), p.child("DistanceMeters").text().as_string(),
                                   static_cast<bool>(p.child("HeartRateBpm"))});
        }
    }
    return laps;
}

// StartTime of each lap in document order; a missing attribute gives "".
std::vector<std::string> lapStarts(const std::string& path) {
    auto doc = exporttest::parseXml(path);
    std::vector<std::string> starts;
    for (pugi::xml_node lap : doc->child("TrainingCenterDatabase").child("Activities").child("Activity").children("Lap"))
        starts.push_back(lap.attribute("StartTime").value());
    return starts;
}

// Projects one field so a lap can be compared against a plain list of expected times.
std::vector<std::string> times(const std::vector<Seen>& points) {
    std::vector<std::string> out;
    for (const Seen& s : points) out.push_back(s.time);
    return out;
}

std::vector<std::string> distances(const std::vector<Seen>& points) {
    std::vector<std::string> out;
    for (const Seen& s : points) out.push_back(s.distance);
    return out;
}

TEST(TcxReworkTest, GapsOfTwoSecondsOrMoreAreFilled) {
    struct Case {
        const char* second;  // time of the second trackpoint
        std::vector<std::string> times;
        std::vector<std::string> distances;
    };
    // The cases show each gap split into equal steps, one per whole second, with distances
    // interpolated linearly. A gap of 5 s from 100 m to 200 m gives five steps of 1 s and 20 m. A
    // gap of 2.5 s gives two steps of 1.25 s and 50 m. A gap of exactly 2 s is filled too.
    const Case cases[] = {
        {"10:00:05.000",
         {at("10:00:00.000"), at("10:00:01.000"), at("10:00:02.000"), at("10:00:03.000"), at("10:00:04.000"),
          at("10:00:05.000")},
         {"100", "120", "140", "160", "180", "200"}},
        {"10:00:02.500", {at("10:00:00.000"), at("10:00:01.250"), at("10:00:02.500")}, {"100", "150", "200"}},
        {"10:00:02.000", {at("10:00:00.000"), at("10:00:01.000"), at("10:00:02.000")}, {"100", "150", "200"}},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        const std::string path =
            writeTcxText(dir, {{"10:00:00.000", false, {{"10:00:00.000", "100"}, {c.second, "200"}}}});
        // An empty target name with destination 0 writes next to the input with the _td suffix and
        // returns that path.
        const std::string result = TTraining::reworkTcxFile(path, "", kFs, 0);
        EXPECT_EQ(result, dir.file("ride_td.tcx"));
        const auto laps = readPoints(result);
        ASSERT_EQ(laps.size(), 1u);
        EXPECT_EQ(times(laps[0]), c.times);
        EXPECT_EQ(distances(laps[0]), c.distances);
        exporttest::crlfLines(result);
        // The rewritten file must still be accepted by xmllint.
        exporttest::expectXmllintAccepts(result);
    }
}

TEST(TcxReworkTest, WithoutAGapNothingIsWritten) {
    testsupport::TempDir dir;
    testsupport::LogCapture log;
    // A gap of 1999 ms, and a time that jumps backwards.
    const std::string path = writeTcxText(
        dir, {{"10:00:00.000",
               false,
               {{"10:00:00.000", "100"}, {"10:00:01.999", "110"}, {"10:00:01.000", "120"}, {"10:00:02.500", "130"}}}});
    // When nothing needs filling, the input path is returned and no file is written, even when a
    // target name is given.
    EXPECT_EQ(TTraining::reworkTcxFile(path, "", kFs, 0), path);
    EXPECT_EQ(TTraining::reworkTcxFile(path, dir.file("copy.tcx"), kFs, 0), path);
    EXPECT_FALSE(std::filesystem::exists(dir.file("ride_td.tcx")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("copy.tcx")));
    // Neither the 1999 ms gap, nor the backwards step, nor the following 1.5 s gap reaches 2 s, so
    // the rework logs that it found none.
    EXPECT_TRUE(log.contains("Can´t find one"));
}

TEST(TcxReworkTest, InsertedTrackpointsRepeatTheValuesBeforeTheGap) {
    testsupport::TempDir dir;
    const std::string path =
        writeTcxText(dir, {{"10:00:00.000",
                            false,
                            {{"10:00:00.000", "100", true},
                             {"10:00:03.000", "130", false},
                             {"10:00:06.000", "160", false}}},
                           {"10:00:07.000",
                            true,
                            {{"10:00:07.000", std::nullopt, true}, {"10:00:10.000", std::nullopt, true}}}});
    // Destination 1 with an explicit target writes exactly that file. Each 3 s gap in the first
    // lap gets two inserted points, so 3 points grow to 7.
    const std::string result = TTraining::reworkTcxFile(path, dir.file("filled.tcx"), kFs, 1);
    EXPECT_EQ(result, dir.file("filled.tcx"));
    const auto laps = readPoints(result);
    ASSERT_EQ(laps.size(), 2u);
    ASSERT_EQ(laps[0].size(), 7u);
    // After a point with heart rate and cadence, the inserted ones have them too.
    EXPECT_TRUE(laps[0][1].heartRate);
    // The two points inserted after 10:00:03, which has no heart rate, get none, because inserted
    // points copy the point before the gap.
    EXPECT_TRUE(laps[0][2].heartRate);
    EXPECT_FALSE(laps[0][3].heartRate);
    EXPECT_FALSE(laps[0][4].heartRate);
    EXPECT_FALSE(laps[0][5].heartRate);
    // 10 m per second over each 3 s gap of 30 m.
    EXPECT_EQ(distances(laps[0]), (std::vector<std::string>{"100", "110", "120", "130", "140", "150", "160"}));
    // A resting lap gets no distances.
    EXPECT_EQ(times(laps[1]),
              (std::vector<std::string>{at("10:00:07.000"), at("10:00:08.000"), at("10:00:09.000"), at("10:00:10.000")}));
    EXPECT_EQ(distances(laps[1]), (std::vector<std::string>{"", "", "", ""}));
    // Even without distances, the resting lap's gap is filled, and the inserted points copy heart
    // rate from 10:00:07.
    EXPECT_TRUE(laps[1][1].heartRate);
}

TEST(TcxReworkTest, TimesJumpingBackwardsMoveEverythingAfterThem) {
    testsupport::TempDir dir;
    const std::string path = writeTcxText(dir, {{"10:00:00.000",
                                                 false,
                                                 {{"10:00:00.000", "100"},
                                                  {"10:00:05.000", "150"},
                                                  {"10:00:02.000", "160"},
                                                  {"10:00:03.000", "170"},
                                                  {"10:00:01.000", "180"},
                                                  {"10:00:02.000", "190"}}},
                                                {"10:00:03.000", false, {{"10:00:03.000", "200"}}}});
    const std::string result = TTraining::reworkTcxFile(path, "", kFs, 0);
    const auto laps = readPoints(result);
    ASSERT_EQ(laps.size(), 2u);
    // 10:00:02 lies 3 s before 10:00:05: it and all later times move by 3 s; the
    // second jump (10:00:01 + 3 s before 10:00:06) adds 2 s more.
    EXPECT_EQ(times(laps[0]), (std::vector<std::string>{at("10:00:00.000"), at("10:00:01.000"), at("10:00:02.000"),
                                                         at("10:00:03.000"), at("10:00:04.000"), at("10:00:05.000"),
                                                         at("10:00:05.000"), at("10:00:06.000"), at("10:00:06.000"),
                                                         at("10:00:07.000")}));
    // The next lap's StartTime moves by the same 5 s in total as its points: 10:00:03 + 5 s =
    // 10:00:08.
    EXPECT_EQ(lapStarts(result), (std::vector<std::string>{at("10:00:00.000"), at("10:00:08.000")}));
    EXPECT_EQ(times(laps[1]), (std::vector<std::string>{at("10:00:08.000")}));
}

TEST(TcxReworkTest, PlatformVariantDropsTimeOnlyTrackpointsOfRestingLaps) {
    testsupport::TempDir dir;
    testsupport::LogCapture log;
    const std::string path = writeTcxText(dir,
                                          {{"10:00:00.000", false, {{"10:00:00.000"}, {"10:00:01.000", "10"}}},
                                           {"10:00:02.000",
                                            true,
                                            {{"10:00:02.000"},
                                             {"10:00:03.000", std::nullopt, true},
                                             {"10:00:04.000"},
                                             {"10:00:05.000", "12"}}},
                                           {"10:00:06.000", false, {{"10:00:06.000"}}}},
                                          "Ride.TCX");
    // Destination 4 writes with the _tp suffix; the upper-case name Ride.TCX gives Ride_tp.tcx.
    const std::string result = TTraining::reworkTcxFile(path, "", kFs, 4);
    EXPECT_EQ(result, dir.file("Ride_tp.tcx"));
    EXPECT_TRUE(log.contains("Finished reworkTCXFile (4)"));
    const auto laps = readPoints(result);
    ASSERT_EQ(laps.size(), 3u);
    EXPECT_EQ(times(laps[0]), (std::vector<std::string>{at("10:00:00.000"), at("10:00:01.000")}));
    // In the resting lap, the time-only points at 10:00:02 and 10:00:04 are dropped. Points with
    // heart rate or distance stay. The remaining 2 s gap from 10:00:03 to 10:00:05 is not filled
    // in this variant.
    EXPECT_EQ(times(laps[1]), (std::vector<std::string>{at("10:00:03.000"), at("10:00:05.000")}));
    // Time-only points of active laps are kept.
    EXPECT_EQ(times(laps[2]), (std::vector<std::string>{at("10:00:06.000")}));
    exporttest::expectXmllintAccepts(result);

    // An explicit target yields the same trackpoints as the derived name.
    EXPECT_EQ(TTraining::reworkTcxFile(path, dir.file("other.tcx"), kFs, 4), dir.file("other.tcx"));
    EXPECT_EQ(readPoints(dir.file("other.tcx")), laps);
}

TEST(TcxReworkTest, AFailedWriteGivesAnEmptyName) {
    testsupport::TempDir dir;
    testsupport::LogCapture log;
    const std::string path =
        writeTcxText(dir, {{"10:00:00.000", false, {{"10:00:00.000", "100"}, {"10:00:05.000", "200"}}}});
    // A target in a folder that does not exist makes the rework return an empty name and log the
    // failed write.
    EXPECT_EQ(TTraining::reworkTcxFile(path, dir.file("missing/folder/x.tcx"), kFs, 0), "");
    EXPECT_TRUE(log.contains("Can´t write file:"));
    // An unreadable time is passed to the caller.
    const std::string broken = writeTcxText(dir, {{"10:00:00.000", false, {{"10:00:0x.000", "100"}}}}, "broken.tcx");
    // The time 10:00:0x.000 cannot be parsed, and the exception reaches the caller instead of
    // producing a file.
    EXPECT_THROW(TTraining::reworkTcxFile(broken, "", kFs, 0), std::exception);
    // So is a missing file, in both variants; nothing is written.
    for (const std::int32_t destination : {0, 4})
        EXPECT_THROW(TTraining::reworkTcxFile(dir.file("none.tcx"), "", kFs, destination), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(dir.file("none_tp.tcx")));
}

TEST(TcxReworkTest, FillsTheGapsOfAnExportedRide) {
    exporttest::ZuluGuard zulu(0);
    testsupport::TempDir dir;
    auto ride = exporttest::emptyRide(core::encodeDateTime(2024, 3, 5, 10, 0, 0, 0));
    TLap& lap = *ride->lapList->items(0);
    // The lap lasts until the end of the last entry at 8000.
    lap.durationBrutto = 8000;
    // No entries from 3 s to 7 s (a sensor dropped out).
    for (const std::int32_t end : {1000, 2000, 3000, 7000, 8000}) exporttest::addEntry(lap, exporttest::riding(end, 200, 5));
    ride->watt = lap.watt = 1000;
    ride->wattCount = lap.wattCount = 5;
    const std::string tcx = dir.file("ride.tcx");
    ride->writeTcxDocument(tcx, kFs, 1, 0);

    // The exported file becomes the input of the rework, so this checks that gap filling works on
    // the program's own TCX output.
    const std::string result = TTraining::reworkTcxFile(tcx, "", kFs, 0);
    ASSERT_EQ(result, dir.file("ride_td.tcx"));
    exporttest::expectXmllintAccepts(result);
    const auto laps = readPoints(result);
    ASSERT_EQ(laps.size(), 1u);
    EXPECT_EQ(times(laps[0]), (std::vector<std::string>{at("10:00:00.000"), at("10:00:01.000"), at("10:00:02.000"),
                                                         at("10:00:03.000"), at("10:00:04.000"), at("10:00:05.000"),
                                                         at("10:00:06.000"), at("10:00:07.000"), at("10:00:08.000")}));
    EXPECT_EQ(distances(laps[0]),
              (std::vector<std::string>{"", "5", "10", "15", "16.25", "17.5", "18.75", "20", "25"}));
    // The three inserted points copy the heart rate of the point at 3 s.
    for (std::size_t i = 4; i <= 6; ++i) EXPECT_TRUE(laps[0][i].heartRate) << i;
}

// Exported files as fuzzing found them: the gaps of up to an hour are filled,
// a longer one (a clock that jumped a thousand years back and forth, a ride
// taken up again the next day) is kept as it is instead of being filled second
// by second; the speed analysis reads each.
TEST(TcxReworkTest, FoundInputsFillOnlyGapsOfUpToAnHour) {
    // The number of gaps longer than an hour that each file must keep unfilled.
    struct Case {
        const char* file;
        int keptGaps;
    };
    const Case cases[] = {{"pause-lap.tcx", 0}, {"clock-jump.tcx", 1}, {"day-gap.tcx", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testsupport::TempDir dir;
        testsupport::LogCapture log;
        // Copied under the name ride.tcx so the output lands at ride_td.tcx in the temporary
        // folder.
        const std::string path = dir.copy(std::string(PEDALZON_TEST_DATA) + "/tcx/" + c.file, "ride.tcx");
        const std::string result = TTraining::reworkTcxFile(path, "", kFs, 0);
        ASSERT_EQ(result, dir.file("ride_td.tcx"));
        std::vector<std::int64_t> ms;
        for (const auto& lap : readPoints(result)) {
            for (const Seen& point : lap) {
                TDateTime t = 0;
                ASSERT_TRUE(TGPXReader::parseUtcTime(point.time, t)) << point.time;
                // TDateTime counts days, so multiplying by 86400000 and rounding gives whole
                // milliseconds for gap arithmetic.
                ms.push_back(std::llround(t * 86400000.0));
            }
        }
        int kept = 0;
        for (std::size_t i = 1; i < ms.size(); ++i) {
            const std::int64_t gap = ms[i] - ms[i - 1];
            // After the rework, every gap must be either below 2 s or above an hour. Any gap from
            // 2000 ms to 3600000 ms means a gap was left half-handled.
            EXPECT_TRUE(gap < 2000 || gap > 3600000) << i << ": " << gap;
            if (gap > 3600000) ++kept;
        }
        EXPECT_EQ(kept, c.keptGaps);
        int logged = 0;
        // Each kept gap must be reported exactly once with " not filled".
        for (const std::string& line : log.lines()) logged += line.find(" not filled") != std::string::npos;
        EXPECT_EQ(logged, c.keptGaps);
        // The speed analysis must also cope with the original input without throwing.
        EXPECT_NO_THROW(TTraining::readTCXFile(path, kFs));
    }
}

// ---- Speed analysis --------------------------------------------------------------------

std::vector<std::string> logTexts(testsupport::LogCapture& log, const std::string& prefix) {
    // Returns each matching line from the prefix on, so whatever comes before the prefix does not
    // affect comparisons.
    std::vector<std::string> out;
    for (const std::string& line : log.lines()) {
        const std::size_t at = line.find(prefix);
        if (at != std::string::npos) out.push_back(line.substr(at));
    }
    return out;
}

TEST(TcxSpeedAnalysisTest, LogsTheSpeedsBetweenTrackpoints) {
    struct Case {
        const char* name;
        std::vector<Point> points;
        std::size_t speedLines;
        const char* summary;
    };
    // For "growing", the speeds are 10, 10 and 15 m/s, with an average of 35 / 3 = 11.67. Min and
    // max are given relative to it: 10 / 11.67 - 1 = -14.29 % and 15 / 11.67 - 1 = +28.57 %.
    // "Never growing" has no positive distance step, so no speed line is logged.
    const Case cases[] = {
        {"growing",
         {{"10:00:00.000", "0"}, {"10:00:01.000", "10"}, {"10:00:02.000", "20"}, {"10:00:03.000", "35"}},
         3,
         "avg 11.6666666666667m/s 19.047619047619%   min: 10ms/s -14.2857142857143%   max m/s: 15m/s "
         "28.5714285714286%  sumDiff:0 Promille"},
        {"never growing",
         {{"10:00:00.000", "10"}, {"10:00:01.000", "10"}, {"10:00:02.000"}},
         0,
         "avg 0m/s 0%   min: 99ms/s 0%   max m/s: 0m/s 0%  sumDiff:0 Promille"},
        // The same time twice gives no speed rather than an infinite one.
        {"same time",
         {{"10:00:00.000", "0"}, {"10:00:01.000", "10"}, {"10:00:01.000", "20"}, {"10:00:03.000", "30"}},
         2,
         "avg 7.5m/s 33.3333333333333%   min: 5ms/s -33.3333333333333%   max m/s: 10m/s 33.3333333333333%  "
         "sumDiff:0 Promille"},
    };
    // Fixes the locale so that the numbers in the log, compared as text below, do not depend on
    // the environment.
    testsupport::EnvVar locale("LC_ALL", "C");
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeTcxText(dir, {{"10:00:00.000", false, c.points}});
        testsupport::LogCapture log;
        TTraining::readTCXFile(path, kFs);
        const std::vector<std::string> all = [&] {
            std::vector<std::string> lines;
            for (const std::string& l : log.lines()) lines.push_back(l);
            return lines;
        }();
        std::size_t speedLines = 0;
        std::string summary;
        for (const std::string& l : all) {
            // A speed line contains "m/s: " but not "avg ", which marks the summary line; the last
            // summary seen is kept.
            if (l.find("m/s: ") != std::string::npos && l.find("avg ") == std::string::npos) ++speedLines;
            const std::size_t at = l.find("avg ");
            if (at != std::string::npos) summary = l.substr(at);
            // Neither a zero time step nor an empty analysis may produce infinite or undefined
            // numbers in any line.
            EXPECT_EQ(l.find("inf"), std::string::npos) << l;
            EXPECT_EQ(l.find("nan"), std::string::npos) << l;
        }
        EXPECT_EQ(speedLines, c.speedLines);
        EXPECT_EQ(summary, c.summary);
    }
}

TEST(TcxSpeedAnalysisTest, FilesThatCannotBeRead) {
    testsupport::TempDir dir;
    testsupport::LogCapture log;
    // Unclosed XML is reported once in the log rather than thrown.
    TTraining::readTCXFile(dir.write("bad.tcx", "<TrainingCenterDatabase><Activities>"), kFs);
    EXPECT_EQ(logTexts(log, "can´t read tcx-file: ").size(), 1u);
    TTraining::readTCXFile(dir.file("missing.tcx"), kFs);
    // A missing file adds no further "can´t read tcx-file: " line and does not throw.
    EXPECT_EQ(logTexts(log, "can´t read tcx-file: ").size(), 1u);
    // A well-formed root without Activities does throw.
    EXPECT_THROW(TTraining::readTCXFile(dir.write("empty.tcx", "<TrainingCenterDatabase/>"), kFs), std::exception);
}

}  // namespace
