// The result table: the upload button's state, the FIT name beside a ride, and the incremental
// refresh of the grid (a new lap rewrites only the last rows).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mainform/history/RideHistory.h"
#include "mainform/history/RideHistoryResult.h"
#include "mainform/history/RideResultTable.h"
#include "model/Rider.h"
#include "model/UpdateLists.h"
#include "ride/Training.h"
#include "ride/TrainingUpload.h"
#include "tests/mainform/shell/ShellFormFixture.h"

namespace {

namespace r = mainform::results;

TEST(ResultUploadButton, StateByRiderFileAndPlatforms) {
    struct Case {
        const char* name;
        bool rider;
        std::int64_t wanted;
        std::int64_t uploaded;
        const char* file;
        bool fit;
        bool keep;
        const char* tag;
        const char* image;
        bool enabled;
    };
    const Case cases[] = {
        {"uploads missing", true, 5, 1, "r.pdzt", true, false, "", "Upload", true},
        {"no rider", false, 5, 0, "r.pdzt", true, false, "", "UploadD", false},
        {"no file name", true, 5, 0, "", true, false, "", "UploadD", false},
        {"Strava and TrainingPeaks done", true, 5, 5, "r.pdzt", true, false, "TP", "TrainingPeaks", true},
        {"only Strava, no FIT", true, 5, 1, "r.pdzt", false, false, "STRAVA", "Strava", true},
        {"right column", true, 0, 4096 | 2097152, "r.pdzt", true, false, "2P", "2Peak", true},
        {"leaderboard bit takes no part", true, 0, 2 | 256, "r.pdzt", true, true, "", "", false},
        {"nothing uploaded, no platforms", true, 0, 0, "r.pdzt", true, true, "", "", false},
    };
    for (const Case& c : cases) {
        TTraining ride(c.file);
        ride.filename = c.file;
        ride.uploadedToPlatform = c.uploaded;
        TRider rider;
        rider.useTrainingDataPlatform = c.wanted;
        const r::UploadState s = r::uploadButtonState(ride, c.rider ? &rider : nullptr, c.fit);
        EXPECT_EQ(s.keep, c.keep) << c.name;
        if (c.keep) continue;
        EXPECT_EQ(s.tag, c.tag) << c.name;
        EXPECT_EQ(s.image, c.image) << c.name;
        EXPECT_EQ(s.enabled, c.enabled) << c.name;
    }
}

TEST(ResultUploadButton, AllUploadsDoneLooksAtTheLower32Bits) {
    struct Case {
        std::int64_t uploaded, wanted;
        bool done;
    };
    for (const Case c : {Case{0, 0, true}, Case{5, 4, true}, Case{4, 5, false}, Case{0, 1LL << 33, true},
                         Case{1LL << 31, 1LL << 31, true}, Case{0, 1LL << 31, false}})
        EXPECT_EQ(allUploadsDone(c.uploaded, c.wanted), c.done) << c.uploaded << "/" << c.wanted;
}

TEST(ResultUploadButton, FitFileBesideTheRide) {
    EXPECT_EQ(r::fitFileOf("/h/myTrainings/ride.pdzt"), "/h/myTrainings/ride.fit");
    EXPECT_EQ(r::fitFileOf("/h/ride.PDZT"), "/h/ride.fit");
    EXPECT_EQ(r::fitFileOf("/h/a.pdzt.pdzt"), "/h/a.fit.pdzt");
    EXPECT_EQ(r::fitFileOf("/h/ride.tcx"), "");
}

// A ride of `laps` laps of one minute each at 100, 110, ... W.
void addLaps(TTraining& ride, int from, int to) {
    if (!ride.lapList) ride.lapList = std::make_unique<TLapList>();
    for (int i = from; i < to; ++i) {
        auto lap = std::make_unique<TLap>(0, i * 60000);
        lap->durationNetto = lap->durationBrutto = 60000;
        lap->watt = (100 + 10 * i) * 60;
        lap->wattCount = 60;
        ride.lapList->add(lap.release());
    }
    ride.durationNetto = ride.durationBrutto = to * 60000;
}

class ResultGridTest : public ShellFormFixture {};

TEST_F(ResultGridTest, ANewLapRewritesOnlyTheLastRows) {
    auto ride = std::make_shared<TTraining>(std::string());
    ride->sportType = "BIKE";
    addLaps(*ride, 0, 3);
    ui::Grid grid("g");
    TTrainingDisplayCache cache;
    cache.emptyCache();
    r::TableOptions options;
    EXPECT_TRUE(r::writeTable(grid, r::buildResultTable(*ride, nullptr, options), cache, true));
    EXPECT_EQ(grid.cellText(2, 2), "100");
    EXPECT_EQ(grid.cellText(2, 4), "120");
    EXPECT_EQ(cache.lastRow, 2);

    // Marks in the written rows show which ones a refresh writes again.
    for (int row = 0; row < grid.rowCount(); ++row) grid.setCellText(0, row, "old");
    addLaps(*ride, 3, 5);
    EXPECT_FALSE(r::writeTable(grid, r::buildResultTable(*ride, nullptr, options), cache, false));
    EXPECT_EQ(grid.cellText(0, 0), "old");  // header
    EXPECT_EQ(grid.cellText(0, 2), "old");  // lap 1
    EXPECT_EQ(grid.cellText(0, 3), "old");  // lap 2
    EXPECT_EQ(grid.cellText(0, 4), "3");    // the last lap, which may have grown
    EXPECT_EQ(grid.cellText(0, 5), "4");
    EXPECT_EQ(grid.cellText(0, 6), "5");
    EXPECT_EQ(grid.cellText(2, 6), "140");
    EXPECT_EQ(grid.cellText(1, 7), "Max W");
    EXPECT_EQ(cache.lastRow, 4);
}

TEST_F(ResultGridTest, ColumnsFollowBalanceCoreAndWeight) {
    struct Case {
        const char* name;
        std::int64_t balance, core;
        int cols;
        float width;
    };
    for (const Case c : {Case{"plain", 0, 0, 6, 344}, Case{"balance", 50, 0, 7, 392}, Case{"core", 0, 370, 7, 379},
                         Case{"both", 50, 370, 8, 427}}) {
        TTraining ride{std::string()};
        ride.sportType = "BIKE";
        ride.balance = c.balance;
        ride.core = c.core;
        const r::ResultTable t = r::buildResultTable(ride, nullptr, {});
        EXPECT_EQ(t.colCount, c.cols) << c.name;
        EXPECT_EQ(t.width, c.width) << c.name;
        EXPECT_EQ(t.rows[0][5], "") << c.name;  // no weight: no W/kg
    }
}

TEST_F(ResultGridTest, ShownOnTheResultTab) {
    auto ride = std::make_shared<TTraining>(std::string());
    ride->sportType = "BIKE";
    addLaps(*ride, 0, 2);
    form->TabControl->visible = true;
    form->TabControl->setActiveTab(&control<ui::TabItem>("tiTrainings"));
    form->rideHistory.loadedTraining = ride;
    form->rideHistory.tiTrainingsClick(nullptr);
    const auto& grid = control<ui::Grid>("sgTrainingLaps");
    EXPECT_EQ(grid.cellText(0, 1), "Total");
    EXPECT_EQ(grid.cellText(1, 1), "02:00");
    EXPECT_EQ(grid.cellText(2, 3), "110");

    // Another tab: nothing is written unless asked for any tab.
    form->TabControl->setActiveTab(&control<ui::TabItem>("tiExercises"));
    addLaps(*ride, 2, 3);
    form->rideHistory.displayTraining(ride, false, false, false, "T");
    EXPECT_EQ(grid.cellText(0, 4), "");
    form->rideHistory.displayTraining(ride, false, true, false, "T");
    EXPECT_EQ(grid.cellText(0, 4), "3");
}

}  // namespace
