// Humango planned workouts on the headless main window against the loopback server of
// tests/data/platforms/humango: Basic credentials on the token requests only, the sport
// filter, the list that keeps whole entries, repeated ids, refusals, the prepared clients'
// proxy and request-error text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/StringUtilsDate.h"
#include "tests/mainform/downloads/KeptDownloadFixture.h"
#include "BuildPaths.h"

namespace {

using P = ETokenPlatform;

// The exact Authorization header both token requests must carry, the refresh in the list test and
// the code exchange below; the list request carries a Bearer instead.
const std::string kBasic =
    "Basic UGszVm5YcjhUeU1iMlF3THM1SmhHYzlEOlF2RVJuYlpUc1BMS01oZ1hXY1R5dkJOcnFoa2RhN0MycG5XWDgwNGYzaFlzNU50Mg==";
// The whole list target for the fixture's rider: the window runs from the start of 1 February to
// the last second of 4 February, as the date and range set in SetUp give it, and the sport is
// CYCLING.
const std::string kList = "GET /workouts?sport=CYCLING&start_date=2025-02-01T00:00:00&end_date=2025-02-04T23:59:59&format=humango";

// KeptDownloadFixture supplies the loopback server, the clock, the rider anna, the log capture and
// the helpers download, targets, info, row, grid and pendingInfo used below.
class HumangoDownloadTest : public KeptDownloadFixture {
protected:
    // The refresh token given here is the one the first token request must send, as the list test
    // checks field by field.
    HumangoDownloadTest() : KeptDownloadFixture("humango", P::Humango, "HU-REFRESH-0") {}
    void SetUp() override {
        KeptDownloadFixture::SetUp();
        // Range index 3 from 1 February gives the four-day window 01.02.2025-04.02.2025 that both
        // kList and the info text expect.
        control<ui::DateEdit>("eDownloadsTPDate").setDate(core::encodeDate(2025, 2, 1));
        control<ui::ComboBox>("cbDownloadsTPRange").setItemIndex(3);
        // The clock stands inside the window's first day.
        clock.set(core::encodeDateTime(2025, 2, 1, 9, 0, 0, 0));
    }
    // Adds a route that overrides the server's answer for one path; only the token path is
    // answered for POST, every other path for GET.
    void answer(const std::string& path, int status, const std::string& body = "") {
        httpfake::Route route;
        route.method = path == "/oauth/token" ? "POST" : "GET";
        route.path = path;
        route.status = status;
        route.body = body;
        server.addRoute(route);
    }
};

TEST_F(HumangoDownloadTest, ListKeepsWholeEntriesInEightColumns) {
    download();
    // Exactly two requests: one refresh, then the list, with no second token request.
    EXPECT_EQ(targets(), (std::vector<std::string>{"POST /oauth/token", kList}));
    const auto token = server.requests()[0];
    EXPECT_EQ(token.header("Authorization"), kBasic);
    // The refresh form sends grant_type, refresh_token, scope and redirect_uri in this order; the
    // redirect is built from the server address, so it follows the loopback host.
    EXPECT_EQ(token.fields, (std::vector<std::pair<std::string, std::string>>{
                                {"grant_type", "refresh_token"},
                                {"refresh_token", "HU-REFRESH-0"},
                                {"scope", "READ"},
                                {"redirect_uri", server.address() + "/pedalzon/login"}}));
    const auto list = server.requests()[1];
    // The access token from the token answer is the Bearer of the list request.
    EXPECT_EQ(list.header("Authorization"), "Bearer HU-ACCESS-1");
    EXPECT_EQ(list.header("Accept"), "application/json");
    // The token answer is written with a blank after each colon.
    EXPECT_EQ(anna->tokens()->humangoPlatFormRefreshToken, "HU-REFRESH-1");
    // The log shows the auto-event step as passed.
    EXPECT_NE(log.text().find("passed Humango-Auto-Event"), std::string::npos);

    // The entry of 9 February lies after the window.
    EXPECT_EQ(info(), "Checked Humango for workouts: 3 entries found (01.02.2025-04.02.2025)");
    // The grid is tagged "HU" for Humango rows.
    EXPECT_EQ(grid().tagString, "HU");
    // Eight columns and four rows: one header row plus the three entries inside the window.
    ASSERT_EQ(grid().colCount(), 8);
    ASSERT_EQ(grid().rowCount(), 4);
    EXPECT_EQ(row(0), (std::vector<std::string>{"Title", "Date", "Type", "Duration", "Completed", "", "", "Index"}));
    // Name and duration come from the summary, not from the blocks.
    EXPECT_EQ(row(1), (std::vector<std::string>{"Tempo Blocks", "01.02.2025", "CYCLING",
                                                TStringUtils::getDurationStr(1500, true), "No", "", "", "0"}));
    EXPECT_EQ(row(2)[4], "Yes");
    EXPECT_EQ(row(3)[0], "no title");
    EXPECT_EQ(row(3)[3], "");  // "duration":null
    EXPECT_EQ(grid().cellIf(5, 1)->bitmap, form->getFNCBitmap("WorkoutInfo"));
    // cellIf may give no cell, so the check treats a missing cell and a cell without an image
    // alike; only the first entry shows the info image.
    EXPECT_EQ(grid().cellIf(5, 2) ? grid().cellIf(5, 2)->bitmap : nullptr, nullptr);
    // The kept list maps each id to the entry's whole text; a second entry with id 9001 is kept
    // under 9001_2.
    const auto& kept = form->planDownloads.modalResultStringList;
    // Three kept texts, one per row, the repeated id included under its suffixed key.
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_NE(kept.at("9001").find("Tempo Blocks"), std::string::npos);
    EXPECT_NE(kept.at("9001_2").find("Tempo Again"), std::string::npos);
    // Either row of a repeated id converts the text of the plain id.
    const auto& entries = *form->workoutImport.tpEntryList;
    EXPECT_EQ(entries[0].id, "9001");
    // The entry list keeps the plain id on both rows, unlike the kept list's keys.
    EXPECT_EQ(entries[1].id, "9001");
    // The description is compared as raw UTF-8 bytes.
    EXPECT_EQ(entries[0].description, "Two blocks, say \xC2\xB4go\xC2\xB4.");
}

TEST_F(HumangoDownloadTest, FetchConvertsTheKeptEntryWithoutARequest) {
    download();
    // Requests are cleared so an empty list afterwards shows the fetch used the kept text and
    // asked nothing.
    server.clearRequests();
    download("9001");
    EXPECT_TRUE(server.requests().empty());
    ASSERT_TRUE(form->workoutLibrary.exercise);
    TExercise& w = *form->workoutLibrary.exercise;
    // The imported workout is named by its id, and the editor's name field shows the same.
    EXPECT_EQ(w.name, "9001");
    EXPECT_EQ(control<ui::Edit>("eEditorName").text, "9001");
    // The file lands in the rider's "my" folder with the prefix Humango_ and the extension .pdzx.
    EXPECT_EQ(w.filename, root.file("my") + "/Humango_9001.pdzx");
    // The same source value the worker test passes to workoutOfTheDay.
    EXPECT_EQ(w.platformSource, 524288);
    EXPECT_EQ(w.getDuration(), 1500);
    EXPECT_EQ(w.sportType, "Road");

    // The log is read before the next call, so the search after it covers what the unknown id's
    // call logs.
    log.text();
    // An id with no kept entry is only logged; no info is queued.
    download("9404");
    EXPECT_NE(log.text().find("No kept workout for 9404"), std::string::npos);
    EXPECT_EQ(pendingInfo(), "");
}

TEST_F(HumangoDownloadTest, SportFilterOfTheList) {
    // Road and MTB ask for CYCLING, Run for RUNNING; rower and swim send no sport parameter, so
    // the query starts with start_date.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Road", "sport=CYCLING&start_date="}, {"MTB", "sport=CYCLING&start_date="}, {"Run", "sport=RUNNING&start_date="},
        {"rower", "start_date="},           {"swim", "start_date="}};
    for (const auto& [type, query] : cases) {
        SCOPED_TRACE(type);
        anna->typeStr = type;
        server.clearRequests();
        download();
        ASSERT_FALSE(targets().empty());
        // rfind at position 0 is a prefix test; the message prints the whole target on failure.
        EXPECT_EQ(targets().back().rfind("GET /workouts?" + query, 0), 0u) << targets().back();
    }
}

TEST_F(HumangoDownloadTest, ListAnswersThatEndTheCall) {
    struct Case {
        const char* name;
        int status;
        // Expected numbers of token and list requests, the label text afterwards, and whether the
        // refresh token is still stored.
        int tokenRequests;
        int listRequests;
        std::string label;
        bool refreshKept;
    };
    // 500 ends after one try and restores the label; 403 refreshes once more and retries, then
    // stops; 401 asks for a new login and clears the refresh token.
    const std::vector<Case> cases = {
        {"500 keeps grid and label", 500, 1, 1, "Check Humango for workouts", true},
        {"403 for ever refreshes once", 403, 2, 2, "New authorization necessary.", true},
        {"401 clears the refresh token", 401, 1, 1, "New authorization necessary.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server per case: its /workouts route always answers with the case status, while
        // the token path is answered from the platform's data folder.
        httpfake::Server refusing{httpfake::Server::Scheme::Http, std::string(PEDALZON_TEST_DATA) + "/platforms/humango"};
        httpfake::Route route;
        route.path = "/workouts";
        route.status = c.status;
        refusing.addRoute(route);
        // The Humango host is pointed at this case's server.
        form->configList.storeStringValue("HumangoHost", refusing.address());
        // An empty bearer with zero lifetime makes every case start with a token request.
        form->riderList->setPlatformBearer(P::Humango, "", 0, 0, anna);
        // The refresh token is stored again because the 401 case clears it and earlier cases
        // replace it.
        form->riderList->setPlatformRefreshToken(P::Humango, "HU-REFRESH-0", anna);
        // The grid is seeded with "kept" so an unchanged cell shows a refused list leaves the grid
        // alone.
        grid().setRowCount(2);
        grid().setCellText(0, 1, "kept");
        download();
        auto count = [&](const std::string& path) {
            int n = 0;
            for (const auto& r : refusing.requests()) n += r.path == path;
            return n;
        };
        EXPECT_EQ(count("/oauth/token"), c.tokenRequests);
        EXPECT_EQ(count("/workouts"), c.listRequests);
        EXPECT_EQ(info(), c.label);
        EXPECT_EQ(grid().cellText(0, 1), "kept");
        EXPECT_EQ(anna->tokens()->humangoPlatFormRefreshToken.empty(), !c.refreshKept);
        EXPECT_EQ(pendingInfo(), "");
        // The login wait is reset and queued jobs are run so one case's login state does not reach
        // the next.
        form->planDownloads.waitForHumangoLogin = false;
        ui::App::instance().runPending();
    }
}

TEST_F(HumangoDownloadTest, CodeExchangeSendsBasicAndTheForm) {
    // With no refresh token stored, the hook has only the code to go on.
    form->riderList->setPlatformRefreshToken(P::Humango, "", anna);
    (*form->planDownloads.downloadHook(P::Humango))(anna, "", "CODE-7", 0);
    ASSERT_GE(server.requests().size(), 2u);
    const auto exchange = server.requests()[0];
    EXPECT_EQ(exchange.header("Authorization"), kBasic);
    // The exchange form sends grant_type, scope, code and redirect_uri in this order, unlike the
    // refresh form.
    EXPECT_EQ(exchange.fields, (std::vector<std::pair<std::string, std::string>>{
                                   {"grant_type", "authorization_code"},
                                   {"scope", "READ"},
                                   {"code", "CODE-7"},
                                   {"redirect_uri", server.address() + "/pedalzon/login"}}));
    // The access token from the exchange is the list's Bearer.
    EXPECT_EQ(server.requests()[1].header("Authorization"), "Bearer HU-ACCESS-1");
    EXPECT_EQ(anna->tokens()->humangoPlatFormRefreshToken, "HU-REFRESH-1");

    // A refused exchange shows its answer in every mode.
    answer("/oauth/token", 400, "{\"error\": \"invalid_grant\"}");
    (*form->planDownloads.downloadHook(P::Humango))(anna, "", "CODE-8", 1);
    // The info joins the reason phrase and the answer's body.
    EXPECT_EQ(pendingInfo(), "Humango-Auth not successful: Bad Request - {\"error\": \"invalid_grant\"}");
}

// The prepared clients: the proxy setting and the request-error callback's text.
TEST_F(HumangoDownloadTest, PreparedClientFailures) {
    // A bearer with lifetime 3600 is stored, so no token request is made and every failure comes
    // from the list request itself.
    form->riderList->setPlatformBearer(P::Humango, "HU-VALID", 3600, 0, anna);
    struct Case {
        const char* name;
        std::string host;
        std::string proxy;
        std::string shown;  // the start of the error shown
        bool callback;      // the request-error callback gave the text
    };
    // Port 1 on the loopback host refuses, so the request-error callback supplies its text; a
    // proxy whose port part is not a number fails before any request, without the callback.
    const std::vector<Case> cases = {
        {"host closed", "http://127.0.0.1:1", "",
         "Download from Humango-Workouts not successful: Error during download: ", true},
        {"proxy port no number", server.address(), "a:b:c", "Download from Humango-Workouts not successful: ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->configList.storeStringValue("HumangoHost", c.host);
        control<ui::Edit>("eConfigHttpProxy").setText(c.proxy);
        // The error flag is reset per case because it is checked after each download.
        form->contentCloud.httpRequestHasError = false;
        server.clearRequests();
        download();
        EXPECT_EQ(info(), "Download from Humango-Workouts not successful");
        const std::string shown = pendingInfo();
        // Only the start of the shown text is fixed; the rest carries the failure's own detail.
        EXPECT_EQ(shown.rfind(c.shown, 0), 0u) << shown;
        EXPECT_EQ(shown.find("Error during download") != std::string::npos, c.callback);
        EXPECT_EQ(form->contentCloud.httpRequestHasError.load(), c.callback);
        // The loopback server sees nothing in either case: the first goes to another port, the
        // second never sends.
        EXPECT_TRUE(server.requests().empty());
    }
    // The worker mode shows nothing.
    form->configList.storeStringValue("HumangoHost", "http://127.0.0.1:1");
    control<ui::Edit>("eConfigHttpProxy").setText("");
    // A seeded label that stays as it is shows the worker mode leaves the label alone.
    control<ui::TextControl>("lDownloadAll").setText("before");
    workoutOfTheDay(524288);
    EXPECT_EQ(info(), "before");
    EXPECT_EQ(pendingInfo(), "");
}

// With a proxy setting the list request goes to the proxy (here the loopback server).
TEST_F(HumangoDownloadTest, ListGoesThroughTheProxy) {
    // A valid bearer keeps the token request out, so the single request is the list.
    form->riderList->setPlatformBearer(P::Humango, "HU-VALID", 3600, 0, anna);
    // A host under .invalid cannot be reached directly, so a request that arrives at the loopback
    // server came through the proxy.
    form->configList.storeStringValue("HumangoHost", "http://humango.invalid");
    // The proxy setting is host:port, the server address without its scheme.
    const std::string hostAndPort = server.address().substr(std::string("http://").size());
    control<ui::Edit>("eConfigHttpProxy").setText(hostAndPort);
    download();
    ASSERT_EQ(server.requests().size(), 1u);
    // Through a proxy the request target is the absolute URL, not just the path.
    EXPECT_EQ(server.requests()[0].target.rfind("http://humango.invalid/workouts?sport=CYCLING&", 0), 0u)
        << server.requests()[0].target;
    EXPECT_NE(log.text().find("Update Application via Proxy " + hostAndPort), std::string::npos);
}

TEST_F(HumangoDownloadTest, WorkoutOfTheDayConvertsThePick) {
    workoutOfTheDay(524288);
    ASSERT_NE(anna->workoutOfTheDay, nullptr);
    // The rider's workout of the day is the object held in the first slot of
    // downloadedWorkoutOfTheDay.
    EXPECT_EQ(anna->workoutOfTheDay, form->planDownloads.downloadedWorkoutOfTheDay[0].get());
    EXPECT_EQ(anna->workoutOfTheDay->getDuration(), 1500);
    EXPECT_EQ(anna->workoutOfTheDay->sportType, "Road");
    EXPECT_EQ(anna->workoutOfTheDay->platformSource, 524288);
    // The worker converts the pick without filling the kept list.
    EXPECT_TRUE(form->planDownloads.modalResultStringList.empty());
}

}  // namespace
