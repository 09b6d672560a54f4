// The start page's workout buttons over a real library: the fitness-test button opens the only
// test or else the ramp test, and the free ride opens as the 15-minute one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mainform/library/WorkoutLibrary.h"
#include "mainform/run/WorkoutRun.h"
#include "model/DisplayExercises.h"
#include "model/Exercises.h"
#include "tests/mainform/library/WorkoutLibraryFixture.h"

namespace {

class StartPageWorkouts : public WorkoutLibraryTest {
protected:
    void SetUp() override {
        WorkoutLibraryTest::SetUp();
        form->finishedFormActivated = true;
        // A window of 1280 x 800: the workout page lays its grid out tall enough to open a test.
        form->xwidth = 1280;
        form->xheight = 800;
        std::ifstream in(root.file("app/exercises/noMedia/Ramp-Test.pdzx"), std::ios::binary);
        rampText.assign(std::istreambuf_iterator<char>(in), {});
        ASSERT_NE(rampText.find("<name>Ramp Test</name>"), std::string::npos);
    }
    // Another test workout in the own-workouts folder, under its own name and code.
    void addTest(const std::string& file, const std::string& name, const std::string& code) {
        std::string text = rampText;
        text.replace(text.find("Ramp Test"), 9, name);
        text.replace(text.find("<code>rampt</code>"), 18, "<code>" + code + "</code>");
        std::ofstream(root.file("my/" + file), std::ios::binary) << text;
    }
    void click(const char* name) {
        ui::Control& target = control<ui::Control>(name);
        ASSERT_TRUE(target.onClick) << name << " takes no click";
        target.onClick(&target);
    }
    int visibleRows() {
        int rows = 0;
        for (int r = 1; r < grid().rowCount(); ++r)
            if (!grid().isRowHidden(r)) ++rows;
        return rows;
    }

    std::string rampText;
};

TEST_F(StartPageWorkouts, TestButtonOpensTheOnlyTestElseTheRampTest) {
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> extra;  // file, name, code
        bool withRamp;
        int rows;            // test rows listed
        const char* opened;  // the workout opened, empty for none
    };
    const Case cases[] = {
        {"one test row opens at once", {}, true, 1, "Ramp Test"},
        {"several: the ramp test", {{"Step-Test.pdzx", "Step Test", "stpt1"}}, true, 2, "Ramp Test"},
        {"several without a ramp test: listed only",
         {{"Step-Test.pdzx", "Step Test", "stpt1"}, {"Sprint-Test.pdzx", "Sprint Test", "sprt1"}},
         false,
         2,
         ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (const auto& e : k.extra) addTest(e[0], e[1], e[2]);
        if (!k.withRamp) std::filesystem::remove(root.file("app/exercises/noMedia/Ramp-Test.pdzx"));
        lib().freeExercise();
        lib().updateExerciseList = true;
        click("btWizardOpenFTPTest");
        EXPECT_EQ(visibleRows(), k.rows);
        EXPECT_EQ(lib().exercise ? lib().exercise->name : std::string(), k.opened);
        for (const auto& e : k.extra) std::filesystem::remove(root.file("my/" + e[0]));
    }
}

TEST_F(StartPageWorkouts, TestButtonOnlyListsWhileAWorkoutRuns) {
    lib().readAllExercises(nullptr);
    ASSERT_NE(form->workoutRun.c.btStop, nullptr);
    form->workoutRun.c.btStop->enabled = true;
    click("btWizardOpenFTPTest");
    EXPECT_EQ(visibleRows(), 1);
    EXPECT_FALSE(lib().exercise);
}

TEST_F(StartPageWorkouts, FreeRideOpensAsTheFifteenMinuteOne) {
    struct Case {
        int seconds;    // the free ride's duration before the click
        bool replaced;  // a new free ride takes its place
    };
    for (const Case& k : {Case{1200, true}, Case{900, false}}) {
        SCOPED_TRACE(k.seconds);
        lib().freeExercise();
        lib().readAllExercises(nullptr);
        ASSERT_GT(lib().displayExerciseList.count(), 0);
        TDisplayExercise* free = lib().displayExerciseList.items(0);
        ASSERT_TRUE(free && free->exerciseOnly);
        ASSERT_EQ(free->exerciseOnly->group, "Free");
        auto* workout = dynamic_cast<TExercise*>(free->exerciseOnly.get());
        ASSERT_TRUE(workout);
        workout->sequenceList.items(0)->legList.items(0)->duration = k.seconds;
        ASSERT_EQ(workout->getDuration(), k.seconds);
        const TDisplayExerciseBase* before = workout;
        click("btWizardOpenFreeTraining");
        EXPECT_EQ(lib().displayExerciseList.items(0)->exerciseOnly.get() != before, k.replaced);
        EXPECT_EQ(lib().displayExerciseList.items(0)->exerciseOnly->getDuration(), 900);
        ASSERT_TRUE(lib().exercise);
        EXPECT_EQ(lib().exercise->group, "Free");
        EXPECT_EQ(lib().exercise->getDuration(), 900);
    }
}

}  // namespace
