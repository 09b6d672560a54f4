// The list answers of Today's Plan (format 2), Tredict (3) and SpeedVille (5) read by text
// search, Today's Plan's zones scan, search window and one-line ZWO text, and the requests
// the three platforms build.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/Codecs.h"
#include "online/downloads/PlannedWorkoutList.h"
#include "online/downloads/PlatformSpeedVille.h"
#include "online/downloads/PlatformTodaysPlan.h"
#include "online/downloads/PlatformTredict.h"
#include "online/oauth/PlatformSettings.h"
#include "tests/support/TestSupport.h"

namespace {

namespace dl = online::downloads;
namespace td = online::downloads::todaysplan;
namespace tr = online::downloads::tredict;
namespace sv = online::downloads::speedville;
using dl::TTrainingPeaksExerciseList;

const TDateTime kFeb1 = core::encodeDate(2025, 2, 1);

TEST(TodaysPlanList, Entries) {
    // 2025-02-01 06:30 UTC; created a day earlier at 07:00.
    const std::string answer =
        R"({"results":[{"id":1,"workoutId":9001,"name":"Sweet","startTs":1738391400000,"training":0,)"
        R"("scheduled":{"preDescr":"<p>Steady</p>","durationSecs":3600},"fileindex":{"createdTime":1738306800000},)"
        R"("type":"ride","notes":"Spin"},{"id":2,"workoutId":9002,"startTs":1738454400000,"training":2700,)"
        R"("scheduled":{"durationSecs":1800},"type":"run","fileindex":{"id":5,"fileId":7}},)"
        R"({"id":3,"workoutId":9003,"startTs":1738454400000,"notes":"Only notes"}]})";
    // Format 2 selects the Today's Plan reader; this answer is an object whose "results" array
    // holds the entries.
    TTrainingPeaksExerciseList list(answer, dl::kFormatTodaysPlan);
    EXPECT_FALSE(list.hasError);
    ASSERT_EQ(list.size(), 3u);
    // The id comes from workoutId, not from the entry's own "id" member: 9001 rather than 1.
    EXPECT_EQ(list[0].id, "9001");
    EXPECT_EQ(list[0].title, "Sweet");
    // startTs counts milliseconds since the epoch, so 1738391400000 lands on 06:30 of the first of
    // February.
    EXPECT_NEAR(list[0].workoutDay, core::encodeDateTime(2025, 2, 1, 6, 30, 0, 0), 1e-7);
    // lastModifiedDate comes from fileindex.createdTime, here exactly 23.5 hours before the start.
    EXPECT_NEAR(list[0].lastModifiedDate, core::encodeDateTime(2025, 1, 31, 7, 0, 0, 0), 1e-7);
    EXPECT_EQ(list[0].duration, 3600);
    // The HTML tags of scheduled.preDescr are dropped and the notes follow after a "|".
    EXPECT_EQ(list[0].description, "Steady|Spin");
    EXPECT_EQ(list[0].workoutType, "ride");
    EXPECT_FALSE(list[0].completed);
    // "training" wins over the scheduled duration; a file makes it completed.
    EXPECT_EQ(list[1].duration, 2700);
    EXPECT_TRUE(list[1].completed);
    // The second entry's fileindex has no createdTime, which leaves the date at 0.
    EXPECT_EQ(list[1].lastModifiedDate, 0);
    // Without a pre-description only the notes make the text, with no separator in front.
    EXPECT_EQ(list[2].description, "Only notes");

    // A bare array is read too; the string startTs of the second entry makes it unreadable, which
    // sets hasError yet keeps the first entry.
    TTrainingPeaksExerciseList broken(R"([{"id":1,"workoutId":1,"startTs":1738391400000},{"id":2,"workoutId":2,"startTs":"x"}])",
                                      dl::kFormatTodaysPlan);
    EXPECT_TRUE(broken.hasError);
    EXPECT_EQ(broken.size(), 1u);
    // An error object in place of a list yields no entries.
    EXPECT_EQ(TTrainingPeaksExerciseList(R"({"error":"denied"})", dl::kFormatTodaysPlan).size(), 0u);
}

TEST(TodaysPlanList, SearchWindow) {
    // One day: the last millisecond before the next day.
    EXPECT_EQ(td::fromTs(kFeb1), 1738368000000);
    // toTs ends the window at the last millisecond of the day: 1738368000000 plus 86400000 minus
    // 1.
    EXPECT_EQ(td::toTs(kFeb1), 1738368000000 + 86399999);
    // An end three days later still closes at its last millisecond, four full days after fromTs
    // minus one.
    EXPECT_EQ(td::toTs(kFeb1 + 3), 1738368000000 + 4 * 86400000LL - 1);
    // The body asks only for the listed fields, sorted by start, for four sports, with the bounds
    // from fromTs and toTs of the same day.
    EXPECT_EQ(td::searchBody(kFeb1, kFeb1),
              R"({"fields":["name","startTs","training","scheduled.preDescr","scheduled.durationSecs",)"
              R"("fileindex.createdTime","notes"],"criteria":{"order":[{"field":"startTs","order":"asc"}],)"
              R"("sports":["ride","run","row","swim"],"fromTs":1738368000000,"toTs":1738454399999},"opts":1})");
}

TEST(TodaysPlanZones, Scan) {
    // Power zones keep their bounds, rounded to whole numbers: Z2's 55.5 becomes 56.
    const std::string pwr = R"({"type":"pwr","threshold":250,"zones":[{"min":0,"max":55,"name":"Z1"},{"min":55.5,"max":75,"name":"Z2"}]})";
    // Heart-rate zones are scaled by threshold over maximum: with 150 of 200, 80 and 90 become 60
    // and 67.5, which rounds to 68.
    const std::string bpm = R"({"type":"bpm","threshold":150,"zones":[{"min":80,"max":90,"name":"H1"}]})";
    // A power entry whose threshold stands far behind its type.
    const std::string farPwr =
        R"({"type":"pwr","comment":"threshold set by the coach long ago","threshold":240,"zones":[{"min":1,"max":2,"name":"F"}]})";
    const std::string other = R"({"type":"pwr","threshold":230,"zones":[{"min":10,"max":20,"name":"N"}]})";
    const std::string third = R"({"type":"pwr","threshold":220,"zones":[{"min":30,"max":40,"name":"T"}]})";
    struct Case {
        const char* name;
        std::string answer;
        int maxBpm;
        std::vector<std::string> power;  // "name min-max"
        std::vector<std::string> heart;
    };
    // With maximum 0 the factor is 0.88, so 80 and 90 give 70.4 and 79.2, read as 70 and 79; in
    // both orders of the three power entries the zones named T are found, not those of the first
    // entry.
    const Case cases[] = {
        {"one power entry, threshold 150 of 200", "[" + pwr + "," + bpm + "]", 200, {"Z1 0-55", "Z2 56-75"}, {"H1 60-68"}},
        {"no maximum heart rate: 0.88", "[" + pwr + "," + bpm + "]", 0, {"Z1 0-55", "Z2 56-75"}, {"H1 70-79"}},
        {"far threshold: the next entry", "[" + farPwr + "," + other + "," + third + "]", 0, {"T 30-40"}, {}},
        {"near threshold: the further entry", "[" + other + "," + third + "," + farPwr + "]", 0, {"T 30-40"}, {}},
        {"nothing", "[]", 200, {}, {}},
    };
    // The expected texts such as "Z1 0-55" hold only for integral min and max, since
    // std::to_string of a floating value prints six decimals.
    auto texts = [](const std::vector<td::Zone>& zones) {
        std::vector<std::string> out;
        for (const td::Zone& z : zones) out.push_back(z.name + " " + std::to_string(z.min) + "-" + std::to_string(z.max));
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const td::Zones z = td::scanZones(c.answer, c.maxBpm);
        EXPECT_EQ(texts(z.power), c.power);
        EXPECT_EQ(texts(z.heartRate), c.heart);
        // powerFound is expected exactly when some power zone came out, so the empty answer
        // reports none.
        EXPECT_EQ(z.powerFound, !c.power.empty());
    }
    // An unreadable number inside a zone throws std::runtime_error instead of giving an empty
    // result.
    EXPECT_THROW(td::scanZones(R"([{"type":"pwr","threshold":1,"zones":[{"min":x,"max":2,"name":"B"}]}])", 0),
                 std::runtime_error);
}

TEST(TodaysPlanZwo, OneLine) {
    // Line breaks and tabs between tags vanish, line breaks inside the description become ", " and
    // the control character 0x13 becomes a space.
    EXPECT_EQ(td::oneLineZwo("<workout_file>\r\n\t<name>A</name>\r\n<description>one\r\ntwo\nthree\x13"
                             "</description>\n</workout_file>"),
              "<workout_file><name>A</name><description>one, two, three </description></workout_file>");
    // A trailing line break is removed as well.
    EXPECT_EQ(td::oneLineZwo("<workout/>\r\n"), "<workout/>");
}

TEST(TredictList, EntriesReversed) {
    const std::string answer =
        R"({"list":[{"id":"a","title":"First","sportType":"cycling","date":"2025-02-01T07:00:00.000Z",)"
        R"("updatedAt":"2025-01-30T08:15:00.000Z","duration":3600.6,"notes":"n"},)"
        R"({"id":"b","title":"Second","date":"2025-02-02T00:00:00.000Z"}]})";
    // Format 3 reads the "list" array of a Tredict answer; the entries come out in reverse order.
    TTrainingPeaksExerciseList list(answer, dl::kFormatTredict);
    EXPECT_FALSE(list.hasError);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, "b");
    // The second entry has neither duration nor updatedAt, so both stay 0.
    EXPECT_EQ(list[0].duration, 0);
    EXPECT_EQ(list[0].lastModifiedDate, 0);
    EXPECT_EQ(list[1].id, "a");
    EXPECT_EQ(list[1].title, "First");
    // The fractional duration 3600.6 is cut to 3600, not rounded up.
    EXPECT_EQ(list[1].duration, 3600);
    EXPECT_EQ(list[1].description, "n");
    EXPECT_EQ(list[1].workoutType, "cycling");
    EXPECT_NEAR(list[1].workoutDay, core::encodeDateTime(2025, 2, 1, 7, 0, 0, 0), 1e-7);
    EXPECT_FALSE(list[1].completed);

    // The date "soon" can't be read; that entry is dropped and hasError set, while the first one
    // stays.
    TTrainingPeaksExerciseList broken(R"([{"id":"a","date":"2025-02-01T00:00:00Z"},{"id":"b","date":"soon"}])",
                                      dl::kFormatTredict);
    EXPECT_TRUE(broken.hasError);
    EXPECT_EQ(broken.size(), 1u);
}

TEST(TredictList, QueryAndRequests) {
    struct Case {
        const char* riderType;
        int days;
        std::string query;
    };
    // Road maps to cycling and run to running, while Rower also yields cycling; the end date lies
    // the given number of days after the start, at 23:59:59.999.
    const Case cases[] = {
        {"Road", 0, "startDate=2025-02-01T00:00:00.000Z&endDate=2025-02-01T23:59:59.999Z&sportType=cycling"},
        {"run", 7, "startDate=2025-02-01T00:00:00.000Z&endDate=2025-02-08T23:59:59.999Z&sportType=running"},
        {"Rower", 1, "startDate=2025-02-01T00:00:00.000Z&endDate=2025-02-02T23:59:59.999Z&sportType=cycling"},
    };
    // days counts whole days after the start: 0 ends the same day, 7 ends on the eighth of
    // February.
    for (const Case& c : cases) EXPECT_EQ(tr::listQuery(kFeb1, kFeb1 + c.days, c.riderType), c.query) << c.riderType;
    // Host and app id come from the settings; the app id is part of the path of the fetch and
    // zones URLs.
    const online::oauth::PlatformSettings s(std::map<std::string, std::string>{{"TredictHost", "http://h"}, {"TredictAppId", "APP"}});
    // The planned-training id "pt-1" is the last path segment, followed by a fixed language and
    // extraValues.
    EXPECT_EQ(tr::fetchRequest(s, "B", "pt-1").url,
              "http://h/api/oauth/v2/plannedTraining/file/APP/json/pt-1?language=de&extraValues=1");
    EXPECT_EQ(tr::zonesRequest(s, "B").url, "http://h/api/oauth/v2/zones/APP");
    EXPECT_EQ(tr::capacityRequest(s, "B").header("Content-Type"), "application/json");
    // The token passed in becomes a Bearer Authorization header.
    EXPECT_EQ(tr::listRequest(s, "B", "q=1").header("Authorization"), "Bearer B");
}

TEST(SpeedVilleList, Entries) {
    const std::string answer =
        R"([{"trainingsessionId":"s1","workoutName":"Tempo","date":"2025-02-01T00:00:00","plannedDuration":3600,)"
        R"("actualDuration":0,"isDone":false,"level":3,"prio":1,"infoText":"<p>Aero</p>","nutritionText":"Drink"},)"
        R"({"trainingsessionId":"s2","workoutName":"Easy","date":"2025-02-02T00:00:00","plannedDuration":2700,)"
        R"("actualDuration":1800,"isDone":"TRUE","level":1,"prio":2,"nutritionText":"Gel"}])";
    // Format 5 reads a SpeedVille array; the answer names no sport, yet the first entry's type is
    // Bike.
    TTrainingPeaksExerciseList list(answer, dl::kFormatSpeedVille);
    EXPECT_FALSE(list.hasError);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, "s1");
    EXPECT_EQ(list[0].workoutType, "Bike");
    EXPECT_EQ(list[0].duration, 3600);
    // level joins level and prio with "/".
    EXPECT_EQ(list[0].level, "3/1");
    // infoText loses its HTML tags and nutritionText follows after a "|".
    EXPECT_EQ(list[0].description, "Aero|Drink");
    EXPECT_FALSE(list[0].completed);
    // A nonzero actualDuration replaces plannedDuration: 1800 instead of 2700.
    EXPECT_EQ(list[1].duration, 1800);
    // isDone is accepted as the string "TRUE" too, not only as a boolean.
    EXPECT_TRUE(list[1].completed);
    EXPECT_EQ(list[1].description, "Gel");
    // An object in place of an array gives an empty list.
    EXPECT_EQ(TTrainingPeaksExerciseList(R"({"error":"server"})", dl::kFormatSpeedVille).size(), 0u);
    // An unreadable date marks the list as failed.
    TTrainingPeaksExerciseList broken(R"([{"trainingsessionId":"x","date":"later"}])", dl::kFormatSpeedVille);
    EXPECT_TRUE(broken.hasError);
}

TEST(SpeedVilleList, QueryAndFile) {
    // until is the end day itself as a plain date, and steps are not requested.
    EXPECT_EQ(sv::calendarQuery(kFeb1, kFeb1 + 3), "from=2025-02-01&until=2025-02-04&withSteps=false");
    testsupport::LogCapture log;
    const std::string zwo = "<workout_file><name>T</name></workout_file>";
    // Each case gives an answer, the decoded file text expected from it, and whether a line naming
    // fileContents should be logged.
    const struct {
        const char* name;
        std::string answer;
        std::string text;
        bool logged;
    } cases[] = {
        {"Base64", R"({"fileContents":")" + core::base64Encode(zwo) + R"("})", zwo, false},
        {"missing", R"({"status":401,"title":"Unauthorized"})", "", true},
        {"broken", R"({"fileContents":"%%%"})", "", true},
    };
    for (const auto& c : cases) {
        log.text();
        // The Base64 member is decoded back to the ZWO text; a missing member or undecodable text
        // gives an empty string.
        EXPECT_EQ(sv::fileContents(c.answer), c.text) << c.name;
        EXPECT_EQ(log.text().find("fileContents") != std::string::npos, c.logged) << c.name;
    }
    // Only the API host is set for these SpeedVille requests.
    const online::oauth::PlatformSettings s(std::map<std::string, std::string>{{"SpeedVilleApiHost", "http://h"}});
    // An id from the answer stays one path segment.
    EXPECT_EQ(sv::fileRequest(s, "B", "../x").url, "http://h/api/ExternalClient/..%2Fx/zwo_file");
    // The file request asks for German answers.
    EXPECT_EQ(sv::fileRequest(s, "B", "a1").header("Accept-Language"), "de-de");
}

}  // namespace
