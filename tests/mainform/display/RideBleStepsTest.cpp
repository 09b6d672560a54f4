// The ride display tick serving the Bluetooth LE manager's requests against the simulator:
// enabling with the requester on its own thread, discovery times, cancel, a list freed
// without a component, the gear buttons, the Reconnect All progress and the initialisation.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "mainform/shell/PedalzonBleForm.h"
#include "platform/ble/Simulator.h"
#include "platform/ble/sim/Devices.h"
#include "ride/Training.h"
#include "sensors/BluetoothLEService.h"
#include "sensors/BluetoothLETrainer.h"
#include "sensors/MyBluetoothManager.h"
#include "tests/mainform/display/RideTickHarness.h"
#include "tests/support/TestSupport.h"

namespace {

// Tick harness with a Bluetooth LE simulator holding one fitness-machine trainer. The manager owns
// the simulator, and sim is only a borrowed pointer to it.
class RideBleSteps : public RideTickHarness {
protected:
    void SetUp() override {
        RideTickHarness::SetUp();
        // The BLE form must exist before the manager and the service, because both are built with
        // a pointer to it.
        form->bleForm = std::make_unique<TPedalzonBleForm>(*form);
        auto owned = std::make_unique<ble::Simulator>();
        sim = owned.get();
        sim->addPeripheral(std::make_unique<ble::sim::FitnessMachineTrainer>(ble::sim::kTrainerId, "SIM Trainer"));
        // Ownership of the simulator passes to the manager here. sim stays valid only while the
        // manager lives, and TearDown resets the manager last.
        form->sensorIntake.bluetoothManager = std::make_unique<TMyBluetoothManager>(form->bleForm.get(), std::move(owned));
        // Reporting that no call runs on the UI thread makes the manager leave its work to the
        // display tick, where the tests drive it.
        manager().isUiThread = [] { return false; };
        service = std::make_shared<TBluetoothLEService>(form->bleForm.get());
        setBluetoothLEService(service);
    }
    // Unregisters the service before terminating it, and drops the manager only after the service
    // is gone.
    void TearDown() override {
        setBluetoothLEService(nullptr);
        if (service) service->terminate();
        service.reset();
        form->sensorIntake.bluetoothManager.reset();
        RideTickHarness::TearDown();
    }
    TMyBluetoothManager& manager() { return *form->sensorIntake.bluetoothManager; }
    // The simulated trainer, as a discovery has listed it.
    std::shared_ptr<TBluetoothLETrainer> foundTrainer() {
        // Enables the simulated adapter and writes the trainer straight into the list of all
        // discovered devices, so building the trainer needs no real discovery.
        sim->setEnabled(true);
        manager().withLists([](TBleManagerLists& l) {
            ble::Advertisement found;
            found.identifier = ble::sim::kTrainerId;
            found.name = "SIM Trainer";
            l.bleDiscoveredListAll[ble::sim::kTrainerId] = found;
        });
        return std::make_shared<TBluetoothLETrainer>(&manager(), ble::sim::kTrainerId, nullptr, form->bleForm.get(),
                                                     TProvider::STANDARD);
    }
    // Ticks until the worker has returned (at most two seconds of ticks).
    void tickUntil(const std::atomic<bool>& done) {
        // 200 rounds of a 10 ms tick and a 10 ms sleep let the worker thread run, and put a bound
        // on the wait.
        for (int i = 0; i < 200 && !done; ++i) {
            tick(10);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ble::Simulator* sim = nullptr;
    std::shared_ptr<TBluetoothLEService> service;
};

// enableLE on another thread only raises doEnableBLE and waits. The tick does the enabling, and
// the requester then returns true.
TEST_F(RideBleSteps, AnEnableRequestIsServedByTheNextTick) {
    testsupport::ConnectionsLogCapture log;
    std::atomic<bool> done{false};
    bool result = false;
    std::thread requester([&] {
        result = manager().enableLE();
        done = true;
    });
    while (!manager().doEnableBLE) std::this_thread::yield();
    EXPECT_FALSE(done);
    tickUntil(done);
    requester.join();
    EXPECT_TRUE(result);
    EXPECT_TRUE(sim->isEnabled());
    EXPECT_TRUE(service->started);
    // The status line through the pending labels of the same tick.
    EXPECT_EQ(control<ui::Label>("lConnectionsStatus").text, "enabled BluetoothLE");
}

TEST_F(RideBleSteps, WithTheTickStoppedTheRequesterGivesUpInTime) {
    manager().handOverTimeoutMs = 300;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(manager().enableLE());
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, std::chrono::milliseconds(1500));
    EXPECT_FALSE(manager().doEnableBLE);
    EXPECT_FALSE(sim->isEnabled());
}

// An adapter that stays off is tried and then reported in the status line and the log. An adapter
// that is already enabled gets no attempt and no status text.
TEST_F(RideBleSteps, AnAdapterThatStaysOffIsReportedAndAnEnabledOneWritesNothing) {
    struct Case {
        const char* name;
        bool enabledBefore;
        ble::AdapterState adapter;
        const char* status;
        bool tried;
    };
    const Case cases[] = {
        {"stays off", false, ble::AdapterState::Off, "BluetoothLE could not be enabled", true},
        {"enabled already", true, ble::AdapterState::On, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ConnectionsLogCapture log;
        auto& status = control<ui::Label>("lConnectionsStatus");
        status.setText("");
        // The adapter is switched on first so that setEnabled takes effect, and only then given
        // the state for the case.
        sim->setAdapterState(ble::AdapterState::On);
        sim->setEnabled(c.enabledBefore);
        sim->setAdapterState(c.adapter);
        manager().maxEnableAttempts = 3;
        manager().doEnableBLE = true;
        tick();
        EXPECT_FALSE(manager().doEnableBLE);
        EXPECT_EQ(status.text, c.status);
        EXPECT_EQ(log.has("Try to enable BluetoothLE"), c.tried);
        EXPECT_EQ(log.has("BluetoothLE could not be enabled"), c.tried);
        EXPECT_FALSE(log.has("enabled BluetoothLE"));
    }
}

// The discovery time is rounded to whole seconds with halves to even: 4500 ms ends after 4 s and
// 5500 ms after 6 s.
TEST_F(RideBleSteps, ADiscoveryEndsAtItsRoundedSeconds) {
    sim->setEnabled(true);
    struct Case {
        int ms;
        int endsAfterSeconds;
    };
    for (const Case c : {Case{4500, 4}, Case{5500, 6}}) {
        SCOPED_TRACE(c.ms);
        manager().doDiscoverBLEms = c.ms;
        manager().doDiscoverBLEEmpty = true;
        manager().doDiscoverBLE = true;
        tick();
        EXPECT_FALSE(manager().doDiscoverBLE);
        EXPECT_TRUE(manager().discoveryRuns);
        // The clock counts in days, so the difference is multiplied by 86400 to give seconds.
        EXPECT_NEAR((manager().doDiscoverBLEEnd - clock->now()) * 86400.0, c.endsAfterSeconds, 1e-3);
        // A cancel request stops the running discovery on the next tick and clears its own flag.
        manager().doCancelDiscoverBLE = true;
        tick();
        EXPECT_FALSE(manager().discoveryRuns);
        EXPECT_FALSE(manager().doCancelDiscoverBLE);
    }
}

TEST_F(RideBleSteps, ARequestWithoutAComponentFreesItsList) {
    // A manager without a Bluetooth component drops the discovery request and empties its device
    // list, so no discovery is started.
    form->sensorIntake.bluetoothManager = std::make_unique<TMyBluetoothManager>(form->bleForm.get(), nullptr);
    manager().withLists([](TBleManagerLists& l) { l.doDiscoverBLEDevices = {bleuuids::tacx()}; });
    manager().doDiscoverBLEms = 4000;
    manager().doDiscoverBLE = true;
    tick();
    EXPECT_FALSE(manager().doDiscoverBLE);
    EXPECT_FALSE(manager().discoveryRuns);
    EXPECT_TRUE(manager().withLists([](TBleManagerLists& l) { return l.doDiscoverBLEDevices.empty(); }));
}

// The gear requests of rider 1 come one per tick, up before down. The request for rider 2, who has
// no ride, is dropped at once.
TEST_F(RideBleSteps, GearButtonsShiftTheRidersTrainerAndShowTheGear) {
    auto trainer = foundTrainer();
    auto ride = std::make_shared<TTraining>("gear.pdzt");
    ride->trainerDevice = trainer;
    form->workoutRun.trainingRider1 = ride;
    auto& gear1 = control<ui::Label>("lRider1Gear");
    gear1.visible = true;
    gear1.setText("");
    const std::int32_t start = trainer->virtGear;
    RideDisplay& rd = form->rideDisplay;
    // Up before down; one request per rider and tick; rider 2 without a ride is dropped.
    rd.doZwiftClickActionUp1 = true;
    rd.doZwiftClickActionDown1 = true;
    rd.doZwiftClickActionUp2 = true;
    tick();
    // The up request ran first and left the gear one below the start. The down request is still
    // pending.
    EXPECT_EQ(gear1.text, std::to_string(start - 1));
    EXPECT_TRUE(rd.doZwiftClickActionDown1);
    EXPECT_FALSE(rd.doZwiftClickActionUp2);
    tick();
    EXPECT_EQ(gear1.text, std::to_string(start));
    EXPECT_FALSE(rd.doZwiftClickActionDown1);
    // Clears the rider's ride, because the trainer and the ride are locals of this test.
    form->workoutRun.trainingRider1.store(nullptr);
}

// A trainer whose initialisation finished but whose keep-alive is more than 30000 ms old starts
// the initialisation again. A tick at exactly 30000 ms does not.
TEST_F(RideBleSteps, StaleTrainersAndNewDevicesStartTheInitialisation) {
    auto trainer = foundTrainer();
    form->sensorIntake.trainer2BLEDevice = trainer;
    trainer->finishedInitialisation = true;
    trainer->lastKeepAlive = clock->now();
    EXPECT_EQ(tick(30000), Calls{});
    EXPECT_EQ(tick(30001), Calls{"processBLEInitialisation"});
    trainer->finishedInitialisation = false;
    // With finishedInitialisation false, one more tick starts nothing.
    EXPECT_EQ(tick(), Calls{});
    form->sensorIntake.trainer2BLEDevice.store(nullptr);
}

// During Reconnect All, the button caption shows the search progress. Once the searches are reset
// during a pre-search, the tick ends the pre-search.
TEST_F(RideBleSteps, ReconnectAllShowsItsProgressAndEndsThePreSearch) {
    auto* button = dynamic_cast<ui::TextControl*>(form->findChild("btReconnectSome"));
    ASSERT_NE(button, nullptr);
    button->visible = true;
    button->setText("x");
    form->sensorIntake.inReconnectAll = true;
    manager().searchTrainerDevicesStandard = 2;
    tick();
    // The caption goes through the pending label updates: it shows at the next tick.
    EXPECT_EQ(button->text, "x");
    form->sensorIntake.inPreBLESearch = true;
    manager().resetSearchNumbers();
    calls.clear();
    const Calls c = tick();
    EXPECT_EQ(c, Calls{"stopPreBLESearch"});
    const std::string caption = button->text;
    // The caption is checked only for its prefix, because the text after it depends on the search
    // numbers.
    EXPECT_EQ(caption.rfind(" Reconnect All (", 0), 0u) << caption;
    // The ended pre-search animates no more.
    tick();
    EXPECT_EQ(button->text, caption);
}

}  // namespace
