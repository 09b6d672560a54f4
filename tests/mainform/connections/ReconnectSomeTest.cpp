/*
 * Tests the reconnect-some action of the connections page against a simulated Bluetooth manager.
 * Each test puts sensor objects into intake slots and marks some of them lost through the
 * manager's update list and per-kind counters. It then runs btReconnectSomeClick directly, or
 * through startAutoReconnect. The slot handler, the reconnect-all handler and the panel request
 * are replaced by recorders that append to calls. A test can therefore check which route was taken
 * and in what order, along with the cleared slots, the enabled buttons and the queued information
 * message.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mainform/connections/Connections.h"
#include "sensors/BluetoothLEHeartbeat.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLETrainer.h"
#include "tests/mainform/connections/ConnectionsFixture.h"

namespace {

class ReconnectSome : public ConnectionsFixture {
protected:
    void SetUp() override {
        ConnectionsFixture::SetUp();
        // The BPM1 reconnect handler records its sender's name, so a test sees which slot button
        // was passed in. The rider-2 case below expects this same handler with
        // btConnectionsBPM2Reconnect.
        form->connections.btConnectionsBPM1ReconnectClick = [this](ui::Control* s) { calls.push_back("slot " + s->name); };
        form->connections.btConnectionsReconnectAllClick = [this](ui::Control* s) { calls.push_back("all " + s->name); };
        form->sensorIntake.requestReconnectSomePanel = [this](bool show) {
            calls.push_back(show ? "panel shown" : "panel hidden");
        };
        // The simulated device source is switched on here, so every test can build sensors on its
        // identifiers.
        sim->setEnabled(true);
    }
    // A sensor object of the simulated device, as a discovery has listed it.
    template <class Sensor>
    std::shared_ptr<Sensor> sensorOf(const char* id, const char* name) {
        // Lists the identifier as discovered under the given name, then makes the sensor object on
        // it.
        manager->withLists([&](TBleManagerLists& l) {
            ble::Advertisement found;
            found.identifier = id;
            found.name = name;
            l.bleDiscoveredListAll[id] = found;
        });
        return std::make_shared<Sensor>(manager, id, nullptr, form->bleForm.get(), TProvider::STANDARD);
    }
    // The slot's device was lost: its label is listed and its kind counted.
    void lose(const char* label, std::atomic<std::int32_t>& counter) {
        // Queues the slot's caption in the manager's update list and raises the count for that
        // kind. A slot whose caption is not queued keeps its device, as the ADeviceNotListed test
        // shows.
        manager->withLists([&](TBleManagerLists& l) { l.bleUpdateConnectList.push_back(caption(label)); });
        ++counter;
    }
    // Recorded handler calls in order, for example {"panel shown", "all btReconnectSome"} when two
    // devices are lost.
    std::vector<std::string> calls;
};

// A single lost slot: its object is dropped, its own reconnect button is enabled and pressed, and
// an information names the device.
TEST_F(ReconnectSome, OneLostStrapIsSoughtThroughItsSlotButton) {
    form->sensorIntake.bpm2BLEDevice.store(sensorOf<TBluetoothLEHeartbeat>(ble::sim::kHeartRateId, "SIM HRM"));
    setLabel("lConnectionsBPM2", ble::sim::kHeartRateId);
    control<ui::ComboEdit>("eConnectionsBPM2").text = "SIM HRM";
    // Rider 2 is not active, so the strap cannot be monitored in place.
    check("cbConnectionsRider2", false);
    lose("lConnectionsBPM2", manager->updateConnectBPMDevices);
    form->connections.btReconnectSomeClick(button("btReconnectSome"));
    EXPECT_EQ(form->sensorIntake.bpm2BLEDevice.load(), nullptr);
    EXPECT_EQ(calls, std::vector<std::string>{"slot btConnectionsBPM2Reconnect"});
    EXPECT_TRUE(button("btConnectionsBPM2Reconnect")->enabled);
    const auto info = form->questions.takeInfo();
    ASSERT_TRUE(info);
    EXPECT_NE(info->text.find("Try to reestablish a connection to"), std::string::npos);
    EXPECT_NE(info->text.find("SIM HRM"), std::string::npos);
    EXPECT_NE(info->text.find("Please keep these devices switched on and close to the computer."), std::string::npos);
}

// Two lost slots of different kinds are not sought one by one. The reconnect-all handler gets
// btReconnectSome as its sender, even though the call passes none.
TEST_F(ReconnectSome, SeveralLostDevicesGoToReconnectAll) {
    form->sensorIntake.trainer1BLEDevice.store(sensorOf<TBluetoothLETrainer>(ble::sim::kTrainerId, "SIM Trainer"));
    form->sensorIntake.power1BLEDevice.store(sensorOf<TBluetoothLEPower>(ble::sim::kPowerMeterId, "SIM Power"));
    setLabel("lConnectionsTrainer1", ble::sim::kTrainerId);
    setLabel("lConnectionsPower1", ble::sim::kPowerMeterId);
    check("cbConnectionsRider1", false);
    lose("lConnectionsTrainer1", manager->updateConnectTrainerDevices);
    lose("lConnectionsPower1", manager->updateConnectPowerDevices);
    // Without a sender (the automatic reconnect of a ride): no information, the panel instead.
    form->connections.btReconnectSomeClick(nullptr);
    EXPECT_EQ(form->sensorIntake.trainer1BLEDevice.load(), nullptr);
    EXPECT_EQ(form->sensorIntake.power1BLEDevice.load(), nullptr);
    // The panel is requested before the reconnect-all handler runs.
    EXPECT_EQ(calls, (std::vector<std::string>{"panel shown", "all btReconnectSome"}));
    EXPECT_TRUE(button("btConnectionsReconnectAll")->enabled);
    EXPECT_FALSE(form->questions.takeInfo());
    // With no information shown, the sought devices are written to the log instead.
    EXPECT_TRUE(hasLineStarting("Try to reestablish a connection to "));
}

// The strap is set up without lose(), so nothing is listed for reconnecting.
TEST_F(ReconnectSome, ADeviceNotListedStaysAndTheRunFinishes) {
    auto strap = sensorOf<TBluetoothLEHeartbeat>(ble::sim::kHeartRateId, "SIM HRM");
    form->sensorIntake.bpm1BLEDevice.store(strap);
    setLabel("lConnectionsBPM1", ble::sim::kHeartRateId);
    form->connections.btReconnectSomeClick(button("btReconnectSome"));
    EXPECT_EQ(form->sensorIntake.bpm1BLEDevice.load(), strap);
    // Nothing is sought: the run finishes at once and hides the panel.
    EXPECT_EQ(calls, std::vector<std::string>{"panel hidden"});
    const auto info = form->questions.takeInfo();
    // An information may appear here, but it must not announce a reconnect.
    if (info) {
        EXPECT_EQ(info->text.find("Try to reestablish a connection to"), std::string::npos);
    }
    // The finish runs later: its log line appears only after deliver runs the pending work.
    deliver();
    EXPECT_TRUE(hasLine("start finishConnectionsReconnect for Finish Reconnect Some!"));
}

TEST_F(ReconnectSome, TheAutomaticReconnectOfTheIntakeRunsIt) {
    form->sensorIntake.bpm1BLEDevice.store(sensorOf<TBluetoothLEHeartbeat>(ble::sim::kHeartRateId, "SIM HRM"));
    setLabel("lConnectionsBPM1", ble::sim::kHeartRateId);
    check("cbConnectionsRider1", false);
    lose("lConnectionsBPM1", manager->updateConnectBPMDevices);
    // The intake's automatic reconnect follows the same path as a click: it shows the panel, then
    // presses the single lost slot's button.
    form->sensorIntake.startAutoReconnect();
    EXPECT_EQ(calls, (std::vector<std::string>{"panel shown", "slot btConnectionsBPM1Reconnect"}));
}

}  // namespace
