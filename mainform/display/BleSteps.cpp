// The ride display tick's Bluetooth LE steps: the manager's requests served on the UI
// thread, the handlebar gear buttons, the Reconnect All progress, the pre-search time-out,
// the repeated trainer search and the start of the initialisation thread.

#include <string>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/display/RideDisplay.h"
#include "mainform/shell/PedalzonF.h"
#include "model/UpdateLists.h"
#include "ride/RideTime.h"
#include "ride/Training.h"
#include "sensors/BluetoothLETrainer.h"
#include "sensors/MyBluetoothManager.h"
#include "ui/App.h"

namespace {

// A trainer whose last keep-alive is older than this (60 s) triggers another initialisation pass.
constexpr std::int64_t kStaleKeepAliveMs = 60000;

// True only when strictly more than ms milliseconds lie between the two times.
bool olderThan(TDateTime earlier, TDateTime now, std::int64_t ms) {
    return ride::dateTimeToMs(now) - ride::dateTimeToMs(earlier) > ms;
}

}  // namespace

// Serves the manager's pending enable request on the tick; does nothing without a manager.
void RideDisplay::step04EnableBLE() {
    if (TMyBluetoothManager* manager = form.sensorIntake.bluetoothManager.get()) manager->serveEnableRequest();
}

void RideDisplay::step05CancelDiscoverBLE() {
    if (TMyBluetoothManager* manager = form.sensorIntake.bluetoothManager.get()) manager->serveCancelDiscoverRequest();
}

void RideDisplay::step08DiscoverBLE() {
    if (TMyBluetoothManager* manager = form.sensorIntake.bluetoothManager.get()) manager->serveDiscoverRequest();
}

void RideDisplay::step09GearButtons() {
    struct Rider {
        std::atomic<bool>& up;
        std::atomic<bool>& down;
        ui::Control* label;
        int number;
    };
    const Rider riders[] = {{doZwiftClickActionUp1, doZwiftClickActionDown1, c.lRider1Gear, 1},
                            {doZwiftClickActionUp2, doZwiftClickActionDown2, c.lRider2Gear, 2}};
    // exchange(false) reads and clears each flag in one step, so a press set from another thread
    // is handled once. Up wins: with both set, down stays pending for the next tick. Up shifts by
    // -1 and down by +1.
    for (const Rider& r : riders) {
        int change = 0;
        if (r.up.exchange(false)) change = -1;
        else if (r.down.exchange(false)) change = 1;
        if (change == 0) continue;
        const auto training = form.workoutRun.ride(r.number);
        // The flag is already cleared here, so a press with no ride, no trainer or a hidden gear
        // label is dropped.
        if (!training || !training->trainerDevice || !r.label || !r.label->visible) continue;
        const std::int32_t gear = training->trainerDevice->shift(change, training->forceSimMode);
        if (form.updateLabelList) form.updateLabelList->addNewElement(r.label, std::to_string(gear));
    }
}

void RideDisplay::step39ReconnectAllProgress() {
    SensorIntake& intake = form.sensorIntake;
    TMyBluetoothManager* manager = intake.bluetoothManager.get();
    if (!intake.inReconnectAll || !manager) return;
    // During the pre-search, no remaining searches ends it instead of drawing progress.
    if (intake.inPreBLESearch && manager->remainSearchNumber() < 1) {
        intake.stopPreBLESearch();
        return;
    }
    form.connections.animateButtonDots(c.btReconnectSome, " " + translation::get(1168, "Reconnect All") + " (" +
                                                               manager->getSearchNumbersAsString(true) + ")");
}

bool RideDisplay::step43PreSearchTimeOut() {
    const TDateTime since = startPreBLESearchEmpty;
    const TDateTime now = ui::App::now();
    // Returns false only when it stops the pre-search. That needs a start time above 0, a clock
    // past it, and more than 60 s gone.
    if (!form.sensorIntake.inPreBLESearch || !(since > 0) || !(now > since) || !olderThan(since, now, 60000))
        return true;
    mlog::info("Stop PreBLESearch because of time");
    form.sensorIntake.stopPreBLESearch();
    return false;
}

bool RideDisplay::step44RepeatSearch(ui::Control* sender) {
    TMyBluetoothManager* manager = form.sensorIntake.bluetoothManager.get();
    // The flag is consumed, and searchNewQuestion is set to 1 before the click handler runs.
    if (!manager || !manager->repeatSearchWahooTrainer.exchange(false)) return true;
    form.connections.searchNewQuestion = 1;
    form.connections.btConnectionsSearchNewClick(sender);
    return false;
}

void RideDisplay::step62BLEInitialisation() {
    const TDateTime now = ui::App::now();
    const auto stale = [&](const std::shared_ptr<TBluetoothLETrainer>& trainer) {
        return trainer && trainer->finishedInitialisation && olderThan(trainer->lastKeepAlive, now, kStaleKeepAliveMs);
    };
    // Initialisation runs when a device request is pending, or when a trainer that finished
    // initialising has sent no keep-alive for over 60 s.
    if (form.sensorIntake.hasDeviceRequest() || stale(form.sensorIntake.trainer1BLEDevice.load()) ||
        stale(form.sensorIntake.trainer2BLEDevice.load()))
        form.sensorIntake.processBLEInitialisation();
}
