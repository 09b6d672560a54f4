// 2Peak planned workouts on the headless main window against the loopback server of
// tests/data/platforms/2peak: the normalised list in eight columns, rows of one date kept
// apart, the fetch that converts a kept JSON object, and the 403 that clears the bearer.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/StringUtilsDate.h"
#include "tests/mainform/downloads/KeptDownloadFixture.h"

namespace {

using P = ETokenPlatform;

// One day, 2024-05-01, with the clock at 09:00 that day; only a refresh token is stored, so each
// first download starts with the token request.
class TwoPeakDownloadTest : public KeptDownloadFixture {
protected:
    TwoPeakDownloadTest() : KeptDownloadFixture("2peak", P::TwoPeak, "2P-REFRESH-0") {}
    void SetUp() override {
        KeptDownloadFixture::SetUp();
        control<ui::DateEdit>("eDownloadsTPDate").setDate(core::encodeDate(2024, 5, 1));
        control<ui::ComboBox>("cbDownloadsTPRange").setItemIndex(0);
        clock.set(core::encodeDateTime(2024, 5, 1, 9, 0, 0, 0));
    }
};

// Id of the first entry; a second entry at the same time gets "_2" appended.
const std::string kFirst = "2024-05-01 07:00:00";

TEST_F(TwoPeakDownloadTest, ListFillsEightColumnsAndKeepsEachObject) {
    download();
    // Token, zones, then the activities of the one-day window, from 00:00:00Z to 23:59:59Z.
    EXPECT_EQ(targets(), (std::vector<std::string>{
                             "POST /oauth/token.php", "GET /v3/athlete/zones",
                             "GET /v3/activities/pedalzon?startDate=2024-05-01T00:00:00Z&endDate=2024-05-01T23:59:59Z"}));
    // Both data requests ask for JSON and send no Content-Type.
    for (int i : {1, 2}) {
        EXPECT_EQ(server.requests()[i].header("Accept"), "application/json;charset=UTF-8");
        EXPECT_EQ(server.requests()[i].header("Content-Type"), "");
    }
    EXPECT_EQ(info(), "Checked 2Peak for workouts: 3 entries found (01.05.2024)");
    EXPECT_EQ(grid().tagString, "2P");
    ASSERT_EQ(grid().colCount(), 8);
    ASSERT_EQ(grid().rowCount(), 4);
    // Eight columns: unlike TrainerDay, column 4 is "Completed".
    EXPECT_EQ(row(0), (std::vector<std::string>{"Title", "Date", "Type", "Duration", "Completed", "", "", "Index"}));
    EXPECT_EQ(row(1), (std::vector<std::string>{"Tempo: 'short'", "01.05.2024 07:00", "CYCLING",
                                                TStringUtils::getDurationStr(1500, true), "No", "", "", "0"}));
    // The third entry has no duration and is completed.
    EXPECT_EQ(row(3)[3], "");
    EXPECT_EQ(row(3)[4], "Yes");
    EXPECT_EQ(grid().cellIf(5, 1)->bitmap, form->getFNCBitmap("WorkoutInfo"));
    EXPECT_EQ(grid().cellIf(6, 3)->bitmap, form->getFNCBitmap("Download"));
    const auto& entries = *form->workoutImport.tpEntryList;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].id, kFirst);
    // Two entries at the same time are kept apart as kFirst and kFirst + "_2".
    EXPECT_EQ(entries[1].id, kFirst + "_2");
    // One kept object per row, three in all.
    EXPECT_EQ(form->planDownloads.modalResultStringList.size(), 3u);
}

TEST_F(TwoPeakDownloadTest, EachRowOfOneDateImportsItsOwnObject) {
    download();
    server.clearRequests();
    struct Case {
        std::string id;
        std::string name;
        int duration;
    };
    // Each id imports its own object: the plain one lasts 1500 s, the "_2" one 2400 s.
    for (const Case& c : std::vector<Case>{{kFirst, kFirst + " Tempo: 'short'", 1500},
                                           {kFirst + "_2", kFirst + "_2 Tempo long", 2400}}) {
        SCOPED_TRACE(c.id);
        download(c.id);
        ASSERT_TRUE(form->workoutLibrary.exercise);
        TExercise& w = *form->workoutLibrary.exercise;
        EXPECT_EQ(w.name, c.name);
        EXPECT_EQ(w.getDuration(), c.duration);
        EXPECT_EQ(w.platformSource, 4096);
        std::string file = c.id;
        // Every ':' of the id becomes '-' in the file name: "2024-05-01 07:00:00" gives
        // "2024-05-01 07-00-00".
        std::replace(file.begin(), file.end(), ':', '-');
        EXPECT_EQ(w.filename, root.file("my") + "/2PeakImport_" + file + ".pdzx");
        EXPECT_EQ(control<ui::Edit>("eEditorName").text, c.name);
    }
    // No fetch sent any request; both imports came from the kept objects.
    EXPECT_TRUE(server.requests().empty());
}

// Zones only for bike riders and runners.
TEST_F(TwoPeakDownloadTest, ZonesForBikeAndRunOnly) {
    // "Road" and upper-case "RUN" ask for zones; "rower" and "swim" do not; the activities are
    // asked once in every case.
    const std::vector<std::pair<std::string, int>> cases = {{"Road", 1}, {"RUN", 1}, {"rower", 0}, {"swim", 0}};
    for (const auto& [type, zones] : cases) {
        SCOPED_TRACE(type);
        anna->typeStr = type;
        server.clearRequests();
        download();
        EXPECT_EQ(requestsTo("/v3/athlete/zones"), zones);
        EXPECT_EQ(requestsTo("/v3/activities/pedalzon"), 1);
        // Takes every queued info so the next case starts with an empty queue.
        while (form->questions.takeInfo()) {
        }
    }
}

TEST_F(TwoPeakDownloadTest, RefusedForEverRefreshesOnceThenEnds) {
    // A bearer valid for 3600 s, so the first listing uses it without a refresh.
    form->riderList->setPlatformBearer(P::TwoPeak, "PK-OLD", 3600, 0, anna);
    httpfake::Route refused;
    refused.path = "/v3/activities/pedalzon";
    refused.status = 403;
    server.addRoute(refused);
    download();
    // One refresh and two listings: the stored bearer is refused, the new one too, and then it
    // ends.
    EXPECT_EQ(requestsTo("/oauth/token.php"), 1);
    EXPECT_EQ(requestsTo("/v3/activities/pedalzon"), 2);
    EXPECT_EQ(info(), "New authorization necessary.");
    // The rotated refresh token stays stored even though the download ends asking for a new
    // authorization.
    EXPECT_EQ(anna->tokens()->peakPlatformRefreshToken, "2P-REFRESH-1");
    EXPECT_NE(log.text().find("Auth-Response: new Bearer neecessary"), std::string::npos);
}

TEST_F(TwoPeakDownloadTest, WorkoutOfTheDayConvertsThePick) {
    // 4096 is the platformSource the imported workouts carry.
    workoutOfTheDay(4096);
    ASSERT_NE(anna->workoutOfTheDay, nullptr);
    EXPECT_EQ(anna->workoutOfTheDay, form->planDownloads.downloadedWorkoutOfTheDay[0].get());
    EXPECT_EQ(anna->workoutOfTheDay->name, kFirst + " Tempo: 'short'");
    EXPECT_EQ(anna->workoutOfTheDay->sportType, "Road");
    // The pick leaves nothing in the kept map.
    EXPECT_TRUE(form->planDownloads.modalResultStringList.empty());
}

}  // namespace
