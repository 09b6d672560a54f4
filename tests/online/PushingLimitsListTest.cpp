// The Pushing Limits list as the download reads it: objects cut at their "name" key,
// entries after the window dropped with consecutive ids, days moved from UTC by the
// program-wide difference, and the runners' list request.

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

// The directory of the stored answers that these tests read.
const std::string kData = std::string(PEDALZON_TEST_DATA) + "/platforms/pushinglimits/";

// The UTC difference is program-wide. The fixture saves it when each test is built and restores it
// in TearDown, so the differences set here cannot leak into later tests.
class PushingLimitsList : public ::testing::Test {
protected:
    void TearDown() override { core::setZuluTimeDifference(before); }
    std::int32_t before = core::zuluTimeDifference();
};

// The window ends on 4 February, and the 9 February entry after it is dropped. Ids are consecutive
// numbers by position, not taken from the answer. Block texts are joined by "|", and the kept ZWO
// text begins at its "<workout_file>" tag.
TEST_F(PushingLimitsList, FixtureEntriesInTheWindow) {
    core::setZuluTimeDifference(0);
    const TTrainingPeaksExerciseList l(testsupport::readFile(kData + "zwo_files.json"), dl::kFormatPushingLimits,
                                       core::encodeDate(2025, 2, 4));
    ASSERT_EQ(l.size(), 3u);  // the entry of 9 February lies after the window
    EXPECT_FALSE(l.hasError);
    std::vector<std::string> ids, titles;
    for (const auto& e : l.items) {
        ids.push_back(e.id);
        titles.push_back(e.title);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(titles, (std::vector<std::string>{"Threshold", "Late", "Easy"}));
    EXPECT_DOUBLE_EQ(l[0].duration, 1200);
    EXPECT_TRUE(l[0].completed);
    EXPECT_FALSE(l[2].completed);
    EXPECT_EQ(l[0].workoutType, "bike");
    EXPECT_EQ(l[0].description, "First block.|Second block.");
    EXPECT_NE(l[0].zwo.find("message='say \xC2\xB4now\xC2\xB4'"), std::string::npos);
    EXPECT_EQ(l[0].zwo.rfind("<workout_file>", 0), 0u);
    EXPECT_DOUBLE_EQ(l[1].duration, 0);  // no "duration"
}

// The day shown is the UTC time minus the difference in minutes. With -60, 23:30 becomes 00:30 on
// the next day. With 300, it becomes 18:30 on the same day.
TEST_F(PushingLimitsList, DayMovedByTheDifferenceToUtc) {
    struct Case {
        std::int32_t difference;
        std::string shown;
    };
    const std::string late = R"([{"name":"Late","date":"2025-02-01T23:30:00.000Z","zwo":"x"}])";
    for (const Case& c : std::vector<Case>{{0, "01.02.2025 23:30"}, {-60, "02.02.2025 00:30"}, {300, "01.02.2025 18:30"}}) {
        SCOPED_TRACE(c.difference);
        core::setZuluTimeDifference(c.difference);
        const TTrainingPeaksExerciseList l(late, dl::kFormatPushingLimits, core::encodeDate(2025, 2, 9));
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(core::formatDateTime("dd.mm.yyyy hh:nn", l[0].workoutDay, core::fileFormatSettings()), c.shown);
    }
}

// "later" cannot be read as a date. Reading stops there with hasError set, and entry A, read
// before it, stays in the list.
TEST_F(PushingLimitsList, UnreadableDateStops) {
    testsupport::LogCapture log;
    const TTrainingPeaksExerciseList l(R"([{"name":"A","date":"2025-02-01T06:00:00Z"},{"name":"B","date":"later"}])",
                                       dl::kFormatPushingLimits, core::encodeDate(2025, 2, 9));
    ASSERT_EQ(l.size(), 1u);
    EXPECT_TRUE(l.hasError);
}

TEST_F(PushingLimitsList, ListRequestBySport) {
    const dl::DownloadPlatform* p = dl::downloadPlatform(ETokenPlatform::PushingLimits);
    ASSERT_TRUE(p && p->kept);
    online::oauth::PlatformSettings s(std::map<std::string, std::string>{{"PushingLimitsHost", "http://127.0.0.1:9"}});
    struct Case {
        std::string type;
        std::string path;
    };
    // The sport is matched against "run" ignoring case. "run" and "Run" get the running path, with
    // its double slash, while "Road", "rower" and the empty type get the general one. Both paths
    // carry the window as yyyy-mm-dd dates and the token as a Bearer header.
    for (const Case& c : std::vector<Case>{{"run", "/api/oauth//get_running_zwo_files?"},
                                           {"Run", "/api/oauth//get_running_zwo_files?"},
                                           {"Road", "/api/oauth/get_zwo_files?"},
                                           {"rower", "/api/oauth/get_zwo_files?"},
                                           {"", "/api/oauth/get_zwo_files?"}}) {
        SCOPED_TRACE(c.type);
        const auto r =
            p->kept->listRequest(*p, s, "B", core::encodeDate(2025, 2, 1), core::encodeDate(2025, 2, 1), c.type);
        EXPECT_EQ(r.url, "http://127.0.0.1:9" + c.path + "start=2025-02-01&end=2025-02-01");
        EXPECT_EQ(r.headers, (std::vector<std::pair<std::string, std::string>>{{"Authorization", "Bearer B"}}));
    }
}

}  // namespace
