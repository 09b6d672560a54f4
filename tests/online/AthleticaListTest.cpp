// The Athletica sessions as the download reads them: entries cut at "workout_date", the
// Base64 ZWO decoded without line breaks, the type taken from the ZWO, sorted by day.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "online/downloads/DownloadPlatforms.h"
#include "online/downloads/PlannedWorkoutList.h"
#include "tests/support/TestSupport.h"
#include "BuildPaths.h"

namespace {

namespace dl = online::downloads;
using dl::TTrainingPeaksExerciseList;

// Folder of the Athletica fixtures, ending in a slash so a file name can be appended directly.
const std::string kData = std::string(PEDALZON_TEST_DATA) + "/platforms/athletica/";

TEST(AthleticaList, FixtureSessions) {
    testsupport::LogCapture log;
    // LogCapture holds what the parser logs while the list is built, so the log can be checked at
    // the end; the body is read with the Athletica format and not the TrainingPeaks one the type
    // is named after.
    const TTrainingPeaksExerciseList l(testsupport::readFile(kData + "sessions.json"), dl::kFormatAthletica);
    ASSERT_EQ(l.size(), 4u);
    EXPECT_FALSE(l.hasError);
    // The expected id joins the date part of workout_date and the workout name, with the time of
    // day dropped.
    EXPECT_EQ(l[0].id, "2025-02-01 Long run");
    EXPECT_EQ(l[0].workoutType, "Run");
    EXPECT_TRUE(l[0].completed);
    // A null planned duration is expected to read as 0 seconds, not as an error.
    EXPECT_DOUBLE_EQ(l[0].duration, 0);  // null
    EXPECT_EQ(l[1].id, "2025-02-02 Over Unders");
    EXPECT_EQ(l[1].workoutType, "Bike");
    EXPECT_EQ(l[1].description, "Hold on|then ease");
    EXPECT_DOUBLE_EQ(l[1].duration, 1800);
    EXPECT_EQ(l[1].hasSteps, 1);
    // rfind with position 0 only matches at the start, so this checks that the decoded ZWO begins
    // with the workout_file element.
    EXPECT_EQ(l[1].zwo.rfind("<workout_file><name>Over Unders</name>", 0), 0u);
    // The decoded ZWO must have no carriage returns or line feeds, whatever breaks the Base64 text
    // carried.
    EXPECT_EQ(l[1].zwo.find('\r'), std::string::npos);
    EXPECT_EQ(l[1].zwo.find('\n'), std::string::npos);
    // Two entries on the same day with the same name get equal ids; they differ only in their ZWO.
    EXPECT_EQ(l[2].id, l[1].id);
    EXPECT_NE(l[2].zwo.find("Over Unders short"), std::string::npos);
    EXPECT_EQ(l[3].title, "Rest day");
    EXPECT_EQ(l[3].hasSteps, 0);
    // An entry without a file keeps an empty ZWO and no steps, yet still gets the type Bike, as
    // the expectations show.
    EXPECT_EQ(l[3].zwo, "");
    EXPECT_EQ(l[3].workoutType, "Bike");
    // The log is expected to hold the raw JSON of that day's entry, starting at its workout_date
    // key.
    EXPECT_NE(log.text().find("Athletica: {\"workout_date\":\"2025-02-03 06:00:00\""), std::string::npos);
    // Completed sessions and those without a file are never the workout of the day.
    EXPECT_EQ(l.getWorkoutOfTheDay(core::encodeDate(2025, 2, 1), "Run"), -1);
    // A found session gives a non-negative result here, while -1 means none qualifies.
    EXPECT_EQ(l.getWorkoutOfTheDay(core::encodeDate(2025, 2, 3), "Road"), 1);
}

TEST(AthleticaList, UnreadableEntries) {
    struct Case {
        const char* name;
        std::string body;
        // How many entries the list is expected to keep from the body.
        std::size_t read;
    };
    // Each body holds one faulty field; "bad date" shows that the valid entry before the faulty
    // one is still kept while the error is flagged.
    const std::vector<Case> cases = {
        {"bad date", R"([{"workout_date":"2025-02-01","workout_name":"A"},{"workout_date":"someday"}])", 1},
        {"bad Base64", R"([{"workout_date":"2025-02-01","workout_file_base64":"!!"}])", 0},
        {"bad duration", R"([{"workout_date":"2025-02-01","planned_duration":"long"}])", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log;
        const TTrainingPeaksExerciseList l(c.body, dl::kFormatAthletica);
        EXPECT_EQ(l.size(), c.read);
        // hasError is expected whether or not some entries were read.
        EXPECT_TRUE(l.hasError);
    }
}

TEST(AthleticaList, AthleteId) {
    // A numeric id comes back as text, a string id as it is, and a missing id as an empty string.
    EXPECT_EQ(dl::athleteIdOf(R"({"id":4711,"name":"Anna"})"), "4711");
    EXPECT_EQ(dl::athleteIdOf(R"({"id": "a-9"})"), "a-9");
    EXPECT_EQ(dl::athleteIdOf(R"({"name":"Anna"})"), "");
}

}  // namespace
