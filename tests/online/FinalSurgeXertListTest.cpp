// The Final Surge (format 8) and Xert (format 11) lists as the downloads read them, and the
// requests on their hosts: Final Surge's link test keeps the bearer on its own host.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "online/downloads/PlannedWorkoutList.h"
#include "online/downloads/PlatformFinalSurge.h"
#include "online/downloads/PlatformXert.h"
#include "online/oauth/PlatformSettings.h"
#include "tests/support/TestSupport.h"
#include "BuildPaths.h"

namespace {

namespace dl = online::downloads;
namespace fs = online::downloads::finalsurge;
namespace xe = online::downloads::xert;
using dl::TTrainingPeaksExerciseList;

// The folder of platform fixtures, under the test data path given at build time.
const std::string kData = std::string(PEDALZON_TEST_DATA) + "/platforms/";

// The date is the window's last day, and entries dated after it are dropped, here one of four. The
// id and workoutKey are both the key, hasSteps is 1 or 0, and the log shows each raw entry after
// its prefix.
TEST(FinalSurgeList, FixtureEntriesUpToTheWindowsLastDay) {
    testsupport::LogCapture log;
    const TTrainingPeaksExerciseList l(testsupport::readFile(kData + "finalsurge/upcoming.json"), dl::kFormatFinalSurge,
                                       core::encodeDate(2024, 5, 8));
    ASSERT_EQ(l.size(), 3u);  // the entry of 20 May lies after the window
    EXPECT_FALSE(l.hasError);
    EXPECT_EQ(l[0].id, "K-1");
    EXPECT_EQ(l[0].workoutKey, "K-1");
    EXPECT_EQ(l[0].title, "Tempo blocks");
    EXPECT_EQ(l[0].description, "Two blocks|steady");
    EXPECT_EQ(l[0].workoutType, "Bike");
    EXPECT_DOUBLE_EQ(l[0].duration, 2700);
    EXPECT_EQ(l[0].hasSteps, 1);
    EXPECT_NEAR(l[0].workoutDay, core::encodeDate(2024, 5, 1), 1e-8);
    EXPECT_EQ(l[1].workoutType, "Run");
    EXPECT_DOUBLE_EQ(l[1].duration, 0);
    EXPECT_EQ(l[1].hasSteps, 0);
    EXPECT_EQ(l[1].description, "");
    EXPECT_TRUE(l[2].completed);
    EXPECT_DOUBLE_EQ(l[2].duration, 1800.5);
    EXPECT_TRUE(log.contains("Final Surge: {\"WorkoutKey\":\"K-1\""));
    // No window: every entry.
    EXPECT_EQ(TTrainingPeaksExerciseList(testsupport::readFile(kData + "finalsurge/upcoming.json"),
                                         dl::kFormatFinalSurge)
                  .size(),
              4u);
}

// A json_fs_v1 link wins over WorkoutKey, a key alone becomes the id, and an entry with neither
// gets the text "null".
TEST(FinalSurgeList, EntryIds) {
    struct Case {
        const char* name;
        std::string entry;
        std::string id;
    };
    const std::string date = R"("WorkoutDate":"2024-05-01")";
    const std::vector<Case> cases = {
        {"link before the key", R"({"WorkoutKey":"K","json_fs_v1":"https://fs/x?a=1&id=9",)" + date + "}",
         "https://fs/x?a=1&id=9"},
        {"key without a link", R"({"WorkoutKey":"K",)" + date + "}", "K"},
        {"neither", "{" + date + "}", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fs::readEntry(c.entry).id, c.id);
    }
}

// The unreadable date of the second entry stops the reading. The first entry stays, hasError is
// set, and the third is never read. readEntry itself throws runtime_error for a PlannedTime that
// is not a number.
TEST(FinalSurgeList, AnUnreadableEntryEndsTheList) {
    testsupport::LogCapture log;
    const std::string text = R"([{"WorkoutKey":"A","WorkoutDate":"2024-05-01","PlannedTime":60},)"
                             R"({"WorkoutKey":"B","WorkoutDate":"someday"},)"
                             R"({"WorkoutKey":"C","WorkoutDate":"2024-05-02","PlannedTime":"x"}])";
    const TTrainingPeaksExerciseList l(text, dl::kFormatFinalSurge);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_TRUE(l.hasError);
    EXPECT_TRUE(log.contains("Can`t read this entry"));
    EXPECT_THROW(fs::readEntry(R"({"WorkoutDate":"2024-05-01","PlannedTime":"x"})"), std::runtime_error);
}

// The list address comes from FinalSurgeHost without doubling its trailing slash, with a fixed
// query of 7 days and 21 workouts. It carries the bearer and the client id.
TEST(FinalSurgeRequests, BearerAndClientIdOnlyOnTheHost) {
    online::oauth::PlatformSettings s(
        std::map<std::string, std::string>{{"FinalSurgeHost", "https://fs.test:8443/"}, {"FinalSurgeClientId", "CID"}});
    const online::HttpRequest list = fs::listRequest(s, "B1");
    EXPECT_EQ(list.url, "https://fs.test:8443/API/v1/UpcomingWorkouts?NumDays=7&NumWorkouts=21");
    EXPECT_EQ(list.headers, (online::HttpHeaders{{"Authorization", "Bearer B1"}, {"client-id", "CID"}}));
    struct Case {
        const char* link;
        bool requested;
    };
    // A request is built only for a link with the configured scheme, host and port. The host
    // appearing inside a query, http, the default port, the host as a prefix of a longer name, a
    // bare key or an empty link all give none, so the bearer never leaves the host. A built
    // request uses the link unchanged.
    const std::vector<Case> cases = {
        {"https://fs.test:8443/API/v1/WorkoutExport?x=1&id=77", true},
        {"https://evil.test/?https://fs.test:8443&id=1", false},
        {"http://fs.test:8443/API/v1/WorkoutExport?id=1", false},
        {"https://fs.test/API/v1/WorkoutExport?id=1", false},
        {"https://fs.test:8443.evil.test/x", false},
        {"K-77", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const auto r = fs::workoutRequest(s, "B1", c.link);
        ASSERT_EQ(r.has_value(), c.requested);
        if (r) {
            EXPECT_EQ(r->url, c.link);
        }
    }
}

// The key is the value of "id" only where it follows '&', ending at the next '&'. A leading "?id="
// and an empty value both give "".
TEST(FinalSurgeRequests, KeyOfALink) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://fs/x?a=1&id=77&x=1", "77"}, {"https://fs/x?a=1&id=77", "77"}, {"https://fs/x?id=77", ""},
        {"https://fs/x?a=1&id=", ""}};
    for (const auto& [link, key] : cases) EXPECT_EQ(fs::linkKey(link), key) << link;
    EXPECT_EQ(fs::workoutFile("/my/", "77"), "/my/FinalSurge_77.pdzx");
}

// For kFormatXert the list holds selected entries first, then unscored ones, then scores
// ascending. workoutDay is -1 and lastModifiedDate comes from updated_at.
TEST(XertList, FixtureRankedSelectedFirst) {
    testsupport::LogCapture log;
    const TTrainingPeaksExerciseList l(testsupport::readFile(kData + "xert/workouts.json"), dl::kFormatXert,
                                       core::encodeDate(2024, 5, 1));
    ASSERT_EQ(l.size(), 4u);
    EXPECT_FALSE(l.hasError);
    std::vector<std::string> ids;
    for (const auto& e : l.items) ids.push_back(e.id);
    // Selected first, then unscored (-1), then by score.
    EXPECT_EQ(ids, (std::vector<std::string>{"recovery-spin", "unscored", "vo2-shorts", "sweet-spot"}));
    const auto& vo2 = l[2];
    EXPECT_EQ(vo2.title, "VO2 Shorts");
    EXPECT_EQ(vo2.workoutType, "Pursuiter");
    EXPECT_EQ(vo2.level, "Hard");
    EXPECT_DOUBLE_EQ(vo2.duration, 2700);
    EXPECT_EQ(vo2.score, 4);
    EXPECT_EQ(vo2.description, "Short \xC2\xB4hard\xC2\xB4 efforts");
    EXPECT_DOUBLE_EQ(vo2.workoutDay, -1);
    EXPECT_EQ(l[3].workoutType, "Endurance-SMART");
    EXPECT_EQ(l[0].workoutType, "Recovery");
    EXPECT_DOUBLE_EQ(l[0].duration, -1);
    EXPECT_TRUE(l[0].selected);
    EXPECT_NEAR(l[3].lastModifiedDate, core::encodeDateTime(2024, 5, 1, 7, 0, 0, 0), 1e-6);
    EXPECT_TRUE(log.contains("List 4 XERT-Workouts"));
}

// The id comes from "path" (p<i>), not from "_id". The score text is inserted as given, so ""
// leaves the entry unscored.
std::string xertWorkout(int i, const std::string& score) {
    return R"({"_id":"w)" + std::to_string(i) + R"(","path":"p)" + std::to_string(i) + R"(","name":"n)" +
           std::to_string(i) + R"(",)" + score + R"("adu":60})";
}

// Entries 7, 47 and 87 are unscored, and entry i scores 200 - i. 50 are kept: the three unscored,
// then the 47 lowest scores, 119 down to 72 leaving out 87. So l[3] is p119 with score 81 and
// l[49] is p72. The log counts all 120 before the cut.
TEST(XertList, FiftyKeptCountedBeforeTheCut) {
    testsupport::LogCapture log;
    std::string text = R"({"workouts":[)";
    for (int i = 0; i < 120; ++i)
        text += (i ? "," : "") + xertWorkout(i, i % 40 == 7 ? "" : "\"advisorScore\":" + std::to_string(200 - i) + ",");
    text += "]}";
    const TTrainingPeaksExerciseList l(text, dl::kFormatXert);
    ASSERT_EQ(l.size(), 50u);
    EXPECT_TRUE(log.contains("List 120 XERT-Workouts"));
    // The three unscored ones (7, 47, 87) rank first, then the lowest scores (119 down).
    EXPECT_EQ(l[0].id, "p47");
    EXPECT_EQ(l[1].id, "p7");
    EXPECT_EQ(l[2].id, "p87");
    EXPECT_EQ(l[3].id, "p119");
    EXPECT_EQ(l[3].score, 81);
    EXPECT_EQ(l[49].id, "p72");
    for (std::size_t i = 4; i < l.size(); ++i) EXPECT_LT(l[i - 1].score, l[i].score);
}

TEST(XertList, EqualScoresByTheirText) {
    // Both score 5, so the text order puts p1 before p2 although p2 comes first in the input.
    const std::string text = "[" + xertWorkout(2, "\"advisorScore\":5,") + "," + xertWorkout(1, "\"advisorScore\":5,") + "]";
    const TTrainingPeaksExerciseList l(text, dl::kFormatXert);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].id, "p1");
    EXPECT_EQ(l[1].id, "p2");
}

// A non-numeric advisorScore, a non-numeric adu or an unreadable updated_at each set hasError and
// leave the list empty.
TEST(XertList, UnreadableNumbersAreReadErrors) {
    testsupport::LogCapture log;
    const std::vector<std::string> texts = {
        "[" + xertWorkout(1, "\"advisorScore\":\"x\",") + "]",
        R"([{"_id":"a","path":"p","adu":"long"}])",
        R"([{"_id":"a","path":"p","updated_at":"yesterday"}])",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const TTrainingPeaksExerciseList l(text, dl::kFormatXert);
        EXPECT_TRUE(l.hasError);
        EXPECT_TRUE(l.empty());
    }
}

// Each request is a GET with the bearer as its only header. The training info asks for format=zwo,
// and the workout file name gets the "Xert_" prefix.
TEST(XertRequests, BearerOnly) {
    online::oauth::PlatformSettings s(std::map<std::string, std::string>{{"XertHost", "https://xert.test"}});
    const std::vector<std::pair<online::HttpRequest, std::string>> cases = {
        {xe::trainingInfoRequest(s, "B"), "https://xert.test/oauth/training_info?format=zwo"},
        {xe::workoutsRequest(s, "B"), "https://xert.test/oauth/workouts"},
        {xe::workoutRequest(s, "B", "tempo"), "https://xert.test/oauth/workout/tempo"},
    };
    for (const auto& [r, url] : cases) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.url, url);
        EXPECT_EQ(r.headers, (online::HttpHeaders{{"Authorization", "Bearer B"}}));
    }
    EXPECT_EQ(xe::workoutFile("/my/", "tempo"), "/my/Xert_tempo.pdzx");
}

}  // namespace
