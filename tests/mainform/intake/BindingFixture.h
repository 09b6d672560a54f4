#pragma once
// The rider page with the simulated trainer, power meter and strap, and the binding task
// run as the ride display tick runs it, the UI thread served meanwhile.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "mainform/connections/Connections.h"
#include "model/UpdateLists.h"
#include "sensors/BluetoothLEHeartbeat.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLETrainer.h"
#include "tests/mainform/connections/ConnectionsFixture.h"

namespace bindingtest {

inline const char* const kTrainer = "SIM Trainer [5A:17:00:00:00:01]";
inline const char* const kPower = "SIM Power [5A:17:00:00:00:02]";
inline const char* const kStrap = "SIM HRM [5A:17:00:00:00:04]";

class BindingFixture : public ConnectionsFixture {
protected:
    void SetUp() override {
        ConnectionsFixture::SetUp();
        form->sensorIntake.bindingSleep = [](std::int64_t) {};
    }
    void TearDown() override {
        form->sensorIntake.joinBindingThread();
        ConnectionsFixture::TearDown();
    }
    // Rider 1's boxes and labels as the rider page sets them.
    void configureRider1(bool withPower = true) {
        addDevice(TDeviceType::TRAINER, kTrainer)->hasTrainerServiceStandard = true;
        if (withPower) addDevice(TDeviceType::POWER, kPower);
        addDevice(TDeviceType::HEARTBEAT, kStrap);
        for (const char* box : {"cbConnectionsRider1", "cbConnectionsTrainer1", "cbConnectionsPower1", "cbConnectionsBPM1"})
            check(box, true);
        setLabel("lConnectionsTrainer1", kTrainer);
        setLabel("lConnectionsPower1", withPower ? kPower : "");
        setLabel("lConnectionsBPM1", kStrap);
        form->sensorIntake.enableReconnectRemoveButtons();
    }
    // Starts the task as the ride display tick does and serves the UI thread until it ends.
    void runTask() {
        form->sensorIntake.processBLEInitialisation();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (form->sensorIntake.inProcessBLEInitialisation && std::chrono::steady_clock::now() < end) {
            ui::App::instance().processMessages();
            sim->flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(form->sensorIntake.inProcessBLEInitialisation);
        deliver();
    }
    // Reconnect All, then tasks and BLE timer runs until the run finished (or 12 rounds).
    void reconnectAllToTheEnd() {
        form->connections.btConnectionsReconnectAllClick(button("btConnectionsReconnectAll"));
        deliver();
        for (int round = 0; round < 12 && !hasLine("Found all BLE-Connection(s)"); ++round) {
            if (form->sensorIntake.hasDeviceRequest()) runTask();
            else tickAfter(6000);
        }
    }
    SensorIntake& si() { return form->sensorIntake; }
    // The queued entry of a control: its text and colour.
    std::optional<TUpdateLabel> queued(const char* name) {
        for (const TUpdateLabel& e : form->updateLabelList->entries())
            if (e.controlElement == &control<ui::Control>(name)) return e;
        return std::nullopt;
    }
    // A discovery of every device in range, as a search runs it.
    void discover(const ble::Uuid& service = mainform::services::heartRate()) {
        simrig::discover(*manager, *sim, service, [this] { deliver(); });
    }
    // Binds rider 1's strap through a first-contact request.
    void bindStrap() {
        setLabel("lConnectionsBPM1", kStrap);
        if (!form->deviceList->getDevice(TDeviceType::HEARTBEAT, kStrap, true))
            addDevice(TDeviceType::HEARTBEAT, kStrap);
        discover();
        si().fileDeviceRequest("5A:17:00:00:00:04", kStrap, true);
        runTask();
    }
    bool logHas(const std::string& part) {
        for (const std::string& line : log->lines())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
};


}  // namespace bindingtest
