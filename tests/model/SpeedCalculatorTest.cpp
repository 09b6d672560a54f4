/*
 * Exercises TMySpeedCalculator, which turns power into road speed and back once setRider and
 * setGradeHeight have filled its rider and gradient fields. It also exercises speedSampleForPower,
 * which turns one power reading into a speed sample. roadRider builds the shared road rider with
 * FTP 250 and weight 750 (the suite name reads this as 75 kg), then applies a gradient in per cent
 * and an altitude. The tests read the model's public fields directly. The sample tests drive a
 * TDateTime reference that every call shown advances, with kDay converting milliseconds to days.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "model/SpeedCalculator.h"

namespace {

// A fresh model per call, so no test sees gradient or altitude left over from another.
TMySpeedCalculator roadRider(double grade, double height = 0) {
    TMySpeedCalculator calc;
    calc.setRider(750, 1800, true, false, false, 250);
    calc.setGradeHeight(grade, height);
    return calc;
}

struct WorkedValue {
    double grade;
    int watt;
    double kmh;
    double tolerance;
};

class SpeedWorkedValues : public ::testing::TestWithParam<WorkedValue> {};

TEST_P(SpeedWorkedValues, SpeedFromPowerAndBack) {
    const WorkedValue& c = GetParam();
    TMySpeedCalculator calc = roadRider(c.grade);
    // The cadence argument is passed but has no effect, as CadenceDoesNotEnter shows.
    const double kmh = calc.getSpeedForWattRPM(c.watt, 90);
    EXPECT_NEAR(kmh, c.kmh, c.tolerance);
    // getWattForSpeed returns an int and must recover the exact watt the speed came from.
    EXPECT_EQ(calc.getWattForSpeed(kmh), c.watt);
}

// The -2% case has a 15 km/h tolerance, so it mostly checks the round trip.
INSTANTIATE_TEST_SUITE_P(RoadRider75kg, SpeedWorkedValues,
                         ::testing::Values(WorkedValue{0, 200, 33.25, 0.01}, WorkedValue{5, 200, 14.77, 0.01},
                                           WorkedValue{-5, 0, 47.7, 0.05}, WorkedValue{0, 0, 0, 1e-6},
                                           WorkedValue{3, 0, 0, 1e-6}, WorkedValue{-2, 150, 45.0, 15.0}));

TEST(SpeedCalculator, CadenceDoesNotEnter) {
    TMySpeedCalculator calc = roadRider(1.5);
    EXPECT_DOUBLE_EQ(calc.getSpeedForWattRPM(180, 60), calc.getSpeedForWattRPM(180, 110));
}

TEST(SpeedCalculator, PowerRoundTripsOverManyGradients) {
    for (double grade : {-12.0, -8.0, -5.0, -3.0, -1.0, 0.0, 1.0, 2.0, 4.0, 8.0, 15.0}) {
        for (int watt : {0, 50, 120, 250, 400}) {
            TMySpeedCalculator calc = roadRider(grade, 500);
            const double kmh = calc.getSpeedForWattRPM(watt, 80);
            ASSERT_TRUE(std::isfinite(kmh)) << grade << " " << watt;
            // Speeds at or below 0.01 km/h are skipped, which covers the 0 W cases on level and
            // rising grades that stand still.
            if (kmh > 0.01) {
                EXPECT_EQ(calc.getWattForSpeed(kmh), watt) << grade << " " << watt;
            }
        }
    }
}

TEST(SpeedCalculator, DescentAtZeroPowerIsPositive) {
    EXPECT_GT(roadRider(-5).getSpeedForWattRPM(0, 0), 40);
    EXPECT_NEAR(roadRider(0).getSpeedForWattRPM(0, 0), 0, 1e-6);
}

struct RiderCase {
    int weight, height;
    bool road, tri, mtb;
    int ftp;
    double systemWeight, cr, cm, aup, anormal;
    int flat, ascent, descent;
};

class SpeedRiders : public ::testing::TestWithParam<RiderCase> {};

TEST_P(SpeedRiders, SetRider) {
    const RiderCase& c = GetParam();
    TMySpeedCalculator calc;
    calc.setRider(c.weight, c.height, c.road, c.tri, c.mtb, c.ftp);
    EXPECT_DOUBLE_EQ(calc.systemWeight, c.systemWeight);
    EXPECT_DOUBLE_EQ(calc.CR, c.cr);
    EXPECT_DOUBLE_EQ(calc.CM, c.cm);
    EXPECT_NEAR(calc.Aup, c.aup, 1e-12);
    EXPECT_NEAR(calc.Anormal, c.anormal, 1e-12);
    EXPECT_EQ(calc.defaultWattFlat, c.flat);
    EXPECT_EQ(calc.defaultWattAscent, c.ascent);
    EXPECT_EQ(calc.defaultWattDescent, c.descent);
}

// Weights and heights of 0 or below fall back to a 1.8 m rider in these cases. The default watts
// are about 0.65, 0.70 and 0.60 of the FTP: 250 gives 162, 175 and 150, while FTP 150, 0 and -3
// all give 98, 105 and 90. The road system weight 82.5 is 7.5 above the rider's 75.
INSTANTIATE_TEST_SUITE_P(BikeTypes, SpeedRiders,
                         ::testing::Values(RiderCase{0, 0, false, false, true, 0, 87.5, 0.0046, 1.06,
                                                     1.8 * 0.28, 1.8 * 0.28, 98, 105, 90},
                                           RiderCase{750, 1800, true, false, false, 250, 82.5, 0.0033, 1.03,
                                                     0.504, 1.8 * 0.24, 162, 175, 150},
                                           RiderCase{700, 1700, false, true, false, 150, 78.5, 0.0033, 1.03,
                                                     1.7 * 0.28, 1.7 * 0.21, 98, 105, 90},
                                           RiderCase{-5, -1, false, false, false, -3, 89.0, 0.005, 1.09,
                                                     1.8 * 0.28, 1.8 * 0.28, 98, 105, 90}));

TEST(SpeedCalculator, ClimbingAreaFromTwoPercent) {
    TMySpeedCalculator calc = roadRider(1.99);
    // Below 2% the frontal area is Anormal; from 2% on it is Aup, both scaled by 0.825.
    EXPECT_DOUBLE_EQ(calc.CDA, 0.825 * calc.Anormal);
    calc.setGradeHeight(2, 0);
    EXPECT_DOUBLE_EQ(calc.CDA, 0.825 * calc.Aup);
}

TEST(SpeedCalculator, AirDensityByAltitude) {
    // The sea-level density is compared exactly, so any change to the air model's constants shows
    // here first.
    EXPECT_DOUBLE_EQ(roadRider(0, 0).rho, 1.2047857752004092);
    EXPECT_NEAR(roadRider(0, 2000).rho, 0.94, 0.01);
}

TEST(SpeedCalculator, UnsetModelRepairsItselfWithRoadDefaults) {
    TMySpeedCalculator calc;
    // setGradeHeight on a model that never saw setRider fills in road-bike defaults. Flat 98
    // matches an FTP of 150, not 250.
    calc.setGradeHeight(0, 0);
    EXPECT_DOUBLE_EQ(calc.systemWeight, 82.5);
    EXPECT_EQ(calc.defaultWattFlat, 98);
    EXPECT_GT(calc.getSpeedForWattRPM(200, 90), 30);
}

// A power sensor bound for a new rider sets the rider before any ride sets a gradient.
TEST(SpeedCalculator, RiderSetBeforeAnyGradientRidesOnTheFlat) {
    TMySpeedCalculator calc;
    calc.setRider(750, 1800, true, false, false, 250);
    const double kmh = calc.getSpeedForWattRPM(200, 90);
    ASSERT_TRUE(std::isfinite(kmh));
    // The result must equal the flat, sea-level speed of a model whose gradient was set
    // explicitly.
    EXPECT_DOUBLE_EQ(kmh, roadRider(0, 0).getSpeedForWattRPM(200, 90));
    TDateTime last = 45000.5;
    // The second call is 1000 ms after the reference, expressed as a fraction of a day.
    auto sample = speedSampleForPower(calc, last, 45000.5 + 1000 / 86400000.0, 200, 90);
    ASSERT_NE(sample, nullptr);
    EXPECT_NEAR(sample->curKmH, 33.25, 0.1);
}

// A new rider set on a model that rides a gradient keeps that gradient and altitude.
TEST(SpeedCalculator, NewRiderKeepsTheGradientAndAltitude) {
    TMySpeedCalculator calc = roadRider(5, 1500);
    calc.setRider(900, 1900, false, false, true, 300);
    TMySpeedCalculator fresh;
    fresh.setRider(900, 1900, false, false, true, 300);
    fresh.setGradeHeight(5, 1500);
    // Setting a rider after setGradeHeight must give the same drag, area and air density as
    // setting the gradient after the rider.
    EXPECT_DOUBLE_EQ(calc.FRG, fresh.FRG);
    EXPECT_DOUBLE_EQ(calc.CDA, fresh.CDA);
    EXPECT_DOUBLE_EQ(calc.rho, fresh.rho);
    EXPECT_DOUBLE_EQ(calc.getSpeedForWattRPM(250, 80), fresh.getSpeedForWattRPM(250, 80));
}

TEST(SpeedCalculator, DescentFieldsAreNegativeForce) {
    TMySpeedCalculator calc = roadRider(-5);
    EXPECT_LT(calc.FRG, 0);
    // CRN is CR scaled by the cosine of the slope angle, with the grade converted from per cent.
    EXPECT_NEAR(calc.CRN, 0.0033 * std::cos(std::atan(-0.05)), 1e-12);
}

// ---- The power sensor's speed step ------------------------------------------------

constexpr double kDay = 86400000.0;

// A zero reference means no earlier reading, so the first call only stores its time. The second
// call reports the 1000 ms in between.
TEST(SpeedSample, FirstSampleOnlyRemembersItsTime) {
    TMySpeedCalculator calc = roadRider(0);
    TDateTime last = 0;
    EXPECT_EQ(speedSampleForPower(calc, last, 45000.5, 200, 90), nullptr);
    EXPECT_DOUBLE_EQ(last, 45000.5);
    auto sample = speedSampleForPower(calc, last, 45000.5 + 1000 / kDay, 200, 90);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->millis, 1000);
    const double exact = calc.getSpeedForWattRPM(200, 90);
    // curKmH is rounded to one decimal; the EXPECT_NE makes sure the exact speed isn't already
    // round, so the rounding is really tested.
    EXPECT_DOUBLE_EQ(sample->curKmH, std::nearbyint(exact * 10) / 10);
    EXPECT_NE(sample->curKmH, exact);
    // The distance uses the unrounded speed: metres covered in one second at that speed.
    EXPECT_NEAR(sample->lastDistance, exact * 1000 / 3600, 1e-9);
    EXPECT_TRUE(sample->freeInstance);
    EXPECT_DOUBLE_EQ(last, 45000.5 + 1000 / kDay);
}

TEST(SpeedSample, NegativePowerResetsTheReferenceTime) {
    TMySpeedCalculator calc = roadRider(0);
    TDateTime last = 45000.5;
    // A negative power gives no sample but still moves the reference, so the next reading measures
    // from here.
    EXPECT_EQ(speedSampleForPower(calc, last, 45000.6, -1, 90), nullptr);
    EXPECT_DOUBLE_EQ(last, 45000.6);
}

TEST(SpeedSample, BrokenModelGivesNoSampleAndShowsTheError) {
    TMySpeedCalculator calc = roadRider(0);
    calc.CDA = 0;  // no drag: the closed form has no finite answer
    TDateTime last = 45000.5;
    std::string shown;
    // The optional callback receives the error text, and the reference time still advances.
    auto sample = speedSampleForPower(calc, last, 45000.5 + 500 / kDay, 200, 90,
                                      [&](const std::string& m) { shown = m; });
    EXPECT_EQ(sample, nullptr);
    EXPECT_FALSE(shown.empty());
    EXPECT_DOUBLE_EQ(last, 45000.5 + 500 / kDay);
}

}  // namespace
