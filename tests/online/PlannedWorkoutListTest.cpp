// Planned-workout lists of the TrainingPeaks format read by text search, the sport match and
// the choice of the workout of the day; the download requests and the date window.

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

using online::downloads::TTrainingPeaksExerciseList;

// Folder of TrainingPeaks answer fixtures under the build's test data path.
const std::string kData = std::string(PEDALZON_TEST_DATA) + "/platforms/trainingpeaks/";

// Builds one TrainingPeaks list entry: the numeric id stays unquoted, the title is "W" plus the id
// and the day gets midnight appended; extra goes before the closing brace, so it must start with a
// comma.
std::string entry(const std::string& id, const std::string& day, const std::string& type, bool completed = false,
                  const std::string& extra = "") {
    return R"({"Id":)" + id + R"(,"Title":"W)" + id + R"(","WorkoutType":")" + type + R"(","WorkoutDay":")" + day +
           R"(T00:00:00","Completed":)" + (completed ? "true" : "false") +
           R"(,"TotalTimePlanned":1,"LastModifiedDate":"2025-01-01T00:00:00")" + extra + "}";
}

// Joins entries into a JSON array, with commas only between them.
std::string list(const std::vector<std::string>& entries) {
    std::string out = "[";
    for (std::size_t i = 0; i < entries.size(); ++i) out += (i ? "," : "") + entries[i];
    return out + "]";
}

TDateTime day(int y, int m, int d) { return core::encodeDate(y, m, d); }

TEST(PlannedWorkoutList, TrainingPeaksFixtureEntries) {
    testsupport::LogCapture log;
    // Format 1 selects the TrainingPeaks reader.
    const TTrainingPeaksExerciseList l(testsupport::readFile(kData + "list.json"), 1);
    ASSERT_EQ(l.size(), 3u);
    EXPECT_FALSE(l.hasError);
    EXPECT_EQ(l[0].id, "7001");
    EXPECT_EQ(l[0].title, "Sweet Spot");
    EXPECT_EQ(l[0].description, "Hold 90 percent of FTP.");
    EXPECT_EQ(l[0].workoutType, "Bike");
    EXPECT_DOUBLE_EQ(l[0].duration, 5400);
    EXPECT_FALSE(l[0].completed);  // null
    EXPECT_DOUBLE_EQ(l[0].workoutDay, day(2025, 3, 12));
    // The milliseconds of LastModifiedDate are kept: 123 ms here, compared within 1e-8 of a day.
    EXPECT_NEAR(l[0].lastModifiedDate, core::encodeDateTime(2025, 3, 1, 10, 20, 30, 123), 1e-8);
    // The second entry's text starts with the first one's closing brace; its missing
    // description is empty, "null" hours are unknown.
    EXPECT_EQ(l[1].id, "7002");
    EXPECT_EQ(l[1].title, "");
    EXPECT_EQ(l[1].description, "");
    // Like the "null" hours, -1 stands for an unknown value in the members checked below.
    EXPECT_DOUBLE_EQ(l[1].duration, -1);
    EXPECT_TRUE(l[1].completed);
    EXPECT_EQ(l[2].title, "The \xC2\xB4" "big\xC2\xB4 one");
    EXPECT_DOUBLE_EQ(l[2].duration, 2700);
    EXPECT_EQ(l[2].hasSteps, -1);
    EXPECT_EQ(l[2].indoor, -1);
}

TEST(PlannedWorkoutList, CuttingAndUnreadableEntries) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> ids;
        bool error;
    };
    // Each case lists the ids that survive and whether the list reports an error.
    const std::vector<Case> cases = {
        {"empty array", "[]", {}, false},
        {"no object at all", "Not Found", {}, false},
        {"single object", entry("5", "2025-01-02", "Bike"), {"5"}, false},
        {"third unreadable keeps two", testsupport::readFile(kData + "list-damaged.json"), {"7001", "7002"}, true},
        {"missing number member", list({entry("1", "2025-01-02", "Bike"), R"({"Id":2,"WorkoutDay":"2025-01-02"})"}),
         {"1"}, true},
        {"hours that are no number", list({R"({"Id":3,"WorkoutDay":"2025-01-02T00:00:00","Completed":false,)"
                                           R"("TotalTimePlanned":abc,"LastModifiedDate":"2025-01-01T00:00:00"})"}),
         {}, true},
    };
    for (const Case& c : cases) {
        testsupport::LogCapture log;
        // Text without any object gives an empty list and no error; a single object without
        // brackets still counts as one entry.
        const TTrainingPeaksExerciseList l(c.text, 1);
        std::vector<std::string> ids;
        for (const auto& e : l.items) ids.push_back(e.id);
        EXPECT_EQ(ids, c.ids) << c.name;
        EXPECT_EQ(l.hasError, c.error) << c.name;
        // The log line "Can`t read this entry: " is expected exactly when an entry was dropped, so
        // hasError and the log agree.
        EXPECT_EQ(log.text().find("Can`t read this entry: ") != std::string::npos, c.error) << c.name;
    }
}

TEST(PlannedWorkoutList, SameType) {
    struct Case {
        const char* rider;
        const char* workout;
        bool same;
    };
    // Rider and workout types match within a sport family regardless of case: Road, MTB and
    // Triathlon accept Bike, ride and Cycling, Kayak accepts Rowing, Run doesn't accept Bike.
    const Case cases[] = {
        {"Road", "Bike", true},   {"MTB", "ride", true},       {"Triathlon", "Cycling", true},
        {"Road", "Run", false},   {"Kayak", "Rowing", true},   {"Rower", "rower", true},
        {"Ski", "XC-Ski", true},  {"Swim", "swim", true},      {"Run", "Running", true},
        {"Run", "Bike", false},   {"Walk", "walk", true},      {"Walk", "Run", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TTrainingPeaksExerciseList::sameType(c.rider, c.workout), c.same) << c.rider << "/" << c.workout;
}

TEST(PlannedWorkoutList, WorkoutOfTheDay) {
    // 2025-03-12 is a Wednesday.
    const TDateTime wednesday = day(2025, 3, 12) + 0.5;
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        const char* rider;
        std::string expected;  // id, empty: none
    };
    // Today's entry beats an earlier one, an earlier open one beats a later day, while completed
    // entries and other sports are passed over.
    const std::vector<Case> cases = {
        {"earlier day before later day",
         {entry("10", "2025-03-10", "Bike"), entry("14", "2025-03-14", "Bike")}, "Road", "10"},
        {"completed earlier ride skipped",
         {entry("10", "2025-03-10", "Bike", true), entry("14", "2025-03-14", "Bike")}, "Road", "14"},
        {"today first", {entry("10", "2025-03-10", "Bike"), entry("12", "2025-03-12", "Bike")}, "Road", "12"},
        {"runner with rides only", {entry("10", "2025-03-10", "Bike")}, "Run", ""},
        {"kayaker takes rowing", {entry("11", "2025-03-11", "Rowing")}, "Kayak", "11"},
        {"empty list", {}, "Road", ""},
    };
    for (const Case& c : cases) {
        const TTrainingPeaksExerciseList l(list(c.entries), 1);
        // A negative index means that no entry qualified.
        const int chosen = l.getWorkoutOfTheDay(wednesday, c.rider);
        EXPECT_EQ(chosen < 0 ? std::string() : l[chosen].id, c.expected) << c.name;
    }
    // Two on the same day: the indoor one wins; without steps none qualifies.
    TTrainingPeaksExerciseList two(list({entry("1", "2025-03-12", "Bike"), entry("2", "2025-03-12", "Bike")}), 1);
    // With equal days and no indoor flag set, the first entry is kept.
    EXPECT_EQ(two[two.getWorkoutOfTheDay(wednesday, "Road")].id, "1");
    // indoor 1 on the second entry makes it win over the first.
    two.items[1].indoor = 1;
    EXPECT_EQ(two[two.getWorkoutOfTheDay(wednesday, "Road")].id, "2");
    two.items[0].hasSteps = 0;
    two.items[1].hasSteps = 0;
    // hasSteps 0 on both leaves nothing to choose.
    EXPECT_LT(two.getWorkoutOfTheDay(wednesday, "Road"), 0);
}

TEST(PlannedWorkoutList, RequestsAndWindow) {
    // TrainingPeaks has download requests; Strava has none and gives nullptr.
    const auto* p = online::downloads::downloadPlatform(ETokenPlatform::TP);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(online::downloads::downloadPlatform(ETokenPlatform::Strava), nullptr);
    online::oauth::PlatformSettings s(std::map<std::string, std::string>{{"TrainingPeaksApiHost", "http://127.0.0.1:9/"}});
    const auto list = online::downloads::listRequest(*p, s, "BEARER", day(2025, 2, 1), day(2025, 2, 4));
    // The host's trailing slash is not doubled; first and last day appear as ISO dates in the
    // path.
    EXPECT_EQ(list.url, "http://127.0.0.1:9/v2/workouts/2025-02-01/2025-02-04?includeDescription=true");
    EXPECT_EQ(list.method, "GET");
    EXPECT_EQ(list.header("Authorization").value_or(""), "Bearer BEARER");
    EXPECT_EQ(list.header("Accept").value_or(""), "application/json");
    EXPECT_EQ(list.header("Content-Type").value_or(""), "application/json");
    EXPECT_EQ(online::downloads::fetchRequest(*p, s, "B", "7001").url,
              "http://127.0.0.1:9/v2/workouts/wod/file/7001/?format=json");
    EXPECT_EQ(online::downloads::zonesRequest(*p, s, "B").url, "http://127.0.0.1:9/v1/athlete/profile/zones");

    struct Case {
        int index;
        const char* item;
        const char* text;
    };
    // Index -1 and 0 both give a single day; otherwise the number in the item text is added as
    // days: "3" yields 01.02.2025-04.02.2025.
    const Case cases[] = {{-1, "", "01.02.2025"}, {0, "0", "01.02.2025"}, {3, "3", "01.02.2025-04.02.2025"},
                          {10, "10", "01.02.2025-11.02.2025"}};
    for (const Case& c : cases) {
        const TDateTime last = online::downloads::windowLastDay(day(2025, 2, 1), c.index, c.item);
        // windowText prints one date for a one-day window and first-last otherwise, as
        // day.month.year.
        EXPECT_EQ(online::downloads::windowText(day(2025, 2, 1), last), c.text) << c.index;
    }
}

}  // namespace
