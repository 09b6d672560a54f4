// The sensor intake on this thread: each kind from its notification bytes into the rider's
// grid, ride, connection labels and log.

#include <gtest/gtest.h>

#include <cstring>

#include "core/StringUtilsIds.h"
#include "mainform/connections/Connections.h"
#include "mainform/display/DisplayUnits.h"
#include "ride/TrainingValues.h"
#include "tests/mainform/intake/IntakeRig.h"

using namespace intaketest;
using namespace intaketest::uuids;

namespace {

// Colours the tests expect for a live cell and for a cell without a value.
constexpr TAlphaColor kWhite = 0xFFFFFFFF;
constexpr TAlphaColor kLightGrey = 0xFFD3D3D3;

// Builds a cycling power payload. It holds a flags byte (0x01 when a balance is given), a zero
// byte, the watt as 16-bit little endian, then the balance byte if any. For example, cp(120, 104)
// gives {0x01, 0x00, 120, 0, 104}.
ble::Bytes cp(int watt, int balance = -1) {
    ble::Bytes b{static_cast<std::uint8_t>(balance >= 0 ? 0x01 : 0x00), 0x00, static_cast<std::uint8_t>(watt & 0xFF),
                 static_cast<std::uint8_t>(watt >> 8)};
    if (balance >= 0) b.push_back(static_cast<std::uint8_t>(balance));
    return b;
}

}  // namespace

class SensorIntakeTest : public IntakeFixture {};

TEST_F(SensorIntakeTest, HeartRateShowsPercentOfMaximumOrTheBareValue) {
    strap(1);
    struct Case {
        std::int32_t maxBPM;
        int bpm;
        std::string text;
        TAlphaColor color;
    } cases[] = {{190, 150, "150-79\u066A", kWhite}, {0, 150, "150", kWhite}, {190, 0, "?", kLightGrey}};
    for (const Case& c : cases) {
        run().maxBPM1 = c.maxBPM;
        // Heart-rate payload: flags 0x00, then the rate in one byte.
        notify(sim::kHeartRateId, kHeartRate, {0x00, static_cast<std::uint8_t>(c.bpm)});
        EXPECT_EQ(cell(1, 2), c.text) << c.maxBPM << "/" << c.bpm;
        EXPECT_EQ(grid(1).getCell(2, 0).color, c.color);
    }
    EXPECT_TRUE(grid(1).hasBPM);
    EXPECT_TRUE(form->rideDisplay.riderGridDisplayEnabled);
    EXPECT_EQ(cell(2, 2), "") << "rider 2's grid stays untouched";
}

TEST_F(SensorIntakeTest, HeartRateFromAnUnboundDeviceIsRiderTwosAndAddsNothingWithoutItsStrap) {
    strap(1);
    auto ride = recordedRide(2, nullptr);
    // The unbound identifier is taken as rider 2's: the display shows the question mark, but
    // values count only once a strap is bound for rider 2.
    notify(kStrap2Id, kHeartRate, {0x00, 140});
    EXPECT_EQ(cell(1, 2), "");
    EXPECT_EQ(cell(2, 2), "?") << "the heart-rate display still runs for rider 2";
    strap(2, kStrap2Id);
    notify(kStrap2Id, kHeartRate, {0x00, 140});
    EXPECT_NE(cell(2, 2), "?");
    EXPECT_GT(ride->currentLap->bpmCount, 0);
}

TEST_F(SensorIntakeTest, OneSidedMeterDoublesAndLogsBalanceAndTheDoubling) {
    auto meter = powerMeter(1);
    // halfPowerValue = 1 counts the reading twice: 120 W becomes 240, which at an FTP of 250 is 96
    // percent.
    meter->halfPowerValue = 1;
    run().ftp1 = 250;
    mlog::connectionsDebugLevel = 1;  // the value text goes into the summary line
    notify(sim::kPowerMeterId, kCyclingPower, cp(120, 104));
    EXPECT_EQ(cell(1, 0), "240-96\u066A");
    EXPECT_EQ(run().lastWatt1, 240);
    EXPECT_EQ(grid(1).balanceValue, 104);
    EXPECT_TRUE(grid(1).hasWatt);
    EXPECT_TRUE(grid(1).hasBalance);
    // The balance byte 104 is logged as 52:48, half of 104 on one side and the rest of 100 on the
    // other.
    EXPECT_TRUE(log.has(" -> 240 Watt(x*2), Balance 52:48, no RPM info"));
}

TEST_F(SensorIntakeTest, PowerWithARunningRideGoesIntoTheRideAndColoursByTheTarget) {
    powerMeter(1);
    auto ride = recordedRide(1, nullptr);
    // The delivered power equals the target, so the cell takes the on-target colour and the lap
    // counts one sample.
    ride->currentLap->targetWatt = 200;
    grid(1).tableVisible = true;
    notify(sim::kPowerMeterId, kCyclingPower, cp(200));
    EXPECT_EQ(ride->currentLap->wattCount, 1);
    EXPECT_EQ(grid(1).getCell(0, 0).color, 0xFF32CD32u);
    EXPECT_EQ(grid(1).getCell(0, 0).value, 200);
}

TEST_F(SensorIntakeTest, ARunShowsTheDistanceInTheTargetRowInsteadOfTheLapValue) {
    powerMeter(1);
    auto ride = recordedRide(1, nullptr);
    ride->distance = 1234;
    grid(1).tableVisible = true;
    // The result carries a current and a lap value. In run mode the target row shows the distance
    // instead and the lap cell stays empty.
    TTrainingResult result(180, 170);
    result.curValue = "180";
    result.lapValue = "170";
    for (const bool run : {true, false}) {
        form->runDisplay = run;
        // Both cells are cleared each pass so that each expectation sees only what this call
        // wrote.
        grid(1).setCellText(0, 1, "");
        grid(1).setCellText(0, 2, "");
        form->connections.displaySensorValuePercent(grid(1), ride.get(), result, 0, 200, 200);
        EXPECT_EQ(cell(1, 0, 1), run ? mainform::getDistanceWithUnit(1234, form->metricSystem, form->myFormatSettings)
                                     : "")
            << run;
        EXPECT_EQ(cell(1, 0, 2), run ? "" : "170") << run;
    }
}

TEST_F(SensorIntakeTest, PowerMinusOneShowsAQuestionMarkAndFirstPowerMayStartTheWorkout) {
    powerMeter(1);
    // power out of range (-1) with crank data (a cadence, so the power display runs)
    notify(sim::kPowerMeterId, kCyclingPower, {0x20, 0x00, 0xFF, 0xFF, 1, 0, 0x00, 0x04});
    EXPECT_EQ(cell(1, 0), "?");
    EXPECT_EQ(grid(1).getCell(0, 0).color, kLightGrey);

    run().autoPauseForStart = true;
    auto other = powerMeter(2, "5A:17:00:00:00:02");  // rider 2 bound and ready, not pedalling
    (void)other;
    // Rider 2 is bound and then its power device cleared, so rider 1's first value starts the
    // workout; in the next test a stored second device holds the start back.
    form->sensorIntake.power2BLEDevice.store(nullptr);
    notify(sim::kPowerMeterId, kCyclingPower, cp(150));
    // take() removes the pending click request, so its index and sender are read once.
    const auto request = form->workoutRun.doButtonClick.take();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->index, 6);
    EXPECT_EQ(request->sender, form->workoutRun.c.btPlay);
}

TEST_F(SensorIntakeTest, AutomaticStartWaitsForABoundSecondRider) {
    powerMeter(1);
    // A second power device stored as rider 2's that never sends keeps the automatic start
    // pending.
    auto second = sensor<TBluetoothLEPower>(sim::kPowerMeterId);
    form->sensorIntake.power2BLEDevice.store(second);  // ready, never pedalled
    run().autoPauseForStart = true;
    notify(sim::kPowerMeterId, kCyclingPower, cp(150));
    EXPECT_FALSE(form->workoutRun.doButtonClick.pending());
}

TEST_F(SensorIntakeTest, SpeedCellOfRowersSwimErgometersAndBikes) {
    auto meter = powerMeter(1);
    struct Case {
        bool rower, swim;
        int metres, millis;
        std::string text;
    } cases[] = {{true, false, 250, 50000, "1:40"},
                 {true, true, 100, 90000, "1:30"},
                 {true, false, 0, 50000, ""},
                 {false, false, 0, 0, "27.5"}};
    // A rower shows time per 500 m: 250 m in 50 s gives 1:40. The swim case shows time per 100 m:
    // 100 m in 90 s gives 1:30. Zero metres leaves the cell empty, and a bike shows the speed
    // itself.
    for (const Case& c : cases) {
        meter->isRower = c.rower;
        meter->isSwim = c.swim;
        meter->lastDistanceRower10 = c.metres;
        meter->lastMillisRower10 = c.millis;
        EXPECT_EQ(form->sensorIntake.speedCellText(meter.get(), 27.5), c.text) << c.metres << "/" << c.millis;
    }
    form->metricSystem = false;
    // Without the metric system the speed is shown in miles per hour: 32.19 km/h divided by about
    // 1.609 is 20.0.
    EXPECT_EQ(form->sensorIntake.speedCellText(nullptr, 32.19), "20.0");
}

TEST_F(SensorIntakeTest, TreadmillPaceIsRoundedSecondsPerKilometre) {
    struct Case {
        double kmh;
        std::int32_t pace;
    } cases[] = {{10, 360}, {12.5, 288}, {0, 0}, {-1, 0}};
    // Pace is 3600 divided by the speed in km/h, rounded: 10 gives 360 and 12.5 gives 288. Zero or
    // negative speeds give 0 instead of being divided by.
    for (const Case& c : cases) EXPECT_EQ(SensorIntake::paceOf(c.kmh), c.pace) << c.kmh;
}

TEST_F(SensorIntakeTest, ManufacturerNamesAreShortenedAndPrefixedOnce) {
    struct Case {
        std::string name, shortName;
    } cases[] = {{"Saris", "CycleOps/Saris"},
                 {"Wahoo Fitness", "Wahoo"},
                 {"Favero Electronics Srl", "Favero"},
                 {"Tacx B.V.", "TacxBV"},
                 {"Train.Red", "Train.Red"}};
    for (const Case& c : cases) {
        // Each name is first stripped to letters, digits and ()-+ and then shortened; the expected
        // forms come from shortManufacturer's own mapping.
        const std::string cleaned = TStringUtils::removeNotValidCharacters(
            c.name, "ABCEDFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789()-+");
        EXPECT_EQ(SensorIntake::shortManufacturer(cleaned), c.shortName) << c.name;
    }

    auto csc = cadence(1);
    setText("lConnectionsRPM1", "SIM CSC");
    setText("eConnectionsRPM1", "SIM CSC");
    const std::string name = "Tacx B.V.";
    // The manufacturer characteristic carries the name as raw bytes.
    const ble::Bytes bytes(name.begin(), name.end());
    notify(sim::kSpeedCadenceId, kManufacturer, bytes);
    // The short name is put once in front of the label text and the edit text.
    EXPECT_EQ(labelText("lConnectionsRPM1"), "TacxBV SIM CSC");
    EXPECT_EQ(labelText("eConnectionsRPM1"), "TacxBV SIM CSC");
    EXPECT_EQ(csc->getManufacturer(), "TacxBV");
    notify(sim::kSpeedCadenceId, kManufacturer, bytes);
    EXPECT_EQ(labelText("lConnectionsRPM1"), "TacxBV SIM CSC") << "a second read changes nothing";
    // The short name is also kept in the manager's manufacturer list under the device identifier.
    EXPECT_EQ(manager().manufacturerList->get(sim::kSpeedCadenceId).value_or(""), "TacxBV");
}

TEST_F(SensorIntakeTest, AUserNamedDeviceKeepsItsNameAndItsLabel) {
    cadence(1);
    setText("lConnectionsRPM1", "SIM CSC");
    // The edit field holds a name that differs from the label; the reading changes neither of
    // them.
    setText("eConnectionsRPM1", "My crank");
    const std::string name = "Wahoo Fitness";
    notify(sim::kSpeedCadenceId, kManufacturer, ble::Bytes(name.begin(), name.end()));
    EXPECT_EQ(labelText("eConnectionsRPM1"), "My crank");
    EXPECT_EQ(labelText("lConnectionsRPM1"), "SIM CSC");
}

TEST_F(SensorIntakeTest, BatteryLevelFillsItemTwoOfTheStatusExceptForTrainers) {
    cadence(1);
    trainerIn(1);
    setText("lConnectionsRPM1Status", "Connected");
    setText("lConnectionsTrainer1Status", "Connected");
    // A one-byte battery payload of 87 fills the second //-separated item of the status.
    notify(sim::kSpeedCadenceId, kBattery, {87});
    EXPECT_EQ(labelText("lConnectionsRPM1Status"), "Connected//87%");
    // The trainer's status keeps its text.
    notify(sim::kTrainerId, kBattery, {87});
    EXPECT_EQ(labelText("lConnectionsTrainer1Status"), "Connected");
    // An empty payload leaves the earlier level in place.
    notify(sim::kSpeedCadenceId, kBattery, {});
    EXPECT_EQ(labelText("lConnectionsRPM1Status"), "Connected//87%");
}

TEST_F(SensorIntakeTest, CoreTemperatureAndMuscleOxygenWithoutARideFillTheHeader) {
    auto core = cadence(1, sim::kCoreSensorId);
    core->isCoreSensor = true;
    // flags with heat strain, 37.12 degrees, strain 2.5 in byte 9
    notify(sim::kCoreSensorId, kCore, {0x20, 0x80, 0x0E, 0, 0, 0, 0, 0, 0, 25});
    // The temperature goes into the header the watt column otherwise uses. 0x0E80 is 3712
    // hundredths, shown as 37.1.
    EXPECT_EQ(grid(1).header(TRiderGrid::Header::Watt), "37.1\u00B0C/2.5");
    EXPECT_TRUE(grid(1).hasCoreOrSmo2);
    EXPECT_TRUE(grid(1).hasSpecialChanges);
    // With neither the 0x20 flag nor the strain byte, the header shows -0.1 after the slash.
    notify(sim::kCoreSensorId, kCore, {0x00, 0x80, 0x0E});
    EXPECT_EQ(grid(1).header(TRiderGrid::Header::Watt), "37.1\u00B0C/-0.1");

    // Rider 1's cadence slot is cleared so that only rider 2 has a bound cadence device when the
    // oxygen sensor reports.
    form->sensorIntake.rpm1BLEDevice.store(nullptr);
    auto oxygen = cadence(2, sim::kOxygenFloatId);
    oxygen->isTrainRedSensor = true;
    ble::Bytes bytes(17, 0);
    const float smo2 = 65.34f;
    // The oxygen value is a 4-byte float at the start of a 17-byte payload; 65.34 is shown as 65.3
    // percent.
    std::memcpy(bytes.data(), &smo2, 4);
    notify(sim::kOxygenFloatId, kTrainRed, bytes);
    EXPECT_EQ(grid(2).header(TRiderGrid::Header::Watt), "65.3%");
}

TEST_F(SensorIntakeTest, AFailedReadLogsOnlyItsLine) {
    strap(1);
    log.clear();
    // The final false marks the read as failed. The error line with the name, identifier and the
    // given code must be the only log line, and the grid stays empty.
    form->sensorIntake.processBLECharacteristicRead(core::Clock::now(), sim::kHeartRateId, sim::kHeartRateId,
                                                    kHeartRate, "Heart Rate", "3", {0x00, 150}, false);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Error reading Characteristic Heart Rate [" + std::string(sim::kHeartRateId) + "]: 3"),
              std::string::npos);
    EXPECT_EQ(cell(1, 2), "");
}

TEST_F(SensorIntakeTest, AReconnectionNoticeActsOnce) {
    strap(1);
    setText("lConnectionsBPM1", "SIM HRM");
    // A pending update: the device name in the update list, a counter of 1 and the Reconnect Some
    // button showing.
    manager().withLists([](TBleManagerLists& l) { l.bleUpdateConnectList = {"SIM HRM"}; });
    manager().updateConnectBPMDevices = 1;
    form->sensorIntake.c.btReconnectSome->visible = true;
    form->sensorIntake.reconnectSomeVisible = true;
    notify(sim::kHeartRateId, kHeartRate, {0x00, 120});
    // The first value from the strap sets this status, clears the counter and the list, and sets
    // doShowReconnectSome to 2.
    EXPECT_EQ(labelText("lConnectionsBPM1Status"), "Auto reconnect");
    EXPECT_EQ(manager().updateConnectBPMDevices, 0);
    EXPECT_TRUE(manager().withLists([](TBleManagerLists& l) { return l.bleUpdateConnectList.empty(); }));
    EXPECT_EQ(form->rideDisplay.doShowReconnectSome, 2);

    // With nothing pending any more, a further value writes no status and leaves the display
    // request at 0.
    form->updateLabelList->clear();
    form->rideDisplay.doShowReconnectSome = 0;
    notify(sim::kHeartRateId, kHeartRate, {0x00, 121});
    EXPECT_EQ(labelText("lConnectionsBPM1Status"), "");
    EXPECT_EQ(form->rideDisplay.doShowReconnectSome, 0);
}

TEST_F(SensorIntakeTest, CadenceFromARiderWithoutPowerMeterAlsoGivesWheelSpeed) {
    cadence(1);
    // crank and wheel data: wheel revolutions, wheel time, crank revolutions, crank time
    notify(sim::kSpeedCadenceId, kCsc, {0x03, 10, 0, 0, 0, 0x00, 0x04, 5, 0, 0x00, 0x04});
    clock->advanceMs(1000);
    notify(sim::kSpeedCadenceId, kCsc, {0x03, 18, 0, 0, 0, 0x00, 0x08, 6, 0, 0x00, 0x08});
    EXPECT_TRUE(grid(1).hasRPM);
    EXPECT_TRUE(grid(1).hasSpeed);
    // Crank revolutions go from 5 to 6 while crank time goes from 0x0400 to 0x0800, which is 1024
    // units of 1/1024 s. One revolution in one second gives 60 rpm, and the wheel data fills the
    // speed cell.
    EXPECT_EQ(cell(1, 1), "60");
    EXPECT_NE(cell(1, 3), "");
    EXPECT_TRUE(form->sensorIntake.initRPM_RPM1);
}

TEST_F(SensorIntakeTest, ButtonsMoveTheTabOrRequestAGearStep) {
    form->TabControl->visible = true;
    // At least two tabs must be visible, otherwise moving to the next visible tab could leave the
    // index unchanged.
    ASSERT_GT(visibleTabs().find(','), 0u) << "two visible tabs at least";
    auto buttons = cadence(1, sim::kGearUnitId);
    buttons->isShimanoSensor = true;
    notify(sim::kGearUnitId, kDFly, {0x00, 0, 0});
    const int before = form->TabControl->tabIndex();
    notify(sim::kGearUnitId, kDFly, {0x00, 0, 1});  // right button: next visible tab
    const int after = form->TabControl->tabIndex();
    EXPECT_NE(before, after);
    EXPECT_TRUE(log.has("moveTab: " + std::to_string(after)));

    // With virtual shifting on for the trainer, the buttons and rider 1, a press requests a gear
    // step down instead of moving the tab.
    auto trainer = trainerIn(1);
    trainer->virtShift = true;
    buttons->virtShifterUsage = true;
    run().virtShift1 = true;
    notify(sim::kGearUnitId, kDFly, {0x00, 0, 2});
    EXPECT_EQ(form->TabControl->tabIndex(), after);
    EXPECT_TRUE(form->rideDisplay.doZwiftClickActionDown1);
    EXPECT_FALSE(form->rideDisplay.doZwiftClickActionUp1);
}

TEST_F(SensorIntakeTest, ZoneColoursAtTheBandEdges) {
    TTrainingResult result(0, 0);
    grid(1).tableVisible = true;
    struct Case {
        std::int32_t value, target;
        TAlphaColor color;
    } cases[] = {{200, 200, 0xFF32CD32}, {151, 200, 0xFFFFA500}, {150, 200, 0xFFFF4500}, {171, 200, 0xFFFFFF00},
                 {169, 200, 0xFFFFA500}, {50, 0, kWhite}};
    // At a target of 200 the band edges lie at 150 (75 percent) and 170 (85 percent). So 151 and
    // 169 share a colour, while 150 and 171 each differ from it. An exact hit has its own colour,
    // and a target of 0 leaves white.
    for (const Case& c : cases) {
        result.curValueInt = c.value;
        result.lapValueInt = c.value;
        form->connections.displaySensorValuePercent(grid(1), nullptr, result, 0, c.target, c.target);
        EXPECT_EQ(grid(1).getCell(0, 0).color, c.color) << c.value << "/" << c.target;
        EXPECT_EQ(grid(1).getCell(3, 0).color, c.color) << "the speed cell follows the power colour";
    }
    // Without the visible table the value cell takes another colour, and the lap cell stays white
    // because the lap target passed is 0.
    grid(1).tableVisible = false;
    result.curValueInt = 200;
    form->connections.displaySensorValuePercent(grid(1), nullptr, result, 1, 200, 0);
    EXPECT_EQ(grid(1).getCell(1, 0).color, 0xFF9C23C2u) << "purple without the table";
    EXPECT_EQ(grid(1).getCell(1, 2).color, kWhite) << "a lap without a target is white";
}

TEST_F(SensorIntakeTest, RunCheckShowsThePaceAgainstItsTarget) {
    auto ride = recordedRide(1, nullptr);
    ride->trainerDevice = std::make_shared<TBluetoothLETrainer>(&manager(), sim::kTrainerId, nullptr, bleForm(),
                                                                TProvider::STANDARD);
    form->runDisplay = true;
    struct Case {
        bool difference;
        std::int32_t cur, target;
        std::string info;
    } cases[] = {{false, 300, 330, "110%"},
                 {false, 330, 300, "110%"},
                 {false, 0, 330, "110%"},  // a stopped runner leaves the text
                 {true, 300, 330, "-0:30"},
                 {true, 330, 300, "+0:30"},
                 {true, 300, 300, ""}};
    // In percentage mode, 300 against 330 and the reverse both read 110 percent. In difference
    // mode they give -0:30 and +0:30, and equal values give an empty text.
    for (const Case& c : cases) {
        riders[0].wattAdjustMode = c.difference;
        TRiderGridCell cur = grid(1).getCell(0, 0);
        cur.value = c.cur;
        grid(1).setCell(0, 0, cur);
        TRiderGridCell target = grid(1).getCell(0, 1);
        target.value2 = c.target;
        grid(1).setCell(0, 1, target);
        ride->trainerDevice->currentWatt = -100;
        // Reset each pass so checkRunDisplay does not skip the update as falling within its 10 s
        // interval.
        run().nextCheckRunDisplay = 0;
        form->rideDisplay.checkRunDisplay(ride, grid(1), 2.5, 250, &riders[0]);
        EXPECT_EQ(grid(1).header(TRiderGrid::Header::WattInfo), c.info) << c.cur << "/" << c.target;
    }
    EXPECT_EQ(ride->trainerDevice->currentResistance, 25);
    // within the 10 s of the last check nothing changes
    grid(1).setHeader(TRiderGrid::Header::WattInfo, "x");
    form->rideDisplay.checkRunDisplay(ride, grid(1), -1, 250, &riders[0]);
    EXPECT_EQ(grid(1).header(TRiderGrid::Header::WattInfo), "x");
    ride->trainerDevice.reset();
}

TEST_F(SensorIntakeTest, ParseIdentifierTakesTheBracketedPart) {
    // The part inside parentheses or brackets is taken; an identifier with neither comes back
    // unchanged.
    EXPECT_EQ(SensorIntake::parseIdentifier("BluetoothLE#BluetoothLE00:11-(aa:bb)"), "aa:bb");
    EXPECT_EQ(SensorIntake::parseIdentifier("x[12:34]y"), "12:34");
    EXPECT_EQ(SensorIntake::parseIdentifier("5A:17:00:00:00:04"), "5A:17:00:00:00:04");
}
