// One notification through the sensor intake of the headless main window, logs off: a
// heart rate, and a power with its computed speed, each into a running ride.

#include <benchmark/benchmark.h>

#include <memory>

#include "core/Clock.h"
#include "core/MyLog.h"
#include "mainform/shell/PedalzonBleForm.h"
#include "mainform/shell/PedalzonF.h"
#include "model/UpdateLists.h"
#include "platform/ble/Simulator.h"
#include "platform/ble/sim/Devices.h"
#include "ride/Training.h"
#include "sensors/BluetoothLEHeartbeat.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLEService.h"
#include "sensors/MyBluetoothManager.h"
#include "ui/App.h"

namespace {

// Standard heart rate measurement and cycling power measurement characteristic UUIDs in their full
// braced form, passed to the intake as the characteristic of each notification.
const std::string kHeartRate = "{00002A37-0000-1000-8000-00805F9B34FB}";
const std::string kCyclingPower = "{00002A63-0000-1000-8000-00805F9B34FB}";

struct Window {
    // The fake clock and the ride date start at the same day value, so the ride started in the
    // constructor and the first notification share one timeline.
    core::FakeClock clock{45000.5};
    std::unique_ptr<TPedalzonF> form;
    std::shared_ptr<TTraining> ride;
    TDateTime date = 45000.5;

    Window() {
        // All three log levels are zeroed before the window is built, so no logging is timed.
        mlog::infoLevel = 0;
        mlog::connectionsInfoLevel = 0;
        mlog::connectionsDebugLevel = 0;
        ui::App::instance().reset();
        ui::App::instance().attachUiThread();
        form = std::make_unique<TPedalzonF>();
        form->bleForm = std::make_unique<TPedalzonBleForm>(*form);
        form->updateLabelList = std::make_unique<TUpdateLabelList>(form->bleForm.get());
        // The raw simulator pointer is taken before ownership moves into the Bluetooth manager, so
        // the simulator can still be flushed after the move.
        auto sim = std::make_unique<ble::Simulator>();
        sim->addPeripheral(std::make_unique<ble::sim::HeartRateStrap>(ble::sim::kHeartRateId, "HRM"));
        sim->addPeripheral(std::make_unique<ble::sim::PowerMeter>(ble::sim::kPowerMeterId, "PM"));
        ble::Simulator* simulator = sim.get();
        auto& in = form->sensorIntake;
        in.bluetoothManager = std::make_unique<TMyBluetoothManager>(form->bleForm.get(), std::move(sim));
        in.bluetoothManager->init();
        in.bluetoothManager->enableLE();
        in.bluetoothManager->withLists([](TBleManagerLists& l) {
            namespace u = ble::sim::uuids;
            l.bluetoothLEDeviceTypeList = {ble::Uuid(), u::u16(u::kHeartRate), u::u16(u::kCyclingPower)};
        });
        in.bluetoothManager->startDiscovery(ble::Uuid());
        // Flushing runs the simulator's pending work, so the discovery started above is carried
        // out before the two sensor devices are made for its peripheral ids.
        simulator->flush();
        in.bpm1BLEDevice.store(std::make_shared<TBluetoothLEHeartbeat>(
            in.bluetoothManager.get(), ble::sim::kHeartRateId, nullptr, form->bleForm.get(), TProvider::STANDARD));
        in.power1BLEDevice.store(std::make_shared<TBluetoothLEPower>(
            in.bluetoothManager.get(), ble::sim::kPowerMeterId, nullptr, form->bleForm.get(), TProvider::STANDARD));
        // The ride is started, stored as rider 1's training and flagged as set, so every
        // notification lands in a running ride.
        ride = std::make_shared<TTraining>("r", "Rider", "", "", "", "", "", 190, 250, 750, 1800, nullptr, true,
                                           nullptr);
        ride->start(date, false);
        form->workoutRun.trainingRider1.store(ride);
        form->workoutRun.trainingRider1Set = true;
    }
    // Teardown runs in reverse: the rider flag is cleared before its pointer, the devices before
    // the manager, the manager before the form, and the form before the App is reset.
    ~Window() {
        form->workoutRun.trainingRider1Set = false;
        form->workoutRun.trainingRider1.store(nullptr);
        form->sensorIntake.bpm1BLEDevice.store(nullptr);
        form->sensorIntake.power1BLEDevice.store(nullptr);
        ride.reset();
        form->sensorIntake.bluetoothManager.reset();
        form.reset();
        ui::App::instance().reset();
    }
    void notify(const char* id, const std::string& uuid, const ble::Bytes& data) {
        // 250 divided by 86,400,000 milliseconds per day is 250 ms in day units, so four
        // notifications move the date by one second.
        date += 250.0 / 86400000.0;
        form->sensorIntake.processBLECharacteristicRead(date, id, id, uuid, "Characteristic", "0", data, true);
    }
};

void BM_IntakeHeartRate(benchmark::State& state) {
    Window w;
    // A flags byte of 0 marks an 8-bit heart rate value, so this notification carries 140 bpm.
    for (auto _ : state) w.notify(ble::sim::kHeartRateId, kHeartRate, {0x00, 140});
}
BENCHMARK(BM_IntakeHeartRate)->Unit(benchmark::kMicrosecond);

void BM_IntakePowerWithSpeed(benchmark::State& state) {
    Window w;
    // Cycling power with 16-bit flags of zero is followed by a little-endian signed 16-bit
    // instantaneous power, here 200 W.
    for (auto _ : state) w.notify(ble::sim::kPowerMeterId, kCyclingPower, {0x00, 0x00, 200, 0x00});
}
BENCHMARK(BM_IntakePowerWithSpeed)->Unit(benchmark::kMicrosecond);

}  // namespace
