// Reconnect Some: lost devices are revived in place where they answer again; the others
// are disconnected and sought again, one through its slot button, several through
// Reconnect All.

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtils.h"
#include "mainform/connections/Connections.h"
#include "mainform/shell/PedalzonBleForm.h"
#include "mainform/shell/PedalzonF.h"
#include "sensors/BluetoothLEHeartbeat.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLERPM.h"
#include "sensors/BluetoothLETrainer.h"
#include "sensors/MyBluetoothManager.h"

// Each filled slot is first asked to reconnect in place. Slots that refuse are counted, named,
// disconnected and emptied. Their sensor pointers become null, so Reconnect All then treats them
// as unconnected and seeks them.
void Connections::btReconnectSomeClick(ui::Control* sender) {
    SensorIntake& si = form.sensorIntake;
    TMyBluetoothManager* manager = si.bluetoothManager.get();
    if (!manager) return;
    // 1.
    lastConCounter = 0;
    // The connection buttons are disabled here. The Wahoo trainer search flag is cleared before
    // any new run.
    si.disableConnectionsButtons(true);
    manager->searchWahooTrainer = false;
    // 2. A race start waits for the reconnect run.
    const ui::Control* play = find("btPlay");
    // During a race with a usable Play button, the start is deferred until the reconnect run ends.
    if (form.groupRemote.isDisplayRaceBackground && play && play->visible && play->enabled)
        form.rideDisplay.startAfterReconnectAll = 1;

    // 3. Each slot with a sensor.
    int count = 0;
    ui::Control* lastButton = nullptr;
    std::string names;
    const std::string lf = TStringUtils::getLineFeed();
    // Returns early for an empty slot, or when tryToReconnect revives the sensor in place. The
    // reason number only labels the disconnect in the log.
    auto visit = [&](auto& slot, const char* label, const char* combo, const char* riderBox, const char* slotBox,
                     const char* name, std::atomic<std::int32_t>& counter, const char* button, int reason) {
        auto sensor = slot.load();
        if (!sensor) return;
        const std::string status = std::string(label) + "Status";
        if (sensor->tryToReconnect(form.bleForm.get(), find(label), find(status), find(riderBox), find(slotBox), name,
                                   false, counter))
            return;
        ++count;
        lastButton = find(button);
        names += getSlotDeviceName(find(combo), find(label)) + lf;
        sensor->disconnect("btReconnectSomeClick " + std::to_string(reason));
        slot.store(nullptr);
    };
    // Rider 1 slots are visited before rider 2, so lastButton ends as the button of the last lost
    // slot. Power II slots share their combo and reconnect button with the first power slot.
    visit(si.bpm1BLEDevice, "lConnectionsBPM1", "eConnectionsBPM1", "cbConnectionsRider1", "cbConnectionsBPM1", "BPM1",
          manager->updateConnectBPMDevices, "btConnectionsBPM1Reconnect", 1);
    visit(si.rpm1BLEDevice, "lConnectionsRPM1", "eConnectionsRPM1", "cbConnectionsRider1", "cbConnectionsRPM1", "RPM1",
          manager->updateConnectRPMDevices, "btConnectionsRPM1Reconnect", 2);
    visit(si.rpm1IIBLEDevice, "lConnectionsRPM1II", "eConnectionsRPM1II", "cbConnectionsRider1",
          "cbConnectionsRPM1II", "RPM1II", manager->updateConnectRPMDevices, "btConnectionsRPM1IIReconnect", 3);
    visit(si.power1BLEDevice, "lConnectionsPower1", "eConnectionsPower1", "cbConnectionsRider1", "cbConnectionsPower1",
          "Power1", manager->updateConnectPowerDevices, "btConnectionsPower1Reconnect", 4);
    visit(si.power1IIBLEDevice, "lConnectionsPower1II", "eConnectionsPower1", "cbConnectionsRider1",
          "cbConnectionsPower1", "Power1II", manager->updateConnectPowerDevices, "btConnectionsPower1Reconnect", 5);
    visit(si.trainer1BLEDevice, "lConnectionsTrainer1", "eConnectionsTrainer1", "cbConnectionsRider1",
          "cbConnectionsTrainer1", "Trainer1", manager->updateConnectTrainerDevices, "btConnectionsTrainer1Reconnect",
          6);
    visit(si.bpm2BLEDevice, "lConnectionsBPM2", "eConnectionsBPM2", "cbConnectionsRider2", "cbConnectionsBPM2", "BPM2",
          manager->updateConnectBPMDevices, "btConnectionsBPM2Reconnect", 7);
    visit(si.rpm2BLEDevice, "lConnectionsRPM2", "eConnectionsRPM2", "cbConnectionsRider2", "cbConnectionsRPM2", "RPM2",
          manager->updateConnectRPMDevices, "btConnectionsRPM2Reconnect", 8);
    visit(si.rpm2IIBLEDevice, "lConnectionsRPM2II", "eConnectionsRPM2II", "cbConnectionsRider2",
          "cbConnectionsRPM2II", "RPM2II", manager->updateConnectRPMDevices, "btConnectionsRPM2IIReconnect", 9);
    visit(si.power2BLEDevice, "lConnectionsPower2", "eConnectionsPower2", "cbConnectionsRider2", "cbConnectionsPower2",
          "Power2", manager->updateConnectPowerDevices, "btConnectionsPower2Reconnect", 10);
    visit(si.power2IIBLEDevice, "lConnectionsPower2II", "eConnectionsPower2", "cbConnectionsRider2",
          "cbConnectionsPower2", "Power2II", manager->updateConnectPowerDevices, "btConnectionsPower2Reconnect", 11);
    visit(si.trainer2BLEDevice, "lConnectionsTrainer2", "eConnectionsTrainer2", "cbConnectionsRider2",
          "cbConnectionsTrainer2", "Trainer2", manager->updateConnectTrainerDevices, "btConnectionsTrainer2Reconnect",
          12);

    // 4. Nothing to seek.
    if (count == 0) {
        // With every sensor revived or no sensor present, the run ends at once with the finish
        // message.
        finishConnectionsReconnect(translation::get(1186, "Finish Reconnect Some!"));
        return;
    }
    const std::string progress = translation::get(2329, "Try to reconnect") + ": " + names;
    // A sender means a user click or the workout start, which gets a message box. A null sender is
    // the automatic reconnect during a ride, which is only logged and shown in the panel.
    if (sender) {
        // 5. Asked for by the user or the workout start.
        form.showInfo(translation::get(2169, "Try to reestablish a connection to") + lf + lf + names + lf +
                          translation::get(2170, "Please keep these devices switched on and close to the computer."),
                      mtInformation);
        addConnectionProgress(20, progress);
        si.requestReconnectSomeButton(false);
    } else {
        // 6. The automatic reconnect during a ride.
        mlog::connectionsInfo("Try to reestablish a connection to " + names);
        addConnectionProgress(20, progress);
        si.requestReconnectSomePanel(true);
    }
    // 7.
    form.arrangeReconnectProgress();
    // 8. One device through its slot button, several through Reconnect All.
    if (count == 1 && lastButton) {
        // A single lost device is handed to btConnectionsBPM1ReconnectClick with its own slot
        // button as sender, enabled first. When no button is found, no search starts.
        lastButton->enabled = true;
        btConnectionsBPM1ReconnectClick(lastButton);
    } else if (count > 1) {
        if (ui::Control* all = find("btConnectionsReconnectAll")) all->enabled = true;
        // Passing btReconnectSome as sender makes Reconnect All start a run and skip clearing the
        // log and disconnecting the devices still connected.
        btConnectionsReconnectAllClick(find("btReconnectSome"));
    }
}
