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
    bool image(int col, int row, const char* name) {
        const ui::GridCell* cell = paths().cellIf(col, row);
        const auto* set = cell ? std::any_cast<std::string>(&cell->data) : nullptr;
        return set && *set == name && (cell->bitmap == form->getFNCBitmap(name));
    }
    bool noImage(int col, int row) { return !image(col, row, "Delete4") && !image(col, row, "Checked") &&
                                            !image(col, row, "Unchecked") && !image(col, row, "Search"); }
    void tick(int row) {
        list().cell(0, row).checked = !list().cell(0, row).checked;
        page().sgStorageFilesCellCheckBoxClick(0, row);
    }
    testsupport::TempDir app{"storage-app"};
    testsupport::TempDir ref{"storage-ref"};
    testsupport::TempDir drives{"storage-drives"};
};

}  // namespace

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
    fs::create_directories(drives.file("stick/Pedalzon"));
    form->externalDevice1 = drives.file("stick/Pedalzon") + "/";
    form->externalDevice2 = drives.file("gone/Pedalzon") + "/";
    form->downloadDeviceM = 1;
    page().tiStorageClick(nullptr);
    // "not found" only in the unplugged stick's row.
    EXPECT_EQ(paths().cellText(4, 3), "not found");
    EXPECT_EQ(paths().cellText(5, 3), "not found");
    for (int row : {1, 2}) EXPECT_NE(paths().cellText(4, row), "not found") << row;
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
    ui::App::instance().hooks.folderDialog = [](const ui::FileDialogOptions&) -> std::optional<std::string> {
        return std::nullopt;
    };
    page().sgStorageCellClick(3, 3);
    EXPECT_EQ(form->externalDevice2, "");
    EXPECT_TRUE(paths().cellText(1, 3).empty());
}

TEST_F(StoragePageTest, DriveSearchFillsTheEmptyPathAndReportsNoHit) {
    fs::create_directories(drives.file("sdb/Pedalzon"));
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
    EXPECT_EQ(control<ui::Control>("btStorageProcessCopy").tagString, "delete");
    EXPECT_FALSE(control<ui::Control>("btStorageProcessMove").visible);
    EXPECT_EQ(label(), "2 entries (1/0/1)");
    ASSERT_EQ(list().rowCount(), 3);
    EXPECT_EQ(list().cellText(6, 1), old);
    EXPECT_EQ(list().cellText(5, 1), "not used");
    EXPECT_EQ(list().cellText(1, 1), "{appRef}/downloads/media/");
    EXPECT_EQ(list().cellText(5, 2), "not found (" + missing->filename + ")");
    EXPECT_EQ(list().cellText(4, 2), "-");
    EXPECT_FALSE(list().cell(0, 2).checkBox);
    tick(1);
    page().btStorageProcessMoveClick(&control<ui::Control>("btStorageProcessCopy"));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(image));
    EXPECT_EQ(label(), "1 files deleted.");
    // The check ran again after the deletion.
    EXPECT_EQ(list().rowCount(), 2);
}

TEST_F(StoragePageTest, AfterALibraryDeletionUnusedDownloadsAreOfferedAndGoOnYes) {
    const std::string used = ref.write("downloads/images/used.jpg", "u");
    const std::string unused = ref.write("downloads/media/unused.mp4", "x");
    const std::string outsideDownloads = ref.write("video/other.mp4", "x");
    auto workout = std::make_shared<TExercise>();
    workout->code = "c1";
    workout->filename = ref.file("downloads/exercises/Hill.pdzx");
    workout->startImage = used;
    form->workoutLibrary.displayExerciseList.addEntry(workout);
    testsupport::LogCapture log;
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
