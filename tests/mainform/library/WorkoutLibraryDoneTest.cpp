// The Done and favourite buttons of the workout info panel: plan marks on disk, the tick in
// the grid, favourite codes of the taking-part riders and codes given to workouts without one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "mainform/library/Done.h"
#include "model/Rider.h"
#include "model/RiderPlan.h"
#include "tests/mainform/library/WorkoutLibraryFixture.h"

namespace {

// Two riders, R1 and R2, both marked as taking part through their connection check boxes.
// readAllExercises fills the grid that rowOf() and open() use.
class WorkoutLibraryDoneTest : public WorkoutLibraryTest {
protected:
    void SetUp() override {
        WorkoutLibraryTest::SetUp();
        // Each test gets fresh riders, so favourites, plans and send flags never carry over.
        for (auto* r : {&rider1, &rider2}) *r = std::make_unique<TRider>();
        rider1->riderID = "R1";
        rider2->riderID = "R2";
        form->workoutRun.rider1 = rider1.get();
        form->workoutRun.rider2 = rider2.get();
        form->enableCheckBoxList.reset();
        control<ui::CheckBox>("cbConnectionsRider1").setChecked(true);
        control<ui::CheckBox>("cbConnectionsRider2").setChecked(true);
        lib().readAllExercises(nullptr);
    }
    // The form holds raw pointers to rider1 and rider2. They are cleared before the base TearDown,
    // because the unique_ptr members that own the riders are destroyed only after TearDown
    // returns.
    void TearDown() override {
        form->workoutRun.rider1 = nullptr;
        form->workoutRun.rider2 = nullptr;
        WorkoutLibraryTest::TearDown();
    }
    // Gives the rider a new plan created from its riderID and the plan name. Done marks are then
    // written into this plan's doneList.
    void follow(TRider& rider, const std::string& plan) {
        rider.currentPlan = plan;
        rider.riderPlan = std::make_unique<TRiderPlan>();
        rider.riderPlan->createNewRiderPlan(rider.riderID, plan);
    }
    // Opens the info rows of a workout (as the next tick after a click does).
    void open(const std::string& name) { open(rowOf(name)); }
    // Calls the inner cell-click handler directly, without going through a timer tick.
    void open(int row) { lib().sgExercisesCellClickInner(row); }
    ui::Control& done() { return control<ui::Control>("sgExercisesDone"); }
    ui::Control& favourite() { return control<ui::Control>("sgExercisesFavorits"); }
    // Counts the done entries whose code equals `code`. It returns 0 when there are none and more
    // than 1 if a duplicate were added.
    int doneEntries(const TRider& rider, const std::string& code) {
        int n = 0;
        for (const TRiderPlanDoneEntry* e : rider.riderPlan->doneList) n += e->exerciseCode == code;
        return n;
    }

    std::unique_ptr<TRider> rider1;
    std::unique_ptr<TRider> rider2;
};

}  // namespace

// Codes are compared as whole comma-separated items. "ftpv" is not found inside "ftpvo" or
// "xftpv", and an empty list or an empty code never matches.
TEST_F(WorkoutLibraryDoneTest, WholeCodesAreCompared) {
    const struct {
        const char* codes;
        const char* code;
        bool has;
    } cases[] = {{"ftpvo", "ftpv", false}, {"ftpvo,ftpv", "ftpv", true}, {"ab,ftpv,cd", "ftpv", true},
                 {"", "ftpv", false},      {"ftpv", "", false},          {"xftpv", "ftpv", false}};
    for (const auto& c : cases) EXPECT_EQ(workoutlibrary::hasCodeItem(c.codes, c.code), c.has) << c.codes << "/" << c.code;
}

// Rider 2 is unchecked, so only rider 1 gets a done entry, the send flag and a plan file. The
// row's name gains the tick mark once.
TEST_F(WorkoutLibraryDoneTest, DoneMarksThePlanOnDiskAndTicksTheRowOnce) {
    follow(*rider1, "Base Week");
    follow(*rider2, "Base Week");
    control<ui::CheckBox>("cbConnectionsRider2").setChecked(false);  // rider 2 takes no part
    const int row = rowOf("Planned Week");
    open("Planned Week");
    EXPECT_TRUE(done().visible);
    EXPECT_FALSE(favourite().visible);
    // Before the click the tag holds "ACT|" and the workout code. After the panel is filled again
    // it holds "INACT|", and a click with that tag removes the mark.
    EXPECT_EQ(done().tagString, "ACT|lbpw");
    done().onClick(&done());
    EXPECT_EQ(doneEntries(*rider1, "lbpw"), 1);
    EXPECT_EQ(doneEntries(*rider2, "lbpw"), 0);
    EXPECT_TRUE(rider1->sendRiderXML);
    EXPECT_FALSE(rider2->sendRiderXML);
    EXPECT_TRUE(std::filesystem::exists(root.file("data/RiderPlan_R1.pzrp")));
    EXPECT_FALSE(std::filesystem::exists(root.file("data/RiderPlan_R2.pzrp")));
    EXPECT_EQ(grid().cellText(0, row), "Planned Week (\u2714)");
    // The click also resets the remembered last row to -1.
    EXPECT_EQ(lib().sgExercicesLastRow, -1);

    // The panel filled again shows the mark; marking on again adds nothing.
    open(row);
    EXPECT_EQ(done().tagString, "INACT|lbpw");
    // Forces the tag back to "ACT" to show that marking an already marked workout adds no second
    // entry: the count stays at 1.
    done().tagString = "ACT|lbpw";
    done().onClick(&done());
    EXPECT_EQ(doneEntries(*rider1, "lbpw"), 1);
    EXPECT_EQ(grid().cellText(0, row), "Planned Week (\u2714)");
    // Off: the entry and the tick go.
    open(row);
    done().onClick(&done());
    EXPECT_EQ(doneEntries(*rider1, "lbpw"), 0);
    EXPECT_EQ(grid().cellText(0, row), "Planned Week");
}

// A rider ID with ".." and a backslash must not yield a plan file. The click shows an info
// message, logs "no plan file" and writes no RiderPlan_ file anywhere in data.
TEST_F(WorkoutLibraryDoneTest, PlanFileRefusedForAnUnsafeRiderId) {
    rider1->riderID = "..\\x";
    follow(*rider1, "Base Week");
    control<ui::CheckBox>("cbConnectionsRider2").setChecked(false);
    open("Planned Week");
    testsupport::LogCapture log;
    // Drains any pending info, so the takeInfo() after the click returns only the message from
    // this click.
    form->questions.takeInfo();
    done().onClick(&done());
    const auto info = form->questions.takeInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->text, "Can´t mark workout as done.");
    EXPECT_TRUE(log.contains("no plan file"));
    for (const auto& f : std::filesystem::directory_iterator(root.file("data")))
        EXPECT_EQ(f.path().filename().string().find("RiderPlan_"), std::string::npos) << f.path();
}

// Adding appends ",<code>" to a non-empty favourites list and the bare code to an empty one.
// Removing acts only on riders who are taking part at the time of the click.
TEST_F(WorkoutLibraryDoneTest, FavouritesOfTheTakingPartRiders) {
    rider1->favorits = "ftpvo";
    rider2->favorits = "";
    open("Plain Own");
    EXPECT_FALSE(done().visible);
    EXPECT_TRUE(favourite().visible);
    EXPECT_EQ(favourite().tagString, "ADD_CODE:lbpl");
    favourite().onClick(&favourite());
    EXPECT_EQ(rider1->favorits, "ftpvo,lbpl");
    EXPECT_EQ(rider2->favorits, "lbpl");
    EXPECT_EQ(favourite().tagString, "REMOVE_CODE:lbpl");
    EXPECT_EQ(dynamic_cast<ui::TextControl&>(favourite()).text, "Remove Favorit");
    // Rider 2 leaves: removing keeps its code.
    control<ui::CheckBox>("cbConnectionsRider2").setChecked(false);
    favourite().onClick(&favourite());
    EXPECT_EQ(rider1->favorits, "ftpvo");
    EXPECT_EQ(rider2->favorits, "lbpl");
    EXPECT_EQ(favourite().tagString, "ADD_CODE:lbpl");
}

// The tag names the grid key from column 11 because the workout has no code yet. The first
// favourite click gives it a four-character code, shown in column 10, whose first character is
// none of q, x and y.
TEST_F(WorkoutLibraryDoneTest, AWorkoutWithoutCodeGetsOneAtTheFirstFavourite) {
    const int row = rowOf("Group Without Code");
    ASSERT_NE(row, -1);
    const std::string key = grid().cellText(11, row);
    open("Group Without Code");
    EXPECT_EQ(favourite().tagString, "ADD_INDEX:" + key);
    favourite().onClick(&favourite());
    const std::string code = grid().cellText(10, row);
    ASSERT_EQ(code.size(), 4u);
    EXPECT_EQ(std::string("qxy").find(code[0]), std::string::npos);
    EXPECT_EQ(rider1->favorits, code);
    EXPECT_EQ(favourite().tagString, "REMOVE_CODE:" + code);
    std::ifstream list(root.file("data/myExerciseCodes.txt"));
    std::string text((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
    // The new code is stored in myExerciseCodes.txt after a '|' separator.
    EXPECT_NE(text.find("|" + code), std::string::npos) << text;
}
