// The rider setup switches: change mode and scope convert the workout ratio, ERG/SIM sends
// slope 0 or the ERG target at once; the setup rectangle and the rider tile.

#include <gtest/gtest.h>

#include "model/Rider.h"
#include "tests/mainform/run/RunFixture.h"

namespace {

using namespace runtest;

// Prefix expected before the slope value in the rider's deviation text and on the corner buttons
// once SIM is forced.
const std::string kSlope = "\xc9\x85";

// Every test starts on a loaded one-leg workout of 300 s at level 80, the leg that nextLeg
// re-targets.
class ErgSimSwitchTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        load(workout({{{{300, 80}}}}));
    }
    // Replaces the fixture's trainer with a fresh recording one in watt mode and starts rider 1's
    // ride on it. The ride's lock is held until return while the current target is written, and
    // also the lap's planned target when a lap exists.
    std::shared_ptr<TTraining> rideAt(std::int32_t watt, std::int32_t planned) {
        trainer = std::make_shared<RecordingTrainer>();
        trainer->watt = watt;
        trainer->wattMode = true;
        auto ride = recordedRide(1, trainer);
        auto guard = ride->lock();
        ride->currentWatt = watt;
        // When recordedRide leaves no current lap, only the ride's own target is written.
        if (ride->currentLap) {
            ride->currentLap->targetWatt = planned;
            ride->currentLap->targetWattRamp = -1;
        }
        return ride;
    }
    // A leg at 80 % of 250 W (200 W planned) for rider 1's ride; the trainer's last target.
    std::string nextLeg(const std::shared_ptr<TTraining>& ride) {
        TLeg leg;
        leg.duration = 300;
        leg.levelRatio = 80;
        // Clears the command log and resets the trainer's watt and mode, so the returned command
        // can only come from this setTargetValues call.
        trainer->commands.clear();
        trainer->watt = -1;
        trainer->wattMode = false;
        // At 80 % of 250 W the leg plans 200 W, and the ride's ratio then shifts it. For example,
        // 110 % and +20 W both give "setWatt 220", while a neutral ratio gives 200.
        run().setTargetValues(run().riderGrid1, ride, &leg, 250, -1, -1, 190, false, true, false, false);
        // An empty string stands for a leg that sent nothing.
        return trainer->commands.empty() ? std::string() : trainer->commands.back();
    }
    // Each rideAt swaps this pointer, so nextLeg reads the trainer of the latest ride.
    std::shared_ptr<RecordingTrainer> trainer;
};

struct ModeCase {
    const char* name;
    bool toWatt;        // the switch turns to watt mode (else to per cent)
    bool scopeCurrent;  // scope of the rider
    // The current lap's planned watts, the base the ratio is converted against.
    std::int32_t planned;
    std::int32_t ratio;  // before
    // Expected.
    std::int32_t newRatio;
    std::string wattInfo;  // "old": unchanged
    // The trainer's last command once nextLeg has set the next leg.
    std::string legTarget;
};

class ChangeModeTest : public ErgSimSwitchTest, public ::testing::WithParamInterface<ModeCase> {};

// The rider starts in the opposite mode, and the ride's ratio kind matches it, so one click must
// flip both and convert against the planned 200 W. 110 % is 220 W, which becomes +20 W; 20 W on
// 200 is 220, which becomes 110 %. A neutral ratio or a plan of 0 W yields the neutral of the new
// kind.
TEST_P(ChangeModeTest, RatioTurnsIntoTheNewKind) {
    const ModeCase& c = GetParam();
    riders[0].wattAdjustMode = !c.toWatt;
    riders[0].wattAdjustScope = c.scopeCurrent;
    auto ride = rideAt(200, c.planned);
    ride->wattRatio = c.ratio;
    ride->isWattRatioInPercent = c.toWatt;
    // Preset so the cases expecting "old" show that the click left the deviation text alone.
    run().riderGrid1.wattInfo = "old";
    run().btRider1SetupChangeModeClick(&control<ui::Control>("btRider1SetupChangeMode"));
    EXPECT_EQ(riders[0].wattAdjustMode, c.toWatt) << c.name;
    EXPECT_EQ(ride->isWattRatioInPercent, !c.toWatt) << c.name;
    EXPECT_EQ(ride->wattRatio, c.newRatio) << c.name;
    EXPECT_EQ(run().riderGrid1.wattInfo, c.wattInfo) << c.name;
    // The converted ratio must still give the same leg target as the ratio had before the click.
    EXPECT_EQ(nextLeg(ride), c.legTarget) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Conversions, ChangeModeTest,
    ::testing::Values(ModeCase{"110 % to watts", true, false, 200, 110, 20, "+20w", "setWatt 220"},
                      ModeCase{"20 W to per cent", false, false, 200, 20, 110, "110%", "setWatt 220"},
                      ModeCase{"neutral 100 % to watts, scope all", true, false, 200, 100, 0, "old", "setWatt 200"},
                      ModeCase{"neutral 0 W to per cent, scope all", false, false, 200, 0, 100, "old", "setWatt 200"},
                      ModeCase{"neutral 100 % to watts, scope current", true, true, 200, 100, 0, "old", "setWatt 200"},
                      ModeCase{"neutral 0 W to per cent, scope current", false, true, 200, 0, 100, "old",
                               "setWatt 200"},
                      ModeCase{"plan of 0 W: 110 % gives the watt neutral", true, false, 0, 110, 0, "old",
                               "setWatt 200"},
                      ModeCase{"plan of 0 W: 20 W gives the per-cent neutral", false, false, 0, 20, 100, "old",
                               "setWatt 200"}));

struct ScopeCase {
    const char* name;
    bool watt;
    bool toCurrent;
    // The ride's current watts, from which the deviation is read.
    std::int32_t trainerWatt;
    std::int32_t planned;
    // The workout ratio expected after the click.
    std::int32_t newRatio;
};

class ScopeTest : public ErgSimSwitchTest, public ::testing::WithParamInterface<ScopeCase> {};

// The scope starts opposite to the target, and the ratio is preset to 55 so every case shows a
// freshly written value. Switching to scope all turns the current deviation into the ratio: 230 on
// 200 is 115 % or +30 W, on plan it is 100 % or 0 W, and a plan of 0 W gives 100. Switching to
// current resets the ratio to the neutral, 100 or 0.
TEST_P(ScopeTest, DeviationBecomesTheWorkoutRatio) {
    const ScopeCase& c = GetParam();
    riders[0].wattAdjustMode = c.watt;
    riders[0].wattAdjustScope = !c.toCurrent;
    auto ride = rideAt(c.trainerWatt, c.planned);
    ride->wattRatio = 55;
    ride->isWattRatioInPercent = !c.watt;
    run().btRider1SetupScopeModeClick(&control<ui::Control>("btRider1SetupScopeMode"));
    EXPECT_EQ(riders[0].wattAdjustScope, c.toCurrent) << c.name;
    EXPECT_EQ(ride->wattRatio, c.newRatio) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Scopes, ScopeTest,
                         ::testing::Values(ScopeCase{"230 on 200 per cent", false, false, 230, 200, 115},
                                           ScopeCase{"230 on 200 watts", true, false, 230, 200, 30},
                                           ScopeCase{"on plan per cent", false, false, 200, 200, 100},
                                           ScopeCase{"on plan watts", true, false, 200, 200, 0},
                                           ScopeCase{"plan of 0 W", false, false, 230, 0, 100},
                                           ScopeCase{"to current per cent", false, true, 230, 200, 100},
                                           ScopeCase{"to current watts", true, true, 230, 200, 0}));

// With no rider profile both setup switches return before touching the ride, so the ratio 110
// stays.
TEST_F(ErgSimSwitchTest, SwitchesWithoutProfileDoNothing) {
    run().rider1 = nullptr;
    auto ride = rideAt(230, 200);
    ride->wattRatio = 110;
    run().btRider1SetupChangeModeClick(&control<ui::Control>("btRider1SetupChangeMode"));
    run().btRider1SetupScopeModeClick(&control<ui::Control>("btRider1SetupScopeMode"));
    EXPECT_EQ(ride->wattRatio, 110);
}

TEST_F(ErgSimSwitchTest, ForcedSimSendsSlopeZeroAndErgSendsTheTargetAtOnce) {
    activate(1);
    riders[0].wattAdjustMode = true;
    // Rider 1 gets a simulated standard trainer, stored for the sensors, connected and chosen by
    // device ID before the start. The started ride is then tied to the same device.
    auto device = simRig().trainer(ble::sim::kTrainerId, TProvider::STANDARD);
    form->sensorIntake.trainer1BLEDevice.store(device);
    run().c.cbConnectionsTrainer[0]->setChecked(true);
    riders[0].trainerDeviceID = ble::sim::kTrainerId;
    start();
    auto ride = run().ride(1);
    ASSERT_NE(ride, nullptr);
    ride->setTrainerDevice(device);
    // Drops the start-up commands so the checks below see only what each click sends.
    simRig().takeCommands();

    auto& ergSim = control<ui::Control>("btRider1ERGSIM");
    // The first click forces SIM: slope 0 goes out at once, both flags are set, and the text,
    // header and corner captions switch to slope steps of 1 %.
    run().btRider1ERGSIMClick(&ergSim);
    auto commands = simRig().takeCommands();
    ASSERT_FALSE(commands.empty());
    EXPECT_NE(commands.back().find("grade 0 %"), std::string::npos) << commands.back();
    EXPECT_TRUE(run().forceSIMMode1);
    EXPECT_TRUE(ride->forceSimMode);
    EXPECT_EQ(run().riderGrid1.wattInfo, kSlope + " 0%");
    EXPECT_EQ(run().riderGrid1.riderHeader, "SIM");
    EXPECT_EQ(control<ui::TextControl>("btWattMinus1").text, "-1% " + kSlope);
    EXPECT_EQ(control<ui::TextControl>("btWattPlus1").text, "+1% " + kSlope);

    // Back to ERG: the target goes out now, not after the keep-alive minute.
    run().btRider1ERGSIMClick(&ergSim);
    commands = simRig().takeCommands();
    ASSERT_FALSE(commands.empty());
    // The ERG target sent must equal the device's current watts as read after the click.
    EXPECT_NE(commands.back().find("target power " + std::to_string(device->currentWatt.load()) + " W"),
              std::string::npos)
        << commands.back();
    EXPECT_FALSE(ride->forceSimMode);
    EXPECT_EQ(run().riderGrid1.riderHeader, "ERG");
    EXPECT_EQ(control<ui::TextControl>("btWattPlus1").text, "+10 W");

    // The setup button refreshes the switch: under forced SIM slope 0 goes out again.
    run().btRider1ERGSIMClick(&ergSim);
    simRig().takeCommands();
    run().btRider1SetupBtClick(run().m.btRiderSetupBt[0] ? run().m.btRiderSetupBt[0] : nullptr);
    // Only when the setup button exists is the resent slope 0 and the shown setup rectangle
    // checked.
    if (run().m.btRiderSetupBt[0]) {
        commands = simRig().takeCommands();
        ASSERT_FALSE(commands.empty());
        EXPECT_NE(commands.back().find("grade 0 %"), std::string::npos);
        EXPECT_TRUE(control<ui::Control>("rRider1Setup").visible);
    }
}

// With an FTP and a maximum heart rate set, clicks on the tile first show the alt text, then the
// table pRider1 in place of the tile rRider1. Without them (-1), the first click opens the table.
TEST_F(ErgSimSwitchTest, TileClickCyclesPlainAltTextAndTable) {
    struct Step {
        bool altText;
        bool tableShown;
    };
    for (const bool withReference : {true, false}) {
        run().ftp1 = withReference ? 250 : -1;
        run().maxBPM1 = withReference ? 190 : -1;
        // Each pass starts from the plain tile: no alt text, table hidden, tile shown.
        run().riderGrid1.altTextVisible = false;
        control<ui::Control>("pRider1").visible = false;
        control<ui::Control>("rRider1").visible = true;
        const std::vector<Step> expected = withReference ? std::vector<Step>{{true, false}, {false, true}}
                                                         : std::vector<Step>{{false, true}};
        for (const Step& s : expected) {
            run().rRider1Click(nullptr);
            EXPECT_EQ(run().riderGrid1.altTextVisible, s.altText) << withReference;
            EXPECT_EQ(control<ui::Control>("pRider1").visible, s.tableShown) << withReference;
            EXPECT_EQ(control<ui::Control>("rRider1").visible, !s.tableShown) << withReference;
        }
    }
}

}  // namespace
