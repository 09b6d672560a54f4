// Xert planned workouts on the headless main window against the loopback server of
// tests/data/platforms/xert: training info before the ranked library, the workout the
// training info proposes for the worker, refusals bounded to one repetition, and the fetch.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/StringUtilsDate.h"
#include "model/PlatformZones.h"
#include "tests/mainform/downloads/KeptDownloadFixture.h"

namespace {

using P = ETokenPlatform;

// The server records each request as method plus path with its query. In every test the training
// info call carries format=zwo and the list call carries none.
const std::string kInfo = "GET /oauth/training_info?format=zwo";
const std::string kList = "GET /oauth/workouts";

// Every test in this fixture starts from the xert folder's routes, a refresh token passed to the
// base fixture, a fixed clock and a stored bearer for anna.
class XertDownloadTest : public KeptDownloadFixture {
protected:
    XertDownloadTest() : KeptDownloadFixture("xert", P::Xert, "XE-REFRESH-0") {}
    void SetUp() override {
        KeptDownloadFixture::SetUp();
        clock.set(core::encodeDateTime(2024, 5, 1, 9, 0, 0, 0));
        // With a bearer already stored, the first request of each test goes out authorized, and no
        // token request comes before it.
        form->riderList->setXertBearer("XE-STORED", 3600, 0, anna);
    }
    // Adds a route to the loopback server. Only the token path is answered as POST; every other
    // path is GET. The times value is passed through as given; the refusal and failure cases use
    // 1.
    void answer(const std::string& path, int status, const std::string& body = "", int times = 0) {
        httpfake::Route route;
        route.method = path == "/oauth/token" ? "POST" : "GET";
        route.path = path;
        route.status = status;
        route.body = body;
        route.times = times;
        server.addRoute(route);
    }
    // The wotd text is spliced in right after the type field, so it must be empty or start with a
    // comma. For example, `,"workoutId":null` gives {"type":"Workout","workoutId":null}.
    std::string trainingInfo(const std::string& wotd) {
        return R"({"success":true,"signature":{"ftp":251.6},"wotd":{"type":"Workout")" + wotd + "}}";
    }
    std::string bearer() { return anna->tokens()->xertPlatformBearer; }
    std::string refreshToken() { return anna->tokens()->xertPlatFormRefreshToken; }
};

// The default folder answers both calls. Training info comes first and fills the zones; the list
// then fills an eight-column grid with a header row.
TEST_F(XertDownloadTest, ListReadsTrainingInfoThenTheRankedLibrary) {
    download();
    EXPECT_EQ(targets(), (std::vector<std::string>{kInfo, kList}));
    for (const auto& r : server.requests()) {
        // Both requests carry the stored bearer and no Content-Type header.
        EXPECT_EQ(r.header("Authorization"), "Bearer XE-STORED");
        EXPECT_EQ(r.header("Content-Type"), "");
    }
    ASSERT_TRUE(anna->platformZones);
    // The folder's training info yields an FTP of 252.
    EXPECT_EQ(anna->platformZones->ftp, 252);
    EXPECT_EQ(anna->workoutOfTheDayID, "tempo-builder");
    EXPECT_EQ(info(), "Checked Xert for workouts: 4 entries found ()");
    EXPECT_EQ(grid().tagString, "XE");
    ASSERT_EQ(grid().colCount(), 8);
    // There are five rows: the header plus four listed workouts. The Index column holds each
    // entry's list position, 0 to 3.
    ASSERT_EQ(grid().rowCount(), 5);
    EXPECT_EQ(row(0), (std::vector<std::string>{"Title", "Type", "Level", "Duration", "Description", "", "", "Index"}));
    EXPECT_EQ(row(1), (std::vector<std::string>{"Recovery Spin", "Recovery", "", "", "", "", "", "0"}));
    EXPECT_EQ(row(3), (std::vector<std::string>{"VO2 Shorts", "Pursuiter", "Hard", TStringUtils::getDurationStr(2700, true),
                                                "Short \xC2\xB4hard\xC2\xB4 efforts", "", "", "2"}));
    // Column 6 of every data row shows the Download bitmap.
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(grid().cellIf(6, r)->bitmap, form->getFNCBitmap("Download"));
    EXPECT_EQ((*form->workoutImport.tpEntryList)[0].id, "recovery-spin");
    EXPECT_TRUE(form->planDownloads.modalResultStringList.empty());
}

TEST_F(XertDownloadTest, AHundredAndTwentyWorkoutsShowFifty) {
    // Builds 120 workouts, each with advisorScore equal to its index.
    std::string list = R"({"success":true,"workouts":[)";
    for (int i = 0; i < 120; ++i)
        list += (i ? "," : "") + std::string(R"({"_id":"i)") + std::to_string(i) + R"(","path":"p)" + std::to_string(i) +
                R"(","name":"n","adu":60,"advisorScore":)" + std::to_string(i) + "}";
    answer("/oauth/workouts", 200, list + "]}");
    download();
    // The grid has 51 rows: a header plus 50 workouts. The log still reports all 120, and the info
    // line reports 50.
    EXPECT_EQ(grid().rowCount(), 51);
    EXPECT_TRUE(log.contains("List 120 XERT-Workouts"));
    EXPECT_EQ(info(), "Checked Xert for workouts: 50 entries found ()");
}

// A 500 answer to training info is not handled as a refusal. The list is still read, no zones are
// set, and the grid shows the folder's four workouts.
TEST_F(XertDownloadTest, TrainingInfoOtherThanOkGoesOnToTheList) {
    answer("/oauth/training_info", 500, "oops");
    download();
    EXPECT_EQ(targets(), (std::vector<std::string>{kInfo, kList}));
    EXPECT_FALSE(anna->platformZones);
    EXPECT_EQ(grid().rowCount(), 5);
}

TEST_F(XertDownloadTest, RefusedForEverRepeatsOnceThenEnds) {
    answer("/oauth/training_info", 403);
    download();
    // There are three requests: the refused info call, one token refresh and one repeat. The
    // second refusal ends the run, so the list is never requested.
    EXPECT_EQ(targets(), (std::vector<std::string>{kInfo, "POST /oauth/token", kInfo}));
    EXPECT_EQ(info(), "New authorization necessary.");
    EXPECT_TRUE(log.contains("Auth-Response: new Bearer neecessary"));
    // The repeated call refreshed the bearer, which the second refusal cleared again.
    EXPECT_EQ(bearer(), "");
    EXPECT_EQ(refreshToken(), "XE-REFRESH-1");
}

TEST_F(XertDownloadTest, ListRefusals) {
    struct Case {
        int status;
        bool bearerCleared;
        bool refreshCleared;
    };
    // A 403 clears only the bearer. A 401 clears only the refresh token.
    for (const Case& c : std::vector<Case>{{403, true, false}, {401, false, true}}) {
        SCOPED_TRACE(c.status);
        // Both tokens are stored again before each round, so the second case does not start from
        // what the first one cleared.
        form->riderList->setXertBearer("XE-STORED", 3600, 0, anna);
        form->riderList->setXertRefreshToken("XE-REFRESH-0", anna);
        // The worker does not repeat the call.
        answer("/oauth/workouts", c.status, "", 1);
        answer("/oauth/training_info", 200, trainingInfo(""), 1);
        // Clearing the recorded requests makes targets() hold only this round's calls.
        server.clearRequests();
        download("", 2);
        EXPECT_EQ(targets(), (std::vector<std::string>{kInfo, kList}));
        EXPECT_EQ(bearer(), c.bearerCleared ? "" : "XE-STORED");
        EXPECT_EQ(refreshToken(), c.refreshCleared ? "" : "XE-REFRESH-0");
    }
}

// Downloading with an id skips info and list and makes a single workout request.
TEST_F(XertDownloadTest, FetchImportsAWorkoutWithSteps) {
    download("tempo-builder");
    EXPECT_EQ(targets(), std::vector<std::string>{"GET /oauth/workout/tempo-builder"});
    ASSERT_TRUE(form->workoutLibrary.exercise);
    TExercise& w = *form->workoutLibrary.exercise;
    EXPECT_EQ(w.name, "Tempo Builder");
    // The file goes into the "my" folder as Xert_ followed by the id and the .pdzx extension.
    EXPECT_EQ(w.filename, root.file("my") + "/Xert_tempo-builder.pdzx");
    // 1048576 is the same platform bit the workout of the day call below passes for Xert.
    EXPECT_EQ(w.platformSource, 1048576);
    // The steps add up to 2100 s, which is 35 minutes.
    EXPECT_EQ(w.getDuration(), 2100);
    EXPECT_EQ(w.sportType, "Road");
}

// In each case no exercise is loaded and the same message is pending.
TEST_F(XertDownloadTest, FetchFailures) {
    struct Case {
        const char* name;
        std::string id;
        int status;
        std::string body;
        std::string shown;
        int requests;
    };
    const std::string noStructure = "Xert-Workout has no structure to import";
    const std::vector<Case> cases = {
        {"no workout named", "null", 200, "", noStructure, 0},
        {"no steps", "w1", 200, R"({"success":true,"workout":{"name":"x"}})", noStructure, 1},
        {"not found", "w1", 404, "", noStructure, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        answer("/oauth/workout/w1", c.status, c.body, 1);
        download(c.id);
        EXPECT_EQ(static_cast<int>(server.requests().size()), c.requests);
        EXPECT_EQ(form->workoutLibrary.exercise, nullptr);
        EXPECT_EQ(pendingInfo(), c.shown);
    }
}

// A 401 on a single workout clears the bearer and the refresh token together. That is unlike the
// list, where a 401 clears only the refresh token.
TEST_F(XertDownloadTest, WorkoutRefusalClearsBothTokens) {
    answer("/oauth/workout/w1", 401);
    download("w1");
    EXPECT_EQ(bearer(), "");
    EXPECT_EQ(refreshToken(), "");
    EXPECT_EQ(info(), "New authorization necessary.");
    // The repeated call has no token left: it opens the login page.
    EXPECT_TRUE(form->planDownloads.waitForXertLogin);
}

// The proposal in training info is fetched directly, with no list request. The result fills slot 0
// and shows rider 1's tile.
TEST_F(XertDownloadTest, WorkoutOfTheDayIsTheProposedOne) {
    workoutOfTheDay(1048576);
    EXPECT_EQ(targets(), (std::vector<std::string>{kInfo, "GET /oauth/workout/tempo-builder"}));
    ASSERT_NE(anna->workoutOfTheDay, nullptr);
    EXPECT_EQ(anna->workoutOfTheDay, form->planDownloads.downloadedWorkoutOfTheDay[0].get());
    EXPECT_EQ(anna->workoutOfTheDay->name, "Tempo Builder");
    EXPECT_TRUE(control<ui::Control>("iWizardWorkoutRider1").visible);
    // The worker leaves the grid in its first display: one column, two rows.
    EXPECT_EQ(grid().rowCount(), 2);
    EXPECT_EQ(grid().colCount(), 1);
}

TEST_F(XertDownloadTest, WorkoutOfTheDayWithoutAProposal) {
    struct Case {
        const char* name;
        std::string wotd;
        std::vector<std::string> requests;
        const char* workout;
    };
    const std::vector<Case> cases = {
        {"named null: nothing fetched", R"(,"workoutId":null)", {kInfo}, nullptr},
        {"none named: the first listed", "", {kInfo, kList, "GET /oauth/workout/recovery-spin"}, "Tempo Builder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        // Each case frees slot 0 first, so the null check reflects only this round.
        form->planDownloads.freeDownloadedWorkoutOfTheDay(0, anna);
        // The training info route answers once per round with this case's wotd.
        answer("/oauth/training_info", 200, trainingInfo(c.wotd), 1);
        workoutOfTheDay(1048576);
        EXPECT_EQ(targets(), c.requests);
        EXPECT_EQ(pendingInfo(), "");
        if (c.workout) {
            ASSERT_NE(anna->workoutOfTheDay, nullptr);
            // In the second case recovery-spin is the id requested, yet the tile's name is checked
            // against the case's expected name, Tempo Builder.
            EXPECT_EQ(anna->workoutOfTheDay->name, c.workout);
        } else {
            EXPECT_EQ(anna->workoutOfTheDay, nullptr);
        }
    }
}

}  // namespace
