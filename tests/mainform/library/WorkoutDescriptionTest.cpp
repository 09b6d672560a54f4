// The description of the workout on the riding screen: text, the average power and the
// course time of each active rider, asked with an input for another power.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/StringUtilsDate.h"
#include "core/StringUtilsSystem.h"
#include "mainform/library/Description.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "model/Rider.h"
#include "model/RiderList.h"
#include "model/SpeedCalculator.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "ui/App.h"

namespace {

namespace wl = workoutlibrary;

// One course point; dist is in metres, since expectedTime divides it by a speed in m/s.
struct Point {
    double dist, gradient, height;
};
// Three segments, 1200 m in all: up, down, then up again.
const Point kCourse[] = {{400, 2.5, 10}, {300, -1.0, 20}, {500, 6.0, 17}};
// Point heights are relative to this minimum; expectedTime adds it back, so the model sees 310,
// 320 and 317.
constexpr double kMinHeight = 300;

class WorkoutDescriptionTest : public ShellFormFixture {
protected:
    // Each test starts with an empty rider list and one exercise, "Hill", with exactly one course;
    // its description "Up|Down" comes out as two lines.
    void SetUp() override {
        ShellFormFixture::SetUp();
        form->riderList = std::make_unique<TRiderList>();
        auto exercise = std::make_shared<TExercise>();
        exercise->name = "Hill";
        exercise->description = "Up|Down";
        exercise->filename = "/data/exercises/Hill.pdzx";
        lib().exercise = exercise;
        addCourse();
    }

    TExercise& exercise() { return *lib().exercise; }
    WorkoutLibrary& lib() { return form->workoutLibrary; }

    // Each call appends another sequence; a second one makes the description drop the time
    // estimate.
    void addCourse() {
        auto* sequence = new TSequence();
        sequence->gpxList = std::make_unique<TGPXList>();
        sequence->gpxList->minHeight = kMinHeight;
        for (const Point& p : kCourse) {
            auto* point = new TGPXData();
            point->dist = p.dist;
            point->gradient = p.gradient;
            point->height = p.height;
            sequence->gpxList->add(point);
        }
        exercise().sequenceList.add(sequence);
    }

    // Puts the rider in run slot 1 or 2 with its threshold power and sets that slot's connection
    // box, which marks the rider active or not.
    TRider* addRider(const char* id, const char* name, int ftp, bool active, int slot) {
        auto* rider = new TRider();
        rider->riderID = id;
        rider->name = name;
        rider->typeStr = "Road";
        rider->checkForNewRiderDetails(180, ftp, 750, 1800);
        form->riderList->add(rider);
        (slot == 1 ? form->workoutRun.rider1 : form->workoutRun.rider2) = rider;
        (slot == 1 ? form->workoutRun.ftp1 : form->workoutRun.ftp2) = ftp;
        control<ui::CheckBox>(slot == 1 ? "cbConnectionsRider1" : "cbConnectionsRider2").setChecked(active);
        return rider;
    }

    // The course time as "h:mm:ss"/"m:ss": the sum of dist / speed at the power and 80 rpm.
    static std::string expectedTime(const TRider& rider, int ftp, int power, bool mtb) {
        // Rebuilds the estimate on its own: one speed model per rider, road or mountain bike by
        // the flag, at the weight and height valid now.
        TMySpeedCalculator model;
        const TDateTime now = ui::App::now();
        model.setRider(rider.getWeight(now), rider.getHeight(now), !mtb, false, mtb, ftp);
        double seconds = 0;
        for (const Point& p : kCourse) {
            model.setGradeHeight(p.gradient, kMinHeight + p.height);
            // The speed comes in km/h and dividing by 3.6 gives m/s, so 400 m at 18 km/h takes 400
            // / 5 = 80 s.
            seconds += p.dist / (model.getSpeedForWattRPM(power, 80) / 3.6);
        }
        // Rounded to whole seconds before formatting, so the comparison does not hinge on
        // fractions.
        return TStringUtils::getInHourMinSecs(static_cast<std::int32_t>(std::lround(seconds)));
    }

    // The run's rider pointers are cleared before the base teardown, so no run slot refers to
    // these riders after the test.
    void TearDown() override {
        form->workoutRun.rider1 = nullptr;
        form->workoutRun.rider2 = nullptr;
        ShellFormFixture::TearDown();
    }

    // The platform line feed, used to build the expected texts the same way the description does.
    const std::string lf = TStringUtils::getLineFeed();
};

}  // namespace

// 60% of a threshold of 250 is 150; that is both the returned power and the value put in the
// question's input box.
TEST_F(WorkoutDescriptionTest, OneCourseGivesTheTimeAtSixtyPercentOfTheThreshold) {
    TRider* rider = addRider("{00000000-0000-0000-0000-0000000000D1}", "Ann", 250, true, 1);
    const wl::WorkoutDescription d = wl::describeWorkout(lib(), "");
    EXPECT_EQ(d.power, 150);
    EXPECT_EQ(form->eQuestion->text, "150");
    ASSERT_TRUE(d.asQuestion);
    EXPECT_EQ(d.text, "Hill:" + lf + "Up" + lf + "Down" + lf + lf + "With an average of 150 watt, you need approximatly " +
                          expectedTime(*rider, 250, 150, false) + lf +
                          "for this course. You can input an alternative power value to recalculate the duration.");
    // Typed text that is no whole number falls back to the threshold's share.
    EXPECT_EQ(wl::describeWorkout(lib(), "abc").power, 150);
    // A typed whole number overrides the share and changes the time with it.
    const wl::WorkoutDescription typed = wl::describeWorkout(lib(), "200");
    EXPECT_EQ(typed.power, 200);
    EXPECT_NE(typed.text.find("of 200 watt, you need approximatly " + expectedTime(*rider, 250, 200, false)),
              std::string::npos);
}

// A path with an MTB folder switches the speed model to mountain bike.
TEST_F(WorkoutDescriptionTest, MountainBikeFolderTimesWithTheMountainBikeModel) {
    TRider* rider = addRider("{00000000-0000-0000-0000-0000000000D1}", "Ann", 250, true, 1);
    exercise().filename = "/data/exercises/MTB/Hill.pdzx";
    const std::string mtb = expectedTime(*rider, 250, 150, true);
    // Guards the test: if both models gave the same time, the check below would prove nothing.
    ASSERT_NE(mtb, expectedTime(*rider, 250, 150, false));
    EXPECT_NE(wl::describeWorkout(lib(), "").text.find("approximatly " + mtb + lf), std::string::npos);
}

// With two active riders, the times follow a line break, each with the rider's name, joined by " /
// ".
TEST_F(WorkoutDescriptionTest, TwoRidersAndOnlyTheSecondActive) {
    TRider* ann = addRider("{00000000-0000-0000-0000-0000000000D1}", "Ann", 250, true, 1);
    TRider* bob = addRider("{00000000-0000-0000-0000-0000000000D2}", "Bob", 300, true, 2);
    const std::string both = wl::describeWorkout(lib(), "").text;
    // Both times use 150 W, the share of rider 1's 250; Bob's own 60% would be 180.
    EXPECT_NE(both.find("approximatly" + lf + expectedTime(*ann, 250, 150, false) + " (Ann) / " +
                        expectedTime(*bob, 300, 150, false) + " (Bob)"),
              std::string::npos);
    control<ui::CheckBox>("cbConnectionsRider1").setChecked(false);
    const std::string second = wl::describeWorkout(lib(), "").text;
    // With only rider 2 active there is a single time without a name, still at 150 W.
    EXPECT_NE(second.find("approximatly " + expectedTime(*bob, 300, 150, false) + lf), std::string::npos);
}

// A second course, or no threshold and no typed power, leaves only name, comment and description,
// with no question.
TEST_F(WorkoutDescriptionTest, TwoCoursesOrNoPowerShowTheTextAlone) {
    addRider("{00000000-0000-0000-0000-0000000000D1}", "Ann", 250, true, 1);
    exercise().comment = "steep";
    addCourse();
    wl::WorkoutDescription d = wl::describeWorkout(lib(), "");
    EXPECT_FALSE(d.asQuestion);
    // The comment follows the name after ": ".
    EXPECT_EQ(d.text, "Hill: steep" + lf + "Up" + lf + "Down");
    // Through the click: shown as information.
    wl::btExerciseDescriptionClick(lib(), nullptr);
    // Lets the work queued by the click run before the info is taken.
    ui::App::instance().processMessages();
    const auto info = form->questions.takeInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->text, d.text);

    // One course but no threshold power and nothing typed: no estimate either.
    exercise().sequenceList.deleteAt(1);
    form->workoutRun.rider1 = nullptr;
    // With rider 1 gone, the single course alone gives no estimate.
    d = wl::describeWorkout(lib(), "");
    EXPECT_FALSE(d.asQuestion);
    EXPECT_EQ(d.power, 0);
}

// The button swaps between two bitmaps on hover; its click asks the estimate as a question whose
// Yes asks again with the typed power.
TEST_F(WorkoutDescriptionTest, ButtonHoverAndRecalculateWithTheTypedPower) {
    addRider("{00000000-0000-0000-0000-0000000000D1}", "Ann", 250, true, 1);
    auto& button = control<ui::Image>("btExerciseDescription");
    button.onMouseEnter(&button);
    EXPECT_EQ(button.bitmap, form->getBitmap("WorkoutInfoH"));
    button.onMouseLeave(&button);
    EXPECT_EQ(button.bitmap, form->getBitmap("WorkoutInfo"));

    button.click();
    ui::App::instance().processMessages();
    form->rideDisplay.riderDisplayStep32();
    ASSERT_TRUE(form->pQuestion->visible);
    // The Yes of this question is tied to follow-up 105, and the repeated question carries the
    // same value.
    EXPECT_EQ(form->modalFollowUpYes, 105);
    form->eQuestion->setText("200");
    form->btQuestionYes->click();
    ui::App::instance().processMessages();
    const auto again = form->questions.takeQuestion();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->yes, 105);
    EXPECT_NE(again->text.find("With an average of 200 watt"), std::string::npos);
}
