// The BLE layer end to end against the simulator: discovery, connection,
// notifications through the queue and service thread, acknowledged writes and
// a link lost in the middle of a write.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "BleTestSupport.h"
#include "platform/ble/Simulator.h"
#include "platform/ble/sim/Devices.h"

using namespace bletest;

namespace {

constexpr const char* kTrainer = "5A:17:00:00:00:01";
constexpr const char* kStrap = "5A:17:00:00:00:04";

// Each test gets a simulator holding one trainer and one strap, a queue and service registered
// through global setters, and a manager that takes ownership of the simulator; sim stays a raw
// view into that simulator for driving time and inspecting peripherals.
class BleSimulatorThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<ble::Simulator>();
        // The raw pointer is taken before ownership moves into the manager, and it stays valid
        // only while manager lives.
        sim = owned.get();
        sim->addPeripheral(std::make_unique<ble::sim::FitnessMachineTrainer>(kTrainer, "SIM Trainer"));
        sim->addPeripheral(std::make_unique<ble::sim::HeartRateStrap>(kStrap, "SIM HRM"));
        // These are process-wide settings: a short service interval and a long acknowledgement
        // wait for this test, set back to 50 and 20 in TearDown so other tests see their usual
        // values.
        bleServiceInterval = 5;
        bleMaxWaitSteps = 100;
        queue = std::make_shared<TBluetoothLEValueList>();
        setBleQueue(queue);
        service = std::make_shared<TBluetoothLEService>(&form);
        setBluetoothLEService(service);
        // The manager is built after the queue and service are registered, and init runs before
        // the test body touches it.
        manager = std::make_unique<TMyBluetoothManager>(&form, std::move(owned));
        manager->init();
    }
    void TearDown() override {
        // The service thread is stopped before the queue and service it reads are unregistered.
        service->terminate();
        setBluetoothLEService(nullptr);
        setBleQueue(nullptr);
        // targets holds a shared_ptr to the trainer, so it is emptied before trainer is reset.
        form.targets = {};
        trainer.reset();
        strap.reset();
        // Releasing the manager destroys the simulator it owns, which leaves sim dangling from
        // here on.
        manager.reset();
        bleServiceInterval = 50;
        bleMaxWaitSteps = 20;
    }
    // Counts recorded reads for one device and characteristic on a locked copy, so the service
    // thread can keep appending while the test counts.
    int readsOf(const std::string& id, const std::string& uuid) {
        const auto reads = form.readsCopy();
        return static_cast<int>(std::count_if(reads.begin(), reads.end(), [&](const TestForm::Read& r) {
            return r.identifier == id && r.uuid == uuid;
        }));
    }
    // Matches whole entries of the form "step|device" as written by TestForm::checkLastCon.
    bool lost(const std::string& entry) {
        const auto l = form.lostCopy();
        return std::find(l.begin(), l.end(), entry) != l.end();
    }

    TestForm form;
    ble::Simulator* sim = nullptr;
    std::shared_ptr<TBluetoothLEValueList> queue;
    std::shared_ptr<TBluetoothLEService> service;
    std::unique_ptr<TMyBluetoothManager> manager;
    std::shared_ptr<TestTrainer> trainer;
    std::shared_ptr<TestSensor> strap;
    // Only the addresses of these ints matter: control() turns them into distinct control handles.
    int trainerLabel = 0, strapLabel = 0;
};

TEST_F(BleSimulatorThreadTest, DiscoverConnectReceiveWriteAndSurviveALostLink) {
    const std::string bikeData = "{00002AD2-0000-1000-8000-00805F9B34FB}";
    const std::string heartRate = "{00002A37-0000-1000-8000-00805F9B34FB}";
    const std::string controlPoint = "{00002AD9-0000-1000-8000-00805F9B34FB}";

    ASSERT_TRUE(manager->enableLE());
    EXPECT_TRUE(service->started);

    // discovery of all devices, classified by the services they advertise
    manager->withLists([](TBleManagerLists& l) {
        // The discovery records checked below carry the deviceIndex that processNewDevice
        // receives, "|0" for the trainer and "|-1" for the strap.
        l.bluetoothLEDeviceTypeList = {ble::Uuid(), bleuuids::fitnessMachine(), ble::Uuid::fromShort(0x180D)};
    });
    manager->startDiscovery(ble::Uuid());
    // newDevices is checked right after flush without waitUntil, so the discovery callbacks must
    // have run by the time flush returns.
    sim->flush();
    {
        // newDevices has no copy accessor, so the form mutex is taken directly while it is
        // searched.
        std::lock_guard l(form.mutex);
        EXPECT_NE(std::find(form.newDevices.begin(), form.newDevices.end(),
                            std::string(kTrainer) + "|SIM Trainer|0"),
                  form.newDevices.end());
        EXPECT_NE(
            std::find(form.newDevices.begin(), form.newDevices.end(), std::string(kStrap) + "|SIM HRM|-1"),
            form.newDevices.end());
    }

    // connect and subscribe
    trainer = std::make_shared<TestTrainer>(manager.get(), kTrainer, control(trainerLabel), &form,
                                            TProvider::STANDARD);
    strap =
        std::make_shared<TestSensor>(manager.get(), kStrap, control(strapLabel), &form, TProvider::STANDARD);
    // No connect call is made: the test expects the TestTrainer constructor alone to leave the
    // trainer connected.
    ASSERT_TRUE(trainer->isConnected());
    ASSERT_TRUE(trainer->GetServiceAndCharacteristics());
    ASSERT_TRUE(strap->GetServiceAndCharacteristics());
    ASSERT_TRUE(trainer->EnableMonitorize(true));
    ASSERT_TRUE(strap->EnableMonitorize(true));
    EXPECT_TRUE(trainer->finishedInitialisation);
    // Only slot 0 is filled, so the trainer is the one write target the form hands out.
    form.targets = {trainer, nullptr, nullptr, nullptr};

    // notifications reach the sensor intake through the queue and the service thread
    sim->advance(3000);
    ASSERT_TRUE(
        waitUntil([&] { return readsOf(kTrainer, bikeData) >= 2 && readsOf(kStrap, heartRate) >= 2; }));

    // writes with acknowledgement: the second waits for the result of the first
    TBluetoothLEService::writeValue({0x00}, true, trainer);              // request control
    TBluetoothLEService::writeValue({0x05, 0xC8, 0x00}, true, trainer);  // target power 200 W
    // Both writes must reach TestTrainer::writeValue, and the second may go out only after the
    // first write's result has set nextWritePossible again.
    ASSERT_TRUE(waitUntil([&] { return trainer->writeResultsCopy().size() == 2; }));
    sim->flush();
    ASSERT_TRUE(waitUntil([&] { return trainer->nextWritePossible.load(); }));
    EXPECT_EQ(trainer->writeResultsCopy(), (std::vector<bool>{true, true}));
    auto* bike = sim->peripheralAs<ble::sim::FitnessMachineTrainer>(kTrainer);
    ASSERT_NE(bike, nullptr);
    EXPECT_EQ(bike->targetPower(), 200);
    // The manager notes the result just after it releases the next write.
    EXPECT_TRUE(waitUntil([&] {
        return form.hasPerformanceNote("WriteResult " + std::string(kTrainer) + "-" + controlPoint + " [0] 0 Res 0");
    }));
    // The note would appear only if a write had been forced out after the wait ran out.
    EXPECT_FALSE(form.hasPerformanceNote("ignore next write possible"));
    ASSERT_TRUE(waitUntil([&] { return readsOf(kTrainer, controlPoint) >= 2; }));  // control point responses

    // the link goes down in the middle of the next write
    sim->dropLinkOnNextWrite(kTrainer);
    TBluetoothLEService::writeValue({0x05, 0x2C, 0x01}, true, trainer);  // 300 W, lost
    TBluetoothLEService::writeValue({0x05, 0x90, 0x01}, true, trainer);  // 400 W, no link
    // The lost write and the one after it both reach writeValue; TestTrainer::writeValue records
    // the failed one as false and sets nextWritePossible itself, so the queue is not left waiting.
    ASSERT_TRUE(waitUntil([&] { return trainer->writeResultsCopy().size() == 4; }));
    sim->flush();
    // The "-1" is the step that checkLastCon received, truncated to int.
    ASSERT_TRUE(waitUntil([&] { return lost(std::string("-1|") + kTrainer); }));
    EXPECT_FALSE(trainer->isConnected());
    EXPECT_FALSE(trainer->writeResultsCopy()[3]);
    EXPECT_TRUE(trainer->nextWritePossible);
    // Neither write sent after the link dropped changed the target power.
    EXPECT_EQ(bike->targetPower(), 200);
    EXPECT_TRUE(form.hasPerformanceNote("Res 1"));  // the lost write was answered Unreachable
    EXPECT_FALSE(form.hasPerformanceNote("ignore next write possible"));

    // the service thread goes on with the other sensor
    const int before = readsOf(kStrap, heartRate);
    sim->advance(2000);
    ASSERT_TRUE(waitUntil([&] { return readsOf(kStrap, heartRate) > before; }));
    // An empty queue shows that nothing was left behind the lost trainer's entries.
    ASSERT_TRUE(waitUntil([&] { return queue->count() == 0; }));

    // a reconnection brings the trainer back
    int slot = 0, status = 0, box1 = 0, box2 = 0;
    form.texts[control(slot)] = "Trainer1";
    form.checked = {control(box1), control(box2)};
    manager->withLists([](TBleManagerLists& l) { l.bleUpdateConnectList = {"Trainer1"}; });
    manager->updateConnectTrainerDevices = 1;
    // The counter is handed in by reference, and the test expects tryToReconnect to bring it back
    // to 0.
    EXPECT_TRUE(trainer->tryToReconnect(&form, control(slot), control(status), control(box1), control(box2),
                                        "Trainer1", false, manager->updateConnectTrainerDevices));
    EXPECT_TRUE(trainer->isConnected());
    EXPECT_EQ(manager->updateConnectTrainerDevices, 0);
    const int bikeBefore = readsOf(kTrainer, bikeData);
    sim->advance(2000);
    ASSERT_TRUE(waitUntil([&] { return readsOf(kTrainer, bikeData) > bikeBefore; }));
}

}  // namespace
