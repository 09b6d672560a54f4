/*
 * Builds the main window on RunFixture, with the BLE form, label list and device list set before
 * the intake uses them, and a simulator whose peripherals the Bluetooth manager owns. SetUp
 * registers the value queue and the service globally, enables LE, fills the sought-service list
 * and runs one discovery, so every peripheral is known when a test starts. Helpers put ready
 * sensor objects into slots, feed notifications straight into the intake, and read grid cells and
 * queued labels. TearDown empties the slots and undoes the registrations before the manager goes.
 */
#pragma once
// The main window with its sensor intake over the Bluetooth LE simulator: strap, power meter,
// cadence sensor, fitness-machine trainer and the special sensors, bound to the riders'
// slots as real sensor objects. The service thread runs only when a test starts it.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "mainform/shell/PedalzonBleForm.h"
#include "model/UpdateLists.h"
#include "sensors/BluetoothLEHeartbeat.h"
#include "sensors/BluetoothLERPM.h"
#include "sensors/Device.h"
#include "tests/mainform/run/RunFixture.h"

namespace intaketest {

namespace sim = ble::sim;

// A second strap and trainer beside the simulator's own addresses, so two riders can each hold
// one.
constexpr const char* kStrap2Id = "5A:17:00:00:00:34";
constexpr const char* kTrainer2Id = "5A:17:00:00:00:35";

class IntakeFixture : public runtest::RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        // The BLE form comes first, since the label list is built with its pointer.
        form->bleForm = std::make_unique<TPedalzonBleForm>(*form);
        form->updateLabelList = std::make_unique<TUpdateLabelList>(form->bleForm.get());
        form->deviceList = std::make_unique<TDeviceList>();
        form->formActivated = true;
        mlog::connectionsPageShown = true;
        // A point as decimal separator, so the texts the tests compare carry "." in numbers.
        form->myFormatSettings.decimalSeparator = ".";
        form->myFormatSettings.thousandSeparator = ".";
        servicesDiscoveredIds.clear();
        // The simulator is moved into the manager below; only this raw pointer stays, and it is
        // valid until the manager is reset in TearDown.
        auto owned = std::make_unique<ble::Simulator>();
        simulator = owned.get();
        simulator->addPeripheral(std::make_unique<sim::HeartRateStrap>(sim::kHeartRateId, "SIM HRM"));
        simulator->addPeripheral(std::make_unique<sim::HeartRateStrap>(kStrap2Id, "SIM HRM 2"));
        simulator->addPeripheral(std::make_unique<sim::PowerMeter>(sim::kPowerMeterId, "SIM Power"));
        simulator->addPeripheral(std::make_unique<sim::SpeedCadenceSensor>(sim::kSpeedCadenceId, "SIM CSC"));
        simulator->addPeripheral(std::make_unique<sim::FitnessMachineTrainer>(sim::kTrainerId, "SIM Trainer"));
        simulator->addPeripheral(std::make_unique<sim::FitnessMachineTrainer>(kTrainer2Id, "SIM Trainer 2"));
        simulator->addPeripheral(std::make_unique<sim::CoreTemperatureSensor>(sim::kCoreSensorId, "SIM CORE"));
        simulator->addPeripheral(
            std::make_unique<sim::MuscleOxygenSensor>(sim::kOxygenFloatId, "SIM SmO2", sim::MuscleOxygenSensor::Form::Float));
        simulator->addPeripheral(std::make_unique<sim::GearShiftUnit>(sim::kGearUnitId, "SIM Di2"));
        simulator->addPeripheral(std::make_unique<sim::ClickRemote>(sim::kClickRemoteId, "SIM Click"));
        simulator->addPeripheral(std::make_unique<sim::Treadmill>(sim::kTreadmillId, "SIM Treadmill"));
        // The queue and the service are registered globally, and TearDown unregisters them before
        // releasing its own references.
        queue = std::make_shared<TBluetoothLEValueList>();
        setBleQueue(queue);
        form->sensorIntake.bluetoothManager =
            std::make_unique<TMyBluetoothManager>(form->bleForm.get(), std::move(owned));
        // init and enableLE run before the lists are filled and discovery starts.
        manager().init();
        manager().enableLE();
        service = std::make_shared<TBluetoothLEService>(form->bleForm.get());
        setBluetoothLEService(service);
        manager().withLists([](TBleManagerLists& l) {
            using namespace ble::sim::uuids;
            // The list starts with a default Uuid, the same value startDiscovery is given below.
            l.bluetoothLEDeviceTypeList = {ble::Uuid(),          u16(kHeartRate),   u16(kSpeedCadence),
                                           u16(kCyclingPower),   u16(kFitnessMachine), kCoreService,
                                           kGearService, kUartService, kOxygenServiceFloat};
        });
        manager().startDiscovery(ble::Uuid());
        // flush delivers the discovery results now, so SetUp ends with every peripheral found.
        simulator->flush();
    }
    void TearDown() override {
        // The service is stopped first. The slots are then emptied while the manager their objects
        // were built with still exists, and the manager is reset last, taking the simulator with
        // it.
        if (service) service->terminate();
        SensorIntake& in = form->sensorIntake;
        for (auto* s : {&in.bpm1BLEDevice, &in.bpm2BLEDevice}) s->store(nullptr);
        for (auto* s : {&in.rpm1BLEDevice, &in.rpm2BLEDevice, &in.rpm1IIBLEDevice, &in.rpm2IIBLEDevice})
            s->store(nullptr);
        for (auto* s : {&in.power1IIBLEDevice, &in.power2IIBLEDevice}) s->store(nullptr);
        release();
        setBluetoothLEService(nullptr);
        service.reset();
        setBleQueue(nullptr);
        queue.reset();
        in.bluetoothManager.reset();
        servicesDiscoveredIds.clear();
        mlog::connectionsPageShown = false;
        mlog::connectionsDebugLevel = 0;
        RunFixture::TearDown();
    }

    TMyBluetoothManager& manager() { return *form->sensorIntake.bluetoothManager; }
    TBleMainForm* bleForm() { return form->bleForm.get(); }

    // Builds a sensor directly at an address and marks it finishedInitialisation, with no binding
    // run.
    template <class T>
    std::shared_ptr<T> sensor(const std::string& id) {
        auto s = std::make_shared<T>(&manager(), id, nullptr, bleForm(), TProvider::STANDARD);
        s->finishedInitialisation = true;
        return s;
    }
    // Any rider other than 1 gets rider 2's slot; the same holds for the helpers below and for
    // grid.
    std::shared_ptr<TBluetoothLEHeartbeat> strap(int rider, const std::string& id = sim::kHeartRateId) {
        auto s = sensor<TBluetoothLEHeartbeat>(id);
        (rider == 1 ? form->sensorIntake.bpm1BLEDevice : form->sensorIntake.bpm2BLEDevice).store(s);
        return s;
    }
    std::shared_ptr<TBluetoothLEPower> powerMeter(int rider, const std::string& id = sim::kPowerMeterId) {
        auto s = sensor<TBluetoothLEPower>(id);
        (rider == 1 ? form->sensorIntake.power1BLEDevice : form->sensorIntake.power2BLEDevice).store(s);
        return s;
    }
    std::shared_ptr<TBluetoothLERPM> cadence(int rider, const std::string& id = sim::kSpeedCadenceId) {
        auto s = sensor<TBluetoothLERPM>(id);
        (rider == 1 ? form->sensorIntake.rpm1BLEDevice : form->sensorIntake.rpm2BLEDevice).store(s);
        return s;
    }
    std::shared_ptr<TBluetoothLETrainer> trainerIn(int rider, const std::string& id = sim::kTrainerId) {
        auto t = std::make_shared<TBluetoothLETrainer>(&manager(), id, nullptr, bleForm(), TProvider::STANDARD);
        t->finishedInitialisation = true;
        (rider == 1 ? form->sensorIntake.trainer1BLEDevice : form->sensorIntake.trainer2BLEDevice).store(t);
        return t;
    }

    // One successful notification through the intake on this thread.
    void notify(const std::string& sender, const std::string& uuid, const ble::Bytes& data,
                const std::string& name = "Characteristic") {
        // Passes the sender as both identifier arguments and stamps the current core::Clock time;
        // true marks the read as successful.
        form->sensorIntake.processBLECharacteristicRead(core::Clock::now(), sender, sender, uuid, name, "0", data, true);
    }
    TRiderGrid& grid(int rider) { return rider == 1 ? run().riderGrid1 : run().riderGrid2; }
    std::string cell(int rider, int column, int row = 0) { return grid(rider).getCellText(column, row); }
    // The text queued for a control of the form, else its own text.
    std::string labelText(const char* name) { return form->updateLabelList->getCurrentText(form->findChild(name)); }
    // A ComboEdit takes the text as its own. Any other control must be a TextControl, or the
    // reference dynamic_cast throws std::bad_cast.
    void setText(const char* name, const std::string& text) {
        ui::Control* c = form->findChild(name);
        if (auto* edit = dynamic_cast<ui::ComboEdit*>(c))
            edit->text = text;
        else
            dynamic_cast<ui::TextControl&>(*c).text = text;
    }
    // Waits, running the UI thread's queue, until the condition holds (at most 5 s).
    bool waitUntil(const std::function<bool()>& done) {
        // 500 passes of 10 ms give the 5 s limit. The condition is checked right after each
        // processMessages, so one already true returns without sleeping.
        for (int i = 0; i < 500; ++i) {
            ui::App::instance().processMessages();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Owned by the manager; null until SetUp runs.
    ble::Simulator* simulator = nullptr;
    std::shared_ptr<TBluetoothLEValueList> queue;
    std::shared_ptr<TBluetoothLEService> service;
    runtest::Log log;
};

namespace uuids {
// Characteristic identifiers in braced upper-case form, as notify takes them for its uuid
// argument.
inline const std::string kHeartRate = "{00002A37-0000-1000-8000-00805F9B34FB}";
inline const std::string kCsc = "{00002A5B-0000-1000-8000-00805F9B34FB}";
inline const std::string kCyclingPower = "{00002A63-0000-1000-8000-00805F9B34FB}";
inline const std::string kIndoorBike = "{00002AD2-0000-1000-8000-00805F9B34FB}";
inline const std::string kRower = "{00002AD1-0000-1000-8000-00805F9B34FB}";
inline const std::string kTreadmill = "{00002ACD-0000-1000-8000-00805F9B34FB}";
inline const std::string kCore = "{00002101-5B1E-4347-B07C-97B514DAE121}";
inline const std::string kTrainRed = "{00002201-D578-4741-9B5B-7C64E958CFC6}";
inline const std::string kBattery = "{00002A19-0000-1000-8000-00805F9B34FB}";
inline const std::string kManufacturer = "{00002A29-0000-1000-8000-00805F9B34FB}";
inline const std::string kDFly = "{00002AC2-5348-494D-414E-4F5F424C4500}";
inline const std::string kClick = "{6E400003-B5A3-F393-E0A9-E50E24DCCA9E}";
}  // namespace uuids

}  // namespace intaketest
