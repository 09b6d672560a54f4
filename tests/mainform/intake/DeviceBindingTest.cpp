/*
 * Tests of the binding task on rider slots, driven through BindingFixture with the simulated
 * trainer, power meter and strap. Each test either files a request with fileDeviceRequest and runs
 * it with runTask, or presses Reconnect All and lets reconnectAllToTheEnd alternate task runs and
 * timer ticks. The checks read the slot atomics, the log order and the queued labels and boxes.
 * Two parameterised suites check the SPFIX and treadmill fix text parsers without the fixture.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "mainform/connections/Connections.h"
#include "sensors/BluetoothLEHeartbeat.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLETrainer.h"
#include "tests/mainform/intake/BindingFixture.h"

namespace {

using namespace bindingtest;

// Adds nothing to BindingFixture; it only gives these tests their own suite name.
class DeviceBinding : public BindingFixture {};

// configureRider1 ticks rider 1 and its trainer, power and heart-rate boxes and labels all three
// devices. reconnectAllToTheEnd then runs a task whenever a request is queued and a 6 s timer tick
// otherwise, for at most 12 rounds.
TEST_F(DeviceBinding, ReconnectAllBindsTrainerPowerAndStrapOneAfterTheOther) {
    configureRider1();
    reconnectAllToTheEnd();
    ASSERT_TRUE(hasLine("Found all BLE-Connection(s)"));
    // The slots are atomics, so each load gives a shared pointer that is compared below with the
    // write targets.
    const auto trainer = si().trainer1BLEDevice.load();
    const auto power = si().power1BLEDevice.load();
    const auto strap = si().bpm1BLEDevice.load();
    ASSERT_TRUE(trainer && power && strap);
    EXPECT_TRUE(trainer->finishedInitialisation);
    EXPECT_TRUE(power->finishedInitialisation);
    EXPECT_TRUE(strap->finishedInitialisation);
    for (const char* line : {" connected as trainer1BLEDevice", " connected as power1BLEDevice",
                             " connected as bpm1BLEDevice"})
        EXPECT_TRUE(logHas(line)) << line;
    // One kind after the other: the trainer first.
    const auto lines = log->lines();
    // at returns the index of the first log line containing part, or -1; the logHas checks above
    // have already shown that each part is present.
    auto at = [&](const std::string& part) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(part) != std::string::npos) return static_cast<int>(i);
        return -1;
    };
    EXPECT_LT(at("connected as trainer1BLEDevice"), at("connected as power1BLEDevice"));
    EXPECT_LT(at("connected as power1BLEDevice"), at("connected as bpm1BLEDevice"));
    // Once the run is over, the manager has no searches left, no partial reconnect and no binding
    // in progress.
    EXPECT_EQ(manager->remainSearchNumber(), 0);
    EXPECT_EQ(manager->isReconnectSome(), 0);
    EXPECT_FALSE(manager->processNewDeviceRunning);
    EXPECT_TRUE(hasLineStarting("start finishConnectionsReconnect for "));
    EXPECT_EQ(currentText("lConnectionsStatus"), "Finished Bluetooth-LE-Connect");
    // The write release serves the bound trainer and power meter.
    const auto targets = si().writeTargets().value_or(std::array<std::shared_ptr<TMyBluetoothLE>, 4>{});
    EXPECT_EQ(targets[0], trainer);
    EXPECT_EQ(targets[2], power);
}

// Binds the power meter while the trainer is still sought, then the trainer, and follows the
// manager's list of sought services after each bind.
TEST_F(DeviceBinding, APowerMeterBoundFirstLeavesTheTrainerSought) {
    namespace sv = mainform::services;
    configureRider1();
    discover(sv::cyclingPower());
    deliver();
    // A run that still seeks the trainer binds the power meter first.
    manager->searchTrainerDevicesStandard = 1;
    manager->searchPowerDevices = 1;
    manager->withLists([](TBleManagerLists& l) {
        l.bluetoothLEDeviceTypeList = {sv::fitnessMachine(), sv::cyclingPower()};
        l.bleReconnectList = {"5A:17:00:00:00:01"};
    });
    si().fileDeviceRequest("5A:17:00:00:00:02", kPower, false);
    runTask();
    ASSERT_TRUE(si().power1BLEDevice.load());
    // Binding the power meter takes only the cycling power service out of the list; the
    // fitness-machine service stays for the trainer.
    auto uuids = manager->withLists([](TBleManagerLists& l) { return l.bluetoothLEDeviceTypeList; });
    EXPECT_EQ(uuids, std::vector<ble::Uuid>{sv::fitnessMachine()});
    // The trainer bound, nothing is left to seek.
    discover(sv::fitnessMachine());
    deliver();
    // The trainer's search is set up again with only its own service sought, so binding it empties
    // the list.
    manager->searchTrainerDevicesStandard = 1;
    manager->withLists([](TBleManagerLists& l) { l.bluetoothLEDeviceTypeList = {sv::fitnessMachine()}; });
    si().fileDeviceRequest("5A:17:00:00:00:01", kTrainer, false);
    runTask();
    ASSERT_TRUE(si().trainer1BLEDevice.load());
    uuids = manager->withLists([](TBleManagerLists& l) { return l.bluetoothLEDeviceTypeList; });
    EXPECT_TRUE(uuids.empty());
}

// The simulated rider 1 trainer rides without a virtual shifter unless its entry names one.
class SimulatedShifter : public BindingFixture, public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

// own is the shifter text stored in the trainer entry before the run, and applied is the text
// expected after binding. An empty applied means no shifter, so "HARD/15/8/130" expects virtShift
// true and the VirtShift log line, while "" expects neither.
TEST_P(SimulatedShifter, BindingAppliesTheEntrysShifter) {
    const auto [own, applied] = GetParam();
    configureRider1();
    form->deviceList->getDevice(TDeviceType::TRAINER, kTrainer, true)->trainerVirtShifter = own;
    reconnectAllToTheEnd();
    const auto trainer = si().trainer1BLEDevice.load();
    ASSERT_TRUE(trainer);
    EXPECT_EQ(form->deviceList->getDevice(TDeviceType::TRAINER, kTrainer, true)->trainerVirtShifter, applied);
    const bool shifting = *applied != '\0';
    EXPECT_EQ(trainer->virtShift.load(), shifting);
    EXPECT_EQ(logHas("Set VirtShift to true for "), shifting);
}

INSTANTIATE_TEST_SUITE_P(Entries, SimulatedShifter,
                         ::testing::Values(std::make_pair("", ""),
                                           std::make_pair("HARD/15/8/130", "HARD/15/8/130")));

// Without a power label, the trainer fills power1 as well. A POWER entry under the trainer's
// address is saved, and its useFitnessMachine must be true only when the trainer reads power
// through FTMS and lacks the other power read service.
TEST_F(DeviceBinding, ATrainerWithAnEmptyPowerLabelBecomesThePowerSourceToo) {
    configureRider1(false);
    reconnectAllToTheEnd();
    const auto trainer = si().trainer1BLEDevice.load();
    const auto power = si().power1BLEDevice.load();
    ASSERT_TRUE(trainer && power);
    EXPECT_EQ(power->getIdentifier(), trainer->getIdentifier());
    const auto known = form->deviceList->getDeviceCopy(TDeviceType::POWER, "5A:17:00:00:00:01", true);
    ASSERT_TRUE(known);
    EXPECT_EQ(known->useFitnessMachine, trainer->hasPowerReadServiceFTMS && !trainer->hasPowerReadService);
    EXPECT_TRUE(form->enableCheckBoxList->getCurrentState(button("cbConnectionsPower1")));
}

// No rider boxes are ticked here. The strap binds to bpm1 only because lConnectionsBPM1 names it,
// and the true argument marks the request as first contact.
TEST_F(DeviceBinding, AFirstContactRequestBindsWithItsBoxesUnticked) {
    setLabel("lConnectionsBPM1", kStrap);
    addDevice(TDeviceType::HEARTBEAT, kStrap);
    discover();
    si().fileDeviceRequest("5A:17:00:00:00:04", kStrap, true);
    runTask();
    const auto strap = si().bpm1BLEDevice.load();
    ASSERT_TRUE(strap);
    EXPECT_TRUE(hasLine(strap->getDeviceName() + " connected as bpm1BLEDevice"));
    // Saved to the slot: its box queued ticked.
    EXPECT_TRUE(form->enableCheckBoxList->getCurrentState(button("cbConnectionsBPM1")));
    // A bound request leaves the queue.
    EXPECT_FALSE(si().hasDeviceRequest());
}

// While searchZwiftClick and processNewDeviceRunning are set, the request is refused and stays
// queued. The fake clock shows the limit: at 9 s it is still kept, and at 10 s it is dropped and
// processNewDeviceRunning is cleared.
TEST_F(DeviceBinding, ARefusedRequestIsDroppedAfterTenSeconds) {
    // A Zwift Click search refuses a known trainer.
    addDevice(TDeviceType::TRAINER, kTrainer);
    manager->searchZwiftClick = true;
    manager->processNewDeviceRunning = true;
    si().fileDeviceRequest("5A:17:00:00:00:01", kTrainer, false);
    runTask();
    EXPECT_TRUE(si().hasDeviceRequest());
    clock->advanceMs(9000);
    runTask();
    EXPECT_TRUE(si().hasDeviceRequest());
    EXPECT_TRUE(manager->processNewDeviceRunning);
    clock->advanceMs(1000);
    runTask();
    EXPECT_FALSE(si().hasDeviceRequest());
    EXPECT_FALSE(manager->processNewDeviceRunning);
    EXPECT_TRUE(hasLine(std::string("Drop device request for ") + kTrainer));
}

// With inProcessBLEInitialisation set by hand, processBLEInitialisation returns without taking the
// request. The flag is cleared again before TearDown.
TEST_F(DeviceBinding, ASecondStartWhileATaskRunsEndsAtOnce) {
    si().inProcessBLEInitialisation = true;
    si().fileDeviceRequest("5A:17:00:00:00:04", kStrap, true);
    si().processBLEInitialisation();
    // Nothing was taken.
    EXPECT_TRUE(si().hasDeviceRequest());
    si().inProcessBLEInitialisation = false;
}

// With processNewDeviceRunning false, the first wait returns at once and logs nothing. In the
// second part, bindingSleep really sleeps and the binder blocks in synchronize until the UI thread
// serves it. The wait runs inside a queued call on the UI thread, so it must serve messages
// itself, or the binder never clears the flag and the wait never ends.
TEST_F(DeviceBinding, TheWaitReturnsAtOnceWhileNothingBindsAndServesTheBindingInsideAQueuedCall) {
    si().waitForProcessNewDevice("test", false);
    EXPECT_FALSE(logHas("Wait with test"));
    // A binding thread that needs the UI thread while the wait runs inside a queued call.
    si().bindingSleep = [](std::int64_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    manager->processNewDeviceRunning = true;
    std::atomic<bool> served{false};
    std::thread binder([&] {
        ui::App::instance().synchronize([&] { served = true; });
        manager->processNewDeviceRunning = false;
    });
    bool waited = false;
    ui::App::instance().queue([&] {
        si().waitForProcessNewDevice("queued", false);
        waited = true;
    });
    ui::App::instance().processMessages();
    binder.join();
    EXPECT_TRUE(waited);
    EXPECT_TRUE(served);
    EXPECT_TRUE(hasLine("Wait with queued until processNewDevice has stopped"));
}

// One parser input and the speed fix read from it, or -1 when no number follows the word.
struct SpeedFixCase {
    const char* text;
    double expected;
};

class SpeedFix : public ::testing::TestWithParam<SpeedFixCase> {};

TEST_P(SpeedFix, ReadsTheNumberAfterTheWord) {
    EXPECT_DOUBLE_EQ(SensorIntake::getSpeedFix(GetParam().text), GetParam().expected);
}

// Traced from the cases: the word matches in any case ("spfix1.5" gives 1.5), and a comma counts
// as the decimal point ("SPFIX0,95" gives 0.95). Reading stops at a second point ("SPFIX1.2.3"
// gives 1.2), and text with no digits after the word gives -1.
INSTANTIATE_TEST_SUITE_P(Texts, SpeedFix,
                         ::testing::Values(SpeedFixCase{"Rower SPFIX0,95 m/s", 0.95}, SpeedFixCase{"spfix1.5", 1.5},
                                           SpeedFixCase{"SPFIX12", 12}, SpeedFixCase{"SPFIXabc", -1},
                                           SpeedFixCase{"SPFIX,", -1}, SpeedFixCase{"SPFIX.x", -1},
                                           SpeedFixCase{"SPFIX1.2.3", 1.2}, SpeedFixCase{"no option", -1}));

// Unlike SPFIX, a second point makes the whole fix invalid ("(fix:1.0.5)" gives -1). A comma still
// reads as the decimal point, and a missing closing parenthesis still reads ("(Fix:0.9" gives
// 0.9).
TEST_F(DeviceBinding, TreadmillFixReadsAPlainNumberAndIgnoresTheRest) {
    discover(mainform::services::fitnessMachine());
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {{"Treadmill (FIX: 1,05)", 1.05}, {"(fix:2)", 2}, {"(fix:abc)", -1},
                          {"(fix:1.0.5)", -1},              {"no fix", -1}, {"(Fix:0.9", 0.9}};
    for (const Case& c : cases) {
        // A fresh trainer for each case, so no earlier case's treadmillFix carries over.
        TBluetoothLETrainer trainer(manager, "5A:17:00:00:00:01", nullptr, form->bleForm.get(), TProvider::STANDARD);
        SensorIntake::checkTreadmillFix(c.text, trainer);
        EXPECT_DOUBLE_EQ(trainer.treadmillFix, c.expected) << c.text;
    }
}

}  // namespace
