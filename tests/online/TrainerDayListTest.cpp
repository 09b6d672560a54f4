// The TrainerDay calendar as the download reads it: entries cut at their "date" key,
// sorted by day, ids built from day and title, kept texts only with segments; the
// calendar request's two headers and the converted workout's file name.

#include <gtest/gtest.h>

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

// The directory of the stored calendar answers that these tests read.
const std::string kData = std::string(PEDALZON_TEST_DATA) + "/platforms/trainerday/";

// Ids are the day and the title joined by a blank. An entry without segments has hasSteps 0 and an
// empty ZWO text. A null duration reads 0. Each entry's raw text is logged with the "TrainerDay: "
// prefix.
TEST(TrainerDayList, FixtureEntriesSortedByDay) {
    testsupport::LogCapture log;
    const TTrainingPeaksExerciseList l(testsupport::readFile(kData + "calendar.json"), dl::kFormatTrainerDay);
    ASSERT_EQ(l.size(), 3u);
    EXPECT_FALSE(l.hasError);
    EXPECT_EQ(l[0].id, "2025-02-01 Recovery: Spin");
    EXPECT_DOUBLE_EQ(l[0].duration, 1830);
    EXPECT_EQ(l[0].hasSteps, 1);
    EXPECT_EQ(l[1].id, "2025-02-02 Easy \xC2\xB4long\xC2\xB4 run");
    EXPECT_EQ(l[1].workoutType, "Run");
    EXPECT_DOUBLE_EQ(l[1].duration, 0);  // null
    EXPECT_EQ(l[1].hasSteps, 0);
    EXPECT_EQ(l[1].zwo, "");
    EXPECT_EQ(l[2].title, "Sweet Spot");
    EXPECT_EQ(l[2].workoutType, "Bike");
    EXPECT_EQ(l[2].description, "Two blocks|keep it smooth");
    EXPECT_NEAR(l[2].workoutDay, core::encodeDateTime(2025, 2, 3, 6, 30, 0, 0), 1e-8);
    EXPECT_DOUBLE_EQ(l[2].duration, 2100);
    // The kept text is the whole entry: its segments reach the workout reader.
    EXPECT_EQ(l[2].zwo.front(), '{');
    // The kept text is the whole entry, which is why it starts with its opening brace and ends
    // with its closing one.
    EXPECT_EQ(l[2].zwo.back(), '}');
    EXPECT_NE(l[2].zwo.find("\"segments\":[[10,50,75,null]"), std::string::npos);
    EXPECT_NE(log.text().find("TrainerDay: {\"date\":\"2025-02-03 06:30:00\""), std::string::npos);
}

// An empty array and an answer that is no array both give an empty list without error. Entries are
// sorted by day, so A comes before B. A "date" key inside a nested object does not start an entry.
TEST(TrainerDayList, AnswersByShape) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> ids;
        bool error;
    };
    const std::vector<Case> cases = {
        {"empty array", "[]", {}, false},
        {"no array", "{\"message\":\"nope\"}", {}, false},
        {"spaces between entries", "[ {\"date\":\"2025-02-02\",\"title\":\"B\"} , { \"date\":\"2025-02-01\",\"title\":\"A\"} ]",
         {"2025-02-01 A", "2025-02-02 B"}, false},
        {"nested date object is no entry",
         "[{\"date\":\"2025-02-02\",\"title\":\"B\",\"x\":{\"date\":\"1\"}}]", {"2025-02-02 B"}, false},
        {"unreadable date stops the list",
         "[{\"date\":\"2025-02-02\",\"title\":\"B\"},{\"date\":\"tomorrow\",\"title\":\"C\"},"
         "{\"date\":\"2025-02-01\",\"title\":\"A\"}]",
         {"2025-02-02 B"}, true},
        {"bad minutes stop the list", "[{\"date\":\"2025-02-02\",\"title\":\"B\",\"durationMinutes\":\"x\"}]", {},
         true},
    };
    // An unreadable date or duration stops the reading: entries read before it stay, and later
    // ones are lost even when their day is earlier, as with A. The log then holds "Can`t read this
    // entry: ".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log;
        const TTrainingPeaksExerciseList l(c.body, dl::kFormatTrainerDay);
        std::vector<std::string> ids;
        for (const auto& e : l.items) ids.push_back(e.id);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(l.hasError, c.error);
        if (c.error) {
            EXPECT_NE(log.text().find("Can`t read this entry: "), std::string::npos);
        }
    }
}

// getWorkoutOfTheDay returns an index into the list, or -1 when no entry with segments fits. On 3
// February the road sport gets index 2.
TEST(TrainerDayList, EntriesWithoutSegmentsAreNeverTheWorkoutOfTheDay) {
    const TTrainingPeaksExerciseList l(testsupport::readFile(kData + "calendar.json"), dl::kFormatTrainerDay);
    // The run of 2 February has no segments: a runner gets none that day or nearby.
    EXPECT_EQ(l.getWorkoutOfTheDay(core::encodeDate(2025, 2, 2), "Run"), -1);
    EXPECT_EQ(l.getWorkoutOfTheDay(core::encodeDate(2025, 2, 3), "Road"), 2);
}

// The calendar request is a GET carrying the window as yyyy-mm-dd. It has two headers, the Bearer
// token and the client id, both taken from the settings.
TEST(TrainerDayList, CalendarRequestAndFileName) {
    const dl::DownloadPlatform* p = dl::downloadPlatform(ETokenPlatform::TrainerDay);
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->kept);
    online::oauth::PlatformSettings s({{"TrainerDayApiHost", "http://127.0.0.1:9"}, {"TrainerDayClientId", "cid"}});
    const auto r = p->kept->listRequest(*p, s, "B1", core::encodeDate(2025, 2, 1), core::encodeDate(2025, 2, 4), "Road");
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.url, "http://127.0.0.1:9/api/v1/calendar?startDate=2025-02-01&endDate=2025-02-04");
    EXPECT_EQ(r.headers, (std::vector<std::pair<std::string, std::string>>{{"Authorization", "Bearer B1"},
                                                                           {"client-id", "cid"}}));
    // The file name gets the prefix "TrainerDay_" and the ending ".pdzx", and the colon in the id
    // becomes "-".
    EXPECT_EQ(dl::keptFileName(*p->kept, "/w/", "2025-02-01 Recovery: Spin"),
              "/w/TrainerDay_2025-02-01 Recovery- Spin.pdzx");
    // The repeat keys for "x" run from "xA" to "xF".
    EXPECT_EQ(p->kept->repeatKeys("x").front(), "xA");
    EXPECT_EQ(p->kept->repeatKeys("x").back(), "xF");
}

}  // namespace
