// The group grid's corner click (the race result as a ";" file mailed to the rider), its
// header looks, and declining a session (follow-up 46, No) on the headless window.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mainform/remote/GroupRaceResult.h"
#include "mainform/shell/PedalzonF.h"
#include "tests/mainform/run/RunFixture.h"
#include "tests/support/TestSupport.h"
#include "ui/Bitmap.h"
#include "ui/Control.h"

namespace runtest {
namespace {

namespace fs = std::filesystem;

// Fixture for the corner-click tests. It has one active rider, Bob, with a mail address, and a
// rides folder inside a temporary home that is set as the training directory. The session grid is
// filled with a header row and two rider rows.
class GroupRaceResult : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        activate(1);
        riders[0].name = "Bob";
        riders[0].email = "bob@example.org";
        // The result file goes into the directory named by this edit, so it must point at the same
        // folder that resultFiles lists.
        control<ui::Edit>("eConfigMyTrainingsDirectory").setText(home.dir() + "rides");
        fs::create_directories(home.dir() + "rides");
        ui::Grid& g = grid();
        // Makes room for the two rider rows after the fixed header rows; the loop below writes
        // rows 0 to 2.
        g.setRowCount(g.fixedRows + 2);
        // Bob's name holds a ";" to show how the separator inside a cell is handled. Alice's row
        // is only stars, like a rider without values.
        const std::vector<std::vector<std::string>> cells = {
            {"Name", "Watt", "RPM", "Dist", "km/h"}, {"Bob;B", "210", "90", "1.2", "32.5"}, {"Alice*", "*", "*", "*", "*"}};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 5; ++col) g.setCellText(col, row, cells[row][col]);
    }
    ui::Grid& grid() { return control<ui::Grid>("sgGroupSession"); }
    std::vector<std::string> resultFiles() {
        std::vector<std::string> names;
        // Only bare file names are kept, so the checks can test the name's shape without the
        // temporary path.
        for (const auto& e : fs::directory_iterator(home.dir() + "rides")) names.push_back(e.path().filename().string());
        return names;
    }
    testsupport::TempDir home{"pedalzon-race-result"};
};

// Inside a cell the ";" becomes ",", so "Bob;B" stays one column. In the file name a space becomes
// "_", and ":" and "/" become "-". For example, "12/17/2026 2:15:30 AM" gives
// "RACE_12-17-2026_2-15-30_AM.csv".
TEST_F(GroupRaceResult, LinesJoinTheCellsWithSemicolonsAndNameTheFileByTheDate) {
    EXPECT_EQ(groupsession::raceResultLines(grid()),
              (std::vector<std::string>{"Name;Watt;RPM;Dist;km/h", "Bob,B;210;90;1.2;32.5", "Alice*;*;*;*;*"}));
    EXPECT_EQ(groupsession::raceResultFileName("17.12.2026 02:15:30"), "RACE_17.12.2026_02-15-30.csv");
    EXPECT_EQ(groupsession::raceResultFileName("12/17/2026 2:15:30 AM"), "RACE_12-17-2026_2-15-30_AM.csv");
}

// The corner acts only when cell (0,0) carries a bitmap, so the test sets one itself before
// clicking.
TEST_F(GroupRaceResult, TheCornerOfADistanceSessionWritesTheResultForTheRider) {
    // The corner's picture of a distance session (the headless window loads no images).
    grid().setCellBitmap(0, 0, std::make_shared<ui::Bitmap>(8, 8, 0xFF0000FF));
    // Another header cell does nothing.
    groupsession::sgGroupSessionFixedCellClick(*form, 2, 0);
    EXPECT_TRUE(resultFiles().empty());

    // A click on the corner cell (column 0, row 0) with the picture set writes exactly one file.
    groupsession::sgGroupSessionFixedCellClick(*form, 0, 0);
    const std::vector<std::string> files = resultFiles();
    ASSERT_EQ(files.size(), 1u);
    // rfind with position 0 only matches at the start, so this checks the "RACE_" prefix.
    EXPECT_EQ(files[0].rfind("RACE_", 0), 0u) << files[0];
    // Whatever date format the machine uses, the name keeps no spaces or colons.
    EXPECT_EQ(files[0].find_first_of(" :"), std::string::npos) << files[0];
    // The file starts with the UTF-8 byte order mark, and every line, the last included, ends in
    // CR LF.
    EXPECT_EQ(testsupport::readFile(home.dir() + "rides/" + files[0]),
              "\xEF\xBB\xBFName;Watt;RPM;Dist;km/h\r\nBob,B;210;90;1.2;32.5\r\nAlice*;*;*;*;*\r\n");
}

TEST_F(GroupRaceResult, WithoutTheCornerPictureOrAValidReceiverNothingIsWritten) {
    // A session without a distance target: no picture, the click does nothing.
    groupsession::setGroupGridCorner(*form, grid(), false);
    groupsession::sgGroupSessionFixedCellClick(*form, 0, 0);
    EXPECT_TRUE(resultFiles().empty());
    // No information either: a missing picture stops the click before the receiver's address is
    // checked.
    EXPECT_FALSE(form->questions.takeInfo());

    // A receiver that is no address: the information, no file.
    grid().setCellBitmap(0, 0, std::make_shared<ui::Bitmap>(8, 8, 0xFF0000FF));
    // This receiver fails the address check, so the click reports it instead of writing a file.
    riders[0].email = "bob-at-home";
    groupsession::sgGroupSessionFixedCellClick(*form, 0, 0);
    EXPECT_TRUE(resultFiles().empty());
    const auto info = form->questions.takeInfo();
    ASSERT_TRUE(info);
    EXPECT_NE(info->text.find("is not a valid eMail-address"), std::string::npos) << info->text;
}

TEST_F(GroupRaceResult, HeaderCellsTakeTheHeaderColoursAndNoCellHasAFrame) {
    ui::Grid& g = grid();
    ASSERT_TRUE(g.onGetCellLayout);
    ui::CellLayout header, plain;
    // Column 1 is read once as a fixed cell and once as a normal cell, so only the cell state
    // differs between the two layouts.
    g.onGetCellLayout(&g, 1, 0, header, ui::CellFixed);
    g.onGetCellLayout(&g, 1, 1, plain, ui::CellNormal);
    EXPECT_EQ(header.stroke.thickness, 0);
    EXPECT_EQ(plain.stroke.thickness, 0);
    EXPECT_EQ(header.fontColor, form->gridHeaderFontColor);
    // A header cell is filled with a gradient running from gridHeaderColor to gridHeaderColor1.
    EXPECT_EQ(header.fill.kind, ui::BrushKind::Gradient);
    EXPECT_EQ(header.fill.color, form->gridHeaderColor);
    EXPECT_EQ(header.fill.color2, form->gridHeaderColor1);
    EXPECT_NE(plain.fill.kind, ui::BrushKind::Gradient);
}

TEST_F(GroupRaceResult, RidingAloneHidesTheSessionControlsAndFoldsThePlayersList) {
    for (const char* name : {"sgGroupSession", "cbGroupSessionDisplay", "rGroupSessionTime"})
        control<ui::Control>(name).visible = true;
    const bool before = form->media.displayLeft;
    // Follow-up 46 selects which question the No answer belongs to; the sender is not needed.
    form->modalFollowUpNo = 46;
    form->processAnswerNo(nullptr);
    for (const char* name : {"sgGroupSession", "cbGroupSessionDisplay", "rGroupSessionTime"})
        EXPECT_FALSE(control<ui::Control>(name).visible) << name;
    // displayLeft is toggled, which folds the players list.
    EXPECT_NE(form->media.displayLeft, before);

    // With the grid hidden already, No changes nothing.
    const bool folded = form->media.displayLeft;
    form->modalFollowUpNo = 46;
    form->processAnswerNo(nullptr);
    EXPECT_EQ(form->media.displayLeft, folded);
}

}  // namespace
}  // namespace runtest
