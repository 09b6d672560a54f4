// The planned-workout download procedure on the headless main window against the loopback
// TrainingPeaks server of tests/data/platforms/trainingpeaks: tokens, the list into the
// downloads grid, the fetch into the importer, refusals and the warm-up question.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "mainform/history/RideStorage.h"
#include "mainform/shell/MyProgressHandler.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/PlatformZones.h"
#include "model/Rider.h"
#include "model/RiderZones.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/support/TestSupport.h"
#include "tools/httpfake/HttpFake.h"
#include "ui/App.h"
#include "BuildPaths.h"

namespace {

using P = ETokenPlatform;
// Holds the fake server's routes and fixture files; the status cases read list.json and
// list-damaged.json from here as response bodies.
const std::string kDir = std::string(PEDALZON_TEST_DATA) + "/platforms/trainingpeaks";

// Fixture that calls downloadExerciseTrainingPeaks directly, with a rider helper and a mail
// recorder that notes the sender and whether the send was shown.
class PlanDownloadsTest : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        ASSERT_TRUE(server.running()) << server.problem();
        for (const auto& [key, value] : server.settings()) form->configList.storeStringValue(key, value);
        form->riderList = std::make_unique<TRiderList>();
        anna = addRider("Anna", "anna-1");
        form->workoutRun.rider1 = anna;
        // Only a refresh token is stored, so the first download exchanges it at the token endpoint
        // before anything else, as ListFillsTheGrid sees.
        form->riderList->setPlatformRefreshToken(P::TP, "TP-REFRESH-0", anna);
        form->connections.btConnectionsSaveClick = [this](ui::Control*) { ++saves; };
        // Each send-logs call is recorded as the sender's name, or "nil", followed by "shown" or
        // "silent", so tests can check which button sent and how.
        form->settingsHelp.btDownloadSendLogsClickInner = [this](ui::Control* sender, bool show) {
            mails.push_back((sender ? sender->name : std::string("nil")) + (show ? " shown" : " silent"));
        };
        // Range item 3 with this start date gives a window from the start day to three days later.
        // The list URL and the info line in ListFillsTheGrid both show this four-day span.
        control<ui::DateEdit>("eDownloadsTPDate").setDate(core::encodeDate(2025, 2, 1));
        control<ui::ComboBox>("cbDownloadsTPRange").setItemIndex(3);
        clock.set(core::encodeDateTime(2025, 2, 1, 9, 0, 0, 0));
        log.text();
    }

    // Every rider made here gets the same email and type "Road"; the caller decides which window
    // slot the rider fills.
    TRider* addRider(const std::string& name, const std::string& id) {
        auto* r = new TRider();
        r->name = name;
        r->riderID = id;
        r->email = "anna@example.test";
        r->typeStr = "Road";
        form->riderList->add(r);
        return r;
    }

    void download(const std::string& id = "", const std::string& code = "", int mode = 0) {
        form->planDownloads.downloadExerciseTrainingPeaks(anna, id, code, mode);
    }
    std::string refreshToken(TRider* r) { return r->tokens()->tpPlatformRefreshToken; }
    std::vector<std::string> targets() {
        std::vector<std::string> out;
        for (const auto& r : server.requests()) out.push_back(r.method + " " + r.target);
        return out;
    }
    std::string info() { return control<ui::TextControl>("lDownloadAll").text; }
    std::string pendingInfo() {
        const auto i = form->questions.takeInfo();
        return i ? i->text : std::string();
    }
    ui::Grid& grid() { return control<ui::Grid>("sgDownloads"); }
    std::vector<std::string> row(int r) {
        std::vector<std::string> out;
        // Takes columns 0 to 5 plus column 8, the index column that ListFillsTheGrid finds at
        // width 0, so row(r)[6] is the index. Column 6 holds the description bitmap and is checked
        // through cellIf.
        for (int c = 0; c < 6; ++c) out.push_back(grid().cellText(c, r));
        out.push_back(grid().cellText(8, r));
        return out;
    }
    // Shows the pending question and answers it.
    void answer(bool yes) {
        // riderDisplayStep32 puts the queued question on screen first, so the Yes and No handlers
        // act on it.
        form->rideDisplay.riderDisplayStep32();
        if (yes)
            form->btQuestionYesClick(form->btQuestionYes);
        else
            form->btQuestionNoClick(form->btQuestionNo);
    }

    core::FakeClock clock;
    // The server is built in the member initialiser from kDir, before SetUp copies its settings
    // into the configuration.
    httpfake::Server server{httpfake::Server::Scheme::Http, kDir};
    testsupport::LogCapture log;
    TRider* anna = nullptr;
    int saves = 0;
    // Holds strings, not a count, so tests can check the sender and the silent flag of each mail.
    std::vector<std::string> mails;
};

TEST_F(PlanDownloadsTest, ListFillsTheGrid) {
    download();
    // Stored refresh token, no bearer: the order is token exchange, the rider's zones, then the
    // list for the date window.
    EXPECT_EQ(targets(), (std::vector<std::string>{"POST /oauth/token", "GET /v1/athlete/profile/zones",
                                                   "GET /v2/workouts/2025-02-01/2025-02-04?includeDescription=true"}));
    // The list carries the bearer that the token exchange just returned.
    const auto list = server.requests()[2];
    EXPECT_EQ(list.header("Authorization"), "Bearer TP-ACCESS-1");
    EXPECT_EQ(list.header("Accept"), "application/json");
    // The info line gives the entry count and appends the window as day.month.year dates.
    EXPECT_EQ(info(), "Checked TrainingPeaks for workouts,: 3 entries found (01.02.2025-04.02.2025)");
    ASSERT_EQ(grid().colCount(), 9);
    // Four rows: one header row plus the three listed entries.
    ASSERT_EQ(grid().rowCount(), 4);
    EXPECT_EQ(grid().tagString, "TP");
    EXPECT_EQ(row(0), (std::vector<std::string>{"Title", "Date", "Type", "Duration", "Last update", "Completed",
                                                "Index"}));
    EXPECT_EQ(row(1)[0], "Sweet Spot");
    EXPECT_EQ(row(1)[2], "Bike");
    EXPECT_EQ(row(1)[3], "1:30:00");
    EXPECT_EQ(row(1)[5], "No");
    // The second entry has no title or duration in the list, so the grid shows "no title" and "?".
    EXPECT_EQ(row(2)[0], "no title");
    EXPECT_EQ(row(2)[3], "?");
    EXPECT_EQ(row(2)[5], "Yes");
    // The third title's two marks come back as the escaped bytes; the imported name in
    // FetchImportsTheWorkout no longer has them.
    EXPECT_EQ(row(3)[0], "The \xC2\xB4" "big\xC2\xB4 one");
    // The index column counts entries from 0, so the third entry holds 2.
    EXPECT_EQ(row(3)[6], "2");
    EXPECT_FLOAT_EQ(grid().columnWidth(8), 0);
    // The date column drops a midnight time; the last update its seconds.
    EXPECT_EQ(row(1)[1].find("00:00:00"), std::string::npos);
    EXPECT_NE(row(1)[4].find("10:20"), std::string::npos);
    EXPECT_EQ(row(1)[4].find("10:20:30"), std::string::npos);
    ASSERT_TRUE(form->workoutImport.tpEntryList);
    // The importer's entry list holds the same three entries that fill the three data rows.
    EXPECT_EQ(form->workoutImport.tpEntryList->size(), 3u);
    // Column 6 shows the info bitmap only for an entry that has a description.
    EXPECT_EQ(grid().cellIf(6, 1)->bitmap, form->getFNCBitmap("WorkoutInfo"));  // a description
    EXPECT_EQ(grid().cellIf(6, 2)->bitmap, nullptr);
    // The refreshed bearer is kept until it expires; the next list asks no token.
    EXPECT_EQ(anna->getTPBearer(), "TP-ACCESS-1");
    // Clearing the requests lets the second run's first target be checked on its own.
    server.clearRequests();
    download();
    EXPECT_EQ(targets().front(), "GET /v1/athlete/profile/zones");
}

TEST_F(PlanDownloadsTest, ListAnswersByStatus) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        int mode;
        int rows;  // -1: grid untouched
        std::string info;
        std::string shown;
        int mails;
    };
    const std::string damaged = testsupport::readFile(kDir + "/list-damaged.json");
    const std::string listed = testsupport::readFile(kDir + "/list.json");
    // Responses of 404 and 403 are still read as lists. Only the 500 leaves the grid as it was and
    // shows the error both in the info line and as pending information.
    const std::vector<Case> cases = {
        {"404 read as a list", 404, listed, 0, 4, "Checked TrainingPeaks for workouts,: 3 entries found", "", 0},
        {"403 read as a list", 403, "[]", 0, 1, "Checked TrainingPeaks for workouts,: 0 entries found", "", 0},
        {"third entry unreadable", 200, damaged, 0, 3, "Checked TrainingPeaks for workouts,: 2 entries found",
         "Pedalzon can\xC2\xB4t read all entries, we will clarify to fix this", 1},
        // The logs go to support once per run.
        {"unreadable in mode 1 shows nothing", 200, damaged, 1, 3,
         "Checked TrainingPeaks for workouts,: 2 entries found", "", 0},
        {"500", 500, "boom", 0, -1,
         "Download from TrainingPeaks-Workout not successful - 500 Internal Server Error: boom",
         "Download from TrainingPeaks-Workout not successful - 500 Internal Server Error: boom", 0},
    };
    // The regex matches only the list target, which begins with a year after /v2/workouts/, and
    // not the fetch path under /v2/workouts/wod. times = 1 is set on each case's route.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        httpfake::Route route;
        route.regex = "^/v2/workouts/2025.*";
        route.status = c.status;
        route.body = c.body;
        route.times = 1;
        server.addRoute(route);
        // Each case starts from a two-row grid with a marker cell, no mails and no pending info.
        // For the 500 case, the surviving marker shows the grid was left alone.
        grid().setRowCount(2);
        grid().setCellText(0, 1, "before");
        mails.clear();
        form->questions.takeInfo();
        download("", "", c.mode);
        // A starts-with check, so the window suffix after the count does not have to be spelled
        // out.
        EXPECT_EQ(info().rfind(c.info, 0), 0u) << info();
        if (c.rows >= 0)
            EXPECT_EQ(grid().rowCount(), c.rows);
        else
            EXPECT_EQ(grid().cellText(0, 1), "before");
        EXPECT_EQ(pendingInfo(), c.shown);
        EXPECT_EQ(static_cast<int>(mails.size()), c.mails);
        // After a mail, the unreadable entry is in the log, the send went silently through
        // btHelpSendLogs, and the storage's add-on names the reader's error.
        if (c.mails) {
            EXPECT_NE(log.text().find("Can`t read this entry: "), std::string::npos);
            EXPECT_EQ(mails.front(), "btHelpSendLogs silent");
            EXPECT_EQ(form->rideHistory.storage->sendLogsAddOn, "(readTrainingPeaks-Error)");
        }
    }
}

TEST_F(PlanDownloadsTest, RangeItemZeroListsOneDay) {
    // Range item 0 gives the start day alone: both URL dates are equal and the info shows one
    // date.
    control<ui::ComboBox>("cbDownloadsTPRange").setItemIndex(0);
    download();
    EXPECT_EQ(targets().back(), "GET /v2/workouts/2025-02-01/2025-02-01?includeDescription=true");
    EXPECT_EQ(info(), "Checked TrainingPeaks for workouts,: 3 entries found (01.02.2025)");
}

TEST_F(PlanDownloadsTest, FetchImportsTheWorkout) {
    // The list runs first and fills the importer's entry list before any fetch by id.
    download();
    struct Case {
        const char* id;
        TDateTime day;
        std::string name;
        std::string description;
    };
    const Case cases[] = {
        {"7001", core::encodeDate(2025, 3, 12), "TP 2025-03-12 Sweet Spot", "Hold 90 percent of FTP."},
        // The listed entry has an empty description; the reader takes none from the JSON.
        {"7003", core::encodeDate(2025, 2, 3), "TP 2025-02-03 The big one", ""},
    };
    for (const Case& c : cases) {
        form->workoutImport.importExerciseDate = c.day;  // as the grid click sets it
        download(c.id);
        ASSERT_TRUE(form->workoutLibrary.exercise) << c.id;
        const TExercise& w = *form->workoutLibrary.exercise;
        // The imported name is "TP", the planned day as year-month-day, then the title.
        EXPECT_EQ(w.name, c.name);
        EXPECT_EQ(w.description, c.description);
        // platformSource 4 is the same bit WorkoutOfTheDayTest sets to select this platform.
        EXPECT_EQ(w.platformSource, 4);
        // The sport type is taken from the rider's typeStr, "Road" in SetUp.
        EXPECT_EQ(w.sportType, "Road");
        EXPECT_EQ(form->workoutImport.lastWorkoutImportID, c.id);
        // The fetch asks the file endpoint with the id and format=json.
        EXPECT_EQ(server.requests().back().target, std::string("/v2/workouts/wod/file/") + c.id + "/?format=json");
    }
    // No structure: the information, nothing imported.
    form->questions.takeInfo();
    // Entry 7400 is served without structure: the info says so and the library's exercise pointer
    // stays the one from before.
    auto before = form->workoutLibrary.exercise;
    download("7400");
    EXPECT_EQ(pendingInfo(), "TrainingPeaks-Workout has no structure to import");
    EXPECT_EQ(form->workoutLibrary.exercise, before);
}

TEST_F(PlanDownloadsTest, RefusedFetchClearsTheTokenAndOpensTheLogin) {
    // The 401 covers only workout 7001's file, so the token exchange and list still succeed before
    // the refused fetch.
    httpfake::Route refused;
    refused.path = "/v2/workouts/wod/file/7001/";
    refused.status = 401;
    server.addRoute(refused);
    download("7001");
    // The refusal empties the rider's refresh token, sets the login wait flag and saves the
    // connections at least once.
    EXPECT_EQ(refreshToken(anna), "");
    EXPECT_EQ(info(), "New authorization necessary.");
    EXPECT_TRUE(form->planDownloads.waitForTrainingPeaksLogin);
    EXPECT_GE(saves, 1);
    const std::string text = log.text();
    EXPECT_NE(text.find("Auth-Response: new Refresh-Token neecessary"), std::string::npos);
}

TEST_F(PlanDownloadsTest, ListRefusedForEverRestartsOnceThenLogsIn) {
    // No times is set, so every list request in this test answers 401, including the restarted
    // one.
    httpfake::Route refused;
    refused.regex = "^/v2/workouts/2025.*";
    refused.status = 401;
    server.addRoute(refused);
    download();
    const std::string text = log.text();
    std::size_t entries = 0;
    // Counts the procedure's entry lines in the log. Two entries mean one restart after the first
    // refusal, then the login instead of a third try.
    for (std::size_t at = text.find("downloadExerciseTrainingPeaks\n"); at != std::string::npos;
         at = text.find("downloadExerciseTrainingPeaks\n", at + 1))
        ++entries;
    EXPECT_EQ(entries, 2u);
    EXPECT_NE(text.find("Auth-Response: new Refresh-Token necessary"), std::string::npos);
    EXPECT_EQ(refreshToken(anna), "");
    EXPECT_TRUE(form->planDownloads.waitForTrainingPeaksLogin);
    const auto sent = targets();
    // Only one token exchange across both entries, so the restart did not ask for a new bearer.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "POST /oauth/token"), 1);
}

TEST_F(PlanDownloadsTest, TokenAnswers) {
    TRider* twin = addRider("Anna (indoor)", "anna-2");
    // Swimmers get no zones request: only the tokens save.
    anna->typeStr = twin->typeStr = "Swim";
    struct Case {
        const char* name;
        std::string code;
        std::string answer;
        std::string bearer;   // stored bearer afterwards
        std::string refresh;  // stored refresh token afterwards
        int saves;
        const char* logged;
    };
    // Without expires_in no bearer is kept and nothing is saved. The other three cases keep the
    // returned bearer, and the last one saves twice. The last case puts expires_in before the
    // closing brace, so it is read at the object's end.
    const std::vector<Case> cases = {
        {"code exchange", "ABC", R"({"access_token":"X1","expires_in":3600,"refresh_token":"R1"})", "X1", "R1", 1,
         "Auth-Response: new Refresh-Token"},
        {"no expires_in", "", R"({"access_token":"X2","refresh_token":"TP-REFRESH-0"})", "", "TP-REFRESH-0", 0,
         "Auth-Response: same Refresh-Token again"},
        {"same refresh token", "", R"({"access_token":"X3","expires_in":3600,"refresh_token":"TP-REFRESH-0"})",
         "X3", "TP-REFRESH-0", 1, "Auth-Response: same Refresh-Token again"},
        {"expires_in ends at the brace", "", R"({"access_token":"X4","refresh_token":"R4","expires_in":60})", "X4",
         "R4", 2, "Auth-Response: new Refresh-Token"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both riders start each case with the same refresh token and no bearer. The checks show
        // that one answer updates every rider holding that refresh token.
        for (TRider* r : {anna, twin}) {
            form->riderList->setPlatformRefreshToken(P::TP, "TP-REFRESH-0", r);
            form->riderList->setPlatformBearer(P::TP, "", 0, 0, r);
        }
        httpfake::Route token;
        token.method = "POST";
        token.path = "/oauth/token";
        token.body = c.answer;
        token.times = 1;
        server.addRoute(token);
        // Requests and saves are reset, so each case counts only its own.
        server.clearRequests();
        saves = 0;
        download("", c.code);
        EXPECT_EQ(anna->getTPBearer(), c.bearer);
        EXPECT_EQ(twin->getTPBearer(), c.bearer);
        EXPECT_EQ(refreshToken(anna), c.refresh);
        EXPECT_EQ(refreshToken(twin), c.refresh);
        EXPECT_EQ(saves, c.saves);
        EXPECT_NE(log.text().find(c.logged), std::string::npos);
        // The list ran with the answer's token either way.
        EXPECT_EQ(server.requests().back().header("Authorization").substr(0, 8), "Bearer X");
    }
    // Expiry: now plus 3600 - 10 seconds.
    EXPECT_NEAR(anna->tokens()->tpPlatformBearerLifeTime, clock.now() + 60.0 / 86400 - 10.0 / 86400, 1e-6);
    // The case before ended with expires_in 60, hence 50 seconds. Lifetimes are day fractions, so
    // a fresh code exchange with 3600 must give the second rider now plus 3590/86400.
    for (TRider* r : {anna, twin}) form->riderList->setPlatformBearer(P::TP, "", 0, 0, r);
    httpfake::Route token;
    token.method = "POST";
    token.path = "/oauth/token";
    token.body = R"({"access_token":"X5","expires_in":3600,"refresh_token":"R5"})";
    token.times = 1;
    server.addRoute(token);
    download("", "ABC");
    EXPECT_NEAR(twin->tokens()->tpPlatformBearerLifeTime, clock.now() + 3590.0 / 86400, 1e-6);
}

TEST_F(PlanDownloadsTest, RidersFileAfterALoginHoldsNoPlainToken) {
    // The program data directory is a temporary folder given a trailing slash, because the riders
    // file path is built by plain concatenation.
    testsupport::TempDir home{"pdz-downloads"};
    form->programDataDirectory = home.dir();
    if (form->programDataDirectory.back() != '/') form->programDataDirectory += "/";
    form->connections.rider1 = anna;
    // The counter still calls the real save, so the riders file is actually written to disk.
    form->connections.btConnectionsSaveClick = [this](ui::Control* sender) {
        ++saves;
        form->connections.btConnectionsSaveClickImpl(sender);
    };
    // A swimmer gets no zones request, so the login's saves come from the tokens alone.
    anna->typeStr = "Swim";
    control<ui::Edit>("eConnectionsRider1").setText("Anna");
    download("", "ABC");
    ASSERT_EQ(refreshToken(anna), "TP-REFRESH-1");
    ASSERT_GE(saves, 1);
    const std::string file = form->programDataDirectory + "Pedalzon.pzcc";
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Only the owner may read or write the riders file: permission bits 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600);
    const std::string text = testsupport::readFile(file);
    EXPECT_NE(text.find("Anna"), std::string::npos);
    // Neither token's plain text appears anywhere in the file.
    for (const char* secret : {"TP-REFRESH-1", "TP-ACCESS-1"}) EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    // The stored form reads back as the token.
    TRiderList riders;
    // read returns an empty string on success; it is given the same directory and format settings
    // the window used.
    ASSERT_EQ(riders.read(file, form->programDataDirectory, form->myFormatSettings, true), "");
    ASSERT_EQ(riders.count(), 1);
    EXPECT_EQ(riders.items(0)->tokens()->tpPlatformRefreshToken, "TP-REFRESH-1");
}

TEST_F(PlanDownloadsTest, WarmUpQuestion) {
    struct Case {
        const char* id;
        bool asked;
        bool yes;
        int firstStart;
        int firstEnd;
    };
    const Case cases[] = {
        {"7005", true, true, 60, -1},   // Constant
        {"7005", true, false, 50, 70},  // In-/Decreasing: a ramp from 60 - 10
        {"7006", false, false, 50, 70},  // already a range: imported at once
    };
    // 7005 asks before importing, so the library stays empty until the answer; 7006 is imported at
    // once.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + (c.yes ? " yes" : " no"));
        form->workoutLibrary.exercise.reset();
        download(c.id);
        if (c.asked) {
            EXPECT_FALSE(form->workoutLibrary.exercise);
            answer(c.yes);
        }
        ASSERT_TRUE(form->workoutLibrary.exercise);
        const TExercise& w = *form->workoutLibrary.exercise;
        const TLeg& first = *w.sequenceList[0]->legList[0];
        // levelRatioEnd -1 marks a leg without a ramp, as in the Yes case, which keeps a constant
        // 60.
        EXPECT_EQ(first.levelRatio, c.firstStart);
        EXPECT_EQ(first.levelRatioEnd, c.firstEnd);
        // The answered import leaves the platform source as a new workout has it.
        EXPECT_EQ(w.platformSource, c.asked ? TExercise().platformSource : 4);
    }
}

}  // namespace

namespace {

// The start page's workout-of-the-day download on its own thread.
class WorkoutOfTheDayTest : public PlanDownloadsTest {
protected:
    void SetUp() override {
        PlanDownloadsTest::SetUp();
        // Bit 4 selects this platform for both use and download, the same value imports carry as
        // platformSource.
        anna->useTrainingDataPlatform = 4;
        anna->downloadTrainingDataPlatform = 4;
        form->connections.rider1 = anna;
        // The clock moves later than the base fixture's, so the listed workout's day falls inside
        // the worker's window.
        clock.set(core::encodeDateTime(2025, 3, 13, 9, 0, 0, 0));
    }
    // Starts the download and serves its window steps until it ends.
    void readAndWait() {
        readWorkoutOfTheDayAndWait(anna);
    }
};

TEST_F(WorkoutOfTheDayTest, FetchedOnAThreadAndShownInTheTile) {
    readAndWait();
    ASSERT_NE(anna->workoutOfTheDay, nullptr);
    // The workout is held by slot 0 of downloadedWorkoutOfTheDay; the rider keeps only a pointer
    // into that slot.
    EXPECT_EQ(anna->workoutOfTheDay, form->planDownloads.downloadedWorkoutOfTheDay[0].get());
    EXPECT_EQ(anna->workoutOfTheDay->name, "TP 2025-03-12 Sweet Spot");
    EXPECT_EQ(anna->workoutOfTheDay->description, "Hold 90 percent of FTP.");
    // The in-request flag is clear again once the worker has ended.
    EXPECT_FALSE(anna->inRequestingWorkoutOfTheDay);
    EXPECT_TRUE(control<ui::Control>("iWizardWorkoutRider1").visible);
    EXPECT_TRUE(control<ui::Control>("iWizardWorkoutChoose1").visible);
    // The window the worker listed: three days before now, seven more.
    EXPECT_EQ(targets()[2], "GET /v2/workouts/2025-03-10/2025-03-17?includeDescription=true");
    // The worker leaves the downloads grid (its first display: one column, two rows) and the
    // interactive fetch's id alone.
    EXPECT_EQ(grid().rowCount(), 2);
    // Columns and rows still match the first display, and lastWorkoutImportID stays empty: the
    // worker path writes to neither.
    EXPECT_EQ(grid().colCount(), 1);
    EXPECT_EQ(form->workoutImport.lastWorkoutImportID, "");
    // A shown workout of the day is not fetched again.
    server.clearRequests();
    readAndWait();
    EXPECT_TRUE(server.requests().empty());
}

// A workout of the day that is a download offer, not a workout file.
struct OfferForTest : TDisplayExerciseBase {
    std::int32_t getDuration() override { return 1800; }
};

TEST_F(WorkoutOfTheDayTest, AnOfferShowsItsPictureInTheEmptiedTile) {
    OfferForTest offer;
    // The image string is only compared; the test expects it to reach the picture hook unchanged.
    offer.image = "iVBORw0KGgo=";
    auto& tile = control<ui::Control>("iWizardWorkoutRider1");
    // A leftover child in the tile; the offer path must empty the tile, leaving childCount 0.
    tile.add<ui::Rectangle>("rOldDiagram");
    ui::Control* shownIn = nullptr;
    std::string shown;
    std::vector<bool> arranged;
    // Both hooks become recorders, so the test sees which picture control received the image and
    // which rider side was arranged.
    form->settingsHelp.showWizardRiderImage = [&](ui::Control* picture, const std::string& base64) {
        shownIn = picture;
        shown = base64;
    };
    form->settingsHelp.arrangeWizardRider = [&](bool isRider1) { arranged.push_back(isRider1); };
    // The offer lives on the stack, so the rider's pointer is cleared right after the call, before
    // the offer goes out of scope.
    anna->workoutOfTheDay = &offer;
    form->contentCloud.readWorkoutOfTheDay(true, anna);
    anna->workoutOfTheDay = nullptr;
    EXPECT_EQ(tile.childCount(), 0u);
    ASSERT_EQ(shownIn, &control<ui::Control>("iWizardWorkoutRider1X"));
    EXPECT_TRUE(shownIn->visible);
    EXPECT_EQ(shown, offer.image);
    EXPECT_EQ(arranged, std::vector<bool>{true});
    // The offer path sent no request to the server.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(WorkoutOfTheDayTest, TwoRunsWithoutLoginAskOnce) {
    // With an empty refresh token the rider has no login for this platform.
    form->riderList->setPlatformRefreshToken(P::TP, "", anna);
    readAndWait();
    readAndWait();
    EXPECT_EQ(form->questions.queueCount(), 1);
    // After the runs the rider is marked as asked and no login page waits, since the question was
    // not answered; neither run reached the server.
    EXPECT_TRUE(anna->requestedToLogin);
    EXPECT_FALSE(form->planDownloads.waitForTrainingPeaksLogin);
    EXPECT_TRUE(server.requests().empty());
}

// Yes on the worker's login question for rider 1 (mode 4) or rider 2 (mode 5): the login page,
// then the code's download fills that rider's tile. Each rider in a window of its own, as the
// import of one planned workout twice keeps the first.
struct YesCase {
    bool secondRider;
    int mode;
    // Slot of downloadedWorkoutOfTheDay where this rider's workout is expected.
    int index;
    const char* tile;
    const char* otherTile;
};

class LoginQuestionYesTest : public WorkoutOfTheDayTest, public ::testing::WithParamInterface<YesCase> {};

TEST_P(LoginQuestionYesTest, LogsInAndFillsTheRidersTile) {
    const YesCase& c = GetParam();
    TRider* ben = addRider("Ben", "ben-1");
    ben->email = "ben@example.test";
    form->workoutRun.rider2 = ben;
    form->connections.rider2 = ben;
    TRider* rider = c.secondRider ? ben : anna;
    // The window the worker set before it asked.
    control<ui::DateEdit>("eDownloadsTPDate").setDate(core::encodeDate(2025, 3, 10));
    control<ui::ComboBox>("cbDownloadsTPRange").setItemIndex(7);
    // Both tiles are hidden first, so visibility afterwards shows which tile the download filled.
    for (const char* tile : {"iWizardWorkoutRider1", "iWizardWorkoutRider2"}) control<ui::Control>(tile).visible = false;
    // Only the first rider's refresh token is cleared; the second rider never had one.
    form->riderList->setPlatformRefreshToken(P::TP, "", anna);
    // The question carries the rider as its modal object, yes value 128 and result "4", matching
    // what expectOneLoginQuestion checks for the worker's question.
    form->questions.addToQueue(
        std::make_unique<TQuestionEntry>(rider->name + ": login?", 128, 128, TModalObject{rider}, "4"));
    ASSERT_TRUE(form->questions.queueStep(true));
    answer(true);
    // Without a login the Yes opens the login page for this rider and mode.
    EXPECT_TRUE(form->planDownloads.waitForTrainingPeaksLogin);
    EXPECT_EQ(form->planDownloads.login.riderToDownload, rider);
    EXPECT_EQ(form->planDownloads.login.lastFromWizard, c.mode);
    // The captured code repeats the call in that mode: list, pick, fetch, the rider's tile.
    form->planDownloads.downloadExerciseTrainingPeaks(rider, "", "ABC", form->planDownloads.login.lastFromWizard);
    ASSERT_NE(rider->workoutOfTheDay, nullptr);
    EXPECT_EQ(rider->workoutOfTheDay, form->planDownloads.downloadedWorkoutOfTheDay[c.index].get());
    EXPECT_EQ(rider->workoutOfTheDay->name, "TP 2025-03-12 Sweet Spot");
    EXPECT_TRUE(control<ui::Control>(c.tile).visible);
    EXPECT_FALSE(control<ui::Control>(c.otherTile).visible);
    // The code exchange stores the new refresh token on the rider who logged in.
    EXPECT_EQ(refreshToken(rider), "TP-REFRESH-1");
    // These modes leave the downloads grid in its first display.
    EXPECT_EQ(grid().rowCount(), 2);
    EXPECT_EQ(grid().colCount(), 1);
}

// Rider 1 uses mode 4 and slot 0, rider 2 mode 5 and slot 1; each case checks that its tile shows
// while the other stays hidden.
INSTANTIATE_TEST_SUITE_P(Riders, LoginQuestionYesTest,
                         ::testing::Values(YesCase{false, 4, 0, "iWizardWorkoutRider1", "iWizardWorkoutRider2"},
                                           YesCase{true, 5, 1, "iWizardWorkoutRider2", "iWizardWorkoutRider1"}));

TEST_F(WorkoutOfTheDayTest, WindowClosingCutsTheDownloadOff) {
    httpfake::Route slow;
    slow.regex = "^/v2/workouts/2025.*";
    // A 300 ms delay on the list keeps the worker inside its request while the window is
    // destroyed.
    slow.delayMs = 300;
    slow.body = testsupport::readFile(kDir + "/list.json");
    server.addRoute(slow);
    form->contentCloud.readWorkoutOfTheDay(true, anna);
    // The worker is still running, so the reset below really cuts a live download.
    EXPECT_TRUE(form->contentCloud.workoutOfTheDayRunning());
    form.reset();  // joins the worker; its steps on the window are skipped
    const std::string text = log.text();
    EXPECT_NE(text.find("Download cut off: the window closes"), std::string::npos);
    // The workout's name is absent from the log, so nothing after the cut-off list was imported.
    EXPECT_EQ(text.find("TP 2025-03-12 Sweet Spot"), std::string::npos);
}

}  // namespace

namespace {

// Zone maxima are given per name. For a "Run" rider the power values print as times, e.g. 360 as
// 0:06:00.
struct ZoneSpec {
    int ftp;
    int maxBPM;
    std::vector<std::pair<std::string, int>> watt;
    std::vector<std::pair<std::string, int>> bpm;
};

// A zone list is built only when the spec has entries. Each zone gets its maximum, plus a third
// argument of 9999 for power or 250 for heart rate.
void giveZones(TRider& rider, const ZoneSpec& z) {
    auto zones = std::make_unique<TPlatformZones>();
    zones->source = "TrainingPeaks";
    zones->ftp = z.ftp;
    zones->maxBPM = z.maxBPM;
    if (!z.watt.empty()) {
        zones->wattZoneList = std::make_unique<TPlatformZoneList>("Bike");
        for (const auto& [name, max] : z.watt) zones->wattZoneList->addZone(name, std::to_string(max), 9999);
    }
    if (!z.bpm.empty()) {
        zones->bpmZoneList = std::make_unique<TPlatformZoneList>("Bike");
        for (const auto& [name, max] : z.bpm) zones->bpmZoneList->addZone(name, std::to_string(max), 250);
    }
    rider.platformZones = std::move(zones);
}

TEST(PlatformZonesSummary, Lines) {
    struct Case {
        const char* name;
        const char* type;
        ZoneSpec zones;
        std::string summary;
    };
    // Every zone but the last prints "<=" its maximum, and the last prints ">=" the previous
    // maximum plus one, e.g. Z3>=151 after Z2<=150. An FTP or maxBPM of 0 leaves out that part.
    const std::vector<Case> cases = {
        {"heart rate", "Road", {0, 190, {}, {{"Z1", 130}, {"Z2", 150}, {"Z3", 200}}},
         "|BPM (max.) : 190 (Z1<=130, Z2<=150, Z3>=151)"},
        {"power without threshold", "Road", {0, 0, {{"Z1", 200}, {"Z2", 300}}, {}}, "|(Z1<=200, Z2>=201)"},
        {"only a threshold", "Road", {250, 0, {}, {}}, "|FTP : 250"},
        {"one zone", "Road", {250, 0, {{"Z1", 250}}, {}}, "|FTP : 250 (Z1<=250)"},
        {"runner paces", "Run", {300, 0, {{"Z1", 360}, {"Z2", 320}, {"Z3", 290}}, {}},
         "|FTPa : 0:05:00 (Z1<=0:06:00, Z2>=0:05:20, Z3<=0:05:19)"},
        {"only a maximum heart rate", "Road", {0, 185, {}, {}}, "|BPM (max.) : 185"},
    };
    for (const Case& c : cases) {
        TRider rider;
        rider.typeStr = c.type;
        giveZones(rider, c.zones);
        EXPECT_EQ(Connections::platformZonesSummary(rider), c.summary) << c.name;
    }
}

TEST_F(PlanDownloadsTest, ZonesAskedOnceThenOnChangeAndTakenOver) {
    form->connections.rider1 = anna;
    anna->platformZonesStr.clear();
    const ZoneSpec first{250, 190, {{"Z1", 200}, {"Z2", 250}, {"Z3", 400}}, {{"Z1", 130}, {"Z2", 150}, {"Z3", 200}}};
    giveZones(*anna, first);
    // Asking twice for the same zones queues a single question and saves once.
    form->connections.askPlatformZonesImport(anna, "TrainingPeaks");
    form->connections.askPlatformZonesImport(anna, "TrainingPeaks");
    EXPECT_EQ(form->questions.queueCount(), 1);
    EXPECT_EQ(saves, 1);
    ASSERT_TRUE(form->questions.queueStep(true));
    answer(true);
    ASSERT_TRUE(anna->pwrZones);
    EXPECT_EQ(anna->pwrZones->count(), 3);
    EXPECT_EQ((*anna->pwrZones)[0]->maxAbs, 200);
    EXPECT_EQ((*anna->pwrZones)[0]->max, 80);  // 200 W of 250 W
    EXPECT_EQ((*anna->pwrZones)[2]->max, 160);
    EXPECT_EQ(anna->pwrZones->source, "TrainingPeaks (Bike)");
    ASSERT_TRUE(anna->bpmZones);
    EXPECT_EQ((*anna->bpmZones)[1]->max, 79);  // 150 of 190, rounded
    // Taking the zones over also sets the run's FTP and maximum heart rate, and fills the FTP
    // edit.
    EXPECT_EQ(form->workoutRun.ftp1, 250);
    EXPECT_EQ(form->workoutRun.maxBPM1, 190);
    EXPECT_EQ(control<ui::Edit>("eConnectionsFTP1").text, "250");

    // Other zones: asked again with the changed sentence; empty zones ask nothing.
    ZoneSpec changed = first;
    // A changed FTP counts as other zones, so a new question is queued despite the earlier Yes.
    changed.ftp = 260;
    giveZones(*anna, changed);
    form->connections.askPlatformZonesImport(anna, "TrainingPeaks");
    ASSERT_TRUE(form->questions.queueStep(true));
    form->rideDisplay.riderDisplayStep32();
    EXPECT_NE(control<ui::Memo>("lQuestion").text().find("Your Power-/Heartrate-Zones has changed"),
              std::string::npos);
    form->btQuestionNoClick(form->btQuestionNo);
    // Zones with no threshold, no maximum and no lists queue nothing.
    giveZones(*anna, ZoneSpec{0, 0, {}, {}});
    form->connections.askPlatformZonesImport(anna, "TrainingPeaks");
    EXPECT_EQ(form->questions.queueCount(), 0);
}

}  // namespace
