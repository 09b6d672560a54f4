// The Today's Plan download on the headless main window against the loopback server of
// tests/data/platforms/todaysplan: the login decision, token requests in the query, zones
// into the rider's own lists, the search window into the grid, the ZWO fetch and refusals.

#include <nlohmann/json.hpp>

#include "tests/mainform/downloads/OwnStepsFixture.h"

namespace {

// Search path; searchBody picks the recorded request by this path, and targets() lists it with the
// method in front.
const std::string kSearch = "/rest/users/activities/search/0/99";
const std::string kZones = "/rest/users/zones/getAll/ride";
// Expected in the "Api-Key" header of the listing and fetch requests and as client_id in the token
// queries.
const std::string kClientId = "wq7zmt2hxc5vbn8pfy3kla6ged";
// Expected as client_secret in the token queries and as "Api-Key-Secret" on the refresh; it must
// never reach the log.
const std::string kSecret = "7xbp96skgk81v1k1i4ggs442yszicovlrh0pt6fu7qhqfa4o1t2";

// Every test starts with both tokens stored by SetUp; tests that need another token state call
// logIn again before downloading.
class TodaysPlanDownloadTest : public OwnStepsFixture {
protected:
    TodaysPlanDownloadTest() : OwnStepsFixture(ETokenPlatform::TodaysPlan, "todaysplan") {}
    void SetUp() override {
        OwnStepsFixture::SetUp();
        // "TD-STORED" is the bearer every listing request must carry as "Authorization: Bearer
        // TD-STORED" unless a test replaces it.
        logIn("TD-STORED", "TD-REFRESH-0");
    }
    // Returns the parsed body of the first recorded search request, or a null JSON value when no
    // search was sent, so a missing search fails on the field checks that follow.
    nlohmann::json searchBody() {
        for (const auto& r : server.requests())
            if (r.path == kSearch) return nlohmann::json::parse(r.body);
        return {};
    }
    // Flattens a zone list into one comparable string, "name min-max;" per zone: Recovery 0..55
    // and Endurance 56..75 give "Recovery 0-55;Endurance 56-75;". A null list gives "none" and an
    // empty list gives "", so both cases stay distinguishable.
    std::string zoneTexts(const std::unique_ptr<TRiderZoneList>& list) {
        std::string out;
        if (!list) return "none";
        for (const TRiderZone* z : *list) out += z->name + " " + std::to_string(z->min) + "-" + std::to_string(z->max) + ";";
        return out;
    }
};

TEST_F(TodaysPlanDownloadTest, ZonesAndSearchIntoTheGrid) {
    download();
    // Only the zones GET and the search POST are sent; with a bearer stored there is no token
    // request first.
    EXPECT_EQ(targets(), (std::vector<std::string>{"GET " + kZones, "POST " + kSearch}));
    // All three headers are checked on every recorded request, zones and search alike.
    for (const auto& r : server.requests()) {
        EXPECT_EQ(r.header("Authorization"), "Bearer TD-STORED");
        EXPECT_EQ(r.header("Api-Key"), kClientId);
        EXPECT_EQ(r.header("tp-nodecorate"), "true");
    }
    const nlohmann::json body = searchBody();
    EXPECT_EQ(body["fields"], nlohmann::json({"name", "startTs", "training", "scheduled.preDescr",
                                              "scheduled.durationSecs", "fileindex.createdTime", "notes"}));
    EXPECT_EQ(body["criteria"]["sports"], nlohmann::json({"ride", "run", "row", "swim"}));
    EXPECT_EQ(body["criteria"]["order"][0]["field"], "startTs");
    // Start of the search window in milliseconds, taken from the fixture's default date.
    EXPECT_EQ(body["criteria"]["fromTs"], 1738368000000);
    // The end is the start plus four days of 86 400 000 ms minus one, the last millisecond of the
    // fourth day, matching the "01.02.2025-04.02.2025" in the info below.
    EXPECT_EQ(body["criteria"]["toTs"], 1738368000000 + 4 * 86400000LL - 1);
    EXPECT_EQ(body["opts"], 1);

    // The info names the entry count and the window's first and last date.
    EXPECT_EQ(info(), "Checked Today`s Plan for workouts: 3 entries found (01.02.2025-04.02.2025)");
    EXPECT_EQ(grid().tagString, "TD");
    // Four rows: one header row and three entries.
    ASSERT_EQ(grid().rowCount(), 4);
    // cellText takes the column first; column 4's header is "Uploaded" here, and the first row
    // shows a date in it.
    EXPECT_EQ(grid().cellText(4, 0), "Uploaded");
    const std::vector<std::vector<std::string>> rows = {
        {"Sweet Spot", "01.02.2025 06:30", "ride", "1:00:00", "31.01.2025 07:00", "No", "", "", "0"},
        // No name; "training" gives the duration; a file index makes it completed.
        {"no title", "02.02.2025 17:00", "ride", "45:00", "", "Yes", "", "", "1"},
        // Duration 0 stays empty.
        {"Run easy", "03.02.2025 00:00", "run", "", "", "No", "", "", "2"},
    };
    // row(0) is the header, so entry i is checked against row i + 1; the last column holds the
    // entry's position in tpEntryList.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(row(i + 1), rows[i]);
    EXPECT_EQ((*form->workoutImport.tpEntryList)[0].id, "9001");
    EXPECT_EQ((*form->workoutImport.tpEntryList)[0].description, "Steady at 90 %|Keep cadence high");

    // Straight into the rider's zones, without a question; no maximum heart rate: 0.88.
    EXPECT_EQ(zoneTexts(anna->pwrZones), "Recovery 0-55;Endurance 56-75;");
    EXPECT_EQ(zoneTexts(anna->bpmZones), "Aerobic 70-79;Threshold 79-88;");
    // The changed zones are saved at least once.
    EXPECT_GE(saves, 1);
    // No question is queued, because the zones went straight into the rider's lists.
    EXPECT_FALSE(form->questions.takeQuestion());
    EXPECT_EQ(mails, 0);
}

// Range index 0 shrinks the window to one day: the end becomes start + 86 399 999 ms and the info
// shows a single date.
TEST_F(TodaysPlanDownloadTest, OneDayAndUnreadableZones) {
    control<ui::ComboBox>("cbDownloadsTPRange").setItemIndex(0);
    // One zone is put into the power list first, so the expected "" at the end shows the list was
    // emptied rather than left as it was.
    anna->pwrZones = std::make_unique<TRiderZoneList>(true);
    anna->pwrZones->add(new TRiderZone());
    // The "min" value is a bare word, so the zones answer cannot be parsed as JSON.
    server.addRoute(route("GET", kZones, 200, R"([{"type":"pwr","threshold":1,"zones":[{"min":low,"max":2}]}])"));
    download();
    EXPECT_EQ(searchBody()["criteria"]["toTs"], 1738368000000 + 86399999);
    // The failed zones do not stop the download; the search still finds three entries.
    EXPECT_EQ(info(), "Checked Today`s Plan for workouts: 3 entries found (01.02.2025)");
    // The unreadable zones are only logged.
    EXPECT_NE(log.text().find("Cant read zone information for rider: "), std::string::npos);
    EXPECT_EQ(zoneTexts(anna->pwrZones), "");
}

TEST_F(TodaysPlanDownloadTest, Fetch) {
    struct Case {
        const char* id;
        const char* name;  // empty: nothing imported
        const char* shown;
    };
    // Only 9001 imports; the other two ids end with the same message and leave the library's
    // exercise as it was.
    const Case cases[] = {
        {"9001", "TD 2025-02-01 Sweet Spot", ""},
        {"9002", "", "Today`s Plan-Workout has no structure to import"},
        {"9404", "", "Today`s Plan-Workout has no structure to import"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Reset for each case; the expected name "TD 2025-02-01 Sweet Spot" carries this import
        // date.
        form->workoutImport.importExerciseDate = core::encodeDate(2025, 2, 1);
        // The pointer is kept so a refused import can be shown to leave the same exercise object
        // in place.
        const auto before = form->workoutLibrary.exercise;
        // Cleared so targets() shows only this case's fetch.
        server.clearRequests();
        download(c.id);
        // Every id, imported or not, costs exactly one GET of its ZWO file, with the id as the
        // last path segment.
        EXPECT_EQ(targets(), (std::vector<std::string>{"GET /rest/workouts/download/power/zwo/" + std::string(c.id)}));
        EXPECT_EQ(server.requests()[0].header("Api-Key"), kClientId);
        EXPECT_EQ(pendingInfo(), c.shown);
        if (std::string(c.name).empty()) {
            EXPECT_EQ(form->workoutLibrary.exercise, before);
            continue;
        }
        ASSERT_TRUE(form->workoutLibrary.exercise);
        const TExercise& w = *form->workoutLibrary.exercise;
        EXPECT_EQ(w.name, c.name);
        // 32 is the same number that WorkerAsksOnceForTheLogin passes for this platform.
        EXPECT_EQ(w.platformSource, 32);
        EXPECT_EQ(w.sportType, "Road");
        EXPECT_EQ(w.description, "Two blocks, at 90 % ");
        EXPECT_GT(w.sequenceList.count(), 0);
    }
}

// A login is opened when a refresh token has no e-mail to go with it, or when nothing is stored; a
// bearer alone, or a refresh token with an e-mail, goes on without one.
TEST_F(TodaysPlanDownloadTest, LoginDecisionAndRefresh) {
    struct Case {
        const char* name;
        std::string bearer, refresh, email;
        bool login;
    };
    const Case cases[] = {
        {"refresh token without e-mail", "", "TD-REFRESH-0", "", true},
        {"nothing stored", "", "", "anna@example.test", true},
        {"bearer alone", "TD-STORED", "", "", false},
        {"refresh token and e-mail", "", "TD-REFRESH-0", "anna@example.test", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // logIn replaces both stored tokens per case; the e-mail is set separately because the
        // refresh sends it as the username.
        logIn(c.bearer, c.refresh);
        anna->email = c.email;
        // Reset so each case shows only its own login decision.
        waiting() = false;
        server.clearRequests();
        download();
        EXPECT_EQ(waiting().load(), c.login);
        // A login and an empty request list always go together: once the login opens, nothing is
        // sent.
        EXPECT_EQ(server.requests().empty(), c.login);
    }
    // The last case refreshed: parameters in the query, both keys as headers.
    const auto sent = server.requests();
    // Three requests of the last case: the refresh, then the zones and the search with the new
    // bearer.
    ASSERT_EQ(sent.size(), 3u);
    // The e-mail is URL-encoded ("@" becomes "%40"), and the parameters are checked in this exact
    // order.
    EXPECT_EQ(sent[0].target, "/rest/oauth/access_token?username=anna%40example.test&refresh_token=TD-REFRESH-0"
                              "&grant_type=refresh_token&client_id=" + kClientId + "&client_secret=" + kSecret);
    EXPECT_EQ(sent[0].header("Api-Key-Secret"), kSecret);
    // Both tokens of the answer replace the stored ones.
    EXPECT_EQ(bearer(), "TD-ACCESS-1");
    EXPECT_EQ(refreshToken(), "TD-REFRESH-1");
    // None of the tokens nor the secret may appear in the log text.
    expectNoSecretsIn(log.text(), {"TD-ACCESS-1", "TD-REFRESH-1", "TD-REFRESH-0", kSecret});
}

TEST_F(TodaysPlanDownloadTest, RefusedForEverEndsInTheLogin) {
    // The search answers 401 every time, including on the repeated call.
    server.addRoute(route("POST", kSearch, 401, "{}"));
    download();
    // One search, then the repeated call finds no token and opens the login.
    EXPECT_EQ(count("POST " + kSearch), 1);
    // The refusal clears both stored tokens, which is why the repeated call finds none.
    EXPECT_EQ(bearer(), "");
    EXPECT_EQ(refreshToken(), "");
    EXPECT_TRUE(waiting());
    EXPECT_EQ(info(), "New authorization necessary.");
    // The refusal is logged; no token value appears in the checked text.
    EXPECT_NE(log.text().find("Auth-Response: new Refresh-Token neecessary"), std::string::npos);
}

TEST_F(TodaysPlanDownloadTest, CodeExchange) {
    logIn("", "");
    // No tokens are stored, and "A%2Fb" is handed over as the captured code.
    download("", "A%2Fb");
    const auto sent = server.requests();
    // Three requests: the code exchange, then the zones and the search.
    ASSERT_EQ(sent.size(), 3u);
    // The code goes on as captured; the exchange carries no "Api-Key".
    const std::string start = "/rest/oauth/access_token?grant_type=authorization_code&client_id=" + kClientId +
                              "&client_secret=" + kSecret + "&redirect_uri=";
    // rfind(start, 0) == 0 is a prefix test; the redirect_uri value itself is not checked.
    EXPECT_EQ(sent[0].target.rfind(start, 0), 0u) << sent[0].target;
    // The last 11 characters are exactly "&code=A%2Fb": the code is appended without being encoded
    // again.
    EXPECT_EQ(sent[0].target.substr(sent[0].target.size() - 11), "&code=A%2Fb");
    EXPECT_EQ(sent[0].header("Api-Key"), "");
    EXPECT_EQ(sent[0].header("tp-nodecorate"), "true");
    EXPECT_EQ(bearer(), "TD-ACCESS-1");
    EXPECT_EQ(refreshToken(), "TD-REFRESH-1");
    // The exchange goes straight on into the download; the third request is the search.
    EXPECT_EQ(sent[2].method + " " + sent[2].path, "POST " + kSearch);
    expectNoSecretsIn(log.text(), {"TD-ACCESS-1", "TD-REFRESH-1", kSecret});
}

// Nothing is stored, so the worker path has to ask for a login; the helper checks that it asks
// only once.
TEST_F(TodaysPlanDownloadTest, WorkerAsksOnceForTheLogin) {
    logIn("", "");
    expectOneLoginQuestion("Today's Plan", "32");
}

}  // namespace
