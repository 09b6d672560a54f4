// TrainerDay planned workouts on the headless main window against the loopback server of
// tests/data/platforms/trainerday: the calendar keeps every entry's text, the grid's seven
// columns, repeated ids, and the fetch that converts a kept text without a request.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/StringUtilsDate.h"
#include "tests/mainform/downloads/KeptDownloadFixture.h"

namespace {

using P = ETokenPlatform;

// Builds one calendar entry on 2025-02-02 whose duration and single segment both use minutes:
// entry("Same", 20) gives "durationMinutes":20 and "segments":[[20,60,null,90]]. The title is
// pasted in unescaped, so it must not contain quotes or backslashes.
std::string entry(const std::string& title, int minutes) {
    return "{\"date\":\"2025-02-02\",\"title\":\"" + title + "\",\"workoutType\":\"bike\",\"durationMinutes\":" +
           std::to_string(minutes) + ",\"segments\":[[" + std::to_string(minutes) +
           ",60,null,90]],\"intensityMetric\":\"percentOfFtp\"}";
}

// Only a refresh token is stored, so each first download starts with a POST to /oauth/token.
class TrainerDayDownloadTest : public KeptDownloadFixture {
protected:
    TrainerDayDownloadTest() : KeptDownloadFixture("trainerday", P::TrainerDay, "TX-REFRESH-0") {}
    void SetUp() override {
        KeptDownloadFixture::SetUp();
        // Start date 2025-02-01 and range index 3 give the four-day window 2025-02-01 to
        // 2025-02-04 seen in the calendar query.
        control<ui::DateEdit>("eDownloadsTPDate").setDate(core::encodeDate(2025, 2, 1));
        control<ui::ComboBox>("cbDownloadsTPRange").setItemIndex(3);
        // The clock sits inside the new bearer's lifetime; a later test moves it two hours ahead
        // to let the bearer expire.
        clock.set(core::encodeDateTime(2025, 2, 2, 9, 0, 0, 0));
    }
    // Adds a calendar route with the given status and body so a test can replace the server's
    // default calendar answer.
    void calendar(int status, const std::string& body) {
        httpfake::Route route;
        route.path = "/api/v1/calendar";
        route.status = status;
        route.body = body;
        server.addRoute(route);
    }
};

TEST_F(TrainerDayDownloadTest, CalendarFillsSevenColumnsAndKeepsTheTexts) {
    download();
    // The refresh token is exchanged first, then the calendar is asked for the window's first and
    // last date.
    EXPECT_EQ(targets(), (std::vector<std::string>{
                             "POST /oauth/token", "GET /api/v1/calendar?startDate=2025-02-01&endDate=2025-02-04"}));
    const auto listed = server.requests()[1];
    // The listing uses the bearer from the token answer, not a stored one.
    EXPECT_EQ(listed.header("Authorization"), "Bearer TX-ACCESS-1");
    EXPECT_EQ(listed.header("client-id"), "tx-client");
    // Passes whether "Accept" is absent or only lacks "json".
    EXPECT_EQ(listed.header("Accept").find("json"), std::string::npos);
    EXPECT_EQ(info(), "Checked TrainerDay for workouts: 3 entries found (01.02.2025-04.02.2025)");
    EXPECT_EQ(grid().tagString, "TX");
    // Seven columns: title, date, type, duration, two empty columns and the index.
    ASSERT_EQ(grid().colCount(), 7);
    ASSERT_EQ(grid().rowCount(), 4);
    EXPECT_EQ(row(0), (std::vector<std::string>{"Title", "Date", "Type", "Duration", "", "", "Index"}));
    EXPECT_EQ(row(1), (std::vector<std::string>{"Recovery: Spin", "01.02.2025 00:00", "Bike",
                                                TStringUtils::getDurationStr(1830, true), "", "", "0"}));
    EXPECT_EQ(row(2)[3], "");  // "durationMinutes":null
    EXPECT_EQ(row(2)[2], "Run");
    EXPECT_EQ(row(3)[1], "03.02.2025 06:30");
    // cellIf takes the column first: the info icon appears on row 3 but not on row 1, and the
    // download icon sits in column 5.
    EXPECT_EQ(grid().cellIf(4, 3)->bitmap, form->getFNCBitmap("WorkoutInfo"));
    EXPECT_EQ(grid().cellIf(4, 1)->bitmap, nullptr);
    EXPECT_EQ(grid().cellIf(5, 1)->bitmap, form->getFNCBitmap("Download"));
    // The index column is kept but hidden with zero width.
    EXPECT_FLOAT_EQ(grid().columnWidth(6), 0);
    // Each kept text is filed under "date title", the same key the fetch gets as its id.
    const auto& kept = form->planDownloads.modalResultStringList;
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_NE(kept.at("2025-02-03 Sweet Spot").find("[[10,50,75,null]"), std::string::npos);
    // A title with non-ASCII characters keeps its key even though its kept text is empty.
    EXPECT_EQ(kept.at("2025-02-02 Easy \xC2\xB4long\xC2\xB4 run"), "");
    EXPECT_EQ(pendingInfo(), "");
}

// The fetch reads the kept text instead of asking the server again.
TEST_F(TrainerDayDownloadTest, FetchConvertsTheKeptTextWithoutARequest) {
    download();
    server.clearRequests();
    download("2025-02-01 Recovery: Spin");
    // No request at all for the first fetch: the bearer is still valid and the text is kept.
    EXPECT_TRUE(server.requests().empty());
    ASSERT_TRUE(form->workoutLibrary.exercise);
    TExercise& w = *form->workoutLibrary.exercise;
    EXPECT_EQ(w.name, "2025-02-01 Recovery: Spin");
    // The ':' of the title becomes '-' in the file name, which also gets the "TrainerDay_" prefix
    // and lands in the "my" folder.
    EXPECT_EQ(w.filename, root.file("my") + "/TrainerDay_2025-02-01 Recovery- Spin.pdzx");
    // 32768 is also the number WorkoutOfTheDayConvertsThePickedEntry passes to workoutOfTheDay.
    EXPECT_EQ(w.platformSource, 32768);
    EXPECT_EQ(w.sportType, "Road");
    // 1830 s, the same duration the grid showed for this row.
    EXPECT_EQ(w.getDuration(), 1830);
    EXPECT_EQ(control<ui::Edit>("eEditorName").text, "2025-02-01 Recovery: Spin");
    // The bearer expired: the conversion waits for a fresh one, and a refused refresh stops it.
    clock.set(core::encodeDateTime(2025, 2, 2, 11, 0, 0, 0));
    httpfake::Route refused;
    refused.method = "POST";
    refused.path = "/oauth/token";
    refused.status = 400;
    refused.body = "{\"error\":\"invalid_grant\"}";
    // The refresh is refused with invalid_grant, so no new bearer can be had.
    server.addRoute(refused);
    download("2025-02-03 Sweet Spot");
    // Only the refresh is tried; the expired bearer is never used.
    EXPECT_EQ(targets(), (std::vector<std::string>{"POST /oauth/token"}));
    EXPECT_TRUE(!form->workoutLibrary.exercise || form->workoutLibrary.exercise->name != "2025-02-03 Sweet Spot");
    // The refused refresh leaves the platform waiting for a new login.
    EXPECT_TRUE(form->planDownloads.waitForTrainerDayLogin);
}

TEST_F(TrainerDayDownloadTest, RepeatedIdsGetLetterKeysAndTheirOwnText) {
    std::string body = "[";
    // Eight entries with the same date and title and durations 10, 20, ... 80 minutes.
    for (int i = 1; i <= 8; ++i) body += (i > 1 ? "," : "") + entry("Same", 10 * i);
    calendar(200, body + "]");
    download();
    ASSERT_EQ(grid().rowCount(), 9);
    const std::string id = "2025-02-02 Same";
    // The first row keeps the plain id; the next six get the letters A to F, seven keys in all.
    const std::vector<std::string> keys = {id, id + "A", id + "B", id + "C", id + "D", id + "E", id + "F"};
    ASSERT_EQ(form->planDownloads.modalResultStringList.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(keys[i]);
        // Column 6 holds the index, counting from 0 in row order.
        EXPECT_EQ(row(static_cast<int>(i) + 1)[6], std::to_string(i));
        EXPECT_EQ((*form->workoutImport.tpEntryList)[i].id, keys[i]);
    }
    // All six letters taken: the eighth row stays empty, without an index.
    EXPECT_EQ(row(8), std::vector<std::string>(7, ""));
    // cellIf may return null for the empty row, so a missing cell counts as no icon.
    EXPECT_EQ(grid().cellIf(5, 8) ? grid().cellIf(5, 8)->bitmap : nullptr, nullptr);
    // A lettered row converts its own entry: the fourth lasts 40 minutes.
    download(id + "C");
    ASSERT_TRUE(form->workoutLibrary.exercise);
    // The fourth entry lasts 4 × 10 minutes, 2400 s.
    EXPECT_EQ(form->workoutLibrary.exercise->getDuration(), 2400);
    EXPECT_EQ(form->workoutLibrary.exercise->filename, root.file("my") + "/TrainerDay_" + id + "C.pdzx");
}

TEST_F(TrainerDayDownloadTest, FetchesThatConvertNothing) {
    struct Case {
        const char* name;
        std::string id;
        bool kept;
        std::string logged;
    };
    // The first id has no kept text; the other two get one planted, so only the path in the id can
    // refuse them. Each case's text must show up in the log.
    const std::vector<Case> cases = {
        {"nothing kept", "2025-02-09 Gone", false, "No kept workout for 2025-02-09 Gone"},
        {"parent folder", "../x", true, "../x"},
        {"backslash", "a\\b", true, "a\\b"},
    };
    download();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Planted straight into the map, next to what the listing kept.
        if (c.kept) form->planDownloads.modalResultStringList[c.id] = entry("Evil", 5);
        auto before = form->workoutLibrary.exercise;
        log.text();
        download(c.id);
        EXPECT_EQ(form->workoutLibrary.exercise, before);
        EXPECT_EQ(pendingInfo(), "");
        const std::string text = log.text();
        EXPECT_NE(text.find(c.logged), std::string::npos) << text;
    }
    // No case may leave a file in the "my" folder.
    EXPECT_TRUE(!std::filesystem::exists(root.file("my")) || std::filesystem::is_empty(root.file("my")));
}

TEST_F(TrainerDayDownloadTest, CalendarRefusals) {
    // With mode 0 a 403 shows its body in the pending info, mode 1 shows nothing; 403 still
    // rotates the refresh token, while 401 clears it and opens the login.
    struct Case {
        const char* name;
        int status;
        int mode;
        std::string label;
        std::string shown;
        std::string refreshToken;
        bool login;
    };
    const std::vector<Case> cases = {
        {"403 mode 0", 403, 0, "Download from TrainerDay-Workouts not successful",
         "Download from TrainerDay-Workouts not successful: Forbidden: no plan", "TX-REFRESH-1", false},
        {"403 mode 1", 403, 1, "Download from TrainerDay-Workouts not successful", "", "TX-REFRESH-1", false},
        {"401 mode 0", 401, 0, "New authorization necessary.", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same refresh token, no bearer and no login waiting, so every
        // download begins with a refresh.
        form->riderList->setPlatformRefreshToken(P::TrainerDay, "TX-REFRESH-0", anna);
        form->riderList->setPlatformBearer(P::TrainerDay, "", 0, 0, anna);
        form->planDownloads.waitForTrainerDayLogin = false;
        httpfake::Route route;
        route.path = "/api/v1/calendar";
        route.status = c.status;
        route.body = "no plan";
        // times = 1: only the next calendar request gets this answer.
        route.times = 1;
        server.addRoute(route);
        grid().setRowCount(2);
        // A marker cell that must survive the refusal, proving the grid is not rebuilt.
        grid().setCellText(0, 1, "before");
        download("", c.mode);
        EXPECT_EQ(info(), c.label);
        EXPECT_EQ(pendingInfo(), c.shown);
        EXPECT_EQ(anna->tokens()->trainerDayPlatformRefreshToken, c.refreshToken);
        EXPECT_EQ(form->planDownloads.waitForTrainerDayLogin.load(), c.login);
        EXPECT_EQ(grid().cellText(0, 1), "before");
    }
}

TEST_F(TrainerDayDownloadTest, ServerErrorIsReadAsAList) {
    // A 500 with a non-JSON body counts as an empty calendar: no error, zero entries, only the
    // header row.
    calendar(500, "oops");
    download();
    EXPECT_EQ(info(), "Checked TrainerDay for workouts: 0 entries found (01.02.2025-04.02.2025)");
    EXPECT_EQ(grid().rowCount(), 1);
}

// The start page's workout of the day on the worker thread.
TEST_F(TrainerDayDownloadTest, WorkoutOfTheDayConvertsThePickedEntry) {
    clock.set(core::encodeDateTime(2025, 2, 3, 9, 0, 0, 0));
    // An interactive listing's kept texts stay as they are.
    form->planDownloads.modalResultStringList = {{"row", "text"}};
    workoutOfTheDay(32768);
    ASSERT_NE(anna->workoutOfTheDay, nullptr);
    // The rider's workout of the day is the first element owned by downloadedWorkoutOfTheDay.
    EXPECT_EQ(anna->workoutOfTheDay, form->planDownloads.downloadedWorkoutOfTheDay[0].get());
    EXPECT_EQ(anna->workoutOfTheDay->name, "2025-02-03 Sweet Spot");
    // 2100 s, the picked entry's duration on the clock's date.
    EXPECT_EQ(anna->workoutOfTheDay->getDuration(), 2100);
    EXPECT_EQ(anna->workoutOfTheDay->sportType, "Road");
    EXPECT_EQ(form->planDownloads.modalResultStringList, (std::map<std::string, std::string>{{"row", "text"}}));
    // One calendar request serves the pick.
    EXPECT_EQ(requestsTo("/api/v1/calendar"), 1);
}

}  // namespace
