// The rider page's page-wide options: "2nd PW" with the search-target row, "Overwrite DT",
// "Log details", the search-target combo and the Clear button.

#include <string>

#include "core/MyLog.h"
#include "mainform/connections/Connections.h"
#include "mainform/intake/SensorIntake.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "sensors/BluetoothLEHeartbeat.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLERPM.h"
#include "sensors/MyBluetoothManager.h"

using mainform::isCheckedBox;

// Handlers for the rider page's options, wired by bindOptions to three boxes found by name. A
// change may enable saving, copy the option into the Bluetooth manager or the intake's log flags,
// or show the search row; showSecondPowerDeviceControls shows or hides cbConnectionsSearchFor and
// its two buttons together, following the 2nd PW box.
void SensorIntake::showSecondPowerDeviceControls() {
    const bool shown = isCheckedBox(form.findChild("cbConnectionsSecondPowerDevice"));
    for (const char* name : {"cbConnectionsSearchFor", "btConnectionsSearchNew", "btConnectionsSearchUse"})
        if (ui::Control* c = form.findChild(name)) c->visible = shown;
}

void SensorIntake::cbConnectionsOverwriteDTChange(ui::Control* sender) {
    // A null sender, as when code sets the option rather than the user, copies the value without
    // enabling save.
    if (sender) enableConnectionsSave();
    if (bluetoothManager)
        bluetoothManager->overwriteDeviceType = isCheckedBox(form.findChild("cbConnectionsOverwriteDT"));
}

void SensorIntake::cbConnectionsSecondPowerDeviceChange(ui::Control*) {
    enableConnectionsSave();
    showSecondPowerDeviceControls();
}

void SensorIntake::cbConnectionsSearchForChange(ui::Control*) { form.connections.fillSearchFoundsCombo(); }

void SensorIntake::cbConnectionsMoreLogsChange(ui::Control*) {
    const bool on = isCheckedBox(form.findChild("cbConnectionsMoreLogs"));
    mlog::info(std::string("Activate cbConnectionsMoreLogs: ") + (on ? "true" : "false"));
    if (bluetoothManager) bluetoothManager->logMoreInfos = on;
    // One box drives the manager's extra logging and the heartbeat, RPM and power detail flags
    // alike.
    heartbeatLogDetails = on;
    rpmLogDetails = on;
    powerLogDetails = on;
    // Once asked for, long texts stay whole for the rest of the run.
    mlog::noCut = true;
}

// Clear does the same as the New Rider button, passing its sender through.
void SensorIntake::btConnectionsClearClick(ui::Control* sender) { form.connections.btConnectionsNewRiderClick(sender); }

void SensorIntake::bindOptions() {
    // Assigns the handler to a check box or combo box found by name; a missing control or one of
    // any other type is left without a handler.
    auto onChange = [this](const char* name, ui::NotifyEvent handler) {
        ui::Control* c = form.findChild(name);
        if (auto* box = dynamic_cast<ui::CheckBox*>(c)) box->onChange = std::move(handler);
        else if (auto* combo = dynamic_cast<ui::ComboBox*>(c)) combo->onChange = std::move(handler);
    };
    onChange("cbConnectionsSecondPowerDevice", [this](ui::Control* s) { cbConnectionsSecondPowerDeviceChange(s); });
    onChange("cbConnectionsOverwriteDT", [this](ui::Control* s) { cbConnectionsOverwriteDTChange(s); });
    onChange("cbConnectionsMoreLogs", [this](ui::Control* s) { cbConnectionsMoreLogsChange(s); });
}
