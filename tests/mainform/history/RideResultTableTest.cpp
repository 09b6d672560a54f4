// The result table: the upload button's state, the FIT name beside a ride, and the incremental
// refresh of the grid (a new lap rewrites only the last rows).

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/Clock.h"
#include "core/PerformanceInfo.h"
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

// Tests the pieces of the ride result table. These are the choice of state for the upload button,
// the check whether all wanted uploads are done, the FIT file name that goes with a ride, and the
// font sizing of cells. They also cover how writeTable fills a grid and then rewrites only its
// tail, using a display cache that remembers the last row written. Further tests show the table on
// the result tab, check that a pan gesture turns the page only when the whole table fits in view,
// and check that each display is counted in the performance report. addLaps builds rides whose lap
// watt averages can be read directly in the grid.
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
        // Both the constructor and filename get the case's file, so the "no file name" case really
        // has an empty name.
        TTraining ride(c.file);
        ride.filename = c.file;
        ride.uploadedToPlatform = c.uploaded;
        TRider rider;
        rider.useTrainingDataPlatform = c.wanted;
        // A null rider stands for no rider. When keep is true, the other fields are not checked.
        const r::UploadState s = r::uploadButtonState(ride, c.rider ? &rider : nullptr, c.fit);
        EXPECT_EQ(s.keep, c.keep) << c.name;
        if (c.keep) continue;
        EXPECT_EQ(s.tag, c.tag) << c.name;
        EXPECT_EQ(s.image, c.image) << c.name;
        EXPECT_EQ(s.enabled, c.enabled) << c.name;
    }
}

// Only bits 0 to 31 are compared. For example, a wanted value of 1 << 33 counts as done with
// nothing uploaded, and 4 against a wanted 5 is not done because bit 0 is missing.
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
    // By these expectations, the first ".pdzt" is replaced whatever its case, and a name without
    // it gives an empty string.
    EXPECT_EQ(r::fitFileOf("/h/myTrainings/ride.pdzt"), "/h/myTrainings/ride.fit");
    EXPECT_EQ(r::fitFileOf("/h/ride.PDZT"), "/h/ride.fit");
    EXPECT_EQ(r::fitFileOf("/h/a.pdzt.pdzt"), "/h/a.fit.pdzt");
    EXPECT_EQ(r::fitFileOf("/h/ride.tcx"), "");
}

// A ride of `laps` laps of one minute each at 100, 110, ... W.
void addLaps(TTraining& ride, int from, int to) {
    // The lap list is created only if it is missing, so the same ride can be extended by a second
    // call.
    if (!ride.lapList) ride.lapList = std::make_unique<TLapList>();
    for (int i = from; i < to; ++i) {
        auto lap = std::make_unique<TLap>(0, i * 60000);
        lap->durationNetto = lap->durationBrutto = 60000;
        // The watt value is a sum over 60 samples, so lap i averages 100 + 10·i W. Lap 2 therefore
        // shows 120.
        lap->watt = (100 + 10 * i) * 60;
        lap->wattCount = 60;
        ride.lapList->add(lap.release());
    }
    // The ride's duration ends where the last added lap ends. For example, to = 3 gives 180000 ms.
    ride.durationNetto = ride.durationBrutto = to * 60000;
}

class ResultGridTest : public ShellFormFixture {};

TEST_F(ResultGridTest, ANewLapRewritesOnlyTheLastRows) {
    auto ride = std::make_shared<TTraining>(std::string());
    ride->sportType = "BIKE";
    addLaps(*ride, 0, 3);
    ui::Grid grid("g");
    TTrainingDisplayCache cache;
    // With an empty cache, the first write has nothing to reuse.
    cache.emptyCache();
    r::TableOptions options;
    // With the last argument true, the whole table is written, and writeTable returns true for
    // that full write.
    EXPECT_TRUE(r::writeTable(grid, r::buildResultTable(*ride, nullptr, options), cache, true));
    EXPECT_EQ(grid.cellText(2, 2), "100");
    EXPECT_EQ(grid.cellText(2, 4), "120");
    // The grid has the header in row 0, the total in row 1 and laps from row 2. The cache keeps
    // the lap index 2, which is row 4.
    EXPECT_EQ(cache.lastRow, 2);

    // Marks in the written rows show which ones a refresh writes again.
    for (int row = 0; row < grid.rowCount(); ++row) grid.setCellText(0, row, "old");
    addLaps(*ride, 3, 5);
    // In the incremental write, the rows before the cached last lap are left alone, and the call
    // returns false.
    EXPECT_FALSE(r::writeTable(grid, r::buildResultTable(*ride, nullptr, options), cache, false));
    EXPECT_EQ(grid.cellText(0, 0), "old");  // header
    EXPECT_EQ(grid.cellText(0, 2), "old");  // lap 1
    EXPECT_EQ(grid.cellText(0, 3), "old");  // lap 2
    EXPECT_EQ(grid.cellText(0, 4), "3");    // the last lap, which may have grown
    EXPECT_EQ(grid.cellText(0, 5), "4");
    EXPECT_EQ(grid.cellText(0, 6), "5");
    EXPECT_EQ(grid.cellText(2, 6), "140");
    EXPECT_EQ(grid.cellText(1, 7), "Max W");
    // The cache now points at lap index 4, the fifth lap, which sits in row 6.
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
        // Widths are worked from 344: balance adds 48 for 392, core adds 35 for 379, and both give
        // 427 across 8 columns.
        TTraining ride{std::string()};
        ride.sportType = "BIKE";
        ride.balance = c.balance;
        ride.core = c.core;
        // Without a rider, the table has no weight, so the W/kg cell stays empty.
        const r::ResultTable t = r::buildResultTable(ride, nullptr, {});
        EXPECT_EQ(t.colCount, c.cols) << c.name;
        EXPECT_EQ(t.width, c.width) << c.name;
        EXPECT_EQ(t.rows[0][5], "") << c.name;  // no weight: no W/kg
    }
}

TEST(ResultCellFont, ShrinksOnlyTextsWiderThanTheirColumn) {
    // The test measurer: a character is half the font size wide.
    struct Case {
        const char* text;
        float column;
        float size;
        std::optional<float> expected;
    };
    // The 62 px room is reached only at small sizes. For example, the 9-character core text at 6
    // pt is 27 px wide.
    const Case cases[] = {
        {"150-75\u066A", 68, 12, std::nullopt},  // 42 px in 62
        {"1234567890\u066A", 68, 12, 11.0f},     // 66 px: 11 pt gives 60.5
        {"12345678901234567890", 68, 12, 6.0f},   // never below 6
        {"37,50/5,1", 35, 8, 6.0f},              // the core column at its own size
        {"", 10, 12, std::nullopt},
    };
    // std::nullopt means the text fits and keeps the grid's font size.
    for (const Case& c : cases) EXPECT_EQ(r::cellFontSize(c.text, c.column, 3, c.size), c.expected) << c.text;
}

TEST_F(ResultGridTest, CoreCellsAreSmallAndWideCellsShrink) {
    auto ride = std::make_shared<TTraining>(std::string());
    ride->sportType = "BIKE";
    addLaps(*ride, 0, 2);
    // Only lap 0 has core samples, so row 3, which is lap 1, shows an empty core cell at the small
    // size.
    ride->core = 3750;
    ride->lapList->items(0)->core = 3750;
    ui::Grid grid("g");
    TTrainingDisplayCache cache;
    cache.emptyCache();
    r::ResultTable table = r::buildResultTable(*ride, nullptr, {});
    // The core column is index 6 because it follows the six plain columns.
    ASSERT_EQ(table.coreCol, 6);
    table.rows[3][2] = "1234567890\u066A";
    r::writeTable(grid, table, cache, true);
    EXPECT_FALSE(grid.cell(6, 0).style.fontSize.has_value());  // the header keeps its size
    // Core cells start from the small size (and shrink further when that is still too wide).
    for (int row : {1, 2}) {
        ASSERT_TRUE(grid.cell(6, row).style.fontSize.has_value()) << row;
        EXPECT_LE(*grid.cell(6, row).style.fontSize, r::kCoreFontSize) << row;
    }
    EXPECT_EQ(grid.cell(6, 3).style.fontSize, r::kCoreFontSize);  // a lap without core samples
    EXPECT_EQ(grid.cell(2, 3).style.fontSize, 11.0f);
    EXPECT_FALSE(grid.cell(2, 2).style.fontSize.has_value());

    // The last lap written again with a text that fits takes the grid's size again.
    table.rows[3][2] = "150";
    // Row 3 is the last lap, so the incremental write redoes it and clears its earlier shrink.
    r::writeTable(grid, table, cache, false);
    EXPECT_FALSE(grid.cell(2, 3).style.fontSize.has_value());
}

TEST_F(ResultGridTest, ShownOnTheResultTab) {
    auto ride = std::make_shared<TTraining>(std::string());
    ride->sportType = "BIKE";
    addLaps(*ride, 0, 2);
    // Writing to the grid depends on the results tab being the active one.
    form->TabControl->visible = true;
    form->TabControl->setActiveTab(&control<ui::TabItem>("tiTrainings"));
    form->rideHistory.loadedTraining = ride;
    form->rideHistory.tiTrainingsClick(nullptr);
    const auto& grid = control<ui::Grid>("sgTrainingLaps");
    EXPECT_EQ(grid.cellText(0, 1), "Total");
    // Two one-minute laps make a total of 02:00. Row 3 is the second lap at 110 W.
    EXPECT_EQ(grid.cellText(1, 1), "02:00");
    EXPECT_EQ(grid.cellText(2, 3), "110");

    // Another tab: nothing is written unless asked for any tab.
    form->TabControl->setActiveTab(&control<ui::TabItem>("tiExercises"));
    addLaps(*ride, 2, 3);
    form->rideHistory.displayTraining(ride, false, false, false, "T");
    EXPECT_EQ(grid.cellText(0, 4), "");
    // The third argument asks for the write on any tab, so the new third lap appears in row 4.
    form->rideHistory.displayTraining(ride, false, true, false, "T");
    EXPECT_EQ(grid.cellText(0, 4), "3");
}

TEST_F(ResultGridTest, ASwipeOnTheTableTurnsThePageOnlyWhileEveryRowIsInView) {
    core::FakeClock clock;
    // Only the player, GPX and trainings tabs are shown, so a page turn from trainings lands on
    // the player tab.
    form->showTabControl("player;gpx;trainings", "trainings", false);
    control<ui::Control>("sgPlayFiles").visible = false;
    const auto& grid = control<ui::Grid>("sgTrainingLaps");
    struct Case {
        int laps;
        const char* after;
    };
    for (const Case c : {Case{2, "tiPlayer"}, Case{60, "tiTrainings"}}) {
        form->TabControl->setActiveTab(&control<ui::TabItem>("tiTrainings"));
        auto ride = std::make_shared<TTraining>(std::string());
        ride->sportType = "BIKE";
        addLaps(*ride, 0, c.laps);
        form->rideHistory.loadedTraining = ride;
        form->rideHistory.tiTrainingsClick(nullptr);
        // The grid has five rows besides the laps, so 60 laps cannot all be in view, while 2 laps
        // can.
        ASSERT_EQ(grid.rowCount(), c.laps + 5);
        ASSERT_TRUE(grid.visible);
        // Time is moved on between the display and the pan.
        clock.advanceMs(1000);
        const ui::RectF r = grid.absoluteRect();
        ui::GestureInfo pan;
        pan.id = ui::GestureInfo::Id::Pan;
        pan.location = {r.left + r.width() / 2, r.top + r.height() / 2};
        // The pan is aimed at the centre of the grid.
        form->gesture(pan);
        const ui::TabItem* active = form->TabControl->activeTab();
        EXPECT_EQ(active ? active->name : std::string(), c.after) << c.laps << " laps";
    }
}

TEST_F(ResultGridTest, EachDisplayIsTimedInThePerformanceReport) {
    if (!form->performanceInfo) form->performanceInfo = std::make_unique<TPerformanceInfo>();
    auto ride = std::make_shared<TTraining>(std::string());
    ride->sportType = "BIKE";
    addLaps(*ride, 0, 2);
    // The count is read before the displays, so the test works whatever earlier code recorded.
    const std::int64_t before = form->performanceInfo->entry("Display-Training").counter;
    form->rideHistory.displayTraining(ride, true, true, false, "T");
    form->rideHistory.displayTraining(ride, false, true, false, "T");
    // A full display and an incremental one each add one entry.
    EXPECT_EQ(form->performanceInfo->entry("Display-Training").counter, before + 2);
}

}  // namespace
