// The workout library on the real main window: reading the folders into the grid, the info
// rows of a clicked row and opening a workout so that it is ready to ride.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/PerformanceInfo.h"
#include "mainform/library/Search.h"
#include "model/Rider.h"
#include "model/UpdateLists.h"
#include "online/GroupSessionInfo.h"
#include "tests/mainform/library/WorkoutLibraryFixture.h"
#include "tests/support/TestSupport.h"
#include "BuildPaths.h"

TEST_F(WorkoutLibraryTest, ReadsTheFoldersIntoTheGrid) {
    lib().readAllExercises(nullptr);
    const std::vector<std::string> names = column(0);
    ASSERT_FALSE(names.empty());
    // The free training always comes first, in its own "Free" group.
    EXPECT_EQ(names.front(), "Free Training");
    EXPECT_EQ(grid().cellText(1, 1), "Free");
    // One row per code: the downloaded workout replaced the bundled one of the same code.
    EXPECT_NE(rowOf("Endurance Downloaded"), -1);
    // Rows are unique per code, so the downloaded workout takes the row of the bundled one.
    EXPECT_EQ(rowOf("Endurance 45"), -1);
    // Tutorials and "music" workouts are never listed.
    EXPECT_EQ(rowOf("Tutorial One"), -1);
    EXPECT_EQ(rowOf("Background Music"), -1);
    const struct {
        const char* name;
        const char* group;
    } groups[] = {{"Week Day One", "My\\Week_1"}, {"Tempo From Plan", "My\\TrainingPeaks"},
                  {"Group Without Code", "My"},   {"Group With Code", "My\\Group"},
                  {"Plain Own", "My"},            {"Planned Week", "Base Week"},
                  {"Ramp Test", "Test"},          {"Sweet Spot 3x10", "Standard"}};
    for (const auto& g : groups) {
        const int row = rowOf(g.name);
        ASSERT_NE(row, -1) << g.name;
        // Groups keep the folder path under the root with backslashes, for example "My\\Week_1".
        EXPECT_EQ(grid().cellText(1, row), g.group) << g.name;
    }
    // Free first, then the Test and Standard groups, My before other groups, names within a
    // group: the library's comparer.
    EXPECT_LT(rowOf("Ramp Test"), rowOf("Sweet Spot 3x10"));
    EXPECT_LT(rowOf("Sweet Spot 3x10"), rowOf("Plain Own"));
    EXPECT_LT(rowOf("Plain Own"), rowOf("Planned Week"));
    // Hidden columns: content code, code and the entry index as the row's key.
    const int ramp = rowOf("Ramp Test");
    EXPECT_EQ(grid().colCount(), 12);
    EXPECT_EQ(grid().cellText(9, ramp), "/C:1P:X/");
    EXPECT_EQ(grid().cellText(10, ramp), "rampt");
    // The key is the entry index, that is the row number minus the header: row 3 has key "2".
    EXPECT_EQ(grid().cellText(11, ramp), std::to_string(ramp - 1));
    EXPECT_EQ(grid().cellText(5, ramp), "0:28:00");
    // The header counts the data rows, which is the row count minus one.
    EXPECT_EQ(grid().cellText(0, 0), "Name (" + std::to_string(grid().rowCount() - 1) + ")");
    // A completed read clears the pending-update flag.
    EXPECT_FALSE(lib().updateExerciseList);
}

TEST_F(WorkoutLibraryTest, UserFolderEqualToTheProgramFolderIsReadOnce) {
    // The user folder is set to the program's own exercise folder.
    form->configList.storeStringValue("MyExerciseDirectory", root.file("app/exercises"));
    lib().readAllExercises(nullptr);
    // That folder is read once; exercisePath3 is left empty.
    EXPECT_EQ(lib().exercisePath3, "");
    EXPECT_EQ(grid().cellText(0, 1), "Free Training");
    EXPECT_EQ(grid().cellText(1, rowOf("Recovery 30")), "Standard");
    // Workouts from the usual user folder are not listed.
    EXPECT_EQ(rowOf("Plain Own"), -1);
}

TEST_F(WorkoutLibraryTest, NoReadWhileARideRuns) {
    auto& pause = control<ui::Control>("btPause");
    // A visible and enabled pause button means a ride is running.
    pause.visible = true;
    pause.enabled = true;
    lib().readAllExercises(nullptr);
    // The read is deferred: the flag marks it as pending and no entry is read.
    EXPECT_TRUE(lib().updateExerciseList);
    EXPECT_EQ(lib().displayExerciseList.count(), 0);
}

TEST_F(WorkoutLibraryTest, ClickOpensInfoRowsAtTheNextTickAndTheSameRowClosesThem) {
    lib().readAllExercises(nullptr);
    const int rows = grid().rowCount();
    const int ramp = rowOf("Ramp Test");
    // A click only queues the row in selectSGExercisesInfoRow; the tick does the work.
    grid().onCellClick(&grid(), 0, ramp);
    EXPECT_EQ(form->selectSGExercisesInfoRow, ramp);
    tick();
    EXPECT_EQ(form->selectSGExercisesInfoRow, -1);
    // The block holds n rows inserted right under the clicked row, each a copy of its cells.
    const int n = lib().sgExercicesLastRowCount;
    ASSERT_GT(n, 0);
    EXPECT_EQ(lib().sgExercicesLastRow, ramp + 1);
    EXPECT_EQ(grid().rowCount(), rows + n);
    for (int r = ramp + 1; r <= ramp + n; ++r)
        for (int c = 0; c < grid().colCount(); ++c) EXPECT_EQ(grid().cellText(c, r), grid().cellText(c, ramp));
    auto& panel = control<ui::Control>("sgExercisesPanel");
    EXPECT_TRUE(panel.visible);
    // The panel covers exactly the inserted rows.
    EXPECT_FLOAT_EQ(panel.height, n * grid().defaultRowHeight);
    const std::string memo = control<ui::RichLabel>("sgExercisesMemo").plainText();
    EXPECT_NE(memo.find("Threshold test"), std::string::npos) << memo;
    EXPECT_NE(memo.find("Code: rampt"), std::string::npos) << memo;
    // A bundled workout cannot be deleted; it has no course, so it can be exported.
    EXPECT_FALSE(control<ui::Control>("sgExercisesDelete").visible);
    EXPECT_TRUE(control<ui::Control>("sgExercisesZWO").visible);
    // The export-only tag is the row key plus "-E".
    EXPECT_EQ(control<ui::Control>("sgDownloadExerciseOnly").tagString, std::to_string(ramp - 1) + "-E");

    // The info rows are counted in the header.
    EXPECT_EQ(grid().cellText(0, 0), "Name (" + std::to_string(rows - 1) + ")");
    lib().updateExerciseCountHeader();
    EXPECT_EQ(grid().cellText(0, 0), "Name (" + std::to_string(rows - 1 + n) + ")");

    // Clicking the same row again closes the block and hides the panel.
    grid().onCellClick(&grid(), 0, ramp);
    EXPECT_EQ(lib().sgExercicesLastRow, -1);
    EXPECT_EQ(grid().rowCount(), rows);
    EXPECT_FALSE(panel.visible);
}

TEST_F(WorkoutLibraryTest, InfoRowsMoveWhenARowBelowOrAboveIsClicked) {
    lib().readAllExercises(nullptr);
    const int rows = grid().rowCount();
    const int upper = rowOf("Ramp Test");
    const int lower = rowOf("Plain Own");
    ASSERT_LT(upper, lower);
    const std::string lowerName = grid().cellText(0, lower);
    lib().sgExercisesCellClickInner(upper);
    const int n = lib().sgExercicesLastRowCount;
    // The lower row now stands n rows further down.
    lib().sgExercisesCellClickInner(lower + n);
    EXPECT_EQ(grid().rowCount(), rows + lib().sgExercicesLastRowCount);
    // The old block is removed first, so the lower row returns to its index and its block starts
    // one row below it.
    EXPECT_EQ(lib().sgExercicesLastRow, lower + 1);
    EXPECT_EQ(grid().cellText(0, lower), lowerName);
    EXPECT_EQ(grid().cellText(0, lower + 1), lowerName);
    // And back to a row above the open block.
    lib().sgExercisesCellClickInner(upper);
    EXPECT_EQ(lib().sgExercicesLastRow, upper + 1);
    // The lower row is pushed down again, now by the new block's count.
    EXPECT_EQ(grid().cellText(0, lower + lib().sgExercicesLastRowCount), lowerName);
    // Removal returns the index where the block started; a second call finds no block and returns
    // -1.
    EXPECT_EQ(lib().removeExerciseInfoRows(true), upper + 1);
    EXPECT_EQ(grid().rowCount(), rows);
    EXPECT_EQ(lib().removeExerciseInfoRows(true), -1);
}

TEST_F(WorkoutLibraryTest, ActionIconMakesTheWorkoutCurrentAtTheNextTick) {
    lib().readAllExercises(nullptr);
    const int ramp = rowOf("Ramp Test");
    // Column 8 is the action icon; clicking it only queues the row in selectSGExercisesRow.
    grid().onCellClick(&grid(), 8, ramp);
    EXPECT_EQ(form->selectSGExercisesRow, ramp);
    // Nothing is opened before the tick runs.
    EXPECT_FALSE(lib().exercise);
    tick();
    ASSERT_TRUE(lib().exercise);
    EXPECT_EQ(lib().exercise->name, "Ramp Test");
    EXPECT_EQ(shown(), "Ramp Test");
    EXPECT_TRUE(lib().testExercise);
    EXPECT_FALSE(form->workoutRun.simpleExercise);
    EXPECT_EQ(lib().sgExercisesRow, ramp);
    EXPECT_EQ(grid().selectedRow(), ramp);
    const std::string title = control<ui::TextControl>("lExercises").text;
    EXPECT_EQ(title.rfind("Code rampt: ", 0), 0u) << title;
    // Sync is enabled for a real workout and disabled for the free training, as checked below.
    EXPECT_TRUE(control<ui::CheckBox>("cbSync").enabled);

    // The free training row.
    grid().onCellClick(&grid(), 8, 1);
    tick();
    ASSERT_TRUE(lib().exercise);
    EXPECT_EQ(lib().exercise->name, "Free Training");
    EXPECT_TRUE(form->workoutRun.simpleExercise);
    EXPECT_EQ(control<ui::TextControl>("lExercises").text, "Free Training");
    EXPECT_FALSE(control<ui::CheckBox>("cbSync").enabled);
    EXPECT_EQ(lib().sgExercisesRow, 1);
}

TEST_F(WorkoutLibraryTest, ReadingAgainKeepsTheCurrentWorkout) {
    lib().readAllExercises(nullptr);
    // Opens the workout by its key from column 11.
    lib().readExercise(grid().cellText(11, rowOf("Sweet Spot 3x10")), true, false, false, false, true);
    ASSERT_TRUE(lib().exercise);
    lib().readAllExercises(nullptr);
    ASSERT_TRUE(lib().exercise);
    EXPECT_EQ(lib().exercise->name, "Sweet Spot 3x10");
    // The re-opened workout is the library's entry, not a second copy.
    EXPECT_EQ(lib().displayExerciseList.searchForFilename(lib().exercise->filename).empty(), false);

    // Key "0" is entry 0, the free training in row 1.
    lib().readExercise("0", true, false, false, false, true);
    lib().readAllExercises(nullptr);
    ASSERT_TRUE(lib().exercise);
    EXPECT_TRUE(form->workoutRun.simpleExercise);
}

TEST_F(WorkoutLibraryTest, OpeningByKeyAndByFileName) {
    lib().readAllExercises(nullptr);
    // A key naming no entry changes nothing.
    lib().readExercise("999", true, false, false, false, true);
    EXPECT_FALSE(lib().exercise);
    // A file outside the library is read by itself and freed with the next workout.
    const std::string file = root.copy(std::string(PEDALZON_TEST_DATA) + "/run/run-steady.pdzx", "other/steady.pdzx");
    lib().readExerciseFromFilename(file, "", false, true, false, false, false, true);
    ASSERT_TRUE(lib().exercise);
    EXPECT_EQ(lib().exercise->name, "Run Steady");
    // freeAfter marks the workout as one that does not belong to the list.
    EXPECT_TRUE(lib().exercise->freeAfter);
    // Missing file: only logged.
    lib().readExerciseFromFilename(root.file("other/missing.pdzx"), "", false, true, false, false, false, true);
    EXPECT_FALSE(lib().exercise);
    // An empty name opens the free training.
    lib().readExerciseFromFilename("", "", false, true, false, false, false, true);
    ASSERT_TRUE(lib().exercise);
    EXPECT_EQ(lib().exercise->name, "Free Training");
}

TEST_F(WorkoutLibraryTest, NoWorkoutIsOpenedWhileARideRuns) {
    lib().readAllExercises(nullptr);
    // An enabled stop button means a ride is running, so opening a workout is refused.
    control<ui::Control>("btStop").enabled = true;
    lib().readExercise(grid().cellText(11, rowOf("Ramp Test")), true, false, false, false, true);
    EXPECT_FALSE(lib().exercise);
    EXPECT_EQ(shown(), "");
}

TEST_F(WorkoutLibraryTest, SearchInNamesThenAsCode) {
    lib().readAllExercises(nullptr);
    // The total excludes the header row.
    const int total = grid().rowCount() - 1;
    auto& search = control<ui::Edit>("eExerciseSearch");
    const struct {
        const char* text;
        std::vector<std::string> rows;
    } cases[] = {{"sweet", {"Sweet Spot 3x10"}},
                 {"RAMPT", {"Ramp Test"}},  // no name holds it: the code
                 {"nothing-like-it", {}},
                 {"", {}}};
    for (const auto& c : cases) {
        search.setText(c.text);
        // Leaving the search field applies the filter by hiding rows.
        workoutlibrary::eExerciseSearchExit(lib(), &search);
        std::vector<std::string> shownRows;
        // Row 0 is the header, so the scan starts at row 1.
        for (int r = 1; r < grid().rowCount(); ++r)
            if (!grid().isRowHidden(r)) shownRows.push_back(grid().cellText(0, r));
        if (*c.text) {
            EXPECT_EQ(shownRows, c.rows) << c.text;
            // With a filter, the header shows "shown/total", for example "Name (1/40)".
            EXPECT_EQ(grid().cellText(0, 0),
                      "Name (" + std::to_string(c.rows.size()) + "/" + std::to_string(total) + ")");
        } else {
            // Empty search text shows every row again.
            EXPECT_EQ(static_cast<int>(shownRows.size()), total);
        }
    }
}

TEST_F(WorkoutLibraryTest, TheSportTypeFollowsAnActivationStillQueuedForTheTick) {
    TRider road, kayak;
    road.typeStr = "Road";
    kayak.typeStr = "Kayak";
    form->workoutRun.rider1 = &kayak;
    form->workoutRun.rider2 = &road;
    auto* box1 = &control<ui::CheckBox>("cbConnectionsRider1");
    auto* box2 = &control<ui::CheckBox>("cbConnectionsRider2");
    box1->setChecked(false);
    box2->setChecked(true);
    // With no queued list, the real check states decide: only box 2 is checked, so rider 2's
    // "Road" wins.
    form->enableCheckBoxList.reset();
    EXPECT_EQ(lib().getActiveRiderSportType().value_or("?"), "Road");
    // Activating rider 1 and leaving rider 2 go through the list the tick applies.
    form->enableCheckBoxList = std::make_unique<TEnableCheckBoxList>();
    // Queued states override the boxes: box 1 turning on and box 2 turning off make rider 1 the
    // active one.
    form->enableCheckBoxList->addNewElementStatus(box1, true);
    form->enableCheckBoxList->addNewElementStatus(box2, false);
    // The box itself stays unchanged until the tick applies the list.
    EXPECT_FALSE(box1->isChecked());
    EXPECT_EQ(lib().getActiveRiderSportType().value_or("?"), "Kayak");
    // A later entry for the same box wins, so no rider is active and the sport type is empty.
    form->enableCheckBoxList->addNewElementStatus(box1, false);
    EXPECT_EQ(lib().getActiveRiderSportType().value_or("?"), "");
    // Clears the pointers to the riders on the stack before they go out of scope.
    form->workoutRun.rider1 = form->workoutRun.rider2 = nullptr;
}
