// The storage page on the real window: the paths grid, removing and choosing alternate paths,
// download targets, the drive search, the clean-up check, a copy listing processed, and the
// removable files offered after a library workout was deleted.
#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "mainform/history/StoragePage.h"
#include "model/DisplayExercises.h"
#include "model/Exercises.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Fixture on the real window. The form's application and reference paths point to temporary trees,
// and reading exercises and play files is replaced by calls that do nothing when the page invokes
// them.
class StoragePageTest : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        form->appPath = app.dir();
        form->appPathRef = ref.dir();
        form->workoutLibrary.readAllExercises = [](TStatusF*) {};
        form->media.readPlayFiles = [](ui::Control*) {};
    }
    StoragePage& page() { return *form->rideHistory.storagePage; }
    ui::Grid& paths() { return control<ui::Grid>("sgStorage"); }
    ui::Grid& list() { return control<ui::Grid>("sgStorageFiles"); }
    std::string label() { return control<ui::TextControl>("lStorage").text; }
    // True only when the cell exists, its data holds the image name as a string and its bitmap is
    // the form's bitmap for that name. The pointer form of any_cast gives null for another data
    // type instead of throwing.
    bool image(int col, int row, const char* name) {
        const ui::GridCell* cell = paths().cellIf(col, row);
        const auto* set = cell ? std::any_cast<std::string>(&cell->data) : nullptr;
        return set && *set == name && (cell->bitmap == form->getFNCBitmap(name));
    }
    bool noImage(int col, int row) { return !image(col, row, "Delete4") && !image(col, row, "Checked") &&
                                            !image(col, row, "Unchecked") && !image(col, row, "Search"); }
    // Flips the box as a user click would, then calls the page's handler, which spreads the tick
    // to the rows a group row covers.
    void tick(int row) {
        list().cell(0, row).checked = !list().cell(0, row).checked;
        page().sgStorageFilesCellCheckBoxClick(0, row);
    }
    testsupport::TempDir app{"storage-app"};
    testsupport::TempDir ref{"storage-ref"};
    testsupport::TempDir drives{"storage-drives"};
};

}  // namespace

// Row 1 is the standard path, rows 2 and 3 the two alternate paths. With no alternate paths set,
// only the search image shows on their rows, both target columns are checked on row 1, columns 2
// and 7 are collapsed to width 0, and processing is disabled.
TEST_F(StoragePageTest, WithoutAlternatePathsOnlyNamesAndSearchImagesShow) {
    page().tiStorageClick(nullptr);
    EXPECT_EQ(paths().cellText(1, 1), ref.dir());
    EXPECT_NE(paths().cellText(4, 1), "???");
    for (int row : {2, 3}) {
        EXPECT_TRUE(paths().cellText(1, row).empty());
        EXPECT_TRUE(image(3, row, "Search"));
        EXPECT_TRUE(noImage(2, row));
        EXPECT_TRUE(paths().cellText(4, row).empty());
    }
    EXPECT_TRUE(image(8, 1, "Checked"));
    EXPECT_TRUE(image(9, 1, "Checked"));
    EXPECT_EQ(paths().columnWidth(2), 0);
    EXPECT_EQ(paths().columnWidth(7), 0);
    EXPECT_TRUE(paths().cellText(6, 1).empty());
    EXPECT_FALSE(control<ui::Control>("btStorageProcessCopy").enabled);
}

TEST_F(StoragePageTest, PathsTargetsAndAnUnpluggedStick) {
    // The first stick exists and the second does not; downloadDeviceM 1 puts the media target on
    // the first alternate path's row.
    fs::create_directories(drives.file("stick/Pedalzon"));
    form->externalDevice1 = drives.file("stick/Pedalzon") + "/";
    form->externalDevice2 = drives.file("gone/Pedalzon") + "/";
    form->downloadDeviceM = 1;
    page().tiStorageClick(nullptr);
    // "not found" only in the unplugged stick's row.
    EXPECT_EQ(paths().cellText(4, 3), "not found");
    EXPECT_EQ(paths().cellText(5, 3), "not found");
    for (int row : {1, 2}) EXPECT_NE(paths().cellText(4, row), "not found") << row;
    // Column 6 labels the other paths relative to each row: row 1 lists the two alternates, row 2
    // the standard path, so column 7 gets a width.
    EXPECT_EQ(paths().cellText(6, 1), "Alt-Path 1");
    EXPECT_EQ(paths().cellText(7, 1), "Alt-Path 2");
    EXPECT_EQ(paths().cellText(6, 2), "Standard-Path");
    EXPECT_GT(paths().columnWidth(7), 0);
    EXPECT_TRUE(image(9, 2, "Checked"));
    EXPECT_TRUE(image(9, 1, "Unchecked"));

    // Removing the media target's path moves "Checked" to the standard path.
    page().sgStorageCellClick(2, 2);
    EXPECT_EQ(form->externalDevice1, "");
    EXPECT_EQ(form->downloadDeviceM, 0);
    EXPECT_TRUE(image(9, 1, "Checked"));
    EXPECT_TRUE(noImage(9, 2));
    EXPECT_TRUE(control<ui::Control>("btStorageSearch").enabled);
    EXPECT_TRUE(paths().cellText(6, 1).empty());

    // Choosing a folder: "Pedalzon" added and made; both set disables the search.
    fs::create_directories(drives.file("e/Music"));
    // The folder dialog answers e/Music; the page appends the product folder and creates it. With
    // both alternate paths now set, the search is disabled.
    ui::App::instance().hooks.folderDialog = [&](const ui::FileDialogOptions&) -> std::optional<std::string> {
        return drives.file("e/Music");
    };
    page().sgStorageCellClick(3, 2);
    EXPECT_EQ(form->externalDevice1, drives.file("e/Music") + "/Pedalzon/");
    EXPECT_TRUE(fs::is_directory(form->externalDevice1));
    EXPECT_FALSE(control<ui::Control>("btStorageSearch").enabled);
    EXPECT_TRUE(image(2, 2, "Delete4"));
    // The workout target follows a click into column 8.
    page().sgStorageCellClick(8, 2);
    EXPECT_EQ(form->downloadDeviceE, 1);
    EXPECT_TRUE(image(8, 2, "Checked"));
    EXPECT_TRUE(image(8, 1, "Unchecked"));
}

TEST_F(StoragePageTest, CancellingTheFolderChoiceOnAnEmptyPathChangesNothing) {
    page().tiStorageClick(nullptr);
    // A cancelled dialog leaves the second path empty and its cell blank.
    ui::App::instance().hooks.folderDialog = [](const ui::FileDialogOptions&) -> std::optional<std::string> {
        return std::nullopt;
    };
    page().sgStorageCellClick(3, 3);
    EXPECT_EQ(form->externalDevice2, "");
    EXPECT_TRUE(paths().cellText(1, 3).empty());
}

TEST_F(StoragePageTest, DriveSearchFillsTheEmptyPathAndReportsNoHit) {
    fs::create_directories(drives.file("sdb/Pedalzon"));
    // The mount list has sda without the product folder and sdb with it. The first search fills
    // the first empty path with sdb. The second finds only sdb, which is already set, so it
    // reports no new path and shows an info.
    page().listMountPoints = [this] {
        return std::vector<std::string>{drives.file("sda") + "/", drives.file("sdb") + "/"};
    };
    page().tiStorageClick(nullptr);
    page().btStorageSearchClick(nullptr);
    EXPECT_EQ(form->externalDevice1, drives.file("sdb") + "/Pedalzon/");
    EXPECT_EQ(form->externalDevice2, "");
    EXPECT_EQ(label(), "Found 1 new path");
    page().btStorageSearchClick(nullptr);
    EXPECT_EQ(label(), "Won't found any new paths");
    const auto info = form->questions.takeInfo();
    ASSERT_TRUE(info);
    EXPECT_NE(info->text.find("I can´t find another USB-Stick"), std::string::npos);
}

TEST_F(StoragePageTest, CopyListingTickedAndCopiedWithCompanions) {
    testsupport::TempDir stick{"storage-page-stick"};
    for (const char* f : {"downloads/exercises/Ride.pdzp", "downloads/exercises/Ride.pdzx",
                          "downloads/media/03 - Song.mp3", "downloads/media/Song.en.txt", "downloads/media/known.pdzf"})
        stick.write(std::string("Pedalzon/") + f, f);
    form->externalDevice1 = stick.dir() + "Pedalzon/";
    page().tiStorageClick(nullptr);
    // Column 6 of row 2 lists copies from the first stick to the standard path. Seven rows plus
    // the header give 8, with the merged Ride row at row 5.
    page().sgStorageCellClick(6, 2);
    EXPECT_EQ(control<ui::Control>("btStorageProcessCopy").tagString, "copy");
    ASSERT_EQ(list().rowCount(), 8);
    EXPECT_EQ(list().cellText(3, 5), "pdzx+pdzp");
    // The exercises folder row ticks its run and stops at the media folder.
    tick(3);
    EXPECT_TRUE(list().cell(0, 4).checked);
    EXPECT_TRUE(list().cell(0, 5).checked);
    EXPECT_FALSE(list().cell(0, 6).checked);
    tick(3);
    // Row 1 is the All row; it ticks every row. The five stick files are copied, companions
    // included.
    tick(1);
    for (int r = 2; r < list().rowCount(); ++r) EXPECT_TRUE(list().cell(0, r).checked) << r;
    page().btStorageProcessMoveClick(&control<ui::Control>("btStorageProcessCopy"));
    EXPECT_EQ(label(), "5 files copied.");
    for (const char* f : {"downloads/media/Song.en.txt", "downloads/exercises/Ride.pdzx", "downloads/media/known.pdzf"})
        EXPECT_TRUE(fs::exists(ref.dir() + f)) << f;
    // The listing was repeated: nothing is missing any more.
    EXPECT_EQ(list().rowCount(), 1);
}

TEST_F(StoragePageTest, CleanUpOffersUnusedAndMissingFilesAndDeletesTheTickedOnes) {
    // The start image is used by Hill, Old.mp4 is unused, and Gone's image does not exist.
    const std::string image = ref.write("images/start.jpg", "jpg");
    const std::string old = ref.write("downloads/media/Old.mp4", "old");
    auto workout = std::make_shared<TExercise>();
    workout->code = "c1";
    workout->filename = ref.file("downloads/exercises/Hill.pdzx");
    workout->startImage = image;
    auto missing = std::make_shared<TExercise>();
    missing->code = "c2";
    missing->filename = ref.file("downloads/exercises/Gone.pdzx");
    missing->startImage = ref.file("images/gone.jpg");
    form->workoutLibrary.displayExerciseList.addEntry(workout);
    form->workoutLibrary.displayExerciseList.addEntry(missing);
    page().tiStorageClick(nullptr);
    page().btStorageCleanUpClick(nullptr);
    // The check switches the process button to delete and hides the move button. The summary shows
    // 1 not used, 0 duplicates and 1 not found.
    EXPECT_EQ(control<ui::Control>("btStorageProcessCopy").tagString, "delete");
    EXPECT_FALSE(control<ui::Control>("btStorageProcessMove").visible);
    EXPECT_EQ(label(), "2 entries (1/0/1)");
    ASSERT_EQ(list().rowCount(), 3);
    EXPECT_EQ(list().cellText(6, 1), old);
    EXPECT_EQ(list().cellText(5, 1), "not used");
    EXPECT_EQ(list().cellText(1, 1), "{appRef}/downloads/media/");
    // The not-found row names the workout, shows "-" as its size and has no box to tick.
    EXPECT_EQ(list().cellText(5, 2), "not found (" + missing->filename + ")");
    EXPECT_EQ(list().cellText(4, 2), "-");
    EXPECT_FALSE(list().cell(0, 2).checkBox);
    tick(1);
    // Only the ticked unused file is deleted; the used image remains. The repeated check lists
    // only the not-found row under the header.
    page().btStorageProcessMoveClick(&control<ui::Control>("btStorageProcessCopy"));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(image));
    EXPECT_EQ(label(), "1 files deleted.");
    // The check ran again after the deletion.
    EXPECT_EQ(list().rowCount(), 2);
}

TEST_F(StoragePageTest, AfterALibraryDeletionUnusedDownloadsAreOfferedAndGoOnYes) {
    // Only used.jpg is referenced, by the Hill workout; unused.mp4 lies under downloads and
    // other.mp4 outside it.
    const std::string used = ref.write("downloads/images/used.jpg", "u");
    const std::string unused = ref.write("downloads/media/unused.mp4", "x");
    const std::string outsideDownloads = ref.write("video/other.mp4", "x");
    auto workout = std::make_shared<TExercise>();
    workout->code = "c1";
    workout->filename = ref.file("downloads/exercises/Hill.pdzx");
    workout->startImage = used;
    form->workoutLibrary.displayExerciseList.addEntry(workout);
    testsupport::LogCapture log;
    // The check leaves a question that riderDisplayStep32 shows. It names the unused download but
    // not the file outside downloads, and yes deletes only that download.
    page().checkForRemovableFiles();
    form->rideDisplay.riderDisplayStep32();
    ASSERT_TRUE(form->pQuestion->visible);
    const std::string shown = form->lQuestion->text();
    EXPECT_NE(shown.find("unused.mp4"), std::string::npos);
    EXPECT_EQ(shown.find("other.mp4"), std::string::npos);
    form->btQuestionYes->click();
    EXPECT_FALSE(fs::exists(unused));
    EXPECT_TRUE(fs::exists(used));
    EXPECT_TRUE(fs::exists(outsideDownloads));
    // Nothing left: only logged.
    page().checkForRemovableFiles();
    EXPECT_FALSE(form->questions.takeQuestion());
    EXPECT_NE(log.text().find("Check for removable files: nothing to delete"), std::string::npos);
}

TEST_F(StoragePageTest, HeaderDropDownsFilterTheCleanUpListAndHiddenRowsAreNotDeleted) {
    const std::string video = ref.write("downloads/media/Old.mp4", "old");
    const std::string clip = ref.write("downloads/video/Clip.mp4", "clip");
    const std::string picture = ref.write("downloads/images/Old.jpg", "jpg");
    auto missing = std::make_shared<TExercise>();
    missing->code = "c2";
    missing->filename = ref.file("downloads/exercises/Gone.pdzx");
    missing->startImage = ref.file("images/gone.jpg");
    form->workoutLibrary.displayExerciseList.addEntry(missing);
    page().tiStorageClick(nullptr);
    // No listing yet: no column offers values.
    for (int col = 0; col < list().colCount(); ++col) EXPECT_FALSE(page().sgStorageFilesNeedFilterDropDown(col)) << col;
    page().btStorageCleanUpClick(nullptr);
    // The header plus three unused files and the not-found row make 5 rows. Check-box column 0 and
    // full-name column 6 offer nothing; columns 1 to 5 do.
    ASSERT_EQ(list().rowCount(), 5);
    // Neither the check boxes nor the hidden full name offer values.
    const bool offers[] = {false, true, true, true, true, true, false};
    for (int col = 0; col < 7; ++col) {
        EXPECT_EQ(page().sgStorageFilesNeedFilterDropDown(col), offers[col]) << col;
        EXPECT_EQ(list().hasDropDownZone(col), offers[col]) << col;
    }
    struct Offer {
        int col;
        std::vector<std::string> values;
    };
    // Each list starts with "(All)" and follows with distinct values sorted without regard to
    // case, so the two "Old" files give one entry.
    const Offer values[] = {
        {3, {"(All)", "jpg", "mp4"}},
        {5, {"(All)", "not found (" + missing->filename + ")", "not used"}},
        {2, {"(All)", "Clip", "gone", "Old"}},
        {0, {}},
        {6, {}},
    };
    for (const Offer& o : values) EXPECT_EQ(page().sgStorageFilesFilterValues(o.col), o.values) << o.col;
    // The arrow's zone leaves room for the header text.
    for (int col = 1; col <= 5; ++col) EXPECT_GT(list().columnWidth(col), ui::Grid::kDropDownZone + 20) << col;

    // "mp4" through the drop-down that a click at the header's right edge opens.
    const ui::RectF typeHeader = list().cellRect(3, 0);
    ASSERT_FALSE(typeHeader.isEmpty());
    list().clickAt({typeHeader.right - 4, typeHeader.top + 4});
    auto* menu = list().findChildAs<ui::PopupMenu>("sgStorageFilesFilterDropDown");
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->items.size(), 3u);
    ASSERT_TRUE(menu->clickItem({2}));
    EXPECT_EQ(list().visibleRowCount(), 3);
    for (int r = 1; r < list().rowCount(); ++r) EXPECT_EQ(list().isRowHidden(r), list().cellText(3, r) != "mp4") << r;

    // Every box ticked, the hidden picture's too: only what is shown goes.
    for (int r = 1; r < list().rowCount(); ++r)
        if (list().cell(0, r).checkBox) list().cell(0, r).checked = true;
    page().btStorageProcessMoveClick(&control<ui::Control>("btStorageProcessCopy"));
    EXPECT_EQ(label(), "2 files deleted.");
    EXPECT_FALSE(fs::exists(video));
    EXPECT_FALSE(fs::exists(clip));
    EXPECT_TRUE(fs::exists(picture));
    // The repeated check keeps the filter: nothing of type mp4 is left to show.
    ASSERT_EQ(list().rowCount(), 3);
    EXPECT_EQ(list().visibleRowCount(), 1);
    // "(All)" shows every row again.
    page().sgStorageFilesFilterSelect(3, std::nullopt);
    EXPECT_EQ(list().visibleRowCount(), 3);
    EXPECT_FALSE(list().filterActive());

    // A filter of the check does not carry over into a copy listing.
    page().sgStorageFilesFilterSelect(5, "not used");
    EXPECT_EQ(list().visibleRowCount(), 2);
    testsupport::TempDir stick{"storage-filter-stick"};
    stick.write("Pedalzon/downloads/media/Song.mp3", "s");
    form->externalDevice1 = stick.dir() + "Pedalzon/";
    page().tiStorageClick(nullptr);
    page().btStorageCleanUpClick(nullptr);
    EXPECT_TRUE(list().filter.empty());
    page().sgStorageFilesFilterSelect(3, "jpg");
    page().sgStorageCellClick(6, 2);
    EXPECT_TRUE(list().filter.empty());
    EXPECT_EQ(list().visibleRowCount(), list().rowCount());
}

TEST_F(StoragePageTest, GroupRowsOfAFilteredCopyListingTickOnlyTheRowsShown) {
    testsupport::TempDir stick{"storage-filter-copy"};
    for (const char* f : {"downloads/exercises/Ride.pdzp", "downloads/exercises/Ride.pdzx", "downloads/media/Song.mp3",
                          "downloads/media/Tune.mp3", "downloads/media/Clip.mp4"})
        stick.write(std::string("Pedalzon/") + f, f);
    form->externalDevice1 = stick.dir() + "Pedalzon/";
    page().tiStorageClick(nullptr);
    page().sgStorageCellClick(6, 2);
    // The type values include the merged pdzx+pdzp type.
    EXPECT_EQ(page().sgStorageFilesFilterValues(3), (std::vector<std::string>{"(All)", "mp3", "mp4", "pdzx+pdzp"}));
    int mediaRow = -1;
    std::vector<int> mediaFiles;
    for (int r = 1; r < list().rowCount(); ++r) {
        if (list().cellText(1, r) != "downloads/media/") continue;
        // In the media folder, the group row has an empty column 5; its three file rows do not.
        if (list().cellText(5, r).empty()) mediaRow = r;
        else mediaFiles.push_back(r);
    }
    ASSERT_GT(mediaRow, 0);
    ASSERT_EQ(mediaFiles.size(), 3u);
    // Only the folder rows shown: the media folder's tick leaves its hidden files alone,
    // and nothing is copied.
    page().sgStorageFilesFilterSelect(2, "All in Dir");
    ASSERT_FALSE(list().isRowHidden(mediaRow));
    for (int r : mediaFiles) ASSERT_TRUE(list().isRowHidden(r));
    tick(mediaRow);
    for (int r : mediaFiles) EXPECT_FALSE(list().cell(0, r).checked) << r;
    page().btStorageProcessMoveClick(&control<ui::Control>("btStorageProcessCopy"));
    EXPECT_EQ(label(), "0 files copied.");
    EXPECT_FALSE(fs::exists(ref.dir() + "downloads/media/Song.mp3"));
    // The same listing came again and keeps the filter; "(All)" shows every row, and the
    // folder's tick now reaches its files.
    EXPECT_TRUE(list().isRowHidden(mediaFiles.front()));
    // Once the filter is cleared, the same folder tick reaches all three files.
    page().sgStorageFilesFilterSelect(2, std::nullopt);
    ASSERT_EQ(list().visibleRowCount(), list().rowCount());
    tick(mediaRow);
    for (int r : mediaFiles) EXPECT_TRUE(list().cell(0, r).checked) << r;
}
