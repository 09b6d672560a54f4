#pragma once

// The main window's device-binding set-up over the simulator, shared by the connection tests
// and the benches (no test framework here).

#include <functional>
#include <memory>

#include "core/PerformanceInfo.h"
#include "mainform/shell/PedalzonBleForm.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "model/UpdateLists.h"
#include "platform/ble/Simulator.h"
#include "platform/ble/sim/Devices.h"
#include "sensors/Device.h"
#include "sensors/MyBluetoothManager.h"

namespace simrig {

// The form's lists that binding and the rider page work on.
inline void equipDeviceLists(TPedalzonF& form) {
    form.bleForm = std::make_unique<TPedalzonBleForm>(form);
    form.deviceList = std::make_unique<TDeviceList>();
    form.riderList = std::make_unique<TRiderList>();
    form.updateLabelList = std::make_unique<TUpdateLabelList>(form.bleForm.get());
    form.enableCheckBoxList = std::make_unique<TEnableCheckBoxList>(form.bleForm.get());
    form.performanceInfo = std::make_unique<TPerformanceInfo>();
}

// The simulated trainer, power meter and strap in range, the BLE manager started on them and
// the connection page's waits skipped. Returns the simulator, which the form owns.
inline ble::Simulator* attachSimulatedDevices(TPedalzonF& form) {
    auto owned = std::make_unique<ble::Simulator>();
    ble::Simulator* sim = owned.get();
    sim->addPeripheral(std::make_unique<ble::sim::FitnessMachineTrainer>(ble::sim::kTrainerId, "SIM Trainer"));
    sim->addPeripheral(std::make_unique<ble::sim::PowerMeter>(ble::sim::kPowerMeterId, "SIM Power"));
    sim->addPeripheral(std::make_unique<ble::sim::HeartRateStrap>(ble::sim::kHeartRateId, "SIM HRM"));
    form.sensorIntake.bleCentral = std::move(owned);
    form.sensorIntake.createBluetoothManager();
    TMyBluetoothManager* manager = form.sensorIntake.bluetoothManager.get();
    manager->init();
    sensors::setManufacturerList(manager->manufacturerList);
    form.connections.bluetoothWait = [](int) {};
    return sim;
}

// A search for the service finds the devices in range; `deliver` runs what the search queued.
inline void discover(TMyBluetoothManager& manager, ble::Simulator& sim, const ble::Uuid& service,
                     const std::function<void()>& deliver) {
    manager.enableLE();
    deliver();
    manager.withLists([&](TBleManagerLists& l) { l.bluetoothLEDeviceTypeList = {service}; });
    manager.startDiscovery(service);
    deliver();
    sim.advance(1000);
    deliver();
}

}  // namespace simrig
