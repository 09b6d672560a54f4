// One device binding on the headless main window against the simulator in manual time: a
// found device's request taken by the binding thread, which reaches the window only through
// synchronised calls, queued calls and the pending-update lists. Measured is the UI thread's
// share: the synchronised and queued calls it runs (the known-device list, the combos, Save
// Connections, the riders' fields) and the pending texts and boxes it applies, as the UI
// thread's processor time; "ui_wall_ms" is the same share as elapsed time, which also holds
// what a loaded machine makes the UI thread wait. The binding thread's own work and its waits
// for the simulated device are not counted.

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/Clock.h"
#include "core/PerformanceInfo.h"
#include "mainform/connections/Connections.h"
#include "mainform/shell/MyProgressHandler.h"
#include "mainform/shell/PedalzonBleForm.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "model/UpdateLists.h"
#include "online/GroupSessionInfo.h"
#include "platform/ble/Simulator.h"
#include "platform/ble/sim/Devices.h"
#include "sensors/BluetoothLEHeartbeat.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLETrainer.h"
#include "sensors/Device.h"
#include "sensors/MyBluetoothManager.h"
#include "tests/mainform/shell/SimDevicesRig.h"
#include "ui/App.h"

namespace {

namespace sv = mainform::services;

struct Slot {
    TDeviceType kind;
    const char* id;
    const char* name;  // as the known-device list and the slot label hold it
    const char* box;
    const char* label;
    ble::Uuid (*service)();
};

const Slot kSlots[] = {
    {TDeviceType::TRAINER, ble::sim::kTrainerId, "SIM Trainer [5A:17:00:00:00:01]", "cbConnectionsTrainer1",
     "lConnectionsTrainer1", sv::fitnessMachine},
    {TDeviceType::POWER, ble::sim::kPowerMeterId, "SIM Power [5A:17:00:00:00:02]", "cbConnectionsPower1",
     "lConnectionsPower1", sv::cyclingPower},
    {TDeviceType::HEARTBEAT, ble::sim::kHeartRateId, "SIM HRM [5A:17:00:00:00:04]", "cbConnectionsBPM1",
     "lConnectionsBPM1", sv::heartRate},
};

// Rider 1's page with the trainer, power meter and strap configured as the rider page sets them.
struct Page {
    core::FakeClock clock{46054.375, 5000000};
    std::unique_ptr<TPedalzonF> form;
    ble::Simulator* sim = nullptr;
    TMyBluetoothManager* manager = nullptr;
    std::string folder;

    Page() {
        ui::App::instance().reset();
        ui::App::instance().attachUiThread();
        folder = (std::filesystem::temp_directory_path() / "pdz-bench-binding/").string();
        std::filesystem::create_directories(folder);
        form = std::make_unique<TPedalzonF>();
        form->setClientSize(1280, 800);
        form->programDataDirectory = folder;
        form->appPathRef = folder;
        simrig::equipDeviceLists(*form);
        form->myConnectionsProgressHandler = std::make_unique<TMyProgressHandler>(
            form->findChildAs<ui::Rectangle>("pbConnections"), form->findChildAs<ui::Rectangle>("pbConnectionsValue"),
            form->findChildAs<ui::TextControl>("lConnectionsStatus"));
        form->gs = std::make_unique<TGroupSessionInfo>();
        sim = simrig::attachSimulatedDevices(*form);
        manager = form->sensorIntake.bluetoothManager.get();
        form->sensorIntake.bindingSleep = [](std::int64_t) {};
        form->sensorIntake.displayRider = [this](TRider* rider, int position) {
            (position == 0 ? form->connections.rider1 : form->connections.rider2) = rider;
            if (rider) rider->updateDisplay = false;
        };
        form->workoutRun.timerTimer = [](ui::Control*) {};
        form->media.playerTimerTimer = [](ui::Control*) {};
        form->uiSleep = [](std::int64_t) {};
        if (auto* box = form->findChildAs<ui::CheckBox>("cbConnectionsRider1")) box->setChecked(true);
        for (const Slot& s : kSlots) {
            auto* device = new TDevice(s.kind, s.name, "");
            if (s.kind == TDeviceType::TRAINER) device->hasTrainerServiceStandard = true;
            form->deviceList->add(device);
            if (auto* box = form->findChildAs<ui::CheckBox>(s.box)) box->setChecked(true);
            if (auto* label = form->findChildAs<ui::Label>(s.label)) label->setText(s.name);
        }
        form->sensorIntake.enableReconnectRemoveButtons();
        deliver();
    }
    ~Page() {
        form->sensorIntake.joinBindingThread();
        sim->flush();
        ui::App::instance().processMessages();
        sensors::setManufacturerList(nullptr);
        form.reset();
        ui::App::instance().reset();
        std::filesystem::remove_all(folder);
    }
    void deliver() {
        for (int i = 0; i < 3; ++i) {
            ui::App::instance().processMessages();
            sim->flush();
        }
        ui::App::instance().processMessages();
    }
    // A search for the service finds the device in range.
    void discover(const ble::Uuid& service) {
        simrig::discover(*manager, *sim, service, [this] { deliver(); });
    }
};

// The UI thread's work of one round: the calls that waited for it, and the pending texts and
// boxes. Returns the seconds spent and counts the calls run.
// The UI thread's own processor time (a loaded machine's waits are not the binding's).
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct UiShare {
    double cpu = 0;   // processor time of the UI thread
    double wall = 0;  // elapsed time, waits for other threads and the machine included
    int calls = 0;
};

// A round that finds nothing to do costs nothing: the program's UI thread sleeps until it is
// woken for a call, and its tick finds the lists empty.
void serveUi(TPedalzonF& form, UiShare& share) {
    if (ui::App::instance().pendingCount() == 0 && form.updateLabelList->count() == 0 &&
        form.enableCheckBoxList->count() == 0)
        return;
    const double cpu = threadSeconds();
    const auto start = std::chrono::steady_clock::now();
    share.calls += static_cast<int>(ui::App::instance().runPending());
    form.rideDisplay.processUpdateLabelList();
    form.rideDisplay.processEnableCheckBoxList();
    share.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    share.cpu += threadSeconds() - cpu;
}

// Rider 1's device of the slot found and bound through a first-contact request, as the ride
// display tick starts the binding task; the UI thread serves it until the task ended.
void BM_BindingUiThreadShare(benchmark::State& state) {
    const Slot& slot = kSlots[state.range(0)];
    Page page;
    SensorIntake& in = page.form->sensorIntake;
    UiShare total;
    // The slot's object, initialised.
    auto bound = [&] {
        switch (slot.kind) {
            case TDeviceType::TRAINER: {
                const auto t = in.trainer1BLEDevice.load();
                return t && t->finishedInitialisation;
            }
            case TDeviceType::POWER: {
                const auto p = in.power1BLEDevice.load();
                return p && p->finishedInitialisation;
            }
            default: {
                const auto h = in.bpm1BLEDevice.load();
                return h && h->finishedInitialisation;
            }
        }
    };
    for (auto _ : state) {
        in.trainer1BLEDevice.store(nullptr);
        in.power1BLEDevice.store(nullptr);
        in.bpm1BLEDevice.store(nullptr);
        page.discover(slot.service());
        in.fileDeviceRequest(slot.id, slot.name, true);
        UiShare share;
        in.processBLEInitialisation();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (in.inProcessBLEInitialisation && std::chrono::steady_clock::now() < end) {
            serveUi(*page.form, share);
            page.sim->flush();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (in.inProcessBLEInitialisation) {
            state.SkipWithError("the binding did not end");
            break;
        }
        // What the task queued as its last steps.
        page.sim->flush();
        serveUi(*page.form, share);
        if (!bound()) {
            state.SkipWithError("nothing bound");
            break;
        }
        state.SetIterationTime(share.cpu);
        total.wall += share.wall;
        total.calls += share.calls;
    }
    state.counters["ui_calls"] = benchmark::Counter(total.calls, benchmark::Counter::kAvgIterations);
    state.counters["ui_wall_ms"] = benchmark::Counter(total.wall * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BindingUiThreadShare)
    ->ArgName("slot")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
