// The pre-search of the active riders' configured devices, and the layout of the Reconnect
// Some button, the connection progress and the Reconnect Some panel (UI thread).

#include <cmath>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/intake/SensorIntake.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "sensors/MyBluetoothManager.h"
#include "ui/App.h"

// Runs the pre-search that connects the active riders' configured devices, and lays out the
// Reconnect Some controls. checkStartPreSearch starts it through the reconnect-all click and sets
// inPreBLESearch; restartPreSearch only acts while that flag is set, and stopPreSearch clears it,
// cancels discovery and empties the reconnect list. arrangeReconnectSomeButton sizes the button,
// progress bar and panel check boxes for the normal or compressed view.
void SensorIntake::checkStartPreSearch() {
    if (inPreBLESearch) return;
    mlog::info("CheckStartPreBLESearch");
    // An empty optional counts the same as nothing to connect.
    if (!form.workoutRun.checkDevicesToConnectFirst(true).value_or(false)) {
        mlog::info("StartPreBLESearch not necessary/possible");
        return;
    }
    mlog::info("Checked-StartPreBLESearch");
    if (const auto* box = form.findChildAs<ui::CheckBox>("cbConfigDisablePreBLESearch"); box && box->isChecked()) {
        mlog::info("StartPreBLESearch disabled");
        return;
    }
    mlog::info("Start StartPreBLESearch");
    form.preBLESearch = true;
    form.connections.btConnectionsReconnectAllClick(&form);
    // The flag and start time are set only after the reconnect-all click returns.
    inPreBLESearch = true;
    form.rideDisplay.startPreBLESearchEmpty = ui::App::now();
}

void SensorIntake::stopPreSearch() {
    if (inPreBLESearch) {
        mlog::connectionsInfo("Stop BLE-Presearch");
        mlog::info("Stop BLE-Presearch");
        form.preBLESearch = false;
        inPreBLESearch = false;
        disableBLETimer();
        mlog::connectionsInfo("Cancel Discovery");
        if (bluetoothManager) bluetoothManager->cancelDiscovery(false);
        form.connections.finishConnectionsReconnect(translation::get(1184, "Stop Reconnect!"));
        mlog::connectionsInfo("Cancelled Discovery");
        // The reconnect list is emptied through withLists, like other changes to the manager's
        // lists.
        if (bluetoothManager) bluetoothManager->withLists([](TBleManagerLists& l) { l.bleReconnectList.clear(); });
        enableReconnectRemoveButtons();
        mlog::connectionsInfo("Finished Stop BLE-Presearch");
    } else {
        mlog::info("Stop BLE-Presearch: stopped before yet");
    }
    // The panel is requested hidden even when no pre-search was running.
    if (ui::Control* panel = form.findChild("pReconnectSome"); panel && panel->visible) {
        mlog::connectionsInfo("Stop BLE-Presearch: change visiblity");
        requestReconnectSomePanel(false);
    }
    mlog::connectionsInfo("Finished Stop BLE-Presearch at all");
}

void SensorIntake::restartPreSearch(const std::string& reason) {
    if (form.rideDisplay.skipRestartPreBLESearch || !inPreBLESearch) return;
    // inPreBLESearch is set again after the wait, before discovery is cancelled and started anew.
    waitForProcessNewDevice("restartPreBLESearch", false);
    inPreBLESearch = true;
    mlog::connectionsInfo("Restart BLE-Presearch " + reason);
    disableBLETimer();
    if (bluetoothManager) bluetoothManager->cancelDiscovery(false);
    // Unchecked devices are disconnected before reconnect-all runs again.
    form.connections.disconnectUncheckedDevices(nullptr);
    form.connections.btConnectionsReconnectAllClick(&form);
}

void SensorIntake::arrangeReconnectSomeButton() {
    ui::Control* button = form.findChild("btReconnectSome");
    ui::Control* area = form.findChild("rExercise");
    if (!button || !area) return;
    button->x = area->x;
    button->width = area->width;
    const bool compressed = form.inCompressedView;
    button->height = compressed ? 50 : 30;
    auto setFontSize = [](ui::Control* c, float size) {
        if (auto* t = dynamic_cast<ui::TextControl*>(c)) {
            t->textSettings.font.size = size;
            t->styledSettings &= ~ui::StyledSize;
        }
    };
    setFontSize(button, compressed ? 24 : 16);
    if (ui::Control* bar = form.findChild("pbConnections")) bar->height = compressed ? 50 : 30;
    if (ui::Control* value = form.findChild("pbConnectionsValue")) value->height = compressed ? 46 : 26;
    setFontSize(form.findChild("lConnectionsStatus"), compressed ? 24 : 14);
    // A hidden button is tucked behind the bottom of the area; a visible one sits just below it.
    button->y = button->visible ? area->y + area->height : area->y + area->height - button->height;
    ui::Control* panel = form.findChild("pReconnectSome");
    if (!panel) return;
    ui::Control* rider1 = form.findChild("cbRSRider1");
    ui::Control* rider2 = form.findChild("cbRSRider2");
    if (!rider1 || !rider2) return;
    const int riders = form.connections.getRiderCount();
    rider1->x = 5;
    rider2->x = 5;
    rider1->y = 1;
    // Example: a panel height of 90 gives a row of 45 for one rider, or rows of 29 for two riders
    // with rider 2 at y 31.
    rider1->height = riders == 1 ? panel->height / 2 : panel->height / 3 - 1;
    rider2->height = rider1->height;
    // The rider-2 row lies right below the rider-1 row.
    rider2->y = rider1->y + rider1->height + 1;
    // Boxes are right-aligned in steps of a sixth of the width less 5: width 605 gives step 100,
    // so RPM sits at x 505, BPM at 405, Power at 305 and Trainer at 205.
    const float step = std::trunc((panel->width - 5) / 6);
    const char* const kinds[] = {"RPM", "BPM", "Power", "Trainer"};
    for (int rider : {1, 2}) {
        for (int i = 0; i < 4; ++i) {
            ui::Control* box = form.findChild(std::string("cbRS") + kinds[i] + (rider == 1 ? "1" : "2"));
            if (!box) continue;
            box->x = panel->width - static_cast<float>(i + 1) * step;
            box->height = rider1->height;
            box->y = rider == 1 ? rider1->y : rider2->y;
        }
    }
}
