// The workout grid sorted by a header click, the content-code sort of the media and action
// columns, opening the selected row, the threshold-power warning and a finished download.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/StringUtilsDate.h"
#include "mainform/library/Sort.h"
#include "model/Rider.h"
#include "tests/mainform/library/WorkoutLibraryFixture.h"
#include "ui/GridSort.h"

namespace {

// Adds helpers for the sort tests on top of the library fixture: column 0 holds the name, column 9
// the content code and column 11 the entry index that serves as the row's key, while row 0 is the
// header, so data rows start at 1. It also owns two riders whose raw pointers the threshold-power
// test hands to the form.
class WorkoutLibrarySortTest : public WorkoutLibraryTest {
protected:
    // Sorts through the grid's own column sort, the path a header click takes, so each call with
    // the same column flips the direction.
    void headerClick(int col) { grid().sortByColumn(col); }

    // Seconds of an "h:mm:ss" cell.
    static int seconds(const std::string& text) {
        // Fields that sscanf cannot read keep 0, so an empty or malformed cell counts as 0 seconds
        // instead of reading garbage.
        int h = 0, m = 0, s = 0;
        std::sscanf(text.c_str(), "%d:%d:%d", &h, &m, &s);
        // For example, "0:28:00" gives 0 * 3600 + 28 * 60 + 0 = 1680 and "1:00:00" gives 3600.
        return h * 3600 + m * 60 + s;
    }

    // Gives rows 1..n the content codes (as built) and names a..; the rest keep theirs.
    void setCodes(const std::vector<std::string>& codes) {
        // Rows are offset by one because row 0 is the header; five codes fill rows 1..5.
        for (std::size_t i = 0; i < codes.size(); ++i) {
            // Column 9 is the hidden content-code column that the media and action sorts read.
            grid().setCellText(9, static_cast<int>(i) + 1, codes[i]);
            // Each row is renamed to a single letter so that rowOf can find it after a sort: 'a' +
            // 0 is "a" and 'a' + 4 is "e".
            grid().setCellText(0, static_cast<int>(i) + 1, std::string(1, static_cast<char>('a' + i)));
        }
    }
    // Looks each name up again with rowOf, so the result follows the order of the names given and
    // not the grid order, and codes can be compared after a sort has moved the rows.
    std::vector<std::string> codesOf(const std::vector<std::string>& names) {
        std::vector<std::string> out;
        for (const std::string& n : names) out.push_back(grid().cellText(9, rowOf(n)));
        return out;
    }

    // Held here so the pointers stored in form->workoutRun stay valid for every case; the test
    // clears those pointers before it ends.
    std::unique_ptr<TRider> rider1;
    std::unique_ptr<TRider> rider2;
};

}  // namespace

TEST_F(WorkoutLibrarySortTest, HeaderClickSortsByNameThenTheOtherWayAndNeverByDiagram) {
    lib().readAllExercises(nullptr);
    const int rows = grid().rowCount();
    // The names are taken before any sort, so the expected order is built from the unsorted
    // column.
    std::vector<std::string> names = column(0);
    headerClick(0);
    std::vector<std::string> sorted = names;
    // Uses the grid's own cell comparer. A stable sort keeps equal names in their old relative
    // order, which is what the grid's result is compared against.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const std::string& a, const std::string& b) { return ui::compareCellTexts(a, b) < 0; });
    EXPECT_EQ(column(0), sorted);
    // A second click on the same column reverses the order, so the grid read bottom-up must equal
    // the ascending list.
    headerClick(0);
    std::vector<std::string> reversed = column(0);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(reversed, sorted);
    // The keys travel with their rows.
    const int ramp = rowOf("Ramp Test");
    // The key in column 11 is an index into displayExerciseList, and myStrToInt yields -1 on a
    // non-number. After the sort, Ramp Test's key must still lead to the entry coded "rampt".
    EXPECT_EQ(lib().displayExerciseList[TStringUtils::myStrToInt(grid().cellText(11, ramp), -1)]->code, "rampt");

    const std::vector<std::string> before = column(0);
    // Column 7 is the diagram column; clicking it must neither reorder nor add or drop rows.
    headerClick(7);
    EXPECT_EQ(column(0), before);
    EXPECT_EQ(grid().rowCount(), rows);
}

TEST_F(WorkoutLibrarySortTest, DurationColumnSortsByTime) {
    lib().readAllExercises(nullptr);
    // Column 5 holds "h:mm:ss" text.
    headerClick(5);
    const std::vector<std::string> d = column(5);
    // The cells are compared as seconds, so "0:28:00" (1680) must come before "1:00:00" (3600)
    // whatever their text order would give.
    for (std::size_t i = 1; i < d.size(); ++i) EXPECT_LE(seconds(d[i - 1]), seconds(d[i])) << d[i - 1] << " " << d[i];
    // The longest workout in the test data lasts one hour, so it must end up last.
    EXPECT_EQ(d.back(), "1:00:00");
}

TEST_F(WorkoutLibrarySortTest, SortingRemovesTheInfoRowsAndTheOpenedRowFollows) {
    lib().readAllExercises(nullptr);
    const int rows = grid().rowCount();
    // The key is read before any click, while the row still shows its own entry index.
    const std::string key = grid().cellText(11, rowOf("Sweet Spot 3x10"));
    // Opens Sweet Spot, so the library records that row as the opened one in sgExercisesRow.
    lib().readExercise(key, true, false, false, false, true);
    // Opens the info block under Ramp Test; sgExercicesLastRow becomes the first inserted row.
    lib().sgExercisesCellClickInner(rowOf("Ramp Test"));
    ASSERT_GT(lib().sgExercicesLastRow, 0);
    headerClick(0);
    headerClick(0);  // descending: the rows move
    // Sorting first drops the inserted info rows, which resets sgExercicesLastRow to -1.
    EXPECT_EQ(lib().sgExercicesLastRow, -1);
    // The row count is back to the count before the info rows were inserted.
    EXPECT_EQ(grid().rowCount(), rows);
    EXPECT_FALSE(control<ui::Control>("sgExercisesPanel").visible);
    // sgExercisesRow is moved to wherever the opened workout's row landed, so its key still
    // matches.
    EXPECT_EQ(grid().cellText(11, lib().sgExercisesRow), key);
}

TEST_F(WorkoutLibrarySortTest, MediaAndActionColumnsSortByTheContentCode) {
    lib().readAllExercises(nullptr);
    // The header and five data rows are needed to hold the five codes.
    ASSERT_GE(grid().rowCount(), 6);
    const std::vector<std::string> names = {"a", "b", "c", "d", "e"};
    setCodes({"/C:4P:X/", "/C:1P:X/", "/C:4D:X/", "/C:1D:X/", "/C:2P:X/"});
    // Sorting the media column keeps the codes as built.
    headerClick(2);
    // The media column sorts without touching the codes themselves.
    EXPECT_EQ(codesOf(names), (std::vector<std::string>{"/C:4P:X/", "/C:1P:X/", "/C:4D:X/", "/C:1D:X/", "/C:2P:X/"}));
    std::vector<int> order;
    // Plain text order of the codes gives d "/C:1D:X/", b "/C:1P:X/", e "/C:2P:X/", c "/C:4D:X/",
    // a "/C:4P:X/". Other rows may fall in between, so only ascending row numbers are checked.
    for (const char* n : {"d", "b", "e", "c", "a"}) order.push_back(rowOf(n));
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "content kind first, downloads before local";
    // The action column reverses every code, hidden rows included: downloads first.
    grid().hideRow(rowOf("b"));
    headerClick(8);
    // Each code is reversed character by character, for example "/C:4P:X/" becomes "/X:P4:C/".
    EXPECT_EQ(codesOf(names), (std::vector<std::string>{"/X:P4:C/", "/X:P1:C/", "/X:D4:C/", "/X:D1:C/", "/X:P2:C/"}));
    // In text order "/X:D1:C/" (d) and "/X:D4:C/" (c) come before every "/X:P…" code, so rows c
    // and d lie above a, b and e.
    EXPECT_LT(std::max(rowOf("c"), rowOf("d")), std::min({rowOf("a"), rowOf("b"), rowOf("e")}));
    // Again: the codes stay reversed; the media column turns them back.
    headerClick(8);
    // A second action-column click only flips the direction; it does not reverse the codes back.
    EXPECT_EQ(grid().cellText(9, rowOf("a")), "/X:P4:C/");
    // Sorting by the media column reverses the codes to their built form again.
    headerClick(2);
    EXPECT_EQ(codesOf(names), (std::vector<std::string>{"/C:4P:X/", "/C:1P:X/", "/C:4D:X/", "/C:1D:X/", "/C:2P:X/"}));
}

TEST_F(WorkoutLibrarySortTest, DoubleClickOnTheSelectedRowOpensItOnThePlayerTab) {
    lib().readAllExercises(nullptr);
    // Captures the log from here on, so the start and finish messages of the double click can be
    // checked.
    testsupport::LogCapture log;
    // With row -1 nothing is selected, so the double click returns early and logs that it started
    // empty.
    grid().selectRow(-1);
    workoutlibrary::sgExercisesDblClickInner(lib(), nullptr, false, false);
    EXPECT_TRUE(log.contains("sgExercisesDblClickInner started empty"));
    EXPECT_FALSE(workoutlibrary::getSelectedDisplayExercise(lib()));

    const int ramp = rowOf("Ramp Test");
    grid().selectRow(ramp);
    ASSERT_TRUE(workoutlibrary::getSelectedDisplayExercise(lib()));
    EXPECT_EQ(workoutlibrary::getSelectedDisplayExercise(lib())->name, "Ramp Test");
    auto& tabs = control<ui::TabControl>("TabControl");
    // Starts from the exercises tab so that any switch to the player tab can be seen.
    tabs.setActiveTab(&control<ui::TabItem>("tiExercises"));
    // A wizard button leaves the tab as it is.
    workoutlibrary::sgExercisesDblClickInner(lib(), &control<ui::Control>("btWizardOpenFTPTest"), false, false);
    ASSERT_TRUE(lib().exercise);
    EXPECT_EQ(lib().exercise->name, "Ramp Test");
    EXPECT_EQ(tabs.activeTab()->name, "tiExercises");
    // Another sender brings the player tab forward while the workout panel is hidden.
    control<ui::Control>("pExercise").visible = false;
    grid().selectRow(rowOf("Recovery 30"));
    workoutlibrary::sgExercisesDblClickInner(lib(), &grid(), false, false);
    EXPECT_EQ(lib().exercise->name, "Recovery 30");
    EXPECT_EQ(tabs.activeTab()->name, "tiPlayer");
    EXPECT_TRUE(log.contains("sgExercisesDblClickInner finished"));
}

TEST_F(WorkoutLibrarySortTest, OpeningARowForAnEventRaceJoinsTheRacesSession) {
    lib().readAllExercises(nullptr);
    std::vector<bool> joins;
    // Replaces the group-session join with a recorder of its argument, so each case can count the
    // joins and check the flag passed.
    form->groupRemote.prepareGroupSessionX = [&](bool check) { joins.push_back(check); };
    struct Case {
        bool formCreated;
        const char* raceCode;
        std::vector<bool> joins;
    };
    // Only with the event form holding a race code; the join takes any computer's lane row.
    const Case cases[] = {{false, "", {}}, {true, "", {}}, {true, "RACE-7", {false}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.raceCode) + (c.formCreated ? " form" : ""));
        // Cleared per case so the joins of an earlier case cannot satisfy a later one.
        joins.clear();
        form->groupRemote.eventFormCreated = c.formCreated;
        form->groupRemote.eventRaceCode = c.raceCode;
        // The row is selected again in each case, since every case opens the same workout.
        grid().selectRow(rowOf("Recovery 30"));
        workoutlibrary::sgExercisesDblClickInner(lib(), nullptr, false, false);
        ASSERT_TRUE(lib().exercise);
        EXPECT_EQ(lib().exercise->name, "Recovery 30");
        EXPECT_EQ(joins, c.joins);
    }
}

TEST_F(WorkoutLibrarySortTest, AnOfferOpenedForAnEventRaceDownloadsAtOnce) {
    lib().readAllExercises(nullptr);
    // An offer in two variants, the race's one without media: outside a race the row shows its
    // info rows to choose one.
    for (const bool audio : {false, true}) {
        // Two offers share the code "rk500" and differ only in containsAudio and file name, giving
        // one grid row with two variants.
        auto offer = std::make_shared<TDownloadExercise>();
        offer->code = "rk500";
        offer->name = "Race Offer";
        offer->containsAudio = audio;
        // The variant without audio is written to race.pdzx, the file the race case looks for.
        offer->pdzxFilename = root.file(audio ? "race-a.pdzx" : "race.pdzx");
        // The content is a single line, so any written file is small and its name alone shows
        // which variant was downloaded.
        offer->pdzxContent = std::make_unique<std::vector<std::string>>(std::vector<std::string>{"<x/>"});
        lib().displayExerciseList.addEntry(offer);
    }
    // The grid is rebuilt so that the added offers get a row.
    lib().buildExerciseGrid();
    // The race's session is joined elsewhere.
    form->groupRemote.prepareGroupSessionX = [](bool) {};
    struct Case {
        const char* raceCode;
        bool downloads;
    };
    for (const Case& c : {Case{"", false}, Case{"RACE-7", true}}) {
        SCOPED_TRACE(c.raceCode);
        testsupport::LogCapture log;
        // The download flags are reset in each case, so a download from the race case cannot leak
        // into the other.
        form->groupRemote.eventFormCreated = true;
        form->groupRemote.eventRaceCode = c.raceCode;
        form->contentCloud.inEventDownloadFiles = false;
        form->contentCloud.inDownloadFiles = false;
        grid().selectRow(rowOf("Race Offer"));
        workoutlibrary::sgExercisesDblClickInner(lib(), nullptr, false, false);
        const std::string text = log.text();
        // The selected entry is an offer and has no TExercise, so both cases go down the offer
        // path.
        EXPECT_NE(text.find("sgExercisesDblClickInner: no TExercise"), std::string::npos) << text;
        // Only with a race code is race.pdzx written, the variant without media; outside a race
        // nothing is downloaded.
        EXPECT_EQ(text.find("Write " + root.file("race.pdzx")) != std::string::npos, c.downloads) << text;
        EXPECT_EQ(form->contentCloud.inEventDownloadFiles, c.downloads);
    }
    // Resets the event state so later tests start outside a race.
    form->groupRemote.eventFormCreated = false;
    form->groupRemote.eventRaceCode.clear();
}

TEST_F(WorkoutLibrarySortTest, ThresholdPowerWarningNamesTheRidersConcerned) {
    lib().readAllExercises(nullptr);
    lib().readExercise(grid().cellText(11, rowOf("Sweet Spot 3x10")), true, false, false, false, true);
    // The warning check is run against a ratio workout; the assertion guards that precondition.
    ASSERT_TRUE(lib().exercise && lib().exercise->isRatioExercise());
    rider1 = std::make_unique<TRider>();
    rider1->name = "Anna";
    rider2 = std::make_unique<TRider>();
    rider2->name = "Ben";
    struct Case {
        const char* name;
        bool shown1, shown2;
        int ftp1, ftp2;
        const char* type1;
        const char* type2;
        const char* info;  // expected prefix, or null for none
    };
    // Case four gives rider 1 an FTP of -1 and is still named, so a negative value is treated like
    // 0.
    const Case cases[] = {
        {"both without power, both on bikes", true, true, 0, 0, "Road", "MTB", "Anna+Ben: "},
        {"rider 1 runs, rider 2 rides", true, true, 0, 0, "Run", "Road", "Anna+Ben: "},
        {"one rider without power, not on a bike", true, false, 0, 200, "Run", "Road", nullptr},
        {"one rider without power on a bike", true, false, -1, 200, "Road", "Road", "Anna: "},
        {"rider 2 only", false, true, 0, 0, "Run", "Road", "Ben: "},
        {"both have a threshold power", true, true, 250, 200, "Road", "Road", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rider1->typeStr = c.type1;
        rider2->typeStr = c.type2;
        // Both riders are always set; only the panel visibility in pRider1/pRider2 decides which
        // ones count.
        form->workoutRun.rider1 = rider1.get();
        form->workoutRun.rider2 = rider2.get();
        form->workoutRun.ftp1 = c.ftp1;
        form->workoutRun.ftp2 = c.ftp2;
        control<ui::Control>("pRider1").visible = c.shown1;
        // The rRider panels are kept hidden in every case, so only the pRider panels vary.
        control<ui::Control>("rRider1").visible = false;
        control<ui::Control>("pRider2").visible = c.shown2;
        control<ui::Control>("rRider2").visible = false;
        // Drains any pending info first, so the second takeInfo returns only what
        // checkForBikeOrFTP produced.
        form->questions.takeInfo();
        workoutlibrary::checkForBikeOrFTP(lib());
        const auto info = form->questions.takeInfo();
        if (!c.info) {
            EXPECT_FALSE(info);
            continue;
        }
        ASSERT_TRUE(info);
        // rfind with position 0 succeeds only at the start, so this checks that the text begins
        // with the expected names.
        EXPECT_EQ(info->text.rfind(c.info, 0), 0u) << info->text;
        EXPECT_NE(info->text.find("start a FTP-Ramp-Test"), std::string::npos);
        // Sweet Spot is not a test workout, so the text must not mention SIM-Mode.
        EXPECT_EQ(info->text.find("SIM-Mode"), std::string::npos) << "not a test workout";
    }
    // Clears the pointers before the riders go away with the fixture.
    form->workoutRun.rider1 = nullptr;
    form->workoutRun.rider2 = nullptr;
}

TEST_F(WorkoutLibrarySortTest, FinishedDownloadTakesTheOffersPlace) {
    lib().readAllExercises(nullptr);
    // An offer of its own code, as the content list would add it.
    auto offer = std::make_shared<TDownloadExercise>();
    // The code "dlx1" matches no local workout, so the offer gets a row of its own.
    offer->code = "dlx1";
    offer->name = "Offered Ride";
    offer->group = "Offers";
    offer->containsAudio = true;
    lib().displayExerciseList.addEntry(offer);
    lib().buildExerciseGrid();
    const int row = rowOf("Offered Ride");
    ASSERT_NE(row, -1);
    // Column 8 carries the action in its cell data, so std::any_cast reads the stored string.
    EXPECT_EQ(std::any_cast<std::string>(grid().cell(8, row).data), "Download");
    const std::string key = grid().cellText(11, row);
    // The finished download is pointed at an existing local workout file.
    form->rideDisplay.downloadPDZXFilename = root.file("my/Plain.pdzx");
    // Merging the download into its offer rewrites downloadPDZXFilename to the row key plus "-A",
    // for example key "12" gives "12-A".
    workoutlibrary::updateExerciseGrid(lib(), offer);
    EXPECT_EQ(form->rideDisplay.downloadPDZXFilename, key + "-A");
    const TDisplayExercise& entry = *lib().displayExerciseList[TStringUtils::myStrToInt(key, -1)];
    // The entry now holds a local audio variant, and that variant takes over the offer's group.
    ASSERT_TRUE(isLocalExercise(entry.audioExercise.get()));
    EXPECT_EQ(entry.audioExercise->group, "Offers");
    // With a local variant present, the action changes from "Download" to "Choose".
    EXPECT_EQ(std::any_cast<std::string>(grid().cell(8, row).data), "Choose");

    // A download whose offer is gone is added as a new entry and the grid is built again.
    const int count = lib().displayExerciseList.count();
    {
        std::ifstream in(root.file("my/Plain.pdzx"), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // "<code>lbpl</code>" is 17 characters long, so the whole tag is swapped and the copy gets
        // a code no entry has.
        text.replace(text.find("<code>lbpl</code>"), 17, "<code>lbnew</code>");
        // "Plain Own" is 9 characters long; the new name lets the test find the new row.
        text.replace(text.find("Plain Own"), 9, "Fresh Ride");
        std::ofstream(root.file("Fresh.pdzx"), std::ios::binary) << text;
    }
    form->rideDisplay.downloadPDZXFilename = root.file("Fresh.pdzx");
    // A fresh offer object matches no listed entry, so the file is added as a new entry.
    workoutlibrary::updateExerciseGrid(lib(), std::make_shared<TDownloadExercise>());
    EXPECT_EQ(lib().displayExerciseList.count(), count + 1);
    // The grid holds the header plus count + 1 entries.
    EXPECT_EQ(grid().rowCount(), count + 2);
    EXPECT_NE(rowOf("Fresh Ride"), -1);
    // A file without workout changes nothing.
    form->rideDisplay.downloadPDZXFilename = root.file("missing.pdzx");
    workoutlibrary::updateExerciseGrid(lib(), offer);
    EXPECT_EQ(grid().rowCount(), lib().displayExerciseList.count() + 1);
}

TEST_F(WorkoutLibrarySortTest, HoverImagesOfTheGridButtons) {
    const struct {
        const char* image;
        const char* button;
        const char* normal;
    } cases[] = {{"iExercisesUp", "sgExercisesUp", "ArrowUp"},
                 {"iExercisesDown", "sgExercisesDown", "ArrowDown"},
                 {"iExercisesPanelClose", "sgExercisesPanelClose", "ClosePanel"},
                 {"iExercisesClearFilter", "btExercisesClearFilter", "ClearFilter"}};
    // The clear-filter button is enabled so that its hover image changes like the others.
    control<ui::Control>("btExercisesClearFilter").enabled = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        auto& image = control<ui::Image>(c.image);
        auto& button = control<ui::Control>(c.button);
        button.onMouseEnter(&button);
        // Hovering appends "H" to the normal bitmap name, and leaving restores the normal name.
        EXPECT_EQ(image.bitmapName, std::string(c.normal) + "H");
        button.onMouseLeave(&button);
        EXPECT_EQ(image.bitmapName, c.normal);
    }
    // A disabled clear-filter button keeps its picture.
    auto& clear = control<ui::Image>("iExercisesClearFilter");
    control<ui::Control>("btExercisesClearFilter").enabled = false;
    // The disabled picture is set by hand here, and entering the image itself must leave it
    // untouched.
    clear.bitmapName = "ClearFilterD";
    clear.onMouseEnter(&clear);
    EXPECT_EQ(clear.bitmapName, "ClearFilterD");
}

TEST_F(WorkoutLibrarySortTest, DownloadBarsMoveIntoTheWorkoutsPage) {
    auto& page = control<ui::Control>("pWorkouts");
    auto& step = control<ui::Control>("pbDownloadStep");
    auto& all = control<ui::Control>("pbDownloadAll");
    const auto& search = control<ui::Control>("eExerciseSearch");
    const auto& clear = control<ui::Control>("btExercisesClearFilter");
    // With the GPX filter button hidden, the bars are stacked under the search field.
    control<ui::Control>("btExercisesOpenGPX").visible = false;
    control<ui::Control>("lExercises").visible = true;
    // The call moves both bars into pWorkouts and hides the title and the plan button.
    lib().showExerciseDownloadProgress();
    EXPECT_EQ(step.parent(), &page);
    EXPECT_EQ(all.parent(), &page);
    EXPECT_TRUE(step.visible && all.visible);
    EXPECT_FALSE(control<ui::Control>("lExercises").visible);
    EXPECT_FALSE(control<ui::Control>("btExercisesActivatePlan").visible);
    EXPECT_FLOAT_EQ(step.x, search.x);
    EXPECT_FLOAT_EQ(step.y, 6);
    EXPECT_FLOAT_EQ(all.y, 36);
    // The lower bar spans the search field and the clear-filter button together.
    EXPECT_FLOAT_EQ(all.width, search.width + clear.width);
    EXPECT_FLOAT_EQ(all.height, 27);
    // Beside the GPX filter button: side by side at 33.
    control<ui::Control>("btExercisesOpenGPX").visible = true;
    // The layout is applied again after the GPX button becomes visible.
    lib().showExerciseDownloadProgress();
    // Two bars with a 5-pixel gap share the title width; for example, a width of 405 gives 200
    // each.
    const float half = (control<ui::Control>("lExercises").width - 5) / 2;
    EXPECT_FLOAT_EQ(step.x, grid().x);
    EXPECT_FLOAT_EQ(step.y, 33);
    EXPECT_FLOAT_EQ(step.width, half);
    // The second bar starts after the first bar plus the 5-pixel gap.
    EXPECT_FLOAT_EQ(all.x, step.x + step.width + 5);
}

TEST_F(WorkoutLibrarySortTest, LongTapActsAsADoubleClickExceptOverThePageButtons) {
    lib().readAllExercises(nullptr);
    const int ramp = rowOf("Ramp Test");
    grid().selectRow(ramp);
    testsupport::LogCapture log;
    ui::GestureInfo tap;
    tap.id = ui::GestureInfo::Id::LongTap;
    const ui::Control& up = control<ui::Control>("sgExercisesUp");
    // Two pixels inside sgExercisesUp's left edge in absolute coordinates, so the tap lands over a
    // page button.
    tap.location = {up.localToAbsolute({0, 0}).x + 2, 300};
    bool handled = false;
    grid().onGesture(&grid(), tap, handled);
    EXPECT_FALSE(handled);
    // An unhandled tap queues no row.
    EXPECT_EQ(form->selectSGExercisesRow, -1);
    tap.location = {200, 300};
    // A tap away from the buttons is handled and queues the selected row, the same as a double
    // click.
    grid().onGesture(&grid(), tap, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(form->selectSGExercisesRow, ramp);
    EXPECT_TRUE(log.contains("sgExercisesGesture: start (0) LongTap"));
    // A pan is only logged.
    form->selectSGExercisesRow = -1;
    handled = false;
    tap.id = ui::GestureInfo::Id::Pan;
    grid().onGesture(&grid(), tap, handled);
    EXPECT_FALSE(handled);
    EXPECT_EQ(form->selectSGExercisesRow, -1);
}
