// The 2Peak list as the download reads it: the answer normalised in its stated order,
// entries cut at their "date" key and dropped after the window, the window sent as ISO
// instants in UTC.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "online/downloads/DownloadPlatforms.h"
#include "online/downloads/PlannedWorkoutList.h"
#include "online/oauth/PlatformSettings.h"
#include "tests/support/TestSupport.h"
#include "BuildPaths.h"

namespace {

namespace dl = online::downloads;
using dl::TTrainingPeaksExerciseList;

// The directory of the stored activity answers that these tests read.
const std::string kData = std::string(PEDALZON_TEST_DATA) + "/platforms/2peak/";

// Blanks next to braces, brackets, commas and colons are removed, and line breaks are dropped.
// Inside strings, an escaped newline becomes "|", an escaped quote becomes a single quote, and a
// single blank is kept, as in "x|y 'z'".
TEST(TwoPeakList, Normalisation) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"closing brace and bracket", "} ]", "}]"},
        {"opening bracket and brace", "[ {", "[{"},
        {"bracket and comma", "] ,", "],"},
        {"blanks after a colon", "{\"a\":   \"b\"}", "{\"a\":\"b\"}"},
        {"array after a colon", "\"s\": [1]", "\"s\":[1]"},
        {"line breaks dropped", "{\r\n\"a\":1,\n\"b\":2}", "{\"a\":1,\"b\":2}"},
        {"escaped line break and quote", "\"d\":\"x\\ny \\\"z\\\"\"", "\"d\":\"x|y 'z'\""},
        {"repeated blanks", "{    \"a\":1   }", "{\"a\":1}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dl::normalise2PeakAnswer(c.in), c.out);
    }
}

// The window is the single day 1 May; the 9 May entry is dropped. Ids are the date and time, so
// two entries at 07:00 share an id. Each kept text is its own entry object, which is why the
// second entry's text holds "Tempo long" but not the first entry's title. The completed entry
// without steps reads duration 0.
TEST(TwoPeakList, FixtureEntriesInTheWindow) {
    testsupport::LogCapture log;
    const std::string text = dl::normalise2PeakAnswer(testsupport::readFile(kData + "activities.json"));
    const TTrainingPeaksExerciseList l(text, dl::kFormat2Peak, core::encodeDate(2024, 5, 1));
    ASSERT_EQ(l.size(), 3u);  // the entry of 9 May lies after the window
    EXPECT_FALSE(l.hasError);
    EXPECT_EQ(l[0].id, "2024-05-01 07:00:00");
    EXPECT_EQ(l[0].title, "Tempo: 'short'");
    EXPECT_EQ(l[0].description, "Two blocks|steady");
    EXPECT_EQ(l[0].workoutType, "CYCLING");
    EXPECT_DOUBLE_EQ(l[0].duration, 1500);
    EXPECT_EQ(l[0].hasSteps, 1);
    EXPECT_FALSE(l[0].completed);
    EXPECT_NEAR(l[0].workoutDay, core::encodeDateTime(2024, 5, 1, 7, 0, 0, 0), 1e-8);
    EXPECT_EQ(l[0].zwo.front(), '{');
    EXPECT_EQ(l[0].zwo.back(), '}');
    EXPECT_EQ(l[1].id, l[0].id);
    EXPECT_NE(l[1].zwo.find("Tempo long"), std::string::npos);
    EXPECT_EQ(l[1].zwo.find("Tempo: "), std::string::npos);
    EXPECT_EQ(l[2].hasSteps, 0);
    EXPECT_TRUE(l[2].completed);
    EXPECT_DOUBLE_EQ(l[2].duration, 0);
    EXPECT_NE(log.text().find("2PEAK: {\"date\":\"2024-05-01 18:00:00\""), std::string::npos);
    // Only entries with steps are picked for the day.
    EXPECT_EQ(l.getWorkoutOfTheDay(core::encodeDate(2024, 5, 1), "Run"), -1);
}

// "soon" cannot be read as a date. Reading stops there with hasError set, so only the first entry
// is kept, and the later valid entry is lost.
TEST(TwoPeakList, UnreadableDateStops) {
    testsupport::LogCapture log;
    const TTrainingPeaksExerciseList l(
        "[{\"date\":\"2024-05-01\",\"workoutName\":\"A\"},{\"date\":\"soon\"},{\"date\":\"2024-05-01\"}]",
        dl::kFormat2Peak, core::encodeDate(2024, 5, 2));
    ASSERT_EQ(l.size(), 1u);
    EXPECT_TRUE(l.hasError);
    EXPECT_NE(log.text().find("Can`t read this entry: "), std::string::npos);
}

// The end of the window is the last day at 23:59:59, so a window of one day runs from 00:00:00Z to
// 23:59:59Z on 1 May. Every request also asks for JSON in UTF-8.
TEST(TwoPeakList, WindowQuery) {
    const dl::DownloadPlatform* p = dl::downloadPlatform(ETokenPlatform::TwoPeak);
    ASSERT_TRUE(p && p->kept);
    online::oauth::PlatformSettings s(std::map<std::string, std::string>{{"2PeakHost", "http://127.0.0.1:9"}});
    struct Case {
        int lastDay;
        std::string url;
    };
    for (const Case& c : std::vector<Case>{
             {1, "http://127.0.0.1:9/v3/activities/pedalzon?startDate=2024-05-01T00:00:00Z&endDate=2024-05-01T23:59:59Z"},
             {8, "http://127.0.0.1:9/v3/activities/pedalzon?startDate=2024-05-01T00:00:00Z&endDate=2024-05-08T23:59:59Z"}}) {
        const auto r = p->kept->listRequest(*p, s, "B", core::encodeDate(2024, 5, 1), core::encodeDate(2024, 5, c.lastDay), "Road");
        EXPECT_EQ(r.url, c.url);
        EXPECT_EQ(r.headers, (std::vector<std::pair<std::string, std::string>>{
                                 {"Authorization", "Bearer B"}, {"Accept", "application/json;charset=UTF-8"}}));
    }
    // The file name gets the prefix "2PeakImport_" and the ending ".pdzx". The colons of the time
    // become "-", and the "_2" suffix of the id is kept.
    EXPECT_EQ(dl::keptFileName(*p->kept, "/w/", "2024-05-01 07:00:00_2"), "/w/2PeakImport_2024-05-01 07-00-00_2.pdzx");
}

}  // namespace
