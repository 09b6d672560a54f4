/*
 * Clicks cells of the profiles grid, whose rows are the riders by list index plus one under a
 * header row, and checks the rider panels and the rider list. Column 2 uses the row's rider as
 * rider 1, column 3 as rider 2, and column 4 asks to delete it. A click only records the cell and
 * sets doProcessProfile; processProfile or step54ProcessProfile runs it later, and a delete waits
 * for deleteProfileAnswer.
 */
#include <gtest/gtest.h>

#include <string>

#include "mainform/questions/QuestionSlots.h"
#include "model/UpdateLists.h"
#include "tests/mainform/connections/RiderPageFixture.h"

namespace {

class ProfilesGrid : public RiderPageFixture {
protected:
    void SetUp() override {
        RiderPageFixture::SetUp();
        anna = addRider("Anna");
        ben = addRider("Ben");
        carl = addRider("Carl");
        // Starts empty; the locked-grid test adds a control to it.
        form->disableDuringTraining = std::make_unique<TDisableDuringTraining>();
        // Records the IDs the delete would send to the cloud instead of sending them.
        form->workoutRun.processDeleteRider = [this](const std::string& id) { deletedInCloud.push_back(id); };
        // Anna is on panel 1 and Ben on panel 2; Carl is only in the list.
        display(anna, 0);
        display(ben, 1);
        form->connections.fillProfilesGrid();
    }
    ui::Grid& grid() { return control<ui::Grid>("sgProfiles"); }
    // A click on a rider's row (list index) and the tick that runs it.
    void clickAndRun(int index, int col) {
        form->workoutRun.sgProfilesCellClick(&grid(), col, index + 1);
        // exchange takes the flag and clears it in one step, so the recorded action runs once.
        if (form->rideDisplay.doProcessProfile.exchange(false))
            form->workoutRun.processProfile(form->rideDisplay.doProcessProfileRow, form->rideDisplay.doProcessProfileCol);
        applyQueued();
    }
    TRider* anna = nullptr;
    TRider* ben = nullptr;
    TRider* carl = nullptr;
    std::vector<std::string> deletedInCloud;
};

TEST_F(ProfilesGrid, UseAsRiderOneOrTwo) {
    clickAndRun(2, 2);
    EXPECT_EQ(form->connections.rider1, carl);
    EXPECT_EQ(form->connections.rider2, ben);
    EXPECT_EQ(editText("eConnectionsRider1"), "Carl");
    EXPECT_TRUE(checked("cbConnectionsRider1"));
    EXPECT_TRUE(checked("cbRSRider1"));
    EXPECT_TRUE(grid().enabled);
    clickAndRun(0, 3);
    EXPECT_EQ(form->connections.rider2, anna);
    EXPECT_EQ(editText("eConnectionsRider2"), "Anna");
    EXPECT_TRUE(checked("cbConnectionsRider2"));
}

// Using panel 2's rider on panel 1 swaps the two riders rather than showing Ben twice.
TEST_F(ProfilesGrid, UsingTheOtherPanelsRiderSwapsThePanels) {
    clickAndRun(1, 2);
    EXPECT_EQ(form->connections.rider1, ben);
    EXPECT_EQ(form->connections.rider2, anna);
    EXPECT_EQ(editText("eConnectionsRider1"), "Ben");
    EXPECT_EQ(editText("eConnectionsRider2"), "Anna");
    EXPECT_TRUE(checked("cbConnectionsRider1"));
    clickAndRun(1, 3);
    EXPECT_EQ(form->connections.rider1, anna);
    EXPECT_EQ(form->connections.rider2, ben);
}

TEST_F(ProfilesGrid, TheSameRiderAgainChangesNothing) {
    clickAndRun(0, 2);
    EXPECT_EQ(form->connections.rider1, anna);
    EXPECT_EQ(form->connections.rider2, ben);
    EXPECT_TRUE(grid().enabled);
}

TEST_F(ProfilesGrid, OtherCellsStartNothing) {
    struct Case {
        int col;
        int row;
    };
    // Columns 0, 1 and 5 hold no action, and row 0 is the header row for the action columns.
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{5, 1}, Case{2, 0}, Case{3, 0}, Case{4, 0}}) {
        SCOPED_TRACE(std::to_string(c.col) + "/" + std::to_string(c.row));
        form->workoutRun.sgProfilesCellClick(&grid(), c.col, c.row);
        EXPECT_FALSE(form->rideDisplay.doProcessProfile);
        EXPECT_TRUE(grid().enabled);
    }
}

TEST_F(ProfilesGrid, ARunningRideLocksTheGrid) {
    // With a control registered here, clicks on the action columns record nothing.
    form->disableDuringTraining->add(&control<ui::Control>("btConnectionsDeleteRider"));
    form->workoutRun.sgProfilesCellClick(&grid(), 4, 1);
    form->workoutRun.sgProfilesCellClick(&grid(), 2, 3);
    EXPECT_FALSE(form->rideDisplay.doProcessProfile);
    EXPECT_TRUE(grid().enabled);
}

// While processNewDeviceRunning is set the tick keeps the recorded action pending; the first tick
// after it clears runs it.
TEST_F(ProfilesGrid, TheTickLeavesTheActionWhileABindingRuns) {
    form->workoutRun.sgProfilesCellClick(&grid(), 2, 3);
    manager->processNewDeviceRunning = true;
    form->rideDisplay.step54ProcessProfile();
    EXPECT_TRUE(form->rideDisplay.doProcessProfile);
    EXPECT_EQ(form->connections.rider1, anna);
    manager->processNewDeviceRunning = false;
    form->rideDisplay.step54ProcessProfile();
    EXPECT_FALSE(form->rideDisplay.doProcessProfile);
    EXPECT_EQ(form->connections.rider1, carl);
    EXPECT_TRUE(grid().enabled);
}

// Yes removes Anna, moves Ben up to panel 1, empties panel 2 and sends her db-7 to the cloud hook;
// the grid keeps a header plus two rows.
TEST_F(ProfilesGrid, DeleteAsksAndYesMovesRiderTwoUp) {
    anna->dbID = "db-7";
    clickAndRun(0, 4);
    const auto q = form->questions.takeQuestion();
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(q->text, "Should I delete rider Anna ?");
    EXPECT_EQ(q->yes, 7);
    EXPECT_EQ(q->no, 7);
    EXPECT_EQ(form->riderList->count(), 3);
    form->workoutRun.deleteProfileAnswer(true);
    applyQueued();
    EXPECT_EQ(form->riderList->count(), 2);
    EXPECT_EQ(form->connections.rider1, ben);
    EXPECT_EQ(form->connections.rider2, nullptr);
    EXPECT_EQ(editText("eConnectionsRider1"), "Ben");
    EXPECT_EQ(editText("eConnectionsRider2"), "");
    EXPECT_EQ(deletedInCloud, std::vector<std::string>{"db-7"});
    EXPECT_EQ(grid().rowCount(), 3);
    EXPECT_TRUE(hasLine("ModalResultObject (53)"));
}

// Carl has no cloud ID, so Yes deletes him only locally and the cloud hook is not called; No
// leaves all three riders.
TEST_F(ProfilesGrid, DeleteWithoutCloudRecordOrWithNo) {
    clickAndRun(2, 4);
    ASSERT_TRUE(form->questions.takeQuestion().has_value());
    form->workoutRun.deleteProfileAnswer(false);
    EXPECT_EQ(form->riderList->count(), 3);
    EXPECT_TRUE(hasLine("ModalResultObject (31)"));
    clickAndRun(2, 4);
    ASSERT_TRUE(form->questions.takeQuestion().has_value());
    form->workoutRun.deleteProfileAnswer(true);
    EXPECT_EQ(form->riderList->count(), 2);
    EXPECT_TRUE(deletedInCloud.empty());
    EXPECT_EQ(form->connections.rider1, anna);
    EXPECT_EQ(form->connections.rider2, ben);
    // The same answer again finds no rider and frees nothing twice.
    form->workoutRun.deleteProfileAnswer(true);
    EXPECT_EQ(form->riderList->count(), 2);
}

// Removing the panel 2 rider leaves panel 1 as it was and panel 2 empty.
TEST_F(ProfilesGrid, DeletingRiderTwoEmptiesPanelTwo) {
    clickAndRun(1, 4);
    ASSERT_TRUE(form->questions.takeQuestion().has_value());
    form->workoutRun.deleteProfileAnswer(true);
    EXPECT_EQ(form->connections.rider1, anna);
    EXPECT_EQ(form->connections.rider2, nullptr);
}

}  // namespace
