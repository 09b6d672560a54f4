// Activating the training plan the workout list is filtered by: the question by riders, the
// riders' plan fields and plan files, and the riders' save.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/Clock.h"
#include "mainform/library/Filter.h"
#include "mainform/library/Plan.h"
#include "model/Rider.h"
#include "model/RiderList.h"
#include "model/RiderPlan.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

namespace wl = workoutlibrary;

// Each test starts with an empty rider list, writes plan files into its own temp directory, and
// counts clicks on the riders' save button instead of saving.
class PlanActivation : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        form->riderList = std::make_unique<TRiderList>();
        form->appPathRef = dir.dir() + "/";
        form->connections.btConnectionsSaveClick = [this](ui::Control*) { ++saves; };
    }
    void TearDown() override {
        // Both ride slots are cleared before the base fixture tears down, so the run holds no
        // rider pointers past the test.
        form->workoutRun.rider1 = nullptr;
        form->workoutRun.rider2 = nullptr;
        ShellFormFixture::TearDown();
    }

    // The rider joins the rider list and takes slot 1 or 2 of the workout run.
    TRider* addRider(const char* id, int slot) {
        auto* rider = new TRider();
        rider->riderID = id;
        form->riderList->add(rider);
        (slot == 1 ? form->workoutRun.rider1 : form->workoutRun.rider2) = rider;
        return rider;
    }
    ui::Control& button() { return control<ui::Control>("btExercisesActivatePlan"); }
    // Takes the pending question and returns its yes code, or -1 when nothing was asked.
    int pendingYes() {
        const auto q = form->questions.takeQuestion();
        return q ? q->yes : -1;
    }
    // Chooses the plan in the type filter, clicks the button and answers Yes.
    void activate(const std::string& plan) {
        wl::typeFilterItem(form->workoutLibrary, plan);
        form->questions.takeInfo();  // the empty list's hint
        button().click();
        // The ride display's step 32 runs before Yes is clicked.
        form->rideDisplay.riderDisplayStep32();
        form->btQuestionYes->click();
    }
    // The path where a rider's plan file is expected: RiderPlan_ plus the rider id, in the temp
    // directory.
    std::string planFile(const char* id) { return dir.file(std::string("RiderPlan_") + id + ".pzrp"); }

    // The fake clock's time is what activatedAt records.
    core::FakeClock clock{46000.25};
    testsupport::TempDir dir{"pedalzon-plan"};
    int saves = 0;
};

const char* const kId1 = "{00000000-0000-0000-0000-0000000000A1}";
const char* const kId2 = "{00000000-0000-0000-0000-0000000000A2}";

}  // namespace

// Without a rider, clicking asks nothing and choosing a plan keeps the button hidden. With riders
// the yes code tells the case: 85 for rider 1 alone, 87 for both, 86 for rider 2 alone.
TEST_F(PlanActivation, QuestionFollowUpByRiders) {
    button().click();
    EXPECT_EQ(pendingYes(), -1);  // no rider: nothing asked
    wl::typeFilterItem(form->workoutLibrary, "Base Weeks");
    EXPECT_FALSE(button().visible);

    addRider(kId1, 1);
    wl::typeFilterItem(form->workoutLibrary, "Base Weeks");
    EXPECT_TRUE(button().visible);
    // The button carries the chosen plan in quotes and sits 5 from the workout panel's top right
    // corner.
    EXPECT_EQ(button().tagString, "\"Base Weeks\"");
    EXPECT_FLOAT_EQ(button().x + button().width, form->pWorkouts->width - 5);
    EXPECT_FLOAT_EQ(button().y, 5);
    button().click();
    EXPECT_EQ(pendingYes(), 85);
    addRider(kId2, 2);
    button().click();
    EXPECT_EQ(pendingYes(), 87);
    form->workoutRun.rider1 = nullptr;
    button().click();
    EXPECT_EQ(pendingYes(), 86);
    // Any other type choice hides it again.
    wl::btExercisesOpenMyClick(form->workoutLibrary, &control<ui::Control>("btExercisesOpenMy"));
    EXPECT_FALSE(button().visible);
}

// Yes gives both riders the plan, platform value 256, a fresh plan stamped with the clock's time,
// and a plan file each; the button hides and the riders are saved once.
TEST_F(PlanActivation, BothRidersGetThePlanAndAFileEach) {
    TRider* one = addRider(kId1, 1);
    TRider* two = addRider(kId2, 2);
    activate("Base Weeks");
    for (TRider* rider : {one, two}) {
        EXPECT_EQ(rider->currentPlan, "Base Weeks");
        EXPECT_EQ(rider->downloadTrainingDataPlatform, 256);
        ASSERT_TRUE(rider->riderPlan);
        EXPECT_EQ(rider->riderPlan->plan, "Base Weeks");
        EXPECT_EQ(rider->riderPlan->riderID, rider->riderID);
        EXPECT_DOUBLE_EQ(rider->riderPlan->activatedAt, 46000.25);
    }
    for (const char* id : {kId1, kId2}) {
        ASSERT_TRUE(fs::exists(planFile(id))) << id;
        TRiderPlan read;
        read.readXML(planFile(id), form->myFormatSettings);
        EXPECT_EQ(read.plan, "Base Weeks");
    }
    EXPECT_FALSE(button().visible);
    EXPECT_EQ(saves, 1);
}

// Activating the same plan again replaces the rider's plan: the done list is emptied, the new time
// is recorded, and the riders are saved a second time.
TEST_F(PlanActivation, SamePlanAgainStartsAnew) {
    TRider* one = addRider(kId1, 1);
    activate("Base Weeks");
    one->riderPlan->addDoneExercise("w1", "w1.pdzx", 3600, 3600, 46000.3);
    clock.set(46001.5);
    activate("Base Weeks");
    EXPECT_EQ(one->riderPlan->doneList.count(), 0);
    EXPECT_DOUBLE_EQ(one->riderPlan->activatedAt, 46001.5);
    EXPECT_EQ(saves, 2);
}

// Quotes are dropped from the plan name. A rider id holding "../" writes no file, neither in the
// temp directory nor one level above it.
TEST_F(PlanActivation, QuotesLeaveTheCurrentPlanAndABadIdWritesNoFile) {
    TRider* one = addRider("../evil", 1);
    activate("\"Hill\" Block");
    EXPECT_EQ(one->currentPlan, "Hill Block");
    EXPECT_EQ(one->riderPlan->plan, "Hill Block");
    EXPECT_TRUE(fs::is_empty(dir.dir()));
    EXPECT_FALSE(fs::exists(dir.dir() + "/../evil.pzrp"));
}
