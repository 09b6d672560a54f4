// The SpeedVille download on the headless main window against the loopback server of
// tests/data/platforms/speedville: the calendar into the grid with its Level/Prio column, the
// Base64 workout file, refusals and the code exchange.

#include "tests/mainform/downloads/OwnStepsFixture.h"

namespace {

// Calendar and token paths on the loopback server.
const std::string kCalendar = "/api/ExternalClient/calendar";
const std::string kToken = "/connect/token";

// Before each test a stored bearer and refresh token are put in place. A download then goes to the
// calendar without a token request first.
class SpeedVilleDownloadTest : public OwnStepsFixture {
protected:
    SpeedVilleDownloadTest() : OwnStepsFixture(ETokenPlatform::SpeedVille, "speedville") {}
    void SetUp() override {
        OwnStepsFixture::SetUp();
        logIn("SV-STORED", "SV-REFRESH-0");
    }
};

TEST_F(SpeedVilleDownloadTest, CalendarIntoTheGrid) {
    download();
    // A single request: the calendar from 1 to 4 Feb without steps, sent with the stored bearer.
    EXPECT_EQ(targets(), (std::vector<std::string>{"GET " + kCalendar + "?from=2025-02-01&until=2025-02-04&withSteps=false"}));
    EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer SV-STORED");
    EXPECT_EQ(info(), "Check SpeedVille for workouts: 3 entries found (01.02.2025-04.02.2025)");
    EXPECT_EQ(grid().tagString, "SV");
    ASSERT_EQ(grid().rowCount(), 4);
    const std::vector<std::vector<std::string>> rows = {
        {"Title", "Date", "Type", "Duration", "Completed", "Level/Prio", "", "", "Index"},
        {"Tempo 'blocks'", "01.02.2025", "Bike", "1:00:00", "No", "3/1", "", "", "0"},
        // The actual duration wins when it is not 0.
        {"Recovery", "02.02.2025", "Bike", "30:00", "Yes", "1/2", "", "", "1"},
        {"no title", "04.02.2025", "Bike", "", "Yes", "2/3", "", "", "2"},
    };
    for (int i = 0; i < 4; ++i) EXPECT_EQ(row(i), rows[i]);
    const auto& entries = *form->workoutImport.tpEntryList;
    EXPECT_EQ(entries[0].id, "a1b2-0001");
    EXPECT_EQ(entries[0].description, "Stay aero|Two bottles");
    // Column 6 holds the info image only for rows that have a description (row 2 has none). Column
    // 7 holds the download image.
    const ui::BitmapPtr image = form->getFNCBitmap("WorkoutInfo");
    EXPECT_EQ(grid().cellIf(6, 1)->bitmap, image);
    EXPECT_EQ(grid().cellIf(6, 2)->bitmap, nullptr);
    EXPECT_EQ(grid().cellIf(7, 2)->bitmap, form->getFNCBitmap("Download"));
}

TEST_F(SpeedVilleDownloadTest, CalendarAnswers) {
    struct Case {
        const char* name;
        int status;
        int range;
        bool login;
        const char* shown;
    };
    // A 500 shows an empty list and leaves both tokens. A 401 or 403 clears them and sets the
    // login wait, and range 3 then shows no dates.
    const Case cases[] = {
        // Any other status reads as a (here empty) list.
        {"500", 500, 0, false, "Check SpeedVille for workouts: 0 entries found (01.02.2025)"},
        {"401", 401, 3, true, "New authorization necessary."},
        {"403", 403, 3, true, "New authorization necessary."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logIn("SV-STORED", "SV-REFRESH-0");
        waiting() = false;
        control<ui::ComboBox>("cbDownloadsTPRange").setItemIndex(c.range);
        // The failing answer is given once, so each round starts over with the fixture's routes.
        server.addRoute(route("GET", kCalendar, c.status, R"({"title":"error text"})", 1));
        download();
        EXPECT_EQ(info(), c.shown);
        EXPECT_EQ(waiting().load(), c.login);
        EXPECT_EQ(refreshToken(), c.login ? "" : "SV-REFRESH-0");
        EXPECT_EQ(bearer(), c.login ? "" : "SV-STORED");
    }
    EXPECT_NE(log.text().find("Auth-Response: new Bearer neecessary"), std::string::npos);
}

TEST_F(SpeedVilleDownloadTest, Fetch) {
    struct Case {
        const char* id;
        int status;  // of an added route; 0: the fixture's
        const char* body;
        bool imported;
        bool login;
        const char* shown;
    };
    // Cases: a normal fetch, a 404 that shows the no-structure message, and a refusal.
    const Case cases[] = {
        {"a1b2-0001", 0, "", true, false, ""},
        {"a1b2-0404", 404, "{}", false, false, "SpeedVille-Workout has no structure to import"},
        // A refusal without "fileContents": read as an empty text, then the login.
        {"a1b2-0401", 401, R"({"title":"Unauthorized"})", false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        logIn("SV-STORED", "SV-REFRESH-0");
        waiting() = false;
        form->workoutImport.importExerciseDate = core::encodeDate(2025, 2, 1);
        const std::string path = "/api/ExternalClient/" + std::string(c.id) + "/zwo_file";
        if (c.status) server.addRoute(route("GET", path, c.status, c.body, 1));
        // Kept so that a failed fetch can be shown to leave the loaded exercise unchanged.
        const auto before = form->workoutLibrary.exercise;
        server.clearRequests();
        download(c.id);
        EXPECT_EQ(targets().front(), "GET " + path);
        // The fetch asks in German with the Accept-Language header.
        EXPECT_EQ(server.requests()[0].header("Accept-Language"), "de-de");
        EXPECT_EQ(pendingInfo(), c.shown);
        EXPECT_EQ(waiting().load(), c.login);
        if (!c.imported) {
            EXPECT_EQ(form->workoutLibrary.exercise, before);
            continue;
        }
        ASSERT_TRUE(form->workoutLibrary.exercise);
        const TExercise& w = *form->workoutLibrary.exercise;
        // The quotes of the title "Tempo 'blocks'" are gone from the exercise name.
        EXPECT_EQ(w.name, "SV 2025-02-01 Tempo blocks");
        EXPECT_EQ(w.platformSource, 512);
        EXPECT_EQ(w.sportType, "Road");
        EXPECT_GT(w.sequenceList.count(), 0);
    }
    EXPECT_NE(log.text().find("SpeedVille: no fileContents in the answer"), std::string::npos);
}

TEST_F(SpeedVilleDownloadTest, CodeExchangeWithoutLifetime) {
    // With no tokens, download("", "svCode") first exchanges the code at the token endpoint and
    // then asks the calendar.
    logIn("", "");
    server.addRoute(route("POST", kToken, 200, R"({"access_token":"SV-ACCESS-2","refresh_token":"SV-REFRESH-2"})", 1));
    download("", "svCode");
    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 2u);
    // The form fields are checked by position: the grant type is the third field and the code the
    // fifth.
    EXPECT_EQ(sent[0].fields[2], (std::pair<std::string, std::string>{"grant_type", "authorization_code"}));
    EXPECT_EQ(sent[0].fields[4], (std::pair<std::string, std::string>{"code", "svCode"}));
    // Used for this call, not stored.
    EXPECT_EQ(sent[1].header("Authorization"), "Bearer SV-ACCESS-2");
    // The new bearer is used for this call only. Only the refresh token is stored.
    EXPECT_EQ(bearer(), "");
    EXPECT_EQ(refreshToken(), "SV-REFRESH-2");
    // Neither token nor the third listed string may appear in the log.
    expectNoSecretsIn(log.text(), {"SV-ACCESS-2", "SV-REFRESH-2", "d4b7e2a9-5c13-4f8e-b6a0-2e97c5d1f384"});

    // An answer without a token clears the login and opens it again.
    server.addRoute(route("POST", kToken, 400, R"({"error":"invalid_grant"})", 1));
    waiting() = false;
    download("", "old");
    EXPECT_EQ(refreshToken(), "");
    EXPECT_TRUE(waiting());
}

TEST_F(SpeedVilleDownloadTest, WorkerAsksOnceForTheLogin) {
    logIn("", "");
    // The same question check used for other platforms, here expecting "512", the value SpeedVille
    // exercises carry as platformSource.
    expectOneLoginQuestion("SpeedVille", "512");
}

}  // namespace
