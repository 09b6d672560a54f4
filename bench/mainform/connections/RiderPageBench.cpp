// The rider page filled for two riders with five devices each, then the slot buttons of all
// twelve slots recomputed, headless on the simulator (the budget is 2 ms per round); and the
// page's layout for the two riders side by side in a 1280 x 800 window.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/Clock.h"
#include "mainform/connections/Connections.h"
#include "mainform/shell/PedalzonBleForm.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "model/UpdateLists.h"
#include "platform/ble/Simulator.h"
#include "sensors/Device.h"
#include "sensors/MyBluetoothManager.h"
#include "ui/App.h"

namespace {

// Two riders, each with five devices of their own, on a headless form with the simulator as its
// Bluetooth central.
struct RiderPage {
    core::FakeClock clock;
    std::unique_ptr<TPedalzonF> form;
    TRider* riders[2] = {};

    RiderPage() {
        ui::App::instance().reset();
        ui::App::instance().attachUiThread();
        form = std::make_unique<TPedalzonF>();
        form->setClientSize(1280, 800);
        // The BLE form comes first, because the label and check box lists are built with a pointer
        // to it.
        form->bleForm = std::make_unique<TPedalzonBleForm>(*form);
        form->deviceList = std::make_unique<TDeviceList>();
        form->riderList = std::make_unique<TRiderList>();
        form->updateLabelList = std::make_unique<TUpdateLabelList>(form->bleForm.get());
        form->enableCheckBoxList = std::make_unique<TEnableCheckBoxList>(form->bleForm.get());
        form->sensorIntake.bleCentral = std::make_unique<ble::Simulator>();
        form->sensorIntake.createBluetoothManager();
        form->sensorIntake.bluetoothManager->init();
        // Device k fills one slot: heartbeat for BPM, two RPM devices for the first and second RPM
        // slots, then power and trainer.
        const TDeviceType kinds[] = {TDeviceType::HEARTBEAT, TDeviceType::RPM, TDeviceType::RPM, TDeviceType::POWER,
                                     TDeviceType::TRAINER};
        for (int r = 0; r < 2; ++r) {
            auto* rider = new TRider();
            rider->riderID = "{R" + std::to_string(r) + "}";
            rider->name = "Rider " + std::to_string(r + 1);
            rider->typeStr = "Road";
            rider->checkForNewRiderDetails(185, 250, 750, 1800);
            std::string ids[5];
            for (int k = 0; k < 5; ++k) {
                // For example, rider index 1 and device 3 give the id "Device 3
                // [AA:00:00:00:01:03]", unique across both riders.
                ids[k] = "Device " + std::to_string(k) + " [AA:00:00:00:0" + std::to_string(r) + ":0" +
                         std::to_string(k) + "]";
                form->deviceList->add(new TDevice(kinds[k], ids[k], ""));
            }
            rider->bpmDeviceID = ids[0];
            rider->rpmDeviceID = ids[1];
            rider->rpm2ndDeviceID = ids[2];
            rider->powerDeviceID = ids[3];
            rider->trainerDeviceID = ids[4];
            // The BPM, RPM, power and trainer flags are set for each rider.
            rider->bpmDevice = rider->rpmDevice = rider->powerDevice = rider->trainerDevice = true;
            // The rider list takes the new rider; riders keeps a plain pointer for the benchmarks.
            form->riderList->add(rider);
            riders[r] = rider;
        }
    }
    ~RiderPage() {
        form.reset();
        ui::App::instance().reset();
    }
};

void BM_DisplayTwoRidersAndSlotButtons(benchmark::State& state) {
    RiderPage page;
    for (auto _ : state) {
        // Each round shows both riders, then recomputes the slot buttons, then applies the queued
        // label and check box changes, so the timed work includes the UI update.
        page.form->sensorIntake.displayRiderImpl(page.riders[0], 0);
        page.form->sensorIntake.displayRiderImpl(page.riders[1], 1);
        page.form->sensorIntake.enableReconnectRemoveButtonsImpl();
        page.form->rideDisplay.processUpdateLabelList();
        page.form->rideDisplay.processEnableCheckBoxList();
    }
}
BENCHMARK(BM_DisplayTwoRidersAndSlotButtons)->Unit(benchmark::kMicrosecond);

void BM_ArrangeConnectionsPageTwoRiders(benchmark::State& state) {
    RiderPage page;
    Connections& con = page.form->connections;
    con.rider1 = page.riders[0];
    con.rider2 = page.riders[1];
    // The background is hidden and the page is not placed on it, which selects the layout checked
    // after the loop.
    page.form->rBackground->visible = false;
    page.form->connectionsOnBackground = false;
    for (auto _ : state) con.arrangeConnectionsPage(nullptr, false);
    // pConnections2 missing or hidden means the two-rider arrangement was not the one measured.
    const ui::Control* second = page.form->findChild("pConnections2");
    if (!second || !second->visible) state.SkipWithError("not the two riders' arrangement");
}
BENCHMARK(BM_ArrangeConnectionsPageTwoRiders)->Unit(benchmark::kMicrosecond);

}  // namespace
