// The trainer class end to end against the simulated trainer of each protocol
// family: frames go through the queue and the service thread, and the
// simulated trainer has to end up at the target power or slope.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "BleTestSupport.h"
#include "platform/ble/Simulator.h"
#include "platform/ble/sim/Devices.h"
#include "sensors/BluetoothLETrainer.h"

using namespace bletest;

namespace {

// The id under which SetUp adds the simulated fitness-machine trainer, used by the two Standard
// cases.
constexpr const char* kFtmsId = "5A:17:00:00:00:01";

// Lets a discovery of all devices keep every simulated trainer.
void discoverTrainers(TMyBluetoothManager& manager, ble::Simulator& sim) {
    using namespace ble::sim::uuids;
    // An empty Uuid heads the list, followed by the service of each family, so a discovery started
    // with an empty Uuid keeps every simulated trainer. The simulator is flushed before returning,
    // ahead of constructing the trainer.
    manager.withLists([](TBleManagerLists& l) {
        l.bluetoothLEDeviceTypeList = {ble::Uuid(),        u16(kFitnessMachine), kTacxService,
                                       u16(kCyclingPower), kCycleopsService,     kBkoolService};
    });
    manager.startDiscovery(ble::Uuid());
    sim.flush();
}

// What the test reads of a simulated trainer, whatever its protocol.
struct Probe {
    std::function<int()> target;
    std::function<double()> grade;
    std::function<double()> power;
    std::function<double()> mass;  // rider and bike, kg; empty when the protocol carries none
};

// Tries the fitness-machine type first, then the vendor type. An id of neither type gives an empty
// Probe, which the test rejects by checking probe.target. The fitness-machine probe leaves mass
// empty.
Probe probeOf(ble::Simulator& sim, const std::string& id) {
    if (auto* f = sim.peripheralAs<ble::sim::FitnessMachineTrainer>(id))
        return {[f] { return f->targetPower(); }, [f] { return f->grade(); }, [f] { return f->power(); }, {}};
    auto* v = sim.peripheralAs<ble::sim::VendorTrainer>(id);
    if (!v) return {};
    return {[v] { return v->targetPower(); }, [v] { return v->grade(); }, [v] { return v->power(); },
            [v] { return v->riderAndBikeMass(); }};
}

struct FamilyCase {
    const char* name;
    TProvider family;
    const char* id;
    int riderWeight;        // 0.1 kg
    int grade10;            // SIM target, 0.1 %
    double gradeOnTrainer;  // % the trainer should ride
    // In the instances this is rider weight / 10 plus 8, except Cycleops, which expects 88.0.
    double mass;            // kg the trainer should use in SIM, 0: not carried
};

class TrainerSimulatorThreadTest : public ::testing::TestWithParam<FamilyCase> {
protected:
    // The raw sim pointer is taken before ownership of the simulator moves into the manager, and
    // stays valid while the manager lives. The short service interval and larger wait-step count
    // apply only to this fixture. The queue and service are installed globally before the manager
    // is built.
    void SetUp() override {
        servicesDiscoveredIds.clear();
        auto owned = std::make_unique<ble::Simulator>();
        sim = owned.get();
        sim->addPeripheral(std::make_unique<ble::sim::FitnessMachineTrainer>(kFtmsId, "SIM Trainer"));
        ble::sim::addVendorTrainers(*sim);
        bleServiceInterval = 5;
        bleMaxWaitSteps = 100;
        queue = std::make_shared<TBluetoothLEValueList>();
        setBleQueue(queue);
        service = std::make_shared<TBluetoothLEService>(&form);
        setBluetoothLEService(service);
        manager = std::make_unique<TMyBluetoothManager>(&form, std::move(owned));
        manager->init();
    }
    // Stops the service thread before the globals it uses are cleared. form.targets is emptied so
    // the form no longer shares the trainer, and the trainer is released before its manager. The
    // interval and wait-step globals are set back to 50 and 20.
    void TearDown() override {
        service->terminate();
        setBluetoothLEService(nullptr);
        setBleQueue(nullptr);
        form.targets = {};
        trainer.reset();
        manager.reset();
        bleServiceInterval = 50;
        bleMaxWaitSteps = 20;
        servicesDiscoveredIds.clear();
    }

    TestForm form;
    ble::Simulator* sim = nullptr;
    std::shared_ptr<TBluetoothLEValueList> queue;
    std::shared_ptr<TBluetoothLEService> service;
    std::unique_ptr<TMyBluetoothManager> manager;
    std::shared_ptr<TBluetoothLETrainer> trainer;
    // Passed to control() when the trainer is constructed.
    int label = 0;
};

TEST_P(TrainerSimulatorThreadTest, ErgThenSimThenErgReachTheTrainer) {
    const auto& c = GetParam();
    ASSERT_TRUE(manager->enableLE());
    discoverTrainers(*manager, *sim);

    trainer = std::make_shared<TBluetoothLETrainer>(manager.get(), c.id, control(label), &form, c.family);
    // Set before init and setResistance, because the SIM cases expect the mass built from this
    // weight.
    trainer->riderWeight = c.riderWeight;
    ASSERT_TRUE(trainer->isConnected());
    ASSERT_TRUE(trainer->GetServiceAndCharacteristics());
    EXPECT_FALSE(trainer->noWriteServiceFound.load());
    EXPECT_EQ(trainer->provider, c.family);
    form.targets = {trainer, nullptr, nullptr, nullptr};
    const Probe probe = probeOf(*sim, c.id);
    ASSERT_TRUE(probe.target);

    // ERG: the trainer holds 200 W
    ASSERT_TRUE(trainer->init());
    ASSERT_TRUE(trainer->setWatt(200, true, false, false, false, false));
    ASSERT_TRUE(waitUntil([&] { return probe.target() == 200; }));
    EXPECT_DOUBLE_EQ(probe.power(), 200);

    // SIM: the mode switch (where the protocol has one) and the slope
    ASSERT_TRUE(trainer->setResistance(c.grade10, true, false));
    // A target of 0 shows the simulated trainer has left ERG. A tolerance of 0.01 lets the Wahoo
    // cases match their fractional grade.
    ASSERT_TRUE(waitUntil([&] {
        return probe.target() == 0 && std::fabs(probe.grade() - c.gradeOnTrainer) < 0.01;
    })) << "grade "
        << probe.grade() << " target " << probe.target();
    if (c.mass > 0) {
        ASSERT_TRUE(probe.mass);
        EXPECT_NEAR(probe.mass(), c.mass, 1e-9);
    }
    EXPECT_FALSE(trainer->inWattMode.load());

    // back to ERG without a further frame
    ASSERT_TRUE(trainer->setWatt(150, true, false, false, false, false));
    ASSERT_TRUE(waitUntil([&] { return probe.target() == 150; }));
    EXPECT_DOUBLE_EQ(probe.power(), 150);
    // Waits until the queue is drained and a new write is allowed, so the notes checked below are
    // complete.
    ASSERT_TRUE(waitUntil([&] { return queue->count() == 0 && trainer->nextWritePossible.load(); }));
    EXPECT_FALSE(form.hasPerformanceNote("ignore next write possible"));
    EXPECT_TRUE(form.hasPerformanceNote(" Res 0"));
    EXPECT_FALSE(form.hasPerformanceNote(" Res 2"));  // no frame was refused
}

// The lambda names each instance after its case. Wahoo's expected grade is 1638 / 32768 × 100,
// just under 5 %, because its frame carries grade as an offset from 32768.
INSTANTIATE_TEST_SUITE_P(
    Families, TrainerSimulatorThreadTest,
    ::testing::Values(
        FamilyCase{"Standard", TProvider::STANDARD, kFtmsId, 750, 50, 5.0, 0},
        FamilyCase{"StandardDownhill", TProvider::STANDARD, kFtmsId, 750, -50, -5.0, 0},
        FamilyCase{"Tacx", TProvider::TACX, ble::sim::kTacxTrainerId, 750, 50, 5.0, 75.0 + 8.0},
        FamilyCase{"TacxDownhill", TProvider::TACX, ble::sim::kTacxTrainerId, 900, -35, -3.5, 90.0 + 8.0},
        // a rider weight of 0 is sent as 70.0 kg
        FamilyCase{"Wahoo", TProvider::WAHOO, ble::sim::kWahooTrainerId, 0, 50, 1638.0 / 32768 * 100,
                   70.0 + 8.0},
        FamilyCase{"WahooDownhill", TProvider::WAHOO, ble::sim::kWahooTrainerId, 750, -50,
                   -1638.0 / 32768 * 100, 75.0 + 8.0},
        FamilyCase{"Cycleops", TProvider::CYCLEOPS, ble::sim::kCycleopsTrainerId, 750, 50, 5.0, 88.0},
        // the protocol has no negative grades
        FamilyCase{"CycleopsDownhillIsFlat", TProvider::CYCLEOPS, ble::sim::kCycleopsTrainerId, 750, -50, 0.0,
                   88.0},
        FamilyCase{"Bkool", TProvider::BKOOL, ble::sim::kBkoolTrainerId, 750, 50, 5.0, 75.0 + 8.0},
        FamilyCase{"BkoolDownhillHeavyRider", TProvider::BKOOL, ble::sim::kBkoolTrainerId, 1004, -50, -5.0,
                   100.0 + 8.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Asks for Wahoo on the Bkool device. GetServiceAndCharacteristics must switch the provider to
// BKOOL, and the 240 W target must then reach the Bkool simulator. Setup and cleanup are written
// inline, with the same order as the fixture.
TEST(TrainerSimulatorFamilyThreadTest, WahooGivenForABkoolTrainerBecomesBkool) {
    servicesDiscoveredIds.clear();
    TestForm form;
    auto owned = std::make_unique<ble::Simulator>();
    ble::Simulator* sim = owned.get();
    ble::sim::addVendorTrainers(*sim);
    bleServiceInterval = 5;
    auto queue = std::make_shared<TBluetoothLEValueList>();
    setBleQueue(queue);
    auto service = std::make_shared<TBluetoothLEService>(&form);
    setBluetoothLEService(service);
    auto manager = std::make_unique<TMyBluetoothManager>(&form, std::move(owned));
    manager->init();
    ASSERT_TRUE(manager->enableLE());
    discoverTrainers(*manager, *sim);
    int label = 0;
    auto trainer = std::make_shared<TBluetoothLETrainer>(manager.get(), ble::sim::kBkoolTrainerId,
                                                         control(label), &form, TProvider::WAHOO);
    ASSERT_TRUE(trainer->GetServiceAndCharacteristics());
    EXPECT_EQ(trainer->provider, TProvider::BKOOL);
    trainer->init();
    trainer->setWatt(240, true, false, false, false, false);
    auto* bkool = sim->peripheralAs<ble::sim::BkoolTrainer>(ble::sim::kBkoolTrainerId);
    // EXPECT rather than ASSERT, so the cleanup below still runs and restores the globals when the
    // wait fails.
    EXPECT_TRUE(waitUntil([&] { return bkool->targetPower() == 240; }));
    service->terminate();
    setBluetoothLEService(nullptr);
    setBleQueue(nullptr);
    trainer.reset();
    manager.reset();
    bleServiceInterval = 50;
    servicesDiscoveredIds.clear();
}

}  // namespace
