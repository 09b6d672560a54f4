// The rider page's connection work on the UI thread, headless on the simulator in manual
// time: one connection timer run of a Reconnect All run with twelve configured slots, and
// Save Connections with 50 known devices and 10 riders.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/Clock.h"
#include "core/PerformanceInfo.h"
#include "mainform/shell/MyProgressHandler.h"
#include "mainform/shell/PedalzonBleForm.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "model/UpdateLists.h"
#include "platform/ble/Simulator.h"
#include "sensors/Device.h"
#include "sensors/MyBluetoothManager.h"
#include "tests/mainform/shell/SimDevicesRig.h"
#include "ui/App.h"

namespace {

// The headless rider page on a fake clock. It has a temporary program data folder, device lists,
// and a Bluetooth manager running on the simulator.
struct Page {
    core::FakeClock clock;
    std::unique_ptr<TPedalzonF> form;
    std::string folder;

    Page() {
        ui::App::instance().reset();
        ui::App::instance().attachUiThread();
        // A fixed folder name, so a second process running the same benchmark would share it.
        folder = (std::filesystem::temp_directory_path() / "pdz-bench-connections/").string();
        std::filesystem::create_directories(folder);
        form = std::make_unique<TPedalzonF>();
        form->setClientSize(1280, 800);
        form->programDataDirectory = folder;
        simrig::equipDeviceLists(*form);
        // The simulator central must be in place before the Bluetooth manager is created and
        // initialised.
        form->sensorIntake.bleCentral = std::make_unique<ble::Simulator>();
        form->sensorIntake.createBluetoothManager();
        form->sensorIntake.bluetoothManager->init();
        // Puts the displayed rider into the page's rider1 or rider2 by position. It captures this,
        // so the Page must outlive any call.
        form->sensorIntake.displayRider = [this](TRider* rider, int position) {
            (position == 0 ? form->connections.rider1 : form->connections.rider2) = rider;
        };
    }
    ~Page() {
        form.reset();
        ui::App::instance().reset();
        std::filesystem::remove_all(folder);
    }
    // Neither helper does anything if the named control is not found.
    void check(const std::string& name) {
        if (auto* box = form->findChildAs<ui::CheckBox>(name)) box->setChecked(true);
    }
    void label(const std::string& name, const std::string& text) {
        if (auto* l = form->findChildAs<ui::Label>(name)) l->setText(text);
    }
};

void BM_BleTimerRunTwelveSlots(benchmark::State& state) {
    Page p;
    int n = 0;
    // Per rider, five checked slots plus a labelled Power II slot take six device numbers: rider 1
    // gets Trainer1, Power1, RPM1, RPM1II, BPM1 and Power1II with devices 0 to 5, and rider 2 gets
    // devices 6 to 11.
    for (const char* rider : {"1", "2"}) {
        const std::string r = rider;
        p.check("cbConnectionsRider" + r);
        for (const char* kind : {"Trainer", "Power", "RPM", "RPMII", "BPM"}) {
            const std::string k = kind;
            const std::string slot = k == "RPMII" ? "RPM" + r + "II" : k + r;
            p.check("cbConnections" + slot);
            p.label("lConnections" + slot, "Device " + std::to_string(n) + " [AA:00:" + std::to_string(n) + "]");
            ++n;
        }
        p.label("lConnectionsPower" + r + "II", "Device " + std::to_string(n) + " [AA:00:" + std::to_string(n) + "]");
        ++n;
    }
    p.form->sensorIntake.enableReconnectRemoveButtons();
    p.form->connections.btConnectionsReconnectAllClick(p.form->findChild("btConnectionsReconnectAll"));
    // Runs the work queued by the Reconnect All click before timing starts.
    ui::App::instance().processMessages();
    for (auto _ : state) {
        // The timer is enabled again and the retries reset each round, so every round repeats the
        // same timer run.
        p.form->bleTimerEnabled = true;
        p.form->sensorIntake.bluetoothManager->reconnectAllRetries = 0;
        p.form->connections.bleTimerTimer(nullptr);
        // The label updates queued by the timer run are drained within the timed round.
        p.form->updateLabelList->drain();
    }
}
BENCHMARK(BM_BleTimerRunTwelveSlots)->Unit(benchmark::kMillisecond);

void BM_SaveFiftyDevicesTenRiders(benchmark::State& state) {
    Page p;
    for (int i = 0; i < 50; ++i)
        p.form->deviceList->add(new TDevice(TDeviceType(i % 4), "Device " + std::to_string(i) + " [AA:" + std::to_string(i) + "]", ""));
    for (int i = 0; i < 10; ++i) {
        auto* rider = new TRider();
        rider->riderID = "{R" + std::to_string(i) + "}";
        rider->name = "Rider " + std::to_string(i);
        rider->powerDeviceID = "Device " + std::to_string(i) + " [AA:" + std::to_string(i) + "]";
        p.form->riderList->add(rider);
    }
    // The first two riders are shown on the page while the list is saved.
    p.form->connections.rider1 = p.form->riderList->items(0);
    p.form->connections.rider2 = p.form->riderList->items(1);
    for (auto _ : state) p.form->connections.btConnectionsSaveClick(nullptr);
}
BENCHMARK(BM_SaveFiftyDevicesTenRiders)->Unit(benchmark::kMillisecond);

}  // namespace
