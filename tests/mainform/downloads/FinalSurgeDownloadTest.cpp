// Final Surge planned workouts on the headless main window against the loopback server of
// tests/data/platforms/finalsurge: the ten-year bearer from the code, the fixed listing in
// eight columns, workout links fetched only on the Final Surge host, keys opened from the
// library, refusals, and the workout of the day.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/StringUtilsDate.h"
#include "model/DisplayExercises.h"
#include "tests/mainform/downloads/KeptDownloadFixture.h"

namespace {

using P = ETokenPlatform;

const std::string kList = "GET /API/v1/UpcomingWorkouts?NumDays=7&NumWorkouts=21";

class FinalSurgeDownloadTest : public KeptDownloadFixture {
protected:
    // The fixture takes the platform folder "finalsurge" and the Final Surge platform, with an
    // empty third argument.
    FinalSurgeDownloadTest() : KeptDownloadFixture("finalsurge", P::FinalSurge, "") {}
    // Every test starts at 9:00 on 1 May 2024 with a stored bearer. The date box and the range are
    // set to the same day, so entries are judged against a window that begins today.
    void SetUp() override {
        KeptDownloadFixture::SetUp();
        clock.set(core::encodeDateTime(2024, 5, 1, 9, 0, 0, 0));
        // 315360000 seconds is 3650 days, which is the ten-year lifetime that the code exchange
        // below also yields.
        form->riderList->setFinalSurgeBearer("FS-STORED", 315360000, 0, anna);
        control<ui::DateEdit>("eDownloadsTPDate").setDate(core::encodeDate(2024, 5, 1));
        control<ui::ComboBox>("cbDownloadsTPRange").setItemIndex(7);
    }
    // Adds one route to the loopback server. Routes added in a test answer in place of the data
    // folder's answers, which lets a test script a status or body per path.
    void answer(const std::string& method, const std::string& path, int status, const std::string& body = "") {
        httpfake::Route route;
        route.method = method;
        route.path = path;
        route.status = status;
        route.body = body;
        server.addRoute(route);
    }
    // A listing of one structured workout of today whose id is the link.
    void listLink(const std::string& link) {
        // The link is spliced unescaped into the JSON string, so callers must pass text without
        // quotes.
        answer("GET", "/API/v1/UpcomingWorkouts", 200,
               R"([{"WorkoutKey":"K-9","json_fs_v1":")" + link +
                   R"(","WorkoutDate":"2024-05-01T00:00:00","WorkoutTitle":"Linked","WorkoutTypeName":"Bike",)"
                   R"("PlannedTime":1800,"HasStructuredWorkout":true,"WorkoutCompleted":false}])");
    }
    // Builds a link on the server's own address, which counts as the Final Surge host here. For
    // example, "id=5" gives "<address>/API/v1/WorkoutExport?id=5".
    std::string link(const std::string& query) { return server.address() + "/API/v1/WorkoutExport?" + query; }
    std::string bearer() { return anna->tokens()->finalSurgePlatformBearer; }
    // A workout of the library under the file name.
    TExercise* addToLibrary(const std::string& fileName, const std::string& name) {
        auto workout = std::make_shared<TExercise>();
        workout->filename = fileName;
        workout->name = name;
        auto* entry = new TDisplayExercise;
        entry->exerciseOnly = workout;
        form->workoutLibrary.displayExerciseList.add(entry);
        return workout.get();
    }
};

// With no argument, download() lists the upcoming workouts. The listing should be the only
// request, carrying the stored bearer and the client id.
TEST_F(FinalSurgeDownloadTest, ListFillsEightColumnsWithoutWindowText) {
    download();
    EXPECT_EQ(targets(), std::vector<std::string>{kList});
    const auto list = server.requests()[0];
    EXPECT_EQ(list.header("Authorization"), "Bearer FS-STORED");
    EXPECT_EQ(list.header("client-id"), "A7E51D09-4C2B-4F8A-9D3E-06B2C8F4A1D7");
    EXPECT_TRUE(log.contains("GET: ?NumDays=7&NumWorkouts=21"));
    // The entry of 20 May lies after the window's last day.
    EXPECT_EQ(info(), "Checked Final Surge for workouts: 3 entries found");
    EXPECT_EQ(grid().tagString, "FS");
    ASSERT_EQ(grid().colCount(), 8);
    // One header row plus the three entries inside the window.
    ASSERT_EQ(grid().rowCount(), 4);
    EXPECT_EQ(row(0), (std::vector<std::string>{"Title", "Date", "Type", "Duration", "Completed", "", "", "Index"}));
    EXPECT_EQ(row(1), (std::vector<std::string>{"Tempo blocks", "01.05.2024 00:00", "Bike",
                                                TStringUtils::getDurationStr(2700, true), "No", "", "", "0"}));
    EXPECT_EQ(row(2)[2], "Run");
    EXPECT_EQ(row(2)[3], "");  // "PlannedTime":null
    EXPECT_EQ(row(3)[0], "no title");
    EXPECT_EQ(row(3)[4], "Yes");
    EXPECT_EQ(grid().cellIf(5, 1)->bitmap, form->getFNCBitmap("WorkoutInfo"));
    EXPECT_EQ(grid().cellIf(6, 1)->bitmap, form->getFNCBitmap("Download"));
    // An unstructured workout offers no download.
    EXPECT_EQ(grid().cellIf(6, 2) ? grid().cellIf(6, 2)->bitmap : nullptr, nullptr);
    EXPECT_TRUE(form->planDownloads.modalResultStringList.empty());
}

TEST_F(FinalSurgeDownloadTest, AnUnstructuredWorkoutInTheLibraryOffersItsDownload) {
    // A library file named after key K-2 makes the second, unstructured entry downloadable.
    addToLibrary(root.file("my") + "/FinalSurge_K-2.pdzx", "Easy run");
    download();
    ASSERT_EQ(grid().rowCount(), 4);
    EXPECT_EQ(grid().cellIf(6, 2)->bitmap, form->getFNCBitmap("Download"));
}

TEST_F(FinalSurgeDownloadTest, LinksOnTheHostGiveTheFileOfTheirId) {
    // The id is read from the query both when parameters follow it and when it comes last. Both
    // forms give FinalSurge_77.
    for (const std::string query : {"x=1&id=77&y=2", "x=1&id=77"}) {
        SCOPED_TRACE(query);
        // Requests are cleared so each pass sees exactly its own single fetch.
        server.clearRequests();
        download(link(query));
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(server.requests()[0].target, "/API/v1/WorkoutExport?" + query);
        EXPECT_EQ(server.requests()[0].header("client-id"), "A7E51D09-4C2B-4F8A-9D3E-06B2C8F4A1D7");
        ASSERT_TRUE(form->workoutLibrary.exercise);
        TExercise& w = *form->workoutLibrary.exercise;
        EXPECT_EQ(w.filename, root.file("my") + "/FinalSurge_77.pdzx");
        // platformSource matches the value that the workout-of-the-day test passes in.
        EXPECT_EQ(w.platformSource, 16384);
        EXPECT_EQ(w.sportType, "Road");
        EXPECT_EQ(w.getDuration(), 1800);
    }
}

// Texts that are not links on the server's host never reach the server. Only a key with a matching
// library file opens a workout.
TEST_F(FinalSurgeDownloadTest, TextsThatAreNoLinkOnTheHostTakeTheKeyPath) {
    TExercise* stored = addToLibrary(root.file("my") + "/FinalSurge_K-1.pdzx", "Stored tempo");
    struct Case {
        std::string id;
        bool opened;
    };
    const std::vector<Case> cases = {
        {"K-1", true},
        {"K-404", false},
        {"null", false},
        {"https://evil.test/?" + server.address() + "&id=1", false},
        {"https://127.0.0.1:" + std::to_string(server.port()) + "/API/v1/WorkoutExport?id=1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Clearing the opened workout lets each case prove on its own whether something was
        // opened.
        form->workoutLibrary.exercise.reset();
        download(c.id);
        EXPECT_TRUE(server.requests().empty());
        if (c.opened) {
            EXPECT_EQ(form->workoutLibrary.exercise.get(), stored);
            EXPECT_EQ(stored->sportType, "Road");
            EXPECT_EQ(pendingInfo(), "");
        } else {
            EXPECT_EQ(form->workoutLibrary.exercise, nullptr);
            EXPECT_EQ(pendingInfo(), "Final Surge-Workout has no structure to import");
        }
    }
}

TEST_F(FinalSurgeDownloadTest, AnswersWithoutStepsImportNothing) {
    // A body without steps imports nothing, both on success and on a 404. Either way it leaves the
    // same pending message.
    for (int status : {200, 404}) {
        SCOPED_TRACE(status);
        server.clearRequests();
        answer("GET", "/API/v1/WorkoutExport", status, R"({"workoutName":"plain"})");
        download(link("id=5"));
        // Exactly one export request per pass, since requests are not cleared elsewhere between
        // passes.
        EXPECT_EQ(requestsTo("/API/v1/WorkoutExport"), 1);
        EXPECT_EQ(form->workoutLibrary.exercise, nullptr);
        EXPECT_EQ(pendingInfo(), "Final Surge-Workout has no structure to import");
    }
}

TEST_F(FinalSurgeDownloadTest, CodeExchangeStoresATenYearBearer) {
    // Clearing the bearer forces the hook to exchange the code "ABC" before listing.
    form->riderList->setFinalSurgeBearer("", 0, 0, anna);
    const TDateTime before = core::Clock::now();
    (*form->planDownloads.downloadHook(platform))(anna, "", "ABC", 0);
    EXPECT_EQ(targets(), (std::vector<std::string>{"POST /oauth/token", kList}));
    // The token request sends the client id, the client secret and the code as form fields.
    EXPECT_EQ(server.requests()[0].fields,
              (std::vector<std::pair<std::string, std::string>>{
                  {"client-id", "A7E51D09-4C2B-4F8A-9D3E-06B2C8F4A1D7"},
                  {"client-secret", "pk7Vh*tqRmwaZo$$ynuPe4Mzb-c3XdSfBgWjHNq?K5rx81tgiE*u6f2sYme3jLLo"},
                  {"code", "ABC"}}));
    EXPECT_EQ(bearer(), "FS-ACCESS-1");
    // The lifetime is kept in days less a ten-second margin: (315360000 - 10) / 86400 ≈ 3649.9999
    // days after the exchange.
    EXPECT_NEAR(anna->tokens()->finalSurgePlatformBearerLifetime, before + (315360000 - 10) / 86400.0, 1e-6);
    EXPECT_GE(saves, 1);
    EXPECT_EQ(server.requests()[1].header("Authorization"), "Bearer FS-ACCESS-1");
}

TEST_F(FinalSurgeDownloadTest, CompactTokenAnswerIsAFailedLogin) {
    form->riderList->setFinalSurgeBearer("", 0, 0, anna);
    // An answer holding only access_token and expires_in is treated as a failed login. The listing
    // is never requested and no bearer is stored.
    answer("POST", "/oauth/token", 200, R"({"access_token":"FS-COMPACT","expires_in":315360000})");
    (*form->planDownloads.downloadHook(platform))(anna, "", "ABC", 0);
    EXPECT_EQ(targets(), std::vector<std::string>{"POST /oauth/token"});
    EXPECT_EQ(bearer(), "");
    // rfind at position 0 checks that the message starts with this text, which includes the reason
    // "OK".
    EXPECT_EQ(pendingInfo().rfind("FinalSurge-Auth not successful: OK - ", 0), 0u);
}

TEST_F(FinalSurgeDownloadTest, RefusalsClearTheTokensAndAskForTheLogin) {
    struct Case {
        const char* name;
        std::string path;
        std::string id;
        int status;
        bool refreshCleared;
        const char* log;
    };
    // A 403 on the listing clears only the bearer, while a 401 on the listing or on a workout link
    // also clears the refresh token.
    const std::vector<Case> cases = {
        {"list 403", "/API/v1/UpcomingWorkouts", "", 403, false, "Auth-Response: new Bearer neecessary"},
        {"list 401", "/API/v1/UpcomingWorkouts", "", 401, true, "Auth-Response: new Refresh-Token neecessary"},
        {"workout 401", "/API/v1/WorkoutExport", "link", 401, true, "Auth-Response: new Refresh-Token neecessary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->riderList->setFinalSurgeBearer("FS-STORED", 315360000, 0, anna);
        form->riderList->setFinalSurgeRefreshToken("FS-R", anna);
        // The flag is reset so each case must raise it again.
        form->planDownloads.waitForFinalSurgeLogin = false;
        server.clearRequests();
        httpfake::Route refused;
        refused.path = c.path;
        refused.status = c.status;
        // times = 1 makes the refusal answer a single request, and later requests fall back to the
        // other routes.
        refused.times = 1;
        server.addRoute(refused);
        // A non-empty id selects a workout link instead of the listing.
        download(c.id.empty() ? "" : link("id=3"));
        EXPECT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(bearer(), "");
        EXPECT_EQ(anna->tokens()->finalSurgePlatformRefreshToken, c.refreshCleared ? "" : "FS-R");
        EXPECT_TRUE(log.contains(c.log));
        // The repeated call opens the login page.
        EXPECT_TRUE(form->planDownloads.waitForFinalSurgeLogin);
        // Runs the queued work now so it does not carry into the next case.
        ui::App::instance().runPending();
    }
}

TEST_F(FinalSurgeDownloadTest, WorkoutOfTheDayFetchesThePickedLink) {
    const std::string picked = link("a=1&id=88");
    listLink(picked);
    // The listing of today holds one structured workout whose link is fetched directly. The grid
    // is therefore not filled.
    workoutOfTheDay(16384);
    EXPECT_EQ(targets(), (std::vector<std::string>{kList, "GET /API/v1/WorkoutExport?a=1&id=88"}));
    ASSERT_NE(anna->workoutOfTheDay, nullptr);
    // The rider's workout of the day is the first downloaded entry and stays owned by that list.
    EXPECT_EQ(anna->workoutOfTheDay, form->planDownloads.downloadedWorkoutOfTheDay[0].get());
    const auto* w = dynamic_cast<const TExercise*>(anna->workoutOfTheDay);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->filename, root.file("my") + "/FinalSurge_88.pdzx");
    EXPECT_EQ(w->sportType, "Road");
    EXPECT_EQ(w->platformSource, 16384);
    // The picked link is recorded with an empty value.
    EXPECT_EQ(form->planDownloads.modalResultStringList,
              (std::map<std::string, std::string>{{picked, ""}}));
    EXPECT_TRUE(control<ui::Control>("iWizardWorkoutRider1").visible);
    // The worker leaves the grid in its first display (one column, two rows) and the info line alone.
    EXPECT_EQ(grid().rowCount(), 2);
    EXPECT_EQ(grid().colCount(), 1);
    EXPECT_EQ(info(), "");
}

}  // namespace
