// The save/open panel on the headless window: opening, drives, listing, selecting,
// navigating, the file-name edit and the cleaning of a typed name on OK.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/MyLog.h"
#include "mainform/history/RideStorage.h"
#include "mainform/shell/PedalzonF.h"
#include "tests/mainform/run/RunFixture.h"
#include "tests/mainform/shell/PagesFixture.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Fixture for the save/open panel. It builds a program-data folder holding a rides folder under a
// temporary home and points the form at both. It swaps the storage's drive listing, OK action and
// ride loader for lambdas that read or write the fixture's fields, so a test can change the drives
// and then inspect what was confirmed or loaded.
class SaveOpenPanel : public PagesFixture {
protected:
    void SetUp() override {
        PagesFixture::SetUp();
        // The trailing slash is part of the value: the fallback test compares the directory label
        // and the last selection against this exact string.
        programData = (home.path() / "data").string() + "/";
        rides = programData + "Rides";
        fs::create_directories(rides);
        form->appPathRef = programData;
        // The trainings-open tests expect their listing and their create question to point at this
        // edit's folder.
        control<ui::Edit>("eConfigMyTrainingsDirectory").text = rides;
        // The lambda captures this, so a test can assign new drives before the next open and that
        // listing sees them. The default single root keeps the drive box hidden.
        form->rideHistory.storage->listDrives = [this] { return drives; };
        // Each confirmation is recorded as "OK " plus the ok number given to open, so a test can
        // match it against that argument.
        form->rideHistory.storage->otherSaveOpenActionOK = [this](int n) { actions.push_back("OK " + std::to_string(n)); };
        // Loading a ride is recorded as "load " plus the full path, kept apart from the OK
        // entries.
        form->rideHistory.storage->loadTraining = [this](const std::string& f) { actions.push_back("load " + f); };
    }
    // ok, cancel and mask default to 21, 0 and "*.pdzt". ShowSaveOpen leaves the listing pending,
    // so open calls list() right away or the grid would still hold the previous content.
    void open(TSaveOpenMode mode, const std::string& folder, const std::string& name, int ok = 21, int cancel = 0,
              const std::string& mask = "*.pdzt") {
        form->rideHistory.ShowSaveOpen(mode, "Info", folder, name, mask, ok, cancel);
        list();
    }
    // The pending listing, as the ride display tick performs it.
    void list() {
        // exchange(false) reads and clears the flag in one step, so each request lists once, and a
        // call with nothing pending changes nothing.
        if (form->rideDisplay.processDisplaySaveOpenGrid.exchange(false))
            form->rideHistory.doDisplaySaveOpenGrid(form->rideDisplay.saveOpenGridSelection);
    }
    void touch(const std::string& path) {
        // Missing parent folders are made first; the one-byte content plays no part in the
        // listings.
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "x";
    }
    ui::Grid& grid() { return control<ui::Grid>("sgSaveOpen"); }
    // Joins one column of every data row with commas and leaves out header row 0. For example,
    // rows "..", the sub folder and ride.pdzt give "..,<rides>/sub,ride.pdzt". A grid with only
    // its header gives "".
    std::string column(int col) {
        std::string out;
        for (int r = 1; r < grid().rowCount(); ++r) out += (r > 1 ? "," : "") + grid().cellText(col, r);
        return out;
    }
    std::string dirLabel() { return control<ui::Label>("lSaveOpenDir").text; }
    ui::Edit& nameEdit() { return control<ui::Edit>("eSaveOpenFilename"); }
    ui::CornerButton& ok() { return control<ui::CornerButton>("btSaveOpenOK"); }

    testsupport::TempDir home;
    std::string programData;
    std::string rides;
    // A single root drive keeps the drive box hidden until a test assigns two or more.
    std::vector<std::string> drives{"/"};
    std::vector<std::string> actions;
};

// Save mode with ok and cancel both 7: the panel covers the pages, the tab control and wizard are
// hidden, the menu is disabled, the edit holds the caller's name and stays editable, and the label
// shows the folder that was passed in.
TEST_F(SaveOpenPanel, OpensOverThePagesWithTheCallersTexts) {
    open(TSaveOpenMode::SAVEFILE, rides, "ride.pdzt", 7, 7);
    const ui::Control& panel = control<ui::Control>("pSaveOpen");
    EXPECT_TRUE(panel.visible);
    EXPECT_FALSE(form->TabControl->visible);
    EXPECT_FALSE(form->pWizard->visible);
    EXPECT_FALSE(form->pMenu->enabled);
    EXPECT_EQ(ok().text, "Save Result");
    EXPECT_EQ(nameEdit().text, "ride.pdzt");
    EXPECT_FALSE(nameEdit().readOnly);
    EXPECT_FALSE(control<ui::Control>("btSaveOpenHelp").visible);
    EXPECT_EQ(dirLabel(), rides);
    // Cancel stands level with OK, the grid between OK and the panel's bottom.
    EXPECT_FLOAT_EQ(control<ui::Control>("btSaveOpenCancel").y, ok().y);
    // Worked layout: with OK at y 40 and height 30, the grid starts at 40 + 30 + 7 = 77 and ends
    // 10 above the panel's bottom edge.
    EXPECT_FLOAT_EQ(grid().y, ok().y + ok().height + 7);
    EXPECT_FLOAT_EQ(grid().y + grid().height, panel.height - 10);
}

TEST_F(SaveOpenPanel, EmptyOrMissingFolderShowsTheProgramData) {
    // An empty folder and a folder that does not exist both fall back to programData, in the label
    // and in the remembered selection. The << part names the case that failed.
    for (const std::string& folder : {std::string(), programData + "missing"}) {
        open(TSaveOpenMode::SAVEFILE, folder, "x.pdzt");
        EXPECT_EQ(dirLabel(), programData) << folder;
        EXPECT_EQ(form->rideHistory.storage->saveOpenLastSelection, programData) << folder;
    }
}

// With one drive the box stays hidden and the label starts at x 6. With three drives the box shows
// all of them and picks programData: both "/" and programData are prefixes of rides, and the
// longer one wins, while "/other/" matches nothing.
TEST_F(SaveOpenPanel, DriveBoxOnlyWithTwoDrivesOnTheLongestPrefix) {
    open(TSaveOpenMode::SAVEFILE, rides, "x.pdzt");
    EXPECT_FALSE(control<ui::Control>("cbSaveOpenDrives").visible);
    EXPECT_FLOAT_EQ(control<ui::Control>("lSaveOpenDir").x, 6);

    drives = {"/", programData, "/other/"};
    open(TSaveOpenMode::SAVEFILE, rides, "x.pdzt");
    auto& box = control<ui::ComboBox>("cbSaveOpenDrives");
    EXPECT_TRUE(box.visible);
    EXPECT_EQ(box.count(), 3);
    EXPECT_EQ(box.selectedText(), programData);
    const ui::Control& label = control<ui::Control>("lSaveOpenDir");
    // The label fills the space from 5 past the box's right edge to 6 short of the panel's right
    // edge.
    EXPECT_FLOAT_EQ(label.x, box.x + box.width + 5);
    EXPECT_FLOAT_EQ(label.x + label.width, control<ui::Control>("pSaveOpen").width - 6);
    // Choosing a drive lists its root.
    box.setItemIndex(0);
    list();
    EXPECT_EQ(dirLabel(), "/");
}

// Row 1 holds "..", so row 3 is b.pdzt. Selecting it fills the edit and remembers row 3. Hitting
// the same row again after typing resets the remembered row to -1 and keeps the typed text. A
// third hit accepts the row again and refills the edit.
TEST_F(SaveOpenPanel, SameRowTwiceIsRefusedThenAcceptedAgain) {
    for (const char* f : {"a.pdzt", "b.pdzt", "c.pdzt"}) touch(rides + "/" + f);
    open(TSaveOpenMode::SAVEFILE, rides, "");
    // Row 1 "..", then the files a, b, c.
    grid().selectRow(3);
    EXPECT_EQ(nameEdit().text, "b.pdzt");
    EXPECT_EQ(form->rideHistory.storage->saveOpenLastSelectRow, 3);
    nameEdit().setText("typed.pdzt");
    form->rideHistory.storage->sgSaveOpenSelectCell(0, 3);
    EXPECT_EQ(form->rideHistory.storage->saveOpenLastSelectRow, -1);
    EXPECT_EQ(nameEdit().text, "typed.pdzt");
    form->rideHistory.storage->sgSaveOpenSelectCell(0, 3);
    EXPECT_EQ(form->rideHistory.storage->saveOpenLastSelectRow, 3);
    EXPECT_EQ(nameEdit().text, "b.pdzt");
}

TEST_F(SaveOpenPanel, RowsOfFoldersAndFilesWithTheirLinks) {
    touch(rides + "/sub/one.pdzt");
    touch(rides + "/sub/two.pdzt");
    touch(rides + "/ride.pdzt");
    touch(rides + "/notes.txt");
    // Each case holds a mode, its ok number, the caption OK must show and the link word expected
    // on file rows.
    struct Case {
        TSaveOpenMode mode;
        int ok;
        const char* caption;
        const char* link;
    };
    for (const Case& c : {Case{TSaveOpenMode::SAVEFILE, 21, "Save File", "Save"},
                          Case{TSaveOpenMode::OPENFILE, 16, "Open File", "Open"},
                          Case{TSaveOpenMode::SELECTFILE, 17, "Select File", "Select"}}) {
        open(c.mode, rides, "n", c.ok);
        EXPECT_EQ(ok().text, c.caption) << c.caption;
        // With the mask *.pdzt, notes.txt is dropped. Folders are listed by full path and files by
        // name only, after the ".." row.
        EXPECT_EQ(column(0), "..," + rides + "/sub,ride.pdzt") << c.caption;
        // Column 1 marks the parent as "d", the sub folder as "d-2" (two entries inside) and the
        // file as "f". The header "FileCount (1)" counts only the one matching file.
        EXPECT_EQ(column(1), "d,d-2,f") << c.caption;
        // Folder rows always offer "Select"; file rows offer the link word of the mode.
        EXPECT_EQ(column(2), std::string("Select,Select,") + c.link) << c.caption;
        EXPECT_EQ(grid().cellText(1, 0), "FileCount (1)") << c.caption;
        // The name can be typed only in save mode; open and select show it read-only.
        EXPECT_EQ(nameEdit().readOnly, c.mode != TSaveOpenMode::SAVEFILE) << c.caption;
    }
    // Select-directory mode hides the name edit and lists only folders. Column 1 is empty for ".."
    // and "2" for sub, and the header names the mask before the count.
    open(TSaveOpenMode::SELECTDIR, rides, "", 6, 0, "*.pdzt");
    EXPECT_FALSE(nameEdit().visible);
    EXPECT_EQ(ok().text, "Select Directory");
    EXPECT_EQ(column(0), "..," + rides + "/sub");
    EXPECT_EQ(column(1), ",2");
    EXPECT_EQ(grid().cellText(1, 0), "FileCount (*.pdzt) (1)");
}

TEST_F(SaveOpenPanel, DoubleClickWalksIntoFoldersAndUp) {
    touch(rides + "/sub/one.pdzt");
    open(TSaveOpenMode::SAVEFILE, rides, "x.pdzt");
    // Selecting a folder row shows its path in the label and clears the name, but does not enter
    // the folder; the double-click does, and the following list() shows its content.
    grid().selectRow(2);
    EXPECT_EQ(dirLabel(), rides + "/sub");
    EXPECT_EQ(nameEdit().text, "");
    form->rideHistory.storage->sgSaveOpenDblClick(&grid());
    list();
    EXPECT_EQ(form->rideHistory.storage->saveOpenLastSelection, rides + "/sub");
    EXPECT_EQ(column(0), "..,one.pdzt");
    // Row 1 is ".."; double-clicking it goes back to the rides folder and its listing.
    grid().selectRow(1);
    form->rideHistory.storage->sgSaveOpenDblClick(&grid());
    list();
    EXPECT_EQ(fs::path(form->rideHistory.storage->saveOpenLastSelection), fs::path(rides));
    EXPECT_EQ(column(0), "..," + rides + "/sub");
}

// In open mode a long tap on a selected file row marks the gesture handled, closes the panel and
// sends the OK action once, with the ok number 16.
TEST_F(SaveOpenPanel, LongTapOnAFileRowConfirms) {
    touch(rides + "/one.pdzt");
    open(TSaveOpenMode::OPENFILE, rides, "", 16);
    grid().selectRow(2);
    EXPECT_EQ(nameEdit().text, "one.pdzt");
    bool handled = false;
    ui::GestureInfo tap;
    tap.id = ui::GestureInfo::Id::LongTap;
    form->rideHistory.storage->sgSaveOpenGesture(&grid(), tap, handled);
    EXPECT_TRUE(handled);
    EXPECT_FALSE(control<ui::Control>("pSaveOpen").visible);
    EXPECT_EQ(actions, std::vector<std::string>{"OK 16"});
}

// In select-directory mode with no mask, selecting the ".." cell shows the parent folder's path in
// the label at once, without a double-click.
TEST_F(SaveOpenPanel, ParentRowInSelectDirectoryGivesTheParentsPath) {
    fs::create_directories(rides + "/sub");
    open(TSaveOpenMode::SELECTDIR, rides + "/sub", "", 6, 0, "");
    form->rideHistory.storage->sgSaveOpenSelectCell(0, 1);
    EXPECT_EQ(grid().cellText(0, 1), "..");
    EXPECT_EQ(dirLabel(), rides);
}

// Right after opening, the caption stays "Save File" with OK disabled. Typing enables OK, and
// clearing the edit again turns the caption into "Select Directory" and disables OK.
TEST_F(SaveOpenPanel, EmptyNameDisablesOkAndShowsSelectDirectory) {
    open(TSaveOpenMode::SAVEFILE, rides, "");
    // Right after opening the caption is the form's, even without a name.
    EXPECT_EQ(ok().text, "Save File");
    EXPECT_FALSE(ok().enabled);
    nameEdit().userTyped("r");
    EXPECT_EQ(ok().text, "Save File");
    EXPECT_TRUE(ok().enabled);
    nameEdit().userTyped("");
    EXPECT_EQ(ok().text, "Select Directory");
    EXPECT_FALSE(ok().enabled);
}

TEST_F(SaveOpenPanel, OkCleansTheTypedNameAndCreatesItsFolder) {
    runtest::Log log;
    struct Case {
        const char* typed;
        const char* folder;  // below the rides folder
        const char* name;
    };
    // Worked cases: "a/b/c" splits into folder a/b/ under rides and name c; backslashes split in
    // the same way; a leading slash is dropped; in "My ride: 1" the space and colon come out as
    // the single underscore of My_ride_1.
    for (const Case& c : {Case{"a/b/c", "/a/b/", "c"}, Case{"x\\y\\z.pdzt", "/x/y/", "z.pdzt"},
                          Case{"/lead.pdzt", "", "lead.pdzt"}, Case{"My ride: 1", "", "My_ride_1"}}) {
        open(TSaveOpenMode::SAVEFILE, rides, "", 9);
        nameEdit().userTyped(c.typed);
        // OK moves the folder part into the label, keeps only the name in the edit, creates the
        // folder and records "OK 9".
        form->rideHistory.btSaveOpenOKClick(nullptr);
        EXPECT_EQ(dirLabel(), rides + c.folder) << c.typed;
        EXPECT_EQ(nameEdit().text, c.name) << c.typed;
        EXPECT_TRUE(fs::is_directory(rides + c.folder)) << c.typed;
        ASSERT_FALSE(actions.empty()) << c.typed;
        EXPECT_EQ(actions.back(), "OK 9") << c.typed;
    }
    // Both log lines come from the last case, the one whose name changed.
    EXPECT_TRUE(log.has("Filename bef: My ride: 1"));
    EXPECT_TRUE(log.has("Filename now: My_ride_1"));
    // After OK the panel is closed and the menu is enabled again.
    EXPECT_FALSE(control<ui::Control>("pSaveOpen").visible);
    EXPECT_TRUE(form->pMenu->enabled);
}

// Asking to list a path that is a plain file keeps the previous rows and label and raises one
// error info. rfind(text, 0) == 0 checks that the message starts with the path followed by a
// space.
TEST_F(SaveOpenPanel, UnreadableFolderKeepsTheGridAndTellsIt) {
    touch(rides + "/keep.pdzt");
    touch(programData + "plain-file");
    open(TSaveOpenMode::SAVEFILE, rides, "x");
    const std::string before = column(0);
    form->rideHistory.doDisplaySaveOpenGrid(programData + "plain-file");
    EXPECT_EQ(column(0), before);
    EXPECT_EQ(dirLabel(), rides);
    const auto info = form->questions.takeInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->text.rfind("Can´t open the following path: " + programData + "plain-file ", 0), 0u) << info->text;
    EXPECT_EQ(info->type, mtError);
}

// The three rides sit in the rides folder, a fourth in its old sub folder. The header counts the
// three rides, the sub folder comes first, and the rides follow newest first by the number after
// the rider's name, whatever the rider.
TEST_F(SaveOpenPanel, OpenTrainingListsRidesNewestFirstWithoutLeavingTheRidesFolder) {
    for (const char* f : {"Anna_20240101_0900_A_Training.pdzt", "Anna_20250312_1804_B_Training.pdzt",
                          "Ben_20241111_1111_C_Training.pdzt"})
        touch(rides + "/" + f);
    fs::create_directories(rides + "/old");
    touch(rides + "/old/Anna_20200101_0000_D_Training.pdzt");
    form->rideHistory.storage->btTrainingsOpenClick(nullptr);
    list();
    EXPECT_EQ(ok().text, "Open File");
    // The training listing uses six columns, not the three of the plain file listing.
    EXPECT_EQ(grid().colCount(), 6);
    EXPECT_EQ(grid().cellText(1, 0), "Duration (3)");
    EXPECT_EQ(column(0), rides + "/old,Anna_20250312_1804_B_Training.pdzt,Ben_20241111_1111_C_Training.pdzt,"
                                 "Anna_20240101_0900_A_Training.pdzt");
    // Row 1 is the old folder. Entering it makes row 1 "..", and its only ride is row 2.
    grid().selectRow(1);
    form->rideHistory.storage->sgSaveOpenDblClick(&grid());
    list();
    EXPECT_EQ(grid().cellText(0, 1), "..");
    // Confirming a ride hands its full path to the result page.
    grid().selectRow(2);
    // In this listing OK hands the ride's full path to loadTraining instead of recording an OK
    // entry.
    form->rideHistory.btSaveOpenOKClick(nullptr);
    EXPECT_EQ(actions.back(), "load " + rides + "/old/Anna_20200101_0000_D_Training.pdzt");
}

TEST_F(SaveOpenPanel, OpenWithoutRidesFolderAsksToCreateIt) {
    // Without the rides folder the panel stays closed and a question is asked, with 13 as its yes
    // value.
    fs::remove_all(rides);
    form->rideHistory.storage->btTrainingsOpenClick(nullptr);
    EXPECT_FALSE(control<ui::Control>("pSaveOpen").visible);
    auto question = form->questions.takeQuestion();
    ASSERT_TRUE(question.has_value());
    EXPECT_EQ(question->text, "MyTrainings-Directory " + rides + "/ does not exists, should I´ve create it?");
    EXPECT_EQ(question->yes, 13);
    // Both follow-ups are set to the question's yes value before the yes answer is given. That
    // creates the folder, opens the panel and sets the follow-up to 11.
    form->modalFollowUpYes = 13;
    form->modalFollowUpNo = 13;
    form->processAnswerYes(nullptr);
    EXPECT_TRUE(fs::is_directory(rides));
    EXPECT_TRUE(control<ui::Control>("pSaveOpen").visible);
    EXPECT_EQ(form->rideHistory.saveOpenFollowUpOK, 11);
}

}  // namespace
