// The speed model made for the rider of a course workout and the course summary in the
// user's units.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mainform/library/Sort.h"
#include "model/Rider.h"
#include "model/SpeedCalculator.h"
#include "tests/mainform/library/WorkoutLibraryFixture.h"

namespace {

// Adds a helper that measures the speed a calculator gives at a fixed effort, and a helper that
// builds a calculator from explicit rider data, so the calculator made by the library can be
// compared with an expected one.
class WorkoutLibrarySummaryTest : public WorkoutLibraryTest {
protected:
    // The tests point rider2 at a rider they own, so the pointers are cleared before the base
    // teardown runs.
    void TearDown() override {
        form->workoutRun.rider1 = nullptr;
        form->workoutRun.rider2 = nullptr;
        WorkoutLibraryTest::TearDown();
    }
    // Speed at 200 W on the flat.
    static double speed(TMySpeedCalculator& c) {
        // Grade 0 with a height of 100 fixes the terrain, so only the rider setup changes the
        // result.
        c.setGradeHeight(0, 100);
        return c.getSpeedForWattRPM(200, 90);
    }
    // Lets a temporary from made() be measured directly.
    static double speed(TMySpeedCalculator&& c) { return speed(c); }
    static TMySpeedCalculator made(int weight, int height, bool road, bool tri, bool mtb, int ftp) {
        TMySpeedCalculator c;
        // The arguments run weight, height, road, tri, mtb, FTP; exactly one bike flag is set in
        // every call here.
        c.setRider(weight, height, road, tri, mtb, ftp);
        return c;
    }
};

}  // namespace

TEST_F(WorkoutLibrarySummaryTest, SpeedCalculatorForTheActiveRider) {
    // Without a rider: 75 kg, 1.80 m on a road bike.
    auto none = workoutlibrary::createSpeedCalculator(lib());
    ASSERT_TRUE(none);
    // With no rider, the library calculator must match one built with these values and a road
    // bike.
    EXPECT_DOUBLE_EQ(speed(*none), speed(made(750, 1800, true, false, false, 150)));

    auto rider = std::make_unique<TRider>();
    rider->typeStr = "MTB";
    rider->riderDetailsList = std::make_unique<TRiderDetailsList>(true);
    // These numbers are only inputs; the weight and height are read back below instead of being
    // assumed.
    rider->checkForNewRiderDetails(180, 250, 820, 1850);
    const int weight = rider->getWeight(core::Clock::now());
    const int height = rider->getHeight(core::Clock::now());
    form->workoutRun.rider2 = rider.get();
    // The rider's FTP comes from ftp2, since rider 2 is the active rider here.
    form->workoutRun.ftp2 = 230;
    auto two = workoutlibrary::createSpeedCalculator(lib());
    EXPECT_DOUBLE_EQ(speed(*two), speed(made(weight, height, false, false, true, 230)));
    // The road-bike speed differs, so the MTB match above really tells the bike types apart.
    EXPECT_NE(speed(*two), speed(made(weight, height, true, false, false, 230)));

    // A workout in an "MTB" folder is ridden on a mountain bike whatever the rider's type.
    rider->typeStr = "Road";
    lib().exercise = std::make_shared<TExercise>();
    // The "MTB" folder in the path picks the mountain bike although the rider is set to Road.
    lib().exercise->filename = "/data/GPX/MTB/Trail.pdzx";
    auto trail = workoutlibrary::createSpeedCalculator(lib());
    EXPECT_DOUBLE_EQ(speed(*trail), speed(made(weight, height, false, false, true, 230)));
    lib().exercise->filename = "/data/GPX/Road/Alps.pdzx";
    auto road = workoutlibrary::createSpeedCalculator(lib());
    EXPECT_DOUBLE_EQ(speed(*road), speed(made(weight, height, true, false, false, 230)));
    // Resets the workout so the fixture starts clean.
    lib().exercise.reset();
}

TEST_F(WorkoutLibrarySummaryTest, SummaryInImperialUnits) {
    const std::string start = "Starts on 100m for 16.1 km in 45 min";
    const std::string heights = "Altitude difference (asc): 300 m, (desc): 200 m, min height: 50 m, max: 350 m";
    // Fixed separators make the formatted numbers predictable.
    form->myFormatSettings.decimalSeparator = ".";
    form->myFormatSettings.thousandSeparator = ",";
    // In metric units both the single text and the line list come back unchanged.
    form->metricSystem = true;
    EXPECT_EQ(workoutlibrary::getGpxSummaryText(lib(), start), start);
    EXPECT_EQ(workoutlibrary::getGpxSummaryLines(lib(), {start, heights}), (std::vector<std::string>{start, heights}));
    form->metricSystem = false;
    const std::string s = workoutlibrary::getGpxSummaryText(lib(), start);
    EXPECT_EQ(s.find("100m"), std::string::npos) << s;
    EXPECT_EQ(s.find(" km"), std::string::npos) << s;
    EXPECT_NE(s.find(" 328ft "), std::string::npos) << s;  // 100 m in feet
    // 16.1 km divided by 1.609 is about 10.006, shown as "10.0 mi".
    EXPECT_NE(s.find("10.0 mi"), std::string::npos) << s;
    EXPECT_NE(s.find(" in 45 min"), std::string::npos) << s;
    const std::string h = workoutlibrary::getGpxSummaryText(lib(), heights);
    // 300 m ≈ 984 ft, 200 m ≈ 656 ft, 50 m ≈ 164 ft and 350 m ≈ 1148 ft, so "148 ft" matches with
    // or without a thousands separator.
    for (const char* feet : {"984 ft", "656 ft", "164 ft", "148 ft"}) EXPECT_NE(h.find(feet), std::string::npos) << feet << " in " << h;
    EXPECT_EQ(h.find(" m,"), std::string::npos) << h;
    // Lines without the markers stay as they are.
    EXPECT_EQ(workoutlibrary::getGpxSummaryText(lib(), "A ride of 30 m"), "A ride of 30 m");
}
