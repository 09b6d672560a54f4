// The Intervals events answer: cut into events past objects with quoted ids, each event read
// by text search, and the list of format 4 with its unreadable entries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "online/downloads/PlannedWorkoutList.h"
#include "online/downloads/PlatformIntervals.h"
#include "tests/support/TestSupport.h"

namespace {

namespace iv = online::downloads::intervals;
using online::downloads::TTrainingPeaksExerciseList;

// An answer is cut where an object starts with an unquoted id. The last piece runs to the end of
// the text, so it keeps the array's closing bracket, as the expected final events show.
TEST(IntervalsEvents, Cutting) {
    struct Case {
        const char* name;
        std::string answer;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"two events", R"([{"id":1,"a":2},{"id":2,"b":3}])", {R"({"id":1,"a":2})", R"({"id":2,"b":3}])"}},
        {"quoted ids stay in their event", R"([{"id":1,"x":[{"id":"q1"},{"id":"q2"}]},{"id":2}])",
         {R"({"id":1,"x":[{"id":"q1"},{"id":"q2"}]})", R"({"id":2}])"}},
        {"empty array", "[]", {}},
        {"error text", R"({"status":403,"error":"denied"})", {}},
        {"first key not id", R"([{"name":"x","id":1}])", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(iv::cutEvents(c.answer), c.events) << c.name;
}

TEST(IntervalsEvents, ReadingAnEvent) {
    struct Case {
        const char* name;
        std::string event;
        std::string id;
        std::string type;
        double duration;
        int hasSteps;
        int indoor;
        bool completed;
        std::string description;
    };
    const std::string day = R"("start_date_local":"2025-02-01T06:30:00")";
    const Case cases[] = {
        {"ZWO form, no steps", R"({"id":12345,)" + day + R"(,"type":"Ride","moving_time":600,"steps":[],"indoor":true,"paired_activity_id":null})",
         "12345/download.zwo", "Ride", 600, 0, 1, false, ""},
        {"heart rate in JSON form", R"({"id":7,)" + day + R"(,"type":"EBikeRide","moving_time":null,"target":"HR","steps":[{}],"indoor":false,"paired_activity_id":"i9","description":"easy"})",
         "7/download.json", "Bike", 0, 1, 0, true, "easy"},
        {"no paired key: completed", R"({"id":8,)" + day + R"(,"type":"Run","moving_time":1800})", "8/download.zwo",
         "Run", 1800, 1, 0, true, ""},
        {"description not text", R"({"id":9,)" + day + R"(,"description":null,"moving_time":5})", "9/download.zwo", "",
         5, 1, 0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TTrainingPeaksExercise e = iv::readEvent(c.event);
        EXPECT_EQ(e.id, c.id);
        EXPECT_EQ(e.workoutType, c.type);
        EXPECT_EQ(e.duration, c.duration);
        EXPECT_EQ(e.hasSteps, c.hasSteps);
        EXPECT_EQ(e.indoor, c.indoor);
        EXPECT_EQ(e.completed, c.completed);
        EXPECT_EQ(e.description, c.description);
        // Every case shares the same start_date_local, read as the encoded local date-time of 1
        // February 2025, 06:30.
        EXPECT_DOUBLE_EQ(e.workoutDay, core::encodeDateTime(2025, 2, 1, 6, 30, 0, 0));
        EXPECT_EQ(e.userType, -1);
        // userType and score come from nothing in the event and stay -1.
        EXPECT_EQ(e.score, -1);
    }
    // A missing or unreadable start date, or a moving_time given as text, throws runtime_error.
    EXPECT_THROW(iv::readEvent(R"({"id":3,"name":"no day"})"), std::runtime_error);
    EXPECT_THROW(iv::readEvent(R"({"id":3,"start_date_local":"soon"})"), std::runtime_error);
    EXPECT_THROW(iv::readEvent(R"({"id":3,)" + day + R"(,"moving_time":"long"})"), std::runtime_error);
}

TEST(IntervalsEvents, ListOfFormatFour) {
    testsupport::LogCapture log;
    const std::string good = R"({"id":1,"start_date_local":"2025-02-01T00:00:00","name":"A"})";
    const std::string bad = R"({"id":2,"start_date_local":"tomorrow","name":"B"})";
    // Format 4 selects the event reading. Of the four entries the list keeps two and sets
    // hasError, and the log records both the workout read and the unreadable entry.
    const TTrainingPeaksExerciseList l("[" + good + "," + good + "," + bad + "," + good + "]", 4);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_TRUE(l.hasError);
    EXPECT_EQ(l[0].title, "A");
    const std::string text = log.text();
    EXPECT_NE(text.find("Intervals-Workout: {\"id\":1"), std::string::npos);
    EXPECT_NE(text.find("Can`t read this entry: "), std::string::npos);
    // Backslash-quote pairs as apostrophes.
    EXPECT_EQ(iv::withoutEscapedQuotes(R"({"name":"The \"big\" one"})"), R"({"name":"The 'big' one"})");
}

}  // namespace
