// The workout grid's type, duration and media filters (buttons and combo boxes), clearing
// them and the scroll buttons, over a small grid of hand-made rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainform/library/Filter.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "model/RiderList.h"
#include "tests/mainform/shell/ShellFormFixture.h"

namespace {

namespace wl = workoutlibrary;

// Font colour of a marked filter button.
constexpr std::uint32_t kBlack = 0xFF000000;
// Font colour of an unmarked filter button.
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
// Info text expected whenever a filter would leave no row.
const char* const kNoFitting = "No fitting exercise found. You can create also your own workouts \"create new workout\".";

// One hand-made grid row; the fixture writes the name to column 0, group 1, type 4, duration 5,
// media 9 and code 10.
struct Row {
    const char* name;
    const char* group;
    const char* type;
    const char* duration;
    const char* media;
    const char* code;
};

// Names are the row keys of the expectations below.
const Row kRows[] = {
    {"free", "Free", "Free", "0:30:00", "/C:1P:X/", "f1"},
    {"own", "My", "Endurance", "0:45:00", "/C:1P:X/", "m1"},
    {"lower", "my stuff", "Endurance", "1:00:00", "/C:4P:X/", "m2"},
    {"ramp", "Test", "Test", "0:20:00", "/C:1P:X/", "t1"},
    {"ramplower", "Tests", "test", "0:25:00", "/C:1P:X/", "t2"},
    {"base", "60min", "Endurance", "1:00:00", "/C:2P:X/", "s1"},
    {"standard", "Standard", "Endurance", "1:20:00", "/C:3D:X/", "s2"},
    {"alps", "GPX Alps", "GPX", "1:40:00", "/C:4D:X/", "g1"},
    {"weeks", "4 Weeks Base", "Endurance", "2:00:00", "/C:2P:X/", "w1"},
    {"race", "Races", "Race", "0:50:00", "/C:3P:X/", "r1"},
    {"group", "Group", "Endurance", "1:10:00", "/C:1P:X/", "q12"},
    {"struct", "Intervals", "Endurance", "1:30:00", "/C:2D:X/", "i1"},
};

// Fixture over the exercise grid: twelve data rows under a header, with no filter active and no
// info message pending at the start of each test.
class WorkoutFilterButtons : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        form->riderList = std::make_unique<TRiderList>();
        // Fills the filter combo boxes with the buttons they stand for.
        form->setDisplayTranslations();
        ui::Grid& g = grid();
        g.setColCount(12);
        // One header row plus twelve data rows, 13 in all.
        g.setRowCount(1 + static_cast<int>(std::size(kRows)));
        int r = 1;
        for (const Row& row : kRows) {
            g.setCellText(0, r, row.name);
            g.setCellText(1, r, row.group);
            g.setCellText(4, r, row.type);
            g.setCellText(5, r, row.duration);
            g.setCellText(9, r, row.media);
            g.setCellText(10, r, row.code);
            ++r;
        }
        // The type cells of the test and race rows as the grid builder writes them (English).
        TExercise typed;
        typed.exerciseType = TExerciseType::TEST;
        // Row 4 is "ramp" and row 10 is "race" (kRows index plus one for the header).
        g.setCellText(4, 4, typed.getExerciseTypeStrTrans());
        typed.exerciseType = TExerciseType::RACE;
        g.setCellText(4, 10, typed.getExerciseTypeStrTrans());
        // Both the filter list and the grid's hiding are reset, so every test starts with all rows
        // visible.
        g.filter.clear();
        g.removeFilter();
        // Drops any info message the setup left, so info() sees only what the test's own action
        // produced.
        form->questions.takeInfo();
    }

    ui::Grid& grid() { return control<ui::Grid>("sgExercises"); }
    WorkoutLibrary& lib() { return form->workoutLibrary; }
    ui::Control* button(const char* name) { return &control<ui::Control>(name); }
    // Reads the marker colour, black or white, of a filter button by name.
    std::uint32_t colour(const char* name) { return control<ui::TextControl>(name).textSettings.fontColor; }

    // The names of the rows the filters let through, joined by ",".
    std::string shown() {
        std::string out;
        for (int r = 1; r < grid().rowCount(); ++r) {
            if (!rowPasses(r)) continue;
            if (!out.empty()) out += ",";
            out += grid().cellText(0, r);
        }
        return out;
    }
    // Hiding a row the filters let through lowers the count of rows shown.
    bool rowPasses(int r) {
        ui::Grid& g = grid();
        // A row a filter already hides leaves the visible count unchanged when hidden again, so
        // only a shown row makes it drop.
        const int all = g.visibleRowCount();
        g.hideRow(r);
        const int without = g.visibleRowCount();
        g.unhideRow(r);
        return without < all;
    }
    std::string info() {
        const auto pending = form->questions.takeInfo();
        return pending ? pending->text : std::string();
    }
    // Favourites are a comma-separated list of workout codes, matched against the code column.
    TRider* addRider(const char* id, const char* favourites) {
        auto* rider = new TRider();
        rider->riderID = id;
        rider->favorits = favourites;
        form->riderList->add(rider);
        return rider;
    }
};

}  // namespace

// Each type button leaves one type item, marks itself black and All white, and enables clearing;
// case matters: "lower" (group "my stuff") is not "My", and "ramp" counts as an FTP test while
// "ramplower" with "test" does not.
TEST_F(WorkoutFilterButtons, TypeButtonsSelectTheirRowsWithLetterCase) {
    const struct {
        const char* button;
        const char* rows;
    } cases[] = {
        {"btExercisesOpenMy", "own"},
        {"btExercisesOpenFTP", "ramp"},
        {"btExercisesOpenSimple", "base,standard"},
        {"btExercisesOpenStruct", "own,lower,ramplower,base,standard,weeks,race,group,struct"},
        {"btExercisesOpenGPX", "alps"},
        {"btExercisesOpenWeek", "weeks"},
        {"btExercisesOpenRace", "race"},
    };
    for (const auto& c : cases) {
        // One shared handler serves all type buttons and goes by the sender it is passed.
        wl::btExercisesOpenMyClick(lib(), button(c.button));
        EXPECT_EQ(shown(), c.rows) << c.button;
        EXPECT_EQ(colour(c.button), kBlack) << c.button;
        EXPECT_EQ(colour("btExercisesAll"), kWhite) << c.button;
        EXPECT_TRUE(button("btExercisesClearFilter")->enabled) << c.button;
        EXPECT_EQ(info(), "") << c.button;
        // One type item at a time: the next button replaces it.
        EXPECT_EQ(grid().filter.size(), 1u) << c.button;
    }
    // All drops the type item, so every row shows again, All is marked, and with no filter left
    // clearing is disabled.
    wl::btExercisesOpenMyClick(lib(), button("btExercisesAll"));
    EXPECT_EQ(grid().visibleRowCount(), grid().rowCount());
    EXPECT_EQ(colour("btExercisesAll"), kBlack);
    EXPECT_EQ(colour("btExercisesOpenRace"), kWhite);
    EXPECT_FALSE(button("btExercisesClearFilter")->enabled);
}

// Setting a combo box index runs the same handlers as the matching buttons; index 0 in each box
// means all.
TEST_F(WorkoutFilterButtons, ComboItemsRunTheButtonsHandlers) {
    auto& type = control<ui::ComboBox>("cbExercisesType");
    ASSERT_GE(type.count(), 3);
    type.setItemIndex(1);  // "My"
    EXPECT_EQ(shown(), "own");
    type.setItemIndex(2);  // "FTP-Tests"
    EXPECT_EQ(shown(), "ramp");
    auto& durations = control<ui::ComboBox>("cbExercisesDurations");
    type.setItemIndex(0);
    // The 45-minute window takes own (0:45) and race (0:50).
    durations.setItemIndex(1);  // 45min
    EXPECT_EQ(shown(), "own,race");
    auto& media = control<ui::ComboBox>("cbExercisesMedia");
    durations.setItemIndex(0);
    media.setItemIndex(3);  // video and music
    // Video and music together keep only media cells matching "*4*": lower and alps.
    EXPECT_EQ(shown(), "lower,alps");
    EXPECT_EQ(lib().currContentType, static_cast<int>(TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_BOTH));
    EXPECT_EQ(colour("btExercisesWithMusic"), kBlack);
    EXPECT_EQ(colour("btExercisesWithVideo"), kBlack);
    media.setItemIndex(2);  // video
    // Video alone matches 3 or 4: lower, standard, alps and race; music's marker goes white.
    EXPECT_EQ(shown(), "lower,standard,alps,race");
    EXPECT_EQ(colour("btExercisesWithMusic"), kWhite);
    media.setItemIndex(1);  // music
    // Music alone matches 2 or 4: lower, base, alps, weeks and struct.
    EXPECT_EQ(shown(), "lower,base,alps,weeks,struct");
    media.setItemIndex(0);
    EXPECT_EQ(grid().visibleRowCount(), grid().rowCount());
    EXPECT_EQ(lib().currContentType, static_cast<int>(TDisplayExerciseType::NONE_DISPLAY_EXERCISE_TYPE));
}

// By duration cell: 45 passes 0:45 and 0:50, 60 passes 1:00, 80 passes 1:10 and 1:20, 100 passes
// 1:30 and 1:40, and 120 passes 2:00; the rows at 0:20, 0:25 and 0:30 fall in none.
TEST_F(WorkoutFilterButtons, DurationWindows) {
    const struct {
        const char* button;
        const char* rows;
    } cases[] = {{"btExercises45min", "own,race"},        {"btExercises60min", "lower,base"},
                 {"btExercises80min", "standard,group"},  {"btExercises100min", "alps,struct"},
                 {"btExercises120min", "weeks"}};
    for (const auto& c : cases) {
        // As with the type buttons, all duration buttons share one handler that goes by its
        // sender.
        wl::btExercises45minClick(lib(), button(c.button));
        EXPECT_EQ(shown(), c.rows) << c.button;
        EXPECT_EQ(colour(c.button), kBlack);
        EXPECT_EQ(colour("btExercisesAllMin"), kWhite);
    }
    // Durations combine with the type filter.
    wl::btExercisesOpenMyClick(lib(), button("btExercisesOpenStruct"));
    wl::btExercises45minClick(lib(), button("btExercises60min"));
    EXPECT_EQ(shown(), "lower,base");
    // All durations drops the duration item and brings back the full struct list.
    wl::btExercises45minClick(lib(), button("btExercisesAllMin"));
    EXPECT_EQ(colour("btExercisesAllMin"), kBlack);
    EXPECT_EQ(colour("btExercises60min"), kWhite);
    EXPECT_EQ(shown(), "own,lower,ramplower,base,standard,weeks,race,group,struct");
}

// My shows only own (0:45), and no row at 2:00 joins it, so the duration item is dropped with the
// hint; its button stays marked and the grid keeps only the type item.
TEST_F(WorkoutFilterButtons, DurationMatchingNothingIsDroppedAndKeepsItsMark) {
    wl::btExercisesOpenMyClick(lib(), button("btExercisesOpenMy"));
    wl::btExercises45minClick(lib(), button("btExercises120min"));
    EXPECT_EQ(shown(), "own");
    EXPECT_EQ(info(), kNoFitting);
    EXPECT_EQ(colour("btExercises120min"), kBlack);
    // The short-list hint under the grid stays hidden when a filter found nothing.
    EXPECT_FALSE(control<ui::Control>("lExercisesInfo").visible);
    EXPECT_EQ(grid().filter.size(), 1u);
}

// Music and video toggle on their own: one on gives its own condition, both on give "*4*", and
// turning the last one off removes the media item and marks All again.
TEST_F(WorkoutFilterButtons, MediaButtonsCombine) {
    using T = TDisplayExerciseType;
    const struct {
        const char* press;
        const char* condition;  // empty: no media filter
        T type;
        std::uint32_t all, music, video;
    } steps[] = {
        {"btExercisesWithMusic", "*4* | *2*", T::DISPLAY_EXERCISE_TYPE_AUDIO, kWhite, kBlack, kWhite},
        {"btExercisesWithVideo", "*4*", T::DISPLAY_EXERCISE_TYPE_BOTH, kWhite, kBlack, kBlack},
        {"btExercisesWithMusic", "*4* | *3*", T::DISPLAY_EXERCISE_TYPE_VIDEO, kWhite, kWhite, kBlack},
        {"btExercisesWithVideo", "", T::NONE_DISPLAY_EXERCISE_TYPE, kBlack, kWhite, kWhite},
        {"btExercisesWithVideo", "*4* | *3*", T::DISPLAY_EXERCISE_TYPE_VIDEO, kWhite, kWhite, kBlack},
        {"btExercisesWithMusic", "*4*", T::DISPLAY_EXERCISE_TYPE_BOTH, kWhite, kBlack, kBlack},
        {"btExercisesWithVideo", "*4* | *2*", T::DISPLAY_EXERCISE_TYPE_AUDIO, kWhite, kBlack, kWhite},
        // Music pressed again while music alone is on: back to all.
        {"btExercisesWithMusic", "", T::NONE_DISPLAY_EXERCISE_TYPE, kBlack, kWhite, kWhite},
        {"btExercisesWithMusic", "*4* | *2*", T::DISPLAY_EXERCISE_TYPE_AUDIO, kWhite, kBlack, kWhite},
        {"btExercisesWithAll", "", T::NONE_DISPLAY_EXERCISE_TYPE, kBlack, kWhite, kWhite},
    };
    int n = 0;
    for (const auto& s : steps) {
        wl::btExercisesWithMusicClick(lib(), button(s.press));
        std::string condition;
        // The media item, if any, sits on column 9; without one, condition stays empty.
        for (const auto& f : grid().filter)
            if (f.column == 9) condition = f.condition;
        EXPECT_EQ(condition, s.condition) << "step " << n;
        EXPECT_EQ(lib().currContentType, static_cast<int>(s.type)) << "step " << n;
        EXPECT_EQ(colour("btExercisesWithAll"), s.all) << "step " << n;
        EXPECT_EQ(colour("btExercisesWithMusic"), s.music) << "step " << n;
        EXPECT_EQ(colour("btExercisesWithVideo"), s.video) << "step " << n;
        ++n;
    }
}

// Own's media cell matches neither 3 nor 4, so the video item is dropped and All marked again, but
// currContentType still says video.
TEST_F(WorkoutFilterButtons, MediaMatchingNothingShowsAllRowsAgainButKeepsTheContentType) {
    wl::btExercisesOpenMyClick(lib(), button("btExercisesOpenMy"));
    wl::btExercisesWithMusicClick(lib(), button("btExercisesWithVideo"));
    EXPECT_EQ(shown(), "own");
    EXPECT_EQ(info(), kNoFitting);
    EXPECT_EQ(colour("btExercisesWithAll"), kBlack);
    EXPECT_EQ(colour("btExercisesWithVideo"), kWhite);
    EXPECT_EQ(lib().currContentType, static_cast<int>(TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_VIDEO));
}

// Ramp matches no music condition, so choosing FTP tests removes the media filter with its own
// message instead of the no-fit hint.
TEST_F(WorkoutFilterButtons, FtpTestsDropTheMediaFilter) {
    wl::btExercisesWithMusicClick(lib(), button("btExercisesWithMusic"));
    wl::btExercisesOpenMyClick(lib(), button("btExercisesOpenFTP"));
    EXPECT_EQ(shown(), "ramp");
    EXPECT_EQ(info(), "The FTP-Tests have no backgound music and/or video. So we removed this filter.");
    EXPECT_EQ(colour("btExercisesWithAll"), kBlack);
    EXPECT_EQ(colour("btExercisesWithMusic"), kWhite);
    EXPECT_EQ(colour("btExercisesOpenFTP"), kBlack);
}

// 120 minutes then GPX: alps (1:40) is outside the window, so the GPX item is dropped and its
// button goes white; weeks stays, and clearing stays enabled for the duration item.
TEST_F(WorkoutFilterButtons, TypeMatchingNothingIsDroppedWithTheHint) {
    wl::btExercises45minClick(lib(), button("btExercises120min"));
    wl::btExercisesOpenMyClick(lib(), button("btExercisesOpenGPX"));
    EXPECT_EQ(shown(), "weeks");
    EXPECT_EQ(info(), kNoFitting);
    EXPECT_EQ(colour("btExercisesOpenGPX"), kWhite);
    EXPECT_TRUE(button("btExercisesClearFilter")->enabled);
}

TEST_F(WorkoutFilterButtons, GroupSessionsAndFavourites) {
    // GROUP_SESSIONS shows only the "group" row.
    wl::typeFilterItem(lib(), "GROUP_SESSIONS");
    EXPECT_EQ(shown(), "group");

    // Two riders ticked: their favourites are alternatives on the code column.
    form->workoutRun.rider1 = addRider("{00000000-0000-0000-0000-0000000000F1}", "m1,r1");
    form->workoutRun.rider2 = addRider("{00000000-0000-0000-0000-0000000000F2}", "r1,s2,i");
    control<ui::CheckBox>("cbConnectionsRider1").setChecked(true);
    control<ui::CheckBox>("cbConnectionsRider2").setChecked(true);
    wl::typeFilterItem(lib(), "FAVORITS");
    // The two lists together give m1, r1, s2 and i, so own, race and standard show; "i" matches no
    // code, not even "i1", and r1 gives only one item.
    EXPECT_EQ(shown(), "own,standard,race");
    // One item per code, each once: the first plain, the others joined by OR.
    ASSERT_EQ(grid().filter.size(), 4u);
    const char* codes[] = {"m1", "r1", "s2", "i"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(grid().filter[i].condition, codes[i]);
        EXPECT_EQ(grid().filter[i].column, grid().filter[0].column);
        EXPECT_EQ(grid().filter[i].orWithPrevious, i > 0);
    }
    // A duration afterwards ANDs with the codes.
    wl::btExercises45minClick(lib(), button("btExercises45min"));
    // Of the three favourites, only own (0:45) and race (0:50) are in the 45-minute window.
    EXPECT_EQ(shown(), "own,race");
    // Rider 2 not ticked: only rider 1's.
    control<ui::CheckBox>("cbConnectionsRider2").setChecked(false);
    wl::typeFilterItem(lib(), "FAVORITS");
    EXPECT_EQ(shown(), "own,race");
    // Clears the run slots so they refer to no rider of this test afterwards.
    form->workoutRun.rider1 = nullptr;
    form->workoutRun.rider2 = nullptr;
}

// With no rider there are no favourite codes, so no row passes; that filter then stays through a
// type button until clearing.
TEST_F(WorkoutFilterButtons, NoFavouritesShowNothingUntilCleared) {
    wl::typeFilterItem(lib(), "FAVORITS");
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(info(), kNoFitting);
    wl::btExercisesOpenMyClick(lib(), button("btExercisesOpenMy"));
    EXPECT_EQ(shown(), "");
    wl::btExercisesClearFilterClick(lib(), nullptr);
    EXPECT_EQ(grid().visibleRowCount(), grid().rowCount());
}

// A plan item is matched against the group column: "Test" passes ramp but not ramplower ("Tests"),
// and "*Weeks*" passes "4 Weeks Base".
TEST_F(WorkoutFilterButtons, PlanItemIsAnExactGroup) {
    wl::typeFilterItem(lib(), "Test");
    EXPECT_EQ(shown(), "ramp");
    EXPECT_FALSE(control<ui::Control>("btExercisesActivatePlan").visible);  // no rider
    form->workoutRun.rider1 = addRider("{00000000-0000-0000-0000-0000000000P1}", "");
    wl::typeFilterItem(lib(), "*Weeks*");
    EXPECT_EQ(shown(), "weeks");
    // The activate-plan button appears once rider 1 is set, and it carries the plan item in its
    // tag.
    EXPECT_TRUE(control<ui::Control>("btExercisesActivatePlan").visible);
    EXPECT_EQ(control<ui::Control>("btExercisesActivatePlan").tagString, "*Weeks*");
    form->workoutRun.rider1 = nullptr;
}

// Clearing resets the type, duration and media choices, the marks, the plan button, the selected
// row (to 1) and the content type in one step.
TEST_F(WorkoutFilterButtons, ClearingResetsEverythingWithoutRunningAFilter) {
    auto& type = control<ui::ComboBox>("cbExercisesType");
    auto& durations = control<ui::ComboBox>("cbExercisesDurations");
    auto& media = control<ui::ComboBox>("cbExercisesMedia");
    type.setItemIndex(1);
    durations.setItemIndex(2);
    media.setItemIndex(1);
    // Made visible by hand so the check below shows that clearing hides it.
    control<ui::Control>("btExercisesActivatePlan").visible = true;
    int saves = 0;
    form->settingsHelp.configSaveEnabled = [&](int) { ++saves; };
    control<ui::Control>("iExercisesClearFilter").click();
    EXPECT_TRUE(grid().filter.empty());
    EXPECT_EQ(grid().visibleRowCount(), grid().rowCount());
    EXPECT_EQ(saves, 1);  // from the clearing alone: no filter handler ran
    for (ui::ComboBox* box : {&type, &durations, &media}) EXPECT_EQ(box->itemIndex(), 0) << box->name;
    EXPECT_FALSE(button("btExercisesClearFilter")->enabled);
    EXPECT_FALSE(control<ui::Control>("btExercisesActivatePlan").visible);
    EXPECT_EQ(lib().sgExercisesRow, 1);
    EXPECT_EQ(lib().currContentType, static_cast<int>(TDisplayExerciseType::NONE_DISPLAY_EXERCISE_TYPE));
    for (const char* b : {"btExercisesAll", "btExercisesAllMin", "btExercisesWithAll"}) EXPECT_EQ(colour(b), kBlack);
    for (const char* b : {"btExercisesOpenMy", "btExercises60min", "btExercisesWithMusic"}) EXPECT_EQ(colour(b), kWhite);
}

// With twelve data rows and five in view, the last top row that still fills the view is 12 - 5 + 1
// = 8, where Down turns off; Up is off only at row 1.
TEST_F(WorkoutFilterButtons, ScrollButtonsFollowTheTopRow) {
    ui::Grid& g = grid();
    g.setSize(g.width, g.defaultRowHeight * 6);  // a header and five rows
    const struct {
        int top;
        bool up, down;
    } cases[] = {{1, false, true}, {2, true, true}, {7, true, true}, {8, true, false}};
    for (const auto& c : cases) {
        g.topRow = c.top;
        wl::updateExerciseScrollButtons(lib());
        EXPECT_EQ(control<ui::Control>("sgExercisesUp").enabled, c.up) << c.top;
        EXPECT_EQ(control<ui::Control>("sgExercisesDown").enabled, c.down) << c.top;
    }
}

// The hint under a short list: shown below the last row while the rows fill less than three
// quarters of the grid, with the own-workouts text after "My"; not after a filter found nothing.
TEST_F(WorkoutFilterButtons, DownloadHintBelowAShortList) {
    ui::Grid& g = grid();
    auto& hint = control<ui::TextControl>("lExercisesInfo");
    // Row height taken from a data row; the grid heights below are multiples of it.
    const float row = g.rowHeight(1);
    const struct {
        const char* button;
        float gridHeight;
        bool shown;
        const char* text;
    } cases[] = {
        // "My": the header and one row.
        {"btExercisesOpenMy", 20 * row, true, "This are all exercises created by yourself."},
        {"btExercisesOpenGPX", 20 * row, true, "This are all exercises fitting to the current filter."},
        // Two rows in a grid three rows high fill three quarters or more.
        {"btExercisesOpenMy", 2.6f * row, false, ""},
        // All thirteen rows overflow a grid of ten.
        {"btExercisesAll", 10 * row, false, ""},
        {"btExercisesAll", 40 * row, true, "This are all exercises fitting to the current filter."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " in " + std::to_string(c.gridHeight));
        g.setSize(g.width, c.gridHeight);
        // Set to the opposite of the expectation, so the check proves the handler set it.
        hint.visible = !c.shown;
        wl::btExercisesOpenMyClick(lib(), button(c.button));
        EXPECT_EQ(hint.visible, c.shown);
        if (!c.shown) continue;
        float sum = 0;
        // Sums the heights of all shown rows, header included, since the hint's top is measured
        // from there.
        for (int r = 0; r < g.rowCount(); ++r)
            if (!g.isRowHidden(r)) sum += g.rowHeight(r);
        // rfind at position 0 checks that the hint starts with the expected text.
        EXPECT_EQ(hint.text.rfind(c.text, 0), 0u) << hint.text;
        // Worked case: My in a grid 20 rows high shows the header and own, so the hint sits at 2
        // rows + 5 and is 18 rows - 10 high, if the header is as tall as a data row.
        EXPECT_FLOAT_EQ(hint.x, 10);
        EXPECT_FLOAT_EQ(hint.y, sum + 5);
        EXPECT_FLOAT_EQ(hint.width, g.width - 30);
        EXPECT_FLOAT_EQ(hint.height, c.gridHeight - sum - 10);
        // The hint is placed inside the grid, so its coordinates are relative to the grid.
        EXPECT_EQ(hint.parent(), &g);
    }
    // A duration that matches nothing leaves the hint hidden.
    g.setSize(g.width, 40 * row);
    // Races shows one row, so the hint is up before the failing duration.
    wl::btExercisesOpenMyClick(lib(), button("btExercisesOpenRace"));
    ASSERT_TRUE(hint.visible);
    wl::btExercises45minClick(lib(), button("btExercises120min"));
    EXPECT_EQ(info(), kNoFitting);
    EXPECT_FALSE(hint.visible);
}

// Paging by the page buttons keeps two rows of overlap and stops at the grid's ends; the wheel
// scrolls too; the open info panel follows its rows and hides under the header.
TEST_F(WorkoutFilterButtons, PagingMovesTheTopRowAndTheInfoPanel) {
    ui::Grid& g = grid();
    const float h = g.defaultRowHeight;
    g.setSize(g.width, h * 6);  // a header and five rows
    g.topRow = 1;
    auto& panel = control<ui::Control>("sgExercisesPanel");
    // The open info panel belongs to row 5; paging starts from the first data row.
    lib().sgExercicesLastRow = 5;
    const struct {
        const char* button;
        int top;
        bool panelShown;
    } cases[] = {{"sgExercisesDown", 4, true},  {"sgExercisesDown", 7, false}, {"sgExercisesDown", 10, false},
                 {"sgExercisesDown", 12, false}, {"sgExercisesUp", 9, false},  {"sgExercisesUp", 6, false},
                 {"sgExercisesUp", 3, true},     {"sgExercisesUp", 1, true}};
    // With five rows in view, a page moves 3: down goes 1, 4, 7, 10, then stops at 12, the last
    // row; up goes 9, 6, 3, then stops at 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " to " + std::to_string(c.top));
        control<ui::Control>(c.button).onClick(&control<ui::Control>(c.button));
        EXPECT_EQ(g.topRow, c.top);
        // The panel sits at row 5's position, h * (5 - top + 1): top 4 gives 2h and it shows; top
        // 6 gives 0, under the header, so it hides; top 7 gives -h.
        EXPECT_FLOAT_EQ(panel.y, h * static_cast<float>(5 - c.top + 1));
        EXPECT_EQ(panel.visible, c.panelShown);
        EXPECT_EQ(control<ui::Control>("sgExercisesUp").enabled, c.top > 1);
    }
    // One notch down scrolls three rows, up again three.
    bool handled = false;
    // A wheel delta of -120 is one notch down, three rows, taking top from 1 to 4; +120 brings it
    // back to 1.
    g.onMouseWheel(&g, {}, -120, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(g.topRow, 4);
    EXPECT_TRUE(control<ui::Control>("sgExercisesUp").enabled);
    g.onMouseWheel(&g, {}, 120, handled);
    EXPECT_EQ(g.topRow, 1);
    EXPECT_FALSE(control<ui::Control>("sgExercisesUp").enabled);
    // Without info rows the panel stays where it is.
    lib().sgExercicesLastRow = -1;
    // The click here also runs with a null sender.
    panel.y = 77;
    control<ui::Control>("sgExercisesDown").onClick(nullptr);
    EXPECT_FLOAT_EQ(panel.y, 77);
}
