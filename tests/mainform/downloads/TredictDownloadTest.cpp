// The Tredict download on the headless main window against the loopback server of
// tests/data/platforms/tredict: zones and capacity for bike and run riders, the list by window
// and sport type in reverse order, the JSON fetch into its own file, refusals and the refresh.

#include "core/Crypt.h"
#include "model/PlatformZones.h"
#include "tests/mainform/downloads/OwnStepsFixture.h"

namespace {

// Every endpoint shares this prefix and the same last path segment, which is left out when a
// request is logged.
const std::string kApi = "/api/oauth/v2/";
const std::string kZones = kApi + "zones/nbIklVtH";
const std::string kCapacity = kApi + "capacity/nbIklVtH";
const std::string kList = kApi + "plannedTrainingList/nbIklVtH";
const std::string kFetch = kApi + "plannedTraining/file/nbIklVtH/json/";
// The token endpoint, used with POST for both the code exchange and the refresh.
const std::string kToken = "/user/oauth/v2/token/nPCzoUaN";

class TredictDownloadTest : public OwnStepsFixture {
protected:
    TredictDownloadTest() : OwnStepsFixture(ETokenPlatform::Tredict, "tredict") {}
    void SetUp() override {
        OwnStepsFixture::SetUp();
        logIn("TR-STORED", "TR-REFRESH-0");
    }
};

TEST_F(TredictDownloadTest, ZonesAndReversedRows) {
    download();
    // Zones, then capacity, then the list; the list window runs from 00:00:00.000Z of the first
    // day to 23:59:59.999Z of the fourth, and the default rider's type gives sportType=cycling.
    EXPECT_EQ(targets(), (std::vector<std::string>{"GET " + kZones, "GET " + kCapacity,
                                                   "GET " + kList +
                                                       "?startDate=2025-02-01T00:00:00.000Z&endDate=2025-02-04T23:59:"
                                                       "59.999Z&sportType=cycling"}));
    const auto sent = server.requests();
    // Only the zones request is checked for a JSON Content-Type, and only the list for this Accept
    // header.
    EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
    EXPECT_EQ(sent[2].header("Accept"), "application/json;charset=UTF-8");
    for (const auto& r : sent) EXPECT_EQ(r.header("Authorization"), "Bearer TR-STORED");
    // The zones are logged without the application id.
    EXPECT_NE(log.text().find("GET: " + server.settings().at("TredictHost") + "/api/oauth/v2/zones/\n"),
              std::string::npos);

    EXPECT_EQ(info(), "Checked Tredict for workouts: 3 entries found (01.02.2025-04.02.2025)");
    EXPECT_EQ(grid().tagString, "TR");
    ASSERT_EQ(grid().rowCount(), 4);
    EXPECT_EQ(grid().cellText(4, 0), "Last update");
    // The rows come in reverse date order, 03, 02, 01, while the index column still counts 0, 1, 2
    // down the grid.
    const std::vector<std::vector<std::string>> rows = {
        {"Long ride", "03.02.2025 06:30", "cycling", "3:00:00", "", "No", "", "", "0"},
        {"no title", "02.02.2025 00:00", "cycling", "", "31.01.2025 09:00", "No", "", "", "1"},
        {"Threshold", "01.02.2025 07:00", "cycling", "1:00:00", "30.01.2025 08:15", "No", "", "", "2"},
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(row(i + 1), rows[i]);
    // tpEntryList follows the grid order, so entry 2 is the "Threshold" row.
    EXPECT_EQ((*form->workoutImport.tpEntryList)[2].description, "Hold 'steady'");
    // The platform zones wait for the rider's answer.
    ASSERT_TRUE(anna->platformZones);
    EXPECT_EQ(anna->platformZones->source, "Tredict");
    // Exactly one question is queued for the platform zones.
    EXPECT_EQ(form->questions.queueCount(), 1);
}

TEST_F(TredictDownloadTest, SportTypes) {
    struct Case {
        const char* type;
        bool zones;
        const char* sport;
    };
    // A runner gets zones, capacity and sportType=running; rowers and swimmers get neither and are
    // listed as cycling.
    const Case cases[] = {{"Run", true, "running"}, {"Rower", false, "cycling"}, {"Swim", false, "cycling"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        anna->typeStr = c.type;
        server.clearRequests();
        download();
        EXPECT_EQ(count("GET " + kZones), c.zones ? 1 : 0);
        EXPECT_EQ(count("GET " + kCapacity), c.zones ? 1 : 0);
        // The sport is read from after the last '=' of the last target, the list query's
        // sportType.
        EXPECT_EQ(targets().back().substr(targets().back().rfind('=') + 1), c.sport);
    }
}

TEST_F(TredictDownloadTest, Refusals) {
    struct Case {
        const char* name;
        std::string path;
        int status;
        const char* id;
        int refreshes;  // token requests of the repeated call
        bool login;     // the repeated call opens the login
        const char* logged;
    };
    // A refused zones or capacity call costs one refresh and keeps going; a refused list or fetch
    // clears the refresh token and opens the login with no refresh.
    const Case cases[] = {
        {"zones 403: a new bearer", kZones, 403, "", 1, false, "Auth-Response: new Bearer neecessary: 403 (Forbidden) {}"},
        {"capacity 401: a new bearer", kCapacity, 401, "", 1, false, "Auth-Response: new Bearer neecessary: 401"},
        {"list 401: a new login", kList, 401, "", 0, true, "Auth-Response: new Refresh-Token neecessary: 401"},
        {"fetch 401: a new login", kFetch + "pt-100", 401, "pt-100", 0, true,
         "Auth-Response: new Refresh-Token neecessary: 401"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logIn("TR-STORED", "TR-REFRESH-0");
        waiting() = false;
        // The refusal holds for one request only, so the repeated call can succeed.
        server.addRoute(route("GET", c.path, c.status, "{}", 1));
        server.clearRequests();
        // Reset so EXPECT_GE shows that every case saved at least once.
        saves = 0;
        download(c.id);
        EXPECT_EQ(count("POST " + kToken), c.refreshes);
        EXPECT_EQ(waiting().load(), c.login);
        EXPECT_EQ(refreshToken(), c.login ? "" : "TR-REFRESH-1");
        EXPECT_GE(saves, 1);
        EXPECT_NE(log.text().find(c.logged), std::string::npos);
        if (c.login) EXPECT_EQ(info(), "New authorization necessary.");
    }
}

TEST_F(TredictDownloadTest, ListRefusedForEver) {
    // A rower skips zones and capacity, so only the list requests are counted.
    anna->typeStr = "Rower";
    server.addRoute(route("GET", kList, 403, R"({"error":"forbidden"})"));
    download();
    // The repeat refreshes once and meets the refusal again: then it ends.
    EXPECT_EQ(count("POST " + kToken), 1);
    EXPECT_EQ(count("GET " + kList), 2);
    EXPECT_EQ(info(), "New authorization necessary.");
    EXPECT_EQ(bearer(), "");
    // Unlike a 401, the repeated 403 ends without waiting for a login.
    EXPECT_FALSE(waiting());
}

TEST_F(TredictDownloadTest, RefreshCredentialAndAnswerWithoutRefreshToken) {
    anna->typeStr = "Rower";
    // Only a refresh token is stored, so the download starts with a refresh.
    logIn("", "TR-REFRESH-0");
    // The answer carries an access token but no refresh_token, and only for one request.
    server.addRoute(route("POST", kToken, 200, R"({"access_token":"TR-ACCESS-2","expires_in":7200})", 1));
    download();
    const auto sent = server.requests();
    // Two requests: the refresh and the list, since a rower needs no zones.
    ASSERT_EQ(sent.size(), 2u);
    const std::string credential = Crypt::decrypt(server.settings().at("TredictRefreshCredential"),
                                                  Crypt::kTredictCredentialKey);
    ASSERT_FALSE(credential.empty());
    EXPECT_EQ(sent[0].header("Authorization"), "Basic " + credential);
    // The refresh sends form fields, in this order.
    EXPECT_EQ(sent[0].fields, (std::vector<std::pair<std::string, std::string>>{
                                  {"grant_type", "refresh_token"}, {"refresh_token", "TR-REFRESH-0"}}));
    EXPECT_EQ(bearer(), "TR-ACCESS-2");
    // With no refresh_token in the answer, the old one stays stored.
    EXPECT_EQ(refreshToken(), "TR-REFRESH-0");
    EXPECT_EQ(sent[1].header("Authorization"), "Bearer TR-ACCESS-2");
    // Neither token nor the credential may appear in the log.
    expectNoSecretsIn(log.text(), {"TR-ACCESS-2", "TR-REFRESH-0", credential});
}

TEST_F(TredictDownloadTest, Fetch) {
    struct Case {
        const char* id;
        bool requested;
        bool imported;
        const char* shown;
    };
    // pt-101 and pt-404 are requested but end with the same message.
    const Case cases[] = {
        {"pt-100", true, true, ""},
        {"pt-101", true, false, "Tredict-Workout has no structure to import"},
        {"pt-404", true, false, "Tredict-Workout has no structure to import"},
        // An id that would leave the workout folder: neither fetched nor imported.
        {"../x", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto before = form->workoutLibrary.exercise;
        server.clearRequests();
        log.text();
        download(c.id);
        // An accepted id costs one GET of the JSON file with this query; the refused id costs
        // none.
        EXPECT_EQ(targets(), c.requested ? std::vector<std::string>{"GET " + kFetch + c.id + "?language=de&extraValues=1"}
                                         : std::vector<std::string>{});
        EXPECT_EQ(pendingInfo(), c.shown);
        if (!c.imported) {
            EXPECT_EQ(form->workoutLibrary.exercise, before);
            continue;
        }
        ASSERT_TRUE(form->workoutLibrary.exercise);
        const TExercise& w = *form->workoutLibrary.exercise;
        // The file is named after the id with the "TredictImport_" prefix in the workout folder.
        EXPECT_EQ(w.filename, form->workoutImport.myExerciseDirectory() + "TredictImport_pt-100.pdzx");
        // 64 is also the number WorkerAsksOnceForTheLogin passes for this platform.
        EXPECT_EQ(w.platformSource, 64);
        EXPECT_EQ(w.sportType, "Road");
        EXPECT_GT(w.sequenceList.count(), 0);
    }
    const std::string text = log.text();
    // At least one case has to leave "Import refused" in the log.
    EXPECT_NE(text.find("Import refused"), std::string::npos);
}

TEST_F(TredictDownloadTest, CodeExchange) {
    logIn("", "");
    anna->typeStr = "Rower";
    // No tokens and a rower: the exchange of "tredictCode" followed by the list, two requests.
    download("", "tredictCode");
    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 2u);
    // The stored exchange credential of the defaults.
    EXPECT_EQ(sent[0].header("Authorization").rfind("Basic Zm9vYmFy", 0), 0u);
    EXPECT_EQ(sent[0].fields, (std::vector<std::pair<std::string, std::string>>{
                                  {"grant_type", "authorization_code"}, {"code", "tredictCode"}}));
    EXPECT_EQ(bearer(), "TR-ACCESS-1");
    EXPECT_EQ(refreshToken(), "TR-REFRESH-1");
    // The stored credential must stay out of the log too.
    expectNoSecretsIn(log.text(), {"TR-ACCESS-1", "TR-REFRESH-1", "Zm9vYmFy"});

    // Refused: error information, nothing stored.
    server.addRoute(route("POST", kToken, 400, R"({"error":"invalid_grant"})", 1));
    logIn("", "");
    download("", "old");
    // The refused exchange only reports a message beginning with this text.
    EXPECT_EQ(pendingInfo().rfind("Tredict-Auth not successful: ", 0), 0u);
    // Nothing is stored after the refusal.
    EXPECT_EQ(refreshToken(), "");
}

TEST_F(TredictDownloadTest, WorkerAsksOnceForTheLogin) {
    logIn("TR-STORED", "");  // a bearer alone is no login
    // The worker path has to ask for the login once.
    expectOneLoginQuestion("Tredict", "64");
}

}  // namespace
