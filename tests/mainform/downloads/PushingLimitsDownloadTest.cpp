// Pushing Limits planned workouts on the headless main window against the loopback server
// of tests/data/platforms/pushinglimits: the list keeps each entry's ZWO text by position,
// a fetch converts it through the ZWO reader, refusals clear both tokens.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "tests/mainform/downloads/KeptDownloadFixture.h"

namespace {

using P = ETokenPlatform;

// The fixture runs against the kept server with "PU-REFRESH-0" as the stored refresh token. SetUp
// sets the zulu offset to 0, the start date to 1 Feb 2025, range index 0 and the clock to 9:00
// that day.
class PushingLimitsDownloadTest : public KeptDownloadFixture {
protected:
    PushingLimitsDownloadTest() : KeptDownloadFixture("pushinglimits", P::PushingLimits, "PU-REFRESH-0") {}
    void SetUp() override {
        KeptDownloadFixture::SetUp();
        core::setZuluTimeDifference(0);
        control<ui::DateEdit>("eDownloadsTPDate").setDate(core::encodeDate(2025, 2, 1));
        control<ui::ComboBox>("cbDownloadsTPRange").setItemIndex(0);
        clock.set(core::encodeDateTime(2025, 2, 1, 9, 0, 0, 0));
    }
    void TearDown() override {
        core::setZuluTimeDifference(difference);
        KeptDownloadFixture::TearDown();
    }
    // Read when the fixture is built, before SetUp sets 0, so TearDown puts back the offset that
    // was in use before.
    std::int32_t difference = core::zuluTimeDifference();
};

TEST_F(PushingLimitsDownloadTest, ListThenFetchConvertsTheKeptZwo) {
    download();
    // A token request comes first, then the list with start and end on the same day for range
    // index 0.
    EXPECT_EQ(targets(), (std::vector<std::string>{"POST /api/oauth/token",
                                                   "GET /api/oauth/get_zwo_files?start=2025-02-01&end=2025-02-01"}));
    EXPECT_EQ(info(), "Checked Pushing-Limits for workouts: 3 entries found (01.02.2025)");
    ASSERT_EQ(grid().colCount(), 8);
    // A header row plus the three entries.
    ASSERT_EQ(grid().rowCount(), 4);
    EXPECT_EQ(row(1)[0], "Threshold");
    EXPECT_EQ(row(1)[1], "01.02.2025");
    EXPECT_EQ(row(1)[4], "Yes");
    EXPECT_EQ(row(2)[3], "");
    EXPECT_EQ(row(3)[7], "2");
    server.clearRequests();
    const auto& entries = *form->workoutImport.tpEntryList;
    // Entry 0's day is copied into importExerciseDate, as clicking its row would do.
    form->workoutImport.importExerciseDate = entries[0].workoutDay;  // as the row's click does
    download("0");
    // The fetch sends no request: the workout is converted from the ZWO text kept with entry 0 of
    // the list.
    EXPECT_TRUE(server.requests().empty());
    ASSERT_TRUE(form->workoutLibrary.exercise);
    TExercise& w = *form->workoutLibrary.exercise;
    EXPECT_EQ(w.name, "PU 2025-02-01 Threshold");
    EXPECT_EQ(w.filename, root.file("my") + "/PU_20250201_Threshold.pdzx");
    EXPECT_EQ(w.platformSource, 2048);
    EXPECT_EQ(w.getDuration(), 1200);
    EXPECT_EQ(w.sportType, "Road");
    // The escaped quote of the ZWO text reaches the reader as "´".
    EXPECT_EQ(w.sequenceList[1]->legList[0]->comment, "say \xC2\xB4now\xC2\xB4");
}

TEST_F(PushingLimitsDownloadTest, RunnerAsksTheRunningList) {
    anna->typeStr = "run";
    download();
    // A runner's list is asked at the running path, built on the same API base.
    EXPECT_EQ(targets().back(), "GET /api/oauth//get_running_zwo_files?start=2025-02-01&end=2025-02-01");
}

TEST_F(PushingLimitsDownloadTest, TokenWithoutEndListsNowAndRefreshesNextCall) {
    // A token answer without an expiry. The list works at once with the new bearer, but the next
    // download asks for a token again, so there are 2 token requests.
    httpfake::Route token;
    token.method = "POST";
    token.path = "/api/oauth/token";
    token.body = R"({"accessToken":"PU-ACCESS-2","refreshToken":"PU-REFRESH-2"})";
    server.addRoute(token);
    download();
    EXPECT_EQ(grid().rowCount(), 4);
    EXPECT_EQ(server.requests()[1].header("Authorization"), "Bearer PU-ACCESS-2");
    download();
    EXPECT_EQ(requestsTo("/api/oauth/token"), 2);
}

TEST_F(PushingLimitsDownloadTest, RefusalsClearBothTokensAndLogIn) {
    // Before each round the refresh token is stored again and the wait flag is cleared. The
    // refusing route answers only once.
    for (int status : {401, 403}) {
        SCOPED_TRACE(status);
        form->riderList->setPlatformRefreshToken(P::PushingLimits, "PU-REFRESH-0", anna);
        form->planDownloads.waitForPushingLimitsLogin = false;
        httpfake::Route refused;
        // The pattern matches the list path with one or more slashes before get_zwo_files.
        refused.regex = "^/api/oauth/+get_zwo_files$";
        refused.status = status;
        refused.times = 1;
        server.addRoute(refused);
        download();
        EXPECT_EQ(anna->tokens()->pushingLimitsPlatformRefreshToken, "");
        EXPECT_EQ(anna->getPlatformBearer(P::PushingLimits), "");
        EXPECT_TRUE(form->planDownloads.waitForPushingLimitsLogin);
        EXPECT_NE(log.text().find("Auth-Response: new Bearer necessary"), std::string::npos);
    }
}

// An empty title stays empty in the grid; the worker's conversion logs the importer's result.
TEST_F(PushingLimitsDownloadTest, EmptyTitleAndWorkerConversion) {
    httpfake::Route list;
    list.path = "/api/oauth/get_zwo_files";
    // A single entry with an empty name and a 600-second steady block.
    list.body = R"([{"name":"","date":"2025-02-01T06:00:00.000Z","sport":"bike","duration":600,)"
                R"("zwo":"<workout_file><name>X</name><workout><SteadyState Duration='600' Power='0.6'/></workout></workout_file>"}])";
    server.addRoute(list);
    download();
    ASSERT_EQ(grid().rowCount(), 2);
    EXPECT_EQ(row(1)[0], "");
    // Runs the worker's workout-of-the-day path with the same source 2048 that the fetched
    // exercise carries.
    workoutOfTheDay(2048);
    ASSERT_NE(anna->workoutOfTheDay, nullptr);
    EXPECT_EQ(anna->workoutOfTheDay->getDuration(), 600);
    EXPECT_NE(log.text().find("Imported ZWO: 0"), std::string::npos);
}

}  // namespace
