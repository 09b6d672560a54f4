// Heart-rate controlled ERG: when a check is due, what a check asks for, and a check from a
// second thread while the UI thread presses.

#include <gtest/gtest.h>

#include <thread>

#include "model/Rider.h"
#include "tests/mainform/run/RunFixture.h"
#include "ui/App.h"

namespace {

using namespace runtest;

// The time ms milliseconds after the test clock's start.
TDateTime afterStart(double ms) { return kStart + ms / core::kMSecsPerDay; }

// Both riders run watt mode with scope current; the connections page flag is raised for each test
// and lowered in TearDown.
class HeartRateErgTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        // A global flag, so TearDown has to reset it before other tests run.
        mlog::connectionsPageShown = true;
        load(workout({{{{300, 80}}}}));
        riders[0].wattAdjustMode = riders[1].wattAdjustMode = true;
        riders[0].wattAdjustScope = riders[1].wattAdjustScope = true;
    }
    void TearDown() override {
        mlog::connectionsPageShown = false;
        RunFixture::TearDown();
    }
    // Unlike the other run fixtures, this one leaves the trainer's mode and the lap untouched;
    // only the ride's target is set, under its lock.
    std::shared_ptr<TTraining> rideAt(std::int32_t watt, int rider = 1) {
        trainer = std::make_shared<RecordingTrainer>();
        trainer->watt = watt;
        auto ride = recordedRide(rider, trainer);
        auto guard = ride->lock();
        ride->currentWatt = watt;
        return ride;
    }
    // BPMERG reads the heart-rate target from cell (2, 1) and the live reading from cell (2, 0).
    void heartRate(TRiderGrid& grid, std::int32_t target, std::int32_t current) {
        TRiderGridCell t;
        t.value = target;
        grid.setCell(2, 1, t);
        TRiderGridCell c;
        c.value = current;
        grid.setCell(2, 0, c);
    }
    std::shared_ptr<RecordingTrainer> trainer;
};

struct CheckCase {
    std::int32_t target;
    std::int32_t current;
    std::string log;      // "" : nothing logged
    std::string caption;  // the button's caption after the check
    std::int32_t watt;    // the ride's target after the check
};

class BpmErgCheckTest : public HeartRateErgTest, public ::testing::WithParamInterface<CheckCase> {};

// With target 140, readings within 5 beats (135, 145) are fine and leave the caption and target
// alone. 134 is too low, so the caption becomes "3" and one press lifts 200 W to 203; 146 gives
// "-3" and 197. A zero target or reading skips the check without a log line.
TEST_P(BpmErgCheckTest, DifferenceAsksForOnePress) {
    const CheckCase& c = GetParam();
    Log log;
    auto ride = rideAt(200);
    auto& button = control<ui::TextControl>("btBPMERG1");
    button.setText("BPM-ERG");
    heartRate(run().riderGrid1, c.target, c.current);
    // One call checks the reading, logs, sets the caption and applies it as a press.
    run().BPMERG(run().riderGrid1, &button, ride);
    if (!c.log.empty()) {
        EXPECT_TRUE(log.has(c.log)) << c.log;
    }
    if (c.log.empty()) {
        EXPECT_FALSE(log.has("BPMERG"));
    }
    EXPECT_EQ(button.text, c.caption);
    EXPECT_EQ(ride->currentWatt, c.watt);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, BpmErgCheckTest,
    ::testing::Values(CheckCase{140, 134, "BPMERG: to low (140 vs 134)", "3", 203},
                      CheckCase{140, 135, "BPMERG: fine (140 vs 135)", "BPM-ERG", 200},
                      CheckCase{140, 146, "BPMERG: to high (140 vs 146)", "-3", 197},
                      CheckCase{140, 145, "BPMERG: fine (140 vs 145)", "BPM-ERG", 200},
                      // A leg without a heart-rate target, and a missing reading.
                      CheckCase{0, 150, "", "BPM-ERG", 200}, CheckCase{140, 0, "", "BPM-ERG", 200}));

// The caption still turns to "3" for 150 vs 130, but without a trainer link the target stays at
// 200.
TEST_F(HeartRateErgTest, TrainerNotReadyOnlyLogsAndSetsTheCaption) {
    auto ride = rideAt(200);
    ride->trainerLink = nullptr;
    auto& button = control<ui::TextControl>("btBPMERG2");
    heartRate(run().riderGrid2, 150, 130);
    run().BPMERG(run().riderGrid2, &button, ride);
    EXPECT_EQ(button.text, "3");
    EXPECT_EQ(ride->currentWatt, 200);
}

// Heart-rate values at these seconds after the first check time; the seconds at which a
// check ran.
struct GapCase {
    const char* name;
    // Rider 1 or 2; the expected lists show checks 10 s apart for rider 1 and 5 s apart for rider
    // 2.
    int rider;
    std::vector<double> values;
    std::vector<double> checks;
};

class BpmErgGapTest : public HeartRateErgTest, public ::testing::WithParamInterface<GapCase> {};

// The rider's next check time is set to the clock start, then bpmErgCheckDue is asked at each
// value time. The lists encode these rules: a value after the next check time is a check, and one
// exactly on it is not. The next time moves on by the interval, or to the value time plus the
// interval when that step would still lie behind. For rider 2, a check at 1 sets 5, so 6 checks;
// after the gap, 121 sets 126, so 122 to 125.5 stay quiet and 127 checks.
TEST_P(BpmErgGapTest, ChecksComeOncePerIntervalAndNotInBurstsAfterAGap) {
    const GapCase& c = GetParam();
    (c.rider == 1 ? run().nextBPMERGCheck1 : run().nextBPMERGCheck2) = kStart;
    std::vector<double> checks;
    for (double s : c.values)
        if (run().bpmErgCheckDue(c.rider, afterStart(s * 1000))) checks.push_back(s);
    EXPECT_EQ(checks, c.checks) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, BpmErgGapTest,
    ::testing::Values(GapCase{"rider 1 every second", 1, {0, 1, 2, 5, 10, 11, 19, 21, 29.5}, {1, 11, 21}},
                      GapCase{"rider 2 every second", 2, {1, 2, 5, 6, 7, 11, 12}, {1, 6, 11}},
                      GapCase{"value on the check time is no check", 1, {0, 10}, {10}},
                      GapCase{"2-minute gap, rider 2: one check, then every 5 s",
                              2,
                              {1, 121, 122, 123, 124, 125, 125.5, 127, 130, 131.5},
                              {1, 121, 127, 131.5}},
                      GapCase{"2-minute gap, rider 1", 1, {1, 121, 125, 130, 130.9, 132}, {1, 121, 132}},
                      GapCase{"a beat a second for 30 s after a pause: three checks", 1,
                              {1, 600, 601, 602, 605, 609, 610, 611, 615, 619, 620, 621, 625, 629},
                              {1, 600, 611, 621}}));

// The sensor thread runs 20 low-heart-rate checks (150 vs 130, "3" each) while the UI thread
// presses "+1 W" 20 times and pumps messages. 200 + 20 + 60 = 280 shows that no press is lost or
// doubled.
TEST_F(HeartRateErgTest, CheckFromSecondThreadPressesOnTheUiThread) {
    auto ride = rideAt(200);
    auto& button = control<ui::TextControl>("btBPMERG1");
    heartRate(run().riderGrid1, 150, 130);
    auto& pressUi = control<ui::TextControl>("btWattPlus1");
    pressUi.setText("+1 W");
    std::thread sensor([&] {
        for (int i = 0; i < 20; ++i) run().BPMERG(run().riderGrid1, &button, ride);
    });
    for (int i = 0; i < 20; ++i) {
        run().btWattMinus1Click(&pressUi);
        ui::App::instance().processMessages();
    }
    sensor.join();
    // After the join, one more pump lets presses still pending from the sensor thread run.
    ui::App::instance().processMessages();
    EXPECT_EQ(button.text, "3");
    EXPECT_EQ(ride->currentWatt, 200 + 20 + 20 * 3);
}

}  // namespace
