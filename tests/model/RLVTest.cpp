/*
 * Tests TRLVContent, which parses the lines of an RLV XML file into frame rate, frame range, video
 * path, description and title, plus altitude, mapping and position lists with latitude and
 * longitude bounds. When given a TGPXRawList, it fills it with one timed point per position that
 * has an altitude. The points carry distances and heights, and the raw list keeps the height
 * range. A FakeClock fixes the start time so the times can be compared exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/FileUtils.h"
#include "core/Numbers.h"
#include "model/GPX.h"
#include "model/RLV.h"
#include "BuildPaths.h"

namespace {

std::vector<std::string> lines(const std::string& name) {
    return TFileUtils::readFileUTF8(std::string(PEDALZON_TEST_DATA) + "/rlv/" + name);
}

// TDateTime counts days, so the difference times 86,400,000 is in milliseconds. Rounding absorbs
// floating-point error, so 10 s compares as exactly 10000.
std::int64_t msBetween(TDateTime a, TDateTime b) { return std::llround((b - a) * 86400000.0); }

// The first point takes the fake clock's 45200.25. Frames 0 to 600 at 30 fps span 20 s, so the
// points fall at 0, 10 and 20 s. The second point lies about 10 m away horizontally and 1 m
// higher, so dist is sqrt(h*h + 1).
TEST(RLVContent, WorkedExample) {
    core::FakeClock clock(45200.25);
    TGPXRawList raw;
    TRLVContent content(lines("lake.xml"), "de", &raw);
    EXPECT_DOUBLE_EQ(content.frameRate, 30);
    EXPECT_EQ(content.startFrame, 0);
    EXPECT_EQ(content.endFrame, 600);
    EXPECT_EQ(content.videoFilePath, "C:\\Videos\\lake.mp4");
    EXPECT_EQ(content.description, "One lap around the lake");
    EXPECT_EQ(content.altitudeList.count(), 3);
    EXPECT_EQ(content.mappingList.count(), 2);
    EXPECT_EQ(content.positionList.count(), 3);
    EXPECT_DOUBLE_EQ(content.minLat, 50.0);
    EXPECT_DOUBLE_EQ(content.maxLat, 50.0001798);
    EXPECT_DOUBLE_EQ(content.minLon, 8.0);
    ASSERT_EQ(raw.count(), 3);
    EXPECT_DOUBLE_EQ(raw[0]->time, 45200.25);
    EXPECT_EQ(msBetween(raw[0]->time, raw[1]->time), 10000);
    EXPECT_EQ(msBetween(raw[0]->time, raw[2]->time), 20000);
    EXPECT_EQ(raw[1]->heightStr, "101.0");
    EXPECT_EQ(raw[2]->latStr, "50.0001798");
    EXPECT_NEAR(raw[1]->horzDist, 10, 0.05);
    EXPECT_NEAR(raw[1]->dist, std::sqrt(raw[1]->horzDist * raw[1]->horzDist + 1), 1e-9);
    EXPECT_DOUBLE_EQ(raw.minHeight, 100);
    EXPECT_DOUBLE_EQ(raw.maxHeight, 102);
}

// Four positions but only three raw points: the position lacking an altitude is skipped, and the
// last raw point is the fourth position.
TEST(RLVContent, PositionWithoutAltitudeGivesNoPoint) {
    TGPXRawList raw;
    TRLVContent content(lines("missing_altitude.xml"), "en", &raw);
    EXPECT_EQ(content.positionList.count(), 4);
    ASSERT_EQ(raw.count(), 3);
    EXPECT_EQ(raw[2]->latStr, content.positionList[3]->latStr);
}

struct TitleCase {
    const char* file;
    const char* language;
    const char* title;
};

class RLVTitles : public ::testing::TestWithParam<TitleCase> {};

// The language match ignores case ("DE"). An unmatched language such as "fr", or a file without a
// German title, yields the English title.
TEST_P(RLVTitles, LanguageChoice) {
    TRLVContent content(lines(GetParam().file), GetParam().language, nullptr);
    EXPECT_EQ(content.title, GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(Languages, RLVTitles,
                         ::testing::Values(TitleCase{"lake.xml", "de", "Rundfahrt am See"},
                                           TitleCase{"lake.xml", "DE", "Rundfahrt am See"},
                                           TitleCase{"lake.xml", "en", "Lake loop"},
                                           TitleCase{"lake.xml", "fr", "Lake loop"},
                                           TitleCase{"english_title.xml", "de", "Lake loop"}));

// With the marker indented, nothing is read: all lists and raw points stay empty and minLat keeps
// its starting value of 90.
TEST(RLVContent, IndentedMarkerIsNotRecognised) {
    TGPXRawList raw;
    TRLVContent content(lines("indented_kwt.xml"), "de", &raw);
    EXPECT_TRUE(content.positionList.empty());
    EXPECT_TRUE(content.altitudeList.empty());
    EXPECT_TRUE(raw.empty());
    EXPECT_DOUBLE_EQ(content.minLat, 90);
}

class RLVBroken : public ::testing::TestWithParam<const char*> {};

// Each broken file throws EConvertError and adds no raw points.
TEST_P(RLVBroken, FailsWithConversionError) {
    TGPXRawList raw;
    EXPECT_THROW(TRLVContent(lines(GetParam()), "de", &raw), EConvertError);
    EXPECT_TRUE(raw.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, RLVBroken,
                         ::testing::Values("zero_framerate.xml", "same_mapping_distance.xml",
                                           "bad_distance.xml"));

// The end frame 900 at 30 fps is 30 s, so the point at 20 m, past the 15 m mapping, is stamped 30
// s after the first.
TEST(RLVContent, LastPositionBeyondTheMappingGetsTheEndTime) {
    std::vector<std::string> xml = lines("lake.xml");
    // The last mapping now ends at 15 m: 20 m is past it, the end of the video.
    for (std::string& l : xml) {
        if (l.find("<mapping frame=\"600\"") != std::string::npos)
            l = "  <mapping frame=\"450\" distance=\"15\"/>";
        if (l.find("<end-frame>") != std::string::npos) l = "  <end-frame>900</end-frame>";
    }
    TGPXRawList raw;
    TRLVContent content(xml, "de", &raw);
    ASSERT_EQ(raw.count(), 3);
    EXPECT_EQ(msBetween(raw[0]->time, raw[1]->time), 10000);
    EXPECT_EQ(msBetween(raw[0]->time, raw[2]->time), 30000);
}

}  // namespace
