// Athletica planned workouts on the headless main window against the loopback server of
// tests/data/platforms/athletica: the athlete id read once, the zones question's title,
// rows of one day kept apart, refusals, and the login's PKCE values that another
// platform's listing drops while a worker pick leaves them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/mainform/downloads/KeptDownloadFixture.h"
#include "BuildPaths.h"

namespace {

using P = ETokenPlatform;

// The fixture is bound to the platform's loopback server data with a stored refresh token. Each
// download then begins with a token request, as the first test's request list shows.
class AthleticaDownloadTest : public KeptDownloadFixture {
protected:
    AthleticaDownloadTest() : KeptDownloadFixture("athletica", P::Athletica, "AT-REFRESH-0") {}
    void SetUp() override {
        KeptDownloadFixture::SetUp();
        // List start date plus range item 3; the expected query runs from the start date to three
        // days after it.
        control<ui::DateEdit>("eDownloadsTPDate").setDate(core::encodeDate(2025, 2, 1));
        control<ui::ComboBox>("cbDownloadsTPRange").setItemIndex(3);
        // The fake clock stands one day after the list start.
        clock.set(core::encodeDateTime(2025, 2, 2, 9, 0, 0, 0));
    }
    // Reads the athlete id that the first download stores in the rider's tokens.
    std::string athlete() { return anna->tokens()->athleticaAthletId; }
};

// Id of the first entry of that day; a second entry of the same day gets "_2" appended.
const std::string kDay = "2025-02-02 Over Unders";

TEST_F(AthleticaDownloadTest, AthleteOnceThenZonesAndSessions) {
    // Request order on the first download: token, athlete, zones, then the session export for the
    // chosen range.
    download();
    EXPECT_EQ(targets(), (std::vector<std::string>{
                             "POST /oauth/token", "GET /api/v1/athlete", "GET /api/v1/athletes/4711/zones",
                             "GET /api/v1/athletes/4711/sessions/zwoExport?start_date=2025-02-01&end_date=2025-02-04"}));
    EXPECT_EQ(athlete(), "4711");
    // The zones question names the platform as its title is written.
    ASSERT_TRUE(form->questions.queueStep(true));
    ASSERT_TRUE(form->questions.processShowQuestion());
    form->rideDisplay.riderDisplayStep32();
    EXPECT_NE(control<ui::Memo>("lQuestion").text().find("Anna Atheltica: "), std::string::npos);
    // Four entries are reported, and the grid has eight columns.
    EXPECT_EQ(info(), "Checked Athletica for workouts: 4 entries found (01.02.2025-04.02.2025)");
    ASSERT_EQ(grid().colCount(), 8);
    EXPECT_EQ(row(1)[4], "Yes");
    EXPECT_EQ(row(2)[1], "02.02.2025 07:00");
    const auto& entries = *form->workoutImport.tpEntryList;
    EXPECT_EQ(entries[1].id, kDay);
    EXPECT_EQ(entries[2].id, kDay + "_2");
    // On the second download the stored athlete id means no athlete request is made.
    server.clearRequests();
    download();
    EXPECT_EQ(requestsTo("/api/v1/athlete"), 0);
}

TEST_F(AthleticaDownloadTest, RowsOfOneDayConvertTheirOwnZwo) {
    download();
    // After the listing, each row must convert the zwo already held for it, as the empty request
    // list at the end shows.
    server.clearRequests();
    form->workoutImport.importExerciseDate = core::encodeDate(2025, 2, 2);
    struct Case {
        std::string id;
        int duration;
    };
    // The first row lasts 600 + 3 * 400 = 1800 s; the second lasts 900 s.
    for (const Case& c : std::vector<Case>{{kDay, 600 + 3 * 400}, {kDay + "_2", 900}}) {
        SCOPED_TRACE(c.id);
        download(c.id);
        ASSERT_TRUE(form->workoutLibrary.exercise);
        TExercise& w = *form->workoutLibrary.exercise;
        EXPECT_EQ(w.name, c.id);
        EXPECT_EQ(w.getDuration(), c.duration);
        // The platform source value expected on workouts from this platform.
        EXPECT_EQ(w.platformSource, 65536);
        EXPECT_EQ(control<ui::Edit>("eEditorName").text, c.id);
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(AthleticaDownloadTest, AnswersThatEndTheCall) {
    struct Case {
        const char* name;
        std::string path;
        int status;
        int athleteRequests;
        int listRequests;
        int tokenRequests;
        std::string label;  // a silent end leaves the progress text
    };
    const std::string sessions = "/api/v1/athletes/4711/sessions/zwoExport";
    const std::vector<Case> cases = {
        {"list 403 for ever", sessions, 403, 1, 2, 2, "New authorization necessary."},
        {"athlete 403 for ever", "/api/v1/athlete", 403, 2, 0, 2, "New authorization necessary."},
        {"list 500 is silent", sessions, 500, 1, 1, 1, "Check Athletica for workouts"},
        {"athlete 404 is silent", "/api/v1/athlete", 404, 1, 0, 1, "before"},
    };
    // A 403 on either call is retried once after a new token exchange, so that call and the token
    // endpoint are each asked twice before new authorization is declared. A 500 or a 404 ends
    // after one try.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A server of its own per case: the refusal stays for every request.
        httpfake::Server refusing{httpfake::Server::Scheme::Http, std::string(PEDALZON_TEST_DATA) + "/platforms/athletica"};
        httpfake::Route route;
        route.path = c.path;
        route.status = c.status;
        refusing.addRoute(route);
        // Points the platform at the refusing server and resets the rider: no athlete id, no
        // bearer, the fixture's refresh token.
        form->configList.storeStringValue("AthleticaHost", refusing.address());
        form->riderList->setAthleticaAthleteID("", anna);
        form->riderList->setPlatformBearer(P::Athletica, "", 0, 0, anna);
        form->riderList->setPlatformRefreshToken(P::Athletica, "AT-REFRESH-0", anna);
        // Sentinels that no case may overwrite: the info text and a grid cell. A silent end after
        // the athlete call leaves "before" untouched.
        control<ui::TextControl>("lDownloadAll").setText("before");
        grid().setRowCount(2);
        grid().setCellText(0, 1, "kept");
        download();
        auto count = [&](const std::string& path) {
            int n = 0;
            for (const auto& r : refusing.requests()) n += r.path == path;
            return n;
        };
        EXPECT_EQ(count("/api/v1/athlete"), c.athleteRequests);
        EXPECT_EQ(count(sessions), c.listRequests);
        EXPECT_EQ(count("/oauth/token"), c.tokenRequests);
        EXPECT_EQ(info(), c.label);
        EXPECT_EQ(grid().cellText(0, 1), "kept");
        // No case leaves an info message queued.
        EXPECT_EQ(pendingInfo(), "");
    }
}

// The worker's 403 sets the info line too; it repeats nothing and picks no workout.
TEST_F(AthleticaDownloadTest, WorkerRefusalSetsTheInfoLine) {
    // Only the list call is refused. The worker asks for the list once, clears the bearer and
    // picks no workout.
    httpfake::Route refused;
    refused.path = "/api/v1/athletes/4711/sessions/zwoExport";
    refused.status = 403;
    server.addRoute(refused);
    control<ui::TextControl>("lDownloadAll").setText("before");
    workoutOfTheDay(65536);
    EXPECT_EQ(info(), "New authorization necessary.");
    EXPECT_EQ(requestsTo("/api/v1/athletes/4711/sessions/zwoExport"), 1);
    EXPECT_EQ(anna->workoutOfTheDay, nullptr);
    EXPECT_EQ(anna->getPlatformBearer(P::Athletica), "");
}

TEST_F(AthleticaDownloadTest, AthleteHostClosedShowsTheDownloadFailure) {
    // Port 1 on loopback is expected to refuse connections. A bearer valid for 3600 s needs no
    // token request, so the athlete call is the first to fail.
    form->configList.storeStringValue("AthleticaHost", "http://127.0.0.1:1");
    form->riderList->setPlatformBearer(P::Athletica, "AT-VALID", 3600, 0, anna);
    download();
    EXPECT_EQ(info(), "Download from Athletica-Workouts not successful");
    EXPECT_EQ(pendingInfo().rfind("Download from Athletica-Workouts not successful: ", 0), 0u);
}

// The login's verifier: another platform's interactive listing drops it, a worker pick
// of another platform leaves it.
TEST_F(AthleticaDownloadTest, LoginVerifierAcrossOtherPlatforms) {
    // Two further platform servers. Their settings go into the configuration except RedirectSite,
    // and both platforms get refresh tokens so their own calls can run.
    httpfake::Server trainerDay{httpfake::Server::Scheme::Http,
                                std::string(PEDALZON_TEST_DATA) + "/platforms/trainerday"};
    httpfake::Server twoPeak{httpfake::Server::Scheme::Http, std::string(PEDALZON_TEST_DATA) + "/platforms/2peak"};
    for (auto* other : {&trainerDay, &twoPeak})
        for (const auto& [key, value] : other->settings())
            if (key != "RedirectSite") form->configList.storeStringValue(key, value);
    form->riderList->setPlatformRefreshToken(P::TrainerDay, "TX-REFRESH-0", anna);
    form->riderList->setPlatformRefreshToken(P::TwoPeak, "2P-REFRESH-0", anna);

    struct Case {
        const char* name;
        bool workerPickOfAnother;
        bool interactiveListingOfAnother;
        bool exchanged;
    };
    const std::vector<Case> cases = {
        {"login alone", false, false, true},
        {"a worker pick of 2Peak between", true, false, true},
        {"a TrainerDay listing between", false, true, false},
    };
    // Each case first empties this platform's tokens, so download() starts a login with fresh PKCE
    // values, whose verifier is kept for comparison.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->riderList->setPlatformRefreshToken(P::Athletica, "", anna);
        form->riderList->setPlatformBearer(P::Athletica, "", 0, 0, anna);
        download();  // no login yet: the browser opens with fresh PKCE values
        ASSERT_TRUE(form->planDownloads.login.pkce);
        const std::string verifier = form->planDownloads.login.pkce->verifier;
        if (c.workerPickOfAnother) {
            // The worker pick runs under an earlier clock, which is set back afterwards.
            clock.set(core::encodeDateTime(2024, 5, 1, 9, 0, 0, 0));
            workoutOfTheDay(4096);
            EXPECT_NE(anna->workoutOfTheDay, nullptr);
            clock.set(core::encodeDateTime(2025, 2, 2, 9, 0, 0, 0));
        }
        if (c.interactiveListingOfAnother) form->planDownloads.downloadExerciseTrainerDay(anna, "", "", 0);
        server.clearRequests();
        form->questions.takeInfo();
        // Exchanging code "ABC": if the verifier survived, the first request is the token call
        // carrying it; if it was dropped, nothing is sent and an auth failure message is queued.
        form->planDownloads.downloadExerciseAthletica(anna, "", "ABC", 0);
        if (c.exchanged) {
            ASSERT_GE(server.requests().size(), 1u);
            EXPECT_EQ(server.requests()[0].path, "/oauth/token");
            EXPECT_NE(server.requests()[0].body.find("code_verifier=" + verifier), std::string::npos);
        } else {
            EXPECT_TRUE(server.requests().empty());
            EXPECT_EQ(pendingInfo().rfind("Athletica-Auth not successful: ", 0), 0u);
        }
    }
}

}  // namespace
