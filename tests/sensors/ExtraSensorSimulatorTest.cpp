// The cadence-slot sensor class against the simulated special sensors: the
// kind is recognised, notifications arrive through the queue and the service
// thread, and the decoders read what the devices sent.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BleTestSupport.h"
#include "platform/ble/Simulator.h"
#include "platform/ble/sim/Devices.h"
#include "sensors/BluetoothLERPM.h"

using namespace bletest;
using namespace ble::sim;

namespace {

class SpecialSensorSimulatorThreadTest : public ::testing::Test {
protected:
    // Builds a simulated radio with the special sensors and hands it to the manager, which takes
    // ownership after the move, so sim is only a borrowed pointer. Then it installs the global
    // queue and service, switches BLE on and runs one unfiltered discovery, so each simulated
    // device is known before a test binds to it.
    void SetUp() override {
        servicesDiscoveredIds.clear();
        auto owned = std::make_unique<ble::Simulator>();
        sim = owned.get();
        addSpecialSensors(*sim);
        // The global service interval is lowered for these tests, and TearDown sets it back to 50.
        bleServiceInterval = 5;
        queue = std::make_shared<TBluetoothLEValueList>();
        setBleQueue(queue);
        service = std::make_shared<TBluetoothLEService>(&form);
        setBluetoothLEService(service);
        manager = std::make_unique<TMyBluetoothManager>(&form, std::move(owned));
        manager->init();
        ASSERT_TRUE(manager->enableLE());
        using namespace uuids;
        // The empty Uuid heads the type list next to the special services. The same empty Uuid
        // passed to startDiscovery below asks for an unfiltered search.
        manager->withLists([](TBleManagerLists& l) {
            l.bluetoothLEDeviceTypeList = {ble::Uuid(),  kCoreService,     kGearService,
                                           kUartService, kOxygenService16, kOxygenServiceFloat};
        });
        manager->startDiscovery(ble::Uuid());
        // Delivers the simulator's pending events now, so the discovery results exist before SetUp
        // returns.
        sim->flush();
    }
    // Stops the service thread first, then clears the globals and the form targets. The sensor is
    // dropped before the manager because it was built with manager.get().
    void TearDown() override {
        service->terminate();
        setBluetoothLEService(nullptr);
        setBleQueue(nullptr);
        form.targets = {};
        sensor.reset();
        manager.reset();
        bleServiceInterval = 50;
        servicesDiscoveredIds.clear();
    }

    // Binds the sensor to a simulated id. GetServiceAndCharacteristics must succeed or the test
    // stops, since every later decode relies on the characteristic being found.
    void bind(const char* id) {
        sensor =
            std::make_shared<TBluetoothLERPM>(manager.get(), id, control(label), &form, TProvider::STANDARD);
        ASSERT_TRUE(sensor->GetServiceAndCharacteristics());
    }
    // Values of notifications received from characteristic, in order.
    std::vector<ble::Bytes> received(const ble::Uuid& characteristic) {
        std::vector<ble::Bytes> out;
        // Compares against toString(true), the braced text form under which the form records each
        // read. Reads of other characteristics are skipped.
        for (const auto& r : form.readsCopy())
            if (r.uuid == characteristic.toString(true)) out.push_back(r.value);
        return out;
    }
    // Waits until at least n notifications of characteristic arrived.
    std::vector<ble::Bytes> waitFor(const ble::Uuid& characteristic, size_t n) {
        // The result of waitUntil is not checked here, so callers assert the exact count on what
        // comes back.
        waitUntil([&] { return received(characteristic).size() >= n; });
        return received(characteristic);
    }

    TestForm form;
    ble::Simulator* sim = nullptr;
    std::shared_ptr<TBluetoothLEValueList> queue;
    std::shared_ptr<TBluetoothLEService> service;
    std::unique_ptr<TMyBluetoothManager> manager;
    std::shared_ptr<TBluetoothLERPM> sensor;
    int label = 0;
};

TEST_F(SpecialSensorSimulatorThreadTest, CoreTemperatureAndHeatStrain) {
    // The simulated 38.25 degrees is expected back as 3825, in hundredths, and the heat strain of
    // 30 passes through unchanged.
    auto* core = sim->peripheralAs<CoreTemperatureSensor>(kCoreSensorId);
    core->setTemperature(38.25);
    core->setHeatStrain(30);
    bind(kCoreSensorId);
    EXPECT_TRUE(sensor->isCoreSensor);
    // One simulated second produces the first temperature notification, which travels through the
    // queue and the service thread into the form.
    sim->advance(1000);
    auto values = waitFor(uuids::kCoreTemperature, 1);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(sensor->getCore(values[0]), (std::vector<std::int32_t>{3825, 30}));
    // After the device switches to Fahrenheit the decoder still returns 3825, and a heat strain of
    // -1 comes back as -1.
    core->setFahrenheit(true);
    core->setHeatStrain(-1);
    sim->advance(1000);
    values = waitFor(uuids::kCoreTemperature, 2);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(sensor->getCore(values[1]), (std::vector<std::int32_t>{3825, -1}));
}

TEST_F(SpecialSensorSimulatorThreadTest, GearPositionsAndButtons) {
    auto* gears = sim->peripheralAs<GearShiftUnit>(kGearUnitId);
    gears->setGear(2, 2, 1, 11);
    gears->setPatterns(4, 0);
    bind(kGearUnitId);
    EXPECT_TRUE(sensor->isShimanoSensor);
    sim->advance(10);
    auto values = waitFor(uuids::kGearPosition, 1);
    ASSERT_EQ(values.size(), 1u);
    // The decoded gear is optional; its first four numbers are the ones given to setGear.
    auto gear = sensor->getShimanoGear(values[0], false);
    ASSERT_TRUE(gear.has_value());
    EXPECT_EQ(*gear, (std::vector<std::int32_t>{2, 2, 1, 11, 52, 40}));

    // Each button press becomes its own notification, in press order: left decodes to 1 and right
    // to 2.
    gears->pressLeft();
    sim->advance(10);
    gears->pressRight();
    sim->advance(10);
    values = waitFor(uuids::kGearButtons, 2);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(sensor->getShimanoAction(values[0]), 1);
    EXPECT_EQ(sensor->getShimanoAction(values[1]), 2);
}

TEST_F(SpecialSensorSimulatorThreadTest, ClickRemoteButtons) {
    bind(kClickRemoteId);
    EXPECT_TRUE(sensor->isZwiftClickSensor);
    auto* click = sim->peripheralAs<ClickRemote>(kClickRemoteId);
    // Both presses are made before time advances. Up decodes to 2 and down to 1, and both decodes
    // get the same timestamp.
    click->pressUp();
    click->pressDown();
    sim->advance(10);
    const auto values = waitFor(uuids::kUartNotify, 2);
    ASSERT_EQ(values.size(), 2u);
    const TDateTime now = core::Clock::now();
    EXPECT_EQ(sensor->getZwiftClick(now, values[0]), 2);
    EXPECT_EQ(sensor->getZwiftClick(now, values[1]), 1);
}

struct OxygenCase {
    const char* name;
    const char* id;
    ble::Uuid characteristic;
    double percent;
    int expected;  // 0.01 %
    bool moxy;
};

class SpecialSensorOxygenThreadTest : public SpecialSensorSimulatorThreadTest,
                                      public ::testing::WithParamInterface<OxygenCase> {};

// Each case sets a saturation and checks that exactly one of the two oxygen flags is set. The
// value is decoded in 0.01 % steps, so 67.3 becomes 6730 and 58.25 becomes 5825.
TEST_P(SpecialSensorOxygenThreadTest, SaturationIsDecoded) {
    const auto& c = GetParam();
    sim->peripheralAs<MuscleOxygenSensor>(c.id)->setSaturation(c.percent);
    bind(c.id);
    EXPECT_EQ(sensor->isMoxySensor, c.moxy);
    EXPECT_EQ(sensor->isTrainRedSensor, !c.moxy);
    sim->advance(1000);
    const auto values = waitFor(c.characteristic, 1);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(sensor->getMuscleOxygen(values[0]), c.expected);
}

// The name field of each case becomes the test name.
INSTANTIATE_TEST_SUITE_P(
    Forms, SpecialSensorOxygenThreadTest,
    ::testing::Values(OxygenCase{"Saturation16", kOxygen16Id, uuids::kOxygen16, 67.3, 6730, true},
                      OxygenCase{"Float", kOxygenFloatId, uuids::kOxygenFloat, 58.25, 5825, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
